// Calls with baresip, a real user agent, on loopback: this side calls it
// (it answers by itself) and it calls this side (dialled through its
// command interface), for each G.711 law. In every call a known sound
// played into this side must arrive in what baresip decoded, and baresip's
// own tone must arrive here. baresip's package has no G.729 module, so
// G.729 is carried only in the calls between two of our own accounts.
// A loopback socket plays the account's (silent) proxy.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/null_audio_device.h"
#include "media/sound_player.h"
#include "media/sound_test_util.h"
#include "media/voice_channel.h"
#include "media/voice_engine_impl.h"
#include "runtime/host_tool_test_util.h"
#include "sip/sip_baresip_test_util.h"
#include "sip/sip_call.h"
#include "sip/sip_connection.h"
#include "sip/sip_event_test_util.h"
#include "sip/sip_send.h"
#include "sip/sip_test_util.h"
#include "sip/sip_text.h"
#include "testing/peer_skip.h"

namespace {

// Least normalized correlation of the sound with the best-matching stretch
// of baresip's recording: G.711 keeps a speech-band sweep above 0.99 here;
// a sound that did not arrive, arrived in pieces or was garbled stays far
// below.
constexpr double kCorrelationFloor = 0.9;

struct BaresipCase {
  bool baresipCalls;     // false: this side calls baresip
  const char* codec;     // what baresip may use (its name)
  const char* expected;  // the codec this side's channel must run
};

std::string CaseName(const ::testing::TestParamInfo<BaresipCase>& info) {
  return std::string(info.param.baresipCalls ? "BaresipCalls" : "WeCall") + info.param.expected;
}

class SIPBaresipTest : public ::testing::TestWithParam<BaresipCase> {
 protected:
  void SetUp() override {
    if (!HostHasTool("baresip")) VYNCC_PEER_MISSING() << "baresip is not installed on this host";
    std::string why;
    ASSERT_TRUE(peer_.Start(GetParam().codec, &why)) << why;
    ASSERT_TRUE(environment_.Start(&sink_));
    SIPInstallNetworkSender();
    ASSERT_TRUE(StartDirectAccount(&proxy_, &account_)) << "no first REGISTER";
  }
  void TearDown() override {
    if (account_.IsSet()) SIPStopAccount(account_, 0);
    peer_.Stop();
  }

  static unsigned Received(const SIPTransactionHolder& call) {
    webrtc::voe::ChannelStats stats;
    return call->mediaChannel >= 0 && VoiceEngineHost::Process().Stats(call->mediaChannel, &stats)
               ? stats.rtpReceived
               : 0u;
  }

  BaresipPeer peer_;
  RecordingSink sink_;
  SIPTestEnvironment environment_;
  LoopbackSocket proxy_;
  SIPTransactionHolder account_;
};

TEST_P(SIPBaresipTest, ASoundPlayedIntoTheCallArrivesAtBaresip) {
  const BaresipCase& c = GetParam();
  // The known sound: a speech-band sweep (no two stretches alike), then
  // silence while baresip's jitter buffer hands over the last of it.
  std::string wav = host_tools::TempFilePath("baresip_sound") + ".wav";
  sound_test::Host("sox -n -r 8000 -b 16 -c 1 -e signed-integer " + sound_test::Quoted(wav) +
                   " synth 1 sine 300-3000 vol 0.5 pad 0 0.8");
  std::vector<int16_t> sound;
  int rate = 0;
  ASSERT_TRUE(webrtc::voe::ReadWavFile(wav.c_str(), &sound, &rate)) << "no host sox";
  ASSERT_EQ(8000, rate);
  std::vector<int16_t> sweep(sound.begin(), sound.begin() + 8000);

  SIPTransactionHolder call;
  if (c.baresipCalls) {
    std::string us = "sip:bob@127.0.0.1:" + std::to_string(account_->connection.listenerPort);
    ASSERT_TRUE(peer_.Command("dial", us));
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInvite", 1, 15000)) << sink_.All() << peer_.Events();
    SIPTransactionHolder ringing[4];
    ASSERT_EQ(1, SIPRingingCalls(ringing, 4));
    ASSERT_EQ(1, SIPAnswerCall(ringing[0]));
    call = ringing[0];
    // baresip's ACK of the 200 is taken.
    ASSERT_TRUE(PumpUntil([&] { return SIPGetTransactionState(call) == kSIPStateConfirmed; }, 15000))
        << sink_.All() << peer_.Events();
  } else {
    call = SIPPlaceCall(account_, peer_.URI().c_str());
    ASSERT_TRUE(call.IsSet());
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite", 1, 15000)) << sink_.All() << peer_.Events();
  }
  ASSERT_TRUE(peer_.WaitFor("CALL_ESTABLISHED")) << peer_.Events();
  EXPECT_STREQ(c.expected, call->channelCodec.plname);
  // Media both ways before the sound: baresip's tone arrives here, and
  // baresip hears this side.
  ASSERT_TRUE(PumpUntil([&] { return Received(call) >= 20; }, 15000)) << "baresip's tone did not arrive";
  ASSERT_TRUE(peer_.WaitFor("CALL_RTPESTAB")) << peer_.Events();

  SoundPlayRequest request;
  request.path = wav;
  request.call = call->playInto;
  request.gain = 1.0;
  SoundPlayerPointer player = SoundFilePlayerCreate(request);
  ASSERT_NE(nullptr, player);
  ASSERT_EQ(kSoundOk, player->Status());
  ASSERT_TRUE(PumpUntil([&] { return call->playInto->Position() > 0; }, 10000)) << "the sound did not start";
  ASSERT_TRUE(PumpUntil([&] { return !call->playInto->IsActive(); }, 15000)) << "the sound did not play out";

  if (c.baresipCalls) {
    ASSERT_TRUE(peer_.Command("hangup", ""));
  } else {
    ASSERT_EQ(1, SIPHangUp(call));
  }
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized", 1, 15000)) << sink_.All();
  EXPECT_TRUE(peer_.WaitFor("CALL_CLOSED")) << peer_.Events();
  EXPECT_FALSE(SIPIsCallEstablished(call));
  peer_.Stop();  // its recording is complete once it has ended

  std::vector<int16_t> heard;
  ASSERT_TRUE(peer_.Recording(&heard)) << peer_.Log();
  ASSERT_GT(heard.size(), sweep.size()) << "baresip decoded too little";
  EXPECT_GT(sound_test::BestCorrelation(sweep, heard), kCorrelationFloor);
  DeleteFileA(wav.c_str());
}

INSTANTIATE_TEST_SUITE_P(Calls, SIPBaresipTest,
                         ::testing::Values(BaresipCase{false, "pcmu", "PCMU"}, BaresipCase{false, "pcma", "PCMA"},
                                           BaresipCase{true, "pcmu", "PCMU"}, BaresipCase{true, "pcma", "PCMA"}),
                         CaseName);

}  // namespace
