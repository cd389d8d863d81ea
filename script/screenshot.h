// Letting the user pick a region of the screen and saving it as a Windows
// bitmap file (the system area's VYNTakeScreenshot).
//
// A borderless topmost window covers the virtual screen and captures the
// mouse; dragging with the left button draws a focus rectangle and its
// release takes that region; Escape drops a started rectangle or, with none,
// ends without a picture. Runs its own message loop on the calling thread.
#pragma once

#include <windows.h>

#include <string>

// The selection window's class (tests find the window by it).
constexpr char kScreenshotWindowClass[] = "VYNCC Screen Selection";

// 0 saved, 303 cancelled, 2 the file could not be written.
LONG TakeScreenshotToFile(const std::string& path);
