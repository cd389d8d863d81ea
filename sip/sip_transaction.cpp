#include "sip/sip_transaction.h"

#include "runtime/locks.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <string>

#include "runtime/process_log.h"
#include "runtime/timer_thread.h"
#include "sip/sip_header_writers.h"
#include "sip/sip_text.h"

VYNTIMER* const kSIPAllTimers = reinterpret_cast<VYNTIMER*>(static_cast<intptr_t>(-1));

namespace {

struct TransactionList {
  CriticalSection lock;
  // Oldest first; each entry shares its record.
  std::list<SIPTransactionHolder> records;
};

// Never destroyed: timer firings may still arrive while the process ends.
TransactionList& List() {
  static TransactionList* list = new TransactionList();
  return *list;
}

SIPEventSink* volatile g_sink = nullptr;
volatile SIPMessageSender g_sender = nullptr;
volatile LONG g_runPhase = 0;

unsigned Id(const SIPTransaction* record) {
  return record ? static_cast<unsigned>(record->instanceNumber) : 0;
}
unsigned TimerId(const VYNTIMER* timer) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(timer));
}

const char* const kSlotNames[kSIPTimerSlots] = {
    "Timer A (RETRY)",     "Timer B (TIMEOUT)",   "Timer C (?)",         "Timer D (TERMINATE)",
    "Timer E (RETRY)",     "Timer F (TIMEOUT)",   "Timer G (RETRY)",     "Timer H (TIMEOUT)",
    "Timer I (TERMINATE)", "Timer J (TERMINATE)", "Timer K (TERMINATE)", "Timer L (TIMEOUT)",
    "Timer CANCEL (RETRY)", "Timer 2xx (RETRY)",  "Timer HOLD (RETRY)",
};

const char* StateName(int32_t state, int32_t kind) {
  switch (state) {
    case kSIPStateReady: return "READY";
    case kSIPStateCalling: return kind == kSIPKindInviteClient ? "CALLING" : "TRYING";
    case kSIPStateProceeding: return "PROCEEDING";
    case kSIPStateCompleted: return "COMPLETED";
    case kSIPStateConfirmed: return "CONFIRMED";
    case kSIPStateAccepted: return "ACCEPTED";
    case kSIPStateTerminated: return "TERMINATED";
  }
  return nullptr;
}

int SlotOf(const VYNTIMER* timer, const SIPTransaction* record) {
  if (!timer || !record) return -1;
  for (int slot = 0; slot < kSIPTimerSlots; ++slot) {
    if (record->timers[slot] == timer) return slot;
  }
  return -1;
}

void LogTimer(const char* caller, const SIPTransaction* record, const VYNTIMER* timer) {
  LogPrintf("%s: SIP: %08X - %s - Id: %08X, Fire: %dms", caller, Id(record),
            SIPTransactionTimerName(timer, record), TimerId(timer),
            timer ? static_cast<int>(timer->interval) : 0);
}

// First line of the retransmission buffer followed by "...".
std::string FirstLine(const SIPTransaction* record) {
  std::string text = record->retransmitBuffer.IsEmpty() ? "" : record->retransmitBuffer.Text();
  size_t eol = text.find_first_of("\r\n");
  if (eol != std::string::npos) text.resize(eol);
  return text + "...";
}

int BaseTimeout(SIPTransaction* record) { return SIPGetProfile(record)->baseTimeout; }

void __stdcall TimerContextCleanup(VYNTIMER* timer) {
  delete static_cast<SIPTransactionHolder*>(timer->context);
  timer->context = nullptr;
}

// The record holder of a firing timer (empty when the record is gone).
SIPTransactionHolder HolderOf(VYNTIMER* timer) {
  auto* box = static_cast<SIPTransactionHolder*>(timer->context);
  if (!box) return SIPTransactionHolder();
  return SIPTransactionHolder(*box);
}

void Arm(int slot, const SIPTransactionHolder& record, LONG milliseconds,
         VYNTimerCallback callback) {
  VYNTIMER* timer = SIPTransactionCreateTimer(slot, record, milliseconds, callback, 0);
  if (!timer) return;
  record->timers[slot] = timer;
  LogTimer("SIPTransactionCreateTimer", record.Get(), timer);
}

void Kill(int slot, const SIPTransactionHolder& record) {
  if (record->timers[slot]) SIPTransactionDestroyTimer(record->timers[slot], record);
}

bool IsInviteClient(const SIPTransaction* r) { return r->kind == kSIPKindInviteClient; }
bool IsInviteServer(const SIPTransaction* r) { return r->kind == kSIPKindInviteServer; }

