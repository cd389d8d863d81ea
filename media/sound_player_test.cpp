// The player and the recorder on the null sound device: what is played is
// collected by the device, what is captured comes from its tone source.
#include "media/sound_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/sound_device.h"
#include "media/sound_recorder.h"
#include "media/sound_test_util.h"
#include "media/tone_level_test_util.h"
#include "package/vfs.h"
#include "runtime/scoped_handle.h"
#include "testing/peer_skip.h"
#include "testing/process_log_capture.h"
#include "testing/resource_growth.h"

namespace {

using sound_test::Host;
using sound_test::Quoted;

struct EndEvents {
  volatile LONG sounds = 0;
  volatile LONG tunes = 0;
  bool muteMicrophone = false;
};

class SoundPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSoundDeviceLayer(GetNullSoundDevice());
    SoundEventHooks hooks;
    hooks.context = &events_;
    hooks.soundFinished = [](void* context, HWND, const std::shared_ptr<SoundFilePlayer>&) {
      InterlockedIncrement(&static_cast<EndEvents*>(context)->sounds);
    };
    hooks.muteMicrophone = [](void* context, HWND) { return static_cast<EndEvents*>(context)->muteMicrophone; };
    SetSoundEventHooks(hooks);
    GetNullSoundDevice()->SetCaptureSilence();
  }
  void TearDown() override {
    SetSoundEventHooks(SoundEventHooks());
    SetSoundDeviceLayer(nullptr);
    for (const std::string& path : paths_) DeleteFileA(path.c_str());
  }
  std::string Path(const char* stem, const char* extension = ".wav") {
    paths_.push_back(host_tools::TempFilePath(stem) + extension);
    return paths_.back();
  }
  static SoundPlayRequest Request(const std::string& path, int flags = 0) {
    SoundPlayRequest request;
    request.path = path;
    request.flags = flags;
    return request;
  }
  // What the player of the request played, once it was made and started
  // (nothing when it was not).
  static std::vector<uint8_t> Played(const SoundPlayRequest& request) {
    GetNullSoundDevice()->CollectPlayed();
    SoundPlayerPointer player = SoundFilePlayerCreate(request);
    EXPECT_NE(nullptr, player);
    EXPECT_EQ(kSoundOk, player ? player->Status() : kSoundFailed);
    std::vector<uint8_t> played;
    SoundFormat format;
    GetNullSoundDevice()->TakePlayed(&played, &format);
    return played;
  }
  static bool WaitFor(const volatile LONG* value, LONG wanted, DWORD ms) {
    DWORD start = GetTickCount();
    while (*value != wanted && GetTickCount() - start < ms) Sleep(5);
    return *value == wanted;
  }
  // A loop's stream plays until the player is stopped, with no end event.
  void ExpectLoopPlaysUntilStopped(const SoundPlayerPointer& player) {
    AudioStreamPointer stream = player->Stream();
    ASSERT_NE(nullptr, stream);
    EXPECT_TRUE(stream->Playing());
    player->Stop();
    EXPECT_FALSE(stream->Playing());
    EXPECT_EQ(0, events_.sounds);
  }

  EndEvents events_;
  std::vector<std::string> paths_;
};

