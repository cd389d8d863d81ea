// The transaction list and the lifecycle of its records, and the pieces
// the state machine and matching files share.
#include "sip/sip_transaction.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/timer_thread.h"
#include "sip/sip_call.h"
#include "sip/sip_call_media.h"
#include "sip/sip_header_writers.h"
#include "sip/sip_rtp_ports.h"
#include "sip/sip_text.h"
#include "sip/sip_transaction_internal.h"

// A marker, not an address that may be read. It is passed in place of a single timer when a record
// is taken off the list or destroyed.
VYNTIMER* const kSIPAllTimers = reinterpret_cast<VYNTIMER*>(static_cast<intptr_t>(-1));

namespace sip_transaction_internal {


// Made on first use and not deleted, so a thread still running while static objects are destroyed
// finds the list and its lock intact.
TransactionList& List() {
  static TransactionList* list = new TransactionList();
  return *list;
}

// The functions that raise events read this once into a local, so the null test and the call use
// the same pointer. Replacing it does not wait for a call under way: a sink has to outlive the
// calls that already picked it up.
SIPEventSink* volatile g_sink = nullptr;
volatile SIPMessageSender g_sender = nullptr;
volatile LONG g_runPhase = 0;

unsigned Id(const SIPTransaction* record) {
  return record ? static_cast<unsigned>(record->instanceNumber) : 0;
}
// A label for the log only: in a 64-bit build the cast keeps the low 32 bits of the pointer, so it
// cannot be turned back into a timer.
unsigned TimerId(const VYNTIMER* timer) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(timer));
}

// A const at namespace scope has internal linkage in C++; this extern declaration before the
// definition lets other files link to the table.
extern const char* const kSlotNames[kSIPTimerSlots];
// Indexed by slot number, so the order has to follow the slot constants. A slot added without a
// name here would get a null entry.
const char* const kSlotNames[kSIPTimerSlots] = {
    "Timer A (RETRY)",     "Timer B (TIMEOUT)",   "Timer C (?)",         "Timer D (TERMINATE)",
    "Timer E (RETRY)",     "Timer F (TIMEOUT)",   "Timer G (RETRY)",     "Timer H (TIMEOUT)",
    "Timer I (TERMINATE)", "Timer J (TERMINATE)", "Timer K (TERMINATE)", "Timer L (TIMEOUT)",
    "Timer CANCEL (RETRY)", "Timer 2xx (RETRY)",  "Timer HOLD (RETRY)",
};

// Gives null for a state the switch does not list, so a caller has to test the result before
// printing it.
const char* StateName(int32_t state, int32_t kind) {
  switch (state) {
    case kSIPStateReady: return "READY";
    // SIP names the first state of an INVITE client transaction Calling and that of other client
    // transactions Trying; one value stands for both here, so the kind decides.
    case kSIPStateCalling: return kind == kSIPKindInviteClient ? "CALLING" : "TRYING";
    case kSIPStateProceeding: return "PROCEEDING";
    case kSIPStateCompleted: return "COMPLETED";
    case kSIPStateConfirmed: return "CONFIRMED";
    case kSIPStateAccepted: return "ACCEPTED";
    case kSIPStateTerminated: return "TERMINATED";
  }
  return nullptr;
}

// Compares pointers and does not read the timer, so a marker such as kSIPAllTimers can be passed
// and gives -1, as do a null argument and a timer the record does not hold.
int SlotOf(const VYNTIMER* timer, const SIPTransaction* record) {
  if (!timer || !record) return -1;
  for (int slot = 0; slot < kSIPTimerSlots; ++slot) {
    if (record->timers[slot] == timer) return slot;
  }
  return -1;
}