const char* MethodOfKind(int32_t kind) {
  switch (kind) {
    case 0: case 2: return "REGISTER";
    case 3: case 4: return "INVITE";
    case 5: case 6: return "CANCEL";
    case 7: case 8: return "BYE";
    case 9: case 10: return "MESSAGE";
    case 11: case 12: return "NOTIFY";
    case 13: case 14: return "OPTIONS";
    case 15: case 16: return "SUBSCRIBE";
    case 17: case 18: return "REFER";
    case 21: case 22: return "ACK";
  }
  return "";
}

}  // namespace

void SIPSetEventSink(SIPEventSink* sink) { g_sink = sink; }

LONG SIPInvokeEvent(const SIPTransactionHolder& record, const char* name, int role, DWORD flags) {
  SIPEventSink* sink = g_sink;
  if (!sink || !record.IsSet() || !name) return kSIPActionIgnore;
  return sink->InvokeEvent(record, name, role, flags);
}

LONG SIPRaiseTransactionError(const SIPTransactionHolder& record, int statusCode) {
  if (!record.IsSet()) return kSIPActionIgnore;
  record->lastError = statusCode;
  SIPEventSink* sink = g_sink;
  return sink ? sink->RaiseError(record, statusCode) : kSIPActionIgnore;
}
void SIPSetMessageSender(SIPMessageSender sender) { g_sender = sender; }
void SIPSetRunPhase(int phase) { InterlockedExchange(&g_runPhase, phase); }

// A guard that callers hold across calls, so the hand-over forms are used.
SIPTransactionListLock::SIPTransactionListLock() { EnterSection(List().lock.get()); }
SIPTransactionListLock::~SIPTransactionListLock() { LeaveSection(List().lock.get()); }

// ---------------------------------------------------------------------------
// List and record lifecycle

int SIPIsTransactionListed(const SIPTransactionHolder& record) {
  SIPTransactionListLock lock;
  for (const SIPTransactionHolder& h : List().records) {
    if (h.Get() == record.Get()) return 1;
  }
  return 0;
}

int SIPTransactionListCount() {
  SIPTransactionListLock lock;
  return static_cast<int>(List().records.size());
}

int SIPPopTransaction(const SIPTransactionHolder& record) {
  if (!record.IsSet()) return 0;
  SIPTransactionListLock lock;
  auto& records = List().records;
  // The node's holder is released only after the lock is left by the caller's
  // own copy, so the record stays valid here.
  SIPTransactionHolder keep(record);
  for (auto it = records.begin(); it != records.end(); ++it) {
    if (it->Get() == record.Get()) {
      records.erase(it);
      SIPTransactionDestroyTimer(kSIPAllTimers, record);
      LogPrintf("SIPPopTransaction: SIP: %08X - Remaining Transactions: %d", Id(record.Get()),
                static_cast<int>(records.size()));
      return 1;
    }
  }
  return 0;
}

void SIPResetTransaction(const SIPTransactionHolder& record, int32_t kind) {
  SIPTransaction* r = record.Get();
  if (!r) return;
  r->kind = kind;
  r->state = kSIPStateReady;
  InterlockedExchange(&r->endCode, 0);
  if (!SIPPopTransaction(record)) {
    r->authenticationAttempts = 0;
    r->lastError = 0;
  }
}

void SIPCreateTransaction(const SIPTransactionHolder& record, int32_t kind,
                          const SIPTransactionHolder& firstLink,
                          const SIPTransactionHolder& secondLink) {
  SIPTransaction* r = record.Get();
  if (!r) return;
  SIPResetTransaction(record, kind);
  SIPCopyField(r->fields.method, MethodOfKind(kind));
  if (kind >= 0 && (kind & 1)) {
    if (!IsSIPTransactionValid(r->requestSnapshot)) {
      r->requestSnapshot = SIPNewBasedTransaction(record);
    }
  } else {
    r->requestSnapshot.Release();
  }
  if (firstLink.IsSet()) r->firstLinked = firstLink;
  if (secondLink.IsSet()) r->secondLinked = secondLink;
}

SIPTransactionHolder SIPPushTransaction(const SIPTransactionHolder& record,
                                        const SIPTransactionHolder& firstLink,
                                        const SIPTransactionHolder& secondLink, int32_t kind) {
  if (!record.IsSet()) return SIPTransactionHolder();
  SIPTransactionListLock lock;
  SIPCreateTransaction(record, kind, firstLink, secondLink);
  if (!SIPIsTransactionListed(record)) {
    List().records.push_back(record);
    LogPrintf("SIPPushTransaction: SIP: %08X", Id(record.Get()));
  }
  return record;
}

int SIPSignalToClose(const SIPTransactionHolder& record) {
  if (!record.IsSet()) return 0;
  const SIPConnectionBlock& c = record->connection;
  LogPrintf("SIPSignalToClose: SIP: %08X, %s:%d", Id(record.Get()), c.listenerAddress,
            c.listenerPort);
  return 0;
}

