// Painting of tree-view behaviour rows (see tree_draw.h).
#include "ui/tree_draw.h"

#include <string>

#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
#include "runtime/system_helpers.h"
#include "ui/behavior.h"
#include "ui/behavior_window.h"
#include "ui/item_image.h"
#include "ui/skin.h"
#include "ui/skin_draw.h"
#include "ui/skin_paint.h"
#include "ui/textout.h"
#include "ui/tree_items.h"

namespace {

// Fill slots of an item (its copy of the tree's fills).
enum ItemFill { kFillItem = 0, kFillItemSelected, kFillHeader, kFillHeaderSelected, kFillParent,
                // DrawRow picks a row's fill by these indexes, and TreeViewCopyItemFills fills
                // them from eight consecutive entries of the tree's record starting at kTreeItem.
                // The order here must therefore stay the order there. Each selected fill directly
                // follows its plain one, as 2 and 3 for a header.
                kFillParentSelected, kFillChild, kFillChildSelected };
constexpr LONG kRowInset = 20;  // parent and child fills leave the button column

// The colour record hangs on the window under this name, so setting, reading and removing must all
// use the same string.
constexpr char kPropColors[] = "TREEVIEW::COLORS";

TreeColorRecord* ColorsOf(HWND tree) { return static_cast<TreeColorRecord*>(GetPropA(tree, kPropColors)); }

}  // namespace

// The window property owns the record until TreeViewDetachColors. A second call reads into the
// same record, so pointers handed out by TreeViewColors stay valid over a new read.
bool TreeViewAttachColors(HWND tree, IDispatch* element, const std::wstring& classPart) {
  if (!tree || !element) return false;
  TreeColorRecord* record = ColorsOf(tree);
  if (!record) {
    record = new TreeColorRecord();
    // The property is set before the read, so the record stays attached, and is freed by the
    // detach, even when the read gives false.
    SetPropA(tree, kPropColors, record);
  }
  return TreeViewReadColors(record, element, classPart, tree);
}

// The pointer is borrowed from the window property and must not be used after
// TreeViewDetachColors.
const TreeColorRecord* TreeViewColors(HWND tree) { return tree ? ColorsOf(tree) : nullptr; }

void TreeViewDetachColors(HWND tree) {
  if (!tree) return;
  // RemovePropA hands back the pointer as it removes the property, so a second call gets null and
  // deletes nothing.
  delete static_cast<TreeColorRecord*>(RemovePropA(tree, kPropColors));
}

void TreeViewCopyItemFills(HWND tree, VYNTVITEM* record) {
  const TreeColorRecord* colors = TreeViewColors(tree);
  if (!colors || !record) return;
  for (int i = 0; i < 8; ++i) {
    // With i = 3 the entry kTreeItem + 3 becomes the item's kFillHeaderSelected.
    record->fills[i] = colors->fills[kTreeItem + i];
    // Only the item's copy loses the dual setting; the tree's record keeps its own.
    record->fills[i].dual = 0;
  }
}

void TreeViewRefreshItemFills(HWND tree) {
  if (!tree || !TreeViewColors(tree)) return;
  // Depth first without recursion: down to the first child, else on to the
  // next sibling of the item or of its nearest ancestor that has one.
  HTREEITEM item = TreeView_GetRoot(tree);
  // With A holding A1, and B next to A, the order is A, A1, B: A1 has neither child nor sibling,
  // so the inner loop climbs to A and takes its sibling. When the climb runs past the top level
  // both item and next are null, which ends the walk.
  while (item) {
    TreeViewCopyItemFills(tree, TreeViewGetItemRecord(item, tree));
    HTREEITEM next = TreeView_GetChild(tree, item);
    while (!next && item) {
      next = TreeView_GetNextSibling(tree, item);
      if (!next) item = TreeView_GetParent(tree, item);
    }
    item = next;
  }
}

bool TreeViewButtonStrip(HWND tree, BehaviorImageStrip* out) {
  if (!out) return false;
  *out = BehaviorImageStrip();
  CVYNBehavior* behavior = tree ? BehaviorOfWindow(tree) : nullptr;
  VYNBASESKIN* skin = behavior ? behavior->skin() : nullptr;
  if (!skin) return false;
  // The guard is held until return because part refers into the skin and its fields are read down
  // to the last line.
  ObjectLockGuard guard(&skin->lock);
  const SkinPart& part = skin->imageList;
  const GdiObjectRecord* image = part.image.Get();
  if (!image || !image->handle || image->width <= 0 || image->height <= 0) return false;
  // Two cells side by side unless the class gives a narrower cell.
  out->image = part.image;
  // For an image 32 wide, a class width of 12 gives cells of 12, while 0 or 32 and more give 16.
  // An image one pixel wide halves to 0, which the return value reports as no strip.
  out->width = part.width > 0 && part.width < image->width ? part.width : image->width / 2;
  out->height = part.height > 0 && part.height < image->height ? part.height : image->height;
  return out->width > 0;
}

