// What a page does with calls beyond placing and answering one, proven in
// the running program: VYNCC.exe is started as a user starts it, with a page
// that makes three accounts of a provider on loopback (kamailio, challenging
// every REGISTER) and one with a wrong password, and drives, step by step
// from its own script, calls between its accounts through the provider: a
// call the page refuses, a call it cancels while it rings, a call with
// digits in INFO requests, hold and resume, mute, a recording, the focus
// moving between two calls, the conference, and an attended transfer. What
// the page saw is read from the program's log, where the page writes a line
// for every event and answer.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program_run_test_util.h"
#include "runtime/scoped_handle.h"
#include "media/sound_wav.h"
#include "runtime/host_tool_test_util.h"
#include "sip/sip_test_util.h"
#include "testing/peer_skip.h"

namespace {

using program_run::PageLines;
using program_run::Program;
using program_run::ScratchFolder;

constexpr DWORD kRunTimeoutMs = 90000;

using program_run::Quoted;

// A Windows path as a JScript string literal's contents.
std::string ScriptPath(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// The page. Every step starts from the event that ends the step before
// (never from a timer), writes what it did and what it heard as "[PAGE]"
// lines, and the last one stops the accounts and ends the program.
// The start of a page of accounts of the provider: its title, the page's
// log lines (say), the step it is at (go: a step runs after the event that
// ends the one before, never from a timer) and make, which makes and starts
// an account of the provider.
std::string StepsPage(const std::string& title, int providerPort) {
  return "<html><head><title>" + title + "</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "function first(a) { try { return new VBArray(a).toArray()[0]; } catch (e) { return a; } }\r\n"
         "function later(f) { window.setTimeout(f, 0); }\r\n"
         "function same(a, b) { return a != null && b != null && Number(a.Id) === Number(b.Id); }\r\n"
         "var accounts = {}, step = '';\r\n"
         "function go(name, f) { step = name; say('step ' + name); later(f); }\r\n"
         "function make(user, password) {\r\n"
         "  var a = new VYNSIP();\r\n"
         "  a.User = user; a.Domain = '127.0.0.1'; a.AuthenticationPassword = password;\r\n"
         "  a.ProxyRemotePort = " + std::to_string(providerPort) + ";\r\n"
         "  accounts[user] = a;\r\n"
         "  say('start ' + user + ' ' + a.StartListener(1));\r\n"
         "}\r\n";
}

// The end of a page whose accounts all stop at its end: once the last
// un-REGISTER is answered the page is done and ends the program.
std::string PageEnd(int accounts) {
  return "var unregistered = 0;\r\n"
         "function VYNOnSIPUnRegister(sip, role) {\r\n"
         "  say('event unregister ' + sip.User);\r\n"
         "  if (++unregistered == " + std::to_string(accounts) + ") later(function () { say('done'); x.VYNCCExit(0); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "say('loaded');\r\n"
         "</script></body></html>\r\n";
}

std::string BehavioursPage(int providerPort, const std::string& recording, const std::string& badRecording) {
  return StepsPage("Page calls", providerPort) +
         "var registered = 0, ended = false;\r\n"
         "var refused = null, rung = null, call = null, incoming = null, second = null, secondIn = null;\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  say('event register ' + sip.User);\r\n"
         "  if (++registered == 3) go('refuse', function () {\r\n"
         "    refused = new VYNSIP(accounts.alice);\r\n"
         "    say('invite ' + first(refused.Invite('sip:bob@127.0.0.1', 0)));\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPRegisterRefused(sip, role) { say('event registerrefused ' + sip.User); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPError(sip, role, code) {\r\n"
         "  say('event error ' + sip.User + ' ' + code);\r\n"
         "  if (sip.User == 'mallory' && code == 401) later(function () { say('stop mallory ' + accounts.mallory.StopListener(0)); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         // Incoming calls: bob refuses the first and answers later ones;
         // carol lets the first ring and answers later ones.
         "function VYNOnSIPInvite(sip, role) {\r\n"
         "  if (role != 1) return VYNACTION_CONTINUE;\r\n"
         "  say('event invite ' + sip.User + ' ' + sip.From.URI);\r\n"
         "  if (step == 'refuse') { say('refuse ' + sip.RefuseInvite(486, 0)); return VYNACTION_CONTINUE; }\r\n"
         "  if (step == 'cancel') return VYNACTION_CONTINUE;\r\n"
         "  if (sip.User == 'bob') incoming = sip; else secondIn = sip;\r\n"
         "  say('accept ' + sip.User + ' ' + sip.AcceptInvite(0));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInviteRefused(sip, role) {\r\n"
         "  say('event refused ' + role + ' ' + sip.Status + ' ' + sip.LastError);\r\n"
         "  if (step == 'refuse' && role == 2) go('cancel', function () {\r\n"
         "    rung = new VYNSIP(accounts.alice);\r\n"
         "    say('invite ' + first(rung.Invite('sip:carol@127.0.0.1', 0)));\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInviteRinging(sip, role) {\r\n"
         "  say('event ringing ' + role);\r\n"
         "  if (step == 'cancel' && role == 1) later(function () { say('cancel ' + rung.CancelInvite(487, 0)); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInviteCancelled(sip, role) {\r\n"
         "  say('event cancelled ' + role + ' ' + sip.Status);\r\n"
         "  if (step == 'cancel' && role == 2) go('call', function () {\r\n"
         "    call = new VYNSIP(accounts.alice); call.DTMFType = 3;\r\n"
         "    say('invite ' + first(call.Invite('sip:bob@127.0.0.1', 0)));\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnStartVEActivity() { say('event ve start'); }\r\n"
         "function VYNOnStopVEActivity() { say('event ve stop'); }\r\n"
         "function VYNOnAcceptSIPInvite(sip, role) { say('event accepted ' + role); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnRTPStartStreaming(sip, role) {\r\n"
         "  if (step == 'call' && role == 2 && same(sip, call)) go('info', function () {\r\n"
         "    say('streaming ' + call.IsRTPMediaStreaming + ' ' + call.RTPStreamInfo.EncoderRTPMapName);\r\n"
         "    say('digit ' + call.SendDTMF(5, 1));\r\n"
         "  });\r\n"
         "  if (step == 'second' && role == 2 && same(sip, second)) go('focus', function () {\r\n"
         "    // The legs the page answered for bob and carol join the conference,\r\n"
         "    // which keeps them out of the focus: only alice's calls move.\r\n"
         "    incoming.PutOnConference = true; secondIn.PutOnConference = true;\r\n"
         "    call.Focus = true; say('focus first');\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInfoFinalized(sip, role) {\r\n"
         "  say('event info ' + role + ' ' + sip.GetHeader('in', 'Content-Type'));\r\n"
         "  if (step == 'info' && role == 1) go('hold', function () { call.PutOnHold = true; });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "var holds = [];\r\n"
         "function held(text) { for (var i = 0; i < holds.length; ++i) if (holds[i] == text) return true; return false; }\r\n"
         "function VYNOnSIPHoldChange(sip, role, local, remote, global) {\r\n"
         "  var who = same(sip, call) ? 'call' : same(sip, second) ? 'second' : sip.User;\r\n"
         "  var text = who + ' ' + role + ' ' + local + ' ' + remote;\r\n"
         "  holds.push(text); say('event hold ' + text);\r\n"
         "  if (step == 'hold' && held('call 2 true false') && held('bob 1 false true')) {\r\n"
         "    holds = []; go('resume', function () { call.PutOnHold = false; });\r\n"
         "  } else if (step == 'resume' && held('call 2 false false') && held('bob 1 false false')) {\r\n"
         "    go('mute', mute);\r\n"
         "  } else if (step == 'focus' && held('second 2 true false')) {\r\n"
         "    holds = []; go('refocus', function () { second.Focus = true; say('focus second'); });\r\n"
         "  } else if (step == 'refocus' && held('call 2 true false') && held('second 2 false false')) {\r\n"
         "    holds = []; go('conference', function () { call.PutOnConference = true; say('conference ' + call.PutOnConference); });\r\n"
         "  } else if (step == 'conference' && held('call 2 false false')) {\r\n"
         "    go('transfer', function () { say('transfer ' + first(call.Transfer(second, 0))); });\r\n"
         "  }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function mute() {\r\n"
         "  call.VEDisableAudioInput = true; call.VEDisableAudioOutput = true;\r\n"
         "  say('muted ' + call.VEDisableAudioInput + ' ' + call.VEDisableAudioOutput);\r\n"
         "  call.VEDisableAudioInput = false; call.VEDisableAudioOutput = false;\r\n"
         "  say('unmuted ' + call.VEDisableAudioInput + ' ' + call.VEDisableAudioOutput);\r\n"
         "  go('record', record);\r\n"
         "}\r\n"
         "function record() {\r\n"
         "  incoming.RecordOutputFile = '" + ScriptPath(recording) + "';\r\n"
         "  incoming.RecordFileCustomData = 'from the page'; incoming.RecordPassword = 'pw';\r\n"
         "  incoming.SetRecord = true;\r\n"
         "  say('recording ' + incoming.SetRecord + ' [' + incoming.RecordPassword + ']');\r\n"
         "  var wait = window.setInterval(function () {\r\n"
         "    if (!(incoming.RecordOutputFile.Size > 44 + 1600)) return;\r\n"
         "    window.clearInterval(wait);\r\n"
         "    incoming.SetRecord = false;\r\n"
         "    say('recorded ' + incoming.SetRecord);\r\n"
         "    incoming.RecordOutputFile = '" + ScriptPath(badRecording) + "'; incoming.SetRecord = true;\r\n"
         "  }, 50);\r\n"
         "}\r\n"
         "function VYNOnSIPRecordError(sip, role, code, file) {\r\n"
         "  say('event recorderror ' + (code != 0) + ' ' + incoming.SetRecord);\r\n"
         "  if (step == 'record') go('second', function () {\r\n"
         "    second = new VYNSIP(accounts.alice);\r\n"
         "    say('invite ' + first(second.Invite('sip:carol@127.0.0.1', 0)));\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "var replacing = null;\r\n"
         "function VYNOnReplaceSIPInvite(sip, role) {\r\n"
         "  replacing = sip;\r\n"
         "  say('event replace ' + sip.User + ' ' + sip.IsReplacement + ' ' + sip.AcceptInvite(0));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         // Alice's page is asked before her REFER goes out; bob's page
         // hears the call his side places for it as a transfer, with the
         // call the REFER came on; alice's page leaves bob once the
         // transfer is accepted (the accept is the transfer's end her page
         // hears).
         "function VYNOnSIPTransfer(sip, role, other) {\r\n"
         "  say('event transfer ' + role + ' ' + sip.User + ' ' + same(other, role == 2 ? call : incoming));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnAcceptSIPTransfer(sip, role, other) {\r\n"
         "  say('event accepttransfer ' + role + ' ' + sip.User + ' ' + same(other, role == 2 ? call : incoming));\r\n"
         "  if (role == 2) say('leave ' + other.FinalizeSession(200, 0));\r\n"
         "  if (role == 2 && step == 'transfer') go('end', finish);\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPTransferFinalized(sip, role) {\r\n"
         "  say('event transferred ' + role + ' ' + sip.User);\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function finish() {\r\n"
         "  var wait = window.setInterval(function () {\r\n"
         "    if (call.IsSessionActive || second.IsSessionActive || !replacing || !replacing.IsSessionActive) return;\r\n"
         "    window.clearInterval(wait);\r\n"
         "    say('after transfer ' + call.IsSessionActive + ' ' + second.IsSessionActive + ' ' + replacing.IsSessionActive);\r\n"
         "    say('hangup ' + replacing.FinalizeSession(200, 0));\r\n"
         "  }, 50);\r\n"
         "}\r\n"
         "function VYNOnSIPInviteFinalized(sip, role) {\r\n"
         "  say('event finalized ' + role + ' ' + sip.User);\r\n"
         "  if (step == 'end' && same(sip, replacing) && !ended) {\r\n"
         "    ended = true;\r\n"
         "    later(function () { for (var u in accounts) if (u != 'mallory') say('stop ' + u + ' ' + accounts[u].StopListener(0)); });\r\n"
         "  }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "make('mallory', 'not-the-password');\r\n"
         "make('alice', 'zanzibar'); make('bob', 'zanzibar'); make('carol', 'zanzibar');\r\n" +
         PageEnd(3);
}

// A page's account beyond calls: headers of its own on every request (and
// texts that would forge header lines refused), a connection update from
// the page that finds the address unchanged (nothing is sent), a
// registration of four seconds renewed, the connection's state and addresses, and a second account whose
// local port is taken (the first account's listener holds it), which is an
// error event of that account.
std::string AccountPage(int providerPort) {
  return "<html><head><title>Account</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "function first(a) { try { return new VBArray(a).toArray()[0]; } catch (e) { return a; } }\r\n"
         "function later(f) { window.setTimeout(f, 0); }\r\n"
         "var alice = new VYNSIP(), blocked = null, renewed = false;\r\n"
         "alice.User = 'alice'; alice.Domain = '127.0.0.1'; alice.AuthenticationPassword = 'zanzibar';\r\n"
         "alice.ProxyRemotePort = " + std::to_string(providerPort) + "; alice.RegisterExpiration = 4;\r\n"
         "alice.DisplayName = 'Alice'; alice.DisplayName = 'Evil\\r\\nVia: x';\r\n"
         "say('name ' + alice.DisplayName);\r\n"
         // Settings as the page reads them back, and records that end.
         "alice.BaseTimeout = 1500; alice.RTPFrameSize = 5;\r\n"
         "say('settings ' + alice.AuthenticationUser + ' [' + alice.AuthenticationPassword + '] ' +\r\n"
         "    alice.BaseTimeout + ' ' + alice.RTPFrameSize);\r\n"
         "var idle = new VYNSIP(alice);\r\n"
         "say('idle ' + idle.Status + ' ' + idle.DisplayName + ' ' + (idle.BasedTransaction.Id == alice.Id) + ' ' +\r\n"
         "    (alice.BasedTransaction == null));\r\n"
         "say('destroyed ' + idle.DestroyTransaction() + ' ' + idle.Alive + ' ' + idle.Status);\r\n"
         "say('codecs ' + alice.SetCodecs('NOSUCH,99,8000', 1) + ' ' + alice.SetCodecs('', 0));\r\n"
         "say('header ' + alice.SetHeader('out', 'X-Account', '42'));\r\n"
         "say('forged ' + alice.SetHeader('out', 'X-Evil', '1\\r\\nContact: <sip:x@y>') + ' ' +\r\n"
         "    alice.SetHeader('out', 'X-Evil: a', '1'));\r\n"
         "say('start ' + alice.StartListener(1) + ' ' + alice.StartListener(1));\r\n"
         "function VYNOnSIPRemoteConnect(sip, role) { say('event remoteconnect ' + sip.User); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  say('event register ' + sip.User + ' ' + ((sip.ConnectionStatus & 2) != 0));\r\n"
         "  var info = alice.ConnectionInfo;\r\n"
         "  say('listening ' + (info.ListenerPort > 0) + ' ' + (info.ContactPort == info.ListenerPort) + ' ' +\r\n"
         "      (info.ProxyPort == " + std::to_string(providerPort) + "));\r\n"
         "  later(function () { say('renew ' + first(alice.UpdateConnection(0))); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPReRegister(sip, role) {\r\n"
         "  say('event reregister ' + sip.User);\r\n"
         "  if (renewed) return VYNACTION_CONTINUE;\r\n"
         "  renewed = true;\r\n"
         "  later(function () {\r\n"
         "    blocked = new VYNSIP();\r\n"
         "    blocked.User = 'bob'; blocked.Domain = '127.0.0.1'; blocked.AuthenticationPassword = 'zanzibar';\r\n"
         "    blocked.ProxyRemotePort = alice.ProxyRemotePort; blocked.ProxyLocalPort = alice.ConnectionInfo.ListenerPort;\r\n"
         "    say('start bob ' + blocked.StartListener(1));\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPRegisterRefused(sip, role) { say('event end ' + sip.User); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPError(sip, role, code) {\r\n"
         "  say('event error ' + sip.User + ' ' + code + ' ' + sip.LastError);\r\n"
         "  if (sip.User == 'bob') later(function () {\r\n"
         "    say('stop bob ' + blocked.StopListener(0));\r\n"
         "    say('stop alice ' + alice.StopListener(0));\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n" +
         PageEnd(1);
}

// A call between two accounts of the page, alice calling bob, through the
// holds a page can ask for: bob holds (alice, held, answers recvonly), alice
// holds the held call too (bob answers inactive) and resumes while bob
// still holds (he answers sendonly), bob resumes; then alice holds on her
// side only (the account's Options bit 0: no re-INVITE, bob hears
// nothing); last alice holds and resumes in one go (the resume waits for
// the hold's re-INVITE and follows it). No digit goes out while either
// side holds. Before the call and
// after its end the page makes calls that are wrong, and reads the script
// error numbers and result codes they get; while the call runs its RTP port
// reservation goes to another record by its handle and back, and a number
// that names no reservation is refused.
std::string HoldsPage(int providerPort) {
  return StepsPage("Holds", providerPort) +
         "function failure(f) { try { f(); return 'none'; } catch (e) { return (e.number >>> 0).toString(16); } }\r\n"
         "var registered = 0, call = null, incoming = null, holds = [];\r\n"
         "function held(text) { for (var i = 0; i < holds.length; ++i) if (holds[i] == text) return true; return false; }\r\n"
         "function hold(name, f) { holds = []; go(name, f); }\r\n"
         "make('alice', 'zanzibar'); make('bob', 'zanzibar');\r\n"
         "var probe = new VYNSIP(accounts.alice), alice = accounts.alice;\r\n"
         "say('wrong ' + [failure(function () { new VYNSIP(alice, alice); }),\r\n"
         "    failure(function () { var f = alice.StartListener; }), failure(function () { alice.CallID = 'x'; }),\r\n"
         "    failure(function () { probe.Invite('sip:bob@127.0.0.1'); }), String(new VYNSIP(5)), probe.StartListener(0),\r\n"
         "    first(probe.Invite('no uri here', 0)), probe.SendDTMF(1, 1), probe.AcceptInvite(0),\r\n"
         "    probe.FinalizeSession(200, 0), alice.DestroyTransaction('no record')].join(' '));\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  say('event register ' + sip.User);\r\n"
         "  if (++registered == 2) go('call', function () {\r\n"
         "    call = new VYNSIP(accounts.alice);\r\n"
         "    say('invite ' + first(call.Invite('sip:bob@127.0.0.1', 0)));\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInvite(sip, role) {\r\n"
         "  if (role != 1) return VYNACTION_CONTINUE;\r\n"
         "  incoming = sip; say('accept ' + sip.AcceptInvite(0));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnRTPStartStreaming(sip, role) {\r\n"
         "  if (step == 'call' && role == 2 && same(sip, call)) go('port', function () {\r\n"
         "    var handle = call.RTPPort, other = new VYNSIP(accounts.alice);\r\n"
         "    other.RTPPort = handle;\r\n"
         "    var moved = other.RTPPort == handle && call.RTPPort == 0;\r\n"
         "    call.RTPPort = handle;\r\n"
         "    say('port ' + (handle != 0) + ' ' + moved + ' ' + (call.RTPPort == handle) + ' ' + (other.RTPPort == 0) +\r\n"
         "        ' ' + failure(function () { other.RTPPort = handle + 1000; }));\r\n"
         "    other.DestroyTransaction();\r\n"
         "    hold('held', function () { incoming.PutOnHold = true; });\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPHoldChange(sip, role, local, remote, global) {\r\n"
         "  var text = (same(sip, call) ? 'alice' : 'bob') + ' ' + local + ' ' + remote;\r\n"
         "  holds.push(text); say('event hold ' + text);\r\n"
         "  if (step == 'held' && held('bob true false') && held('alice false true')) {\r\n"
         "    say('digits ' + call.SendDTMF(5, 1) + ' ' + incoming.SendDTMF(5, 1) + ' ' + incoming.SendDTMF(5, 0));\r\n"
         "    hold('both held', function () { call.PutOnHold = true; });\r\n"
         "  } else if (step == 'both held' && held('alice true true') && held('bob true true')) {\r\n"
         "    hold('still held', function () { call.PutOnHold = false; });\r\n"
         "  } else if (step == 'still held' && held('alice false true') && held('bob true false')) {\r\n"
         "    say('digits ' + call.SendDTMF(5, 1) + ' ' + incoming.SendDTMF(5, 1));\r\n"
         "    hold('resumed', function () { incoming.PutOnHold = false; });\r\n"
         "  } else if (step == 'resumed' && held('alice false false') && held('bob false false')) {\r\n"
         "    hold('local', function () { accounts.alice.Options = 1; call.PutOnHold = true; });\r\n"
         "  } else if (step == 'local' && held('alice true false')) {\r\n"
         "    say('local ' + call.HoldState.LocalHold + ' ' + incoming.HoldState.RemoteHold + ' ' + call.SendDTMF(5, 1));\r\n"
         "    hold('local resume', function () { call.PutOnHold = false; });\r\n"
         "  } else if (step == 'local resume' && held('alice false false')) {\r\n"
         "    accounts.alice.Options = 0;\r\n"
         "    say('digits ' + call.SendDTMF(5, 1));\r\n"
         "    hold('at once', function () { call.PutOnHold = true; call.PutOnHold = false; });\r\n"
         "  } else if (step == 'at once' && held('alice true false') && held('alice false false') &&\r\n"
         "             held('bob false true') && held('bob false false')) {\r\n"
         "    say('at once ' + call.PutOnHold + ' ' + call.HoldState.LocalHold + ' ' + incoming.HoldState.RemoteHold +\r\n"
         "        ' ' + call.SendDTMF(5, 1));\r\n"
         "    go('end', function () { say('hangup ' + call.FinalizeSession(200, 0)); });\r\n"
         "  }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInviteFinalized(sip, role) {\r\n"
         "  say('event finalized ' + role);\r\n"
         "  if (step == 'end' && role == 2) go('ended', function () {\r\n"
         "    say('ended ' + [call.IsSessionActive, call.FinalizeSession(200, 0), call.CancelInvite(487, 0),\r\n"
         "        call.AcceptInvite(0), call.SendDTMF(5, 1), first(call.Transfer('sip:bob@127.0.0.1', 0)),\r\n"
         "        first(call.Transfer(probe, 0))].join(' '));\r\n"
         "    say('stop alice ' + accounts.alice.StopListener(0)); say('stop bob ' + accounts.bob.StopListener(0));\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n" +
         PageEnd(2);
}

// A page that asks for the program's end while its account still waits for
// the provider's answer to the un-REGISTER (a provider that never answers
// it): the windows close while the page's thread waits inside StopListener.
std::string ExitWhileStoppingPage(int providerPort) {
  return StepsPage("Exit while stopping", providerPort) +
         "make('alice', 'zanzibar');\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  say('event register ' + sip.User);\r\n"
         "  later(function () {\r\n"
         "    window.setTimeout(function () { say('exit'); x.VYNCCExit(0); }, 200);\r\n"
         "    say('stopping');\r\n"
         "    say('stop ' + accounts.alice.StopListener(0));\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n" +
         PageEnd(1);
}

// A page's account "bob" that answers every call coming in and reports
// what it sees of each: the media starting (early or in the session), the
// codec as it changes (name and payload number), hold changes and the end.
// Once the go file appears it calls the peer (which answers with early
// media first) and hangs up once the call is accepted and the answer's codec
// is in use; the end of that call stops the account and the program.
std::string PeersPage(int providerPort, const std::string& peerURI, const std::string& goFile) {
  return StepsPage("Peers", providerPort) +
         "var call = null, calls = 0, codec = '', accepted = false;\r\n"
         "make('bob', 'zanzibar');\r\n"
         "function watch() {\r\n"
         "  if (call && call.IsSessionActive) {\r\n"
         "    var info = call.RTPStreamInfo, now = info.EncoderRTPMapName + ' ' + info.EncoderPayload;\r\n"
         "    if (now != codec) { codec = now; say('codec ' + now); }\r\n"
         "    if (step == 'early' && accepted && codec == 'PCMA 8') {\r\n"
         "      step = 'hangup'; say('hangup ' + call.FinalizeSession(200, 0));\r\n"
         "    }\r\n"
         "  }\r\n"
         "  if (step != '' || x.VYNIsFSFile('" + ScriptPath(goFile) + "') != 0) return;\r\n"
         "  go('early', function () {\r\n"
         "    call = new VYNSIP(accounts.bob); codec = ''; accepted = false;\r\n"
         "    say('invite ' + first(call.Invite('" + peerURI + "', 0)));\r\n"
         "  });\r\n"
         "}\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  say('event register ' + sip.User);\r\n"
         "  say('listening ' + accounts.bob.ConnectionInfo.ListenerPort);\r\n"
         "  window.setInterval(watch, 20);\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInvite(sip, role) {\r\n"
         "  if (role != 1) return VYNACTION_CONTINUE;\r\n"
         "  call = sip; codec = '';\r\n"
         "  say('event invite ' + (++calls)); var answer = sip.AcceptInvite(0); say('accept ' + answer);\r\n"
         "  if (answer == 2) say('refuse ' + sip.RefuseInvite(488, 0));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "var device = false;\r\n"
         "function VYNOnPlayRTPMedia(sip, role) {\r\n"
         "  say('event media ' + role + ' ' + sip.RTPMediaType);\r\n"
         // The second caller's media, which its re-INVITE moves: the page
         // picks a microphone for the call while it runs.
         "  if (calls == 2 && !device) { device = true; sip.VESetMicrophoneDevice(0); say('device 0'); }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnStopRTPMedia(sip, role) { say('event mediastop ' + role); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnAcceptSIPInvite(sip, role) {\r\n"
         "  say('event accepted ' + role); if (sip.Id == call.Id) accepted = true;\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInfoFinalized(sip, role) { say('event info ' + role); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPHoldChange(sip, role, local, remote, global) {\r\n"
         "  say('event hold ' + local + ' ' + remote);\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPError(sip, role, code) { say('event error ' + code); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPInviteFinalized(sip, role) {\r\n"
         "  say('event finalized ' + role);\r\n"
         "  if (step == 'hangup' && role == 2) later(function () { say('stop ' + accounts.bob.StopListener(0)); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n" +
         PageEnd(1);
}

// The page stops its last account after another: that account's
// un-REGISTER answer may reach the page while it waits in StopListener, and
// the page's end, asked for on that answer, may come before StopListener
// returns. The last stop's line, when the page still said it, answered 0 and
// came after the first's.
void ExpectLastStopAfter(const std::vector<std::string>& lines, const std::string& first,
                         const std::string& lastUser, const std::string& log) {
  const auto firstAt = std::find(lines.begin(), lines.end(), first);
  ASSERT_NE(lines.end(), firstAt) << first << "\n" << log;
  const std::string mark = "stop " + lastUser + " ";
  for (auto line = lines.begin(); line != lines.end(); ++line) {
    if (line->rfind(mark, 0) != 0) continue;
    EXPECT_EQ(mark + "0", *line) << log;
    EXPECT_TRUE(line > firstAt) << *line << " before " << first << "\n" << log;
  }
}

// True when every expected line is among the page's lines in that order
// (other lines may stand between them).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected, std::string* missing) {
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < lines.size() && lines[at] != want) ++at;
    if (at == lines.size()) {
      *missing = want;
      return false;
    }
    ++at;
  }
  return true;
}

