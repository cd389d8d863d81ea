// Window regions of skinned windows and the colours of child controls.
#include "ui/skin_paint.h"

#include <algorithm>

#include "ui/skin_draw.h"
#include "ui/window_show.h"

namespace {

// Shapes a skinned window to its skin's frame and supplies the colours and brush of child
// controls. SKINApplyWindowRegion has SKINBuildWindowRegion make the region, from a rounded
// outline for a vector layer or else by letting SKINBuildMeshRegion tile cut-outs of a mask made
// from the frame image. Mask and finished region are held in the skin's resources and reused by
// later calls, while the window is given a copy. Control brushes take a separate path, held in a
// window property from one call to the next.
constexpr char kBackgroundBrushProp[] = "BACKGROUNDBRUSH";

HGDIOBJ HeldObject(const LockedSharedPointer<HGDIOBJ>& holder) {
  HGDIOBJ* slot = holder.Get();
  return slot ? *slot : nullptr;
}

}  // namespace

// Copies the part of source under the box-sized rectangle at (sourceX, sourceY) into box on
// target. With sourceX 10 and box from 50 to 60, the piece spans 10 to 20 in the mask and is moved
// right by 40. Source is left unchanged.
int SKINRegionPlacePiece(LONG sourceY, const RECT* box, HRGN target, HRGN source, LONG sourceX) {
  if (!target || !source || !box) return 0;
  LONG width = box->right - box->left, height = box->bottom - box->top;
  HRGN piece = CreateRectRgn(sourceX, sourceY, sourceX + width, sourceY + height);
  CombineRgn(piece, piece, source, RGN_AND);
  OffsetRgn(piece, box->left - sourceX, box->top - sourceY);
  ScopedGdiObject boxRegion(CreateRectRgnIndirect(box));
  // Box is cleared from target before the piece is added; with the union alone, transparent parts
  // of the mask would stay filled wherever target already covered them.
  CombineRgn(target, target, static_cast<HRGN>(boxRegion.get()), RGN_DIFF);
  CombineRgn(target, target, piece, RGN_OR);
  DeleteOwnedGdiObject(piece);
  return 1;
}

namespace {

// Places the repeats of one edge piece (size pieceSize along the edge, taken
// from the source corner) from begin up to end, the last one cut at end as
// the painting cuts it; box(a, b) is the box that spans a to b along the edge.
template <typename Box>
void PlaceEdgeRepeats(HRGN target, HRGN mask, LONG begin, LONG end, LONG pieceSize, LONG sourceX, LONG sourceY,
                      Box box) {
  // A piece of no size would never advance the loop.
  if (pieceSize <= 0) return;
  for (LONG at = begin; at < end; at += pieceSize) {
    // Pieces of 20 from 10 to 45 give the boxes 10 to 30 and 30 to 45.
    RECT piece = box(at, std::min(at + pieceSize, end));
    SKINRegionPlacePiece(sourceY, &piece, target, mask, sourceX);
  }
}

}  // namespace

// Only the border cells are rewritten, so target must come in already holding the middle. x and y
// are the four cut lines of the image: the corners keep their image size and the stretches between
// them are filled by repeats.
int SKINBuildMeshRegion(SIZE imageSize, const RECT* windowRect, HRGN target, HRGN mask,
                        const LONG x[4], const LONG y[4]) {
  if (!mask || !target || !windowRect) return 0;
  LONG L = x[1] - x[0], M = x[2] - x[1], R = x[3] - x[2];
  LONG N = y[2] - y[1], B = y[3] - y[2];
  LONG W = windowRect->right - windowRect->left, H = windowRect->bottom - windowRect->top;
  // The edges repeat up to the far corner pieces, the last repeat cut there:
  // the region covers what SKINDrawMesh paints.
  auto leftColumn = [&](LONG a, LONG b) { return RECT{0, a, x[1], b}; };
  auto rightColumn = [&](LONG a, LONG b) { return RECT{W - R, a, W, b}; };
  if (L > 0) {
    RECT box = {0, 0, x[1], y[1]};
    SKINRegionPlacePiece(y[0], &box, target, mask, x[0]);
    PlaceEdgeRepeats(target, mask, y[1], H - B, N, x[0], y[1], leftColumn);
    RECT corner = {0, H - B, x[1], H};
    SKINRegionPlacePiece(y[2], &corner, target, mask, x[0]);
  }
  if (M > 0 && x[1] < W) {
    PlaceEdgeRepeats(target, mask, x[1], W - R, M, x[1], y[0], [&](LONG a, LONG b) { return RECT{a, 0, b, y[1]}; });
    PlaceEdgeRepeats(target, mask, x[1], W - R, M, x[1], y[2], [&](LONG a, LONG b) { return RECT{a, H - B, b, H}; });
  }
  if (R > 0) {
    RECT corner = {W - R, y[0], W, y[1]};
    SKINRegionPlacePiece(y[0], &corner, target, mask, x[2]);
    PlaceEdgeRepeats(target, mask, y[1], H - B, N, x[2], y[1], rightColumn);
    RECT bottom = {W - R, H - B, W, H};
    SKINRegionPlacePiece(y[2], &bottom, target, mask, x[2]);
  }
  (void)imageSize;
  return 1;
}

