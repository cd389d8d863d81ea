// Holds the Wine desktop for a whole test session.
//
// Wine's desktop process (explorer.exe) is started by the first program that
// needs the desktop and ends when the last one has gone. When many test
// programs start and end at once, several desktop processes start and all but
// one end again, or one ends while a new program starts; a program can then
// keep the id of a window of a desktop process that has gone (the pointer-clip
// window), and X kills it with a BadWindow error when it uses that window.
// scripts/with-wine.sh starts this program once, before any test: the desktop
// process starts once and lives until the session ends.
#include <windows.h>

#include <cstdio>

int main() {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "VYNCCTestDesktopKeeper";
  if (!RegisterClassA(&windowClass)) return 1;
  // Never shown: it only ties this process to the desktop.
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  if (!window) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
