// Skin hit testing, resize borders, tips and the mouse states of layers.
#include "ui/skin_paint.h"

#include <cstring>

#include "runtime/heap.h"
#include "runtime/process_status.h"
#include "runtime/text.h"
#include "runtime/window_timers.h"
#include "ui/skin_draw.h"
#include "ui/window_utils.h"

namespace {

// Entries may be null; SKINMouseEvent tests each one before calling it.
SkinSystemActions g_actions;

// Position inside a repeated span: t 23 with span 10 gives 3. An empty or inverted span gives 0
// instead of a division by zero.
LONG ModSpan(LONG t, LONG span) { return span > 0 ? t % span : 0; }

// Window rectangle at (0, 0) and the cursor in the window's coordinates.
void WindowBoxAndCursor(HWND window, RECT* box, POINT* cursor) {
  // With no window the rectangle stays zero, so the box is empty and the cursor keeps its screen
  // coordinates.
  RECT rect = {};
  if (window) GetWindowRect(window, &rect);
  SetRect(box, 0, 0, RectWidth(rect), RectHeight(rect));
  GetCursorPos(cursor);
  cursor->x -= rect.left;
  cursor->y -= rect.top;
}

// Alpha byte at picture row y, column x (past the row's end the read runs
// on in memory order) when it lies inside the bitmap's memory.
bool AlphaAt(const DIBSECTION& dib, LONG column, LONG y, BYTE* alpha) {
  LONG height = dib.dsBm.bmHeight;
  if (y < 0 || y >= height || column < 0) return false;
  // A positive biHeight means the rows are stored bottom-up, so picture row 0 is the last one in
  // memory.
  LONG row = dib.dsBmih.biHeight > 0 ? height - 1 - y : y;
  // Alpha is the fourth byte of a pixel: column 2 of stored row 1 with 16 bytes per row is at 16 +
  // 8 + 3 = 27. The sum is done in 64 bits so that large values cannot wrap past the check against
  // total.
  uint64_t offset = static_cast<uint64_t>(row) * dib.dsBm.bmWidthBytes +
                    static_cast<uint64_t>(column) * 4 + 3;
  uint64_t total = static_cast<uint64_t>(dib.dsBm.bmWidthBytes) * height;
  if (offset >= total) return false;
  *alpha = static_cast<const BYTE*>(dib.dsBm.bmBits)[offset];
  return true;
}

// Tests one layer in window coordinates, where right and bottom are the window's size. The point
// must lie inside the padding, is then mapped back to a pixel of the layer's picture, and hits
// when that pixel is not fully transparent. *skip means the layer takes no part, so the caller
// leaves its hot mark alone; a plain miss clears it.
bool LayerHits(VYNBASESKIN* skin, LONG index, LONG x, LONG y, LONG right, LONG bottom,
               bool* skip) {
  SkinLayer& layer = skin->layers[index];
  *skip = false;
  if (layer.type == kSkinLayerVector) {
    // A drawn layer covers the window inside its state set's padding.
    SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin,
                                         static_cast<DWORD>(layer.currentState) & 0xFFFF);
    if (set->flags[index] & kSkinSetNoHit) {
      *skip = true;
      return false;
    }
    const RECT& padding = set->padding[index];
    return x >= padding.left && x < right - padding.right && y >= padding.top && y < bottom - padding.bottom;
  }
  GdiObjectRecord* record = layer.image.image.Get();
  BITMAP bitmap = {};
  // A layer whose picture is absent or cannot be described is skipped, not counted as a miss.
  if (!record || !record->handle || !GetObjectA(record->handle, sizeof(bitmap), &bitmap)) {
    *skip = true;
    return false;
  }
  SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin,
                                       static_cast<DWORD>(layer.currentState) & 0xFFFF);
  if (set->flags[index] & kSkinSetNoHit) {
    *skip = true;
    return false;
  }
  const RECT& padding = set->padding[index];
  RECT box = {padding.left, padding.top, right - padding.right, bottom - padding.bottom};
  if (x < box.left || x > box.right || y < box.top || y > box.bottom) return false;

  // Four grid lines in each direction cut one state's picture into nine cells; the outer ones
  // bound the whole picture.
  const LONG* vx = layer.mesh.x;
  const LONG* vy = layer.mesh.y;
  LONG px, py;
  // A static layer is not stretched over the box, so the point is measured from the aligned frame
  // and needs no cell mapping.
  if (layer.type == kSkinLayerStatic) {
    RECT frame = box;
    POINT position = {};
    SKINGetLayerPosition(index, skin, &position);
    SKINAlignBox(vy[3] - vy[0], vx[3] - vx[0], &frame, &position, layer.staticAlignment);
    px = x - frame.left;
    py = y - frame.top;
  } else {
    LONG cell = SKINMeshCellAt(index, skin, x, y, &box);
    px = x - box.left;
    py = y - box.top;
    LONG rightLimit = RectWidth(box);
    LONG boxBottom = RectHeight(box);
    LONG t;
    // Undoes the stretching, cell by cell. Corners keep their size and edges repeat along their
    // length. Cell 1 needs no change because the box and the picture share that corner.
    switch (cell) {
      case 2:
      case 8:
        // Past the first copy of the middle column, the point wraps back into it. With vx 0, 10,
        // 30, 40 and px 75, t is 65, 65 % 20 is 5, and px becomes 15.
        t = px - (vx[1] - vx[0]);
        if (t > vx[2] - vx[1]) px = vx[1] + ModSpan(t, vx[2] - vx[1]);
        // Lower cells are measured from the bottom edge: in a box 100 high with a picture 40 high,
        // py 95 becomes 35.
        if (cell == 8) py += vy[3] - boxBottom;
        break;
      case 3:
      case 9:
        // Keeps the distance to the right edge: px 97 in a box 100 wide becomes 37 in a picture 40
        // wide.
        px = vx[2] + (vx[3] - vx[2] - rightLimit + px);
        if (cell == 9) py += vy[3] - boxBottom;
        break;
      case 4:
      case 6:
        t = py - (vy[1] - vy[0]);
        if (t > vy[2] - vy[1]) py = vy[1] + ModSpan(t, vy[2] - vy[1]);
        if (cell == 6) px += vx[3] - rightLimit;
        break;
      case 5:
        // One pixel stands for the whole centre, so the centre hits or misses as a unit.
        px = vx[1] + 1;
        py = vy[1] + 1;
        break;
      case 7:
        py += vy[3] - boxBottom;
        break;
      default:
        break;
    }
  }
  DIBSECTION dib;
  // Without a 32-bit DIB there is no alpha to read, so the whole box counts as a hit.
  if (!SkinIsDIB32(record->handle, &dib)) return true;
  LONG w = vx[3] - vx[0];
  LONG h = vy[3] - vy[0];
  if (px < 0 || px >= w || py < 0 || py >= h) return false;
  BYTE alpha = 0;
  if (!AlphaAt(dib, layer.stateCount * w + px, py, &alpha)) return false;
  return alpha != 0;
}

}  // namespace