// Reads the timer's interval, so it has to run while the timer still exists; a null timer is
// logged with 0 ms.
void LogTimer(const char* caller, const SIPTransaction* record, const VYNTIMER* timer) {
  LogPrintf("%s: SIP: %08X - %s - Id: %08X, Fire: %dms", caller, Id(record),
            SIPTransactionTimerName(timer, record), TimerId(timer),
            timer ? static_cast<int>(timer->interval) : 0);
}

// The dots are added whether or not anything was cut: "BYE sip:a SIP/2.0\r\nVia: ..." gives "BYE
// sip:a SIP/2.0...", and an empty buffer gives just "...".
std::string FirstLine(const SIPTransaction* record) {
  std::string text = record->retransmitBuffer.IsEmpty() ? "" : record->retransmitBuffer.Text();
  size_t eol = text.find_first_of("\r\n");
  if (eol != std::string::npos) text.resize(eol);
  return text + "...";
}

int BaseTimeout(SIPTransaction* record) { return SIPGetProfile(record)->baseTimeout; }

// The timer's context owns a holder allocated on the heap, and deleting it gives up the timer's
// hold on the record. Clearing the pointer makes a second call do nothing and lets HolderOf answer
// with an empty holder.
void __stdcall TimerContextCleanup(VYNTIMER* timer) {
  delete static_cast<SIPTransactionHolder*>(timer->context);
  timer->context = nullptr;
}

// Returns a copy rather than the box itself, so the record stays held for the caller even if
// TimerContextCleanup deletes the box in the meantime.
SIPTransactionHolder HolderOf(VYNTIMER* timer) {
  auto* box = static_cast<SIPTransactionHolder*>(timer->context);
  if (!box) return SIPTransactionHolder();
  return SIPTransactionHolder(*box);
}

// When no timer could be created the slot keeps the value it had and nothing is logged.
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

// Two kinds share a method, such as 3 and 4 for INVITE. A kind that is not listed, among them 1,
// 19 and 20, gives an empty string, which SIPCreateTransaction then copies into the method field.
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

}  // namespace sip_transaction_internal

using namespace sip_transaction_internal;

void SIPSetEventSink(SIPEventSink* sink) { g_sink = sink; }

// A missing sink, an unset record and a null name all give kSIPActionIgnore, so the caller cannot
// tell them from a sink that chose to ignore the event.
LONG SIPInvokeEvent(const SIPTransactionHolder& record, const char* name, int role, DWORD flags) {
  SIPEventSink* sink = g_sink;
  if (!sink || !record.IsSet() || !name) return kSIPActionIgnore;
  return sink->InvokeEvent(record, name, role, flags);
}

void SIPDeliverPageEvent(HWND page, const char* name) {
  SIPEventSink* sink = g_sink;
  if (sink && name) sink->DeliverPageEvent(page, name);
}

// When a guard stops the call, the arguments are neither read nor released here.
LONG SIPInvokeEventWithArguments(const SIPTransactionHolder& record, const char* name, int role,
                                 DWORD flags, JSARRAY* arguments) {
  SIPEventSink* sink = g_sink;
  if (!sink || !record.IsSet() || !name) return kSIPActionIgnore;
  return sink->InvokeEventWithArguments(record, name, role, flags, arguments);
}

// Only the main record is checked; the other one goes to the sink even when it is unset.
LONG SIPInvokeEventWithRecord(const SIPTransactionHolder& record, const char* name, int role,
                              DWORD flags, const SIPTransactionHolder& other, JSARRAY* arguments) {
  SIPEventSink* sink = g_sink;
  if (!sink || !record.IsSet() || !name) return kSIPActionIgnore;
  return sink->InvokeEventWithRecord(record, name, role, flags, other, arguments);
}

