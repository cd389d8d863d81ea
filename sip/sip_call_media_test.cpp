// The call audio hooks without the network: frames handed to the mixing
// the engine's hooks run, for calls registered as running their audio.
#include "sip/sip_call_media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/sound_test_util.h"
#include "media/sound_wav.h"
#include "media/tone_level_test_util.h"
#include "media/voice_engine_impl.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
#include "sip/sip_event_test_util.h"
#include "sip/sip_test_util.h"
#include "sip/sip_text.h"
#include "testing/process_log_capture.h"

namespace {

using tone_test::Sine;
using tone_test::Sweep;
using tone_test::ToneLevel;

constexpr int kRate = 8000;
constexpr int kFrame = kRate / 100;

std::string RecordPath(const char* stem) { return host_tools::TempFilePath(stem) + ".wav"; }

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
  // A call with the page's focus (outside a conference, a call without it
  // is neither heard nor hears the microphone).
  SIPTransactionHolder FocusedCall() {
    SIPTransactionHolder call = Call();
    call->focus = 1;
    return call;
  }

  // What one call sends and what its user hears over frames of 10 ms: the
  // microphone has a tone of micHz, the remote party of each call says its
  // own tone (0 for silence).
  struct Heard {
    std::vector<int16_t> sent, played;
  };
  // The hooks run at rate (the engine's, not always the codec's).
  std::vector<Heard> Run(const std::vector<SIPTransactionHolder>& calls, const std::vector<double>& remoteHz,
                         double micHz, int frames = 50, int rate = kRate) {
    std::vector<Heard> out(calls.size());
    const int frame = rate / 100;
    for (int f = 0; f < frames; f++) {
      size_t start = static_cast<size_t>(f) * static_cast<size_t>(frame);
      for (size_t i = 0; i < calls.size(); i++) {
        std::vector<int16_t> speaker = remoteHz[i] > 0 ? Sine(frame, rate, remoteHz[i], 6000, start)
                                                       : std::vector<int16_t>(static_cast<size_t>(frame), 0);
        SIPMixSpeakerFrame(calls[i].Get(), speaker.data(), frame, rate);
        out[i].played.insert(out[i].played.end(), speaker.begin(), speaker.end());
      }
      for (size_t i = 0; i < calls.size(); i++) {
        std::vector<int16_t> mic = Sine(frame, rate, micHz, 6000, start);
        SIPMixMicrophoneFrame(calls[i].Get(), mic.data(), frame, rate);
        out[i].sent.insert(out[i].sent.end(), mic.begin(), mic.end());
      }
    }
    return out;
  }

  // A focused call, its microphone muted or not, that records into a new
  // file (its path in *path).
  SIPTransactionHolder RecordingCall(const char* stem, bool muted, std::string* path) {
    SIPTransactionHolder call = FocusedCall();
    call->muteMicrophone = muted ? 1 : 0;
    *path = RecordPath(stem);
    SIPCopyField(call->recordFile, *path);
    DWORD error = 0;
    EXPECT_TRUE(SIPRecordStart(call.Get(), &error)) << error;
    return call;
  }
  // A focused call whose codec runs at kRate, set to record into a new file
  // (its path in *path) that is not started yet.
  SIPTransactionHolder CodecRateCall(const char* stem, std::string* path) {
    SIPTransactionHolder call = FocusedCall();
    call->codecChosen = 1;
    call->channelCodec.plfreq = kRate;
    *path = RecordPath(stem);
    DeleteFileA(path->c_str());
    SIPCopyField(call->recordFile, *path);
    return call;
  }
  // Records frames of the call (into its RecordOutputFile); a recording
  // that could not start or end fails the test.
  void Record(const SIPTransactionHolder& call, int frames, int hookRate = kRate) {
    DWORD error = 0;
    ASSERT_TRUE(SIPRecordStart(call.Get(), &error)) << error;
    Run({call}, {600}, 440, frames, hookRate);
    ASSERT_TRUE(SIPRecordFinish(call.Get(), &error)) << error;
  }

