// Text-out hit testing, link hover marks with their 100 ms hover timer,
// link opening (page script or the shell), and the window texts drawn
// through text out.
#include "ui/textout.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/window_timers.h"
#include "ui/message_box.h"

namespace {

// Names the window property that holds a window's layout pointer. The property is how the layout
// is found again, and FreeTextOutRecord deletes the layout through it.
constexpr char kWindowLayoutProp[] = "WINDOW::VYNTEXTOUT";
constexpr UINT kHoverInterval = 100;

}  // namespace

int TextOutShellOpen(void* /*context*/, const char* target) {
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof(info);
  // The shell shows no error box of its own, so a failed open is reported only by the 0 returned.
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.lpVerb = "open";
  info.lpFile = target;
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExA(&info) ? 1 : 0;
}

namespace {

TextOutLinkHooks& LinkHooks() {
  static TextOutLinkHooks hooks = [] {
    TextOutLinkHooks initial;
    initial.openTarget = TextOutShellOpen;
    return initial;
  }();
  return hooks;
}

bool StartsWith(const std::string& text, const char* prefix, bool ignoreCase) {
  size_t length = strlen(prefix);
  if (text.size() < length) return false;
  return ignoreCase ? _strnicmp(text.c_str(), prefix, length) == 0
                    : strncmp(text.c_str(), prefix, length) == 0;
}

}  // namespace

// A layout's hover timer: watches the marked link's rectangle.
struct TextOutHoverTimer {
  // Points back at the layout whose hover member names this record; a tick counts only while the
  // two agree.
  TextOutLayout* layout = nullptr;
  UINT_PTR timerId = 0;
  HWND window = nullptr;
  // Client coordinates of window, as the tick compares it with the converted cursor position.
  RECT rect = {};
};

namespace {

// Detaches the record from the layout before killing the timer and freeing it, so layout->hover
// never names freed memory. Does nothing when no timer runs.
void StopHoverTimer(TextOutLayout* layout) {
  TextOutHoverTimer* timer = layout->hover;
  if (!timer) return;
  layout->hover = nullptr;
  KillW32Timer(timer->timerId, timer->window);
  delete timer;
}

void CALLBACK TextOutHoverTimerProc(HWND window, UINT, UINT_PTR timerId, DWORD) {
  auto* timer = static_cast<TextOutHoverTimer*>(GetW32TimerData(window, timerId));
  if (!timer || !timer->layout || timer->layout->hover != timer) return;
  POINT cursor = {};
  GetCursorPos(&cursor);
  ScreenToClient(window, &cursor);
  RECT client = {};
  GetClientRect(window, &client);
  // The client rectangle excludes its right and bottom edges, while the link's rectangle counts
  // all four edges as inside.
  if (PtInRect(&client, cursor) && cursor.x >= timer->rect.left && cursor.x <= timer->rect.right &&
      cursor.y >= timer->rect.top && cursor.y <= timer->rect.bottom) {
    return;
  }
  // The layout is copied out because StopHoverTimer frees the record; the rectangle must be
  // invalidated before that.
  TextOutLayout* layout = timer->layout;
  layout->ClearHover();
  if (IsWindow(window)) InvalidateRect(window, &timer->rect, FALSE);
  StopHoverTimer(layout);
}

}  // namespace

TextOutLinkHooks SetTextOutLinkHooks(const TextOutLinkHooks& hooks) {
  TextOutLinkHooks previous = LinkHooks();
  LinkHooks() = hooks;
  return previous;
}

std::string TextOutShellTarget(const std::string& target) {
  if (StartsWith(target, "www.", true)) return "http://" + target;
  if (StartsWith(target, "mailto:", true) || StartsWith(target, "http:", true) ||
      StartsWith(target, "https:", true)) {
    return target;
  }
  return std::string();
}

// The timer record holds a raw pointer to this layout, so it has to go first.
TextOutLayout::~TextOutLayout() { StopHoverTimer(this); }

