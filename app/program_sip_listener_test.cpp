// What a page hears of its account's listener and of the calls the listener
// handles, proven in the running program: VYNCC.exe is started as a user
// starts it, with a page whose account registers with a provider on loopback
// (kamailio). The page hears the listener start, calls a number of 500
// digits whole, follows a call that a peer (sipp) redirects to
// another peer, refuses an incoming call from its event (the caller gets
// 480), and stops the account: the listener's end reaches the page. What
// the page saw is read from the program's log, where it writes a line for
// every event and answer. A second page's machine changes the address it
// reaches the provider from while registered: its next renewal moves its
// Contact at the provider. Peers subscribe to a page's account, which
// decides on each new subscription; their answers are checked by the
// subscriber's own scenario. The page transfers a call and is transferred,
// with sipp as the far side of both; a transfer whose subscription the
// peer grants no time reaches the page's end event with its call.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program_run_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "sip/sip_test_util.h"
#include "testing/peer_skip.h"

namespace {

using program_run::Program;
using program_run::Quoted;
using program_run::ScratchFolder;

constexpr DWORD kRunTimeoutMs = 90000;

// A Windows path as a JScript string literal's contents.
std::string ScriptText(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// The page: each step starts from the event that ends the one before; the
// last one (the go file appears once the incoming call was refused) stops
// the account. Its account asks a STUN server that never answers; before it
// starts, the page stops it (there is nothing to stop yet) and names a
// codec without its clock rate.
std::string ListenerPage(int providerPort, const std::string& redirectingPeer, const std::string& goFile,
                         int stunPort) {
  return "<html><head><title>Listener</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "function first(a) { try { return new VBArray(a).toArray()[0]; } catch (e) { return a; } }\r\n"
         "function later(f) { window.setTimeout(f, 0); }\r\n"
         "var alice = new VYNSIP(), call = null, moved = null, tooLong = null, step = '';\r\n"
         "alice.User = 'alice'; alice.Domain = '127.0.0.1'; alice.AuthenticationPassword = 'zanzibar';\r\n"
         "alice.ProxyRemotePort = " + std::to_string(providerPort) + ";\r\n"
         "alice.STUN = '127.0.0.1:" + std::to_string(stunPort) + "';\r\n"
         "say('idle stop ' + alice.StopListener(0));\r\n"
         "say('rateless codec ' + alice.SetCodecs('PCMU,0', 1));\r\n"
         "function VYNOnSIPLocalConnect(sip, role) { say('event localconnect ' + role); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPLocalDisconnect(sip, role) {\r\n"
         "  say('event localdisconnect ' + role);\r\n"
         "  if (step == 'stop') later(function () { say('done'); x.VYNCCExit(0); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  say('event register');\r\n"
         "  if (step != '') return VYNACTION_CONTINUE;\r\n"
         "  step = 'long';\r\n"
         "  later(function () {\r\n"
         "    var digits = ''; for (var i = 0; i < 500; ++i) digits += String(i % 10);\r\n"
         "    tooLong = new VYNSIP(alice);\r\n"
         "    say('long number ' + first(tooLong.Invite('sip:' + digits + '@127.0.0.1', 0)));\r\n"
         "    var name = alice.DisplayName, wide = ''; for (var j = 0; j < 300; ++j) wide += 'n';\r\n"
         "    alice.DisplayName = wide;\r\n"
         "    say('long name ' + alice.ErrorCode + ' ' + (alice.DisplayName == name));\r\n"
         "    alice.DisplayName = 'Alice';\r\n"
         "    say('short name ' + alice.ErrorCode + ' ' + alice.DisplayName);\r\n"
         "    step = 'redirect';\r\n"
         "    call = new VYNSIP(alice);\r\n"
         "    say('invite ' + first(call.Invite('" + redirectingPeer + "', 0)));\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInviteRedirect(sip, role, next, code, uri) {\r\n"
         "  moved = next;\r\n"
         "  say('event redirect ' + role + ' ' + code + ' ' + uri + ' ' + (next != null && next.Id != sip.Id));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInviteRedirected(sip, role) { say('event redirected ' + role); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPError(sip, role, code) { say('event error ' + code); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPInviteRefused(sip, role) {\r\n"
         "  if (tooLong != null && sip.Id == tooLong.Id) { say('event long refused ' + sip.LastError); return VYNACTION_CONTINUE; }\r\n"
         "  say('event refused ' + role + ' ' + (moved != null && sip.Id == moved.Id) + ' ' + sip.LastError);\r\n"
         "  if (step == 'redirect' && role == 2) {\r\n"
         "    step = 'incoming';\r\n"
         "    say('listening ' + alice.ConnectionInfo.ListenerPort);\r\n"
         "    var wait = window.setInterval(function () {\r\n"
         "      if (x.VYNIsFSFile('" + ScriptText(goFile) + "') != 0) return;  // 0: the file is there\r\n"
         "      window.clearInterval(wait);\r\n"
         "      step = 'stop'; say('stopping');\r\n"
         "      say('stop ' + alice.StopListener(0));\r\n"
         "    }, 20);\r\n"
         "  }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         // The page turns every incoming call down from the call's event.
         "function VYNOnSIPInvite(sip, role) {\r\n"
         "  if (role != 1) return VYNACTION_CONTINUE;\r\n"
         "  say('event invite ' + sip.From.URI);\r\n"
         "  return VYNACTION_CANCEL;\r\n"
         "}\r\n"
         "say('start ' + alice.StartListener(1));\r\n"
         "</script></body></html>\r\n";
}

// The end of a page whose account (alice) stops at its step "stop": the
// listener's end ends the program; the account starts as the page loads.
constexpr char kStartAndEndWithTheAccount[] =
    "function VYNOnSIPLocalDisconnect(sip, role) {\r\n"
    "  if (step == 'stop') later(function () { say('done'); x.VYNCCExit(0); });\r\n"
    "  return VYNACTION_CONTINUE;\r\n"
    "}\r\n"
    "say('start ' + alice.StartListener(1));\r\n"
    "</script></body></html>\r\n";

// The page of a call whose identity or offer is long: its account registers
// with the provider and says where it listens; the call that comes in is
// answered from its event, and the page says the codec it was answered with;
// its end (the caller hangs up) stops the account. The page checks what it
// reads of the call against the long identity the caller may have sent.
std::string AnsweringPage(int providerPort) {
  return "<html><head><title>Long identity</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "function later(f) { window.setTimeout(f, 0); }\r\n"
         "function run(c, n) { var t = ''; while (t.length < n) t += c; return t; }\r\n"
         "var tag = run('x', 1600) + 'y', callID = run('c', 1600) + '-', invited = '', step = '';\r\n"
         "var alice = new VYNSIP();\r\n"
         "alice.User = 'alice'; alice.Domain = '127.0.0.1'; alice.AuthenticationPassword = 'zanzibar';\r\n"
         "alice.ProxyRemotePort = " + std::to_string(providerPort) + ";\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  if (step == '') { step = 'call'; say('listening ' + alice.ConnectionInfo.ListenerPort); }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInvite(sip, role) {\r\n"
         "  if (role != 1) return VYNACTION_CONTINUE;\r\n"
         "  invited = sip.CallID;\r\n"
         "  say('event invite ' + invited.length + ' ' + (invited.indexOf(callID) == 0) + ' ' +\r\n"
         "      sip.From.Tag.length + ' ' + (sip.From.Tag == tag));\r\n"
         "  say('accept ' + sip.AcceptInvite(0));\r\n"
         "  var codec = sip.EncoderInfo;\r\n"
         "  say('codec ' + codec.Description + ' ' + codec.Payload + ' ' + codec.Port);\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInviteFinalized(sip, role) {\r\n"
         "  say('event finalized ' + role + ' ' + (sip.CallID == invited) + ' ' + (sip.From.Tag == tag));\r\n"
         "  later(function () { step = 'stop'; say('stop ' + alice.StopListener(0)); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n" +
         std::string(kStartAndEndWithTheAccount);
}

// The page of the subscriptions: its account registers with the provider
// and says where it listens. Every new subscription is offered to it: it
// refuses those of "refused" (and says the record's last error once the
// answer went out) and lets the others through. When the go file appears
// it calls the callee, whose refusal stops the account.
std::string SubscribedPage(int providerPort, const std::string& callee, const std::string& goFile) {
  return "<html><head><title>Subscriptions</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "function first(a) { try { return new VBArray(a).toArray()[0]; } catch (e) { return a; } }\r\n"
         "function later(f) { window.setTimeout(f, 0); }\r\n"
         "var alice = new VYNSIP(), refused = null, call = null, step = '';\r\n"
         "alice.User = 'alice'; alice.Domain = '127.0.0.1'; alice.AuthenticationPassword = 'zanzibar';\r\n"
         "alice.ProxyRemotePort = " + std::to_string(providerPort) + ";\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  if (step != '') return VYNACTION_CONTINUE;\r\n"
         "  step = 'subscriptions'; say('listening ' + alice.ConnectionInfo.ListenerPort);\r\n"
         "  var wait = window.setInterval(function () {\r\n"
         "    if (x.VYNIsFSFile('" + ScriptText(goFile) + "') != 0) return;  // 0: the file is there\r\n"
         "    window.clearInterval(wait);\r\n"
         "    step = 'call'; call = new VYNSIP(alice);\r\n"
         "    say('invite ' + first(call.Invite('" + callee + "', 0)));\r\n"
         "  }, 20);\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPSubscribe(sip, role) {\r\n"
         "  var from = sip.From.URI;\r\n"
         "  say('event subscribe ' + role + ' ' + from.substring(0, from.indexOf('@')) + ' ' + sip.LastError);\r\n"
         "  if (from.indexOf('sip:refused@') != 0) return VYNACTION_CONTINUE;\r\n"
         "  refused = sip;\r\n"
         "  later(function () { say('refused last error ' + refused.LastError); });\r\n"
         "  return VYNACTION_CANCEL;\r\n"
         "}\r\n"
         "function VYNOnSIPInvite(sip, role) { return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPInviteRinging(sip, role) { say('event ringing ' + role); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPError(sip, role, code) { say('event error ' + code); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPInviteRefused(sip, role) {\r\n"
         "  say('event refused ' + role + ' ' + sip.LastError);\r\n"
         "  later(function () { step = 'stop'; say('stop ' + alice.StopListener(0)); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n" +
         std::string(kStartAndEndWithTheAccount);
}

// The helpers of the pages that follow calls: say writes a page line to
// the log, first takes a method's result code, later runs a function once
// the event returned, same tells whether two objects are the same record.
constexpr char kPageCallHelpers[] =
    "var x = window.external;\r\n"
    "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
    "function first(a) { try { return new VBArray(a).toArray()[0]; } catch (e) { return a; } }\r\n"
    "function later(f) { window.setTimeout(f, 0); }\r\n"
    "function same(a, b) { return a != null && b != null && Number(a.Id) === Number(b.Id); }\r\n";

// The start of a page whose account alice registers with the provider:
// its title, the helpers above, alice and the page's other variables.
std::string AlicePageStart(const char* title, int providerPort, const char* variables) {
  return std::string("<html><head><title>") + title + "</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n" + kPageCallHelpers +
         "var alice = new VYNSIP(), " + variables + ";\r\n"
         "alice.User = 'alice'; alice.Domain = '127.0.0.1'; alice.AuthenticationPassword = 'zanzibar';\r\n"
         "alice.ProxyRemotePort = " + std::to_string(providerPort) + ";\r\n";
}

// The page of a call held before its answer and then replaced: its account
// calls the callee once registered; the callee's ringing makes the page
// ask for the hold at once, which goes out once the call is answered. The
// hold's event makes the page say the call's dialog (Call-ID, its own tag,
// the callee's tag); a caller that names it in a Replaces is offered to the
// page with the call it replaces, and answered. The replacing call's end
// stops the account.
std::string ReplacedCallPage(int providerPort, const std::string& callee) {
  return AlicePageStart("Held and replaced", providerPort, "call = null, replacing = null, step = ''") +
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  if (step != '') return VYNACTION_CONTINUE;\r\n"
         "  step = 'call'; say('listening ' + alice.ConnectionInfo.ListenerPort);\r\n"
         "  call = new VYNSIP(alice);\r\n"
         "  say('invite ' + first(call.Invite('" + callee + "', 0)));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInvite(sip, role) { return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPInviteRinging(sip, role) {\r\n"
         "  say('event ringing ' + role);\r\n"
         "  call.PutOnHold = true;\r\n"
         "  say('hold asked ' + call.PutOnHold + ' ' + call.HoldState.LocalHold);\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnAcceptSIPInvite(sip, role) { say('event accepted ' + role); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPHoldChange(sip, role, local, remote, global) {\r\n"
         "  say('event hold ' + role + ' ' + local + ' ' + remote + ' ' + global);\r\n"
         "  if (step == 'call' && same(sip, call)) {\r\n"
         "    step = 'replace';\r\n"
         "    say('dialog ' + call.CallID + ' ' + call.From.Tag + ' ' + call.To.Tag);\r\n"
         "  }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnReplaceSIPInvite(sip, role, replaced) {\r\n"
         "  replacing = sip;\r\n"
         "  say('event replace ' + role + ' ' + same(replaced, call) + ' ' + same(replaced, sip));\r\n"
         "  say('accept ' + sip.AcceptInvite(0));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPError(sip, role, code) { say('event error ' + code); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPInviteFinalized(sip, role) {\r\n"
         "  say('event finalized ' + (same(sip, call) ? 'call' : same(sip, replacing) ? 'replacing' : 'other'));\r\n"
         "  if (same(sip, replacing)) later(function () { step = 'stop'; say('stop ' + alice.StopListener(0)); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n" +
         std::string(kStartAndEndWithTheAccount);
}

// The page of the transfers, both sides of them: once registered its
// account calls the peer, and transfers the answered call (blind, to
// carol); the transfer's progress reaches the page and its accept makes it
// hang up. The call's end makes it say it is ready for a call that comes
// in: that one is answered, the transfer its caller asks for is let
// through and its answer hung up; the ends of both calls stop the account.
// Each transfer event says whether the call it names is the one the
// transfer is of.
std::string TransferPage(int providerPort, const std::string& transferringPeer) {
  return AlicePageStart("Transfers", providerPort,
                        "call = null, incoming = null, placed = null, step = '', ended = 0") +
         "function of(role) { return role == 2 ? call : incoming; }\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  if (step != '') return VYNACTION_CONTINUE;\r\n"
         "  step = 'transferor'; say('listening ' + alice.ConnectionInfo.ListenerPort);\r\n"
         "  call = new VYNSIP(alice);\r\n"
         "  say('invite ' + first(call.Invite('" + transferringPeer + "', 0)));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInvite(sip, role) {\r\n"
         "  if (role != 1) return VYNACTION_CONTINUE;\r\n"
         "  incoming = sip;\r\n"
         "  say('event invite ' + step);\r\n"
         "  say('accept ' + sip.AcceptInvite(0));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnAcceptSIPInvite(sip, role) {\r\n"
         "  say('event accepted ' + role);\r\n"
         "  if (same(sip, call)) later(function () { say('transfer ' + first(call.Transfer('sip:carol@127.0.0.1:5999', 0))); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPTransfer(sip, role, other) {\r\n"
         "  if (role == 1) placed = sip;\r\n"
         // The REFER holds an RTP port of its own (the page gave it none).
         "  say('event transfer ' + role + ' ' + same(other, of(role)) + (role == 2 ? ' port ' + (sip.RTPPort != 0) : ''));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPTransferRinging(sip, role, other) {\r\n"
         "  say('event transfer ringing ' + role + ' ' + same(other, of(role)));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnAcceptSIPTransfer(sip, role, other) {\r\n"
         "  say('event accept transfer ' + role + ' ' + same(other, of(role)) + ' ' + same(sip, role == 1 ? placed : sip));\r\n"
         "  var ending = role == 2 ? call : sip;\r\n"
         "  later(function () { say('hangup ' + role + ' ' + ending.FinalizeSession(200, 0)); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         // The call placed for a transfer ends as the transfer's.
         "function VYNOnSIPTransferFinalized(sip, role) {\r\n"
         "  say('event transfer finalized ' + (same(sip, placed) ? 'placed' : 'refer ' + role));\r\n"
         "  if (same(sip, placed)) oneEnded();\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function oneEnded() {\r\n"
         "  if (++ended == 2) later(function () { step = 'stop'; say('stop ' + alice.StopListener(0)); });\r\n"
         "}\r\n"
         "function VYNOnSIPNotify(sip, role, body) { say('event notify ' + body); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPError(sip, role, code) { say('event error ' + code); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPInviteFinalized(sip, role) {\r\n"
         "  say('event finalized ' + (same(sip, call) ? 'call' : same(sip, incoming) ? 'incoming' : same(sip, placed) ? 'placed' : 'other'));\r\n"
         "  if (same(sip, call)) later(function () { step = 'transferee'; say('ready'); });\r\n"
         "  if (same(sip, incoming) || same(sip, placed)) oneEnded();\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n" +
         std::string(kStartAndEndWithTheAccount);
}

// The page of a transfer whose subscription the peer grants no time: once
// registered its account calls the peer and transfers the answered call to
// carol; the transfer's end (no NOTIFY will tell its outcome) reaches the
// page with the call, which the page then hangs up; the call's end stops
// the account.
std::string TransferEndedPage(int providerPort, const std::string& peer) {
  return AlicePageStart("Transfer ended", providerPort, "call = null, step = ''") +
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  if (step != '') return VYNACTION_CONTINUE;\r\n"
         "  step = 'call'; call = new VYNSIP(alice);\r\n"
         "  say('invite ' + first(call.Invite('" + peer + "', 0)));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInvite(sip, role) { return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPTransfer(sip, role, other) { return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnAcceptSIPInvite(sip, role) {\r\n"
         "  later(function () { say('transfer ' + first(call.Transfer('sip:carol@127.0.0.1:5999', 0))); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnAcceptSIPTransfer(sip, role, other) { say('event accept transfer'); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPTransferFinalized(sip, role, other) {\r\n"
         "  say('event transfer finalized ' + role + ' ' + same(other, call));\r\n"
         "  later(function () { say('hangup ' + call.FinalizeSession(200, 0)); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPError(sip, role, code) { say('event error ' + code); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPInviteFinalized(sip, role) {\r\n"
         "  say('event finalized');\r\n"
         "  later(function () { step = 'stop'; say('stop ' + alice.StopListener(0)); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n" +
         std::string(kStartAndEndWithTheAccount);
}

// The first position of the page's line in the log from the position
// given (npos when absent).
size_t PageLine(const std::string& log, const std::string& line, size_t from = 0) {
  const std::string mark = "[PAGE] " + line;
  for (size_t at = log.find(mark, from); at != std::string::npos; at = log.find(mark, at + 1)) {
    char next = at + mark.size() < log.size() ? log[at + mark.size()] : '\n';
    if (next == '\r' || next == '\n') return at;
  }
  return std::string::npos;
}

// Whether the page's lines are all in the log, each after the one before
// (the first that is not, in *missing).
bool PageLinesInOrder(const std::string& log, const std::vector<std::string>& lines, std::string* missing) {
  size_t at = 0;
  for (const std::string& line : lines) {
    at = PageLine(log, line, at);
    if (at == std::string::npos) {
      *missing = line;
      return false;
    }
    ++at;
  }
  return true;
}

class ProgramSipListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HostHasTool("kamailio")) VYNCC_PEER_MISSING() << "kamailio is not installed";
    if (!HostHasTool("sipp")) VYNCC_PEER_MISSING() << "sipp is not installed";
  }
  void TearDown() override {
    std::string out;
    for (const std::string& pid : peers_) host_tools::RunHostShell("kill " + pid + " 2>/dev/null; true", &out);
  }
  std::string Log() const { return folder_ / "run.log"; }
  std::string LogText() const { return program_run::ReadBytes(Log()); }
  // The port the page says its account listens on, once it says it (0 when
  // it never did).
  int ListenerPort() const {
    if (!program_run::WaitForText(Log(), "[PAGE] listening ", kRunTimeoutMs)) return 0;
    const std::string log = LogText();
    return atoi(log.c_str() + log.find("[PAGE] listening ") + 17);
  }
  // The provider and the program with the answering page (AnsweringPage)
  // started: the port its account listens on, 0 when either failed.
  int StartAnsweringProgram(const char* name, int id) {
    if (!provider_.Start("app/testdata/kamailio-provider.cfg", "")) {
      ADD_FAILURE() << "kamailio did not start";
      return 0;
    }
    program_run::WriteBytes(folder_ / "main.def",
                            "application\r\n\tname: " + std::string(name) + "\r\n\tid: " + std::to_string(id) + "\r\n");
    program_run::WriteBytes(folder_ / "main.htm", AnsweringPage(provider_.port()));
    if (!program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm"))) {
      ADD_FAILURE() << "the program did not start";
      return 0;
    }
    return ListenerPort();
  }
  // Starts the program with the page (made for the provider's port and the
  // peer's URI) while sipp plays the peer that the page calls with the
  // scenario, until that scenario ended: true when the program started;
  // whether the peer's checks held in *peerChecked.
  bool StartWithPeer(const char* scenario, const char* name, int id,
                     const std::function<std::string(int, const std::string&)>& page, bool* peerChecked) {
    const int peerPort = FreeLoopbackUdpPort();
    std::thread peer([&] { *peerChecked = RunSipp(scenario, peerPort, ""); });
    program_run::WriteBytes(folder_ / "main.def", std::string("application\r\n\tname: ") + name + "\r\n\tid: " +
                                                      std::to_string(id) + "\r\n");
    program_run::WriteBytes(folder_ / "main.htm",
                            page(provider_.port(), "sip:service@127.0.0.1:" + std::to_string(peerPort)));
    const bool started = program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm"));
    peer.join();
    return started;
  }
  // Waits for the page's last line and the program's end (which must be
  // with 0); the log then. False when the page did not finish.
  bool WaitForTheEnd(std::string* log) {
    const bool done = program_run::WaitForText(Log(), "[PAGE] done", kRunTimeoutMs);
    DWORD code = 0xFFFFFFFF;
    EXPECT_TRUE(program_.WaitForExit(done ? 15000 : 1000, &code));
    *log = LogText();
    if (done) {
      EXPECT_EQ(0u, code);
    }
    return done;
  }

  ScratchFolder folder_{"sip-listener"};
  KamailioRegistrar provider_;
  Program program_;
  std::vector<std::string> peers_;
};