void SIPDestroyTransaction(const SIPTransactionHolder& record) {
  LogPrintf("-SIPDestroyTransaction: [ENTER] SIP: %08X", Id(record.Get()));
  if (!IsSIPTransactionValid(record)) {
    LogPrintf("SIPDestroyTransaction: [ALREADY DESTROYED] SIP: %08X", Id(record.Get()));
    return;
  }
  {
    SIPTransactionListLock lock;
    if (SIPIsRTPLocked(record)) InterlockedExchange(&record->rtpListener, 0);
    SIPPopTransaction(record);
    SIPSignalToClose(record);
    SIPCopyField(record->alive, "FALSE");
    SIPTransactionDestroyTimer(kSIPAllTimers, record);
  }
  LogPrintf("-SIPDestroyTransaction: [LEAVE] SIP: %08X", Id(record.Get()));
}

bool IsSIPSessionActive(const SIPTransactionHolder& record) {
  if (!record.IsSet()) return false;
  if (record->sessionActive != 1) {
    LogPrintf("IsSIPSessionActive: SIP: %08X - Transaction is not Active...", Id(record.Get()));
  }
  if (record->endCode != 0) {
    LogPrintf("IsSIPSessionActive: SIP: %08X - Transaction is not Ready...", Id(record.Get()));
    return false;
  }
  return record->sessionActive == 1;
}

bool SIPIsSessionStarted(const SIPTransactionHolder& record) {
  return !SIPIsTransactionProceeding(record);
}

bool SIPIsHolderSet(SIPTransactionHolder record) { return record.IsSet(); }

bool SIPIsOtherRecord(SIPTransactionHolder a, SIPTransactionHolder b) { return a.Get() != b.Get(); }

int SIPTransactionRTPLock(const SIPTransactionHolder& record) {
  SIPTransaction* r = record.Get();
  if (!r) return 0;
  InterlockedIncrement(&r->rtpLockDepth);
  EnterSection(&r->rtpLock.section);  // left by SIPTransactionRTPUnlock
  if (!IsSIPTransactionValid(record)) return 0;
  InterlockedExchange(&r->rtpListener, 1);
  InterlockedIncrement(&r->rtpListenerActivations);
  return 1;
}

void SIPTransactionRTPUnlock(const SIPTransactionHolder& record) {
  SIPTransaction* r = record.Get();
  if (!r) return;
  InterlockedDecrement(&r->rtpLockDepth);
  LeaveSection(&r->rtpLock.section);
}

bool SIPIsRTPLocked(const SIPTransactionHolder& record) {
  return record.IsSet() && record->rtpLockDepth >= 1;
}

int SIPClearRTPListener(const SIPTransactionHolder& record) {
  if (SIPIsRTPLocked(record)) InterlockedExchange(&record->rtpListener, 0);
  return 1;
}

int SIPCopySDPRecord(SDPRecord* out, const SIPTransactionHolder& record, int which) {
  if (!out || !record.IsSet()) return 0;
  if (which == 1) {
    memcpy(out, &record->sdpAnswer, sizeof(SDPRecord));
  } else if (which == 2) {
    memcpy(out, &record->sdpOffer, sizeof(SDPRecord));
  } else {
    return 0;
  }
  return 1;
}

