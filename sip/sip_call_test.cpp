// Calls against sipp on loopback: an outgoing call answered and hung up by
// this side, one refused with 486, and an incoming call answered here and
// hung up by the peer. A loopback socket plays the account's (silent) proxy.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "media/g711.h"
#include "media/null_audio_device.h"
#include "media/rtp_packet.h"
#include "media/sound_player.h"
#include "media/sound_test_util.h"
#include "media/tone_level_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/process_status.h"
#include "sip/sip_call.h"
#include "sip/sip_call_media.h"
#include "sip/sip_connection.h"
#include "sip/sip_subscription.h"
#include "sip/sip_event_test_util.h"
#include "sip/sip_send.h"
#include "sip/sip_test_util.h"
#include "sip/sip_text.h"
#include "testing/peer_skip.h"
#include "testing/test_paths.h"

namespace {

class SIPCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HostHasTool("sipp")) {
      VYNCC_PEER_MISSING() << "sipp is not installed on this host";
    }
    ASSERT_TRUE(environment_.Start(&sink_));
    listedAtStart_ = SIPTransactionListCount();
    SIPInstallNetworkSender();
    ASSERT_TRUE(StartDirectAccount(&proxy_, &account_)) << "no first REGISTER";
    peerPort_ = FreeLoopbackUdpPort();
  }
  void TearDown() override {
    if (account_.IsSet()) SIPStopAccount(account_, 0);
    // The account's transactions end with it: none may time out during a
    // later test (fewer may be listed, when one left by another suite ended).
    EXPECT_LE(SIPTransactionListCount(), listedAtStart_) << "a transaction outlived its account:\n"
                                                         << ListedTransactions();
    // A peer whose scenario did not finish is stopped by its process id.
    std::string out;
    if (!peerPid_.empty()) host_tools::RunHostShell("kill " + peerPid_ + " 2>/dev/null; true", &out);
  }

  // sipp in the background with the scenario (one call, at most 20 s).
  // A port picked free may be taken by another process before sipp binds
  // it: then sipp starts again on another.
  void StartPeer(const char* scenario, const std::string& extra = "") {
    peerPid_.clear();
    for (int attempt = 0; attempt < 3 && peerPid_.empty(); ++attempt) {
      if (attempt > 0) peerPort_ = FreeLoopbackUdpPort();
      peerPid_ = StartSippInBackground(scenario, peerPort_, extra);
    }
    ASSERT_FALSE(peerPid_.empty()) << "sipp did not start";
  }
  std::string PeerURI() const { return "sip:service@127.0.0.1:" + std::to_string(peerPort_); }
  // A call to a peer in the background with the scenario, once it is
  // answered (an empty holder when it was not).
  SIPTransactionHolder CallAnsweringPeer(const char* scenario) {
    StartPeer(scenario);
    SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
    if (!call.IsSet() || !WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) return SIPTransactionHolder();
    return call;
  }

  // A call this side placed to the raw peer, answered with an offer of the
  // media socket's port and ACKed, then held: the held call's re-INVITE is
  // left unanswered.
  struct HeldCall {
    SIPTransactionHolder call;
    std::string invite, ok, reinvite;
    int listener = 0;
  };
  void PlaceAnsweredCallAndHold(LoopbackSocket* peer, LoopbackSocket* media, HeldCall* held);

  // A raw peer, the transferor, that calls this side: its requests in the
  // call's dialog (To carries this side's tag once the call is answered).
  struct RawTransferor {
    LoopbackSocket socket;
    int listener = 0;
    std::string to = "<sip:bob@127.0.0.1>";
    std::string callID = "raw-transferor@127.0.0.1";
    std::string Request(const char* method, int cseq, const std::string& extra) const {
      return std::string(method) + " sip:bob@127.0.0.1:" + std::to_string(listener) +
             " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(socket.port()) +
             ";branch=z9hG4bK-transferor-" + std::to_string(cseq) + "\r\nFrom: <sip:alice@127.0.0.1>;tag=x1\r\nTo: " +
             to + "\r\nCall-ID: " + callID + "\r\nCSeq: " + std::to_string(cseq) + " " + method +
             "\r\nContact: <sip:alice@127.0.0.1:" + std::to_string(socket.port()) + ">\r\nMax-Forwards: 70\r\n" +
             extra;
    }
  };
  // The transferor calls this side, which answers (the call in *call), and
  // transfers it to the target's port with a REFER (CSeq 2, Referred-By
  // alice with a cid): its 202 and
  // the NOTIFY of 100 Trying came, that NOTIFY answered (in *trying).
  void CalledAndTransferred(RawTransferor* transferor, int targetPort, int mediaPort, SIPTransactionHolder* call,
                            std::string* trying);
  // The raw peer calls this side, which answers (the call in *call); the
  // 200 is ACKed.
  void CalledBy(RawTransferor* caller, int mediaPort, SIPTransactionHolder* call);
  // The transferor hangs up its call (a BYE of CSeq 3): the NOTIFYs that
  // reach it before the 200 to that BYE; -1 when no such 200 came.
  int NotifiesBeforeTheByeIsAnswered(RawTransferor* transferor);
  // This side hangs up the call placed for the transfer, whose target
  // answers the BYE (CSeq 2); the call ends as the transfer's.
  void HangUpTransferCall(LoopbackSocket* target, int sentBy, const SIPTransactionHolder& placed);
  // This side calls the raw peer, which answers (with the media socket's
  // port), and transfers the call to carol: the REFER (CSeq 2), answered
  // 202 without an expiry (or with the header lines given), in *refer; the
  // port this side sends from in *listener.
  void PlacedAndTransferred(LoopbackSocket* peer, LoopbackSocket* media, SIPTransactionHolder* call, int* listener,
                            std::string* refer, const std::string& accepted = "");
  // This side calls the raw peer, which answers (with the media socket's
  // port); the port this side sends from in *listener.
  void PlacedAndAnswered(LoopbackSocket* peer, LoopbackSocket* media, SIPTransactionHolder* call, int* listener);
  // This side hangs up the call with the raw peer, which answers the BYE of
  // that CSeq; the call's end is heard.
  void HangUpOnRawPeer(LoopbackSocket* peer, int listener, const SIPTransactionHolder& call, const char* cseq);

  // A call to a peer in the background with the scenario, answered and
  // then transferred to carol (an empty holder when it was not).
  SIPTransactionHolder CallTransferredPeer(const char* scenario) {
    SIPTransactionHolder call = CallAnsweringPeer(scenario);
    if (!call.IsSet() || SIPTransferCall(call, "sip:carol@127.0.0.1:5999") != 1) return SIPTransactionHolder();
    return call;
  }

  // A call transferred to a peer whose scenario takes refreshes of the
  // transfer's subscription before its final NOTIFY: the transfer is
  // accepted, and the call is then hung up.
  void ExpectTransferAcceptedAfterRefreshes(const char* scenario) {
    SIPTransactionHolder call = CallTransferredPeer(scenario);
    ASSERT_TRUE(call.IsSet()) << sink_.All();
    // The refreshes come within the subscription's time; the final NOTIFY
    // after them. The wait leaves a loaded machine room.
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPTransfer", 1, 20000)) << sink_.All();
    ASSERT_EQ(1, SIPHangUp(call));
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  }

  // A peer in the background calls this side with the scenario; the call
  // that rings is answered. An empty holder when none rang.
  SIPTransactionHolder AnswerIncoming(const char* scenario, const std::string& extra = "") {
    StartPeer(scenario, extra + " 127.0.0.1:" + std::to_string(account_->connection.listenerPort));
    if (!WaitForEvent(&sink_, "VYNOnSIPInvite")) return SIPTransactionHolder();
    SIPTransactionHolder ringing[4];
    if (SIPRingingCalls(ringing, 4) != 1 || SIPAnswerCall(ringing[0]) != 1) {
      return SIPTransactionHolder();
    }
    return ringing[0];
  }

  // sipp calling this side, run in the foreground on a thread of its own
  // while this thread pumps messages and runs tick; its exit code ("exit=0"
  // in the answer) says whether the scenario's checks held.
  std::string RunCallingPeer(const char* scenario, const std::string& extra,
                             const std::function<void()>& tick = nullptr) {
    std::string path = host_tools::UnixPathOf(vyncc_testing::TestSourceDir() +
                                              "/sip/testdata/" + scenario);
    std::string out;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0) peerPort_ = FreeLoopbackUdpPort();
      out = RunCallingPeerOnce(path, extra, tick);  // again on another port when its was taken
      if (out.find("Unable to bind main socket") == std::string::npos) break;
    }
    return out;
  }
  // sipp calling this side, its one call answered as soon as it rings: the
  // answered call in *call (unset when none was answered).
  std::string RunCallingPeerAnswered(const char* scenario, const std::string& extra, SIPTransactionHolder* call) {
    return RunCallingPeer(scenario, extra, [call] {
      SIPTransactionHolder ringing[4];
      if (!call->IsSet() && SIPRingingCalls(ringing, 4) == 1 && SIPAnswerCall(ringing[0]) == 1) *call = ringing[0];
    });
  }
  std::string RunCallingPeerOnce(const std::string& path, const std::string& extra,
                                 const std::function<void()>& tick) {
    std::string out;
    volatile bool done = false;
    // What made sipp fail (an unexpected message, a time-out) is shown
    // after its exit code.
    const std::string errors = "/tmp/vyncc-sipp-errors-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(peerPort_) + ".log";
    std::thread peer([&] {
      host_tools::RunHostShell("{ rm -f '" + errors + "'; sipp -sf '" + path + "' " + extra +
                                   " -i 127.0.0.1 -p " + std::to_string(peerPort_) +
                                   " -m 1 -timeout 10 -nostdin -trace_err -error_file '" + errors + "' 127.0.0.1:" +
                                   std::to_string(account_->connection.listenerPort) +
                                   " > /dev/null 2>&1; code=$?; echo exit=$code; [ $code = 0 ] || cat '" + errors +
                                   "'; rm -f '" + errors + "'; }",
                               &out);
      done = true;
    });
    ULONGLONG end = GetTickCount64() + 15000;
    while (!done && GetTickCount64() < end) {
      if (tick) tick();
      WaitForEvent(&sink_, "never", 1, 20);
    }
    peer.join();
    return out;
  }

  RecordingSink sink_;
  SIPTestEnvironment environment_;
  LoopbackSocket proxy_;
  SIPTransactionHolder account_;
  int peerPort_ = 0;
  std::string peerPid_;
  int listedAtStart_ = 0;
};

TEST_F(SIPCallTest, OutgoingCallAnsweredThenHungUpHere) {
  StartPeer("invite-answer-then-bye.xml");
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  EXPECT_EQ("VYNOnSIPInviteRinging 1; ", sink_.WithRoles({"VYNOnSIPInviteRinging"}));
  EXPECT_EQ(kSIPEventPosted, sink_.FlagsOf("VYNOnAcceptSIPInvite")) << "the answered call is posted to the page";
  EXPECT_TRUE(SIPIsCallEstablished(call));
  EXPECT_STREQ("PCMU", call->channelCodec.plname);
  EXPECT_EQ(6000, call->sdpAnswer.port);
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  EXPECT_FALSE(SIPIsCallEstablished(call));
  EXPECT_EQ(0, sink_.Count("error 481"));
}

// The streams of a call are reported as the call's audio hooks see them:
// the peer sends no audio, yet the engine plays the call out, so both
// directions start (their events delivered with flags 1) and each has its
// stream record in the log.
TEST_F(SIPCallTest, StreamsFollowTheAudioHooks) {
  ProcessLogCapture log("sip-call-streams");
  ASSERT_TRUE(log.opened());
  StartPeer("invite-answer-then-bye.xml");
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnRTPStartStreaming", 2)) << sink_.All();
  const std::string roles = sink_.WithRoles({"VYNOnRTPStartStreaming"});
  EXPECT_TRUE(roles == "VYNOnRTPStartStreaming 2; VYNOnRTPStartStreaming 1; " ||
              roles == "VYNOnRTPStartStreaming 1; VYNOnRTPStartStreaming 2; ")
      << roles;
  EXPECT_EQ(kSIPEventPosted, sink_.FlagsOf("VYNOnRTPStartStreaming"));
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  EXPECT_EQ(0x200u, sink_.FlagsOf("VYNOnRTPStopStreaming"));
  const std::string written = log.Text();
  for (const char* direction : {"Encoder: Name=\"PCMU\"", "Decoder: Name=\"PCMU\"", "Direction=\"OUT\"",
                                "Direction=\"IN\""}) {
    EXPECT_NE(std::string::npos, written.find(direction)) << direction << "\n" << written;
  }
}

// What the log tells of a call, of requests for no dialog and of the
// account's end (its listener leaving): the lines someone looking into a
// call searches for.
TEST_F(SIPCallTest, TheLogTellsACallsCourse) {
  ProcessLogCapture log("sip-call-course");
  ASSERT_TRUE(log.opened());
  StartPeer("invite-answer-then-bye.xml");
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  // A BYE and a re-INVITE of a dialog that does not exist here.
  LoopbackSocket peer;
  const int listener = account_->connection.listenerPort;
  for (const char* method : {"BYE", "INVITE"}) {
    ASSERT_TRUE(peer.SendTo(listener, std::string(method) + " sip:bob@127.0.0.1:" + std::to_string(listener) +
                                          " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port()) +
                                          ";branch=z9hG4bK-gone-" + method +
                                          "\r\nFrom: <sip:carol@127.0.0.1>;tag=c1\r\nTo: <sip:bob@127.0.0.1>;tag=gone\r\n"
                                          "Call-ID: gone@127.0.0.1\r\nCSeq: 2 " + method + "\r\nContact: <sip:carol@127.0.0.1:" +
                                          std::to_string(peer.port()) + ">\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n"));
    std::string answer;
    for (ULONGLONG end = GetTickCount64() + 5000; answer.empty() && GetTickCount64() < end;) answer = peer.Receive(100);
    EXPECT_EQ(0u, answer.find("SIP/2.0 481 ")) << method << ": " << answer;
  }
  SIPStopAccount(account_, INFINITE);
  const std::string written = log.Text();
  const std::string proxy = "127.0.0.1:" + std::to_string(account_->connection.proxyPort);
  for (const std::string& line :
       {std::string("SIPAdjustAudioDevices: Input: -1, Output: -1"), std::string("Received Response ("),
        std::string("Received Request ("), std::string(" - [BYE] - Dialog doesn\xb4" "t exist..."),
        std::string(" - Received RE-INVITE request..."), std::string(" - [RE-INVITE] - Dialog not found..."),
        ", " + proxy + " ("}) {
    EXPECT_NE(std::string::npos, written.find(line)) << line << "\n" << written;
  }
  account_.Release();
}

