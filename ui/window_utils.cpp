/*
 * Small helpers for window code: mouse and capture state, button states, paint DCs, child
 * clipping, tree and list queries, list node clean-up, and parsing of style and event text. Most
 * are independent of each other and keep their state on the window, as properties or in its window
 * object. The exception is the click point, which is shared by the whole process: StoreClickPoint
 * sets it, and IsClickWithinSlop compares against it and clears it. Some calls come in pairs, such
 * as BeginWindowPaintDC with EndWindowPaintDC and SetMouseCaptureOwner with ReleaseMouseCapture.
 * Functions that return new text take it from MemAlloc and hand it to the caller.
 */
#include "ui/window_utils.h"

#include <commctrl.h>

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "runtime/heap.h"
#include "runtime/records.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "ui/skin.h"
#include "ui/window_show.h"

namespace {

// The stored press point of the click slop (one per process, as the mouse).
volatile LONG g_clickX = -1;
volatile LONG g_clickY = -1;

// TVM_GETITEMRECT takes the item in the rectangle's first bytes.
bool GetTreeItemRect(HWND tree, HTREEITEM item, RECT* rect) {
  memset(rect, 0, sizeof(*rect));
  memcpy(rect, &item, sizeof(item));
  // FALSE asks for the whole line of the item, not just its text. The control answers 0 for an
  // item that is not visible, for example one under a collapsed parent.
  return SendMessageA(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(rect)) != 0;
}

bool IsWordDelimiter(char c) { return c == ' ' || c == ',' || c == ';' || c == '\t'; }

}  // namespace

bool PrimaryButtonHeld() {
  // GetAsyncKeyState reports the physical buttons, so with swapped buttons the primary one is the
  // right.
  const int key = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  return (GetAsyncKeyState(key) & 0x8000) != 0;
}

bool IsDialogWindow(HWND window) { return WindowClassIs(window, "#32770"); }

bool WindowClassIs(HWND window, const char* name) {
  // The buffer starts empty, so a window whose class cannot be read compares as "". Class names
  // are cut to 63 characters.
  char className[64] = {};
  GetClassNameA(window, className, sizeof(className));
  return ClassNameIs(className, name);
}

bool ClassNameIs(const char* className, const char* name) { return lstrcmpiA(className, name) == 0; }

bool OnWindowThread(HWND window) {
  // An invalid window yields thread id 0, which no running thread has, so the answer is then
  // false.
  return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

HWND WindowUnderCursor() {
  POINT point = {};
  GetCursorPos(&point);
  return WindowFromPoint(point);
}

int GetWindowBorderWidth(HWND window) {
  WINDOWINFO info = {};
  info.cbSize = sizeof(info);
  if (!IsWindow(window) || !GetWindowInfo(window, &info)) return 0;
  return static_cast<int>(info.cxWindowBorders);
}

int GetWindowBorderHeight(HWND window) {
  WINDOWINFO info = {};
  info.cbSize = sizeof(info);
  if (!IsWindow(window) || !GetWindowInfo(window, &info)) return 0;
  return static_cast<int>(info.cyWindowBorders);
}

void VYNDragWindowByCaption(HWND window) {
  POINT point = {};
  GetCursorPos(&point);
  const LPARAM at = MAKELPARAM(point.x, point.y);
  // The capture has to be given up first, or the system's move loop could not take the mouse.
  ReleaseCapture();
  // The default handling of a caption press runs the whole move loop inside this call, so the next
  // line is reached when the drag is over.
  SendMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, at);
  SendMessageA(window, WM_NCLBUTTONUP, HTCAPTION, at);
}

LRESULT EraseBackgroundNow(HWND window, HDC dc) {
  if (!IsWindow(window)) return 0;
  if (OnWindowThread(window)) return SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  DWORD_PTR result = 0;
  // A window of another thread could block this one. A hung thread is given up on, while one that
  // still responds is waited for even beyond 250 ms. On failure result stays 0, which reads as not
  // erased.
  SendMessageTimeoutA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0,
                      SMTO_ABORTIFHUNG | SMTO_NOTIMEOUTIFNOTHUNG, 250, &result);
  return static_cast<LRESULT>(result);
}

