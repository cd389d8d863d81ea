// The transaction state machine (a table of allowed changes with the
// timers each change arms and kills) and the timer callbacks.
#include "sip/sip_transaction.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <string>

#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/timer_thread.h"
#include "sip/sip_header_writers.h"
#include "sip/sip_text.h"
#include "sip/sip_trace.h"
#include "sip/sip_transaction_internal.h"

using namespace sip_transaction_internal;

// ---------------------------------------------------------------------------
// State machine

int SIPIsClientTransaction(const SIPTransactionHolder& record) {
  // Returns 1 for a client transaction, 0 for a server one and -1 when neither can be told. The
  // callers test for each value by itself, so the result must not be read as a plain true or
  // false.
  const SIPTransaction* r = record.Get();
  if (!r) return -1;
  // A decided kind answers by its low bit: odd kinds are server kinds, even ones client kinds. A
  // new kind must keep to this numbering, or it runs on the wrong machine.
  if (r->kind != kSIPKindUndecided) return (r->kind & 1) ? 0 : 1;
  // Without a kind the role decides: a record holding a received request is the server side, one
  // holding a response the client side.
  if (SIPIsRequestRole(r)) return 0;
  if (SIPIsResponseRole(r)) return 1;
  return -1;
}

// An empty holder reads as Ready. Otherwise the state is read under the list lock, so it is not
// taken while SIPSetTransactionState is halfway through a change.
int32_t SIPGetTransactionState(const SIPTransactionHolder& record) {
  if (!record.IsSet()) return kSIPStateReady;
  SIPTransactionListLock lock;
  return record->state;
}

// Compares by number, so Confirmed (4) and Accepted (5) count as well as Completed (3).
// Renumbering the states would change this answer.
bool SIPIsTransactionCompletedOrLater(const SIPTransactionHolder& record) {
  return SIPGetTransactionState(record) >= kSIPStateCompleted;
}
// Calling and Trying share the value 1, so this holds for a non-INVITE transaction too. The state
// is read once, so both comparisons see the same value.
bool SIPIsBeforeFinalResponse(const SIPTransactionHolder& record) {
  int32_t s = SIPGetTransactionState(record);
  return s == kSIPStateCalling || s == kSIPStateProceeding;
}
bool SIPIsTransactionCompleted(const SIPTransactionHolder& record) {
  return SIPGetTransactionState(record) == kSIPStateCompleted;
}
bool SIPIsTransactionProceeding(const SIPTransactionHolder& record) {
  return SIPGetTransactionState(record) == kSIPStateProceeding;
}
bool SIPIsTransactionAccepted(const SIPTransactionHolder& record) {
  return SIPGetTransactionState(record) == kSIPStateAccepted;
}

