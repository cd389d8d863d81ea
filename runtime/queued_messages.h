// Serving a thread's messages from inside a wait (a call of the page that
// waits for another thread, a sound, a registration's end): the thread's
// queued messages are dispatched while it waits.
#pragma once

#include <windows.h>

// Dispatches the calling thread's queued messages (translating keys when
// asked). A WM_QUIT met (the program ending while the thread waits) is posted
// again, so that the thread's own loop still sees it, and ends the pass:
// false then; the caller goes on waiting without serving messages.
inline bool DispatchQueuedMessages(bool translate = false) {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (translate) TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return true;
}
