// The SIP session record (SIPTransaction) and the account settings
// (SIPProfile): the part of them that messages, the header writers and the
// builders use. The transaction, dialog and connection work adds its own
// members to these records.
//
// Ownership: a record is shared through LockedSharedPointer<SIPTransaction>
// holders and destroyed with its last holder. Its texts are owned
// HeapStrings; the authentication password is wiped before it is freed, and
// so are the user name and password copied into the record's challenge.
// Threads: the transaction state is read and changed under the transaction
// list's lock (sip_transaction.h); the end code is one word written without
// a lock; media set-up and teardown hold the "SIPRTP" lock, hold changes
// "SIPHOLD"; the codec list has its own lock. Other fields: callers serialise
// work on one record.
#pragma once

#include <windows.h>

#include <cstdint>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "media/call_play_into.h"
#include "runtime/heap.h"
#include "runtime/heap_buffer.h"
#include "runtime/heap_pages.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
#include "runtime/shared_pointer.h"
#include "sip/sip_message.h"
#include "sip/sip_sdp.h"

struct VYNTIMER;
struct SIPCallAudio;
struct SIPCredentials;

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
  // An UPDATE received in a call (no method number of its own: it runs on
  // the regular server machine).
  kSIPKindUpdateServer = 25,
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
  int32_t outbound = 0;
  int32_t routeOptions = 0;
  int32_t natOptions = 0;
  int32_t testOptions = 0;  // bits 4/8/16/32: a Finalized end reported otherwise
  int32_t options = 0;
  int32_t dtmfPayload = 101;
  int32_t dtmfType = 1;  // kDTMFInBand
  int32_t natKeepAlive = 0;
  int32_t rtpFrameSize = -1;
  char sdpIP[33] = {};
  // The STUN server (SIPSetStunServer) and the outcome of its check,
  // written by the thread that runs it (the connect thread, the page's, or
  // the check's own) and read by the calls' SDP writers: all under natLock
  // (SIPStunServer, SIPMappedAddress read them so).
  char stunServer[33] = {};
  int32_t stunFlag = 0;       // the STUN check found a mapped address
  int32_t natCode = 0;
  char stunAddress[33] = {};  // mapped address text
  CriticalSection natLock;
  int32_t registerExpiration = 3600;
  int32_t maxForwards = 70;
  // Base of the transaction timeouts in half-seconds (BaseTimeout ms / 1000 * 2).
  int32_t baseTimeout = 64;
  int32_t sipTOSDiffServ = 0;
  int32_t rtpTOSDiffServ = 0;
  // The window of the page container that owns the account: its events go
  // there. Null for accounts made by native code.
  HWND ownerWindow = nullptr;

  SIPProfile() = default;
  ~SIPProfile() { authenticationPassword.SecureFree(); }
  SIPProfile(const SIPProfile&) = delete;
  SIPProfile& operator=(const SIPProfile&) = delete;

  // Putting User also puts AuthenticationUser.
  void SetUser(const char* text);
  // Replaces the password (the old bytes are wiped).
  void SetAuthenticationPassword(const char* text);
  // BaseTimeout in milliseconds, stored in half-seconds with integer division
  // of whole seconds; below one second it is rounded up to half-seconds so
  // that it never becomes 0 (which would make every timer fire at once).
  void SetBaseTimeout(int milliseconds) {
    if (milliseconds >= 1000) {
      baseTimeout = (milliseconds / 1000) * 2;
    } else {
      baseTimeout = milliseconds <= 500 ? 1 : 2;
    }
  }
};

// Connection flags (SIPConnectionBlock::flags).
enum : int32_t {
  kSIPConnectionRemoteConnected = 1,
  kSIPConnectionRegistered = 2,
};

