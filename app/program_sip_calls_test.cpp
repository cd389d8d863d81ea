// Calls made and taken by a page of the running program: VYNCC.exe is
// started as a user starts it, with a page that drives everything from
// script, against kamailio on loopback configured as a calling provider
// (REGISTER answered with a digest challenge first, calls relayed with
// Record-Route and a received/rport Via) and a real phone registered at
// the same provider: baresip, or Linphone's console client (which also
// holds and resumes the call from its side). The page registers, calls the
// phone (or answers its call), plays a sweep into the call, sends RFC 2833
// digits, hangs up and ends the program. What the page saw is read from the
// program's log: the page's own lines and the event records the SIP layer
// writes around each delivery, with the page's answers.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/program_run_test_util.h"
#include "media/null_audio_device.h"
#include "media/sound_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "sip/sip_baresip_test_util.h"
#include "sip/sip_linphone_test_util.h"
#include "sip/sip_test_util.h"
#include "testing/message_pump.h"
#include "testing/peer_skip.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;

constexpr DWORD kCallTimeoutMs = 30000;
// G.711 keeps a speech-band sweep far above this against what baresip
// decoded; a sound that did not arrive or arrived garbled stays below.
constexpr double kCorrelationFloor = 0.9;

using program_run::Quoted;

// A Windows path as a JScript string literal's contents.
std::string ScriptPath(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// The events of the log's SIP event records as the page answered them: the
// event name and the answer written after the delivery ("Code: N").
std::vector<std::pair<std::string, int>> AnsweredEvents(const std::string& log) {
  std::vector<std::pair<std::string, int>> events;
  const std::string label = "Label=\"";
  for (size_t at = log.find(label); at != std::string::npos; at = log.find(label, at + 1)) {
    size_t end = log.find('"', at + label.size());
    if (end == std::string::npos) break;
    std::string name = log.substr(at + label.size(), end - at - label.size());
    const std::string out = "\", Direction=\"OUT\"";
    if (log.compare(end, out.size(), out) != 0) continue;
    // The next line (the log indents it) holds the answer.
    size_t code = log.find("Code: ", end);
    if (code == std::string::npos || log.find_first_not_of(" \r\n", end + out.size()) != code) continue;
    events.emplace_back(name, atoi(log.c_str() + code + 6));
  }
  return events;
}

// How many times the page answered the event with the action.
int Answered(const std::vector<std::pair<std::string, int>>& events, const std::string& name, int action) {
  int n = 0;
  for (const auto& e : events) n += e.first == name && e.second == action ? 1 : 0;
  return n;
}

// The page: an account of the provider ("alice"), made while the page loads
// or a moment after it is ready; with "call" it calls carol once
// registered ("mute" too), with "answer" it answers the first call that
// comes in. Once its side of the call sends audio it plays the sweep into
// the call (with "mute" after the speaker-mute recordings below; with
// "hold" in the mode once the remote side has held the call and resumed
// it, the page noting each hold change); when
// the sweep has played it sends the digits 1 5 0 9 * # as RFC 2833 events,
// and when the test says so (a file appears) it hangs up. The end of the
// call stops the account, and the un-REGISTER's answer ends the program.
std::string CallPage(const std::string& mode, bool accountWhileLoading, int providerPort, const std::string& sweep,
                     const std::string& goFile, const std::string& recordings) {
  return "<html><head><title>Calls</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "var mode = '" + mode + "';\r\n"
         "var answers = mode.indexOf('answer') >= 0, holds = mode.indexOf('hold') >= 0, held = false;\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "function first(a) { try { return new VBArray(a).toArray()[0]; } catch (e) { return a; } }\r\n"
         "var account = null, call = null, player = null, ending = false;\r\n"
         "function start() {\r\n"
         "  account = new VYNSIP();\r\n"
         "  account.User = 'alice'; account.Domain = '127.0.0.1'; account.AuthenticationPassword = 'zanzibar';\r\n"
         "  account.ProxyRemotePort = " + std::to_string(providerPort) + "; account.DTMFType = 2;\r\n"
         "  say('start ' + account.StartListener(1));\r\n"
         "}\r\n"
         "function VYNOnSIPRemoteConnect(sip, role) { say('event remoteconnect ' + role); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  say('event register ' + role + ' ' + sip.User);\r\n"
         "  if (!answers && !call) {\r\n"
         "    call = new VYNSIP(account); call.Focus = true;\r\n"
         "    say('invite ' + first(call.Invite('sip:carol@127.0.0.1', 0)));\r\n"
         "  }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function later(f) { window.setTimeout(f, 0); }\r\n"
         "function VYNOnSIPUnRegister(sip, role) {\r\n"
         "  say('event unregister ' + role);\r\n"
         "  later(function () { x.VYNCCExit(0); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInvite(sip, role) {\r\n"
         "  say('event invite ' + role + ' ' + sip.From.URI);\r\n"
         "  if (role == 1 && answers && !call) { call = sip; call.Focus = true; say('accept ' + sip.AcceptInvite(0)); }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInviteRinging(sip, role) { say('event ringing ' + role); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnAcceptSIPInvite(sip, role) { say('event accepted ' + role); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnPlayRTPMedia(sip, role) { say('event media ' + role); return VYNACTION_CONTINUE; }\r\n"
         "function play() {\r\n"
         "  player = x.VYNPlaySound(null, call, '" + ScriptPath(sweep) + "', '', 0, 0, 0, 1.0, 1);\r\n"
         "  var status = 'none';\r\n"
         "  try { status = new VBArray(player).toArray()[0]; } catch (e) {}\r\n"
         "  say('play ' + status);\r\n"
         "}\r\n"
         // With "mute": a second of the call recorded with the speaker on,
         // one with it muted, one with it on again; then the sweep plays
         // with the microphone muted.
         "var recordings = ['open', 'muted', 'again'], recorded = 0;\r\n"
         "function record() {\r\n"
         "  var name = recordings[recorded];\r\n"
         "  call.VEDisableAudioOutput = name == 'muted';\r\n"
         "  call.RecordOutputFile = '" + ScriptPath(recordings) + "\\\\' + name + '.wav'; call.SetRecord = true;\r\n"
         "  say('record ' + name + ' ' + call.SetRecord + ' ' + call.VEDisableAudioOutput);\r\n"
         "  var wait = window.setInterval(function () {\r\n"
         "    if (!(call.RecordOutputFile.Size > 44 + 16000)) return;\r\n"
         "    window.clearInterval(wait);\r\n"
         "    call.SetRecord = false;\r\n"
         "    if (++recorded < recordings.length) { record(); return; }\r\n"
         "    call.VEDisableAudioInput = true;\r\n"
         "    say('microphone muted ' + call.VEDisableAudioInput + ' ' + call.VEDisableAudioOutput);\r\n"
         "    play();\r\n"
         "  }, 50);\r\n"
         "}\r\n"
         "function VYNOnRTPStartStreaming(sip, role) {\r\n"
         "  say('event streaming ' + role);\r\n"
         "  if (role == 2 && !player && !recorded && !holds) {\r\n"
         "    if (mode == 'mute') { recorded = -1; later(function () { recorded = 0; record(); }); } else play();\r\n"
         "  }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPHoldChange(sip, role, local, remote, global) {\r\n"
         "  say('event hold ' + local + ' ' + remote);\r\n"
         "  if (remote) held = true; else if (held && holds && !player) later(play);\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnRTPStopStreaming(sip, role) { say('event streamingstop ' + role); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnStopRTPMedia(sip, role) { say('event mediastop ' + role); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnPlaySoundFinalize(container, handle) {\r\n"
         "  say('event soundend');\r\n"
         "  var keys = [1, 5, 0, 9, 10, 11], sent = '';\r\n"
         "  for (var i = 0; i < keys.length; ++i) sent += call.SendDTMF(keys[i], 1);\r\n"
         "  say('digits ' + sent);\r\n"
         "  var wait = window.setInterval(function () {\r\n"
         "    if (x.VYNIsFSFile('" + ScriptPath(goFile) + "') != 0) return;\r\n"
         "    window.clearInterval(wait);\r\n"
         "    say('hangup ' + call.FinalizeSession(200, 0));\r\n"
         "  }, 50);\r\n"
         "}\r\n"
         "function VYNOnSIPInviteFinalized(sip, role) {\r\n"
         "  say('event finalized ' + role);\r\n"
         "  if (!ending) { ending = true; later(function () { say('stop ' + account.StopListener(0)); }); }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPError(sip, role, code) { say('event error ' + code); return VYNACTION_CONTINUE; }\r\n" +
         (accountWhileLoading ? "start();\r\n" : "window.setTimeout(start, 1500);\r\n") +
         "say('loaded');\r\n"
         "</script></body></html>\r\n";
}

// What the call tests with a real phone share: the provider, the page and
// the program, the sweep the page plays, and the end of the call.
class ProgramCallPageTest : public ::testing::Test {
 protected:
  // The phone of the test.
  virtual HostPeerProcess& Peer() = 0;
  // What the phone reported so far, for failure messages.
  virtual std::string PeerEvents() = 0;
  // True once the phone saw the call end.
  virtual bool WaitForPeerClosed() = 0;

  // A speech-band sweep (no two stretches alike), then silence while the
  // phone's jitter buffer hands over the last of it.
  void MakeSweep() {
    sound_test::Host("sox -n -r 8000 -b 16 -c 1 -e signed-integer " + sound_test::Quoted(folder_ / "sweep.wav") +
                     " synth 1 sine 300-3000 vol 0.5 pad 0 0.8");
    int rate = 0;
    ASSERT_TRUE(webrtc::voe::ReadWavFile((folder_ / "sweep.wav").c_str(), &sweep_, &rate)) << "no host sox";
    ASSERT_EQ(8000, rate);
    sweep_.resize(8000);
  }

  void StartProgram(const std::string& mode, bool accountWhileLoading) {
    program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Calls\r\n\tid: 43\r\n");
    program_run::WriteBytes(folder_ / "main.htm", CallPage(mode, accountWhileLoading, provider_.port(),
                                                           folder_ / "sweep.wav", folder_ / "hangup.go", folder_.Path()));
    ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
  }

  std::string Log() const { return folder_ / "run.log"; }
  std::string LogText() const { return program_run::ReadBytes(Log()); }

  // The INVITE that starts at invite in the log came through the provider
  // (Record-Route, received and rport in its Via) and the page heard of it.
  void ExpectForwardedByTheProvider(const std::string& log, size_t invite) {
    size_t end = log.find("\r\n\r\n", invite);
    const std::string request = log.substr(invite, end == std::string::npos ? std::string::npos : end - invite);
    EXPECT_NE(request.find("Record-Route: "), std::string::npos) << request;
    EXPECT_NE(request.find(";received=127.0.0.1"), std::string::npos) << request;
    EXPECT_NE(request.find(";rport="), std::string::npos) << request;
    EXPECT_NE(log.find("[PAGE] event invite 1 sip:carol@127.0.0.1"), std::string::npos) << log;
  }

  // The end of the call: the page hangs up, the phone sees the call end,
  // the BYE is answered, the account un-registers and the program ends with
  // 0; then the sweep is in what the phone decoded.
  void HangUpAndExpectTheEnd() {
    program_run::WriteBytes(folder_ / "hangup.go", "go");
    EXPECT_TRUE(WaitForPeerClosed()) << PeerEvents() << LogText();
    DWORD code = 0xFFFFFFFF;
    EXPECT_TRUE(program_.WaitForExit(kCallTimeoutMs, &code)) << LogText();
    EXPECT_EQ(0u, code);

    const std::string log = LogText();
    EXPECT_NE(log.find("[PAGE] hangup 0"), std::string::npos) << log;
    // This side's BYE and its 200 (both in the log's message records): the
    // page stops its account as soon as it hears the call end, and the stop
    // waits for the BYE's answer before the un-REGISTER.
    const size_t bye = log.find("> BYE sip:");
    ASSERT_NE(bye, std::string::npos) << log;
    // A loaded machine may send the BYE again before its answer comes; the
    // peer answers each copy, and every answer is a 200.
    const std::vector<std::string> answers = program_run::AnswersInLog(log, "BYE");
    ASSERT_FALSE(answers.empty()) << log;
    for (const std::string& answer : answers) EXPECT_EQ(0u, answer.find("SIP/2.0 200 ")) << log;
    const size_t unregister = log.rfind("> REGISTER sip:");
    ASSERT_GT(unregister, bye) << log;
    EXPECT_FALSE(program_run::AnswersInLog(log.substr(0, unregister), "BYE").empty()) << "answered first\n" << log;

    Peer().Stop();  // its recording is complete once it has ended
    std::vector<int16_t> heard;
    ASSERT_TRUE(Peer().Recording(&heard)) << Peer().Log();
    ASSERT_GT(heard.size(), sweep_.size()) << "the phone decoded too little";
    if (wholeSweep_) {
      EXPECT_GT(sound_test::BestCorrelation(sweep_, heard), kCorrelationFloor);
    } else {
      // Three in four of its 50 ms stretches, each whole.
      EXPECT_GE(sound_test::IntactShare(sweep_, heard, 400, kCorrelationFloor), 0.75);
    }
  }

  // The events the page answered, each with VYNACTION_CONTINUE (8193).
  void ExpectAnswered(const std::vector<std::pair<std::string, int>>& expected) {
    const std::string log = LogText();
    auto events = AnsweredEvents(log);
    for (const auto& e : expected) {
      EXPECT_EQ(e.second, Answered(events, e.first, 8193)) << e.first << "\n" << log;
    }
    EXPECT_EQ(0, Answered(events, "VYNOnSIPRegister", 8195)) << "a registration the page did not hear";
  }
  // The events posted to the page (the answered call, the hold changes, the
  // streams' starts): nothing waits for their answer, which counts as
  // VYNACTION_IGNORE (8195).
  void ExpectPosted(const std::vector<std::pair<std::string, int>>& expected) {
    const std::string log = LogText();
    auto events = AnsweredEvents(log);
    for (const auto& e : expected) {
      EXPECT_EQ(e.second, Answered(events, e.first, 8195)) << e.first << "\n" << log;
      EXPECT_EQ(0, Answered(events, e.first, 8193)) << e.first << "\n" << log;
    }
  }

  ScratchFolder folder_{"calls"};
  KamailioRegistrar provider_;
  Program program_;
  std::vector<int16_t> sweep_;
  // The phone's recording holds the sweep whole (what it decoded), else
  // what it played out: see HangUpAndExpectTheEnd.
  bool wholeSweep_ = true;
};

class ProgramCallsTest : public ProgramCallPageTest {
 protected:
  void SetUp() override {
    if (!HostHasTool("kamailio") || !HostHasTool("baresip")) VYNCC_PEER_MISSING() << "kamailio or baresip is not installed";
  }
  HostPeerProcess& Peer() override { return peer_; }
  std::string PeerEvents() override { return peer_.Events(); }
  bool WaitForPeerClosed() override { return peer_.WaitFor("CALL_CLOSED", "", 1, kCallTimeoutMs); }

  // The provider, then baresip as its user carol (registered, answering by
  // itself), then the sweep; challengeInvite: the provider also asks every
  // caller for credentials; contactParameters: it keeps every contact with
  // parameters in its user part and URI.
  void StartPeers(bool challengeInvite, bool contactParameters = false) {
    std::string options = challengeInvite ? "-A CHALLENGE_INVITE" : "";
    if (contactParameters) options += " -A CONTACT_PARAMS";
    ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", options)) << "kamailio did not start";
    std::string why;
    ASSERT_TRUE(peer_.StartRegistered("pcmu", "carol", provider_.port(), "zanzibar", &why)) << why;
    ASSERT_NO_FATAL_FAILURE(MakeSweep());
  }

  // The call's middle, from either side: the sweep plays into the call and
  // each digit arrives at baresip; then the page hangs up, the BYE is
  // answered, the account un-registers and the program ends with 0.
  // baresip calls the page's account through the provider (the provider
  // keeping the contact with parameters when asked); the page, its account
  // made while it loaded or after, answers; the call runs and is hung up.
  void AnswerBaresipsCall(bool contactParameters, bool accountWhileLoading) {
    ASSERT_NO_FATAL_FAILURE(StartPeers(true, contactParameters));
    ASSERT_NO_FATAL_FAILURE(StartProgram("answer", accountWhileLoading));
    ASSERT_TRUE(program_run::WaitForText(Log(), "[PAGE] event register 1 alice", kCallTimeoutMs)) << LogText();
    ASSERT_TRUE(peer_.Command("dial", "sip:alice@127.0.0.1:" + std::to_string(provider_.port())));
    ASSERT_TRUE(program_run::WaitForText(Log(), "[PAGE] accept 0", kCallTimeoutMs)) << LogText() << peer_.Events();
    ASSERT_TRUE(peer_.WaitFor("CALL_ESTABLISHED", "", 1, kCallTimeoutMs)) << peer_.Events() << LogText();
    ASSERT_NO_FATAL_FAILURE(PlayDigitsAndHangUp());
  }
  // The page calls baresip through the provider (which asks the caller for
  // credentials when challengeInvite); the call runs and is hung up.
  void CallBaresip(bool challengeInvite, const std::string& mode) {
    ASSERT_NO_FATAL_FAILURE(StartPeers(challengeInvite));
    ASSERT_NO_FATAL_FAILURE(StartProgram(mode, true));
    ASSERT_TRUE(peer_.WaitFor("CALL_ESTABLISHED", "", 1, kCallTimeoutMs)) << peer_.Events() << LogText();
    ASSERT_NO_FATAL_FAILURE(PlayDigitsAndHangUp());
  }
  void PlayDigitsAndHangUp() {
    ASSERT_TRUE(program_run::WaitForText(Log(), "[PAGE] event soundend", kCallTimeoutMs)) << LogText()
                                                                                          << peer_.Events();
    EXPECT_TRUE(program_run::WaitForText(Log(), "[PAGE] digits 000000", 5000)) << LogText();
    for (const char* key : {"1", "5", "0", "9", "*", "#"}) {
      EXPECT_TRUE(peer_.WaitFor("CALL_DTMF_START", key)) << key << peer_.Events();
    }
    EXPECT_TRUE(peer_.WaitFor("CALL_DTMF_END", "", 6)) << peer_.Events();
    EXPECT_EQ(6, peer_.Count("CALL_DTMF_START")) << "each key once";
    ASSERT_NO_FATAL_FAILURE(HangUpAndExpectTheEnd());
  }

  BaresipPeer peer_;
};

// The page calls: its account, made while the page loads, registers after
// the provider's challenge; its call reaches baresip through the provider.
TEST_F(ProgramCallsTest, PageRegistersCallsBaresipPlaysASoundSendsDigitsAndHangsUp) {
  ASSERT_NO_FATAL_FAILURE(StartPeers(false));
  ASSERT_NO_FATAL_FAILURE(StartProgram("call", true));
  ASSERT_TRUE(program_run::WaitForText(Log(), "[PAGE] event register 1 alice", kCallTimeoutMs)) << LogText();
  ASSERT_TRUE(peer_.WaitFor("CALL_ESTABLISHED", "", 1, kCallTimeoutMs)) << peer_.Events() << LogText();
  ASSERT_NO_FATAL_FAILURE(PlayDigitsAndHangUp());
  const std::string log = LogText();
  EXPECT_NE(log.find("[PAGE] invite 0"), std::string::npos) << log;
  EXPECT_NE(log.find("[PAGE] play 0"), std::string::npos) << log;
  // The REGISTER was challenged, then granted.
  size_t challenge = log.find("< SIP/2.0 401 ");
  ASSERT_NE(challenge, std::string::npos) << log;
  EXPECT_NE(log.find("Authorization: Digest ", challenge), std::string::npos) << log;
  ExpectAnswered({{"VYNOnSIPRemoteConnect", 1},
                  {"VYNOnSIPRegister", 1},
                  {"VYNOnSIPInvite", 1},
                  {"VYNOnPlayRTPMedia", 1},
                  {"VYNOnSIPInviteFinalized", 1},
                  {"VYNOnSIPUnRegister", 1}});
  ExpectPosted({{"VYNOnAcceptSIPInvite", 1}});
  auto events = AnsweredEvents(log);
  EXPECT_GE(Answered(events, "VYNOnRTPStartStreaming", 8195), 1) << log;
  EXPECT_NE(log.find("[PAGE] event accepted 1"), std::string::npos) << log;
  EXPECT_NE(log.find("[PAGE] event streaming 2"), std::string::npos) << log;
  EXPECT_NE(log.find("[PAGE] event finalized 2"), std::string::npos) << log;
}

// baresip calls the page's account through the provider, which asks baresip
// for its credentials and forwards the INVITE to the registered contact
// with Record-Route, received and rport; the page, whose account was made
// after it had loaded, answers.
TEST_F(ProgramCallsTest, BaresipCallsThePageThroughTheProviderAndThePageAnswers) {
  ASSERT_NO_FATAL_FAILURE(AnswerBaresipsCall(false, false));
  const std::string log = LogText();
  // The INVITE as the provider forwarded it.
  size_t invite = log.find("< INVITE sip:alice@");
  ASSERT_NE(invite, std::string::npos) << log;
  ExpectForwardedByTheProvider(log, invite);
  ExpectAnswered({{"VYNOnSIPRemoteConnect", 1},
                  {"VYNOnSIPRegister", 1},
                  {"VYNOnSIPInvite", 1},
                  {"VYNOnPlayRTPMedia", 1},
                  {"VYNOnSIPInviteFinalized", 1},
                  {"VYNOnSIPUnRegister", 1}});
  EXPECT_NE(log.find("[PAGE] event streaming 2"), std::string::npos) << log;
  EXPECT_NE(log.find("[PAGE] event finalized 1"), std::string::npos) << log;
}

// The provider keeps the page's contact with parameters in its user part
// and its URI, as providers do for outbound-aware and NATed user agents, and
// forwards baresip's call with them in the Request-URI: the INVITE still
// reaches the page, which answers; the call runs and ends as any other.
TEST_F(ProgramCallsTest, AnIncomingCallWhoseRequestURICarriesContactParametersReachesThePage) {
  ASSERT_NO_FATAL_FAILURE(AnswerBaresipsCall(true, true));
  const std::string log = LogText();
  // The registrar's answer lists the contact as it keeps it.
  EXPECT_NE(log.find(";cpc=ordinary@127.0.0.1:"), std::string::npos) << log;
  size_t invite = log.find("< INVITE sip:alice;cpc=ordinary@127.0.0.1:");
  ASSERT_NE(invite, std::string::npos) << log;
  size_t lineEnd = log.find("\r\n", invite);
  const std::string requestLine = log.substr(invite, lineEnd - invite);
  EXPECT_NE(requestLine.find(";transport=udp;ob SIP/2.0"), std::string::npos) << requestLine;
  ExpectForwardedByTheProvider(log, invite);
  ExpectAnswered({{"VYNOnSIPRegister", 1}, {"VYNOnSIPInvite", 1}, {"VYNOnSIPInviteFinalized", 1},
                  {"VYNOnSIPUnRegister", 1}});
  EXPECT_NE(log.find("[PAGE] event finalized 1"), std::string::npos) << log;
}

// The provider challenges this side's INVITE too: the call goes on with
// credentials.
TEST_F(ProgramCallsTest, PageCallsThroughAProviderThatChallengesTheInvite) {
  ASSERT_NO_FATAL_FAILURE(CallBaresip(true, "call"));
  const std::string log = LogText();
  size_t challenge = log.find("< SIP/2.0 407 ");
  ASSERT_NE(challenge, std::string::npos) << log;
  EXPECT_NE(log.find("Proxy-Authorization: Digest ", challenge), std::string::npos) << log;
}

// The root mean square of the samples.
double RootMeanSquare(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t sample : samples) sum += static_cast<double>(sample) * sample;
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// Mute in a call with baresip, whose microphone is a 440 Hz tone: the page
// records a second of the call with its speaker on, one muted, one on
// again; the muted one holds silence, the others baresip's tone. Then the
// page mutes its microphone and plays the sweep into the call: baresip
// still hears it.
TEST_F(ProgramCallsTest, MuteSilencesTheCallsAudioAndASoundPlayedIntoTheCallStillGoesOut) {
  ASSERT_NO_FATAL_FAILURE(CallBaresip(false, "mute"));
  const std::string log = LogText();
  size_t at = 0;
  for (const char* line : {"[PAGE] record open true false", "[PAGE] record muted true true",
                           "[PAGE] record again true false", "[PAGE] microphone muted true false", "[PAGE] play 0"}) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log;
  }
  for (const char* name : {"open", "muted", "again"}) {
    SCOPED_TRACE(name);
    const std::string path = folder_ / (std::string(name) + ".wav");
    std::vector<int16_t> samples;
    int rate = 0;
    ASSERT_TRUE(webrtc::voe::ReadWavFile(path.c_str(), &samples, &rate)) << path;
    ASSERT_GE(samples.size(), 8000u) << "a second at 8000 Hz";
    if (std::string(name) == "muted") {
      // Frames already on their way to the speaker when the mute came may
      // still be heard (under load, up to about a tenth of a second): the
      // rest of the second is silent.
      const size_t settled = static_cast<size_t>(rate > 0 ? rate : 8000) / 5;
      EXPECT_LT(RootMeanSquare(std::vector<int16_t>(samples.begin() + settled, samples.end())), 30) << "silence";
    } else {
      // baresip's tone (peak about 6,500) over most of the second.
      EXPECT_GT(RootMeanSquare(samples), 2000);
      EXPECT_NEAR(440, sound_test::DominantFrequency(samples.data(), samples.size(), rate, 300, 600), 3);
    }
  }
}