namespace {

// The value 0 means not set. Opaque black still counts as a colour, since it is 0xFF000000 with
// the alpha byte filled. A gradient counts even when just its second colour is given.
bool HasColour(const FillStyle& fill) { return fill.color != 0 || (fill.gradient && fill.color2 != 0); }

// A fill description over the rectangle: its gradient, else its colour; an
// empty description paints nothing.
void PaintFill(HDC dc, const RECT& rect, const FillStyle& fill) {
  if (rect.right <= rect.left || rect.bottom <= rect.top || !HasColour(fill)) return;
  // A gradient without a second colour is painted as its plain first colour.
  if (fill.gradient && fill.color2) {
    SKINFillGradientRect(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, fill, false);
  } else {
    SKINFillRect(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, fill.color, nullptr);
  }
}

// A selected row whose page gave no selected fill still shows the selection.
FillStyle SelectedOrHighlight(const FillStyle& fill) {
  if (HasColour(fill)) return fill;
  FillStyle highlight;
  COLORREF system = GetSysColor(COLOR_HIGHLIGHT);
  highlight.solid = 1;
  // A COLORREF keeps red in the low byte, a fill keeps it in bits 16 to 23 under an alpha byte. A
  // system colour of 0x00D77800 (red 0, green 0x78, blue 0xD7) becomes 0xFF0078D7.
  highlight.color = 0xFF000000 | (GetRValue(system) << 16) | (GetGValue(system) << 8) | GetBValue(system);
  return highlight;
}

// Tries three sources in turn and stops at the first that paints: the tree's own back fill, the
// parent's background, the control's colour. The rectangle row is in tree client coordinates,
// while local is the same area in the coordinates of dc, which is usually an off-screen bitmap.
void FillRowBackground(HWND tree, HDC dc, const RECT& row, const RECT& local, const TreeColorRecord* colors) {
  if (colors && HasColour(colors->fills[kTreeBack])) {
    PaintFill(dc, local, colors->fills[kTreeBack]);
    return;
  }
  POINT offset = {row.left, row.top};
  if (SKINPaintParentBackground(&local, dc, tree, tree, &offset)) return;
  COLORREF back = TreeView_GetBkColor(tree);
  // The control answers -1 when no background colour was set, meaning the system's window colour.
  if (back == static_cast<COLORREF>(-1)) back = GetSysColor(COLOR_WINDOW);
  ScopedGdiObject brush(CreateSolidBrush(back));
  FillRect(dc, &local, static_cast<HBRUSH>(brush.get()));
}

// The expand button: a small box with a minus when the item is expanded,
// a plus when collapsed.
void PaintButton(HDC dc, const RECT& cell, bool expanded, COLORREF colour) {
  const LONG size = 9;
  // A cell 20 wide puts the 9 pixel box at (20 - 9) / 2 = 5, so it covers 5 to 13 of the cell.
  LONG x = cell.left + (cell.right - cell.left - size) / 2;
  LONG y = cell.top + (cell.bottom - cell.top - size) / 2;
  ScopedGdiObject pen(CreatePen(PS_SOLID, 1, colour));
  ScopedSelectObject selected(dc, pen.get());
  // Rectangle also fills its inside with the current brush; the hollow one keeps the row's fill
  // visible in the box.
  ScopedSelectObject hollow(dc, GetStockObject(HOLLOW_BRUSH));
  Rectangle(dc, x, y, x + size, y + size);
  // LineTo leaves out its end point, so the bar covers x + 2 to x + 6, five pixels around the
  // middle at x + 4.
  MoveToEx(dc, x + 2, y + size / 2, nullptr);
  LineTo(dc, x + size - 2, y + size / 2);
  if (!expanded) {
    MoveToEx(dc, x + size / 2, y + 2, nullptr);
    LineTo(dc, x + size / 2, y + size - 2);
  }
}

// Composes the whole row in a bitmap and copies it to the screen in one step, so no half-painted
// row shows. The answer is CDRF_SKIPDEFAULT also for rows that are not drawn here, which keeps the
// control from painting its own version; just a failed bitmap or memory DC hands the row back to
// the control.
LRESULT DrawRow(HWND tree, NMTVCUSTOMDRAW* draw) {
  auto item = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
  VYNTVITEM* record = TreeViewGetItemRecord(item, tree);
  if (!record) return CDRF_SKIPDEFAULT;
  RECT client = {}, row = {};
  GetClientRect(tree, &client);
  if (!TreeView_GetItemRect(tree, item, &row, FALSE) || row.top >= client.bottom) return CDRF_SKIPDEFAULT;
  if (record->asImage) return CDRF_SKIPDEFAULT;
  const UINT state = TreeView_GetItemState(tree, item, TVIS_SELECTED | TVIS_EXPANDED);
  const bool selected = (state & TVIS_SELECTED) != 0;
  const bool expanded = (state & TVIS_EXPANDED) != 0;
  const bool scrollBar = (GetWindowLongPtrA(tree, GWL_STYLE) & WS_VSCROLL) != 0;
  const LONG width = row.right - row.left, height = row.bottom - row.top;
  if (width <= 0 || height <= 0) return CDRF_SKIPDEFAULT;
  HDC screen = draw->nmcd.hdc;
  ScopedMemoryDC memory(CreateCompatibleDC(screen));
  ScopedGdiObject bitmap(CreateCompatibleBitmap(screen, width, height));
  if (!memory || !bitmap) return CDRF_DODEFAULT;
  // Declared after the DC and the bitmap, so it is destroyed before them. GDI does not delete a
  // bitmap that is still selected into a DC.
  ScopedSelectObject canvas(memory.get(), bitmap.get());
  HDC dc = memory.get();
  const TreeColorRecord* colors = TreeViewColors(tree);
  // From here on coordinates count from the row's own corner, not from the tree's; row is needed
  // again for the final copy.
  RECT r = {0, 0, width, height};
  FillRowBackground(tree, dc, row, r, colors);
  // The hidden root and the spacer get the background alone.
  if (!record->root && !record->spacer) {
    if (scrollBar) r.right -= 2;
    // A header leaves two pixels of background under it, and the areas computed next are already
    // cut to that.
    if (record->header) r.bottom -= 2;
    RECT button = {}, image = {}, text = {};
    TreeViewItemAreas(&button, TreeViewItemDepth(tree, item, record), &image, &r, record, &text);
    const FillStyle* fills = record->fills;
    if (record->header) {
      if (selected || record->copied) {
        PaintFill(dc, RECT{r.left, r.bottom - 2, r.right, r.bottom}, fills[kFillHeaderSelected]);
        PaintFill(dc, r, SelectedOrHighlight(fills[kFillHeaderSelected]));
      } else {
        // A plain header 200 wide and 24 high, without scroll bar, gets a line over the full width
        // at 20 to 22 and a block over the left half, 0 to 100, above it.
        PaintFill(dc, RECT{r.left, r.bottom - 2, r.right, r.bottom}, fills[kFillHeader]);
        PaintFill(dc, RECT{r.left, r.top, r.left + (r.right - r.left) / 2, r.bottom - 2}, fills[kFillHeader]);
      }
    } else if (record->parent) {
      RECT area = {r.left + kRowInset, r.top, r.right, r.bottom};
      if (selected || record->copied) {
        PaintFill(dc, area, SelectedOrHighlight(fills[kFillParentSelected]));
      } else if (expanded) {
        // An open parent that is not selected follows its first child alone: it takes the selected
        // fill when that child is selected. A closed one keeps the bare background.
        HTREEITEM first = TreeView_GetChild(tree, item);
        if (first && TreeViewGetItemRecord(first, tree)) {
          bool childSelected = (TreeView_GetItemState(tree, first, TVIS_SELECTED) & TVIS_SELECTED) != 0;
          PaintFill(dc, area, childSelected ? fills[kFillParentSelected] : fills[kFillParent]);
        }
      }
    } else if (record->child) {
      HTREEITEM parent = TreeView_GetParent(tree, item);
      bool parentSelected = parent && (TreeView_GetItemState(tree, parent, TVIS_SELECTED) & TVIS_SELECTED);
      RECT area = {r.left + kRowInset, r.top, r.right, r.bottom - 2};
      // A child row shows as selected together with its parent, so the opened group reads as one
      // block.
      PaintFill(dc, area, selected || parentSelected ? SelectedOrHighlight(fills[kFillChildSelected])
                                                     : fills[kFillChild]);
      // The text area was computed before the child's fill was shortened by two pixels; the same
      // cut keeps the text centred in the fill.
      text.bottom -= 2;
    } else {
      PaintFill(dc, r, selected || record->copied ? SelectedOrHighlight(fills[kFillItemSelected]) : fills[kFillItem]);
    }
    const DWORD fore = colors ? colors->fills[kTreeFore].color : 0;
    // Turns the fill's red-high order into the red-low order GDI pens take.
    const COLORREF line = RGB((fore >> 16) & 0xFF, (fore >> 8) & 0xFF, fore & 0xFF);
    // TreeViewHasChildren follows the record's children setting first, so a row marked as having
    // children shows a button before any are inserted.
    if (button.right > button.left && record->showButton && TreeViewHasChildren(nullptr, item, tree)) {
      // The class's image list: collapsed then expanded; else a drawn box.
      BehaviorImageStrip buttons;
      if (!TreeViewButtonStrip(tree, &buttons) || !DrawStripCellCentred(dc, buttons, expanded ? 1 : 0, button)) {
        PaintButton(dc, button, expanded, line);
      }
    }
    // A row with its image disabled has an area of zero width here and draws none.
    if (image.right > image.left) DrawItemImageCentred(dc, record->image, image);
    // With a scroll bar the text ends four pixels before the row's edge: two from r above and two
    // more here.
    if (scrollBar) text.right -= 2;
    if (text.right > text.left && text.bottom > text.top && record->text.Text()[0]) {
      TextOutPaint paint;
      paint.dc = dc;
      // The address of label is passed so that the layout can be kept with the item; the mouse
      // handling in TextOutManagerSubclassProc tests points against that layout.
      VYNTextOutDraw(&record->label, &paint, record->text.Text(), &text, SKINGetDefaultFontFace(),
                     GetDefaultSystemFontSize(), fore, kTextOutVCenter);
    }
  }
  BitBlt(screen, row.left, row.top, width, height, dc, 0, 0, SRCCOPY);
  return CDRF_SKIPDEFAULT;
}

// The tree's label, centred in the room below its last row, in the tree's
// fore colour (the system's grey text colour without one) over the tree's
// background.
void DrawLabel(HWND tree, HDC screen) {
  CVYNBehavior* behavior = BehaviorOfWindow(tree);
  if (!behavior || behavior->label().empty() || !screen) return;
  RECT free = {};
  if (!TreeViewLabelArea(tree, &free)) return;
  const LONG width = free.right - free.left, height = free.bottom - free.top;
  ScopedMemoryDC memory(CreateCompatibleDC(screen));
  ScopedGdiObject bitmap(CreateCompatibleBitmap(screen, width, height));
  if (!memory || !bitmap) return;
  ScopedSelectObject canvas(memory.get(), bitmap.get());
  const TreeColorRecord* colors = TreeViewColors(tree);
  RECT local = {0, 0, width, height};
  // The background is fetched for the place where the label will land, so the copied bitmap joins
  // the surface around it.
  FillRowBackground(tree, memory.get(), free, local, colors);
  DWORD colour = colors ? colors->fills[kTreeFore].color : 0;
  if (!colour) {
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    colour = 0xFF000000 | (GetRValue(grey) << 16) | (GetGValue(grey) << 8) | GetBValue(grey);
  }
  SkinPaintEffect effect;
  SKINDrawPlainText(behavior->label().c_str(), &local, SKINGetDefaultFontFace(), GetDefaultSystemFontSize(),
                    FW_NORMAL, colour, 0x20000 | 0x100010, effect, memory.get());
  BitBlt(screen, free.left, free.top, width, height, memory.get(), 0, 0, SRCCOPY);
}

}  // namespace