  // Runs the call's frames while another thread (the page) holds the call's
  // recording lock.
  void RunWithRecordingLockHeld(const SIPTransactionHolder& call, int frames) {
    struct Holder {
      CRITICAL_SECTION* section;
      ScopedHandle held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
      ScopedHandle release{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    } holder{&call->recordLock.section};
    auto body = [](void* context) -> DWORD {
      auto* h = static_cast<Holder*>(context);
      EnterSection(h->section);
      SetEvent(h->held.get());
      WaitForSingleObject(h->release.get(), INFINITE);
      LeaveSection(h->section);
      return 0;
    };
    ScopedHandle thread(CreateThread(nullptr, 0, body, &holder, 0, nullptr));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holder.held.get(), 10000));
    Run({call}, {600}, 440, frames);
    SetEvent(holder.release.get());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), 10000));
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

TEST_F(CallAudioTest, ACallOutsideTheConferenceTalksOnlyWithTheFocus) {
  SIPTransactionHolder a = Call(), b = Call();
  std::vector<Heard> heard = Run({a, b}, {600, 900}, 440);
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Lacks(heard[i].sent, 440)) << "no call has the focus: none talks";
    EXPECT_TRUE(Lacks(heard[i].played, i == 0 ? 600 : 900)) << "nor is heard";
  }
  b->focus = 1;
  heard = Run({a, b}, {600, 900}, 440);
  EXPECT_TRUE(Lacks(heard[0].sent, 440));
  EXPECT_TRUE(Lacks(heard[0].played, 600));
  EXPECT_TRUE(Has(heard[1].sent, 440));
  EXPECT_TRUE(Has(heard[1].played, 900));
}

// A frame that brings a new playout gain of the page is silenced as any
// other: a muted call, or one without the focus, lets none of the far side
// through (here the gain changes with every frame).
TEST_F(CallAudioTest, TheFrameOfAPlayoutGainChangeIsSilencedAsAnyOther) {
  static volatile LONG asked = 0;
  SIPContainerAudioHooks hooks;
  // Asked by the two calls in turn: each sees another gain every frame.
  hooks.playoutGain = [](void*, HWND) { return (InterlockedIncrement(&asked) / 2) % 2 ? 2.0f : 3.0f; };
  SIPSetContainerAudioHooks(hooks);
  SIPTransactionHolder muted = FocusedCall(), unfocused = Call();
  muted->muteSpeaker = 1;
  std::vector<Heard> heard = Run({muted, unfocused}, {600, 900}, 440);
  SIPSetContainerAudioHooks(SIPContainerAudioHooks());
  EXPECT_TRUE(Lacks(heard[0].played, 600));
  EXPECT_TRUE(Lacks(heard[1].played, 900));
  EXPECT_GT(asked, 50);
}

TEST_F(CallAudioTest, AMutedMicrophoneStillSendsTheSoundPlayedIntoTheCall) {
  SIPTransactionHolder a = FocusedCall();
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
  SIPTransactionHolder a = FocusedCall();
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

TEST_F(CallAudioTest, RecordingMixesBothDirectionsIntoAMonoFile) {
  SIPTransactionHolder a = FocusedCall();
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
    SIPTransactionHolder a = FocusedCall();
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
  SIPTransactionHolder a = FocusedCall();
  std::string path = RecordPath("call_append");
  SIPCopyField(a->recordFile, path);
  ASSERT_NO_FATAL_FAILURE(Record(a, 20));
  SIPCopyField(a->recordFile, "+" + path);
  ASSERT_NO_FATAL_FAILURE(Record(a, 30));
  std::vector<int16_t> samples;
  int rate = 0;
  ASSERT_TRUE(webrtc::voe::ReadWavFile(path.c_str(), &samples, &rate));
  EXPECT_EQ(50u * kFrame, samples.size());
  DeleteFileA(path.c_str());
}

// A recording written as it comes and appended ("+name") keeps the info
// text of the file it continues.
TEST_F(CallAudioTest, AppendingKeepsTheFilesInfoText) {
  SIPTransactionHolder a = FocusedCall();
  std::string path = RecordPath("call_append_text");
  SIPCopyField(a->recordFile, path);
  a->recordCustomData.Assign("called Bob");
  ASSERT_NO_FATAL_FAILURE(Record(a, 10));
  // A later call, that gives no text of its own, appends.
  SIPTransactionHolder b = FocusedCall();
  SIPCopyField(b->recordFile, "+" + path);
  ASSERT_NO_FATAL_FAILURE(Record(b, 10));
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(path.c_str(), &info));
  EXPECT_EQ("called Bob", info.payload.InfoText());
  EXPECT_FLOAT_EQ(200.0f, info.durationMs);
  DeleteFileA(path.c_str());
}