// A null window stands for the calling thread, and then no link is recorded. A window without a
// window object is refused, since there would be nowhere to record it.
int VYNLinkThreadInput(HWND window, HWND target, int attach) {
  WindowPointer object;
  if (window) VYNGetWindowObject(window, &object);
  if (window && !object.IsSet()) return 0;
  // A window holds one link at a time: while it is linked to another target, both attaching and
  // detaching are refused.
  if (object.IsSet() && object->inputLink && object->inputLink != target) return 0;
  const DWORD mine = window ? GetWindowThreadProcessId(window, nullptr) : GetCurrentThreadId();
  const DWORD theirs = target ? GetWindowThreadProcessId(target, nullptr) : 0;
  if (!theirs || mine == theirs) return 0;
  // The record is cleared before the call and set again after a successful attach, so a failed
  // call leaves no link recorded.
  if (object.IsSet()) object->inputLink = nullptr;
  if (!AttachThreadInput(mine, theirs, attach ? TRUE : FALSE)) return 0;
  if (object.IsSet() && attach) object->inputLink = target;
  return 1;
}

BOOL CALLBACK CollectVisibleChildRegion(HWND child, LPARAM state) {
  // EnumChildWindows also visits grandchildren, so the parent check below keeps to direct
  // children. Each path returns TRUE, since FALSE would end the enumeration and leave later
  // children uncut.
  auto* s = reinterpret_cast<ChildRegionState*>(state);
  // The style bit: the parent itself may not be shown yet.
  if (!s || GetParent(child) != s->parent || !(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) return TRUE;
  RECT r = {};
  GetWindowRect(child, &r);
  // The region and the DC are cut in the parent's client coordinates, while GetWindowRect answers
  // in screen coordinates.
  MapWindowPoints(nullptr, s->parent, reinterpret_cast<POINT*>(&r), 2);
  if (s->region) {
    ScopedGdiObject cut(CreateRectRgnIndirect(&r));
    if (cut) CombineRgn(s->region, s->region, static_cast<HRGN>(cut.get()), RGN_DIFF);
  }
  if (s->dc) ExcludeClipRect(s->dc, r.left, r.top, r.right, r.bottom);
  return TRUE;
}

// Either region or dc may be null, and just the one given is cut. The enumeration finishes before
// the call returns, so the state can live on the stack.
int ExcludeChildWindows(HWND window, HRGN region, HDC dc) {
  ChildRegionState state;
  state.parent = window;
  state.region = region;
  state.dc = dc;
  EnumChildWindows(window, CollectVisibleChildRegion, reinterpret_cast<LPARAM>(&state));
  return 1;
}

BOOL CALLBACK VYNSetTitleEnumProc(HWND window, LPARAM text) {
  VYNSetWindowTitle(reinterpret_cast<const char*>(text), window);
  return TRUE;
}

HDC BeginWindowPaintDC(UINT message, HWND window, RECT* rect, WPARAM wparam, LPARAM lparam,
                       PAINTSTRUCT* paint) {
  HDC dc = nullptr;
  if (message == WM_PAINT) {
    dc = BeginPaint(window, paint);
    if (rect && paint) *rect = paint->rcPaint;
  } else if (message == WM_NCPAINT) {
    // A wparam of 1 means that the whole frame needs painting and is not a region handle. Greater
    // values are the update region, which the DC is clipped to.
    if (wparam > 1) {
      dc = GetDCEx(window, reinterpret_cast<HRGN>(wparam),
                   DCX_WINDOW | DCX_CLIPCHILDREN | DCX_PARENTCLIP | DCX_INTERSECTRGN);
    } else {
      dc = GetWindowDC(window);
    }
    if (dc && rect) GetClipBox(dc, rect);
  } else {
    // For WM_ERASEBKGND the DC arrives in wparam and belongs to the sender. rect is left unchanged
    // on this path.
    dc = reinterpret_cast<HDC>(wparam);
  }
  return dc;
}

bool EndWindowPaintDC(UINT message, HDC* dc, HWND window) {
  // Only the WM_NCPAINT DC was taken by BeginWindowPaintDC for this side to release. A WM_PAINT DC
  // needs EndPaint with the PAINTSTRUCT, which stays with the caller.
  if (message == WM_NCPAINT) ReleaseDCVar(dc, window);
  return message == WM_ERASEBKGND;
}

void ReleaseDCVar(HDC* dc, HWND window) {
  if (!dc || !*dc) return;
  // The caller's variable is set to null as the DC is handed over, so a second call finds nothing
  // to release.
  ScopedWindowDC released(window, std::exchange(*dc, nullptr));
}

HWND GetMouseCaptureOwner(HWND window) {
  auto value = reinterpret_cast<uintptr_t>(GetPropA(window, kPropCaptureMouse));
  return value ? reinterpret_cast<HWND>(value - 1) : nullptr;
}

void SetMouseCaptureOwner(HWND window, HWND capturing) {
  // The handle is stored plus one, so the property is not 0 even for a null handle: 0x1234 is kept
  // as 0x1235, and GetMouseCaptureOwner takes the one off again.
  SetPropA(window, kPropCaptureMouse, reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(capturing) + 1));
  SetCapture(capturing);
}

