/*
 * Answers the window code's questions about a skin from the skin's own records. Area and size
 * queries go through the skin's frame layer, while the frame paddings and the title face depend on
 * the state set in force. What a skin cannot answer comes back as false, null or -1, and the
 * tracking limits treat -1 as "leave the value alone".
 */
#include "ui/window_skin_link.h"

#include "runtime/window_helpers.h"
#include "ui/skin.h"

namespace {

// The state set in force (never null for a skin).
SkinSection* CurrentSet(VYNBASESKIN* skin) {
  return SKINGetStateBlock(skin->namedSetName.Get(), skin, skin->stateFlags);
}

}  // namespace

bool WindowSkinIsActive(const SkinPointer& skin) { return !SkinIsInactive(skin); }

bool WindowSkinClientArea(const SkinPointer& skin, RECT* rect, bool frame) {
  VYNBASESKIN* s = skin.Get();
  if (SkinIsInactive(s) || !rect || s->layerCount <= 0) return false;
  LONG layer = SKINGetFrameLayer(s);
  if (layer < 0 || layer >= s->layerCount) return false;
  // The frame is the whole window less the frame layer's paddings; the
  // client area is the frame layer's client slot.
  if (frame) {
    SkinSection* set = CurrentSet(s);
    if (!set) return false;
    // Shrinks the rectangle in place: 0,0,300,200 with paddings 4,24,4,4 becomes 4,24,296,196. The
    // false returns all come before the first write, so a refused call leaves the rectangle as it
    // was.
    const RECT& pad = set->padding[layer];
    rect->left += pad.left;
    rect->top += pad.top;
    rect->right -= pad.right;
    rect->bottom -= pad.bottom;
    return true;
  }
  RECT insets = s->layers[layer].client.area;
  ApplyInsetsToRect(rect, &insets, 0);
  return true;
}

POINT WindowSkinLeastSize(const SkinPointer& skin) {
  VYNBASESKIN* s = skin.Get();
  if (!s) return POINT{-1, -1};
  // One axis set is enough to use the pair: 200 by -1 goes back as it is, and the height is not
  // worked out from the mesh.
  if (s->minTrackSize.x != -1 || s->minTrackSize.y != -1) return s->minTrackSize;
  const LONG layer = SKINGetFrameLayer(s);
  if (layer < 0 || layer >= kSkinMaxLayers) return POINT{-1, -1};
  const SkinLayer& frame = s->layers[layer];
  // The outer columns must fit while the middle one may shrink to nothing: mesh lines at 0, 8, 92
  // and 100 give 8 + 8 = 16.
  const LONG width = (frame.mesh.x[1] - frame.mesh.x[0]) + (frame.mesh.x[3] - frame.mesh.x[2]);
  const LONG height = (frame.mesh.y[1] - frame.mesh.y[0]) + (frame.mesh.y[3] - frame.mesh.y[2]);
  return POINT{width > 0 ? width : -1, height > 0 ? height : -1};
}

void WindowSkinApplyTrackSizes(const SkinPointer& skin, POINT* maxTrack, POINT* minTrack) {
  const VYNBASESKIN* s = skin.Get();
  if (!s) return;
  if (s->maxTrackSize.x != -1) maxTrack->x = s->maxTrackSize.x;
  if (s->maxTrackSize.y != -1) maxTrack->y = s->maxTrackSize.y;
  const POINT least = WindowSkinLeastSize(skin);
  if (least.x != -1) minTrack->x = least.x;
  if (least.y != -1) minTrack->y = least.y;
}

const char* WindowSkinTitleFace(const SkinPointer& skin) {
  VYNBASESKIN* s = skin.Get();
  if (!s) return nullptr;
  SkinSection* set = CurrentSet(s);
  if (!set || set->count <= 0) return nullptr;
  // The set lists layer indexes, so this one is range-checked before it indexes the skin's layers.
  LONG layer = set->layers[0];
  if (layer < 0 || layer >= kSkinMaxLayers) return nullptr;
  const char* face = s->layers[layer].client.font.face.Get();
  return face && *face ? face : nullptr;
}

bool WindowSkinHasTip(const SkinPointer& skin) {
  VYNBASESKIN* s = skin.Get();
  if (!s) return false;
  for (LONG i = 0; i < s->layerCount && i < kSkinMaxLayers; ++i) {
    const char* tip = s->layers[i].tip.Get();
    if (tip && *tip) return true;
  }
  return false;
}

HCURSOR WindowSkinCursor(const SkinPointer& skin, int kind) {
  VYNBASESKIN* s = skin.Get();
  if (!s) return nullptr;
  // Kinds 1, 3 and 4 map to slots 0, 1 and 2; kCursorNone and unknown kinds give null.
  int index = kind == kCursorHand ? 0 : kind == kCursorWait ? 1 : kind == kCursorArrow ? 2 : -1;
  if (index < 0) return nullptr;
  const LockedSharedPointer<GdiObjectRecord>& holder = s->resources.cursors[index].cursor;
  GdiObjectRecord* record = holder.Get();
  return record ? static_cast<HCURSOR>(record->handle) : nullptr;
}