// An appended recording continues only a file of its kind: plain audio
// after plain audio under the same password (a recording with a password is
// enciphered as it is written, and its cipher cannot continue a file's
// data). Another kind is refused when the recording would start, and the
// file is left as it was.
TEST_F(CallAudioTest, AnAppendedRecordingContinuesOnlyAFileOfItsKind) {
  const struct {
    const char* before;  // the password of the first recording
    const char* after;   // the password of the appended one
    DWORD refusal;
  } cases[] = {{"", "s3cret", ERROR_INVALID_DATA},
               {"s3cret", "", ERROR_INVALID_PASSWORD},
               {"s3cret", "s3cret", ERROR_INVALID_DATA},
               {"s3cret", "other", ERROR_INVALID_PASSWORD}};
  for (const auto& c : cases) {
    for (const char* prefix : {"+", "*+"}) {
      SCOPED_TRACE(testing::Message() << "'" << c.before << "' then " << prefix << " '" << c.after << "'");
      SIPTransactionHolder a = FocusedCall();
      std::string path = RecordPath("call_append_kind");
      SIPCopyField(a->recordFile, path);
      a->recordPassword.Assign(c.before);
      ASSERT_NO_FATAL_FAILURE(Record(a, 10));
      const std::string before = sound_test::ReadFile(path);
      SIPCopyField(a->recordFile, prefix + path);
      a->recordPassword.Assign(c.after);
      DWORD error = 0;
      EXPECT_FALSE(SIPRecordStart(a.Get(), &error));
      EXPECT_EQ(c.refusal, error);
      EXPECT_EQ(0, a->recording);
      EXPECT_TRUE(before == sound_test::ReadFile(path)) << "left as it was";
      DeleteFileA(path.c_str());
    }
  }
}

// A recording kept in memory to be appended ("*+name") goes onto a file of
// the call's format only: another rate is refused when the recording would
// start, and the file is left as it was.
TEST_F(CallAudioTest, AMemoryRecordingIsAppendedOnlyToAFileOfItsFormat) {
  SIPTransactionHolder a = FocusedCall();
  a->codecChosen = 1;
  a->channelCodec.plfreq = kRate;
  std::string path = RecordPath("call_append_memory");
  for (int rate : {16000, kRate}) {
    SCOPED_TRACE(rate);
    SoundTrailerPayload payload;
    ScopedHandle file = WAVCreateForWriting(nullptr, path.c_str(), &payload);
    ASSERT_TRUE(file);
    std::vector<int16_t> first(static_cast<size_t>(rate / 10), 1000);  // 100 ms
    ASSERT_TRUE(SoundWriteAll(file.get(), first.data(), static_cast<DWORD>(first.size() * 2)));
    ASSERT_TRUE(WAVWriteHeader(&payload, file.get(), "", 1, rate, 16));
    file.reset();
    const std::string before = sound_test::ReadFile(path);
    SIPCopyField(a->recordFile, "*+" + path);
    DWORD error = 0;
    if (rate != kRate) {
      EXPECT_FALSE(SIPRecordStart(a.Get(), &error));
      EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), error);
      EXPECT_EQ(before, sound_test::ReadFile(path));
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(Record(a, 20));
    std::vector<int16_t> samples;
    int read = 0;
    ASSERT_TRUE(webrtc::voe::ReadWavFile(path.c_str(), &samples, &read));
    EXPECT_EQ(kRate, read);
    EXPECT_EQ(first.size() + 20u * kFrame, samples.size());
  }
  DeleteFileA(path.c_str());
}