TEST_F(SoundPlayerTest, SoxFilesPlaySynchronouslyForTheirLength) {
  struct Format {
    int rate, bits, channels;
  };
  const Format formats[] = {{8000, 8, 1}, {8000, 16, 1}, {11025, 16, 2}, {22050, 8, 2}, {44100, 16, 1},
                            {48000, 16, 2}};
  for (const Format& f : formats) {
    std::string path = Path("sound_sox");
    if (!sound_test::SoxSine(path, f.rate, f.bits, f.channels, 0.25, 500)) VYNCC_PEER_MISSING() << "no host sox";
    SoundInfo info;
    ASSERT_TRUE(GetSoundInfo(path.c_str(), &info)) << f.rate;
    DWORD expectedBytes = f.rate / 4 * f.channels * f.bits / 8;
    GetNullSoundDevice()->CollectPlayed();
    DWORD start = GetTickCount();
    SoundPlayerPointer player = SoundFilePlayerCreate(Request(path));
    DWORD elapsed = GetTickCount() - start;
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(kSoundOk, player->Status());
    std::vector<uint8_t> played;
    SoundFormat format;
    GetNullSoundDevice()->TakePlayed(&played, &format);
    EXPECT_EQ(expectedBytes, played.size()) << f.rate << "/" << f.bits << "/" << f.channels;
    EXPECT_EQ(static_cast<uint32_t>(f.rate), format.samplesPerSecond);
    EXPECT_EQ(f.channels, format.channels);
    EXPECT_GE(elapsed, 150u);  // it waited for the sound
    EXPECT_EQ(0, events_.sounds);  // a synchronous play raises no end event
  }
}

TEST_F(SoundPlayerTest, AsynchronousPlayReturnsAtOnceAndEndsOnce) {
  std::string path = Path("sound_async");
  if (!sound_test::SoxSine(path, 8000, 16, 1, 2.0, 440)) VYNCC_PEER_MISSING() << "no host sox";
  SoundPlayerPointer player = SoundFilePlayerCreate(Request(path, kSoundAsynchronous));
  ASSERT_NE(nullptr, player);
  // Returned before the sound's end: its end has not been raised yet and
  // its thread still plays.
  EXPECT_EQ(0, events_.sounds);
  EXPECT_FALSE(player->ThreadDone());
  EXPECT_EQ(kSoundOk, player->Status());
  EXPECT_TRUE(WaitFor(&events_.sounds, 1, 60000));
  // Once the thread that raises the end is gone, no second end can come.
  ULONGLONG bound = GetTickCount64() + 60000;
  while (!player->ThreadDone() && GetTickCount64() < bound) Sleep(5);
  ASSERT_TRUE(player->ThreadDone());
  EXPECT_EQ(1, events_.sounds);
  // The waiting loop measured what played and kept its last 10 ms for the
  // meters.
  AudioStreamPointer stream = player->Stream();
  ASSERT_NE(nullptr, stream);
  EXPECT_GT(stream->Meter()->peak, 10000);
  EXPECT_GT(stream->Meter()->levelDb, -20.0);
  EXPECT_EQ(160u, VYNCBUFFER::Available(stream->Ring()));
}

TEST_F(SoundPlayerTest, RepeatsPlayTheDataAgainAfterThePause) {
  std::string path = Path("sound_repeat");
  if (!sound_test::SoxSine(path, 8000, 16, 1, 0.1, 440)) VYNCC_PEER_MISSING() << "no host sox";
  SoundPlayRequest request = Request(path);
  request.repeatCount = 3;
  request.pauseMs = 100;
  GetNullSoundDevice()->CollectPlayed();
  DWORD start = GetTickCount();
  SoundPlayerPointer player = SoundFilePlayerCreate(request);
  DWORD elapsed = GetTickCount() - start;
  ASSERT_NE(nullptr, player);
  std::vector<uint8_t> played;
  SoundFormat format;
  GetNullSoundDevice()->TakePlayed(&played, &format);
  EXPECT_EQ(3u * 1600, played.size());
  EXPECT_GE(elapsed, 480u);  // three plays of 100 ms and two pauses of 100 ms
  EXPECT_EQ(0, events_.sounds);
}

TEST_F(SoundPlayerTest, SynchronousLoopPlaysAsynchronouslyUntilStopped) {
  std::string path = Path("sound_loop");
  if (!sound_test::SoxSine(path, 8000, 16, 1, 0.05, 440)) VYNCC_PEER_MISSING() << "no host sox";
  DWORD start = GetTickCount();
  SoundPlayerPointer player = SoundFilePlayerCreate(Request(path, kSoundLoop));
  ASSERT_NE(nullptr, player);
  EXPECT_LT(GetTickCount() - start, 5000u);  // a loop has no end to wait for
  EXPECT_TRUE(player->Flags() & kSoundAsynchronous);
  Sleep(200);
  ExpectLoopPlaysUntilStopped(player);
}