// The SIP messages the program received (the log's "< " records, with their
// bodies) that start with the text, in order. Where the page's accounts
// call each other every message of the call is among them.
std::vector<std::string> ReceivedMessages(const std::string& log, const std::string& start) {
  std::vector<std::string> messages;
  const std::string mark = "< " + start;
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    size_t end = log.find("<<\\", at);
    messages.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return messages;
}

// The media direction an SDP body asks for ("" when there is none).
std::string Direction(const std::string& message) {
  for (const char* direction : {"sendrecv", "sendonly", "recvonly", "inactive"}) {
    if (message.find(std::string("a=") + direction + "\r\n") != std::string::npos) return direction;
  }
  return "";
}

// The audio port of an SDP body (0 when there is none).
int AudioPort(const std::string& message) {
  size_t at = message.find("m=audio ");
  return at == std::string::npos ? 0 : atoi(message.c_str() + at + 8);
}

// A UDP socket of this process bound to the port on every address (held
// until it goes). Another process's call may hold the port for a while (tests
// run side by side): it waits, up to a minute, until it has the port itself,
// so that the port cannot come free under the program.
class HeldPort {
 public:
  explicit HeldPort(int port) : socket_(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {
    if (!socket_) return;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<u_short>(port));
    for (int tries = 0; tries < 600; ++tries) {
      if (bind(socket_.get(), reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0) {
        bound_ = true;
        return;
      }
      Sleep(100);
    }
  }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  bool bound() const { return bound_; }

 private:
  ScopedSocket socket_;
  bool bound_ = false;
};

class ProgramPageCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HostHasTool("kamailio")) VYNCC_PEER_MISSING() << "kamailio is not installed";
  }
  std::string Log() const { return folder_ / "run.log"; }
  std::string LogText() const { return program_run::ReadBytes(Log()); }
  // Runs the page as an application of that name and id until it says it is
  // done and the program ends with 0; *log gets the program's log.
  void RunPage(const std::string& name, int id, const std::string& page, std::string* log) {
    program_run::WriteBytes(folder_ / "main.def",
                            "application\r\n\tname: " + name + "\r\n\tid: " + std::to_string(id) + "\r\n");
    program_run::WriteBytes(folder_ / "main.htm", page);
    ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
    bool done = program_run::WaitForText(Log(), "[PAGE] done", kRunTimeoutMs);
    DWORD code = 0xFFFFFFFF;
    const bool exited = program_.WaitForExit(done ? 15000 : 1000, &code);
    *log = LogText();
    EXPECT_TRUE(exited) << *log;
    ASSERT_TRUE(done) << *log;
    EXPECT_EQ(0u, code);
  }

  ScratchFolder folder_{"page-calls"};
  KamailioRegistrar provider_;
  Program program_;
};

