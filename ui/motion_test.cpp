/*
 * Checks how image descriptions become motions and how motions step, start and stop. No window is
 * attached, so only the record's state is compared. The stepping tests pass tick counts by hand
 * instead of waiting for the clock, which keeps them independent of real time.
 */
#include "ui/motion.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/scoped_handle.h"

namespace {

// Gives up a reference instead of deleting, because a motion is a counted record that destroys
// itself at zero.
struct MotionDeleter {
  void operator()(VYNMOTION* motion) const { VYNMotionRelease(motion); }
};
using MotionPtr = std::unique_ptr<VYNMOTION, MotionDeleter>;

// Outputs the caller leaves out go to local variables, so the parser fills all of them in each
// test. The result takes over the new motion's single reference.
MotionPtr Parse(const char* entry, std::string* file = nullptr, RECT* source = nullptr,
                DWORD* flags = nullptr) {
  VYNMOTION* motion = nullptr;
  std::string name;
  RECT rect;
  DWORD bits;
  EXPECT_EQ(SKINParseImageSpec(file ? file : &name, entry, source ? source : &rect,
                               flags ? flags : &bits, &motion),
            1);
  return MotionPtr(motion);
}

TEST(MotionSpec, FileRectangleAndMotionNumbers) {
  std::string file;
  RECT source;
  DWORD flags = 0;
  // The first four numbers are the source rectangle; the four after the motion words are frame
  // width, frame height, rate and current frame.
  MotionPtr motion = Parse("\"C:\\skins\\spin.png\", 0, 0, 32, 320, motion vorient, 32, 32, 10, 2",
                           &file, &source, &flags);
  EXPECT_EQ(file, "C:\\skins\\spin.png");
  EXPECT_EQ(source.right, 32);
  EXPECT_EQ(source.bottom, 320);
  EXPECT_EQ(flags, 0u);
  ASSERT_TRUE(motion);
  EXPECT_EQ(motion->vertical, 1);
  EXPECT_EQ(motion->frameWidth, 32);
  EXPECT_EQ(motion->frameHeight, 32);
  EXPECT_DOUBLE_EQ(motion->framesPerSecond, 10);
  EXPECT_EQ(motion->frame, 2);

  MotionPtr centred = Parse("C:\\a.png, center", nullptr, nullptr, &flags);
  EXPECT_FALSE(centred);
  EXPECT_EQ(flags, 1u);
  // No rectangle here: the options start with a letter, so the numbers belong to the motion.
  MotionPtr options = Parse("C:\\a.png, motion stoponlastframe inverseplay, 16, 8, 25, 0");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->vertical, 0);
  EXPECT_EQ(options->stopAtEnd, 1);
  EXPECT_EQ(options->inverse, 1);
}

TEST(MotionSpec, RatesAndSizesOfZeroOrLessAreRefused) {
  // The entry without numbers fails because its sizes stay 0; "nan" and "inf" need the finite
  // test, as neither is 0 or less.
  const char* refused[] = {
      "a.png, motion, 32, 32, 0, 0",   "a.png, motion, 32, 32, -5, 0", "a.png, motion, 0, 32, 10, 0",
      "a.png, motion, 32, -1, 10, 0",  "a.png, motion, 32, 32, nan, 0", "a.png, motion",
      "a.png, motion, 32, 32, inf, 0",
  };
  for (const char* entry : refused) EXPECT_FALSE(Parse(entry)) << entry;
}

// A current frame below the first is kept: the first step of a forward
// motion takes it to frame 0.
TEST(MotionSpec, ANegativeCurrentFrameIsKept) {
  MotionPtr motion = Parse("a.png, motion, 32, 32, 10, -1");
  ASSERT_TRUE(motion);
  EXPECT_EQ(motion->frame, -1);
  EXPECT_EQ(motion->frameWidth, 32);
  EXPECT_EQ(motion->framesPerSecond, 10);
}

class MotionTest : public ::testing::Test {
 protected:
  // Sets by hand what attaching and starting would compute, so steps can run without a window or
  // timer. The bitmap, 32 by 128, holds four frames one below the other.
  void SetUp() override {
    motion_.reset(new VYNMOTION());
    motion_->frameWidth = 32;
    motion_->frameHeight = 32;
    motion_->vertical = 1;
    GdiObjectRecord::CreateShared(&motion_->image, CreateBitmap(32, 128, 1, 32, nullptr));
    motion_->frameCount = VYNMotionCountFrames(motion_.get());
    motion_->framesPerSecond = 10;
    motion_->interval = 100;
  }
  MotionPtr motion_;
};

TEST_F(MotionTest, FramesFollowTheIntervalAndWrap) {
  EXPECT_EQ(motion_->frameCount, 4);
  // At 1050 only 50 of the 100 ms have passed, so nothing moves; 1100 is exactly enough.
  motion_->lastStep = 1000;
  EXPECT_EQ(VYNMotionStep(motion_.get(), 1050), 0);
  EXPECT_EQ(motion_->frame, 0);
  EXPECT_EQ(VYNMotionStep(motion_.get(), 1100), 1);
  EXPECT_EQ(motion_->frame, 1);
  motion_->frame = 3;
  // 200 ms after the last step the motion still moves a single frame, from 3 round to 0.
  VYNMotionStep(motion_.get(), 1300);
  EXPECT_EQ(motion_->frame, 0);
  motion_->inverse = 1;
  VYNMotionStep(motion_.get(), 1400);
  EXPECT_EQ(motion_->frame, 3);
}

TEST_F(MotionTest, StartRefusesWhatCannotPlayAndStopShowsTheStopFrame) {
  motion_->framesPerSecond = 0;
  EXPECT_EQ(VYNMotionStart(motion_.get()), 0);
  motion_->framesPerSecond = 20;
  ASSERT_EQ(VYNMotionStart(motion_.get()), 1);
  EXPECT_EQ(motion_->interval, 50);
  EXPECT_NE(motion_->timer, 0u);
  // Refused because the timer from the first start is still set.
  EXPECT_EQ(VYNMotionStart(motion_.get()), 0);
  motion_->stopFrame = 2;
  EXPECT_EQ(VYNMotionStop(motion_.get()), 1);
  EXPECT_EQ(motion_->timer, 0u);
  EXPECT_EQ(motion_->frame, 2);

  // Stopping on the last frame.
  motion_->stopAtEnd = 1;
  motion_->frame = 3;
  // With the last step at 0, tick 1000 is well past the 50 ms interval, so the 0 below comes from
  // the stop at the end and not from an early tick.
  motion_->lastStep = 0;
  EXPECT_EQ(VYNMotionStep(motion_.get(), 1000), 0);
  EXPECT_EQ(motion_->frame, 3);
  EXPECT_EQ(VYNMotionStop(nullptr), 0);
  // A live record of another kind fails the check for a motion's tag.
  EXPECT_FALSE(VYNMotionIsValid(reinterpret_cast<VYNMOTION*>(motion_->image.Get())));
}

}  // namespace
