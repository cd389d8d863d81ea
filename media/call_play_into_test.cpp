/*
 * Plays short sounds through CallPlayInto in 10 ms frames of 80 samples and checks what reaches
 * the microphone and speaker buffers and how often the end hook fires. EndCounter supplies the
 * hook and records its calls, while CallSide stands in for the call's audio loop. A sound that
 * plays out, or is cut off by the end of the call, reports its end once; a stopped or replaced one
 * reports nothing.
 */
#include "media/call_play_into.h"

#include <gtest/gtest.h>

#include <vector>

#include "media/tone_level_test_util.h"

namespace {

using tone_test::Sine;
using tone_test::ToneLevel;

struct EndCounter {
  int calls = 0;
  // Holds what the hook was handed, so the test can still read the object after the sound has
  // ended.
  std::shared_ptr<void> given;
  static void Ended(void* context, std::shared_ptr<void> keepAlive) {
    auto* self = static_cast<EndCounter*>(context);
    self->calls++;
    self->given = std::move(keepAlive);
  }
  CallPlayIntoEnd Hook(std::shared_ptr<void> keep = nullptr) {
    CallPlayIntoEnd end;
    // A raw pointer, so the counter must outlive any call of the hook.
    end.context = this;
    end.ended = &EndCounter::Ended;
    end.keepAlive = std::move(keep);
    return end;
  }
};

// Runs microphone and speaker frames of an 8 kHz call until the sound ends
// (or limit frames); what was sent and heard.
struct CallSide {
  std::vector<int16_t> sent, heard;
  int frames = 0;
  void Run(CallPlayInto* buffer, int limit, int16_t micLevel = 0) {
    // The first frame runs even when the buffer is inactive, so a Run after the end or after Stop
    // would still catch a stray hook call.
    for (int i = 0; i < limit && (i == 0 || buffer->IsActive()); i++) {
      std::vector<int16_t> mic(80, micLevel), speaker(80, 0);
      // The microphone call moves the position; the speaker call after it does not move it again,
      // so one pass advances 80 samples, not 160.
      buffer->MixIntoMicrophone(mic.data(), 80, 8000);
      buffer->MixIntoSpeaker(speaker.data(), 80, 8000);
      sent.insert(sent.end(), mic.begin(), mic.end());
      heard.insert(heard.end(), speaker.begin(), speaker.end());
      frames++;
    }
  }
};

TEST(CallPlayInto, SoundAtSixteenKilohertzIsSentAndHeardAtTheCallsRateThenEndsOnce) {
  CallPlayInto buffer;
  EndCounter counter;
  auto player = std::make_shared<int>(7);
  std::vector<int16_t> sound = Sine(16000 / 2, 16000, 1000, 8000);  // 500 ms
  ASSERT_TRUE(buffer.Start(sound.data(), sound.size(), 16000, counter.Hook(player)));
  player.reset();  // the buffer keeps it while the sound plays
  CallSide call;
  call.Run(&buffer, 200);
  EXPECT_EQ(51, call.frames);  // 50 frames of sound, the 51st finds it ended
  EXPECT_EQ(1, counter.calls);
  ASSERT_TRUE(counter.given);
  // The test gave up its own reference, so reading 7 here shows that the object was kept alive and
  // passed on.
  EXPECT_EQ(7, *std::static_pointer_cast<int>(counter.given));
  EXPECT_FALSE(buffer.IsActive());
  // Without rate conversion the 1000 Hz tone would come out at 500 Hz and miss this check.
  EXPECT_GT(ToneLevel(call.sent, 8000, 1000), 6000);
  EXPECT_GT(ToneLevel(call.heard, 8000, 1000), 6000);
  // Nothing more after the end.
  call.Run(&buffer, 10);
  EXPECT_EQ(1, counter.calls);
}

TEST(CallPlayInto, TheSoundIsAddedToTheMicrophoneWithSaturation) {
  CallPlayInto buffer;
  EndCounter counter;
  std::vector<int16_t> sound(800, 30000);
  ASSERT_TRUE(buffer.Start(sound.data(), sound.size(), 8000, counter.Hook()));
  std::vector<int16_t> mic(80, 10000);
  EXPECT_TRUE(buffer.MixIntoMicrophone(mic.data(), 80, 8000));
  // 30000 + 10000 is 40000, which is held at the int16 maximum; wrapping round would give -25536.
  EXPECT_EQ(32767, mic[40]);
}

TEST(CallPlayInto, PauseKeepsThePositionAndStopDropsTheEndHook) {
  CallPlayInto buffer;
  EndCounter counter;
  std::vector<int16_t> sound = Sine(800, 8000, 500, 5000);
  ASSERT_TRUE(buffer.Start(sound.data(), sound.size(), 8000, counter.Hook()));
  CallSide call;
  call.Run(&buffer, 3);
  // Three frames of 80 samples.
  EXPECT_EQ(240u, buffer.Position());
  buffer.Pause();
  std::vector<int16_t> mic(80, 0);
  EXPECT_FALSE(buffer.MixIntoMicrophone(mic.data(), 80, 8000));
  EXPECT_EQ(240u, buffer.Position());
  buffer.Resume();
  EXPECT_TRUE(buffer.MixIntoMicrophone(mic.data(), 80, 8000));
  EXPECT_EQ(320u, buffer.Position());
  buffer.Stop();
  EXPECT_FALSE(buffer.IsActive());
  buffer.Resume();  // nothing left to resume
  EXPECT_FALSE(buffer.IsActive());
  call.Run(&buffer, 20);
  EXPECT_EQ(0, counter.calls);
}

TEST(CallPlayInto, ANewStartReplacesTheSoundWithoutTheOldEnd) {
  CallPlayInto buffer;
  EndCounter first, second;
  // Two frames long, so the limit of 10 frames leaves room for the second sound to end.
  std::vector<int16_t> sound(160, 100);
  ASSERT_TRUE(buffer.Start(sound.data(), sound.size(), 8000, first.Hook()));
  ASSERT_TRUE(buffer.Start(sound.data(), sound.size(), 8000, second.Hook()));
  CallSide call;
  call.Run(&buffer, 10);
  EXPECT_EQ(0, first.calls);
  EXPECT_EQ(1, second.calls);
}

TEST(CallPlayInto, RatesTheResamplerCannotTakeAreRefused) {
  CallPlayInto buffer;
  EndCounter counter;
  std::vector<int16_t> sound(120, 100);
  for (int rate : {0, 12000, 96000}) EXPECT_FALSE(buffer.Start(sound.data(), sound.size(), rate, counter.Hook()));
  EXPECT_FALSE(buffer.IsActive());
}

TEST(CallPlayInto, TheEndOfTheCallsMediaEndsAPlayingSound) {
  CallPlayInto buffer;
  EndCounter counter;
  // One second of sound and no frame is run, so the end can only come from EndOfCall; the second
  // call must not report it again.
  std::vector<int16_t> sound(8000, 100);
  ASSERT_TRUE(buffer.Start(sound.data(), sound.size(), 8000, counter.Hook()));
  buffer.EndOfCall();
  buffer.EndOfCall();
  EXPECT_EQ(1, counter.calls);
  EXPECT_FALSE(buffer.IsActive());
}

TEST(CallPlayInto, DeviceLookupGoesThroughTheInstalledHooks) {
  VARIANT empty;
  VariantInit(&empty);
  SetCallPlayIntoHooks(CallPlayIntoHooks());
  EXPECT_EQ(nullptr, CallPlayIntoOfDevice(empty));
  // Static, so the lambda can use it without a capture.
  static CallPlayIntoPointer known = std::make_shared<CallPlayInto>();
  CallPlayIntoHooks hooks;
  hooks.ofDevice = [](void*, const VARIANT& v) { return v.vt == VT_I4 ? known : CallPlayIntoPointer(); };
  SetCallPlayIntoHooks(hooks);
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  EXPECT_EQ(known, CallPlayIntoOfDevice(number));
  EXPECT_EQ(nullptr, CallPlayIntoOfDevice(empty));
  // The installed hooks would outlast this test, so they are cleared to keep later lookups from
  // reaching the lambda.
  SetCallPlayIntoHooks(CallPlayIntoHooks());
}

}  // namespace
