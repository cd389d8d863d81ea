#include "sip/sip_send.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/process_log.h"
#include "runtime/system_helpers.h"
#include "runtime/text.h"
#include "sip/sip_text.h"
#include "sip/sip_trace.h"
#include "sip/sip_transaction.h"

namespace {

unsigned Id(const SIPTransaction* record) {
  return record ? static_cast<unsigned>(record->instanceNumber) : 0u;
}

std::string HostPortOf(const SIPURI* uri) {
  std::string out;
  SIPURIHostPort(uri, &out);
  return out;
}

// The destination text of a request by the account's outbound settings and
// the route set (loose routing sends to the first hop).
std::string RequestDestination(SIPTransaction* record) {
  const SIPMessageFields& f = record->fields;
  if (!SIPEqualsNoCase(f.version, "SIP/2.0")) return std::string();
  SIPProfile* profile = SIPGetProfile(record);
  SIPConnectionBlock* connection = SIPGetConnectionInfo(record);
  bool noRoutes = SIPCountRoutes(f.routes) == 0;
  if (profile->outbound == 2) {
    std::string proxy = connection->proxyHost;
    if (!proxy.empty() && connection->proxyPort) proxy += ":" + std::to_string(connection->proxyPort);
    return proxy;
  }
  if (profile->outbound == 1 && SIPEqualsNoCase(f.method, "CANCEL")) {
    return HostPortOf(&f.requestURI);
  }
  if (profile->outbound == 1 && (profile->routeOptions & 1) &&
      (SIPEqualsNoCase(f.method, "INVITE") || SIPEqualsNoCase(f.method, "ACK") ||
       SIPEqualsNoCase(f.method, "BYE"))) {
    return noRoutes ? HostPortOf(&f.requestURI) : std::string(connection->proxyHost);
  }
  if (noRoutes) return HostPortOf(&f.requestURI);
  if (f.routes[0].uri.lr) return HostPortOf(&f.routes[0].uri);
  return HostPortOf(&f.requestURI);
}

// The destination of an answer: the top Via's received address and rport
// (RFC 3261 section 18.2.2 with RFC 3581).
std::string ResponseDestination(const SIPTransaction* record) {
  const SIPViaEntry& via = record->fields.vias[0];
  if (!via.sentBy[0]) return std::string();
  std::string sentBy = via.sentBy.c_str();
  if (!via.received[0]) return sentBy;
  if (via.rport > 0) return std::string(via.received) + ":" + std::to_string(via.rport);
  size_t colon = sentBy.find(':');
  return std::string(via.received) + (colon == std::string::npos ? ":5060" : sentBy.substr(colon));
}

std::string DottedAddress(uint32_t address) {
  in_addr a;
  a.s_addr = address;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&a.s_addr);
  char text[20];
  snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

int SendWithNetwork(const SIPTransactionHolder& record, const char* text) {
  // Retransmissions of the transaction layer: the timer's record keeps the
  // text in its retransmission buffer; send exactly that text.
  (void)text;
  return SendSIPMessage(record, kSIPSendRetransmission) ? 1 : -1;
}

}  // namespace

uint32_t SIPDestinationCache::Find(const std::string& host) {
  uint32_t address = 0;
  AcquireSRWLockShared(&lock_);
  for (const auto& entry : entries_) {
    if (SIPEqualsNoCase(entry.first.c_str(), host.c_str())) {
      address = entry.second;
      break;
    }
  }
  ReleaseSRWLockShared(&lock_);
  return address;
}

void SIPDestinationCache::Store(const std::string& host, uint32_t address) {
  AcquireSRWLockExclusive(&lock_);
  auto same = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
    return SIPEqualsNoCase(entry.first.c_str(), host.c_str());
  });
  if (same != entries_.end()) {
    *same = {host, address};
  } else {
    entries_.emplace_back(host, address);
  }
  ReleaseSRWLockExclusive(&lock_);
}

void SIPStoreDestination(SIPTransaction* record, const char* host, uint32_t address) {
  if (!record || !host || !*host || !address) return;
  record->destinationCache.Store(host, address);
}

