// The account's connection to its proxy: the UDP socket, the listener
// thread (the only reader of the socket; every received request and
// response is handled on it), registration with digest challenges answered,
// re-registration and NAT keep-alive on the keep-alive thread, and the
// un-REGISTER when the account stops.
//
// Ownership: the account's root record owns the socket, the stop event and
// both thread handles (SIPConnectionBlock); each thread holds a holder copy
// of the account for its lifetime, handed over in a heap box.
// Threads: SIPStartAccount and SIPStopAccount from the page's (or a test's)
// thread; events reach the installed SIPEventSink on the listener and
// keep-alive threads; retransmissions run on the timer service's window
// thread (the caller keeps a window pumping, as start-up does).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <initializer_list>
#include <string>

#include "sip/sip_session.h"

// Opens the account's socket towards the proxy of its profile (ProxyURI
// "host[:port]", ProxyRemotePort otherwise; ProxyLocalPort or any local
// port), learns the local address the proxy is reached from, and starts the
// listener thread, which sends the first REGISTER. False (nothing started)
// when the proxy cannot be resolved or the socket cannot be opened.
bool SIPStartAccount(const SIPTransactionHolder& account);

// The same on a connect thread of the account, so that the caller (the
// page) does not wait for name lookups: 1 when the thread started, 0 when
// it could not, -1 when a connect thread or the listener already runs. The
// account's proxy hosts are tried in turn, each until its first REGISTER is
// answered or times out; one that does not take the account has its
// connection closed. When none took it, SIPNotifyConnectionEnd tells the
// page.
int SIPConnectAccount(const SIPTransactionHolder& account);

// Tells the page that the account's connection ended. From the connect
// thread (no host took the account): "!VYNOnSIPError" with the
// connection's error code (503 no connection to the host, 901 no host
// tried, or the code of the failed registration) when there is one.
// Otherwise (the listener ended by itself: its socket failed or its
// REGISTER ended) the registered and remote-connected flags end with
// "!VYNOnSIPUnRegister" and "!VYNOnSIPRemoteDisconnect". Then the account's
// end event is raised ("!VYNOnSIPRegister" and the end word), also after a
// connection that could not be opened (503), whose error leaves the
// account's last error as it was. Returns 1 (0 for an empty holder).
int SIPNotifyConnectionEnd(const SIPTransactionHolder& account);
// Reads the local address toward the proxy again: when it (or the
// socket's port) changed, the connection and the profile's Contact take the
// new one and the account registers from it (1: that REGISTER is due). 0
// when nothing changed (nothing is sent), when the account is not
// connected, has ended, or waits for a REGISTER's answer. Every granted
// REGISTER runs it, so a moved machine moves its Contact at the next
// refresh. A STUN check still due (no usable server found before) runs on
// the caller's thread, so the NAT code and the mapped address are settled
// when it returns; a granted REGISTER's check (on the listener thread)
// runs on a thread of its own instead.
int SIPUpdateConnection(const SIPTransactionHolder& account);
// Whether the account's listener thread runs (it ends with its socket).
bool SIPIsListenerRunning(const SIPTransactionHolder& account);

// Whether the account's proxy host (its SRV answers, or the host itself)
// resolves to an address: a domain that does not exist is told to the page
// at once, before any connection is tried.
bool SIPProxyResolves(const SIPTransactionHolder& account);

// Begins the end of the account (the page's StopListener) and returns: its
// calls end (an incoming call that rings is refused with 480, an unanswered
// outgoing one cancelled, an established one hung up with BYE) and, when it
// is registered, the un-REGISTER goes out. Its answer raises
// "VYNOnSIPUnRegister"; a refusal or no answer at all raises the error
// event instead. The listener closes the connection once these answers
// came or their time is up. A connection still being opened tries no
// further host first. 1 when the end began, 0 when no connection was open,
// -1 when an end is already under way.
int SIPDropAccount(const SIPTransactionHolder& account);

