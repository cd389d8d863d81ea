/*
 * Plays splashes on real windows, first from a skin built out of key text and shown directly, then
 * through container windows whose skin class holds the same keys. The keys name their image by
 * path, so each fixture writes a small strip of frames to disk and deletes it afterwards. A splash
 * is a background child holding a motion child, with a property on the parent while it is shown.
 * The children come and go while messages are pumped, so the tests wait for a condition and then
 * check it.
 */
#include "ui/splash.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/host_tool_test_util.h"
#include "ui/motion.h"
#include "ui/skin_class.h"
#include "ui/skin_test_support.h"
#include "ui/window_test_support.h"

namespace {

// A 16 x 64 BMP of four 16 x 16 frames, one colour each.
std::string WriteFrames() {
  // A row takes 48 bytes, already a multiple of 4 as the bitmap format demands, so no padding is
  // written.
  const LONG width = 16, height = 64, stride = width * 3;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + stride * height;
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
  bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
  // Bytes run blue, green, red: from the top the frames are red, green, blue and cyan.
  const unsigned char colours[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 0}};
  // A positive height means the bottom row is stored first. The loop starts at row 63, in frame 63
  // / 16 = 3, and ends at row 0, which leaves frame 0 at the top of the picture.
  for (LONG row = height - 1; row >= 0; --row) {
    for (LONG x = 0; x < width; ++x) bytes.append(reinterpret_cast<const char*>(colours[row / 16]), 3);
  }
  std::string path = host_tools::TempFilePath("splash") + ".bmp";
  host_tools::WriteWholeFile(path, bytes.data(), bytes.size());
  return path;
}

std::string SplashKeys(const std::string& image, const char* rate) {
  // The tabs give the nesting. With the vertical orientation, a 16 x 64 image and a size of 16,16
  // yield 64 / 16 = 4 frames. The position -1,-1 asks for the centre.
  return "\tsplash\r\n\t\timage\r\n\t\t\tfile: " + image + "\r\n\t\tsize: 16,16\r\n\t\tframes/s: " +
         rate + "\r\n\t\tposition: -1,-1\r\n\t\torientation: vertical\r\n";
}

void PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 3000) {
  DWORD start = GetTickCount();
  // Also returns when the time is up, without telling so; callers must check their condition
  // again. The unsigned difference stays right when the tick count wraps.
  while (!done() && GetTickCount() - start < milliseconds) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(10);
  }
}

class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = WriteFrames();
    window_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200,
                              150, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    // Also runs after tests that hid the splash themselves or showed none; the wait then ends at
    // once. The background must be gone before its parent is destroyed and the image file deleted.
    VYNHideSplash(window_);
    PumpUntil([&] { return GetDlgItem(window_, kSplashBackgroundId) == nullptr; });
    DestroyWindow(window_);
    DeleteFileA(image_.c_str());
    ExpireImageCache();
  }
  std::string image_;
  HWND window_ = nullptr;
};

TEST_F(SplashTest, ASplashPlaysCentredAndGoesAway) {
  SkinFromClass skin(SplashKeys(image_, "50"), "splash");
  ASSERT_EQ(VYNShowSplashWithSkin(window_, skin.get()), 1);
  EXPECT_NE(GetPropA(window_, kSplashProp), nullptr);
  HWND background = nullptr, motionWindow = nullptr;
  // The motion window can be found before it has its final size, so the wait goes on until it is
  // 16 wide. The handles are captured by reference and used after the wait.
  PumpUntil([&] {
    background = GetDlgItem(window_, kSplashBackgroundId);
    motionWindow = background ? GetDlgItem(background, kSplashMotionId) : nullptr;
    RECT rect = {};
    return motionWindow && GetWindowRect(motionWindow, &rect) && rect.right - rect.left == 16;
  });
  ASSERT_NE(motionWindow, nullptr);
  RECT rect = {};
  GetWindowRect(motionWindow, &rect);
  // Maps both corners from the screen to the client area, where the centre of 200 x 150 is 100,75
  // and half a frame is 8.
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, 100 - 8);
  EXPECT_EQ(rect.top, 75 - 8);
  auto* motion = static_cast<VYNMOTION*>(GetPropA(motionWindow, kSplashProp));
  ASSERT_TRUE(VYNMotionIsValid(motion));
  EXPECT_EQ(motion->frameCount, 4);
  // At 50 frames a second the first change is due after about 20 ms, far within the 3 seconds
  // allowed.
  PumpUntil([&] { return motion->frame != 0; });
  EXPECT_NE(motion->frame, 0);

  VYNHideSplash(window_);
  // The property is gone as soon as the call returns, while the windows may need more messages to
  // disappear.
  EXPECT_EQ(GetPropA(window_, kSplashProp), nullptr);
  PumpUntil([&] { return GetDlgItem(window_, kSplashBackgroundId) == nullptr; });
  EXPECT_EQ(GetDlgItem(window_, kSplashBackgroundId), nullptr);
}

