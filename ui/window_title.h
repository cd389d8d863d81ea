// The title of a skinned top-level window: where the skin puts it and how
// it is drawn. Window thread.
#pragma once

#include <windows.h>

#include "ui/window_object.h"

// The title rectangle (left, top, right, bottom, window coordinates) from
// the skin's title position (x, y, width, height): a negative x or y takes
// the client rectangle's left or top, a negative width reaches the client
// area's right edge, a negative height is the title font's height. false
// without a skin.
bool SKINGetTitleRect(VYNBASESKIN* skin, HWND window, RECT* out);
// Draws the title of a skinned window that is not minimized, has a title
// text, and whose skin has a title position and a font height above 0: the
// title rectangle filled with the active or inactive back colour (when not
// 0), then the text in the title font and fore colour. dc may be null (the
// window DC is used and released). 1 when drawn.
int SKINPaintWindowTitle(HWND window, HDC dc, bool active, VYNBASESKIN* skin);