// One run of the page through every step.
TEST_F(ProgramPageCallsTest, PageRefusesCancelsHoldsMutesRecordsMovesTheFocusAndTransfers) {
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  const std::string recording = folder_ / "call.wav";
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunPage("Page calls", 44,
                                  BehavioursPage(provider_.port(), recording, folder_ / "no-such-folder\\x.wav"), &log));
  const std::vector<std::string> lines = PageLines(log);
  std::string missing;
  // Refused credentials are an error event of that account; it never
  // registers, and its connection has ended by the time the page stops it
  // (nothing left to drop: 2).
  EXPECT_TRUE(InOrder(lines, {"start mallory 0", "event error mallory 401", "stop mallory 2"}, &missing)) << missing
                                                                                                       << "\n" << log;
  for (const std::string& line : lines) EXPECT_NE("event register mallory", line);
  EXPECT_TRUE(InOrder(lines,
                      {
                          // The page refuses bob's first call: alice's page
                          // hears the refusal.
                          "step refuse", "invite 0", "event invite bob sip:alice@127.0.0.1", "refuse 0",
                          "event refused 2 refused 486",
                          // Cancelled while carol's side rings.
                          "step cancel", "invite 0", "event ringing 1", "cancel 0", "event cancelled 2 cancelled",
                          // Answered; a digit goes in an INFO of the dialog.
                          "step call", "invite 0", "accept bob 0", "step info", "streaming true PCMU", "digit 0",
                          "event info 1 application/dtmf-relay",
                          // Held and resumed from the page; both sides hear it.
                          "step hold", "step resume", "step mute", "muted true true", "unmuted false false",
                          // Recorded, then a recording that cannot be made.
                          "step record", "recording true []", "recorded false", "event recorderror true false",
                          // A second call takes and gives the focus, then
                          // joins the first in the conference.
                          "step second", "invite 0", "accept carol 0", "step focus", "focus first",
                          "event hold second 2 true false", "step refocus", "focus second", "step conference",
                          "conference true", "step transfer", "event transfer 2 alice true", "transfer 0",
                          "event accepttransfer 2 alice true", "leave 0", "step end",
                          "after transfer false false true", "hangup 0", "stop alice 0", "done",
                      },
                      &missing))
      << missing << "\n"
      << log;
  // Alice's REFER has no end event after its accept (bob's call placed for
  // the transfer ends as the transfer's).
  EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), "event transferred 2 alice")) << log;
  // Carol's side hears the call that is cancelled (her account sends its
  // 180 once her page let the call ring).
  EXPECT_TRUE(InOrder(lines, {"step cancel", "event invite carol sip:alice@127.0.0.1", "step call"}, &missing))
      << missing << "\n"
      << log;
  // Bob's side places the new call as a transfer with the call the REFER
  // came on; its answer names that call too.
  EXPECT_TRUE(InOrder(lines, {"transfer 0", "event transfer 1 bob true", "event accepttransfer 1 bob true",
                              "after transfer false false true"},
                      &missing))
      << missing << "\n"
      << log;
  // The call that replaces carol's comes in from the target of the transfer
  // and the transfer's end from its other party: either may be heard first.
  EXPECT_TRUE(InOrder(lines, {"transfer 0", "event replace carol true 0", "after transfer false false true"},
                      &missing))
      << missing << "\n"
      << log;
  // The voice engine got busy with the first call and idle once the last
  // one had ended.
  EXPECT_TRUE(InOrder(lines, {"event ve start", "step info"}, &missing)) << log;
  EXPECT_TRUE(InOrder(lines, {"hangup 0", "event ve stop", "done"}, &missing)) << log;
  // What each hold step heard, on both sides.
  EXPECT_TRUE(InOrder(lines, {"step hold", "event hold call 2 true false", "step resume"}, &missing)) << log;
  EXPECT_TRUE(InOrder(lines, {"step hold", "event hold bob 1 false true", "step resume"}, &missing)) << log;
  EXPECT_TRUE(InOrder(lines, {"step resume", "event hold call 2 false false", "step mute"}, &missing)) << log;
  EXPECT_TRUE(InOrder(lines, {"step resume", "event hold bob 1 false false", "step mute"}, &missing)) << log;
  EXPECT_TRUE(InOrder(lines, {"step refocus", "event hold call 2 true false", "event hold call 2 false false"},
                      &missing))
      << log;
  // The refusal and the cancel went out on the wire as a 486 and a CANCEL
  // answered 487.
  EXPECT_NE(log.find("SIP/2.0 486 "), std::string::npos) << log;
  EXPECT_NE(log.find("> CANCEL sip:carol@"), std::string::npos) << log;
  EXPECT_NE(log.find("SIP/2.0 487 "), std::string::npos) << log;
  EXPECT_NE(log.find("INFO sip:"), std::string::npos) << log;
  // The recording holds the call's audio and the page's text.
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(recording.c_str(), &info)) << recording;
  EXPECT_EQ("from the page", info.payload.InfoText());
  EXPECT_EQ(8000u, info.format.samplesPerSecond);
  // The page protected it with its password (never readable back).
  EXPECT_EQ(1, WAVCheckSoundPassword("pw", info.payload, 1, 8000, 16));
  EXPECT_EQ(0, WAVCheckSoundPassword("other", info.payload, 1, 8000, 16));
}