// A loop on a thread of its own with a duration of 0: the thread's wait
// ends at once, and the stream goes on looping until it is stopped.
TEST_F(SoundPlayerTest, LoopWithADurationOfZeroEndsTheWaitAtOnce) {
  std::string path = Path("sound_loop_zero");
  if (!sound_test::SoxSine(path, 8000, 16, 1, 0.05, 440)) VYNCC_PEER_MISSING() << "no host sox";
  SoundPlayerPointer player = SoundFilePlayerCreate(Request(path, kSoundLoop | kSoundOwnThread));
  ASSERT_NE(nullptr, player);
  ULONGLONG bound = GetTickCount64() + 60000;
  while (!player->ThreadDone() && GetTickCount64() < bound) Sleep(5);
  ASSERT_TRUE(player->ThreadDone());
  ExpectLoopPlaysUntilStopped(player);
}

// A pass of the player's wait that throws is logged, and the wait goes on:
// the sound plays to its end.
TEST_F(SoundPlayerTest, WaitSurvivesAnExceptionInAPass) {
  std::string path = Path("sound_throw");
  if (!sound_test::SoxSine(path, 8000, 16, 1, 1.0, 440)) VYNCC_PEER_MISSING() << "no host sox";
  SoundEventHooks hooks = GetSoundEventHooks();
  // Once the sound plays, the wait asks for the owner's speaker setting on
  // every pass: the next such question throws.
  static volatile LONG armed, asked;
  armed = 0;
  asked = 0;
  hooks.muteSpeaker = [](void*, HWND) -> bool {
    if (InterlockedExchange(&armed, 0) == 1) throw std::runtime_error("a failing pass");
    InterlockedIncrement(&asked);
    return false;
  };
  SetSoundEventHooks(hooks);
  ProcessLogCapture log("sound-sleep-exception");
  ASSERT_TRUE(log.opened());
  SoundPlayerPointer player = SoundFilePlayerCreate(Request(path, kSoundAsynchronous));
  ASSERT_NE(nullptr, player);
  ULONGLONG bound = GetTickCount64() + 60000;
  AudioStreamPointer stream;
  while (!(stream = player->Stream()) && GetTickCount64() < bound) Sleep(5);
  ASSERT_NE(nullptr, stream);
  while (!stream->Playing() && GetTickCount64() < bound) Sleep(5);
  const LONG before = asked;
  InterlockedExchange(&armed, 1);
  EXPECT_TRUE(WaitFor(&events_.sounds, 1, 60000));
  while (!player->ThreadDone() && GetTickCount64() < bound) Sleep(5);
  ASSERT_TRUE(player->ThreadDone());
  EXPECT_EQ(0, armed) << "the wait asked no more";
  EXPECT_GT(asked, before) << "the wait went on after the failing pass";
  const std::string text = log.Text();
  // A line written with a leading "!" is a warning of the log.
  const size_t warning = text.find("--- WARNING ---");
  ASSERT_NE(std::string::npos, warning) << text;
  EXPECT_NE(std::string::npos, text.find("- VYNPlaySoundSleep: Unexpected exception...", warning)) << text;
}

TEST_F(SoundPlayerTest, PauseResumeAndPosition) {
  std::string path = Path("sound_pause");
  if (!sound_test::SoxSine(path, 8000, 16, 1, 2.0, 440)) VYNCC_PEER_MISSING() << "no host sox";
  SoundPlayerPointer player = SoundFilePlayerCreate(Request(path, kSoundAsynchronous));
  ASSERT_NE(nullptr, player);
  EXPECT_EQ(24000u, player->PositionToOffset(1500));  // 16 bytes per ms
  EXPECT_EQ(32000u, player->PositionToOffset(99999));
  player->Pause();
  AudioStreamPointer stream = player->Stream();
  EXPECT_FALSE(stream->Playing());
  player->Resume();
  EXPECT_TRUE(stream->Playing());
  player->SetPosition(1900);
  EXPECT_TRUE(WaitFor(&events_.sounds, 1, 1500));
  player->Stop();
}

