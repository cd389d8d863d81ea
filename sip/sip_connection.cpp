#include "sip/sip_connection.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "runtime/heap_pages.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "sip/sip_builders.h"
#include "sip/sip_call.h"
#include "sip/sip_challenge.h"
#include "sip/sip_digest.h"
#include "sip/sip_dns.h"
#include "runtime/queued_messages.h"
#include "sip/sip_send.h"
#include "sip/sip_stun.h"
#include "sip/sip_subscription.h"
#include "sip/sip_text.h"
#include "sip/sip_trace.h"
#include "sip/sip_transaction.h"

namespace {

// Largest datagram read (UDP payloads stop below 64 KiB) and the room the
// normaliser may need beyond it.
constexpr size_t kDatagramSize = 65536;
constexpr size_t kParseRoom = 16384;
// While an account ends, its listener looks this often whether the answers
// it waits for came or their time is up (as it does throughout when it has
// no wake socket).
constexpr DWORD kPollMilliseconds = 100;
// Cached record pages unused this long are given back (listener thread,
// once a burst of datagrams is over).
constexpr DWORD kIdlePagesMilliseconds = 2000;
// Once the program ends, an account that stops waits this much longer at
// most for the answers still due.
constexpr DWORD kEndingWaitMilliseconds = 3000;
// How long the probe REGISTER waits for its answer at most.
constexpr DWORD kProbeWaitMilliseconds = 5000;

unsigned Id(const SIPTransaction* record) {
  return record ? static_cast<unsigned>(record->instanceNumber) : 0u;
}

std::string Dotted(uint32_t address) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&address);
  char text[20];
  snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

struct AccountBox {
  SIPTransactionHolder account;
};

// Raises a connection or registration event with the delivery flags of
// those events.
void Raise(const SIPTransactionHolder& account, const char* name, int role) {
  SIPInvokeEvent(account, name, role, kSIPEventConnection);
}

// The keep-alive datagram a NAT on the way to the proxy sees.
constexpr char kKeepAlive[] = "\r\n";

