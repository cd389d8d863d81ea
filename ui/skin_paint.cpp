// Skin painting: layer preparation (strips and pieces), mesh drawing,
// labels and the parent-background paint of child windows.
#include "ui/skin_paint.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/text.h"
#include "ui/skin_draw.h"

namespace {

// Both limits are exclusive, and passing either one is enough: a 1000 x 200 target still gets
// strips, 1001 x 20 and 300 x 201 get pieces. A mesh strip holds the whole target once per state,
// while pieces hold just its border bands, so pieces keep the bitmaps of large targets small.
constexpr LONG kPiecesMinWidth = 1000;   // wider targets are prepared as pieces
constexpr LONG kPiecesMinHeight = 200;   // and higher ones

HGDIOBJ LayerImageHandle(const SkinLayer& layer) {
  GdiObjectRecord* record = layer.image.image.Get();
  return record ? record->handle : nullptr;
}

// A holder that draws the layer image's pixels by plain copies.
void MakePlainCopySource(const SkinLayer& layer, LockedSharedPointer<GdiObjectRecord>* out) {
  // The handle still belongs to the layer's image record, so ownsHandle is cleared below;
  // otherwise dropping this temporary holder would take the bitmap away from the layer.
  GdiObjectRecord::CreateShared(out, LayerImageHandle(layer));
  (*out)->ownsHandle = 0;
  (*out)->processed = kImageProcessed;
  (*out)->hasAlpha = 0;
}

// A prepared bitmap's record: the image's effect words, processed as far as
// the image's own pixels were.
void AttachPrepared(LockedSharedPointer<GdiObjectRecord>* holder, HBITMAP bitmap,
                    const SkinLayer& layer) {
  // The pixels were copied unblended, so the alpha flag and the effect words travel with the new
  // bitmap and are applied when it is drawn to the target.
  GdiObjectRecord::CreateShared(holder, bitmap);
  GdiObjectRecord* source = layer.image.image.Get();
  if (!source) return;
  SKINCopyImageEffect(source->effect, holder->Get());
  (*holder)->processed = source->processed;
  (*holder)->hasAlpha = source->hasAlpha;
}

// A new bitmap like the layer image, selected into a memory DC.
struct PreparedCanvas {
  HDC dc = nullptr;

  // If the bitmap or the memory DC cannot be made, dc stays null, and that is what the callers
  // test before drawing.
  PreparedCanvas(HDC reference, const SkinLayer& layer, LONG width, LONG height) {
    bitmap_.reset(SKINCreateBitmapLike(height, reference,
                                       static_cast<HBITMAP>(LayerImageHandle(layer)), width));
    if (!bitmap_) return;
    memory_.reset(CreateCompatibleDC(reference));
    dc = memory_.get();
    old_ = SelectObject(dc, bitmap_.get());
  }
  // Gives the bitmap away (deselected).
  HBITMAP Take() {
    // A bitmap must leave its DC before the DC is deleted and before anyone else selects or
    // deletes it. The caller of Take owns the result; the destructor also goes through here, so a
    // canvas that is abandoned early frees its bitmap.
    if (dc) {
      SelectObject(dc, old_);
      memory_.reset();
      dc = nullptr;
    }
    return static_cast<HBITMAP>(bitmap_.release());
  }
  ~PreparedCanvas() { ScopedGdiObject left(Take()); }

 private:
  ScopedGdiObject bitmap_;
  ScopedMemoryDC memory_;
  HGDIOBJ old_ = nullptr;
};

// Shifting all four vertices keeps the cell sizes and moves the mesh to another state's frame:
// 0,1,3,4 with offset 4 becomes 4,5,7,8, the second frame of an image with 4 pixel frames.
void OffsetVertices(const LONG in[4], LONG offset, LONG out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = in[i] + offset;
}

// Draws the part of full that lies in clip, from the same part of the image.
void DrawClipped(const LockedSharedPointer<GdiObjectRecord>* image, const RECT& full,
                 const RECT* clip, const SkinPaintEffect& effect, HDC dc) {
  // A null clip draws everything. What the clip cuts off at the left or top is skipped in the
  // image too: with full.left 10 and clip.left 14, reading starts at image column 4. This needs an
  // image of the same scale as full.
  RECT drawn = full;
  if (clip && !IntersectRect(&drawn, &full, clip)) return;
  if (IsRectEmpty(&drawn)) return;
  SKINDrawImage(&drawn, RectHeight(drawn), drawn.left - full.left, drawn.top - full.top, RectWidth(drawn),
                effect, dc, image);
}

// Draws src (x, y, w, h) of the image at (dx, dy), cut to the limits.
void DrawPiece(HDC dc, const LockedSharedPointer<GdiObjectRecord>* image, LONG sx, LONG sy, LONG w,
               LONG h, LONG dx, LONG dy, LONG maxRight, LONG maxBottom,
               const SkinPaintEffect& effect) {
  // Only the right and bottom can be cut, so the source corner never moves. The last tile of a row
  // is shortened here: 2 wide at dx 9 with maxRight 10, it is drawn 1 wide.
  if (dx + w > maxRight) w = maxRight - dx;
  if (dy + h > maxBottom) h = maxBottom - dy;
  if (w <= 0 || h <= 0) return;
  RECT destination = {dx, dy, dx + w, dy + h};
  SKINDrawImage(&destination, h, sx, sy, w, effect, dc, image);
}

// The upper bound is applied first, so a layer with no states yields 0 and not -1. With three
// states, 7 becomes 2 and -3 becomes 0.
LONG ClampedState(const SkinLayer& layer, LONG state) {
  if (state > layer.stateCount - 1) state = layer.stateCount - 1;
  if (state < 0) state = 0;
  return state;
}

// The target a layer is prepared for: the size less the paddings of the
// state set in force.
RECT LayerTarget(VYNBASESKIN* skin, LONG layer, const RECT& target) {
  // The result starts at 0,0 whatever the target's corner is. A 12 x 6 target with paddings of 2
  // at the sides and 1 above and below gives 8 x 4. Paddings larger than the target give an empty
  // box, which the callers check for. The paddings depend on the state flags, so SKINPrepareLayers
  // must notice when they change.
  SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin, skin->stateFlags);
  const RECT& padding = set->padding[layer];
  RECT box = {0, 0, RectWidth(target) - padding.left - padding.right,
              RectHeight(target) - padding.top - padding.bottom};
  if (box.right < 0) box.right = 0;
  if (box.bottom < 0) box.bottom = 0;
  return box;
}

}  // namespace

