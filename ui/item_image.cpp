// Images of list and tree items (see item_image.h).
#include "ui/item_image.h"

#include "runtime/scoped_handle.h"
#include "ui/control_notify.h"

bool ItemImage::Take(const VARIANT* value) {
  while (value && V_VT(value) == (VT_BYREF | VT_VARIANT)) value = V_VARIANTREF(value);
  if (!value || V_VT(value) != VT_DISPATCH || !V_DISPATCH(value)) return false;
  BehaviorServiceHooks hooks = GetBehaviorServiceHooks();
  BehaviorImageStrip taken;
  if (!hooks.imageStrip || !hooks.imageStrip(hooks.context, value, &taken)) return false;
  IDispatch* held = V_DISPATCH(value);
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

bool DrawItemImageCell(HDC dc, const ItemImage& image, LONG x, LONG y, const RECT* clip) {
  if (!dc || !image.IsSet() || image.index < 0) return false;
  const BehaviorImageStrip& strip = image.strip;
  // Cells lie side by side; an index past the strip's last cell is none.
  if (static_cast<LONGLONG>(image.index + 1) * strip.width > strip.image->width && strip.image->width > 0) return false;
  RECT cell = {x, y, x + strip.width, y + strip.height};
  RECT drawn = cell;
  if (clip && !IntersectRect(&drawn, &cell, clip)) return false;
  ScopedBitmapDC cells(dc, strip.image->handle);
  if (!cells) return false;
  return BitBlt(dc, drawn.left, drawn.top, drawn.right - drawn.left, drawn.bottom - drawn.top, cells.get(),
                image.index * strip.width + (drawn.left - cell.left), drawn.top - cell.top, SRCCOPY) != FALSE;
}

bool DrawItemImageCentred(HDC dc, const ItemImage& image, const RECT& cell) {
  if (!image.IsSet()) return false;
  LONG x = cell.left + (cell.right - cell.left - image.strip.width) / 2;
  LONG y = cell.top + (cell.bottom - cell.top - image.strip.height) / 2;
  return DrawItemImageCell(dc, image, x, y, &cell);
}