namespace {

// The four machines of RFC 3261 section 17.
enum Machine { kInviteClient, kRegularClient, kInviteServer, kRegularServer, kMachines };

// Indexed by Machine, so the order must follow the enum. kMachines has no name here;
// SIPSetTransactionState reads the array after a row was found, and no row carries kMachines.
const char* const kMachineNames[kMachines] = {
    "INVITE Client Transaction", "Regular Client Transaction", "INVITE Server Transaction",
    "Regular Server Transaction"};

enum TimerCallbackKind { kRetransmit, kTimeout, kTerminate };

// What a change does to one timer: kill it, or arm it for fixed
// milliseconds plus a multiple of the base timeout's half-seconds.
struct TimerStep {
  int slot;  // -1: no step
  bool arm;
  // The delay is this plus the base timeout times baseMultiple. With a base timeout of 64, a step
  // of 0 and 500 gives 32000 ms, and one of 500 and 0 stays at 500 ms.
  LONG fixedMilliseconds;
  LONG baseMultiple;
  TimerCallbackKind callback;
};

// The bit of one state, for example From(3) is 8. The state must lie in 0 to 31; the search in
// SIPSetTransactionState checks this before it shifts.
constexpr uint32_t From(int32_t state) { return 1u << state; }

// One allowed change of a machine: to a state, from the states in the mask,
// with its timer steps in order.
struct Transition {
  Machine machine;
  // Terminated has no row: SIPSetTransactionState handles it ahead of the table.
  int32_t to;
  uint32_t fromMask;
  // Four steps is the limit, and the change to Confirmed uses them all. Unused places hold kNone,
  // which is skipped and does not end the list.
  TimerStep steps[4];
};

constexpr TimerStep kNone = {-1, false, 0, 0, kRetransmit};
// The zeros and the callback only fill the fields; a kill step reads nothing but its slot.
constexpr TimerStep KillStep(int slot) { return {slot, false, 0, 0, kRetransmit}; }
constexpr TimerStep ArmStep(int slot, LONG fixed, LONG multiple, TimerCallbackKind callback) {
  return {slot, true, fixed, multiple, callback};
}

// A machine and target state occur in one row at most, so the search order does not matter. No row
// leads from a state to itself, so asking for the current state is refused and its timers are not
// armed again. Timers not named in a row keep running: B through Proceeding, F into Completed, H
// into Confirmed. With a base timeout of 2, Timer B is armed for 0 + 2 * 1500 = 3000 ms.
constexpr Transition kTransitions[] = {
    {kInviteClient, kSIPStateCalling, From(kSIPStateReady),
     {ArmStep(kSIPTimerA, 500, 0, kRetransmit), ArmStep(kSIPTimerB, 0, 1500, kTimeout), kNone, kNone}},
    {kInviteClient, kSIPStateProceeding, From(kSIPStateCalling), {KillStep(kSIPTimerA), kNone, kNone, kNone}},
    {kInviteClient, kSIPStateCompleted, From(kSIPStateCalling) | From(kSIPStateProceeding),
     {KillStep(kSIPTimerA), KillStep(kSIPTimerB), ArmStep(kSIPTimerD, 0, 500, kTerminate), kNone}},

    {kRegularClient, kSIPStateTrying, From(kSIPStateReady),
     {ArmStep(kSIPTimerE, 500, 0, kRetransmit), ArmStep(kSIPTimerF, 0, 500, kTimeout), kNone, kNone}},
    {kRegularClient, kSIPStateProceeding, From(kSIPStateTrying), {kNone, kNone, kNone, kNone}},
    {kRegularClient, kSIPStateCompleted, From(kSIPStateTrying) | From(kSIPStateProceeding),
     {KillStep(kSIPTimerE), ArmStep(kSIPTimerK, 5000, 0, kTerminate), kNone, kNone}},

    {kInviteServer, kSIPStateProceeding, From(kSIPStateReady), {kNone, kNone, kNone, kNone}},
    {kInviteServer, kSIPStateCompleted, From(kSIPStateProceeding),
     {ArmStep(kSIPTimerG, 500, 0, kRetransmit), ArmStep(kSIPTimerH, 0, 500, kTimeout), kNone, kNone}},
    // The ACK ends the resends of the final answer, a 2xx's too (RFC 3261
    // 13.3.1.4), and the wait for it (L).
    {kInviteServer, kSIPStateConfirmed, From(kSIPStateCompleted) | From(kSIPStateAccepted),
     {KillStep(kSIPTimerG), KillStep(kSIPTimer2xx), KillStep(kSIPTimerL), ArmStep(kSIPTimerI, 5000, 0, kTerminate)}},
    {kInviteServer, kSIPStateAccepted, From(kSIPStateProceeding),
     {KillStep(kSIPTimerG), ArmStep(kSIPTimerL, 0, 500, kTimeout), ArmStep(kSIPTimer2xx, 500, 0, kRetransmit), kNone}},

    {kRegularServer, kSIPStateTrying, From(kSIPStateReady), {kNone, kNone, kNone, kNone}},
    {kRegularServer, kSIPStateProceeding, From(kSIPStateTrying), {kNone, kNone, kNone, kNone}},
    {kRegularServer, kSIPStateCompleted, From(kSIPStateTrying) | From(kSIPStateProceeding),
     {ArmStep(kSIPTimerJ, 0, 500, kTerminate), kNone, kNone, kNone}},
};

VYNTimerCallback CallbackOf(TimerCallbackKind kind) {
  switch (kind) {
    case kRetransmit: return SIPTransactionRetransmitTimer;
    case kTimeout: return SIPTransactionTimeoutTimer;
    case kTerminate: return SIPTransactionTerminateTimer;
  }
  return nullptr;
}

// The machine of a record, or kMachines when its kind is undecided.
Machine MachineOf(const SIPTransactionHolder& record) {
  // An answer of -1 yields kMachines, which matches no row, so an undecided record can make no
  // change except to Terminated.
  int client = SIPIsClientTransaction(record);
  if (client == 1) return IsInviteClient(record.Get()) ? kInviteClient : kRegularClient;
  if (client == 0) return IsInviteServer(record.Get()) ? kInviteServer : kRegularServer;
  return kMachines;
}

}  // namespace