int SKINDrawPlainText(const char* text, const RECT* rect, const char* face, LONG height,
                      LONG weight, DWORD color, DWORD flags, const SkinPaintEffect& effect, HDC dc) {
  if (!text || !rect || !dc) return 0;
  if (flags & 0x100) weight = FW_BOLD;
  // A negative height asks GDI for the character height instead of the cell height, which would
  // include the internal leading.
  HFONT font = CreateFontA(-height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                           face && *face ? face : SKINGetDefaultFontFace());
  HGDIOBJ oldFont = SelectObject(dc, font);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, SkinColorToColorRef(color));
  UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  // The whole mask is compared because the vertical values share the bit 0x10; a plain non-zero
  // test would take 0x100010, the centred case, for bottom.
  if ((flags & 0x40000) == 0x40000) format |= DT_RIGHT;
  else if ((flags & 0x20000) == 0x20000) format |= DT_CENTER;
  else format |= DT_LEFT;
  if ((flags & 0x200010) == 0x200010) format |= DT_BOTTOM;
  else if ((flags & 0x80010) == 0x80010) format |= DT_TOP;
  else format |= DT_VCENTER;
  RECT box = *rect;
  DrawTextA(dc, text, -1, &box, format);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  // The font has to be out of the DC before it can be deleted.
  SelectObject(dc, oldFont);
  DeleteOwnedGdiObject(font);
  return 1;
}

// The state's back colour is used twice, for the area inside the mesh borders and as the fill of
// the rounded rectangle over the whole box. No bitmap is involved, so vector layers need no
// preparation.
int SKINDrawVectorLayer(VYNBASESKIN* skin, LONG index, LONG state, const RECT& box, HDC dc) {
  if (!skin || !dc || index < 0 || index >= kSkinMaxLayers) return 0;
  SkinLayer& layer = skin->layers[index];
  const SkinStateEntry& entry = skin->State(index, ClampedState(layer, state));
  SKINFillAreaRect(&box, layer.mesh.x, layer.mesh.y, dc, entry.back);
  SkinColorRecord fill, line;
  fill.color = entry.back;
  line.color = entry.line;
  SKINDrawRoundRect(dc, box.left, box.top, RectWidth(box), RectHeight(box), layer.corners, layer.lineWidth,
                    &line, &fill, kRoundRectNoInset);
  return 1;
}

// Fills what the border cells leave free; a colour of 0 means no fill. Only differences between
// vertices count, so a mesh shifted to another state gives the same area. A 20 x 6 rectangle with
// vertices 0,1,3,4 both ways is filled from 1,1 to 19,5.
int SKINFillAreaRect(const RECT* rect, const LONG x[4], const LONG y[4], HDC dc, DWORD color) {
  if (!rect || !dc || !color) return 0;
  RECT area = {rect->left + (x[1] - x[0]), rect->top + (y[1] - y[0]), rect->right - (x[3] - x[2]),
               rect->bottom - (y[3] - y[2])};
  if (IsRectEmpty(&area)) return 0;
  ScopedGdiObject brush(SKINCreateBrush(dc, color));
  FillRect(dc, &area, static_cast<HBRUSH>(brush.get()));
  return 1;
}