LONG SIPRaiseTransactionError(const SIPTransactionHolder& record, int statusCode) {
  if (!record.IsSet()) return kSIPActionIgnore;
  // Stored before anything is raised, so the code can be read from the record by the sink, and
  // also when no sink is set.
  record->lastError = statusCode;
  // While the account is not connected, the error of its own REGISTER
  // (refused or timed out) is the connection's error, which the page hears
  // once no proxy host took the account (SIPNotifyConnectionEnd). Another
  // request's error (an OPTIONS the page sent meanwhile) is that request's
  // alone: it says nothing of whether the host takes the account.
  SIPConnectionBlock* connection = &record->connection;
  // The addresses are equal only when the connection block in force is the record's own. A record
  // that uses another's block leaves that block's errorCode alone.
  if (SIPGetConnectionInfo(record.Get()) == connection && record->kind == kSIPKindRegisterClient &&
      !connection->ready) {
    connection->errorCode = statusCode;
  }
  // Every error of a call placed for a REFER ends the REFER's subscription
  // with a NOTIFY of it, before the page hears it.
  SIPNotifyTransferorOfError(record, statusCode);
  SIPEventSink* sink = g_sink;
  return sink ? sink->RaiseError(record, statusCode) : kSIPActionIgnore;
}
void SIPSetMessageSender(SIPMessageSender sender) { g_sender = sender; }
void SIPSetRunPhase(int phase) { InterlockedExchange(&g_runPhase, phase); }

// A guard that callers hold across calls, so the hand-over forms are used.
SIPTransactionListLock::SIPTransactionListLock() { EnterSection(List().lock.get()); }
// Guards nest on one thread: SIPPushTransaction holds one while SIPIsTransactionListed takes
// another. The section must therefore allow re-entry, and other threads get in only after the
// outermost guard is gone.
SIPTransactionListLock::~SIPTransactionListLock() { LeaveSection(List().lock.get()); }

// ---------------------------------------------------------------------------
// List and record lifecycle

int SIPIsTransactionListed(const SIPTransactionHolder& record) {
  // The answer holds only while the lock does. A caller that acts on it has to hold its own guard
  // around both steps, as SIPPushTransaction does.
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
      // Reached only for a record that was listed. One that was not keeps its timers, and the
      // caller sees 0.
      SIPTransactionDestroyTimer(kSIPAllTimers, record);
      LogPrintf("SIPPopTransaction: SIP: %08X - Remaining Transactions: %d", Id(record.Get()),
                static_cast<int>(records.size()));
      return 1;
    }
  }
  return 0;
}

namespace {

// Whether the record belongs to an account (itself, or one along its bases,
// ended or not) whose connection is closed or closing: its transactions
// ended with it (SIPPopAccountTransactions), and one listed later would
// be left to time out. Read under the list lock; the closing thread marks
// the connection (SIPConnectionBlock::stopping) before it takes the
// account's transactions off under that lock, so a record is either taken
// off with them or never listed.
bool OfClosedAccount(const SIPTransaction* record) {
  for (const SIPTransaction* r = record; r; r = r->base.Get()) {
    if (r->connection.stopping) return true;
  }
  return false;
}

// Appends the record unless its account is closed (then logged): true
// when listed.
bool Append(const SIPTransactionHolder& record) {
  // The caller holds the list lock and has made sure the record is not listed yet, since nothing
  // here looks for a duplicate.
  if (OfClosedAccount(record.Get())) {
    LogPrintf("SIPTransactionList: SIP: %08X - [NOT LISTED] its account's connection is closed",
              Id(record.Get()));
    return false;
  }
  List().records.push_back(record);
  return true;
}

}  // namespace

