// The skin record, its sub-records, lookups, state changes and caches.
#include "ui/skin.h"

#include <cstring>

#include "runtime/hook_slot.h"
#include "runtime/locks.h"
#include "runtime/window_timers.h"
#include "ui/mirel_defs.h"
#include "ui/skin_defs.h"
#include "ui/window_utils.h"

namespace {

volatile LONG g_skinSerial = 0;
HookSlot<SkinWindowHooks> g_windowHooks;

constexpr UINT_PTR kHoverTimerId = 60;

LONG ClampLayer(VYNBASESKIN* skin, LONG layer) {
  if (layer < 0) layer = 0;
  if (layer > skin->layerCount) layer = skin->layerCount;
  // Past the last defined layer is the empty entry after it; never past the
  // array.
  if (layer >= kSkinMaxLayers) layer = kSkinMaxLayers - 1;
  return layer;
}

bool IsBuiltinSetName(const char* name) {
  return name && (strcmp(name, "default") == 0 || strcmp(name, "focus") == 0 ||
                  strcmp(name, "disabled") == 0);
}

void ReplaceWithEmptyHandle(LockedSharedPointer<HGDIOBJ>* holder) {
  CreateSharedGdiHandle(holder, nullptr);
}

}  // namespace

void SharedPointerTraits<VYNBASESKIN>::Destroy(VYNBASESKIN* skin) { VYNBASESKIN::Delete(skin); }

// --- Sub-records ---

SkinPart::SkinPart() {
  GdiObjectRecord::CreateShared(&image, nullptr);
  CreateSharedGdiHandle(&maskRegion, nullptr);
  CreateSharedGdiHandle(&clipRegion, nullptr);
}

void SkinPart::SKINPartDestroy() {
  clipRegion.Release();
  maskRegion.Release();
  maskVertex.Free();
  maskFile.Free();
  image.Release();
  file.Free();
}

BitmapSet::~BitmapSet() {
  for (int i = 4; i >= 0; --i) images[i].Release();
}

SkinLayer::~SkinLayer() { SKINLayerFreePrepared(this); }

SkinSection::SkinSection() { SKINStateSetReset(this); }

SkinWindowResources::SkinWindowResources() {
  static const LPCSTR kSystemCursors[3] = {IDC_HAND, IDC_WAIT, IDC_ARROW};
  static const char* const kNames[3] = {"cursor.hand", "cursor.wait", "cursor.arrow"};
  for (int i = 0; i < 3; ++i) {
    cursors[i].name.Assign(kNames[i]);
    GdiObjectRecord::CreateShared(&cursors[i].cursor, LoadCursorA(nullptr, kSystemCursors[i]));
    // System cursors are shared: never destroyed.
    cursors[i].cursor->ownsHandle = 0;
  }
}

SkinBinding::~SkinBinding() {
  if (holdsDefsUse && defs) MirelDefsRelease(defs);
  holdsDefsUse = 0;
  defs = nullptr;
}

// --- The skin ---

VYNBASESKIN::VYNBASESKIN() : TaggedRecord(kVYNBASESKINTag) {
  reserved = static_cast<DWORD>(InterlockedIncrement(&g_skinSerial));
  KeyedListGroup::CreateShared(&group);
  namedSetName.Assign("");
  setName.Assign("");
  sets[0].defined = 1;
  for (int i = 0; i < kSkinMaxLayers; ++i) sets[0].flags[i] = kSkinSetShown;
}

VYNBASESKIN::~VYNBASESKIN() {
  if (hoverTimer && binding.window) KillW32Timer(kHoverTimerId, binding.window);
  hoverTimer = 0;
  SKINClearImages(this);
  namedSetName.Free();
  setName.Free();
  MarkDying();
}

void VYNBASESKIN::CreateShared(LockedSharedPointer<VYNBASESKIN>* holder) {
  holder->Release();
  holder->Attach(new VYNBASESKIN());
}

void VYNBASESKIN::Delete(VYNBASESKIN* skin) { delete skin; }

bool SkinIsInactive(const LockedSharedPointer<VYNBASESKIN>& holder) {
  return SkinIsInactive(holder.Get());
}

void SKINBindDefinitions(VYNBASESKIN* skin, MirelDefs* defs) {
  if (!skin) return;
  if (skin->binding.holdsDefsUse && skin->binding.defs) MirelDefsRelease(skin->binding.defs);
  skin->binding.defs = defs;
  skin->binding.holdsDefsUse = 0;
  if (defs && defs->list) {
    InterlockedIncrement(&defs->list->useCount);
    skin->binding.holdsDefsUse = 1;
  }
}

LONG SkinInstanceSerial() { return g_skinSerial; }

// --- Lookups ---