// An account stopped without waiting while its call is still being set up
// (the callee never answers) takes the call's transactions with it: none
// is left to time out later and report an error to whoever listens then.
TEST_F(SIPCallTest, StoppedAccountLeavesNoTransactionToTimeOutLater) {
  account_->profile.baseTimeout = 2;  // an INVITE times out after 3 s, other requests after 1 s
  LoopbackSocket silent;
  const std::string callee = "sip:carol@127.0.0.1:" + std::to_string(silent.port());
  SIPTransactionHolder call = SIPPlaceCall(account_, callee.c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_NE("", silent.Receive(5000)) << "the INVITE reached the callee";
  ASSERT_TRUE(SIPHasPendingClientTransaction(account_, kSIPKindInviteClient));
  SIPStopAccount(account_, 0);
  EXPECT_FALSE(SIPHasPendingClientTransaction(account_, kSIPKindInviteClient));
  EXPECT_FALSE(SIPHasPendingClientTransaction(account_, kSIPKindCancelClient));
  sink_.Clear();
  WaitForEvent(&sink_, "never", 1, 4500);  // past every time-out of the account's transactions
  EXPECT_EQ(0, sink_.CountStarting("error")) << sink_.All();
  EXPECT_EQ(0, sink_.CountStarting("VYNOnSIPInviteExpired")) << sink_.All();
  account_.Release();
}

// The account stops right after its call was hung up: the stop waits for
// the BYE's answer, which the peer sends a moment later.
TEST_F(SIPCallTest, StoppingTheAccountWaitsForTheAnswerToTheBye) {
  SIPTransactionHolder call = CallAnsweringPeer("invite-answer-then-bye-answered-late.xml");
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  ASSERT_EQ(1, SIPHangUp(call));
  EXPECT_TRUE(SIPHasPendingClientTransaction(account_, kSIPKindByeClient));
  const ULONGLONG start = GetTickCount64();
  SIPStopAccount(account_, INFINITE);
  EXPECT_LT(GetTickCount64() - start, 10000u) << "answered, not ended by its time-out";
  EXPECT_FALSE(SIPHasPendingClientTransaction(account_, kSIPKindByeClient)) << sink_.All();
  EXPECT_EQ(0, sink_.CountStarting("error ")) << sink_.All();
  account_.Release();
}

// The account stops while its call's media play, and the page takes its
// time over their last event (held here until the connection closes, at
// most 1 s): the connection stays open until the call's BYE is made, so the
// BYE goes out and its answer ends the call.
TEST_F(SIPCallTest, StoppingTheAccountWhileTheMediaStopSlowlyStillSendsTheBye) {
  SIPTransactionHolder call = CallAnsweringPeer("invite-answer-then-bye.xml");
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  sink_.RunIn("VYNOnStopRTPMedia", [account = account_] {
    const ULONGLONG end = GetTickCount64() + 1000;
    while (!account->connection.closed && GetTickCount64() < end) Sleep(10);
  });
  SIPStopAccount(account_, INFINITE);
  EXPECT_EQ(1, sink_.Count("VYNOnStopRTPMedia")) << sink_.All();
  EXPECT_EQ(1, sink_.Count("VYNOnSIPInviteFinalized")) << "the BYE was answered; " << sink_.All();
  EXPECT_EQ(0, sink_.CountStarting("error")) << sink_.All();
  account_.Release();
}

// A WAV file played into a call reaches the peer: sipp answers the call
// with the test's own socket as its media address, and what arrives there
// is decoded and matched against the file.
TEST_F(SIPCallTest, SoundPlayedIntoTheCallArrivesAtThePeer) {
  std::string wav = host_tools::TempFilePath("call_sound") + ".wav";
  std::string out;
  host_tools::RunHostShell("sox -n -r 8000 -b 16 -c 1 '" + host_tools::UnixPathOf(wav) +
                               "' synth 0.6 sine 300-1500 vol 0.5",
                           &out);
  std::vector<int16_t> sound;
  int rate = 0;
  ASSERT_TRUE(webrtc::voe::ReadWavFile(wav.c_str(), &sound, &rate)) << "no host sox";
  ASSERT_EQ(8000, rate);
  LoopbackSocket media;
  ASSERT_NE(0, media.port());
  StartPeer("invite-answer-media-to-port.xml", "-key media_to " + std::to_string(media.port()));
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  // The channel starts before the answer is reported; a channel that could
  // not start is error 900 among the events.
  ASSERT_GE(call->mediaChannel, 0) << sink_.All();

  SoundPlayRequest request;
  request.path = wav;
  request.call = call->playInto;
  request.gain = 1.0;
  SoundPlayerPointer player = SoundFilePlayerCreate(request);
  ASSERT_NE(nullptr, player);
  ASSERT_EQ(kSoundOk, player->Status());

  std::vector<int16_t> received;
  ULONGLONG end = GetTickCount64() + 2000;
  while (GetTickCount64() < end) {
    std::string packet = media.Receive(100);
    webrtc::voe::RtpHeader header;
    if (packet.empty() || !webrtc::voe::ParseRtpPacket(reinterpret_cast<const uint8_t*>(packet.data()),
                                                       packet.size(), &header) ||
        header.payloadType != 0) {
      continue;
    }
    size_t at = received.size();
    received.resize(at + header.payloadLength);
    webrtc::voe::DecodeUlaw(reinterpret_cast<const uint8_t*>(packet.data()) + header.payloadOffset,
                            header.payloadLength, received.data() + at);
  }
  EXPECT_GT(received.size(), 12000u) << "RTP for the whole wait";
  EXPECT_GT(sound_test::BestCorrelation(sound, received), 0.95);
  EXPECT_FALSE(call->playInto->IsActive()) << "the sound has played out";
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  DeleteFileA(wav.c_str());
}

TEST_F(SIPCallTest, BusyPeerEndsTheCallRefused) {
  StartPeer("invite-busy-486.xml");
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRefused")) << sink_.All();
  EXPECT_EQ(1, sink_.Count("error 486"));
  EXPECT_FALSE(SIPIsCallEstablished(call));
  EXPECT_EQ(0, SIPHangUp(call));
}

// A 302 to a call this side placed: the page hears of the new call to the
// answer's Contact, whose INVITE goes there; the first call ends Redirected
// and the new one takes its own course (refused with 486 here).
TEST_F(SIPCallTest, RedirectedCallIsFollowedToTheContact) {
  const int movedPort = FreeLoopbackUdpPort();
  const std::string moved = StartSippInBackground("invite-busy-486.xml", movedPort, "");
  ASSERT_FALSE(moved.empty()) << "sipp did not start";
  StartPeer("invite-redirected-302.xml", "-key redirect_to 127.0.0.1:" + std::to_string(movedPort));
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRefused")) << sink_.All();
  std::string out;
  host_tools::RunHostShell("kill " + moved + " 2>/dev/null; true", &out);
  EXPECT_EQ("VYNOnSIPInvite 2; VYNOnSIPInviteRedirect 1; VYNOnSIPInvite 2; VYNOnSIPInviteRedirected 2; "
            "VYNOnSIPInviteRefused 2; ",
            sink_.WithRoles({"VYNOnSIPInvite", "VYNOnSIPInviteRedirect", "VYNOnSIPInviteRedirected",
                             "VYNOnSIPInviteRefused"}))
      << sink_.All();
  // The error is the new call's; the redirect itself is none.
  EXPECT_EQ(1, sink_.Count("error 486")) << sink_.All();
  EXPECT_EQ(0, sink_.Count("error 302")) << sink_.All();
}

// The page answers the redirect with its cancel action: no new INVITE, the
// call ends Cancelled with the error event of the 302.
TEST_F(SIPCallTest, RedirectRefusedByThePageEndsTheCallCancelled) {
  sink_.AnswerWith("VYNOnSIPInviteRedirect", kSIPActionCancel);
  StartPeer("invite-redirected-302.xml", "-key redirect_to 127.0.0.1:9");
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteCancelled")) << sink_.All();
  EXPECT_EQ(1, sink_.Count("VYNOnSIPInvite")) << "no second call" << sink_.All();
  EXPECT_EQ(1, sink_.Count("error 302")) << sink_.All();
}

TEST_F(SIPCallTest, CancelWhileRinging) {
  StartPeer("invite-cancelled-while-ringing.xml");
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRinging")) << sink_.All();
  ASSERT_EQ(1, SIPCancelCall(call));
  EXPECT_EQ(0, SIPCancelCall(call)) << "the end is recorded once";
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteCancelled")) << sink_.All();
  EXPECT_EQ(0, sink_.Count("error 487"));
  EXPECT_FALSE(SIPIsCallEstablished(call));
}

TEST_F(SIPCallTest, CancelBeforeAnyAnswerWaitsForTheFirstOne) {
  // The peer rings only after a while; the CANCEL must not go before that.
  StartPeer("invite-cancelled-before-ringing.xml");
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_EQ(1, SIPCancelCall(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteCancelled")) << sink_.All();
  EXPECT_EQ(0, sink_.Count("VYNOnSIPInviteRinging")) << "a cancelled call does not ring";
  EXPECT_EQ(0, sink_.Count("error 487"));
}

TEST_F(SIPCallTest, IncomingCallAnsweredThenHungUpByThePeer) {
  SIPTransactionHolder call = AnswerIncoming("incoming-call-hung-up-by-peer.xml");
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  EXPECT_STREQ("PCMA", call->channelCodec.plname);
  EXPECT_TRUE(SIPIsCallEstablished(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  EXPECT_FALSE(SIPIsCallEstablished(call));
  SIPTransactionHolder ringing[4];
  EXPECT_EQ(0, SIPRingingCalls(ringing, 4));
}

// The peer's ACK and BYE follow the 200 at once: the call is in its
// answered state, with its dialog, before the 200 leaves.
TEST_F(SIPCallTest, AnswerIsACKedAndHungUpAtOnce) {
  SIPTransactionHolder call = AnswerIncoming("incoming-call-ended-right-after-answer.xml");
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  EXPECT_EQ(kSIPStateConfirmed, SIPGetTransactionState(call)) << "the ACK was taken";
  EXPECT_FALSE(SIPIsCallEstablished(call));
}

// A peer whose Call-ID and From tag run to 1,600 characters calls: the
// call is answered, the peer's ACK and BYE match the dialog, and the peer
// finds its own values whole in every answer (its scenario checks the tag;
// an answer with another Call-ID would not reach its call).
TEST_F(SIPCallTest, CallWithLongCallIDAndTagIsAnsweredAndItsByeMatchesTheDialog) {
  const std::string tag = std::string(1600, 'x') + "y", callID = std::string(1600, 'c');
  SIPTransactionHolder call;
  const std::string out = RunCallingPeerAnswered(
      "incoming-call-long-identity.xml", "-key fromtag " + tag + " -cid_str '" + callID + "-%u-%p@%s'", &call);
  ASSERT_TRUE(call.IsSet()) << out << sink_.All();
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
  EXPECT_EQ(tag, call->fields.from.tag.str());
  EXPECT_EQ(0u, call->fields.callID.str().find(callID + "-"));
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized", 1, 3000)) << sink_.All();
  EXPECT_EQ(0, sink_.Count("error 481")) << sink_.All();
}

// A peer offers far more than usual (61 payload types, a 300-character o=
// user, 3,000 characters of attributes before its rtpmap lines, past 4,100
// characters in all): the call is answered with PCMA and events under the
// peer's number, which its scenario checks in the answer, then set up and
// ended by the peer.
TEST_F(SIPCallTest, CallWithALongOfferIsAnsweredWithTheCodecItsWholeListGives) {
  SIPTransactionHolder call;
  const std::string out = RunCallingPeerAnswered("incoming-call-long-sdp.xml", "", &call);
  ASSERT_TRUE(call.IsSet()) << out << sink_.All();
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
  EXPECT_STREQ("PCMA", call->channelCodec.plname);
  EXPECT_EQ(110, call->dtmfPayload);
  EXPECT_GT(call->sdpOffer.text.size(), 4100u);
  EXPECT_EQ(0u, call->sdpOffer.payloads.str().find("35 36 37"));
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized", 1, 3000)) << sink_.All();
  EXPECT_EQ(0, sink_.CountStarting("error")) << sink_.All();
}

// A called peer answers with a To tag of 1,600 characters: the ACK and the
// BYE of this side carry it whole (the peer's scenario checks both and
// answers the BYE only then).
TEST_F(SIPCallTest, PeerAnsweringWithALongTagFindsItInTheAckAndTheBye) {
  const std::string tag = std::string(1600, 'x') + "y";
  StartPeer("invite-answered-with-long-tag.xml", "-key totag " + tag);
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  EXPECT_TRUE(SIPIsCallEstablished(call));
  EXPECT_EQ(tag, call->fields.to.tag.str());
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  bool byeAnswered = false;
  for (ULONGLONG end = GetTickCount64() + 10000; !byeAnswered && GetTickCount64() < end;) {
    WaitForEvent(&sink_, "never", 1, 50);
    byeAnswered = !SIPHasPendingClientTransaction(account_, kSIPKindByeClient);
  }
  EXPECT_TRUE(byeAnswered) << "the peer did not find its tag in the ACK or the BYE\n" << sink_.All();
  EXPECT_EQ(0, sink_.CountStarting("error ")) << sink_.All();
}

TEST_F(SIPCallTest, IncomingCallCancelledByThePeer) {
  StartPeer("incoming-call-cancelled-by-peer.xml",
            "127.0.0.1:" + std::to_string(account_->connection.listenerPort));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInvite")) << sink_.All();
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteCancelled")) << sink_.All();
  SIPTransactionHolder ringing[4];
  EXPECT_EQ(0, SIPRingingCalls(ringing, 4));
}

// The ringing names the early dialog with this side's tag; a re-INVITE in
// it before the call is answered is refused with 500 and Retry-After, and
// changes nothing: the call rings on (no hold reaches the page) until the
// peer cancels it.
TEST_F(SIPCallTest, ReinviteWhileTheCallRingsIsRefused500) {
  std::string out = RunCallingPeer("reinvite-while-ringing-500.xml", "");
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteCancelled")) << sink_.All();
  EXPECT_EQ(1, sink_.Count("VYNOnSIPInvite")) << "one call rang:\n" << sink_.All();
  EXPECT_EQ(0, sink_.Count("VYNOnSIPHoldChange")) << sink_.All();
  EXPECT_EQ(0, sink_.CountStarting("error")) << sink_.All();
}

// The caller hangs up with a BYE in the early dialog before the call is
// answered: 200 to the BYE, 487 with the ringing's tag to the INVITE, and
// the page hears the call end; it rings no more.
TEST_F(SIPCallTest, ByeWhileTheCallRingsEndsIt) {
  std::string out = RunCallingPeer("bye-while-ringing.xml", "");
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  EXPECT_EQ(1, sink_.Count("VYNOnSIPInvite")) << "one call rang:\n" << sink_.All();
  SIPTransactionHolder ringing[4];
  EXPECT_EQ(0, SIPRingingCalls(ringing, 4));
  EXPECT_EQ(0, sink_.CountStarting("error")) << sink_.All();
}

// Once the page refused the call, its early dialog is over: a re-INVITE
// in it, sent before the refusal's ACK, gets 481 and not the 500 with
// Retry-After of a call that rings.
TEST_F(SIPCallTest, ReinviteAfterTheRefusalIsRefused481) {
  bool refused = false;
  std::string out = RunCallingPeer("reinvite-after-refusal-481.xml", "", [&refused] {
    SIPTransactionHolder ringing[4];
    if (!refused && SIPRingingCalls(ringing, 4) == 1) refused = SIPRefuseCall(ringing[0], 486) == 1;
  });
  EXPECT_TRUE(refused) << sink_.All();
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRefused")) << sink_.All();
}

TEST_F(SIPCallTest, AnswerIsResentWhileTheACKIsLate) {
  SIPTransactionHolder call = AnswerIncoming("incoming-call-answer-resent.xml");
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  // The peer ACKs after the 200 was resent (Timer 2xx, from 500 ms), then
  // hangs up.
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  EXPECT_EQ(kSIPStateConfirmed, SIPGetTransactionState(call));
}

// The peer ACKs the 200 at once: no 200 reaches it after its ACK (sipp
// counts a 200 that arrives again as a retransmission of the one it took).
TEST_F(SIPCallTest, AnswerIsNotResentOnceACKed) {
  const std::string screen = "/tmp/vyncc-acked-" + std::to_string(peerPort_) + ".screen";
  std::string out;
  host_tools::RunHostShell("rm -f " + screen, &out);
  SIPTransactionHolder call =
      AnswerIncoming("incoming-call-acked-at-once.xml", "-trace_screen -screen_file " + screen);
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  // sipp writes its screen as it ends.
  host_tools::RunHostShell("{ for i in $(seq 100); do kill -0 " + peerPid_ +
                               " 2>/dev/null || break; sleep 0.05; done; cat " + screen + "; rm -f " + screen + "; }",
                           &out);
  peerPid_.clear();
  // The first answer line of the screen is the INVITE's 200: messages, then
  // retransmissions.
  const size_t at = out.find("200 <----------");
  ASSERT_NE(std::string::npos, at) << out;
  std::vector<int> figures;  // after a response-time label ("E-RTD1") when there is one
  std::string word;
  for (std::istringstream line(out.substr(at + 15, out.find('\n', at) - at - 15)); line >> word;) {
    if (word.find_first_not_of("0123456789") == std::string::npos) figures.push_back(atoi(word.c_str()));
  }
  ASSERT_GE(figures.size(), 2u) << out;
  const int messages = figures[0], resent = figures[1];
  EXPECT_EQ(1, messages) << out;
  EXPECT_EQ(0, resent) << "200s after the ACK\n" << out;
  EXPECT_EQ(kSIPStateConfirmed, SIPGetTransactionState(call));
}

TEST_F(SIPCallTest, OptionsRequestIsAnswered) {
  StartPeer("options-answer.xml");
  SIPTransactionHolder options = SIPSendOPTIONS(account_, PeerURI().c_str());
  ASSERT_TRUE(options.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPOptions")) << sink_.All();
  EXPECT_EQ("VYNOnSIPOptions 1; ", sink_.WithRoles({"VYNOnSIPOptions"}));
  EXPECT_EQ(200, options->fields.statusCode);
  // The answer is the OPTIONS' only event: no end event follows.
  EXPECT_FALSE(WaitForEvent(&sink_, "VYNOnSIPOptionsFinalized", 1, 500)) << sink_.All();
}

// A request outside any dialog, challenged: sent again with credentials.
TEST_F(SIPCallTest, ChallengedOptionsIsSentAgainWithCredentials) {
  StartPeer("options-challenged-407.xml");
  SIPTransactionHolder options = SIPSendOPTIONS(account_, PeerURI().c_str());
  ASSERT_TRUE(options.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPOptions")) << sink_.All();
  EXPECT_EQ(200, options->fields.statusCode);
  EXPECT_EQ(0, sink_.CountStarting("error")) << sink_.All();
}

TEST_F(SIPCallTest, HoldAndResumeHere) {
  StartPeer("held-and-resumed-here.xml");
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  ASSERT_EQ(1, SIPHoldCall(call, true));
  EXPECT_EQ(0, SIPHoldCall(call, false)) << "one re-INVITE at a time";
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPHoldChange")) << sink_.All();
  EXPECT_EQ(1, call->localHold);
  EXPECT_EQ("VYNOnSIPHoldChange 2; ", sink_.WithRoles({"VYNOnSIPHoldChange"}));
  EXPECT_EQ(kSIPEventPosted, sink_.FlagsOf("VYNOnSIPHoldChange"));
  EXPECT_EQ(0, SIPSendDTMF(call, 1)) << "no digits while held";
  ASSERT_EQ(1, SIPHoldCall(call, false));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPHoldChange", 2)) << sink_.All();
  EXPECT_EQ(0, call->localHold);
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
}

TEST_F(SIPCallTest, HoldAndResumeByThePeer) {
  SIPTransactionHolder call = AnswerIncoming("hold-and-resume-by-peer.xml");
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPHoldChange")) << sink_.All();
  EXPECT_EQ(1, call->remoteHold);
  EXPECT_EQ(kSIPEventPosted, sink_.FlagsOf("VYNOnSIPHoldChange"));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPHoldChange", 2)) << sink_.All();
  EXPECT_EQ(0, call->remoteHold);
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
}

// The page is asked first ("VYNOnSIPTransfer" with the call); the peer's
// NOTIFYs then tell the transfer's progress: its 183 rings, a NOTIFY whose
// body has no status line is refused with 406 (the peer's scenario checks
// it), and the final 200 raises "VYNOnAcceptSIPTransfer" with the call,
// which is left to the page: this side hangs up when the page does. The
// accept is the transfer's end the page hears: no end event follows it.
TEST_F(SIPCallTest, BlindTransferWithItsNotifications) {
  StartPeer("transfer-blind.xml");
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  for (const char* name : {"VYNOnSIPTransfer", "VYNOnSIPTransferRinging", "VYNOnAcceptSIPTransfer"}) sink_.Keep(name);
  SIPTransactionHolder refer;
  ASSERT_EQ(1, SIPTransferCall(call, "sip:carol@127.0.0.1:5999", &refer));
  EXPECT_EQ("VYNOnSIPTransfer 2; ", sink_.WithRoles({"VYNOnSIPTransfer"}));
  EXPECT_EQ(refer.Get(), sink_.RecordOf("VYNOnSIPTransfer").Get());
  EXPECT_EQ(call.Get(), sink_.OtherOf("VYNOnSIPTransfer").Get());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPTransfer")) << sink_.All();
  EXPECT_EQ(0x200u, sink_.FlagsOf("VYNOnAcceptSIPTransfer"));
  EXPECT_EQ("VYNOnSIPTransferRinging 2; VYNOnAcceptSIPTransfer 2; ",
            sink_.WithRoles({"VYNOnSIPTransferRinging", "VYNOnAcceptSIPTransfer"}));
  EXPECT_EQ(refer.Get(), sink_.RecordOf("VYNOnSIPTransferRinging").Get());
  EXPECT_EQ(call.Get(), sink_.OtherOf("VYNOnSIPTransferRinging").Get());
  EXPECT_EQ(refer.Get(), sink_.RecordOf("VYNOnAcceptSIPTransfer").Get());
  EXPECT_EQ(call.Get(), sink_.OtherOf("VYNOnAcceptSIPTransfer").Get());
  EXPECT_EQ(0, sink_.CountStarting("error")) << sink_.All();
  EXPECT_TRUE(SIPIsCallEstablished(call)) << "the page decides what becomes of the call";
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  EXPECT_EQ(0, sink_.CountStarting("VYNOnSIPTransferFinalized")) << sink_.All();
  EXPECT_EQ(0, SIPReferSubscriptionCount());
  refer.Release();
  sink_.Clear();
}

// A page that cancels "VYNOnSIPTransfer" keeps the call from being
// transferred: nothing is sent (the peer's scenario takes a BYE next, no
// REFER); a call without an active dialog is not transferred at all.
TEST_F(SIPCallTest, TransferThePageCancelsSendsNothing) {
  StartPeer("invite-answer-then-bye.xml");
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  sink_.AnswerWith("VYNOnSIPTransfer", kSIPActionCancel);
  EXPECT_EQ(kSIPTransferCancelled, SIPTransferCall(call, "sip:carol@127.0.0.1:5999"));
  EXPECT_EQ(1, sink_.Count("VYNOnSIPTransfer")) << sink_.All();
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  EXPECT_EQ(0, sink_.CountStarting("error")) << "the peer answered the BYE; " << sink_.All();
  EXPECT_EQ(kSIPTransferNotActive, SIPTransferCall(call, "sip:carol@127.0.0.1:5999"));
  EXPECT_EQ(kSIPTransferNotActive, SIPTransferCallTo(call, call));
  EXPECT_EQ(1, sink_.Count("VYNOnSIPTransfer")) << "not asked for a call that is not active";
}

// A subscription is refreshed 5 s before it runs out; one of 5 s or less
// after half of it (an interval of none would refresh it without end).
TEST(SIPSubscriptionRefreshDelayTest, FiveSecondsAheadOrHalfOfAShortOne) {
  const struct {
    int expires;
    LONG milliseconds;
  } cases[] = {{3600, 3595000}, {60, 55000}, {6, 1000},  {5, 3000},
               {4, 2000},       {1, 1000},   {0, 0},     {-1, 0},
               // A peer's expiry beyond the longest subscription counts as the longest.
               {3601, 3595000}, {2147484, 3595000}, {0x7FFFFFFF, 3595000}};
  for (const auto& c : cases) EXPECT_EQ(c.milliseconds, SIPSubscriptionRefreshDelay(c.expires)) << c.expires;
}

// The peer gives the transfer's subscription 4 seconds in its NOTIFY: this
// side refreshes it with a SUBSCRIBE in the dialog before it runs out
// (without one the peer's scenario stops before its final NOTIFY); the 200
// to it gives 3 seconds, and the next refresh asks for those (the peer's
// scenario checks it).
TEST_F(SIPCallTest, TransferSubscriptionIsRefreshedBeforeItExpires) {
  ExpectTransferAcceptedAfterRefreshes("transfer-refreshed.xml");
}

// The same with the 4 seconds in the NOTIFY's Expires header, its
// Subscription-State naming none.
TEST_F(SIPCallTest, TransferSubscriptionTimedByTheNotifysExpiresHeader) {
  ExpectTransferAcceptedAfterRefreshes("transfer-notify-expires-header.xml");
}

// The 202 to the REFER gives the transfer's subscription 4 seconds, the
// NOTIFY names none: the refresh is timed from the 202 (the peer's scenario
// stops without it).
TEST_F(SIPCallTest, TransferSubscriptionTimedByTheAnswerToTheRefer) {
  SIPTransactionHolder call = CallTransferredPeer("transfer-202-expires.xml");
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPTransfer", 1, 20000)) << sink_.All();
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  EXPECT_EQ(0, sink_.CountStarting("error")) << sink_.All();
}

// The 200 to the refresh SUBSCRIBE gives the transfer's subscription 0
// seconds: no NOTIFY will tell more, so the transfer ends there (the page
// hears its end, with the call) and the call goes on until this side hangs
// up.
TEST_F(SIPCallTest, TransferEndsWhenItsSubscriptionIsGrantedNoTime) {
  sink_.Keep("VYNOnSIPTransferFinalized");
  SIPTransactionHolder call = CallTransferredPeer("transfer-refresh-ended.xml");
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPTransferFinalized", 1, 20000)) << sink_.All();
  EXPECT_EQ("VYNOnSIPTransferFinalized 2; ", sink_.WithRoles({"VYNOnSIPTransferFinalized"}));
  EXPECT_EQ(call.Get(), sink_.OtherOf("VYNOnSIPTransferFinalized").Get());
  EXPECT_TRUE(SIPIsCallEstablished(call));
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  EXPECT_EQ(0, sink_.CountStarting("error")) << "the peer answered the BYE; " << sink_.All();
  sink_.Clear();
}

TEST_F(SIPCallTest, IncomingCallRedirected) {
  bool redirected = false;
  std::string out = RunCallingPeer("incoming-call-redirected.xml", "", [&] {
    SIPTransactionHolder ringing[4];
    if (!redirected && SIPRingingCalls(ringing, 4) == 1) {
      EXPECT_EQ(0, SIPRedirectCall(ringing[0], "no uri"));
      redirected = SIPRedirectCall(ringing[0], "\"Carol\" <sip:carol@127.0.0.1:5099>") == 1;
    }
  });
  EXPECT_TRUE(redirected);
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out;
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRedirected")) << sink_.All();
}

TEST_F(SIPCallTest, SubscriptionWithItsNotifications) {
  // The peer's exit code says whether both NOTIFYs came with the expected
  // states.
  std::string out = RunCallingPeer("subscribe-then-unsubscribe.xml", "");
  // The last NOTIFY's answer may reach this side just after sipp ends.
  ULONGLONG settle = GetTickCount64() + 2000;
  while (SIPSubscriptionCount() != 0 && GetTickCount64() < settle) WaitForEvent(&sink_, "never", 1, 20);
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out;
  EXPECT_EQ(1, sink_.Count("VYNOnSIPSubscribe")) << sink_.All();
  EXPECT_EQ(0, SIPSubscriptionCount()) << "ended by the SUBSCRIBE with Expires 0";
}

// A new subscription whose SUBSCRIBE the peer sends again gets the same
// answer (the same tag: one dialog) and is made once; the page hears of it
// once.
TEST_F(SIPCallTest, SubscribeSentAgainMakesOneSubscription) {
  LoopbackSocket peer;
  const int listener = account_->connection.listenerPort;
  const std::string subscribe =
      "SUBSCRIBE sip:bob@127.0.0.1:" + std::to_string(listener) +
      " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port()) +
      ";branch=z9hG4bK-subscribe-again\r\nFrom: <sip:watcher@127.0.0.1>;tag=w1\r\nTo: <sip:bob@127.0.0.1>\r\n"
      "Call-ID: subscribe-again@127.0.0.1\r\nCSeq: 1 SUBSCRIBE\r\nContact: <sip:watcher@127.0.0.1:" +
      std::to_string(peer.port()) +
      ">\r\nEvent: presence\r\nExpires: 60\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
  // The answers among what comes; this side's NOTIFY of the subscription
  // comes too and is answered.
  std::vector<std::string> answers;
  auto readAnswer = [&] {
    for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end;) {
      std::string message = peer.Receive(100);
      if (message.compare(0, 7, "NOTIFY ") == 0) {
        peer.SendTo(listener, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", message));
      }
      if (message.compare(0, 8, "SIP/2.0 ") == 0) {
        answers.push_back(message);
        return;
      }
    }
  };
  ASSERT_TRUE(peer.SendTo(listener, subscribe));
  readAnswer();
  ASSERT_TRUE(peer.SendTo(listener, subscribe));
  readAnswer();
  ASSERT_EQ(2u, answers.size());
  EXPECT_EQ(0u, answers[0].find("SIP/2.0 200 ")) << answers[0];
  EXPECT_EQ(answers[0], answers[1]);
  EXPECT_EQ(1, SIPSubscriptionCount());
  EXPECT_EQ(1, sink_.Count("VYNOnSIPSubscribe")) << sink_.All();
}

// A NOTIFY of no subscription here goes to the page ("VYNOnSIPNotify",
// role 1): the page's cancel answers it 489, any other answer 200.
TEST_F(SIPCallTest, NotifyOfNoSubscriptionGoesToThePage) {
  LoopbackSocket peer;
  const int listener = account_->connection.listenerPort;
  const struct {
    LONG answer;
    const char* expected;
  } cases[] = {{kSIPActionContinue, "SIP/2.0 200 "}, {kSIPActionCancel, "SIP/2.0 489 "}};
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    sink_.AnswerWith("VYNOnSIPNotify", c.answer);
    const std::string notify =
        "NOTIFY sip:bob@127.0.0.1:" + std::to_string(listener) + " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" +
        std::to_string(peer.port()) + ";branch=z9hG4bK-lone-notify-" + std::to_string(n) +
        "\r\nFrom: <sip:mailbox@127.0.0.1>;tag=m1\r\nTo: <sip:bob@127.0.0.1>\r\nCall-ID: lone-notify-" +
        std::to_string(n) + "@127.0.0.1\r\nCSeq: 1 NOTIFY\r\nEvent: message-summary\r\n"
        "Subscription-State: active\r\nMax-Forwards: 70\r\nContent-Type: application/simple-message-summary\r\n"
        "Content-Length: 20\r\n\r\nMessages-Waiting: no";
    ASSERT_TRUE(peer.SendTo(listener, notify));
    std::string answer;
    for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end && answer.empty();) {
      std::string message = peer.Receive(100);
      if (message.compare(0, 8, "SIP/2.0 ") == 0) answer = message;
    }
    EXPECT_EQ(0u, answer.find(c.expected)) << answer;
    EXPECT_EQ("VYNOnSIPNotify 1; ", sink_.WithRoles({"VYNOnSIPNotify"})) << sink_.All();
    sink_.Clear();
  }
}

TEST_F(SIPCallTest, TransferredByThePeer) {
  // The target answers the new call; the transferor hears of it in NOTIFYs
  // (its scenario checks the final 200) and hangs up its own call.
  StartPeer("invite-answer-then-bye.xml");
  std::string targetPid = peerPid_;
  int targetPort = peerPort_;
  peerPort_ = FreeLoopbackUdpPort();
  bool answered = false;
  SIPTransactionHolder transferor;
  for (const char* name : {"VYNOnAcceptSIPTransfer", "VYNOnSIPTransfer", "VYNOnSIPTransferRinging"}) sink_.Keep(name);
  std::string out =
      RunCallingPeer("transfer-received.xml", "-set target 127.0.0.1:" + std::to_string(targetPort),
                     [&] {
                       SIPTransactionHolder ringing[4];
                       if (!answered && SIPRingingCalls(ringing, 4) == 1) {
                         answered = SIPAnswerCall(ringing[0]) == 1;
                         transferor = ringing[0];
                       }
                     });
  // The transferor had its 200 to the BYE just before this side's end event.
  WaitForEvent(&sink_, "VYNOnSIPInviteFinalized", 1, 3000);
  EXPECT_TRUE(answered);
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
  // The call to the target is placed as a transfer, with the call the REFER
  // came on; its ringing is heard on the received REFER, with that call.
  EXPECT_EQ("VYNOnSIPInvite 1; VYNOnSIPTransfer 1; ", sink_.WithRoles({"VYNOnSIPTransfer", "VYNOnSIPInvite"}))
      << "the transferor's call, then the transfer's; " << sink_.All();
  EXPECT_EQ(transferor.Get(), sink_.OtherOf("VYNOnSIPTransfer").Get());
  EXPECT_EQ("VYNOnSIPTransferRinging 1; ", sink_.WithRoles({"VYNOnSIPTransferRinging"})) << sink_.All();
  EXPECT_EQ(transferor.Get(), sink_.OtherOf("VYNOnSIPTransferRinging").Get());
  SIPTransactionHolder ringingOn = sink_.RecordOf("VYNOnSIPTransferRinging");
  ASSERT_TRUE(ringingOn.IsSet());
  EXPECT_EQ(kSIPKindReferServer, ringingOn->kind);
  // The call to the target: its answer names the call the REFER came on.
  EXPECT_EQ(0, sink_.Count("VYNOnAcceptSIPInvite")) << sink_.All();
  EXPECT_EQ(1, sink_.Count("VYNOnAcceptSIPTransfer")) << sink_.All();
  EXPECT_EQ(transferor.Get(), sink_.OtherOf("VYNOnAcceptSIPTransfer").Get());
  EXPECT_EQ(1, sink_.Count("VYNOnSIPInviteFinalized")) << "the transferor's call";
  transferor.Release();
  sink_.Clear();
  host_tools::RunHostShell("kill " + targetPid + " 2>/dev/null; true", &out);
}

// The page refuses the call a received REFER asks for: the transferor hears
// it in a NOTIFY of 403 Forbidden that ends the subscription (the peer's
// scenario checks it).
TEST_F(SIPCallTest, TransferThePageRefusesIsReportedForbidden) {
  bool answered = false;
  sink_.AnswerWith("VYNOnSIPTransfer", kSIPActionCancel);
  std::string out = RunCallingPeer("transfer-received-refused.xml", "-set target 127.0.0.1:5999", [&] {
    SIPTransactionHolder ringing[4];
    if (!answered && SIPRingingCalls(ringing, 4) == 1) answered = SIPAnswerCall(ringing[0]) == 1;
  });
  WaitForEvent(&sink_, "VYNOnSIPInviteFinalized", 1, 3000);
  EXPECT_TRUE(answered);
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
  EXPECT_EQ(1, sink_.Count("VYNOnSIPTransfer")) << sink_.All();
}

// RTP packets seen at a socket, by payload type.
struct RtpSeen {
  int counts[128] = {};
  int Of(int payloadType) const { return counts[payloadType & 127]; }
  // Reads what is waiting (at most for the time given for the first one).
  void Drain(LoopbackSocket* socket, int milliseconds = 0) {
    for (std::string packet = socket->Receive(milliseconds); !packet.empty();
         packet = socket->Receive(0)) {
      webrtc::voe::RtpHeader header;
      if (webrtc::voe::ParseRtpPacket(reinterpret_cast<const uint8_t*>(packet.data()),
                                      packet.size(), &header)) {
        ++counts[header.payloadType & 127];
      }
    }
  }
  // Waits until a packet of the type has come: true.
  bool WaitFor(LoopbackSocket* socket, int payloadType, DWORD milliseconds) {
    ULONGLONG end = GetTickCount64() + milliseconds;
    while (Of(payloadType) == 0 && GetTickCount64() < end) Drain(socket, 50);
    return Of(payloadType) > 0;
  }
};

// A provider that wants credentials for calls: the INVITE is ACKed and
// sent again with them (401: the server's; 407 with a proxy's and a
// server's challenge: both answered; a 401 whose nonce runs to 500
// characters and opaque to 300, echoed whole), and the call goes on.
TEST_F(SIPCallTest, ChallengedInviteIsSentAgainWithCredentials) {
  for (const char* scenario :
       {"invite-challenged-401.xml", "invite-challenged-407.xml", "invite-challenged-long-nonce.xml"}) {
    SCOPED_TRACE(scenario);
    sink_.Clear();
    peerPort_ = FreeLoopbackUdpPort();
    SIPTransactionHolder call = CallAnsweringPeer(scenario);
    ASSERT_TRUE(call.IsSet()) << sink_.All();
    EXPECT_EQ(0, sink_.CountStarting("error 40")) << sink_.All();
    EXPECT_EQ(1, sink_.Count("VYNOnSIPInviteRinging"));
    EXPECT_EQ(2, call->fields.cseqNumber) << "the next CSeq";
    ASSERT_EQ(1, SIPHangUp(call));
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  }
}

// Credentials the provider refuses (challenged again, not stale): the call
// ends Refused with the error event, and no third INVITE goes out.
TEST_F(SIPCallTest, RefusedCredentialsEndTheCallWithTheError) {
  StartPeer("invite-credentials-refused.xml");
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRefused")) << sink_.All();
  EXPECT_EQ(1, sink_.Count("error 401")) << sink_.All();
  EXPECT_EQ(0, sink_.CountStarting("error 5")) << sink_.All();
  EXPECT_EQ(2, call->fields.cseqNumber);
}

TEST_F(SIPCallTest, ChallengedByeIsSentAgainWithCredentials) {
  SIPTransactionHolder call = CallAnsweringPeer("bye-challenged-401.xml");
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  // Refused credentials (the peer answers 403) would be error events.
  EXPECT_EQ(0, sink_.CountStarting("error 4")) << sink_.All();
}

TEST_F(SIPCallTest, ChallengedReinviteIsSentAgainWithCredentials) {
  SIPTransactionHolder call = CallAnsweringPeer("reinvite-challenged-407.xml");
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  ASSERT_EQ(1, SIPHoldCall(call, true));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPHoldChange")) << sink_.All();
  EXPECT_EQ(1, call->localHold);
  EXPECT_EQ(0, sink_.CountStarting("error")) << sink_.All();
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
}

// The peer's re-INVITE crossed ours and it refused ours with 491: the
// hold change goes again after the wait of the side that placed the call
// (2.1 to 4 s), without an error for the page.
TEST_F(SIPCallTest, ReinviteRefusedWith491IsSentAgainAfterAWhile) {
  SIPTransactionHolder call = CallAnsweringPeer("reinvite-glare-491.xml");
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  ULONGLONG asked = GetTickCount64();
  ASSERT_EQ(1, SIPHoldCall(call, true));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPHoldChange", 1, 10000)) << sink_.All();
  EXPECT_GE(GetTickCount64() - asked, 2100u);
  EXPECT_EQ(1, call->localHold);
  EXPECT_EQ(0, sink_.CountStarting("error")) << sink_.All();
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
}

// A 183 with SDP starts the media at its address (ring-back heard); the
// 200 with other SDP moves them to its port and codec.
TEST_F(SIPCallTest, EarlyMediaFrom183ThenThe200sAnswer) {
  LoopbackSocket early, media;
  StartPeer("early-media-183.xml", "-key early_to " + std::to_string(early.port()) +
                                       " -key media_to " + std::to_string(media.port()));
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  RtpSeen atEarly, atMedia;
  EXPECT_TRUE(atEarly.WaitFor(&early, 0, 5000)) << "PCMU before the answer" << sink_.All();
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  EXPECT_TRUE(atMedia.WaitFor(&media, 8, 3000)) << "PCMA after the answer";
  EXPECT_EQ(0, atMedia.Of(0));
  EXPECT_STREQ("PCMA", call->channelCodec.plname);
  // The page hears of the early media; media sent to the answer's new
  // destination are new media: the early ones stop and the session's play,
  // before the answer.
  EXPECT_EQ("VYNOnPlayRTPMedia 1; VYNOnStopRTPMedia 1; VYNOnPlayRTPMedia 1; VYNOnAcceptSIPInvite 1; ",
            sink_.WithRoles({"VYNOnPlayRTPMedia", "VYNOnStopRTPMedia", "VYNOnAcceptSIPInvite"}))
      << sink_.All();
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
}

// The tick of a calling peer's run that answers the call when it rings.
std::function<void()> AnswerWhenRinging(SIPTransactionHolder* call) {
  return [call] {
    SIPTransactionHolder ringing[4];
    if (!call->IsSet() && SIPRingingCalls(ringing, 4) == 1 && SIPAnswerCall(ringing[0]) == 1) {
      *call = ringing[0];
    }
  };
}

// A new offer of the peer in the call (re-INVITE, UPDATE) moves the media
// to another port and codec: a new set-up of the call's media.
TEST_F(SIPCallTest, NewOfferMovesTheMediaToAnotherPortAndCodec) {
  for (const char* scenario : {"reinvite-moves-media.xml", "update-moves-media.xml"}) {
    SCOPED_TRACE(scenario);
    sink_.Clear();
    peerPort_ = FreeLoopbackUdpPort();
    LoopbackSocket first, moved;
    SIPTransactionHolder call;
    RtpSeen atFirst, atMoved;
    auto answer = AnswerWhenRinging(&call);
    std::string out = RunCallingPeer(
        scenario,
        "-key media_to " + std::to_string(first.port()) + " -key moved_to " +
            std::to_string(moved.port()),
        [&] {
          answer();
          atFirst.Drain(&first);
          atMoved.Drain(&moved);
        });
    EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
    ASSERT_TRUE(call.IsSet());
    EXPECT_GT(atFirst.Of(0), 0) << "PCMU to the first port";
    EXPECT_GT(atMoved.Of(8), 0) << "PCMA to the new port";
    EXPECT_EQ(0, atMoved.Of(0));
    EXPECT_EQ(2, call->rtpListenerActivations) << "set up again at the new port";
    EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  }
}

// Held by the peer (sendonly, then c=0.0.0.0): no audio goes to it; resumed:
// it comes again.
TEST_F(SIPCallTest, HoldAndResumeByThePeerStopAndRestartTheMedia) {
  LoopbackSocket media;
  SIPTransactionHolder call;
  auto answer = AnswerWhenRinging(&call);
  int before = 0, whileHeld = 0, after = 0;
  ULONGLONG heldSince = 0;
  bool wasHeld = false, resumed = false;
  std::string out = RunCallingPeer(
      "hold-and-resume-by-peer-media.xml", "-key media_to " + std::to_string(media.port()), [&] {
        answer();
        bool held = call.IsSet() && call->remoteHold;
        if (held && !wasHeld) heldSince = GetTickCount64();
        if (!held && wasHeld) resumed = true;
        wasHeld = held;
        RtpSeen seen;
        seen.Drain(&media);
        // Packets already on their way when the hold took effect are let be.
        if (held && GetTickCount64() - heldSince > 200) whileHeld += seen.Of(0);
        if (!held) (resumed ? after : before) += seen.Of(0);
      });
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
  EXPECT_GT(before, 0);
  EXPECT_EQ(0, whileHeld);
  EXPECT_TRUE(resumed);
  EXPECT_GT(after, 0);
  EXPECT_EQ(2, sink_.Count("VYNOnSIPHoldChange")) << sink_.All();
}

// An INVITE without SDP: this side's offer goes in the 200, the ACK's
// answer (PCMA) starts the media.
TEST_F(SIPCallTest, LateOfferAnsweredInTheAck) {
  LoopbackSocket media;
  SIPTransactionHolder call;
  RtpSeen seen;
  auto answer = AnswerWhenRinging(&call);
  std::string out = RunCallingPeer("late-offer.xml", "-key media_to " + std::to_string(media.port()),
                                   [&] {
                                     answer();
                                     seen.Drain(&media);
                                   });
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
  EXPECT_GT(seen.Of(8), 0) << sink_.All();
  EXPECT_EQ(0, sink_.CountStarting("error")) << sink_.All();
}

// Codecs by name and clock rate: PCMA under the dynamic number 97 is taken
// and sent as 97, telephone events as 98; opus (not ours) is passed over.
TEST_F(SIPCallTest, DynamicPayloadTypesMappedPerCall) {
  LoopbackSocket media;
  SIPTransactionHolder call;
  RtpSeen seen;
  bool digitSent = false;
  auto answer = AnswerWhenRinging(&call);
  std::string out = RunCallingPeer(
      "dynamic-payload-offer.xml", "-key media_to " + std::to_string(media.port()), [&] {
        answer();
        seen.Drain(&media);
        if (!digitSent && seen.Of(97) > 0) digitSent = SIPSendDTMF(call, 5) == 1;
      });
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
  EXPECT_GT(seen.Of(97), 0);
  EXPECT_TRUE(digitSent);
  EXPECT_GT(seen.Of(98), 0) << "the digit as telephone event 98";
  EXPECT_EQ(0, seen.Of(8) + seen.Of(101));
}

// A request of the remote party in the call's dialog (sipp's side of a
// call placed to it), as it comes from the socket given.
std::string InCallRequest(const SIPTransactionHolder& call, int listenerPort, int fromPort,
                          const char* method, int cseq, const std::string& branch,
                          const std::string& contentType = std::string(),
                          const std::string& body = std::string()) {
  const SIPMessageFields& f = call->fields;
  std::string text = std::string(method) + " sip:bob@127.0.0.1:" + std::to_string(listenerPort) +
                     " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(fromPort) +
                     ";branch=" + branch + "\r\nFrom: <sip:service@127.0.0.1>;tag=" + f.to.tag +
                     "\r\nTo: <sip:bob@127.0.0.1>;tag=" + f.from.tag + "\r\nCall-ID: " + f.callID +
                     "\r\nCSeq: " + std::to_string(cseq) + " " + method +
                     "\r\nContact: <sip:service@127.0.0.1:" + std::to_string(fromPort) +
                     ">\r\nMax-Forwards: 70\r\n";
  if (!contentType.empty()) text += "Content-Type: " + contentType + "\r\n";
  return text + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// An offer that moves the media to the port, with PCMA.
std::string OfferMovingTo(int port) {
  return "v=0\r\no=peer 1 2 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
         "m=audio " + std::to_string(port) + " RTP/AVP 8 101\r\na=rtpmap:8 PCMA/8000\r\n"
         "a=rtpmap:101 telephone-event/8000\r\na=sendrecv\r\n";
}

// A request of the peer in a call that it sends again (its answer lost or
// late: same branch and CSeq), at once or after its answer came, gets the
// same answer again and is not taken twice: the page hears of the digit of
// an INFO once and of the hang-up of a BYE once.
TEST_F(SIPCallTest, RequestSentAgainInTheCallGetsTheSameAnswer) {
  LoopbackSocket moved;
  struct Case {
    const char* method;
    bool atOnce;  // the copy goes out before the answer is read, else after it
    const char* contentType;
    std::string body;
  } const cases[] = {
      {"UPDATE", true, "application/sdp", OfferMovingTo(moved.port())},
      {"UPDATE", false, "application/sdp", OfferMovingTo(moved.port())},
      {"INFO", true, "application/dtmf-relay", "Signal=5\r\nDuration=250\r\n"},
      {"INFO", false, "application/dtmf-relay", "Signal=5\r\nDuration=250\r\n"},
      {"BYE", true, "", ""},
      {"BYE", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.atOnce ? " sent again at once" : " sent again after its answer"));
    sink_.Clear();
    peerPort_ = FreeLoopbackUdpPort();
    SIPTransactionHolder call = CallAnsweringPeer("invite-answer-then-bye.xml");
    ASSERT_TRUE(call.IsSet()) << sink_.All();
    LoopbackSocket peer;
    const int listener = account_->connection.listenerPort;
    const std::string request = InCallRequest(call, listener, peer.port(), c.method, 2,
                                              "z9hG4bK-again-" + std::to_string(peerPort_),
                                              c.contentType, c.body);
    std::string first, again;
    ASSERT_TRUE(peer.SendTo(listener, request));
    if (c.atOnce) {
      ASSERT_TRUE(peer.SendTo(listener, request));
      first = peer.Receive(5000);
      again = peer.Receive(5000);
    } else {
      first = peer.Receive(5000);
      ASSERT_TRUE(peer.SendTo(listener, request));
      again = peer.Receive(5000);
    }
    EXPECT_EQ(0u, first.find("SIP/2.0 200 ")) << first;
    EXPECT_EQ(first, again) << "the same answer again";
    EXPECT_EQ("", peer.Receive(300)) << "no further answer";
    if (strcmp(c.method, "BYE") != 0) {
      if (strcmp(c.method, "INFO") == 0) {
        EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInfoFinalized")) << sink_.All();
      } else {
        EXPECT_STREQ("PCMA", call->channelCodec.plname);
      }
      ASSERT_EQ(1, SIPHangUp(call));
    }
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
    // Events raised for the copy would be raised on the same listener
    // thread before those of the hang-up.
    EXPECT_EQ(1, sink_.Count("VYNOnSIPInviteFinalized")) << sink_.All();
    EXPECT_EQ(strcmp(c.method, "INFO") == 0 ? 1 : 0, sink_.Count("VYNOnSIPInfoFinalized")) << sink_.All();
    EXPECT_EQ(0, sink_.CountStarting("error")) << sink_.All();
    std::string out;
    host_tools::RunHostShell("kill " + peerPid_ + " 2>/dev/null; true", &out);
    peerPid_.clear();
  }
}

// A CANCEL of a call that rings here, sent again at once: both copies get
// the same 200 (one To tag), the INVITE its 487, and the call ends
// cancelled.
TEST_F(SIPCallTest, CancelSentAgainGetsTheSameAnswer) {
  LoopbackSocket peer, media;
  const int listener = account_->connection.listenerPort;
  const std::string sdp = "v=0\r\no=peer 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                          "m=audio " + std::to_string(media.port()) + " RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
  auto request = [&](const char* method, const std::string& to, const std::string& extra) {
    return std::string(method) + " sip:bob@127.0.0.1:" + std::to_string(listener) +
           " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port()) +
           ";branch=z9hG4bK-cancel-again\r\nFrom: <sip:service@127.0.0.1>;tag=c1\r\nTo: " + to +
           "\r\nCall-ID: cancel-again@127.0.0.1\r\nCSeq: 1 " + method + "\r\nMax-Forwards: 70\r\n" + extra;
  };
  ASSERT_TRUE(peer.SendTo(listener, request("INVITE", "<sip:bob@127.0.0.1>",
                                            "Contact: <sip:service@127.0.0.1:" + std::to_string(peer.port()) +
                                                ">\r\nContent-Type: application/sdp\r\nContent-Length: " +
                                                std::to_string(sdp.size()) + "\r\n\r\n" + sdp)));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInvite")) << sink_.All();
  const std::string cancel = request("CANCEL", "<sip:bob@127.0.0.1>", "Content-Length: 0\r\n\r\n");
  ASSERT_TRUE(peer.SendTo(listener, cancel));
  ASSERT_TRUE(peer.SendTo(listener, cancel));
  std::vector<std::string> toCancel;
  std::string busy;  // the INVITE's 487
  for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end && (toCancel.size() < 2 || busy.empty());) {
    std::string message = peer.Receive(100);
    if (message.empty() || message.compare(0, 8, "SIP/2.0 ") != 0) continue;
    if (HeaderLines(message, "CSeq")[0] == "1 CANCEL") toCancel.push_back(message);
    if (message.compare(0, 12, "SIP/2.0 487 ") == 0 && busy.empty()) busy = message;
  }
  ASSERT_EQ(2u, toCancel.size());
  EXPECT_EQ(0u, toCancel[0].find("SIP/2.0 200 ")) << toCancel[0];
  EXPECT_EQ(toCancel[0], toCancel[1]) << "the same answer again";
  ASSERT_FALSE(busy.empty());
  // The 487 is ACKed in the INVITE's transaction.
  ASSERT_TRUE(peer.SendTo(listener, request("ACK", HeaderLines(busy, "To")[0], "Content-Length: 0\r\n\r\n")));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteCancelled")) << sink_.All();
  SIPTransactionHolder ringing[4];
  EXPECT_EQ(0, SIPRingingCalls(ringing, 4));
}

// A REFER that the transferor sends again: the same 202 to both copies and
// one call to the target, whose progress comes in the NOTIFYs.
TEST_F(SIPCallTest, ReferSentAgainPlacesOneCall) {
  StartPeer("invite-answer-then-bye.xml");  // the target
  const int targetPort = peerPort_;
  LoopbackSocket peer, media;  // the transferor, which calls this side
  const int listener = account_->connection.listenerPort;
  const std::string sdp = "v=0\r\no=peer 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                          "m=audio " + std::to_string(media.port()) + " RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
  auto request = [&](const char* method, int cseq, const std::string& branch, const std::string& to,
                     const std::string& extra) {
    return std::string(method) + " sip:bob@127.0.0.1:" + std::to_string(listener) +
           " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port()) + ";branch=" + branch +
           "\r\nFrom: <sip:alice@127.0.0.1>;tag=r1\r\nTo: " + to +
           "\r\nCall-ID: refer-again@127.0.0.1\r\nCSeq: " + std::to_string(cseq) + " " + method +
           "\r\nContact: <sip:alice@127.0.0.1:" + std::to_string(peer.port()) + ">\r\nMax-Forwards: 70\r\n" +
           extra;
  };
  // What this side sends the transferor: its answers are kept, its NOTIFYs
  // answered 200 (the last one carries the target's 200).
  std::vector<std::string> answers;
  bool transferred = false;
  auto answersTo = [&](const std::string& cseq) {
    std::vector<std::string> found;
    for (const std::string& a : answers) {
      if (HeaderLines(a, "CSeq")[0] == cseq) found.push_back(a);
    }
    return found;
  };
  auto serve = [&](const std::function<bool()>& done) {
    for (ULONGLONG end = GetTickCount64() + 8000; !done() && GetTickCount64() < end;) {
      std::string message = peer.Receive(0);
      if (message.empty()) {
        WaitForEvent(&sink_, "never", 1, 20);  // this side's events need the thread's messages
        continue;
      }
      if (message.compare(0, 8, "SIP/2.0 ") == 0) {
        answers.push_back(message);
      } else if (message.compare(0, 7, "NOTIFY ") == 0) {
        peer.SendTo(listener, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", message));
        if (message.find("\r\n\r\nSIP/2.0 200") != std::string::npos) transferred = true;
      }
    }
    return done();
  };
  ASSERT_TRUE(peer.SendTo(listener, request("INVITE", 1, "z9hG4bK-refer-invite", "<sip:bob@127.0.0.1>",
                                            "Content-Type: application/sdp\r\nContent-Length: " +
                                                std::to_string(sdp.size()) + "\r\n\r\n" + sdp)));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInvite")) << sink_.All();
  SIPTransactionHolder ringing[4];
  ASSERT_EQ(1, SIPRingingCalls(ringing, 4));
  ASSERT_EQ(1, SIPAnswerCall(ringing[0]));
  sink_.Keep("VYNOnAcceptSIPTransfer");
  auto answered = [&] {
    for (const std::string& a : answersTo("1 INVITE")) {
      if (a.compare(0, 12, "SIP/2.0 200 ") == 0) return true;
    }
    return false;
  };
  ASSERT_TRUE(serve(answered));
  const std::string to = HeaderLines(answersTo("1 INVITE").back(), "To")[0];
  ASSERT_TRUE(peer.SendTo(listener, request("ACK", 1, "z9hG4bK-refer-ack", to, "Content-Length: 0\r\n\r\n")));
  const std::string refer =
      request("REFER", 2, "z9hG4bK-refer-again", to,
              "Refer-To: <sip:carol@127.0.0.1:" + std::to_string(targetPort) + ">\r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(peer.SendTo(listener, refer));
  ASSERT_TRUE(serve([&] { return !answersTo("2 REFER").empty(); }));
  ASSERT_TRUE(peer.SendTo(listener, refer));
  ASSERT_TRUE(serve([&] { return answersTo("2 REFER").size() >= 2; }));
  const std::vector<std::string> toRefer = answersTo("2 REFER");
  EXPECT_EQ(0u, toRefer[0].find("SIP/2.0 202 ")) << toRefer[0];
  EXPECT_EQ(toRefer[0], toRefer[1]) << "the same answer again";
  // The target answers: the transferor hears of it and hangs up.
  ASSERT_TRUE(serve([&] { return transferred; })) << sink_.All();
  ASSERT_TRUE(peer.SendTo(listener, request("BYE", 3, "z9hG4bK-refer-bye", to, "Content-Length: 0\r\n\r\n")));
  EXPECT_TRUE(serve([&] { return sink_.Count("VYNOnSIPInviteFinalized") >= 1; })) << sink_.All();
  // The transferor's call, and one call placed to the target as a transfer.
  EXPECT_EQ("VYNOnSIPInvite 1; VYNOnSIPTransfer 1; ", sink_.WithRoles({"VYNOnSIPInvite", "VYNOnSIPTransfer"}))
      << sink_.All();
  // The call to the target was answered: the page hears it with the call
  // the REFER came on.
  EXPECT_EQ(0, sink_.Count("VYNOnAcceptSIPInvite")) << sink_.All();
  EXPECT_EQ("VYNOnAcceptSIPTransfer 1; ", sink_.WithRoles({"VYNOnAcceptSIPTransfer"})) << sink_.All();
  EXPECT_EQ(ringing[0].Get(), sink_.OtherOf("VYNOnAcceptSIPTransfer").Get());
  sink_.Clear();
}

// A request of an older CSeq than the dialog's last, with a branch of its
// own, is no resend: it still gets its error answer.
TEST_F(SIPCallTest, StaleRequestInTheCallIsStillRefused) {
  LoopbackSocket moved, peer;
  SIPTransactionHolder call = CallAnsweringPeer("invite-answer-then-bye.xml");
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  const int listener = account_->connection.listenerPort;
  ASSERT_TRUE(peer.SendTo(listener, InCallRequest(call, listener, peer.port(), "UPDATE", 5, "z9hG4bK-new-5",
                                                  "application/sdp", OfferMovingTo(moved.port()))));
  EXPECT_EQ(0u, peer.Receive(5000).find("SIP/2.0 200 "));
  ASSERT_TRUE(peer.SendTo(listener, InCallRequest(call, listener, peer.port(), "UPDATE", 4, "z9hG4bK-old-4",
                                                  "application/sdp", OfferMovingTo(moved.port()))));
  EXPECT_EQ(0u, peer.Receive(5000).find("SIP/2.0 500 "));
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
}

// An offer without a codec of this side reaches the page, which hears 488
// after the call's event (the call never rings: the peer gets no 180). An
// accept of the page fails and sends nothing: the call waits for the page,
// which refuses it with 488.
TEST_F(SIPCallTest, OfferWithoutACommonCodecReachesThePageWith488) {
  bool refused = false, acceptFailed = false;
  std::string out = RunCallingPeer("offer-no-common-codec-488.xml", "", [&] {
    SIPTransactionHolder ringing[4];
    if (!refused && sink_.Count("error 488") == 1 && SIPRingingCalls(ringing, 4) == 1) {
      acceptFailed = SIPAnswerCall(ringing[0]) == 0 && SIPRingingCalls(ringing, 4) == 1;
      refused = SIPRefuseCall(ringing[0], 488) == 1;
    }
  });
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
  EXPECT_TRUE(acceptFailed) << "the accept answered the call, or ended it";
  EXPECT_TRUE(refused) << sink_.All();
  std::string all = sink_.All();
  EXPECT_LT(all.find("VYNOnSIPInvite; "), all.find("error 488")) << all;
  SIPTransactionHolder ringing[4];
  EXPECT_EQ(0, SIPRingingCalls(ringing, 4));
}

// The page answers the call's event with its cancel action: the caller gets
// 480 and the call leaves the ringing list; no error is raised.
TEST_F(SIPCallTest, CallCancelledByThePageInItsEventIsRefused480) {
  sink_.AnswerWith("VYNOnSIPInvite", kSIPActionCancel);
  sink_.Keep("VYNOnSIPInvite");
  std::string out = RunCallingPeer("incoming-call-refused-480.xml", "");
  EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
  EXPECT_EQ(1, sink_.Count("VYNOnSIPInvite")) << sink_.All();
  EXPECT_EQ(0, sink_.CountStarting("error ")) << sink_.All();
  EXPECT_EQ(480, sink_.RecordOf("VYNOnSIPInvite")->lastError);
  sink_.Clear();
  SIPTransactionHolder ringing[4];
  EXPECT_EQ(0, SIPRingingCalls(ringing, 4));
}

// The SDP of a message (what follows its header part).
std::string BodyOf(const std::string& message) {
  size_t end = message.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : message.substr(end + 4);
}

// The version word of an SDP's o= line ("o=- id version IN IP4 ..."), -1
// without one.
long long OriginVersion(const std::string& sdp) {
  size_t o = sdp.find("\r\no=");
  if (o == std::string::npos) return -1;
  std::istringstream line(sdp.substr(o + 4, sdp.find("\r\n", o + 4) - o - 4));
  std::string user, id;
  long long version = -1;
  line >> user >> id >> version;
  return version;
}

// The peer's offer for its media port: PCMU and telephone events, under the
// version given, in the direction given.
std::string PeerOffer(int mediaPort, int version, const char* direction) {
  return "v=0\r\no=peer 7 " + std::to_string(version) + " IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\n"
         "t=0 0\r\nm=audio " + std::to_string(mediaPort) + " RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\n"
         "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\na=" + direction + "\r\n";
}

// The peer's 200 to a request of this side (an INVITE or re-INVITE), with
// its tag, its Contact at its port and the SDP.
std::string PeerAnswerWithSDP(const std::string& request, int peerPort, const std::string& sdp) {
  std::string to = HeaderLines(request, "To")[0];
  if (to.find(";tag=") == std::string::npos) to += ";tag=held1";
  return WithMandatoryHeaders("SIP/2.0 200 OK\r\nTo: " + to + "\r\nContact: <sip:service@127.0.0.1:" +
                                  std::to_string(peerPort) + ">\r\nContent-Type: application/sdp\r\n"
                                  "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp,
                              request);
}

// The first message at the socket whose start line begins with start and
// whose CSeq is cseq (others, a 100 or a resent answer, are passed over),
// while this thread pumps its messages and runs tick; "" when none came in
// 5 s.
std::string ReceiveMatching(LoopbackSocket* socket, RecordingSink* sink, const std::string& start,
                            const std::string& cseq, const std::function<void()>& tick = nullptr) {
  for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end;) {
    if (tick) tick();
    std::string message = socket->Receive(20);
    std::vector<std::string> seq = HeaderLines(message, "CSeq");
    if (message.compare(0, start.size(), start) == 0 && !seq.empty() && seq[0] == cseq) return message;
    WaitForEvent(sink, "never", 1, 1);
  }
  return "";
}

// A peer on a loopback socket that calls this side (the call answered as
// it rings) and then sends offers in re-INVITEs of the same dialog, each 200
// ACKed.
class OfferingPeer {
 public:
  OfferingPeer(int listener, RecordingSink* sink, const char* callID)
      : listener_(listener), sink_(sink), callID_(callID), answerCall_(AnswerWhenRinging(&call)) {}
  // The SDP of the answer to the INVITE (the first, then a re-INVITE) with
  // the offer; "" when no 200 came.
  std::string Offer(const std::string& sdp) {
    const int cseq = ++cseq_;
    if (!peer_.SendTo(listener_, Request("INVITE", cseq, sdp))) return "";
    std::string ok = ReceiveMatching(&peer_, sink_, "SIP/2.0 200 ", std::to_string(cseq) + " INVITE", answerCall_);
    if (ok.empty()) return "";
    if (toTag_.empty()) {
      const std::string to = HeaderLines(ok, "To")[0];
      toTag_ = to.substr(to.find(";tag="));
    }
    peer_.SendTo(listener_, Request("ACK", cseq, ""));
    return BodyOf(ok);
  }
  // Calls without an answer: the call of this side that rings (an empty
  // holder when none did).
  SIPTransactionHolder Ring(const std::string& sdp) {
    const int cseq = ++cseq_;
    if (!peer_.SendTo(listener_, Request("INVITE", cseq, sdp))) return SIPTransactionHolder();
    SIPTransactionHolder ringing[4];
    if (!PumpUntil([&] { return SIPRingingCalls(ringing, 4) == 1; }, 5000)) return SIPTransactionHolder();
    return ringing[0];
  }
  // The final answer (of the status) to the ringing INVITE, ACKed: true
  // when it came.
  bool Refused(int status) {
    const std::string cseq = std::to_string(cseq_);
    if (ReceiveMatching(&peer_, sink_, "SIP/2.0 " + std::to_string(status) + " ", cseq + " INVITE").empty()) {
      return false;
    }
    return peer_.SendTo(listener_, Request("ACK", cseq_, ""));
  }
  // True when the ringing INVITE got a 180.
  bool Rang() {
    return !ReceiveMatching(&peer_, sink_, "SIP/2.0 180 ", std::to_string(cseq_) + " INVITE").empty();
  }
  // Hangs up: true when the BYE was answered 200.
  bool Bye() {
    const int cseq = ++cseq_;
    return peer_.SendTo(listener_, Request("BYE", cseq, "")) &&
           !ReceiveMatching(&peer_, sink_, "SIP/2.0 200 ", std::to_string(cseq) + " BYE").empty();
  }

  // Answers this side's BYE with 200: true when one came.
  bool AnswerBye() {
    for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end;) {
      std::string message = peer_.Receive(20);
      if (message.compare(0, 4, "BYE ") == 0) {
        return peer_.SendTo(listener_, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", message));
      }
      WaitForEvent(sink_, "never", 1, 1);
    }
    return false;
  }

  SIPTransactionHolder call;  // this side's, once answered
  LoopbackSocket media;       // where the peer says its media come in

 private:
  std::string Request(const char* method, int cseq, const std::string& body) {
    std::string text = std::string(method) + " sip:bob@127.0.0.1:" + std::to_string(listener_) +
                       " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer_.port()) + ";branch=z9hG4bK-" +
                       callID_ + "-" + std::to_string(cseq) + "\r\nFrom: <sip:service@127.0.0.1>;tag=v1\r\nTo: " +
                       "<sip:bob@127.0.0.1>" + toTag_ + "\r\nCall-ID: " + callID_ + "@127.0.0.1\r\nCSeq: " +
                       std::to_string(cseq) + " " + method + "\r\nContact: <sip:service@127.0.0.1:" +
                       std::to_string(peer_.port()) + ">\r\nMax-Forwards: 70\r\n";
    if (!body.empty()) text += "Content-Type: application/sdp\r\n";
    return text + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  LoopbackSocket peer_;
  const int listener_;
  RecordingSink* sink_;
  const std::string callID_;
  std::string toTag_;  // this side's tag, once the call is answered
  int cseq_ = 0;
  std::function<void()> answerCall_;
};

// The answers this side sends a peer that calls it, holds, offers the same
// again and resumes: an answer that differs from the one before goes out
// one version above it, the same answer again under the same version
// (RFC 3264 section 8), and an offer under a new version of the peer is
// answered under a new version of this side even when nothing else changed.
// The telephone-event line keeps one form in every answer.
TEST_F(SIPCallTest, EachAnswerCarriesTheVersionItsContentAsks) {
  OfferingPeer peer(account_->connection.listenerPort, &sink_, "versions");
  std::string last = peer.Offer(PeerOffer(peer.media.port(), 1, "sendrecv"));
  ASSERT_NE(-1, OriginVersion(last)) << last << sink_.All();
  ASSERT_TRUE(peer.call.IsSet());
  SIPTransactionHolder call = peer.call;
  const std::string eventLine = "a=rtpmap:101 telephone-event/8000/1\r\n";
  EXPECT_NE(std::string::npos, last.find(eventLine)) << last;
  struct Step {
    const char* what;
    int peerVersion;
    const char* offered;
    const char* answered;
    int rise;  // of this side's version
  } const steps[] = {
      {"hold", 2, "sendonly", "a=recvonly\r\n", 1},
      {"the same offer again", 2, "sendonly", "a=recvonly\r\n", 0},
      {"resume", 3, "sendrecv", "a=sendrecv\r\n", 1},
      {"a new version that changes nothing", 4, "sendrecv", "a=sendrecv\r\n", 1},
      {"that version again", 4, "sendrecv", "a=sendrecv\r\n", 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::string sdp = peer.Offer(PeerOffer(peer.media.port(), step.peerVersion, step.offered));
    ASSERT_FALSE(sdp.empty()) << sink_.All();
    EXPECT_EQ(OriginVersion(last) + step.rise, OriginVersion(sdp)) << last << "\n" << sdp;
    if (step.rise == 0) {
      EXPECT_EQ(last, sdp) << "the same answer under the same version";
    }
    EXPECT_NE(std::string::npos, sdp.find(step.answered)) << sdp;
    EXPECT_NE(std::string::npos, sdp.find(eventLine)) << sdp;
    last = sdp;
  }
  EXPECT_EQ(0, call->remoteHold);
  EXPECT_TRUE(peer.Bye());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
}

// An offer that holds or resumes the call keeps the codec in use, whatever
// it lists first; an offer that changes no hold chooses the codec anew. The
// hold of a peer whose SDP lines end in LF alone is read as well.
TEST_F(SIPCallTest, AHoldOfferKeepsTheCodecInUse) {
  OfferingPeer peer(account_->connection.listenerPort, &sink_, "holdcodec");
  auto offer = [&](int version, const char* payloads, const char* direction, const char* end) {
    std::string sdp = "v=0\no=peer 7 " + std::to_string(version) + " IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\n"
                      "t=0 0\nm=audio " + std::to_string(peer.media.port()) + " RTP/AVP " + payloads +
                      "\na=rtpmap:0 PCMU/8000\na=rtpmap:8 PCMA/8000\na=rtpmap:101 telephone-event/8000\na=" +
                      direction + "\n";
    std::string out;
    for (char c : sdp) out += c == '\n' ? std::string(end) : std::string(1, c);
    return out;
  };
  std::string answer = peer.Offer(offer(1, "0 8 101", "sendrecv", "\r\n"));
  ASSERT_NE(std::string::npos, answer.find("a=rtpmap:0 PCMU/8000")) << answer << sink_.All();
  SIPTransactionHolder call = peer.call;
  ASSERT_TRUE(call.IsSet());
  struct Step {
    const char* what;
    const char* direction;
    const char* lineEnd;
    int remoteHold;
    int payload;
  } const steps[] = {
      {"held, PCMA listed first", "sendonly", "\r\n", 1, 0},
      {"resumed, PCMA listed first", "sendrecv", "\r\n", 0, 0},
      {"held in lines ending in LF", "sendonly", "\n", 1, 0},
      {"resumed in lines ending in LF", "sendrecv", "\n", 0, 0},
      {"no hold change: PCMA chosen", "sendrecv", "\r\n", 0, 8},
  };
  int version = 1;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    answer = peer.Offer(offer(++version, "8 0 101", step.direction, step.lineEnd));
    ASSERT_FALSE(answer.empty()) << sink_.All();
    // The call follows the offer once its answer went out.
    EXPECT_TRUE(PumpUntil([&] { return call->remoteHold == step.remoteHold; }, 5000));
    EXPECT_EQ(step.payload, call->channelCodec.pltype);
    EXPECT_NE(std::string::npos, answer.find("a=rtpmap:" + std::to_string(step.payload) + " ")) << answer;
    EXPECT_NE(std::string::npos, answer.find(step.remoteHold ? "a=recvonly\r\n" : "a=sendrecv\r\n")) << answer;
  }
  EXPECT_TRUE(peer.Bye());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
}

// An accept of the page inside the call's event that fails (the codecs the
// call has then name none of the offer's) sends nothing and leaves the call
// free to ring once the page gave it codecs that fit.
TEST_F(SIPCallTest, FailedAcceptInTheCallsEventLeavesItRinging) {
  OfferingPeer peer(account_->connection.listenerPort, &sink_, "failedaccept");
  int accepted = -1;
  sink_.RunIn("VYNOnSIPInvite", [&accepted] {
    SIPTransactionHolder ringing[4];
    if (SIPRingingCalls(ringing, 4) != 1) return;
    const std::vector<webrtc::CodecInst> before = ringing[0]->codecs.Snapshot();
    ringing[0]->codecs.Clear();
    ringing[0]->codecs.Add(webrtc::CodecInst{8, "PCMA", 8000, 160, 1, 64000});
    accepted = SIPAnswerCall(ringing[0]);
    ringing[0]->codecs.Clear();
    for (const webrtc::CodecInst& codec : before) ringing[0]->codecs.Add(codec);
  });
  const std::string sdp = "v=0\r\no=peer 7 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                          "m=audio " + std::to_string(peer.media.port()) + " RTP/AVP 0\r\n"
                          "a=rtpmap:0 PCMU/8000\r\na=sendrecv\r\n";
  SIPTransactionHolder call = peer.Ring(sdp);
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  sink_.RunIn("VYNOnSIPInvite", nullptr);
  EXPECT_EQ(0, accepted);
  EXPECT_TRUE(peer.Rang()) << "no 180 after the failed accept\n" << sink_.All();
  ASSERT_EQ(1, SIPRefuseCall(call, 486));
  EXPECT_TRUE(peer.Refused(486)) << sink_.All();
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRefused")) << sink_.All();
}

// The codecs the page gives the call in its "VYNOnSIPInvite" are those the
// call's codec is chosen from.
TEST_F(SIPCallTest, CodecsGivenInTheCallsEventChooseItsCodec) {
  OfferingPeer peer(account_->connection.listenerPort, &sink_, "eventcodecs");
  sink_.RunIn("VYNOnSIPInvite", [] {
    SIPTransactionHolder ringing[4];
    if (SIPRingingCalls(ringing, 4) != 1) return;
    ringing[0]->codecs.Clear();
    ringing[0]->codecs.Add(webrtc::CodecInst{8, "PCMA", 8000, 160, 1, 64000});
    InterlockedExchange(&ringing[0]->ownCodecs, 1);
  });
  const std::string sdp = "v=0\r\no=peer 7 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                          "m=audio " + std::to_string(peer.media.port()) + " RTP/AVP 0 8\r\n"
                          "a=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\na=sendrecv\r\n";
  SIPTransactionHolder call = peer.Ring(sdp);
  ASSERT_TRUE(call.IsSet()) << sink_.All();
  EXPECT_TRUE(PumpUntil([&] { return call->codecChosen != 0; }, 5000)) << sink_.All();
  sink_.RunIn("VYNOnSIPInvite", nullptr);
  EXPECT_STREQ("PCMA", call->channelCodec.plname);
  EXPECT_EQ(8, call->channelCodec.pltype);
  ASSERT_EQ(1, SIPRefuseCall(call, 486));
  EXPECT_TRUE(peer.Refused(486)) << sink_.All();
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRefused")) << sink_.All();
}

// A page that ends the call from "VYNOnStopRTPMedia" while the peer moves
// the media (a re-INVITE with another port): the media stop once, nothing
// starts them again, and no error comes.
TEST_F(SIPCallTest, APageThatHangsUpAsMovedMediaStopEndsThem) {
  OfferingPeer peer(account_->connection.listenerPort, &sink_, "movehangup");
  ASSERT_FALSE(peer.Offer(PeerOffer(peer.media.port(), 1, "sendrecv")).empty()) << sink_.All();
  SIPTransactionHolder call = peer.call;
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnPlayRTPMedia")) << sink_.All();
  const LONG streams = ActiveMediaStreams();
  volatile LONG hungUp = 0;
  sink_.RunIn("VYNOnStopRTPMedia", [&] {
    if (InterlockedExchange(&hungUp, 1) == 0) SIPHangUp(call);
  });
  LoopbackSocket moved;
  ASSERT_FALSE(peer.Offer(PeerOffer(moved.port(), 2, "sendrecv")).empty()) << sink_.All();
  ASSERT_TRUE(peer.AnswerBye()) << sink_.All();
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  sink_.RunIn("VYNOnStopRTPMedia", nullptr);
  EXPECT_EQ(1, hungUp);
  EXPECT_EQ(-1, call->mediaChannel);
  EXPECT_EQ("VYNOnPlayRTPMedia 2; VYNOnStopRTPMedia 2; ",
            sink_.WithRoles({"VYNOnPlayRTPMedia", "VYNOnStopRTPMedia"}))
      << sink_.All();
  EXPECT_EQ(std::string::npos, sink_.All().find("error 900")) << sink_.All();
  EXPECT_EQ(streams - 1, ActiveMediaStreams());
}

// The sound devices the page gives a running call are applied again when
// the peer moves the call's media (the devices are the process's: another
// call may have taken others meanwhile); a new offer that leaves the media
// where they are leaves the devices too.
TEST_F(SIPCallTest, DevicesChangedDuringTheCallAreAppliedWhenTheMediaMove) {
  ProcessLogCapture log("sip-call-devices");
  ASSERT_TRUE(log.opened());
  OfferingPeer peer(account_->connection.listenerPort, &sink_, "devices");
  ASSERT_FALSE(peer.Offer(PeerOffer(peer.media.port(), 1, "sendrecv")).empty()) << sink_.All();
  SIPTransactionHolder call = peer.call;
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnPlayRTPMedia")) << sink_.All();
  const std::string applied = "SIPAdjustAudioDevices: Input: 0, Output: 0";
  call->microphoneDevice = 0;
  call->speakerDevice = 0;
  ASSERT_FALSE(peer.Offer(PeerOffer(peer.media.port(), 2, "sendrecv")).empty()) << sink_.All();
  LoopbackSocket moved;
  ASSERT_FALSE(peer.Offer(PeerOffer(moved.port(), 3, "sendrecv")).empty()) << sink_.All();
  // The media at the new port play (the devices are set before).
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnPlayRTPMedia", 2)) << sink_.All();
  const std::string written = log.Text();
  size_t first = written.find(applied);
  EXPECT_NE(std::string::npos, first) << written;
  EXPECT_EQ(std::string::npos, written.find(applied, first + 1)) << "once, for the move only:\n" << written;
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(peer.AnswerBye()) << sink_.All();
}

// A hold offer that names the codec in use under another number (first a
// dynamic one, then its static one) keeps the codec under the new number;
// one that leaves the codec out gets another codec it offers.
TEST_F(SIPCallTest, AHoldOfferMayRenumberTheCodecInUse) {
  OfferingPeer peer(account_->connection.listenerPort, &sink_, "holdrenumber");
  auto offer = [&](int version, const char* payload, const char* encoding, const char* direction) {
    return "v=0\r\no=peer 7 " + std::to_string(version) + " IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\n"
           "t=0 0\r\nm=audio " + std::to_string(peer.media.port()) + " RTP/AVP " + payload +
           "\r\na=rtpmap:" + payload + " " + encoding + "/8000\r\na=" + direction + "\r\n";
  };
  std::string answer = peer.Offer(offer(1, "96", "PCMU", "sendrecv"));
  ASSERT_NE(std::string::npos, answer.find("a=rtpmap:96 PCMU/8000")) << answer << sink_.All();
  SIPTransactionHolder call = peer.call;
  ASSERT_TRUE(call.IsSet());
  EXPECT_EQ(96, call->channelCodec.pltype);
  answer = peer.Offer(offer(2, "0", "PCMU", "sendonly"));
  ASSERT_FALSE(answer.empty()) << "the hold was refused: " << sink_.All();
  EXPECT_TRUE(PumpUntil([&] { return call->remoteHold == 1; }, 5000));
  EXPECT_EQ(0, call->channelCodec.pltype);
  EXPECT_STREQ("PCMU", call->channelCodec.plname);
  EXPECT_NE(std::string::npos, answer.find("a=rtpmap:0 PCMU/8000")) << answer;
  EXPECT_NE(std::string::npos, answer.find("a=recvonly\r\n")) << answer;
  answer = peer.Offer(offer(3, "8", "PCMA", "sendrecv"));
  ASSERT_FALSE(answer.empty()) << "the resume was refused: " << sink_.All();
  EXPECT_TRUE(PumpUntil([&] { return call->remoteHold == 0; }, 5000));
  EXPECT_EQ(8, call->channelCodec.pltype);
  EXPECT_STREQ("PCMA", call->channelCodec.plname);
  EXPECT_NE(std::string::npos, answer.find("a=rtpmap:8 PCMA/8000")) << answer;
  EXPECT_TRUE(peer.Bye());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
}

// This side's own offers in a call it placed: the INVITE's, then each hold
// re-INVITE one version above the SDP before it; the telephone-event line
// keeps the form of the first offer.
TEST_F(SIPCallTest, EachHoldOfferGoesOneVersionUp) {
  LoopbackSocket peer, media;
  peerPort_ = peer.port();
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  const std::string invite = ReceiveMatching(&peer, &sink_, "INVITE ", "1 INVITE");
  ASSERT_FALSE(invite.empty());
  const int caller = SentByPort(invite);
  auto answerTo = [&](const std::string& request, const std::string& sdp) {
    return PeerAnswerWithSDP(request, peer.port(), sdp);
  };
  std::vector<std::string> offers = {BodyOf(invite)};
  ASSERT_TRUE(peer.SendTo(caller, answerTo(invite, PeerOffer(media.port(), 1, "sendrecv"))));
  ASSERT_FALSE(ReceiveMatching(&peer, &sink_, "ACK ", "1 ACK").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  int cseq = 1;
  for (bool hold : {true, false, true}) {
    SCOPED_TRACE(hold ? "hold" : "resume");
    ASSERT_EQ(1, SIPHoldCall(call, hold));
    const std::string reinvite = ReceiveMatching(&peer, &sink_, "INVITE ", std::to_string(++cseq) + " INVITE");
    ASSERT_FALSE(reinvite.empty());
    offers.push_back(BodyOf(reinvite));
    EXPECT_NE(std::string::npos, offers.back().find(hold ? "a=sendonly\r\n" : "a=sendrecv\r\n")) << offers.back();
    ASSERT_TRUE(peer.SendTo(caller, answerTo(reinvite, PeerOffer(media.port(), 1 + cseq, hold ? "recvonly" : "sendrecv"))));
    ASSERT_FALSE(ReceiveMatching(&peer, &sink_, "ACK ", std::to_string(cseq) + " ACK").empty());
    ASSERT_TRUE(PumpUntil([&] { return call->localHold == (hold ? 1 : 0); }, 5000));
  }
  for (size_t i = 1; i < offers.size(); ++i) {
    EXPECT_EQ(OriginVersion(offers[i - 1]) + 1, OriginVersion(offers[i])) << offers[i - 1] << "\n" << offers[i];
  }
  for (const std::string& sdp : offers) {
    EXPECT_NE(std::string::npos, sdp.find("a=rtpmap:101 telephone-event/8000/1\r\n")) << sdp;
  }
  ASSERT_EQ(1, SIPHangUp(call));
  const std::string bye = ReceiveMatching(&peer, &sink_, "BYE ", std::to_string(++cseq) + " BYE");
  ASSERT_FALSE(bye.empty());
  ASSERT_TRUE(peer.SendTo(caller, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", bye)));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
}

// The page's focused call silences a conference it is not part of, even
// while it still rings (its audio does not run yet); the focus given to
// another call of the page takes it from the ringing call. The calls are
// those of a page of their own: no call another test left behind counts.
TEST_F(SIPCallTest, AFocusedRingingCallSilencesTheConference) {
  PageWindow page = NewPageWindow("focusring");
  ASSERT_TRUE(page);
  account_->profile.ownerWindow = page.get();
  OfferingPeer peer(account_->connection.listenerPort, &sink_, "focusring");
  SIPTransactionHolder ringing = peer.Ring(PeerOffer(peer.media.port(), 1, "sendrecv"));
  ASSERT_TRUE(ringing.IsSet()) << sink_.All();
  ASSERT_EQ(page.get(), SIPGetProfile(ringing.Get())->ownerWindow);
  SIPTransactionHolder member = SIPNewTransaction(account_);
  member->conference = 1;
  ASSERT_EQ(1, SIPRegisterMediaSession(true, member));
  auto sends = [&]() {
    std::vector<int16_t> sent;
    for (int f = 0; f < 30; ++f) {
      std::vector<int16_t> mic = tone_test::Sine(80, 8000, 440, 6000, static_cast<size_t>(f) * 80);
      SIPMixMicrophoneFrame(member.Get(), mic.data(), 80, 8000);
      sent.insert(sent.end(), mic.begin(), mic.end());
    }
    return tone_test::ToneLevel(sent, 8000, 440);
  };
  EXPECT_GT(sends(), 3000) << "no call has the focus";
  SIPSetFocusOfPage(ringing, true);
  EXPECT_LT(sends(), 300) << "the ringing call has it";
  SIPSetFocusOfPage(ringing, false);
  EXPECT_GT(sends(), 3000);
  // The ringing call's focus goes to the member, which then gives it up.
  SIPSetFocusOfPage(ringing, true);
  SIPSetFocusOfPage(member, true);
  EXPECT_EQ(0, ringing->focus);
  EXPECT_GT(sends(), 3000) << "the member has it";
  SIPSetFocusOfPage(member, false);
  EXPECT_EQ(0, ringing->focus);
  EXPECT_GT(sends(), 3000) << "no call has the focus";
  SIPRegisterMediaSession(false, member);
  ASSERT_EQ(1, SIPRefuseCall(ringing, 486));
  EXPECT_TRUE(peer.Refused(486)) << sink_.All();
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRefused")) << sink_.All();
  account_->profile.ownerWindow = nullptr;
}

// The profile's SDPIP (an address the peer reaches this side at) is what
// this side's SDP names, in c= and o= alike; the media are still received on
// the account's own address.
TEST_F(SIPCallTest, TheSDPNamesTheProfilesSDPIP) {
  LoopbackSocket peer, media;
  peerPort_ = peer.port();
  SIPCopyField(account_->profile.sdpIP, "203.0.113.7");
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  account_->profile.sdpIP[0] = '\0';
  ASSERT_TRUE(call.IsSet());
  const std::string invite = ReceiveMatching(&peer, &sink_, "INVITE ", "1 INVITE");
  ASSERT_FALSE(invite.empty());
  const std::string sdp = BodyOf(invite);
  EXPECT_NE(std::string::npos, sdp.find("\r\nc=IN IP4 203.0.113.7\r\n")) << sdp;
  EXPECT_NE(std::string::npos, sdp.find(" IN IP4 203.0.113.7\r\ns=")) << "the o= line: " << sdp;
  const int caller = SentByPort(invite);
  ASSERT_TRUE(peer.SendTo(caller, PeerAnswerWithSDP(invite, peer.port(), PeerOffer(media.port(), 1, "sendrecv"))));
  ASSERT_FALSE(ReceiveMatching(&peer, &sink_, "ACK ", "1 ACK").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  HangUpOnRawPeer(&peer, caller, call, "2 BYE");
}

// Early media whose 200 names the same address and port go on as the
// session's: the page hears of the new phase (an event that does not wait
// for the page) and the media are not set up again. From their set-up to
// their teardown the call counts as a running media stream (the process's
// working set is not trimmed meanwhile).
TEST_F(SIPCallTest, EarlyMediaAtTheSameDestinationGoOnAsTheSessions) {
  LoopbackSocket peer, media;
  peerPort_ = peer.port();
  const LONG streamsBefore = ActiveMediaStreams();
  SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call.IsSet());
  const std::string invite = ReceiveMatching(&peer, &sink_, "INVITE ", "1 INVITE");
  ASSERT_FALSE(invite.empty());
  const int caller = SentByPort(invite);
  const std::string ok = PeerAnswerWithSDP(invite, peer.port(), PeerOffer(media.port(), 1, "sendrecv"));
  const std::string progress = "SIP/2.0 183 Session Progress" + ok.substr(ok.find("\r\n"));
  ASSERT_TRUE(peer.SendTo(caller, progress));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnPlayRTPMedia")) << sink_.All();
  EXPECT_EQ(streamsBefore + 1, ActiveMediaStreams());
  EXPECT_EQ(1, call->rtpListenerActivations);
  ASSERT_TRUE(peer.SendTo(caller, ok));
  ASSERT_FALSE(ReceiveMatching(&peer, &sink_, "ACK ", "1 ACK").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  EXPECT_EQ("VYNOnPlayRTPMedia 1; VYNOnPlayRTPMedia 1; VYNOnAcceptSIPInvite 1; ",
            sink_.WithRoles({"VYNOnPlayRTPMedia", "VYNOnStopRTPMedia", "VYNOnAcceptSIPInvite"}))
      << sink_.All();
  EXPECT_EQ(kSIPEventPosted, sink_.FlagsOf("VYNOnPlayRTPMedia"));
  EXPECT_EQ(1, call->rtpListenerActivations) << "set up once";
  EXPECT_EQ(streamsBefore + 1, ActiveMediaStreams());
  ASSERT_NO_FATAL_FAILURE(HangUpOnRawPeer(&peer, caller, call, "2 BYE"));
  EXPECT_EQ(streamsBefore, ActiveMediaStreams());
}

void SIPCallTest::PlaceAnsweredCallAndHold(LoopbackSocket* peer, LoopbackSocket* media, HeldCall* held) {
  peerPort_ = peer->port();
  held->call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(held->call.IsSet());
  held->invite = ReceiveMatching(peer, &sink_, "INVITE ", "1 INVITE");
  ASSERT_FALSE(held->invite.empty());
  held->listener = SentByPort(held->invite);
  held->ok = PeerAnswerWithSDP(held->invite, peer->port(), PeerOffer(media->port(), 1, "sendrecv"));
  ASSERT_TRUE(peer->SendTo(held->listener, held->ok));
  ASSERT_FALSE(ReceiveMatching(peer, &sink_, "ACK ", "1 ACK").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  ASSERT_EQ(1, SIPHoldCall(held->call, true));
  held->reinvite = ReceiveMatching(peer, &sink_, "INVITE ", "2 INVITE");
  ASSERT_FALSE(held->reinvite.empty());
}

// This side holds an established call and hangs up before the peer
// answers the re-INVITE; the 200 that comes after the call's end finds no
// dialog: the listener logs it and sends no ACK.
TEST_F(SIPCallTest, ReinviteAnsweredAfterTheCallEndedIsNotAcked) {
  ProcessLogCapture log("sip-reinvite-without-dialog");
  ASSERT_TRUE(log.opened());
  LoopbackSocket peer, media;
  HeldCall held;
  ASSERT_NO_FATAL_FAILURE(PlaceAnsweredCallAndHold(&peer, &media, &held));
  const SIPTransactionHolder& call = held.call;
  const std::string& reinvite = held.reinvite;
  const int listener = held.listener;
  ASSERT_EQ(1, SIPHangUp(call));
  const std::string bye = ReceiveMatching(&peer, &sink_, "BYE ", "3 BYE");
  ASSERT_FALSE(bye.empty());
  ASSERT_TRUE(peer.SendTo(listener, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", bye)));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();

  // The re-INVITE's 200, then an OPTIONS: once that is answered, the
  // listener has handled the 200 before it.
  ASSERT_TRUE(
      peer.SendTo(listener, PeerAnswerWithSDP(reinvite, peer.port(), PeerOffer(media.port(), 2, "recvonly"))));
  const std::string options = "OPTIONS sip:bob@127.0.0.1:" + std::to_string(listener) +
                              " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port()) +
                              ";branch=z9hG4bK-after-the-end\r\nFrom: <sip:service@127.0.0.1>;tag=o1\r\n"
                              "To: <sip:bob@127.0.0.1>\r\nCall-ID: after-the-end@127.0.0.1\r\nCSeq: 1 OPTIONS\r\n"
                              "Max-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
  ASSERT_TRUE(peer.SendTo(listener, options));
  std::vector<std::string> before;  // what reached the peer before that answer
  std::string answered;
  for (ULONGLONG end = GetTickCount64() + 5000; answered.empty() && GetTickCount64() < end;) {
    std::string message = peer.Receive(20);
    const std::vector<std::string> cseq = HeaderLines(message, "CSeq");
    if (message.empty()) {
      WaitForEvent(&sink_, "never", 1, 1);
    } else if (message.compare(0, 8, "SIP/2.0 ") == 0 && !cseq.empty() && cseq[0] == "1 OPTIONS") {
      answered = message;
    } else {
      before.push_back(message);
    }
  }
  ASSERT_FALSE(answered.empty()) << "the OPTIONS was not answered";
  for (const std::string& message : before) EXPECT_NE(0u, message.find("ACK ")) << message;

  const std::string written = log.Text();
  const std::string tail = " - [200] - Transaction/dialog doesn\xb4" "t exist...";
  const size_t at = written.find(tail);
  ASSERT_NE(std::string::npos, at) << written;
  EXPECT_EQ(std::string::npos, written.find(tail, at + 1)) << "logged once";
  const size_t head = written.rfind("SIPListenerThread: SIP: ", at);
  ASSERT_NE(std::string::npos, head) << written;
  const std::string id = written.substr(head + 24, at - head - 24);
  char callId[16];
  snprintf(callId, sizeof(callId), "%08X", static_cast<unsigned>(call->instanceNumber));
  EXPECT_EQ(8u, id.size()) << id;
  EXPECT_NE(callId, id) << "named by the re-INVITE, not by its call";
}

// A peer that hears no ACK to the 200 of a re-INVITE resends the 200; each
// resend is ACKed again while the call goes on.
TEST_F(SIPCallTest, ResentAnswerToAReinviteIsAckedAgain) {
  LoopbackSocket peer, media;
  HeldCall held;
  ASSERT_NO_FATAL_FAILURE(PlaceAnsweredCallAndHold(&peer, &media, &held));
  const SIPTransactionHolder& call = held.call;
  const std::string& reinvite = held.reinvite;
  const int listener = held.listener;
  const std::string ok = PeerAnswerWithSDP(reinvite, peer.port(), PeerOffer(media.port(), 2, "recvonly"));
  for (int sent = 1; sent <= 3; ++sent) {
    ASSERT_TRUE(peer.SendTo(listener, ok));
    EXPECT_FALSE(ReceiveMatching(&peer, &sink_, "ACK ", "2 ACK").empty()) << "answer " << sent;
  }
  ASSERT_EQ(1, SIPHangUp(call));
  const std::string bye = ReceiveMatching(&peer, &sink_, "BYE ", "3 BYE");
  ASSERT_FALSE(bye.empty());
  ASSERT_TRUE(peer.SendTo(listener, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", bye)));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
}

// The trace records of a call this side placed, held and the peer hung up
// are all written for the call: its INVITE and ACKs, the answers matched to
// its INVITE and to its hold re-INVITE (made for the call), the re-INVITE,
// the peer's BYE (of the call's dialog) and the answer to it.
TEST_F(SIPCallTest, TraceRecordsOfACallAreWrittenForTheCall) {
  ProcessLogCapture log("sip-call-trace");
  ASSERT_TRUE(log.opened());
  LoopbackSocket peer, media;
  HeldCall held;
  ASSERT_NO_FATAL_FAILURE(PlaceAnsweredCallAndHold(&peer, &media, &held));
  const SIPTransactionHolder& call = held.call;
  const std::string callID = call->fields.callID.c_str();
  const std::string &invite = held.invite, &ok = held.ok, &reinvite = held.reinvite;
  const int listener = held.listener;
  ASSERT_TRUE(
      peer.SendTo(listener, PeerAnswerWithSDP(reinvite, peer.port(), PeerOffer(media.port(), 2, "recvonly"))));
  ASSERT_FALSE(ReceiveMatching(&peer, &sink_, "ACK ", "2 ACK").empty());
  // The peer's BYE: From and To of the call's dialog the other way round.
  const std::string from = HeaderLines(ok, "To")[0], to = HeaderLines(invite, "From")[0];
  const std::string bye = "BYE sip:bob@127.0.0.1:" + std::to_string(listener) +
                          " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port()) +
                          ";branch=z9hG4bK-trace-bye\r\nFrom: " + from + "\r\nTo: " + to + "\r\nCall-ID: " + callID +
                          "\r\nCSeq: 7 BYE\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
  ASSERT_TRUE(peer.SendTo(listener, bye));
  ASSERT_FALSE(ReceiveMatching(&peer, &sink_, "SIP/2.0 200 ", "7 BYE").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();

  // Each record of the call's Call-ID: the first line of its message and
  // the session it names.
  const std::string written = log.Text();
  char callId[16];
  snprintf(callId, sizeof(callId), "%08X", static_cast<unsigned>(call->instanceNumber));
  std::vector<std::string> seen;
  for (size_t at = written.find("<<\\Type=\"SIP:Message\""); at != std::string::npos;
       at = written.find("<<\\Type=\"SIP:Message\"", at + 1)) {
    const size_t headEnd = written.find("\r\n", at);
    const std::string head = written.substr(at, headEnd - at);
    if (head.find("GroupId=\"" + callID + "\"") == std::string::npos) continue;
    const size_t id = head.find(", Id=\"");
    ASSERT_NE(std::string::npos, id) << head;
    std::string line = written.substr(headEnd + 2, written.find("\r\n", headEnd + 2) - headEnd - 2);
    line.erase(0, line.find_first_not_of(' '));
    seen.push_back(line);
    EXPECT_EQ(callId, head.substr(id + 6, 8)) << line << "\n" << head;
    EXPECT_NE(std::string::npos, head.find("Category=\"INVITE\"")) << head;
  }
  for (const char* expected : {"> INVITE sip:service@127.0.0.1", "< SIP/2.0 200 OK", "> ACK sip:service@127.0.0.1",
                               "< BYE sip:bob@127.0.0.1", "> SIP/2.0 200 OK"}) {
    EXPECT_NE(seen.end(), std::find_if(seen.begin(), seen.end(),
                                       [&](const std::string& s) { return s.find(expected) == 0; }))
        << expected;
  }
  std::string lines;
  for (const std::string& line : seen) lines += line + "\n";
  EXPECT_GE(seen.size(), 8u) << "INVITE, 200, ACK, re-INVITE, 200, ACK, BYE, 200:\n" << lines;
}

// The page refuses a ringing call (RefuseInvite) with a status that names
// no error: the caller gets 480 and the call's last error is 480.
TEST_F(SIPCallTest, RingingCallRefusedWithoutAnErrorStatusIsAnswered480) {
  for (int status : {0, 200}) {
    SCOPED_TRACE(status);
    SIPTransactionHolder refused;
    std::string out = RunCallingPeer("incoming-call-refused-here-480.xml", "", [&] {
      SIPTransactionHolder ringing[4];
      if (!refused.IsSet() && SIPRingingCalls(ringing, 4) == 1 && SIPFinalizeCall(ringing[0], status) == 1) {
        refused = ringing[0];
      }
    });
    EXPECT_NE(std::string::npos, out.find("exit=0")) << out << sink_.All();
    ASSERT_TRUE(refused.IsSet()) << sink_.All();
    EXPECT_EQ(480, refused->lastError);
    sink_.Clear();
  }
}

// The next NOTIFY at the socket, answered 200, while this thread pumps its
// messages ("" when none came in 5 s); requests of other methods are
// passed over.
std::string AnsweredNotify(LoopbackSocket* socket, RecordingSink* sink, int listener) {
  for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end;) {
    std::string message = socket->Receive(20);
    if (message.compare(0, 7, "NOTIFY ") == 0) {
      socket->SendTo(listener, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", message));
      return message;
    }
    WaitForEvent(sink, "never", 1, 1);
  }
  return "";
}

void SIPCallTest::CalledBy(RawTransferor* caller, int mediaPort, SIPTransactionHolder* call) {
  caller->listener = account_->connection.listenerPort;
  LoopbackSocket& peer = caller->socket;
  const int listener = caller->listener;
  const std::string sdp = PeerOffer(mediaPort, 1, "sendrecv");
  ASSERT_TRUE(peer.SendTo(listener, caller->Request("INVITE", 1, "Content-Type: application/sdp\r\nContent-Length: " +
                                                                      std::to_string(sdp.size()) + "\r\n\r\n" + sdp)));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInvite")) << sink_.All();
  SIPTransactionHolder ringing[4];
  ASSERT_EQ(1, SIPRingingCalls(ringing, 4));
  ASSERT_EQ(1, SIPAnswerCall(ringing[0]));
  *call = ringing[0];
  const std::string ok = ReceiveMatching(&peer, &sink_, "SIP/2.0 200 ", "1 INVITE");
  ASSERT_FALSE(ok.empty());
  caller->to = HeaderLines(ok, "To")[0];
  ASSERT_TRUE(peer.SendTo(listener, caller->Request("ACK", 1, "Content-Length: 0\r\n\r\n")));
}

void SIPCallTest::CalledAndTransferred(RawTransferor* transferor, int targetPort, int mediaPort,
                                       SIPTransactionHolder* call, std::string* trying) {
  ASSERT_NO_FATAL_FAILURE(CalledBy(transferor, mediaPort, call));
  LoopbackSocket& peer = transferor->socket;
  const int listener = transferor->listener;
  ASSERT_TRUE(peer.SendTo(listener, transferor->Request("REFER", 2, "Refer-To: <sip:carol@127.0.0.1:" +
                                                                        std::to_string(targetPort) +
                                                                        ">\r\nReferred-By: <sip:alice@127.0.0.1>;cid=c1"
                                                                        "\r\nContent-Length: 0\r\n\r\n")));
  ASSERT_FALSE(ReceiveMatching(&peer, &sink_, "SIP/2.0 202 ", "2 REFER").empty());
  *trying = AnsweredNotify(&peer, &sink_, listener);
  ASSERT_EQ(1u, HeaderLines(*trying, "Content-Type").size()) << *trying;
  EXPECT_EQ("message/sipfrag", HeaderLines(*trying, "Content-Type")[0]);
  EXPECT_EQ("SIP/2.0 100 Trying\r\n\r\n", BodyOf(*trying));
}

int SIPCallTest::NotifiesBeforeTheByeIsAnswered(RawTransferor* transferor) {
  LoopbackSocket& peer = transferor->socket;
  if (!peer.SendTo(transferor->listener, transferor->Request("BYE", 3, "Content-Length: 0\r\n\r\n"))) return -1;
  int notifies = 0;
  for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end;) {
    std::string message = peer.Receive(20);
    if (message.compare(0, 7, "NOTIFY ") == 0) ++notifies;
    std::vector<std::string> cseq = HeaderLines(message, "CSeq");
    if (!cseq.empty() && cseq[0] == "3 BYE" && message.compare(0, 12, "SIP/2.0 200 ") == 0) return notifies;
    WaitForEvent(&sink_, "never", 1, 1);
  }
  return -1;
}

void SIPCallTest::HangUpTransferCall(LoopbackSocket* target, int sentBy, const SIPTransactionHolder& placed) {
  ASSERT_EQ(1, SIPHangUp(placed));
  const std::string bye = ReceiveMatching(target, &sink_, "BYE ", "2 BYE");
  ASSERT_FALSE(bye.empty());
  ASSERT_TRUE(target->SendTo(sentBy, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", bye)));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPTransferFinalized")) << sink_.All();
}

// The subscription a received REFER makes lasts its seconds (shortened to
// one here) from the last NOTIFY of the new call's progress. The target
// rings (a NOTIFY of 180 with the subscription's one second), then answers
// only after the subscription ran out: no NOTIFY tells the transferor of
// the answer, and the page hears it as an ordinary call's.
TEST_F(SIPCallTest, TransfereeSubscriptionRunsOutBeforeTheTargetAnswers) {
  SIPSetReferSubscriptionSeconds(1);
  struct Restore {
    ~Restore() { SIPSetReferSubscriptionSeconds(60); }
  } restore;
  RawTransferor transferor;
  LoopbackSocket target, media;
  for (const char* name : {"VYNOnSIPTransferRinging", "VYNOnAcceptSIPInvite"}) sink_.Keep(name);
  SIPTransactionHolder call;
  std::string trying;
  ASSERT_NO_FATAL_FAILURE(CalledAndTransferred(&transferor, target.port(), media.port(), &call, &trying));
  LoopbackSocket& peer = transferor.socket;
  const int listener = transferor.listener;
  EXPECT_EQ("active;expires=1", HeaderLines(trying, "Subscription-State")[0]) << trying;

  // The target rings.
  const std::string invite = ReceiveMatching(&target, &sink_, "INVITE ", "1 INVITE");
  ASSERT_FALSE(invite.empty());
  const int sentBy = SentByPort(invite);
  ASSERT_TRUE(target.SendTo(sentBy, WithMandatoryHeaders("SIP/2.0 180 Ringing\r\nTo: " + HeaderLines(invite, "To")[0] +
                                                             ";tag=held1\r\nContent-Length: 0\r\n\r\n",
                                                         invite)));
  const std::string rings = AnsweredNotify(&peer, &sink_, listener);
  EXPECT_NE(std::string::npos, rings.find("\r\n\r\nSIP/2.0 180 Ringing")) << rings;
  EXPECT_EQ("VYNOnSIPTransferRinging 1; ", sink_.WithRoles({"VYNOnSIPTransferRinging"})) << sink_.All();
  EXPECT_EQ(1, SIPReferSubscriptionCount());
  // While it lasts the REFER received is its subscription's record, with
  // the call it came on.
  SIPTransactionHolder refer = sink_.RecordOf("VYNOnSIPTransferRinging"), subscription, of;
  ASSERT_TRUE(refer.IsSet());
  EXPECT_TRUE(SIPSubscriptionOfRecord(refer, &subscription, &of));
  EXPECT_EQ(refer.Get(), subscription.Get());
  EXPECT_EQ(call.Get(), of.Get());
  // The subscription runs out a second after that NOTIFY.
  for (ULONGLONG end = GetTickCount64() + 10000; SIPReferSubscriptionCount() != 0 && GetTickCount64() < end;) {
    WaitForEvent(&sink_, "never", 1, 20);
  }
  ASSERT_EQ(0, SIPReferSubscriptionCount());
  subscription.Release();
  of.Release();
  EXPECT_FALSE(SIPSubscriptionOfRecord(refer, &subscription, &of));
  refer.Release();
  subscription.Release();
  of.Release();

  // The target answers now: ACKed, heard as an ordinary call's answer.
  ASSERT_TRUE(target.SendTo(sentBy, PeerAnswerWithSDP(invite, target.port(), PeerOffer(media.port(), 1, "sendrecv"))));
  EXPECT_FALSE(ReceiveMatching(&target, &sink_, "ACK ", "1 ACK").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  EXPECT_EQ("VYNOnAcceptSIPInvite 1; ", sink_.WithRoles({"VYNOnAcceptSIPInvite"})) << sink_.All();
  EXPECT_EQ(0, sink_.Count("VYNOnAcceptSIPTransfer")) << sink_.All();
  // The transferor hangs up: what reaches it before the 200 to its BYE
  // holds no NOTIFY (one of the answer would have gone out before).
  EXPECT_EQ(0, NotifiesBeforeTheByeIsAnswered(&transferor));
  // This side hangs up the call to the target (a call placed for a
  // transfer ends as the transfer's).
  SIPTransactionHolder placed = sink_.RecordOf("VYNOnAcceptSIPInvite");
  ASSERT_NO_FATAL_FAILURE(HangUpTransferCall(&target, sentBy, placed));
  EXPECT_EQ(1, sink_.Count("VYNOnSIPInviteFinalized")) << "the transferor's call; " << sink_.All();
  placed.Release();
  sink_.Clear();
}

// The target answers the call placed for a REFER (its INVITE carries the
// REFER's Referred-By): the NOTIFY of its 200
// has gone to the transferor by the time the page hears the answer
// ("VYNOnAcceptSIPTransfer"), so a page that hangs up the transferor's call
// from that event has told it first.
TEST_F(SIPCallTest, TransferorIsToldOfTheAnswerBeforeThePageHearsIt) {
  RawTransferor transferor;
  LoopbackSocket target, media;
  SIPTransactionHolder call;
  std::string trying;
  ASSERT_NO_FATAL_FAILURE(CalledAndTransferred(&transferor, target.port(), media.port(), &call, &trying));
  LoopbackSocket& peer = transferor.socket;
  const int listener = transferor.listener;
  std::string beforeTheEvent;
  sink_.RunIn("VYNOnAcceptSIPTransfer", [&] { beforeTheEvent = peer.Receive(1000); });
  sink_.Keep("VYNOnAcceptSIPTransfer");
  const std::string invite = ReceiveMatching(&target, &sink_, "INVITE ", "1 INVITE");
  ASSERT_FALSE(invite.empty());
  // The new call names who asked for it, as the REFER did.
  ASSERT_EQ(1u, HeaderLines(invite, "Referred-By").size()) << invite;
  EXPECT_EQ("<sip:alice@127.0.0.1>;cid=c1", HeaderLines(invite, "Referred-By")[0]) << invite;
  const int sentBy = SentByPort(invite);
  ASSERT_TRUE(target.SendTo(sentBy, PeerAnswerWithSDP(invite, target.port(), PeerOffer(media.port(), 1, "sendrecv"))));
  EXPECT_FALSE(ReceiveMatching(&target, &sink_, "ACK ", "1 ACK").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPTransfer")) << sink_.All();
  // Heard on the call placed for the transfer, posted to the page.
  EXPECT_EQ("VYNOnAcceptSIPTransfer 1; ", sink_.WithRoles({"VYNOnAcceptSIPTransfer"}));
  EXPECT_EQ(kSIPEventPosted, sink_.FlagsOf("VYNOnAcceptSIPTransfer"));
  EXPECT_EQ(0u, beforeTheEvent.find("NOTIFY ")) << beforeTheEvent;
  EXPECT_NE(std::string::npos, beforeTheEvent.find("\r\n\r\nSIP/2.0 200 OK")) << beforeTheEvent;
  EXPECT_EQ(0u, HeaderLines(beforeTheEvent, "Subscription-State")[0].find("terminated")) << beforeTheEvent;
  if (!beforeTheEvent.empty()) {
    peer.SendTo(listener, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", beforeTheEvent));
  }
  // The page hangs up both calls; each BYE is answered.
  auto byeAnswered = [&](LoopbackSocket* socket, int to) {
    for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end;) {
      std::string message = socket->Receive(20);
      if (message.compare(0, 4, "BYE ") == 0) {
        return socket->SendTo(to, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", message));
      }
      WaitForEvent(&sink_, "never", 1, 1);
    }
    return false;
  };
  SIPTransactionHolder placed = sink_.RecordOf("VYNOnAcceptSIPTransfer");
  ASSERT_EQ(1, SIPHangUp(call));
  EXPECT_TRUE(byeAnswered(&peer, listener));
  ASSERT_EQ(1, SIPHangUp(placed));
  EXPECT_TRUE(byeAnswered(&target, sentBy));
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPTransferFinalized")) << sink_.All();
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  placed.Release();
  sink_.Clear();
}

// An answer SDP whose only payload is no codec of this side.
std::string SDPWithoutACommonCodec(int mediaPort) {
  return "v=0\r\no=peer 7 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio " +
         std::to_string(mediaPort) + " RTP/AVP 98\r\na=rtpmap:98 no-such-codec/8000\r\na=sendrecv\r\n";
}

// The transferor hears 488 as the transfer's final status, in a NOTIFY
// (answered here) that ends its subscription, and the page hears the 488.
void ExpectNotifiedAsRefused(LoopbackSocket* transferor, int listener, RecordingSink* sink) {
  const std::string refused = AnsweredNotify(transferor, sink, listener);
  EXPECT_EQ("SIP/2.0 488 Not Acceptable Here\r\n\r\n", BodyOf(refused)) << refused;
  ASSERT_EQ(1u, HeaderLines(refused, "Subscription-State").size()) << refused;
  EXPECT_EQ(0u, HeaderLines(refused, "Subscription-State")[0].find("terminated")) << refused;
  ASSERT_TRUE(WaitForEvent(sink, "error 488")) << sink->All();
}

// The target answers the call placed for a REFER with an SDP of no codec
// of this side: the 200 is ACKed and the page hears 488 only (no accept);
// the transferor hears that 488 as the final status, in a NOTIFY that ends
// the subscription.
TEST_F(SIPCallTest, TransferTargetAnswerWithoutACommonCodecIsNotifiedAsRefused) {
  RawTransferor transferor;
  LoopbackSocket target, media;
  SIPTransactionHolder call;
  std::string trying;
  for (const char* name : {"VYNOnSIPTransfer", "VYNOnAcceptSIPTransfer", "VYNOnAcceptSIPInvite"}) sink_.Keep(name);
  ASSERT_NO_FATAL_FAILURE(CalledAndTransferred(&transferor, target.port(), media.port(), &call, &trying));
  const std::string invite = ReceiveMatching(&target, &sink_, "INVITE ", "1 INVITE");
  ASSERT_FALSE(invite.empty());
  const int sentBy = SentByPort(invite);
  const std::string unknown = SDPWithoutACommonCodec(media.port());
  ASSERT_TRUE(target.SendTo(sentBy, PeerAnswerWithSDP(invite, target.port(), unknown)));
  EXPECT_FALSE(ReceiveMatching(&target, &sink_, "ACK ", "1 ACK").empty());
  ASSERT_NO_FATAL_FAILURE(ExpectNotifiedAsRefused(&transferor.socket, transferor.listener, &sink_));
  EXPECT_EQ(0, sink_.Count("VYNOnAcceptSIPTransfer")) << sink_.All();
  EXPECT_EQ(0, sink_.Count("VYNOnAcceptSIPInvite")) << sink_.All();
  EXPECT_EQ(0, SIPReferSubscriptionCount());
  // Nothing more reaches the transferor before the 200 to its BYE.
  EXPECT_EQ(0, NotifiesBeforeTheByeIsAnswered(&transferor));
  // The page hangs up the call to the target.
  SIPTransactionHolder placed = sink_.RecordOf("VYNOnSIPTransfer");
  ASSERT_TRUE(placed.IsSet()) << sink_.All();
  ASSERT_NO_FATAL_FAILURE(HangUpTransferCall(&target, sentBy, placed));
  placed.Release();
  sink_.Clear();
}

// The target of the call placed for a REFER sends a 183 whose SDP has no
// codec of this side: the page hears 488 (the call goes on, no early
// media), and the transferor hears that 488 as the final status, in a
// NOTIFY that ends the subscription; nothing more reaches it when the call
// is then given up.
TEST_F(SIPCallTest, TransferTargetProvisionalWithoutACommonCodecIsNotifiedAsRefused) {
  RawTransferor transferor;
  LoopbackSocket target, media;
  SIPTransactionHolder call;
  std::string trying;
  for (const char* name : {"VYNOnSIPTransfer", "VYNOnSIPTransferRinging"}) sink_.Keep(name);
  ASSERT_NO_FATAL_FAILURE(CalledAndTransferred(&transferor, target.port(), media.port(), &call, &trying));
  const std::string invite = ReceiveMatching(&target, &sink_, "INVITE ", "1 INVITE");
  ASSERT_FALSE(invite.empty());
  const int sentBy = SentByPort(invite);
  const std::string unknown = SDPWithoutACommonCodec(media.port());
  std::string progress = PeerAnswerWithSDP(invite, target.port(), unknown);
  progress.replace(0, progress.find("\r\n"), "SIP/2.0 183 Session Progress");
  ASSERT_TRUE(target.SendTo(sentBy, progress));
  ASSERT_NO_FATAL_FAILURE(ExpectNotifiedAsRefused(&transferor.socket, transferor.listener, &sink_));
  EXPECT_EQ(0, SIPReferSubscriptionCount());
  // The call goes on until the page gives it up: CANCEL, 487, ACK.
  SIPTransactionHolder placed = sink_.RecordOf("VYNOnSIPTransfer");
  ASSERT_TRUE(placed.IsSet()) << sink_.All();
  EXPECT_TRUE(SIPIsTransactionOpen(placed));
  ASSERT_EQ(1, SIPCancelCall(placed));
  const std::string cancel = ReceiveMatching(&target, &sink_, "CANCEL ", "1 CANCEL");
  ASSERT_FALSE(cancel.empty());
  ASSERT_TRUE(target.SendTo(sentBy, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", cancel)));
  ASSERT_TRUE(target.SendTo(sentBy, WithMandatoryHeaders("SIP/2.0 487 Request Terminated\r\nTo: " +
                                                             HeaderLines(invite, "To")[0] +
                                                             ";tag=held1\r\nContent-Length: 0\r\n\r\n",
                                                         invite)));
  EXPECT_FALSE(ReceiveMatching(&target, &sink_, "ACK ", "1 ACK").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPTransferCancelled")) << sink_.All();
  EXPECT_EQ(0, NotifiesBeforeTheByeIsAnswered(&transferor));
  placed.Release();
  sink_.Clear();
}

void SIPCallTest::PlacedAndAnswered(LoopbackSocket* peer, LoopbackSocket* media, SIPTransactionHolder* call,
                                    int* listener) {
  peerPort_ = peer->port();
  *call = SIPPlaceCall(account_, PeerURI().c_str());
  ASSERT_TRUE(call->IsSet());
  const std::string invite = ReceiveMatching(peer, &sink_, "INVITE ", "1 INVITE");
  ASSERT_FALSE(invite.empty());
  *listener = SentByPort(invite);
  ASSERT_TRUE(peer->SendTo(*listener, PeerAnswerWithSDP(invite, peer->port(), PeerOffer(media->port(), 1, "sendrecv"))));
  ASSERT_FALSE(ReceiveMatching(peer, &sink_, "ACK ", "1 ACK").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
}

void SIPCallTest::PlacedAndTransferred(LoopbackSocket* peer, LoopbackSocket* media, SIPTransactionHolder* call,
                                       int* listener, std::string* refer, const std::string& accepted) {
  ASSERT_NO_FATAL_FAILURE(PlacedAndAnswered(peer, media, call, listener));
  ASSERT_EQ(1, SIPTransferCall(*call, "sip:carol@127.0.0.1:5999"));
  *refer = ReceiveMatching(peer, &sink_, "REFER ", "2 REFER");
  ASSERT_FALSE(refer->empty());
  ASSERT_TRUE(peer->SendTo(*listener, WithMandatoryHeaders("SIP/2.0 202 Accepted\r\n" + accepted +
                                                                "Content-Length: 0\r\n\r\n",
                                                            *refer)));
}

void SIPCallTest::HangUpOnRawPeer(LoopbackSocket* peer, int listener, const SIPTransactionHolder& call,
                                  const char* cseq) {
  ASSERT_EQ(1, SIPHangUp(call));
  const std::string bye = ReceiveMatching(peer, &sink_, "BYE ", cseq);
  ASSERT_FALSE(bye.empty());
  ASSERT_TRUE(peer->SendTo(listener, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", bye)));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
}

// The peer's NOTIFY of the "refer" event in the dialog of this side's REFER,
// with the subscription's state and the sipfrag.
std::string PeerReferNotify(const std::string& refer, int listener, int peerPort, int cseq, const char* state,
                            const std::string& sipfrag, const std::string& event = "refer") {
  return "NOTIFY sip:alice@127.0.0.1:" + std::to_string(listener) + " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" +
         std::to_string(peerPort) + ";branch=z9hG4bK-refer-notify-" + std::to_string(cseq) + "\r\nFrom: " +
         HeaderLines(refer, "To")[0] + "\r\nTo: " + HeaderLines(refer, "From")[0] + "\r\nCall-ID: " +
         HeaderLines(refer, "Call-ID")[0] + "\r\nCSeq: " + std::to_string(cseq) +
         " NOTIFY\r\nContact: <sip:service@127.0.0.1:" + std::to_string(peerPort) +
         ">\r\nMax-Forwards: 70\r\nEvent: " + event + "\r\nSubscription-State: " + state +
         "\r\nContent-Type: message/sipfrag;version=2.0\r\nContent-Length: " + std::to_string(sipfrag.size()) +
         "\r\n\r\n" + sipfrag;
}

// The subscription of this side's REFER lasts its seconds (shortened to one
// here) when neither the 202 nor a NOTIFY gives it another expiry: once it
// ran out, the transfer ends Expired (the page hears it with the call), a
// NOTIFY of the dialog is of no subscription (the page has it as
// "VYNOnSIPNotify", the transfer is not accepted) and the call may be
// transferred again.
TEST_F(SIPCallTest, TransferorSubscriptionRunsOutWithoutANotifyThatEndsIt) {
  SIPSetReferSubscriptionSeconds(1);
  struct Restore {
    ~Restore() { SIPSetReferSubscriptionSeconds(60); }
  } restore;
  LoopbackSocket peer, media;
  SIPTransactionHolder call;
  int listener = 0;
  std::string refer;
  sink_.Keep("VYNOnSIPTransferExpired");
  ASSERT_NO_FATAL_FAILURE(PlacedAndTransferred(&peer, &media, &call, &listener, &refer));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPTransferExpired", 1, 10000)) << sink_.All();
  EXPECT_EQ(0, SIPReferSubscriptionCount());
  EXPECT_EQ("VYNOnSIPTransferExpired 2; ", sink_.WithRoles({"VYNOnSIPTransferExpired"}));
  EXPECT_EQ(kSIPKindReferClient, sink_.RecordOf("VYNOnSIPTransferExpired")->kind);
  EXPECT_EQ(call.Get(), sink_.OtherOf("VYNOnSIPTransferExpired").Get());
  sink_.Keep("VYNOnSIPNotify");
  ASSERT_TRUE(peer.SendTo(listener, PeerReferNotify(refer, listener, peer.port(), 1, "active;expires=60",
                                                    "SIP/2.0 200 OK\r\n")));
  EXPECT_FALSE(ReceiveMatching(&peer, &sink_, "SIP/2.0 200 ", "1 NOTIFY").empty());
  EXPECT_EQ("VYNOnSIPNotify 1; ", sink_.WithRoles({"VYNOnSIPNotify"})) << sink_.All();
  EXPECT_EQ(0, sink_.Count("VYNOnAcceptSIPTransfer")) << sink_.All();
  // Transferred again: the peer declines this one.
  ASSERT_EQ(1, SIPTransferCall(call, "sip:dave@127.0.0.1:5999"));
  const std::string again = ReceiveMatching(&peer, &sink_, "REFER ", "3 REFER");
  ASSERT_FALSE(again.empty());
  sink_.Keep("VYNOnSIPTransferRefused");
  ASSERT_TRUE(peer.SendTo(listener, WithMandatoryHeaders("SIP/2.0 603 Decline\r\nContent-Length: 0\r\n\r\n", again)));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPTransferRefused")) << sink_.All();
  EXPECT_EQ(call.Get(), sink_.OtherOf("VYNOnSIPTransferRefused").Get());
  EXPECT_EQ(603, sink_.RecordOf("VYNOnSIPTransferRefused")->lastError);
  ASSERT_NO_FATAL_FAILURE(HangUpOnRawPeer(&peer, listener, call, "4 BYE"));
  sink_.Clear();
}

// A NOTIFY whose Subscription-State is terminated ends the transfer's
// subscription whatever its sipfrag says: after one of 100 Trying the
// transfer ends Finalized (the page hears it with the call), and the final
// 200 that follows in the dialog is of no subscription here (the page has
// it as "VYNOnSIPNotify") and the transfer is not accepted.
TEST_F(SIPCallTest, TerminatedNotifyWithAProvisionalSipfragEndsTheTransfersSubscription) {
  LoopbackSocket peer, media;
  SIPTransactionHolder call;
  int listener = 0;
  std::string refer;
  ASSERT_NO_FATAL_FAILURE(PlacedAndTransferred(&peer, &media, &call, &listener, &refer));
  auto notify = [&](int cseq, const char* state, const std::string& sipfrag) {
    return PeerReferNotify(refer, listener, peer.port(), cseq, state, sipfrag);
  };
  for (const char* name : {"VYNOnSIPNotify", "VYNOnAcceptSIPTransfer", "VYNOnSIPTransferFinalized"}) sink_.Keep(name);
  ASSERT_TRUE(peer.SendTo(listener, notify(1, "terminated;reason=noresource", "SIP/2.0 100 Trying\r\n")));
  EXPECT_FALSE(ReceiveMatching(&peer, &sink_, "SIP/2.0 200 ", "1 NOTIFY").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPTransferFinalized")) << sink_.All();
  EXPECT_EQ("VYNOnSIPTransferFinalized 2; ", sink_.WithRoles({"VYNOnSIPTransferFinalized"}));
  EXPECT_EQ(call.Get(), sink_.OtherOf("VYNOnSIPTransferFinalized").Get());
  EXPECT_EQ(0, sink_.Count("VYNOnSIPNotify")) << sink_.All();
  ASSERT_TRUE(peer.SendTo(listener, notify(2, "active;expires=60", "SIP/2.0 200 OK\r\n")));
  EXPECT_FALSE(ReceiveMatching(&peer, &sink_, "SIP/2.0 200 ", "2 NOTIFY").empty());
  EXPECT_EQ("VYNOnSIPNotify 1; ", sink_.WithRoles({"VYNOnSIPNotify"})) << sink_.All();
  EXPECT_EQ(0, sink_.Count("VYNOnAcceptSIPTransfer")) << sink_.All();
  EXPECT_TRUE(SIPIsCallEstablished(call));
  ASSERT_NO_FATAL_FAILURE(HangUpOnRawPeer(&peer, listener, call, "3 BYE"));
  sink_.Clear();
}

// A 2xx to this side's REFER that grants the transfer's subscription no
// time (an expiry of 0, or terminated) ends it at once, Finalized (the page
// hears it with the call): the NOTIFY of the dialog that follows is of no
// subscription here (the page has it as "VYNOnSIPNotify", the transfer is
// not accepted).
TEST_F(SIPCallTest, ReferAnswerThatGrantsNoTimeEndsTheTransfersSubscription) {
  for (const char* granted : {"Expires: 0\r\n", "Subscription-State: terminated;reason=noresource\r\n"}) {
    SCOPED_TRACE(granted);
    LoopbackSocket peer, media;
    SIPTransactionHolder call;
    int listener = 0;
    std::string refer;
    for (const char* name : {"VYNOnSIPNotify", "VYNOnAcceptSIPTransfer", "VYNOnSIPTransferFinalized"}) {
      sink_.Keep(name);
    }
    ASSERT_NO_FATAL_FAILURE(PlacedAndTransferred(&peer, &media, &call, &listener, &refer, granted));
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPTransferFinalized")) << sink_.All();
    EXPECT_EQ(call.Get(), sink_.OtherOf("VYNOnSIPTransferFinalized").Get());
    ASSERT_TRUE(peer.SendTo(listener, PeerReferNotify(refer, listener, peer.port(), 1, "terminated;reason=noresource",
                                                      "SIP/2.0 200 OK\r\n")));
    EXPECT_FALSE(ReceiveMatching(&peer, &sink_, "SIP/2.0 200 ", "1 NOTIFY").empty());
    EXPECT_EQ("VYNOnSIPNotify 1; ", sink_.WithRoles({"VYNOnSIPNotify"})) << sink_.All();
    EXPECT_EQ(0, sink_.Count("VYNOnAcceptSIPTransfer")) << sink_.All();
    EXPECT_EQ(0, SIPReferSubscriptionCount());
    ASSERT_NO_FATAL_FAILURE(HangUpOnRawPeer(&peer, listener, call, "3 BYE"));
    sink_.Clear();
  }
}

// Attended transfer to a call whose Call-ID (the caller's) holds
// characters a URI header may not carry raw: the REFER's Refer-To carries
// the Replaces with every character outside the URI's unreserved ones as
// %XX, "%" itself too, so that the header ends at its own ">" and the
// transferee reads back the very Call-ID (a raw "%41" would read as "A").
TEST_F(SIPCallTest, AttendedTransferEscapesTheReplacedCallsIdWhole) {
  RawTransferor caller;
  caller.callID = "odd%41<x>@127.0.0.1";
  LoopbackSocket media, peer;
  SIPTransactionHolder incoming, placed;
  int listener = 0;
  ASSERT_NO_FATAL_FAILURE(CalledBy(&caller, media.port(), &incoming));
  ASSERT_NO_FATAL_FAILURE(PlacedAndAnswered(&peer, &media, &placed, &listener));
  ASSERT_EQ(1, SIPTransferCallTo(placed, incoming));
  const std::string refer = ReceiveMatching(&peer, &sink_, "REFER ", "2 REFER");
  ASSERT_FALSE(refer.empty());
  const std::vector<std::string> referTo = HeaderLines(refer, "Refer-To");
  ASSERT_EQ(1u, referTo.size()) << refer;
  EXPECT_EQ(0u, referTo[0].find("<sip:alice@127.0.0.1?Replaces=odd%2541%3Cx%3E%40127.0.0.1%3Bto-tag%3Dx1%3Bfrom-tag%3D"))
      << referTo[0];
  EXPECT_EQ(referTo[0].size() - 1, referTo[0].find('>')) << referTo[0];
  ASSERT_TRUE(peer.SendTo(listener, WithMandatoryHeaders("SIP/2.0 603 Decline\r\nContent-Length: 0\r\n\r\n", refer)));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPTransferRefused")) << sink_.All();
  ASSERT_NO_FATAL_FAILURE(HangUpOnRawPeer(&peer, listener, placed, "3 BYE"));
  EXPECT_EQ(0, NotifiesBeforeTheByeIsAnswered(&caller));
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized", 2)) << sink_.All();
  sink_.Clear();
}

// The NOTIFYs of this side's transfer, as their Event, state and sipfrag
// say: the subscription's state decides whether it ends (terminated, or an
// expiry of 0, whatever the answer: 489 for another event, 406 for a body
// without a status line), the sipfrag's final status tells the outcome
// once (a failed one sets the REFER's last error only: no error event), an
// end without a final status is heard as Finalized, and a NOTIFY whose
// Event id is not the REFER's CSeq number is of no subscription here. Each
// case ends with what the page heard, in order.
TEST_F(SIPCallTest, ReferNotifiesEndTheSubscriptionAsTheirStateSays) {
  struct Notify {
    const char* event;
    const char* state;
    const char* sipfrag;
    const char* answer;
  };
  const Notify kProbe = {"refer", "terminated;reason=noresource", "SIP/2.0 200 OK\r\n", "SIP/2.0 200 "};
  const struct {
    const char* name;
    std::vector<Notify> notifies;
    const char* heard;
    int lastError;
  } cases[] = {
      {"a failure the subscription outlives",
       {{"refer", "active;expires=60", "SIP/2.0 486 Busy Here\r\n", "SIP/2.0 200 "},
        {"refer", "terminated;reason=noresource", "SIP/2.0 486 Busy Here\r\n", "SIP/2.0 200 "}},
       "VYNOnSIPTransferRefused 2; ",
       486},
      {"an accept the subscription outlives",
       {{"refer", "active;expires=60", "SIP/2.0 200 OK\r\n", "SIP/2.0 200 "}, kProbe},
       "VYNOnAcceptSIPTransfer 2; ",
       0},
      {"terminated, of another event",
       {{"dialog", "terminated;reason=noresource", "SIP/2.0 200 OK\r\n", "SIP/2.0 489 "}, kProbe},
       "VYNOnSIPTransferFinalized 2; VYNOnSIPNotify 1; ",
       0},
      {"terminated, without a status line",
       {{"refer", "terminated;reason=noresource", "no status line\r\n", "SIP/2.0 406 "}, kProbe},
       "VYNOnSIPTransferFinalized 2; VYNOnSIPNotify 1; ",
       0},
      {"active with an expiry of 0",
       {{"refer", "active;expires=0", "SIP/2.0 100 Trying\r\n", "SIP/2.0 200 "}, kProbe},
       "VYNOnSIPTransferFinalized 2; VYNOnSIPNotify 1; ",
       0},
      // The Expires header gives the expiry when the state names none, and
      // only then.
      {"active with an Expires header of 0",
       {{"refer", "active\r\nExpires: 0", "SIP/2.0 100 Trying\r\n", "SIP/2.0 200 "}, kProbe},
       "VYNOnSIPTransferFinalized 2; VYNOnSIPNotify 1; ",
       0},
      {"an Expires header of 0 beside the state's expiry",
       {{"refer", "active;expires=60\r\nExpires: 0", "SIP/2.0 100 Trying\r\n", "SIP/2.0 200 "}, kProbe},
       "VYNOnAcceptSIPTransfer 2; ",
       0},
      {"of another id, then of the REFER's",
       {{"refer;id=99", "terminated;reason=noresource", "SIP/2.0 200 OK\r\n", "SIP/2.0 200 "},
        {"refer;id=2", "terminated;reason=noresource", "SIP/2.0 603 Decline\r\n", "SIP/2.0 200 "}},
       "VYNOnSIPNotify 1; VYNOnSIPTransferRefused 2; ",
       603},
  };
  const std::vector<std::string> names = {"VYNOnSIPTransferRinging", "VYNOnAcceptSIPTransfer",
                                          "VYNOnSIPTransferFinalized", "VYNOnSIPTransferRefused",
                                          "VYNOnSIPTransferExpired", "VYNOnSIPNotify"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackSocket peer, media;
    SIPTransactionHolder call;
    int listener = 0;
    std::string refer;
    for (const std::string& name : names) sink_.Keep(name);
    ASSERT_NO_FATAL_FAILURE(PlacedAndTransferred(&peer, &media, &call, &listener, &refer));
    int cseq = 0;
    for (const Notify& n : c.notifies) {
      ++cseq;
      ASSERT_TRUE(peer.SendTo(listener, PeerReferNotify(refer, listener, peer.port(), cseq, n.state, n.sipfrag, n.event)));
      const std::string answer = ReceiveMatching(&peer, &sink_, "SIP/2.0 ", std::to_string(cseq) + " NOTIFY");
      EXPECT_EQ(0u, answer.find(n.answer)) << n.event << " " << n.state << "\n" << answer;
    }
    // The listener has handled the NOTIFYs once the BYE that follows them
    // is answered.
    ASSERT_NO_FATAL_FAILURE(HangUpOnRawPeer(&peer, listener, call, "3 BYE"));
    EXPECT_EQ(c.heard, sink_.WithRoles(names)) << sink_.All();
    for (const char* end : {"VYNOnSIPTransferFinalized", "VYNOnSIPTransferRefused"}) {
      if (sink_.Count(end) == 0) continue;
      EXPECT_EQ(call.Get(), sink_.OtherOf(end).Get()) << end;
      EXPECT_EQ(c.lastError, sink_.RecordOf(end)->lastError) << end;
    }
    EXPECT_EQ(0, sink_.CountStarting("error")) << sink_.All();
    EXPECT_EQ(0, SIPReferSubscriptionCount());
    sink_.Clear();
  }
}

// A call is transferred twice while the first transfer still runs: each
// REFER has a subscription of its own, and the NOTIFYs reach the transfer
// their Event id names (the CSeq number of its REFER).
TEST_F(SIPCallTest, SeveralTransfersOfOneCallEachHaveTheirSubscription) {
  LoopbackSocket peer, media;
  SIPTransactionHolder call;
  int listener = 0;
  ASSERT_NO_FATAL_FAILURE(PlacedAndAnswered(&peer, &media, &call, &listener));
  for (const char* name : {"VYNOnAcceptSIPTransfer", "VYNOnSIPTransferRefused"}) sink_.Keep(name);
  SIPTransactionHolder first, second;
  ASSERT_EQ(1, SIPTransferCall(call, "sip:carol@127.0.0.1:5999", &first));
  const std::string toCarol = ReceiveMatching(&peer, &sink_, "REFER ", "2 REFER");
  ASSERT_EQ(1, SIPTransferCall(call, "sip:dave@127.0.0.1:5999", &second));
  const std::string toDave = ReceiveMatching(&peer, &sink_, "REFER ", "3 REFER");
  ASSERT_FALSE(toCarol.empty());
  ASSERT_FALSE(toDave.empty());
  EXPECT_EQ("<sip:dave@127.0.0.1:5999>", HeaderLines(toDave, "Refer-To")[0]);
  for (const std::string* refer : {&toCarol, &toDave}) {
    ASSERT_TRUE(peer.SendTo(listener, WithMandatoryHeaders("SIP/2.0 202 Accepted\r\nContent-Length: 0\r\n\r\n", *refer)));
  }
  EXPECT_EQ(2, SIPReferSubscriptionCount());
  ASSERT_TRUE(peer.SendTo(listener, PeerReferNotify(toCarol, listener, peer.port(), 1, "terminated;reason=noresource",
                                                    "SIP/2.0 200 OK\r\n", "refer;id=3")));
  EXPECT_FALSE(ReceiveMatching(&peer, &sink_, "SIP/2.0 200 ", "1 NOTIFY").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPTransfer")) << sink_.All();
  EXPECT_EQ(second.Get(), sink_.RecordOf("VYNOnAcceptSIPTransfer").Get());
  ASSERT_TRUE(peer.SendTo(listener, PeerReferNotify(toCarol, listener, peer.port(), 2, "terminated;reason=noresource",
                                                    "SIP/2.0 486 Busy Here\r\n", "refer;id=2")));
  EXPECT_FALSE(ReceiveMatching(&peer, &sink_, "SIP/2.0 200 ", "2 NOTIFY").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPTransferRefused")) << sink_.All();
  EXPECT_EQ(first.Get(), sink_.RecordOf("VYNOnSIPTransferRefused").Get());
  EXPECT_EQ(486, first->lastError);
  ASSERT_NO_FATAL_FAILURE(HangUpOnRawPeer(&peer, listener, call, "4 BYE"));
  EXPECT_EQ(0, SIPReferSubscriptionCount());
  first.Release();
  second.Release();
  sink_.Clear();
}

// The peer challenges this side's REFER (407): it goes out again with the
// next CSeq number, which names the subscription's NOTIFYs (Event
// refer;id=3): they reach the transfer, not the page.
TEST_F(SIPCallTest, ChallengedReferIsNotifiedUnderTheCSeqItWasSentAgainWith) {
  LoopbackSocket peer, media;
  SIPTransactionHolder call;
  int listener = 0;
  ASSERT_NO_FATAL_FAILURE(PlacedAndAnswered(&peer, &media, &call, &listener));
  const std::vector<std::string> names = {"VYNOnAcceptSIPTransfer", "VYNOnSIPNotify", "VYNOnSIPTransferExpired",
                                          "VYNOnSIPTransferFinalized", "VYNOnSIPTransferRefused"};
  for (const std::string& name : names) sink_.Keep(name);
  ASSERT_EQ(1, SIPTransferCall(call, "sip:carol@127.0.0.1:5999"));
  const std::string first = ReceiveMatching(&peer, &sink_, "REFER ", "2 REFER");
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(peer.SendTo(listener, WithMandatoryHeaders("SIP/2.0 407 Proxy Authentication Required\r\n"
                                                         "Proxy-Authenticate: Digest realm=\"127.0.0.1\", "
                                                         "nonce=\"refer-nonce\", algorithm=MD5\r\n"
                                                         "Content-Length: 0\r\n\r\n",
                                                         first)));
  const std::string again = ReceiveMatching(&peer, &sink_, "REFER ", "3 REFER");
  ASSERT_FALSE(again.empty()) << sink_.All();
  EXPECT_FALSE(HeaderLines(again, "Proxy-Authorization").empty()) << again;
  ASSERT_TRUE(peer.SendTo(listener, WithMandatoryHeaders("SIP/2.0 202 Accepted\r\nContent-Length: 0\r\n\r\n", again)));
  ASSERT_TRUE(peer.SendTo(listener, PeerReferNotify(again, listener, peer.port(), 1, "terminated;reason=noresource",
                                                    "SIP/2.0 200 OK\r\n", "refer;id=3")));
  EXPECT_FALSE(ReceiveMatching(&peer, &sink_, "SIP/2.0 200 ", "1 NOTIFY").empty());
  ASSERT_NO_FATAL_FAILURE(HangUpOnRawPeer(&peer, listener, call, "4 BYE"));
  EXPECT_EQ("VYNOnAcceptSIPTransfer 2; ", sink_.WithRoles(names)) << sink_.All();
  EXPECT_EQ(0, SIPReferSubscriptionCount());
  sink_.Clear();
}

// The peer gives the transfer's subscription more seconds than a timer
// holds (in its 202 and its NOTIFY): the subscription lasts, as the longest
// one does. It neither runs out nor is refreshed at once: the final NOTIFY
// still tells the outcome.
TEST_F(SIPCallTest, TransferSubscriptionOfAnExpiryBeyondATimersReachLasts) {
  LoopbackSocket peer, media;
  SIPTransactionHolder call;
  int listener = 0;
  std::string refer;
  const std::vector<std::string> names = {"VYNOnAcceptSIPTransfer", "VYNOnSIPNotify", "VYNOnSIPTransferExpired",
                                          "VYNOnSIPTransferFinalized"};
  for (const std::string& name : names) sink_.Keep(name);
  ASSERT_NO_FATAL_FAILURE(PlacedAndTransferred(&peer, &media, &call, &listener, &refer, "Expires: 3000000\r\n"));
  ASSERT_TRUE(peer.SendTo(listener, PeerReferNotify(refer, listener, peer.port(), 1, "active;expires=2147484",
                                                    "SIP/2.0 100 Trying\r\n")));
  EXPECT_FALSE(ReceiveMatching(&peer, &sink_, "SIP/2.0 200 ", "1 NOTIFY").empty());
  EXPECT_EQ(1, SIPReferSubscriptionCount());
  ASSERT_TRUE(peer.SendTo(listener, PeerReferNotify(refer, listener, peer.port(), 2, "terminated;reason=noresource",
                                                    "SIP/2.0 200 OK\r\n")));
  // Nothing but the NOTIFY's answer reaches the peer (no refresh SUBSCRIBE).
  const std::string answer = ReceiveMatching(&peer, &sink_, "", "2 NOTIFY");
  EXPECT_EQ(0u, answer.find("SIP/2.0 200 ")) << answer;
  ASSERT_NO_FATAL_FAILURE(HangUpOnRawPeer(&peer, listener, call, "3 BYE"));
  EXPECT_EQ("VYNOnAcceptSIPTransfer 2; ", sink_.WithRoles(names)) << sink_.All();
  EXPECT_EQ(0, SIPReferSubscriptionCount());
  sink_.Clear();
}

// The call ends while its transfers' subscriptions last: each transfer
// ends Finalized with it, heard once with the call; one whose outcome a
// NOTIFY told ends silently.
TEST_F(SIPCallTest, CallEndEndsItsTransfersSubscriptions) {
  LoopbackSocket peer, media;
  SIPTransactionHolder call;
  int listener = 0;
  ASSERT_NO_FATAL_FAILURE(PlacedAndAnswered(&peer, &media, &call, &listener));
  const std::vector<std::string> names = {"VYNOnAcceptSIPTransfer", "VYNOnSIPTransferFinalized",
                                          "VYNOnSIPTransferExpired", "VYNOnSIPNotify"};
  for (const std::string& name : names) sink_.Keep(name);
  SIPTransactionHolder told, open;
  ASSERT_EQ(1, SIPTransferCall(call, "sip:carol@127.0.0.1:5999", &told));
  const std::string toCarol = ReceiveMatching(&peer, &sink_, "REFER ", "2 REFER");
  ASSERT_EQ(1, SIPTransferCall(call, "sip:dave@127.0.0.1:5999", &open));
  const std::string toDave = ReceiveMatching(&peer, &sink_, "REFER ", "3 REFER");
  for (const std::string* refer : {&toCarol, &toDave}) {
    ASSERT_FALSE(refer->empty());
    ASSERT_TRUE(peer.SendTo(listener, WithMandatoryHeaders("SIP/2.0 202 Accepted\r\nContent-Length: 0\r\n\r\n", *refer)));
  }
  ASSERT_TRUE(peer.SendTo(listener, PeerReferNotify(toCarol, listener, peer.port(), 1, "active;expires=60",
                                                    "SIP/2.0 200 OK\r\n", "refer;id=2")));
  EXPECT_FALSE(ReceiveMatching(&peer, &sink_, "SIP/2.0 200 ", "1 NOTIFY").empty());
  EXPECT_EQ(2, SIPReferSubscriptionCount());
  ASSERT_NO_FATAL_FAILURE(HangUpOnRawPeer(&peer, listener, call, "4 BYE"));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPTransferFinalized")) << sink_.All();
  EXPECT_EQ("VYNOnAcceptSIPTransfer 2; VYNOnSIPTransferFinalized 2; ", sink_.WithRoles(names)) << sink_.All();
  EXPECT_EQ(open.Get(), sink_.RecordOf("VYNOnSIPTransferFinalized").Get());
  EXPECT_EQ(call.Get(), sink_.OtherOf("VYNOnSIPTransferFinalized").Get());
  EXPECT_EQ(0, SIPReferSubscriptionCount());
  told.Release();
  open.Release();
  sink_.Clear();
}

// A REFER with a call's Call-ID and the caller's From tag but no To tag is
// of no dialog here (this side's tag names its end of every dialog): 481,
// and neither a call to the target nor a NOTIFY follows.
TEST_F(SIPCallTest, ReferWithoutThisSidesTagIsOfNoDialog) {
  RawTransferor caller;
  LoopbackSocket media, target;
  SIPTransactionHolder call;
  ASSERT_NO_FATAL_FAILURE(CalledBy(&caller, media.port(), &call));
  RawTransferor untagged;
  untagged.listener = caller.listener;
  untagged.callID = caller.callID;
  const std::string refer = untagged.Request("REFER", 2, "Refer-To: <sip:carol@127.0.0.1:" +
                                                             std::to_string(target.port()) +
                                                             ">\r\nContent-Length: 0\r\n\r\n");
  // Sent from the caller's own socket, as its in-dialog requests are.
  const std::string viaPort = "127.0.0.1:" + std::to_string(untagged.socket.port());
  std::string fromCaller = refer;
  for (size_t at; (at = fromCaller.find(viaPort)) != std::string::npos;) {
    fromCaller.replace(at, viaPort.size(), "127.0.0.1:" + std::to_string(caller.socket.port()));
  }
  ASSERT_TRUE(caller.socket.SendTo(caller.listener, fromCaller));
  const std::string answer = ReceiveMatching(&caller.socket, &sink_, "SIP/2.0 ", "2 REFER");
  EXPECT_EQ(0u, answer.find("SIP/2.0 481 ")) << answer;
  EXPECT_EQ(0, NotifiesBeforeTheByeIsAnswered(&caller));
  EXPECT_EQ("", target.Receive(20)) << "no call goes to the REFER's target";
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  sink_.Clear();
}

// The call placed for a received REFER times out (its target never
// answers): the error ends the REFER's subscription, and the transferor
// hears the status in a final NOTIFY.
TEST_F(SIPCallTest, TransferCallsTimeOutIsNotifiedToTheTransferor) {
  account_->profile.baseTimeout = 2;  // an INVITE times out after 3 s, other requests after 1 s
  RawTransferor transferor;
  LoopbackSocket target, media;
  SIPTransactionHolder call;
  std::string trying;
  ASSERT_NO_FATAL_FAILURE(CalledAndTransferred(&transferor, target.port(), media.port(), &call, &trying));
  ASSERT_FALSE(ReceiveMatching(&target, &sink_, "INVITE ", "1 INVITE").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPTransferExpired", 1, 15000)) << sink_.All();
  EXPECT_EQ(1, sink_.Count("error 504")) << sink_.All();
  const std::string notify = AnsweredNotify(&transferor.socket, &sink_, transferor.listener);
  EXPECT_NE(std::string::npos, notify.find("\r\n\r\nSIP/2.0 504 ")) << notify;
  ASSERT_FALSE(HeaderLines(notify, "Subscription-State").empty()) << notify;
  EXPECT_EQ(0u, HeaderLines(notify, "Subscription-State")[0].find("terminated")) << notify;
  EXPECT_EQ(0, SIPReferSubscriptionCount());
  EXPECT_EQ(0, NotifiesBeforeTheByeIsAnswered(&transferor));
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  sink_.Clear();
}

}  // namespace
