// Finding a window below another one by its class name.
#pragma once

#include <windows.h>

// The first descendant of a window with that class name, or null.
HWND FindDescendantWindowByClass(HWND window, const char* className);