// The image is cut into three columns (L, M, R) and three rows (T, N, B). Corners are drawn once,
// borders are tiled, and nothing is stretched. The mask picks the parts: 1 left column, 2 top
// edge, 4 bottom edge, 8 right column. The middle cell is not drawn; callers fill it with
// SKINFillAreaRect.
int SKINDrawMesh(const RECT* box, HDC dc, const LockedSharedPointer<GdiObjectRecord>* image,
                 const LONG x[4], const LONG y[4], DWORD cellMask, const SkinPaintEffect& effect) {
  if (!box || !image || !image->IsSet()) return 0;
  LONG L = x[1] - x[0], M = x[2] - x[1], R = x[3] - x[2];
  LONG T = y[1] - y[0], N = y[2] - y[1], B = y[3] - y[2];
  LONG left = box->left, top = box->top, right = box->right, bottom = box->bottom;
  auto column = [&](LONG sx, LONG width, LONG dx) {
    if (width <= 0) return;
    DrawPiece(dc, image, sx, y[0], width, T, dx, top, right, bottom - B, effect);
    // The guard also keeps the loop from running forever with a step of 0. With rows of 1, 2 and 1
    // in a box 7 high, tiles start at 1, 3 and 5, and the last is cut to one row so that it stops
    // above the bottom corner.
    if (N > 0) {
      for (LONG dy = top + T; dy < bottom - B; dy += N) {
        DrawPiece(dc, image, sx, y[1], width, N, dx, dy, right, bottom - B, effect);
      }
    }
    DrawPiece(dc, image, sx, y[2], width, B, dx, bottom - B, right, bottom, effect);
  };
  auto edge = [&](LONG sy, LONG height, LONG dy) {
    // As in the column, a zero M would never advance the loop. Tiles are cut at right - R so they
    // stay out of the right column.
    if (M <= 0 || height <= 0) return;
    for (LONG dx = left + L; dx < right - R; dx += M) {
      DrawPiece(dc, image, x[1], sy, M, height, dx, dy, right - R, dy + height, effect);
    }
  };
  if (cellMask & 1) column(x[0], L, left);
  if (cellMask & 2) edge(y[0], T, top);
  if (cellMask & 4) edge(y[2], B, bottom - B);
  if (cellMask & 8) column(x[2], R, right - R);
  return 1;
}

int SKINDrawMeshScan(HDC dc, const RECT* cell, const RECT* box, const char* scan,
                     const LockedSharedPointer<GdiObjectRecord>* image,
                     const SkinPaintEffect& effect, const LONG x[4], const LONG y[4]) {
  GdiObjectRecord* record = image ? image->Get() : nullptr;
  BITMAP bitmap = {};
  if ((!record || !record->handle || !GetObjectA(record->handle, sizeof(bitmap), &bitmap)) && !cell) {
    return 0;
  }
  // IntersectClipRect can only narrow a clip region. SKINPrepareLayerStrip uses one DC for all
  // states, so the clip must be restored before the next cell or nothing of it would show.
  int saved = SaveDC(dc);
  if (cell) IntersectClipRect(dc, cell->left, cell->top, cell->right, cell->bottom);
  // Without a scan text every part is drawn.
  std::string words = IsEmptyString(scan) ? "left, center, right" : scan;
  size_t start = 0;
  // The last word sets end to the text's size, so start becomes size + 1 and the loop ends. Spaces
  // around a word are trimmed, an empty or unknown word draws nothing, and center stands for the
  // top and bottom edges together (2 + 4).
  while (start <= words.size()) {
    size_t end = words.find(',', start);
    if (end == std::string::npos) end = words.size();
    std::string word = words.substr(start, end - start);
    word.erase(0, word.find_first_not_of(' '));
    word.erase(word.find_last_not_of(' ') + 1);
    if (word == "left") SKINDrawMesh(box, dc, image, x, y, 1, effect);
    else if (word == "center") SKINDrawMesh(box, dc, image, x, y, 6, effect);
    else if (word == "right") SKINDrawMesh(box, dc, image, x, y, 8, effect);
    start = end + 1;
  }
  RestoreDC(dc, saved);
  return 1;
}