uint32_t SIPResolveHost(const char* host) {
  if (!host || !*host) return 0;
  std::string name = SIPTrimmed(host);
  unsigned long dotted = inet_addr(name.c_str());
  if (dotted != INADDR_NONE) return dotted;
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return 0;
  uint32_t address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return address;
}

std::string SIPFillPlaceholders(const char* text, SIPTransaction* record) {
  std::string out = text ? text : "";
  if (out.find('%') == std::string::npos) return out;
  SIPConnectionBlock* connection = SIPGetConnectionInfo(record);
  SIPProfile* profile = SIPGetProfile(record);
  ReplaceAll(&out, "%listener_ip%", connection->listenerAddress);
  ReplaceAll(&out, "%listener_port%", std::to_string(connection->listenerPort));
  ReplaceAll(&out, "%contact_ip%", profile->contactIP);
  ReplaceAll(&out, "%contact_port%", std::to_string(profile->contactPort));
  return out;
}

int SIPGetDestination(const SIPTransactionHolder& holder, uint32_t* address, int* port) {
  SIPTransaction* record = holder.Get();
  if (!record) return 0;
  std::string text = SIPIsRequestRole(record) ? RequestDestination(record)
                                              : ResponseDestination(record);
  if (text.empty()) return 0;
  std::string host = SIPStripToHost(text.c_str());
  int destinationPort = SIPGetConnectionInfo(record)->proxyPort;
  if (destinationPort <= 0) destinationPort = 5060;
  size_t colon = host.find(':');
  if (colon != std::string::npos) {
    destinationPort = SIPToInt(host.substr(colon + 1), destinationPort);
    host.resize(colon);
  }
  if (SIPIsClientTransaction(holder) == 1 && !record->requestKey.IsSet()) SIPKeepRequest(holder, holder);
  // The last-sent copy (what an ACK of the record is built from), of every
  // message sent. A resend goes where its first copy went and copies
  // nothing (SendSIPMessage does not ask for its destination).
  record->lastSent = SIPNewBasedTransaction(holder);
  *port = destinationPort;
  // The record's own cache, then its account's (the domain's entry names
  // the proxy the account connected to), then the resolver.
  uint32_t found = record->destinationCache.Find(host);
  SIPTransaction* account = SIPGetRootTransaction(holder).Get();
  if (!found && account && account != record) found = account->destinationCache.Find(host);
  if (found) {
    LogPrintf("SIPGetDestination: [CACHED] SIP: %08X, \"%s\" to %s", Id(record), host.c_str(),
              DottedAddress(found).c_str());
  } else {
    found = SIPResolveHost(host.c_str());
    if (found) SIPStoreDestination(record, host.c_str(), found);
  }
  LogPrintf("SIPGetDestination: SIP: %08X, Outbound=%X, Destination=\"%s\" %s:%d", Id(record),
            SIPGetProfile(record)->outbound, host.c_str(), DottedAddress(found).c_str(),
            destinationPort);
  char outbound[16];
  snprintf(outbound, sizeof(outbound), "%X", static_cast<unsigned>(SIPGetProfile(record)->outbound));
  SIPTraceRecord("SIP:GetDestination",
                 std::string("Outbound=") + outbound + ", Destination=\"" + host + "\"", std::string(),
                 0, "", kSIPTraceOut, DottedAddress(found).c_str(), destinationPort, holder);
  *address = found;
  return found ? 1 : 0;
}

