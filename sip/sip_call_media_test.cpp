// The call audio hooks without the network: frames handed to the mixing
// the engine's hooks run, for calls registered as running their audio.
#include "sip/sip_call_media.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/sound_wav.h"
#include "media/tone_level_test_util.h"
#include "media/voice_engine_impl.h"
#include "runtime/host_tool_test_util.h"
#include "sip/sip_event_test_util.h"
#include "sip/sip_test_util.h"
#include "sip/sip_text.h"

namespace {

using tone_test::Sine;
using tone_test::ToneLevel;

constexpr int kRate = 8000;
constexpr int kFrame = kRate / 100;

// Calls of one page whose audio runs, removed from the hooks' list at the
// end.
class CallAudioTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const SIPTransactionHolder& call : calls_) SIPRegisterMediaSession(false, call);
  }

  SIPTransactionHolder Call() {
    SIPTransactionHolder call = SIPNewTransaction(account_);
    EXPECT_EQ(1, SIPRegisterMediaSession(true, call));
    calls_.push_back(call);
    return call;
  }

  // What one call sends and what its user hears over frames of 10 ms: the
  // microphone has a tone of micHz, the remote party of each call says its
  // own tone (0 for silence).
  struct Heard {
    std::vector<int16_t> sent, played;
  };
  std::vector<Heard> Run(const std::vector<SIPTransactionHolder>& calls, const std::vector<double>& remoteHz,
                         double micHz, int frames = 50) {
    std::vector<Heard> out(calls.size());
    for (int f = 0; f < frames; f++) {
      size_t start = static_cast<size_t>(f) * kFrame;
      for (size_t i = 0; i < calls.size(); i++) {
        std::vector<int16_t> speaker = remoteHz[i] > 0 ? Sine(kFrame, kRate, remoteHz[i], 6000, start)
                                                       : std::vector<int16_t>(kFrame, 0);
        SIPMixSpeakerFrame(calls[i].Get(), speaker.data(), kFrame, kRate);
        out[i].played.insert(out[i].played.end(), speaker.begin(), speaker.end());
      }
      for (size_t i = 0; i < calls.size(); i++) {
        std::vector<int16_t> mic = Sine(kFrame, kRate, micHz, 6000, start);
        SIPMixMicrophoneFrame(calls[i].Get(), mic.data(), kFrame, kRate);
        out[i].sent.insert(out[i].sent.end(), mic.begin(), mic.end());
      }
    }
    return out;
  }

  SIPTransactionHolder account_ = MakeAccount();
  std::vector<SIPTransactionHolder> calls_;
};

bool Has(const std::vector<int16_t>& s, double hz) { return ToneLevel(s, kRate, hz) > 3000; }
bool Lacks(const std::vector<int16_t>& s, double hz) { return ToneLevel(s, kRate, hz) < 300; }

TEST_F(CallAudioTest, ConferenceMembersHearTheMicrophoneAndEachOther) {
  SIPTransactionHolder a = Call(), b = Call();
  a->conference = 1;
  b->conference = 1;
  std::vector<Heard> heard = Run({a, b}, {600, 900}, 440);
  // What a's remote party hears: the microphone and b's remote party, not
  // itself; and the other way round.
  EXPECT_TRUE(Has(heard[0].sent, 440));
  EXPECT_TRUE(Has(heard[0].sent, 900));
  EXPECT_TRUE(Lacks(heard[0].sent, 600));
  EXPECT_TRUE(Has(heard[1].sent, 440));
  EXPECT_TRUE(Has(heard[1].sent, 600));
  EXPECT_TRUE(Lacks(heard[1].sent, 900));
  // The local user hears both remote parties.
  EXPECT_TRUE(Has(heard[0].played, 600));
  EXPECT_TRUE(Has(heard[1].played, 900));
}

TEST_F(CallAudioTest, ThreeMembersEachHearTheTwoOthers) {
  SIPTransactionHolder a = Call(), b = Call(), c = Call();
  for (auto* call : {&a, &b, &c}) (*call)->conference = 1;
  std::vector<Heard> heard = Run({a, b, c}, {600, 900, 1300}, 440);
  const double tones[3] = {600, 900, 1300};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Has(heard[i].sent, 440));
    for (int j = 0; j < 3; j++) {
      EXPECT_EQ(i != j, Has(heard[i].sent, tones[j])) << tones[j];
    }
  }
}

TEST_F(CallAudioTest, AFocusedCallOutsideTheConferenceSilencesItsMembers) {
  SIPTransactionHolder a = Call(), b = Call(), talk = Call();
  a->conference = 1;
  b->conference = 1;
  talk->focus = 1;
  std::vector<Heard> heard = Run({a, b, talk}, {600, 900, 1300}, 440);
  EXPECT_TRUE(Lacks(heard[0].sent, 440));
  EXPECT_TRUE(Lacks(heard[1].sent, 440));
  EXPECT_TRUE(Lacks(heard[0].played, 600));
  EXPECT_TRUE(Lacks(heard[1].played, 900));
  // The focused call talks and is heard.
  EXPECT_TRUE(Has(heard[2].sent, 440));
  EXPECT_TRUE(Has(heard[2].played, 1300));
}

