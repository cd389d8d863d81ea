#include "ui/message_loop.h"

#include <objbase.h>

#include "package/vfs.h"
#include "runtime/heap.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "ui/page_host.h"
#include "ui/process_state.h"
#include "ui/window_lists.h"
#include "ui/window_object.h"

namespace {

constexpr DWORD kAllInput = 0x4FF;  // QS_ALLINPUT as the system defines it
constexpr DWORD kSliceMs = 10;

DWORD ElapsedSince(DWORD start) {
  DWORD now = GetTickCount();
  return now >= start ? now - start : now - start - 1;
}

bool HandleVariableUsable(HANDLE* variable) {
  if (!IsWritableBlock(variable, sizeof(HANDLE))) return false;
  HANDLE handle = *variable;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// The handle one slice of a wait waits on: a handle of the wait's own to the
// object the variable names, copied under the lock of the waited-handle
// list. EndWaits empties a variable under the same lock, and the copy keeps
// the object for the slice even when its owner closes it meanwhile (a wait
// on a closed value would fail, or wait on whatever object reuses it); the
// next slice finds the variable emptied and ends the wait. A value that cannot be copied (not a kernel
// handle) is waited on as it is.
class WaitableCopy {
 public:
  explicit WaitableCopy(HANDLE* variable) {
    KeyedList* list = WaitedHandleList();
    KeyedListLock lock(list);
    if (!HandleVariableUsable(variable)) return;
    value_ = *variable;
    HANDLE copy = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), value_, GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS)) {
      copy_.reset(copy);
      value_ = copy;
    }
  }
  bool Usable() const { return value_ != nullptr; }
  HANDLE* Get() { return &value_; }

 private:
  HANDLE value_ = nullptr;
  ScopedHandle copy_;
};

void TranslateAndDispatch(HWND window, MSG* message) {
  if (VYNPreTranslateMessage(window, message)) {
    TranslateMessage(message);
    DispatchMessageA(message);
  }
}

// What a round of dispatching ended on.
enum class Dispatched { kQueueEmpty, kHandleReady, kOutOfTime, kQuit };

// Dispatches the queued messages until the queue is empty, WM_QUIT (posted
// again for the enclosing loop), the handle (when given) is no longer
// unsignalled (its wait result in *state), or budgetMs have passed since
// start (INFINITE: no limit). A queue can refill itself as fast as it is
// emptied -- a page call put back into it while its page still loads, a
// timer that is due again by the time the one before has run -- so a wait
// that dispatches looks at its handle after every message and takes control
// back within its budget, however long the stream goes on.
Dispatched DispatchQueued(HWND window, HANDLE handle, DWORD start, DWORD budgetMs, DWORD* state = nullptr) {
  MSG message = {};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return Dispatched::kQuit;
    }
    TranslateAndDispatch(window, &message);
    if (handle) {
      DWORD result = WaitForSingleObject(handle, 0);
      if (result != WAIT_TIMEOUT) {
        if (state) *state = result;
        return Dispatched::kHandleReady;
      }
    }
    if (budgetMs != INFINITE && ElapsedSince(start) >= budgetMs) return Dispatched::kOutOfTime;
  }
  return Dispatched::kQueueEmpty;
}

DWORD WaitOneSlice(HANDLE handle, DWORD mask, DWORD flags) {
  DWORD result;
  try {
    if (flags & kWaitServeCom) {
      DWORD index = 0;
      HRESULT hr = CoWaitForMultipleHandles(0, kSliceMs, 1, &handle, &index);
      if (SUCCEEDED(hr)) {
        result = index;
      } else if (hr == RPC_S_CALLPENDING) {
        result = WAIT_TIMEOUT;
      } else {
        // No apartment on this thread: a plain wait still notices the handle.
        result = MsgWaitForMultipleObjectsEx(1, &handle, kSliceMs, mask, 0);
      }
      // Outside a single-threaded apartment the COM wait dispatches nothing:
      // input still has to flow.
      if (result == WAIT_TIMEOUT && mask) result = WAIT_OBJECT_0 + 1;
    } else {
      // Messages left queued when the previous slice's dispatching ran out
      // of time wake this one too.
      result = MsgWaitForMultipleObjectsEx(1, &handle, kSliceMs, mask, MWMO_INPUTAVAILABLE);
    }
  } catch (...) {
    result = WAIT_ABANDONED;
  }
  return result;
}

