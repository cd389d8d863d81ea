// Text, rounded-rectangle and scroll-bar behaviour kinds (see
// behavior_drawn.h).
#include "ui/behavior_drawn.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "runtime/charset.h"
#include "runtime/scoped_handle.h"
#include "runtime/system_helpers.h"
#include "runtime/text.h"
#include "ui/behavior_element.h"
#include "ui/skin_defs.h"
#include "ui/skin_draw.h"
#include "ui/textout.h"

namespace {

std::string NarrowAll(const std::wstring& text) {
  std::string out;
  WStringToString(&out, text);
  return out;
}

// An absent property reads as empty text, so callers that must tell the two apart call
// ElementPropertyText themselves.
std::wstring PropertyText(IDispatch* element, const wchar_t* name) {
  std::wstring text;
  return ElementPropertyText(element, name, &text) ? text : std::wstring();
}

// A colour property (ARGB), or the default when absent.
DWORD PropertyColor(IDispatch* element, const wchar_t* name, DWORD defaultValue) {
  std::wstring text;
  if (!ElementPropertyText(element, name, &text) || text.empty()) return defaultValue;
  return ParseColorARGB(NarrowAll(text).c_str());
}

// An integer or a percentage of the reference, or the default when absent.
LONG PropertyIntOrPercent(IDispatch* element, const wchar_t* name, LONG reference, LONG defaultValue) {
  std::wstring text;
  if (!ElementPropertyText(element, name, &text) || text.empty()) return defaultValue;
  return ParseIntOrPercent(NarrowAll(text).c_str(), reference);
}

// A number property of the element object itself (clientHeight ...), 0
// when absent.
LONG ObjectInt(IDispatch* element, const wchar_t* name) {
  VARIANT value;
  LONG answer = 0;
  if (SUCCEEDED(DispatchGetProperty(element, name, &value))) {
    VARIANT number;
    VariantInit(&number);
    // Conversion to VT_I4 also accepts numbers held as text or as floating point. A value that
    // doesn't convert leaves the answer at 0.
    if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_I4))) answer = V_I4(&number);
  }
  VariantClear(&value);
  return answer;
}

SkinColorRecord ColorRecord(DWORD color) {
  SkinColorRecord record;
  record.color = color;
  return record;
}

// Only a solid fill passes its colour on; any other style is drawn with colour 0.
SkinColorRecord FillStyleRecord(const FillStyle& fillStyle) {
  SkinColorRecord record;
  record.color = fillStyle.solid ? fillStyle.color : 0;
  return record;
}

// The DC's clip region as a region of our own (null when the DC has none),
// and its restoring.
ScopedGdiObject SaveClip(HDC dc) {
  // GetClipRgn copies into a region that must already exist, hence the empty one. It answers 1
  // only when the DC has a clip region; otherwise the copy is dropped, and the null result later
  // tells RestoreClip to remove clipping.
  ScopedGdiObject copy(CreateRectRgn(0, 0, 0, 0));
  if (copy && GetClipRgn(dc, static_cast<HRGN>(copy.get())) != 1) copy.reset();
  return copy;
}

// Takes the region by value, so it is deleted on return. That is allowed because SelectClipRgn
// works with a copy.
void RestoreClip(HDC dc, ScopedGdiObject saved) {
  SelectClipRgn(dc, static_cast<HRGN>(saved.get()));  // null removes the clip region
}

// Word comparisons of the text flags ignore case.
bool Is(const std::wstring& text, const wchar_t* word) { return _wcsicmp(text.c_str(), word) == 0; }

}  // namespace

// A percent sign anywhere makes the number a share of the reference: "50%" of 200 is 100, with
// fractions cut off towards zero. Without it the leading integer counts, so "12px" is 12, and a
// text with no leading number is 0.
LONG ParseIntOrPercent(const char* text, LONG reference) {
  if (!text) return 0;
  if (std::strchr(text, '%')) {
    double value = std::atof(text);
    return static_cast<LONG>(value * reference / 100.0);
  }
  return static_cast<LONG>(std::atol(text));
}

