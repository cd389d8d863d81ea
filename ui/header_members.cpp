// Header behaviour members: columns and the sort mark of a header control.
#include "ui/header_members.h"

#include <commctrl.h>
#include <oleauto.h>


#include "runtime/heap.h"
#include "runtime/script_array.h"
#include "runtime/scoped_handle.h"
#include "runtime/variant_helpers.h"

namespace {

// Failures of a header message answer this nonzero result.
constexpr LONG kHeaderFailed = 2;
constexpr int kColumnTextChars = 128;

// The argument at a script position (0 = first).
const VARIANT* Argument(const DISPPARAMS* args, UINT position) {
  // Automation stores arguments last first: of four, position 0 is rgvarg[3]. The position must be
  // below cArgs, or the unsigned subtraction wraps; HeaderInvokeMember checks the count before it
  // reads any argument.
  return &args->rgvarg[args->cArgs - 1 - position];
}

void SetLongResult(VARIANT* result, LONG value) {
  if (!result) return;
  // Frees whatever the variant held, so the caller must pass an initialised one.
  VariantClear(result);
  result->vt = VT_I4;
  result->lVal = value;
}

LONG SetItem(HWND header, int index, const HDITEMA& item) {
  // Turns the message's nonzero success into the page's convention, where 0 is success.
  return SendMessageA(header, HDM_SETITEMA, index, reinterpret_cast<LPARAM>(&item)) ? 0
                                                                                     : kHeaderFailed;
}

UINT ArgumentCount(LONG member) {
  switch (member) {
    case kHeaderInitialize: case kHeaderSetMode: case kHeaderGetColumn:
      return 1;
    case kHeaderAddColumn:
      return 4;
    // Covers the sort, width, text and param setters; a new member with another count needs its
    // own case.
    default:
      return 2;
  }
}

}  // namespace

HRESULT HeaderInvokeMember(HWND header, LONG member, WORD callKind, const DISPPARAMS* args,
                           VARIANT* result) {
  // The range test relies on the member numbers being consecutive. The call kind is a set of
  // flags, so a method call combined with a property read also passes.
  if (member < kHeaderInitialize || member > kHeaderSetColumnParam ||
      !(callKind & DISPATCH_METHOD)) {
    return DISP_E_MEMBERNOTFOUND;
  }
  // Null args count as no arguments, and since each member wants at least one, args is not null
  // past the next check.
  UINT count = args ? args->cArgs : 0;
  if (count != ArgumentCount(member)) return DISP_E_BADPARAMCOUNT;

  HDITEMA item = {};
  switch (member) {
    case kHeaderInitialize:
    case kHeaderSetMode:
      SetLongResult(result, 0);
      return S_OK;
    case kHeaderAddColumn: {
      char* text = VariantToAnsiString(Argument(args, 1));
      item.mask = HDI_FORMAT | HDI_WIDTH | HDI_TEXT | HDI_LPARAM;
      // Owner draw makes the control send its parent WM_DRAWITEM, the message HeaderDrawOwnerItem
      // paints from.
      item.fmt = HDF_OWNERDRAW | HDF_STRING;
      item.cxy = VariantToInt(Argument(args, 2));
      item.pszText = text ? text : const_cast<char*>("");
      item.lParam = VariantToInt(Argument(args, 3));
      LRESULT index = SendMessageA(header, HDM_INSERTITEMA, VariantToInt(Argument(args, 0)),
                                   reinterpret_cast<LPARAM>(&item));
      MemFree(text);
      // The insert message answers the new index or -1, so 0 is a success here, unlike in SetItem.
      SetLongResult(result, index >= 0 ? 0 : kHeaderFailed);
      return S_OK;
    }
    case kHeaderGetColumn: {
      char text[kColumnTextChars + 1] = {};
      item.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM;
      item.pszText = text;
      item.cchTextMax = kColumnTextChars;
      // A column that is found answers three entries, text, width and param; a failed read answers
      // the single entry 2, so the page can tell them apart by length.
      auto* array = new JSARRAY();
      if (SendMessageA(header, HDM_GETITEMA, VariantToInt(Argument(args, 0)),
                       reinterpret_cast<LPARAM>(&item))) {
        text[kColumnTextChars] = 0;
        JSArrayAppendString(array, text);
        JSArrayInsertLong(array, item.cxy, kListAppend);
        JSArrayInsertLong(array, static_cast<LONG>(item.lParam), kListAppend);
      } else {
        JSArrayInsertLong(array, kHeaderFailed, kListAppend);
      }
      if (result) {
        VariantClear(result);
        JSArrayToVariant(result, array);
      }
      JSArrayDelete(array);
      return S_OK;
    }
    case kHeaderSetSort: {
      LONG column = VariantToInt(Argument(args, 0));
      LONG mode = VariantToInt(Argument(args, 1));
      if (mode) {
        // Stored one higher because GetPropA answers null for a missing property: column 0 is kept
        // as 1 and column 2 as 3. Readers have to subtract the 1 again.
        SetPropA(header, kHeaderSortedProp, reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(column + 1)));
        SetPropA(header, kHeaderSortedModeProp, reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(mode)));
      } else {
        RemovePropA(header, kHeaderSortedProp);
        RemovePropA(header, kHeaderSortedModeProp);
      }
      InvalidateRect(header, nullptr, TRUE);
      SetLongResult(result, 0);
      return S_OK;
    }
    case kHeaderSetColumnWidth:
      item.mask = HDI_WIDTH;
      item.cxy = VariantToInt(Argument(args, 1));
      SetLongResult(result, SetItem(header, VariantToInt(Argument(args, 0)), item));
      return S_OK;
    case kHeaderSetColumnText: {
      char* text = VariantToAnsiString(Argument(args, 1));
      item.mask = HDI_TEXT;
      // The fallback is a literal, so MemFree below gets the original text pointer and not
      // item.pszText.
      item.pszText = text ? text : const_cast<char*>("");
      SetLongResult(result, SetItem(header, VariantToInt(Argument(args, 0)), item));
      MemFree(text);
      return S_OK;
    }
    case kHeaderSetColumnParam:
      item.mask = HDI_LPARAM;
      item.lParam = VariantToInt(Argument(args, 1));
      SetLongResult(result, SetItem(header, VariantToInt(Argument(args, 0)), item));
      return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