TEST_F(SplashTest, RatesOfZeroOrLessShowNothing) {
  for (const char* rate : {"0", "-10"}) {
    SkinFromClass skin(SplashKeys(image_, rate), "splash-rate");
    EXPECT_EQ(VYNShowSplashWithSkin(window_, skin.get()), 0) << rate;
    EXPECT_EQ(GetDlgItem(window_, kSplashBackgroundId), nullptr);
  }
  EXPECT_EQ(VYNShowSplashWithSkin(window_, nullptr), 0);
}

// Container windows of a skin class whose splash keys name the frames.
class ContainerSplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int registered = RegisterContainerWindowClasses();
    (void)registered;
    SetProcessState(kProcessStateRunning);
    image_ = WriteFrames();
  }
  void TearDown() override {
    // A test that failed before creating its window leaves the handle null, which IsWindow answers
    // with false.
    if (IsWindow(window_)) DestroyWindow(window_);
    PumpFor(1);
    DeleteFileA(image_.c_str());
    ExpireImageCache();
  }
  HWND Open(const char* stem, DWORD flags) {
    // A class is defined once per run: every opening names its own.
    static int opened = 0;
    // The counter makes names differ within the run: with process id 1234 the first opening gives
    // "#splashed1234_1".
    const std::string name =
        std::string("#") + stem + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++opened);
    const std::string text = "@define " + name + " as public\r\n" + SplashKeys(image_, "50");
    AllowResourceGrowth("classes live in the process-wide class table");
    EXPECT_EQ(MirelClassDefsLoad(nullptr, text.c_str(), text.size()), 1);
    // The last two numbers act as width and height, not as right and bottom: the test below
    // expects the splash at 100 - 8, the centre of a client area 200 wide.
    RECT rect = {20, 20, 200, 150};
    EXPECT_EQ(VYNIBCCreate(name.c_str(), "Splash", "vyn:/splash.htm", &rect, nullptr, stem, flags, 0, &window_,
                           ContainerPointer(), ContainerPointer()),
              kCreateOk);
    return window_;
  }
  FakePage page_;
  std::string image_;
  HWND window_ = nullptr;
};

// A window opened with "usesplash" shows the splash of its skin class while
// its page loads; the window's resizes keep it centred; hiding it gives the
// page its window back.
TEST_F(ContainerSplashTest, AWindowOpenedWithUseSplashShowsItsClassSplash) {
  HWND window = Open("splashed", WB_USESPLASH);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_NE(GetPropA(window, kSplashProp), nullptr);
  // Gives -1 until the motion window exists and is 16 wide, so a wait can compare a single number.
  auto motionLeft = [&] {
    HWND background = GetDlgItem(window, kSplashBackgroundId);
    HWND motionWindow = background ? GetDlgItem(background, kSplashMotionId) : nullptr;
    RECT placed = {};
    if (!motionWindow || !GetWindowRect(motionWindow, &placed)) return LONG(-1);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
    return placed.right - placed.left == 16 ? placed.left : LONG(-1);
  };
  PumpUntil([&] { return motionLeft() == 100 - 8; });
  EXPECT_EQ(motionLeft(), 100 - 8);
  // Widening from 200 to 300 shifts the centre from 100 to 150, and the motion's left edge from 92
  // to 142.
  SetWindowPos(window, nullptr, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpUntil([&] { return motionLeft() == 150 - 8; });
  EXPECT_EQ(motionLeft(), 150 - 8);

  VYNHideSplash(window);
  PumpUntil([&] { return GetDlgItem(window, kSplashBackgroundId) == nullptr; });
  EXPECT_EQ(GetDlgItem(window, kSplashBackgroundId), nullptr);
}

TEST_F(ContainerSplashTest, AWindowWithoutUseSplashShowsNone) {
  HWND window = Open("unsplashed", 0);
  ASSERT_TRUE(IsWindow(window));
  // Absence cannot be waited for, so messages are pumped for 100 ms to give a splash the chance to
  // appear before the checks.
  PumpFor(100);
  EXPECT_EQ(GetPropA(window, kSplashProp), nullptr);
  EXPECT_EQ(GetDlgItem(window, kSplashBackgroundId), nullptr);
}

}  // namespace