// Returns 1 when the change was made and 0 when it was refused or the holder is empty. The list
// lock covers the check, the new state and the timers together, so two threads cannot both make
// the same change. Callers such as the terminate timer already hold the lock, so it has to allow
// nested entry.
int SIPSetTransactionState(const SIPTransactionHolder& record, int32_t newState) {
  SIPTransaction* r = record.Get();
  if (!r) return 0;
  SIPTransactionListLock lock;
  int32_t current = r->state;

  // Terminated can be reached from every other state. A second request for it falls through to the
  // table, finds no row and returns 0.
  if (newState == kSIPStateTerminated && current != kSIPStateTerminated) {
    r->state = kSIPStateTerminated;
    r->requestSnapshot.Release();
    LogPrintf("SIPSetTransactionState: SIP: %08X - [TERMINATED]", Id(r));
    SIPPopTransaction(record);
    // The record is destroyed as well unless its page is visible and g_runPhase is below 2; in
    // that case it just leaves the list and stays valid.
    if (!(r->pageVisible && g_runPhase < 2)) SIPDestroyTransaction(record);
    return 1;
  }

  Machine machine = MachineOf(record);
  const Transition* change = nullptr;
  for (const Transition& t : kTransitions) {
    // The range test comes before From(current), because a shift by a negative count or by 32 and
    // more is undefined.
    if (t.machine == machine && t.to == newState && current >= 0 && current < 32 &&
        (t.fromMask & From(current))) {
      change = &t;
      break;
    }
  }
  if (!change) {
    LogPrintf("SIPSetTransactionState: SIP: %08X - Invalid State - Current: %d to New: %d", Id(r),
              current, newState);
    SIPTraceRecord("SIP:Alert",
                   "Current: " + std::to_string(current) + ", New: " + std::to_string(newState),
                   std::string(), 0, "", "Label=\"Invalid Status\"", nullptr, 0, record);
    return 0;
  }
  // The new state is stored before the timers are armed, so a callback that fires early already
  // reads it.
  r->state = newState;
  // The whole request of an INVITE transaction is read until its final
  // answer (the dialog, a CANCEL); its resends and the ACK are matched by
  // the key.
  if (newState >= kSIPStateCompleted) r->requestSnapshot.Release();
  // The base timeout counts half-seconds, which is why the multiples in the table are 500 for the
  // full timeout and 1500 for three times it.
  const int u = BaseTimeout(r);
  for (const TimerStep& step : change->steps) {
    if (step.slot < 0) continue;
    if (step.arm) {
      Arm(step.slot, record, step.fixedMilliseconds + u * step.baseMultiple,
          CallbackOf(step.callback));
    } else {
      Kill(step.slot, record);
    }
  }
  LogPrintf("SIPSetTransactionState: %s: SIP: %08X - [%s]", kMachineNames[machine], Id(r),
            StateName(newState, r->kind));
  return 1;
}

// ---------------------------------------------------------------------------
// Timers

const char* SIPTransactionTimerName(const VYNTIMER* timer, const SIPTransaction* record) {
  int slot = SlotOf(timer, record);
  return slot < 0 ? "Unknown Timer" : kSlotNames[slot];
}