TEST_F(SoundPlayerTest, RefusedFilesAndPasswords) {
  EXPECT_EQ(nullptr, SoundFilePlayerCreate(Request("C:\\some.ogg")));
  SoundPlayerPointer missing = SoundFilePlayerCreate(Request(Path("sound_missing")));
  ASSERT_NE(nullptr, missing);
  EXPECT_EQ(kSoundFailed, missing->Status());
  // A truncated file (its data chunk claims more than is there) plays nothing.
  std::string path = Path("sound_cut");
  if (!sound_test::SoxSine(path, 8000, 16, 1, 0.2, 440)) VYNCC_PEER_MISSING() << "no host sox";
  std::string bytes = sound_test::ReadFile(path);
  bytes.resize(bytes.size() / 2);
  ASSERT_TRUE(host_tools::WriteWholeFile(path, bytes.data(), bytes.size()));
  GetNullSoundDevice()->CollectPlayed();
  SoundPlayerPointer cut = SoundFilePlayerCreate(Request(path));
  ASSERT_NE(nullptr, cut);
  EXPECT_EQ(kSoundFailed, cut->Status());
  // A password the file has no check value for is refused.
  std::string plain = Path("sound_plain");
  ASSERT_TRUE(sound_test::SoxSine(plain, 8000, 16, 1, 0.1, 440));
  SoundPlayRequest request = Request(plain);
  request.password = "pw";
  EXPECT_EQ(kSoundWrongPassword, SoundFilePlayerCreate(request)->Status());
  // Enciphered data plays as the original under its password.
  ASSERT_EQ(kSoundOk, WAVSetSoundPassword("pw", plain.c_str(), ""));
  SoundPlayerPointer ok = SoundFilePlayerCreate(request);
  EXPECT_EQ(kSoundOk, ok->Status());
  std::vector<uint8_t> played;
  SoundFormat format;
  GetNullSoundDevice()->TakePlayed(&played, &format);
  ASSERT_EQ(1600u, played.size());
  const int16_t* samples = reinterpret_cast<const int16_t*>(played.data());
  EXPECT_EQ(440, sound_test::DominantFrequency(samples, 800, 8000, 300, 600));
}

TEST_F(SoundPlayerTest, GainThatWouldClipIsLowered) {
  std::string path = Path("sound_gain");
  if (!sound_test::SoxSine(path, 8000, 16, 1, 0.1, 440)) VYNCC_PEER_MISSING() << "no host sox";
  SoundPlayRequest request = Request(path);
  request.gain = 3.0;
  GetNullSoundDevice()->CollectPlayed();
  SoundPlayerPointer player = SoundFilePlayerCreate(request);
  ASSERT_NE(nullptr, player);
  std::vector<uint8_t> played;
  SoundFormat format;
  GetNullSoundDevice()->TakePlayed(&played, &format);
  const int16_t* samples = reinterpret_cast<const int16_t*>(played.data());
  int peak = 0;
  for (size_t i = 0; i < played.size() / 2; i++) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  EXPECT_GE(peak, 32000);  // lowered to reach full scale, not beyond
  EXPECT_LE(peak, 32767);
}