// Ends the account as SIPDropAccount does and waits until its connection
// is closed: at most waitMilliseconds (INFINITE: no other limit) and the
// time a client transaction may take, or shortly after the program's end
// is met. The thread's messages are served while it waits. Then both
// threads are joined. Safe to call twice.
void SIPStopAccount(const SIPTransactionHolder& account, DWORD waitMilliseconds);

// Ends every account whose connection is open or being opened, as
// SIPStopAccount does for one, all at once and within the time given: the
// program's end (its windows closed, the session ending, an immediate exit).
void SIPEndAllAccounts(DWORD waitMilliseconds);

// REGISTER of the account on its own record (kind REGISTER client). The send
// result, 0 when nothing was sent (a REGISTER still running, say).
int SIPSendREGISTER(const SIPTransactionHolder& account);
// The same with Contact expires=0 and the end recorded; 0 when not registered.
int SIPSendUnREGISTER(const SIPTransactionHolder& account);
// Asks the account's listener thread for a new REGISTER (the page's
// connection update): 1, or 0 when the account's listener does not run.
int SIPRequestReRegister(const SIPTransactionHolder& account);

// An OPTIONS request from the account to the target ("sip:..."; null: the
// account's own User at its Domain). Its answer raises "VYNOnSIPOptions"
// (200) and the end event ("VYNOnSIPOptions" with Finalized or Refused).
// The request's record, or an empty holder when nothing was sent.
SIPTransactionHolder SIPSendOPTIONS(const SIPTransactionHolder& account, const char* target);

// Seconds granted by a REGISTER answer (normalised text): the expires
// parameter of our Contact, else the Expires header; -1 when neither.
int SIPGetContactExpires(SIPTransaction* account, const char* response);
// Milliseconds after a registration (or its last renewal) at which the
// REGISTER is renewed for a binding of the given seconds: a tenth of them
// before it runs out (at least one second). -1 for a binding of 0 seconds
// or less, which is not renewed.
long long SIPReRegisterDelay(int expirySeconds);

// Answers a request held in its record (the record's fields build the
// answer; a To tag is added to final answers) and sends it back to where
// the request came from, with received and rport written into its top Via.
// A request that runs as a server transaction of its own
// (SIPOpenServerTransaction) keeps the answer for its resends.
void SIPSendAnswer(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                   int code, const char* reason, const char* contentType, const char* body,
                   const sockaddr_in& from);
// A header line of a number that an answer carries besides those its
// fields give ({"Retry-After: ", 2}).
struct SIPNumberHeader {
  const char* name;
  int value;
};
// SIPSendAnswer without reason or body, with the header lines added.
void SIPSendAnswerWithHeaders(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                              int code, std::initializer_list<SIPNumberHeader> headers,
                              const sockaddr_in& from);

// A request the peer sent again (its branch, or for a peer of the older
// kind its dialog fields, CSeq and method, match those of a running server
// transaction: RFC 3261 17.2.3) gets that transaction's last answer again,
// sent to where the copy came from (nothing while the transaction has not
// answered yet), and is not handled again: true. False for any other
// request. Not for ACKs, which belong to their INVITE's transaction.
bool SIPAnswerResentRequest(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                            const sockaddr_in& from);

// The two halves of SIPSendAnswer, for callers that must change the
// transaction between building the answer and sending it (a final answer:
// the state the peer's ACK expects is set before the answer goes out).
// SIPBuildAnswer returns the answer as it goes on the wire, "" when it could
// not be built; SIPSendAnswerText sends it (nothing for "") and writes its
// trace record.
std::string SIPBuildAnswer(const SIPTransactionHolder& request, int code, const char* reason,
                           const char* contentType, const char* body, const sockaddr_in& from,
                           std::initializer_list<SIPNumberHeader> headers = {});
void SIPSendAnswerText(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                       const std::string& text, const sockaddr_in& from);

// A stateless answer to a request text (its Via lines, From, To with a tag
// added when it has none, Call-ID and CSeq copied); empty when the request
// has no Via. Used where no transaction can be made (a request refused by the
// parser, an unknown method).
std::string SIPStatelessResponse(const char* request, int code, const char* reason);
