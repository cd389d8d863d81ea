/*
 * Makes one heap-held set of process-wide window lists, with the container lock beside them, and
 * hands out pointers into it through small accessors, so callers in different files work on the
 * same objects. The accessors take no lock; a caller that walks windows for a container enters
 * ContainerLock() itself. The file also registers the plain control window class.
 */
#include "ui/window_lists.h"

namespace {

struct WindowLists {
  CRITICAL_SECTION containerLock;
  KeyedList windowObjects;
  KeyedList iconWindows;
  KeyedList globalWindows;
  KeyedList hosts;
  KeyedList exclusive;
  KeyedList waitedHandles;

  // The lock is ready before an accessor can return its address, because the function-local static
  // in Lists() lets a single thread run this constructor while others wait.
  WindowLists() { InitializeCriticalSectionAndSpinCount(&containerLock, kContainerLockSpinCount); }
  // The lists outlive every window thread; the process ends with them.
};

WindowLists& Lists() {
  // Never destroyed: threads that end after static destruction may still
  // walk the lists.
  static WindowLists* lists = new WindowLists();
  return *lists;
}

LRESULT CALLBACK VYNCtrlWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) return 0;
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

CRITICAL_SECTION* ContainerLock() { return &Lists().containerLock; }
KeyedList* WindowObjectList() { return &Lists().windowObjects; }
KeyedList* IconWindowList() { return &Lists().iconWindows; }
KeyedList* GlobalWindowList() { return &Lists().globalWindows; }
KeyedList* ContainerHostList() { return &Lists().hosts; }
KeyedList* ExclusiveWindowRegistry() { return &Lists().exclusive; }
KeyedList* WaitedHandleList() { return &Lists().waitedHandles; }

int RegisterCtrlWindowClass() {
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS | CS_PARENTDC;
  wc.lpfnWndProc = VYNCtrlWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kCtrlWindowClassName;
  if (RegisterClassA(&wc)) return 1;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 1 : 0;
}