// The engine's hooks may run at another rate than the call's codec: the
// recording is checked for the codec's rate when it starts and written at
// that rate, both directions resampled to it, whether it goes into a new
// file, is appended as it comes ("+name") or appended from memory
// ("*+name"). A file of the hooks' rate is refused at the start and left as
// it was.
TEST_F(CallAudioTest, ARecordingIsWrittenAtTheCodecsRateWhateverTheHooksRate) {
  constexpr int kHookRate = 16000;
  const struct {
    const char* prefix;
    int existingRate;  // the rate of the file there before, 0 for none
    bool accepted;
  } cases[] = {{"", 0, true},          {"+", kRate, true},       {"*+", kRate, true},
               {"*+", 0, true},        {"+", kHookRate, false},  {"*+", kHookRate, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.prefix << "' onto a file of " << c.existingRate);
    SIPTransactionHolder a = FocusedCall();
    a->codecChosen = 1;
    a->channelCodec.plfreq = kRate;
    std::string path = RecordPath("call_record_rate");
    DeleteFileA(path.c_str());
    size_t before = 0;
    if (c.existingRate) {
      SoundTrailerPayload payload;
      ScopedHandle file = WAVCreateForWriting(nullptr, path.c_str(), &payload);
      ASSERT_TRUE(file);
      std::vector<int16_t> first(static_cast<size_t>(c.existingRate / 10), 1000);  // 100 ms
      ASSERT_TRUE(SoundWriteAll(file.get(), first.data(), static_cast<DWORD>(first.size() * 2)));
      ASSERT_TRUE(WAVWriteHeader(&payload, file.get(), "", 1, c.existingRate, 16));
      before = first.size();
    }
    const std::string existing = sound_test::ReadFile(path);
    SIPCopyField(a->recordFile, c.prefix + path);
    if (!c.accepted) {
      DWORD error = 0;
      EXPECT_FALSE(SIPRecordStart(a.Get(), &error));
      EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), error);
      EXPECT_EQ(0, a->recording);
      EXPECT_TRUE(existing == sound_test::ReadFile(path)) << "left as it was";
      DeleteFileA(path.c_str());
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(Record(a, 50, kHookRate));
    std::vector<int16_t> samples;
    int read = 0;
    ASSERT_TRUE(webrtc::voe::ReadWavFile(path.c_str(), &samples, &read));
    EXPECT_EQ(kRate, read);
    ASSERT_EQ(before + 50u * kFrame, samples.size());
    // What this side said (440 Hz) is heard at its pitch in the file; the
    // far side (600 Hz) comes a few frames late, so the last 300 ms.
    const std::vector<int16_t> recorded(samples.end() - 30 * kFrame, samples.end());
    EXPECT_TRUE(Has(recorded, 440)) << ToneLevel(recorded, kRate, 440);
    EXPECT_TRUE(Has(recorded, 600)) << ToneLevel(recorded, kRate, 600);
    EXPECT_TRUE(Lacks(recorded, 880)) << ToneLevel(recorded, kRate, 880);
    DeleteFileA(path.c_str());
  }
}

// The recording of the call a as a file of the call's rate.
std::vector<int16_t> ReadRecording(const std::string& path) {
  std::vector<int16_t> samples;
  int rate = 0;
  EXPECT_TRUE(webrtc::voe::ReadWavFile(path.c_str(), &samples, &rate)) << path;
  EXPECT_EQ(kRate, rate);
  DeleteFileA(path.c_str());
  return samples;
}

// A second recording of the call, resampled from the hooks' rate like the
// first, starts from silence: nothing of the end of the first recording's
// audio (either direction) leaks into its first frames.
TEST_F(CallAudioTest, ANewRecordingKeepsNothingOfThePreviousOnesAudio) {
  constexpr int kHookRate = 16000;
  std::string path;
  SIPTransactionHolder a = CodecRateCall("call_record_again", &path);
  ASSERT_NO_FATAL_FAILURE(Record(a, 20, kHookRate));
  DeleteFileA(path.c_str());
  DWORD error = 0;
  ASSERT_TRUE(SIPRecordStart(a.Get(), &error)) << error;
  Run({a}, {0}, 0, 20, kHookRate);  // both sides silent
  ASSERT_TRUE(SIPRecordFinish(a.Get(), &error)) << error;
  std::vector<int16_t> samples = ReadRecording(path);
  ASSERT_EQ(20u * kFrame, samples.size());
  int loudest = 0;
  for (int16_t v : samples) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
  EXPECT_EQ(0, loudest);
}