// One run of the account page.
TEST_F(ProgramPageCallsTest, PageAccountSendsItsHeadersRenewsItsRegistrationAndHearsOfAPortInUse) {
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunPage("Account", 45, AccountPage(provider_.port()), &log));
  std::string missing;
  EXPECT_TRUE(InOrder(PageLines(log),
                      {"name Alice", "settings alice [] 2 10", "idle idle Alice true true", "destroyed 0 false destroyed",
                       "codecs 2 0", "header 1", "forged 0 0", "start 0 105", "event remoteconnect alice",
                       "event register alice true", "listening true true true", "renew 2", "event reregister alice",
                       "start bob 0", "event error bob 503 0", "stop bob 2", "done"},
                      &missing))
      << missing << "\n"
      << log;
  // Bob's one host could not be opened: after the error (no last error:
  // no request of his failed) the page hears his account's end; his stop,
  // asked for from the error event, finds nothing to drop (2).
  EXPECT_TRUE(InOrder(PageLines(log), {"event error bob 503 0", "event end bob"}, &missing)) << log;
  // The un-REGISTER's answer may reach the page (and its exit be asked for)
  // while it waits in StopListener, or after.
  EXPECT_TRUE(InOrder(PageLines(log), {"stop bob 2", "event unregister alice", "done"}, &missing)) << log;
  ExpectLastStopAfter(PageLines(log), "stop bob 2", "alice", log);
  // Every REGISTER carries the page's header; nothing the page tried to
  // forge went out.
  size_t registers = 0, withHeader = 0;
  for (size_t at = log.find("> REGISTER sip:"); at != std::string::npos; at = log.find("> REGISTER sip:", at + 1)) {
    ++registers;
    size_t end = log.find("\r\n\r\n", at);
    if (log.substr(at, end - at).find("X-Account: 42") != std::string::npos) ++withHeader;
  }
  EXPECT_GE(registers, 4u) << "challenged, granted, renewed, ended\n" << log;
  EXPECT_EQ(registers, withHeader) << log;
  EXPECT_EQ(std::string::npos, log.find("X-Evil")) << log;
  EXPECT_EQ(std::string::npos, log.find("Via: x")) << log;
}

