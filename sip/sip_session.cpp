/*
 * Makes, copies and destroys session records and finds the settings they run under.
 * SIPNewTransaction links a record to its base before giving it a branch and Call-ID; from then on
 * SIPGetProfile and SIPGetConnectionInfo follow the base links, so a call based on an account
 * reads the account's blocks and not its own. The application text, the keep-alive wake event and
 * each profile's STUN fields are shared between threads under separate locks, and the text getters
 * return copies that stay good after the lock is released.
 */
#include "sip/sip_session.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/process_log.h"
#include "sip/sip_builders.h"
#include "sip/sip_call_media.h"
#include "sip/sip_digest.h"
#include "sip/sip_rtp_ports.h"
#include "sip/sip_text.h"

namespace {
volatile LONG g_instanceCounter = 0;
volatile LONG g_liveRecords = 0;

SRWLOCK g_applicationLock = SRWLOCK_INIT;
// Callers hold g_applicationLock. As the string is never destroyed, a thread still running at
// process exit can go on using it.
std::string& ApplicationText() {
  static std::string* text = new std::string();  // lives for the process
  return *text;
}
}  // namespace

CRITICAL_SECTION* SIPKeepAliveWakeLock() {
  static CriticalSection* lock = new CriticalSection();  // lives for the process
  return lock->get();
}

void SIPWakeKeepAlive(SIPTransaction* account) {
  if (!account) return;
  SectionLock lock(SIPKeepAliveWakeLock());
  if (account->connection.keepAliveWake) SetEvent(account->connection.keepAliveWake.get());
}

std::string SIPMappedAddress(SIPProfile* profile) {
  if (!profile) return std::string();
  SectionLock lock(profile->natLock.get());
  return profile->stunFlag && profile->stunAddress[0] ? std::string(profile->stunAddress) : std::string();
}

void SIPSetStunServer(SIPProfile* profile, const std::string& server) {
  if (!profile) return;
  SectionLock lock(profile->natLock.get());
  SIPCopyField(profile->stunServer, server);
}

std::string SIPStunServer(SIPProfile* profile) {
  if (!profile) return std::string();
  SectionLock lock(profile->natLock.get());
  return profile->stunServer;
}

void SIPReplaceKeepAliveWake(SIPConnectionBlock* c, HANDLE event) {
  SectionLock lock(SIPKeepAliveWakeLock());
  c->keepAliveWake.reset(event);
}

void SIPSetApplication(const char* name, const char* version) {
  // Twice the width of the User-Agent field; a longer text is cut by snprintf. Without a name it
  // stays empty, which is what makes SIPUserAgentText choose its fallback.
  char text[sizeof(SIPMessageFields::userAgent) * 2] = {};
  if (name && *name) snprintf(text, sizeof(text), "%s %s", name, version ? version : "");
  AcquireSRWLockExclusive(&g_applicationLock);
  ApplicationText() = text;
  ReleaseSRWLockExclusive(&g_applicationLock);
}

std::string SIPUserAgentText() {
  AcquireSRWLockShared(&g_applicationLock);
  std::string text = ApplicationText();
  ReleaseSRWLockShared(&g_applicationLock);
  if (!text.empty()) return text;
  char fallback[32];
  snprintf(fallback, sizeof(fallback), "VYNCC %d.%d", 3, 1);
  return fallback;
}

void SIPProfile::SetUser(const char* text) {
  SIPCopyField(user, text ? text : "");
  SIPCopyField(authenticationUser, text ? text : "");
}

// The size is reset along with the bytes, so a null or empty text leaves a password of length 0.
// Otherwise exactly strlen bytes are copied, without the terminator.
void SIPProfile::SetAuthenticationPassword(const char* text) {
  authenticationPassword.SecureFree();
  authenticationPassword.size = 0;
  if (text && *text) {
    size_t n = strlen(text);
    authenticationPassword.Allocate(static_cast<int>(n));
    memcpy(authenticationPassword.data, text, n);
  }
}

SIPTransaction::SIPTransaction() : TaggedRecord(kSIPTransactionTag) {
  instanceNumber = InterlockedIncrement(&g_instanceCounter);
  audio = std::make_shared<SIPCallAudio>();
  playInto = std::make_shared<CallPlayInto>();
  SIPCopyField(alive, "TRUE");
  InterlockedIncrement(&g_liveRecords);
  SIPCopyField(fields.userAgent, SIPUserAgentText());
  DWORD tick = GetTickCount();
  // The upper 16 bits come from the mix of tick, process id and address, the lower ones from the
  // instance number: a mix of 0x12345678 in record 5 gives 0x12340005. This needs instanceNumber
  // to be set already.
  sessionId = ((tick + GetCurrentProcessId() + static_cast<DWORD>(reinterpret_cast<uintptr_t>(this))) &
               0xFFFF0000u) |
              static_cast<DWORD>(instanceNumber);
  sdpSessionId = static_cast<int32_t>(sessionId);
  // Upper half from the tick, lower half from the session id: tick 0x00ABCDEF with session id
  // 0x12340005 gives 0x00AB0005.
  sdpSessionVersion = static_cast<int32_t>((tick & 0xFFFF0000u) + (sessionId & 0xFFFFu));
  LogPrintf("SIPTransaction::Create - SIP: %08X", static_cast<unsigned>(instanceNumber));
}