// Returns the timer, or null when the record, the slot or the listing does not allow one. The slot
// is not written here; the timer is handed back through the return value.
VYNTIMER* SIPTransactionCreateTimer(int slot, const SIPTransactionHolder& record, LONG milliseconds,
                                    VYNTimerCallback callback, LONG flags) {
  if (!record.IsSet() || slot < 0 || slot >= kSIPTimerSlots) return nullptr;
  SIPTransaction* r = record.Get();
  LogTimer("SIPTransactionCreateTimer: [BEFORE]", r, r->timers[slot]);
  // These slots need a listed record. For an unlisted one a state change still succeeds, but its
  // timers in these slots are not armed.
  bool needsList = slot <= kSIPTimerK || slot == kSIPTimerCancel || slot == kSIPTimer2xx;
  if (needsList && !SIPIsTransactionListed(record)) {
    LogPrintf("*** SIPTransactionCreateTimer: SIP: %08X, Id: %08X - Invalid state", Id(r),
              TimerId(r->timers[slot]));
    return nullptr;
  }
  // The timer gets a holder of its own as context, with TimerContextCleanup to dispose of it. The
  // callbacks get their record back through HolderOf.
  auto* box = new SIPTransactionHolder(record);
  // A timer already set in the slot is passed on, so arming again reuses it and does not add a
  // second one.
  VYNTIMER* current = VYNTimerIsSet(r->timers[slot]) ? r->timers[slot] : nullptr;
  return VYNSetTimer(nullptr, current, milliseconds, callback, TimerContextCleanup, box, flags);
}

// Kills one timer of the record, or all of them for kSIPAllTimers. A timer that sits in none of
// the slots matches nothing and leaves the record unchanged.
void SIPTransactionDestroyTimer(VYNTIMER* timer, const SIPTransactionHolder& record) {
  SIPTransaction* r = record.Get();
  if (!r) return;
  LogPrintf("SIPTransactionDestroyTimer: [ENTER] SIP: %08X, Id: %08X", Id(r), TimerId(timer));
  SIPTransactionListLock lock;
  bool all = timer == kSIPAllTimers;
  // Emptying the text first means that a resend still under way finds nothing to send, since
  // SIPRetransmit returns on empty text.
  if (all && r->retransmitBuffer.data) r->retransmitBuffer.data[0] = '\0';
  // A slot missing from this list would survive kSIPAllTimers, so a new timer slot has to be added
  // here too.
  static const int kOrder[] = {kSIPTimerA, kSIPTimerB, kSIPTimerC, kSIPTimerD, kSIPTimerE,
                               kSIPTimerF, kSIPTimerG, kSIPTimerH, kSIPTimerI, kSIPTimerJ,
                               kSIPTimerK, kSIPTimerL, kSIPTimer2xx, kSIPTimerCancel};
  for (int slot : kOrder) {
    VYNTIMER* t = r->timers[slot];
    if (!t || (!all && t != timer)) continue;
    LogTimer("VYNKillTimer", r, t);
    if (!VYNKillTimer(&r->timers[slot])) r->timers[slot] = nullptr;
  }
  LogPrintf("SIPTransactionDestroyTimer: [LEAVE] SIP: %08X, Id: %08X", Id(r), TimerId(timer));
}

// Applies to listed server transactions other than INVITE. It keeps the answer for copies of the
// request and moves the state on.
void SIPKeepServerAnswer(const SIPTransactionHolder& record, int code, const std::string& text) {
  if (!record.IsSet()) return;
  SIPTransactionListLock lock;
  if (SIPIsClientTransaction(record) != 0 || IsInviteServer(record.Get()) ||
      !SIPIsTransactionListed(record)) {
    return;
  }
  int32_t state = record->state;
  // Once Completed, later answers are dropped, so the first final answer is the one kept.
  if (state != kSIPStateTrying && state != kSIPStateProceeding) return;
  if (!text.empty()) record->retransmitBuffer.Assign(text.c_str());
  // An answer of 180 leads to Proceeding, one of 200 or 486 to Completed. A second provisional
  // answer replaces the text but asks for no change, which the table would refuse and log.
  int32_t next = code < 200 ? kSIPStateProceeding : kSIPStateCompleted;
  if (next != state) SIPSetTransactionState(record, next);
}

void SIPRetransmit(const SIPTransactionHolder& record) {
  if (!record.IsSet() || record->retransmitBuffer.IsEmpty()) return;
  // The text is copied first, so the sender does not depend on the record's buffer staying
  // unchanged.
  std::string text = record->retransmitBuffer.Text();
  if (text.empty()) return;
  // Taking the pointer once keeps the test and the call on the same sender if it is replaced
  // meanwhile.
  SIPMessageSender sender = g_sender;
  if (sender) {
    sender(record, text.c_str());
  } else {
    LogPrintf("SIPRetransmit: SIP: %08X - no sender", Id(record.Get()));
  }
}