TEST_F(SoundPlayerTest, RecorderWritesAFileSoxReadsAndKeepsTheSameAudio) {
  GetNullSoundDevice()->SetCaptureTone(440, 12000);
  std::string path = Path("sound_record");
  SoundRecordRequest request;
  request.path = path;
  request.password = "rec";
  SoundRecorderPointer recorder = SoundRecorderCreate(request);
  ASSERT_NE(nullptr, recorder);
  EXPECT_EQ(kSoundOk, recorder->Status());
  Sleep(500);
  recorder->Stop();
  RecordedSoundPointer sound = recorder->TakeRecordedSound();
  ASSERT_NE(nullptr, sound);
  EXPECT_EQ(0u, sound->data.size() % 160);  // whole 10 ms chunks
  EXPECT_GE(sound->data.size(), 6000u);
  EXPECT_LE(sound->data.size(), 12000u);
  EXPECT_NEAR(sound->data.size() / 16.0, sound->durationMs, 0.5);
  // The file holds the same audio, plain, with a check value for the password.
  std::string bytes = sound_test::ReadFile(path);
  ASSERT_EQ(44 + sound->data.size() + kSoundTrailerSize, bytes.size());
  EXPECT_EQ(0, memcmp(bytes.data() + 44, sound->data.data(), sound->data.size()));
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(path.c_str(), &info));
  EXPECT_EQ(1, WAVCheckSoundPassword("rec", info.payload, 1, 8000, 16));
  const int16_t* samples = reinterpret_cast<const int16_t*>(sound->data.data());
  EXPECT_EQ(440, sound_test::DominantFrequency(samples, 2000, 8000, 200, 1000));
  std::string soxi = Host("soxi -r " + Quoted(path) + "; soxi -c " + Quoted(path) + "; soxi -s " + Quoted(path));
  if (!soxi.empty()) {
    EXPECT_EQ("8000\n1\n" + std::to_string(sound->data.size() / 2), soxi);
    std::string stat = Host("sox " + Quoted(path) + " -n stat 2>&1 | grep 'Rough' | tr -s ' ' | cut -d' ' -f3");
    EXPECT_NEAR(440, std::atoi(stat.c_str()), 15) << stat;
  }
  // No chunk arrives after the stop.
  size_t kept = recorder->CapturedBytes();
  Sleep(60);
  EXPECT_EQ(kept, recorder->CapturedBytes());
  EXPECT_EQ(bytes, sound_test::ReadFile(path));
  // The player takes the plain audio as it is under the password; the
  // password member enciphers that audio, never noise made of it, and
  // gives it back plain.
  struct Step {
    const char* what;
    const char* oldPassword;  // given to the password member (none: not called)
    const char* password;     // the file's from then on
  } const steps[] = {
      {"played under the recorder's password", nullptr, "rec"},
      {"enciphered", "rec", "new"},
      {"plain again", "new", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.oldPassword) {
      ASSERT_EQ(kSoundOk, WAVSetSoundPassword(step.password, path.c_str(), step.oldPassword));
    }
    if (!*step.password) {
      bytes = sound_test::ReadFile(path);
      ASSERT_EQ(44 + sound->data.size() + kSoundTrailerSize, bytes.size());
      EXPECT_EQ(0, memcmp(bytes.data() + 44, sound->data.data(), sound->data.size()));
    }
    SoundPlayRequest play = Request(path);
    play.password = step.password;
    EXPECT_EQ(sound->data, Played(play));
  }
}

TEST_F(SoundPlayerTest, MutedMicrophoneRecordsSilenceOfTheRightLength) {
  GetNullSoundDevice()->SetCaptureTone(440, 12000);
  events_.muteMicrophone = true;
  SoundRecordRequest request;
  request.samplesPerSecond = 16000;
  request.channels = 2;
  SoundRecorderPointer recorder = SoundRecorderCreate(request);
  ASSERT_NE(nullptr, recorder);
  Sleep(300);
  recorder->Stop();
  RecordedSoundPointer sound = recorder->TakeRecordedSound();
  EXPECT_EQ(0u, sound->data.size() % 640);
  EXPECT_GE(sound->data.size(), 640u * 20);
  for (uint8_t byte : sound->data) ASSERT_EQ(0, byte);
  EXPECT_NEAR(sound->data.size() / 64.0, sound->durationMs, 0.5);
}

