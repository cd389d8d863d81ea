// Letting the user pick a region of the screen (the skin layer's selection,
// SKINTakeScreenShot: a cover window over the screen, a drag with the left
// button, Escape to cancel) and saving it as a Windows bitmap file: the
// system area's VYNTakeScreenshot. Runs a message loop on the calling
// thread.
#pragma once

#include <windows.h>

#include <string>

// The class of the selection's cover window (tests find the window by it).
constexpr char kScreenshotWindowClass[] = "VYNCC Screen Shot Cover";

// Writes the bitmap as a Windows bitmap file at its own depth (with its
// palette up to 8 bits), opened through the virtual file system. True when
// the file was opened, the pixels were read and every byte was written; a
// URL is refused (false), and so is, by its failing writes, a read-only
// entry of the mounted package.
bool SaveBitmapFile(const std::string& path, HBITMAP bitmap, HDC dc);

// 0 saved, 303 cancelled, 2 the file could not be written (a URL is refused
// before the selection is shown).
LONG TakeScreenshotToFile(const std::string& path);