// --- The text kind ------------------------------------------------------------

TextKindRecord::~TextKindRecord() { ReleaseLayout(); }

// The remembered text is cleared together with the layout, so that the two never disagree.
// TextKindPaint compares only this text when it decides whether a layout can be reused.
void TextKindRecord::ReleaseLayout() {
  TextOutLayout::Delete(layout);
  layout = nullptr;
  laidOut.clear();
}

DWORD TextStyleFlags(const std::wstring& fontWeight, const std::wstring& whiteSpace, const std::wstring& fontStyle,
                     const std::wstring& textDecoration, const std::wstring& textOverflow,
                     const std::wstring& verticalAlign, const std::wstring& textAlign) {
  DWORD flags = 0;
  // Numeric weights count as bold from 700 upwards. A word such as "normal" converts to 0 and so
  // stays regular.
  if (Is(fontWeight, L"bold") || std::wcstol(fontWeight.c_str(), nullptr, 10) > 699) flags |= kTextOutBold;
  // Wrapping is the default: an empty or unknown value turns it on, and only "no-wrap" leaves it
  // off.
  if (!Is(whiteSpace, L"no-wrap")) flags |= kTextOutWrap;
  if (Is(fontStyle, L"italic")) flags |= kTextOutItalic;
  if (Is(textDecoration, L"underline")) flags |= kTextOutUnderline;
  if (Is(textDecoration, L"line-through")) flags |= kTextOutStrikeout;
  if (Is(textOverflow, L"ellipsis")) flags |= kTextOutEllipsisEnd;
  if (Is(textOverflow, L"ellipsiscenter")) flags |= kTextOutEllipsisCenter;
  if (Is(verticalAlign, L"baseline") || Is(verticalAlign, L"top")) flags |= kTextOutVTop;
  if (Is(verticalAlign, L"middle")) flags |= kTextOutVCenter;
  if (Is(verticalAlign, L"bottom")) flags |= kTextOutVBottom;
  // Exactly one of the three horizontal flags is set. Vertical alignment differs: a value that
  // none of the tests above know sets no vertical flag at all.
  if (Is(textAlign, L"right")) {
    flags |= kTextOutAlignRight;
  } else if (Is(textAlign, L"center")) {
    flags |= kTextOutAlignCenter;
  } else {
    flags |= 0x10000;
  }
  return flags;
}

bool TextReadStyles(TextKindRecord* record, IDispatch* element) {
  if (!record) return false;
  // The layout must go even if the text stays the same, because it was made with the old font,
  // size and flags, and painting checks only whether the text changed.
  record->ReleaseLayout();
  record->prefix = NarrowAll(PropertyText(element, L"textPrefix"));
  record->suffix = NarrowAll(PropertyText(element, L"textSufix"));
  std::wstring face;
  record->face = ElementPropertyText(element, L"fontFamily", &face) && !face.empty() ? NarrowAll(face)
                                                                                     : SKINGetDefaultFontFace();
  record->fontSize = ElementPropertyInt(element, L"fontSize", GetDefaultSystemFontSize());
  record->color = PropertyColor(element, L"color", 0xFFFFFFFF);
  static const wchar_t* const kPaddings[4] = {L"paddingLeft", L"paddingTop", L"paddingRight", L"paddingBottom"};
  for (int i = 0; i < 4; ++i) record->padding[i] = ElementPropertyInt(element, kPaddings[i], 0);
  record->flags = TextStyleFlags(PropertyText(element, L"fontWeight"), PropertyText(element, L"whiteSpace"),
                                 PropertyText(element, L"fontStyle"), PropertyText(element, L"textDecoration"),
                                 PropertyText(element, L"textOverflow"), PropertyText(element, L"verticalAlign"),
                                 PropertyText(element, L"textAlign"));
  record->markup = ElementPropertyBool(element, L"textMarkup", false);
  return true;
}

