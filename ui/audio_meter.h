// The audio meter's bar: its settings (orientation, colour, corner size, an
// optional image that the level uncovers) and its painting in element
// coordinates. The level (0-100) is one word written by the level collector
// and read once per paint; the rest belongs to the page's thread.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/records.h"
#include "runtime/shared_pointer.h"

// Orientation codes (skin keyword codes).
constexpr DWORD kMeterTopBottom = 0x81200000;
constexpr DWORD kMeterBottomTop = 0x81700000;
constexpr DWORD kMeterLeftRight = 0x80600000;
constexpr DWORD kMeterRightLeft = 0x80B00000;

constexpr DWORD kMeterTransparent = 0x2;

struct AudioMeterRecord {
  std::string imagePath;
  std::string sourceType = "BOTH";
  DWORD barColor = 0xFFFFFFFF;
  LONG barCorners = 0;
  DWORD orientation = 0;
  DWORD flags = 0;
  volatile LONG level = 0;  // percent
};

// The orientation code of a word ("topbottom", "bottomtop", "leftright",
// "rightleft", any case); 0 for others.
DWORD AudioMeterOrientation(const char* word);
// The bar rectangle inside 0, 0, width, height for the level (clamped to
// 0-100); false when the orientation is unknown or the bar is empty.
bool AudioMeterBarRect(DWORD orientation, LONG level, LONG width, LONG height, RECT* out);
// Paints the bar (the image, clipped to the bar, when one is loaded into
// image, else a fill of the bar colour). origin is where the element's
// top-left corner lies in device coordinates. 1 when something was painted.
int AudioMeterPaint(const AudioMeterRecord& meter, HDC dc, POINT origin, const RECT& element,
                    const LockedSharedPointer<GdiObjectRecord>* image);
