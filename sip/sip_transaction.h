// SIP transactions: the process-wide list of running transactions, the
// state machine of each record's transaction with its timers (retransmit,
// time-out, terminate), the matching of received messages to the running
// transactions, and transaction ends with their page events.
//
// Locks: one re-entrant lock (SIPTransactionListLock) guards the list and
// every read and change of a record's state. It is taken before the timer
// service's lock (timers are armed and killed while holding it).
//
// Timers: each armed timer keeps a heap box with a holder copy of its record
// as context, freed when the timer record goes away, so a record outlives its
// pending timers. Firings are posted to the hidden main window (the timer
// service's main window) and the retransmission, time-out and termination run
// on that window's thread.
//
// Threads: every function may be called from any thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "runtime/script_array.h"
#include "runtime/timer_thread.h"
#include "sip/sip_session.h"

// Transaction states.
enum SIPTransactionState : int32_t {
  kSIPStateReady = 0,
  kSIPStateCalling = 1,  // CALLING (INVITE client) / TRYING (the others)
  kSIPStateTrying = 1,
  kSIPStateProceeding = 2,
  kSIPStateCompleted = 3,
  kSIPStateConfirmed = 4,
  kSIPStateAccepted = 5,
  kSIPStateTerminated = 6,
};

// Timer slots of a record (SIPTransaction::timers).
enum SIPTimerSlot : int {
  kSIPTimerA = 0,
  kSIPTimerB,
  kSIPTimerC,  // named, never armed
  kSIPTimerD,
  kSIPTimerE,
  kSIPTimerF,
  kSIPTimerG,
  kSIPTimerH,
  kSIPTimerI,
  kSIPTimerJ,
  kSIPTimerK,
  kSIPTimerL,
  kSIPTimerCancel,
  kSIPTimer2xx,
  kSIPTimerHold,
  kSIPTimerSlots,
};

// Answers of pages to events (the script constants' values).
constexpr LONG kSIPActionContinue = 8193;
constexpr LONG kSIPActionCancel = 8194;
constexpr LONG kSIPActionIgnore = 8195;

// End codes marked as reported.
constexpr LONG kSIPEndReported = static_cast<LONG>(0x80000000u);

// Flags of end events: the caller waits for the page's answer.
constexpr DWORD kSIPEventWait = 0x200;
// Flags of events posted to the page: the caller goes on at once and the
// answer counts as ignored (the streams' starts, hold changes, accepted calls).
constexpr DWORD kSIPEventPosted = 1;

// Where transaction events go (the page's VYNSIP object). Installed by the
// owner of the object model with SIPSetEventSink before the first account
// starts and removed (null) after the last one ended; the sink must stay
// valid until then. Its members are called on the thread of the cause:
// timer firings on the hidden main window's thread, received messages on
// the listener thread, page operations on the page's thread; never with
// the transaction list's lock held.
class SIPEventSink {
 public:
  virtual ~SIPEventSink() {}
  // Raises the named event ("!" in front: deliver even when the account's
  // connection is not ready) for the record with the role (1 UAS, 2 UAC) and
  // flags. Answers the page's action (kSIPAction...).
  virtual LONG InvokeEvent(const SIPTransactionHolder& record, const char* name, int role,
                           DWORD flags) = 0;
  // The same with the event's own arguments after the object and the role
  // (the array's items; the sink may empty it).
  virtual LONG InvokeEventWithArguments(const SIPTransactionHolder& record, const char* name,
                                        int role, DWORD flags, JSARRAY* arguments) {
    (void)arguments;
    return InvokeEvent(record, name, role, flags);
  }
  // The same with another record's VYNSIP object first among the event's
  // own arguments, then the array's items (may be null).
  virtual LONG InvokeEventWithRecord(const SIPTransactionHolder& record, const char* name,
                                     int role, DWORD flags, const SIPTransactionHolder& other,
                                     JSARRAY* arguments) {
    (void)other;
    return InvokeEventWithArguments(record, name, role, flags, arguments);
  }
  // The record failed with the status code (the error event).
  virtual LONG RaiseError(const SIPTransactionHolder& record, int statusCode) = 0;
  // An event without arguments for the page of the window (not waited
  // for): the voice engine's activity.
  virtual void DeliverPageEvent(HWND page, const char* name) {
    (void)page;
    (void)name;
  }
};
void SIPSetEventSink(SIPEventSink* sink);
// Through the installed sink (kSIPActionIgnore without one).
LONG SIPInvokeEvent(const SIPTransactionHolder& record, const char* name, int role, DWORD flags);
LONG SIPInvokeEventWithArguments(const SIPTransactionHolder& record, const char* name, int role,
                                 DWORD flags, JSARRAY* arguments);
LONG SIPInvokeEventWithRecord(const SIPTransactionHolder& record, const char* name, int role,
                              DWORD flags, const SIPTransactionHolder& other, JSARRAY* arguments);