SIPTransactionHolder SIPCopyMessageFields(const SIPTransactionHolder& target,
                                          const SIPTransactionHolder& source) {
  if (!target.IsSet() || !source.IsSet()) return SIPTransactionHolder();
  SIPTransactionListLock lock;
  const SIPMessageFields& s = source->fields;
  SIPMessageFields& t = target->fields;
  memcpy(t.version, s.version, sizeof(t.version));
  if (SIPIsRequestRole(source.Get())) {
    memcpy(t.method, s.method, sizeof(t.method));
    t.requestURI = s.requestURI;
  } else if (SIPIsResponseRole(source.Get())) {
    t.statusCode = s.statusCode;
  } else {
    return SIPTransactionHolder();
  }
  target->role = source->role;
  t.cseqNumber = s.cseqNumber;
  memcpy(t.cseqMethod, s.cseqMethod, sizeof(t.cseqMethod));
  memcpy(t.vias, s.vias, sizeof(t.vias));
  memcpy(t.routes, s.routes, sizeof(t.routes));
  memcpy(t.callID, s.callID, sizeof(t.callID));
  if (s.to.uri.host[0] || s.to.uri.user[0]) t.to = s.to;
  if (s.from.uri.host[0] || s.from.uri.user[0]) t.from = s.from;
  if (s.contact.uri.host[0] || s.contact.uri.user[0]) t.contact = s.contact;
  if (s.eventPackage[0]) {
    memcpy(t.eventPackage, s.eventPackage, sizeof(t.eventPackage));
    memcpy(t.eventID, s.eventID, sizeof(t.eventID));
  }
  if (s.subscriptionState[0]) {
    memcpy(t.subscriptionState, s.subscriptionState, sizeof(t.subscriptionState));
    memcpy(t.subscriptionReason, s.subscriptionReason, sizeof(t.subscriptionReason));
    memcpy(t.subscriptionRetryAfter, s.subscriptionRetryAfter, sizeof(t.subscriptionRetryAfter));
    memcpy(t.subscriptionExpires, s.subscriptionExpires, sizeof(t.subscriptionExpires));
  }
  if (s.reasonProtocol[0]) {
    memcpy(t.reasonProtocol, s.reasonProtocol, sizeof(t.reasonProtocol));
    t.reasonCause = s.reasonCause;
    memcpy(t.reasonText, s.reasonText, sizeof(t.reasonText));
  }
  if (s.expires[0]) memcpy(t.expires, s.expires, sizeof(t.expires));
  if (s.challenge.realm[0]) t.challenge = s.challenge;
  if (s.userAgent[0]) memcpy(t.userAgent, s.userAgent, sizeof(t.userAgent));
  if (s.referTo.host[0]) {
    t.referTo = s.referTo;
    memcpy(t.referToParams, s.referToParams, sizeof(t.referToParams));
  }
  if (s.referredBy.host[0]) {
    t.referredBy = s.referredBy;
    memcpy(t.referredByCid, s.referredByCid, sizeof(t.referredByCid));
    memcpy(t.referredByParams, s.referredByParams, sizeof(t.referredByParams));
  }
  if (s.replaces.callID[0]) t.replaces = s.replaces;
  if (s.contentType[0]) memcpy(t.contentType, s.contentType, sizeof(t.contentType));
  if (s.contentLength[0]) memcpy(t.contentLength, s.contentLength, sizeof(t.contentLength));
  if (SDPHoldsText(source->sdpOffer)) memcpy(&target->sdpOffer, &source->sdpOffer, sizeof(SDPRecord));
  if (SDPHoldsText(source->sdpAnswer)) {
    memcpy(&target->sdpAnswer, &source->sdpAnswer, sizeof(SDPRecord));
  }
  if (SDPHoldsText(source->sdpMedia)) memcpy(&target->sdpMedia, &source->sdpMedia, sizeof(SDPRecord));
  return target;
}

SIPTransactionHolder SIPNewBasedTransaction(const SIPTransactionHolder& source) {
  if (!source.IsSet()) return SIPTransactionHolder();
  SIPTransactionHolder copy = SIPSnapshotMessage(source.Get());
  copy->kind = kSIPKindUndecided;
  memcpy(&copy->sdpOffer, &source->sdpOffer, sizeof(SDPRecord));
  memcpy(&copy->sdpAnswer, &source->sdpAnswer, sizeof(SDPRecord));
  memcpy(&copy->sdpMedia, &source->sdpMedia, sizeof(SDPRecord));
  return copy;
}

SIPTransactionHolder SIPGetRootTransaction(const SIPTransactionHolder& record) {
  SIPTransactionHolder current(record);
  while (current.IsSet() && current->base.IsSet() && SIPTransactionIsAlive(current->base.Get())) {
    SIPTransactionHolder next(current->base);
    current = next;
  }
  return current;
}

// ---------------------------------------------------------------------------
// State machine

int SIPIsClientTransaction(const SIPTransactionHolder& record) {
  const SIPTransaction* r = record.Get();
  if (!r) return -1;
  if (r->kind != kSIPKindUndecided) return (r->kind & 1) ? 0 : 1;
  if (SIPIsRequestRole(r)) return 0;
  if (SIPIsResponseRole(r)) return 1;
  return -1;
}

int32_t SIPGetTransactionState(const SIPTransactionHolder& record) {
  if (!record.IsSet()) return kSIPStateReady;
  SIPTransactionListLock lock;
  return record->state;
}

bool SIPIsTransactionCompletedOrLater(const SIPTransactionHolder& record) {
  return SIPGetTransactionState(record) >= kSIPStateCompleted;
}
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

