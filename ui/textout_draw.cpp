// Text-out drawing: the runs of a laid-out text with their shadow, glow and
// outline effects, images and hover underlines, and VYNTextOutDraw, which
// wraps a caller's text into the markup header, lays it out and draws or
// measures it.
#include "ui/textout.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "runtime/charset.h"
#include "runtime/heap.h"
#include "runtime/macro_table.h"
#include "runtime/scoped_handle.h"
#include "ui/skin_image.h"
#include "ui/textout_internal.h"

namespace gp = Gdiplus::DllExports;

namespace {

// Upper bound of layout passes of one text; a fitted font shrinks by one
// pixel per pass, so no real text comes near it.
constexpr int kMaxLayoutPasses = 512;
// What one text may cost its layout, so that markup from outside cannot
// hold the window's thread: at most this many tokens are laid out (the
// rest of a longer text is dropped, its closing tags kept), and the passes
// of one text together lay out at most kLayoutWorkBudget tokens, a token
// counting once per kCharsPerWorkUnit characters. When the budget is spent,
// the last pass keeps the fitted sizes reached so far. Real texts stay far
// below both: a message of a few hundred words fitted over twenty sizes
// costs about a tenth of the budget.
constexpr size_t kMaxLayoutTokens = 8192;
constexpr size_t kLayoutWorkBudget = 65536;
constexpr size_t kCharsPerWorkUnit = 64;
// Words up to this length are always drawn whole; a longer one is drawn as
// far as it can be seen in the visible area.
constexpr size_t kLongWordChars = 256;

class RunPainter {
 public:
  RunPainter(TextOutLayout* layout, const TextOutPaint* paint, Gdiplus::GpGraphics* graphics)
      : layout_(layout), graphics_(graphics) {
    effect_ = paint ? static_cast<LONG>(paint->effect) : 0;
    effectValue_ = paint ? static_cast<LONG>(paint->effectValue) : 0;
    Gdiplus::GpStringFormat* generic = nullptr;
    if (gp::GdipStringFormatGetGenericTypographic(&generic) == Gdiplus::Ok) {
      gp::GdipCloneStringFormat(generic, &typographic_);
      gp::GdipCloneStringFormat(generic, &trimmed_);
    }
    SKINSetStringFormat(trimmed_, layout->flags);
  }
  ~RunPainter() {
    if (typographic_) gp::GdipDeleteStringFormat(typographic_);
    if (trimmed_) gp::GdipDeleteStringFormat(trimmed_);
  }

  void Draw(const TextOutToken& token);

 private:
  // The visible area in the current world coordinates (after a "def"
  // transform); false when it cannot be had (then everything is drawn).
  bool Visible(Gdiplus::RectF* area);
  // Whether nothing of the run, its effects included, can reach the
  // visible area.
  bool OutOfSight(const TextOutRun& run);
  // The part of a long word that can be seen: its first characters, as
  // many as reach past the visible area's right edge (or the run's own
  // end where the run is narrower than its text and trims it).
  std::wstring SeenPart(const TextOutRun& run, const std::wstring& text);
  float Margin(const TextOutRun& run) const;
  DWORD Fade(DWORD color) const { return SKINApplyEffectAlpha(color, effect_, effectValue_); }
  Gdiplus::RectF RectOf(const TextOutRun& run) const {
    return Gdiplus::RectF(run.x, run.y + layout_->offsetY, run.width, run.height);
  }
  void String(const std::wstring& text, Gdiplus::GpFont* font, const Gdiplus::RectF& rect,
              Gdiplus::GpStringFormat* format, DWORD color);
  void Effects(const TextOutRun& run, const std::wstring& text);
  void Transform(const std::wstring& tag);
  void Underline(const TextOutRun& run);

