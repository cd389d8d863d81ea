// Calls to baresip, a real user agent run headless on loopback: it answers
// by itself and writes the audio it decodes to a WAV file. A known sound
// played into this side must arrive there, for each codec both sides have
// (this baresip has no G.729), and a digit sent as an RFC 4733 event must
// reach it.
// Skipped when the host has no baresip (or sox to make the sound).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "media/null_audio_device.h"
#include "media/voice_channel.h"
#include "sip/sip_call.h"
#include "sip/sip_connection.h"
#include "sip/sip_event_test_util.h"
#include "sip/sip_send.h"
#include "sip/sip_test_util.h"
#include "sip/sip_text.h"

namespace {

// The best normalised correlation of a stretch of the recording with the
// (looped) source at any shift: near 1 when the source came through.
double BestCorrelation(const std::vector<int16_t>& source, const std::vector<int16_t>& recording) {
  const size_t n = source.size();
  const size_t window = 4000, start = 1600;  // half a second, from 0.2 s in
  if (n == 0 || recording.size() < start + window) return 0;
  double energy = 0;
  for (size_t i = 0; i < window; ++i) energy += double(recording[start + i]) * recording[start + i];
  double best = 0;
  for (size_t lag = 0; lag < n; ++lag) {
    double dot = 0, sourceEnergy = 0;
    for (size_t i = 0; i < window; ++i) {
      double s = source[(lag + i) % n];
      dot += s * recording[start + i];
      sourceEnergy += s * s;
    }
    if (energy > 0 && sourceEnergy > 0) best = std::max(best, dot / std::sqrt(energy * sourceEnergy));
  }
  return best;
}

class SIPBaresipTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!HostHasTool("baresip") || !HostHasTool("sox")) {
      GTEST_SKIP() << "baresip or sox is not installed on this host";
    }
    static int sequence = 0;
    port_ = 34000 + static_cast<int>(GetCurrentProcessId() % 500) * 4 + (sequence++ % 4);
    folder_ = "/tmp/vyncc-baresip-" + std::to_string(port_);
    std::string templateDir = host_tools::UnixPathOf(std::string(VYNCC_TEST_SOURCE_DIR) +
                                                     "/sip/testdata/baresip");
    std::string out;
    ASSERT_TRUE(host_tools::RunHostShell(
        "rm -rf " + folder_ + " && cp -r '" + templateDir + "' " + folder_ + " && sed -i 's|@PORT@|" +
            std::to_string(port_) + "|; s|@DIR@|" + folder_ + "|g' " + folder_ +
            "/config && sed -i 's|@CODEC@|" + GetParam() + "|' " + folder_ +
            "/accounts && sox -n -r 8000 -c 1 -b 16 " + folder_ +
            "/silence.wav trim 0 20 && sox -n -r 8000 -c 1 -b 16 " + folder_ +
            "/sweep.wav synth 2 sine 300-3000 vol 0.5 && echo ok",
        &out));
    ASSERT_NE(std::string::npos, out.find("ok")) << out;
    ASSERT_TRUE(host_tools::RunHostShell("{ baresip -v -f " + folder_ + " -t 20 > " + folder_ +
                                             "/log 2>&1 & echo $!; sleep 0.5; }",
                                         &pid_));
    pid_ = WithoutLineEnds(pid_);
    ASSERT_FALSE(pid_.empty());
    ASSERT_TRUE(environment_.Start(&sink_));
    SIPInstallNetworkSender();
    account_ = MakeAccount("alice", "127.0.0.1", "zanzibar");
    SIPCopyField(account_->profile.proxyURI, "127.0.0.1:" + std::to_string(proxy_.port()));
    ASSERT_TRUE(SIPStartAccount(account_));
    account_->connection.ready = 1;  // as if registered: call events are delivered
  }
  void TearDown() override {
    if (account_.IsSet()) SIPStopAccount(account_, 0);
    std::string out;
    if (!folder_.empty()) {
      host_tools::RunHostShell((pid_.empty() ? std::string() : "kill " + pid_ + "; ") + "rm -rf " + folder_,
                               &out);
    }
  }

  RecordingSink sink_;
  SIPTestEnvironment environment_;
  LoopbackSocket proxy_;
  SIPTransactionHolder account_;
  int port_ = 0;
  std::string folder_;
  std::string pid_;
};

TEST_P(SIPBaresipTest, KnownSoundArrivesAtBaresip) {
  std::string sweep = "Z:" + folder_ + "/sweep.wav";
  std::vector<int16_t> source;
  int rate = 0;
  ASSERT_TRUE(webrtc::voe::ReadWavFile(sweep.c_str(), &source, &rate));
  ASSERT_EQ(8000, rate);
  webrtc::voe::NullAudioDevice* device =
      webrtc::voe::GetNullAudioDevice(VoiceEngineHost::Process().engine());
  ASSERT_NE(nullptr, device);
  ASSERT_TRUE(device->SetCaptureWav(sweep.c_str()));

  std::string target = "sip:bob@127.0.0.1:" + std::to_string(port_);
  SIPTransactionHolder call = SIPPlaceCall(account_, target.c_str());
  ASSERT_TRUE(call.IsSet());
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  EXPECT_STREQ(GetParam(), call->channelCodec.plname);
  ASSERT_GE(call->mediaChannel, 0);
  WaitForEvent(&sink_, "never", 1, 1000);  // a second and a half of sound, a digit in it
  EXPECT_EQ(1, SIPSendDTMF(call, 5));
  WaitForEvent(&sink_, "never", 1, 500);
  ASSERT_EQ(1, SIPHangUp(call));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  device->SetCaptureSilence();

  // baresip ends (closing its recording) before the file is read.
  std::string found;
  ASSERT_TRUE(host_tools::RunHostShell("kill " + pid_ + "; for i in $(seq 100); do kill -0 " +
                                           pid_ + " 2>/dev/null || break; sleep 0.05; done; ls " +
                                           folder_ + "/dump-*-dec.wav",
                                       &found));
  pid_.clear();
  found = WithoutLineEnds(found);
  ASSERT_FALSE(found.empty()) << "baresip wrote no recording";
  std::vector<int16_t> recording;
  ASSERT_TRUE(webrtc::voe::ReadWavFile(("Z:" + found).c_str(), &recording, &rate));
  ASSERT_EQ(8000, rate);
  double correlation = BestCorrelation(source, recording);
  printf("baresip %s: %zu samples recorded, correlation %.3f\n", GetParam(), recording.size(),
         correlation);
  EXPECT_GT(correlation, 0.8);
  // The RFC 4733 digit reached baresip (its verbose log names each event).
  std::string log;
  ASSERT_TRUE(host_tools::RunHostShell("cat " + folder_ + "/log", &log));
  EXPECT_NE(std::string::npos, log.find("received event: '5'")) << log.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Codecs, SIPBaresipTest, ::testing::Values("PCMU", "PCMA"));

}  // namespace
