// Drawing of popup menu items: background, hot state, check mark, label,
// colour swatch, two-line titles, sub-menu arrow and separators. Each item
// is drawn into a bitmap of its own and copied in one step.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/heap.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "ui/container_window.h"
#include "ui/menu_look.h"
#include "ui/menu_window.h"
#include "ui/skin_draw.h"
#include "ui/skin_image.h"
#include "ui/skin_paint.h"
#include "ui/textout.h"
#include "ui/window_operations.h"
#include "ui/window_skin_link.h"

namespace {

// Colour text "#RRGGBB" (or "RRGGBB") as COLORREF; false when it is none.
bool ParseSwatch(const char* text, COLORREF* out) {
  if (!text) return false;
  while (*text == ' ') ++text;
  if (*text == '#') ++text;
  char* end = nullptr;
  unsigned long value = strtoul(text, &end, 16);
  if (end != text + 6) return false;
  *out = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  return true;
}

void Line(HDC dc, LONG x1, LONG y, LONG x2, COLORREF color) {
  RECT box = {x1, y, x2, y + 1};
  FillSolidRect(dc, box, color);
}

// A check mark in a square cell.
void DrawCheck(HDC dc, const RECT& cell, COLORREF color) {
  ScopedGdiObject pen(CreatePen(PS_SOLID, 2, color));
  ScopedSelectObject selected(dc, pen.get());
  const LONG x = cell.left + 3, y = cell.top + (cell.bottom - cell.top) / 2;
  MoveToEx(dc, x, y, nullptr);
  LineTo(dc, x + 3, y + 3);
  LineTo(dc, x + 9, y - 4);
}

// A small triangle pointing right.
void DrawArrow(HDC dc, const RECT& cell, COLORREF color) {
  ScopedGdiObject brush(CreateSolidBrush(color));
  ScopedGdiObject pen(CreatePen(PS_SOLID, 1, color));
  ScopedSelectObject selectedBrush(dc, brush.get());
  ScopedSelectObject selectedPen(dc, pen.get());
  const LONG cy = cell.top + (cell.bottom - cell.top) / 2;
  POINT points[3] = {{cell.left + 6, cy - 4}, {cell.left + 10, cy}, {cell.left + 6, cy + 4}};
  Polygon(dc, points, 3);
}

// A small triangle pointing up or down (sort marks).
void DrawSortMark(HDC dc, const RECT& cell, COLORREF color, bool up) {
  ScopedGdiObject brush(CreateSolidBrush(color));
  ScopedGdiObject pen(CreatePen(PS_SOLID, 1, color));
  ScopedSelectObject selectedBrush(dc, brush.get());
  ScopedSelectObject selectedPen(dc, pen.get());
  const LONG cx = cell.left + (cell.right - cell.left) / 2, cy = cell.top + (cell.bottom - cell.top) / 2;
  POINT upward[3] = {{cx - 4, cy + 2}, {cx, cy - 2}, {cx + 4, cy + 2}};
  POINT downward[3] = {{cx - 4, cy - 2}, {cx, cy + 2}, {cx + 4, cy - 2}};
  Polygon(dc, up ? upward : downward, 3);
}

// Cells of the menu skin's image strip (16 pixels each) for the marks.
constexpr LONG kCellArrow = 0;
constexpr LONG kCellArrowFar = 2;
constexpr LONG kCellCheck = 4;
constexpr LONG kCellAscending = 7;
constexpr LONG kCellDescending = 8;
constexpr LONG kCellHasData = 9;

// Cell `index` of a row of cells (cellWidth wide, at most cellHeight high)
// in the image, centred in the square and cut to it; false (nothing drawn)
// when the image has no bitmap or is too short for the cell.
bool DrawImageCell(HDC dc, LockedSharedPointer<GdiObjectRecord>* image, LONG cellWidth, LONG cellHeight, LONG index,
                   const RECT& square) {
  if (!image->Get() || !image->Get()->handle || index < 0 || cellWidth <= 0) return false;
  if ((index + 1) * cellWidth > image->Get()->width) return false;
  const LONG width = std::min<LONG>(cellWidth, square.right - square.left);
  const LONG height = std::min<LONG>(std::min<LONG>(cellHeight, image->Get()->height), square.bottom - square.top);
  if (width <= 0 || height <= 0) return false;
  const LONG x = square.left + (square.right - square.left - width) / 2;
  const LONG y = square.top + (square.bottom - square.top - height) / 2;
  RECT cell = {x, y, x + width, y + height};
  return SKINDrawImage(&cell, height, index * cellWidth, 0, width, SkinPaintEffect(), dc, image) != 0;
}

// Cell `index` (16 pixels wide) of the menu skin's image strip, centred in
// the square; false (nothing drawn) when the skin has no image or the strip
// is too short for the cell.
bool DrawMenuStripCell(HDC dc, VYNBASESKIN* skin, LONG index, const RECT& square) {
  if (!skin || index < 0) return false;
  SkinPart& strip = skin->image;
  if (!strip.image.Get() || !strip.image->handle) {
    const char* file = strip.file.Text();
    if (!file || !*file) return false;
    SKINLoadPartImage(&strip, skin, &strip.image, file, 0);
  }
  return DrawImageCell(dc, &strip.image, 16, 16, index, square);
}

// The edit box of an edit-field item: made on its first drawing as a child
// of the list and subclassed as the container's own edits are (it then
// keeps a pixel of the item at its left and top edges and has its item
// drawn again when it takes or loses the focus).
void MakeEditBox(HWND list, VYNMenuItem* item) {
  if (item->editBox && IsWindow(item->editBox)) return;
  item->editBox = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | ES_AUTOHSCROLL,
                                  0, 0, 0, 0, list, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!item->editBox) return;
  SendMessageA(item->editBox, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  SetPropA(item->editBox, kPropMenuEditBox, reinterpret_cast<HANDLE>(1));
  SetPropA(item->editBox, kPropMenuItem, item);
  SubclassChildWindows(item->editBox);
}

// The edit box takes the drawing's width right of the label (the label's
// measured width past the check and icon columns and 6 pixels), less the
// 16 pixels of the data mark once it holds text; 2 pixels below the item's
// top, 4 pixels less high than the item.
void PlaceEditBox(VYNMenuItem* item, const RECT& whole, LONG right, LONG checkColumn, LONG iconColumn) {
  if (!item->editBox || !IsWindow(item->editBox)) return;
  const LONG height = whole.bottom - whole.top;
  const LONG left = whole.left + item->labelWidth + checkColumn + iconColumn + 6;
  const LONG free = GetPropA(item->editBox, kPropMenuEditBoxHasData) ? 16 : 0;
  const LONG width = std::max<LONG>(0, right - left - free);
  SetWindowPos(item->editBox, nullptr, left, whole.top + 2, width, std::max<LONG>(0, height - 4),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
}

// The background of an edit-field item: the skin's highlight layer in its
// "down" state (its frame when the layer has images for that state, else
// the state's back colour). False when the skin gives none.
constexpr LONG kEditBackgroundState = 2;
bool PaintEditBackground(const SkinPointer& skin, HDC dc, RECT* box) {
  VYNBASESKIN* record = skin.Get();
  if (!WindowSkinIsActive(skin) || !record || record->layerCount < 2) return false;
  const SkinLayer& layer = record->layers[1];
  if (layer.type != kSkinLayerNone && layer.type != kSkinLayerVector && layer.stateCount > kEditBackgroundState &&
      SKINPaintItemBackground(record, dc, box, kEditBackgroundState)) {
    return true;
  }
  const COLORREF back = MenuSkinColor(skin, 1, kEditBackgroundState, kMenuColorBack, CLR_INVALID);
  if (back == CLR_INVALID) return false;
  FillSolidRect(dc, *box, back);
  return true;
}

}  // namespace

int MenuPaint(HWND menuWindow, const DRAWITEMSTRUCT* draw) {
  VMENUWINDOW* record = MenuRecordOfWindow(menuWindow);
  if (!record || !draw) return 0;
  // A menu without its window object or without a target container is not
  // drawn.
  WindowPointer object;
  VYNGetWindowObject(menuWindow, &object);
  if (!object.IsSet() || !MenuHasTarget(record)) return 0;
  const LONG index = static_cast<LONG>(draw->itemID);
  if (index < 0 || static_cast<size_t>(index) >= record->items.size()) return 0;
  VYNMenuItem* item = reinterpret_cast<VYNMenuItem*>(draw->itemData);
  if (item != record->items[static_cast<size_t>(index)]) return 0;
  HWND list = draw->hwndItem;
  const RECT& whole = draw->rcItem;
  // The drawing is the item's width, at most the list's.
  RECT listClient = {};
  LONG width = whole.right - whole.left;
  if (list && GetClientRect(list, &listClient)) width = std::min<LONG>(width, listClient.right - listClient.left);
  const LONG height = whole.bottom - whole.top;
  if (width <= 0 || height <= 0) return 0;
  const bool editField = (item->flags & kMenuItemEditField) != 0;

  ScopedMemoryDC dc(CreateCompatibleDC(draw->hDC));
  ScopedGdiObject bitmap(CreateCompatibleBitmap(draw->hDC, width, height));
  if (!dc.get() || !bitmap.get()) return 0;
  ScopedSelectObject selectedBitmap(dc.get(), bitmap.get());
  RECT box = {0, 0, width, height};

  const SkinPointer& skin = record->skin;
  const bool skinned = WindowSkinIsActive(skin);
  // The menu window's background behind the list makes the list look
  // transparent.
  bool painted = false;
  if (skinned) {
    // The item's place inside the list.
    POINT offset = {whole.left, whole.top};
    painted = SKINPaintParentBackground(&box, dc.get(), list, menuWindow, &offset) != 0;
  }
  if (!painted) FillSolidRect(dc.get(), box, GetSysColor(COLOR_MENU));
  if (editField) MakeEditBox(list, item);

  const bool separator = (item->flags & kMenuItemSeparator) != 0;
  const bool title = (item->flags & kMenuItemTitleSeparator) != 0;
  const bool disabled = (item->flags & (kMenuItemDisabled | kMenuItemUnselectable)) != 0 && !title && !separator;
  const LONG checkColumn = (separator || (item->flags & kMenuItemNoMarkArea)) ? 0 : 16;
  const LONG iconColumn = (item->flags & kMenuItemNoIconArea) ? 0 : (item->flags & kMenuItemLargeIcon) ? 32 : 16;
  const bool selected = (draw->itemState & (ODS_SELECTED | ODS_CHECKED)) != 0;
  const bool subOpen = IsMenuRecord(record->openSubMenu) && record->openSubMenu->menuWindow;
  bool hot = false;
  if (!disabled && !separator && !title) hot = subOpen ? index == record->hotIndex : selected;

  // Text colours are the skin's first layer's, normal and hot.
  const COLORREF normalText = MenuSkinColor(skin, 0, 0, kMenuColorFore, GetSysColor(COLOR_MENUTEXT));
  const COLORREF hotText = MenuSkinColor(skin, 0, 1, kMenuColorFore, GetSysColor(COLOR_HIGHLIGHTTEXT));
  const COLORREF hotBack = MenuSkinColor(skin, 1, 1, kMenuColorBack, GetSysColor(COLOR_HIGHLIGHT));
  const COLORREF lineColor = MenuSkinColor(skin, 0, 0, kMenuColorLine, GetSysColor(COLOR_3DSHADOW));
  // An enabled item takes the hot text colour while it is selected, even
  // when an open sub-menu keeps the highlight on another item.
  COLORREF text = selected ? hotText : normalText;
  if (disabled) {
    text = (item->flags & kMenuItemDisabled) ? MenuSkinColor(skin, 0, 0, kMenuColorDisabled, GetSysColor(COLOR_GRAYTEXT))
                                             : normalText;
  }
  // The highlight comes from the skin's second layer when it has one.
  if (hot && !(skinned && SKINPaintItemBackground(skin.Get(), dc.get(), &box, 1))) {
    FillSolidRect(dc.get(), box, hotBack);
  } else if (!hot && !subOpen && editField && !disabled) {
    PaintEditBackground(skin, dc.get(), &box);
  }
  // MenuTextDraw takes 0xAARRGGBB colours.
  const DWORD argb = 0xFF000000 | (GetRValue(text) << 16) | (GetGValue(text) << 8) | GetBValue(text);

  if (separator) {
    LONG left = 0;
    if (StrFindToken(item->label, "rindent", 1)) {
      left = checkColumn + 2 + iconColumn + 2 + ((item->flags & kMenuItemNoMargins) ? 0 : 4);
    }
    Line(dc.get(), left, 5, width, lineColor);
  } else {
    if (item->flags & kMenuItemChecked) {
      RECT cell = {2, (height - 16) / 2, 2 + 16, (height - 16) / 2 + 16};
      if (!(skinned && DrawMenuStripCell(dc.get(), skin.Get(), kCellCheck, cell))) DrawCheck(dc.get(), cell, text);
    }
    if (iconColumn && item->imageIndex >= 0) {
      const LONG x = checkColumn ? checkColumn + 2 : 0;
      RECT square = {x, (height - iconColumn) / 2, x + iconColumn, (height - iconColumn) / 2 + iconColumn};
      // The item's own image first; the skin's strip serves items without one.
      if (item->image.Get()) {
        DrawImageCell(dc.get(), &item->image, item->imageCellWidth, item->imageCellHeight, item->imageIndex, square);
      } else if (skinned) {
        DrawMenuStripCell(dc.get(), skin.Get(), item->imageIndex, square);
      }
    }
    LONG left = title ? 4
                      : (checkColumn ? checkColumn + 2 : 0) + (iconColumn ? iconColumn + 2 : 0) +
                            ((item->flags & kMenuItemNoMargins) ? 0 : 4);
    const bool rightMark = item->OpensSubMenu() || (item->flags & (kMenuItemAscending | kMenuItemDescending));
    RECT label = {left, 0, width - (rightMark ? 16 : 2), height};
    if (editField) {
      // The label keeps its measured width; the edit box takes the rest.
      label.right = std::min<LONG>(label.right, left + item->labelWidth + 6);
    }
    // Labels are text-out markup as the page wrote them.
    // A label wraps, ends in an ellipsis where it does not fit and is
    // centred in the item.
    const DWORD textFlags = kMenuTextMarkup | kMenuTextWrap | kMenuTextEllipsis | kMenuTextMiddle |
                            ((item->flags & kMenuItemBold) ? kMenuTextBold : 0);
    COLORREF swatch;
    if ((item->flags & kMenuItemColor) && ParseSwatch(item->label, &swatch)) {
      RECT fill = {label.left, label.top + 2, label.right - 2, label.bottom - 2};
      FillSolidRect(dc.get(), fill, swatch);
    } else if (item->flags & kMenuItemTitleDescription) {
      // A title with a description: the first line bold from 4 pixels below
      // the top, the rest on the second line of the same rectangle, the
      // two lines centred there; a label of one line is drawn as it is.
      const DWORD bold = (item->flags & kMenuItemBold) ? kMenuTextBold : 0;
      const char* split = item->label ? strchr(item->label, '\n') : nullptr;
      if (split) {
        char* first = StrDuplicate(item->label, 0);
        first[split - item->label] = 0;
        RECT lines = {label.left, label.top + 4, label.right, label.bottom};
        RECT firstBox = lines;
        MenuTextDraw(dc.get(), first, &firstBox, MenuDefaultFontFace(), MenuDefaultFontSize(), argb,
                     kMenuTextMarkup | kMenuTextBold | kMenuTextTop);
        MemFree(first);
        // The line break keeps the rest off the first line.
        RECT secondBox = lines;
        MenuTextDraw(dc.get(), split, &secondBox, MenuDefaultFontFace(), MenuDefaultFontSize(), argb,
                     kMenuTextMarkup | kMenuTextLineBreaks | kMenuTextMiddle | bold);
      } else {
        MenuTextDraw(dc.get(), item->label, &label, MenuDefaultFontFace(), MenuDefaultFontSize(), argb,
                     kMenuTextMarkup | bold);
      }
    } else {
      if (title) Line(dc.get(), label.left, height - 3, width, lineColor);
      // The laid-out label is kept (its links answer the pointer, ui/menu_window.cpp)
      // while the item's state and colour stay.
      if (item->labelLayout && (item->cachedState != draw->itemState || item->labelColor != argb)) {
        TextOutLayout::Delete(item->labelLayout);
        item->labelLayout = nullptr;
      }
      item->labelColor = argb;
      MenuTextDraw(dc.get(), item->label, &label, MenuDefaultFontFace(), MenuDefaultFontSize(), argb, textFlags,
                   &item->labelLayout);
    }
    RECT cell = {width - 16, (height - 16) / 2, width, (height - 16) / 2 + 16};
    if (item->OpensSubMenu()) {
      // Items reaching past the arrow threshold take the strip's far arrow.
      const LONG arrow = whole.right > record->arrowThreshold ? kCellArrowFar : kCellArrow;
      if (!(skinned && DrawMenuStripCell(dc.get(), skin.Get(), arrow, cell))) DrawArrow(dc.get(), cell, text);
    } else if (item->flags & (kMenuItemAscending | kMenuItemDescending)) {
      const bool up = (item->flags & kMenuItemAscending) != 0;
      if (!(skinned && DrawMenuStripCell(dc.get(), skin.Get(), up ? kCellAscending : kCellDescending, cell))) {
        DrawSortMark(dc.get(), cell, text, up);
      }
    }
  }
  if (editField && item->editBox && IsWindow(item->editBox)) {
    // The data mark at the top right once the box holds text.
    if (GetPropA(item->editBox, kPropMenuEditBoxHasData)) {
      RECT mark = {width - 14, 0, width + 2, 16};
      if (!(skinned && DrawMenuStripCell(dc.get(), skin.Get(), kCellHasData, mark))) DrawArrow(dc.get(), mark, text);
    }
    PlaceEditBox(item, whole, whole.left + width, checkColumn, iconColumn);
  }
  item->cachedState = draw->itemState;
  const int saved = SaveDC(draw->hDC);
  if (editField && item->editBox && IsWindow(item->editBox)) {
    // The copy leaves the edit box alone.
    RECT edit = {};
    GetWindowRect(item->editBox, &edit);
    MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&edit), 2);
    ExcludeClipRect(draw->hDC, edit.left, edit.top, edit.right, edit.bottom);
  }
  BitBlt(draw->hDC, whole.left, whole.top, width, height, dc.get(), 0, 0, SRCCOPY);
  if (saved) RestoreDC(draw->hDC, saved);
  return 1;
}
