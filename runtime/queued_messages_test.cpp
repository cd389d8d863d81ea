#include "runtime/queued_messages.h"

#include <gtest/gtest.h>

namespace {

// A message-only window that counts the WM_USER messages it is given and
// the WM_CHAR messages translation made.
class CountingWindow {
 public:
  CountingWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QueuedMessagesTestWindow";
    RegisterClassA(&wc);
    window_ = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    users = 0;
  }
  ~CountingWindow() { DestroyWindow(window_); }
  HWND get() const { return window_; }
  static int users;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
      ++users;
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  HWND window_ = nullptr;
};
int CountingWindow::users = 0;

// The WM_QUIT left in this thread's queue, taken out: its code, or -1.
int TakeQuit() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return -1;
  return static_cast<int>(message.wParam);
}

TEST(QueuedMessagesTest, EverythingQueuedIsDispatched) {
  CountingWindow window;
  ASSERT_NE(nullptr, window.get());
  PostMessageA(window.get(), WM_USER, 0, 0);
  PostMessageA(window.get(), WM_USER, 0, 0);
  EXPECT_TRUE(DispatchQueuedMessages());
  EXPECT_EQ(2, CountingWindow::users);
  EXPECT_EQ(-1, TakeQuit());
}

// The program ending while a wait serves messages: the WM_QUIT stays for
// the thread's own loop, with its code, and the pass says so.
TEST(QueuedMessagesTest, AQuitIsLeftForTheThreadsOwnLoop) {
  CountingWindow window;
  PostMessageA(window.get(), WM_USER, 0, 0);
  PostQuitMessage(7);
  EXPECT_FALSE(DispatchQueuedMessages());
  EXPECT_EQ(1, CountingWindow::users);
  EXPECT_FALSE(DispatchQueuedMessages()) << "met again on the next pass";
  EXPECT_EQ(7, TakeQuit());
  EXPECT_EQ(-1, TakeQuit()) << "queued once";
}

}  // namespace