// Received audio at a rate the recording cannot be resampled from is
// recorded as silence (the recording keeps the call's length), and the log
// says so once for each recording, not once a frame.
TEST_F(CallAudioTest, ReceivedAudioThatCannotBeResampledIsLoggedOnceARecording) {
  constexpr int kOddRate = 24000;
  std::string path;
  SIPTransactionHolder a = CodecRateCall("call_record_odd_rate", &path);
  ProcessLogCapture log("sip-record-odd-rate");
  ASSERT_TRUE(log.opened());
  for (int recording = 0; recording < 2; recording++) {
    DWORD error = 0;
    ASSERT_TRUE(SIPRecordStart(a.Get(), &error)) << error;
    for (int f = 0; f < 20; f++) {
      std::vector<int16_t> speaker = Sine(kOddRate / 100, kOddRate, 600, 6000, static_cast<size_t>(f) * 240);
      SIPMixSpeakerFrame(a.Get(), speaker.data(), kOddRate / 100, kOddRate);
      std::vector<int16_t> mic(kFrame, 0);
      SIPMixMicrophoneFrame(a.Get(), mic.data(), kFrame, kRate);
    }
    ASSERT_TRUE(SIPRecordFinish(a.Get(), &error)) << error;
    std::vector<int16_t> samples = ReadRecording(path);
    EXPECT_EQ(20u * kFrame, samples.size()) << "the call's length";
    EXPECT_TRUE(Lacks(samples, 600));
  }
  const std::string text = log.Text();
  const std::string line = "received audio at 24000 Hz cannot be recorded at 8000 Hz";
  size_t count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) count++;
  EXPECT_EQ(2u, count) << text;
}

