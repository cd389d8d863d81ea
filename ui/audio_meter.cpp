// Audio meter painting (see audio_meter.h).
#include "ui/audio_meter.h"

#include <cstring>

#include "runtime/scoped_handle.h"
#include "ui/skin_draw.h"
#include "ui/skin_image.h"

DWORD AudioMeterOrientation(const char* word) {
  if (!word) return 0;
  struct Entry {
    const char* name;
    DWORD code;
  } const table[] = {{"topbottom", kMeterTopBottom},
                     {"bottomtop", kMeterBottomTop},
                     {"leftright", kMeterLeftRight},
                     {"rightleft", kMeterRightLeft}};
  // The first entry that matches whatever its case wins; the 0 for an unknown word makes
  // AudioMeterBarRect refuse to give a bar.
  for (const Entry& entry : table) {
    if (_stricmp(entry.name, word) == 0) return entry.code;
  }
  return 0;
}

// Multiplies before it divides, so the extent is rounded down: a width of 40 at level 2 gives 80 /
// 100 = 0 and no bar. When the result is false, out is left untouched.
bool AudioMeterBarRect(DWORD orientation, LONG level, LONG width, LONG height, RECT* out) {
  if (level < 0) level = 0;
  if (level > 100) level = 100;
  RECT bar = {0, 0, width, height};
  LONG extent = 0;
  switch (orientation) {
    case kMeterTopBottom:
      extent = height * level / 100;
      bar.bottom = extent;
      break;
    case kMeterBottomTop:
      extent = height * level / 100;
      bar.top = height - extent;
      break;
    case kMeterLeftRight:
      extent = width * level / 100;
      bar.right = extent;
      break;
    case kMeterRightLeft:
      extent = width * level / 100;
      bar.left = width - extent;
      break;
    default:
      return false;
  }
  if (extent < 1) return false;
  if (out) *out = bar;
  return true;
}

int AudioMeterPaint(const AudioMeterRecord& meter, HDC dc, POINT origin, const RECT& element,
                    const LockedSharedPointer<GdiObjectRecord>* image) {
  RECT bar;
  LONG width = element.right - element.left;
  LONG height = element.bottom - element.top;
  if (!dc || !AudioMeterBarRect(meter.orientation, meter.level, width, height, &bar)) return 0;
  // GetClipRgn copies into a region that must already exist, hence the empty one. It returns 1
  // only when the DC has a clip, which decides how the bar is applied and what is restored.
  ScopedGdiObject saved(CreateRectRgn(0, 0, 0, 0));
  bool hadClip = GetClipRgn(dc, static_cast<HRGN>(saved.get())) == 1;
  // Clip regions are in device coordinates and ignore the viewport origin, so the origin is added
  // here: a bar top of 75 with origin y 5 becomes 80.
  ScopedGdiObject clip(CreateRectRgn(bar.left + origin.x, bar.top + origin.y, bar.right + origin.x,
                                     bar.bottom + origin.y));
  // The bar is cut out of whatever the painter may already touch.
  ExtSelectClipRgn(dc, static_cast<HRGN>(clip.get()), hadClip ? RGN_AND : RGN_COPY);
  bool hasImage = !meter.imagePath.empty() && image && image->IsSet() && (*image)->handle;
  if (hasImage) {
    SkinPaintEffect effect;
    // Drawn over the whole element at every level; the clip alone uncovers the part that belongs
    // to the bar, so the image does not stretch as the level changes.
    SKINDrawImage(&element, -1, 0, 0, -1, effect, dc, image);
  } else if (meter.imagePath.empty()) {
    ScopedGdiObject brush(SKINCreateBrush(dc, meter.barColor));
    ScopedSelectObject brushChoice(dc, brush.get());
    ScopedSelectObject penChoice(dc, GetStockObject(NULL_PEN));
    if (meter.barCorners > 0) {
      // With a null pen GDI draws the shape one pixel short on the right and at the bottom, which
      // the added 1 makes up for.
      RoundRect(dc, element.left, element.top, width + 1, height + 1, meter.barCorners, meter.barCorners);
    } else {
      FillRect(dc, &element, static_cast<HBRUSH>(brush.get()));
    }
  }
  // A null region removes clipping altogether, which is the state of a DC that had no clip on
  // entry.
  SelectClipRgn(dc, hadClip ? static_cast<HRGN>(saved.get()) : nullptr);
  return 1;
}