// Returns the index of the first text word or picture under the point, or -1. Other tags have runs
// too but are skipped.
LONG TextOutLayout::HitTest(POINT point) const {
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TextOutRun* run = tokens[i].run.get();
    if (!run) continue;
    if (tokens[i].kind == kTextOutTag && run->kind != kRunImage) continue;
    if (tokens[i].kind != kTextOutTag && run->kind != kRunText) continue;
    LONG left = static_cast<LONG>(run->x);
    // Both edges count as inside: a run at x 10.4 that is 20 wide is hit from 10 to 31.
    LONG right = static_cast<LONG>(run->x + run->width) + 1;
    LONG top = static_cast<LONG>(run->y + offsetY);
    LONG bottom = static_cast<LONG>(run->y + offsetY + run->height) + 1;
    if (point.x >= left && point.x <= right && point.y >= top && point.y <= bottom) {
      return static_cast<LONG>(i);
    }
  }
  return -1;
}

// Only resets the marks; repainting and stopping the timer are left to the caller.
void TextOutLayout::ClearHover() {
  for (TextOutToken& token : tokens) {
    if (token.run) token.run->hover = 0;
  }
}

// Takes linkId as the token index of the link's opening tag and marks words and pictures from
// there up to the first run outside a link. top moves only the returned rectangle, not the runs.
int TextOutLayout::MarkLink(LONG linkId, LONG top, RECT* out) {
  RECT area = {};
  int marked = 0;
  if (linkId >= 0) {
    for (size_t i = static_cast<size_t>(linkId); i < tokens.size(); ++i) {
      TextOutRun* run = tokens[i].run.get();
      if (!run) continue;
      if (run->linkId == -1) break;
      if (tokens[i].kind != kTextOutTag || run->kind == kRunImage) {
        run->hover = 1;
        RECT piece = {static_cast<LONG>(run->x), static_cast<LONG>(top + run->y + offsetY),
                      static_cast<LONG>(run->x + run->width) + 1,
                      static_cast<LONG>(top + run->y + offsetY + run->height) + 1};
        // UnionRect ignores an empty rectangle, so the zeroed start does not stretch the area to
        // the origin.
        UnionRect(&area, &area, &piece);
        marked = 1;
      }
    }
  }
  if (out) *out = area;
  return marked;
}

// Returns 1 when the token belongs to a link, even if nothing was opened, and 0 when it does not.
int TextOutLayout::OpenLink(LONG token, HWND window) {
  if (token < 0 || static_cast<size_t>(token) >= tokens.size()) return 0;
  const TextOutRun* run = tokens[token].run.get();
  if (!run || run->linkId < 0 || static_cast<size_t>(run->linkId) >= tokens.size()) return 0;
  const TextOutRun* start = tokens[run->linkId].run.get();
  if (!start || start->kind != kRunLink || !(start->flags & kRunLinkStart)) return 0;
  const std::string& target = start->linkTarget;
  if (target.empty()) return 1;
  // A link in a message box belongs to the page that asked for the box
  // (its record's owner), not to the window the box was placed over. A box
  // left open after that page closed keeps its link to the box's window.
  const VYNMESSAGEBOX* box = window ? MessageBoxRecordOfWindow(GetParent(window)) : nullptr;
  if (box) window = box->owner && IsWindow(box->owner) ? box->owner : GetParent(window);
  const TextOutLinkHooks& hooks = LinkHooks();
  if (StartsWith(target, "javascript:", false) || StartsWith(target, "js:", false)) {
    // Drops the scheme: "js:done(1)" runs "done(1)". These prefixes are case-sensitive, so
    // "JS:done(1)" goes on to TextOutShellTarget and opens nothing.
    size_t skip = StartsWith(target, "js:", false) ? 3 : 11;
    if (hooks.runScript) hooks.runScript(hooks.context, window, target.c_str() + skip);
    return 1;
  }
  std::string shellTarget = TextOutShellTarget(target);
  if (!shellTarget.empty() && hooks.openTarget) hooks.openTarget(hooks.context, shellTarget.c_str());
  return 1;
}