namespace {

// Puts a text on the wire for the record: the placeholders filled in, one
// datagram on the account's socket (none with TestOptions bit 2, which
// counts as sent), the record's last-sent text kept, the log line and the
// trace record written and the thread's last error set (0, or 302 when the
// socket is gone, 2 after another failure).
bool SendToDestination(const SIPTransactionHolder& holder, const std::string& text, uint32_t address,
                       int port) {
  SIPTransaction* record = holder.Get();
  std::string wire = SIPFillPlaceholders(text.c_str(), record);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(port));
  to.sin_addr.s_addr = address;
  SIPConnectionBlock* connection = SIPGetConnectionInfo(record);
  int error = 0;
  if (!(SIPGetProfile(record)->testOptions & 2)) {
    int sent = sendto(connection->proxySocket.get(), wire.data(), static_cast<int>(wire.size()), 0,
                      reinterpret_cast<sockaddr*>(&to), sizeof(to));
    if (sent != static_cast<int>(wire.size())) error = WSAGetLastError();
    if (sent < 0 && error == 0) error = WSAENOTSOCK;
  }
  record->lastSentText.Assign(wire.c_str());
  const char* word = SIPIsResponseText(wire.c_str()) ? "Response" : "Request";
  std::string where = DottedAddress(address) + ":" + std::to_string(port);
  SIPTraceRecord("SIP:Message", wire, std::string(), static_cast<unsigned>(error),
                 error ? "Error Sending VYNSIP Message" : "", kSIPTraceOut,
                 DottedAddress(address).c_str(), port, holder);
  if (error) {
    int code = IsSocketDisconnectError(error) ? 302 : 2;
    LogPrintf("Error %d Sending SIP: %08X %s (%d Bytes) to %s", error, Id(record), word,
              static_cast<int>(wire.size()), where.c_str());
    SetLastError(static_cast<DWORD>(code));
    return false;
  }
  LogPrintf("Sending SIP: %08X %s (%d Bytes) to %s", Id(record), word,
            static_cast<int>(wire.size()), where.c_str());
  SetLastError(0);
  return true;
}

}  // namespace

bool SendSIPMessage(const SIPTransactionHolder& holder, int flags) {
  SIPTransaction* record = holder.Get();
  if (!record) {
    LogPrintf("SendSIPMessage: Invalid SIP Handle");
    return false;
  }
  const bool retransmission = (flags & kSIPSendRetransmission) != 0;
  // Who keeps the copy that the retransmission timers resend.
  SIPTransactionHolder keeper;
  if (retransmission) {
    keeper = holder;
  } else if (SIPIsRequestRole(record)) {
    keeper = SIPGetTransactionMethod(record) == kSIPMethodACK ? record->base : holder;
  } else {
    keeper = record->base;
  }
  std::string text;
  uint32_t address = 0;
  int port = 0;
  {
    // The copy to resend and where it went are written together under the
    // list lock (below), and read so.
    SIPTransactionListLock lock;
    text = retransmission ? record->retransmitBuffer.Text() : record->outgoingMessage.Text();
    // A resend goes where the first copy went: by now the record may hold
    // another message than the one it resends (the provisional answer to
    // its request, whose top Via names this side).
    if (retransmission && record->resendPort > 0) {
      address = record->resendAddress;
      port = record->resendPort;
    }
  }
  text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
  if (port <= 0 && !SIPGetDestination(holder, &address, &port)) {
    LogPrintf("Error Resolving Destination VYNSIP[ %08X ]", Id(record));
    SIPTraceRecord("SIP:Message", text, std::string(), 2, "Error Resolving Destination", kSIPTraceOut,
                   DottedAddress(address).c_str(), port, holder);
    SIPRaiseTransactionError(holder, 484);
    SetLastError(static_cast<DWORD>(-1));
    return false;
  }
  if (keeper.IsSet() && !retransmission) {
    SIPTransactionListLock lock;
    keeper->retransmitBuffer.Assign(text.c_str());
    keeper->resendAddress = address;
    keeper->resendPort = port;
  }
  // The request as sent, for a resend with credentials (by its own start
  // line: an ACK is sent on the record of its INVITE).
  if (!retransmission && SIPIsRequestRole(record) && text.compare(0, 4, "ACK ") != 0 &&
      text.compare(0, 7, "CANCEL ") != 0) {
    record->requestText.Assign(text.c_str());
  }
  return SendToDestination(holder, text, address, port);
}

bool SIPSendTextTo(const SIPTransactionHolder& holder, const std::string& text, const sockaddr_in& to) {
  SIPTransaction* record = holder.Get();
  if (!record) {
    LogPrintf("SendSIPMessage: Invalid SIP Handle");
    return false;
  }
  {
    SIPTransactionListLock lock;
    record->resendAddress = to.sin_addr.s_addr;
    record->resendPort = ntohs(to.sin_port);
  }
  return SendToDestination(holder, text, to.sin_addr.s_addr, ntohs(to.sin_port));
}

void SIPInstallNetworkSender() { SIPSetMessageSender(SendWithNetwork); }
