// The one place where start-up connects the layers: every hook and seam that
// the lower folders expose is installed from app/layer_wiring.cpp, so a
// reader sees in one file how the layers are wired.
//
// Threads: the main thread, before other threads start (InstallLayerWiring)
// and right after the hidden main window exists (InstallMainWindowWiring).
#pragma once

#include <windows.h>

// Installs the hooks that need nothing settled yet. Called first thing by
// VYNCCRun; repeated calls do nothing more.
void InstallLayerWiring();
// Installs what needs the loader's settings and the hidden main window:
// the main window's hooks (before it is created) ...
void InstallMainWindowHooks();
// The hidden main window's own window object (made on its WM_CREATE): the
// skin class "VYNCCMain", options 0x18 (frame not moved, minimizable), its
// skin loaded and its flags applied.
constexpr DWORD kMainWindowObjectOptions = 0x18;
void CreateMainWindowObject(HWND mainWindow);
// ... and the window that other threads post to (after it is created).
void InstallMainWindowWiring(HWND mainWindow);