// A recorded sound plays back as it was recorded, with or without a
// password (its data is the recorder's plain audio).
TEST_F(SoundPlayerTest, RecordedSoundPlaysBack) {
  GetNullSoundDevice()->SetCaptureTone(1000, 8000);
  for (const char* password : {"", "pw"}) {
    SCOPED_TRACE(password);
    SoundRecordRequest record;
    record.password = password;
    SoundRecorderPointer recorder = SoundRecorderCreate(record);
    ASSERT_NE(nullptr, recorder);
    Sleep(200);
    recorder->Stop();
    SoundPlayRequest request;
    request.recorded = recorder->TakeRecordedSound();
    request.password = password;
    ASSERT_FALSE(request.recorded->data.empty());
    EXPECT_EQ(request.recorded->data, Played(request));
  }
}

TEST_F(SoundPlayerTest, Mp3FilesThatDoNotRenderPlayNothing) {
  // Wine keeps one handle for every filter graph made and let go (shown by
  // testing/wine_filter_graph_handles.cpp); the player's thread makes one.
  AllowResourceGrowth("Wine keeps a handle per DirectShow filter graph");
  // No MP3 decoder or audio renderer here: the graph does not load.
  std::string path = Path("sound_mp3", ".mp3");
  ASSERT_TRUE(host_tools::WriteWholeFile(path, "ID3\x03\0\0\0\0\0\0not really", 20));
  SoundInfo info;
  EXPECT_FALSE(GetSoundInfo(path.c_str(), &info));
  for (DWORD repeat : {0u, 2u}) {
    SoundPlayRequest request = Request(path);
    request.repeatCount = repeat;
    SoundPlayerPointer player = SoundFilePlayerCreate(request);
    ASSERT_NE(nullptr, player) << repeat;
    EXPECT_EQ(kSoundFailed, player->Status());
    player->Pause();
    player->SetPosition(10);
    player->Stop();
  }
}

TEST_F(SoundPlayerTest, SoundsOfTheMountedPackagePlayAndRefuseWrites) {
  std::string file = Path("sound_package");
  if (!sound_test::SoxSine(file, 8000, 16, 1, 0.1, 440)) VYNCC_PEER_MISSING() << "no host sox";
  std::string bytes = sound_test::ReadFile(file);
  InitVFSRootPath(VFSRootPath);
  std::string entry = std::string(VFSRootPath) + "\\sounds\\ring.wav";
  ASSERT_NE(nullptr, VFSAddEntry(entry.c_str(), bytes.data(), static_cast<DWORD>(bytes.size())));
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(entry.c_str(), &info));
  EXPECT_FLOAT_EQ(100.0f, info.durationMs);
  GetNullSoundDevice()->CollectPlayed();
  SoundPlayerPointer player = SoundFilePlayerCreate(Request(entry));
  ASSERT_NE(nullptr, player);
  EXPECT_EQ(kSoundOk, player->Status());
  std::vector<uint8_t> played;
  SoundFormat format;
  GetNullSoundDevice()->TakePlayed(&played, &format);
  EXPECT_EQ(1600u, played.size());
  EXPECT_NE(kSoundOk, WAVSetSoundInfo(entry.c_str(), "", "x"));
  EXPECT_NE(kSoundOk, WAVSetSoundPassword("pw", entry.c_str(), ""));
  VFSClearTable();
}

TEST_F(SoundPlayerTest, DevicesThatDoNotOpenFail) {
  SoundRecordRequest request;
  request.device = 7;
  EXPECT_EQ(nullptr, SoundRecorderCreate(request));
  std::string path = Path("sound_device");
  if (!sound_test::SoxSine(path, 8000, 16, 1, 0.05, 440)) VYNCC_PEER_MISSING() << "no host sox";
  SoundPlayRequest play = Request(path);
  play.device = 7;
  SoundPlayerPointer player = SoundFilePlayerCreate(play);
  ASSERT_NE(nullptr, player);
  EXPECT_EQ(kSoundFailed, player->Status());
}