// The user hears a sound played into the call as well as the remote party
// does; the recording holds it once, in what this side sent, at its level
// (0.7 of full scale, unclipped), whatever the microphone and the far side
// add.
TEST_F(CallAudioTest, ASoundPlayedIntoTheCallIsRecordedOnceAtItsLevel) {
  struct Case {
    const char* name;
    bool microphone;
    double remoteHz;
  } cases[] = {{"alone", false, 0}, {"with the microphone and the far side", true, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    SIPTransactionHolder a = RecordingCall("call_played", !c.microphone, &path);
    DWORD error = 0;
    const std::vector<int16_t> sound = Sweep(kRate / 2, kRate, 300, 3000, 0.7 * 32767);
    ASSERT_TRUE(a->playInto->Start(sound.data(), sound.size(), kRate, CallPlayIntoEnd()));
    std::vector<Heard> heard = Run({a}, {c.remoteHz}, 440, 100);
    ASSERT_TRUE(SIPRecordFinish(a.Get(), &error));
    EXPECT_GT(sound_test::FindInMix(sound, heard[0].played, 16).correlation, 0.5) << "the user hears it";
    const std::vector<int16_t> recorded = ReadRecording(path);
    const sound_test::SourceInMix found = sound_test::FindInMix(sound, recorded, 16);
    EXPECT_GT(found.correlation, c.microphone ? 0.8 : 0.999);
    EXPECT_NEAR(1.0, found.gain, 0.02);
    EXPECT_LT(found.second, 0.2) << "another copy at " << found.secondLag << ", the first at " << found.lag;
    if (!c.microphone) {
      int peak = 0;
      for (int16_t sample : recorded) peak = std::max(peak, std::abs(static_cast<int>(sample)));
      EXPECT_LE(peak, static_cast<int>(0.7 * 32767) + 1) << "clipped";
    }
  }
}

// The page reads the recording's file (its size) while it records, which
// holds the recording lock for a moment: the audio threads do not wait for
// it, and the frames of that moment still reach the recording, in order.
// The page may hold the lock for a while (a slow file call, a thread the
// system put aside on a loaded machine): up to a second of frames waits,
// and the far side's audio of that time is still there for them.
TEST_F(CallAudioTest, AFrameThatFindsTheRecordingLockTakenIsRecordedWithTheNext) {
  for (int heldFrames : {12, 60}) {
    SCOPED_TRACE(heldFrames);
    std::string path;
    SIPTransactionHolder a = RecordingCall("call_locked", true, &path);
    DWORD error = 0;
    const std::vector<int16_t> sound = Sweep(kRate / 2, kRate, 300, 3000, 0.5 * 32767);
    ASSERT_TRUE(a->playInto->Start(sound.data(), sound.size(), kRate, CallPlayIntoEnd()));
    Run({a}, {600}, 440, 10);
    ASSERT_NO_FATAL_FAILURE(RunWithRecordingLockHeld(a, heldFrames));
    Run({a}, {600}, 440, 70 - heldFrames);
    ASSERT_TRUE(SIPRecordFinish(a.Get(), &error));
    const std::vector<int16_t> recorded = ReadRecording(path);
    EXPECT_EQ(80u * kFrame, recorded.size());
    const sound_test::SourceInMix found = sound_test::FindInMix(sound, recorded, 16);
    EXPECT_GT(found.correlation, 0.9);
    EXPECT_NEAR(1.0, found.gain, 0.02) << "a jump at a lost frame splits the sound";
    EXPECT_LT(found.second, 0.2) << "at " << found.secondLag << ", the first at " << found.lag;
    // The far side (600 Hz) went on through the held moment too.
    const auto held = recorded.begin() + 20 * kFrame;
    EXPECT_GT(ToneLevel(std::vector<int16_t>(held, held + (heldFrames - 2) * kFrame), kRate, 600), 3000);
    a->playInto->Stop();
  }
}

// A page that holds the recording lock for longer than a second: a second
// of the call's frames waits for it (the far side's audio of that time is
// kept as long), the frames after that are not recorded.
TEST_F(CallAudioTest, AtMostASecondOfFramesWaitsForTheRecordingLock) {
  std::string path;
  SIPTransactionHolder a = RecordingCall("call_locked_long", false, &path);
  DWORD error = 0;
  Run({a}, {600}, 440, 10);
  ASSERT_NO_FATAL_FAILURE(RunWithRecordingLockHeld(a, 150));
  Run({a}, {600}, 440, 20);
  ASSERT_TRUE(SIPRecordFinish(a.Get(), &error));
  EXPECT_EQ((10u + 100u + 20u) * kFrame, ReadRecording(path).size());
}

// The engine's capture and playout threads each keep their own 10 ms clock
// and either may run late: the speaker hook may run several times between
// two microphone frames, or the other way round. Whatever the order, every
// received sample is recorded at most once, all at one offset from what was
// received; only after the received audio stopped for longer than the
// recording keeps (a hold) may it come back at another.
TEST_F(CallAudioTest, TheFarSideIsRecordedOnceAtOneOffsetWhicheverThreadRunsLate) {
  struct Case {
    const char* name;
    std::string schedule;  // s: a speaker frame, m: a microphone frame
    size_t offsets;        // how many offsets the received audio may have
    double recorded;       // at least this share of what was received
  } cases[] = {
      {"in turn", "", 1, 0.9},
      {"playout three frames late at times", "mmmsss", 1, 0.9},
      {"capture six frames late at times", "ssssssmmmmmm", 1, 0.9},
      {"both in bursts", "ssmmmsmmsssmsm", 1, 0.9},
      {"the far side stops for half a second", "", 2, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string schedule;
    if (c.offsets == 2) {
      for (int i = 0; i < 40; i++) schedule += "sm";
      schedule += std::string(50, 'm');
      for (int i = 0; i < 60; i++) schedule += "sm";
    } else {
      const std::string unit = c.schedule.empty() ? std::string("sm") : c.schedule;
      while (schedule.size() < 300) schedule += unit;
    }
    std::string path;
    SIPTransactionHolder a = RecordingCall("call_timeline", true, &path);
    DWORD error = 0;
    // Every received sample is told apart by its value: its place + 1.
    int16_t next = 1;
    size_t received = 0;
    for (char step : schedule) {
      std::vector<int16_t> frame(kFrame);
      if (step == 's') {
        for (int16_t& sample : frame) sample = next++;
        received += kFrame;
        SIPMixSpeakerFrame(a.Get(), frame.data(), kFrame, kRate);
      } else {
        SIPMixMicrophoneFrame(a.Get(), frame.data(), kFrame, kRate);
      }
    }
    ASSERT_TRUE(SIPRecordFinish(a.Get(), &error));
    const std::vector<int16_t> recorded = ReadRecording(path);
    std::vector<long> offsets;
    std::vector<int> seen(static_cast<size_t>(next), 0);
    size_t heard = 0;
    for (size_t at = 0; at < recorded.size(); at++) {
      const int16_t value = recorded[at];
      if (value == 0) continue;
      ASSERT_GT(value, 0);
      ASSERT_LT(value, next);
      EXPECT_EQ(0, seen[static_cast<size_t>(value)]++) << "sample " << value << " recorded twice";
      const long offset = static_cast<long>(at) - (value - 1);
      if (offsets.empty() || offsets.back() != offset) offsets.push_back(offset);
      heard++;
    }
    EXPECT_LE(offsets.size(), c.offsets) << "the far side moved in the recording";
    EXPECT_GE(double(heard), c.recorded * double(received));
  }
}

TEST_F(CallAudioTest, ARecordingThatCannotStartSaysWhy) {
  SIPTransactionHolder a = FocusedCall();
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