TEST_F(ProgramSipListenerTest, PageHearsItsListenerAndTheCallsItHandles) {
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  // A peer that redirects the page's call to a second peer, which is busy.
  const int busyPort = FreeLoopbackUdpPort();
  peers_.push_back(StartSippInBackground("invite-busy-486.xml", busyPort, ""));
  const int redirectingPort = FreeLoopbackUdpPort();
  peers_.push_back(StartSippInBackground("invite-redirected-302.xml", redirectingPort,
                                         "-key redirect_to 127.0.0.1:" + std::to_string(busyPort)));
  ASSERT_FALSE(peers_[0].empty() || peers_[1].empty()) << "sipp did not start";
  const std::string goFile = folder_ / "stop.go";
  // A STUN server that takes the requests and never answers.
  LoopbackSocket silentStun;
  ASSERT_NE(0, silentStun.port());
  program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Listener\r\n\tid: 61\r\n");
  program_run::WriteBytes(
      folder_ / "main.htm",
      ListenerPage(provider_.port(), "sip:service@127.0.0.1:" + std::to_string(redirectingPort), goFile,
                   silentStun.port()));
  ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
  const int listener = ListenerPort();
  ASSERT_GT(listener, 0) << LogText();
  // A caller whose scenario checks that the page's refusal reaches it as
  // 480 (and ACKs it).
  EXPECT_TRUE(RunSipp("incoming-call-refused-480.xml", FreeLoopbackUdpPort(),
                      "127.0.0.1:" + std::to_string(listener)))
      << LogText();
  program_run::WriteBytes(goFile, "go");
  std::string log;
  ASSERT_TRUE(WaitForTheEnd(&log)) << log;

  // Before its start the account had nothing to stop, and a codec needs
  // its clock rate.
  EXPECT_NE(std::string::npos, PageLine(log, "idle stop 2")) << log;
  EXPECT_NE(std::string::npos, PageLine(log, "rateless codec 2")) << log;
  EXPECT_NE(std::string::npos, log.find("VYNSetCodec: [LOAD FAILED] \"PCMU\"")) << log;
  // The silent STUN server mapped nothing: the offers name the local
  // address, and the log says why.
  EXPECT_NE(std::string::npos, log.find("[NO MAPPED ADDRESS] NAT Type Detected: 00004000 - STUN: 127.0.0.1:" +
                                        std::to_string(silentStun.port()) + ", the local address is offered"))
      << log;
  EXPECT_NE(std::string::npos, log.find("c=IN IP4 127.0.0.1")) << log;
  EXPECT_EQ(std::string::npos, log.find("c=IN IP4 0.0.0.0")) << log;
  // The listener's start comes before the registration.
  EXPECT_LT(PageLine(log, "event localconnect 0"), PageLine(log, "event register")) << log;
  // The 500-digit number is called whole (the provider knows no such user);
  // a display name wider than the account holds is refused (the name
  // stays), while a short one is taken.
  std::string digits;
  for (int i = 0; i < 500; ++i) digits += static_cast<char>('0' + i % 10);
  EXPECT_NE(std::string::npos, PageLine(log, "long number 0")) << log;
  EXPECT_NE(std::string::npos, log.find("INVITE sip:" + digits + "@127.0.0.1")) << "the INVITE carries every digit";
  EXPECT_NE(std::string::npos, PageLine(log, "event long refused 404")) << log;
  // Settings leave the object's result properties alone.
  EXPECT_NE(std::string::npos, PageLine(log, "long name 0 true")) << log;
  EXPECT_NE(std::string::npos, PageLine(log, "short name 0 Alice")) << log;
  // The redirect: the page hears of the new call and the Contact, the first
  // call ends Redirected, the new one reaches the busy peer.
  const size_t redirect =
      PageLine(log, "event redirect 1 302 sip:moved@127.0.0.1:" + std::to_string(busyPort) + " true");
  ASSERT_NE(std::string::npos, redirect) << log;
  EXPECT_LT(redirect, PageLine(log, "event redirected 2")) << log;
  EXPECT_LT(PageLine(log, "event redirected 2"), PageLine(log, "event error 486")) << log;
  EXPECT_LT(PageLine(log, "event error 486"), PageLine(log, "event refused 2 true 486")) << log;
  EXPECT_EQ(std::string::npos, PageLine(log, "event error 302")) << log;
  // The incoming call was offered to the page, which turned it down.
  EXPECT_NE(std::string::npos, log.find("[PAGE] event invite sip:peer@127.0.0.1")) << log;
  // The listener's end reaches the page once the account stops.
  const size_t disconnect = PageLine(log, "event localdisconnect 0");
  ASSERT_NE(std::string::npos, disconnect) << log;
  EXPECT_LT(PageLine(log, "stopping"), disconnect) << log;
  EXPECT_NE(std::string::npos, PageLine(log, "stop 0")) << log;
}

