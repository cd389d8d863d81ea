// Message-box records, the message box service and the box window.
#include "ui/message_box.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/heap.h"
#include "runtime/heap_buffer.h"
#include "runtime/macro_table.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_helpers.h"
#include "runtime/window_messages.h"
#include "ui/container_window.h"
#include "ui/menu_look.h"
#include "ui/message_box_parts.h"
#include "ui/message_loop.h"
#include "ui/page_events.h"
#include "ui/skin_paint.h"
#include "ui/window_lists.h"
#include "ui/window_operations.h"
#include "ui/window_show.h"
#include "ui/window_skin_class.h"
#include "ui/window_skin_link.h"

namespace {

// Shared by all boxes in the process and read when a notice is raised. RaiseBoxNotice tests
// makeBoxHandle for null, and without a handle the page function gets an empty variant as its
// first argument.
MessageBoxScriptHooks g_boxHooks;

// Null becomes an empty string, so a record's text fields can be tested with *record->title and
// the like without a null check first.
char* DuplicateText(const char* text) { return StrDuplicate(text ? text : "", 0); }

// A copy of a text with its macros expanded (room for 4096 more bytes).
// Free with MemFree.
char* ExpandedCopy(const char* text) {
  // The text must not be null, because strlen runs on it below. The 4096 here and the 4096 in the
  // expansion limit belong together: raising only the limit would let macros write past the copy.
  char* copy = StrDuplicate(text, 4096);
  ExpandMacrosBounded(copy, 4096 + strlen(text), 0);
  return copy;
}

// One button set as parallel arrays indexed by slot. Slot 0 is the rightmost button and a null
// label means the slot has no button. The slot is also the offset of the button's control id from
// kBoxFirstButtonId, which is how ButtonResult gets back from a click to a result.
struct ButtonRow {
  const char* labels[3];
  LONG results[3];  // -1: no result
  // Floor for the content width in pixels, 85 for each button of the set: 85, 170 or 255.
  LONG leastWidth;
  // Name of the picture used when the request names none.
  const char* image;
};

// The set numbers 0 to 6 and the results follow the Windows MessageBox codes (OK is 1, Cancel 2,
// Yes 6, No 7). Labels run from right to left, so set 3 reads Sim, Não, Cancelar on screen.
ButtonRow ButtonsOf(DWORD set) {
  switch (set) {
    case 0: return {{"OK", nullptr, nullptr}, {1, 0, 0}, 85, "alert"};
    case 1: return {{"Cancelar", "OK", nullptr}, {2, 1, 0}, 170, "alert"};
    case 2: return {{"Ignorar", "Repetir", "Abortar"}, {5, 4, 3}, 255, "error"};
    case 3: return {{"Cancelar", "N\xE3o", "Sim"}, {2, 7, 6}, 255, "question"};
    case 4: return {{"N\xE3o", "Sim", nullptr}, {7, 6, 0}, 170, "question"};
    case 5: return {{"Cancelar", "Repetir", nullptr}, {2, 4, 0}, 170, "alert"};
    case 6: return {{"Continuar", "Tentar", "Cancelar"}, {11, 10, 2}, 255, "alert"};
    case 9: return {{"Cancelar", nullptr, nullptr}, {2, 0, 0}, 85, "error"};
    // An unknown set still shows an OK button, but its result of -1 makes the click close the box
    // without storing a button result.
    default: return {{"OK", nullptr, nullptr}, {-1, 0, 0}, 85, "alert"};
  }
}

// Turns a clicked control id into the set's result. With set 4, the second button is slot 1, so
// the answer is 6 (Sim). The third button of that set has no label and gives -1.
LONG ButtonResult(const VYNMESSAGEBOX* record, int id) {
  ButtonRow row = ButtonsOf(record->style & kBoxStyleButtons);
  int slot = id - kBoxFirstButtonId;
  if (slot < 0 || slot > 2 || !row.labels[slot]) return -1;
  return row.results[slot];
}

// Children start hidden and with no size, because their places are known only after every part has
// been measured. OnMessageBoxCreate moves and shows them later and finds them again by id through
// GetDlgItem.
HWND MakeChild(HWND box, const char* className, DWORD style, DWORD exStyle, int id, const char* text = "") {
  return CreateWindowExA(exStyle, className, text, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | style, 0, 0, 0, 0,
                         box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

SkinPointer BoxSkin(HWND box) {
  SkinPointer skin;
  VYNGetWindowParam(box, &skin);
  return skin;
}

// Raises the open or close notice of the page function named by the box.
LONG RaiseBoxNotice(VYNMESSAGEBOX* record, const char* word) {
  // Nobody can be asked without an owner, a function name, a window object and a container, so
  // each of these early exits answers VYNACTION_CONTINUE and the box goes on as if the page had
  // agreed.
  if (!record->owner || !record->callbackName || !*record->callbackName) return VYNACTION_CONTINUE;
  WindowPointer object;
  VYNGetWindowObject(record->box, &object);
  if (!object.IsSet()) return VYNACTION_CONTINUE;
  HWND containerWindow = VYNFindContainerWindow(record->owner);
  ContainerPointer container;
  if (containerWindow) VYNGetContainerOfWindow(containerWindow, &container);
  if (!container.IsSet()) return VYNACTION_CONTINUE;
  VARIANT args[2];
  VariantInit(&args[0]);
  // The reference that the hook returns is put in the first argument, so the VariantClear after
  // the call releases it. It must not be released a second time.
  IDispatch* handle = g_boxHooks.makeBoxHandle ? g_boxHooks.makeBoxHandle(g_boxHooks.context, record->box) : nullptr;
  if (handle) {
    V_VT(&args[0]) = VT_DISPATCH;
    V_DISPATCH(&args[0]) = handle;
  }
  MakeVariantString(word, &args[1]);
  // The answer matters when the box opens, where VYNACTION_CANCEL stops it. The notice sent at
  // close ignores it.
  LONG answer = VYNDeliverAPCArgs(container->hostWindow, record->callbackName, args, 2, nullptr, 0x300, container);
  VariantClear(&args[0]);
  VariantClear(&args[1]);
  return answer;
}

// Serves the result buttons and the details button alike, because WM_DRAWITEM sends every
// owner-drawn button here. With an active skin the face and frame are flat fills in skin colours,
// otherwise the system draws a push button.
void DrawBoxButton(const DRAWITEMSTRUCT* draw, HWND box) {
  SkinPointer skin = BoxSkin(box);
  const bool pushed = (draw->itemState & ODS_SELECTED) != 0;
  const bool focused = (draw->itemState & ODS_FOCUS) != 0;
  RECT box2 = draw->rcItem;
  if (WindowSkinIsActive(skin)) {
    ScopedGdiObject brush(CreateSolidBrush(MenuSkinColor(skin, 1, pushed ? 1 : 0, kMenuColorBack, GetSysColor(COLOR_BTNFACE))));
    FillRect(draw->hDC, &box2, static_cast<HBRUSH>(brush.get()));
    ScopedGdiObject frame(CreateSolidBrush(MenuSkinColor(skin, 0, 0, kMenuColorLine, GetSysColor(COLOR_3DSHADOW))));
    FrameRect(draw->hDC, &box2, static_cast<HBRUSH>(frame.get()));
  } else {
    DrawFrameControl(draw->hDC, &box2, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  }
  char label[256] = {};
  // The limit passed to GetWindowTextA counts the terminator, so a longer label is cut to 254
  // characters.
  GetWindowTextA(draw->hwndItem, label, sizeof(label) - 1);
  COLORREF color = MenuSkinColor(skin, 1, pushed ? 1 : 0, kMenuColorFore, GetSysColor(COLOR_BTNTEXT));
  SetBkMode(draw->hDC, TRANSPARENT);
  SetTextColor(draw->hDC, color);
  // A negative height asks for a character height rather than a cell height.
  ScopedGdiObject font(CreateFontA(-MenuDefaultFontSize(), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH,
                                   MenuDefaultFontFace()));
  // Declared after the font so that it is destroyed first: the old font is back in the device
  // context before the new one is deleted. GDI does not delete a font that is still selected.
  ScopedSelectObject selected(draw->hDC, font.get());
  // Shifts the label one pixel right and down while pressed. The focus rectangle below starts
  // again from rcItem and does not move with it.
  if (pushed) OffsetRect(&box2, 1, 1);
  DrawTextA(draw->hDC, label, -1, &box2, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (focused && !WindowSkinIsActive(skin)) {
    RECT focus = draw->rcItem;
    InflateRect(&focus, -4, -4);
    DrawFocusRect(draw->hDC, &focus);
  }
}

// Message text and link line: drawn through the text drawing of menus and
// boxes (markup unless the control carries "PLAIN").
void DrawBoxText(const DRAWITEMSTRUCT* draw, HWND box, VYNMESSAGEBOX* record) {
  SkinPointer skin = BoxSkin(box);
  RECT area = draw->rcItem;
  const LONG width = area.right - area.left, height = area.bottom - area.top;
  ScopedMemoryDC dc(CreateCompatibleDC(draw->hDC));
  // A control may still have no size. For a zero width or height GDI would hand back a one-pixel
  // monochrome bitmap, so each side is at least 1.
  ScopedGdiObject bitmap(CreateCompatibleBitmap(draw->hDC, std::max<LONG>(1, width), std::max<LONG>(1, height)));
  ScopedSelectObject selectedBitmap(dc.get(), bitmap.get());
  RECT local = {0, 0, width, height};
  bool painted = false;
  // The skin's background is used when it could be painted. In the other cases the dialog face
  // colour fills the bitmap, which would otherwise hold undefined pixels.
  if (WindowSkinIsActive(skin)) painted = SKINPaintParentBackground(&local, dc.get(), draw->hwndItem, box, nullptr) != 0;
  if (!painted) FillRect(dc.get(), &local, GetSysColorBrush(COLOR_BTNFACE));
  // Stays null for a control that is neither the message nor the link line, which then shows just
  // its background.
  char* text = nullptr;
  if (draw->CtlID == kBoxTextId) text = record->message;
  if (draw->CtlID == kBoxLinkId) text = record->link;
  DWORD flags = kMenuTextWrap;
  // Has to agree with the flags that OnMessageBoxCreate measured with, or the drawn text would not
  // fit the size reserved for it.
  if (!GetPropA(draw->hwndItem, kPropPlainText)) flags |= kMenuTextMarkup;
  COLORREF color = MenuSkinColor(skin, 0, 0, kMenuColorFore, GetSysColor(COLOR_WINDOWTEXT));
  // COLORREF keeps red in the low byte while the text drawing takes alpha, red, green, blue from
  // the top down. RGB(255, 128, 0) is 0x000080FF as a COLORREF and becomes 0xFFFF8000.
  DWORD argb = 0xFF000000 | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
  MenuTextDraw(dc.get(), text ? text : "", &local, MenuDefaultFontFace(), MenuDefaultFontSize(), argb, flags);
  BitBlt(draw->hDC, area.left, area.top, width, height, dc.get(), 0, 0, SRCCOPY);
}

// Undoes the blocking done in OnMessageBoxCreate: the marks on the owner, the disabled parent, the
// modal link and the list of other disabled windows. The record's own state is reset on the way,
// so a second call enables no window again.
void ReleaseOwner(VYNMESSAGEBOX* record) {
  if (record->owner && IsWindow(record->owner)) {
    RemovePropA(record->owner, kPropDisableUserInput);
    // The mark is taken off only if it names this box, so one left by another box over the same
    // owner stays.
    if (GetPropA(record->owner, kPropMessageBoxChildModal) == record->box) RemovePropA(record->owner, kPropMessageBoxChildModal);
  }
  // ownerBlocked is set only when this box disabled the parent itself. A parent that was already
  // disabled, for example by an earlier box, is left as it is.
  if (record->ownerBlocked && record->parent && IsWindow(record->parent) && !(record->flags & kBoxFlagChildModal)) {
    EnableWindow(record->parent, TRUE);
  }
  record->ownerBlocked = 0;
  // Pairs with the kModalEnter call made at creation. modalOf is kept apart from parent because it
  // is set only when that call was really made.
  if (record->modalOf) {
    WindowPointer parentObject;
    if (IsWindow(record->modalOf)) VYNGetWindowObject(record->modalOf, &parentObject);
    if (parentObject.IsSet()) VYNUpdateModalState(record->box, kModalLeave | kModalChild, parentObject);
    record->modalOf = nullptr;
  }
  for (HWND window : record->disabled) {
    if (IsWindow(window)) EnableWindow(window, TRUE);
  }
  record->disabled.clear();
}

// Works in a fixed order: attach the record, pick child or top-level form, create and measure the
// hidden controls, work out width and height, size the window, move the controls, set the focus,
// block the owner, and finally place and show the box. Sizes depend on the earlier measuring, so
// steps cannot be swapped freely.
LRESULT OnMessageBoxCreate(HWND box, CREATESTRUCTA* create) {
  auto* record = static_cast<VYNMESSAGEBOX*>(create->lpCreateParams);
  // Returning -1 makes CreateWindowExA destroy the window and return null.
  if (!IsVYNMessageBoxRecord(record)) return -1;
  // MessageBoxRecordOfWindow accepts the record only if this field and the window property agree,
  // so both must be set before later messages can find it.
  record->box = box;
  SetPropA(box, kPropMessageBoxData, record);
  const bool childModal = (record->flags & kBoxFlagChildModal) && record->owner && IsWindow(record->owner);
  if (childModal) {
    // The box becomes a child of its owner and blocks only that window.
    SetWindowLongPtrA(box, GWL_STYLE, (GetWindowLongPtrA(box, GWL_STYLE) & ~WS_POPUP) | WS_CHILD);
    // SetParent does not touch WS_POPUP or WS_CHILD, which is why the style is switched just
    // before it.
    SetParent(box, record->owner);
    SetWindowPos(record->owner, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // The same property name has two meanings. On the owner it holds the box's handle, which
    // VYNMessageBoxRefit follows. On the box it is a plain 1, which tells VYNMessageBoxPlace to
    // use the owner's client coordinates.
    SetPropA(record->owner, kPropMessageBoxChildModal, box);
    SetPropA(box, kPropMessageBoxChildModal, reinterpret_cast<HANDLE>(1));
    SetPropA(box, "TOPMOST", reinterpret_cast<HANDLE>(1));
  }
  // A top-level box has a window object of its own; a child box lives in
  // its owner's window and has none: no page notices, title, icons or
  // flashing of its own.
  WindowPointer object;
  if (!childModal) {
    const bool parentShown = record->parent && IsWindowVisible(record->parent);
    VYNCreateWindowParam(&object, box, "#messagebox", "MessageBox", parentShown ? 0x600 : 0x80600);
  }
  SkinPointer classSkin;
  if (MenuLoadClassSkin(box, "#messagebox", &classSkin) && classSkin.IsSet()) VYNWindowSetSkin(box, classSkin);
  SkinPointer skin = BoxSkin(box);
  const bool skinned = WindowSkinIsActive(skin);
  // The page refused the box. Returning 0 lets creation succeed, and the posted message then
  // closes the window once WM_CREATE is over. No control exists and no owner is blocked at this
  // point.
  if (RaiseBoxNotice(record, "VYNMessageBoxOpen") == VYNACTION_CANCEL) {
    PostMessageA(box, CMSG_CLOSEWINDOW, 0, 0);
    return 0;
  }
  const LONG screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // Four fifths of the screen's width and two thirds of its height: 1536 by 720 on a 1920 by 1080
  // screen. maxH limits the message text, not the whole box.
  const LONG maxW = screenW - screenW / 5, maxH = screenH - screenH / 3;

  // Buttons, rightmost first.
  ButtonRow row = ButtonsOf(record->style & kBoxStyleButtons);
  // In slot order, so the record's first label goes to the rightmost button.
  const char* given[3] = {record->first, record->second, record->third};
  LONG buttonWidths[3] = {};
  LONG buttonSum = 0, buttonCount = 0;
  for (int i = 0; i < 3; ++i) {
    if (!row.labels[i]) continue;
    // A label from the request replaces the set's own one, but it cannot add a button: slots
    // without a label in the set were skipped above.
    const char* givenLabel = given[i] && *given[i] ? given[i] : row.labels[i];
    HWND button = MakeChild(box, "BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0, kBoxFirstButtonId + i);
    if (!button) continue;
    SetPropA(button, "TRANSPARENT", reinterpret_cast<HANDLE>(1));
    char* label = ExpandedCopy(givenLabel);
    // A "#messagebox.button" class skins the button: it draws the label,
    // and its insets are the button's margins. Without one the label keeps
    // a margin of its own, clear of the system's frame.
    LONG margin = 16;
    SkinPointer buttonSkin;
    if (MenuLoadClassSkin(button, "#messagebox.button", &buttonSkin) && WindowSkinIsActive(buttonSkin)) {
      buttonSkin->label.text.Assign(label);
      MessageBoxBindControlSkin(button, buttonSkin);
      RECT insets = {};
      if (MessageBoxSkinInsets(buttonSkin, &insets)) margin = insets.left + insets.right;
    }
    SIZE size = MenuTextMeasure(label, MenuDefaultFontFace(), MenuDefaultFontSize(), 0);
    // Without a button skin a label 50 pixels wide needs 66 and gets the minimum of 80, while one
    // of 100 pixels gets 116.
    buttonWidths[i] = std::max<LONG>(80, margin + size.cx);
    SetWindowTextA(button, label);
    MemFree(label);
    buttonSum += buttonWidths[i];
    ++buttonCount;
  }
  // DuplicateText made this at least an empty string, so an unnamed picture shows as an empty text
  // and takes the set's default.
  if (!*record->image) {
    MemFree(record->image);
    record->image = DuplicateText(row.image);
  }
  if (object.IsSet()) {
    // Gives the box the standard title first. A title from the record replaces it below, but not
    // when its macros expand to nothing.
    VYNWindowApplyFlags(box, "Aten\xE7\xE3o", skin);
    if (*record->title) {
      char* title = ExpandedCopy(record->title);
      if (*title) VYNSetWindowTitle(title, box);
      MemFree(title);
    }
  }
  RECT margins = {4, 4, 4, 4};
  LONG minTextWidth = 0;
  // A skin whose inset rectangle is anchored to the bottom edge (a negative
  // top inset) gives the box its button strip: the row stands at the strip's
  // top and the content keeps above it. A skin whose insets frame the content
  // keeps the row under the content, at the bottom of its inset rectangle.
  const LONG strip = skinned ? MessageBoxSkinButtonStrip(skin) : 0;
  if (skinned) {
    MessageBoxSkinInsets(skin, &margins);
    if (strip > 0) {
      // With a strip, the top inset locates the button row and is no margin for the content. The
      // strip's height moves into the bottom margin instead: a strip of 40 gives a bottom margin
      // of 44.
      margins.top = 4;
      margins.bottom = strip + 4;
    }
    // The content is never narrower than the skin lets the box be.
    const LONG least = WindowSkinLeastSize(skin).x;
    // -1 means the skin sets no least width. A least width of 300 with side margins of 10 each
    // leaves 280 for the text.
    if (least != -1) minTextWidth = std::max<LONG>(0, least - margins.left - margins.right);
  }

  // Rows under the message: details, check box, link line.
  LONG gapSum = 0, footer = 0, rows = 0;
  SIZE detailsSize = {}, checkSize = {}, linkSize = {};
  // The caption is what stands before the first comma outside quotes. Without such a comma there
  // is no details button.
  const char* detailsComma = *record->details ? StrFindOutsideQuotes(record->details, ",", 1) : nullptr;
  if (detailsComma) {
    char* caption = StrDuplicate(record->details, 0);
    // The comma was found in the record's text, so its offset is applied to the copy, and the
    // record keeps the full text.
    caption[detailsComma - record->details] = 0;
    SIZE s = MenuTextMeasure(caption, MenuDefaultFontFace(), MenuDefaultFontSize(), 0);
    detailsSize = SIZE{s.cx + 16, s.cy + 8};
    MakeChild(box, "BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0, kBoxDetailsId, caption);
    MemFree(caption);
    footer += detailsSize.cy + 4;
    gapSum += 4;
    ++rows;
  }
  if (*record->checkBox) {
    char* label = StrDuplicate(record->checkBox, 0);
    bool checked = false;
    char* comma = StrFindOutsideQuotes(label, ",", 1);
    if (comma) {
      *comma = 0;
      // The part before the comma is the caption. The token "true" after it makes the check box
      // start checked.
      checked = StrFindToken(comma + 1, "true", 0) != nullptr;
    }
    SIZE s = MenuTextMeasure(label, MenuDefaultFontFace(), MenuDefaultFontSize(), 0);
    // The extra 24 pixels leave room for the check square, and the row is at least 16 high so that
    // the square is not cut.
    checkSize = SIZE{s.cx + 24, std::max<LONG>(s.cy, 16)};
    HWND check = MakeChild(box, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0, kBoxCheckId, label);
    if (check) {
      SetPropA(check, "BUTTON::CHECKBOX", reinterpret_cast<HANDLE>(1));
      SendMessageA(check, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
      if (checked) SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    }
    MemFree(label);
    footer += checkSize.cy + 4;
    gapSum += 4;
    ++rows;
  }
  MessageBoxInputSpec input;
  SIZE inputSize = {};
  if (*record->input) {
    inputSize = MessageBoxCreateInput(box, record->input, &input);
    if (inputSize.cy > 0) gapSum += 4;
  }
  if (*record->link) {
    SetPropA(box, "LINKHREF", reinterpret_cast<HANDLE>(1));
    HWND link = MakeChild(box, "STATIC", SS_OWNERDRAW, 0, kBoxLinkId);
    if (link && (record->flags & kBoxFlagPlain)) SetPropA(link, kPropPlainText, reinterpret_cast<HANDLE>(1));
    // Measured with the same markup choice that DrawBoxText makes from the plain-text property, so
    // the reserved size matches what is drawn.
    linkSize = MenuTextMeasure(record->link, MenuDefaultFontFace(), MenuDefaultFontSize(),
                               (record->flags & kBoxFlagPlain) ? 0 : kMenuTextMarkup);
    footer += linkSize.cy + 4;
    gapSum += 4;
    ++rows;
  }
  SIZE imageSize = {};
  LONG imageGap = 0;
  if (*record->image && (record->style & kBoxStyleNoImage) != kBoxStyleNoImage) {
    gapSum += 4;
    // Without a skin no picture is attached. imageSize and imageGap then stay 0 and the text
    // starts at the left margin.
    if (skinned && MessageBoxAttachImage(box, record->image, &imageSize)) imageGap = 4;
  }

  // Message.
  HWND text = MakeChild(box, "STATIC", SS_OWNERDRAW, 0, kBoxTextId);
  if (text) {
    SetPropA(text, "TRANSPARENT", reinterpret_cast<HANDLE>(1));
    if (record->flags & kBoxFlagPlain) SetPropA(text, kPropPlainText, reinterpret_cast<HANDLE>(1));
  }
  const DWORD textFlags = (record->flags & kBoxFlagPlain) ? 0 : kMenuTextMarkup;
  LONG wrap = 0;
  if (record->style & kBoxStyleWrap) wrap = 400;
  // A child box has to fit in its owner, so this width replaces the 400 of kBoxStyleWrap. An owner
  // with a client width of 600 and a picture of 32 gives 518, and the result does not go below 50.
  if (childModal) {
    RECT ownerRect;
    GetClientRect(record->owner, &ownerRect);
    wrap = std::max<LONG>(50, ownerRect.right - imageSize.cx - 50);
  }
  SIZE textSize = MenuTextMeasure(record->message, MenuDefaultFontFace(), MenuDefaultFontSize(), textFlags, wrap);
  // A few pixels for glyphs that overhang their measured advance.
  LONG textW = textSize.cx + 4, textH = textSize.cy;

  char macro[32] = {};
  MacroGetValue("vynmbwidth", macro, sizeof(macro) - 1);
  // The macro can widen the text area but not narrow it. When it has no value the zeroed buffer
  // reads as 0 and changes nothing.
  textW = std::max({textW, static_cast<LONG>(atoi(macro)), minTextWidth});
  const LONG textX = imageGap + imageSize.cx;
  // Widths are settled in steps. In an unskinned Sim/Não box with a message 60 pixels wide, textW
  // is 64, the set's least width raises W to 170, and two 80-pixel buttons with their gap need
  // 164, so W stays 170.
  LONG W = std::max<LONG>(textX + textW, row.leastWidth);
  W = std::min(W, maxW);
  LONG inputW = input.width == -1 ? textW : inputSize.cx;
  W = std::max(W, inputW);
  W = std::min(W, maxW);
  // After W has been capped to the screen limit, the text gives up what no longer fits beside the
  // picture.
  textW = std::min(textW, W - textX);
  // Comes after the last cap, so the buttons get their full width even where that exceeds maxW.
  // With no buttons the sum is -4, and the floor of 100 on the next line decides.
  W = std::max(W, buttonSum + 4 * (buttonCount - 1));
  W = std::max<LONG>(W, 100);
  textH = std::min(textH, maxH);
  macro[0] = 0;
  MacroGetValue("vynmbheight", macro, sizeof(macro) - 1);
  // Applied after the cap to maxH, so the height macro may exceed it.
  textH = std::max<LONG>(textH, atoi(macro));
  // Take an unskinned box with a one-part message 40 high and a picture named but not shown. H is
  // 4 + 40, the row band makes it 74, and the margins make the client area 82. The text fills 4 to
  // 44 and the buttons 48 to 78.
  LONG H = linkSize.cy + checkSize.cy + detailsSize.cy + gapSum + inputSize.cy + textH;
  // The button row: under the content without a skin and with a skin that
  // frames the content; a skin's button strip holds it without more room.
  const LONG rowBand = !skinned ? 30 : strip > 0 ? 0 : 34;
  H += rowBand;
  // The picture stands above the footer rows and must not reach into them. With H 100, footer 20
  // and a picture 120 high, H becomes 144: the picture, the footer and 4 spare pixels.
  if (imageSize.cy > H - footer) H += imageSize.cy - (H - footer) + 4;

  const LONG boxW = margins.left + margins.right + W, boxH = margins.top + margins.bottom + H;
  if (!skinned) {
    // The caption style must be in place before AdjustWindowRectEx reads it, because boxW and boxH
    // are the client size here and the frame is added on top. A skinned box takes the same numbers
    // as its whole window size.
    SetWindowLongPtrA(box, GWL_STYLE, (GetWindowLongPtrA(box, GWL_STYLE) | WS_CAPTION | WS_SYSMENU) &
                                          ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    RECT frame = {0, 0, boxW, boxH};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(box, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(box, GWL_EXSTYLE)));
    SetWindowPos(box, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  } else {
    SetWindowPos(box, nullptr, 0, 0, boxW, boxH, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT client;
  // Read after the resize, since the places below are counted from the new client area.
  GetClientRect(box, &client);
  HWND image = GetDlgItem(box, kBoxImageId);
  if (image) MoveWindow(image, margins.left, margins.top, imageSize.cx, std::min<LONG>(imageSize.cy, client.bottom), FALSE);
  if (text) MoveWindow(text, margins.left + textX, margins.top, textW, textH, FALSE);
  HWND inputControl = GetDlgItem(box, kBoxInputId);
  if (inputControl) {
    LONG width = input.width == -1 ? textW : inputSize.cx;
    if (width > W) width = W - textX;
    RECT place = {margins.left + textX, margins.top + textH + 4, 0, 0};
    LONG height = inputSize.cy;
    // A combo box's window height includes its open list. H was computed without these 200 pixels,
    // so the closed control still takes up just its measured height.
    if (strcmp(input.type, "COMBOBOX") == 0) height += 200;  // the drop-down list
    MoveWindow(inputControl, place.left, place.top, width, height, FALSE);
  }
  // The button row in the box's content rectangle: the skin's inset
  // rectangle (negative insets anchor to the right and bottom edges), at the
  // top of a strip, else ending at the rectangle's bottom; without a skin the
  // client area's last 34 pixels, less 4 at the right.
  RECT rowRect = client;
  if (skinned) {
    RECT place = {};
    if (VYNGetWindowClientRect(box, &place)) {
      // place carries a width and a height in right and bottom, so they are added to left and top.
      // If the call fails, the row falls back to the whole client area.
      rowRect = {place.left, place.top, place.left + place.right, place.top + place.bottom};
    }
    // 30 is the height given to the buttons below, so they end exactly at the rectangle's bottom.
    if (strip <= 0) rowRect.top = rowRect.bottom - 30;
  } else {
    rowRect.top = rowRect.bottom - 34;
    rowRect.right -= 4;
  }
  // The footer rows end 4 pixels above the button row.
  LONG y = rowRect.top - footer;
  // Must keep the same order as footerSizes, which is indexed with it.
  const int footerIds[3] = {kBoxDetailsId, kBoxCheckId, kBoxLinkId};
  const SIZE footerSizes[3] = {detailsSize, checkSize, linkSize};
  for (int i = 0; i < 3; ++i) {
    HWND control = GetDlgItem(box, footerIds[i]);
    if (!control) continue;
    MoveWindow(control, margins.left, y, std::min<LONG>(footerSizes[i].cx, textX + W), footerSizes[i].cy, FALSE);
    y += footerSizes[i].cy + 4;
  }
  LONG right = rowRect.right;
  const LONG top = rowRect.top;
  for (int i = 0; i < 3; ++i) {
    HWND button = GetDlgItem(box, kBoxFirstButtonId + i);
    if (!button) continue;
    // Buttons are laid from the right edge leftwards with 4 pixels between them. For a right edge
    // of 300 and two buttons of 80, slot 0 starts at 220 and slot 1 at 136.
    MoveWindow(button, right - buttonWidths[i], top, buttonWidths[i], 30, FALSE);
    // SW_SHOWNA makes the control visible without activating anything.
    ShowWindow(button, SW_SHOWNA);
    right -= buttonWidths[i] + 4;
  }
  for (int id : {kBoxTextId, kBoxLinkId, kBoxDetailsId, kBoxCheckId, kBoxImageId}) {
    HWND control = GetDlgItem(box, id);
    if (control) ShowWindow(control, SW_SHOWNA);
  }
  MemFree(input.value);
  // The box shows its window object's icons, which it shares with the
  // window object of the window it opens over.
  if (object.IsSet()) {
    WindowPointer parentObject;
    if (record->parent && IsWindow(record->parent)) VYNGetWindowObject(record->parent, &parentObject);
    // The parent's icons are taken over only if the box's window object has neither a large nor a
    // small one.
    if (parentObject.IsSet() && !object->largeIcon.IsSet() && !object->smallIcon.IsSet()) {
      object->largeIcon.Assign(parentObject->largeIcon);
      object->smallIcon.Assign(parentObject->smallIcon);
    }
    auto icon = [](const LockedSharedPointer<GdiObjectRecord>& holder) {
      return reinterpret_cast<LPARAM>(holder.IsSet() ? holder->handle : nullptr);
    };
    SendMessageA(box, WM_SETICON, ICON_BIG, icon(object->largeIcon));
    SendMessageA(box, WM_SETICON, ICON_SMALL, icon(object->smallIcon));
  }

  // Default button and focus.
  const DWORD defaultBits = record->style & kBoxStyleDefault;
  // 0x100 and 0x200 choose the second and third button, as MB_DEFBUTTON2 and MB_DEFBUTTON3 do. If
  // the set has no such button, nothing is found and the box gets no default.
  HWND defaultButton = GetDlgItem(box, defaultBits == 0x100 ? kBoxSecondButtonId
                                          : defaultBits == 0x200 ? kBoxThirdButtonId : kBoxFirstButtonId);
  if (defaultButton) {
    // Kept for the IDOK branch of the window procedure, which presses this button when Enter comes
    // while no result button has the focus.
    SetPropA(box, kPropDefaultButton, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(GetDlgCtrlID(defaultButton))));
    // Without a skin the default button is the system's default push
    // button, drawn by the system with its heavier frame.
    if (!skinned) SendMessageA(defaultButton, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SetFocus(defaultButton);
  }
  // Runs after the default button took the focus, so the input control wins when the style asks
  // for it.
  if ((record->style & kBoxStyleFocusInput) && inputControl) {
    SetFocus(inputControl);
    SendMessageA(inputControl, EM_SETSEL, 0, -1);
  }
  if ((record->style & kBoxStyleTopmost) || record->owner == reinterpret_cast<HWND>(-1)) {
    SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // The owner waits while the box is open.
  if (record->owner && IsWindow(record->owner) && !(record->style & kBoxStyleOwnerFree)) {
    if (childModal) {
      // The owner is marked with a property instead of being disabled. Windows gives no mouse or
      // keyboard input to the children of a disabled window, and the box is one of them.
      SetPropA(record->owner, kPropDisableUserInput, reinterpret_cast<HANDLE>(1));
    } else if (record->parent && IsWindow(record->parent)) {
      if (IsWindowEnabled(record->parent)) {
        EnableWindow(record->parent, FALSE);
        // Tells ReleaseOwner that this box did the disabling and has to undo it.
        record->ownerBlocked = 1;
      }
      // The box is the modal child of the parent's window object: the
      // parent cannot be closed and shows no close layer meanwhile.
      WindowPointer parentObject;
      VYNGetWindowObject(record->parent, &parentObject);
      if (parentObject.IsSet()) {
        VYNUpdateModalState(box, kModalEnter | kModalChild, parentObject);
        // Remembered so that ReleaseOwner can send the matching kModalLeave to the same window.
        record->modalOf = record->parent;
      }
    }
  }
  if (record->style & kBoxStyleAppModal) {
    // The handles are copied under the lock and the windows disabled after it is released.
    // EnableWindow sends messages to window procedures, which should not run while the list is
    // held.
    std::vector<HWND> windows;
    {
      KeyedList* list = GlobalWindowList();
      KeyedListLock lock(list);
      for (LONG i = 0; i < list->Count(); ++i) {
        LLITEM* node = list->GetNodeAt(i);
        if (node) windows.push_back(static_cast<HWND>(const_cast<void*>(node->key)));
      }
    }
    for (HWND window : windows) {
      // Windows that are already disabled are not noted, so closing the box does not enable them.
      // A parent disabled above is among these and is handled through ownerBlocked.
      if (window && window != box && IsWindow(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        record->disabled.push_back(window);
      }
    }
  }
  // Placing comes after the layout and the blocking, because both helpers also show the box unless
  // it is flagged hidden.
  if (childModal || (record->style & kBoxStyleOverOwner)) {
    VYNMessageBoxPlace(box, childModal ? record->owner : record->owner, record->flags & kBoxFlagHidden);
  } else {
    VYNWindowCenterOnMonitor(box, record->flags & kBoxFlagHidden);
  }
  // A box that opens behind the user's window asks for attention once.
  if (object.IsSet() && !(record->flags & kBoxFlagHidden) && GetForegroundWindow() != box) {
    FlashWindow(box, FALSE);
    FlashWindow(box, TRUE);
    object->flashing = 1;
  }
  return 0;
}

// Clicks and keys are turned into a WM_COMMAND or close request, the close request settles the
// record's result, WM_DESTROY reads the controls and frees the owner, and WM_NCDESTROY ends the
// tie to the record. What is not answered here goes on to SharedWindowHandler. Exceptions are
// caught because they must not travel through the system's call into this function.
LRESULT CALLBACK dlgMessageBox(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    // Handled before the record lookup, since the record is attached only during this message.
    if (message == WM_CREATE) {
      WindowProcPreamble(lparam, box, message);
      return OnMessageBoxCreate(box, reinterpret_cast<CREATESTRUCTA*>(lparam));
    }
    // Null for messages that arrive before WM_CREATE has attached the record, so the branches
    // below test it before use.
    VYNMESSAGEBOX* record = MessageBoxRecordOfWindow(box);
    if (record && !(GetWindowLongPtrA(box, GWL_STYLE) & WS_CHILD) && WindowProcPreamble(lparam, box, message)) return 1;
    // The second test keeps WM_NULL from closing the box should CMSG_CLOSEWINDOW be 0.
    if (message == CMSG_CLOSEWINDOW && message) {
      if (MessageBoxPageKeepsOpen(box, record)) return 0;
      if (record) {
        // wparam carries the result of the close request, and 0 stands for closing without a
        // button.
        record->result = wparam ? static_cast<LONG>(wparam) : kBoxResultClosed;
        record->checkState = 0;
        MessageBoxFreeText(record->resultText);
        record->resultText = nullptr;
      }
      VYNWindowRequestClose(box);
      return 0;
    }
    switch (message) {
      case WM_CLOSE:
        // The title bar's close button joins the common close path with a wparam of 0, so the page
        // can keep the box open here too.
        PostMessageA(box, CMSG_CLOSEWINDOW, 0, 0);
        return 0;
      case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == IDOK) {
          HWND focus = GetFocus();
          // Only a direct child of the box counts. Focus in another window or in a nested control
          // gives 0 and leads to the default button.
          int focusId = focus && GetParent(focus) == box ? GetDlgCtrlID(focus) : 0;
          if (focusId >= kBoxFirstButtonId && focusId <= kBoxThirdButtonId) {
            // Enter is translated into a click on the focused button, so keyboard and mouse reach
            // the same branch below.
            PostMessageA(box, WM_COMMAND, focusId, 0);
          } else {
            auto defaultId = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(box, kPropDefaultButton)));
            if (defaultId && GetDlgItem(box, defaultId)) PostMessageA(box, WM_COMMAND, defaultId, 0);
          }
          return 0;
        }
        if (id == IDCANCEL) {
          VYNPostCloseWindow(1, box, 0);
          return 0;
        }
        if (id == kBoxDetailsId) {
          if (record) MessageBoxRunDetails(box, record);
          return 0;
        }
        if (id >= kBoxFirstButtonId && id <= kBoxThirdButtonId && record) {
          LONG result = ButtonResult(record, id);
          // The -1 of an unknown set or an empty slot is not stored. The close request then
          // carries 0.
          if (result > 0) record->result = result;
          VYNPostCloseWindow(1, box, result > 0 ? result : 0);
          return 0;
        }
        break;
      }
      case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
        if (!draw || !record) break;
        if (draw->CtlType == ODT_BUTTON) {
          DrawBoxButton(draw, box);
          return TRUE;
        }
        if (draw->CtlType == ODT_STATIC) {
          // The picture is a static control as well, so image drawing gets the first try and what
          // it declines is drawn as text.
          if (!StaticImageDraw(draw)) DrawBoxText(draw, box, record);
          return TRUE;
        }
        break;
      }
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetBkMode(dc, TRANSPARENT);
        // This is a brush owned by the system, so nobody has to delete it.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      case WM_KEYDOWN:
        if (wparam == VK_ESCAPE) {
          PostMessageA(box, CMSG_CLOSEWINDOW, 0, 0);
          return 0;
        }
        if (wparam == VK_RETURN) {
          PostMessageA(box, WM_COMMAND, IDOK, 0);
          return 0;
        }
        break;
      case WM_PAINT:
        // The window class has no background brush, so an unskinned box fills its own background
        // here. A skinned box leaves painting to the shared handler.
        if (!WindowSkinIsActive(BoxSkin(box))) {
          PAINTSTRUCT paint;
          HDC dc = BeginPaint(box, &paint);
          FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
          EndPaint(box, &paint);
          return 0;
        }
        break;
      case WM_SIZE:
        break;
      case WM_DESTROY:
        if (record) {
          if (record->owner && IsWindow(record->owner)) {
            RemovePropA(record->owner, kPropDisableUserInput);
            if (GetPropA(record->owner, kPropMessageBoxChildModal) == box) RemovePropA(record->owner, kPropMessageBoxChildModal);
          }
          // Has to happen in WM_DESTROY: the child controls still exist at this point and are gone
          // by WM_NCDESTROY.
          VYNMessageBoxCollectInput(box);
          MessageBoxReleaseImages(box);
          // Runs before the close notice, so the page function already finds the owner enabled.
          ReleaseOwner(record);
          RaiseBoxNotice(record, "VYNMessageBoxClose");
        }
        break;
      case WM_NCDESTROY: {
        // The shared handler runs while the property is still attached. After it the record is let
        // go, so nothing may use the window's record below.
        LRESULT answer = SharedWindowHandler(box, message, wparam, lparam);
        RemovePropA(box, kPropMessageBoxData);
        // Nobody waits for an asynchronous box, so its record ends with the window. The record of
        // a modal box must outlive it, because VYNShowMessageBox still reads the result from it.
        if (record && (record->flags & kBoxFlagAsync)) delete record;
        else if (record) record->box = nullptr;
        return answer;
      }
      default:
        break;
    }
    return SharedWindowHandler(box, message, wparam, lparam);
  } catch (...) {
    LogPrintf("!dlgMessageBox: Unexpected exception...");
    return 0;
  }
}

}  // namespace

void SetMessageBoxScriptHooks(const MessageBoxScriptHooks& hooks) { g_boxHooks = hooks; }

// The record owns its texts and callbackValue. The collected input goes through
// MessageBoxFreeText, since it may hold a password.
VYNMESSAGEBOX::~VYNMESSAGEBOX() {
  if (callbackValue) StoredVariant::Delete(callbackValue);
  callbackValue = nullptr;
  for (char* text : {message, title, first, second, third, checkBox, input, link, details, image, callbackName}) {
    MemFree(text);
  }
  MessageBoxFreeText(resultText);
  MarkDying();
}

// Overwrites the characters up to the terminator and returns the same pointer, so the call can be
// nested inside a free.
char* MessageBoxWipeText(char* text) {
  if (text) SecureZeroBytes(text, strlen(text));
  return text;
}

void MessageBoxFreeText(char* text) { MemFree(MessageBoxWipeText(text)); }

bool IsVYNMessageBoxRecord(const void* record) { return IsValidRecordOf<VYNMESSAGEBOX>(record, kVYNMESSAGEBOXTag); }

// Returns null unless the window exists, its property holds a valid record and that record names
// this same window. The last test rejects a property that points to another box's record.
VYNMESSAGEBOX* MessageBoxRecordOfWindow(HWND box) {
  if (!box || !IsWindow(box)) return nullptr;
  void* record = GetPropA(box, kPropMessageBoxData);
  if (!IsVYNMessageBoxRecord(record)) return nullptr;
  auto* box2 = static_cast<VYNMESSAGEBOX*>(record);
  return box2->box == box ? box2 : nullptr;
}

int RegisterMessageBoxWindowClass() {
  WNDCLASSA wc = {};
  wc.style = CS_PARENTDC | CS_DBLCLKS;
  wc.lpfnWndProc = dlgMessageBox;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kMessageBoxWindowClassName;
  // A class that is already registered counts as success, because VYNShowMessageBox calls this for
  // each box.
  return RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Windows refuses to unregister a class while a window of it still exists, so the boxes must be
// gone first.
void UnregisterMessageBoxWindowClass() { UnregisterClassA(kMessageBoxWindowClassName, GetModuleHandleA(nullptr)); }

// Builds the record and the window, then either returns at once (asynchronous, 1 or 0 for success)
// or runs a modal loop and returns the button's result. An asynchronous caller gets the box handle
// in answer, not the user's choice.
LONG VYNShowMessageBox(const MessageBoxRequest& request, MessageBoxAnswer* answer) {
  RegisterMessageBoxWindowClass();
  if (answer) *answer = MessageBoxAnswer();
  HWND owner = request.owner == reinterpret_cast<HWND>(-1) ? nullptr : request.owner;
  // A child box uses the owner itself. Any other box is a popup, which must be owned by a
  // top-level window, so the owner's root is taken.
  HWND parent = (request.flags & kBoxFlagChildModal) ? owner : (owner ? GetAncestor(owner, GA_ROOT) : nullptr);
  auto* record = new VYNMESSAGEBOX;
  record->owner = owner;
  record->parent = parent;
  record->style = request.style;
  record->flags = request.flags;
  // The texts are copied because an asynchronous box outlives this call and the caller's strings
  // may not.
  record->message = DuplicateText(request.message);
  record->title = DuplicateText(request.title);
  record->first = DuplicateText(request.first);
  record->second = DuplicateText(request.second);
  record->third = DuplicateText(request.third);
  record->checkBox = DuplicateText(request.checkBox);
  record->input = DuplicateText(request.input);
  record->link = DuplicateText(request.link);
  record->details = DuplicateText(request.details);
  record->image = DuplicateText(request.image);
  record->callbackName = DuplicateText(request.callbackName);
  // The pointer itself is taken over, not a duplicate, and the record's destructor deletes the
  // value. The caller must not delete it afterwards.
  record->callbackValue = request.callbackValue;
  // WM_CREATE runs inside this call and receives the record as its creation parameter. When the
  // call returns, the layout is done and the owner already blocked.
  HWND box = CreateWindowExA(0, kMessageBoxWindowClassName, "Aten\xE7\xE3o", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                             0, 0, 0, 0, parent, nullptr, GetModuleHandleA(nullptr), record);
  if (request.flags & kBoxFlagAsync) {
    if (!box) {
      delete record;
      return 0;
    }
    if (answer) answer->box = box;
    return 1;
  }
  if (box) VYNRunModalLoop(box);
  // A quit request can end the loop while the box is still open: the box
  // goes first, so that nothing reaches the record after it is freed.
  if (box && IsWindow(box)) DestroyWindow(box);
  // Check state and text were collected during WM_DESTROY, so they are read only now that the box
  // is gone. The text is a copy that belongs to the caller, or null if nothing was collected.
  if (answer) {
    answer->checkState = record->checkState;
    answer->text = record->resultText ? StrDuplicate(record->resultText, 0) : nullptr;
  }
  if (owner && IsWindow(owner)) SetFocus(owner);
  LONG result = record->result;
  delete record;
  return result;
}

// Copies the state of the input control and check box into the record. It must run while the
// controls exist. Returns 1 whenever the box has a record, even if it has no input control.
int VYNMessageBoxCollectInput(HWND box) {
  VYNMESSAGEBOX* record = MessageBoxRecordOfWindow(box);
  if (!record) return 0;
  HWND input = GetDlgItem(box, kBoxInputId);
  if (input) {
    char className[32] = {};
    GetClassNameA(input, className, sizeof(className) - 1);
    if (lstrcmpiA(className, "EDIT") == 0) {
      int length = GetWindowTextLengthA(input);
      MessageBoxFreeText(record->resultText);
      record->resultText = static_cast<char*>(MemAlloc(static_cast<size_t>(length) + 3));
      // The mark is on the control just while its text is read and comes off right after.
      SetPropA(input, kPropPasswordMagic, reinterpret_cast<HANDLE>(kPasswordMagicNumber));
      // The count includes the terminator, so length + 1 fetches the whole text and stays inside
      // the length + 3 bytes allocated.
      GetWindowTextA(input, record->resultText, length + 1);
      RemovePropA(input, kPropPasswordMagic);
    } else if (lstrcmpiA(className, "COMBOBOX") == 0) {
      MessageBoxFreeText(record->resultText);
      record->resultText = static_cast<char*>(MemAlloc(16));
      // A combo box reports the index of its selection as decimal text, counted from 0, with "-1"
      // when nothing is selected. The longest int needs 12 bytes with its terminator, so 16 are
      // enough.
      snprintf(record->resultText, 16, "%d", static_cast<int>(SendMessageA(input, CB_GETCURSEL, 0, 0)));
    }
  }
  HWND check = GetDlgItem(box, kBoxCheckId);
  record->checkState = check && SendMessageA(check, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  return 1;
}

// Yields the right and bottom edges of the work area in screen coordinates, not its width and
// height. On a monitor 1920 wide that starts at 1920, x can be 3840. A return of 0 means out holds
// the primary screen's size instead.
int VYNGetMonitorExtent(POINT* out, HWND window) {
  if (!out) return 0;
  out->x = GetSystemMetrics(SM_CXSCREEN);
  out->y = GetSystemMetrics(SM_CYSCREEN);
  HWND current = window;
  // A hidden window says little about where the user is looking, so the search climbs to the
  // parent of a child or the owner of a top-level window until one is visible.
  while (current && !IsWindowVisible(current)) {
    HWND next = (GetWindowLongPtrA(current, GWL_STYLE) & WS_CHILD) ? GetParent(current) : GetWindow(current, GW_OWNER);
    current = next;
  }
  HMONITOR monitor = current ? MonitorFromWindow(current, MONITOR_DEFAULTTONEAREST) : nullptr;
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (!monitor || !GetMonitorInfoA(monitor, &info)) return 0;
  out->x = info.rcWork.right;
  out->y = info.rcWork.bottom;
  return 1;
}

int VYNWindowCenterOnMonitor(HWND window, DWORD flags) {
  RECT box;
  GetWindowRect(window, &box);
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  // Full primary screen, used if the monitor cannot be queried.
  RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (monitor && GetMonitorInfoA(monitor, &info)) work = info.rcWork;
  const LONG width = box.right - box.left, height = box.bottom - box.top;
  // A box 400 wide in a work area from 0 to 1920 lands at 760. Adding work.left keeps this right
  // on monitors that do not start at 0.
  LONG x = work.left + ((work.right - work.left) - width) / 2;
  LONG y = work.top + ((work.bottom - work.top) - height) / 2;
  // The box is shown in the same call that moves it, so it does not appear first at its old place.
  UINT show = (!(flags & kBoxFlagHidden) && !IsWindowVisible(window)) ? SWP_SHOWWINDOW : 0;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | show);
  return 1;
}

// Centres the box over a window, or on the monitor if that window is gone. A child box is placed
// in the client coordinates of its owner, any other in screen coordinates.
int VYNMessageBoxPlace(HWND box, HWND over, DWORD flags) {
  if (!over || !IsWindow(over)) return VYNWindowCenterOnMonitor(box, flags);
  RECT boxRect, overRect;
  GetWindowRect(box, &boxRect);
  GetWindowRect(over, &overRect);
  const LONG width = boxRect.right - boxRect.left, height = boxRect.bottom - boxRect.top;
  LONG x, y;
  if (GetPropA(box, kPropMessageBoxChildModal)) {
    RECT client;
    GetClientRect(over, &client);
    x = std::max<LONG>(0, (client.right - width) / 2);
    y = std::max<LONG>(0, (client.bottom - height) / 2);
  } else {
    x = overRect.left + ((overRect.right - overRect.left) - width) / 2;
    y = overRect.top + ((overRect.bottom - overRect.top) - height) / 2;
    POINT extent;
    // The return value is not needed, because extent is filled on failure too.
    VYNGetMonitorExtent(&extent, over);
    // Over a window from 1700 to 1900, a box 400 wide would start at 1600 and end at 2000. With an
    // extent of 1920 it is pulled back to 1520.
    if (x + width > extent.x) x = extent.x - width;
    if (y + height > extent.y) y = extent.y - height;
    // Comes after the pull to the left and up, so a box larger than the extent keeps its top left
    // corner at 0 and loses its far edges instead.
    x = std::max<LONG>(0, x);
    y = std::max<LONG>(0, y);
  }
  UINT show = (!(flags & kBoxFlagHidden) && !IsWindowVisible(box)) ? SWP_SHOWWINDOW : 0;
  SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | show);
  return 1;
}

// Centres a child box again after its owner changed size. The box is found through the property on
// the owner and checked, since the handle may be stale. Returns 0 if there is no such box.
int VYNMessageBoxRefit(HWND window) {
  auto box = static_cast<HWND>(GetPropA(window, kPropMessageBoxChildModal));
  if (!box || !IsWindow(box) || !MessageBoxRecordOfWindow(box)) return 0;
  VYNMessageBoxPlace(box, window, 0x5);
  return 1;
}

int VYNWindowRelayoutOnSize(HWND window) {
  VYNMessageBoxRefit(window);
  return 1;
}

// The heading and a blank line come before the message. Tabs are removed from both, so "Error"
// with "a\tb" gives "Error", an empty line and "ab". Without a heading the message stands alone.
std::string FormatAlertText(const char* heading, const char* message) {
  std::string text;
  if (heading) text = std::string(heading) + "\r\n\r\n";
  text += message ? message : "";
  text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
  return text;
}

// Uses the system's own MessageBoxA without an owner, not the box window above, so it needs
// neither the window class nor a record. The call blocks until the user answers.
int VYNAlertf(const char* heading, const char* format, ...) {
  char message[1025] = {};
  va_list args;
  va_start(args, format);
  // A longer message is cut to 1024 characters and still terminated.
  vsnprintf(message, sizeof(message), format ? format : "", args);
  va_end(args);
  MessageBoxA(nullptr, FormatAlertText(heading, message).c_str(), "Alert", MB_OK);
  return 1;
}