// Playing into a call: the data lands in the call's play-into-call buffer,
// which the call's microphone hook drains 10 ms per frame.
class SoundIntoCallTest : public SoundPlayerTest {
 protected:
  // What the call sends over frames of 10 ms at rate (the microphone is
  // silent), until the sound ends or frames ran.
  std::vector<int16_t> Drain(int rate, int frames) {
    std::vector<int16_t> sent;
    for (int f = 0; f < frames; f++) {
      std::vector<int16_t> frame(static_cast<size_t>(rate / 100), 0);
      call_->MixIntoMicrophone(frame.data(), rate / 100, rate);
      sent.insert(sent.end(), frame.begin(), frame.end());
    }
    return sent;
  }
  // Every end the call told has reached the page's hook: each goes on a
  // thread of its own, so a second end would come after the first was seen.
  static void ExpectCallSoundEndsDelivered() {
    DWORD start = GetTickCount();
    while (CallSoundEndsPending() != 0 && GetTickCount() - start < 10000) Sleep(5);
    EXPECT_EQ(0, CallSoundEndsPending()) << "the ends' threads finished";
  }
  SoundPlayRequest CallRequest(const std::string& path, int flags = 0) {
    SoundPlayRequest request = Request(path, flags);
    request.call = call_;
    return request;
  }
  CallPlayIntoPointer call_ = std::make_shared<CallPlayInto>();
};

TEST_F(SoundIntoCallTest, StereoFileGoesIntoTheCallAsMonoAndEndsOnce) {
  for (int flags : {0, kSoundAsynchronous}) {
    SCOPED_TRACE(flags);
    events_.sounds = 0;
    std::string path = Path("sound_call");
    if (!sound_test::SoxSine(path, 16000, 16, 2, 0.5, 1000)) VYNCC_PEER_MISSING() << "no host sox";
    // Nothing waits for a call's sound: its buffer drains only as this test
    // takes frames below, so a create that waited for the end would not return.
    SoundPlayerPointer player = SoundFilePlayerCreate(CallRequest(path, flags));
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(kSoundOk, player->Status());
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(call_->IsActive());
    EXPECT_EQ(nullptr, player->Stream()) << "no device stream";
    EXPECT_EQ(8000u, player->DataLength() / 2) << "half a second of mono";
    std::vector<int16_t> sent = Drain(8000, 49);
    EXPECT_EQ(1000, sound_test::DominantFrequency(sent.data(), sent.size(), 8000, 900, 1100));
    EXPECT_GT(tone_test::ToneLevel(sent, 8000, 1000), 10000);
    EXPECT_EQ(0, events_.sounds);
    Drain(8000, 3);
    EXPECT_FALSE(call_->IsActive());
    EXPECT_TRUE(WaitFor(&events_.sounds, 1, 10000)) << "the end of the sound";
    Drain(8000, 3);
    std::weak_ptr<SoundFilePlayer> ended = player;
    player.reset();
    ExpectCallSoundEndsDelivered();
    EXPECT_TRUE(ended.expired()) << "the end's thread let go of the player";
    EXPECT_EQ(1, events_.sounds) << "once";
  }
}

TEST_F(SoundIntoCallTest, OnlySixteenBitPcmGoesIntoACall) {
  std::string path = Path("sound_call8");
  if (!sound_test::SoxSine(path, 8000, 8, 1, 0.1, 440)) VYNCC_PEER_MISSING() << "no host sox";
  SoundPlayerPointer player = SoundFilePlayerCreate(CallRequest(path));
  ASSERT_NE(nullptr, player);
  EXPECT_EQ(kSoundNotForCall, player->Status());
  EXPECT_FALSE(call_->IsActive());
  SoundPlayRequest mp3 = CallRequest(Path("sound_call", ".mp3"));
  player = SoundFilePlayerCreate(mp3);
  ASSERT_NE(nullptr, player);
  EXPECT_EQ(kSoundNotForCall, player->Status());
}