// An account whose registration the provider refuses (the password is
// wrong): the page hears the listener start and end, then the refusal as
// the connection's error (with "!": the account never connected) and the
// account's end, and never hears it registered. Its REGISTER names the
// application as its User-Agent.
TEST_F(ProgramSipListenerTest, RefusedRegistrationIsHeardAsTheConnectionsError) {
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Refused\r\n\tversion: 2.5.1\r\n\tid: 64\r\n");
  program_run::WriteBytes(
      folder_ / "main.htm",
      "<html><head><title>Refused</title></head><body>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
      "var alice = new VYNSIP();\r\n"
      "alice.User = 'alice'; alice.Domain = '127.0.0.1'; alice.AuthenticationPassword = 'not-the-password';\r\n"
      "alice.ProxyURI = '127.0.0.1:" + std::to_string(provider_.port()) + "'; alice.Outbound = 2;\r\n"
      "function VYNOnSIPLocalConnect(sip, role) { say('event localconnect ' + role); return VYNACTION_CONTINUE; }\r\n"
      "function VYNOnSIPLocalDisconnect(sip, role) { say('event localdisconnect ' + role); return VYNACTION_CONTINUE; }\r\n"
      "function VYNOnSIPRegister(sip, role) { say('event register'); return VYNACTION_CONTINUE; }\r\n"
      "function VYNOnSIPError(sip, role, code) { say('event error ' + role + ' ' + code); return VYNACTION_CONTINUE; }\r\n"
      "function VYNOnSIPRegisterRefused(sip, role) {\r\n"
      "  say('event refused ' + role + ' ' + alice.ConnectionStatus);\r\n"
      "  window.setTimeout(function () { say('done'); x.VYNCCExit(0); }, 0);\r\n"
      "  return VYNACTION_CONTINUE;\r\n"
      "}\r\n"
      "say('start ' + alice.StartListener(1) + ' ' + alice.ProxyURI);\r\n"
      "</script></body></html>\r\n");
  ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
  std::string log;
  ASSERT_TRUE(WaitForTheEnd(&log)) << log;
  EXPECT_NE(std::string::npos, PageLine(log, "start 0 127.0.0.1:" + std::to_string(provider_.port()))) << log;
  const size_t connect = PageLine(log, "event localconnect 0");
  const size_t disconnect = PageLine(log, "event localdisconnect 0");
  const size_t error = log.find("[PAGE] event error 0 40");  // 401 or 403, as the provider refuses
  const size_t refused = PageLine(log, "event refused 2 0");
  ASSERT_NE(std::string::npos, connect) << log;
  ASSERT_NE(std::string::npos, disconnect) << log;
  ASSERT_NE(std::string::npos, error) << log;
  ASSERT_NE(std::string::npos, refused) << log;
  EXPECT_LT(connect, disconnect) << log;
  EXPECT_LT(disconnect, error) << log;
  EXPECT_LT(error, refused) << log;
  EXPECT_EQ(log.find("[PAGE] event error", error + 1), std::string::npos) << "the error is heard once\n" << log;
  EXPECT_EQ(std::string::npos, log.find("[PAGE] event register")) << log;
  EXPECT_NE(std::string::npos, log.find("User-Agent: Refused 2.5.1\r\n")) << log;
}