// Replaces the whole table, so entries left null here drop the ones set before.
void SKINSetSystemActions(const SkinSystemActions& actions) { g_actions = actions; }

// Numbers the cells 1 to 9 by rows from the top left, or gives -1 outside the box or for bad
// arguments. Borders keep their mesh size and the middle takes the rest: in a 100 x 100 box with
// borders of 10, the point (95, 50) is column 2, row 1, so cell 6.
LONG SKINMeshCellAt(LONG index, VYNBASESKIN* skin, LONG x, LONG y, const RECT* box) {
  if (!skin || !box || index < 0 || index >= kSkinMaxLayers) return -1;
  if (x < box->left || x > box->right || y < box->top || y > box->bottom) return -1;
  const LONG* vx = skin->layers[index].mesh.x;
  const LONG* vy = skin->layers[index].mesh.y;
  LONG L = vx[1] - vx[0], R = vx[3] - vx[2], T = vy[1] - vy[0], B = vy[3] - vy[2];
  // Left is tested first, so it wins when the box is too narrow for both borders.
  int column = x < box->left + L ? 0 : x >= box->right - R ? 2 : 1;
  int row = y < box->top + T ? 0 : y >= box->bottom - B ? 2 : 1;
  return row * 3 + column + 1;
}

// Returns 1 when some tested layer is hit. The loop goes on after a hit because each layer needs
// its own hot mark brought up to date.
int SKINHitTestLayers(VYNBASESKIN* skin, LONG x, LONG y, LONG right, LONG bottom, LONG limit,
                      BOOL update) {
  if (!skin) return 0;
  // A skin without layers is hit everywhere; hotLayer is not refreshed on this path.
  if (skin->layerCount == 0) return 1;
  if (limit > skin->layerCount) limit = skin->layerCount;
  int result = 0;
  for (LONG i = 0; i < limit && i < kSkinMaxLayers; ++i) {
    bool skip = false;
    bool hit = LayerHits(skin, i, x, y, right, bottom, &skip);
    if (skip) continue;
    if (update) {
      SkinLayer& layer = skin->layers[i];
      // Must come before hot is overwritten: changed records only a flip between the last test and
      // this one.
      layer.changed = (hit ? 1 : 0) != layer.hot;
      layer.hot = hit ? 1 : 0;
    }
    if (hit) result = 1;
  }
  skin->hotLayer = SKINGetHotLayer(skin, skin->namedSetName.Text());
  return result;
}