// Through the installed sink (nothing without one).
void SIPDeliverPageEvent(HWND page, const char* name);
// Records the status code as the record's last error (and, while the
// account's connection is not ready, as the connection's error) and raises
// the error event.
LONG SIPRaiseTransactionError(const SIPTransactionHolder& record, int statusCode);
// Delivery flags of connection and registration events.
constexpr DWORD kSIPEventConnection = 512;

// Sends a message text of a record (placeholders still in it) to the
// record's destination; answers the bytes sent or -1. The sending layer
// installs it; until then retransmissions are only logged.
typedef int (*SIPMessageSender)(const SIPTransactionHolder& record, const char* text);
void SIPSetMessageSender(SIPMessageSender sender);

// The run phase of the process: from 2 (shutting down) a TERMINATED
// transaction is destroyed even when a page sees its record.
void SIPSetRunPhase(int phase);

// The re-entrant list lock.
class SIPTransactionListLock {
 public:
  SIPTransactionListLock();
  ~SIPTransactionListLock();
  SIPTransactionListLock(const SIPTransactionListLock&) = delete;
  SIPTransactionListLock& operator=(const SIPTransactionListLock&) = delete;
};

// ---------------------------------------------------------------------------
// List and record lifecycle

// Prepares the record for a new transaction of the kind (SIPCreateTransaction)
// and appends it to the list unless it is there. A record of an account whose
// connection is closed or closing (SIPConnectionBlock::stopping, on the
// record or along its bases) is not listed: that account's transactions
// ended with it (SIPPopAccountTransactions). Returns a copy of record.
SIPTransactionHolder SIPPushTransaction(const SIPTransactionHolder& record,
                                        const SIPTransactionHolder& firstLink,
                                        const SIPTransactionHolder& secondLink, int32_t kind);
void SIPCreateTransaction(const SIPTransactionHolder& record, int32_t kind,
                          const SIPTransactionHolder& firstLink,
                          const SIPTransactionHolder& secondLink);
// Kind set, state READY, no end; off the list (when it was not on it, the
// authentication attempts and the last error are cleared too).
void SIPResetTransaction(const SIPTransactionHolder& record, int32_t kind);
// Lists a received request other than INVITE and ACK as a server transaction
// of the kind (the regular machine), TRYING, with the request as received
// kept for matching the peer's resends of it (SIPKeepRequest). Unlike
// SIPPushTransaction it leaves the request's method as it came (and, as
// there, a request of a closed account is not listed). Its final answer is
// kept by SIPKeepServerAnswer until Timer J ends it.
void SIPOpenServerTransaction(const SIPTransactionHolder& request, int32_t kind);
// Keeps the request of the record's running transaction (request: the
// record itself, or a record holding the request as received or sent):
// its key (SIPTransaction::requestKey), and for an INVITE transaction the
// request whole, which its final answer lets go.
void SIPKeepRequest(const SIPTransactionHolder& record, const SIPTransactionHolder& request);
// Off the list, every timer killed: 1 when it was listed.
int SIPPopTransaction(const SIPTransactionHolder& record);
// Every transaction of the account (the account's own record aside) off
// the list, its timers killed: once the account's connection is closed no
// answer or resend of theirs can come, and none may time out later. The
// count taken off.
int SIPPopAccountTransactions(const SIPTransactionHolder& account);
int SIPIsTransactionListed(const SIPTransactionHolder& record);
int SIPTransactionListCount();
// Final: the record is marked dead ("FALSE"); its recording is written
// out, it leaves the list, an account's listener closes its connection
// (SIPSignalToClose), its timers go, its reserved RTP port is released and
// its dialog entries are dropped (a call's media stop). A second call
// changes nothing.
void SIPDestroyTransaction(const SIPTransactionHolder& record);
// Closes the connection of an account whose listener runs (the record's own
// connection block: the listener closes its socket and ends): 1 then.
// Without a listener the RTP listener flag is cleared instead
// (SIPClearRTPListener's result). Defined by the connection layer.
int SIPSignalToClose(const SIPTransactionHolder& record);
bool IsSIPSessionActive(const SIPTransactionHolder& record);
bool SIPIsSessionStarted(const SIPTransactionHolder& record);
bool SIPIsHolderSet(SIPTransactionHolder record);
bool SIPIsOtherRecord(SIPTransactionHolder a, SIPTransactionHolder b);
// The "SIPRTP" lock: Lock raises the depth and enters; it returns 0 (still
// holding the lock, which the caller leaves) when the record is no longer
// valid, else marks the RTP listener active and returns 1.
int SIPTransactionRTPLock(const SIPTransactionHolder& record);
void SIPTransactionRTPUnlock(const SIPTransactionHolder& record);
// Marks the call's media set up (the mark stays; the set-ups are counted).
void SIPNoteMediaSetUp(const SIPTransactionHolder& record);
bool SIPIsRTPLocked(const SIPTransactionHolder& record);
// Clears the RTP listener flag while the lock is held. 1.
int SIPClearRTPListener(const SIPTransactionHolder& record);
// Copies the answer (1) or offer (2) record into out: 1, else 0.
int SIPCopySDPRecord(SDPRecord* out, const SIPTransactionHolder& record, int which);
// Copies the parsed message of source into target (under the list lock):
// start line, CSeq, Via list, Route set and Call-ID, and the other headers
// and SDP records present in the source. An empty holder when the source
// holds neither a request nor a response.
SIPTransactionHolder SIPCopyMessageFields(const SIPTransactionHolder& target,
                                          const SIPTransactionHolder& source);