bool SendText(SIPConnectionBlock* c, const std::string& text, const sockaddr_in& to) {
  return sendto(c->proxySocket.get(), text.data(), static_cast<int>(text.size()), 0,
                reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != SOCKET_ERROR;
}

// ---------------------------------------------------------------------------
// The listener's wake socket

sockaddr_in WakeAddress(uint16_t port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = port;
  return address;
}

// A datagram socket on 127.0.0.1 at a free port (network order in *port).
// It alone is non-blocking, so that the listener empties it without a wait;
// the proxy's socket stays blocking (waiting on its event instead, which
// makes it non-blocking, lost calls now and then under Wine: a proxy's
// challenge came a second time and was taken for refused credentials).
ScopedSocket OpenWakeSocket(uint16_t* port) {
  ScopedSocket s(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  sockaddr_in bound = WakeAddress(0);
  int size = sizeof(bound);
  u_long nonBlocking = 1;
  if (!s || bind(s.get(), reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0 ||
      getsockname(s.get(), reinterpret_cast<sockaddr*>(&bound), &size) != 0 ||
      ioctlsocket(s.get(), FIONBIO, &nonBlocking) != 0) {
    return ScopedSocket();
  }
  *port = bound.sin_port;
  return s;
}

// Wakes the listener to look at what was asked of it (the flag is set
// before): one byte to its wake socket, from that socket.
void WakeListener(SIPConnectionBlock* c) {
  SOCKET s = c->listenerWake.get();
  if (s == INVALID_SOCKET) return;
  const sockaddr_in to = WakeAddress(c->listenerWakePort);
  sendto(s, "w", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

enum class Readiness { kTimeout, kDatagram, kWoken, kFailed };

// Waits until a datagram can be read from the proxy's socket, the listener
// is woken (its wake socket is emptied then) or the time is up (INFINITE:
// never). Without a wake socket the wait ends after kPollMilliseconds at
// most, for the caller to look at its requests.
Readiness WaitForDatagram(SIPConnectionBlock* c, DWORD milliseconds) {
  SOCKET s = c->proxySocket.get(), wake = c->listenerWake.get();
  if (wake == INVALID_SOCKET) milliseconds = std::min(milliseconds, kPollMilliseconds);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  if (wake != INVALID_SOCKET) FD_SET(wake, &set);
  timeval wait = {static_cast<long>(milliseconds / 1000), static_cast<long>(milliseconds % 1000 * 1000)};
  int ready = select(0, &set, nullptr, nullptr, milliseconds == INFINITE ? nullptr : &wait);
  if (ready < 0) return Readiness::kFailed;
  if (ready == 0) return Readiness::kTimeout;
  if (wake != INVALID_SOCKET && FD_ISSET(wake, &set)) {
    char byte[16];
    while (recv(wake, byte, sizeof(byte), 0) >= 0) {
    }
    if (!FD_ISSET(s, &set)) return Readiness::kWoken;
  }
  return Readiness::kDatagram;
}

// Registered and remote-connected end, with their events. Unregistered is
// told by the event named (null: not told): "VYNOnSIPUnRegister" when the
// registrar answered the un-REGISTER, "!VYNOnSIPUnRegister" when the socket
// failed; a connection that ends otherwise (no answer, a refusal) drops the
// flag without it: the page heard of that failure already.
// Both flags are cleared before either event: a page that hears the first
// reads the connection's status as it is once the events are over.
void ClearConnectionFlags(const SIPTransactionHolder& account, const char* unregistered) {
  SIPConnectionBlock* c = &account->connection;
  const int32_t was = c->flags;
  c->flags &= ~(kSIPConnectionRegistered | kSIPConnectionRemoteConnected);
  if ((was & kSIPConnectionRegistered) && unregistered) Raise(account, unregistered, 1);
  if (was & kSIPConnectionRemoteConnected) Raise(account, "!VYNOnSIPRemoteDisconnect", 0);
}

// ---------------------------------------------------------------------------
// Registration answers

void StartKeepAlive(const SIPTransactionHolder& account);
void CheckNatType(SIPTransaction* a);
int UpdateConnection(const SIPTransactionHolder& account, bool checkAside);
void CloseConnection(const SIPTransactionHolder& account);
bool DropDone(const SIPTransactionHolder& account);
void RememberAccount(const SIPTransactionHolder& account);

// A REGISTER on the account's own record; ending: the un-REGISTER (Contact
// expires=0, the end recorded). Every REGISTER is a new transaction with a
// branch of its own (a proxy would take a reused branch for a resend).
int SendRegisterRequest(const SIPTransactionHolder& account, bool ending) {
  SIPPushTransaction(account, SIPTransactionHolder(), SIPTransactionHolder(),
                     kSIPKindRegisterClient);
  if (!SIPSetTransactionState(account, kSIPStateTrying)) return 0;
  ++account->fields.cseqNumber;
  SIPNewBranch(account.Get());
  if (ending) SIPSetTransactionEnd(kSIPEndFinalized, account, false);
  if (!SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, account).IsSet()) return 0;
  return SendSIPMessage(account, 0) ? 1 : 0;
}

void RegistrationFailed(const SIPTransactionHolder& account, int status) {
  SIPConnectionBlock* c = &account->connection;
  SIPSetTransactionState(account, kSIPStateCompleted);
  c->errorCode = status;
  LogPrintf("SIPOnREGISTERResponse: [FAILED %d] SIP: %08X", status, Id(account.Get()));
  SIPRaiseTransactionError(account, status);
  SIPSetTransactionEnd(kSIPEndRefused, account, false);
  VYNInvokeSIPDestroyTransactionEvent(account, nullptr, false, 0);
}

void RegistrationGranted(const SIPTransactionHolder& account, const char* response) {
  SIPConnectionBlock* c = &account->connection;
  if (!SIPSetTransactionState(account, kSIPStateCompleted)) return;
  account->authenticationAttempts = 0;
  if (SIPIsTransactionOpen(account)) {
    int expires = SIPGetContactExpires(account.Get(), response);
    c->expiry = expires >= 0 ? expires : account->profile.registerExpiration;
    SIPWakeKeepAlive(account.Get());  // the refresh is due from the new grant on
    if (c->flags & kSIPConnectionRegistered) {
      Raise(account, "VYNOnSIPReRegister", 1);
    } else {
      // Renewals are timed from here (the keep-alive thread's start) and
      // from each renewal sent, not from the answers' arrival.
      c->registeredTick = GetTickCount64();
      c->ready = 1;
      LogPrintf("thSIPGetProxyConnection: [OK] SIP: %08X, %d, HOST: %s:%d connected successfully...", Id(account.Get()),
                static_cast<int>(c->proxySocket.get()), Dotted(c->proxyAddress).c_str(), c->proxyPort);
      if (!(c->flags & kSIPConnectionRemoteConnected)) {
        c->flags |= kSIPConnectionRemoteConnected;
        Raise(account, "VYNOnSIPRemoteConnect", 0);
      }
      c->flags |= kSIPConnectionRegistered;
      Raise(account, "VYNOnSIPRegister", 1);
      StartKeepAlive(account);
    }
    // A machine whose address changed meanwhile registers from the new one;
    // a STUN check still due runs aside (this is the listener thread).
    UpdateConnection(account, true);
    return;
  }
  // The answer to the un-REGISTER.
  ClearConnectionFlags(account, "VYNOnSIPUnRegister");
}

// A 401 or 407: answered with the account's credentials while the
// challenge is one the digest answers and the answers in a row stay few.
void AnswerChallenge(const SIPTransactionHolder& account, int status, const char* response) {
  SIPSetTransactionState(account, kSIPStateCompleted);
  if (!SIPTakeChallenges(account.Get(), response, status)) {
    RegistrationFailed(account, status);
    return;
  }
  // The un-REGISTER is answered as an un-REGISTER again.
  SendRegisterRequest(account, !SIPIsTransactionOpen(account));
}

void OnRegisterAnswer(const SIPTransactionHolder& account, const char* response) {
  int status = account->fields.statusCode;
  if (status < 200) {
    if (SIPGetTransactionState(account) == kSIPStateTrying) {
      SIPSetTransactionState(account, kSIPStateProceeding);
    }
  } else if (status == 401 || status == 407) {
    AnswerChallenge(account, status, response);
  } else if (status < 300) {
    RegistrationGranted(account, response);
  } else {
    RegistrationFailed(account, status);
  }
}

// The answer to an OPTIONS this side sent: a 200 completes it and raises
// "VYNOnSIPOptions" (role 1), and no end event follows; a 202 does nothing
// more; any other final answer (a 204 among them) ends it Refused with the
// error event and the end event.
void OnOptionsAnswer(const SIPTransactionHolder& options) {
  int status = options->fields.statusCode;
  if (status < 200) {
    if (SIPGetTransactionState(options) == kSIPStateTrying) {
      SIPSetTransactionState(options, kSIPStateProceeding);
    }
    return;
  }
  if (status == 202) return;
  if (!SIPSetTransactionState(options, kSIPStateCompleted)) return;  // a resent answer
  if (status == 200) {
    SIPInvokeEvent(options, "VYNOnSIPOptions", 1, kSIPEventConnection);
    return;
  }
  SIPRaiseTransactionError(options, status);
  SIPSetTransactionEnd(kSIPEndRefused, options, false);
  VYNInvokeSIPDestroyTransactionEvent(options, "VYNOnSIPOptions", false, 0);
}

// ---------------------------------------------------------------------------
// Received messages

void AnswerRequest(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                   int code, const char* reason, const sockaddr_in& from) {
  SIPSendAnswer(account, request, code, reason, nullptr, nullptr, from);
}

void HandleRequest(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                   const sockaddr_in& from) {
  SIPConnectionBlock* c = &account->connection;
  bool fromProxy = from.sin_addr.s_addr == c->proxyAddress &&
                   ntohs(from.sin_port) == static_cast<u_short>(c->proxyPort);
  // Requests come through the proxy; others only when the account routes
  // directly (outbound 0).
  if (!fromProxy && account->profile.outbound != 0) {
    AnswerRequest(account, request, 403, nullptr, from);
    return;
  }
  // A request sent again is answered by its transaction, not handled twice.
  if (strcmp(request->fields.method, "ACK") != 0 && SIPAnswerResentRequest(account, request, from)) {
    return;
  }
  SIPMethodCode method = kSIPMethodNone;
  for (int m = kSIPMethodREGISTER; m <= kSIPMethodMESSAGE; ++m) {
    if (strcmp(request->fields.method, SIPMethodName(static_cast<SIPMethodCode>(m))) == 0) {
      method = static_cast<SIPMethodCode>(m);
    }
  }
  if (SIPOnCallRequest(account, request, from)) return;
  if (method == kSIPMethodSUBSCRIBE && SIPOnSubscribe(account, request, from)) return;
  request->kind = method == kSIPMethodNone ? kSIPKindUndecided : 2 * method - 1;
  // A request of a call's dialog (its To has a tag) that no call of this
  // side took: the dialog does not exist here (RFC 3261 12.2.2). OPTIONS
  // and the others are answered as outside a dialog.
  const char* name = request->fields.method;
  if (request->fields.to.tag[0] && (strcmp(name, "UPDATE") == 0 || strcmp(name, "REFER") == 0 ||
                                    strcmp(name, "NOTIFY") == 0 || strcmp(name, "INFO") == 0)) {
    AnswerRequest(account, request, 481, nullptr, from);
    return;
  }
  switch (method) {
    case kSIPMethodNone:
      AnswerRequest(account, request, 501, nullptr, from);
      break;
    case kSIPMethodACK:
      break;
    case kSIPMethodOPTIONS:
      // Listed, so that the same OPTIONS sent again gets this 200 again.
      SIPOpenServerTransaction(request, kSIPKindOptionsServer);
      AnswerRequest(account, request, 200, nullptr, from);
      break;
    case kSIPMethodBYE:
      LogPrintf("SIPListenerThread: SIP: %08X - [BYE] - Dialog doesn\xb4" "t exist...", Id(request.Get()));
      AnswerRequest(account, request, 481, nullptr, from);
      break;
    case kSIPMethodCANCEL:
      LogPrintf("SIPListenerThread: SIP: %08X - [CANCEL] - Transaction doesn\xb4" "t exist...", Id(request.Get()));
      AnswerRequest(account, request, 481, nullptr, from);
      break;
    case kSIPMethodINVITE:
      AnswerRequest(account, request, 480, nullptr, from);
      break;
    default:
      AnswerRequest(account, request, 405, nullptr, from);
      break;
  }
}

void HandleResponse(const SIPTransactionHolder& account, const SIPTransactionHolder& message,
                    const char* raw, size_t length) {
  SIPTransactionHolder found = SIPMatchTransaction(false, false, message);
  if (!SIPIsOtherRecord(found, message)) {
    LogPrintf("SIPListenerThread: SIP: %08X - [%d] - Transaction doesn\xb4" "t exist...", Id(message.Get()),
              message->fields.statusCode);
    return;
  }
  // Read again into the transaction's own record.
  std::vector<char> copy(length + kParseRoom);
  memcpy(copy.data(), raw, length);
  SIPParseError error = kSIPParseOK;
  if (!SIPCreateParsedReceived(copy.data(), length, copy.size(), found, &error).IsSet()) return;
  found->lastReceivedText.Assign(raw, length);
  if (found.Get() == account.Get() && found->kind == kSIPKindRegisterClient) {
    OnRegisterAnswer(account, copy.data());
    return;
  }
  // A challenged request other than an INVITE (whose 401 or 407 is ACKed
  // first) goes out again with credentials; one whose challenge is not
  // answered takes its kind's path for an error answer.
  int challenged = found->fields.statusCode;
  if ((challenged == 401 || challenged == 407) && found->kind != kSIPKindInviteClient &&
      found->kind != kSIPKindCancelClient && found->kind != kSIPKindAckClient &&
      SIPIsBeforeFinalResponse(found) && SIPAnswerDialogRequestChallenge(found, challenged)) {
    return;
  }
  if (found->kind == kSIPKindInviteClient) {
    SIPOnInviteAnswer(account, found);
    return;
  }
  if (found->kind == kSIPKindByeClient) {
    SIPOnByeAnswer(found);
    return;
  }
  if (found->kind == kSIPKindNotifyClient) {
    SIPOnNotifyAnswer(found);
    return;
  }
  if (found->kind == kSIPKindReferClient) {
    SIPOnReferAnswer(found);
    return;
  }
  if (found->kind == kSIPKindSubscribeClient) {
    SIPOnSubscribeAnswer(found);
    return;
  }
  if (found->kind == kSIPKindOptionsClient) {
    OnOptionsAnswer(found);
    return;
  }
  if (found->kind == kSIPKindCancelClient) {
    SIPSetTransactionState(found, found->fields.statusCode < 200 ? kSIPStateProceeding
                                                                  : kSIPStateCompleted);
    return;
  }
  int status = found->fields.statusCode;
  if (status < 200) {
    int state = SIPGetTransactionState(found);
    if (state == kSIPStateCalling) SIPSetTransactionState(found, kSIPStateProceeding);
  } else {
    SIPSetTransactionState(found, kSIPStateCompleted);
  }
}

// A request line of another SIP version than 2.0 ("INVITE sip:a@b
// SIP/7.0"): answered 505 rather than taken for no SIP at all.
bool IsOtherVersionRequest(const std::string& text) {
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  size_t first = line.find(' ');
  size_t last = line.rfind(' ');
  if (first == std::string::npos || last == first || first == 0) return false;
  std::string version = line.substr(last + 1);
  if (version.size() < 7 || _strnicmp(version.c_str(), "SIP/", 4) != 0) return false;
  size_t dot = version.find('.', 4);
  if (dot == std::string::npos || dot == 4 || dot + 1 == version.size()) return false;
  for (size_t i = 4; i < version.size(); ++i) {
    if (i != dot && !isdigit(static_cast<unsigned char>(version[i]))) return false;
  }
  return _stricmp(version.c_str(), "SIP/2.0") != 0;
}

// Test option 2 (loss test): of every five messages of a Call-ID, the first
// and the third are dropped.
bool LossTestDrops(const char* callID) {
  static CriticalSection lock;
  static std::map<std::string, int> counts;
  SectionLock hold(lock.get());
  int& count = counts[callID];
  count = (count + 1) % 5;
  return count % 2 == 1;
}

// One datagram from the socket.
void HandleDatagram(const SIPTransactionHolder& account, const char* data, size_t length,
                    const sockaddr_in& from) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&from.sin_addr.s_addr);
  const char* kind = SIPIsResponseText(data) ? "Response" : SIPIsRequestLine(data) ? "Request" : nullptr;
  if (kind) {
    LogPrintf("Received %s (%d Bytes) from %d.%d.%d.%d:%d", kind, static_cast<int>(length), b[0], b[1], b[2], b[3],
              ntohs(from.sin_port));
  } else {
    LogPrintf("Received Undefined (%d Bytes) from %d.%d.%d.%d:%d", static_cast<int>(length), b[0], b[1], b[2], b[3],
              ntohs(from.sin_port));
  }
  // The NAT keep-alive of a peer (blank lines only) needs no answer.
  if (strspn(data, "\r\n") == length) return;
  std::vector<char> buffer(length + kParseRoom);
  memcpy(buffer.data(), data, length);
  SIPParseError error = kSIPParseOK;
  SIPTransactionHolder message = SIPCreateParsedReceived(
      buffer.data(), length, buffer.size(), SIPNewTransaction(account), &error);
  if (!message.IsSet()) {
    std::string raw(data, length);
    if (SIPIsRequestLine(raw.c_str()) && SIPParseErrorIsBadRequest(error)) {
      std::string answer = SIPStatelessResponse(raw.c_str(), 400, SIPParseErrorText(error));
      if (!answer.empty()) SendText(&account->connection, answer, from);
    } else if (IsOtherVersionRequest(raw)) {
      std::string answer = SIPStatelessResponse(raw.c_str(), 505, nullptr);
      if (!answer.empty()) SendText(&account->connection, answer, from);
    }
    if (kind) {
      LogPrintf("SIPListenerThread: SIP: %08X - Error Parsing VYNSIP Message", Id(account.Get()));
    } else {
      LogPrintf("SIPListenerThread: SIP: %08X - Undefined Request or Response", Id(account.Get()));
      SIPTraceRecord("SIP:Message", "Undefined Request or Response", std::string(), 2, "", kSIPTraceIn,
                     Dotted(from.sin_addr.s_addr).c_str(), ntohs(from.sin_port), account);
    }
    LogPrintf("SIPListener: [REFUSED] %s from %s:%d", SIPParseErrorText(error),
              Dotted(from.sin_addr.s_addr).c_str(), ntohs(from.sin_port));
    return;
  }
  if ((account->profile.testOptions & 2) && LossTestDrops(message->fields.callID)) {
    SIPTraceRecord("SIP:Message", std::string(data, length), std::string(), 2, "", kSIPTraceIn,
                   Dotted(from.sin_addr.s_addr).c_str(), ntohs(from.sin_port), message);
    return;
  }
  SIPTraceRecord("SIP:Message", std::string(data, length), std::string(), 0, "", kSIPTraceIn,
                 Dotted(from.sin_addr.s_addr).c_str(), ntohs(from.sin_port), message);
  if (SIPIsRequestRole(message.Get())) {
    message->lastReceivedText.Assign(data, length);
    HandleRequest(account, message, from);
  } else {
    HandleResponse(account, message, data, length);
  }
}

// The address and port the proxy saw in a message's top Via: received and
// rport, else the sent-by's host and port.
void ViaReceivedAddress(const SIPTransaction* message, std::string* address, int* port) {
  const SIPViaEntry& via = message->fields.vias[0];
  std::string sentBy = via.sentBy.c_str();
  size_t colon = sentBy.find(':');
  *address = via.received[0] ? std::string(via.received) : sentBy.substr(0, colon);
  *port = via.rport > 0 ? via.rport
                        : (colon == std::string::npos ? 0 : SIPToInt(sentBy.substr(colon + 1)));
}

// With Options bit 4: one REGISTER on a record of its own before the
// listener loop, to learn the address the proxy sees this side under. Only
// the answer to that REGISTER (its branch and Call-ID) coming from the
// proxy's address and port is taken; anything else read meanwhile is
// dropped.
void ProbeRegister(const SIPTransactionHolder& account) {
  SIPConnectionBlock* c = &account->connection;
  SIPProfile* profile = &account->profile;
  if (!(profile->options & 4)) return;
  SIPTransactionHolder probe = SIPNewTransaction(account);
  SIPPushTransaction(probe, SIPTransactionHolder(), SIPTransactionHolder(),
                     kSIPKindProbeRegister);
  // TRYING: Timer E resends the probe while it waits for its answer.
  const bool trying = SIPSetTransactionState(probe, kSIPStateTrying) != 0;
  ++probe->fields.cseqNumber;
  std::string branch, callID;
  if (trying && SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, probe).IsSet()) {
    branch = probe->fields.vias[0].branch;
    callID = probe->fields.callID;
  }
  if (!branch.empty() && SendSIPMessage(probe, 0)) {
    std::vector<char> datagram(kDatagramSize + kParseRoom);
    ULONGLONG end = GetTickCount64() + kProbeWaitMilliseconds;
    // Requests other than the stop and the close wait for the listener loop.
    for (ULONGLONG now = GetTickCount64(); now < end && !c->stopping && !c->closeDue; now = GetTickCount64()) {
      if (WaitForDatagram(c, static_cast<DWORD>(end - now)) != Readiness::kDatagram) continue;
      sockaddr_in from = {};
      int fromLength = sizeof(from);
      int n = recvfrom(c->proxySocket.get(), datagram.data(), static_cast<int>(kDatagramSize), 0,
                       reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n <= 0) continue;
      if (from.sin_addr.s_addr != c->proxyAddress ||
          ntohs(from.sin_port) != static_cast<u_short>(c->proxyPort)) {
        continue;
      }
      SIPTransactionHolder answer = SIPCreateParsedReceived(
          datagram.data(), static_cast<size_t>(n), datagram.size(), SIPTransactionHolder());
      if (!answer.IsSet() || !SIPIsResponseRole(answer.Get()) ||
          answer->fields.vias[0].branch != branch || callID != answer->fields.callID) {
        continue;
      }
      SIPTraceRecord("SIP:Message", std::string(datagram.data(), static_cast<size_t>(n)), std::string(), 0, "",
                     kSIPTraceIn, Dotted(from.sin_addr.s_addr).c_str(), ntohs(from.sin_port), answer);
      std::string address;
      int port = 0;
      ViaReceivedAddress(answer.Get(), &address, &port);
      if (!address.empty()) SIPCopyField(profile->contactIP, address);
      if (port > 0) profile->contactPort = port;
      LogPrintf("SIPProbeREGISTER: SIP: %08X, seen as %s:%d", Id(account.Get()),
                profile->contactIP, profile->contactPort);
      break;
    }
  }
  SIPSetTransactionState(probe, kSIPStateTerminated);
  if (IsSIPTransactionValid(probe)) SIPDestroyTransaction(probe);
}

DWORD WINAPI ListenerThread(void* parameter) {
  std::unique_ptr<AccountBox> box(static_cast<AccountBox*>(parameter));
  SIPTransactionHolder account = box->account;
  SIPConnectionBlock* c = &account->connection;
  const std::string proxy = Dotted(c->proxyAddress);
  LogPrintf("SIPListenerThread: SIP: %08X %s:%d - [ENTER]", Id(account.Get()), proxy.c_str(), c->proxyPort);
  LogPrintf("thSIPListener: [ENTER] SIP: %08X, LISTENER: %s:%d", Id(account.Get()),
            c->listenerAddress, c->listenerPort);
  // The page hears that the local side is up before anything is sent.
  Raise(account, "!VYNOnSIPLocalConnect", 0);
  // A connection stopped as it was being opened sends nothing.
  if (!c->connectCancel) ProbeRegister(account);
  // (A connection closed while the probe waited sends nothing more.)
  if (!c->stopping && !c->closeDue && !c->connectCancel) SIPSendREGISTER(account);
  std::vector<char> datagram(kDatagramSize + 1);
  bool socketGone = false;
  // The thread sleeps until a datagram arrives or another thread wakes it
  // (WakeListener) to look at what it asked: a refresh, the un-REGISTER, the
  // end or the stop. It wakes on its own only while the account ends (to
  // see its requests answered or timed out) and, a while after a burst of
  // datagrams, to give the record pages left cached back to the system.
  bool burst = false;  // datagrams came since the cached pages were last given back
  while (!c->stopping) {
    // Closed by SIPSignalToClose (the account's REGISTER ended, or the
    // account was destroyed): as if the socket had been closed. An account
    // that ends (StopListener) closes only once the answers to its calls'
    // BYEs and CANCELs came or their time is up, even when its
    // registration ended before (its un-REGISTER refused).
    if (c->closeDue && !(c->dropping && !(c->dropRequestsMade && DropDone(account)))) {
      socketGone = true;
      break;
    }
    if (InterlockedCompareExchange(&c->unregisterDue, 0, 1) == 1) SIPSendUnREGISTER(account);
    if (c->dropRequestsMade && DropDone(account)) break;
    if (InterlockedExchange(&c->refreshDue, 0) && !c->dropping) SIPSendREGISTER(account);
    DWORD timeout = INFINITE;
    if (c->dropRequestsMade) {
      timeout = kPollMilliseconds;
    } else if (burst || MemCachedPageBlocks() > 0) {
      timeout = kIdlePagesMilliseconds;
    }
    const Readiness ready = WaitForDatagram(c, timeout);
    if (ready == Readiness::kFailed) {
      LogPrintf("SIPListenerThread: SIP: %08X - Error %d Receiving Packet", Id(account.Get()),
                WSAGetLastError());
      socketGone = true;
      break;
    }
    if (ready == Readiness::kTimeout) {
      MemReleaseIdlePages(kIdlePagesMilliseconds);
      burst = false;
      continue;
    }
    if (ready == Readiness::kWoken) continue;
    burst = true;
    SOCKET s = c->proxySocket.get();
    sockaddr_in from = {};
    int fromLength = sizeof(from);
    int n = recvfrom(s, datagram.data(), static_cast<int>(kDatagramSize), 0,
                     reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n <= 0) {
      int error = WSAGetLastError();
      if (n == 0 || error == WSAECONNRESET || error == WSAEMSGSIZE) continue;  // ICMP, too big
      LogPrintf("SIPListenerThread: SIP: %08X - Error %d Receiving Packet", Id(account.Get()), error);
      socketGone = true;
      break;
    }
    // Test option 1: every datagram is dropped unseen.
    if (account->profile.testOptions & 1) continue;
    datagram[n] = 0;
    HandleDatagram(account, datagram.data(), static_cast<size_t>(n), from);
  }
  if (socketGone) {
    LogPrintf("SIPListenerThread: SIP: %08X - Socket has been closed...", Id(account.Get()));
    SIPPopTransaction(account);
  }
  InterlockedExchange(&c->listening, 0);
  LogPrintf("SIPListenerThread: SIP: %08X, %s:%d (%08X) - [LEAVE]", Id(account.Get()), proxy.c_str(), c->proxyPort,
            static_cast<unsigned>(c->proxySocket.get()));
  Raise(account, "!VYNOnSIPLocalDisconnect", 0);
  // Ended by the socket rather than by the account's stop: the page hears
  // that the connection ended (no longer registered, the remote side gone,
  // the account's end), so that it never shows a dead listener as
  // registered. While the connect thread runs, it tells the page itself
  // (the next host, or the end).
  if (socketGone && !c->stopping && !c->dropping && !c->connecting) SIPNotifyConnectionEnd(account);
  CloseConnection(account);
  // From here on the thread only returns: the account may start again.
  InterlockedExchange(&c->listenerDone, 1);
  return 0;
}

// Re-registers a tenth of the granted expiry before it runs out and, with
// NATKeepAlive above 0, sends the keep-alive datagram that often (0, the
// default, means off: a datagram on every pass, several a second for as
// long as every account lives, would flood the proxy, whose flood
// protection may then block the account). Sleeps until the
// first of the two is due; a new grant or keep-alive setting wakes it to
// look again. Ends with the connection, and as soon as the account has an
// end (its un-REGISTER went out, its registration was refused).
DWORD WINAPI KeepAliveThread(void* parameter) {
  std::unique_ptr<AccountBox> box(static_cast<AccountBox*>(parameter));
  SIPTransactionHolder account = box->account;
  SIPConnectionBlock* c = &account->connection;
  const std::string proxy = Dotted(c->proxyAddress);
  LogPrintf("thSIPKeepAlive: SIP: %08X, %s:%d - [ENTER]", Id(account.Get()), proxy.c_str(), c->proxyPort);
  DWORD wait = 0;
  for (;;) {
    HANDLE waits[2] = {c->stopEvent.get(), c->keepAliveWake.get()};
    if (WaitForMultipleObjects(waits[1] ? 2 : 1, waits, FALSE, wait) == WAIT_OBJECT_0 || c->stopping ||
        !SIPIsTransactionOpen(account)) {
      break;
    }
    ULONGLONG now = GetTickCount64();
    ULONGLONG next = INFINITE;  // milliseconds until the next thing due
    const long long renewAfter = SIPReRegisterDelay(c->expiry);
    if ((c->flags & kSIPConnectionRegistered) && renewAfter >= 0) {
      if (now - c->registeredTick > static_cast<ULONGLONG>(renewAfter)) {
        c->registeredTick = now;  // once per period, whatever the answer
        LogPrintf("thSIPKeepAlive: SIP: %08X, %s:%d - [RE-REGISTER]", Id(account.Get()), proxy.c_str(), c->proxyPort);
        InterlockedExchange(&c->refreshDue, 1);  // sent by the listener thread
        WakeListener(c);
      }
      next = std::min<ULONGLONG>(next, c->registeredTick + static_cast<ULONGLONG>(renewAfter) + 1 - now);
    }
    int keepAlive = account->profile.natKeepAlive;
    if (keepAlive > 0) {
      ULONGLONG period = static_cast<ULONGLONG>(keepAlive) * 1000;
      if (now - c->keepAliveTick >= period) {
        c->keepAliveTick = now;
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = c->proxyAddress;
        to.sin_port = htons(static_cast<u_short>(c->proxyPort));
        const unsigned char* b = reinterpret_cast<const unsigned char*>(&c->proxyAddress);
        if (SendText(c, kKeepAlive, to)) {
          LogPrintf("thSIPKeepAlive: Sending SIP: %08X NAT Keep Alive (%d Bytes) to %d.%d.%d.%d:%d%s", Id(account.Get()),
                    2, b[0], b[1], b[2], b[3], c->proxyPort, kKeepAlive);
        } else {
          LogPrintf("thSIPKeepAlive: Error %d Sending SIP: %08X NAT Keep Alive (%d Bytes) to %d.%d.%d.%d:%d%s",
                    WSAGetLastError(), Id(account.Get()), 2, b[0], b[1], b[2], b[3], c->proxyPort, kKeepAlive);
        }
      }
      next = std::min<ULONGLONG>(next, c->keepAliveTick + period - now);
    }
    // Woken early or late by a tick or two, the next round looks again.
    wait = next >= INFINITE ? INFINITE : static_cast<DWORD>(next) + 1;
  }
  LogPrintf("thSIPKeepAlive: SIP: %08X, %s:%d - [LEAVE]", Id(account.Get()), proxy.c_str(), c->proxyPort);
  return 0;
}


void StartKeepAlive(const SIPTransactionHolder& account) {
  SIPConnectionBlock* c = &account->connection;
  if (c->keepAliveThread) return;
  c->keepAliveTick = GetTickCount64();
  AccountBox* box = new AccountBox{account};
  HANDLE thread = CreateThread(nullptr, 0, KeepAliveThread, box, 0, nullptr);
  if (!thread) {
    delete box;
    return;
  }
  c->keepAliveThread.reset(thread);
}

// Waits for a thread while keeping this thread's window messages moving
// (the transaction timers fire through them).
void JoinPumping(ScopedHandle* thread, DWORD milliseconds) {
  if (!*thread) return;
  ULONGLONG end = GetTickCount64() + milliseconds;
  HANDLE h = thread->get();
  for (;;) {
    ULONGLONG now = GetTickCount64();
    DWORD left = now >= end ? 0 : static_cast<DWORD>(end - now);
    DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, left, QS_ALLINPUT);
    if (r != WAIT_OBJECT_0 + 1) break;
    // Once the program ends, its quit stays queued: the wait goes on
    // without spinning on it.
    if (!DispatchQueuedMessages() && WaitForSingleObject(h, 10) == WAIT_OBJECT_0) break;
  }
  if (WaitForSingleObject(h, 0) != WAIT_OBJECT_0) {
    LogPrintf("SIPJoinThread: [TIMEOUT] thread %lu has not ended within %lu ms",
              static_cast<unsigned long>(GetThreadId(h)), static_cast<unsigned long>(milliseconds));
  }
  thread->reset();
}