// The SDPs of the program's messages as Linphone received them, in order
// (an INVITE's offer, the answers in 200s, each copy of a resent one).
std::vector<std::string> ProgramSDPsAt(const LinphonePeer& peer) {
  std::vector<std::string> sdps;
  for (const std::string& message : peer.ReceivedMessages()) {
    const size_t body = message.find("\r\n\r\n");
    if (body == std::string::npos) continue;
    const std::string sdp = message.substr(body + 4);
    // The session name is the application's name and version.
    if (sdp.compare(0, 5, "v=0\r\n") == 0 && sdp.find("\r\ns=Calls ") != std::string::npos) sdps.push_back(sdp);
  }
  return sdps;
}

// The version of an SDP's o= line, -1 without one.
long long OriginVersionOf(const std::string& sdp) {
  const size_t o = sdp.find("o=");
  if (o == std::string::npos) return -1;
  std::istringstream line(sdp.substr(o + 2, sdp.find("\r\n", o) - o - 2));
  std::string user, id;
  long long version = -1;
  line >> user >> id >> version;
  return version;
}

// Calls with Linphone's console client, a second real phone, registered at
// the same provider as carol (with a GRUU, which it puts in its dialogs'
// Contact). Linphone holds the call from its side and resumes it; only
// then the page plays the sweep (it must arrive at Linphone after the
// resume) and sends its digits, and hangs up.
class ProgramLinphoneCallsTest : public ProgramCallPageTest {
 protected:
  ProgramLinphoneCallsTest() {
    // Linphone records what it plays out, after its jitter buffer, which
    // conceals or stretches a moment here and there when the program's
    // packets come in bursts (Wine on a loaded machine: none is lost or
    // late by its own count); baresip records what it decodes.
    wholeSweep_ = false;
  }
  void SetUp() override {
    if (!HostHasTool("kamailio") || !HostHasTool("linphonec")) {
      VYNCC_PEER_MISSING() << "kamailio or linphonec is not installed";
    }
  }
  HostPeerProcess& Peer() override { return peer_; }
  std::string PeerEvents() override { return peer_.Log(); }
  bool WaitForPeerClosed() override { return peer_.WaitFor(" ended (", 1, kCallTimeoutMs); }

