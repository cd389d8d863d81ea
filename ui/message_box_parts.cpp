// The message box's input control, image and details popup.
#include "ui/message_box_parts.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/heap.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "runtime/window_helpers.h"
#include "runtime/window_messages.h"
#include "ui/container_window.h"
#include "ui/container_window_child_paint.h"
#include "ui/menu_look.h"
#include "ui/message_loop.h"
#include "ui/mirel_defs.h"
#include "ui/motion.h"
#include "ui/page_events.h"
#include "ui/page_host.h"
#include "ui/skin_image.h"
#include "ui/skin_paint.h"
#include "ui/window_lists.h"
#include "ui/window_operations.h"
#include "ui/window_show.h"
#include "ui/window_skin_class.h"
#include "ui/window_skin_link.h"

namespace {

// Holds a heap-allocated LockedSharedPointer that belongs to the control: StaticImageAttach stores
// it and deletes the one it replaces, StaticImageDraw borrows it, and StaticImageDetach deletes
// it.
constexpr char kPropStaticImage[] = "VYNIMAGE::MARSHAL";
constexpr int kDetailsCloseId = 5100;
constexpr int kDetailsTextId = 5000;
// Counts characters without the terminator, so buffers of this length are declared one byte
// larger.
constexpr size_t kFieldBufferSize = 1025;

// A numeric field between two positions, read as a decimal integer (blanks
// skipped; reading stops at the first other character). Fields longer than
// the work buffer are cut to it.
LONG ReadNumber(const char* from, const char* to) {
  // The zeroed extra byte ends the string even when a field fills all 1025 characters, so atol
  // cannot run past the buffer.
  char buffer[kFieldBufferSize + 1] = {};
  size_t length = std::min<size_t>(static_cast<size_t>(to - from), kFieldBufferSize);
  memcpy(buffer, from, length);
  return atol(buffer);
}

// Strips blanks and tabs at both ends within the same buffer, so the pointer the caller must free
// stays valid. A text of blanks alone becomes empty.
void TrimInPlace(char* text) {
  char* start = text;
  while (*start == ' ' || *start == '\t') ++start;
  // The ranges overlap, hence memmove; the added 1 carries the terminator along.
  memmove(text, start, strlen(start) + 1);
  size_t length = strlen(text);
  while (length && (text[length - 1] == ' ' || text[length - 1] == '\t')) text[--length] = 0;
}

// Removes one pair of enclosing double quotes (blanks around them too).
char* UnquotedCopy(const char* text) {
  // The copy belongs to the caller, who frees it with MemFree.
  char* copy = StrDuplicate(text, 0);
  TrimInPlace(copy);
  size_t length = strlen(copy);
  // The length test keeps a single quote character from counting as both ends of a pair. For "abc"
  // in quotes the length is 5: three characters move down and the terminator lands at index 3.
  if (length >= 2 && copy[0] == '"' && copy[length - 1] == '"') {
    memmove(copy, copy + 1, length - 2);
    copy[length - 2] = 0;
  }
  return copy;
}

// Items separated by commas outside quotes, each trimmed and unquoted; the
// first is selected, or the one written as "text,true" inside its quotes.
LONG FillComboBox(HWND combo, const char* value) {
  // Pixel width of the widest item text, returned so that the caller can size a list whose width
  // follows its items.
  LONG widest = 0;
  const char* p = value;
  int index = 0, selected = 0;
  while (p && *p) {
    const char* comma = StrFindOutsideQuotes(p, ",", 1);
    size_t length = comma ? static_cast<size_t>(comma - p) : strlen(p);
    char* part = static_cast<char*>(MemAlloc(length + 1));
    memcpy(part, p, length);
    char* item = UnquotedCopy(part);
    MemFree(part);
    // A comma can survive in an item only inside quotes, because the split stops at the commas
    // outside them. For the value a, b, "c,true" the third item is c,true: the mark is cut off,
    // "c" is added and index 2 becomes the selection. If several items are marked, the last one
    // wins.
    char* mark = strrchr(item, ',');
    if (mark && lstrcmpiA(mark + 1, "true") == 0) {
      *mark = 0;
      selected = index;
    }
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    widest = std::max(widest, MenuTextMeasure(item, nullptr, MenuDefaultFontSize(), 0).cx);
    MemFree(item);
    ++index;
    // After the last item the pointer becomes null and ends the loop. A trailing comma leaves an
    // empty rest, which adds no item.
    p = comma ? comma + 1 : nullptr;
  }
  SendMessageA(combo, CB_SETCURSEL, selected, 0);
  return widest;
}

// The dialog "MESSAGEBOXDETAILS": a tool popup, Tahoma 8, 61 x 38 units,
// with the close button 5100 and the text 5000 (placed at run time).
const DLGTEMPLATE* DetailsDialogTemplate() {
  // Static because the returned pointer refers to this block, which is filled on the first call
  // and reused afterwards. The header and font take 20 words, the first control ends at word 33,
  // one word of padding follows, and the second ends at word 47, well within 128.
  alignas(4) static WORD words[128] = {};
  static bool made = false;
  if (made) return reinterpret_cast<const DLGTEMPLATE*>(words);
  WORD* cursor = words;
  // Windows expects each DLGITEMTEMPLATE on a 4-byte boundary, while the parts before it are
  // written in 2-byte words.
  auto align = [&] {
    while ((reinterpret_cast<uintptr_t>(cursor) & 3) != 0) *cursor++ = 0;
  };
  auto* dialog = reinterpret_cast<DLGTEMPLATE*>(cursor);
  dialog->style = WS_POPUP | DS_SETFONT;
  dialog->dwExtendedStyle = WS_EX_TOOLWINDOW;
  // Must equal the number of entries in the controls array below, since the dialog manager reads
  // that many items.
  dialog->cdit = 2;
  dialog->cx = 61;
  dialog->cy = 38;
  // The menu, class, title and font fields must follow in exactly this order; the point size and
  // face name are present because the style has DS_SETFONT.
  cursor = reinterpret_cast<WORD*>(dialog + 1);
  *cursor++ = 0;  // no menu
  *cursor++ = 0;  // the standard dialog class
  *cursor++ = 0;  // no title
  *cursor++ = 8;  // point size
  for (const char* face = "Tahoma"; *face; ++face) *cursor++ = static_cast<WORD>(*face);
  *cursor++ = 0;
  struct Control {
    DWORD style;
    short x, y, cx, cy;
    WORD id;
    WORD atom;  // predefined class: 0x80 button, 0x82 static
  } controls[] = {{WS_CHILD | WS_VISIBLE | WS_TABSTOP, 27, 19, 27, 14, static_cast<WORD>(kDetailsCloseId), 0x80},
                  {WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOPREFIX, 5, 6, 8, 8, static_cast<WORD>(kDetailsTextId), 0x82}};
  for (const Control& c : controls) {
    align();
    auto* item = reinterpret_cast<DLGITEMTEMPLATE*>(cursor);
    item->style = c.style;
    item->x = c.x;
    item->y = c.y;
    item->cx = c.cx;
    item->cy = c.cy;
    item->id = c.id;
    cursor = reinterpret_cast<WORD*>(item + 1);
    *cursor++ = 0xFFFF;
    *cursor++ = c.atom;
    *cursor++ = 0;  // empty text
    *cursor++ = 0;  // no creation data
  }
  made = true;
  return reinterpret_cast<const DLGTEMPLATE*>(words);
}

// The details text: after the first comma outside quotes, one pair of
// quotes removed.
char* DetailsText(const char* details) {
  // A description without a comma outside quotes has no details text and gives null; otherwise the
  // caller frees the result. For Detalhes, "x" the result is x.
  const char* comma = StrFindOutsideQuotes(details, ",", 1);
  if (!comma) return nullptr;
  char* raw = StrDuplicate(comma + 1, 0);
  size_t length = strlen(raw);
  while (length && raw[0] == ' ') memmove(raw, raw + 1, length--);
  if (length >= 2 && raw[0] == '"' && raw[length - 1] == '"') {
    memmove(raw, raw + 1, length - 2);
    raw[length - 2] = 0;
  }
  return raw;
}

// Sizes the popup for the box's message and places it at the box's details
// button.
void LayOutDetails(HWND popup, VYNMESSAGEBOX* record) {
  WindowPointer object;
  VYNCreateWindowParam(&object, popup, nullptr, "MessageBoxDetails", 0x408);
  // The popup takes the skin of its box's class; without one it keeps its
  // plain frame (the window flags would give it a caption).
  VYNWindowLoadSkin(popup);
  if (WindowSkinIsActive(object->skin)) VYNWindowApplyFlags(popup, nullptr, object->skin);
  HWND close = GetDlgItem(popup, kDetailsCloseId);
  HWND label = GetDlgItem(popup, kDetailsTextId);
  SetWindowTextA(close, "Fechar");
  char* text = DetailsText(record->details);
  SetWindowTextA(label, text ? text : "");
  for (HWND child : {label, close}) {
    if (child) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  }
  RECT margins = {4, 4, 4, 4};
  LONG minimum = 0;
  if (WindowSkinIsActive(object->skin)) {
    // A 1000 x 1000 probe rectangle turns the skin's client area into margins: an area ending at
    // 992 leaves a right margin of 1000 - 992 = 8.
    RECT area = {0, 0, 1000, 1000};
    if (WindowSkinClientArea(object->skin, &area, false)) margins = {area.left, area.top, 1000 - area.right, 1000 - area.bottom};
  }
  const LONG screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // Sized for the text it shows: a details text longer than the box's
  // message would otherwise be cut off.
  SIZE measured = MenuTextMeasure(text ? text : "", nullptr, MenuDefaultFontSize(), 0, screenW - screenW / 5);
  // The text can go now: the label took its own copy in SetWindowTextA and the measuring is done.
  MemFree(text);
  LONG w = std::min<LONG>(std::max<LONG>(std::max<LONG>(measured.cx, 68), minimum), screenW - screenW / 5);
  LONG h = std::min<LONG>(measured.cy + 20, screenH - screenH / 3);
  SetWindowPos(popup, nullptr, 0, 0, w + margins.left + margins.right, h + margins.top + margins.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client = {};
  GetClientRect(popup, &client);
  // Taken from the real client area after sizing, so a frame added by the window flags is already
  // subtracted. With no frame, 4-pixel margins and a text 100 wide, the popup is 108 wide, the
  // label 100, and the 60-pixel button starts at 4 + 100 - 60 = 44.
  const LONG textWidth = client.right - margins.left - margins.right;
  SetWindowPos(label, nullptr, margins.left, margins.top, textWidth, measured.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(close, nullptr, margins.left + textWidth - 60, margins.top + measured.cy + 4, 60, 20,
               SWP_NOZORDER | SWP_NOACTIVATE);
  RECT anchor = {};
  GetWindowRect(GetDlgItem(record->box, kBoxDetailsId), &anchor);
  // A WS_POPUP window is placed in screen coordinates, which is what GetWindowRect delivered. The
  // popup's top left corner falls on the button's.
  SetWindowPos(popup, nullptr, anchor.left, anchor.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetPropA(popup, "NOACTIVATE", reinterpret_cast<HANDLE>(1));
  // Shown without activation, and before CreateDialogIndirectParamA returns: MessageBoxRunDetails
  // runs its loop only while the popup is visible.
  ShowWindow(popup, SW_SHOWNA);
}

INT_PTR CALLBACK MessageBoxDetailsDlgProc(HWND popup, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_INITDIALOG is kept out here because its case calls the preamble itself and goes on to the
  // layout whatever the preamble answers.
  if (message != WM_INITDIALOG && WindowProcPreamble(lparam, popup, message)) return TRUE;
  // The second condition keeps a WM_NULL from passing as a close request should CMSG_CLOSEWINDOW
  // be 0.
  if (message == CMSG_CLOSEWINDOW && message) {
    VYNWindowRequestClose(popup);
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG:
      WindowProcPreamble(lparam, popup, message);
      LayOutDetails(popup, reinterpret_cast<VYNMESSAGEBOX*>(lparam));
      // FALSE tells the dialog manager not to set the focus to the first control.
      return FALSE;
    case WM_COMMAND:
      // Posted rather than sent, so that the button finishes handling its click before the popup
      // is closed. Other commands that reach this case are swallowed.
      if (LOWORD(wparam) == kDetailsCloseId) PostMessageA(popup, CMSG_CLOSEWINDOW, 0, 0);
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
      // Without the transparent mode the label's text would be drawn on boxes of the DC's own
      // background colour. The brush returned below is a system brush and must not be deleted.
      SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_INFOBK));
    // The last message the window gets, so its entries in both window lists go here. The object is
    // fetched while the window still has its parameter, which is removed last.
    case WM_NCDESTROY: {
      WindowPointer object;
      VYNGetWindowObject(popup, &object);
      if (object.IsSet()) WindowObjectList()->RemoveKey(object.Get());
      GlobalWindowList()->RemoveKey(popup);
      VYNRemoveWindowParam(popup);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

// Splits at the first four commas, without regard to quotes, and takes all the rest as the value.
// The old contents of *out are overwritten, not freed, so a value from an earlier call must be
// released first.
void MessageBoxParseInput(const char* text, MessageBoxInputSpec* out) {
  *out = MessageBoxInputSpec();
  if (!text) return;
  const char* commas[4] = {};
  const char* p = text;
  // The value may contain commas itself, so the search ends at the fourth. For "COMBOBOX, -2, 24,
  // 0, a, b" the value is "a, b".
  for (int i = 0; i < 4 && p; ++i) {
    commas[i] = strchr(p, ',');
    p = commas[i] ? commas[i] + 1 : nullptr;
  }
  char type[kFieldBufferSize + 1] = {};
  size_t typeLength = commas[0] ? static_cast<size_t>(commas[0] - text) : strlen(text);
  memcpy(type, text, std::min(typeLength, kFieldBufferSize));
  TrimInPlace(type);
  static const char* kTypes[] = {"WEBBROWSER", "IMAGE", "EDIT", "COMBOBOX", "TRACKBAR"};
  for (const char* name : kTypes) {
    size_t length = strlen(type);
    // Any leading part of a name matches in either case, and the first match in table order
    // counts: "COMBO" gives COMBOBOX and "T" gives TRACKBAR. An empty type matches the first
    // entry, WEBBROWSER; an unknown one leaves out->type at its default.
    if (length <= strlen(name) && _strnicmp(name, type, length) == 0) {
      strcpy(out->type, name);
      break;
    }
  }
  // A number counts only when a comma closes its field: "EDIT, 200" leaves the width 0, while
  // "EDIT, 200, 30, 0" yields width and height but no style.
  if (commas[0] && commas[1]) out->width = ReadNumber(commas[0] + 1, commas[1]);
  if (commas[1] && commas[2]) out->height = ReadNumber(commas[1] + 1, commas[2]);
  if (commas[2] && commas[3]) out->style = static_cast<DWORD>(ReadNumber(commas[2] + 1, commas[3]));
  if (commas[3]) {
    // Set by the fourth comma alone, so an empty value is still complete. The value is a heap copy
    // that the caller frees.
    out->complete = true;
    out->value = UnquotedCopy(commas[3] + 1);
  }
}

bool IsDirectImageReference(const char* name) {
  if (!name) return false;
  if (_strnicmp(name, "url( ", 5) == 0) return true;
  if (_strnicmp(name, "vyn:", 4) == 0) name += 4;
  if (strncmp(name, "\\\\", 2) == 0 || strncmp(name, "//", 2) == 0) return true;
  if (((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')) && name[1] == ':') return true;
  return _strnicmp(name, "file:", 5) == 0 || _strnicmp(name, "http:", 5) == 0 || _strnicmp(name, "https:", 6) == 0 ||
         _strnicmp(name, "www.", 4) == 0;
}

namespace {

// Keeps the window procedure that AnimatedImageProc replaced. Its presence also tells
// StaticImageAttach that the static already plays a motion.
constexpr char kPropAnimatedImageProc[] = "VYNIMAGE::PROC";

// The static's background (the box skin behind it) with the motion's
// current frame over it, drawn in one copy.
void PaintAnimatedImage(HWND control, HDC target) {
  RECT client = {};
  GetClientRect(control, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  ScopedMemoryDC memory(CreateCompatibleDC(target));
  ScopedGdiObject bitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
  if (!memory.get() || !bitmap.get()) return;
  // Declared after the DC and the bitmap, so it is destroyed before them: the bitmap is deselected
  // before it is deleted.
  ScopedSelectObject selected(memory.get(), bitmap.get());
  if (!SKINPaintParentBackground(&client, memory.get(), control, GetParent(control), nullptr)) {
    FillRect(memory.get(), &client, GetSysColorBrush(COLOR_BTNFACE));
  }
  if (const VYNMOTION* motion = VYNMotionOfWindow(control)) {
    // A negative offset asks for centring on that axis: a frame 20 wide in a client area 40 wide
    // starts at 10.
    const LONG x = motion->x < 0 ? (client.right - motion->frameWidth) / 2 : motion->x;
    const LONG y = motion->y < 0 ? (client.bottom - motion->frameHeight) / 2 : motion->y;
    VYNMotionPaintFrame(motion, memory.get(), x, y);
  }
  BitBlt(target, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
}

// A static that plays an animated image: it draws the current frame; its
// motion stops (and its reference goes) with the window.
LRESULT CALLBACK AnimatedImageProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read before the switch because WM_NCDESTROY removes the property, yet that message must still
  // be passed to the previous procedure.
  const auto previous = reinterpret_cast<WNDPROC>(GetPropA(control, kPropAnimatedImageProc));
  switch (message) {
    case WM_ERASEBKGND:
      // Reports the background as erased: the painter covers the whole client area in one copy,
      // and a separate erase would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint = {};
      HDC dc = BeginPaint(control, &paint);
      PaintAnimatedImage(control, dc);
      EndPaint(control, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintAnimatedImage(control, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_DESTROY:
      // The message goes on to the previous procedure afterwards, so the rest of the chain also
      // hears of the destruction.
      VYNMotionStop(VYNMotionOfWindow(control));
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropA(control, kPropAnimatedImageProc);
      break;
    default:
      break;
  }
  return previous ? CallWindowProcA(previous, control, message, wParam, lParam)
                  : DefWindowProcA(control, message, wParam, lParam);
}

}  // namespace

// On success the control keeps the image or its motion and *size, if asked for, is the room it
// needs. On failure *size is untouched and the control holds no new image.
bool StaticImageAttach(HWND control, const char* path, SIZE* size) {
  if (!control || !path || !*path) return false;
  // Every image's static is drawn over the box behind it as one of the
  // box's subclassed children: a still image by the container's painting
  // of the (owner-drawn) static, an animated one by its own painter on top.
  SetPropA(control, "TRANSPARENT", reinterpret_cast<HANDLE>(1));
  // Comes before the animated painter is installed below, so that painter saves and later calls
  // whatever procedure the control has after this step.
  SubclassChildWindows(control);
  auto* holder = new LockedSharedPointer<GdiObjectRecord>();
  VYNMOTION* motion = nullptr;
  SKINLoadImage(path, holder, 0, nullptr, &motion);
  if (!holder->IsSet() || !(*holder)->handle) {
    VYNMotionRelease(motion);
    delete holder;
    return false;
  }
  // Attaching is tried only on a static that plays nothing yet; otherwise AnimatedImageProc would
  // be saved as its own predecessor and call itself without end.
  if (motion && !GetPropA(control, kPropAnimatedImageProc) && VYNMotionAttachToWindow(motion, control)) {
    // An animated image shows one frame at a time: the static is as large
    // as a frame and draws the current one at each step of the motion.
    VYNMotionRelease(motion);  // the window's reference remains
    delete holder;
    // The property must be set before the procedure is swapped, because AnimatedImageProc looks up
    // its predecessor there for every message.
    SetPropA(control, kPropAnimatedImageProc,
             reinterpret_cast<HANDLE>(GetWindowLongPtrA(control, GWLP_WNDPROC)));
    SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AnimatedImageProc));
    VYNMotionStart(motion);
    // One frame, not the strip: three frames of 20 x 20 in a 20 x 60 picture give 20 x 20 here,
    // while the still path below gives 20 x 60.
    if (size) *size = SIZE{motion->frameWidth, motion->frameHeight};
    return true;
  }
  // Also a motion that could not be bound (or a static already playing
  // one) is shown still.
  VYNMotionRelease(motion);
  // Taking the property off before deleting leaves no moment in which it names a freed holder.
  auto* old = static_cast<LockedSharedPointer<GdiObjectRecord>*>(RemovePropA(control, kPropStaticImage));
  delete old;
  SetPropA(control, kPropStaticImage, holder);
  // The subclass would paint the static as text: its own painting asks the
  // box to draw the item (WM_DRAWITEM), which draws the image.
  SetPropA(control, kPropPaintingDefault, reinterpret_cast<HANDLE>(1));
  InvalidateRect(control, nullptr, TRUE);
  if (size) *size = SIZE{(*holder)->width, (*holder)->height};
  return true;
}

bool StaticImageDraw(const DRAWITEMSTRUCT* draw) {
  if (!draw || draw->CtlType != ODT_STATIC || !draw->hwndItem) return false;
  auto* holder = static_cast<LockedSharedPointer<GdiObjectRecord>*>(GetPropA(draw->hwndItem, kPropStaticImage));
  if (!holder || !holder->IsSet() || !(*holder)->handle) return false;
  const RECT& item = draw->rcItem;
  const LONG width = item.right - item.left, height = item.bottom - item.top;
  // From here on the answer is true even when nothing gets painted, because the static does hold
  // an image; false means it has none.
  if (width <= 0 || height <= 0) return true;
  ScopedMemoryDC memory(CreateCompatibleDC(draw->hDC));
  ScopedGdiObject bitmap(CreateCompatibleBitmap(draw->hDC, width, height));
  if (!memory.get() || !bitmap.get()) return true;
  ScopedSelectObject selected(memory.get(), bitmap.get());
  // The off-screen bitmap starts at 0,0; the item's own offset is applied only in the final copy.
  RECT box = {0, 0, width, height};
  if (!SKINPaintParentBackground(&box, memory.get(), draw->hwndItem, GetParent(draw->hwndItem), nullptr)) {
    FillRect(memory.get(), &box, GetSysColorBrush(COLOR_BTNFACE));
  }
  SKINDrawImage(&box, -1, 0, 0, -1, SkinPaintEffect(), memory.get(), holder);
  BitBlt(draw->hDC, item.left, item.top, width, height, memory.get(), 0, 0, SRCCOPY);
  return true;
}

// Frees what StaticImageAttach keeps on a control.
static void StaticImageDetach(HWND control) {
  // RemovePropA gives null for a control without an image and deleting null does nothing, so an
  // edit line or a list may come through here too.
  delete static_cast<LockedSharedPointer<GdiObjectRecord>*>(RemovePropA(control, kPropStaticImage));
  RemovePropA(control, kPropPaintingDefault);
  VYNMotionStop(VYNMotionOfWindow(control));
}

// Writes the path to load into out: a direct reference as it stands, a word through the "image"
// section of the box's active skin, so "question" is looked up as "image.question". Without an
// active skin a word resolves to nothing.
static bool ResolveImage(HWND box, const char* name, char* out, size_t size) {
  if (IsDirectImageReference(name)) {
    StrCopyBounded(size - 1, out, name);
    return *out != 0;
  }
  SkinPointer skin;
  VYNGetWindowParam(box, &skin);
  if (!WindowSkinIsActive(skin)) return false;
  char key[300];
  snprintf(key, sizeof(key), "image.%s", name);
  return MirelDefsGetText(skin->binding.defs, "#class", key, out, size - 1, "") && *out;
}

bool MessageBoxAttachImage(HWND box, const char* image, SIZE* size) {
  char path[MAX_PATH + 1] = {};
  if (!ResolveImage(box, image, path, sizeof(path))) return false;
  // Made without WS_VISIBLE and with no size; the size reported back is what the box needs to
  // place it.
  HWND control = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, box,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBoxImageId)), GetModuleHandleA(nullptr),
                                 nullptr);
  if (!control) return false;
  if (StaticImageAttach(control, path, size)) return true;
  // Removes the empty static, so a box without an image has no control under kBoxImageId.
  DestroyWindow(control);
  return false;
}

bool MessageBoxSkinInsets(const SkinPointer& skin, RECT* out) {
  if (!WindowSkinIsActive(skin)) return false;
  constexpr LONG kWidth = 400, kHeight = 300;
  RECT area = {0, 0, kWidth, kHeight};
  // The skin is applied to a 400 x 300 sample and the distances to its edges are the insets: with
  // 8 on every side the area is 8, 8, 392, 292 and the right inset is 400 - 392 = 8.
  if (!WindowSkinClientArea(skin, &area, false)) return false;
  *out = RECT{area.left, area.top, kWidth - area.right, kHeight - area.bottom};
  return true;
}

LONG MessageBoxSkinButtonStrip(const SkinPointer& skin) {
  if (!WindowSkinIsActive(skin)) return 0;
  // An anchored top follows the bottom edge: two heights tell it.
  RECT low = {0, 0, 400, 300}, high = {0, 0, 400, 600};
  if (!WindowSkinClientArea(skin, &low, false) || !WindowSkinClientArea(skin, &high, false)) return 0;
  // With a top inset of -40 the tops are 260 and 560; they differ, so the strip is 300 - 260 = 40
  // high. With an inset of 8 both tops are 8 and the answer is 0.
  return high.top != low.top ? 300 - low.top : 0;
}

void MessageBoxBindControlSkin(HWND control, const SkinPointer& skin) {
  SetPropA(control, "TRANSPARENT", reinterpret_cast<HANDLE>(1));
  VYNWindowSetSkin(control, skin);
}

SkinPointer MessageBoxBindControlClass(HWND control, const char* className) {
  SkinPointer skin;
  if (!control || !MenuLoadClassSkin(control, className, &skin) || !skin.IsSet()) return SkinPointer();
  MessageBoxBindControlSkin(control, skin);
  return skin;
}

SIZE MessageBoxCreateInput(HWND box, const char* description, MessageBoxInputSpec* out) {
  // Fills *out in every case, including the value the caller has to free; all the branches below
  // read from it.
  MessageBoxParseInput(description, out);
  SIZE size = {out->width, out->height};
  if (!out->complete) return size;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBoxInputId));
  HWND control = nullptr;
  if (strcmp(out->type, "IMAGE") == 0) {
    char path[MAX_PATH + 1] = {};
    if (ResolveImage(box, out->value, path, sizeof(path))) {
      control = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, box, id,
                                instance, nullptr);
      SIZE image = {};
      // A height of -1 means the image's own height; any other height stays as given. If loading
      // fails the static remains, without an image.
      if (control && StaticImageAttach(control, path, &image) && size.cy == -1) size.cy = image.cy;
    }
  } else if (strcmp(out->type, "EDIT") == 0) {
    // Style bits from the page apply (ES_PASSWORD and the like), but the
    // control stays a visible child of the box.
    DWORD style = (out->style & ~(WS_POPUP | WS_CAPTION | WS_CHILD)) | WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
    control = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", style, 0, 0, 0, 0, box, id, instance, nullptr);
    if (control) {
      SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
      SetWindowTextA(control, out->value);
      // Selects the preset text, so that typing replaces it.
      if (*out->value) SendMessageA(control, EM_SETSEL, 0, -1);
      MessageBoxBindControlClass(control, "#messagebox.edit");
    }
  } else if (strcmp(out->type, "COMBOBOX") == 0) {
    control = CreateWindowExA(WS_EX_CLIENTEDGE, "COMBOBOX", "",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS |
                                  CBS_NOINTEGRALHEIGHT,
                              0, 0, 0, 0, box, id, instance, nullptr);
    if (control) {
      SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
      LONG widest = FillComboBox(control, out->value);
      SkinPointer skin = MessageBoxBindControlClass(control, "#messagebox.combobox");
      RECT insets = {};
      if (MessageBoxSkinInsets(skin, &insets)) widest += insets.left + insets.right;
      // A width of -2 asks for a list as wide as its items: a widest text of 50 with skin insets
      // of 10 and 10 gives 50 + 20 + 30 = 100. Other widths are kept.
      if (size.cx == -2) size.cx = widest + 30;
    }
  } else if (strcmp(out->type, "TRACKBAR") == 0) {
    control = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0,
                              box, id, instance, nullptr);
    if (control) {
      // The description's value is not read for this type: with "TRACKBAR, 100, 30, 0, 77" the
      // position is still 10.
      SendMessageA(control, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
      SendMessageA(control, TBM_SETPOS, TRUE, 10);
      SendMessageA(control, TBM_SETPAGESIZE, 0, 4);
      SendMessageA(control, TBM_SETSEL, FALSE, MAKELPARAM(0, 50));
      SendMessageA(control, TBM_SETSELSTART, FALSE, 0);
      SendMessageA(control, TBM_SETSELEND, TRUE, 40);
    }
  }
  // For a page the style field carries the container flags instead of window style bits.
  if (strcmp(out->type, "WEBBROWSER") == 0) MessageBoxHostPage(box, out->value, out->style);
  return size;
}

HWND MessageBoxHostPage(HWND box, const char* url, DWORD flags) {
  HWND host = VYNCreateContainerHost(kBoxInputId, box);
  if (!host) return nullptr;
  // Marks the host before the page is made, so the mark alone does not prove that a page exists;
  // MessageBoxPageKeepsOpen also checks for the container.
  SetPropA(host, kPropHostedPage, const_cast<char*>("TRUE"));
  ContainerCreateParams params;
  params.url = StrDuplicate(url ? url : "", 0);
  params.flags = flags | WB_VISIBLE | WB_WAITRENDERCOMPLETE;
  // A page that cannot be made leaves an empty host: the box keeps its room.
  if (!GetContainerPageHost()->CreateBrowserControl(box, host, &params)) return host;
  ContainerPointer container;
  VYNGetContainerOfWindow(host, &container);
  if (container.IsSet()) {
    GetContainerPageHost()->Navigate(container, params.url, 0);
    ShowWindow(host, SW_SHOWNA);
  }
  return host;
}

bool MessageBoxPageKeepsOpen(HWND box, VYNMESSAGEBOX* record) {
  if (!record || !record->owner) return false;
  WindowPointer object;
  VYNGetWindowObject(box, &object);
  HWND input = GetDlgItem(box, kBoxInputId);
  if (!object.IsSet() || !input || !GetPropA(input, kPropHostedPage)) return false;
  ContainerPointer hosted;
  VYNGetContainerOfWindow(input, &hosted);
  if (!hosted.IsSet()) return false;
  // The page that opened the box decides; it hears which hosted page is
  // closing as the call's source container.
  HWND ownerPage = VYNFindContainerWindow(record->owner);
  if (!ownerPage) return false;
  // Waits for the owner page's answer, so the box's closing is held up until that page has
  // replied. Any answer but VYNACTION_CANCEL lets the box close.
  return VYNDeliverAPCNoArgs(ownerPage, "VYNOnMessageBoxClosing", kDeliverWait, hosted) == VYNACTION_CANCEL;
}

void MessageBoxRunDetails(HWND box, VYNMESSAGEBOX* record) {
  HWND button = GetDlgItem(box, kBoxDetailsId);
  if (!button || !StrFindOutsideQuotes(record->details, ",", 1)) return;
  SkinPointer boxSkin;
  VYNGetWindowParam(box, &boxSkin);
  const bool skinned = WindowSkinIsActive(boxSkin);
  // Holds the skinned button in its pressed look while the popup is open; it is released after the
  // loop.
  if (skinned) SendMessageA(button, BM_SETSTATE, TRUE, 0);
  HWND popup = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), DetailsDialogTemplate(), box,
                                          MessageBoxDetailsDlgProc, reinterpret_cast<LPARAM>(record));
  // A nested message loop: the function returns only once the popup is gone or hidden, a click
  // lands outside it, or the loop is told to quit.
  while (popup && IsWindowVisible(popup)) {
    MSG message;
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) {
      // This loop has consumed the WM_QUIT, so it is posted again with its exit code for the loop
      // that runs the box.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (got == -1) {
      LogPrintf("*** CRITICAL: GetMessageExt: returned -1");
      break;
    }
    try {
      TranslateMessage(&message);
      if (message.message == WM_LBUTTONDOWN || message.message == WM_RBUTTONDOWN ||
          message.message == WM_NCLBUTTONDOWN || message.message == WM_NCRBUTTONDOWN) {
        POINT point;
        GetCursorPos(&point);
        HWND under = WindowFromPoint(point);
        // Comparing root windows makes a click on the popup's label or close button count as
        // inside.
        if (GetAncestor(under, GA_ROOT) != popup) {
          // The click reaches its window, except a click on the details
          // button, which only closes the popup.
          if (under != button) PostMessageA(message.hwnd, message.message, message.wParam, message.lParam);
          break;
        }
      }
      // Gives the popup its dialog keys, such as Tab; messages it does not use are dispatched
      // normally.
      if (!IsDialogMessageA(popup, &message)) DispatchMessageA(&message);
    } catch (...) {
      LogPrintf("!dlgMessageBox: Unexpected exception...");
    }
  }
  // Messages handled in the loop may have destroyed the box and its button, or the popup itself,
  // so both handles are checked again.
  if (skinned && IsWindow(button)) SendMessageA(button, BM_SETSTATE, FALSE, 0);
  if (popup && IsWindow(popup)) DestroyWindow(popup);
}

void MessageBoxReleaseImages(HWND box) {
  // Must run while the controls exist, since the images are reached through their window
  // properties. The input control is included because an IMAGE input holds one as well.
  for (int id : {kBoxImageId, kBoxInputId}) {
    HWND control = GetDlgItem(box, id);
    if (control) StaticImageDetach(control);
  }
}