// Takes y before x; both are LONG, so swapped arguments would still compile.
int VYNTextOutUpdateHotItem(TextOutLayout* layout, LONG y, TextOutManager* manager, LONG x,
                            LONG top) {
  if (!layout) return 0;
  HWND window = manager ? manager->window : nullptr;
  LONG hit = layout->HitTest(POINT{x, y});
  // A non-empty rectangle means an earlier mark is showing. It is cleared and repainted even if
  // the cursor is still on the same link, which is then marked again.
  if (manager && !IsRectEmpty(&manager->rect)) {
    layout->ClearHover();
    if (window) InvalidateRect(window, &manager->rect, FALSE);
    SetRectEmpty(&manager->rect);
  }
  if (hit < 0 || layout->tokens[hit].run->linkId < 0) return 0;
  RECT area = {};
  if (!layout->MarkLink(layout->tokens[hit].run->linkId, top, &area)) return 0;
  if (manager) manager->rect = area;
  SetCursor(LoadCursor(nullptr, IDC_HAND));
  if (window) {
    InvalidateRect(window, &area, FALSE);
    // A layout has one hover timer at most, so each hit replaces the running one.
    StopHoverTimer(layout);
    auto* timer = new TextOutHoverTimer();
    timer->layout = layout;
    timer->window = window;
    timer->rect = area;
    // The record's address is unique among the window's timers.
    timer->timerId = reinterpret_cast<UINT_PTR>(timer);
    if (!SetW32Timer(window, timer->timerId, kHoverInterval, TextOutHoverTimerProc, timer)) {
      delete timer;
    } else {
      // Stored only once the timer runs; after a failed start the marks stay until a later mouse
      // move.
      layout->hover = timer;
    }
  }
  return 1;
}

TextOutLayout* VYNTextOutWindowLayout(HWND window) {
  return window ? static_cast<TextOutLayout*>(GetPropA(window, kWindowLayoutProp)) : nullptr;
}

void FreeTextOutRecord(HWND window) {
  if (!window) return;
  TextOutLayout::Delete(static_cast<TextOutLayout*>(RemovePropA(window, kWindowLayoutProp)));
  // The hover marks went with the layout: nothing is watched any more.
  if (TextOutManager* manager = VYNTextOutManagerGet(window)) SetRectEmpty(&manager->rect);
}

int VYNTextOutDrawWindowText(HWND window, const TextOutPaint* paint, RECT* rect, const char* face,
                             LONG size, DWORD color) {
  if (!window || !rect) return 0;
  int length = GetWindowTextLengthA(window);
  std::vector<char> text(static_cast<size_t>(length) + 512 + 1);
  // The copy is bounded by the buffer, so text that grew since it was measured is cut rather than
  // overrun.
  GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
  TextOutLayout* layout = VYNTextOutWindowLayout(window);
  // Taken before the layout may be dropped, so a new look does not attach the manager a second
  // time.
  const bool hadLayout = layout != nullptr;
  const std::string faceText = face ? face : "";
  if (layout && (layout->windowFace != faceText || layout->windowSize != size || layout->windowColor != color)) {
    // Laid out in another face, size or colour (a new skin, new defaults):
    // the text is laid out anew.
    FreeTextOutRecord(window);
    layout = nullptr;
  }
  int drawn = VYNTextOutDraw(&layout, paint, text.data(), rect, face, size, color, kTextOutWrap);
  if (!hadLayout && layout) VYNTextOutManagerAttach(window);
  if (layout) {
    layout->windowFace = faceText;
    layout->windowSize = size;
    layout->windowColor = color;
    // Stored after each draw, since VYNTextOutDraw gets the pointer's address and can put another
    // layout there.
    SetPropA(window, kWindowLayoutProp, layout);
  } else {
    RemovePropA(window, kWindowLayoutProp);
  }
  return drawn;
}

int VYNTextOutWindowMouse(HWND window, UINT message, LPARAM lParam) {
  TextOutLayout* layout = VYNTextOutWindowLayout(window);
  if (!layout) return 0;
  // The signed casts keep positions left of or above the window negative: 0xFFFF is -1, not 65535.
  LONG x = static_cast<short>(LOWORD(lParam));
  LONG y = static_cast<short>(HIWORD(lParam));
  if (message == WM_MOUSEMOVE) {
    VYNTextOutUpdateHotItem(layout, y, VYNTextOutManagerGet(window), x, 0);
    return 0;
  }
  if (message == WM_LBUTTONUP) {
    LONG hit = layout->HitTest(POINT{x, y});
    if (hit >= 0 && layout->tokens[hit].run->linkId >= 0) {
      layout->OpenLink(hit, window);
      return 1;
    }
  }
  return 0;
}