// The account's proxy connection (only the root record's block is used).
// The socket and threads are owned here and closed by the connection layer
// (sip_connection.h) when the account stops; the record's destructor closes
// what is left.
struct SIPConnectionBlock {
  int32_t ready = 0;
  char listenerAddress[33] = {};
  int32_t listenerPort = 0;
  char proxyHost[129] = {};       // the host the account's messages go to
  int32_t proxyPort = 5060;
  uint32_t proxyAddress = 0;      // its IPv4 address, network order
  ScopedSocket proxySocket;       // the one UDP socket of the account
  int32_t flags = 0;              // kSIPConnection...
  int32_t expiry = 0;             // registration expiry granted (seconds)
  int32_t errorCode = 0;          // the status of a failed registration
  ScopedHandle stopEvent;         // set when the account stops
  // Auto-reset event the keep-alive thread sleeps on, set when a new
  // registration period or keep-alive setting asks it to look again.
  ScopedHandle keepAliveWake;
  // The listener's wake socket: a datagram socket of its own on 127.0.0.1
  // (listenerWakePort, network order), which the listener waits on beside
  // the proxy's socket. A thread that asks something of the listener (a
  // refresh, the un-REGISTER, the end, the stop) sends it one byte. Closed
  // with the proxy's socket.
  ScopedSocket listenerWake;
  uint16_t listenerWakePort = 0;
  ScopedHandle connectThread;     // opens the connection for a page (SIPConnectAccount)
  ScopedHandle listenerThread;
  volatile LONG listenerDone = 0;  // the listener thread told the page it ended
  // 1 while the listener's loop runs (from before its thread starts until
  // the loop ends): the account's socket is open and read.
  volatile LONG listening = 0;
  // Asked of the listener (SIPSignalToClose): it closes the connection as
  // if its socket had been closed, and ends.
  volatile LONG closeDue = 0;
  ScopedHandle keepAliveThread;
  // The connection is being closed or was closed (until it opens again):
  // no transaction of the account is listed meanwhile (SIPPushTransaction).
  volatile LONG stopping = 0;
  volatile LONG connectCancel = 0;  // the account stops: the connect thread tries no further host
  ULONGLONG registeredTick = 0;   // when the last REGISTER answer granted the expiry
  ULONGLONG keepAliveTick = 0;    // when the last NAT keep-alive went out
  // A request for the listener thread: a refresh of the registration (from
  // the keep-alive thread or the page's connection update).
  volatile LONG refreshDue = 0;
  // The un-REGISTER of an ending account: 1 while it is asked of the
  // listener thread; the thread that ends the account sends it itself when
  // the listener does not take it soon (it may be waiting on that thread).
  volatile LONG unregisterDue = 0;
  // 1 while a granted REGISTER's STUN check runs on a thread of its own
  // (one at a time), so that a slow lookup of the STUN server's name holds
  // up neither the listener nor the keep-alive thread. That thread may
  // outlive the connection: it holds a share of the account and touches
  // nothing else of this block.
  volatile LONG natCheckRunning = 0;
  // A connect thread works for the account (SIPConnectAccount).
  volatile LONG connecting = 0;
  // The connection to the host the connect thread tried last could not be
  // opened (no REGISTER went out there).
  volatile LONG openFailed = 0;
  // The account is ending (SIPDropAccount): taken by the one thread that
  // ends its calls and asks for its un-REGISTER.
  volatile LONG dropping = 0;
  // Set by that thread once the calls were ended (their BYEs and CANCELs
  // are listed) and the un-REGISTER asked for, at dropTick: from then on the
  // listener closes the connection once their answers came or their time is
  // up. Never before: ending a call may take a while (its media stop first),
  // and a connection closed meanwhile would leave the call's BYE unsent and
  // its transaction behind.
  volatile LONG dropRequestsMade = 0;
  ULONGLONG dropTick = 0;
  // Set once the connection's socket, threads and calls were let go; a
  // new connection clears it.
  volatile LONG closed = 1;
};

// A dialog entry: what in-dialog requests and dialog answers are built from.
struct SIPServerTransaction {
  SIPFieldText<kSIPCallIDSize> callID;
  SIPURI localURI = {};  // with the local display name
  SIPFieldText<kSIPTagSize> localTag;
  int32_t localCSeq = 0;
  SIPURI remoteURI = {};  // with the remote display name
  SIPFieldText<kSIPTagSize> remoteTag;
  SIPURI remoteTarget = {};
  SIPRouteList routeSet;
  int32_t remoteCSeq = 0;
  SIPFieldText<36> remoteCSeqMethod;
  // The CSeq method of the request that made the dialog.
  SIPFieldText<33> method;
};
using SIPServerTransactionHolder = LockedSharedPointer<SIPServerTransaction>;

// What matching and the trace read of the request a transaction runs (as
// received, or as first sent), held at its own size: the method, the parts
// of the Request-URI that URI comparison reads, the top Via, the tags, the
// Call-ID and the CSeq. Never changed once made.
struct SIPRequestKey {
  std::string method;
  std::string uriScheme, uriUser, uriHost, uriMaddr, uriTransport, uriUserParam, uriMethod;
  int32_t uriPort = 0;
  int32_t uriTtl = 0;
  int32_t uriLr = 0;
  std::string viaProtocol, viaSentBy, viaBranch;
  std::string fromTag, toTag;
  std::string callID;
  int32_t cseqNumber = 0;
  std::string cseqMethod;
};
using SIPRequestKeyHolder = LockedSharedPointer<SIPRequestKey>;