// The walk starts at each record's base, so the account's own record is not taken off even if it
// is listed. With a BYE based on a call based on the account, the BYE is found at the second step.
int SIPPopAccountTransactions(const SIPTransactionHolder& account) {
  if (!account.IsSet()) return 0;
  // Declared before the guard and so destroyed after it: the last hold on a record taken off here
  // is given up once this guard has left the lock.
  std::vector<SIPTransactionHolder> gone;
  SIPTransactionListLock lock;
  for (const SIPTransactionHolder& h : List().records) {
    // Along every base, ended or not: a BYE stays the account's after its
    // call's record has ended.
    for (const SIPTransaction* r = h->base.Get(); r; r = r->base.Get()) {
      if (r == account.Get()) {
        // Collected first and taken off after the loop, because SIPPopTransaction erases from the
        // very list being walked.
        gone.push_back(h);
        break;
      }
    }
  }
  for (const SIPTransactionHolder& h : gone) SIPPopTransaction(h);
  if (!gone.empty()) {
    LogPrintf("SIPPopAccountTransactions: SIP: %08X - %d transactions ended with the account",
              Id(account.Get()), static_cast<int>(gone.size()));
  }
  return static_cast<int>(gone.size());
}

void SIPResetTransaction(const SIPTransactionHolder& record, int32_t kind) {
  SIPTransaction* r = record.Get();
  if (!r) return;
  r->kind = kind;
  r->state = kSIPStateReady;
  InterlockedExchange(&r->endCode, 0);
  // Takes the record off the list as a side effect. One that was listed is being reused, so its
  // authentication attempts and last error carry over: after one attempt the count stays 1. One
  // that was not listed starts from 0.
  if (!SIPPopTransaction(record)) {
    r->authenticationAttempts = 0;
    r->lastError = 0;
  }
}

// Prepares the record without listing it, and through SIPResetTransaction takes it off if it was
// listed. SIPPushTransaction does the listing.
void SIPCreateTransaction(const SIPTransactionHolder& record, int32_t kind,
                          const SIPTransactionHolder& firstLink,
                          const SIPTransactionHolder& secondLink) {
  SIPTransaction* r = record.Get();
  if (!r) return;
  SIPResetTransaction(record, kind);
  SIPCopyField(r->fields.method, MethodOfKind(kind));
  // Odd kinds take the record's own message as their request unless a key is already kept; even
  // kinds drop the key and snapshot, so a reused record does not carry those of its earlier
  // request. Kind 3 keeps, kind 4 drops, though both are INVITE. The test for 0 is needed because
  // -1 also has its lowest bit set.
  if (kind >= 0 && (kind & 1)) {
    if (!r->requestKey.IsSet()) SIPKeepRequest(record, record);
  } else {
    r->requestKey.Release();
    r->requestSnapshot.Release();
  }
  // An unset link leaves the earlier one in place, so links cannot be cleared through this call.
  if (firstLink.IsSet()) r->firstLinked = firstLink;
  if (secondLink.IsSet()) r->secondLinked = secondLink;
}

// The record is returned even when it was not listed because its account's connection is closed; a
// caller that depends on the listing has to ask SIPIsTransactionListed.
SIPTransactionHolder SIPPushTransaction(const SIPTransactionHolder& record,
                                        const SIPTransactionHolder& firstLink,
                                        const SIPTransactionHolder& secondLink, int32_t kind) {
  if (!record.IsSet()) return SIPTransactionHolder();
  SIPTransactionListLock lock;
  SIPCreateTransaction(record, kind, firstLink, secondLink);
  // SIPCreateTransaction has just taken the record off the list, so one that is pushed again moves
  // to the end instead of appearing twice.
  if (!SIPIsTransactionListed(record) && Append(record)) {
    LogPrintf("SIPPushTransaction: SIP: %08X", Id(record.Get()));
  }
  return record;
}