// Builds one bitmap with the frames of all states side by side, for SKINDrawLayerStrip to pick
// from. Returns 0 and leaves the layer without a new strip when it has no image, no states, an
// empty target or an unsuitable type.
int SKINPrepareLayerStrip(VYNBASESKIN* skin, HDC dc, const RECT* target, LONG index) {
  if (!skin || !target || index < 0 || index >= kSkinMaxLayers) return 0;
  SkinLayer& layer = skin->layers[index];
  if (!LayerImageHandle(layer) || layer.stateCount <= 0) return 0;
  LockedSharedPointer<GdiObjectRecord> source;
  // Alpha must not be applied here, because AttachPrepared passes the alpha flag on to the strip
  // and drawing would then blend a second time.
  MakePlainCopySource(layer, &source);
  HBITMAP made = nullptr;
  if (layer.type == kSkinLayerStatic) {
    LONG fw = layer.mesh.x[3], fh = layer.mesh.y[3];
    if (fw <= 0 || fh <= 0) return 0;
    // Static frames keep their own size whatever the target is: a 4 x 4 frame with three states
    // gives a 12 x 4 strip, with state 2 at columns 8 to 11.
    PreparedCanvas canvas(dc, layer, fw * layer.stateCount, fh);
    if (!canvas.dc) return 0;
    for (LONG i = 0; i < layer.stateCount; ++i) {
      RECT destination = {i * fw, 0, (i + 1) * fw, fh};
      SKINBlitImage(canvas.dc, i * fw, 0, fw, &source, fh, &destination);
    }
    made = canvas.Take();
  } else if (layer.type == kSkinLayerMesh) {
    RECT box = LayerTarget(skin, index, *target);
    LONG W = RectWidth(box), H = RectHeight(box);
    if (W <= 0 || H <= 0) return 0;
    // A mesh is drawn at its final size, so this strip fits only one target size and one set of
    // paddings. An 8 x 4 box with three states gives a 24 x 4 strip.
    PreparedCanvas canvas(dc, layer, W * layer.stateCount, H);
    if (!canvas.dc) return 0;
    LONG frame = layer.mesh.x[3] - layer.mesh.x[0];
    for (LONG i = 0; i < layer.stateCount; ++i) {
      RECT cell = {i * W, 0, (i + 1) * W, H};
      LONG xs[4];
      OffsetVertices(layer.mesh.x, i * frame, xs);
      // The cell is both the box and the clip, so a piece too large for a narrow target cannot
      // spill into the next state's cell.
      SKINDrawMeshScan(canvas.dc, &cell, &cell, layer.mesh.scan.Get(), &source, SkinPaintEffect(),
                       xs, layer.mesh.y);
      SKINFillAreaRect(&cell, layer.mesh.x, layer.mesh.y, canvas.dc, skin->State(index, i).back);
    }
    made = canvas.Take();
  } else {
    return 0;
  }
  // The old pointer is simply overwritten, so an earlier strip has to be cleared first, as
  // SKINPrepareLayers does through SKINClearImages.
  layer.strip = new BitmapHolder();
  AttachPrepared(&layer.strip->image, made, layer);
  return 1;
}

// Makes a separate set of bitmaps for each state. A static layer keeps its frame in slot 4, a mesh
// its left column, right column, top edge and bottom edge in slots 0 to 3; SKINDrawLayerPieces
// relies on the same numbering.
int SKINPrepareLayerPieces(LONG index, VYNBASESKIN* skin, HDC dc, const RECT* target) {
  if (!skin || !target || index < 0 || index >= kSkinMaxLayers) return 0;
  SkinLayer& layer = skin->layers[index];
  if (!LayerImageHandle(layer) || layer.stateCount <= 0) return 0;
  if (layer.type != kSkinLayerStatic && layer.type != kSkinLayerMesh) return 0;
  LockedSharedPointer<GdiObjectRecord> source;
  MakePlainCopySource(layer, &source);
  // MemAlloc gives raw memory, so each set is constructed in place. Whoever releases the array
  // must run the destructors of pieceCount sets before giving the memory back.
  layer.pieces = static_cast<BitmapSet*>(MemAlloc(sizeof(BitmapSet) * layer.stateCount));
  for (LONG i = 0; i < layer.stateCount; ++i) new (&layer.pieces[i]) BitmapSet();
  layer.pieceCount = layer.stateCount;
  const LONG* x = layer.mesh.x;
  const LONG* y = layer.mesh.y;
  for (LONG i = 0; i < layer.stateCount; ++i) {
    BitmapSet& set = layer.pieces[i];
    if (layer.type == kSkinLayerStatic) {
      LONG fw = x[3], fh = y[3];
      PreparedCanvas canvas(dc, layer, fw, fh);
      if (!canvas.dc) continue;
      RECT destination = {0, 0, fw, fh};
      SKINBlitImage(canvas.dc, i * fw, 0, fw, &source, fh, &destination);
      AttachPrepared(&set.images[4], canvas.Take(), layer);
      continue;
    }
    RECT box = LayerTarget(skin, index, *target);
    LONG W = RectWidth(box), H = RectHeight(box);
    LONG L = x[1] - x[0], R = x[3] - x[2], T = y[1] - y[0], B = y[3] - y[2];
    LONG xs[4];
    OffsetVertices(x, i * (x[3] - x[0]), xs);
    // Each box is the full W x H target, shifted so that the wanted part lands at 0,0 of its small
    // bitmap. With W 100 and R 4 the right column's box runs from -96 to 4, so the column is drawn
    // at 0 to 4. The mask then keeps the other parts from being drawn.
    struct Piece {
      int element;
      LONG width, height;
      RECT box;
      DWORD mask;
    } pieces[4] = {
        {0, L, H, {0, 0, W, H}, 1},
        {1, R, H, {R - W, 0, R, H}, 8},
        {2, W - L - R, T, {-L, 0, W - L, H}, 2},
        {3, W - L - R, B, {-L, B - H, W - L, B}, 4},
    };
    for (const Piece& piece : pieces) {
      if (piece.width <= 0 || piece.height <= 0) continue;
      PreparedCanvas canvas(dc, layer, piece.width, piece.height);
      // A piece that cannot be made is left unset, and SKINDrawLayerPieces passes over it.
      if (!canvas.dc) continue;
      SKINDrawMesh(&piece.box, canvas.dc, &source, xs, y, piece.mask, SkinPaintEffect());
      AttachPrepared(&set.images[piece.element], canvas.Take(), layer);
    }
  }
  return 1;
}