HWND ReleaseMouseCapture(HWND window) {
  // The owner is read first, because releasing the capture sends WM_CAPTURECHANGED and the
  // property is removed afterwards.
  HWND owner = GetMouseCaptureOwner(window);
  ReleaseCapture();
  RemovePropA(window, kPropCaptureMouse);
  return owner;
}

void StoreClickPoint(int x, int y) {
  InterlockedExchange(&g_clickX, x);
  InterlockedExchange(&g_clickY, y);
}

bool IsClickWithinSlop(int x, int y) {
  // An x of -1 means that no point is stored. Once the button is up the point is dropped, so an
  // old press cannot match a later one.
  if (!PrimaryButtonHeld() || g_clickX == -1) {
    StoreClickPoint(-1, -1);
    return false;
  }
  // Up to 2 pixels either way count. With 100,50 stored, 102,48 is within the slop and 103,50 is
  // not.
  return std::abs(x - g_clickX) < 3 && std::abs(y - g_clickY) < 3;
}

DWORD GetButtonDrawState(HWND button) {
  DWORD state = 0;
  // The low part holds one of 0, 1 or 2, and pressed wins over hovered. Focus and disabled are
  // added as separate bits, so a pressed button with the focus gives 0x20000002.
  if (GetPropA(button, kPropClicked) || GetPropA(button, kPropPushed)) {
    state = 2;
  } else if (WindowUnderCursor() == button) {
    state = 1;
  }
  if (GetFocus() == button) state |= 0x20000000;
  if (!IsWindowEnabled(button)) state |= 0x10000000;
  return state;
}

void VYNButtonPress(HWND button, int phase) {
  HWND top = VYNGetTopLevelWindow(button);
  if (top && GetPropA(top, kPropNoActivate)) return;
  // Phase 0 follows the pointer, so the button looks pressed only while the primary button is held
  // over it. Phase 3 lets go and reports the click, and other phases press it.
  if (phase == 0) {
    SendMessageA(button, BM_SETSTATE, (PrimaryButtonHeld() && WindowUnderCursor() == button) ? TRUE : FALSE, 0);
  } else if (phase == 3) {
    SendMessageA(button, BM_SETSTATE, FALSE, 0);
    // BM_SETSTATE changes the look without a BN_CLICKED, so the command is issued here. It is
    // posted, so the parent handles it after this function has returned.
    PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  } else {
    SendMessageA(button, BM_SETSTATE, TRUE, 0);
  }
}

void VYNSetButtonChecked(HWND button, int checked) {
  // The presence of the property is what marks the button as checked, so unchecking removes it
  // instead of storing 0.
  if (checked) {
    SetPropA(button, kPropChecked, reinterpret_cast<HANDLE>(1));
  } else {
    RemovePropA(button, kPropChecked);
  }
  SkinPointer skin;
  VYNGetWindowParam(button, &skin);
  if (skin.IsSet()) SKINSetStateSet(skin.Get(), checked ? "selected" : "default");
  InvalidateRect(button, nullptr, FALSE);
}

int TreeItemOutsideRect(HTREEITEM item, HWND tree, const RECT* rect) {
  RECT itemRect = {};
  if (!GetTreeItemRect(tree, item, &itemRect)) return -1;
  // Touching an edge counts as inside. For a rect from 0 to 100, an item from 84 to 100 gives 0
  // and one from 90 to 106 gives -1. An item without a rectangle is also -1.
  if (itemRect.top < rect->top || itemRect.top > rect->bottom || itemRect.bottom < rect->top ||
      itemRect.bottom > rect->bottom) {
    return -1;
  }
  return 0;
}

