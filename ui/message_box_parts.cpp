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
#include "ui/menu_look.h"
#include "ui/mirel_defs.h"
#include "ui/skin_image.h"
#include "ui/window_skin_link.h"

namespace {

constexpr char kPropStaticImage[] = "VYNIMAGE::MARSHAL";
constexpr char kDetailsClassName[] = "VYNCC MessageBoxDetails";
constexpr int kDetailsCloseId = 5100;
constexpr int kDetailsTextId = 5000;
constexpr size_t kFieldBufferSize = 1025;

// A numeric field between two positions, read as a decimal integer (blanks
// skipped; reading stops at the first other character). Fields longer than
// the work buffer are cut to it.
LONG ReadNumber(const char* from, const char* to) {
  char buffer[kFieldBufferSize + 1] = {};
  size_t length = std::min<size_t>(static_cast<size_t>(to - from), kFieldBufferSize);
  memcpy(buffer, from, length);
  return atol(buffer);
}

void Trim(char* text) {
  char* start = text;
  while (*start == ' ' || *start == '\t') ++start;
  memmove(text, start, strlen(start) + 1);
  size_t length = strlen(text);
  while (length && (text[length - 1] == ' ' || text[length - 1] == '\t')) text[--length] = 0;
}

// Removes one pair of enclosing double quotes (blanks around them too).
char* Unquoted(const char* text) {
  char* copy = StrDuplicate(text, 0);
  Trim(copy);
  size_t length = strlen(copy);
  if (length >= 2 && copy[0] == '"' && copy[length - 1] == '"') {
    memmove(copy, copy + 1, length - 2);
    copy[length - 2] = 0;
  }
  return copy;
}

// Items separated by commas outside quotes, each trimmed and unquoted; the
// first is selected, or the one written as "text,true" inside its quotes.
LONG FillComboBox(HWND combo, const char* value) {
  LONG widest = 0;
  const char* p = value;
  int index = 0, selected = 0;
  while (p && *p) {
    const char* comma = StrFindOutsideQuotes(p, ",", 1);
    size_t length = comma ? static_cast<size_t>(comma - p) : strlen(p);
    char* part = static_cast<char*>(MemAlloc(length + 1));
    memcpy(part, p, length);
    char* item = Unquoted(part);
    MemFree(part);
    char* mark = strrchr(item, ',');
    if (mark && lstrcmpiA(mark + 1, "true") == 0) {
      *mark = 0;
      selected = index;
    }
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    widest = std::max(widest, MenuTextMeasure(item, nullptr, MenuDefaultFontSize(), 0).cx);
    MemFree(item);
    ++index;
    p = comma ? comma + 1 : nullptr;
  }
  SendMessageA(combo, CB_SETCURSEL, selected, 0);
  return widest;
}

LRESULT CALLBACK DetailsProc(HWND popup, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wparam) == kDetailsCloseId) ShowWindow(popup, SW_HIDE);
      return 0;
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INFOBK));
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(popup, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, GetSysColorBrush(COLOR_INFOBK));
      return 1;
    }
    default:
      return DefWindowProcA(popup, message, wparam, lparam);
  }
}

}  // namespace

void MessageBoxParseInput(const char* text, MessageBoxInputSpec* out) {
  *out = MessageBoxInputSpec();
  if (!text) return;
  const char* commas[4] = {};
  const char* p = text;
  for (int i = 0; i < 4 && p; ++i) {
    commas[i] = strchr(p, ',');
    p = commas[i] ? commas[i] + 1 : nullptr;
  }
  char type[kFieldBufferSize + 1] = {};
  size_t typeLength = commas[0] ? static_cast<size_t>(commas[0] - text) : strlen(text);
  memcpy(type, text, std::min(typeLength, kFieldBufferSize));
  Trim(type);
  static const char* kTypes[] = {"WEBBROWSER", "IMAGE", "EDIT", "COMBOBOX", "TRACKBAR"};
  for (const char* name : kTypes) {
    size_t length = strlen(type);
    if (length <= strlen(name) && _strnicmp(name, type, length) == 0) {
      strcpy(out->type, name);
      break;
    }
  }
  if (commas[0] && commas[1]) out->width = ReadNumber(commas[0] + 1, commas[1]);
  if (commas[1] && commas[2]) out->height = ReadNumber(commas[1] + 1, commas[2]);
  if (commas[2] && commas[3]) out->style = static_cast<DWORD>(ReadNumber(commas[2] + 1, commas[3]));
  if (commas[3]) {
    out->complete = true;
    out->value = Unquoted(commas[3] + 1);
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

bool StaticImageAttach(HWND control, const char* path, SIZE* size) {
  if (!control || !path || !*path) return false;
  auto* holder = new LockedSharedPointer<GdiObjectRecord>();
  SKINLoadImage(path, holder, 0, nullptr, nullptr);
  if (!holder->IsSet() || !(*holder)->handle) {
    delete holder;
    return false;
  }
  auto* old = static_cast<LockedSharedPointer<GdiObjectRecord>*>(RemovePropA(control, kPropStaticImage));
  delete old;
  SetPropA(control, kPropStaticImage, holder);
  SetPropA(control, "TRANSPARENT", reinterpret_cast<HANDLE>(1));
  SetWindowLongPtrA(control, GWL_STYLE, GetWindowLongPtrA(control, GWL_STYLE) | SS_BITMAP);
  SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>((*holder)->handle));
  if (size) *size = SIZE{(*holder)->width, (*holder)->height};
  return true;
}

// Frees what StaticImageAttach keeps on a control.
static void StaticImageDetach(HWND control) {
  delete static_cast<LockedSharedPointer<GdiObjectRecord>*>(RemovePropA(control, kPropStaticImage));
}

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
  HWND control = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, box,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBoxImageId)), GetModuleHandleA(nullptr),
                                 nullptr);
  if (!control) return false;
  if (StaticImageAttach(control, path, size)) return true;
  DestroyWindow(control);
  return false;
}