// "host[:port]" of the account's own host from the profile: its ProxyURI
// (a "sip:" prefix and user part removed) when Outbound is 2, else its
// domain. True when the text named the port.
bool ProxyOf(SIPTransaction* account, std::string* host, int* port) {
  SIPProfile* p = &account->profile;
  std::string text = SIPStripToHost(p->outbound == 2 ? p->proxyURI : p->domain);
  *port = p->proxyRemotePort > 0 ? p->proxyRemotePort : 5060;
  size_t cut = text.find_first_of(";>");
  if (cut != std::string::npos) text.resize(cut);
  size_t colon = text.find(':');
  if (colon != std::string::npos) {
    *port = SIPToInt(text.substr(colon + 1), *port);
    text.resize(colon);
  }
  *host = SIPTrimmed(text);
  return colon != std::string::npos;
}

// The proxy hosts of the account, in the order they are tried: a host
// name without a port is looked up as "_sip._udp.<host>" first and its SRV
// answers are the hosts; otherwise (or without answers) the host itself.
std::vector<std::pair<std::string, int>> ProxyHostsOf(SIPTransaction* account) {
  std::string host;
  int port = 5060;
  std::vector<std::pair<std::string, int>> out;
  std::vector<std::string> hosts;
  if (ProxyOf(account, &host, &port) || !SIPLookupProxySRV(host, &hosts, Id(account))) {
    out.emplace_back(host, port);
    return out;
  }
  for (const std::string& entry : hosts) {
    size_t colon = entry.rfind(':');
    out.emplace_back(entry.substr(0, colon), SIPToInt(entry.substr(colon + 1), port));
  }
  return out;
}

}  // namespace

