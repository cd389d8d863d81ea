#include "media/sound_tune.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "media/sound_device.h"
#include "media/sound_samples.h"
#include "media/sound_test_util.h"

namespace {

struct ParseCase {
  const char* tune;
  std::vector<TuneNote> notes;
};

TEST(SoundTune, ParsesNotesDurationsAndOctaves) {
  const ParseCase cases[] = {
      {"Test:d=4,o=5,b=100:c,e,g", {{523, 600}, {659, 600}, {784, 600}}},
      {"x:d=4,o=5,b=120:8c6.", {{1046, 375}}},
      {"x:d=4,o=5,b=100:16p", {{0, 150}}},
      {"x:d=8,o=4,b=60:a,2a#5,c#7", {{440, 500}, {932, 2000}, {2217, 500}}},
      {"x : d = 4 , o = 5 , b = 100 : c , e", {{523, 600}, {659, 600}}},
      {"X:D=4,O=5,B=100:c,e", {{523, 600}, {659, 600}}},
      // Notes as people write them: separated by semicolons or line ends too.
      {"x:d=4,o=5,b=100:c;e\r\ng\n", {{523, 600}, {659, 600}, {784, 600}}},
      {"x:d=4,o=5,b=100:\n c,\n\te;\n", {{523, 600}, {659, 600}}},
      // The dot follows the octave: a dot before it makes the note dotted at
      // the default octave.
      {"x:d=4,o=5,b=120:8c.6", {{523, 375}}},
      // Missing settings take d=4, o=0 (the table shifted right by 7),
      // b=63; zeros never divide; an octave past 7 takes the default.
      {"x::c", {{16, 952}}},
      {"x:d=0,o=5,b=0:c,8d", {{523, 952}, {587, 476}}},
      {"c,e", {{16, 952}, {20, 952}}},
      {"x:d=4,b=100:c,e7,a4", {{16, 600}, {2637, 600}, {440, 600}}},
      {"x:b=100,o=9:a", {{27, 600}}},
      // No notes at all.
      {"x:d=4,o=5,b=100:", {}},
  };
  for (const ParseCase& c : cases) {
    std::vector<TuneNote> notes;
    EXPECT_TRUE(ParseRTTTL(c.tune, &notes)) << c.tune;
    EXPECT_EQ(c.notes, notes) << c.tune;
  }
  // A note outside the table (upper case is none of the table's) or a
  // token without a note: nothing plays.
  for (const char* bad : {"x:d=4,o=5,b=100:c,h,e", "x:d=4,o=5,b=100:c,e#", "x:d=4,o=5,b=100:8",
                          "X:D=4,O=5,B=100:C,E", "x:d=4,o=5,b=100:c,e/g"}) {
    std::vector<TuneNote> notes;
    EXPECT_FALSE(ParseRTTTL(bad, &notes)) << bad;
    EXPECT_TRUE(notes.empty());
  }
}

TEST(SoundTune, ToneGeneratorGivesItsFrequency) {
  for (int frequency : {440, 1000, 2637}) {
    std::vector<int16_t> samples(2048);
    SynthesizeTone(samples.size() * 2, 8000, frequency, samples.data());
    EXPECT_EQ(8192, samples[0]);  // a cosine starts at its peak
    EXPECT_EQ(frequency, sound_test::DominantFrequency(samples.data(), samples.size(), 8000, 100, 3900));
  }
}

class SoundTunePlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSoundDeviceLayer(GetNullSoundDevice());
    SoundEventHooks hooks;
    hooks.context = const_cast<LONG*>(&finished_);
    hooks.tuneFinished = [](void* context, HWND, const std::shared_ptr<TunePlayer>&) {
      InterlockedIncrement(static_cast<volatile LONG*>(context));
    };
    SetSoundEventHooks(hooks);
  }
  void TearDown() override {
    SetSoundEventHooks(SoundEventHooks());
    SetSoundDeviceLayer(nullptr);
  }
  volatile LONG finished_ = 0;
};