// A named critical section of a session ("SIPRTP", "SIPREC", "SIPHOLD").
using SIPLockBlock = LockBlock;

// Host texts (compared without regard to case) and their IPv4 addresses
// (network order). Any thread; empty, it holds no heap memory.
class SIPDestinationCache {
 public:
  // The address kept for the host, 0 when none is.
  uint32_t Find(const std::string& host);
  // Keeps the address under the host, replacing the entry of the same host.
  void Store(const std::string& host, uint32_t address);

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<std::pair<std::string, uint32_t>> entries_;
};

// The session record of an account, a call or a stand-alone request.
struct SIPTransaction : TaggedRecord {
  LONG instanceNumber = 0;
  char alive[8] = {};  // "TRUE", "FALSE" once destroyed
  SIPTransactionHolder base;
  SIPTransactionHolder firstLinked;   // the session a new call replaces or transfers
  SIPTransactionHolder secondLinked;
  // The request of the running transaction, as received (server) or as
  // first sent (client): its key, what matching compares messages with, and
  // for an INVITE transaction until its final answer a whole copy (the
  // dialog of an answered call and the CANCEL of an outgoing one are made
  // from it). SIPKeepRequest sets both.
  SIPRequestKeyHolder requestKey;
  SIPTransactionHolder requestSnapshot;
  SIPTransactionHolder lastSent;  // copy of the last message sent (ACK source)
  HeapString lastSentText;        // that message's text as it went out
  // Transaction state (SIPTransactionState): read and changed under the
  // transaction list's lock.
  int32_t state = 0;
  int32_t kind = kSIPKindUndecided;
  // End code (kSIPEnd...), one word written without a lock; 0x80000000 once
  // the end event was raised.
  volatile LONG endCode = 0;
  // The end code as it was when the end event was raised (endCode then
  // only says that it was).
  volatile LONG reportedEnd = 0;
  int32_t role = kSIPRoleRequest;
  int32_t authenticationAttempts = 0;
  // The answers to challenges that this record's requests carry (shared by
  // the requests of a call; sip_digest.h). Null until one is needed.
  std::shared_ptr<SIPCredentials> credentials;
  // The text of the last request other than ACK and CANCEL that the record
  // sent (placeholders still in it): what is sent again with credentials.
  HeapString requestText;
  int32_t sessionActive = 0;
  int32_t lastError = 0;
  uint32_t sessionId = 0;
  int32_t sdpSessionId = 0;
  int32_t sdpSessionVersion = 0;  // the o= version of this side's SDP
  // The last SDP this side wrote in the session, under sdpSessionVersion:
  // the next one that differs goes out one version above it (sip_sdp.h).
  std::string sdpLastWritten;
  // The next SDP goes out one version above the last even when it is the
  // same (a hold re-INVITE, an answer to a new version of the remote SDP).
  int32_t sdpVersionDue = 0;
  int32_t pageVisible = 0;   // handed to a page: events are raised for it
  int32_t transferFlag = 0;  // the new call of a transfer
  int32_t localHold = 0;     // this side holds the call
  int32_t remoteHold = 0;    // the remote side holds it
  SIPProfile profile;
  SIPConnectionBlock connection;
  SIPMessageFields fields = {};
  // The Via lines of the message after the slots of fields.vias (a message
  // may pass any number of proxies), written back after them in answers.
  HeapString moreVias;
  // Hosts resolved for this record's messages: a second message to the
  // same host is not resolved again. An account's cache also holds its
  // domain under the address of the proxy it connected to
  // (SIPStoreDestination), which the records based on it consult.
  SIPDestinationCache destinationCache;
  HeapString body;             // body of the parsed message (may hold NUL bytes)
  size_t bodyLength = 0;       // its length in bytes
  HeapString outgoingMessage;  // the message being built, placeholders still in it
  // Page-given extra headers: text key = header name, heap data = value.
  KeyedList customRequestHeaders;
  KeyedList customResponseHeaders;
  // The last message the transaction sent, which the retransmission timers
  // resend; emptied when every timer is killed.
  HeapString retransmitBuffer;
  // Where that message went (IPv4 address in network order, port; 0 before
  // the first send): a resend goes there too, whatever message the record
  // holds by then (a provisional answer to its request, say).
  uint32_t resendAddress = 0;
  int32_t resendPort = 0;
  // Timer slots (kSIPTimerA ... kSIPTimerHold); each armed timer's context
  // holds a holder copy of this record.
  VYNTIMER* timers[15] = {};
  // SDP: the offer, the answer and the SDP of the running media.
  SDPRecord sdpOffer = {};
  SDPRecord sdpAnswer = {};
  SDPRecord sdpMedia = {};
  SIPCodecList codecs;
  // The page gave the call a codec list of its own (SetCodecs on the call's
  // object): its calls keep it instead of taking the account's.
  volatile LONG ownCodecs = 0;
  // The voice channel's chosen codec (the channel takes it when media starts).
  webrtc::CodecInst channelCodec = {};
  int32_t codecChosen = 0;
  int32_t mediaChannel = -1;  // the voice-engine channel while the media stream
  int32_t dtmfPayload = 101;
  int32_t dtmfType = 1;
  int32_t remoteEvents = 0;  // the remote side's last SDP offered telephone events
  char rtpAddress[65] = {};  // RTPIP: the address written into SDP
  int32_t rtpPort = 0;       // the reserved RTP port
  // An end event held back while the call's media thread runs (it raises
  // the event when it stops), with its role.
  HeapString deferredEndEvent;
  int32_t deferredEndRole = 0;
  int32_t lastMediaPhase = -1;  // 0 early media, 1 session, -1 none
  // "SIPRTP" serialises media set-up and teardown; media streaming counts as
  // active while its depth is 1 or more.
  SIPLockBlock rtpLock{"SIPRTP"};
  volatile LONG rtpLockDepth = 0;
  volatile LONG rtpListener = 0;
  volatile LONG rtpListenerActivations = 0;
  SIPLockBlock holdLock{"SIPHOLD"};
  // Page-side words of a call: the hold the page asked for, conference and
  // focus, the per-call devices and mutes the media read.
  int32_t holdRequested = 0;
  int32_t conference = 0;
  int32_t focus = 0;
  int32_t microphoneDevice = -1;
  int32_t speakerDevice = -1;
  volatile LONG muteMicrophone = 0;
  volatile LONG muteSpeaker = 0;
  // The text of the last message received for this record.
  HeapString lastReceivedText;
  // Recording settings, under "SIPREC": the output file, the text stored
  // with a recording and its password (wiped when replaced or freed).
  SIPLockBlock recordLock{"SIPREC"};
  char recordFile[261] = {};
  HeapString recordCustomData;
  HeapString recordPassword;
  int32_t recording = 0;
  // The call's audio between the engine's hooks and the user (conference
  // sources, recording, meter frames), and its play-into-call buffer; made
  // with the record (sip_call_media.h).
  std::shared_ptr<SIPCallAudio> audio;
  CallPlayIntoPointer playInto;