SkinSection* SKINGetStateBlock(const char* name, VYNBASESKIN* skin, DWORD flags) {
  if (!skin) return nullptr;
  SkinSection* set;
  if (!name || !*name || IsBuiltinSetName(name)) {
    if (flags & kSkinStateDisabled) {
      set = &skin->sets[2];
    } else if (flags & kSkinStateFocus) {
      set = &skin->sets[1];
    } else {
      set = &skin->sets[0];
    }
  } else {
    set = &skin->namedSet;
  }
  if (!set->defined) set = &skin->sets[0];
  return set;
}

SkinStateEntry* SKINGetLayerStateEntry(LONG layer, VYNBASESKIN* skin, LONG state) {
  if (!skin) return nullptr;
  layer = ClampLayer(skin, layer);
  state = ClampLayerState(skin->layers[layer], state);
  return &skin->State(layer, state);
}

DWORD SKINGetLayerStateObject(LONG layer, VYNBASESKIN* skin, LONG state) {
  SkinStateEntry* entry = SKINGetLayerStateEntry(layer, skin, state);
  return entry ? entry->fore : 0;
}

DWORD SKINGetLayerStateValue(LONG layer, VYNBASESKIN* skin, LONG state) {
  SkinStateEntry* entry = SKINGetLayerStateEntry(layer, skin, state);
  return entry ? entry->back : 0;
}

DWORD SKINGetLayerImage(LONG layer, VYNBASESKIN* skin, LONG state) {
  SkinStateEntry* entry = SKINGetLayerStateEntry(layer, skin, state);
  return entry ? entry->line : 0;
}

int SKINGetLayerPosition(LONG layer, VYNBASESKIN* skin, POINT* out) {
  if (!skin || !out || layer < 0 || layer >= kSkinMaxLayers) return 1;
  SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin, skin->stateFlags);
  POINT p = set->position[layer];
  if (p.x != kSkinUnsetPosition && p.y != kSkinUnsetPosition) {
    *out = p;
  } else {
    *out = skin->layers[layer].staticPosition;
  }
  return 1;
}

void SKINAlignBox(LONG boxHeight, LONG boxWidth, RECT* rect, const POINT* position,
                  LONG alignment) {
  if (!rect) return;
  LONG left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
  LONG x, y;
  switch (alignment) {
    case kSkinKwLeftTop: x = left; y = top; break;
    case kSkinKwLeftBottom: x = left; y = bottom - boxHeight; break;
    case kSkinKwLeftCenter: x = left; y = top + (bottom - top - boxHeight) / 2; break;
    case kSkinKwRightTop: x = right - boxWidth; y = top; break;
    case kSkinKwRightBottom: x = right - boxWidth; y = bottom - boxHeight; break;
    case kSkinKwRightCenter: x = right - boxWidth; y = top + (bottom - top - boxHeight) / 2; break;
    case kSkinKwCenterTop: x = left + (right - left - boxWidth) / 2; y = top; break;
    case kSkinKwCenterBottom: x = left + (right - left - boxWidth) / 2; y = bottom - boxHeight; break;
    case kSkinKwCenter:
      x = left + (right - left - boxWidth) / 2;
      y = top + (bottom - top - boxHeight) / 2;
      break;
    default:
      if (position) {
        x = position->x < 0 ? right + position->x : left + position->x;
        y = position->y < 0 ? bottom + position->y : top + position->y;
      } else {
        rect->right = left;
        rect->bottom = top;
        return;
      }
  }
  rect->left = x;
  rect->top = y;
  rect->right = x + boxWidth;
  rect->bottom = y + boxHeight;
}

int SKINGetLayerRect(LONG layer, VYNBASESKIN* skin, LONG left, RECT* out, LONG top, LONG right,
                     LONG bottom) {
  if (!out) return 0;
  SetRect(out, left, top, right, bottom);
  if (!skin || layer < 0 || layer >= kSkinMaxLayers) return 0;
  SkinLayer& l = skin->layers[layer];
  switch (l.type) {
    case kSkinLayerStatic: {
      POINT position = {};
      SKINGetLayerPosition(layer, skin, &position);
      LONG width = l.mesh.x[3] - l.mesh.x[0];
      LONG height = l.mesh.y[3] - l.mesh.y[0];
      SKINAlignBox(height, width, out, &position, l.staticAlignment);
      return 1;
    }
    case kSkinLayerMesh:
    case kSkinLayerVector:
      return 1;
    default:
      return 0;
  }
}

LONG SKINGetHotLayer(VYNBASESKIN* skin, const char* name) {
  if (!skin) return -1;
  SkinSection* set = SKINGetStateBlock(name, skin, skin->stateFlags);
  for (LONG i = 0; i < skin->layerCount && i < kSkinMaxLayers; ++i) {
    SkinLayer& l = skin->layers[i];
    LONG flags = set->flags[i];
    if (!l.defined || flags == 0 || !l.hot) continue;
    if (l.property & kSkinLayerOverdraw) continue;
    if (flags & (kSkinSetHidden | kSkinSetNoMouseClick)) continue;
    return i;
  }
  return -1;
}