std::string SIPBuildAnswer(const SIPTransactionHolder& request, int code, const char* reason,
                           const char* contentType, const char* body, const sockaddr_in& from,
                           std::initializer_list<SIPNumberHeader> headers) {
  SIPViaEntry* via = &request->fields.vias.Slot(0);
  SIPCopyField(via->received, Dotted(from.sin_addr.s_addr));
  via->rport = ntohs(from.sin_port);
  // Every final answer names this side of the would-be dialog.
  if (!request->fields.to.tag[0] && code >= 200) SIPNewToken(request->fields.to.tag);
  if (!SIPPrepareTransactionResponse(code, reason, contentType, body, request).IsSet()) {
    return std::string();
  }
  for (const SIPNumberHeader& h : headers) {
    if (!SIPInsertHeader(request.Get(), h.name, "%d", h.value)) return std::string();
  }
  return SIPFillPlaceholders(request->outgoingMessage.Text(), request.Get());
}

void SIPSendAnswerText(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                       const std::string& text, const sockaddr_in& from) {
  if (text.empty()) return;
  SIPSendTextTo(request, text, from);
  LogPrintf("SIPListener: SIP: %08X answered \"%s\" to %s:%d", Id(request.Get()),
            text.substr(0, text.find('\r')).c_str(), Dotted(from.sin_addr.s_addr).c_str(),
            ntohs(from.sin_port));
}

namespace {

void KeepAndSendAnswer(const SIPTransactionHolder& account, const SIPTransactionHolder& request, int code,
                    const char* reason, const char* contentType, const char* body, const sockaddr_in& from,
                    std::initializer_list<SIPNumberHeader> headers) {
  std::string text;
  {
    // Kept before it goes out, under the lock the resends are read under.
    SIPTransactionListLock lock;
    text = SIPBuildAnswer(request, code, reason, contentType, body, from, headers);
    SIPKeepServerAnswer(request, code, text);
  }
  SIPSendAnswerText(account, request, text, from);
}

}  // namespace

void SIPSendAnswer(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                   int code, const char* reason, const char* contentType, const char* body,
                   const sockaddr_in& from) {
  KeepAndSendAnswer(account, request, code, reason, contentType, body, from, {});
}

void SIPSendAnswerWithHeaders(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                              int code, std::initializer_list<SIPNumberHeader> headers,
                              const sockaddr_in& from) {
  KeepAndSendAnswer(account, request, code, nullptr, nullptr, nullptr, from, headers);
}

bool SIPAnswerResentRequest(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                            const sockaddr_in& from) {
  SIPTransactionHolder running = SIPMatchTransaction(false, false, request);
  if (!SIPIsOtherRecord(running, request) || SIPIsClientTransaction(running) != 0) return false;
  // Read and sent under the list lock, under which another thread (the
  // page's, answering a call) keeps a newer answer before it sends it: the
  // answer read here cannot reach the peer after a newer one (a 180 after
  // the 200, which a peer takes for a message out of place).
  SIPTransactionListLock lock;
  std::string last;
  if (!running->retransmitBuffer.IsEmpty()) last = running->retransmitBuffer.Text();
  if (last.empty()) {
    LogPrintf("SIPListener: SIP: %08X - %s sent again, not answered yet", Id(running.Get()),
              request->fields.method.c_str());
  }
  SIPSendAnswerText(account, running, last, from);
  return true;
}

