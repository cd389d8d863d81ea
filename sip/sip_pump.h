// Serving the page's thread while a SIP call of the page waits for a SIP
// thread (a registration's end, a thread joined): the thread's queued
// messages are dispatched from inside the wait.
#pragma once

#include <windows.h>

// Dispatches the calling thread's queued messages. A WM_QUIT met (the
// program ending while the page waits) is posted again, so that the
// thread's own loop still sees it, and ends the pass: false then.
inline bool SIPDispatchQueuedMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    DispatchMessageA(&message);
  }
  return true;
}
