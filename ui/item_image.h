// Images of list and tree items: the cells of a page's image list
// ("VYNImageList", a strip of cells of one size side by side) that an item
// holds, and the drawing of one cell.
//
// Threads: the thread of the control that draws the item.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "runtime/records.h"
#include "runtime/shared_pointer.h"

// A page's image list: a strip of cells of one size.
struct BehaviorImageStrip {
  LockedSharedPointer<GdiObjectRecord> image;
  LONG width = 0;
  LONG height = 0;
};

// What an item keeps of its image list: the page's object (one reference
// held while the item lives) and its strip.
struct ItemImage {
  IDispatch* object = nullptr;
  BehaviorImageStrip strip;
  LONG index = 0;

  ItemImage() = default;
  ~ItemImage() { Release(); }
  ItemImage(const ItemImage&) = delete;
  ItemImage& operator=(const ItemImage&) = delete;

  // When the value is a page's image list (through the behaviour services'
  // imageStrip hook), the item takes it, releasing the one it held; false,
  // nothing changed, for anything else.
  bool Take(const VARIANT* value);
  void Release();
  bool IsSet() const { return object && strip.image.IsSet() && strip.image->handle && strip.width > 0; }
};

// Draws cell `index` of the strip with its top-left corner at (x, y),
// clipped to `clip` when given. False when there is no such cell.
bool DrawStripCell(HDC dc, const BehaviorImageStrip& strip, LONG index, LONG x, LONG y, const RECT* clip);
// The same centred in the rectangle.
bool DrawStripCellCentred(HDC dc, const BehaviorImageStrip& strip, LONG index, const RECT& cell);

// Draws the item's cell (its index) with its top-left corner at (x, y),
// clipped to `clip` when given. False when there is no such cell.
bool DrawItemImageCell(HDC dc, const ItemImage& image, LONG x, LONG y, const RECT* clip);
// The same centred in the rectangle.
bool DrawItemImageCentred(HDC dc, const ItemImage& image, const RECT& cell);