// A derived record with the source's base and parsed message.
SIPTransactionHolder SIPNewBasedTransaction(const SIPTransactionHolder& source);
// The last record reached following the base links while the base is alive.
SIPTransactionHolder SIPGetRootTransaction(const SIPTransactionHolder& record);
// Whether a listed client transaction of the kind that belongs to the
// account (the account's own record or one based on it) still waits for its
// final answer: about to go out or sent again (READY), sent (TRYING or
// PROCEEDING), and not ended by its time-out.
bool SIPHasPendingClientTransaction(const SIPTransactionHolder& account, int32_t kind);

// ---------------------------------------------------------------------------
// State machine and timers

// Moves the transaction to the state, arming and killing its timers: 1 when
// the change was made, 0 (logged as "Invalid State") when refused.
int SIPSetTransactionState(const SIPTransactionHolder& record, int32_t newState);
int32_t SIPGetTransactionState(const SIPTransactionHolder& record);
bool SIPIsTransactionCompletedOrLater(const SIPTransactionHolder& record);
bool SIPIsBeforeFinalResponse(const SIPTransactionHolder& record);
bool SIPIsTransactionCompleted(const SIPTransactionHolder& record);
bool SIPIsTransactionProceeding(const SIPTransactionHolder& record);
bool SIPIsTransactionAccepted(const SIPTransactionHolder& record);
// 1 client, 0 server, -1 undecided.
int SIPIsClientTransaction(const SIPTransactionHolder& record);

// Arms (or re-arms) the slot's timer; null when the record is not listed and
// the slot is one of A to K, CANCEL or 2xx. The caller stores the result in
// the slot.
VYNTIMER* SIPTransactionCreateTimer(int slot, const SIPTransactionHolder& record, LONG milliseconds,
                                    VYNTimerCallback callback, LONG flags);
// Kills the slot holding timer, or with kSIPAllTimers every slot but HOLD and
// empties the retransmission buffer.
extern VYNTIMER* const kSIPAllTimers;
void SIPTransactionDestroyTimer(VYNTIMER* timer, const SIPTransactionHolder& record);
const char* SIPTransactionTimerName(const VYNTIMER* timer, const SIPTransaction* record);
// The answer (as it went on the wire; "" when it could not be built) that a
// listed regular server transaction gave before its final answer: kept in
// the retransmission buffer for the peer's resends of the request, and the
// state follows (a 1xx PROCEEDING, a final answer COMPLETED, which arms
// Timer J). Other records are left as they are.
void SIPKeepServerAnswer(const SIPTransactionHolder& record, int code, const std::string& text);
// Sends the retransmission buffer again when it holds text.
void SIPRetransmit(const SIPTransactionHolder& record);
// "STATE, kind, UAC|UAS".
void SIPTransactionStateText(char* buffer, size_t size, const SIPTransactionHolder& record);

void __stdcall SIPTransactionRetransmitTimer(VYNTIMER* timer);
void __stdcall SIPTransactionTimeoutTimer(VYNTIMER* timer);
void __stdcall SIPTransactionTerminateTimer(VYNTIMER* timer);

// ---------------------------------------------------------------------------
// Matching and ends

// The running transaction the record's message belongs to, or a copy of
// message itself when none matches (tell them apart with SIPIsOtherRecord).
SIPTransactionHolder SIPMatchTransaction(bool ackOf2xx, bool cancelPairing,
                                         const SIPTransactionHolder& message);
// Records the end: 1 when recorded; without force an end already recorded
// stays. A Finalized end may be reported otherwise (the profile's
// TestOptions).
int SIPSetTransactionEnd(LONG endCode, const SIPTransactionHolder& record, bool force);
bool SIPIsTransactionOpen(const SIPTransactionHolder& record);
void SIPEndRefused(const SIPTransactionHolder& record);
void SIPEndRefusedAndLinked(const SIPTransactionHolder& record);
void SIPCompleteAndEndLinked(const SIPTransactionHolder& record);
SIPTransactionHolder SIPGetLinkedClient(const SIPTransactionHolder& record);
// The method's event name for the record's message ("VYNOnSIPInvite" ...),
// or null.
const char* SIPMethodEventName(const SIPTransaction* record);
// Tells the page how the transaction ended: the event named name (or the
// method's) followed by the end word. Answers the page's action or
// kSIPActionIgnore.
LONG VYNInvokeSIPDestroyTransactionEvent(const SIPTransactionHolder& record, const char* name,
                                         bool force, DWORD flags);