// One run of the holds page. The lowest RTP ports the program takes are
// held (the first pair's RTP port and the second pair's RTCP port): the
// call's reservations move on to the next pairs that are free.
TEST_F(ProgramPageCallsTest, PageAsksForEveryHoldDirectionRefusesDigitsWhileHeldAndHearsWrongCallsRefused) {
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  LoopbackSocket winsock;  // keeps Winsock started for the held ports
  HeldPort rtp(8192), rtcp(8195);
  ASSERT_TRUE(rtp.bound() && rtcp.bound()) << "the test could not hold the ports 8192 and 8195";
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunPage("Holds", 46, HoldsPage(provider_.port()), &log));
  std::string missing;
  EXPECT_TRUE(InOrder(PageLines(log),
                      {// Wrong calls: a constructor with two records, a
                       // method read as a property, a read-only property
                       // set, a method without its arguments; a number for
                       // a record; a call record's listener; a text that is
                       // no URI; a digit, an answer and an end of a call
                       // that never started; a destroy of no record.
                       "wrong 8002000e 80020003 80020005 8002000e null 1 2 2 504 504 2",
                       "step call", "invite 0", "accept 0", "step port", "port true true true true 80070057",
                       "step held", "digits 2 2 0", "step both held", "step still held", "digits 2 2",
                       "step resumed", "step local", "local true false 2", "step local resume", "digits 0",
                       "step at once", "at once false false false 0", "step end", "hangup 0", "step ended",
                       // Everything on an ended call is refused; a transfer without a dialog answers 202.
                       "ended false 504 504 504 2 202 202", "stop alice 0", "done"},
                      &missing))
      << missing << "\n"
      << log;
  // The last un-REGISTER's answer may reach the page while it waits in
  // StopListener, or after.
  ExpectLastStopAfter(PageLines(log), "stop alice 0", "bob", log);
  // Each hold step as both sides heard it.
  EXPECT_TRUE(InOrder(PageLines(log), {"step held", "event hold bob true false", "step both held"}, &missing))
      << log;
  EXPECT_TRUE(InOrder(PageLines(log), {"step held", "event hold alice false true", "step both held"}, &missing))
      << log;
  EXPECT_TRUE(InOrder(PageLines(log), {"step both held", "event hold alice true true", "step still held"}, &missing))
      << log;
  EXPECT_TRUE(InOrder(PageLines(log), {"step still held", "event hold alice false true", "step resumed"}, &missing))
      << log;
  EXPECT_TRUE(InOrder(PageLines(log), {"step resumed", "event hold bob false false", "step local"}, &missing))
      << log;
  // Held and resumed in one go: each side hears the hold, then the resume.
  EXPECT_TRUE(InOrder(PageLines(log),
                      {"step at once", "event hold alice true false", "event hold alice false false", "step end"},
                      &missing))
      << log;
  EXPECT_TRUE(InOrder(PageLines(log),
                      {"step at once", "event hold bob false true", "event hold bob false false", "step end"},
                      &missing))
      << log;
  // Bob heard nothing of alice's hold on her side only.
  const std::vector<std::string> lines = PageLines(log);
  bool local = false;
  for (const std::string& line : lines) {
    if (line == "step local") local = true;
    if (line == "step at once") break;
    if (local) {
      EXPECT_NE(0u, line.find("event hold bob")) << line;
    }
  }
  // On the wire: the call's offer and answer, then for each hold step a
  // re-INVITE and its answer (retransmissions aside), with the directions
  // each side gave: a side that holds offers sendonly and answers sendonly,
  // or inactive when the other holds too; a side held answers recvonly.
  std::vector<std::string> directions;
  for (const std::string& message : ReceivedMessages(log, "")) {
    if (AudioPort(message) == 0) continue;
    const std::string direction = (message.compare(0, 8, "< INVITE") == 0 ? "INVITE " : "200 ") + Direction(message);
    if (directions.empty() || directions.back() != direction) directions.push_back(direction);
  }
  EXPECT_EQ((std::vector<std::string>{"INVITE sendrecv", "200 sendrecv",    // the call
                                      "INVITE sendonly", "200 recvonly",    // bob holds
                                      "INVITE sendonly", "200 inactive",    // alice holds too
                                      "INVITE sendrecv", "200 sendonly",    // alice resumes
                                      "INVITE sendrecv", "200 sendrecv",    // bob resumes
                                      "INVITE sendonly", "200 recvonly",    // alice holds and
                                      "INVITE sendrecv", "200 sendrecv"}),  // resumes at once
            directions)
      << log;
  // The two legs' RTP ports: even, apart, and neither on a pair the test
  // holds.
  const std::vector<std::string> invites = ReceivedMessages(log, "INVITE sip:bob@");
  const std::vector<std::string> answers = ReceivedMessages(log, "SIP/2.0 200 OK");
  ASSERT_FALSE(invites.empty()) << log;
  int offered = AudioPort(invites.front()), answered = 0;
  for (const std::string& answer : answers) {
    if ((answered = AudioPort(answer)) != 0) break;
  }
  EXPECT_GE(offered, 8196) << log;
  EXPECT_GE(answered, 8196) << log;
  EXPECT_EQ(0, offered % 2);
  EXPECT_EQ(0, answered % 2);
  EXPECT_NE(offered, answered);
}