  bool PageSays(const std::string& line) { return program_run::WaitForText(Log(), "[PAGE] " + line, kCallTimeoutMs); }

  // The whole call: placed by the page, or by Linphone (the page answers).
  void RunCall(bool linphoneCalls) {
    ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
    std::string why;
    ASSERT_TRUE(peer_.Start(&why, "carol", provider_.port(), "zanzibar")) << why;
    ASSERT_NO_FATAL_FAILURE(MakeSweep());
    ASSERT_NO_FATAL_FAILURE(StartProgram(linphoneCalls ? "answer hold" : "call hold", true));
    ASSERT_TRUE(PageSays("event register 1 alice")) << LogText();
    if (linphoneCalls) {
      ASSERT_TRUE(peer_.Command("call sip:alice@127.0.0.1"));
      ASSERT_TRUE(PageSays("accept 0")) << LogText() << peer_.Log();
    }
    ASSERT_TRUE(peer_.WaitFor("Media streams established", 1, kCallTimeoutMs)) << peer_.Log() << LogText();
    ASSERT_TRUE(PageSays("event streaming 2")) << LogText();
    // Held from its side, then resumed; the page hears of both.
    ASSERT_TRUE(peer_.Command("pause"));
    ASSERT_TRUE(peer_.WaitFor("is now paused.", 1, kCallTimeoutMs)) << peer_.Log() << LogText();
    ASSERT_TRUE(PageSays("event hold false true")) << LogText();
    ASSERT_TRUE(peer_.Command("resume"));
    ASSERT_TRUE(peer_.WaitFor("Media streams established", 2, kCallTimeoutMs)) << peer_.Log() << LogText();
    ASSERT_TRUE(PageSays("event hold false false")) << LogText();
    // The sweep, then the digits as RFC 2833 events.
    ASSERT_TRUE(PageSays("event soundend")) << LogText() << peer_.Log();
    EXPECT_TRUE(PageSays("digits 000000")) << LogText();
    for (const char* key : {"1", "5", "0", "9", "*", "#"}) {
      EXPECT_TRUE(peer_.WaitFor(std::string("Receiving tone ") + key + " from")) << key << peer_.Log();
    }
    EXPECT_EQ(6, peer_.Count("Receiving tone ")) << "each key once\n" << peer_.Log();
    ASSERT_NO_FATAL_FAILURE(HangUpAndExpectTheEnd());
  }

