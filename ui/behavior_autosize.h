// Sizing a button's element to its label: the measured label plus the
// skin's client insets, within the page's bounds.
//
// Page thread only.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

struct VYNBASESKIN;

// The size an element gets for its label when its prefixed "autosize"
// property (class part classPart) is true: the label measured as markup in
// the face and size (with the text-out flags, e.g. bold), plus the skin's first layer client insets (none without a
// skin) and 2 pixels across, clamped to "autosize-width-min" / "-max" and
// "autosize-height-min" / "-max". Written to the element style's
// pixelWidth and pixelHeight when either differs; *size (optional) gets
// 0, 0, width, height then. True when the element was resized.
bool AutoSizeElement(IDispatch* element, const std::wstring& classPart, VYNBASESKIN* skin, const std::string& label,
                     const char* face, LONG fontSize, RECT* size, DWORD textFlags = 0);