HTREEITEM TreeLastVisibleItem(HWND tree, RECT* rect) {
  RECT client = {};
  GetClientRect(tree, &client);
  HTREEITEM last = nullptr;
  auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
  while (item) {
    RECT itemRect = {};
    if (!GetTreeItemRect(tree, item, &itemRect)) break;
    // An item cut by the client area ends the walk, so the result is the last one shown in full.
    // When there is none, null is returned and rect keeps its old content.
    if (itemRect.top < client.top || itemRect.bottom > client.bottom) break;
    last = item;
    if (rect) *rect = itemRect;
    item = reinterpret_cast<HTREEITEM>(
        SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)));
  }
  return last;
}

LPARAM ListViewGetItemParam(HWND list, int index) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  // A failed query and an item whose parameter is 0 both give 0, so callers cannot tell them
  // apart.
  if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return 0;
  return item.lParam;
}

int BitmapInfoSizeForBits(int bits) {
  const int header = static_cast<int>(sizeof(BITMAPINFOHEADER));
  // With a 40-byte header and 4-byte colours this gives 48 bytes for 1 bit, 104 for up to 4 bits
  // and 1064 for up to 8. Deeper bitmaps need no colour table here.
  if (bits == 1) return header + 2 * static_cast<int>(sizeof(RGBQUAD));
  if (bits <= 4) return header + 16 * static_cast<int>(sizeof(RGBQUAD));
  if (bits <= 8) return header + 256 * static_cast<int>(sizeof(RGBQUAD));
  return header;
}

int BitmapInfoSize(HBITMAP bitmap) {
  BITMAP info = {};
  if (!GetObjectA(bitmap, sizeof(info), &info)) return 0;
  return BitmapInfoSizeForBits(info.bmPlanes * info.bmBitsPixel);
}

int __stdcall ReleaseGdiNode(LLITEM* node, void* context) {
  if (!LLITEM::IsValid(node)) return 0;
  GdiObjectRecord::Delete(static_cast<GdiObjectRecord*>(node->data));
  // The pointer is cleared after the delete, so the node does not keep pointing at a freed record.
  node->data = nullptr;
  return 1;
}

int __stdcall ReleaseHeapPairNode(LLITEM* node, void* context) {
  if (!LLITEM::IsValid(node)) return 0;
  MemFree(node->data);
  MemFree(node->object);
  node->data = nullptr;
  node->object = nullptr;
  return 1;
}

int __stdcall ReleaseWindowListNode(LLITEM* node, void* context) {
  if (!LLITEM::IsValid(node)) return 0;
  KeyedListHolder::Delete(static_cast<KeyedListHolder*>(node->data));
  node->data = nullptr;
  return 1;
}

LONG KeyedListFindPointer(KeyedList* list, const void* pointer) {
  return list ? list->Find(pointer, 0, 0) : -1;
}

uint32_t ParseColorText(const char* text) { return ParseColorARGB(text); }

uint32_t ParseColorTextABGR(const char* text) { return ParseColorABGR(text); }

bool CharsEqual(char a, char b, bool caseSensitive) {
  if (caseSensitive) return a == b;
  // Only a to z are folded, whatever the locale; other characters must match exactly.
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  return upper(a) == upper(b);
}

long TextToLong(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  // atol stops at the first character that is no digit, so "12px" gives 12 and text without a
  // number gives 0.
  return atol(text);
}

