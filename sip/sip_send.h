// Putting a built message on the wire: the destination of a record's
// message (outbound settings, route set, Request-URI, or the top Via of an
// answer), the address placeholders filled in, one UDP datagram over the
// account's proxy socket, the copies kept for retransmission and for the
// ACK builder.
//
// Threads: any (page threads, the listener, keep-alive and timer threads).
// No lock of its own: the account's socket is shared and WinSock serialises
// sends; callers serialise work on one record.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "sip/sip_session.h"

// SendSIPMessage flags.
constexpr int kSIPSendRetransmission = 1;  // send the retransmission buffer

// Sends the record's outgoing message (or, with kSIPSendRetransmission, its
// retransmission buffer). True when the datagram went out (or the profile's
// TestOptions bit 2 suppressed it). The thread's last error is 0 on success,
// 302 when the socket is gone, 2 after another send failure and -1 when no
// destination was found (the error event 484 is raised then).
bool SendSIPMessage(const SIPTransactionHolder& record, int flags);

// Sends a text that is ready (an answer its caller built and kept as the
// record's retransmission copy) to the address given, as SendSIPMessage
// sends: TestOptions bit 2, the record's last-sent text, the log line, the
// trace record and the thread's last error alike. Resends of the record go
// to that address too.
bool SIPSendTextTo(const SIPTransactionHolder& record, const std::string& text, const sockaddr_in& to);

// The destination of the record's message: 1 with the IPv4 address
// (network order) and port, 0 when none could be chosen or resolved.
// Also keeps the request snapshot (client transactions) and the last-sent
// snapshot that later builders use.
int SIPGetDestination(const SIPTransactionHolder& record, uint32_t* address, int* port);

// The text with "%listener_ip%", "%listener_port%", "%contact_ip%" and
// "%contact_port%" replaced by the account's values.
std::string SIPFillPlaceholders(const char* text, SIPTransaction* record);

// Keeps the address (network order) under the host text in the record's
// destination cache, replacing an entry of the same host (any case): the
// record's messages to that host go to the address from then on, and so do
// those of the records based on it when the record is their account.
void SIPStoreDestination(SIPTransaction* record, const char* host, uint32_t address);

// The IPv4 address (network order) of a dotted address or host name; 0 when
// it cannot be resolved.
uint32_t SIPResolveHost(const char* host);

// Installs SendSIPMessage's retransmission path as the transaction layer's
// sender (SIPSetMessageSender). Called once by start-up before the first
// account starts; tests call it themselves.
void SIPInstallNetworkSender();