// Writes the state, the kind and UAC or UAS, cut to the buffer's size. An undecided record also
// reads as UAS, and a state without a name appears as its number.
void SIPTransactionStateText(char* buffer, size_t size, const SIPTransactionHolder& record) {
  if (!size) return;
  if (!record.IsSet()) {
    buffer[0] = '\0';
    return;
  }
  SIPTransactionListLock lock;
  const char* name = StateName(record->state, record->kind);
  char state[32];
  if (name) {
    snprintf(state, sizeof(state), "%s", name);
  } else {
    snprintf(state, sizeof(state), "STATUS: %d", record->state);
  }
  snprintf(buffer, size, "%s, %d, %s", state, record->kind,
           SIPIsClientTransaction(record) == 1 ? "UAC" : "UAS");
}

// Works out the next interval from the machine and the state, sets the timer to it and resends the
// kept text.
void __stdcall SIPTransactionRetransmitTimer(VYNTIMER* timer) {
  SIPTransactionHolder record = HolderOf(timer);
  if (!IsSIPTransactionValid(record)) return;
  SIPTransaction* r = record.Get();
  SIPTransactionListLock lock;
  char state[64];
  SIPTransactionStateText(state, sizeof(state), record);
  const LONG n = timer->runCount;
  LogPrintf(
      "SIPTransactionRetransmitTimer: SIP: %08X, %s - Id: %08X, Retry: %d ( \"%s\" ) - Current "
      "Transaction Status: [%s]",
      Id(r), SIPTransactionTimerName(timer, r), TimerId(timer), static_cast<int>(n),
      FirstLine(r).c_str(), state);
  // 500 ms doubled n times (the shift is bounded so the interval cannot wrap).
  const long long doubled = 500LL << (n < 0 ? 0 : (n > 22 ? 22 : n));
  // At the bound of 22 the result is 2,097,152,000, which still fits a LONG; one more doubling
  // would not. An interval left at -1 means that this state resends nothing.
  long long interval = -1;
  int client = SIPIsClientTransaction(record);
  if (client == 1 && IsInviteClient(r)) {
    // An INVITE's interval has no ceiling here: firings 1 to 6 give 1000, 2000, 4000, 8000, 16000
    // and 32000 ms, until Timer B ends the transaction.
    if (r->state == kSIPStateCalling) interval = doubled;
  } else if (client == 1) {
    // Firing 3 gives 4000 ms and firing 4 would give 8000, so from there on the ceiling holds.
    if (r->state == kSIPStateTrying) interval = doubled < 4000 ? doubled : 4000;
    if (r->state == kSIPStateProceeding) interval = 4000;
  } else if (client == 0 && IsInviteServer(r)) {
    if (r->state == kSIPStateCompleted || r->state == kSIPStateAccepted) {
      interval = doubled < 4000 ? doubled : 4000;
    }
  } else if (client == -1) {
    LogPrintf(
        "SIPTransactionRetransmitTimer: SIP: %08X - Invalid UA Mode - Timer: %d, Current "
        "Transaction Status: %d",
        Id(r), SlotOf(timer, r), r->state);
  }
  if (interval < 0) return;
  // The interval is set before the send, so a sender that looks at the timer sees the new value.
  VYNResetTimer(timer, static_cast<LONG>(interval));
  LogTimer("VYNResetTimer", r, timer);
  SIPRetransmit(record);
}

