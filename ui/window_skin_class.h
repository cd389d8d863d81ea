// Binding skins to windows: a window takes an instance of the skin class it
// was created with (or of the class of the window that owns it) once its
// container exists, so that the container's private classes are found.
//
// Threads: both run on the window's own thread.
#pragma once

#include <windows.h>

#include "ui/window_object.h"

// Binds the skin to the window: kept by the window's property record and by
// its window object (an empty pointer removes the skin from both); a skin's
// overlay images are loaded. The window's "PAINTING::NO" and
// "PAINTING::DEFAULT" marks are removed. 1.
int VYNWindowSetSkin(HWND window, const SkinPointer& skin);

// The skin class name a window asks for: its window object's class, else
// the class of the nearest owner or parent window that names one. Null when
// none does.
const char* VYNWindowSkinClassName(HWND window, WindowPointer* holder);

// Finds the window's class (VYNWindowSkinClassName) for the window and binds
// a new instance of it. 1 when a class skin was bound; 0 leaves the window's
// skin as it was (no class asked for, or the class is not defined).
int VYNWindowLoadSkin(HWND window);
