// Painting single skin layers in a chosen state, straight from their
// images: the menu item highlight and the controls that draw one layer at a
// time.
#include <windows.h>

#include <string>

#include "runtime/locks.h"
#include "ui/skin.h"
#include "ui/skin_draw.h"
#include "ui/skin_image.h"
#include "ui/skin_paint.h"

namespace {

bool HasImage(const SkinLayer& layer) {
  GdiObjectRecord* record = layer.image.image.Get();
  return record && record->handle;
}

// The state's frame of a static layer (frames side by side, each the
// layer's size) drawn over the destination; with a paint rectangle only the
// part that meets it, from the matching part of the frame.
void DrawStaticFrame(SkinLayer& layer, LONG state, const RECT& destination, const RECT* paint, bool stretch,
                     const SkinPaintEffect& effect, HDC dc) {
  const LONG frameWidth = layer.mesh.x[3], frameHeight = layer.mesh.y[3];
  if (frameWidth <= 0 || frameHeight <= 0 || IsRectEmpty(&destination)) return;
  if (stretch) {
    // Clipped by the DC, so that the whole frame keeps its scale.
    int saved = SaveDC(dc);
    if (paint) IntersectClipRect(dc, paint->left, paint->top, paint->right, paint->bottom);
    SKINDrawImage(&destination, frameHeight, state * frameWidth, 0, frameWidth, effect, dc, &layer.image.image);
    RestoreDC(dc, saved);
    return;
  }
  RECT drawn = destination;
  if (paint && !IntersectRect(&drawn, &destination, paint)) return;
  SKINDrawImage(&drawn, RectHeight(drawn), state * frameWidth + drawn.left - destination.left,
                drawn.top - destination.top, RectWidth(drawn), effect, dc, &layer.image.image);
}

// The state's frame of a mesh layer cut into its pieces over the box, the
// inner part in the state's back colour.
void DrawMeshFrame(VYNBASESKIN* skin, LONG index, LONG state, const RECT& box, const RECT* paint,
                   const SkinPaintEffect& effect, HDC dc) {
  SkinLayer& layer = skin->layers[index];
  int saved = SaveDC(dc);
  if (paint) IntersectClipRect(dc, paint->left, paint->top, paint->right, paint->bottom);
  LONG x[4];
  const LONG frame = layer.mesh.x[3] - layer.mesh.x[0];
  for (int i = 0; i < 4; ++i) x[i] = layer.mesh.x[i] + state * frame;
  SKINDrawMeshScan(dc, &box, &box, layer.mesh.scan.Get(), &layer.image.image, effect, x, layer.mesh.y);
  SKINFillAreaRect(&box, layer.mesh.x, layer.mesh.y, dc, skin->State(index, state).back);
  RestoreDC(dc, saved);
}

// A menu highlight's mesh layer: the state's frame of the layer's strip
// (the first when the strip has too few frames) once for every word of the
// layer's alignment list ("left", "center", "right"), clipped to the item,
// then the inner area in the state's back colour.
void DrawAlignedFrames(VYNBASESKIN* skin, LONG index, LONG state, const RECT& box, const RECT& item,
                       const SkinPaintEffect& effect, HDC dc) {
  SkinLayer& layer = skin->layers[index];
  const LONG frameWidth = layer.mesh.x[3] - layer.mesh.x[0];
  const LONG frameHeight = layer.mesh.y[3] - layer.mesh.y[0];
  GdiObjectRecord* image = layer.image.image.Get();
  const char* words = layer.staticAlignmentWords.Text();
  if (frameWidth > 0 && frameHeight > 0 && image && words) {
    const LONG frame = state < image->width / frameWidth ? state : 0;
    int saved = SaveDC(dc);
    IntersectClipRect(dc, item.left, item.top, item.right, item.bottom);
    std::string list(words);
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      std::string word = list.substr(start, end - start);
      word.erase(0, word.find_first_not_of(' '));
      word.erase(word.find_last_not_of(' ') + 1);
      start = end + 1;
      LONG alignment = 0;
      if (word == "left") alignment = kSkinKwLeftCenter;
      if (word == "center") alignment = kSkinKwCenter;
      if (word == "right") alignment = kSkinKwRightCenter;
      if (!alignment) continue;
      RECT place = box;
      SKINAlignBox(frameHeight, frameWidth, &place, nullptr, alignment);
      SKINDrawImage(&place, frameHeight, layer.mesh.x[0] + frame * frameWidth, layer.mesh.y[0], frameWidth, effect,
                    dc, &layer.image.image);
    }
    RestoreDC(dc, saved);
  }
  SKINFillAreaRect(&box, layer.mesh.x, layer.mesh.y, dc, skin->State(index, state).back);
}

}  // namespace