int SIPSetTransactionState(const SIPTransactionHolder& record, int32_t newState) {
  SIPTransaction* r = record.Get();
  if (!r) return 0;
  SIPTransactionListLock lock;
  int32_t current = r->state;
  int client = SIPIsClientTransaction(record);

  if (newState == kSIPStateTerminated && current != kSIPStateTerminated) {
    r->state = kSIPStateTerminated;
    LogPrintf("SIPSetTransactionState: SIP: %08X - [TERMINATED]", Id(r));
    SIPPopTransaction(record);
    if (!(r->pageVisible && g_runPhase < 2)) SIPDestroyTransaction(record);
    return 1;
  }

  auto from = [current](std::initializer_list<int32_t> allowed) {
    for (int32_t s : allowed) {
      if (s == current) return true;
    }
    return false;
  };
  const int u = BaseTimeout(r);
  const char* machine = nullptr;
  bool allowed = false;
  if (client == 1 && IsInviteClient(r)) {
    machine = "INVITE Client Transaction";
    if (newState == kSIPStateCalling && from({kSIPStateReady})) {
      allowed = true;
      r->state = newState;
      Arm(kSIPTimerA, record, 500, SIPTransactionRetransmitTimer);
      Arm(kSIPTimerB, record, u * 1500, SIPTransactionTimeoutTimer);
    } else if (newState == kSIPStateProceeding && from({kSIPStateCalling})) {
      allowed = true;
      r->state = newState;
      Kill(kSIPTimerA, record);
    } else if (newState == kSIPStateCompleted && from({kSIPStateCalling, kSIPStateProceeding})) {
      allowed = true;
      r->state = newState;
      Kill(kSIPTimerA, record);
      Kill(kSIPTimerB, record);
      Arm(kSIPTimerD, record, u * 500, SIPTransactionTerminateTimer);
    }
  } else if (client == 1) {
    machine = "Regular Client Transaction";
    if (newState == kSIPStateTrying && from({kSIPStateReady})) {
      allowed = true;
      r->state = newState;
      Arm(kSIPTimerE, record, 500, SIPTransactionRetransmitTimer);
      Arm(kSIPTimerF, record, u * 500, SIPTransactionTimeoutTimer);
    } else if (newState == kSIPStateProceeding && from({kSIPStateTrying})) {
      allowed = true;
      r->state = newState;
    } else if (newState == kSIPStateCompleted && from({kSIPStateTrying, kSIPStateProceeding})) {
      allowed = true;
      r->state = newState;
      Kill(kSIPTimerE, record);
      Arm(kSIPTimerK, record, 5000, SIPTransactionTerminateTimer);
    }
  } else if (client == 0 && IsInviteServer(r)) {
    machine = "INVITE Server Transaction";
    if (newState == kSIPStateProceeding && from({kSIPStateReady})) {
      allowed = true;
      r->state = newState;
    } else if (newState == kSIPStateCompleted && from({kSIPStateProceeding})) {
      allowed = true;
      r->state = newState;
      Arm(kSIPTimerG, record, 500, SIPTransactionRetransmitTimer);
      Arm(kSIPTimerH, record, u * 500, SIPTransactionTimeoutTimer);
    } else if (newState == kSIPStateConfirmed && from({kSIPStateCompleted, kSIPStateAccepted})) {
      allowed = true;
      r->state = newState;
      Kill(kSIPTimerG, record);
      Arm(kSIPTimerI, record, 5000, SIPTransactionTerminateTimer);
    } else if (newState == kSIPStateAccepted && from({kSIPStateProceeding})) {
      allowed = true;
      r->state = newState;
      Kill(kSIPTimerG, record);
      Arm(kSIPTimerL, record, u * 500, SIPTransactionTimeoutTimer);
      Arm(kSIPTimer2xx, record, 500, SIPTransactionRetransmitTimer);
    }
  } else if (client == 0) {
    machine = "Regular Server Transaction";
    if (newState == kSIPStateTrying && from({kSIPStateReady})) {
      allowed = true;
      r->state = newState;
    } else if (newState == kSIPStateProceeding && from({kSIPStateTrying})) {
      allowed = true;
      r->state = newState;
    } else if (newState == kSIPStateCompleted && from({kSIPStateTrying, kSIPStateProceeding})) {
      allowed = true;
      r->state = newState;
      Arm(kSIPTimerJ, record, u * 500, SIPTransactionTerminateTimer);
    }
  }
  if (!allowed) {
    LogPrintf("SIPSetTransactionState: SIP: %08X - Invalid State - Current: %d to New: %d", Id(r),
              current, newState);
    LogPrintf("SIP:Alert Label=\"Invalid Status\"");
    return 0;
  }
  LogPrintf("SIPSetTransactionState: %s: SIP: %08X - [%s]", machine, Id(r),
            StateName(newState, r->kind));
  return 1;
}

// ---------------------------------------------------------------------------
// Timers

const char* SIPTransactionTimerName(const VYNTIMER* timer, const SIPTransaction* record) {
  int slot = SlotOf(timer, record);
  return slot < 0 ? "Unknown Timer" : kSlotNames[slot];
}