int TextKindPaint(TextKindRecord* record, IDispatch* element, HDC dc) {
  if (!record || !element || !dc) return 0;
  std::wstring inner = ElementTextProperty(element, L"innerText");
  // Tested before the prefix and suffix are added, so an element without text shows neither of
  // them.
  if (inner.empty()) return 0;
  std::string text = record->prefix + NarrowAll(inner) + record->suffix;
  // The element's text is shown as it is unless the page asked for markup.
  DWORD flags = record->flags | (record->markup ? 0 : kTextOutPlain);
  // The comparison covers prefix and suffix too. On a change the old layout is deleted and the
  // slot set to null before the draw call below gets its address; an unchanged text hands the kept
  // layout back in.
  if (text != record->laidOut) {
    TextOutLayout::Delete(record->layout);
    record->layout = nullptr;
    record->laidOut = text;
  }
  LONG width = 0, height = 0;
  ElementClientSize(element, &width, &height);
  RECT box = {record->padding[0], record->padding[1], width - record->padding[2], height - record->padding[3]};
  // Padding can use up the whole element: at width 100 with 60 on the left and 40 on the right,
  // both edges land on 60 and nothing is drawn.
  if (box.right <= box.left || box.bottom <= box.top) return 0;
  TextOutPaint paint;
  paint.dc = dc;
  return VYNTextOutDraw(&record->layout, &paint, text.c_str(), &box, record->face.c_str(), record->fontSize,
                        record->color, flags);
}

// With a null record the text is drawn without a layout slot, so nothing is kept between calls.
// With a record, the layout in its slot stays owned by that record and is deleted by
// ReleaseLayout.
int DrawEmptyTextPlaceholder(const std::wstring& text, LONG width, LONG height, HDC dc, TextKindRecord* record) {
  if (text.empty() || !dc) return 0;
  RECT box = {0, 0, width, height};
  TextOutPaint paint;
  paint.dc = dc;
  const std::string narrow = NarrowText(text);
  TextOutLayout** slot = nullptr;
  if (record) {
    // The text kind keeps the placeholder's layout in its own slot, marked
    // so that it is never taken for the layout of the element's text.
    const std::string mark = '\x01' + narrow;
    if (record->laidOut != mark) {
      record->ReleaseLayout();
      record->laidOut = mark;
    }
    slot = &record->layout;
  }
  return VYNTextOutDraw(slot, &paint, narrow.c_str(), &box, SKINGetDefaultFontFace(), GetDefaultSystemFontSize(), 0,
                        kTextOutAlignCenter | kTextOutVCenter);
}

// --- The rounded rectangle ------------------------------------------------------