TEST_F(CallAudioTest, OnlyTheFocusedCallTalksWhenOneHasTheFocus) {
  SIPTransactionHolder a = Call(), b = Call();
  std::vector<Heard> heard = Run({a, b}, {600, 900}, 440);
  EXPECT_TRUE(Has(heard[0].sent, 440)) << "no call has the focus: each talks";
  EXPECT_TRUE(Has(heard[1].sent, 440));
  b->focus = 1;
  heard = Run({a, b}, {600, 900}, 440);
  EXPECT_TRUE(Lacks(heard[0].sent, 440));
  EXPECT_TRUE(Lacks(heard[0].played, 600));
  EXPECT_TRUE(Has(heard[1].sent, 440));
  EXPECT_TRUE(Has(heard[1].played, 900));
}

TEST_F(CallAudioTest, AMutedMicrophoneStillSendsTheSoundPlayedIntoTheCall) {
  SIPTransactionHolder a = Call();
  a->muteMicrophone = 1;
  std::vector<int16_t> sound = Sine(16000, 16000, 1000, 6000);  // one second at 16 kHz
  ASSERT_TRUE(a->playInto->Start(sound.data(), sound.size(), 16000, CallPlayIntoEnd()));
  std::vector<Heard> heard = Run({a}, {600}, 440);
  EXPECT_TRUE(Lacks(heard[0].sent, 440));
  EXPECT_TRUE(Has(heard[0].sent, 1000));
  // The local user hears the sound with the remote party.
  EXPECT_TRUE(Has(heard[0].played, 1000));
  EXPECT_TRUE(Has(heard[0].played, 600));
  a->muteSpeaker = 1;
  heard = Run({a}, {600}, 440);
  EXPECT_TRUE(Lacks(heard[0].played, 600));
}

TEST_F(CallAudioTest, ACallThatLeavesTheListIsNoLongerHeard) {
  SIPTransactionHolder a = Call(), b = Call();
  a->conference = 1;
  b->conference = 1;
  Run({a, b}, {600, 900}, 440, 5);
  EXPECT_EQ(1u, a->audio->sources.size());
  EXPECT_EQ(1, SIPRegisterMediaSession(false, b));
  EXPECT_EQ(0, SIPRegisterMediaSession(false, b));
  EXPECT_TRUE(a->audio->sources.empty());
}

TEST_F(CallAudioTest, ThePageHearsWhenTheVoiceEngineBecomesBusyOrIdle) {
  RecordingSink sink;
  SIPSetEventSink(&sink);
  SIPTransactionHolder a = Call();
  EXPECT_EQ(1, sink.Count("page VYNOnStartVEActivity")) << sink.All();
  SIPTransactionHolder b = Call();
  EXPECT_EQ(1, sink.Count("page VYNOnStartVEActivity")) << "already busy";
  a->localHold = 1;
  SIPUpdateVEActivity(a);
  EXPECT_EQ(0, sink.Count("page VYNOnStopVEActivity")) << "b still talks";
  b->remoteHold = 1;
  SIPUpdateVEActivity(b);
  EXPECT_EQ(1, sink.Count("page VYNOnStopVEActivity")) << sink.All();
  b->remoteHold = 0;
  SIPUpdateVEActivity(b);
  EXPECT_EQ(2, sink.Count("page VYNOnStartVEActivity"));
  SIPRegisterMediaSession(false, b);
  EXPECT_EQ(2, sink.Count("page VYNOnStopVEActivity")) << "only a held call is left";
  SIPSetEventSink(nullptr);
}

// Recording: a file of the call's rate, both directions mixed.
std::string RecordPath(const char* stem) { return host_tools::TempFilePath(stem) + ".wav"; }

TEST_F(CallAudioTest, RecordingMixesBothDirectionsIntoAMonoFile) {
  SIPTransactionHolder a = Call();
  std::string path = RecordPath("call_record");
  SIPCopyField(a->recordFile, path);
  a->recordCustomData.Assign("called Bob");
  DWORD error = 1;
  ASSERT_TRUE(SIPRecordStart(a.Get(), &error));
  EXPECT_EQ(0u, error);
  EXPECT_EQ(1, a->recording);
  DWORD again = 0;
  EXPECT_FALSE(SIPRecordStart(a.Get(), &again)) << "one recording at a time";
  Run({a}, {600}, 440, 100);
  ASSERT_TRUE(SIPRecordFinish(a.Get(), &error));
  EXPECT_EQ(0, a->recording);
  std::vector<int16_t> samples;
  int rate = 0;
  ASSERT_TRUE(webrtc::voe::ReadWavFile(path.c_str(), &samples, &rate));
  EXPECT_EQ(kRate, rate);
  EXPECT_EQ(100u * kFrame, samples.size());
  EXPECT_TRUE(Has(samples, 440));
  EXPECT_TRUE(Has(samples, 600));
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(path.c_str(), &info));
  EXPECT_EQ(1, info.trailerPresent);
  EXPECT_EQ("called Bob", info.payload.InfoText());
  EXPECT_EQ(1, info.format.channels);
  DeleteFileA(path.c_str());
}

