// Painting and keys of subclassed children that the container draws from
// skins: the frames of edits, header items, the tabs of the tab control,
// the backgrounds of tree and list views, and the keyboard of tree views.
//
// A child's skin is the one bound to it (VYNWindowSetSkin). Colours follow
// the menus' convention: layer 0 gives the frame's line colour, layer 1 the
// items' colours by state (0 normal, 1 under the pointer, 2 selected or
// pressed). Without a skin the system colours are used.
#include "ui/container_window_child_paint.h"

#include <commctrl.h>

#include "runtime/scoped_handle.h"
#include "runtime/system_helpers.h"
#include "ui/behavior_window.h"
#include "ui/header_members.h"
#include "ui/menu_look.h"
#include "ui/skin_draw.h"
#include "ui/skin_paint.h"
#include "ui/window_object.h"
#include "ui/window_operations.h"
#include "ui/window_utils.h"

namespace {

constexpr char kPropPaintingDisabled[] = "PAINTING:DISABLED";
constexpr char kPropPaintingNo[] = "PAINTING::NO";
constexpr char kPropNoPaintBackground[] = "NOPAINTBACKGROUND";
constexpr char kPropNavigationError[] = "VYNCNAVIGATIONERROR";
constexpr COLORREF kNavigationErrorFill = 0x00FF0000;
constexpr char kPropItemRoot[] = "ITEM::ROOT";
constexpr char kPropItemDummy[] = "ITEM::DUMMY";

constexpr LONG kStateNormal = 0;
constexpr LONG kStateHot = 1;
constexpr LONG kStateSelected = 2;

bool IsTree(const char* className) {
  return ClassNameIs(className, "TREEVIEW") || ClassNameIs(className, "SYSTREEVIEW32");
}
bool IsList(const char* className) {
  return ClassNameIs(className, "LISTVIEW") || ClassNameIs(className, "SYSLISTVIEW32");
}
bool IsTab(const char* className) { return ClassNameIs(className, "SYSTABCONTROL32"); }
bool IsHeader(const char* className) { return ClassNameIs(className, "SYSHEADER32"); }
bool IsEdit(const char* className) { return ClassNameIs(className, "EDIT") || ClassNameIs(className, "RICHEDIT20A"); }

// The child's own skin over the rectangle; false without one.
bool PaintOwnSkin(HWND window, HDC dc, const RECT& box) {
  SkinPointer skin;
  if (!ActiveWindowSkin(window, &skin)) return false;
  SKINPrepareLayers(&box, skin.Get(), dc);
  return SKINPaint(skin.Get(), dc, &box, box.left, box.top, box.right - box.left, box.bottom - box.top) != 0;
}

// What lies behind a child: its own skin, the parent's skin, or the face
// colour.
void PaintBackground(HWND window, HDC dc, const RECT& box) {
  if (PaintOwnSkin(window, dc, box)) return;
  RECT area = box;
  if (SKINPaintParentBackground(&area, dc, window, GetParent(window), nullptr)) return;
  FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
}

COLORREF ItemColor(const SkinPointer& skin, LONG state, int which, COLORREF fallback) {
  COLORREF color = MenuSkinColor(skin, 1, state, which, CLR_INVALID);
  if (color == CLR_INVALID && state == kStateSelected) color = MenuSkinColor(skin, 1, kStateHot, which, CLR_INVALID);
  return color == CLR_INVALID ? fallback : color;
}

void FrameSolid(HDC dc, const RECT& box, COLORREF color) {
  ScopedGdiObject brush(CreateSolidBrush(color));
  FrameRect(dc, &box, static_cast<HBRUSH>(brush.get()));
}

// One item (a tab or a header column): fill, frame and centred text.
void PaintItem(HDC dc, const SkinPointer& skin, const RECT& box, const char* text, LONG state, bool enabled,
               HFONT font) {
  const bool skinned = skin.IsSet() && !SkinIsInactive(skin.Get());
  const COLORREF faceFallback = GetSysColor(state == kStateSelected ? COLOR_WINDOW : COLOR_BTNFACE);
  const COLORREF back = ItemColor(skin, state, kMenuColorBack, skinned && state == kStateNormal ? CLR_INVALID
                                                                                               : faceFallback);
  if (back != CLR_INVALID) FillSolidRect(dc, box, back);
  if (skinned) {
    FrameSolid(dc, box, MenuSkinColor(skin, 0, 0, kMenuColorLine, GetSysColor(COLOR_3DSHADOW)));
  } else {
    RECT edge = box;
    DrawEdge(dc, &edge, state == kStateSelected ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  }
  COLORREF fore = ItemColor(skin, state, kMenuColorFore, GetSysColor(COLOR_BTNTEXT));
  if (!enabled) fore = MenuSkinColor(skin, 0, 0, kMenuColorDisabled, GetSysColor(COLOR_GRAYTEXT));
  ScopedGdiObject ownFont;
  if (!font) {
    ownFont.reset(CreateFontA(-GetDefaultSystemFontSize(), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH, SKINGetDefaultFontFace()));
    font = static_cast<HFONT>(ownFont.get());
  }
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, fore);
  RECT label = box;
  InflateRect(&label, -4, 0);
  DrawTextA(dc, text, -1, &label, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (previous) SelectObject(dc, previous);
}

LONG ControlItemUnderCursor(HWND window, bool tab) {
  POINT cursor = {};
  GetCursorPos(&cursor);
  if (WindowFromPoint(cursor) != window) return -1;
  ScreenToClient(window, &cursor);
  if (tab) {
    TCHITTESTINFO hit = {};
    hit.pt = cursor;
    return static_cast<LONG>(SendMessageA(window, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  }
  HDHITTESTINFO hit = {};
  hit.pt = cursor;
  const LONG index = static_cast<LONG>(SendMessageA(window, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  return (hit.flags & HHT_ONHEADER) ? index : -1;
}

// The tabs of a tab control, or the columns of a header, into dc.
void PaintItems(HWND window, HDC dc, WNDPROC saved, bool tab) {
  SkinPointer skin;
  VYNGetWindowParam(window, &skin);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  const bool enabled = IsWindowEnabled(window) != FALSE;
  const LONG hot = ControlItemUnderCursor(window, tab);
  // A header column under the pointer shows pressed while the button is down.
  const bool pressed = !tab && hot >= 0 && PrimaryButtonHeld();
  const LONG count = static_cast<LONG>(CallWindowProcA(saved, window, tab ? TCM_GETITEMCOUNT : HDM_GETITEMCOUNT, 0, 0));
  const LONG selected = tab ? static_cast<LONG>(CallWindowProcA(saved, window, TCM_GETCURSEL, 0, 0)) : -1;
  for (LONG i = 0; i < count; ++i) {
    RECT box = {};
    char text[260] = {};
    if (tab) {
      CallWindowProcA(saved, window, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&box));
      TCITEMA item = {};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof(text) - 1;
      CallWindowProcA(saved, window, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    } else {
      CallWindowProcA(saved, window, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&box));
      HDITEMA item = {};
      item.mask = HDI_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof(text) - 1;
      CallWindowProcA(saved, window, HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    text[sizeof(text) - 1] = 0;
    const LONG state = ChildItemState(i, selected, hot, enabled, pressed);
    PaintItem(dc, skin, box, text, state, enabled, font);
  }
}

// Owner painting of tab controls and headers through a memory context.
void PaintItemControl(HWND window, HDC target, WNDPROC saved, bool tab) {
  RECT client = {};
  GetClientRect(window, &client);
  const LONG width = client.right > 0 ? client.right : 1;
  const LONG height = client.bottom > 0 ? client.bottom : 1;
  ScopedMemoryDC memory(CreateCompatibleDC(target));
  ScopedGdiObject bitmap(CreateCompatibleBitmap(target, width, height));
  if (!memory.get() || !bitmap.get()) return;
  ScopedSelectObject selected(memory.get(), bitmap.get());
  PaintBackground(window, memory.get(), client);
  PaintItems(window, memory.get(), saved, tab);
  if (!tab) HeaderDrawSortMark(window, memory.get());
  BitBlt(target, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
}

// The frame of an edit from its skin: the skin's line colour around the
// client area (the edit has painted its text already).
void PaintEditFrame(HWND window) {
  SkinPointer skin;
  if (!ActiveWindowSkin(window, &skin)) return;
  RECT client = {};
  GetClientRect(window, &client);
  ScopedWindowDC dc(window);
  if (!dc.get()) return;
  FrameSolid(dc.get(), client, MenuSkinColor(skin, 0, 0, kMenuColorLine, GetSysColor(COLOR_3DSHADOW)));
}

// The next caret item of a tree view for a key, skipping the hidden root
// and filler items; null when the key is not a move or there is none.
HTREEITEM NextCaretItem(HWND tree, WNDPROC saved, WPARAM key) {
  auto next = [&](HTREEITEM from, UINT relation) {
    return reinterpret_cast<HTREEITEM>(
        CallWindowProcA(saved, tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)));
  };
  HTREEITEM root = static_cast<HTREEITEM>(GetPropA(tree, kPropItemRoot));
  HTREEITEM dummy = static_cast<HTREEITEM>(GetPropA(tree, kPropItemDummy));
  auto hidden = [&](HTREEITEM item) { return item && (item == root || item == dummy); };
  HTREEITEM caret = next(nullptr, TVGN_CARET);
  UINT relation = 0;
  HTREEITEM item = nullptr;
  LONG steps = 1;
  switch (key) {
    case VK_UP: relation = TVGN_PREVIOUSVISIBLE; item = caret; break;
    case VK_DOWN: relation = TVGN_NEXTVISIBLE; item = caret; break;
    case VK_PRIOR:
    case VK_NEXT:
      relation = key == VK_PRIOR ? TVGN_PREVIOUSVISIBLE : TVGN_NEXTVISIBLE;
      item = caret;
      steps = static_cast<LONG>(CallWindowProcA(saved, tree, TVM_GETVISIBLECOUNT, 0, 0));
      if (steps < 1) steps = 1;
      break;
    case VK_HOME:
      item = next(nullptr, TVGN_ROOT);
      if (!hidden(item)) return item;
      relation = TVGN_NEXTVISIBLE;
      break;
    case VK_END: {
      for (HTREEITEM walk = next(nullptr, TVGN_ROOT); walk; walk = next(walk, TVGN_NEXTVISIBLE)) item = walk;
      if (!hidden(item)) return item;
      relation = TVGN_PREVIOUSVISIBLE;
      break;
    }
    default:
      return nullptr;
  }
  if (!item) return nullptr;
  HTREEITEM last = nullptr;
  for (LONG moved = 0; moved < steps;) {
    item = next(item, relation);
    if (!item) break;
    if (hidden(item)) continue;
    last = item;
    ++moved;
  }
  return last;
}

// The keys a tree view gets from the container: plus and right expand the
// caret item, minus and left collapse it, the moves skip the hidden items.
bool TreeKey(HWND tree, WNDPROC saved, WPARAM key) {
  HTREEITEM caret = reinterpret_cast<HTREEITEM>(CallWindowProcA(saved, tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  switch (key) {
    case VK_ADD:
    case VK_RIGHT:
    case VK_SUBTRACT:
    case VK_LEFT:
      if (caret) {
        const bool expand = key == VK_ADD || key == VK_RIGHT;
        CallWindowProcA(saved, tree, TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(caret));
      }
      return true;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: {
      HTREEITEM target = NextCaretItem(tree, saved, key);
      if (target) {
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(target));
        SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(target));
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool VYNEraseHostWithoutPage(HWND window, HDC dc) {
  if (!dc || GetPropA(window, kPropPaintDisabled)) return false;
  if (auto* frozen = static_cast<HBITMAP>(GetPropA(window, kPropPaintingFrozen))) {
    // A frozen page host shows the picture taken as it froze.
    ScopedMemoryDC source(CreateCompatibleDC(dc));
    BITMAP info = {};
    if (source && GetObjectA(frozen, sizeof(info), &info)) {
      ScopedSelectObject selected(source.get(), frozen);
      BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, source.get(), 0, 0, SRCCOPY);
    }
    return true;
  }
  if (!GetPropA(window, kPropNavigationError)) return false;
  // A page host whose navigation failed shows a plain fill instead of the
  // browser's error page.
  RECT client = {};
  GetClientRect(window, &client);
  ScopedGdiObject fill(CreateSolidBrush(kNavigationErrorFill));
  FillRect(dc, &client, static_cast<HBRUSH>(fill.get()));
  return true;
}

void DropFrozenPicture(HWND window) {
  HGDIOBJ frozen = RemovePropA(window, kPropPaintingFrozen);
  if (frozen) DeleteOwnedGdiObject(frozen);
}

LONG ChildItemState(LONG index, LONG selected, LONG hot, bool enabled, bool pressed) {
  if (index == selected) return kStateSelected;
  if (index != hot || !enabled) return kStateNormal;
  return pressed ? kStateSelected : kStateHot;
}

bool ChildPaintMessage(HWND window, const char* className, WNDPROC saved, UINT message, WPARAM wparam,
                       LPARAM lparam, LRESULT* result) {
  const bool tab = IsTab(className);
  const bool header = IsHeader(className);
  const bool tree = IsTree(className);
  const bool list = IsList(className);
  const bool edit = IsEdit(className);
  if (message == WM_ERASEBKGND && VYNEraseHostWithoutPage(window, reinterpret_cast<HDC>(wparam))) {
    *result = 1;
    return true;
  }
  if (!tab && !header && !tree && !list && !edit) return false;
  if (GetPropA(window, kPropPaintingDefault)) return false;
  switch (message) {
    case WM_NCPAINT:
      if (GetPropA(window, kPropPaintDisabled)) {
        *result = 1;
        return true;
      }
      return false;
    case WM_ERASEBKGND: {
      if (GetPropA(window, kPropPaintDisabled) || GetPropA(window, kPropPaintingNo) ||
          GetPropA(window, kPropNoPaintBackground)) {
        *result = 1;
        return true;
      }
      if (edit) return false;  // the edit fills its own background
      RECT client = {};
      GetClientRect(window, &client);
      HDC dc = reinterpret_cast<HDC>(wparam);
      if (tab || header) {
        *result = 1;  // painted whole at WM_PAINT
        return true;
      }
      // Tree and list views: their own skin, or the parent's behind a
      // transparent one; otherwise the control erases itself.
      SkinPointer skin;
      if (ActiveWindowSkin(window, &skin)) {
        PaintOwnSkin(window, dc, client);
      } else if (GetPropA(window, kPropTransparent) && tree) {
        if (!SKINPaintParentBackground(&client, dc, window, GetParent(window), nullptr)) return false;
      } else {
        return false;
      }
      *result = 1;
      return true;
    }
    case WM_PAINT:
    case WM_PRINTCLIENT:
      if (GetPropA(window, kPropPaintDisabled) || GetPropA(window, kPropPaintingDisabled) ||
          GetPropA(window, kPropPaintingNo)) {
        if (message == WM_PAINT) {
          PAINTSTRUCT paint = {};
          BeginPaint(window, &paint);
          EndPaint(window, &paint);
        }
        *result = 0;
        return true;
      }
      if (tab || header) {
        if (message == WM_PRINTCLIENT) {
          PaintItemControl(window, reinterpret_cast<HDC>(wparam), saved, tab);
        } else {
          PAINTSTRUCT paint = {};
          HDC dc = BeginPaint(window, &paint);
          PaintItemControl(window, dc, saved, tab);
          EndPaint(window, &paint);
        }
        *result = 0;
        return true;
      }
      if (edit && message == WM_PAINT) {
        *result = CallWindowProcA(saved, window, message, wparam, lparam);
        PaintEditFrame(window);
        return true;
      }
      return false;
    case WM_MOUSEMOVE:
      // Tabs and columns under the pointer are drawn hot.
      if (tab || header) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        InvalidateRect(window, nullptr, FALSE);
      }
      return false;
    case WM_MOUSELEAVE:
      if (tab || header) InvalidateRect(window, nullptr, FALSE);
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      // A pressed column is drawn pressed, and raised again on release.
      if (header) InvalidateRect(window, nullptr, FALSE);
      return false;
    default:
      return false;
  }
}

bool ChildKeyMessage(HWND window, const char* className, WNDPROC saved, UINT message, WPARAM wparam, LPARAM lparam,
                     LRESULT* result) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (IsTree(className)) {
        if (message == WM_KEYDOWN && VYNIsUserInputEnabled(window)) {
          SendMessageA(window, WM_SETREDRAW, FALSE, 0);
          const bool handled = TreeKey(window, saved, wparam);
          SendMessageA(window, WM_SETREDRAW, TRUE, 0);
          if (handled) {
            InvalidateRect(window, nullptr, FALSE);
            *result = 0;
            return true;
          }
        }
        SendMessageA(window, WM_SETREDRAW, FALSE, 0);
        *result = VYNControlKeyHandler(window, saved, message, wparam, lparam, 1);
        SendMessageA(window, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(window, nullptr, FALSE);
        return true;
      }
      [[fallthrough]];
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_PASTE:
      *result = VYNControlKeyHandler(window, saved, message, wparam, lparam, 1);
      return true;
    default:
      return false;
  }
}