bool RoundRectReadStyles(RoundRectRecord* record, IDispatch* element, LONG width, LONG height) {
  if (!record) return false;
  // The line colour is read first because it is the default for the label colour here and for the
  // separate lines further down; the line width serves the lines in the same way.
  record->lineColor = PropertyColor(element, L"RoundRectLineColor", 0);
  record->bkColor = PropertyColor(element, L"RoundRectBkColor", 0);
  record->labelColor = PropertyColor(element, L"RoundRectLabelFontColor", record->lineColor);
  record->headerBkColor = PropertyColor(element, L"RoundRectHeaderBkColor", 0);
  record->footerBkColor = PropertyColor(element, L"RoundRectFooterBkColor", 0);
  record->lineWidth = PropertyIntOrPercent(element, L"RoundRectLineWidth", width, 1);
  LONG borderWidth = PropertyIntOrPercent(element, L"RoundRectBorderWidth", width, 0);
  LONG borderHeight = PropertyIntOrPercent(element, L"RoundRectBorderHeight", height, 0);
  // Corner values 1 and 3 are measured against the width and fall back to the common border width;
  // 2 and 4 use the height and the common border height. With a width of 200, "10%" in the first
  // is 20.
  record->corners[0] = PropertyIntOrPercent(element, L"RoundRectBorder1", width, borderWidth);
  record->corners[1] = PropertyIntOrPercent(element, L"RoundRectBorder2", height, borderHeight);
  record->corners[2] = PropertyIntOrPercent(element, L"RoundRectBorder3", width, borderWidth);
  record->corners[3] = PropertyIntOrPercent(element, L"RoundRectBorder4", height, borderHeight);
  record->borders = NarrowAll(PropertyText(element, L"RoundRectBorders"));
  if (!record->borders.empty()) {
    long corners[4] = {};
    // A non-empty list replaces all four values read above. Numbers missing at its end become 0
    // instead of keeping the single settings, so "8 8" gives 8, 8, 0, 0.
    std::sscanf(record->borders.c_str(), "%ld %ld %ld %ld", &corners[0], &corners[1], &corners[2], &corners[3]);
    for (int i = 0; i < 4; ++i) record->corners[i] = corners[i];
  }
  record->footerHeight = PropertyIntOrPercent(element, L"RoundRectFooterHeight", height, 0);
  record->headerHeight = PropertyIntOrPercent(element, L"RoundRectHeaderHeight", height, 0);
  record->labelFontSize = ElementPropertyInt(element, L"RoundRectLabelFontSize", GetDefaultSystemFontSize());
  record->label = NarrowAll(PropertyText(element, L"RoundRectLabel"));
  std::wstring face;
  record->labelFace = ElementPropertyText(element, L"RoundRectLabelFontName", &face) && !face.empty()
                          ? NarrowAll(face)
                          : SKINGetDefaultFontFace();
  const SIZE reference = {width, height};
  for (int i = 0; i < kRoundRectSlots; ++i) {
    wchar_t name[40];
    RoundRectClip& clip = record->clips[i];
    // The property names count from 1 while the slots count from 0.
    swprintf(name, 40, L"RoundRectClipping%d", i + 1);
    std::wstring text;
    clip.present = ElementPropertyText(element, name, &text) && !text.empty();
    if (clip.present) {
      RECT r = {};
      SKINParseRect(NarrowAll(text).c_str(), &r, &reference);
      // A clip rectangle holds left, top, width and height, as RoundRectPaint adds the last two to
      // the first two. Negative positions count from the far edge, and sizes of 0 or less are
      // taken off the element's size. At width 200, a left of -30 becomes 170, a width of 0
      // becomes 200 and a width of -10 becomes 190.
      if (r.left < 0) r.left = width - std::labs(r.left);
      if (r.top < 0) r.top = height - std::labs(r.top);
      if (r.right < 1) r.right = width - std::labs(r.right);
      if (r.bottom < 1) r.bottom = height - std::labs(r.bottom);
      clip.rect = r;
    }
    RoundRectLine& line = record->lines[i];
    swprintf(name, 40, L"RoundRectLine%d", i + 1);
    line.present = ElementPropertyText(element, name, &text) && !text.empty();
    if (line.present) {
      RECT r = {};
      SKINParseRect(NarrowAll(text).c_str(), &r, &reference);
      // Lines hold two end points, not a size, so here 0 stays the near edge and only negative
      // values count from the far one: at width 200, -10 becomes 190.
      line.x1 = r.left < 0 ? width - std::labs(r.left) : r.left;
      line.y1 = r.top < 0 ? height - std::labs(r.top) : r.top;
      line.x2 = r.right < 0 ? width - std::labs(r.right) : r.right;
      line.y2 = r.bottom < 0 ? height - std::labs(r.bottom) : r.bottom;
      if (r.right < 0 && line.x2 > width) line.x2 = width;
      if (r.bottom < 0 && line.y2 > height) line.y2 = height;
      swprintf(name, 40, L"RoundRectLine%dColor", i + 1);
      line.color = PropertyColor(element, name, record->lineColor);
      swprintf(name, 40, L"RoundRectLine%dWidth", i + 1);
      line.width = PropertyIntOrPercent(element, name, width, record->lineWidth);
    }
  }
  return true;
}