  TextOutLayout* layout_;
  Gdiplus::GpGraphics* graphics_;
  bool visibleKnown_ = false, hasVisible_ = false;
  Gdiplus::RectF visible_;
  LONG effect_ = 0, effectValue_ = 0;
  Gdiplus::GpStringFormat* typographic_ = nullptr;
  Gdiplus::GpStringFormat* trimmed_ = nullptr;
};

void RunPainter::String(const std::wstring& text, Gdiplus::GpFont* font,
                        const Gdiplus::RectF& rect, Gdiplus::GpStringFormat* format,
                        DWORD color) {
  Gdiplus::GpSolidFill* brush = nullptr;
  if (gp::GdipCreateSolidFill(Fade(color), &brush) != Gdiplus::Ok) return;
  gp::GdipDrawString(graphics_, text.c_str(), static_cast<INT>(text.size()), font, &rect, format,
                     brush);
  gp::GdipDeleteBrush(brush);
}

void RunPainter::Effects(const TextOutRun& run, const std::wstring& text) {
  auto* font = static_cast<Gdiplus::GpFont*>(run.font);
  Gdiplus::RectF rect = RectOf(run);
  if (run.effect == 1) {
    Gdiplus::RectF shadow(rect.X + run.shadowDx, rect.Y + run.shadowDy, rect.Width, rect.Height);
    String(text, font, shadow, trimmed_, run.effectColor);
    String(text, font, rect, trimmed_, layout_->color);
    return;
  }
  Gdiplus::GpFontFamily* family = nullptr;
  INT style = 0;
  float size = 0;
  gp::GdipGetFamily(font, &family);
  gp::GdipGetFontStyle(font, &style);
  gp::GdipGetFontSize(font, &size);
  Gdiplus::GpPath* path = nullptr;
  gp::GdipCreatePath(Gdiplus::FillModeWinding, &path);
  if (run.effect == 2) rect.Y -= run.effectSize / 2 - 2;
  if (family && path) {
    gp::GdipAddPathString(path, text.c_str(), static_cast<INT>(text.size()), family, style, size,
                          &rect, trimmed_);
    if (run.effect == 2) {
      for (int width = 1; width <= static_cast<int>(run.effectSize); ++width) {
        Gdiplus::GpPen* pen = nullptr;
        gp::GdipCreatePen1(Fade(run.effectColor), static_cast<float>(width), Gdiplus::UnitPixel,
                           &pen);
        if (!pen) continue;
        gp::GdipSetPenLineJoin(pen, Gdiplus::LineJoinRound);
        gp::GdipDrawPath(graphics_, pen, path);
        gp::GdipDeletePen(pen);
      }
    } else {
      Gdiplus::GpPen* pen = nullptr;
      gp::GdipCreatePen1(Fade(run.effectColor), run.effectSize, Gdiplus::UnitPixel, &pen);
      if (pen) {
        gp::GdipDrawPath(graphics_, pen, path);
        gp::GdipDeletePen(pen);
      }
    }
    // A glow surrounds the text, which is filled in its own colour unless a
    // fill colour is given; an outline stays hollow without one.
    if (run.fill || run.effect == 2) {
      Gdiplus::GpSolidFill* brush = nullptr;
      gp::GdipCreateSolidFill(Fade(run.fill ? run.fillColor : layout_->color), &brush);
      if (brush) {
        gp::GdipFillPath(graphics_, brush, path);
        gp::GdipDeleteBrush(brush);
      }
    }
  }
  if (path) gp::GdipDeletePath(path);
  if (family) gp::GdipDeleteFontFamily(family);
}

bool RunPainter::Visible(Gdiplus::RectF* area) {
  if (!visibleKnown_) {
    visibleKnown_ = true;
    hasVisible_ = gp::GdipGetVisibleClipBounds(graphics_, &visible_) == Gdiplus::Ok;
  }
  *area = visible_;
  return hasVisible_;
}

// Room around a run that its glyphs and effects may cover: overhanging
// glyphs, shadow offsets and glow or outline pens.
float RunPainter::Margin(const TextOutRun& run) const {
  return run.height + 2 * run.effectSize + std::fabs(run.shadowDx) + std::fabs(run.shadowDy) + 8;
}

bool RunPainter::OutOfSight(const TextOutRun& run) {
  Gdiplus::RectF area;
  if (!Visible(&area)) return false;
  Gdiplus::RectF rect = RectOf(run);
  float margin = Margin(run);
  float right = run.width > 0 ? rect.X + rect.Width : area.X + area.Width;  // 0: unbounded
  return rect.Y + rect.Height + margin < area.Y || rect.Y - margin > area.Y + area.Height ||
         right + margin < area.X || rect.X - margin > area.X + area.Width;
}

std::wstring RunPainter::SeenPart(const TextOutRun& run, const std::wstring& text) {
  // A centre ellipsis keeps the end of the text, so only end trimming and
  // plain cuts allow the rest to go.
  Gdiplus::RectF area;
  if (text.size() <= kLongWordChars || !Visible(&area) || (layout_->flags & kTextOutEllipsisCenter)) {
    return text;
  }
  float reach = std::min(run.width, area.X + area.Width - run.x) + Margin(run);
  auto* font = static_cast<Gdiplus::GpFont*>(run.font);
  for (size_t count = 32; count < text.size(); count *= 2) {
    Gdiplus::RectF unbounded(0, 0, 0, 0), bound;
    if (gp::GdipMeasureString(graphics_, text.c_str(), static_cast<INT>(count), font, &unbounded, typographic_,
                              &bound, nullptr, nullptr) != Gdiplus::Ok) {
      return text;
    }
    if (bound.Width > reach) return text.substr(0, count);
  }
  return text;
}

// A "def" tag's origin, mirror and rotation.
void RunPainter::Transform(const std::wstring& tag) {
  float left = 0, top = 0, angle = 0;
  TextOutGetAttribute(L"orgleft", tag.c_str(), L"=%g", &left);
  TextOutGetAttribute(L"orgtop", tag.c_str(), L"=%g", &top);
  wchar_t mirror[8] = {};
  bool mirrored = TextOutGetAttribute(L"mirror", tag.c_str(), L"=%s", mirror, 8) &&
                  _wcsicmp(mirror, L"yes") == 0;
  bool rotated = TextOutGetAttribute(L"rotate", tag.c_str(), L"=%g", &angle) == 1 &&
                 std::isfinite(angle);
  if (!std::isfinite(left) || std::fabs(left) > 32767) left = 0;
  if (!std::isfinite(top) || std::fabs(top) > 32767) top = 0;
  if (!left && !top && !mirrored && !rotated) return;
  gp::GdipResetWorldTransform(graphics_);
  gp::GdipTranslateWorldTransform(graphics_, left, top, Gdiplus::MatrixOrderPrepend);
  if (mirrored) {
    Gdiplus::GpMatrix* matrix = nullptr;
    if (gp::GdipCreateMatrix2(1, 0, 0, -1, 0, 40, &matrix) == Gdiplus::Ok) {
      gp::GdipMultiplyWorldTransform(graphics_, matrix, Gdiplus::MatrixOrderPrepend);
      gp::GdipDeleteMatrix(matrix);
    }
  }
  if (rotated) gp::GdipRotateWorldTransform(graphics_, angle, Gdiplus::MatrixOrderPrepend);
  visibleKnown_ = false;
}

void RunPainter::Underline(const TextOutRun& run) {
  Gdiplus::SmoothingMode smoothing = Gdiplus::SmoothingModeDefault;
  gp::GdipGetSmoothingMode(graphics_, &smoothing);
  gp::GdipSetSmoothingMode(graphics_, Gdiplus::SmoothingModeNone);
  Gdiplus::GpPen* pen = nullptr;
  gp::GdipCreatePen1(Fade(layout_->color), 1, Gdiplus::UnitPixel, &pen);
  if (pen) {
    // Pixel centres lie on whole coordinates.
    float y = std::floor(run.y + layout_->offsetY + run.ascent + 1);
    gp::GdipDrawLine(graphics_, pen, run.x, y, run.x + run.width, y);
    gp::GdipDeletePen(pen);
  }
  gp::GdipSetSmoothingMode(graphics_, smoothing);
}

void RunPainter::Draw(const TextOutToken& token) {
  if (token.kind == kTextOutTag && _wcsnicmp(token.text.c_str(), L"def", 3) == 0) {
    Transform(token.text);
  }
  const TextOutRun* run = token.run.get();
  if (!run || (run->flags & kRunHidden)) return;
  if ((run->kind == kRunImage || run->kind == kRunSymbol || run->kind == kRunText) && OutOfSight(*run)) return;
  switch (run->kind) {
    case kRunColor:
      layout_->color = run->color;
      return;
    case kRunImage: {
      auto* bitmap = static_cast<Gdiplus::GpImage*>(run->owned.bitmap);
      if (bitmap) {
        gp::GdipDrawImageRect(graphics_, bitmap, run->x, run->y + layout_->offsetY, run->width,
                              run->height);
      }
      return;
    }
    case kRunSymbol:
      if (!run->font) return;
      TextOutSetQuality(run->font, run->quality, graphics_);
      String(run->symbol, static_cast<Gdiplus::GpFont*>(run->font), RectOf(*run), typographic_,
             layout_->color);
      return;
    case kRunText:
      break;
    default:
      return;
  }
  // A zero width would mean "unbounded" to GDI+: such words take no room.
  if (!run->font || run->width <= 0 || token.text.empty()) return;
  TextOutSetQuality(run->font, run->quality, graphics_);
  const std::wstring seen = SeenPart(*run, token.text);
  if (run->effect) {
    Effects(*run, seen);
  } else {
    String(seen, static_cast<Gdiplus::GpFont*>(run->font), RectOf(*run), trimmed_, layout_->color);
  }
  if (run->hover) Underline(*run);
}

}  // namespace