// The page of an account (its settings given as script lines) that, once
// registered, stops: the page ends once it hears the un-registration or an
// error. What it does as its listener starts is given too.
std::string RegisterAndStopPage(const std::string& settings, const std::string& onLocalConnect = "") {
  return "<html><head><title>Register</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "function first(a) { try { return new VBArray(a).toArray()[0]; } catch (e) { return a; } }\r\n"
         "function end() { window.setTimeout(function () { say('done'); x.VYNCCExit(0); }, 0); }\r\n"
         "var alice = new VYNSIP();\r\n"
         "alice.User = 'alice'; alice.Domain = '127.0.0.1';\r\n" + settings +
         "function VYNOnSIPLocalConnect(sip, role) {\r\n" + onLocalConnect +
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  say('event register');\r\n"
         "  window.setTimeout(function () { say('stop ' + alice.StopListener(0)); }, 0);\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPUnRegister(sip, role) { say('event unregister'); end(); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPError(sip, role, code) { say('event error ' + code); end(); return VYNACTION_CONTINUE; }\r\n"
         "say('start ' + alice.StartListener(1));\r\n"
         "</script></body></html>\r\n";
}

// The account's settings for a registrar on the port that is its proxy.
std::string ProxySettings(int port) {
  return "alice.ProxyURI = '127.0.0.1:" + std::to_string(port) + "'; alice.Outbound = 2;\r\n";
}

