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

#include <string>
#include <vector>

#include "app/program_run_test_util.h"
#include "media/sound_wav.h"
#include "runtime/host_tool_test_util.h"
#include "sip/sip_test_util.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;

constexpr DWORD kRunTimeoutMs = 90000;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// A Windows path as a JScript string literal's contents.
std::string ScriptPath(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// The page. Every step starts from the event that ends the step before
// (never from a timer), writes what it did and what it heard as "[PAGE]"
// lines, and the last one stops the accounts and ends the program.
std::string BehavioursPage(int providerPort, const std::string& recording, const std::string& badRecording) {
  return "<html><head><title>Page calls</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "function first(a) { try { return new VBArray(a).toArray()[0]; } catch (e) { return a; } }\r\n"
         "function later(f) { window.setTimeout(f, 0); }\r\n"
         "function same(a, b) { return a != null && b != null && Number(a.Id) === Number(b.Id); }\r\n"
         "var accounts = {}, registered = 0, unregistered = 0, ended = false;\r\n"
         "var bobAnswers = false, carolAnswers = true;\r\n"
         "var refused = null, rung = null, call = null, incoming = null, second = null, secondIn = null;\r\n"
         "var step = '';\r\n"
         "function go(name, f) { step = name; say('step ' + name); later(f); }\r\n"
         "function make(user, password) {\r\n"
         "  var a = new VYNSIP();\r\n"
         "  a.User = user; a.Domain = '127.0.0.1'; a.AuthenticationPassword = password;\r\n"
         "  a.ProxyURI = '127.0.0.1:" + std::to_string(providerPort) + "';\r\n"
         "  accounts[user] = a;\r\n"
         "  say('start ' + user + ' ' + a.StartListener(1));\r\n"
         "}\r\n"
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
         "function VYNOnSIPUnRegister(sip, role) {\r\n"
         "  say('event unregister ' + sip.User);\r\n"
         "  if (++unregistered == 3) later(function () { say('done'); x.VYNCCExit(0); });\r\n"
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
         "  if (step == 'cancel' && role == 2) later(function () { say('cancel ' + rung.CancelInvite(487, 0)); });\r\n"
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
         "  incoming.RecordFileCustomData = 'from the page'; incoming.SetRecord = true;\r\n"
         "  say('recording ' + incoming.SetRecord);\r\n"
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
         "function VYNOnSIPTransferFinalized(sip, role) {\r\n"
         "  say('event transferred ' + role);\r\n"
         "  if (step == 'transfer') go('end', finish);\r\n"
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
         "make('alice', 'zanzibar'); make('bob', 'zanzibar'); make('carol', 'zanzibar');\r\n"
         "say('loaded');\r\n"
         "</script></body></html>\r\n";
}

// A page's account beyond calls: headers of its own on every request (and
// texts that would forge header lines refused), a registration renewed from
// the page, the connection's state and addresses, and a second account whose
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
         "alice.ProxyURI = '127.0.0.1:" + std::to_string(providerPort) + "';\r\n"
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
         "    blocked.ProxyURI = alice.ProxyURI; blocked.ProxyLocalPort = alice.ConnectionInfo.ListenerPort;\r\n"
         "    say('start bob ' + blocked.StartListener(1));\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPError(sip, role, code) {\r\n"
         "  say('event error ' + sip.User + ' ' + code + ' ' + sip.LastError);\r\n"
         "  if (sip.User == 'bob') later(function () {\r\n"
         "    say('stop bob ' + blocked.StopListener(0));\r\n"
         "    say('stop alice ' + alice.StopListener(0));\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPUnRegister(sip, role) {\r\n"
         "  say('event unregister ' + sip.User);\r\n"
         "  later(function () { say('done'); x.VYNCCExit(0); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "say('loaded');\r\n"
         "</script></body></html>\r\n";
}

// Lines of the log that start with the page's mark, in order.
std::vector<std::string> PageLines(const std::string& log) {
  std::vector<std::string> lines;
  const std::string mark = "[PAGE] ";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    size_t end = log.find_first_of("\r\n", at);
    lines.push_back(log.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size()));
  }
  return lines;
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

class ProgramPageCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HostHasTool("kamailio")) GTEST_SKIP() << "kamailio is not installed";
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
    EXPECT_TRUE(program_.WaitForExit(done ? 15000 : 1000, &code));
    *log = LogText();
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
  // registers.
  EXPECT_TRUE(InOrder(lines, {"start mallory 0", "event error mallory 401", "stop mallory 0"}, &missing)) << missing
                                                                                                       << "\n" << log;
  for (const std::string& line : lines) EXPECT_NE("event register mallory", line);
  EXPECT_TRUE(InOrder(lines,
                      {
                          // The page refuses bob's first call: alice's page
                          // hears the refusal.
                          "step refuse", "invite 0", "event invite bob sip:alice@127.0.0.1", "refuse 0",
                          "event refused 2 refused 486",
                          // Cancelled while carol's side rings.
                          "step cancel", "invite 0", "event invite carol sip:alice@127.0.0.1", "event ringing 2",
                          "cancel 0", "event cancelled 2 cancelled",
                          // Answered; a digit goes in an INFO of the dialog.
                          "step call", "invite 0", "accept bob 0", "step info", "streaming true PCMU", "digit 0",
                          "event info 1 application/dtmf-relay",
                          // Held and resumed from the page; both sides hear it.
                          "step hold", "step resume", "step mute", "muted true true", "unmuted false false",
                          // Recorded, then a recording that cannot be made.
                          "step record", "recording true", "recorded false", "event recorderror true false",
                          // A second call takes and gives the focus, then
                          // joins the first in the conference.
                          "step second", "invite 0", "accept carol 0", "step focus", "focus first",
                          "event hold second 2 true false", "step refocus", "focus second", "step conference",
                          "conference true", "step transfer", "transfer 0", "event replace carol true 0",
                          "event transferred 2", "step end", "after transfer false false true", "hangup 0",
                          "stop alice 0", "done",
                      },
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
                       "event register alice true", "listening true true true", "renew 0", "event reregister alice",
                       "start bob 0", "event error bob 503 503", "stop bob 0", "done"},
                      &missing))
      << missing << "\n"
      << log;
  // The un-REGISTER's answer may reach the page (and its exit be asked for)
  // while it waits in StopListener, or after.
  EXPECT_TRUE(InOrder(PageLines(log), {"stop bob 0", "event unregister alice", "done"}, &missing)) << log;
  EXPECT_TRUE(InOrder(PageLines(log), {"stop bob 0", "stop alice 0"}, &missing)) << log;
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

}  // namespace