std::string SIPStatelessResponse(const char* request, int code, const char* reason) {
  // Every Via of the request goes back (no more than it has lines).
  const int lines = static_cast<int>(std::count(request, request + strlen(request), '\n')) + 1;
  std::vector<std::string> vias(static_cast<size_t>(lines));
  int viaCount = SIPFindHeaderValues(request, "Via", vias.data(), lines);
  if (viaCount == 0) viaCount = SIPFindHeaderValues(request, "v", vias.data(), lines);
  if (viaCount == 0) return std::string();
  std::string text = "SIP/2.0 " + std::to_string(code) + " " +
                     (reason && *reason ? reason : SIPGetReasonPhrase(code)) + "\r\n";
  for (int i = 0; i < viaCount; ++i) text += "Via: " + vias[i] + "\r\n";
  struct Copied {
    const char* name;
    const char* compact;
  } const copied[] = {{"From", "f"}, {"To", "t"}, {"Call-ID", "i"}, {"CSeq", nullptr}};
  for (const Copied& h : copied) {
    std::string value;
    if (!SIPFindHeader(request, h.name, &value) && h.compact) {
      SIPFindHeader(request, h.compact, &value);
    }
    if (value.empty()) continue;
    // Nothing of a refused request may break the answer's lines.
    if (value.find_first_of("\r\n") != std::string::npos) continue;
    if (strcmp(h.name, "To") == 0 && value.find(";tag=") == std::string::npos) {
      char tag[17];
      if (SIPNewToken(tag)) value += std::string(";tag=") + tag;
    }
    text += std::string(h.name) + ": " + value + "\r\n";
  }
  text += "Content-Length: 0\r\n\r\n";
  return text;
}

long long SIPReRegisterDelay(int expirySeconds) {
  if (expirySeconds <= 0) return -1;
  int margin = expirySeconds / 10 > 1 ? expirySeconds / 10 : 1;
  return static_cast<long long>(expirySeconds - margin) * 1000;
}

int SIPGetContactExpires(SIPTransaction* account, const char* response) {
  if (!response) return -1;
  std::string text = response;
  size_t end = text.find("\r\n\r\n");
  if (end != std::string::npos) text.resize(end + 2);
  auto expiresIn = [](const std::string& piece) {
    size_t at = piece.find("expires=");
    return at == std::string::npos ? -1 : SIPToInt(piece.substr(at + 8), -1);
  };
  std::string contacts[16];
  int n = SIPFindHeaderValues(text.c_str(), "Contact", contacts, 16);
  int found = -1;
  if (n == 1) {
    found = expiresIn(contacts[0]);
  } else if (n > 1) {
    // Our own binding among the others: user at our contact address.
    SIPProfile* profile = SIPGetProfile(account);
    SIPConnectionBlock* c = SIPGetConnectionInfo(account);
    std::vector<std::string> ours = {
        std::string(profile->user) + "@" + profile->contactIP + ":" +
            std::to_string(profile->contactPort)};
    if (c->listenerAddress[0]) {
      ours.push_back(std::string(profile->user) + "@" + c->listenerAddress + ":" + std::to_string(c->listenerPort));
    }
    // The address the registrar saw the REGISTER come from, at the
    // listener's port.
    const char* received = account->fields.vias[0].received;
    if (received[0]) {
      ours.push_back(std::string(profile->user) + "@" + received + ":" + std::to_string(c->listenerPort));
    }
    for (int i = 0; i < n && found < 0; ++i) {
      for (const std::string& binding : ours) {
        if (contacts[i].find(binding) != std::string::npos) {
          found = expiresIn(contacts[i]);
          break;
        }
      }
    }
  }
  if (found < 0) {
    std::string value;
    if (SIPFindHeader(text.c_str(), "Expires", &value)) found = SIPToInt(value, -1);
  }
  return found;
}

int SIPSendREGISTER(const SIPTransactionHolder& account) {
  if (!IsSIPTransactionValid(account)) return 0;
  int state = SIPGetTransactionState(account);
  if (account->kind == kSIPKindRegisterClient &&
      (state == kSIPStateTrying || state == kSIPStateProceeding)) {
    return 0;
  }
  return SendRegisterRequest(account, false);
}

int SIPSendUnREGISTER(const SIPTransactionHolder& account) {
  if (!IsSIPTransactionValid(account)) return 0;
  if (!(account->connection.flags & kSIPConnectionRegistered)) return 0;
  account->authenticationAttempts = 0;
  account->connection.errorCode = 0;
  return SendRegisterRequest(account, true);
}

int SIPRequestReRegister(const SIPTransactionHolder& account) {
  if (!account.IsSet() || !account->connection.listenerThread || account->connection.stopping) return 0;
  InterlockedExchange(&account->connection.refreshDue, 1);  // sent by the listener thread
  WakeListener(&account->connection);
  return 1;
}

SIPTransactionHolder SIPSendOPTIONS(const SIPTransactionHolder& account, const char* target) {
  if (!IsSIPTransactionValid(account)) return SIPTransactionHolder();
  SIPTransactionHolder options = SIPNewTransaction(account);
  options->pageVisible = 1;
  std::string uri = target && *target ? std::string(target)
                                      : "sip:" + SIPEscapeUser(account->profile.user) + "@" +
                                            account->profile.domain;
  SIPParseNameAddr(&options->fields.to.uri, uri.c_str());
  if (!options->fields.to.uri.host[0]) return SIPTransactionHolder();
  SIPPushTransaction(options, SIPTransactionHolder(), SIPTransactionHolder(),
                     kSIPKindOptionsClient);
  if (!SIPSetTransactionState(options, kSIPStateTrying)) {
    SIPPopTransaction(options);
    return SIPTransactionHolder();
  }
  ++options->fields.cseqNumber;
  if (!SIPPrepareRequestBuffer("OPTIONS", nullptr, nullptr, options).IsSet() ||
      !SendSIPMessage(options, 0)) {
    SIPPopTransaction(options);
    return SIPTransactionHolder();
  }
  return options;
}

