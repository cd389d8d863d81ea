// Skin images: drawing images and image parts with their effects.
#include "ui/skin_image.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/heap.h"
#include "runtime/scoped_handle.h"
#include "ui/skin_draw.h"
#include "ui/skin_image_internal.h"
#include "ui/skin_paint.h"

namespace {

// Un-premultiplied channel of a premultiplied one.
inline uint32_t Unpremultiply(uint32_t value, uint32_t alpha) {
  // A fully transparent pixel has no colour to recover, and returning here also keeps the division
  // below from dividing by zero.
  if (alpha == 0) return 0;
  // A stored 64 at alpha 128 comes back as 64 * 255 / 128 = 127. The cap matters for a channel
  // larger than its alpha, which would otherwise spill into the neighbouring channel when the
  // pixel is packed again.
  return std::min<uint32_t>(255, value * 255 / alpha);
}

}  // namespace

// --- Drawing ---

int SKINApplyImageEffect(HBITMAP bitmap, LONG width, LONG height, LONG x, LONG y,
                         const LockedSharedPointer<GdiObjectRecord>* holder, const LONG effect[7]) {
  GdiObjectRecord* record = holder ? holder->Get() : nullptr;
  if (!record) return 0;
  // The pixels are rewritten in place, so a second pass would darken them: 200 at alpha 128
  // becomes 100 the first time and would become 50 the next. This test lets SKINDrawImage call the
  // function on every draw.
  if (record->processed == kImageProcessed) return 1;
  DIBSECTION dib;
  // The record's handle and the bitmap passed in must both be 32-bit DIB sections. The bitmap's
  // description, kept in dib, is the one whose rows are read and written below.
  if (!SkinIsDIB32(record->handle) || !SkinIsDIB32(bitmap, &dib)) return 0;
  bool premultiplied = record->processed == kImagePremultiplied;
  LONG kind = effect ? effect[0] : 0;
  // The caller's size may exceed the bitmap; limiting it keeps the row and column loops inside the
  // pixel memory.
  width = std::min<LONG>(width, dib.dsBm.bmWidth);
  height = std::min<LONG>(height, dib.dsBm.bmHeight);
  (void)x;
  (void)y;

  // Effect area in picture coordinates.
  LONG ax = effect ? effect[3] : 0, ay = effect ? effect[4] : 0;
  LONG aw = effect ? effect[5] : 0, ah = effect ? effect[6] : 0;
  if (ax < 0) ax = 0;
  if (ay < 0) ay = 0;
  // A negative size takes the full picture size but keeps the area's start, so the area may reach
  // past the edge; the loops end at the picture's size anyway.
  if (aw < 0) aw = width;
  if (ah < 0) ah = height;
  // An area with no width or no height means the whole picture, and its position is dropped too:
  // 10, 10, 0, 20 on a 64 x 32 picture becomes 0, 0, 64, 32.
  if (aw == 0 || ah == 0) {
    ax = ay = 0;
    aw = width;
    ah = height;
  }
  uint32_t fore = effect ? static_cast<uint32_t>(effect[1]) : 0;
  uint32_t back = effect ? static_cast<uint32_t>(effect[2]) : 0;
  bool someTranslucent = false;
  for (LONG row = 0; row < height; ++row) {
    uint32_t* pixels = SkinDIBRow(dib, row);
    bool rowInArea = row >= ay && row < ay + ah;
    for (LONG column = 0; column < width; ++column) {
      uint32_t p = pixels[column];
      uint32_t a = p >> 24;
      uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Taken from the alpha as loaded, for pixels inside and outside the effect area alike; it
      // decides hasAlpha at the end.
      if (a != 255) someTranslucent = true;
      bool inArea = rowInArea && column >= ax && column < ax + aw;
      // The kind bits have an order of precedence: 2 first, then 4 or 8, then 1. A kind of 5
      // therefore recolours by bit 4 and ignores the grey of bit 1.
      if (kind & 2) {
        // Blended with a constant alpha: pixels premultiplied only.
      } else if ((kind & 4) || (kind & 8)) {
        if (inArea) {
          // The recolouring reads red and green as weights, so they must have their full strength
          // back first; otherwise a translucent pixel would be recoloured as if it were darker.
          if (premultiplied) {
            r = Unpremultiply(r, a);
            g = Unpremultiply(g, a);
            b = Unpremultiply(b, a);
          }
          uint32_t shade = (kind & 4) ? r : g;
          uint32_t channels[3];
          for (int c = 0; c < 3; ++c) {
            uint32_t fc = (fore >> (16 - 8 * c)) & 0xFF;
            uint32_t bc = (back >> (16 - 8 * c)) & 0xFF;
            // Green weighs the fore colour against the shaded back colour. With back 200, shade
            // 128 and green 0 the result is (100 * 255) >> 8 = 99; with green 255 and fore 200 it
            // is (200 * 255) >> 8 = 199. Both colours are read with red in bits 16 to 23, like the
            // pixel itself.
            channels[c] = (((bc * shade) >> 8) * (255 - g) + fc * g) >> 8;
          }
          r = channels[0];
          g = channels[1];
          b = channels[2];
          // Multiplied again here because the common step below skips pictures that arrived
          // premultiplied.
          if (premultiplied) {
            r = r * a / 255;
            g = g * a / 255;
            b = b * a / 255;
          }
        }
      } else if (kind & 1) {
        uint32_t grey = (30 * r + 59 * g + 11 * b) / 100;
        // Red 100, green 200, blue 50 give grey 153, stored as 76 at alpha 128 when the picture
        // was not yet premultiplied. The pixel is written at once and the loop continues, since
        // the common step below would apply the alpha a second time.
        r = g = b = premultiplied ? grey : grey * a / 255;
        pixels[column] = (a << 24) | (r << 16) | (g << 8) | b;
        continue;
      }
      if (!premultiplied) {
        r = r * a / 255;
        g = g * a / 255;
        b = b * a / 255;
      }
      pixels[column] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  GdiFlush();
  // Set after the last pixel is converted. The early returns of 0 leave the state as it was, so a
  // later call tries again.
  record->processed = kImageProcessed;
  // Bit 2 needs the AlphaBlend path of SKINDrawImage even for an opaque picture, because its
  // constant alpha is applied there. Bit 8 without bit 2 keeps the record's earlier hasAlpha; the
  // remaining kinds take it from the pixels seen.
  if (kind & 2) {
    record->hasAlpha = 1;
  } else if (!(kind & 8)) {
    record->hasAlpha = someTranslucent ? 1 : 0;
  }
  return 1;
}

int SKINBlitImage(HDC dc, LONG sourceX, LONG sourceY, LONG sourceWidth,
                  const LockedSharedPointer<GdiObjectRecord>* holder, LONG sourceHeight,
                  const RECT* destination) {
  GdiObjectRecord* record = holder ? holder->Get() : nullptr;
  if (!record || !record->handle || !destination) return 0;
  BITMAP bitmap = {};
  if (!GetObjectA(record->handle, sizeof(bitmap), &bitmap)) return 0;
  // A negative source size means the rest of the bitmap from the source position: from x 30 in a
  // bitmap 100 wide, 70 columns.
  if (sourceWidth < 0) sourceWidth = bitmap.bmWidth - sourceX;
  if (sourceHeight < 0) sourceHeight = bitmap.bmHeight - sourceY;
  LONG width = destination->right - destination->left;
  LONG height = destination->bottom - destination->top;
  ScopedBitmapDC memory(dc, record->handle);
  if (width == sourceWidth && height == sourceHeight) {
    BitBlt(dc, destination->left, destination->top, width, height, memory.get(), sourceX, sourceY,
           SRCCOPY);
  } else {
    StretchBlt(dc, destination->left, destination->top, width, height, memory.get(), sourceX,
               sourceY, sourceWidth, sourceHeight, SRCCOPY);
  }
  return 1;
}

int SKINDrawImage(const RECT* destination, LONG sourceHeight, LONG sourceX, LONG sourceY,
                  LONG sourceWidth, const SkinPaintEffect& effect, HDC dc,
                  const LockedSharedPointer<GdiObjectRecord>* holder) {
  GdiObjectRecord* record = holder ? holder->Get() : nullptr;
  if (!record || !record->handle || !destination) return 0;
  BITMAP bitmap = {};
  if (!GetObjectA(record->handle, sizeof(bitmap), &bitmap)) return 0;
  LONG width = destination->right - destination->left;
  LONG height = destination->bottom - destination->top;
  // A 64 pixel wide picture gives its first 40 columns unscaled to a destination 40 wide, but is
  // stretched from 64 to 100 in one that is 100 wide.
  if (sourceWidth == -1) sourceWidth = std::min<LONG>(bitmap.bmWidth, width);
  if (sourceHeight == -1) sourceHeight = std::min<LONG>(bitmap.bmHeight, height);
  // Must come before the hasAlpha test: it sets that flag and premultiplies the pixels, which
  // AC_SRC_ALPHA requires. Its answer is not needed, since a bitmap it cannot convert is copied
  // below.
  SKINApplyImageEffect(static_cast<HBITMAP>(record->handle), bitmap.bmWidth, bitmap.bmHeight, 0, 0,
                       holder, record->effect);
  if (record->hasAlpha && SkinIsDIB32(record->handle)) {
    BYTE alpha = (effect.kind & 2) ? static_cast<BYTE>(effect.value) : 255;
    // The record's own constant alpha replaces the fade of the paint and is not multiplied with
    // it: a fade of 128 on a record with 200 draws at 200.
    if (record->effect[0] & 2) alpha = static_cast<BYTE>(record->effect[1]);
    ScopedBitmapDC memory(dc, record->handle);
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    return AlphaBlend(dc, destination->left, destination->top, width, height, memory.get(),
                      sourceX, sourceY, sourceWidth, sourceHeight, blend);
  }
  return SKINBlitImage(dc, sourceX, sourceY, sourceWidth, holder, sourceHeight, destination);
}

int SKINGetPartImageRect(LONG boxHeight, LONG boxWidth, SkinPart* part, RECT* out) {
  if (!part || !out) return 0;
  GdiObjectRecord* record = part->image.Get();
  if (!record || !record->handle || part->alignment == kSkinKwHidden || part->index < 0 ||
      part->width <= 0 || part->height <= 0) {
    return 0;
  }
  // The area's right and bottom are insets from the box's far edges: left 10 and right 20 in a box
  // 200 wide give 10 to 180.
  SetRect(out, part->area.left, part->area.top, boxWidth - part->area.right,
          boxHeight - part->area.bottom);
  // A stretched part keeps the whole area as its destination; the other alignments place one frame
  // of the part's size within it.
  if (part->alignment != kSkinKwStretched) {
    SKINAlignBox(part->height, part->width, out, &part->position, part->alignment);
  }
  // Applied after the alignment, so the offsets move the frame without changing its size.
  OffsetRect(out, part->offsetLeft, part->offsetTop);
  return 1;
}

int SKINDrawPart(const RECT* box, LONG boxHeight, SkinPart* part, LONG boxWidth, LONG layer,
                 DWORD state, const SkinPaintEffect& effect, HDC dc) {
  if (!part) return 0;
  GdiObjectRecord* record = part->image.Get();
  if (!record || !record->handle) return 0;
  RECT destination;
  // With a layer and a box, the size comes from the box and the result is moved to the box's
  // corner. Otherwise boxWidth and boxHeight give the size and the box starts at 0, 0.
  if (layer >= 0 && box) {
    if (!SKINGetPartImageRect(box->bottom - box->top, box->right - box->left, part, &destination)) {
      return 0;
    }
    OffsetRect(&destination, box->left, box->top);
  } else if (!SKINGetPartImageRect(boxHeight, boxWidth, part, &destination)) {
    return 0;
  }
  // The low word of the state alone is compared, so flags in the high word do not matter.
  // Window-level parts shift when they are stateRelative.
  if ((layer >= 0 || part->stateRelative) && (state & 0xFFFF) == 2) {
    OffsetRect(&destination, 1, 1);
  }
  HGDIOBJ mask = part->maskRegion.IsSet() ? *part->maskRegion.Get() : nullptr;
  HGDIOBJ clip = part->clipRegion.IsSet() ? *part->clipRegion.Get() : nullptr;
  // The clip region is built from the mask on the first draw that needs it and kept in the part;
  // later draws find it set and skip this block.
  if (mask && !clip) {
    LONG clipWidth = destination.right - destination.left - part->maskPosition.left -
                     part->maskPosition.right;
    LONG clipHeight = destination.bottom - destination.top - part->maskPosition.top -
                      part->maskPosition.bottom;
    HRGN built = CreateRectRgn(0, 0, 0, 0);
    RECT window = {0, 0, clipWidth, clipHeight};
    RECT bounds;
    GetRgnBox(static_cast<HRGN>(mask), &bounds);
    // The mask's size is counted from 0, 0 and not from its own left edge: a mask covering x 5 to
    // 45 counts as 45 wide.
    SIZE imageSize = {bounds.right, bounds.bottom};
    SKINBuildMeshRegion(imageSize, &window, built, static_cast<HRGN>(mask), part->maskVertex.x,
                        part->maskVertex.y);
    RECT builtBox;
    if (GetRgnBox(built, &builtBox) != NULLREGION) {
      SkinClipRegionToSize(built, clipWidth, clipHeight);
      // The part holds the region from here on, so it is not deleted in this function. An empty
      // one is deleted below instead, and the part is then drawn without a clip.
      CreateSharedGdiHandle(&part->clipRegion, built);
      clip = built;
    } else {
      DeleteOwnedGdiObject(built);
    }
  }
  int saved = 0;
  if (clip) {
    saved = SaveDC(dc);
    POINT origin = {};
    GetViewportOrgEx(dc, &origin);
    // Clip regions are in device coordinates, so the viewport origin is added: destination 30,
    // mask inset 5 and origin 100 give 135.
    LONG dx = destination.left + part->maskPosition.left + origin.x;
    LONG dy = destination.top + part->maskPosition.top + origin.y;
    OffsetRgn(static_cast<HRGN>(clip), dx, dy);
    ExtSelectClipRgn(dc, static_cast<HRGN>(clip), RGN_AND);
    // Selecting a clip region copies it, so the shared region can be moved back at once. It must
    // return to its own coordinates, or the next draw would add its shift on top of this one.
    OffsetRgn(static_cast<HRGN>(clip), -dx, -dy);
  }
  int result = 0;
  std::string extension = SkinLowerExtension(part->file.Get());
  // For these extensions the record's handle is an icon, which the bitmap functions below cannot
  // draw.
  if (extension == "ico" || extension == "icon") {
    result = SKINDrawIcon(part->height, part->width, dc, static_cast<HICON>(record->handle),
                          destination.left, destination.top);
  } else if (part->alignment == kSkinKwTiled) {
    SKINDrawTiled(part, &destination, effect, dc);
  } else {
    // The frames lie side by side in the bitmap: index 3 of a part 16 wide starts at column 48.
    SKINDrawImage(&destination, part->height, part->width * part->index, 0, part->width, effect,
                  dc, &part->image);
  }
  if (saved) RestoreDC(dc, saved);
  return result;
}

int SKINDrawSelectedBitmap(HDC memoryDC, HDC dc, const RECT* destination) {
  if (!memoryDC || !dc || !destination) return 0;
  // The DC's bitmap is drawn from while a placeholder stands in for it.
  ScopedGdiObject placeholder(CreateCompatibleBitmap(memoryDC, 1, 1));
  // A bitmap can be selected into one DC at a time, and SKINDrawImage selects this one into a DC
  // of its own. Locals end in reverse order, so the swap ends before the placeholder is destroyed.
  ScopedSelectObject swap(memoryDC, placeholder.get());
  LockedSharedPointer<GdiObjectRecord> holder;
  GdiObjectRecord::CreateShared(&holder, swap.old());
  // The bitmap is borrowed from the memory DC, so the temporary record must not destroy it;
  // marking it processed keeps its pixels from being rewritten.
  holder->ownsHandle = 0;
  holder->processed = kImageProcessed;
  return SKINDrawImage(destination, -1, 0, 0, -1, SkinPaintEffect(), dc, &holder);
}

int SKINDrawIcon(LONG height, LONG width, HDC dc, HICON icon, LONG x, LONG y) {
  if (!icon) return 0;
  if (height < 0 || width < 0) {
    ScopedIconInfo icons(icon);
    if (icons.valid) {
      BITMAP bitmap = {};
      HBITMAP source = icons.info.hbmColor ? icons.info.hbmColor : icons.info.hbmMask;
      if (source && GetObjectA(source, sizeof(bitmap), &bitmap)) {
        if (width < 0) width = bitmap.bmWidth;
        // An icon without a colour bitmap stores two masks, one above the other, in a single
        // bitmap: a 32 x 64 mask means an icon 32 high.
        if (height < 0) height = icons.info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
      }
    }
  }
  if (width <= 0 || height <= 0) return 0;
  SkinMemoryDC memory;
  // The same rectangle of dc serves as source and destination: the icon is drawn at 0, 0 of the
  // memory DC and the finished block goes back to where it belongs.
  RECT source = {x, y, x + width, y + height};
  if (!SKINCreateMemoryDC(dc, &memory, width, height, &source, nullptr)) return 0;
  DrawIconEx(memory.dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
  RECT destination = {x, y, x + width, y + height};
  SKINDrawSelectedBitmap(memory.dc, dc, &destination);
  return 1;
}

int SKINDrawTiled(SkinPart* part, const RECT* destination, const SkinPaintEffect& effect, HDC dc) {
  if (!part || !destination) return 0;
  GdiObjectRecord* record = part->image.Get();
  if (!record || !record->handle) return 0;
  LONG width = part->width > 0 ? part->width : record->width;
  // A negative index counts as the first frame. A height of 0 or less is replaced by the record's
  // height in SKINTileImage.
  return SKINTileImage(dc, *destination, part->image, width, part->height, width * std::max<LONG>(part->index, 0),
                       effect);
}

int SKINTileImage(HDC dc, const RECT& box, const LockedSharedPointer<GdiObjectRecord>& image, LONG width,
                  LONG height, LONG sourceX, const SkinPaintEffect& effect) {
  GdiObjectRecord* record = image.Get();
  if (!record || !record->handle) return 0;
  if (width <= 0) width = record->width;
  if (height <= 0) height = record->height;
  // The sizes are also the loop steps; a step of 0 would never reach the far edge.
  if (width <= 0 || height <= 0) return 0;
  int saved = SaveDC(dc);
  // Tiles are drawn whole and cut by this clip: a box 100 wide with tiles of 40 draws at 0, 40 and
  // 80, and the last loses its final 20 columns. RestoreDC takes the clip away again.
  IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
  for (LONG top = box.top; top < box.bottom; top += height) {
    for (LONG left = box.left; left < box.right; left += width) {
      RECT tile = {left, top, left + width, top + height};
      SKINDrawImage(&tile, height, sourceX, 0, width, effect, dc, &image);
    }
  }
  RestoreDC(dc, saved);
  return 1;
}