int RoundRectPaint(RoundRectRecord* record, HDC dc, const RECT& element) {
  if (!record || !dc) return 0;
  RECT frame = element;
  // Saved before anything is excluded, so that the DC leaves this method with the clipping it came
  // with.
  ScopedGdiObject saved = SaveClip(dc);
  LONG labelOffset = 0;
  TextOutPaint paint;
  paint.dc = dc;
  if (!record->label.empty()) {
    // The label sits on the top line, which runs through its middle; the
    // frame is not drawn under it.
    // The label is markup, measured and drawn as such.
    RECT measured = element;
    // Passing no layout slot, this call is made for the rectangle it leaves in measured; the label
    // that stays visible is drawn at the end, over the frame.
    VYNTextOutDraw(nullptr, &paint, record->label.c_str(), &measured, record->labelFace.c_str(), record->labelFontSize,
                   record->labelColor, 0x100011);
    LONG half = (measured.bottom - measured.top) / 2;
    // Half the label's height serves as side margin and as the frame's shift downwards. A label
    // measured at {0, 0, 40, 16} has half 8, so its rectangle is {8, 0, 56, 16} and the frame
    // starts 8 lower, with its top line level with the label's middle.
    record->labelRect = {measured.left + half, measured.top, measured.right + 2 * half, measured.bottom};
    ExcludeClipRect(dc, record->labelRect.left, record->labelRect.top, record->labelRect.right,
                    record->labelRect.bottom);
    labelOffset = half;
    frame.top += half;
  }
  for (const RoundRectClip& clip : record->clips) {
    // An inset larger than the element leaves a size of 0 or less, for example -80 at width 50
    // gives -30. Such a slot excludes nothing.
    if (!clip.present || clip.rect.right <= 0 || clip.rect.bottom <= 0) continue;
    // Clips and lines are given relative to the frame, so they move down with it when a label is
    // present.
    LONG top = clip.rect.top + labelOffset;
    ExcludeClipRect(dc, clip.rect.left, top, clip.rect.left + clip.rect.right, top + clip.rect.bottom);
  }
  const SkinColorRecord line = ColorRecord(record->lineColor);
  const LONG width = frame.right - frame.left;
  SkinColorRecord fill = ColorRecord(record->bkColor);
  SKINDrawRoundRect(dc, frame.left, frame.top, width, frame.bottom - frame.top, record->corners, record->lineWidth,
                    &line, &fill, 0);
  if (record->headerHeight) {
    // The header is drawn over the body's top edge with the first two corner values kept and the
    // other two square, so its outline follows the frame above and is straight below. Its height
    // covers both border lines: 20 with a line width of 1 gives 22.
    const LONG corners[4] = {record->corners[0], record->corners[1], 0, 0};
    fill = ColorRecord(record->headerBkColor);
    SKINDrawRoundRect(dc, frame.left, frame.top, width, record->headerHeight + 2 * record->lineWidth, corners,
                      record->lineWidth, &line, &fill, 0);
  }
  if (record->footerHeight) {
    const LONG corners[4] = {0, 0, record->corners[2], record->corners[3]};
    const LONG height = record->footerHeight + 2 * record->lineWidth;
    fill = ColorRecord(record->footerBkColor);
    // The footer mirrors the header: it is measured up from the frame's bottom, so its lower line
    // falls on the frame's own.
    SKINDrawRoundRect(dc, frame.left, frame.bottom - height, width, height, corners, record->lineWidth, &line, &fill,
                      0);
  }
  for (const RoundRectLine& slot : record->lines) {
    if (!slot.present) continue;
    // A width of 0 needs the null pen, since a solid pen of width 0 would still draw a line one
    // pixel wide. Colour 0 is likewise treated as "no line".
    ScopedGdiObject pen(CreatePen(slot.width == 0 || slot.color == 0 ? PS_NULL : PS_SOLID, slot.width,
                                  SkinColorToColorRef(slot.color)));
    ScopedSelectObject brush(dc, GetStockObject(NULL_BRUSH));
    // Declared after pen, so the old pen is selected back before the new one is deleted; GDI can't
    // delete an object that is still selected.
    ScopedSelectObject chosen(dc, pen.get());
    MoveToEx(dc, slot.x1, slot.y1 + labelOffset, nullptr);
    LineTo(dc, slot.x2, slot.y2 + labelOffset);
  }
  // Clipping must be restored before the label is drawn, because the label's own rectangle was
  // excluded above and the text would otherwise be cut away.
  RestoreClip(dc, std::move(saved));
  if (!record->label.empty()) {
    RECT box = record->labelRect;
    VYNTextOutDraw(nullptr, &paint, record->label.c_str(), &box, record->labelFace.c_str(), record->labelFontSize,
                   record->labelColor, 0x120010);
  }
  return 1;
}