namespace {

// The local address (dotted) that datagrams to the proxy leave from: a
// second socket is connected to it (nothing is sent) and asked its name.
bool LocalAddressToward(const sockaddr_in& proxy, std::string* out) {
  ScopedSocket probe(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  sockaddr_in local = {};
  int size = sizeof(local);
  if (!probe || connect(probe.get(), reinterpret_cast<const sockaddr*>(&proxy), sizeof(proxy)) != 0 ||
      getsockname(probe.get(), reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
      local.sin_addr.s_addr == 0) {
    return false;
  }
  *out = Dotted(local.sin_addr.s_addr);
  return true;
}

// The NAT discovery of the account's STUN server, part of every look at
// the listener address (a connection opened, SIPUpdateConnection; a
// granted REGISTER runs it aside, CheckNatTypeAside). It runs once per
// profile: a code other than 0 stays; 0 (no usable server: its name did
// not resolve, or its port would not do) is tried again at the next look.
// The discovery runs without the profile's natLock (it takes a second or
// two, a name lookup may take longer); its outcome is written under it,
// unless the server was changed meanwhile (the outcome is of the old one)
// or another check settled a code meanwhile (the first settled one stays).
void CheckNatType(SIPTransaction* a) {
  SIPProfile* profile = &a->profile;
  char server[sizeof(profile->stunServer)] = {};
  char known[sizeof(profile->stunAddress)] = {};
  uint32_t cached = 0;
  {
    SectionLock lock(profile->natLock.get());
    memcpy(server, profile->stunServer, sizeof(server) - 1);
    memcpy(known, profile->stunAddress, sizeof(known) - 1);
    cached = static_cast<uint32_t>(profile->natCode);
  }
  if (!server[0]) return;
  LogPrintf("SIPGetConnectionListenterInfo: Trying STUN Server \"%s\"...", server);
  if (cached != 0) {
    LogPrintf("SIPGetConnectionListenterInfo: [CACHED] NAT Type Detected: %08X - STUN: %s", cached, known);
    return;
  }
  // The code is a word of flags (a hairpin NAT sets its top bit).
  char mapped[sizeof(profile->stunAddress)] = {};
  const uint32_t natCode = STUNQueryNatType(server, mapped, sizeof(mapped));
  {
    SectionLock lock(profile->natLock.get());
    if (strcmp(server, profile->stunServer) != 0) {
      LogPrintf("SIPGetConnectionListenterInfo: [DISCARDED] STUN: %s, the server was changed meanwhile", server);
      return;
    }
    // Another check of the profile (an update beside a check aside, or a
    // newer connection's) settled first: its outcome stays.
    if (profile->natCode != 0) {
      LogPrintf("SIPGetConnectionListenterInfo: [DISCARDED] STUN: %s, NAT code %08X, already settled as %08X", server,
                natCode, static_cast<uint32_t>(profile->natCode));
      return;
    }
    profile->natCode = static_cast<int32_t>(natCode);
    memcpy(profile->stunAddress, mapped, sizeof(mapped));
    profile->stunFlag = natCode > 1 && mapped[0] ? 1 : 0;
  }
  if (natCode > 1 && !mapped[0]) {
    LogPrintf("SIPGetConnectionListenterInfo: [NO MAPPED ADDRESS] NAT Type Detected: %08X - STUN: %s, "
              "the local address is offered",
              natCode, server);
  }
  if (!(natCode & 1)) {
    LogPrintf("SIPGetConnectionListenterInfo: [RESOLVED] NAT Type Detected: %08X - STUN: %s", natCode, mapped);
  } else {
    LogPrintf("SIPStartAccount: SIP: %08X, STUN %s: NAT code %08X, mapped %s", Id(a), server, natCode, mapped);
  }
}

// The check run aside: it holds a share of the account (the record and its
// profile stay while it runs) and touches nothing of the connection but
// its flag, so it may outlive the connection it was asked by.
DWORD WINAPI NatCheckThread(void* parameter) {
  std::unique_ptr<AccountBox> box(static_cast<AccountBox*>(parameter));
  CheckNatType(box->account.Get());
  InterlockedExchange(&box->account->connection.natCheckRunning, 0);
  return 0;
}

// The listener thread must not wait for the discovery (its server's name
// may take long to look up, and nothing received is read meanwhile), nor
// may the keep-alive thread (its keep-alive datagram and refresh would
// slip): a grant's look at the listener address runs a check still due (a
// STUN server, no outcome yet) on a thread of its own, one at a time per
// account.
void CheckNatTypeAside(const SIPTransactionHolder& account) {
  SIPTransaction* a = account.Get();
  {
    SectionLock lock(a->profile.natLock.get());
    if (!a->profile.stunServer[0] || a->profile.natCode != 0) return;
  }
  if (InterlockedCompareExchange(&a->connection.natCheckRunning, 1, 0) != 0) return;
  AccountBox* box = new AccountBox{account};
  ScopedHandle thread(CreateThread(nullptr, 0, NatCheckThread, box, 0, nullptr));
  if (!thread) {
    delete box;
    InterlockedExchange(&a->connection.natCheckRunning, 0);
  }
}

// The listener address toward the proxy: the local address datagrams to it
// leave from, else (no route to it known) the address of the machine's own
// host name.
bool ListenerAddressToward(const sockaddr_in& proxy, std::string* out) {
  if (LocalAddressToward(proxy, out)) return true;
  LogPrintf("SIPGetConnectionListenterInfo: [FAILED] #2...");
  char name[256] = {};
  if (gethostname(name, sizeof(name)) != 0) return false;
  const uint32_t own = SIPResolveHost(name);
  if (!own) return false;
  *out = Dotted(own);
  return true;
}

// Opens the account's connection towards one proxy host (see
// SIPStartAccount).
bool StartAccountOn(const SIPTransactionHolder& account, const std::string& host, int port) {
  if (!IsSIPTransactionValid(account)) {
    LogPrintf("SIPGetProxyConnection: [FAILED #2] SIP: %08X, Proxy: %s:%d - Error: %d", Id(account.Get()),
              host.c_str(), port, 0);
    return false;
  }
  SIPTransaction* a = account.Get();
  SIPConnectionBlock* c = &a->connection;
  if (c->listenerThread) return true;
  // The host of this attempt, its address known once it resolves.
  SIPCopyField(c->proxyHost, host);
  c->proxyPort = port;
  c->proxyAddress = 0;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  uint32_t address = SIPResolveHost(host.c_str());
  if (!address) {
    LogPrintf("SIPGetProxyConnection: [FAILED #1] SIP: %08X, Proxy: %s:%d - Error: %d", Id(a), host.c_str(), port,
              WSAGetLastError());
    WSACleanup();
    return false;
  }
  const std::string proxyText = Dotted(address);
  CheckNatType(a);
  SIPCopyField(c->proxyHost, host);
  c->proxyPort = port;
  c->proxyAddress = address;
  sockaddr_in proxy = {};
  proxy.sin_family = AF_INET;
  proxy.sin_addr.s_addr = address;
  proxy.sin_port = htons(static_cast<u_short>(port));
  // The local address the proxy is reached from.
  {
    std::string local;
    if (!ListenerAddressToward(proxy, &local)) {
      LogPrintf("SIPGetConnectionListenterInfo: [FAILED] Error: %d, HOST: %s:%d, LISTENER: %s:%d", WSAGetLastError(),
                proxyText.c_str(), port, c->listenerAddress, c->listenerPort);
      WSACleanup();
      return false;
    }
    SIPCopyField(c->listenerAddress, local);
  }
  ScopedSocket s(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  sockaddr_in bound = {};
  bound.sin_family = AF_INET;
  // Every interface: the socket outlives a change of the local address
  // (SIPUpdateConnection moves the Contact to the new one).
  bound.sin_addr.s_addr = htonl(INADDR_ANY);
  bound.sin_port = htons(static_cast<u_short>(a->profile.proxyLocalPort));
  int size = sizeof(bound);
  if (!s || bind(s.get(), reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0 ||
      getsockname(s.get(), reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
    const int error = WSAGetLastError();
    LogPrintf(s ? "SIPBindProxySocket: [FAILED] Error: %d, HOST: %s:%d, LISTENER: %s:%d"
                : "SIPCreateProxySocket: [FAILED] Error: %d, HOST: %s:%d, LISTENER: %s:%d",
              error, proxyText.c_str(), port, c->listenerAddress, a->profile.proxyLocalPort);
    LogPrintf("SIPGetProxyConnection: [FAILED #3] Error: %d, SIP: %08X, HOST: %s:%d, LISTENER: %s:%d", error, Id(a),
              proxyText.c_str(), port, c->listenerAddress, a->profile.proxyLocalPort);
    WSACleanup();
    return false;
  }
  c->listenerPort = ntohs(bound.sin_port);
  LogPrintf("SIPGetConnectionListenterInfo: [OK] HOST: %s:%d, LISTENER: %s:%d", proxyText.c_str(), port,
            c->listenerAddress, c->listenerPort);
  // A listener at the proxy's own address and port would send the account's
  // requests to itself: no connection to that host.
  if (_stricmp(c->listenerAddress, proxyText.c_str()) == 0 && c->listenerPort == port) {
    s.reset();
    LogPrintf("SIPGetProxyConnection: [FAILED #3] Error: %d, SIP: %08X, HOST: %s:%d, LISTENER: %s:%d",
              WSAGetLastError(), Id(a), proxyText.c_str(), port, c->listenerAddress, c->listenerPort);
    WSACleanup();
    return false;
  }
  SIPCopyField(a->profile.contactIP, c->listenerAddress);
  a->profile.contactPort = c->listenerPort;
  // Requests addressed to the account's domain (its REGISTER among them) go
  // to this proxy, whatever address the domain's name has.
  if (a->profile.domain[0]) {
    SIPStoreDestination(a, SIPTrimmed(a->profile.domain).c_str(), address);
  }
  c->proxySocket = std::move(s);
  // Without its wake socket the listener looks at its requests every
  // kPollMilliseconds instead.
  c->listenerWake = OpenWakeSocket(&c->listenerWakePort);
  if (!c->listenerWake) {
    LogPrintf("SIPGetProxyConnection: SIP: %08X - no wake socket (error %d): the listener polls", Id(a),
              WSAGetLastError());
  }
  c->stopEvent.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  SIPReplaceKeepAliveWake(c, CreateEventA(nullptr, FALSE, FALSE, nullptr));
  c->stopping = 0;
  c->dropping = 0;
  c->dropRequestsMade = 0;
  c->closed = 0;
  c->flags = 0;
  c->ready = 0;
  c->errorCode = 0;
  a->authenticationAttempts = 0;
  LogPrintf("SIPGetProxyConnection: [SUCCESS] SIP: %08X, %d, HOST: %s:%d, LISTENER: %s:%d", Id(a),
            static_cast<int>(c->proxySocket.get()), proxyText.c_str(), port, c->listenerAddress, c->listenerPort);
  InterlockedExchange(&c->listenerDone, 0);
  InterlockedExchange(&c->closeDue, 0);
  InterlockedExchange(&c->listening, 1);
  AccountBox* box = new AccountBox{account};
  HANDLE thread = CreateThread(nullptr, 0, ListenerThread, box, 0, nullptr);
  if (!thread) {
    delete box;
    InterlockedExchange(&c->listening, 0);
    c->proxySocket.reset();
    c->listenerWake.reset();
    c->stopEvent.reset();
    SIPReplaceKeepAliveWake(c, nullptr);
    c->closed = 1;
    WSACleanup();
    return false;
  }
  c->listenerThread.reset(thread);
  RememberAccount(account);
  return true;
}

// Closes the account's connection: the listener and keep-alive threads are
// told to end and awaited (at most the time given each), then what they
// left is let go (CloseConnection, which the listener runs itself as it
// leaves).
void DropConnection(const SIPTransactionHolder& account, DWORD joinMilliseconds = 5000) {
  SIPConnectionBlock* c = &account->connection;
  InterlockedExchange(&c->stopping, 1);
  if (c->stopEvent) SetEvent(c->stopEvent.get());
  WakeListener(c);
  JoinPumping(&c->listenerThread, joinMilliseconds);
  JoinPumping(&c->keepAliveThread, joinMilliseconds);
  CloseConnection(account);
  c->stopEvent.reset();
  SIPReplaceKeepAliveWake(c, nullptr);
}

// How long a client transaction of the account waits for its final answer
// before it ends by itself (Timer F), and a second more.
DWORD ClientTransactionTimeout(const SIPTransactionHolder& account) {
  int base = SIPGetProfile(account.Get())->baseTimeout;
  return static_cast<DWORD>(base > 0 ? base : 64) * 500 + 1000;
}

// The accounts whose connection is open or being opened: the program's end
// ends them all (SIPEndAllAccounts).
struct OpenAccountList {
  CRITICAL_SECTION lock;
  std::vector<SIPTransactionHolder> accounts;
  OpenAccountList() { InitializeCriticalSection(&lock); }
};
OpenAccountList& OpenAccounts() {
  static OpenAccountList* list = new OpenAccountList();  // lives for the process
  return *list;
}

void RememberAccount(const SIPTransactionHolder& account) {
  OpenAccountList& list = OpenAccounts();
  SectionLock lock(&list.lock);
  for (const SIPTransactionHolder& a : list.accounts) {
    if (a.Get() == account.Get()) return;
  }
  list.accounts.push_back(account);
}

void ForgetAccount(const SIPTransactionHolder& account) {
  OpenAccountList& list = OpenAccounts();
  SectionLock lock(&list.lock);
  for (size_t i = 0; i < list.accounts.size(); ++i) {
    if (list.accounts[i].Get() != account.Get()) continue;
    list.accounts.erase(list.accounts.begin() + static_cast<long>(i));
    return;
  }
}

// Lets go of what the connection held: its calls and subscriptions, its
// REGISTER transaction, the socket; the flags end with the remote side's
// disconnection told (registered ends silently unless the un-REGISTER was
// answered before). The keep-alive thread is told to end. Once per
// connection: the listener runs it as it leaves, a stop that could not wait
// for the listener runs it instead.
void CloseConnection(const SIPTransactionHolder& account) {
  SIPConnectionBlock* c = &account->connection;
  if (InterlockedExchange(&c->closed, 1)) return;
  InterlockedExchange(&c->stopping, 1);
  if (c->stopEvent) SetEvent(c->stopEvent.get());
  WakeListener(c);
  SIPForgetCalls(account);
  SIPForgetSubscriptions(account);
  SIPPopAccountTransactions(account);
  SIPPopTransaction(account);
  c->proxySocket.reset();
  c->listenerWake.reset();
  c->ready = 0;
  ClearConnectionFlags(account, nullptr);
  WSACleanup();
  LogPrintf("SIPCloseConnection: SIP: %08X - the connection is closed", Id(account.Get()));
  if (!c->connecting) ForgetAccount(account);
}

// Whether an ending account may close its connection: the registration
// has ended (answered, refused or timed out) and no BYE, CANCEL or
// cancelled INVITE of its calls still waits for its answer; or the time a
// client transaction may take has passed since those requests were made.
bool DropDone(const SIPTransactionHolder& account) {
  SIPConnectionBlock* c = &account->connection;
  if (GetTickCount64() - c->dropTick >= ClientTransactionTimeout(account)) return true;
  if (c->unregisterDue) return false;
  bool unregistered = !(c->flags & kSIPConnectionRegistered) || c->errorCode != 0 ||
                      (account->endCode & ~kSIPEndReported) == kSIPEndExpired;
  return unregistered && !SIPHasPendingClientTransaction(account, kSIPKindByeClient) &&
         !SIPHasPendingClientTransaction(account, kSIPKindCancelClient) &&
         !SIPHasPendingClientTransaction(account, kSIPKindInviteClient);
}

bool ListenerRuns(SIPConnectionBlock* c) {
  return c->listenerThread && WaitForSingleObject(c->listenerThread.get(), 0) == WAIT_TIMEOUT;
}

// Begins the end of an account whose listener runs: its calls end (BYE,
// CANCEL, 480) and, when it is registered, its un-REGISTER is asked of the
// listener (TakeOverUnregister sends it when the listener does not). False
// when the end had begun already.
bool StartEnding(const SIPTransactionHolder& account) {
  SIPConnectionBlock* c = &account->connection;
  if (InterlockedExchange(&c->dropping, 1)) return false;
  int calls = SIPEndCallsOf(account);
  bool registered = (c->flags & kSIPConnectionRegistered) != 0;
  if (registered) {
    c->errorCode = 0;
    InterlockedExchange(&c->unregisterDue, 1);
  } else {
    SIPSetTransactionEnd(kSIPEndFinalized, account, false);
  }
  // Only now may the listener close the connection: every BYE and CANCEL
  // of the calls is listed for it to wait for.
  c->dropTick = GetTickCount64();
  InterlockedExchange(&c->dropRequestsMade, 1);
  WakeListener(c);
  LogPrintf("SIPDropAccount: SIP: %08X, %d calls ended%s", Id(account.Get()), calls,
            registered ? ", un-REGISTER" : "");
  return true;
}

// The un-REGISTER the listener has not taken yet (it is busy, perhaps
// waiting for the very thread that ends the account) goes out from here.
void TakeOverUnregister(const SIPTransactionHolder& account) {
  SIPConnectionBlock* c = &account->connection;
  if (InterlockedCompareExchange(&c->unregisterDue, 0, 1) != 1) return;
  LogPrintf("SIPDropAccount: SIP: %08X - the listener is busy: un-REGISTER sent from here", Id(account.Get()));
  if (!SIPSendUnREGISTER(account)) c->errorCode = 503;
}

// Serves this thread's messages (the transaction timers fire through them,
// the page hears its events) until done() or the time is up (false then).
// Once the program's end is met the wait goes on for a short while at most.
bool WaitServingMessages(DWORD milliseconds, const std::function<bool()>& done) {
  ULONGLONG end = GetTickCount64() + milliseconds;
  bool ending = false;
  while (!done()) {
    ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    if (!DispatchQueuedMessages() && !ending) {
      ending = true;
      end = std::min<ULONGLONG>(end, now + kEndingWaitMilliseconds);
    }
    Sleep(5);
  }
  return true;
}

// Whether the host took the account: waits until the first REGISTER is
// granted (true) or refused, ends without answer, the listener ended or
// the account is being stopped (false). A REGISTER that runs is waited for
// however long its flow takes (a slow registrar, a challenge answered):
// its own timers end it. Only a time without any REGISTER running (none
// sent, or none sent again after an answer) as long as a client
// transaction may take (and the probe's wait, with the probe) ends the
// wait.
bool RegisteredOnHost(const SIPTransactionHolder& account) {
  SIPConnectionBlock* c = &account->connection;
  const DWORD idle =
      ClientTransactionTimeout(account) + ((account->profile.options & 4) ? kProbeWaitMilliseconds : 0);
  ULONGLONG running = GetTickCount64();
  while (!c->ready && !c->errorCode && !c->connectCancel && c->listening && !(account->endCode & ~0x80000000)) {
    const ULONGLONG now = GetTickCount64();
    if (account->kind == kSIPKindRegisterClient && SIPIsBeforeFinalResponse(account)) running = now;
    if (now - running >= idle) break;
    Sleep(10);
  }
  return c->ready != 0;
}

// Tries the account's proxy hosts in turn until one registers it. Every
// host, the last one included, is waited for: one that does not take the
// account has its connection closed (its listener ends) before the next is
// tried. When none took it, the page hears the connection's error and the
// account's end (SIPNotifyConnectionEnd).
void ConnectToHosts(const SIPTransactionHolder& account) {
  SIPConnectionBlock* c = &account->connection;
  std::vector<std::pair<std::string, int>> hosts = ProxyHostsOf(account.Get());
  for (size_t i = 0; i < hosts.size() && !c->connectCancel; ++i) {
    // Each host on a fresh REGISTER transaction. A stop that came as it
    // was made (the end it recorded now cleared) opens no host: the end
    // is recorded again.
    SIPResetTransaction(account, kSIPKindRegisterClient);
    if (c->connectCancel) {
      SIPSetTransactionEnd(kSIPEndFinalized, account, false);
      break;
    }
    const bool opened = StartAccountOn(account, hosts[i].first, hosts[i].second);
    InterlockedExchange(&c->openFailed, opened ? 0 : 1);
    if (opened) {
      if (RegisteredOnHost(account)) break;
      SIPSignalToClose(account);
      DropConnection(account);
    } else {
      if (SIPIsTransactionOpen(account)) InterlockedExchange(&account->endCode, kSIPEndRefused);
      c->errorCode = 503;
      SIPTraceRecord("SIP:Message", "Code: " + std::to_string(c->errorCode), std::string(), 503, "",
                     "Label=\"Network Connection Failure\", Direction=\"OUT\"", hosts[i].first.c_str(),
                     hosts[i].second, account);
    }
    LogPrintf("thSIPGetProxyConnection: [RETRY] SIP: %08X, HOST: %s:%d failed to connect. Retrying to "
              "(possible) next host...",
              Id(account.Get()), Dotted(c->proxyAddress).c_str(), c->proxyPort);
  }
  if (c->connectCancel) return;  // stopped by the page: no error
  if (c->ready) return;  // logged "[OK]" by the registration
  // No host took the account: the page hears the error and its end.
  LogPrintf("SIPConnectAccount: [FAILED] SIP: %08X, every host failed", Id(account.Get()));
  if (SIPSetTransactionEnd(kSIPEndRefused, account, false)) c->errorCode = 901;
  SIPNotifyConnectionEnd(account);
}

DWORD WINAPI ConnectThread(void* parameter) {
  std::unique_ptr<AccountBox> box(static_cast<AccountBox*>(parameter));
  const SIPTransactionHolder& account = box->account;
  ConnectToHosts(account);
  InterlockedExchange(&account->connection.connecting, 0);
  if (account->connection.closed) ForgetAccount(account);
  return 0;
}

// A listener that has ended by itself (its account closed the connection)
// is joined with the keep-alive thread, which ends with it. True when no
// listener runs for the account then.
bool ReapEndedListener(SIPConnectionBlock* c) {
  if (!c->listenerThread) return true;
  if (ListenerRuns(c)) {
    // A listener that has closed its connection is only returning.
    if (!c->listenerDone) return false;
    WaitForSingleObject(c->listenerThread.get(), 5000);
  }
  c->listenerThread.reset();
  JoinPumping(&c->keepAliveThread, 5000);
  c->stopEvent.reset();
  SIPReplaceKeepAliveWake(c, nullptr);
  return true;
}

// Whether the thread runs; its handle goes once it has ended.
bool ConnectThreadRuns(SIPConnectionBlock* c) {
  if (!c->connectThread) return false;
  if (WaitForSingleObject(c->connectThread.get(), 0) != WAIT_OBJECT_0) return true;
  c->connectThread.reset();
  return false;
}

// Ends the accounts: a connection still being opened tries no further host
// and is awaited, every listener that runs ends its account (calls, then
// the un-REGISTER); the thread's messages are served until the listeners
// closed their connections or the time given is up; last every connection
// left is closed without waiting more.
void EndAccounts(const std::vector<SIPTransactionHolder>& accounts, DWORD waitMilliseconds) {
  const ULONGLONG until = GetTickCount64() + waitMilliseconds;
  auto left = [&]() -> DWORD {
    ULONGLONG now = GetTickCount64();
    return now >= until ? 0 : static_cast<DWORD>(until - now);
  };
  for (const SIPTransactionHolder& account : accounts) {
    InterlockedExchange(&account->connection.connectCancel, 1);
  }
  for (const SIPTransactionHolder& account : accounts) {
    JoinPumping(&account->connection.connectThread, std::max<DWORD>(left(), 1000));
  }
  std::vector<SIPTransactionHolder> ending;
  for (const SIPTransactionHolder& account : accounts) {
    if (!ListenerRuns(&account->connection)) continue;
    StartEnding(account);
    ending.push_back(account);
  }
  // The listener takes the un-REGISTER at once unless it is busy.
  WaitServingMessages(std::min<DWORD>(left(), 300), [&] {
    for (const SIPTransactionHolder& a : ending) {
      if (a->connection.unregisterDue == 1 && ListenerRuns(&a->connection)) return false;
    }
    return true;
  });
  for (const SIPTransactionHolder& account : ending) TakeOverUnregister(account);
  WaitServingMessages(left(), [&] {
    for (const SIPTransactionHolder& a : ending) {
      if (ListenerRuns(&a->connection)) return false;
    }
    return true;
  });
  for (const SIPTransactionHolder& account : accounts) {
    if (account->connection.listenerThread) DropConnection(account, std::max<DWORD>(left(), 500));
    ForgetAccount(account);
    LogPrintf("SIPStopAccount: SIP: %08X", Id(account.Get()));
  }
}

// Serialises the threads that end accounts and wait for them (a page's
// stop, the program's end on the exit thread and at the session's end on
// the main thread): one waits for the other serving its messages, at most
// the time given.
CRITICAL_SECTION* EndingLock() {
  static CriticalSection* lock = new CriticalSection;
  return lock->get();
}

// One thread's turn to end accounts, taken within the time given (Held()
// says whether it was) and left when the turn goes.
class EndingTurn {
 public:
  explicit EndingTurn(DWORD milliseconds)
      : held_(TryEnterSection(EndingLock()) ||
              WaitServingMessages(milliseconds, [] { return TryEnterSection(EndingLock()); })) {}
  ~EndingTurn() {
    if (held_) LeaveSection(EndingLock());
  }
  EndingTurn(const EndingTurn&) = delete;
  EndingTurn& operator=(const EndingTurn&) = delete;
  bool Held() const { return held_; }

 private:
  bool held_;
};

}  // namespace

bool SIPStartAccount(const SIPTransactionHolder& account) {
  if (!IsSIPTransactionValid(account)) return false;
  if (!ReapEndedListener(&account->connection)) return true;
  // A stop of an earlier connection does not hold this one back.
  if (!ConnectThreadRuns(&account->connection)) InterlockedExchange(&account->connection.connectCancel, 0);
  std::vector<std::pair<std::string, int>> hosts = ProxyHostsOf(account.Get());
  return StartAccountOn(account, hosts.front().first, hosts.front().second);
}

namespace {

// SIPUpdateConnection; checkAside: a STUN check still due runs on a thread
// of its own rather than on the caller's.
int UpdateConnection(const SIPTransactionHolder& account, bool checkAside) {
  if (!IsSIPTransactionValid(account)) return 0;
  SIPTransaction* a = account.Get();
  SIPConnectionBlock* c = &a->connection;
  // Only an account, connected, with no end recorded and no REGISTER
  // waiting for its answer.
  if ((a->base.IsSet() && SIPTransactionIsAlive(a->base.Get())) || !c->ready ||
      (a->endCode & ~kSIPEndReported) || !SIPIsListenerRunning(account)) {
    return 0;
  }
  int state = SIPGetTransactionState(account);
  if (state == kSIPStateTrying || state == kSIPStateProceeding) return 0;
  sockaddr_in proxy = {};
  proxy.sin_family = AF_INET;
  proxy.sin_addr.s_addr = c->proxyAddress;
  proxy.sin_port = htons(static_cast<u_short>(c->proxyPort));
  if (checkAside) {
    CheckNatTypeAside(account);
  } else {
    CheckNatType(a);
  }
  std::string address;
  sockaddr_in bound = {};
  int size = sizeof(bound);
  if (!ListenerAddressToward(proxy, &address) ||
      getsockname(c->proxySocket.get(), reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
    return 0;
  }
  int port = ntohs(bound.sin_port);
  // The same address: nothing to move, nothing sent.
  if (address == c->listenerAddress && port == c->listenerPort) return 0;
  LogPrintf("SIPUpdateConnection: Last( %s:%d ), New( %s:%d )", c->listenerAddress,
            c->listenerPort, address.c_str(), port);
  SIPCopyField(c->listenerAddress, address);
  c->listenerPort = port;
  SIPCopyField(a->profile.contactIP, address);
  a->profile.contactPort = port;
  // The REGISTER from the new address.
  return SIPRequestReRegister(account);
}

}  // namespace

int SIPUpdateConnection(const SIPTransactionHolder& account) { return UpdateConnection(account, false); }

int SIPSignalToClose(const SIPTransactionHolder& record) {
  if (!record.IsSet()) return 0;
  SIPConnectionBlock* c = &record->connection;
  LogPrintf("SIPSignalToClose: SIP: %08X, %s:%d", Id(record.Get()), c->proxyHost, c->proxyPort);
  if (!c->listening) return SIPClearRTPListener(record);
  // The listener closes the socket and ends (woken when it waits).
  InterlockedExchange(&c->closeDue, 1);
  WakeListener(c);
  return 1;
}

bool SIPIsListenerRunning(const SIPTransactionHolder& account) {
  SIPConnectionBlock* c = &account->connection;
  // Running until it has told the page that it ended (the page may start
  // the account again from those events' answers).
  return c->listenerThread && !c->listenerDone &&
         WaitForSingleObject(c->listenerThread.get(), 0) != WAIT_OBJECT_0;
}

int SIPNotifyConnectionEnd(const SIPTransactionHolder& account) {
  if (!account.IsSet()) return 0;
  SIPConnectionBlock* c = &account->connection;
  c->ready = 0;
  if (c->connecting) {
    // From the connect thread: no host took the account. The page hears
    // the connection's error even though the account is not connected.
    // When the last host's connection could not even be opened (503), no
    // request failed: the account keeps its last error. Its end (Refused,
    // recorded by the connect thread) follows either way.
    const int code = c->errorCode;
    const bool openFailed = c->openFailed != 0;
    if (code > 0) {
      if (!openFailed) account->lastError = code;
      JSARRAY arguments;
      JSArrayInsertULong(&arguments, static_cast<ULONG>(code), kListAppend);
      SIPInvokeEventWithArguments(account, "!VYNOnSIPError", 0, kSIPEventConnection, &arguments);
    }
  } else {
    ClearConnectionFlags(account, "!VYNOnSIPUnRegister");
  }
  SIPSetTransactionEnd(kSIPEndFinalized, account, false);
  // Named: an account whose socket never opened has sent no REGISTER.
  VYNInvokeSIPDestroyTransactionEvent(account, "VYNOnSIPRegister", true, kSIPEventConnection);
  return 1;
}

int SIPConnectAccount(const SIPTransactionHolder& account) {
  if (!IsSIPTransactionValid(account)) return 0;
  SIPConnectionBlock* c = &account->connection;
  if (c->listenerThread) {
    if (!ReapEndedListener(c)) return -1;
    // A listener that has ended (its socket failed, or its account ended):
    // the account starts again on a fresh REGISTER transaction.
    SIPResetTransaction(account, kSIPKindRegisterClient);
  }
  if (ConnectThreadRuns(c)) return -1;
  InterlockedExchange(&c->connectCancel, 0);
  InterlockedExchange(&c->connecting, 1);
  RememberAccount(account);
  AccountBox* box = new AccountBox{account};
  HANDLE thread = CreateThread(nullptr, 0, ConnectThread, box, 0, nullptr);
  if (!thread) {
    delete box;
    InterlockedExchange(&c->connecting, 0);
    if (c->closed) ForgetAccount(account);
    return 0;
  }
  c->connectThread.reset(thread);
  return 1;
}

bool SIPProxyResolves(const SIPTransactionHolder& account) {
  if (!IsSIPTransactionValid(account)) return false;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  bool found = false;
  for (const auto& host : ProxyHostsOf(account.Get())) {
    if ((found = SIPResolveHost(host.first.c_str()) != 0)) break;
  }
  WSACleanup();
  if (!found) LogPrintf("SIPPrepareDNSSRV: [FAILED] SIP: %08X, no proxy host resolves", Id(account.Get()));
  return found;
}

int SIPDropAccount(const SIPTransactionHolder& account) {
  if (!IsSIPTransactionValid(account)) return 0;
  SIPConnectionBlock* c = &account->connection;
  if (c->dropping && ListenerRuns(c)) return -1;
  // A connection being opened tries no further host; the host it tries
  // has its connection closed unless it took the account meanwhile, and
  // the drop has done its work either way. (A connect thread that already
  // failed, its error known, is only telling the page: nothing is left to
  // drop.) The stop is marked before the end is recorded: a connect thread
  // that made its next host's transaction afresh (clearing the end) sees
  // it before that host is opened, and its listener before it sends; the
  // end is recorded again once the thread has ended.
  const bool connecting = ConnectThreadRuns(c) && c->errorCode == 0;
  InterlockedExchange(&c->connectCancel, 1);
  if (connecting) {
    LogPrintf("thSIPDropProxyConnection: [ENTER] [CONNECTING] SIP: %08X, %d, HOST: %s:%d", Id(account.Get()),
              static_cast<int>(c->proxySocket.get()), Dotted(c->proxyAddress).c_str(), c->proxyPort);
    if (!c->ready) SIPSetTransactionEnd(kSIPEndFinalized, account, false);
  }
  JoinPumping(&c->connectThread, 10000);
  if (connecting && !c->ready) SIPSetTransactionEnd(kSIPEndFinalized, account, false);
  if (!ListenerRuns(c)) {
    LogPrintf("thSIPDropProxyConnection: [LEAVE] SIP: %08X", Id(account.Get()));
    return connecting ? 1 : 0;
  }
  if (c->flags & kSIPConnectionRegistered) {
    LogPrintf("thSIPDropProxyConnection: [ENTER] [CONNECTED] SIP: %08X, %d, HOST: %s:%d", Id(account.Get()),
              static_cast<int>(c->proxySocket.get()), Dotted(c->proxyAddress).c_str(), c->proxyPort);
  }
  if (!StartEnding(account)) return -1;
  WaitServingMessages(300, [&] { return c->unregisterDue != 1 || !ListenerRuns(c); });
  TakeOverUnregister(account);
  LogPrintf("thSIPDropProxyConnection: [LEAVE] SIP: %08X", Id(account.Get()));
  return 1;
}

void SIPStopAccount(const SIPTransactionHolder& account, DWORD waitMilliseconds) {
  if (!account.IsSet()) return;
  const DWORD wait = std::min(waitMilliseconds, ClientTransactionTimeout(account));
  EndingTurn turn(wait);
  if (!turn.Held()) {
    LogPrintf("SIPStopAccount: SIP: %08X - another end runs", Id(account.Get()));
    return;
  }
  EndAccounts({account}, wait);
}

void SIPEndAllAccounts(DWORD waitMilliseconds) {
  EndingTurn turn(waitMilliseconds);
  if (!turn.Held()) {
    LogPrintf("SIPEndAllAccounts: another end runs");
    return;
  }
  // The accounts open once the turn is taken (an end that ran meanwhile
  // may have let some go, and others may have been opened).
  std::vector<SIPTransactionHolder> accounts;
  {
    OpenAccountList& list = OpenAccounts();
    SectionLock lock(&list.lock);
    accounts = list.accounts;
  }
  LogPrintf("SIPEndAllAccounts: %d accounts end", static_cast<int>(accounts.size()));
  if (accounts.empty()) return;
  EndAccounts(accounts, waitMilliseconds);
  // A STUN check aside holds a share of its account: it is given the time
  // of a thread's join to end, so no account record goes after the end
  // from that thread.
  const bool checksEnded = WaitServingMessages(1000, [&] {
    for (const SIPTransactionHolder& a : accounts) {
      if (a->connection.natCheckRunning) return false;
    }
    return true;
  });
  if (!checksEnded) LogPrintf("SIPEndAllAccounts: [TIMEOUT] a STUN check has not ended within 1000 ms");
}