// Takes screen coordinates. A point also leaves the window where another top-level window covers
// it; child windows share the root and count as inside.
bool SKINPointLeavesWindow(LONG x, LONG y, HWND window) {
  if (!window) return true;
  RECT rect;
  GetWindowRect(window, &rect);
  POINT point = {x, y};
  if (!PtInRect(&rect, point)) return true;
  HWND under = WindowFromPoint(point);
  if (!under) return true;
  return GetAncestor(under, GA_ROOT) != GetAncestor(window, GA_ROOT);
}

// Returns an HT* sizing code, or 0 when the point is on no resizable border. An x or y of -1 is
// replaced, each on its own, by the cursor's position.
LONG SKINResizeHitTest(LONG x, HWND window, LONG y) {
  LockedSharedPointer<VYNBASESKIN> holder;
  if (!SKINGetWindowSkin(window, &holder)) return 0;
  VYNBASESKIN* skin = holder.Get();
  POINT point;
  GetCursorPos(&point);
  if (x != -1) point.x = x;
  if (y != -1) point.y = y;
  LONG f = SKINGetFrameLayer(skin);
  LONG sides = skin->layers[f].resizeSides;
  if (sides == 0) return 0;
  RECT rect;
  GetWindowRect(window, &rect);
  LONG cell = SKINMeshCellAt(f, skin, point.x, point.y, &rect);
  LONG m = skin->layers[f].resizeSize;
  // A point is on the border when a step of resizeSize outward leaves the window. With the left
  // edge at 100 and a size of 5, x 104 probes 99 and leaves, while x 105 probes 100 and stays.
  auto leaves = [&](LONG dx, LONG dy) {
    return SKINPointLeavesWindow(point.x + dx, point.y + dy, window);
  };
  // A bit mask of the sides that may be dragged: 12 allows right and bottom only.
  const bool left = sides & 1, top = sides & 2, right = sides & 4, bottom = sides & 8;
  switch (cell) {
    case 1: {
      bool l = leaves(-m, 0), t = leaves(0, -m);
      // A corner code needs both sides allowed; otherwise the one allowed side is used, so a mask
      // of 2 gives HTTOP here. The other corners work the same way.
      if (l && t) return (top && left) ? HTTOPLEFT : top ? HTTOP : left ? HTLEFT : 0;
      if (l) return left ? HTLEFT : 0;
      if (t) return top ? HTTOP : 0;
      return 0;
    }
    case 2:
      return (leaves(0, -m) && top) ? HTTOP : 0;
    case 3: {
      bool r = leaves(m, 0), t = leaves(0, -m);
      if (r && t) return (top && right) ? HTTOPRIGHT : top ? HTTOP : right ? HTRIGHT : 0;
      if (r) return right ? HTRIGHT : 0;
      if (t) return top ? HTTOP : 0;
      return 0;
    }
    case 4:
      return (leaves(-m, 0) && left) ? HTLEFT : 0;
    case 6:
      return (leaves(m, 0) && right) ? HTRIGHT : 0;
    case 7: {
      bool l = leaves(-m, 0), b = leaves(0, m);
      if (l && b) return left ? (bottom ? HTBOTTOMLEFT : HTLEFT) : bottom ? HTBOTTOM : 0;
      if (l) return left ? HTLEFT : 0;
      if (b) return bottom ? HTBOTTOM : 0;
      return 0;
    }
    case 8:
      return (leaves(0, m) && bottom) ? HTBOTTOM : 0;
    case 9: {
      bool r = leaves(m, 0), b = leaves(0, m);
      if (r && b) return (bottom && right) ? HTBOTTOMRIGHT : bottom ? HTBOTTOM : right ? HTRIGHT : 0;
      if (r) return right ? HTRIGHT : 0;
      if (b) return bottom ? HTBOTTOM : 0;
      return 0;
    }
    // Covers the centre cell and points outside the window rectangle.
    default:
      return 0;
  }
}