namespace {

// Copies the identifying fields out of the message, so the key does not follow later changes to
// the record's fields. The caller owns the result; SIPKeepRequest attaches it to the record's
// holder.
SIPRequestKey* NewRequestKey(const SIPMessageFields& f) {
  auto* key = new SIPRequestKey();
  key->method = f.method;
  const SIPURI& u = f.requestURI;
  key->uriScheme = u.scheme;
  key->uriUser = u.user;
  key->uriHost = u.host;
  key->uriMaddr = u.maddr;
  key->uriTransport = u.transport;
  key->uriUserParam = u.userParam;
  key->uriMethod = u.method;
  key->uriPort = SIPToInt(u.port);
  key->uriTtl = u.ttl;
  key->uriLr = u.lr;
  // Only the topmost Via counts: SIP matches a transaction by its branch and sent-by, while the
  // entries below it belong to earlier hops.
  const SIPViaEntry& top = f.vias[0];
  key->viaProtocol = top.sentProtocol;
  key->viaSentBy = top.sentBy;
  key->viaBranch = top.branch;
  key->fromTag = f.from.tag;
  key->toTag = f.to.tag;
  key->callID = f.callID;
  key->cseqNumber = f.cseqNumber;
  key->cseqMethod = f.cseqMethod;
  return key;
}

}  // namespace

void SIPKeepRequest(const SIPTransactionHolder& record, const SIPTransactionHolder& request) {
  SIPTransaction* r = record.Get();
  if (!r || !request.IsSet()) return;
  SIPTransactionListLock lock;
  r->requestKey.Attach(NewRequestKey(request->fields));
  // Only INVITE transactions keep the whole request besides the key. The kind decides this, so it
  // has to be set before this call, as SIPCreateTransaction and SIPOpenServerTransaction do.
  if (!IsInviteClient(r) && !IsInviteServer(r)) {
    r->requestSnapshot.Release();
  } else if (request.Get() == r) {
    // A record that held itself would never be freed, so its own request is kept as a separate
    // copy. Another record's request is shared instead.
    r->requestSnapshot = SIPNewBasedTransaction(request);
  } else {
    r->requestSnapshot = request;
  }
}

void SIPOpenServerTransaction(const SIPTransactionHolder& request, int32_t kind) {
  if (!request.IsSet()) return;
  SIPTransactionListLock lock;
  SIPResetTransaction(request, kind);
  SIPKeepRequest(request, request);
  // With the account's connection closed the request stays off the list and in the Ready state set
  // by the reset; it does not enter Trying.
  if (!Append(request)) return;
  LogPrintf("SIPOpenServerTransaction: SIP: %08X, %s", Id(request.Get()), request->fields.method.c_str());
  SIPSetTransactionState(request, kSIPStateTrying);
}

// Ends the record but does not free it: holders elsewhere keep the memory. A destroyed record is
// no longer valid, so a second call only logs.
void SIPDestroyTransaction(const SIPTransactionHolder& record) {
  LogPrintf("-SIPDestroyTransaction: [ENTER] SIP: %08X", Id(record.Get()));
  if (!IsSIPTransactionValid(record)) {
    LogPrintf("SIPDestroyTransaction: [ALREADY DESTROYED] SIP: %08X", Id(record.Get()));
    return;
  }
  // The recording's file is written out first: that takes the "SIPREC"
  // lock and the disk, neither of them under the list's lock.
  DWORD recordError = 0;
  SIPRecordFinish(record.Get(), &recordError);
  {
    SIPTransactionListLock lock;
    if (SIPIsRTPLocked(record)) InterlockedExchange(&record->rtpListener, 0);
    SIPPopTransaction(record);
    SIPSignalToClose(record);
    SIPCopyField(record->alive, "FALSE");
    // SIPPopTransaction stops the timers only of a listed record; this call covers one that was
    // not on the list.
    SIPTransactionDestroyTimer(kSIPAllTimers, record);
    SIPReleaseRTPPort(record.Get());
  }
  // The record's dialog entries go after the list's lock is left: a call's
  // media stop with its entry, and the media thread raises its last events
  // (which take that lock) before it ends.
  SIPRemoveServerTransactionsOfRecord(record);
  LogPrintf("-SIPDestroyTransaction: [LEAVE] SIP: %08X", Id(record.Get()));
}

