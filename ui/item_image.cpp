// Images of list and tree items (see item_image.h).
#include "ui/item_image.h"

#include "runtime/scoped_handle.h"
#include "ui/control_notify.h"

bool ItemImage::Take(const VARIANT* value) {
  while (value && V_VT(value) == (VT_BYREF | VT_VARIANT)) value = V_VARIANTREF(value);
  if (!value || V_VT(value) != VT_DISPATCH || !V_DISPATCH(value)) return false;
  BehaviorServiceHooks hooks = GetBehaviorServiceHooks();
  BehaviorImageStrip taken;
  // The strip goes into a local first, so a refusal leaves the item's current image untouched.
  if (!hooks.imageStrip || !hooks.imageStrip(hooks.context, value, &taken)) return false;
  IDispatch* held = V_DISPATCH(value);
  // Referenced before Release, because the item may already hold this same object and its
  // reference could be the last one.
  held->AddRef();
  Release();
  object = held;
  strip = taken;
  return true;
}

void ItemImage::Release() {
  if (object) object->Release();
  object = nullptr;
  strip = BehaviorImageStrip();
}

bool DrawStripCell(HDC dc, const BehaviorImageStrip& strip, LONG index, LONG x, LONG y, const RECT* clip) {
  if (!dc || !strip.image.IsSet() || !strip.image->handle || strip.width <= 0 || index < 0) return false;
  // Cells lie side by side; an index past the strip's last cell is none.
  if (static_cast<LONGLONG>(index + 1) * strip.width > strip.image->width && strip.image->width > 0) return false;
  RECT cell = {x, y, x + strip.width, y + strip.height};
  RECT drawn = cell;
  // No overlap with the clip means nothing to draw, and the answer is false.
  if (clip && !IntersectRect(&drawn, &cell, clip)) return false;
  ScopedBitmapDC cells(dc, strip.image->handle);
  if (!cells) return false;
  // The source moves by whatever the clip cut off at the left and top: cell 2 of a 16-pixel strip
  // with 3 columns cut starts at 32 + 3 = 35.
  return BitBlt(dc, drawn.left, drawn.top, drawn.right - drawn.left, drawn.bottom - drawn.top, cells.get(),
                index * strip.width + (drawn.left - cell.left), drawn.top - cell.top, SRCCOPY) != FALSE;
}

bool DrawStripCellCentred(HDC dc, const BehaviorImageStrip& strip, LONG index, const RECT& cell) {
  // An image larger than the cell gets a negative offset: 20 pixels in 16 start 2 to the left, and
  // passing the cell as the clip trims both sides.
  LONG x = cell.left + (cell.right - cell.left - strip.width) / 2;
  LONG y = cell.top + (cell.bottom - cell.top - strip.height) / 2;
  return DrawStripCell(dc, strip, index, x, y, &cell);
}

bool DrawItemImageCell(HDC dc, const ItemImage& image, LONG x, LONG y, const RECT* clip) {
  return image.IsSet() && DrawStripCell(dc, image.strip, image.index, x, y, clip);
}

bool DrawItemImageCentred(HDC dc, const ItemImage& image, const RECT& cell) {
  return image.IsSet() && DrawStripCellCentred(dc, image.strip, image.index, cell);
}
