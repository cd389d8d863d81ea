// Splash windows: while a container window's page loads, an animated image
// (a motion, motion.h) described by the "splash" keys of the window's skin
// is drawn over the window by a thread of its own.
//
// The splash is two child windows of the container window: a background
// (control id 2002) covering it and the motion window (2003) inside it; the
// motion window's "VYNSPLASH" property holds the motion (one reference).
//
// Threads: VYNShowSplash, VYNLayoutSplash and VYNHideSplash run on the
// container window's thread; the splash windows live on the splash thread,
// which ends when its background window is destroyed.
#pragma once

#include <windows.h>

#include "ui/skin.h"

constexpr int kSplashBackgroundId = 2002;
constexpr int kSplashMotionId = 2003;
constexpr char kSplashProp[] = "VYNSPLASH";

// Starts the splash of the window from its skin's splash keys. 1 when a
// splash thread was started; 0 without a skin, a splash image or a playable
// frame rate and size.
int VYNShowSplash(HWND window);
// The same with the skin given (the window's own skin when null).
int VYNShowSplashWithSkin(HWND window, VYNBASESKIN* skin);
// Places the splash windows: the background over the whole window, the
// motion at its position (negative: centred). Only when the window is at
// least as large as the motion. 1 when placed.
int VYNLayoutSplash(HWND window);
// Removes the splash (its thread ends with it). 1.
int VYNHideSplash(HWND window);
