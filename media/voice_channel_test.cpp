// The voice-engine host's speaker volume: the script's scale above the
// engine's range turns into a playout gain.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "media/voice_channel.h"
#include "media/voice_engine_impl.h"
#include "media/voice_engine_trace.h"
#include "testing/process_log_capture.h"

namespace {

TEST(VoiceEngineHostTest, SpeakerVolumeAboveTheEngineRangeBecomesGain) {
  VoiceEngineHost host;
  ASSERT_TRUE(host.IsReady());
  webrtc::VoEVolumeControl* volume = webrtc::VoEVolumeControl::GetInterface(host.engine());
  ASSERT_NE(nullptr, volume);
  struct Case {
    unsigned script;
    unsigned engine;
    float gain;
  } cases[] = {
      {0, 0, 1.0f},     {64, 128, 1.0f},  {128, 255, 1.0f}, {150, 255, 1.0f},
      {208, 255, 2.0f}, {528, 255, 10.0f}, {1000, 255, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(0, host.SetSpeakerVolume(c.script));
    unsigned engine = 999;
    ASSERT_EQ(0, volume->GetSpeakerVolume(engine));
    EXPECT_EQ(c.engine, engine);
    EXPECT_NEAR(c.gain, host.PlayoutGain(), 0.01f);
    unsigned read = 999;
    ASSERT_EQ(0, host.GetSpeakerVolume(&read));
    EXPECT_EQ(c.script, read);  // the script's value, not the engine's
  }
  volume->Release();
}

TEST(VoiceEngineHostTest, CodecsAreFoundByNameAndRate) {
  VoiceEngineHost host;
  ASSERT_TRUE(host.IsReady());
  webrtc::CodecInst codec = {};
  EXPECT_TRUE(host.FindCodec("g729", 8000, &codec));
  EXPECT_STREQ("G729", codec.plname);
  EXPECT_EQ(18, codec.pltype);
  EXPECT_FALSE(host.FindCodec("G729", 16000, &codec));
  EXPECT_FALSE(host.FindCodec("nothing", 8000, &codec));
}

}  // namespace

namespace {

TEST(VoiceEngineHostTest, TheAudioLayerSettingChoosesTheEngineLayer) {
  struct Case {
    const char* text;
    webrtc::AudioLayers layer;
  } cases[] = {{"wave", webrtc::kAudioWindowsWave}, {"WAVE", webrtc::kAudioWindowsWave},
               {"Core", webrtc::kAudioWindowsCore}, {"Core Audio", webrtc::kAudioPlatformDefault},
               {"", webrtc::kAudioPlatformDefault},  {nullptr, webrtc::kAudioPlatformDefault}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    EXPECT_EQ(c.layer, VoiceEngineHost::AudioLayerOf(c.text));
  }
  VoiceEngineHost::SetAudioLayerSetting("Wave");
  {
    VoiceEngineHost host;
    EXPECT_EQ(webrtc::kAudioWindowsWave, host.AudioLayer());
  }
  VoiceEngineHost::SetAudioLayerSetting("");
  VoiceEngineHost host;
  EXPECT_EQ(webrtc::kAudioPlatformDefault, host.AudioLayer());
}

// The engine's trace lines reach the log as "VE - <line>": a host takes
// state information, errors and critical lines (no warnings); while a
// call's media run, only errors and critical lines.
TEST(VoiceEngineHostTest, TraceLinesAreHeldBackWhileACallsMediaRun) {
  VoiceEngineHost host;
  ProcessLogCapture log("voice-engine-trace");
  ASSERT_TRUE(log.opened());
  webrtc::voe::Trace(webrtc::kTraceStateInfo, "state before");
  webrtc::voe::Trace(webrtc::kTraceWarning, "warning before");
  VoiceEngineMediaCallStarted();
  webrtc::voe::Trace(webrtc::kTraceStateInfo, "state during");
  webrtc::voe::Trace(webrtc::kTraceError, "error during");
  webrtc::voe::Trace(webrtc::kTraceCritical, "critical during");
  VoiceEngineMediaCallEnded();
  webrtc::voe::Trace(webrtc::kTraceStateInfo, "state after");
  const std::string text = log.Text();
  for (const char* line : {"VE - state before", "VE - error during", "VE - critical during", "VE - state after"}) {
    EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
  }
  for (const char* line : {"warning before", "state during"}) {
    EXPECT_EQ(std::string::npos, text.find(line)) << line << "\n" << text;
  }
}

// Sockets bound on loopback for a channel to receive on.
VoiceChannelSockets LoopbackSockets() {
  VoiceChannelSockets sockets;
  for (ScopedSocket* socket : {&sockets.rtp, &sockets.rtcp}) {
    socket->reset(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, bind(socket->get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)));
  }
  return sockets;
}

// A call's channel with a telephone-event payload plays the digits it
// receives as their tones, from its start or from the update that gave it
// the payload; one without a payload has nothing to play.
TEST(VoiceEngineHostTest, ReceivedDigitsArePlayedWhenTheCallHasATelephoneEventPayload) {
  VoiceEngineHost host;
  ASSERT_TRUE(host.IsReady());
  VoiceChannelSetup setup;
  ASSERT_TRUE(host.FindCodec("PCMU", 8000, &setup.codec));
  strcpy(setup.remoteAddress, "127.0.0.1");
  setup.remotePort = 9;
  for (int payload : {101, 96, -1}) {
    SCOPED_TRACE(payload);
    setup.dtmfPayload = payload;
    VoiceChannelSockets sockets = LoopbackSockets();
    const int channel = host.StartChannel(setup, &sockets);
    ASSERT_GE(channel, 0);
    webrtc::voe::ChannelStats stats;
    ASSERT_TRUE(host.Stats(channel, &stats));
    EXPECT_EQ(payload >= 0, stats.dtmfPlayout);
    setup.dtmfPayload = 101;
    ASSERT_EQ(0, host.UpdateChannel(channel, setup));
    ASSERT_TRUE(host.Stats(channel, &stats));
    EXPECT_TRUE(stats.dtmfPlayout) << "after an update with a payload";
    host.StopChannel(channel);
  }
}

}  // namespace

namespace {

// Releasing a call's channel record deletes its engine channel; a host of
// the record's own goes with it, the process's host stays.
TEST(VoiceChannelRecordTest, ReleaseDeletesTheChannelAndOnlyAnOwnHost) {
  webrtc::voe::ChannelStats stats;
  {
    VoiceChannelRecord record;
    ASSERT_TRUE(record.Create());
    int channel = record.channel;
    EXPECT_TRUE(VoiceEngineHost::Process().Stats(channel, &stats));
    record.Release();
    EXPECT_EQ(0, record.channelCreated);
    EXPECT_FALSE(VoiceEngineHost::Process().Stats(channel, &stats));
    record.Release();  // a second release changes nothing
  }
  EXPECT_TRUE(VoiceEngineHost::Process().IsReady());
  {
    VoiceChannelRecord record(new VoiceEngineHost());
    ASSERT_TRUE(record.host->IsReady());
    ASSERT_TRUE(record.Create());
  }  // the record's destructor deletes the channel, then its host
  VoiceChannelRecord unused;  // never asked for a channel: nothing to delete
  EXPECT_EQ(-1, unused.channel);
}

}  // namespace