const char* SKINGetTipAtCursor(HWND window, LONG* outLayer) {
  // Set first so that every early return leaves -1 behind.
  if (outLayer) *outLayer = -1;
  LockedSharedPointer<VYNBASESKIN> holder;
  if (!SKINGetWindowSkin(window, &holder)) return nullptr;
  VYNBASESKIN* skin = holder.Get();
  RECT box;
  POINT cursor;
  WindowBoxAndCursor(window, &box, &cursor);
  SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin, skin->stateFlags);
  bool anyHit = false;
  // Without a layer flagged for hits in this state, the hit test is not run and the hot marks stay
  // as they are.
  for (int i = 0; i < kSkinMaxLayers; ++i) anyHit = anyHit || (set->flags[i] & kSkinSetHit);
  if (!anyHit) return nullptr;
  // Asking for a tip also updates the hot and changed marks. The hotLayer check is needed as well,
  // because a skin without layers reports a hit.
  if (!SKINHitTestLayers(skin, cursor.x, cursor.y, box.right, box.bottom, kSkinMaxLayers, TRUE) ||
      skin->hotLayer < 0) {
    return nullptr;
  }
  // A state set can name one layer whose tip is shown whichever layer is hot. Index 0 is valid, so
  // only negative values mean none.
  LONG layer = set->tipLayer >= 0 ? set->tipLayer : skin->hotLayer;
  if (outLayer) *outLayer = layer;
  return skin->layers[layer].tip.Get();
}

// Returns 1 once the layer has a rectangle, even when no window is bound and nothing is
// invalidated.
int SKINInvalidateLayer(LONG index, VYNBASESKIN* skin, const RECT* windowRect) {
  if (!skin || index < 0 || index >= kSkinMaxLayers || !windowRect) return 0;
  RECT rect;
  if (!SKINGetLayerRect(index, skin, windowRect->left, &rect, windowRect->top, windowRect->right,
                        windowRect->bottom)) {
    return 0;
  }
  if (skin->binding.window) InvalidateRect(skin->binding.window, &rect, FALSE);
  return 1;
}

// Works on a trimmed copy, so the caller's text is untouched. A null or blank script posts nothing
// and returns 0.
int SKINPostClickScript(const char* script, HWND window) {
  char* copy = StrDuplicate(script ? script : "", 0);
  StrTrim(copy);
  if (!*copy) {
    MemFree(copy);
    return 0;
  }
  // Registered once, on the first script that is not blank; Windows gives the same number to every
  // caller using this name.
  static const UINT message = RegisterWindowMessageA("CMSG_EXECUTEASYNCHSCRIPT");
  return PostRememberedText(window, message, copy, 1) ? 1 : 0;
}