SIPTransaction::~SIPTransaction() {
  // A recording still running ends with its record.
  DWORD recordError = 0;
  SIPRecordFinish(this, &recordError);
  SIPReleaseRTPPort(this);
  if (fields.challenge.Held()) {
    SIPChallenge& challenge = fields.challenge.Mut();
    SecureZeroMemory(challenge.userName, sizeof(challenge.userName));
    SecureZeroMemory(challenge.password, sizeof(challenge.password));
  }
  recordPassword.SecureFree();
  SIPCopyField(alive, "FALSE");
  MarkDying();
  // The live count is lowered inside this argument, so dropping the log call would also stop the
  // count from falling.
  LogPrintf("SIPTransaction::Delete - SIP: %08X, alive: %ld", static_cast<unsigned>(instanceNumber),
            InterlockedDecrement(&g_liveRecords));
}

LONG SIPTransaction::LiveCount() { return g_liveRecords; }

// An empty holder keeps the present base and does not clear it. The link is stored before the
// local party is set up, so that a profile lookup from there already goes through the new base.
int SIPTransaction::SetBased(const SIPTransactionHolder& baseHolder) {
  if (baseHolder.IsSet()) {
    LogPrintf("SIPTransaction::SetBased - SIP: %08X, Based: %08X",
              static_cast<unsigned>(instanceNumber),
              static_cast<unsigned>(baseHolder.Get()->instanceNumber));
    base = baseHolder;
  }
  SIPInitLocalParty(this);
  return 1;
}

SIPTransactionHolder SIPNewTransaction(const SIPTransactionHolder& base) {
  SIPTransactionHolder holder(new SIPTransaction());
  holder->SetBased(base);
  SIPNewBranch(holder.Get());
  SIPNewCallID(holder.Get());
  return holder;
}

bool SIPTransactionIsAlive(const SIPTransaction* record) {
  // The tag is checked before the alive text is read, so the text counts only in a block that
  // still passes as a record.
  return record && IsValidRecordOf<SIPTransaction>(record, kSIPTransactionTag) &&
         strcmp(record->alive, "TRUE") == 0;
}

bool IsSIPTransactionValid(const SIPTransactionHolder& holder) {
  return SIPTransactionIsAlive(holder.Get());
}

// The first base is taken without an alive test; each further one only while it is alive. For
// request, call and account linked in that order the result is the account, or the call once the
// account is no longer alive. The record must not be null.
static SIPTransaction* RootInForce(SIPTransaction* record) {
  if (!record->base.IsSet()) return record;
  SIPTransaction* r = record->base.Get();
  while (r->base.IsSet() && SIPTransactionIsAlive(r->base.Get())) r = r->base.Get();
  return r;
}

SIPProfile* SIPGetProfile(SIPTransaction* record) { return &RootInForce(record)->profile; }

SIPConnectionBlock* SIPGetConnectionInfo(SIPTransaction* record) {
  return &RootInForce(record)->connection;
}

void SIPSetCustomHeader(SIPTransaction* record, bool response, const char* name,
                        const char* value) {
  if (!name || !*name) return;
  KeyedList* list = response ? &record->customResponseHeaders : &record->customRequestHeaders;
  // Held over the search, the removal and the insertion, so that no thread using the same section
  // finds the header missing or doubled halfway. An empty value just removes it, and a replaced
  // header moves to the end of the list.
  list->EnterSection();
  LONG at = list->FindString(name, 0);
  if (at >= 0) list->RemoveAt(at);
  if (value && *value) list->InsertString(name, LLF_DATA_HEAP, kListAppend, MemStrDup(value), nullptr);
  list->LeaveSection();
}

SIPTransactionHolder SIPSnapshotMessage(SIPTransaction* record) {
  SIPTransactionHolder copy(new SIPTransaction());
  SIPTransaction* r = copy.Get();
  // Sharing the base lets the copy find the same account settings, since its own profile and
  // connection are not filled from the record.
  r->base = record->base;
  r->kind = record->kind;
  r->role = record->role;
  // Also replaces the User-Agent that the constructor has just put in, so the copy keeps the one
  // of its source.
  r->fields = record->fields;
  if (!record->moreVias.IsEmpty()) r->moreVias.Assign(record->moreVias.Text());
  if (!record->body.IsEmpty()) r->body.Assign(record->body.Text());
  if (!record->outgoingMessage.IsEmpty()) r->outgoingMessage.Assign(record->outgoingMessage.Text());
  return copy;
}