bool IsPageView(HWND window) {
  char className[128] = {};
  GetClassNameA(window, className, sizeof(className));
  return lstrcmpiA(className, "Internet Explorer_Server") == 0;
}

// The page view whose browser sees a key message first: the view's own
// keys, and a Tab pressed in a window inside a page (a behaviour's list or
// tree), which the page takes to move its focus on unless the window wants
// the Tab itself. A window of a container nested in the page (outside that
// container's own view) is not the page's.
HWND KeyboardPageView(const MSG& message) {
  if (IsPageView(message.hwnd)) return message.hwnd;
  if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) return nullptr;
  HWND window = message.hwnd;
  for (int depth = 0; depth < 64 && (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD); ++depth) {
    window = GetParent(window);
    if (!window) return nullptr;
    if (!IsPageView(window)) continue;
    if (VYNFindContainerWindow(message.hwnd) != VYNFindContainerWindow(window)) return nullptr;
    // Only a window inside the view is asked, and without the message:
    // handed one, an edit takes itself to be in a dialog from then on and
    // passes its Tab to its parent instead of typing it.
    const LRESULT wants = SendMessageA(message.hwnd, WM_GETDLGCODE, message.wParam, 0);
    return (wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) ? nullptr : window;
  }
  return nullptr;
}

}  // namespace

int VYNPreTranslateMessage(HWND window, MSG* message) {
  if (!message) return 0;
  if (message->message >= WM_KEYDOWN && message->message <= 0x109 && message->hwnd) {
    HWND view = KeyboardPageView(*message);
    if (view) {
      ContainerPointer container;
      VYNGetContainerOfWindow(VYNFindContainerWindow(view), &container);
      if (container.IsSet()) {
        MSG copy = *message;
        if (GetContainerPageHost()->TranslateKeyboardMessage(container, &copy) == S_OK) return 0;
      }
    }
  }
  if (!window) return 1;
  return IsDialogMessageA(window, message) ? 0 : 1;
}

LRESULT VYNDispatchOneMessage(MSG* message, HWND window) {
  if (!message) return 0;
  if (!VYNPreTranslateMessage(window, message)) return 0;
  TranslateMessage(message);
  return DispatchMessageA(message);
}

int VYNRunMessageLoop(HWND window, KeyedList* threadWindowList) {
  const bool endsWithWindow = !threadWindowList && window;
  if (endsWithWindow) SetPropA(window, kPropPostQuitOnDestroy, reinterpret_cast<HANDLE>(1));
  bool quitPosted = false;
  MSG message = {};
  for (;;) {
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == -1) {
      LogPrintf("*** CRITICAL: GetMessageExt: returned -1");
      return 1;
    }
    if (got == 0) break;
    if (threadWindowList) {
      KeyedListLock lock(threadWindowList);
      if (threadWindowList->Count() > 0) {
        window = static_cast<HWND>(const_cast<void*>(threadWindowList->GetAt(0, false)));
      }
    }
    TranslateAndDispatch(window, &message);
    // The window was destroyed inside a loop of the system's (the user
    // sizing or moving it), which took the WM_QUIT its destruction posted
    // and did not put it back: the loop ends all the same.
    MSG quit = {};
    if (endsWithWindow && !quitPosted && !IsWindow(window) &&
        !PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
      quitPosted = true;
      LogPrintf("VYNRunMessageLoop: window %p is gone and its WM_QUIT was lost: posted again",
                static_cast<void*>(window));
      PostQuitMessage(0);
    }
    if (threadWindowList) {
      KeyedListLock lock(threadWindowList);
      if (threadWindowList->Count() == 0 && !quitPosted) {
        quitPosted = true;
        PostQuitMessage(0);
      }
    }
  }
  PostQuitMessage(static_cast<int>(message.wParam));
  return 1;
}