SIZE MessageBoxCreateInput(HWND box, const char* description, MessageBoxInputSpec* out) {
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
      if (*out->value) SendMessageA(control, EM_SETSEL, 0, -1);
    }
  } else if (strcmp(out->type, "COMBOBOX") == 0) {
    control = CreateWindowExA(WS_EX_CLIENTEDGE, "COMBOBOX", "",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS |
                                  CBS_NOINTEGRALHEIGHT,
                              0, 0, 0, 0, box, id, instance, nullptr);
    if (control) {
      SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
      LONG widest = FillComboBox(control, out->value);
      if (size.cx == -2) size.cx = widest + 30;
    }
  } else if (strcmp(out->type, "TRACKBAR") == 0) {
    control = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0,
                              box, id, instance, nullptr);
    if (control) {
      SendMessageA(control, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
      SendMessageA(control, TBM_SETPOS, TRUE, 10);
      SendMessageA(control, TBM_SETPAGESIZE, 0, 4);
      SendMessageA(control, TBM_SETSEL, FALSE, MAKELPARAM(0, 50));
      SendMessageA(control, TBM_SETSELSTART, FALSE, 0);
      SendMessageA(control, TBM_SETSELEND, TRUE, 40);
    }
  }
  // A hosted page ("WEBBROWSER") needs the page host's container; none is
  // made here, the box keeps room for it.
  return size;
}

void MessageBoxRunDetails(HWND box, VYNMESSAGEBOX* record) {
  HWND button = GetDlgItem(box, kBoxDetailsId);
  const char* comma = StrFindOutsideQuotes(record->details, ",", 1);
  if (!button || !comma) return;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DetailsProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kDetailsClassName;
  RegisterClassA(&wc);
  SendMessageA(button, BM_SETSTATE, TRUE, 0);
  char* text = nullptr;
  {
    char* raw = StrDuplicate(comma + 1, 0);
    size_t length = strlen(raw);
    while (length && raw[0] == ' ') memmove(raw, raw + 1, length--);
    if (length >= 2 && raw[0] == '"' && raw[length - 1] == '"') {
      memmove(raw, raw + 1, length - 2);
      raw[length - 2] = 0;
    }
    text = raw;
  }
  const LONG screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  SIZE measured = MenuTextMeasure(text, nullptr, MenuDefaultFontSize(), 0, screenW - screenW / 5);
  LONG w = std::min<LONG>(std::max<LONG>(measured.cx, 68), screenW - screenW / 5);
  LONG h = std::min<LONG>(measured.cy + 20, screenH - screenH / 3);
  RECT anchor;
  GetWindowRect(button, &anchor);
  HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW, kDetailsClassName, "MessageBoxDetails", WS_POPUP | WS_BORDER,
                               anchor.left, anchor.top, w + 8, h + 8 + 24, box, nullptr, GetModuleHandleA(nullptr),
                               nullptr);
  if (popup) {
    HWND label = CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 4, 4, w, measured.cy, popup,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDetailsTextId)), GetModuleHandleA(nullptr), nullptr);
    HWND close = CreateWindowExA(0, "BUTTON", "Fechar", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4 + w - 60, 4 + measured.cy + 4, 60,
                                 20, popup, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDetailsCloseId)),
                                 GetModuleHandleA(nullptr), nullptr);
    for (HWND child : {label, close}) {
      if (child) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    }
    SetPropA(popup, "NOACTIVATE", reinterpret_cast<HANDLE>(1));
    ShowWindow(popup, SW_SHOWNA);
    for (;;) {
      MSG message;
      BOOL got = GetMessageA(&message, nullptr, 0, 0);
      if (got == 0) {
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
          if (GetAncestor(under, GA_ROOT) != popup) {
            if (under != button) PostMessageA(message.hwnd, message.message, message.wParam, message.lParam);
            break;
          }
        }
        DispatchMessageA(&message);
      } catch (...) {
        LogPrintf("!dlgMessageBox: Unexpected exception...");
      }
      if (!IsWindowVisible(popup)) break;
    }
    DestroyWindow(popup);
  }
  MemFree(text);
  if (IsWindow(button)) SendMessageA(button, BM_SETSTATE, FALSE, 0);
}

void MessageBoxReleaseImages(HWND box) {
  for (int id : {kBoxImageId, kBoxInputId}) {
    HWND control = GetDlgItem(box, id);
    if (control) StaticImageDetach(control);
  }
}