// Ends a transaction whose wait ran out. The list lock is not held across this function; the
// helpers take it for their own part, and the event is raised without this function holding it.
void __stdcall SIPTransactionTimeoutTimer(VYNTIMER* timer) {
  SIPTransactionHolder record = HolderOf(timer);
  if (!IsSIPTransactionValid(record)) return;
  SIPTransaction* r = record.Get();
  char state[64];
  SIPTransactionStateText(state, sizeof(state), record);
  // The slot must be looked up before the timer is destroyed, as its place in the record is
  // emptied then.
  int slot = SlotOf(timer, r);
  LogPrintf(
      "SIPTransactionTimeoutTimer: [ENTER] SIP: %08X - %s - Id: %08X, Current Transaction "
      "Status: [%s]",
      Id(r), SIPTransactionTimerName(timer, r), TimerId(timer), state);
  SIPTransactionDestroyTimer(timer, record);

  int code = 0;
  bool goOn = false;
  int32_t current = SIPGetTransactionState(record);
  int client = SIPIsClientTransaction(record);
  if (client == 1 && IsInviteClient(r)) {
    if (slot == kSIPTimerCancel) {
      // The cancel timer ends the transaction in whatever state it is, with code 0, so the end
      // event is raised without an error.
      goOn = true;
    } else if (current == kSIPStateCalling) {
      // The resends stop before the end is reported, so nothing more goes out after the event.
      Kill(kSIPTimerA, record);
      code = 504;
      goOn = true;
    } else if (current == kSIPStateProceeding || current == kSIPStateCompleted) {
      code = 504;
      goOn = true;
    }
  } else if (client == 1) {
    if (current == kSIPStateTrying) {
      Kill(kSIPTimerE, record);
      code = 504;
      goOn = true;
    } else if (current == kSIPStateProceeding) {
      code = 504;
      goOn = true;
    }
  } else if (client == 0 && IsInviteServer(r)) {
    if (current == kSIPStateCompleted) {
      Kill(kSIPTimerG, record);
      code = 504;
      goOn = true;
    } else if (current == kSIPStateAccepted) {
      Kill(kSIPTimer2xx, record);
      code = 504;
      goOn = true;
    }
  } else if (client == -1) {
    LogPrintf(
        "SIPTransactionTimeoutTimer: SIP: %08X - Invalid UA Mode - Timer: %d, Current "
        "Transaction Status: %d",
        Id(r), slot, current);
    return;
  }
  // Reached, for example, when Timer F runs out in Completed, since that change leaves it armed.
  // The firing timer is gone by now and nothing is reported.
  if (!goOn) {
    LogPrintf(
        "SIPTransactionTimeoutTimer: [LEAVE - INVALID STATE] SIP: %08X - Timer: %d, Current "
        "Transaction Status: %d",
        Id(r), slot, current);
    return;
  }
  if (r->endCode == kSIPEndReported) {
    // Its end was heard already (a REFER that a NOTIFY ended): the time-out
    // tells nothing more.
    LogPrintf("SIPTransactionTimeoutTimer: [LEAVE - END REPORTED] SIP: %08X - Timer: %d", Id(r), slot);
    return;
  }
  // Forced, so an end recorded earlier but not yet reported is replaced by Expired. The error is
  // raised before the end event, and listeners see them in that order.
  SIPSetTransactionEnd(kSIPEndExpired, record, true);
  if (code) SIPRaiseTransactionError(record, code);
  VYNInvokeSIPDestroyTransactionEvent(record, nullptr, false, kSIPEventWait);
  LogPrintf(
      "SIPTransactionTimeoutTimer: [LEAVE] SIP: %08X - Timer: %d, Current Transaction Status: %d",
      Id(r), slot, SIPGetTransactionState(record));
}

// Moves a finished transaction to Terminated, which takes it off the list. Each branch checks the
// state its timer was armed in, so a firing in another state changes nothing.
void __stdcall SIPTransactionTerminateTimer(VYNTIMER* timer) {
  SIPTransactionHolder record = HolderOf(timer);
  if (!IsSIPTransactionValid(record)) return;
  SIPTransaction* r = record.Get();
  SIPTransactionListLock lock;
  char state[64];
  SIPTransactionStateText(state, sizeof(state), record);
  LogPrintf(
      "SIPTransactionTerminateTimer: SIP: %08X - %s - Id: %08X, Current Transaction Status: [%s] "
      "( %s )",
      Id(r), SIPTransactionTimerName(timer, r), TimerId(timer), state, FirstLine(r).c_str());
  int client = SIPIsClientTransaction(record);
  if (client == 1) {
    if (r->state == kSIPStateCompleted) SIPSetTransactionState(record, kSIPStateTerminated);
  } else if (client == 0 && IsInviteServer(r)) {
    if (r->state == kSIPStateConfirmed) SIPSetTransactionState(record, kSIPStateTerminated);
  } else if (client == 0) {
    if (r->state == kSIPStateCompleted) SIPSetTransactionState(record, kSIPStateTerminated);
  } else {
    LogPrintf(
        "SIPTransactionTerminateTimer: SIP: %08X - Invalid UA Mode - Timer: %d, Current "
        "Transaction Status: %d",
        Id(r), SlotOf(timer, r), r->state);
  }
}

