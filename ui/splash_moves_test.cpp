#include "ui/splash_moves.h"

#include <gtest/gtest.h>

namespace {

TEST(AnimationDuration, FollowsTheWidthChangeWithinItsBounds) {
  struct Case {
    DWORD given;
    LONG widthChange;
    DWORD flags;
    DWORD expected;
  } cases[] = {
      {1000, 100, 0, 175},  {1000, -1000, 0, 400}, {1000, 100, kAnimateLonger, 262},
      {200, 1000, 0, 200},  {300, 5, kAnimateExactDuration, 300},
      {0, 5, kAnimateExactDuration, 1000}, {0, 0, 0, 175},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VYNAnimationDuration(c.given, c.widthChange, c.flags), c.expected)
        << c.given << " " << c.widthChange << " " << c.flags;
  }
}

class AnimatedMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "moving", WS_POPUP | WS_VISIBLE, 10, 10,
                              100, 50, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { DestroyWindow(window_); }
  RECT Rect() const {
    RECT rect = {};
    GetWindowRect(window_, &rect);
    return rect;
  }
  HWND window_ = nullptr;
};

TEST_F(AnimatedMoveTest, TheWindowItselfEndsAtItsTarget) {
  RECT target = {200, 150, 350, 230};
  VYNAnimateWindowMove(&target, window_, nullptr, 80, kAnimateSelf | kAnimateExactDuration);
  RECT now = Rect();
  EXPECT_TRUE(EqualRect(&now, &target));
  EXPECT_TRUE(IsWindowVisible(window_));
}

TEST_F(AnimatedMoveTest, ASnapshotMovesAndGoesAway) {
  RECT target = {60, 40, 260, 90};
  VYNAnimateWindowMove(&target, window_, nullptr, 80, kAnimateExactDuration);
  RECT now = Rect();
  EXPECT_TRUE(EqualRect(&now, &target));
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_EQ(FindWindowA("VYNCC Snapshot Window", nullptr), nullptr);

  // To its own rectangle: nothing animates.
  DWORD start = GetTickCount();
  VYNAnimateWindowMove(&target, window_, nullptr, 1000, kAnimateExactDuration);
  EXPECT_LT(GetTickCount() - start, 500u);
  EXPECT_EQ(FindWindowA("VYNCC Snapshot Window", nullptr), nullptr);
}

TEST_F(AnimatedMoveTest, SlideOutOfAHiddenWindowDoesNothing) {
  ShowWindow(window_, SW_HIDE);
  RECT before = Rect();
  EXPECT_EQ(VYNSlideOutDown(0, window_), 1);
  RECT after = Rect();
  EXPECT_TRUE(EqualRect(&before, &after));
}

}  // namespace