// --- The scroll bar -----------------------------------------------------------------

ScrollBarGeometry ScrollBarLayout(LONG width, LONG height, LONG barWidth, LONG clientHeight, LONG scrollHeight,
                                  LONG scrollTop) {
  ScrollBarGeometry g;
  // Content that fits needs no bar. The geometry is then returned without setting shown, which
  // both painting and pressing test before they use the rectangles.
  if (scrollHeight <= clientHeight || scrollHeight <= 0) return g;
  g.shown = true;
  const LONG cap = GetSystemMetrics(SM_CYVSCROLL) + 1;
  const LONG left = width - barWidth;
  g.bar = {left, 0, width, height};
  g.upCap = {left, 0, width, cap};
  g.downCap = {left, height - cap, width, height};
  // The ratio is kept in single precision.
  const float ratio = static_cast<float>(clientHeight - cap) / static_cast<float>(scrollHeight);
  LONG length = static_cast<LONG>(static_cast<double>(clientHeight - cap) * ratio);
  // Very long content would shrink the thumb to almost nothing; 10 pixels keep it visible and
  // possible to hit.
  if (length < 10) length = 10;
  const LONG position =
      static_cast<LONG>(static_cast<double>(scrollTop) * (clientHeight - 2 * cap) / static_cast<double>(scrollHeight));
  g.thumb = {left, cap + position, width, cap + position + length};
  return g;
}

bool ScrollBarReadStyles(ScrollBarRecord* record, IDispatch* element, const std::wstring& classPart) {
  if (!record) return false;
  record->width =
      ElementPropertyInt(element, BehaviorStyleName(classPart, L"width").c_str(), GetSystemMetrics(SM_CXVSCROLL) + 1);
  struct Entry {
    const wchar_t* name;
    FillStyle* fillStyle;
  } entries[] = {{L"color-scroll-back", &record->track},
                 {L"color-scroll", &record->arrows},
                 {L"color-scroll-thumb", &record->thumb}};
  for (const Entry& entry : entries) {
    std::wstring text;
    // A missing or empty fill property leaves the record's present fill as it is, so whatever the
    // record held before the call acts as the default.
    if (ElementPropertyText(element, BehaviorStyleName(classPart, entry.name).c_str(), &text) && !text.empty()) {
      ParseFillStyle(NarrowAll(text).c_str(), entry.fillStyle);
    }
  }
  return true;
}

namespace {

// Reads the scroll values from the element at each call, so painting and pressing work from its
// current state. They are also handed back through the pointers, as ScrollBarPress needs them to
// compute the new position.
ScrollBarGeometry ElementScrollBar(const ScrollBarRecord& record, IDispatch* element, LONG width, LONG height,
                                   LONG* clientHeight, LONG* scrollHeight, LONG* scrollTop) {
  *clientHeight = ObjectInt(element, L"clientHeight");
  *scrollHeight = ObjectInt(element, L"scrollHeight");
  *scrollTop = ObjectInt(element, L"scrollTop");
  return ScrollBarLayout(width, height, record.width, *clientHeight, *scrollHeight, *scrollTop);
}

void DrawPart(HDC dc, const RECT& part, LONG c0, LONG c1, LONG c2, LONG c3, const FillStyle& fillStyle) {
  const LONG corners[4] = {c0, c1, c2, c3};
  const SkinColorRecord line = ColorRecord(0);
  const SkinColorRecord fill = FillStyleRecord(fillStyle);
  SKINDrawRoundRect(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, corners, 1, &line,
                    &fill, 0);
}

}  // namespace