// Works out the state that the event gives layer a, finishes a pending click, records a new press,
// repaints changed layers and then starts or stops the hover timer. The press is recorded after
// the click step, so a press cannot complete itself in the same call. Returns 1 on every path.
int SKINMouseEvent(LONG a, LONG event, VYNBASESKIN* skin) {
  if (!skin) return 1;
  if (event == 7 && PrimaryButtonHeld()) return 1;
  HWND window = skin->binding.window;
  RECT box;
  POINT cursor;
  WindowBoxAndCursor(window, &box, &cursor);
  bool outside = !PtInRect(&box, cursor);
  bool captured = window && GetCapture() == window;

  // Stays -1 when no usable layer is given or the event is not one of those below.
  LONG s = -1;
  if (a >= 0 && a < kSkinMaxLayers) {
    RECT rect;
    if (SKINGetLayerRect(a, skin, box.left, &rect, box.top, box.right, box.bottom)) {
      bool inside = PtInRect(&rect, cursor) != 0;
      switch (event) {
        case 3: s = inside ? 2 : 0; break;
        case 4: s = inside ? 1 : 0; break;
        case 6:
        // Inside the layer, holding the capture gives 2 and otherwise 1; outside it is 0 either
        // way.
        case 7: s = inside ? (captured ? 2 : 1) : 0; break;
        default: s = -1; break;
      }
    } else {
      a = -1;
      s = -1;
    }
  } else {
    a = -1;
  }

  // While the window holds the capture, the press stays pending. The first call without it decides
  // whether the press becomes a click.
  if (!captured && skin->pressedLayer >= 0 && skin->pressedLayer < kSkinMaxLayers) {
    LONG pressed = skin->pressedLayer;
    SKINHitTestLayers(skin, cursor.x, cursor.y, box.right, box.bottom, kSkinMaxLayers, TRUE);
    // The cursor must still be over the pressed layer, and that layer must be the hot one, so
    // moving away before release cancels the click.
    if (!outside && skin->layers[pressed].hot && pressed == skin->hotLayer) {
      const char* script = skin->layers[pressed].click.Text();
      if (strcmp(script, "$system.close()") == 0) {
        if (g_actions.close) g_actions.close(window);
      } else if (strcmp(script, "$system.minimize()") == 0) {
        if (g_actions.minimize) g_actions.minimize(window);
      } else if (strcmp(script, "$system.maximize()") == 0) {
        if (g_actions.maximize) g_actions.maximize(window);
      } else if (*script && g_actions.containerWindow) {
        HWND container = g_actions.containerWindow(window);
        if (container) {
          skin->layers[pressed].forcedState = 2;
          // Both properties are set before the script is posted, so they are in place when the
          // container handles the message.
          SetPropA(container, "SKINSTATE::RELATEDSKINWINDOW", window);
          // Stored plus one, because GetProp returns null for a missing property and layer 0 would
          // look the same.
          SetPropA(container, "SKINSTATE::RELATEDSKINLAYER",
                   reinterpret_cast<HANDLE>(static_cast<INT_PTR>(pressed + 1)));
          SKINPostClickScript(script, container);
        }
      }
    }
    SKINSetStateFlags(static_cast<DWORD>(s), skin, TRUE);
    // Has to follow the hit test above, which overwrites changed.
    skin->layers[pressed].changed = 1;
    skin->pressedLayer = -1;
  }

  if (a >= 0) {
    SkinLayer& layer = skin->layers[a];
    if (layer.hot && static_cast<DWORD>(s) != skin->stateFlags) {
      SKINSetStateFlags(static_cast<DWORD>(s), skin, TRUE);
      layer.changed = 1;
    }
    if (event == 3) {
      skin->pressedLayer = a;
      layer.changed = 1;
    }
  }
  // Gathers the marks left by the hit test, the click and the press. A layer with a single state
  // has no other picture to show, so its mark is cleared without a repaint.
  for (LONG i = 0; i < kSkinMaxLayers; ++i) {
    SkinLayer& layer = skin->layers[i];
    if (layer.changed && layer.stateCount > 1) SKINInvalidateLayer(i, skin, &box);
    layer.changed = 0;
  }
  if (s == 1 && a >= 0 && window) {
    // The timer carries the layer (GetW32TimerData); hoverLayer keeps it too.
    skin->hoverTimer = SetW32Timer(window, kSkinHoverTimerId, kSkinHoverIntervalMs, nullptr,
                                   reinterpret_cast<void*>(static_cast<INT_PTR>(a)))
                           ? 1
                           : 0;
    skin->hoverLayer = a;
  }
  // Needs a cursor outside the window, not just outside the layer. Since s is 0 only when a valid
  // layer was passed, a call without a layer leaves the timer running.
  if (skin->hoverTimer && outside && s == 0) {
    if (window) KillW32Timer(kSkinHoverTimerId, window);
    skin->hoverTimer = 0;
    skin->hoverLayer = -1;
    SKINSetStateFlags(0, skin, TRUE);
    SKINResetHotState(skin);
  }
  return 1;
}