  // Every SDP the program sent in the call, as Linphone received it: under
  // the same o= version only the same SDP, else one version above the one
  // before; the answer to the hold receives only, the one to the resume
  // sends again; the telephone-event line has one form throughout.
  void ExpectTheSDPVersions(size_t atLeast) {
    const std::string log = peer_.StackLog();
    const std::vector<std::string> sdps = ProgramSDPsAt(peer_);
    ASSERT_GE(sdps.size(), atLeast) << log;
    for (size_t i = 1; i < sdps.size(); ++i) {
      SCOPED_TRACE("SDP " + std::to_string(i));
      const long long before = OriginVersionOf(sdps[i - 1]), now = OriginVersionOf(sdps[i]);
      ASSERT_NE(-1, now) << sdps[i];
      if (now == before) {
        EXPECT_EQ(sdps[i - 1], sdps[i]) << "another SDP under the same version";
      } else {
        EXPECT_EQ(before + 1, now) << sdps[i - 1] << "\n" << sdps[i];
      }
    }
    size_t held = 0;
    while (held < sdps.size() && sdps[held].find("a=recvonly\r\n") == std::string::npos) ++held;
    ASSERT_LT(held, sdps.size()) << "no answer to the hold\n" << log;
    EXPECT_NE(sdps.back().find("a=sendrecv\r\n"), std::string::npos) << sdps.back();
    for (const std::string& sdp : sdps) {
      EXPECT_NE(sdp.find(" telephone-event/8000/1\r\n"), std::string::npos) << sdp;
    }
  }