int ScrollBarPaint(const ScrollBarRecord& record, IDispatch* element, HDC dc, const RECT& elementRect) {
  if (!element || !dc) return 0;
  LONG c = 0, s = 0, t = 0;
  // Only the size of elementRect is used: the bar is laid out from 0, 0 in the DC's coordinates.
  ScrollBarGeometry g = ElementScrollBar(record, element, elementRect.right - elementRect.left,
                                         elementRect.bottom - elementRect.top, &c, &s, &t);
  return ScrollBarPaintParts(dc, g, record.track, record.arrows, record.thumb);
}

int ScrollBarPaintParts(HDC dc, const ScrollBarGeometry& g, const FillStyle& track, const FillStyle& arrows,
                        const FillStyle& thumb) {
  if (!dc || !g.shown) return 0;
  // The order matters, as later parts cover earlier ones: the track fills the whole bar, then the
  // caps go over its ends and the thumb over its middle. The caps round only their outer corners.
  DrawPart(dc, g.bar, 4, 4, 4, 4, track);
  DrawPart(dc, g.upCap, 4, 4, 0, 0, arrows);
  DrawPart(dc, g.downCap, 0, 0, 4, 4, arrows);
  if (!IsRectEmpty(&g.thumb)) DrawPart(dc, g.thumb, 4, 4, 4, 4, thumb);
  return 1;
}

// Answers true only when the press changed scrollTop. The point x, y is tested against the drawn
// bar, while clientX and clientY serve only the componentFromPoint query.
bool ScrollBarPress(const ScrollBarRecord& record, IDispatch* element, LONG x, LONG y, LONG clientX,
                    LONG clientY) {
  if (!element) return false;
  LONG width = 0, height = 0;
  ElementClientSize(element, &width, &height);
  LONG c = 0, s = 0, t = 0;
  ScrollBarGeometry g = ElementScrollBar(record, element, width, height, &c, &s, &t);
  POINT point = {x, y};
  if (!g.shown || !PtInRect(&g.bar, point)) return false;
  // Where the element shows a scroll bar of its own, that one scrolls.
  VARIANT args[2], component;
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  V_VT(&args[0]) = VT_I4;
  V_I4(&args[0]) = clientX;
  V_VT(&args[1]) = VT_I4;
  V_I4(&args[1]) = clientY;
  bool native = false;
  if (SUCCEEDED(DispatchCallMethod(element, L"componentFromPoint", args, 2, &component)) &&
      V_VT(&component) == VT_BSTR && V_BSTR(&component)) {
    // Only the first nine characters are compared, because the answer names a part of the bar,
    // such as "scrollbarDown". If the call fails, native stays false and the drawn bar handles the
    // press.
    native = _wcsnicmp(V_BSTR(&component), L"scrollbar", 9) == 0;
  }
  VariantClear(&component);
  if (native) return false;
  const LONG line = 20;
  LONG next = t;
  // A cap moves by one line of 20 pixels; the track above or below the thumb moves by one visible
  // page, the client height. The caps are tested first because they also lie above and below the
  // thumb. A press on the thumb itself is left unhandled.
  if (PtInRect(&g.upCap, point)) {
    next = t - line;
  } else if (PtInRect(&g.downCap, point)) {
    next = t + line;
  } else if (y < g.thumb.top) {
    next = t - c;
  } else if (y >= g.thumb.bottom) {
    next = t + c;
  } else {
    return false;
  }
  // Keeps the position between 0 and the last full page. With scroll height 400 and client height
  // 218, a step down from 170 aims at 190 and stops at 182.
  if (next > s - c) next = s - c;
  if (next < 0) next = 0;
  // At either end of the range nothing would move, so the press is reported as not handled and the
  // property isn't written.
  if (next == t) return false;
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_I4;
  V_I4(&value) = next;
  return SUCCEEDED(DispatchPutProperty(element, L"scrollTop", value));
}