int VYNTextOutDrawRuns(TextOutLayout* layout, const TextOutPaint* paint) {
  if (!layout || !paint || !paint->dc) return 0;
  Gdiplus::GpGraphics* graphics = nullptr;
  if (gp::GdipCreateFromHDC(paint->dc, &graphics) != Gdiplus::Ok) return 0;
  Gdiplus::GraphicsState state = 0;
  gp::GdipSaveGraphics(graphics, &state);
  gp::GdipResetWorldTransform(graphics);
  gp::GdipSetPageUnit(graphics, Gdiplus::UnitPixel);
  if (layout->boxWidth > 0 && layout->boxHeight > 0) {
    gp::GdipSetClipRect(graphics, layout->boxLeft, layout->boxTop, layout->boxWidth,
                        layout->boxHeight, Gdiplus::CombineModeReplace);
  }
  gp::GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeAntiAlias);
  gp::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQuality);
  gp::GdipSetTextRenderingHint(graphics, Gdiplus::TextRenderingHintClearTypeGridFit);
  layout->color = 0xFF000000;
  {
    RunPainter painter(layout, paint, graphics);
    for (const TextOutToken& token : layout->tokens) painter.Draw(token);
  }
  gp::GdipResetClip(graphics);
  gp::GdipRestoreGraphics(graphics, state);
  gp::GdipDeleteGraphics(graphics);
  return 1;
}