TEST_F(SoundIntoCallTest, PauseResumePositionAndStopActOnTheCallsBuffer) {
  std::string path = Path("sound_call_pos");
  if (!sound_test::SoxSine(path, 8000, 16, 1, 2.0, 500)) VYNCC_PEER_MISSING() << "no host sox";
  SoundPlayerPointer player = SoundFilePlayerCreate(CallRequest(path, kSoundAsynchronous));
  ASSERT_NE(nullptr, player);
  ASSERT_EQ(kSoundOk, player->Status());
  Drain(8000, 10);
  EXPECT_EQ(800u, call_->Position());
  player->Pause();
  EXPECT_FALSE(call_->IsActive());
  std::vector<int16_t> paused = Drain(8000, 5);
  EXPECT_LT(tone_test::ToneLevel(paused, 8000, 500), 10);
  EXPECT_EQ(800u, call_->Position());
  player->Resume();
  EXPECT_TRUE(call_->IsActive());
  // 1500 ms into 16-bit mono 8000 Hz data is byte 24000: 4000 samples are
  // left of the 16000.
  player->SetPosition(1500);
  Drain(8000, 49);
  EXPECT_TRUE(call_->IsActive());
  Drain(8000, 2);
  EXPECT_FALSE(call_->IsActive());
  EXPECT_TRUE(WaitFor(&events_.sounds, 1, 10000));
  // Stop empties the buffer without an end event.
  player->SetPosition(0);
  EXPECT_TRUE(call_->IsActive());
  player->Stop();
  EXPECT_FALSE(call_->IsActive());
  Drain(8000, 5);
  ExpectCallSoundEndsDelivered();
  EXPECT_EQ(1, events_.sounds);
}

// The end of a sound played into a call comes on the call's capture
// thread, inside the engine's hook lock (or under the call's media lock when
// the call's media stop): the page's answer to it, which waits for the
// page's thread, must not hold that thread, or a page that hangs up
// meanwhile waits for the lock as long as the answer waits for the page.
TEST_F(SoundIntoCallTest, TheEndOfASoundInACallDoesNotHoldTheCallsAudioThread) {
  std::string path = Path("sound_call_late_page");
  if (!sound_test::SoxSine(path, 8000, 16, 1, 0.1, 500)) VYNCC_PEER_MISSING() << "no host sox";
  struct Page {
    ScopedHandle release{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    ScopedHandle answered{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    volatile LONG releasedFirst = 0;
  } page;
  SoundEventHooks hooks;
  hooks.context = &page;
  hooks.soundFinished = [](void* context, HWND, const std::shared_ptr<SoundFilePlayer>&) {
    auto* p = static_cast<Page*>(context);
    // The page answers only once the audio thread went on (or, when the
    // audio thread waits for this answer, after a while).
    InterlockedExchange(&p->releasedFirst, WaitForSingleObject(p->release.get(), 5000) == WAIT_OBJECT_0 ? 1 : 0);
    SetEvent(p->answered.get());
  };
  SetSoundEventHooks(hooks);
  SoundPlayerPointer player = SoundFilePlayerCreate(CallRequest(path, kSoundAsynchronous));
  ASSERT_NE(nullptr, player);
  ASSERT_EQ(kSoundOk, player->Status());
  Drain(8000, 12);  // the sound's 10 frames and its end
  EXPECT_FALSE(call_->IsActive());
  SetEvent(page.release.get());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(page.answered.get(), 10000));
  EXPECT_EQ(1, page.releasedFirst) << "the audio thread waited for the page's answer";
}

TEST_F(SoundIntoCallTest, ACallThatEndsDropsTheBufferAndThePlayer) {
  std::string path = Path("sound_call_end");
  if (!sound_test::SoxSine(path, 8000, 16, 1, 1.0, 500)) VYNCC_PEER_MISSING() << "no host sox";
  std::weak_ptr<SoundFilePlayer> watched;
  {
    SoundPlayerPointer player = SoundFilePlayerCreate(CallRequest(path));
    ASSERT_NE(nullptr, player);
    watched = player;
  }
  EXPECT_FALSE(watched.expired()) << "the call's buffer keeps the playing sound";
  call_.reset();
  EXPECT_TRUE(watched.expired()) << "no cycle between the call and the player";
}

}  // namespace