// The program ends when the page asks for it while an account's stop still
// waits: the program's quit, met by the stop's wait, is not lost.
TEST_F(ProgramPageCallsTest, ProgramAskedToEndWhileAnAccountStopsEnds) {
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "-A SILENT_UNREGISTER"))
      << "kamailio did not start";
  program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Exit while stopping\r\n\tid: 47\r\n");
  program_run::WriteBytes(folder_ / "main.htm", ExitWhileStoppingPage(provider_.port()));
  ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(Log(), "[PAGE] exit", kRunTimeoutMs)) << LogText();
  DWORD code = 0xFFFFFFFF;
  // Once the program's end is met, the stop waits at most 3 s more for the
  // un-REGISTER's answer, then ends.
  EXPECT_TRUE(program_.WaitForExit(20000, &code)) << LogText();
  EXPECT_EQ(0u, code);
  const std::string log = LogText();
  std::string missing;
  EXPECT_TRUE(InOrder(PageLines(log), {"event register alice", "stopping", "exit"}, &missing)) << missing << "\n"
                                                                                                << log;
  EXPECT_NE(std::string::npos, log.find("SIPStopAccount: SIP:")) << log;
}

// The page's lines from the one that is the mark on, up to the next line
// that starts like it (the lines of one call).
std::vector<std::string> LinesFrom(const std::vector<std::string>& lines, const std::string& mark) {
  std::vector<std::string> part;
  const std::string kind = mark.substr(0, mark.find_last_of(' ') + 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != mark) continue;
    part.push_back(lines[i]);
    for (++i; i < lines.size() && lines[i].compare(0, kind.size(), kind) != 0; ++i) part.push_back(lines[i]);
    break;
  }
  return part;
}