  SIPTransaction();
  ~SIPTransaction();
  SIPTransaction(const SIPTransaction&) = delete;
  // Records are large and a busy minute makes hundreds (a finished
  // transaction waits out its timers): each takes pages of its own, given
  // back when it goes.
  // A freed record's pages wait a moment for the next record in a small
  // cache (runtime/heap_pages.h): reading what arrives makes and frees one
  // for every datagram.
  static void* operator new(size_t size) { return MemAllocPages(size); }
  static void operator delete(void* block, size_t size) { MemFreePages(block, size); }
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
// The account's keep-alive wake event: set from any thread (a new
// registration period, a changed keep-alive setting, the account's end)
// and replaced or let go by the connection layer, both under one lock, so
// that a wake never meets a handle being closed. An account without the
// event is not woken.
void SIPWakeKeepAlive(SIPTransaction* account);
void SIPReplaceKeepAliveWake(SIPConnectionBlock* c, HANDLE event);
// That lock (held only around the set and the replacement).
CRITICAL_SECTION* SIPKeepAliveWakeLock();
// The mapped address the account's STUN check found ("" when none), read
// under the profile's natLock. Any thread.
std::string SIPMappedAddress(SIPProfile* profile);
// The profile's STUN server text, set and read under its natLock (a check
// may be reading it on another thread). The text is cut to the field's
// width. Any thread.
void SIPSetStunServer(SIPProfile* profile, const std::string& server);
std::string SIPStunServer(SIPProfile* profile);
// The application whose name and version new records give as their User-Agent
// (and SDP session name): "<name> <version>"; without a name (null or empty)
// "VYNCC 3.1". Any thread; the loader sets it once the definitions are read.
void SIPSetApplication(const char* name, const char* version);
// The User-Agent text of records made from now on.
std::string SIPUserAgentText();
// A copy of the record's parsed message in a new record (the ACK source).
SIPTransactionHolder SIPSnapshotMessage(SIPTransaction* record);