void TreeViewFillBackground(HWND tree, HDC dc, const RECT& area, const RECT& local) {
  if (!tree || !dc) return;
  FillRowBackground(tree, dc, area, local, TreeViewColors(tree));
}

bool TreeViewLabelArea(HWND tree, RECT* area) {
  if (!tree || !area) return false;
  RECT client = {};
  GetClientRect(tree, &client);
  LONG top = client.top;
  // Each item in the visible chain counts as a row, the hidden root and the spacer too. With a
  // client height of 200 and a last row ending at 60 the free area is 60 to 200; a last row ending
  // at 210 leaves none and gives false.
  for (HTREEITEM item = TreeView_GetFirstVisible(tree); item; item = TreeView_GetNextVisible(tree, item)) {
    RECT row = {};
    if (!TreeView_GetItemRect(tree, item, &row, FALSE)) break;
    if (row.top >= client.bottom) break;
    top = row.bottom;
  }
  *area = {client.left, top, client.right, client.bottom};
  return area->right > area->left && area->bottom > area->top;
}

LRESULT TreeViewCustomDraw(HWND tree, NMTVCUSTOMDRAW* draw) {
  if (!tree || !draw) return CDRF_DODEFAULT;
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      // The control sends the item and post-paint stages just when this answer asks for them;
      // without these flags neither DrawRow nor DrawLabel would run.
      return GetPropA(tree, kPropPaintDisabled) ? CDRF_SKIPDEFAULT : CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPREPAINT:
      return DrawRow(tree, draw);
    case CDDS_POSTPAINT:
      DrawLabel(tree, draw->nmcd.hdc);
      return CDRF_DODEFAULT;
    default:
      return CDRF_SKIPDEFAULT;
  }
}
