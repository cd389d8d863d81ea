// Windows for tests: one window class per name, registered on first use, and
// top-level windows of the calling thread made from it.
#pragma once

#include <windows.h>

// Registers the class with the procedure unless it exists; true when the
// class can be used.
inline bool RegisterTestWindowClass(const char* className, WNDPROC procedure = DefWindowProcA) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = className;
  return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// A top-level overlapped window of the calling thread at (0, 0), of the
// class (registered with the procedure on first use); null on failure.
inline HWND CreateTestWindow(const char* className, WNDPROC procedure = DefWindowProcA,
                             const char* title = "", int width = 50, int height = 50) {
  if (!RegisterTestWindowClass(className, procedure)) return nullptr;
  return CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}