// Peers that call the page's account (sipp, straight at its listener) with
// what providers and PBXs send: the page answers each and sees the call as
// it goes; then the page calls a peer that answers with early media.
TEST_F(ProgramPageCallsTest, PageAnswersAndPlacesCallsWithPeersThatMoveHoldLateOfferAndEarlyMedia) {
  if (!HostHasTool("sipp")) VYNCC_PEER_MISSING() << "sipp is not installed";
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  LoopbackSocket media, moved, early;  // where the peers have this side send its audio
  const int earlyPeer = FreeLoopbackUdpPort();
  const std::string goFile = folder_ / "early.go";
  program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Peers\r\n\tid: 48\r\n");
  program_run::WriteBytes(
      folder_ / "main.htm",
      PeersPage(provider_.port(), "sip:service@127.0.0.1:" + std::to_string(earlyPeer), goFile));
  ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(Log(), "[PAGE] listening ", kRunTimeoutMs)) << LogText();
  std::string log = LogText();
  const int listener = atoi(log.c_str() + log.find("[PAGE] listening ") + 17);
  ASSERT_GT(listener, 0) << log;
  const std::string target = " 127.0.0.1:" + std::to_string(listener);
  const std::string toMedia = " -key media_to " + std::to_string(media.port());
  // Each peer's scenario checks what this side answered; the call ends with
  // its BYE before the next one comes.
  struct Peer {
    const char* scenario;
    std::string keys;
  } peers[] = {
      {"hold-and-resume-by-peer-media.xml", toMedia},
      {"reinvite-moves-media.xml", toMedia + " -key moved_to " + std::to_string(moved.port())},
      {"update-moves-media.xml", toMedia + " -key moved_to " + std::to_string(moved.port())},
      {"late-offer.xml", toMedia},
      {"dynamic-payload-offer.xml", toMedia},
      {"info-and-bye-sent-again.xml", toMedia},
      {"offer-no-common-codec-488.xml", ""},
  };
  int finalized = 0;
  for (const Peer& peer : peers) {
    SCOPED_TRACE(peer.scenario);
    EXPECT_TRUE(RunSipp(peer.scenario, FreeLoopbackUdpPort(), peer.keys + target)) << LogText();
    if (std::string(peer.scenario) == "offer-no-common-codec-488.xml") continue;
    ++finalized;
    std::vector<std::string> ends;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
      ends.clear();
      for (const std::string& line : PageLines(LogText())) {
        if (line == "event finalized 1") ends.push_back(line);
      }
      if (static_cast<int>(ends.size()) >= finalized) break;
    }
    ASSERT_EQ(finalized, static_cast<int>(ends.size())) << LogText();
  }
  // The page calls the early-media peer.
  const std::string peerPid =
      StartSippInBackground("early-media-183.xml", earlyPeer,
                            "-key early_to " + std::to_string(early.port()) + toMedia);
  ASSERT_FALSE(peerPid.empty()) << "sipp did not start";
  program_run::WriteBytes(goFile, "go");
  const bool done = program_run::WaitForText(Log(), "[PAGE] done", kRunTimeoutMs);
  DWORD code = 0xFFFFFFFF;
  EXPECT_TRUE(program_.WaitForExit(done ? 15000 : 1000, &code));
  std::string out;
  host_tools::RunHostShell("kill " + peerPid + " 2>/dev/null; true", &out);
  log = LogText();
  ASSERT_TRUE(done) << log;
  EXPECT_EQ(0u, code);

  const std::vector<std::string> lines = PageLines(log);
  std::string missing;
  // Held by the peer (sendonly, then the older 0.0.0.0 form) and resumed.
  EXPECT_TRUE(InOrder(LinesFrom(lines, "event invite 1"),
                      {"event invite 1", "accept 0", "codec PCMU 0", "event hold false true", "event hold false false",
                       "event finalized 1"},
                      &missing))
      << missing << "\n"
      << log;
  // A re-INVITE, then an UPDATE, moves the media to another port and codec:
  // media sent somewhere else stop and play again.
  for (const std::string mark : {"event invite 2", "event invite 3"}) {
    EXPECT_TRUE(InOrder(LinesFrom(lines, mark), {mark, "accept 0", "codec PCMU 0", "codec PCMA 8", "event finalized 1"},
                        &missing))
        << missing << "\n"
        << log;
    EXPECT_TRUE(InOrder(LinesFrom(lines, mark),
                        {mark, "event media 2 Session", "event mediastop 2", "event media 2 Session", "event finalized 1"},
                        &missing))
        << missing << "\n"
        << log;
  }
  // The microphone the page picked for the second call while it ran is
  // applied again when the re-INVITE moves the call's media (once: the
  // other calls keep the engine's own choice).
  const std::string applied = "SIPAdjustAudioDevices: Input: 0, Output: -1";
  const size_t picked = log.find("[PAGE] device 0");
  ASSERT_NE(std::string::npos, picked) << log;
  EXPECT_NE(std::string::npos, log.find(applied, picked)) << log;
  EXPECT_EQ(log.find(applied), log.rfind(applied)) << log;
  // An INVITE without an offer: the answer in the ACK starts PCMA.
  EXPECT_TRUE(InOrder(LinesFrom(lines, "event invite 4"),
                      {"event invite 4", "accept 0", "codec PCMA 8", "event finalized 1"}, &missing))
      << missing << "\n"
      << log;
  // PCMA under the dynamic number the offer gave it.
  EXPECT_TRUE(InOrder(LinesFrom(lines, "event invite 5"),
                      {"event invite 5", "accept 0", "codec PCMA 97", "event finalized 1"}, &missing))
      << missing << "\n"
      << log;
  for (const std::string& line : LinesFrom(lines, "event invite 5")) EXPECT_NE("codec PCMU 0", line) << log;
  // An INFO and the BYE that the peer sends again once their answers came:
  // the page hears of the digit once and of the hang-up once; an INFO of the
  // ended call's dialog gets 481 (the peer's scenario checks it) and is not
  // heard.
  const std::vector<std::string> resent = LinesFrom(lines, "event invite 6");
  EXPECT_TRUE(InOrder(resent, {"event invite 6", "accept 0", "event info 1", "event finalized 1"}, &missing))
      << missing << "\n"
      << log;
  EXPECT_EQ(1, std::count(resent.begin(), resent.end(), "event info 1")) << log;
  EXPECT_EQ(1, std::count(resent.begin(), resent.end(), "event finalized 1")) << log;
  // No common codec: the page hears of that call but cannot accept it; the
  // accept sends nothing, and the page refuses the call (the caller gets
  // 488).
  EXPECT_TRUE(InOrder(LinesFrom(lines, "event invite 7"), {"event invite 7", "accept 2", "refuse 0"}, &missing))
      << missing << "\n"
      << log;
  EXPECT_NE(std::string::npos, log.find("answered \"SIP/2.0 488 ")) << log;
  // The page's own call: the media start early; the answer sends them to
  // another port, so the early media stop and the session's play, which
  // the page hears of before the answer; the answer's codec follows.
  EXPECT_TRUE(InOrder(lines,
                      {"step early", "invite 0", "event media 1 Early", "event mediastop 1", "event media 1 Session",
                       "event accepted 1", "hangup 0", "event finalized 2", "event unregister bob", "done"},
                      &missing))
      << missing << "\n"
      << log;
  EXPECT_TRUE(InOrder(lines, {"event media 1 Early", "codec PCMA 8", "hangup 0"}, &missing)) << log;
  // The media of a call the page answered start on the caller's offer (2);
  // those of the late offer on the page's own offer, answered in the ACK (1).
  for (const char* mark : {"event invite 1", "event invite 2", "event invite 3", "event invite 4", "event invite 5"}) {
    const std::vector<std::string> call = LinesFrom(lines, mark);
    const std::string media = std::string(mark) == "event invite 4" ? "event media 1 Session" : "event media 2 Session";
    const bool moved = std::string(mark) == "event invite 2" || std::string(mark) == "event invite 3";
    EXPECT_EQ(moved ? 2 : 1, std::count(call.begin(), call.end(), media)) << mark << "\n" << log;
  }
  // The page's BYE to the early-media peer was answered before the account
  // un-registered.
  const size_t unregister = log.rfind("> REGISTER sip:");
  ASSERT_NE(std::string::npos, unregister) << log;
  const std::vector<std::string> byes = program_run::AnswersInLog(log.substr(0, unregister), "BYE");
  ASSERT_FALSE(byes.empty()) << log;
  EXPECT_EQ("SIP/2.0 200 OK", byes.back()) << log;
  std::vector<std::string> mediaStarts;
  for (const std::string& line : LinesFrom(lines, "step early")) {
    if (line.rfind("event media ", 0) == 0) mediaStarts.push_back(line);
  }
  EXPECT_EQ((std::vector<std::string>{"event media 1 Early", "event media 1 Session"}), mediaStarts) << log;
  // The un-REGISTER's answer may reach the page (and its end be asked for)
  // while it waits in StopListener, or after: then the page is gone before
  // it could say what StopListener answered.
  const std::vector<std::string> afterEnd = LinesFrom(lines, "event finalized 2");
  for (const std::string& line : afterEnd) {
    if (line.rfind("stop ", 0) == 0) {
      EXPECT_EQ("stop 0", line) << log;
    }
  }
}

}  // namespace