VYNTIMER* SIPTransactionCreateTimer(int slot, const SIPTransactionHolder& record, LONG milliseconds,
                                    VYNTimerCallback callback, LONG flags) {
  if (!record.IsSet() || slot < 0 || slot >= kSIPTimerSlots) return nullptr;
  SIPTransaction* r = record.Get();
  LogTimer("SIPTransactionCreateTimer: [BEFORE]", r, r->timers[slot]);
  bool needsList = slot <= kSIPTimerK || slot == kSIPTimerCancel || slot == kSIPTimer2xx;
  if (needsList && !SIPIsTransactionListed(record)) {
    LogPrintf("*** SIPTransactionCreateTimer: SIP: %08X, Id: %08X - Invalid state", Id(r),
              TimerId(r->timers[slot]));
    return nullptr;
  }
  auto* box = new SIPTransactionHolder(record);
  VYNTIMER* current = VYNTimerIsSet(r->timers[slot]) ? r->timers[slot] : nullptr;
  return VYNSetTimer(nullptr, current, milliseconds, callback, TimerContextCleanup, box, flags);
}

void SIPTransactionDestroyTimer(VYNTIMER* timer, const SIPTransactionHolder& record) {
  SIPTransaction* r = record.Get();
  if (!r) return;
  LogPrintf("SIPTransactionDestroyTimer: [ENTER] SIP: %08X, Id: %08X", Id(r), TimerId(timer));
  SIPTransactionListLock lock;
  bool all = timer == kSIPAllTimers;
  if (all && r->retransmitBuffer.data) r->retransmitBuffer.data[0] = '\0';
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

void SIPRetransmit(const SIPTransactionHolder& record) {
  if (!record.IsSet() || record->retransmitBuffer.IsEmpty()) return;
  std::string text = record->retransmitBuffer.Text();
  if (text.empty()) return;
  SIPMessageSender sender = g_sender;
  if (sender) {
    sender(record, text.c_str());
  } else {
    LogPrintf("SIPRetransmit: SIP: %08X - no sender", Id(record.Get()));
  }
}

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
  long long interval = -1;
  int client = SIPIsClientTransaction(record);
  if (client == 1 && IsInviteClient(r)) {
    if (r->state == kSIPStateCalling) interval = doubled;
  } else if (client == 1) {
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
  VYNResetTimer(timer, static_cast<LONG>(interval));
  LogTimer("VYNResetTimer", r, timer);
  SIPRetransmit(record);
}

void __stdcall SIPTransactionTimeoutTimer(VYNTIMER* timer) {
  SIPTransactionHolder record = HolderOf(timer);
  if (!IsSIPTransactionValid(record)) return;
  SIPTransaction* r = record.Get();
  char state[64];
  SIPTransactionStateText(state, sizeof(state), record);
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
      goOn = true;
    } else if (current == kSIPStateCalling) {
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
  if (!goOn) {
    LogPrintf(
        "SIPTransactionTimeoutTimer: [LEAVE - INVALID STATE] SIP: %08X - Timer: %d, Current "
        "Transaction Status: %d",
        Id(r), slot, current);
    return;
  }
  SIPSetTransactionEnd(kSIPEndExpired, record, true);
  SIPEventSink* sink = g_sink;
  if (code && sink) {
    r->lastError = code;
    sink->RaiseError(record, code);
  }
  VYNInvokeSIPDestroyTransactionEvent(record, nullptr, false, kSIPEventWait);
  LogPrintf(
      "SIPTransactionTimeoutTimer: [LEAVE] SIP: %08X - Timer: %d, Current Transaction Status: %d",
      Id(r), slot, SIPGetTransactionState(record));
}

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

// ---------------------------------------------------------------------------
// Matching

namespace {

bool EqualNoCase(const char* a, const char* b) { return _stricmp(a, b) == 0; }

bool URIsEqual(const SIPURI& a, const SIPURI& b) {
  return strcmp(a.scheme, b.scheme) == 0 && strcmp(a.user, b.user) == 0 &&
         EqualNoCase(a.host, b.host) && EqualNoCase(a.maddr, b.maddr) &&
         EqualNoCase(a.transport, b.transport) && EqualNoCase(a.userParam, b.userParam) &&
         EqualNoCase(a.method, b.method) && SIPToInt(a.port) == SIPToInt(b.port) &&
         a.ttl == b.ttl && a.lr == b.lr;
}

bool TagsEqual(const char* a, const char* b) { return !*a || !*b || strcmp(a, b) == 0; }

// A branch matches only the same branch: an empty one or the "0" of old
// peers matches nothing (it would take over any transaction).
bool BranchesEqual(const char* m, const char* r) {
  return *m && strcmp(m, "0") != 0 && EqualNoCase(m, r);
}

bool ViasEqual(const SIPViaEntry& m, const SIPViaEntry& r) {
  if (!EqualNoCase(m.sentProtocol, r.sentProtocol) || !EqualNoCase(m.sentBy, r.sentBy)) {
    return false;
  }
  return BranchesEqual(m.branch, r.branch);
}

// The comparisons of a request without a magic-cookie branch.
bool DialogFieldsEqual(const SIPMessageFields& m, const SIPMessageFields& r, const char* mToTag) {
  return URIsEqual(m.requestURI, r.requestURI) && TagsEqual(mToTag, r.to.tag) &&
         TagsEqual(m.from.tag, r.from.tag) && strcmp(m.callID, r.callID) == 0 &&
         m.cseqNumber == r.cseqNumber && ViasEqual(m.vias[0], r.vias[0]);
}

bool Matches(const SIPTransaction* candidate, const SIPTransaction* message, bool ackOf2xx,
             bool cancelPairing) {
  const SIPTransaction* request = candidate->requestSnapshot.Get();
  if (!request) return false;
  const SIPMessageFields& m = message->fields;
  const SIPMessageFields& r = request->fields;
  const char* branch = m.vias[0].branch;
  bool isRequest = SIPIsRequestRole(message);
  bool isResponse = SIPIsResponseRole(message);
  if (*branch && _strnicmp(branch, "z9hG4bK", 7) == 0) {
    if (!ackOf2xx && !EqualNoCase(branch, r.vias[0].branch)) return false;
    if (isRequest) {
      if (strcmp(m.vias[0].sentBy, r.vias[0].sentBy) != 0) return false;
      if (strcmp(m.cseqMethod, "ACK") == 0) {
        if (!EqualNoCase(r.method, "INVITE")) return false;
        return !ackOf2xx || m.cseqNumber == r.cseqNumber;
      }
      if (strcmp(m.cseqMethod, "CANCEL") == 0 && cancelPairing) {
        return !EqualNoCase(r.method, "CANCEL") && !EqualNoCase(r.method, "ACK");
      }
      return EqualNoCase(m.cseqMethod, r.method);
    }
    if (isResponse) return EqualNoCase(m.cseqMethod, r.method);
    return false;
  }
  if (!BranchesEqual(branch, r.vias[0].branch)) return false;
  if (isResponse) return EqualNoCase(m.cseqMethod, r.method);
  if (!isRequest) return false;
  if (EqualNoCase(m.method, "ACK")) {
    if (!EqualNoCase(r.method, "INVITE")) return false;
    // The To tag is that of the response the candidate sent.
    if (!URIsEqual(m.requestURI, r.requestURI) || !TagsEqual(m.to.tag, candidate->fields.to.tag) ||
        !TagsEqual(m.from.tag, r.from.tag) || strcmp(m.callID, r.callID) != 0 ||
        m.cseqNumber != r.cseqNumber || !ViasEqual(m.vias[0], r.vias[0])) {
      return false;
    }
    return *m.to.tag ? ackOf2xx : !ackOf2xx;
  }
  if (EqualNoCase(m.method, "CANCEL")) {
    if (EqualNoCase(r.method, "CANCEL") || EqualNoCase(r.method, "ACK")) return false;
    if (!DialogFieldsEqual(m, r, m.to.tag)) return false;
    bool invite = EqualNoCase(r.method, "INVITE");
    return cancelPairing ? invite : !invite;
  }
  return DialogFieldsEqual(m, r, m.to.tag) && strcmp(m.cseqMethod, r.cseqMethod) == 0;
}

}  // namespace

SIPTransactionHolder SIPMatchTransaction(bool ackOf2xx, bool cancelPairing,
                                         const SIPTransactionHolder& message) {
  if (!message.IsSet()) return SIPTransactionHolder();
  SIPTransactionListLock lock;
  for (const SIPTransactionHolder& candidate : List().records) {
    if (candidate.Get() == message.Get()) continue;
    if (Matches(candidate.Get(), message.Get(), ackOf2xx, cancelPairing)) {
      return SIPTransactionHolder(candidate);
    }
  }
  return SIPTransactionHolder(message);
}

// ---------------------------------------------------------------------------
// Ends

int SIPSetTransactionEnd(LONG endCode, const SIPTransactionHolder& record, bool force) {
  SIPTransaction* r = record.Get();
  if (!r) return 0;
  if (!force && r->endCode != 0) return 0;
  if (endCode == kSIPEndFinalized) {
    SIPTransactionHolder root = SIPGetRootTransaction(record);
    int test = SIPGetProfile(root.Get())->testOptions;
    if (test & 4) {
      endCode = kSIPEndRefused;
    } else if (test & 8) {
      endCode = kSIPEndCancelled;
    } else if (test & 16) {
      endCode = kSIPEndExpired;
    } else if (test & 32) {
      endCode = kSIPEndRedirected;
    }
  }
  InterlockedExchange(&r->endCode, endCode);
  return 1;
}

bool SIPIsTransactionOpen(const SIPTransactionHolder& record) {
  return record.IsSet() && record->endCode == 0;
}

void SIPEndRefused(const SIPTransactionHolder& record) {
  if (SIPIsTransactionOpen(record)) SIPSetTransactionEnd(kSIPEndRefused, record, false);
}

void SIPEndRefusedAndLinked(const SIPTransactionHolder& record) {
  SIPEndRefused(record);
  if (!record.IsSet()) return;
  SIPTransactionHolder linked(record->firstLinked);
  if (linked.IsSet() && SIPIsTransactionOpen(linked)) {
    SIPSetTransactionEnd(kSIPEndFinalized, linked, false);
    VYNInvokeSIPDestroyTransactionEvent(linked, nullptr, false, kSIPEventWait);
  }
}

void SIPCompleteAndEndLinked(const SIPTransactionHolder& record) {
  SIPSetTransactionState(record, kSIPStateCompleted);
  if (!record.IsSet()) return;
  SIPTransactionHolder linked(record->firstLinked);
  if (linked.IsSet() && SIPIsTransactionOpen(linked)) {
    SIPSetTransactionEnd(kSIPEndFinalized, linked, false);
    VYNInvokeSIPDestroyTransactionEvent(linked, nullptr, false, kSIPEventWait);
  }
}

SIPTransactionHolder SIPGetLinkedClient(const SIPTransactionHolder& record) {
  if (!record.IsSet()) return SIPTransactionHolder();
  SIPTransactionHolder linked(record->firstLinked);
  if (linked.IsSet() && SIPIsClientTransaction(linked) == 1) return linked;
  return SIPTransactionHolder();
}

const char* SIPMethodEventName(const SIPTransaction* record) {
  const char* name = record->fields.method[0] ? record->fields.method : record->fields.cseqMethod;
  SIPMethodCode method = kSIPMethodNone;
  for (int code = kSIPMethodREGISTER; code <= kSIPMethodMESSAGE; ++code) {
    if (_stricmp(name, SIPMethodName(static_cast<SIPMethodCode>(code))) == 0) {
      method = static_cast<SIPMethodCode>(code);
    }
  }
  switch (method) {
    case kSIPMethodREGISTER: return "VYNOnSIPRegister";
    case kSIPMethodINVITE: return record->transferFlag ? "VYNOnSIPTransfer" : "VYNOnSIPInvite";
    case kSIPMethodOPTIONS: return "VYNOnSIPOptions";
    case kSIPMethodINFO: return "VYNOnSIPInfo";
    case kSIPMethodSUBSCRIBE: return "VYNOnSIPSubscribe";
    case kSIPMethodREFER: return "VYNOnSIPTransfer";
    case kSIPMethodNOTIFY: return "VYNOnSIPNotify";
    case kSIPMethodMESSAGE: return "VYNOnSIPMessage";
    default: return nullptr;
  }
}

LONG VYNInvokeSIPDestroyTransactionEvent(const SIPTransactionHolder& record, const char* name,
                                         bool force, DWORD flags) {
  SIPTransaction* r = record.Get();
  if (!r) return kSIPActionIgnore;
  if (!SIPGetConnectionInfo(r)->ready && !force) {
    LogPrintf("VYNInvokeSIPDestroyTransactionEvent: [IGNORE #1]");
    return kSIPActionIgnore;
  }
  if (r->endCode == kSIPEndReported) {
    LogPrintf("VYNInvokeSIPDestroyTransactionEvent: [IGNORE #2]");
    return kSIPActionIgnore;
  }
  int role = SIPIsClientTransaction(record) == 1 ? 2 : 1;
  const char* base = (name && *name) ? name : SIPMethodEventName(r);
  if (!base) return kSIPActionIgnore;
  const char* word = nullptr;
  switch (r->endCode) {
    case kSIPEndRefused: word = "Refused"; break;
    case kSIPEndCancelled: word = "Cancelled"; break;
    case kSIPEndFinalized: word = "Finalized"; break;
    case kSIPEndRedirected: word = "Redirected"; break;
    case kSIPEndExpired: word = "Expired"; break;
    default: return kSIPActionIgnore;
  }
  std::string event = std::string(force ? "!" : "") + base + word;
  if (SIPIsRTPLocked(record)) {
    // The call's media thread runs: it raises the event when it stops.
    r->deferredEndEvent.Assign(event.c_str());
    r->deferredEndRole = role;
    InterlockedExchange(&r->rtpListener, 0);
    return 1;
  }
  InterlockedExchange(&r->endCode, kSIPEndReported);
  SIPEventSink* sink = g_sink;
  if (!sink || !r->pageVisible) return kSIPActionIgnore;
  return sink->InvokeEvent(record, event.c_str(), role, flags);
}