int SKINPrepareLayers(const RECT* rect, VYNBASESKIN* skin, HDC dc) {
  if (!skin) return 0;
  // SKINPaint already holds this lock when it calls here, so the lock must let the same thread
  // enter again.
  ObjectLockGuard guard(&skin->lock);
  if (!rect) return 0;
  LONG width = RectWidth(*rect), height = RectHeight(*rect);
  const SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin, skin->stateFlags);
  // Prepared bitmaps stay in use until the size or the paddings of the state set change. A state
  // change alone costs nothing, since the bitmaps hold every state. The paddings are compared for
  // all layers at once.
  if (skin->prepared && (skin->preparedWidth != width || skin->preparedHeight != height ||
                         memcmp(skin->preparedPadding, set->padding, sizeof(skin->preparedPadding)) != 0)) {
    skin->prepared = 0;
  }
  if (!skin->prepared) {
    SKINClearImages(skin);
    bool pieces = width > kPiecesMinWidth || height > kPiecesMinHeight;
    for (LONG i = 0; i < skin->layerCount && i < kSkinMaxLayers; ++i) {
      if (pieces) {
        SKINPrepareLayerPieces(i, skin, dc, rect);
      } else {
        SKINPrepareLayerStrip(skin, dc, rect, i);
      }
    }
    // Set even if some layer could not be prepared, so a failing layer is not tried again on each
    // paint of the same size and paddings.
    skin->prepared = 1;
    skin->preparedWidth = width;
    skin->preparedHeight = height;
    memcpy(skin->preparedPadding, set->padding, sizeof(skin->preparedPadding));
  }
  return skin->prepared;
}

int SKINDrawLayerPieces(VYNBASESKIN* skin, const RECT* clip, LONG index, LONG state, LONG left,
                        LONG top, LONG width, LONG height, const SkinPaintEffect& effect, HDC dc) {
  if (!skin || index < 0 || index >= kSkinMaxLayers) return 0;
  ObjectLockGuard guard(&skin->lock);
  SkinLayer& layer = skin->layers[index];
  if (!layer.pieces || layer.pieceCount <= 0) return 0;
  state = ClampedState(layer, state);
  // pieceCount is the state count from the time of preparation, so it bounds the index even if the
  // layer's stateCount differs by now.
  if (state >= layer.pieceCount) state = layer.pieceCount - 1;
  BitmapSet& set = layer.pieces[state];
  if (layer.type == kSkinLayerStatic) {
    RECT frame;
    SKINGetLayerRect(index, skin, left, &frame, top, left + width, top + height);
    DrawClipped(&set.images[4], frame, clip, effect, dc);
    return 1;
  }
  const LONG* x = layer.mesh.x;
  const LONG* y = layer.mesh.y;
  LONG L = x[1] - x[0], R = x[3] - x[2], T = y[1] - y[0], B = y[3] - y[2];
  LONG right = left + width, bottom = top + height;
  // The order must match the slots filled by SKINPrepareLayerPieces: left, right, top, bottom.
  RECT boxes[4] = {{left, top, left + L, bottom},
                   {right - R, top, right, bottom},
                   {left + L, top, right - R, top + T},
                   {left + L, bottom - B, right - R, bottom}};
  for (int i = 0; i < 4; ++i) {
    if (set.images[i].IsSet() && !IsRectEmpty(&boxes[i])) {
      DrawClipped(&set.images[i], boxes[i], clip, effect, dc);
    }
  }
  RECT box = {left, top, right, bottom};
  // No piece covers the middle, so it is filled at every draw; in a strip the fill is already part
  // of the bitmap.
  SKINFillAreaRect(&box, x, y, dc, skin->State(index, state).back);
  return 1;
}

// Takes the state from the layer's currentState, not from a parameter, so the caller has to set it
// first, as SKINPaint does.
int SKINDrawLayerStrip(LONG index, VYNBASESKIN* skin, const RECT* clip, LONG left, LONG top,
                       LONG width, LONG height, const SkinPaintEffect& effect, HDC dc) {
  if (!skin || index < 0 || index >= kSkinMaxLayers) return 0;
  SkinLayer& layer = skin->layers[index];
  if (!layer.strip || !layer.strip->image.IsSet()) return 0;
  RECT rect;
  SKINGetLayerRect(index, skin, left, &rect, top, left + width, top + height);
  RECT drawn = rect;
  if (clip && !IntersectRect(&drawn, &rect, clip)) return 0;
  if (IsRectEmpty(&drawn)) return 0;
  LONG state = ClampedState(layer, layer.currentState);
  // A static strip has cells of the frame's own width, a mesh strip cells of the prepared target
  // width. For a 300 wide mesh strip with three states, state 2 begins at 200; if the clip removes
  // 5 columns at the left, reading starts at 205.
  LONG cell = layer.type == kSkinLayerStatic
                  ? layer.mesh.x[3]
                  : layer.strip->image->width / std::max<LONG>(layer.stateCount, 1);
  LONG sx = drawn.left - rect.left + cell * state;
  LONG sy = drawn.top - rect.top;
  return SKINDrawImage(&drawn, RectHeight(drawn), sx, sy, RectWidth(drawn), effect, dc,
                       &layer.strip->image);
}

