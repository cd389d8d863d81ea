// The SIP session record (SIPTransaction) and the account settings
// (SIPProfile): the part of them that messages, the header writers and the
// builders use. The transaction, dialog and connection work adds its own
// members to these records.
//
// Ownership: a record is shared through LockedSharedPointer<SIPTransaction>
// holders and destroyed with its last holder. Its texts are owned
// HeapStrings; the authentication password is wiped before it is freed, and
// so are the user name and password copied into the record's challenge.
// Threads: callers serialise work on one record (no lock of its own here).
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/heap.h"
#include "runtime/heap_buffer.h"
#include "runtime/keyed_list.h"
#include "runtime/shared_pointer.h"
#include "sip/sip_message.h"

constexpr char kSIPTransactionTag[] = "+VYNSIP";

// Transaction kinds: even values client, odd values server; -1 undecided,
// 0 the probe REGISTER.
enum SIPTransactionKind : int32_t {
  kSIPKindUndecided = -1,
  kSIPKindProbeRegister = 0,
  kSIPKindRegisterServer = 1,
  kSIPKindRegisterClient = 2,
  kSIPKindInviteServer = 3,
  kSIPKindInviteClient = 4,
  kSIPKindCancelServer = 5,
  kSIPKindCancelClient = 6,
  kSIPKindByeServer = 7,
  kSIPKindByeClient = 8,
  kSIPKindMessageServer = 9,
  kSIPKindMessageClient = 10,
  kSIPKindNotifyServer = 11,
  kSIPKindNotifyClient = 12,
  kSIPKindOptionsServer = 13,
  kSIPKindOptionsClient = 14,
  kSIPKindSubscribeServer = 15,
  kSIPKindSubscribeClient = 16,
  kSIPKindReferServer = 17,
  kSIPKindReferClient = 18,
  kSIPKindInfoServer = 19,
  kSIPKindInfoClient = 20,
  kSIPKindAckServer = 21,
  kSIPKindAckClient = 22,
  kSIPKindPrackServer = 23,
  kSIPKindPrackClient = 24,
};

// End codes of a transaction.
enum : int32_t {
  kSIPEndRefused = 1,
  kSIPEndCancelled = 2,
  kSIPEndFinalized = 4,
  kSIPEndRedirected = 8,
  kSIPEndExpired = 16,
};

// The account settings (defaults in the constructor).
struct SIPProfile {
  char proxyURI[129] = {};
  int32_t proxyRemotePort = 5060;
  int32_t proxyLocalPort = 0;
  char contactIP[33] = {};
  int32_t contactPort = 0;
  char displayName[129] = {};
  char user[129] = {};
  char authenticationUser[129] = {};
  // Wiped before it is freed (when replaced and with the profile).
  HeapString authenticationPassword;
  char domain[129] = {};
  int32_t registerExpiration = 3600;
  int32_t maxForwards = 70;

  SIPProfile() = default;
  ~SIPProfile() { authenticationPassword.SecureFree(); }
  SIPProfile(const SIPProfile&) = delete;
  SIPProfile& operator=(const SIPProfile&) = delete;

  // Putting User also puts AuthenticationUser.
  void SetUser(const char* text);
  // Replaces the password (the old bytes are wiped).
  void SetAuthenticationPassword(const char* text);
};

// The account's proxy connection (only the root record's block is used).
struct SIPConnectionBlock {
  int32_t ready = 0;
  char listenerAddress[33] = {};
  int32_t listenerPort = 0;
};

// A dialog entry: what in-dialog requests and dialog answers are built from.
struct SIPServerTransaction {
  char callID[132] = {};
  SIPURI localURI = {};  // with the local display name
  char localTag[129] = {};
  int32_t localCSeq = 0;
  SIPURI remoteURI = {};  // with the remote display name
  char remoteTag[129] = {};
  SIPURI remoteTarget = {};
  SIPRouteEntry routeSet[kSIPMaxRoutes] = {};
  int32_t remoteCSeq = 0;
  char remoteCSeqMethod[36] = {};
};
using SIPServerTransactionHolder = LockedSharedPointer<SIPServerTransaction>;

// The session record of an account, a call or a stand-alone request.
struct SIPTransaction : TaggedRecord {
  LONG instanceNumber = 0;
  char alive[8] = {};  // "TRUE", "FALSE" once destroyed
  SIPTransactionHolder base;
  SIPTransactionHolder lastSent;  // copy of the last message sent (ACK source)
  int32_t kind = kSIPKindUndecided;
  int32_t endCode = 0;
  int32_t role = kSIPRoleRequest;
  SIPProfile profile;
  SIPConnectionBlock connection;
  SIPMessageFields fields = {};
  HeapString body;             // body of the parsed message
  HeapString outgoingMessage;  // the message being built, placeholders still in it
  // Page-given extra headers: text key = header name, heap data = value.
  KeyedList customRequestHeaders;
  KeyedList customResponseHeaders;

  SIPTransaction();
  ~SIPTransaction();
  SIPTransaction(const SIPTransaction&) = delete;
  SIPTransaction& operator=(const SIPTransaction&) = delete;

  // Process-wide count of records alive.
  static LONG LiveCount();
  // Stores the base link and gives the record its local From
  // (SIPInitLocalParty). Returns 1.
  int SetBased(const SIPTransactionHolder& baseHolder);
};

// A new record based on base (may be empty) with a new branch and Call-ID.
SIPTransactionHolder SIPNewTransaction(const SIPTransactionHolder& base);
// The profile / connection block in force: the root of the base chain
// (walking while the next base is alive).
SIPProfile* SIPGetProfile(SIPTransaction* record);
SIPConnectionBlock* SIPGetConnectionInfo(SIPTransaction* record);
bool SIPTransactionIsAlive(const SIPTransaction* record);
bool IsSIPTransactionValid(const SIPTransactionHolder& holder);
// Adds or replaces a page-given header of requests (or of answers).
void SIPSetCustomHeader(SIPTransaction* record, bool response, const char* name,
                        const char* value);
// A copy of the record's parsed message in a new record (the ACK source).
SIPTransactionHolder SIPSnapshotMessage(SIPTransaction* record);