bool TextOutLoadImage(const char* reference, TextOutItem* item) {
  LockedSharedPointer<GdiObjectRecord> holder;
  SKINLoadImage(reference, &holder, 0, nullptr, nullptr);
  GdiObjectRecord* record = holder.Get();
  if (!record || !record->handle) return false;
  BITMAP info = {};
  if (!GetObjectA(record->handle, sizeof(info), &info) || info.bmWidth <= 0 ||
      info.bmHeight <= 0) {
    return false;
  }
  const LONG width = info.bmWidth, height = info.bmHeight;
  BITMAPINFO header = {};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = width;
  header.bmiHeader.biHeight = -height;  // rows top-down, as GDI+ wants them
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  HeapBuffer pixels;
  pixels.Allocate(static_cast<int>(width * height * 4));
  if (!pixels.Get()) return false;
  ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
  if (!GetDIBits(dc.get(), static_cast<HBITMAP>(record->handle), 0, static_cast<UINT>(height),
                 pixels.Get(), &header, DIB_RGB_COLORS)) {
    return false;
  }
  auto* words = reinterpret_cast<DWORD*>(pixels.Get());
  if (!record->hasAlpha) {
    for (LONG i = 0; i < width * height; ++i) words[i] |= 0xFF000000;
  }
  Gdiplus::PixelFormat format =
      record->processed && record->hasAlpha ? PixelFormat32bppPARGB : PixelFormat32bppARGB;
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp::GdipCreateBitmapFromScan0(width, height, width * 4, format,
                                    reinterpret_cast<BYTE*>(pixels.Get()), &bitmap) !=
      Gdiplus::Ok) {
    return false;
  }
  item->buffer = std::move(pixels);
  item->bitmap = bitmap;
  item->image = holder;
  return true;
}