namespace {

// The face, height, weight and alignment a label is drawn in: the font's,
// or the default face at the system's size, centred, without one.
void LabelFontOf(const SkinFont* font, const char** face, LONG* height, LONG* weight, LONG* alignment) {
  // The face is borrowed from the font or from the default, so callers must not free it or keep it
  // longer than the font.
  if (!font || font->face.IsEmpty() || !*font->face.Get()) {
    *face = SKINGetDefaultFontFace();
    *height = strcmp(*face, "Tahoma") == 0 ? 11 : 12;
    *weight = 400;
    *alignment = kSkinKwCenter;
  } else {
    *face = font->face.Get();
    *height = font->height;
    *weight = font->weight;
    *alignment = font->alignment;
  }
}

// The part that places the label and the font it is drawn in, as SKINPaint
// takes them for the text layer t of the state set.
SkinPartSlot* LabelPlaceOf(VYNBASESKIN* skin, SkinSection* set, LONG t, SkinNamedPart** label, SkinFont** font) {
  *label = set->label.defined ? &set->label : &skin->label;
  // Place and font fall back separately: a label with its own area but no font of its own is
  // placed by its slot and written in the layer's client font.
  SkinPartSlot* place = (*label)->areaFlag ? &(*label)->slot : &skin->layers[t].client;
  *font = place->fontFlag ? &place->font : &skin->layers[t].client.font;
  return place;
}

}  // namespace

int SKINGetLabelFont(VYNBASESKIN* skin, const char** face, LONG* height, LONG* weight) {
  if (!skin || !face || !height || !weight) return 0;
  SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin, skin->stateFlags);
  const SkinFont* font = nullptr;
  if (set) {
    // Without a usable text layer, layer 0 supplies the place and font. Without a state set the
    // font stays null and LabelFontOf gives the default.
    const LONG t = set->textLayer >= 0 && set->textLayer < kSkinMaxLayers ? set->textLayer : 0;
    SkinNamedPart* label = nullptr;
    SkinFont* found = nullptr;
    LabelPlaceOf(skin, set, t, &label, &found);
    font = found;
  }
  LONG alignment = 0;
  LabelFontOf(font, face, height, weight, &alignment);
  return 1;
}

int SKINDrawLabelText(const RECT* rect, VYNBASESKIN* skin, const char* text, DWORD color,
                      const SkinFont* font, LONG layer, LONG state, const SkinPaintEffect& effect,
                      HDC dc) {
  if (!rect || !text) return 0;
  const char* face;
  LONG height, weight, alignment;
  if (font && font->alignment == kSkinKwHidden) return 0;
  LabelFontOf(font, &face, &height, &weight, &alignment);
  // Vertical and horizontal parts of the alignment keyword.
  DWORD flags;
  const bool top = alignment == kSkinKwLeftTop || alignment == kSkinKwRightTop ||
                   alignment == kSkinKwCenterTop || alignment == kSkinKwTop ||
                   alignment == SkinKeyword(16) || alignment == SkinKeyword(17) ||
                   alignment == SkinKeyword(19);
  const bool bottom = alignment == kSkinKwLeftBottom || alignment == kSkinKwRightBottom ||
                      alignment == kSkinKwCenterBottom || alignment == kSkinKwBottom ||
                      alignment == SkinKeyword(21) || alignment == SkinKeyword(22) ||
                      alignment == SkinKeyword(24);
  // A keyword that matches neither list is centred on that axis. kSkinKwRightTop gives 0x80010 and
  // 0x40000, together 0xC0010, which SKINDrawPlainText turns into DT_TOP and DT_RIGHT.
  flags = top ? 0x80010 : bottom ? 0x200010 : 0x100010;
  const bool leftSide = alignment == kSkinKwLeftTop || alignment == kSkinKwLeftBottom ||
                        alignment == kSkinKwLeftCenter || alignment == kSkinKwLeft ||
                        alignment == SkinKeyword(16) || alignment == SkinKeyword(21) ||
                        alignment == SkinKeyword(26);
  const bool rightSide = alignment == kSkinKwRightTop || alignment == kSkinKwRightBottom ||
                         alignment == kSkinKwRightCenter || alignment == kSkinKwRight ||
                         alignment == SkinKeyword(17) || alignment == SkinKeyword(22) ||
                         alignment == SkinKeyword(27);
  flags |= leftSide ? 0x10000 : rightSide ? 0x40000 : 0x20000;
  RECT box = *rect;
  // State 2 is what SKINPaint gives the pressed layer, so its label moves one pixel right and
  // down.
  if (state == 2) OffsetRect(&box, 1, 1);
  std::string label = text;
  SkinStateEntry* entry = SKINGetLayerStateEntry(layer, skin, state);
  // The state's format text is a plain prefix; nothing in it is substituted.
  if (entry && !IsEmptyString(entry->format.Get())) label = entry->format.Get() + label;
  SkinHostHooks hooks = SKINGetHostHooks();
  if (hooks.drawText) {
    // The hook replaces the built-in drawing altogether. It gets the finished text and box, and
    // the text pointer is valid only during the call.
    hooks.drawText(hooks.context, label.c_str(), &box, face, height, weight, color, flags, effect, dc);
  } else {
    SKINDrawPlainText(label.c_str(), &box, face, height, weight, color, flags, effect, dc);
  }
  return 1;
}