int StyleNameToCssName(wchar_t* out, size_t outSize, const wchar_t* name) {
  if (!out || outSize == 0) return 0;
  // The output is emptied before the name is looked at, so a null name still leaves a terminated
  // string.
  out[0] = 0;
  if (!name) return 0;
  if (wcsncmp(name, L"style.", 6) == 0) name += 6;
  size_t n = 0;
  auto put = [&](wchar_t c) {
    // One place is always kept for the terminator; a name that is too long is cut, and the return
    // value does not show it.
    if (n + 1 < outSize) out[n++] = c;
  };
  int converted = 0;
  if (wcsncmp(name, L"-vyn", 4) == 0) {
    for (const wchar_t* p = name; *p; ++p) put(*p);
    converted = 1;
  } else if (wcsncmp(name, L"vyn", 3) == 0) {
    // Each capital becomes a dash and its small letter: "style.vynTextColor" loses its prefix and
    // turns into "-vyn-text-color". The result is 1 for vyn names in either spelling and 0 for
    // others, which are copied as they are.
    put(L'-');
    for (const wchar_t* p = name; *p; ++p) {
      if (*p >= L'A' && *p <= L'Z') {
        put(L'-');
        put(static_cast<wchar_t>(*p - L'A' + L'a'));
      } else {
        put(*p);
      }
    }
    converted = 1;
  } else {
    for (const wchar_t* p = name; *p; ++p) put(*p);
  }
  out[n] = 0;
  return converted;
}

wchar_t* VynStyleName(const wchar_t* text) {
  // The fixed parts and the terminator take 7 places, which leaves room for 123 characters of
  // text.
  constexpr size_t kSize = 130;
  auto* buffer = static_cast<wchar_t*>(MemAlloc(kSize * sizeof(wchar_t)));
  if (text) {
    swprintf(buffer, kSize, L"-vyn-%ls-", text);
  } else {
    wcscpy(buffer, L"-vyn-");
  }
  return buffer;
}

DWORD ParseBehaviorEventMask(const char* text) {
  if (!text) return 1;
  if (HasDelimitedWord(text, "any")) return 0xFFFFFFFF;
  static constexpr struct {
    const char* word;
    DWORD bit;
  } kWords[] = {{"focus", 0x2}, {"blur", 0x4},   {"move", 0x8},    {"over", 0x10},    {"out", 0x20},
                {"down", 0x40}, {"up", 0x80},    {"scroll", 0x100}, {"position", 0x200}};
  // Bit 1 is set whatever the text says, even for null. "focus, blur" gives 1 + 2 + 4 = 7, while
  // "any" sets every bit.
  DWORD mask = 1;
  for (const auto& entry : kWords) {
    if (HasDelimitedWord(text, entry.word)) mask |= entry.bit;
  }
  return mask;
}

int FindUnquotedDelimiter(const char* delimiters, const char* text) {
  if (!delimiters || !text || !*text) return -1;
  char quote = 0;
  for (int i = 0; text[i]; ++i) {
    const char c = text[i];
    const bool escaped = i > 0 && text[i - 1] == '\\';
    // A quote closes only with the same character that opened it, so an apostrophe inside double
    // quotes is plain text. For a';'b;c the result is 5, the semicolon after the b. A quote left
    // open hides the rest, giving -1.
    if ((c == '"' || c == '\'') && !escaped) {
      if (!quote) {
        quote = c;
      } else if (quote == c) {
        quote = 0;
      }
      continue;
    }
    if (!quote && strchr(delimiters, c)) return i;
  }
  return -1;
}

bool HasDelimitedWord(const char* text, const char* word) {
  if (!text || !word || !*word) return false;
  const size_t length = strlen(word);
  for (const char* p = text; *p; ++p) {
    // A word may start only at the beginning or after a delimiter, so "over" is not found inside
    // "moveover". Upper and lower case are treated alike.
    if (p != text && !IsWordDelimiter(p[-1])) continue;
    if (_strnicmp(p, word, length) != 0) continue;
    // The comparison has matched length characters, none of them the terminator, so this index is
    // still within the text.
    const char after = p[length];
    if (after == 0 || IsWordDelimiter(after)) return true;
  }
  return false;
}

wchar_t* FormatWideAlloc(const wchar_t* format, ...) {
  if (!format) return nullptr;
  va_list args;
  va_start(args, format);
  va_list copy;
  // Measuring uses up an argument list, so it runs on a copy and the original is kept for the
  // writing pass.
  va_copy(copy, args);
  int length = _vscwprintf(format, copy);
  va_end(copy);
  if (length < 0) {
    va_end(args);
    return nullptr;
  }
  // The measured length leaves out the terminator, hence the one more. The caller owns the buffer.
  auto* buffer = static_cast<wchar_t*>(MemAlloc((static_cast<size_t>(length) + 1) * sizeof(wchar_t)));
  _vsnwprintf(buffer, static_cast<size_t>(length) + 1, format, args);
  va_end(args);
  return buffer;
}