int HeaderDrawSortMark(HWND header, HDC dc) {
  if (!header || !dc) return 0;
  const LONG_PTR sorted = reinterpret_cast<LONG_PTR>(GetPropA(header, kHeaderSortedProp));
  const LONG_PTR mode = reinterpret_cast<LONG_PTR>(GetPropA(header, kHeaderSortedModeProp));
  RECT rect = {};
  // A column that no longer exists fails the rectangle message, so a stale sort property draws
  // nothing.
  if (sorted <= 0 || !mode ||
      !SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(sorted - 1), reinterpret_cast<LPARAM>(&rect))) {
    return 0;
  }
  // A small triangle at the right of the column, pointing up for an
  // ascending (positive) mode and down otherwise.
  const LONG size = 4;
  // x is the triangle's middle: with a right edge of 100 it is 88, and the base runs from 84 to
  // 92.
  const LONG x = rect.right - 8 - size, y = (rect.top + rect.bottom) / 2;
  // Columns 16 pixels wide or narrower have no room and get no mark.
  if (x - size <= rect.left) return 0;
  POINT points[3];
  if (mode > 0) {
    // With y = 12 the base lies at 14 and the tip at 9; the downward mark has them at 10 and 15.
    points[0] = {x - size, y + size / 2};
    points[1] = {x + size, y + size / 2};
    points[2] = {x, y - size / 2 - 1};
  } else {
    points[0] = {x - size, y - size / 2};
    points[1] = {x + size, y - size / 2};
    points[2] = {x, y + size / 2 + 1};
  }
  const COLORREF colour = GetTextColor(dc);
  ScopedGdiObject brush(CreateSolidBrush(colour));
  ScopedGdiObject pen(CreatePen(PS_SOLID, 1, colour));
  // Declared after the brush and pen so that destruction, in reverse order, ends the selections
  // before the objects they use.
  ScopedSelectObject withBrush(dc, brush.get());
  ScopedSelectObject withPen(dc, pen.get());
  Polygon(dc, points, 3);
  return 1;
}

BOOL HeaderDrawOwnerItem(const DRAWITEMSTRUCT* draw) {
  if (!draw || draw->CtlType != ODT_HEADER || !draw->hwndItem || !draw->hDC) return FALSE;
  HDC dc = draw->hDC;
  RECT box = draw->rcItem;
  FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
  const bool pressed = (draw->itemState & ODS_SELECTED) != 0;
  RECT edge = box;
  DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  // Zeroed so that a failed text read draws an empty label.
  char text[kColumnTextChars + 1] = {};
  HDITEMA item = {};
  item.mask = HDI_TEXT;
  item.pszText = text;
  item.cchTextMax = kColumnTextChars;
  SendMessageA(draw->hwndItem, HDM_GETITEMA, draw->itemID, reinterpret_cast<LPARAM>(&item));
  text[kColumnTextChars] = 0;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(draw->hwndItem, WM_GETFONT, 0, 0));
  ScopedSelectObject selected(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  const int mode = SetBkMode(dc, TRANSPARENT);
  // Has to be set before the sort mark is drawn, which takes its colour from the DC.
  const COLORREF colour = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // The label moves one pixel right and down while pressed. It ends 18 pixels before the right
  // edge, clear of the sort mark, whose base starts 16 pixels before it.
  RECT label = {box.left + 6 + (pressed ? 1 : 0), box.top + (pressed ? 1 : 0), box.right - 18, box.bottom};
  DrawTextA(dc, text, -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  // Each column is painted by its own call, so only the sorted one may draw the mark: itemID 2
  // matches a stored 3.
  if (reinterpret_cast<LONG_PTR>(GetPropA(draw->hwndItem, kHeaderSortedProp)) == static_cast<LONG_PTR>(draw->itemID) + 1) {
    HeaderDrawSortMark(draw->hwndItem, dc);
  }
  SetTextColor(dc, colour);
  SetBkMode(dc, mode);
  return TRUE;
}