int SKINPaint(VYNBASESKIN* skin, HDC dc, const RECT* clip, LONG x, LONG y, LONG width,
              LONG height) {
  if (!skin || !dc) return 0;
  ObjectLockGuard guard(&skin->lock);
  RECT size = {0, 0, width, height};
  if (!SKINPrepareLayers(&size, skin, dc)) return 0;
  POINT oldOrigin = {};
  bool moved = x != 0 || y != 0;
  // From here on everything, the clip included, is in coordinates of the skin's own corner. The
  // old origin is put back at the end.
  if (moved) OffsetViewportOrgEx(dc, x, y, &oldOrigin);

  SkinPaintEffect effect;
  SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin, skin->stateFlags);
  bool defaultSet = set == &skin->sets[0];
  // Only the default set imitates focus and disabled: focus is shown as state 1, disabled as state
  // 0 with an effect. The low 16 bits hold the state number, so the masks keep the flags above
  // them. The set was looked up before and stays in use.
  if (defaultSet) {
    if (skin->stateFlags & kSkinStateFocus) skin->stateFlags = (skin->stateFlags & 0xFFFF0000u) | 1;
    if (skin->stateFlags & kSkinStateDisabled) {
      skin->stateFlags &= 0xFFFF0000u;
      effect.kind = 2;
      effect.value = 60;
    }
  }
  LONG current = static_cast<LONG>(skin->stateFlags & 0xFFFF);
  // A skin without a window counts as neither maximized nor active, so layers that ask for either
  // stay hidden.
  HWND top = skin->binding.window ? GetAncestor(skin->binding.window, GA_ROOT) : nullptr;

  int painted = 0;
  // A skin with no layers still counts as painted, so its image and overlay are drawn.
  if (skin->layerCount == 0) painted = 1;
  for (LONG i = 0; i < skin->layerCount && i < kSkinMaxLayers; ++i) {
    SkinLayer& layer = skin->layers[i];
    if (layer.stateCount == 0 || !layer.enabled) continue;
    LONG visible = 0;
    LONG state = ClampedState(layer, current);
    RECT box = {set->padding[i].left, set->padding[i].top, width - set->padding[i].right,
                height - set->padding[i].bottom};
    LONG flags = set->flags[i];
    // A single layer is shown whatever its flags say. A layer that reacts to hits is shown too,
    // but in state 0 until it is hot.
    if (skin->layerCount == 1 || (flags & kSkinSetShown)) {
      visible = 1;
    } else if (flags & kSkinSetHit) {
      visible = 1;
      if (!layer.hot) state = 0;
    }
    if (flags & kSkinSetNoMouseDown) {
      if (state == 2) state = 1;
    } else if (i == skin->pressedLayer) {
      state = 2;
    }
    // Overdraw layers show only outside state 0. The test follows the hot and pressed rules, so a
    // hit layer with this flag appears just when hot or pressed, and it precedes forcedState,
    // which therefore cannot bring a hidden layer back.
    if (((layer.property & kSkinLayerOverdraw) || (flags & kSkinSetOverdraw)) && state == 0) {
      visible = 0;
    }
    if (layer.forcedState >= 0) state = layer.forcedState;
    if (state < 0) visible = 0;
    if (visible && layer.display) {
      bool zoomed = top && IsZoomed(top);
      bool active = top && GetActiveWindow() == top;
      if ((layer.display & kSkinShowMaximized) && !zoomed) visible = 0;
      if ((layer.display & kSkinShowNotMaximized) && zoomed) visible = 0;
      if ((layer.display & kSkinShowActivated) && !active) visible = 0;
      if ((layer.display & kSkinShowNotActivated) && active) visible = 0;
    }
    // Both values are kept for later steps: SKINDrawLayerStrip reads currentState, and the label
    // code reads both.
    layer.visible = visible;
    layer.currentState = state;
    // A layer hidden by the set is not drawn but still counts as visible, so its label appears and
    // the function returns 1.
    if (visible && !(flags & kSkinSetHidden)) {
      // A forced state has not been checked against the layer's state count yet.
      state = ClampedState(layer, state);
      layer.currentState = state;
      if (layer.type == kSkinLayerVector) {
        SKINDrawVectorLayer(skin, i, state, box, dc);
      } else if (layer.pieces) {
        SKINDrawLayerPieces(skin, clip, i, state, box.left, box.top, RectWidth(box), RectHeight(box),
                            effect, dc);
      } else if (layer.strip) {
        SKINDrawLayerStrip(i, skin, clip, box.left, box.top, RectWidth(box), RectHeight(box), effect, dc);
      }
      GdiObjectRecord* icon = layer.client.icon.image.Get();
      if (icon && icon->handle) {
        // The client slot's area is taken from the whole size, whatever the
        // set's paddings of the layer.
        RECT client = SkinInsetRect(size, layer.client.area);
        SKINDrawPart(&client, RectHeight(client), &layer.client.icon, RectWidth(client), i,
                     static_cast<DWORD>(state), effect, dc);
      }
    }
    if (visible) painted = 1;
  }

  if (painted) SKINDrawPart(nullptr, height, &skin->image, width, -1, skin->stateFlags, effect, dc);

  // Label.
  LONG textLayer = set->textLayer;
  // A negative textLayer means the set names none: layer 0 then decides whether the label shows,
  // and the label gets the whole size. labelState holds all state flags in that case, which is why
  // only its low 16 bits go to SKINDrawLabelText.
  LONG t = textLayer >= 0 ? textLayer : 0;
  LONG labelState = textLayer >= 0 ? skin->layers[t].currentState
                                   : static_cast<LONG>(skin->stateFlags);
  if (t < kSkinMaxLayers && skin->layers[t].visible) {
    DWORD color = SKINGetLayerStateObject(t, skin, labelState);
    if (defaultSet && (skin->stateFlags & kSkinStateDisabled) && textLayer < 0) color &= 0xFFFFFF;
    SkinNamedPart* label = nullptr;
    SkinFont* font = nullptr;
    SkinPartSlot* place = LabelPlaceOf(skin, set, t, &label, &font);
    if (label->colorFlag) color = label->color;
    RECT rect = {0, 0, width, height};
    if (textLayer >= 0) {
      const RECT& area = place->area;
      // A negative left or top is measured from the far edge: -20 in a width of 100 gives 80.
      LONG left = area.left < 0 ? width + area.left : area.left;
      LONG topEdge = area.top < 0 ? height + area.top : area.top;
      // Right and bottom mean two things. For an area of 10,5,30,12 in 100 x 40, a label's own
      // area takes them as width and height, giving 10,5,40,17; a client area takes them as
      // distances from the far edges, giving 10,5,70,28.
      if (label->areaFlag) {
        rect = {left, topEdge, left + area.right, topEdge + area.bottom};
      } else {
        rect = {left, topEdge, std::max(left, width - area.right),
                std::max(topEdge, height - area.bottom)};
      }
    }
    // The icon sits in the client slot, so only a label placed there has to make room for it.
    if (place == &skin->layers[t].client) {
      RECT iconRect;
      if (SKINGetPartImageRect(RectHeight(rect), RectWidth(rect), &place->icon, &iconRect)) {
        rect.left += RectWidth(iconRect);
      }
    }
    if (!IsRectEmpty(&rect) && !IsEmptyString(label->text.Get())) {
      SKINDrawLabelText(&rect, skin, label->text.Get(), color, font, t, labelState & 0xFFFF,
                        effect, dc);
    }
  }

  // The overlay comes after the label so that it lies on top of it; the skin's image was drawn
  // before and lies under it.
  if (painted) SKINDrawPart(nullptr, height, &skin->overlay, width, -1, skin->stateFlags, effect, dc);
  if (moved) SetViewportOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
  return painted;
}

