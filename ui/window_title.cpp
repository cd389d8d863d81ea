#include "ui/window_title.h"

#include "ui/skin.h"
#include "ui/skin_draw.h"
#include "ui/skin_image.h"
#include "ui/skin_paint.h"
#include "ui/textout.h"
#include "ui/window_show.h"

namespace {

// Text-output flags: left aligned, vertically centred with an ellipsis at
// the end, bold.
constexpr DWORD kTextLeft = 0;
constexpr DWORD kTextMiddle = kTextOutVCenter | kTextOutEllipsisEnd;
constexpr DWORD kTextBold = kTextOutBold;
// A title without a colour of its skin is written in black.
constexpr DWORD kDefaultTitleFore = 0xFF000000;

bool HasTitlePosition(const RECT& position) {
  return position.left != 0 || position.top != 0 || position.right != 0 || position.bottom != 0;
}

}  // namespace

bool SKINGetTitleRect(VYNBASESKIN* skin, HWND window, RECT* out) {
  if (!skin || !out) return false;
  RECT client = {};  // left, top, width, height
  if (!VYNGetWindowClientRect(window, &client)) return false;
  const RECT& p = skin->title.position;  // x, y, width, height
  LONG x = p.left < 0 ? client.left : p.left;
  LONG y = p.top < 0 ? client.top : p.top;
  LONG width = p.right < 0 ? client.right - x + client.left : p.right;
  LONG height = p.bottom < 0 ? skin->title.font.height : p.bottom;
  *out = {x, y, x + width, y + height};
  return true;
}

int SKINPaintWindowTitle(HWND window, HDC dc, bool active, VYNBASESKIN* skin) {
  if (!skin || !IsWindow(window) || IsIconic(window)) return 0;
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  const char* title = object.IsSet() && object->title ? object->title : nullptr;
  if (!title || !*title || !HasTitlePosition(skin->title.position) || skin->title.font.height <= 0) return 0;
  RECT rect = {};
  if (!SKINGetTitleRect(skin, window, &rect)) return 0;
  // Without a DC of the caller's, the window's own DC is taken and released.
  ScopedWindowDC own(window, dc ? nullptr : GetWindowDC(window));
  HDC target = dc ? dc : own.get();
  if (!target) return 0;
  const DWORD back = active ? skin->title.activeBack : skin->title.inactiveBack;
  const DWORD fore = active ? skin->title.activeFore : skin->title.inactiveFore;
  if (back != 0) {
    ScopedGdiObject brush(SKINCreateBrush(target, back));
    if (brush) FillRect(target, &rect, static_cast<HBRUSH>(brush.get()));
  }
  DWORD flags = kTextLeft | kTextMiddle;
  if (skin->title.font.weight >= FW_BOLD) flags |= kTextBold;
  // The title is rich text: the page may style its caption with the
  // text-output markup.
  TextOutPaint paint;
  paint.dc = target;
  const char* face = skin->title.font.face.Get();
  VYNTextOutDraw(nullptr, &paint, title, &rect, face && *face ? face : SKINGetDefaultFontFace(),
                 skin->title.font.height, fore ? fore : kDefaultTitleFore, flags);
  return 1;
}