int SKINBuildWindowRegion(HWND window, VYNBASESKIN* skin) {
  if (SkinIsInactive(skin) || !window) return 0;
  RECT rect;
  if (!GetWindowRect(window, &rect)) return 0;
  LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
  // A held region is reused whatever the window's size; building starts only while the slot is
  // empty.
  if (HeldObject(skin->resources.windowRegion)) return 1;
  ScopedWindowDC windowDC(window, GetWindowDC(window));
  HDC dc = windowDC.get();
  LONG f = SKINGetFrameLayer(skin);
  SkinLayer& layer = skin->layers[f];
  const LONG* x = layer.mesh.x;
  const LONG* y = layer.mesh.y;
  HRGN region = nullptr;
  if (layer.type == kSkinLayerVector) {
    region = SKINDrawRoundRect(dc, 0, 0, w, h, layer.corners, layer.lineWidth, nullptr, nullptr,
                               kRoundRectRegion);
  } else {
    GdiObjectRecord* image = layer.image.image.Get();
    if (skin->resources.rebuild) {
      RECT limit = {0, 0, x[3] - x[0], y[3] - y[0]};
      HRGN mask = image ? SKINCreateRegionFromAlpha(&limit, static_cast<HBITMAP>(image->handle))
                        : nullptr;
      CreateSharedGdiHandle(&skin->resources.frameMask, mask);
      // Cleared even when there was no image, so the mask is not attempted again until the flag is
      // set anew.
      skin->resources.rebuild = 0;
    }
    HRGN mask = static_cast<HRGN>(HeldObject(skin->resources.frameMask));
    if (mask) {
      // The middle grows by what the window exceeds the image: with x at 0, 10, 20, 30 and a width
      // of 200 it spans 10 to 190.
      region = CreateRectRgn(x[1], y[1], x[2] + w - x[3], y[2] + h - y[3]);
      RECT windowBox = {0, 0, w, h};
      SIZE imageSize = {image ? image->width : 0, image ? image->height : 0};
      SKINBuildMeshRegion(imageSize, &windowBox, region, mask, x, y);
    }
  }
  if (region) {
    SkinClipRegionToSize(region, w, h);
    CreateSharedGdiHandle(&skin->resources.windowRegion, region);
  }
  return 1;
}

int SKINApplyWindowRegion(VYNBASESKIN* skin, HWND window) {
  if (!window) return 0;
  if (skin) SKINBuildWindowRegion(window, skin);
  HRGN region = skin ? static_cast<HRGN>(HeldObject(skin->resources.windowRegion)) : nullptr;
  if (region) {
    RECT box;
    // An empty region would hide the whole window, so it is not applied.
    if (GetRgnBox(region, &box) != NULLREGION) {
      // The system owns the region it is given: hand it a copy.
      HRGN copy = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(copy, region, nullptr, RGN_COPY);
      if (!SetWindowRgn(window, copy, TRUE)) DeleteOwnedGdiObject(copy);
    }
  } else {
    ScopedGdiObject current(CreateRectRgn(0, 0, 0, 0));
    // GetWindowRgn reports ERROR for a window without a region, which then needs no reset.
    if (GetWindowRgn(window, static_cast<HRGN>(current.get())) != ERROR) {
      SetWindowRgn(window, nullptr, FALSE);
    }
  }
  return 1;
}

int SKINResetWindowRegion(HWND window) {
  if (!window || !IsWindow(window)) return 0;
  // A window of the system's own (with a top-level window object) follows
  // its skin: its children are fitted to the skin's client area again.
  WindowPointer top;
  VYNGetTopLevelWindowParam(window, &top);
  if (top.IsSet()) {
    SkinPointer skin;
    VYNGetWindowParam(window, &skin);
    if (skin.IsSet()) VYNWindowFitToParentSkin(window, skin);
  }
  SetWindowRgn(window, nullptr, FALSE);
  return 1;
}

int SKINExcludeClientArea(HDC dc, const RECT* windowRect, VYNBASESKIN* skin) {
  if (!dc || !windowRect || !skin) return 1;
  LONG f = SKINGetFrameLayer(skin);
  // Window coordinates with the origin at the top left corner, so dc must be a DC of the whole
  // window, not of its client area.
  RECT box = {0, 0, windowRect->right - windowRect->left, windowRect->bottom - windowRect->top};
  RECT client = SkinInsetRect(box, skin->layers[f].client.area);
  ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  return 1;
}

// The window property owns the brush: it lasts until the next call for the same window, and the
// caller must not delete it. A state of -1 only frees the held brush.
HBRUSH SKINControlBackgroundBrush(HWND window, HDC dc, LONG state) {
  if (!window) return nullptr;
  HANDLE old = GetPropA(window, kBackgroundBrushProp);
  if (old) {
    // GDI does not delete a brush still selected into a DC, so a stock brush takes its place
    // first.
    if (dc) SelectObject(dc, GetStockObject(NULL_BRUSH));
    DeleteOwnedGdiObject(old);
    RemovePropA(window, kBackgroundBrushProp);
  }
  if (state == -1) return nullptr;
  LockedSharedPointer<VYNBASESKIN> holder;
  if (!SKINGetWindowSkin(window, &holder)) return nullptr;
  VYNBASESKIN* skin = holder.Get();
  LONG f = SKINGetFrameLayer(skin);
  DWORD fore = SKINGetLayerStateObject(f, skin, state);
  DWORD back = SKINGetLayerStateValue(f, skin, state);
  if (dc) {
    SKINSetTextColor(fore, dc);
    SKINSetBkColor(back, dc);
  }
  HBRUSH brush = SKINCreateBrush(dc, back);
  SetPropA(window, kBackgroundBrushProp, brush);
  return brush;
}