int SKINPaintParentBackground(const RECT* rect, HDC dc, HWND child, HWND window,
                              const POINT* offset) {
  if (!rect || !dc || !child || !window) return 0;
  HWND top = GetAncestor(window, GA_ROOT);
  LockedSharedPointer<VYNBASESKIN> skin;
  // Without a skin on the top window nothing is painted and 0 is returned, which leaves the
  // background to the caller.
  if (!top || !SKINGetWindowSkin(top, &skin)) return 0;
  RECT topRect, childRect;
  GetWindowRect(top, &topRect);
  GetWindowRect(child, &childRect);
  // Both rectangles are in screen coordinates, so the subtraction gives the child's place within
  // the top window, which is the skin's own coordinate system.
  OffsetRect(&childRect, -topRect.left, -topRect.top);
  if (offset) OffsetRect(&childRect, offset->x, offset->y);
  RECT clip = *rect;
  OffsetRect(&clip, childRect.left, childRect.top);
  // The negative origin puts the part of the skin under the child at the child's 0,0. For a child
  // at 30,40 the skin is painted from -30,-40, and a rectangle of 0,0,10,10 becomes the clip
  // 30,40,40,50.
  return SKINPaint(skin.Get(), dc, &clip, -childRect.left, -childRect.top, RectWidth(topRect),
                   RectHeight(topRect));
}

RECT SkinInsetRect(const RECT& box, const RECT& insets) {
  RECT out;
  // Negative left and top insets count from the far edge, right and bottom ones do not. In a box
  // from 0 to 100, left -20 and right 30 give 80 and 70; the right side is then raised to 80, so
  // the result is empty and never inverted.
  out.left = insets.left < 0 ? box.right + insets.left : box.left + insets.left;
  out.top = insets.top < 0 ? box.bottom + insets.top : box.top + insets.top;
  out.right = box.right - insets.right;
  out.bottom = box.bottom - insets.bottom;
  if (out.right < out.left) out.right = out.left;
  if (out.bottom < out.top) out.bottom = out.top;
  return out;
}
