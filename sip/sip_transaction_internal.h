// Shared by the transaction files (list and lifecycle, state machine and
// timers, matching and ends); not for use outside sip/.
#pragma once

#include <list>
#include <string>

#include "runtime/locks.h"
#include "runtime/timer_thread.h"
#include "sip/sip_transaction.h"

namespace sip_transaction_internal {

struct TransactionList {
  CriticalSection lock;
  // Oldest first; each entry shares its record.
  std::list<SIPTransactionHolder> records;
};

// Never destroyed: timer firings may still arrive while the process ends.
TransactionList& List();

extern SIPEventSink* volatile g_sink;
extern volatile SIPMessageSender g_sender;
extern volatile LONG g_runPhase;

extern const char* const kSlotNames[kSIPTimerSlots];

unsigned Id(const SIPTransaction* record);
unsigned TimerId(const VYNTIMER* timer);
const char* StateName(int32_t state, int32_t kind);
int SlotOf(const VYNTIMER* timer, const SIPTransaction* record);
void LogTimer(const char* caller, const SIPTransaction* record, const VYNTIMER* timer);
// First line of the retransmission buffer followed by "...".
std::string FirstLine(const SIPTransaction* record);
int BaseTimeout(SIPTransaction* record);
void __stdcall TimerContextCleanup(VYNTIMER* timer);
// The record holder of a firing timer (empty when the record is gone).
SIPTransactionHolder HolderOf(VYNTIMER* timer);
void Arm(int slot, const SIPTransactionHolder& record, LONG milliseconds,
         VYNTimerCallback callback);
void Kill(int slot, const SIPTransactionHolder& record);
bool IsInviteClient(const SIPTransaction* r);
bool IsInviteServer(const SIPTransaction* r);
const char* MethodOfKind(int32_t kind);

}  // namespace sip_transaction_internal