TEST_F(SoundTunePlayTest, TunePlaysTheNotesFrequencies) {
  TunePlayRequest request;
  request.tune = "Test:d=8,o=5,b=120:c,e,g";  // 250 ms each
  GetNullSoundDevice()->CollectPlayed();
  DWORD start = GetTickCount();
  TunePlayerPointer player = TunePlayerCreate(request);
  DWORD elapsed = GetTickCount() - start;
  ASSERT_NE(nullptr, player);
  EXPECT_EQ(kSoundOk, player->Status());
  EXPECT_GE(elapsed, 740u);
  EXPECT_EQ(1, finished_);
  std::vector<uint8_t> played;
  SoundFormat format;
  GetNullSoundDevice()->TakePlayed(&played, &format);
  EXPECT_EQ(8000u, format.samplesPerSecond);
  const int16_t* samples = reinterpret_cast<const int16_t*>(played.data());
  size_t count = played.size() / 2;
  ASSERT_GE(count, 5800u);
  // The frequencies of windows along the output, each kept when two windows
  // in a row agree: the notes in their order, however long each lasted.
  std::vector<int> heard;
  int previous = 0;
  for (size_t at = 0; at + 512 <= count; at += 256) {
    int frequency = sound_test::DominantFrequency(samples + at, 512, 8000, 400, 900);
    if (std::abs(frequency - previous) <= 16 && (heard.empty() || std::abs(heard.back() - frequency) > 16)) {
      heard.push_back(frequency);
    }
    previous = frequency;
  }
  ASSERT_EQ(3u, heard.size());
  const int expected[] = {523, 659, 784};
  for (int note = 0; note < 3; note++) EXPECT_NEAR(expected[note], heard[note], 16) << note;
}

TEST_F(SoundTunePlayTest, RepeatsStopAndSilentTunes) {
  TunePlayRequest request;
  request.tune = "x:d=16,o=6,b=240:c";  // one 62 ms note
  request.repeatCount = 1;
  TunePlayerPointer twice = TunePlayerCreate(request);
  ASSERT_NE(nullptr, twice);
  EXPECT_EQ(2, twice->NotesPlayed());
  // A note outside the table plays nothing (status 2); a tune without
  // notes plays nothing and ends well (status 0). The end comes for both.
  const struct {
    const char* tune;
    DWORD repeatCount;
    LONG status;
  } silent[] = {{"x:d=4,o=5,b=100:c,h", 0, kSoundFailed}, {"x:d=4,o=5,b=100:", 3, kSoundOk}};
  for (const auto& c : silent) {
    SCOPED_TRACE(c.tune);
    request.tune = c.tune;
    request.repeatCount = c.repeatCount;
    const LONG before = finished_;
    TunePlayerPointer player = TunePlayerCreate(request);
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(c.status, player->Status());
    EXPECT_EQ(0, player->NotesPlayed());
    EXPECT_EQ(before + 1, finished_);
  }
  request.repeatCount = 0;
  // An asynchronous tune returns at once and stops within a few ms.
  request.tune = "x:d=1,o=5,b=30:c,d,e";
  request.flags = kSoundAsynchronous;
  DWORD start = GetTickCount();
  TunePlayerPointer long_tune = TunePlayerCreate(request);
  ASSERT_NE(nullptr, long_tune);
  EXPECT_LT(GetTickCount() - start, 5000u);  // the tune lasts 24 s
  long_tune->SetPaused(true);
  long_tune->Stop();
  DWORD stopped = GetTickCount();
  while (finished_ < 4 && GetTickCount() - stopped < 5000) Sleep(5);
  EXPECT_EQ(4, finished_);
}

// A device that does not open plays none of the tune's tones and skips
// them: the tune ends after its pauses alone.
TEST_F(SoundTunePlayTest, ADeviceThatDoesNotOpenSkipsTheTones) {
  TunePlayRequest request;
  request.device = 7;
  request.tune = "x:d=1,o=5,b=30:c,d,32p,e";  // 24 s of tones, a 250 ms pause
  request.flags = kSoundAsynchronous;
  TunePlayerPointer player = TunePlayerCreate(request);
  ASSERT_NE(nullptr, player);
  EXPECT_EQ(kSoundOk, player->Status());
  DWORD start = GetTickCount();
  while (finished_ < 1 && GetTickCount() - start < 5000) Sleep(5);
  EXPECT_EQ(1, finished_);
  EXPECT_EQ(4, player->NotesPlayed());
}

}  // namespace