// A registrar (sipp) that answers the REGISTER with 100 at once and with
// 200 three seconds later (well after the first resend, at half a second,
// and far below the REGISTER's own timeout): the resend meanwhile goes to the
// registrar, not to this side's own address that the 100's Via names, so
// the page hears the account registered and then un-registered, never an
// error.
TEST_F(ProgramSipListenerTest, RegistrarThatAnswers100FirstRegistersTheAccount) {
  const int registrarPort = FreeLoopbackUdpPort();
  peers_.push_back(StartSippInBackground("register-trying-then-slow-200.xml", registrarPort, ""));
  ASSERT_FALSE(peers_.back().empty()) << "sipp did not start";
  program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Slow registrar\r\n\tid: 66\r\n");
  program_run::WriteBytes(folder_ / "main.htm", RegisterAndStopPage(ProxySettings(registrarPort)));
  ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
  std::string log;
  ASSERT_TRUE(WaitForTheEnd(&log)) << log;
  std::string missing;
  EXPECT_TRUE(PageLinesInOrder(log, {"start 0", "event register", "stop 0", "event unregister"}, &missing))
      << missing << "\n" << log;
  EXPECT_EQ(std::string::npos, log.find("[PAGE] event error")) << log;
  // The REGISTER, its resend and the un-REGISTER, all to the registrar;
  // nothing came back to this side but answers.
  const std::string toRegistrar = "Request (";
  size_t sent = 0;
  for (size_t at = log.find("Sending SIP: "); at != std::string::npos; at = log.find("Sending SIP: ", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    if (line.find(toRegistrar) != std::string::npos &&
        line.find("to 127.0.0.1:" + std::to_string(registrarPort)) != std::string::npos) {
      ++sent;
    }
  }
  EXPECT_LE(3u, sent) << log;
  EXPECT_EQ(std::string::npos, log.find("Received Request")) << log;
}

// The page sends an OPTIONS to its own address of record as its listener
// starts, before the provider (kamailio) has registered it: the provider
// answers 404 (nobody is registered there yet). That is the OPTIONS's
// error alone: the provider still takes the account, which the page hears
// registered and then un-registered.
TEST_F(ProgramSipListenerTest, AnOptionsRefusedBeforeTheRegistrationLeavesTheHostTaken) {
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Early options\r\n\tid: 67\r\n");
  program_run::WriteBytes(
      folder_ / "main.htm",
      RegisterAndStopPage("alice.AuthenticationPassword = 'zanzibar'; alice.ProxyRemotePort = " +
                              std::to_string(provider_.port()) + ";\r\n",
                          "  say('options ' + first(alice.SendOptionsRequest()));\r\n"));
  ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
  std::string log;
  ASSERT_TRUE(WaitForTheEnd(&log)) << log;
  std::string missing;
  EXPECT_TRUE(PageLinesInOrder(log, {"start 0", "options 0", "event register", "stop 0", "event unregister"},
                               &missing))
      << missing << "\n" << log;
  EXPECT_EQ(std::string::npos, log.find("[PAGE] event error")) << log;
  // The provider refused the OPTIONS.
  const std::vector<std::string> options = program_run::AnswersInLog(log, "OPTIONS");
  ASSERT_FALSE(options.empty()) << log;
  EXPECT_EQ(0u, options.back().find("SIP/2.0 404")) << log;
}

// StopListener while the account still connects (its proxy, a silent
// socket of the test's, has the REGISTER but does not answer; the page
// stops once the go file appears): the attempt ends, no further REGISTER
// reaches the proxy, and the member answers 0.
TEST_F(ProgramSipListenerTest, StopListenerWhileConnectingEndsTheAttemptAndSucceeds) {
  LoopbackSocket proxy;
  ASSERT_NE(0, proxy.port());
  const std::string goFile = folder_ / "go";
  program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Stop connecting\r\n\tid: 68\r\n");
  program_run::WriteBytes(
      folder_ / "main.htm",
      RegisterAndStopPage(ProxySettings(proxy.port()),
                          "  var wait = window.setInterval(function () {\r\n"
                          "    if (x.VYNIsFSFile('" + ScriptText(goFile) + "') != 0) return;\r\n"
                          "    window.clearInterval(wait);\r\n"
                          "    say('stop ' + alice.StopListener(0) + ' ' + alice.ConnectionStatus); end();\r\n"
                          "  }, 20);\r\n"));
  ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
  const std::string registerRequest = proxy.Receive(30000);
  ASSERT_EQ(0u, registerRequest.find("REGISTER ")) << registerRequest << LogText();
  program_run::WriteBytes(goFile, "go");
  std::string log;
  ASSERT_TRUE(WaitForTheEnd(&log)) << log;
  std::string missing;
  EXPECT_TRUE(PageLinesInOrder(log, {"start 0", "stop 0 0"}, &missing)) << missing << "\n" << log;
  EXPECT_EQ(std::string::npos, log.find("[PAGE] event register")) << log;
  // What reached the proxy after the stop: resends of that REGISTER at most.
  for (std::string later = proxy.Receive(500); !later.empty(); later = proxy.Receive(500)) {
    EXPECT_EQ(HeaderLines(registerRequest, "CSeq"), HeaderLines(later, "CSeq")) << later;
  }
}

// A route of the test's own on the host's loopback: datagrams to the
// provider's address (one of 127.0.0.0/8 picked for this run) leave from a
// source address the test chooses, and move to another when the test says
// so. Nothing else on the host is touched; the route goes with the object.
class SourceRoute {
 public:
  explicit SourceRoute(const std::string& to) : to_(to) {}
  ~SourceRoute() {
    std::string out;
    if (added_) host_tools::RunHostShell("ip route del local " + to_ + "/32 dev lo table local", &out);
  }
  // False where the host does not let the test add it (not root).
  bool Add(const std::string& source) { return added_ = Set("add", source); }
  bool Move(const std::string& source) { return Set("replace", source); }

 private:
  bool Set(const std::string& verb, const std::string& source) {
    std::string out;
    return host_tools::RunHostShell("ip route " + verb + " local " + to_ + "/32 dev lo src " + source +
                                        " table local 2>&1 && echo routed",
                                    &out) &&
           out.find("routed") != std::string::npos;
  }
  std::string to_;
  bool added_ = false;
};

// The page of the moving machine: its account, of a domain whose name is
// not the proxy's, asks for registrations of three seconds (renewed every
// second and a half); the go file stops it.
std::string MovingPage(const std::string& domain, const std::string& proxy, int port,
                       const std::string& goFile) {
  return "<html><head><title>Moving</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "var alice = new VYNSIP();\r\n"
         "alice.User = 'alice'; alice.Domain = '" + domain + "'; alice.AuthenticationPassword = 'zanzibar';\r\n"
         "alice.ProxyURI = '" + proxy + ":" + std::to_string(port) + "'; alice.Outbound = 2; alice.RegisterExpiration = 3;\r\n"
         "function VYNOnSIPRegister(sip, role) { say('event register'); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPLocalDisconnect(sip, role) {\r\n"
         "  window.setTimeout(function () { say('done'); x.VYNCCExit(0); }, 0);\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "var wait = window.setInterval(function () {\r\n"
         "  if (x.VYNIsFSFile('" + ScriptText(goFile) + "') != 0) return;  // 0: the file is there\r\n"
         "  window.clearInterval(wait);\r\n"
         "  say('stop ' + alice.StopListener(0));\r\n"
         "}, 50);\r\n"
         "say('start ' + alice.StartListener(1));\r\n"
         "</script></body></html>\r\n";
}

// Whether one of the contacts names alice at the address.
bool HasContactAt(const std::vector<std::string>& contacts, const std::string& address) {
  for (const std::string& contact : contacts) {
    if (contact.find("alice@" + address + ":") != std::string::npos) return true;
  }
  return false;
}

// The address the machine reaches the provider from changes under a
// registered account: at the next renewal the account registers from the
// new address, and the provider's location table holds the Contact there.
// The account's domain is a name that resolves nowhere: its REGISTERs go
// to the proxy the account connected to, and name the domain.
TEST_F(ProgramSipListenerTest, MovedMachinesRenewalMovesItsContactAtTheProvider) {
  // Addresses of this run, the provider's and the two the machine has,
  // told apart from those of a run beside it by a port no other socket
  // holds now.
  const int id = FreeLoopbackUdpPort();
  const std::string tail = std::to_string(1 + id % 254) + "." + std::to_string(1 + id / 254 % 254);
  const std::string proxy = "127.77." + tail, first = "127.78." + tail, second = "127.79." + tail;
  SourceRoute route(proxy);
  if (!route.Add(first)) {
    const char* ci = getenv("CI");
    ASSERT_FALSE(ci && std::string(ci) == "true") << "the test cannot route " << proxy << " (root needed)";
    GTEST_SKIP() << "the host does not let the test route " << proxy << " (root needed)";
  }
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "", proxy)) << "kamailio did not start";
  const std::string goFile = folder_ / "stop.go";
  program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Moving\r\n\tid: 62\r\n");
  const std::string domain = "voice.example";
  program_run::WriteBytes(folder_ / "main.htm", MovingPage(domain, proxy, provider_.port(), goFile));
  ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
  const bool registered = program_run::WaitForText(Log(), "[PAGE] event register", kRunTimeoutMs);
  const std::vector<std::string> before = provider_.Contacts("alice@" + domain);
  // The machine moves; renewals come every second and a half.
  const bool moved = registered && route.Move(second);
  std::vector<std::string> after;
  bool arrived = false;
  for (DWORD start = GetTickCount(); moved && !arrived && GetTickCount() - start < 30000; Sleep(200)) {
    after = provider_.Contacts("alice@" + domain);
    arrived = HasContactAt(after, second);
  }
  // The old binding is not renewed: it runs out after its three seconds.
  bool oldGone = false;
  for (DWORD start = GetTickCount(); arrived && !oldGone && GetTickCount() - start < 10000; Sleep(200)) {
    after = provider_.Contacts("alice@" + domain);
    oldGone = !HasContactAt(after, first) && HasContactAt(after, second);
  }
  program_run::WriteBytes(goFile, "go");
  const bool done = program_run::WaitForText(Log(), "[PAGE] done", kRunTimeoutMs);
  DWORD code = 0xFFFFFFFF;
  const bool ended = program_.WaitForExit(done ? 15000 : 1000, &code);
  const std::string log = LogText();
  EXPECT_TRUE(ended) << log;
  ASSERT_TRUE(registered) << log;
  ASSERT_EQ(1u, before.size()) << ::testing::PrintToString(before) << "\n" << log;
  EXPECT_TRUE(HasContactAt(before, first)) << before[0];
  ASSERT_TRUE(moved) << "the route could not be moved";
  EXPECT_TRUE(arrived) << "contacts after the move: " << ::testing::PrintToString(after) << "\n" << log;
  EXPECT_TRUE(oldGone) << "contacts after the move: " << ::testing::PrintToString(after);
  // The program saw its address move, and said so.
  EXPECT_NE(std::string::npos, log.find("SIPUpdateConnection: Last( " + first + ":")) << log;
  EXPECT_NE(std::string::npos, log.find("New( " + second + ":")) << log;
  EXPECT_TRUE(done) << log;
  EXPECT_EQ(0u, code);
}

// A caller (sipp) whose Call-ID and From tag run to 1,600 characters: the
// page is offered the call and reads both whole, answers it, and hears it
// end when the caller hangs up; the caller's scenario finds its tag whole
// in every answer and its BYE answered 200 (the dialog matched).
TEST_F(ProgramSipListenerTest, CallWithLongCallIDAndTagIsAnsweredAndEndedWhole) {
  const int listener = StartAnsweringProgram("Long identity", 63);
  ASSERT_GT(listener, 0) << LogText();
  const std::string tag = std::string(1600, 'x') + "y", callID = std::string(1600, 'c');
  EXPECT_TRUE(RunSipp("incoming-call-long-identity.xml", FreeLoopbackUdpPort(),
                      "-key fromtag " + tag + " -cid_str '" + callID + "-%u-%p@%s' 127.0.0.1:" +
                          std::to_string(listener)))
      << LogText();
  std::string log;
  ASSERT_TRUE(WaitForTheEnd(&log)) << log;
  const size_t invite = log.find("[PAGE] event invite ");
  ASSERT_NE(std::string::npos, invite) << log;
  EXPECT_GT(atoi(log.c_str() + invite + 20), 1600) << log;
  EXPECT_NE(std::string::npos, log.find(" true 1601 true", invite)) << log;
  EXPECT_LT(invite, PageLine(log, "accept 0")) << log;
  EXPECT_LT(PageLine(log, "accept 0"), PageLine(log, "event finalized 1 true true")) << log;
}

// A caller (sipp) whose offer runs past 4,100 characters: 61 payload types,
// a 300-character o= user, 3,000 characters of attributes before the rtpmap
// lines of the only codecs the page knows (PCMA, telephone-event as 110).
// The page answers with PCMA to the caller's port and the caller's scenario
// finds PCMA and events as 110 in the answer; the call ends when the caller
// hangs up.
TEST_F(ProgramSipListenerTest, CallWithALongOfferIsAnsweredWithTheCodecOfItsWholeList) {
  const int listener = StartAnsweringProgram("Long offer", 64);
  ASSERT_GT(listener, 0) << LogText();
  EXPECT_TRUE(RunSipp("incoming-call-long-sdp.xml", FreeLoopbackUdpPort(), "127.0.0.1:" + std::to_string(listener)))
      << LogText();
  std::string log;
  ASSERT_TRUE(WaitForTheEnd(&log)) << log;
  ASSERT_NE(std::string::npos, PageLine(log, "codec PCMA 8 6002")) << log;
  EXPECT_LT(PageLine(log, "accept 0"), PageLine(log, "codec PCMA 8 6002")) << log;
  EXPECT_NE(std::string::npos, log.find("[PAGE] event finalized 1 true")) << log;
}

// Peers subscribe to the page's account (sipp as the subscriber, its
// scenario checks every answer): a subscription the page refuses gets 403
// and the page reads 403 as its record's last error; one asking for a
// second gets 423 with Retry-After 1 although the page let it through; one
// without Expires gets 200 with the default 600 s and a NOTIFY of the
// active subscription, and its SUBSCRIBE with Expires 0 ends it with a
// NOTIFY of the terminated one. Then the page calls a peer that rings and
// sends a SUBSCRIBE and a REFER in that early dialog: 500 with Retry-After
// 2 to each (the peer's scenario checks them), and the peer refuses the
// call.
TEST_F(ProgramSipListenerTest, SubscriptionsAreAnsweredAsThePageAndTheirExpiryDecide) {
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  const int calleePort = FreeLoopbackUdpPort();
  const std::string goFile = folder_ / "call.go";
  program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Subscriptions\r\n\tid: 65\r\n");
  program_run::WriteBytes(folder_ / "main.htm",
                          SubscribedPage(provider_.port(), "sip:carol@127.0.0.1:" + std::to_string(calleePort), goFile));
  ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
  const int listener = ListenerPort();
  ASSERT_GT(listener, 0) << LogText();
  EXPECT_TRUE(RunSipp("subscribe-answers.xml", FreeLoopbackUdpPort(), "127.0.0.1:" + std::to_string(listener)))
      << LogText();
  // The callee waits for the page's INVITE (resent until it is up).
  bool calleeChecked = false;
  std::thread callee([&] { calleeChecked = RunSipp("subscribe-in-early-dialog.xml", calleePort, ""); });
  program_run::WriteBytes(goFile, "go");
  callee.join();
  EXPECT_TRUE(calleeChecked) << LogText();
  std::string log;
  ASSERT_TRUE(WaitForTheEnd(&log)) << log;

  // Each new subscription was offered to the page once, in order; the
  // refresh that ended the watcher's was not.
  const size_t refused = PageLine(log, "event subscribe 1 sip:refused 0");
  ASSERT_NE(std::string::npos, refused) << log;
  EXPECT_LT(refused, PageLine(log, "refused last error 403")) << log;
  EXPECT_LT(refused, PageLine(log, "event subscribe 1 sip:brief 0")) << log;
  EXPECT_LT(PageLine(log, "event subscribe 1 sip:brief 0"), PageLine(log, "event subscribe 1 sip:watcher 0")) << log;
  size_t offered = 0;
  for (size_t at = log.find("[PAGE] event subscribe "); at != std::string::npos;
       at = log.find("[PAGE] event subscribe ", at + 1)) {
    ++offered;
  }
  EXPECT_EQ(3u, offered) << log;
  // The call rang, its dialog's SUBSCRIBE and REFER were held off, and the
  // callee's refusal ended it.
  const size_t heldOff = log.find("- [RE-INVITE] - Server Internal Error...");
  ASSERT_NE(std::string::npos, heldOff) << log;
  EXPECT_NE(std::string::npos, log.find("- [RE-INVITE] - Server Internal Error...", heldOff + 1)) << log;
  EXPECT_LT(PageLine(log, "event ringing 1"), PageLine(log, "event refused 2 486")) << log;
}

// The page asks for the hold of its call while the callee (sipp) rings: the
// hold waits for the answer, then its re-INVITE holds the call (the
// callee's scenario checks sendonly) and the page hears of it as this
// side's change. A caller (sipp) then replaces that call: the page is
// offered the new call with the replaced one, answers it, and the replaced
// call ends.
TEST_F(ProgramSipListenerTest, CallHeldBeforeItsAnswerThenReplaced) {
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  const int calleePort = FreeLoopbackUdpPort();
  peers_.push_back(StartSippInBackground("ringing-answered-then-held-by-caller.xml", calleePort, ""));
  ASSERT_FALSE(peers_[0].empty()) << "sipp did not start";
  program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Held and replaced\r\n\tid: 66\r\n");
  program_run::WriteBytes(folder_ / "main.htm",
                          ReplacedCallPage(provider_.port(), "sip:service@127.0.0.1:" + std::to_string(calleePort)));
  ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
  const int listener = ListenerPort();
  ASSERT_GT(listener, 0) << LogText();
  ASSERT_TRUE(program_run::WaitForText(Log(), "[PAGE] dialog ", kRunTimeoutMs)) << LogText();
  std::string log = LogText();
  std::istringstream dialog(log.substr(log.find("[PAGE] dialog ") + 14));
  std::string callID, localTag, remoteTag;
  dialog >> callID >> localTag >> remoteTag;
  ASSERT_FALSE(remoteTag.empty()) << log;
  EXPECT_TRUE(RunSipp("invite-replacing.xml", FreeLoopbackUdpPort(),
                      "-key replaced_call '" + callID + "' -key replaced_to '" + localTag + "' -key replaced_from '" +
                          remoteTag + "' 127.0.0.1:" + std::to_string(listener)))
      << LogText();
  ASSERT_TRUE(WaitForTheEnd(&log)) << log;

  // Asked for while ringing, the hold waited for the answer (the 500 ms
  // timer) and then went out.
  EXPECT_LT(PageLine(log, "event ringing 1"), PageLine(log, "hold asked true false")) << log;
  EXPECT_NE(std::string::npos, log.find("SIPPutOnHold: [LEAVE] [CREATED TIMER to ENABLE]")) << log;
  EXPECT_LT(PageLine(log, "hold asked true false"), PageLine(log, "event accepted 1")) << log;
  EXPECT_LT(PageLine(log, "event accepted 1"), PageLine(log, "event hold 2 true false false")) << log;
  // The replacing call names the call it replaces; answering it ends that
  // call, and the replacing one ends with the caller's BYE.
  const size_t replace = PageLine(log, "event replace 1 true false");
  ASSERT_NE(std::string::npos, replace) << log;
  EXPECT_LT(PageLine(log, "event hold 2 true false false"), replace) << log;
  EXPECT_LT(replace, PageLine(log, "accept 0")) << log;
  EXPECT_LT(PageLine(log, "accept 0"), PageLine(log, "event finalized call")) << log;
  EXPECT_LT(PageLine(log, "accept 0"), PageLine(log, "event finalized replacing")) << log;
  EXPECT_EQ(std::string::npos, log.find("[PAGE] event error ")) << log;
}

// Transfers through the running program, with sipp as the far side. The
// page transfers its call to a peer that takes the REFER with 202 and tells
// the transfer's progress in NOTIFYs (100, 180, then 200 ending the
// subscription; its scenario checks each answer and the BYE): the page is
// asked first, hears the ringing and the accept with its call (the
// transfer's end: no end event follows it) and hangs up (the REFER holds
// an RTP port of its own). A NOTIFY of no subscription reaches the page
// with its body. Then
// a caller transfers the page to a second peer: the page answers, lets the
// new call through as a transfer of the caller's call, hears it ring and
// answered with that call, and the caller has the NOTIFYs of 100 (with the
// subscription's 60 seconds), 180 and 200 (its scenario checks them).
TEST_F(ProgramSipListenerTest, PageTransfersACallAndIsTransferred) {
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  bool transferorChecked = false;
  ASSERT_TRUE(StartWithPeer("transfer-progress.xml", "Transfers", 67, TransferPage, &transferorChecked));
  EXPECT_TRUE(transferorChecked) << LogText();
  const int listener = ListenerPort();
  ASSERT_GT(listener, 0) << LogText();
  ASSERT_TRUE(program_run::WaitForText(Log(), "[PAGE] ready", kRunTimeoutMs)) << LogText();
  // A NOTIFY of no subscription of the page's reaches it with its body;
  // the page's continue answers it 200.
  EXPECT_TRUE(RunSipp("notify-of-no-subscription.xml", FreeLoopbackUdpPort(),
                      "127.0.0.1:" + std::to_string(listener)))
      << LogText();
  const int targetPort = FreeLoopbackUdpPort();
  peers_.push_back(StartSippInBackground("invite-answer-then-bye.xml", targetPort, ""));
  ASSERT_FALSE(peers_.back().empty()) << "sipp did not start";
  EXPECT_TRUE(RunSipp("transfer-received.xml", FreeLoopbackUdpPort(),
                      "-set target 127.0.0.1:" + std::to_string(targetPort) + " 127.0.0.1:" + std::to_string(listener)))
      << LogText();
  std::string log;
  ASSERT_TRUE(WaitForTheEnd(&log)) << log;

  // This side transfers: asked, then ringing and accepted with the call;
  // the transfer ends, and the page hangs the call up.
  std::string missing;
  EXPECT_TRUE(PageLinesInOrder(log,
                               {"event transfer 2 true port true", "transfer 0", "event transfer ringing 2 true",
                                "event accept transfer 2 true true"},
                               &missing))
      << missing << "\n" << log;
  // The accept is the transfer's end the page hears: no end event follows.
  EXPECT_EQ(std::string::npos, log.find("[PAGE] event transfer finalized refer")) << log;
  EXPECT_TRUE(PageLinesInOrder(log, {"event accept transfer 2 true true", "hangup 2 0", "event finalized call", "ready"},
                               &missing))
      << missing << "\n" << log;
  // This side is transferred: the caller's call answered, the new call let
  // through as a transfer of it, ringing and answered; the page hangs it
  // up, and the caller hangs up its own.
  EXPECT_TRUE(PageLinesInOrder(log,
                               {"ready", "event invite transferee", "event transfer 1 true",
                                "event transfer ringing 1 true", "event accept transfer 1 true true", "hangup 1 0",
                                "event transfer finalized placed"},
                               &missing))
      << missing << "\n" << log;
  EXPECT_TRUE(PageLinesInOrder(log, {"ready", "event invite transferee", "event finalized incoming"}, &missing))
      << missing << "\n" << log;
  EXPECT_EQ(std::string::npos, log.find("[PAGE] event error ")) << log;
  EXPECT_TRUE(PageLinesInOrder(log, {"ready", "event notify Messages-Waiting: yes", "event invite transferee"},
                               &missing))
      << missing << "\n" << log;
  EXPECT_EQ(log.find("[PAGE] event notify "), log.rfind("[PAGE] event notify ")) << "one NOTIFY of no subscription\n"
                                                                                << log;
}

// A transfer that the peer takes with a 202 granting its subscription no
// time (sipp as the far side, its scenario checking that the Refer-To came
// in angle brackets): no NOTIFY will tell the outcome, so the transfer ends
// there and the page hears it, with the call, and hangs the call up.
TEST_F(ProgramSipListenerTest, TransferGrantedNoTimeEndsWithItsCall) {
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  bool peerChecked = false;
  ASSERT_TRUE(StartWithPeer("transfer-granted-no-time.xml", "Transfer ended", 68, TransferEndedPage, &peerChecked));
  EXPECT_TRUE(peerChecked) << LogText();
  std::string log;
  ASSERT_TRUE(WaitForTheEnd(&log)) << log;
  std::string missing;
  EXPECT_TRUE(PageLinesInOrder(log, {"invite 0", "transfer 0", "event transfer finalized 2 true", "hangup 0",
                                     "event finalized", "done"},
                               &missing))
      << missing << "\n" << log;
  EXPECT_EQ(std::string::npos, log.find("[PAGE] event accept transfer")) << log;
  EXPECT_EQ(std::string::npos, log.find("[PAGE] event error ")) << log;
}

}  // namespace