  // Linphone's dialogs name its GRUU as their remote target: the program's
  // in-dialog requests (the ACK of the call it placed, its BYE) go to the
  // GRUU, and the provider finds Linphone's contact for it.
  void ExpectTheGRUUReached(bool linphoneCalls) {
    const std::string log = LogText();
    const std::string gruu = "sip:carol@127.0.0.1;gr=urn:uuid:";
    EXPECT_NE(log.find("Contact: <" + gruu), std::string::npos) << log;
    if (!linphoneCalls) {
      EXPECT_NE(log.find("> ACK " + gruu), std::string::npos) << log;
    }
    EXPECT_NE(log.find("> BYE " + gruu), std::string::npos) << log;
  }

  LinphonePeer peer_;
};

// The page calls Linphone: its INVITE's offer, then its answers to the hold
// and the resume.
TEST_F(ProgramLinphoneCallsTest, PageCallsLinphoneWhichHoldsAndResumesTheCall) {
  ASSERT_NO_FATAL_FAILURE(RunCall(false));
  ExpectTheSDPVersions(3);
  ExpectTheGRUUReached(false);
  ExpectAnswered({{"VYNOnSIPRegister", 1}, {"VYNOnSIPInvite", 1}, {"VYNOnSIPInviteFinalized", 1},
                  {"VYNOnSIPUnRegister", 1}});
  ExpectPosted({{"VYNOnAcceptSIPInvite", 1}, {"VYNOnSIPHoldChange", 2}});
}

// Linphone calls the page through the provider: the page's first answer,
// then its answers to the hold and the resume.
TEST_F(ProgramLinphoneCallsTest, LinphoneCallsThePageAndHoldsAndResumesTheCall) {
  ASSERT_NO_FATAL_FAILURE(RunCall(true));
  ExpectTheSDPVersions(3);
  ExpectTheGRUUReached(true);
  ExpectAnswered({{"VYNOnSIPRegister", 1}, {"VYNOnSIPInvite", 1}, {"VYNOnSIPInviteFinalized", 1},
                  {"VYNOnSIPUnRegister", 1}});
  ExpectPosted({{"VYNOnSIPHoldChange", 2}});
}

}  // namespace