int SKINPaintLayer(VYNBASESKIN* skin, const RECT* paint, LONG index, LONG state, LONG left, LONG top,
                   LONG width, LONG height, const SkinPaintEffect& effect, HDC dc) {
  if (!skin || !dc || index < 0 || index >= kSkinMaxLayers || index >= skin->layerCount) return 0;
  ObjectLockGuard guard(&skin->lock);
  SkinLayer& layer = skin->layers[index];
  const RECT area = {left, top, left + width, top + height};
  if (layer.type == kSkinLayerVector) {
    RECT meet;
    if (paint && !IntersectRect(&meet, &area, paint)) return 1;
    int saved = SaveDC(dc);
    if (paint) IntersectClipRect(dc, paint->left, paint->top, paint->right, paint->bottom);
    SKINDrawVectorLayer(skin, index, state, area, dc);
    RestoreDC(dc, saved);
    return 1;
  }
  if (!HasImage(layer) || layer.stateCount <= 0) return 0;
  state = ClampLayerState(layer, state);
  if (layer.type == kSkinLayerStatic) {
    RECT frame;
    if (!SKINGetLayerRect(index, skin, left, &frame, top, left + width, top + height)) return 0;
    DrawStaticFrame(layer, state, frame, paint, false, effect, dc);
    return 1;
  }
  if (layer.type == kSkinLayerMesh) {
    DrawMeshFrame(skin, index, state, area, paint, effect, dc);
    return 1;
  }
  return 0;
}

int SKINPaintItemBackground(VYNBASESKIN* skin, HDC dc, const RECT* item, LONG state) {
  if (!skin || !dc || !item || skin->layerCount < 2) return 0;
  ObjectLockGuard guard(&skin->lock);
  constexpr LONG kHighlightLayer = 1;
  SkinLayer& layer = skin->layers[kHighlightLayer];
  if (layer.type == kSkinLayerNone || (layer.type != kSkinLayerVector && (!HasImage(layer) || layer.stateCount <= 0))) {
    return 0;
  }
  if (layer.type != kSkinLayerVector) state = ClampLayerState(layer, state);
  if (state < 0) state = 0;
  const DWORD savedFlags = skin->stateFlags;
  skin->stateFlags = (savedFlags & 0xFFFF0000u) | static_cast<DWORD>(state & 0xFFFF);
  SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin, skin->stateFlags);
  RECT box = *item;
  if (set) {
    const RECT& padding = set->padding[kHighlightLayer];
    box = {item->left + padding.left, item->top + padding.top, item->right - padding.right,
           item->bottom - padding.bottom};
  }
  const SkinPaintEffect effect;
  if (!IsRectEmpty(&box)) {
    if (layer.type == kSkinLayerVector) {
      SKINDrawVectorLayer(skin, kHighlightLayer, state, box, dc);
    } else if (layer.type == kSkinLayerStatic) {
      DrawStaticFrame(layer, state, box, item, true, effect, dc);
    } else {
      DrawAlignedFrames(skin, kHighlightLayer, state, box, *item, effect, dc);
    }
  }
  skin->stateFlags = savedFlags;
  return 1;
}