std::string TextOutEscapePlain(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '[' || *p == ']' || *p == '<' || *p == '>' || *p == '\\') out += '\\';
    out += *p;
  }
  return out;
}

int TextOutConvertLineBreaks(std::string* text) {
  if (!text) return 0;
  std::string out;
  for (size_t i = 0; i < text->size(); ++i) {
    if ((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') {
      out += "[br]";
      ++i;
    } else if ((*text)[i] == '\n') {
      out += "[br]";
    } else {
      out += (*text)[i];
    }
  }
  *text = out;
  return 1;
}

namespace {

// The caller's text, macros expanded unless it is plain, in UTF-16.
std::wstring CallerText(const char* text, DWORD flags) {
  if (flags & kTextOutPlain) return AnsiToWide(TextOutEscapePlain(text));
  size_t length = strlen(text);
  char* buffer = static_cast<char*>(MemAlloc(length + 1));
  if (!buffer) return std::wstring();
  memcpy(buffer, text, length + 1);
  int size = static_cast<int>(length);
  buffer = ExpandMacros(buffer, &size, nullptr, kMacroExpandGrow);
  std::wstring wide = AnsiToWide(buffer ? buffer : "");
  MemFree(buffer);
  return wide;
}

// A face as it may stand inside the header's quotes.
std::wstring HeaderFace(const char* face) {
  std::wstring wide = AnsiToWide(face ? face : "");
  wide.erase(std::remove_if(wide.begin(), wide.end(),
                            [](wchar_t c) {
                              return c == L'"' || c == L'[' || c == L']' || c == L'<' ||
                                     c == L'>' || c == L'\\';
                            }),
             wide.end());
  return wide;
}

// Keeps a text's layout within kMaxLayoutTokens: the tokens past the limit
// go, except the last `closing` ones (the closing tags of the header).
void DropTokensOverLimit(TextOutLayout* layout, size_t closing) {
  std::vector<TextOutToken>& tokens = layout->tokens;
  if (tokens.size() <= kMaxLayoutTokens || closing >= kMaxLayoutTokens) return;
  tokens.erase(tokens.begin() + static_cast<ptrdiff_t>(kMaxLayoutTokens - closing),
               tokens.end() - static_cast<ptrdiff_t>(closing));
}

// How many layout passes the text may have within kLayoutWorkBudget (at
// least one, at most kMaxLayoutPasses).
int PassesWithinBudget(const TextOutLayout& layout) {
  size_t cost = 0;
  for (const TextOutToken& token : layout.tokens) cost += 1 + token.text.size() / kCharsPerWorkUnit;
  size_t passes = cost ? kLayoutWorkBudget / cost : kMaxLayoutPasses;
  return static_cast<int>(std::max<size_t>(1, std::min<size_t>(passes, kMaxLayoutPasses)));
}

}  // namespace

int VYNTextOutDraw(TextOutLayout** cacheSlot, const TextOutPaint* paint, const char* text,
                   RECT* rect, const char* face, LONG size, DWORD color, DWORD flags) {
  RECT empty = {};
  if (!rect) rect = &empty;
  LONG box[4] = {rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};

  TextOutPaint screen;
  ScopedWindowDC screenDC;
  if (!paint || !paint->dc) {
    screenDC = ScopedWindowDC(nullptr);
    screen.dc = screenDC.get();
    paint = &screen;
  }

  if (cacheSlot && *cacheSlot) {
    TextOutLayout* cached = *cacheSlot;
    if (cached->left == box[0] && cached->top == box[1] && cached->width == box[2] &&
        cached->height == box[3]) {
      if (!(flags & kTextOutMeasure)) VYNTextOutDrawRuns(cached, paint);
      return 1;
    }
    TextOutLayout::Delete(cached);
    *cacheSlot = nullptr;
  }
  if (!text || !*text) return 0;
  if (flags & kTextOutMeasure) SetRectEmpty(rect);

  const wchar_t* align =
      (flags & kTextOutAlignCenter) ? L"center" : (flags & kTextOutAlignRight) ? L"right" : L"left";
  const bool angle = (flags & kTextOutAngleBrackets) != 0;
  const wchar_t open = angle ? L'<' : L'[';
  const wchar_t close = angle ? L'>' : L']';
  std::wstring face16 = HeaderFace(face);
  std::vector<wchar_t> header(face16.size() + 256);
  swprintf(header.data(), header.size(),
           L"%cstart%c%cfont face=\"%ls\" size=%d%c%calign=%ls%c%ccolor=#%06X%c", open, close,
           open, face16.c_str(), static_cast<int>(size), close, open, align, close, open,
           static_cast<unsigned>(color), close);
  std::wstring markup = header.data();
  static const struct {
    DWORD flag;
    const wchar_t* tag;
  } kStyles[] = {{kTextOutBold, L"b"}, {kTextOutItalic, L"i"}, {kTextOutUnderline, L"u"},
                 {kTextOutStrikeout, L"s"}};
  for (const auto& style : kStyles) {
    if (flags & style.flag) markup += std::wstring(1, open) + style.tag + close;
  }
  markup += CallerText(text, flags);
  std::wstring closing;
  for (const auto& style : kStyles) {
    if (flags & style.flag) closing += std::wstring(1, open) + L"/" + style.tag + close;
  }
  closing += std::wstring(1, open) + L"/font" + close + open + L"end" + close;
  const size_t closingTags = 2 + static_cast<size_t>(std::count_if(
      std::begin(kStyles), std::end(kStyles), [&](const auto& style) { return (flags & style.flag) != 0; }));

  // The text is read only as far as the layout can take tokens, and the
  // closing tags are read apart from it: what the caller wrote cannot undo
  // them.
  KeyedList* list =
      VYNTextOutTokenize(markup.c_str(), open, close, static_cast<LONG>(kMaxLayoutTokens - closingTags + 1));
  KeyedList* tail = VYNTextOutTokenize(closing.c_str(), open, close);
  auto* layout = new TextOutLayout();
  layout->left = box[0];
  layout->top = box[1];
  layout->width = box[2];
  layout->height = box[3];
  layout->flags = flags;
  layout->SetTokens(list);
  TextOutLayout tailTokens;
  tailTokens.SetTokens(tail);
  layout->tokens.insert(layout->tokens.end(), std::make_move_iterator(tailTokens.tokens.begin()),
                        std::make_move_iterator(tailTokens.tokens.end()));
  KeyedList::Delete(list);
  KeyedList::Delete(tail);

  DropTokensOverLimit(layout, closingTags);
  const int passes = PassesWithinBudget(*layout);
  for (int pass = 0; pass < passes; ++pass) {
    LONG passBox[4] = {box[0], box[1], box[2], box[3]};
    layout->fittingEnded = pass + 1 == passes;
    if (VYNTextOutLayout(passBox, layout, face, size, flags, paint) != -1) {
      if (flags & kTextOutMeasure) SetRect(rect, 0, 0, passBox[2], passBox[3]);
      break;
    }
  }
  layout->fittingEnded = false;
  TextOutForgetMeasures(layout);
  if (cacheSlot) {
    *cacheSlot = layout;
  } else {
    TextOutLayout::Delete(layout);
  }
  return 1;
}