bool IsSIPSessionActive(const SIPTransactionHolder& record) {
  if (!record.IsSet()) return false;
  if (record->sessionActive != 1) {
    LogPrintf("IsSIPSessionActive: SIP: %08X - Transaction is not Active...", Id(record.Get()));
  }
  // An end code overrides the active flag: a session with sessionActive 1 and any end code other
  // than 0 is not active.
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

// Compares which record is held, not its contents. Two unset holders count as the same, a set and
// an unset one as different.
bool SIPIsOtherRecord(SIPTransactionHolder a, SIPTransactionHolder b) { return a.Get() != b.Get(); }

// For a set record the section stays entered even when 0 is returned because the record is no
// longer valid, so SIPTransactionRTPUnlock must follow whatever the result. An unset record takes
// no lock, and unlocking it does nothing.
int SIPTransactionRTPLock(const SIPTransactionHolder& record) {
  SIPTransaction* r = record.Get();
  if (!r) return 0;
  InterlockedIncrement(&r->rtpLockDepth);
  EnterSection(&r->rtpLock.section);  // left by SIPTransactionRTPUnlock
  if (!IsSIPTransactionValid(record)) return 0;
  SIPNoteMediaSetUp(record);
  return 1;
}

// The flag can be cleared again by SIPClearRTPListener, which leaves the activation count alone,
// so the count still shows that media was set up.
void SIPNoteMediaSetUp(const SIPTransactionHolder& record) {
  SIPTransaction* r = record.Get();
  if (!r) return;
  InterlockedExchange(&r->rtpListener, 1);
  InterlockedIncrement(&r->rtpListenerActivations);
}

void SIPTransactionRTPUnlock(const SIPTransactionHolder& record) {
  SIPTransaction* r = record.Get();
  if (!r) return;
  InterlockedDecrement(&r->rtpLockDepth);
  LeaveSection(&r->rtpLock.section);
}

// The depth is raised before the section is entered, so this is also true while a thread is
// waiting for it. It does not tell whether the calling thread is the one inside.
bool SIPIsRTPLocked(const SIPTransactionHolder& record) {
  return record.IsSet() && record->rtpLockDepth >= 1;
}

int SIPClearRTPListener(const SIPTransactionHolder& record) {
  if (SIPIsRTPLocked(record)) InterlockedExchange(&record->rtpListener, 0);
  return 1;
}

// 1 selects the answer and 2 the offer; with another value the output is left untouched and 0 is
// returned.
int SIPCopySDPRecord(SDPRecord* out, const SIPTransactionHolder& record, int which) {
  if (!out || !record.IsSet()) return 0;
  if (which == 1) {
    *out = record->sdpAnswer;
  } else if (which == 2) {
    *out = record->sdpOffer;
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
  t.version = s.version;
  if (SIPIsRequestRole(source.Get())) {
    t.method = s.method;
    t.requestURI = s.requestURI;
  } else if (SIPIsResponseRole(source.Get())) {
    t.statusCode = s.statusCode;
  } else {
    return SIPTransactionHolder();
  }
  target->role = source->role;
  // The fields from here to the Call-ID are overwritten even when empty in the source. Most of
  // those after them are copied only when the source has a value, so a message without a Contact
  // leaves the target's in place.
  t.cseqNumber = s.cseqNumber;
  t.cseqMethod = s.cseqMethod;
  t.vias = s.vias;
  if (source->moreVias.IsEmpty()) {
    target->moreVias.Free();
  } else {
    target->moreVias.Assign(source->moreVias.Text());
  }
  t.routes = s.routes;
  t.callID = s.callID;
  if (s.to.uri.host[0] || s.to.uri.user[0]) t.to = s.to;
  if (s.from.uri.host[0] || s.from.uri.user[0]) t.from = s.from;
  if (s.contact->uri.host[0] || s.contact->uri.user[0]) t.contact = s.contact;
  // The package decides for the pair: a source with a package but no id also empties the target's
  // id, so the two stay from one message.
  if (s.eventPackage[0]) {
    t.eventPackage = s.eventPackage;
    t.eventID = s.eventID;
  }
  if (s.subscriptionState[0]) {
    t.subscriptionState = s.subscriptionState;
    t.subscriptionReason = s.subscriptionReason;
    t.subscriptionRetryAfter = s.subscriptionRetryAfter;
    t.subscriptionExpires = s.subscriptionExpires;
  }
  if (s.reasonProtocol[0]) {
    t.reasonProtocol = s.reasonProtocol;
    t.reasonCause = s.reasonCause;
    t.reasonText = s.reasonText;
  }
  if (s.expires[0]) t.expires = s.expires;
  if (s.challenge->realm[0]) t.challenge = s.challenge;
  if (s.userAgent[0]) memcpy(t.userAgent, s.userAgent, sizeof(t.userAgent));
  if (s.refer->referTo.host[0]) {
    SIPReferHeaders& refer = t.refer.Mut();
    refer.referTo = s.refer->referTo;
    refer.referToParams = s.refer->referToParams;
  }
  // Tested apart from Refer-To, so a message with only Referred-By keeps the target's Refer-To.
  if (s.refer->referredBy.host[0]) {
    SIPReferHeaders& refer = t.refer.Mut();
    refer.referredBy = s.refer->referredBy;
    refer.referredByCid = s.refer->referredByCid;
    refer.referredByParams = s.refer->referredByParams;
  }
  if (s.replaces->callID[0]) t.replaces = s.replaces;
  if (s.contentType[0]) t.contentType = s.contentType;
  if (s.contentLength[0]) t.contentLength = s.contentLength;
  // A message without SDP text keeps the offer and answer the target already had.
  if (SDPHoldsText(source->sdpOffer)) target->sdpOffer = source->sdpOffer;
  if (SDPHoldsText(source->sdpAnswer)) {
    target->sdpAnswer = source->sdpAnswer;
  }
  if (SDPHoldsText(source->sdpMedia)) target->sdpMedia = source->sdpMedia;
  return target;
}

// The copy starts with an undecided kind, so it is not taken for a transaction of the source's
// kind.
SIPTransactionHolder SIPNewBasedTransaction(const SIPTransactionHolder& source) {
  if (!source.IsSet()) return SIPTransactionHolder();
  SIPTransactionHolder copy = SIPSnapshotMessage(source.Get());
  copy->kind = kSIPKindUndecided;
  copy->sdpOffer = source->sdpOffer;
  copy->sdpAnswer = source->sdpAnswer;
  copy->sdpMedia = source->sdpMedia;
  return copy;
}

// Stops below the first ended base: for a BYE whose call has ended the result is the BYE, not the
// account. SIPPopAccountTransactions walks past ended bases instead.
SIPTransactionHolder SIPGetRootTransaction(const SIPTransactionHolder& record) {
  SIPTransactionHolder current(record);
  while (current.IsSet() && current->base.IsSet() && SIPTransactionIsAlive(current->base.Get())) {
    // Copied first, because assigning to current may release the record whose base field is being
    // read.
    SIPTransactionHolder next(current->base);
    current = next;
  }
  return current;
}

bool SIPHasPendingClientTransaction(const SIPTransactionHolder& account, int32_t kind) {
  if (!account.IsSet()) return false;
  SIPTransactionListLock lock;
  for (const SIPTransactionHolder& h : List().records) {
    const SIPTransaction* r = h.Get();
    // Relies on the numeric order of the states: those up to Proceeding count as pending.
    if (r->kind != kind || r->state > kSIPStateProceeding) continue;
    // The reported bit is masked out, so an expired transaction is skipped both before and after
    // its end was reported.
    if ((r->endCode & ~kSIPEndReported) == kSIPEndExpired) continue;
    if (SIPGetRootTransaction(h).Get() == account.Get()) return true;
  }
  return false;
}