int VYNRunModalLoop(HWND window) {
  MSG message = {};
  for (;;) {
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == -1) {
      LogPrintf("*** CRITICAL: GetMessageExt: returned -1");
      return 1;
    }
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return 1;
    }
    TranslateAndDispatch(window, &message);
    if (!IsWindow(window)) return 1;
  }
}

int VYNPumpPendingMessages(HWND window) {
  return DispatchQueued(window, nullptr, 0, INFINITE) == Dispatched::kQuit ? 0 : 1;
}

void SleepWML(DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    DWORD elapsed = ElapsedSince(start);
    if (elapsed >= ms) return;
    DWORD result = MsgWaitForMultipleObjectsEx(0, nullptr, ms - elapsed, kAllInput, MWMO_INPUTAVAILABLE);
    if (result != WAIT_OBJECT_0) continue;
    DispatchQueued(nullptr, nullptr, start, ms);
  }
}

int WaitWithMessagePump(HANDLE* handleVariable, DWORD timeoutMs, HWND window, DWORD flags) {
  DWORD mask = (flags & kWaitWakeOnInput) ? kAllInput : 0;
  {
    WaitableCopy first(handleVariable);
    if (first.Usable() && MsgWaitForMultipleObjects(1, first.Get(), FALSE, 0, 0) == WAIT_OBJECT_0) return 1;
  }
  DWORD start = GetTickCount();
  for (;;) {
    WaitableCopy handle(handleVariable);
    if (!handle.Usable()) break;
    DWORD result = WaitOneSlice(*handle.Get(), mask, flags);
    if (!(flags & kWaitIgnoreClosing) && IsProcessClosing()) break;
    if (result == WAIT_OBJECT_0 + 1) {
      // The messages are dispatched for one slice at most, and the handle is
      // looked at after each of them.
      DWORD state = WAIT_TIMEOUT;
      if (DispatchQueued(window, *handle.Get(), GetTickCount(), kSliceMs, &state) == Dispatched::kQuit) break;
      result = state;
    }
    if (result == WAIT_ABANDONED) break;
    if (result == WAIT_OBJECT_0) return 1;
    if (result == WAIT_TIMEOUT) {
      if (timeoutMs == INFINITE) continue;
      if (ElapsedSince(start) >= timeoutMs) {
        SetLastError(WAIT_TIMEOUT);
        return 0;
      }
      continue;
    }
    SetLastError(result);
    return 0;
  }
  SetLastError(ERROR_WAIT_NO_CHILDREN);
  return 0;
}

int WaitForSingleObjectExt(DWORD flags, HANDLE* handleVariable, DWORD timeoutMs, HWND window) {
  if (!HandleVariableUsable(handleVariable)) {
    SetLastError(ERROR_WAIT_NO_CHILDREN);
    return 0;
  }
  bool registered = !(flags & kWaitDontRegister);
  if (registered) WaitedHandleList()->InsertObject(handleVariable, handleVariable, kListAppend, nullptr);
  int result = WaitWithMessagePump(handleVariable, timeoutMs, window, flags);
  DWORD error = GetLastError();
  if (registered) WaitedHandleList()->RemoveKey(handleVariable);
  SetLastError(error);
  return result;
}

int EndWaits() {
  int ended = 0;
  KeyedList* list = WaitedHandleList();
  KeyedListLock lock(list);
  for (LONG i = 0; i < list->Count(); ++i) {
    auto* variable = static_cast<HANDLE*>(const_cast<void*>(list->GetAt(i, false)));
    if (!HandleVariableUsable(variable)) continue;
    // The handle stays open: the variable is often a waiter's copy, and
    // the handle's owner closes it as it always does.
    *variable = INVALID_HANDLE_VALUE;
    ++ended;
  }
  return ended;
}

int WindowProcPreamble(LPARAM lparam, HWND window, UINT message) {
  if (message == WM_CREATE || message == WM_INITDIALOG) {
    GlobalWindowList()->InsertObject(window, window, kListAppend, nullptr);
    return 0;
  }
  if (message == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
    if (measure && measure->CtlType == ODT_COMBOBOX) {
      measure->itemHeight = 15;
      return 1;
    }
  }
  return 0;
}