TEST_F(CallAudioTest, APasswordEnciphersTheRecordingForThePlayer) {
  for (bool memory : {false, true}) {
    SCOPED_TRACE(memory ? "kept in memory" : "written as it comes");
    SIPTransactionHolder a = Call();
    std::string path = RecordPath("call_secret");
    SIPCopyField(a->recordFile, (memory ? "*" : "") + path);
    a->recordPassword.Assign("s3cret");
    DWORD error = 0;
    ASSERT_TRUE(SIPRecordStart(a.Get(), &error));
    Run({a}, {600}, 440, 60);
    if (memory) {
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << "nothing written yet";
    }
    ASSERT_TRUE(SIPRecordFinish(a.Get(), &error));
    // Plain reading finds noise, not the tone, in the enciphered data.
    std::vector<int16_t> raw;
    int rate = 0;
    ASSERT_TRUE(webrtc::voe::ReadWavFile(path.c_str(), &raw, &rate));
    EXPECT_FALSE(Has(raw, 440));
    SoundFormat format;
    std::vector<uint8_t> data;
    SoundTrailerPayload payload;
    EXPECT_EQ(kSoundWrongPassword, WAVLoadForPlaying(path.c_str(), "wrong", &format, &data, &payload));
    ASSERT_EQ(kSoundOk, WAVLoadForPlaying(path.c_str(), "s3cret", &format, &data, &payload));
    std::vector<int16_t> plain(data.size() / 2);
    memcpy(plain.data(), data.data(), plain.size() * 2);
    EXPECT_EQ(60u * kFrame, plain.size());
    EXPECT_TRUE(Has(plain, 440));
    EXPECT_TRUE(Has(plain, 600));
    EXPECT_NE(raw, plain);
    DeleteFileA(path.c_str());
  }
}

TEST_F(CallAudioTest, AppendingContinuesAnEarlierRecording) {
  SIPTransactionHolder a = Call();
  std::string path = RecordPath("call_append");
  SIPCopyField(a->recordFile, path);
  DWORD error = 0;
  ASSERT_TRUE(SIPRecordStart(a.Get(), &error));
  Run({a}, {600}, 440, 20);
  ASSERT_TRUE(SIPRecordFinish(a.Get(), &error));
  SIPCopyField(a->recordFile, "+" + path);
  ASSERT_TRUE(SIPRecordStart(a.Get(), &error));
  Run({a}, {600}, 440, 30);
  ASSERT_TRUE(SIPRecordFinish(a.Get(), &error));
  std::vector<int16_t> samples;
  int rate = 0;
  ASSERT_TRUE(webrtc::voe::ReadWavFile(path.c_str(), &samples, &rate));
  EXPECT_EQ(50u * kFrame, samples.size());
  DeleteFileA(path.c_str());
}

TEST_F(CallAudioTest, ARecordingThatCannotStartSaysWhy) {
  SIPTransactionHolder a = Call();
  DWORD error = 0;
  EXPECT_FALSE(SIPRecordStart(a.Get(), &error)) << "no file name";
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), error);
  std::string missing = host_tools::TempFilePath("no_such_folder") + "\\x.wav";
  SIPCopyField(a->recordFile, missing);
  EXPECT_FALSE(SIPRecordStart(a.Get(), &error));
  EXPECT_NE(0u, error);
  EXPECT_EQ(0, a->recording);
  // Finishing when nothing runs is no failure.
  EXPECT_TRUE(SIPRecordFinish(a.Get(), &error));
}

TEST_F(CallAudioTest, ARecordStillRunningIsWrittenOutWhenTheRecordGoes) {
  std::string path = RecordPath("call_dropped");
  {
    SIPTransactionHolder a = SIPNewTransaction(account_);
    SIPCopyField(a->recordFile, path);
    DWORD error = 0;
    ASSERT_TRUE(SIPRecordStart(a.Get(), &error));
    std::vector<int16_t> mic = Sine(kFrame, kRate, 440, 6000);
    for (int i = 0; i < 10; i++) SIPMixMicrophoneFrame(a.Get(), mic.data(), kFrame, kRate);
  }
  std::vector<int16_t> samples;
  int rate = 0;
  ASSERT_TRUE(webrtc::voe::ReadWavFile(path.c_str(), &samples, &rate));
  EXPECT_EQ(10u * kFrame, samples.size());
  DeleteFileA(path.c_str());
}

}  // namespace
