// Message pumping for tests. A test that waits for what a window procedure,
// a timer or a posted message does pumps its thread's queue with these
// instead of a loop of its own.
//
// Waits are bounded only so that a broken test ends instead of hanging;
// tests assert on what happened, never on how long it took.
#pragma once

#include <windows.h>

#include <functional>

// The bound of a wait for something that normally happens at once.
constexpr DWORD kPumpDeadlineMs = 10000;

// Dispatches every message waiting in this thread's queue (translated
// first). A WM_QUIT among them is dropped, as dispatching it would do.
inline void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Takes every waiting message out of the queue without dispatching it. A
// WM_PAINT is not a queued message: the system makes it again for as long as
// the window keeps an update region, so removing it alone would loop for ever
// (a window an earlier test left to be repainted); the window is validated
// instead, as painting it would do.
inline void DiscardMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_PAINT && message.hwnd) ValidateRect(message.hwnd, nullptr);
  }
}

// Pumps until the condition holds or limitMs pass, waking at least every
// 5 ms; answers the condition's last value.
inline bool PumpUntil(const std::function<bool()>& condition, DWORD limitMs = kPumpDeadlineMs) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpMessages();
    if (condition()) return true;
    if (GetTickCount() - start >= limitMs) return condition();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// Pumps for about ms milliseconds (to show that nothing more happens, or to
// let posted work run).
inline void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

// Pumps while waiting for the handle (a thread that serves calls into its
// apartment, a window thread waiting to quit). Answers true when the handle
// was signalled, false when limitMs passed or the wait failed.
inline bool PumpUntilSignalled(HANDLE handle, DWORD limitMs = INFINITE) {
  DWORD start = GetTickCount();
  for (;;) {
    DWORD rest = INFINITE;
    if (limitMs != INFINITE) {
      DWORD elapsed = GetTickCount() - start;
      if (elapsed >= limitMs) return false;
      rest = limitMs - elapsed;
    }
    DWORD wait = MsgWaitForMultipleObjects(1, &handle, FALSE, rest, QS_ALLINPUT);
    if (wait == WAIT_OBJECT_0) return true;
    if (wait != WAIT_OBJECT_0 + 1) return false;
    PumpMessages();
  }
}