LONG SKINGetFrameLayer(VYNBASESKIN* skin) {
  if (!skin) return 0;
  SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin, skin->stateFlags);
  LONG layer = set->count > 0 ? set->layers[0] : 0;
  if (layer < 0 || layer >= kSkinMaxLayers) layer = 0;
  return layer;
}

// --- State changes ---

DWORD SKINSetStateFlags(DWORD value, VYNBASESKIN* skin, BOOL on) {
  if (!skin) return 0;
  DWORD old = skin->stateFlags;
  if (value <= 2) {
    skin->stateFlags = (old & 0xFFFF0000u) | value;
  } else if (value == kSkinStateDisabled || value == kSkinStateFocus ||
             value == kSkinStateBehavior) {
    skin->stateFlags = on ? (old | value) : (old & ~value);
  }
  return old;
}

int SKINSetStateSet(VYNBASESKIN* skin, const char* name) {
  if (!skin) return 0;
  if (!name) name = "";
  if (strcmp(name, skin->namedSetName.Text()) == 0) return 0;
  skin->setName.Assign(name);
  if (*name && !IsBuiltinSetName(name)) {
    skin->namedSetName.Assign(name);
    SKINReadStateSet(skin, name, &skin->namedSet);
  } else {
    skin->namedSetName.Assign("");
  }
  ReplaceWithEmptyHandle(&skin->resources.windowRegion);
  skin->resources.rebuild = 1;
  HWND window = skin->binding.window;
  if (window && IsWindow(window) && !(GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)) {
    PostMessageA(window, WM_SIZE, 0, 0);
  }
  return 1;
}

std::string SKINGetStateSetName(VYNBASESKIN* skin) {
  if (!skin) return std::string();
  if (*skin->setName.Text()) return skin->setName.Text();
  const SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin, skin->stateFlags);
  if (set == &skin->namedSet && *skin->namedSetName.Text()) return skin->namedSetName.Text();
  return set == &skin->sets[1] ? "focus" : set == &skin->sets[2] ? "disabled" : "default";
}

void SKINResetHotState(VYNBASESKIN* skin) {
  if (!skin) return;
  for (int i = 0; i < kSkinMaxLayers; ++i) skin->layers[i].hot = 0;
  skin->hotLayer = -1;
  if (!PrimaryButtonHeld()) skin->pressedLayer = -1;
}

void SKINStateSetReset(SkinSection* set) {
  if (!set) return;
  set->defined = 0;
  set->count = 0;
  for (int i = 0; i < kSkinMaxLayers; ++i) {
    set->layers[i] = -1;
    set->flags[i] = 0;
    set->padding[i] = RECT{};
    set->position[i] = POINT{kSkinUnsetPosition, kSkinUnsetPosition};
  }
  set->textLayer = -1;
  set->tipLayer = -1;
}

// --- Caches ---

int SKINResetCache(VYNBASESKIN* skin) {
  if (!skin) return 1;
  auto reset = [](SkinPart& part) {
    GdiObjectRecord* record = part.image.Get();
    if (record && record->handle) GdiObjectRecord::CreateShared(&part.image, nullptr);
  };
  for (LONG i = 0; i < skin->layerCount && i < kSkinMaxLayers; ++i) {
    if (skin->layers[i].defined) reset(skin->layers[i].image);
  }
  reset(skin->image);
  reset(skin->imageList);
  reset(skin->overlay);
  return 1;
}

void SKINLayerFreePrepared(SkinLayer* layer) {
  if (!layer) return;
  if (layer->pieces) {
    for (LONG i = 0; i < layer->pieceCount; ++i) layer->pieces[i].~BitmapSet();
    MemFree(layer->pieces);
  }
  layer->pieces = nullptr;
  layer->pieceCount = 0;
  delete layer->strip;
  layer->strip = nullptr;
}

void SKINClearImages(VYNBASESKIN* skin) {
  if (!skin) return;
  ObjectLockGuard guard(&skin->lock);
  skin->preparedWidth = 0;
  skin->preparedHeight = 0;
  skin->prepared = 0;
  for (int i = 0; i < kSkinMaxLayers; ++i) {
    if (skin->layers[i].defined) SKINLayerFreePrepared(&skin->layers[i]);
  }
  ReplaceWithEmptyHandle(&skin->resources.windowRegion);
  ReplaceWithEmptyHandle(&skin->image.clipRegion);
}

SkinWindowHooks SKINSetWindowHooks(const SkinWindowHooks& hooks) {
  return g_windowHooks.Install(hooks);
}

bool SKINGetWindowSkin(HWND window, LockedSharedPointer<VYNBASESKIN>* out) {
  SkinWindowHooks hooks = g_windowHooks.Get();
  if (!hooks.windowSkin || !window || !out) return false;
  return hooks.windowSkin(hooks.context, window, out) && out->IsSet();
}
