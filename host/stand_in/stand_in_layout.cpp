// Layout and GDI drawing of the stand-in engine (see stand_in_layout.h).
#include "host/stand_in/stand_in_layout.h"

#include <urlmon.h>

#include <litehtml.h>
#include <litehtml/el_break.h>
#include <litehtml/el_comment.h>
#include <litehtml/el_space.h>
#include <litehtml/el_text.h>
#include <litehtml/line_box.h>
#include <litehtml/render_block.h>
#include <litehtml/render_block_context.h>
#include <litehtml/render_flex.h>
#include <litehtml/render_image.h>
#include <litehtml/render_inline.h>
#include <litehtml/render_inline_context.h>
#include <litehtml/render_item.h>
#include <litehtml/render_table.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <unordered_map>
#include <unordered_set>

#include "host/stand_in/stand_in_css.h"
#include "host/stand_in/stand_in_image.h"
#include "host/stand_in/stand_in_text.h"
#include "runtime/scoped_handle.h"

namespace stand_in {
namespace {

std::wstring Wide(const char* text) { return Utf16Of(text ? std::string(text) : std::string()); }

COLORREF Rgb(const litehtml::web_color& color) { return RGB(color.red, color.green, color.blue); }

// The x-height of the font selected into `dc` as the browsers take it: the
// height of its "x" above the baseline as drawn at its size (hinting sets
// it on the pixel grid). Half the ascent where the font has no "x".
int XHeight(HDC dc, const TEXTMETRICW& metrics) {
  GLYPHMETRICS glyph = {};
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  if (GetGlyphOutlineW(dc, L'x', GGO_METRICS, &glyph, 0, nullptr, &identity) == GDI_ERROR ||
      glyph.gmptGlyphOrigin.y <= 0 || glyph.gmptGlyphOrigin.y > metrics.tmAscent) {
    return metrics.tmAscent / 2;
  }
  return glyph.gmptGlyphOrigin.y;
}

struct Image {
  HBITMAP bitmap = nullptr;
  int width = 0;
  int height = 0;
  bool alpha = false;
};

// Form fields do not take their font from the text around them: unless
// the page's style gives them one, they show the system's message font.
std::string FieldFontRule() {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof(metrics);
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) ||
      !metrics.lfMessageFont.lfFaceName[0]) {
    return std::string();
  }
  const LONG height = metrics.lfMessageFont.lfHeight;
  const int pixels = height < 0 ? -height : height > 0 ? height * 4 / 5 : 12;
  return "input, select, textarea, button { font-family: \"" + Utf8Of(metrics.lfMessageFont.lfFaceName) +
         "\"; font-size: " + std::to_string(pixels) + "px; font-weight: normal; font-style: normal; }\n";
}

// In quirks mode the margins the master style sheet gives paragraphs,
// headings and lists are dropped at the top of the body and at both ends of
// a table cell; a page's own margins stay, as its rules come after these.
std::string QuirkyMarginRules() {
  static const char* const kTags[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "blockquote", "pre"};
  std::string first, last;
  for (const char* tag : kTags) {
    for (const char* container : {"body", "td", "th"}) {
      first += std::string(first.empty() ? "" : ", ") + container + " > " + tag + ":first-child";
      if (strcmp(container, "body") == 0) continue;
      last += std::string(last.empty() ? "" : ", ") + container + " > " + tag + ":last-child";
    }
  }
  return first + " { margin-top: 0; }\n" + last + " { margin-bottom: 0; }\n";
}

// An element's children and its render items (protected in litehtml).
struct ElementParts : litehtml::element {
  static litehtml::elements_list& Children(litehtml::element& element) {
    return element.*(&ElementParts::m_children);
  }
  static std::list<std::weak_ptr<litehtml::render_item>>& Renders(litehtml::element& element) {
    return element.*(&ElementParts::m_renders);
  }
  static const std::list<std::weak_ptr<litehtml::render_item>>& Renders(const litehtml::element& element) {
    return element.*(&ElementParts::m_renders);
  }
};

// The radii scaled down together where the corners of a side would not fit
// in it (CSS 3 backgrounds: one factor for all).
litehtml::border_radiuses Fitted(const litehtml::position& box, litehtml::border_radiuses r) {
  double factor = 1.0;
  auto fit = [&](int length, int a, int b) {
    if (a + b > length && a + b > 0) factor = std::min(factor, static_cast<double>(std::max(length, 0)) / (a + b));
  };
  fit(box.width, r.top_left_x, r.top_right_x);
  fit(box.width, r.bottom_left_x, r.bottom_right_x);
  fit(box.height, r.top_left_y, r.bottom_left_y);
  fit(box.height, r.top_right_y, r.bottom_right_y);
  if (factor < 1.0) {
    for (int* v : {&r.top_left_x, &r.top_left_y, &r.top_right_x, &r.top_right_y, &r.bottom_right_x,
                   &r.bottom_right_y, &r.bottom_left_x, &r.bottom_left_y}) {
      *v = static_cast<int>(*v * factor);
    }
  }
  return r;
}

bool Rounded(const litehtml::border_radiuses& r) {
  return r.top_left_x > 0 || r.top_left_y > 0 || r.top_right_x > 0 || r.top_right_y > 0 || r.bottom_right_x > 0 ||
         r.bottom_right_y > 0 || r.bottom_left_x > 0 || r.bottom_left_y > 0;
}

// The radii of the box inside a border of those widths (never below zero).
litehtml::border_radiuses Inner(litehtml::border_radiuses r, int left, int top, int right, int bottom) {
  r.top_left_x = std::max(0, r.top_left_x - left);
  r.top_left_y = std::max(0, r.top_left_y - top);
  r.top_right_x = std::max(0, r.top_right_x - right);
  r.top_right_y = std::max(0, r.top_right_y - top);
  r.bottom_right_x = std::max(0, r.bottom_right_x - right);
  r.bottom_right_y = std::max(0, r.bottom_right_y - bottom);
  r.bottom_left_x = std::max(0, r.bottom_left_x - left);
  r.bottom_left_y = std::max(0, r.bottom_left_y - bottom);
  return r;
}

// The radii of a shadow's shape spread by that many pixels (shrunk where
// below zero): a square corner stays square.
litehtml::border_radiuses Spread(litehtml::border_radiuses r, int by) {
  for (int* v : {&r.top_left_x, &r.top_left_y, &r.top_right_x, &r.top_right_y, &r.bottom_right_x, &r.bottom_right_y,
                 &r.bottom_left_x, &r.bottom_left_y}) {
    if (*v > 0) *v = std::max(0, *v + by);
  }
  return r;
}

// The radii made at least that long.
litehtml::border_radiuses Rounder(litehtml::border_radiuses r, int least) {
  for (int* v : {&r.top_left_x, &r.top_left_y, &r.top_right_x, &r.top_right_y, &r.bottom_right_x, &r.bottom_right_y,
                 &r.bottom_left_x, &r.bottom_left_y}) {
    *v = std::max(*v, least);
  }
  return r;
}

litehtml::position Shrunk(const litehtml::position& box, int left, int top, int right, int bottom) {
  return litehtml::position(box.x + left, box.y + top, std::max(0, box.width - left - right),
                            std::max(0, box.height - top - bottom));
}

// Traces the outline of a box with rounded corners as the dc's path (each
// corner a quarter ellipse drawn as a Bezier curve).
void TraceBox(HDC dc, const litehtml::position& box, const litehtml::border_radiuses& radii) {
  const litehtml::border_radiuses r = Fitted(box, radii);
  const double left = box.left(), top = box.top(), right = box.right(), bottom = box.bottom();
  const double k = 0.5523;  // control points of a quarter circle
  auto at = [](double x, double y) { return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))}; };
  auto corner = [&](double sx, double sy, double cx, double cy, double ex, double ey) {
    POINT curve[3] = {at(sx + k * (cx - sx), sy + k * (cy - sy)), at(ex + k * (cx - ex), ey + k * (cy - ey)), at(ex, ey)};
    LineTo(dc, static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)));
    PolyBezierTo(dc, curve, 3);
  };
  BeginPath(dc);
  MoveToEx(dc, static_cast<int>(std::lround(left + r.top_left_x)), static_cast<int>(std::lround(top)), nullptr);
  corner(right - r.top_right_x, top, right, top, right, top + r.top_right_y);
  corner(right, bottom - r.bottom_right_y, right, bottom, right - r.bottom_right_x, bottom);
  corner(left + r.bottom_left_x, bottom, left, bottom, left, bottom - r.bottom_left_y);
  corner(left, top + r.top_left_y, left, top, left + r.top_left_x, top);
  CloseFigure(dc);
  EndPath(dc);
}

// Reads a box-shadow value: its shadows, first on top.
struct Shadow {
  int x = 0, y = 0, blur = 0, spread = 0;
  bool inset = false;
  litehtml::web_color color;
};
std::vector<Shadow> ReadShadows(const std::string& value, const litehtml::element& element,
                                litehtml::document_container* container) {
  std::vector<Shadow> shadows;
  std::vector<std::vector<std::string>> lists(1);
  std::string token;
  int depth = 0;
  auto finish = [&] {
    if (!token.empty()) lists.back().push_back(token);
    token.clear();
  };
  for (char c : value) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth == 0 && (c == ' ' || c == '\t' || c == ',')) {
      finish();
      if (c == ',') lists.emplace_back();
      continue;
    }
    token += c;
  }
  finish();
  const double fontSize = element.css().get_font_size();
  for (const auto& parts : lists) {
    Shadow shadow;
    shadow.color = element.css().get_color();
    int lengths[4] = {0, 0, 0, 0};
    int count = 0;
    bool inset = false;
    for (const std::string& part : parts) {
      if (_stricmp(part.c_str(), "inset") == 0) {
        inset = true;
      } else if (isdigit(static_cast<unsigned char>(part[0])) || part[0] == '-' || part[0] == '+' || part[0] == '.') {
        litehtml::css_length length;
        length.fromString(part);
        double pixels = length.val();
        if (length.units() == litehtml::css_units_em) pixels *= fontSize;
        if (count < 4) lengths[count++] = static_cast<int>(std::lround(pixels));
      } else {
        shadow.color = litehtml::web_color::from_string(part, container);
      }
    }
    if (count < 2) continue;
    shadow.inset = inset;
    shadow.x = lengths[0];
    shadow.y = lengths[1];
    shadow.blur = std::max(0, lengths[2]);
    shadow.spread = lengths[3];
    shadows.push_back(shadow);
  }
  return shadows;
}

// The layers a shadow's blurred edge is drawn as, outermost first: each
// grows the shadow's shape by `grow` pixels (shrinks it where below zero)
// and is as opaque as `alpha`, so that layer over layer the colour falls off
// across the edge as a Gaussian blur of half the blur's length makes it
// (CSS backgrounds 3), from the blur's length outside the edge to as far
// inside.
struct BlurLayer {
  int grow;
  int alpha;
};
std::vector<BlurLayer> BlurLayers(int blur, int alpha) {
  if (blur <= 0) return {BlurLayer{0, alpha}};
  const int steps = std::min(2 * blur, 32);  // a pixel each, up to 32
  const double step = 2.0 * blur / steps;
  const double sigma = blur / 2.0;
  const double whole = alpha / 255.0;
  std::vector<BlurLayer> layers;
  double covered = 0;  // by the layers so far
  for (int i = 0; i < steps; ++i) {
    const double grow = blur - step * i;
    // The cover wanted in the middle of the band this layer adds to.
    const double wanted = i + 1 == steps ? whole : whole * 0.5 * std::erfc((grow - step / 2) / sigma / std::sqrt(2.0));
    const double each = covered >= 1.0 ? 0.0 : std::max(0.0, 1.0 - (1.0 - wanted) / (1.0 - covered));
    const int made = static_cast<int>(std::lround(each * 255));
    covered = 1.0 - (1.0 - covered) * (1.0 - made / 255.0);
    layers.push_back(BlurLayer{static_cast<int>(std::lround(grow)), made});
  }
  return layers;
}

// A picture drawn apart and then laid onto a dc as translucent as asked. It
// starts as a copy of what the dc shows there, so what is drawn onto it is
// blended with the page once, as one (CSS opacity, text of a translucent
// colour), and where nothing is drawn the page stays as it was.
class Layer {
 public:
  // The area is in the dc's logical coordinates, which the layer's dc
  // shares. False when the area is empty or the dc cannot have a layer.
  bool Begin(HDC target, const RECT& area) {
    Release();
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return false;
    bitmap_.reset(CreateCompatibleBitmap(target, width, height));
    if (bitmap_) dc_.reset(new ScopedBitmapDC(target, bitmap_.get()));
    if (!dc_ || !*dc_) {
      Release();
      return false;
    }
    SetViewportOrgEx(dc_->get(), -area.left, -area.top, nullptr);
    BitBlt(dc_->get(), area.left, area.top, width, height, target, area.left, area.top, SRCCOPY);
    target_ = target;
    area_ = area;
    return true;
  }
  HDC dc() const { return dc_ ? dc_->get() : nullptr; }
  // Lays the picture onto the dc it began on (within that dc's clip).
  void End(int alpha) {
    if (!dc_) return;
    const int width = area_.right - area_.left, height = area_.bottom - area_.top;
    if (alpha >= 255) {
      BitBlt(target_, area_.left, area_.top, width, height, dc_->get(), area_.left, area_.top, SRCCOPY);
    } else if (alpha > 0) {
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(alpha), 0};
      AlphaBlend(target_, area_.left, area_.top, width, height, dc_->get(), area_.left, area_.top, width, height,
                 blend);
    }
    Release();
  }

 private:
  void Release() {
    dc_.reset();
    bitmap_.reset();
  }
  HDC target_ = nullptr;
  RECT area_ = {0, 0, 0, 0};
  ScopedGdiObject bitmap_;
  std::unique_ptr<ScopedBitmapDC> dc_;  // goes before the bitmap it holds
};

}  // namespace

// The document container litehtml draws through: GDI fonts, text, boxes and
// images on the DC of the paint in progress.
class GdiContainer final : public litehtml::document_container {
 private:
  struct Font {
    HFONT handle = nullptr;
    litehtml::font_metrics metrics = {};
    TextFaces::Face* face = nullptr;  // null: GDI measures the font
    double size = 0;                  // pixels to the em, as laid out
  };
  // The widths of texts measured in one font, to a fraction of a pixel.
  struct Widths {
    const Font* font = nullptr;
    std::unordered_map<std::string, float> known;
  };
 public:
  GdiContainer(const std::wstring& base, PageLayout::Fetcher fetch)
      : base_(base), fetch_(std::move(fetch)), measure_(CreateCompatibleDC(nullptr)), faces_(TextFaces::Shared()) {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) &&
        metrics.lfMessageFont.lfFaceName[0]) {
      defaultFamily_ = metrics.lfMessageFont.lfFaceName;
    } else {
      defaultFamily_ = L"Tahoma";
    }
    defaultFamilyUtf8_ = Utf8Of(defaultFamily_);
  }
  ~GdiContainer() {
    for (auto& font : fonts_) DeleteOwnedGdiObject(font.second.handle);
    for (auto& image : images_) DeleteOwnedGdiObject(image.second.bitmap);
  }

  void SetView(int width, int height) {
    viewWidth_ = width;
    viewHeight_ = height;
  }
  // offset: where the document's origin lies in the dc; the texts below
  // withoutTextOf (when not null) are not drawn.
  void BeginPaint(HDC dc, POINT offset, const litehtml::element* withoutTextOf) {
    dc_ = dc;
    offset_ = offset;
    withoutTextOf_ = withoutTextOf;
    skipText_ = false;
    ellipsis_ = nullptr;
  }
  void EndPaint() {
    while (!groups_.empty()) end_group(0, 0, nullptr);
    while (clipDepth_ > 0) del_clip();
    dc_ = nullptr;
  }
  // What litehtml does not draw of CSS (shadows, opacity, ellipses) is
  // looked for only on pages whose CSS names it: the text handed to the
  // layout says so.
  void NoteCss(const std::string& css) {
    if (!opacity_ && css.find("opacity") != std::string::npos) opacity_ = effects_ = true;
    if (effects_) return;
    for (const char* name : {"box-shadow", "text-overflow"}) {
      if (css.find(name) != std::string::npos) effects_ = true;
    }
  }
  void ForgetEffects(bool all) {
    known_.clear();
    extents_.clear();
    if (all) effects_ = opacity_ = false;
  }
  const std::string& Cursor() const { return cursor_; }
  // Counters of the work done through GDI since the last call.
  void TakeCounters(size_t* measured, size_t* fonts, LONGLONG* measureTicks) {
    *measured = measured_;
    *fonts = fontsMade_;
    *measureTicks = measureTicks_;
    measured_ = fontsMade_ = 0;
    measureTicks_ = 0;
  }

  // Fonts live as long as the container, not the litehtml document: a page
  // laid out again after a change finds its fonts and the widths of its
  // texts already measured.
  // A font of a fractional size (13.5 px) is measured at that size and
  // drawn (and its ascent and descent taken) at the nearest whole one, so
  // that its glyphs stay crisp.
  litehtml::uint_ptr create_font(const char* faceName, float size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override {
    LOGFONTW font = {};
    std::wstring family = faces_.PickFamily(faceName, defaultFamily_);
    wcsncpy(font.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    font.lfHeight = -std::max(1, static_cast<int>(std::lround(size)));
    font.lfWeight = weight;
    font.lfItalic = italic == litehtml::font_style_italic;
    font.lfUnderline = (decoration & litehtml::font_decoration_underline) != 0;
    font.lfStrikeOut = (decoration & litehtml::font_decoration_linethrough) != 0;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    const double laidOut = std::max(1.0, static_cast<double>(size));
    std::string key(reinterpret_cast<const char*>(&font), sizeof(font));
    key.append(reinterpret_cast<const char*>(&laidOut), sizeof(laidOut));
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
      Font made;
      made.handle = CreateFontIndirectW(&font);
      if (made.handle) {
        ++fontsMade_;
        ScopedSelectObject selected(measure_.get(), made.handle);
        TEXTMETRICW metrics = {};
        GetTextMetricsW(measure_.get(), &metrics);
        made.metrics.ascent = metrics.tmAscent;
        made.metrics.descent = metrics.tmDescent;
        made.metrics.height = metrics.tmHeight;
        made.metrics.x_height = XHeight(measure_.get(), metrics);
        made.metrics.draw_spaces = font.lfUnderline || font.lfStrikeOut;
        made.face = faces_.FaceOf(font);
        made.size = laidOut;
      }
      found = fonts_.emplace(key, made).first;
      if (made.handle) widths_[reinterpret_cast<litehtml::uint_ptr>(made.handle)].font = &found->second;
    }
    if (fm) *fm = found->second.metrics;
    return reinterpret_cast<litehtml::uint_ptr>(found->second.handle);
  }
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const char* text, litehtml::uint_ptr font) override {
    return static_cast<int>(std::lround(text_width_exact(text, font)));
  }
  float text_width_exact(const char* text, litehtml::uint_ptr font) override {
    if (!text || !*text) return 0;
    Widths& widths = widths_[font];
    auto found = widths.known.find(text);
    if (found != widths.known.end()) return found->second;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    const std::wstring wide = Wide(text);
    double exact = 0;
    Measure(measure_.get(), reinterpret_cast<HFONT>(font), widths.font, wide.c_str(), wide.size(), nullptr, nullptr, &exact);
    const float width = static_cast<float>(exact);
    // Bounded: a page of ever new words does not grow the cache without end.
    if (widths.known.size() >= kMaxWidthsPerFont) widths.known.clear();
    widths.known.emplace(text, width);
    QueryPerformanceCounter(&end);
    ++measured_;
    measureTicks_ += end.QuadPart - start.QuadPart;
    return width;
  }
  void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr font, litehtml::web_color color,
                 const litehtml::position& pos) override {
    if (skipText_) return;
    std::wstring wide = Wide(text);
    if (wide.empty() || color.alpha == 0) return;
    HDC dc = reinterpret_cast<HDC>(hdc);
    // Text of a translucent colour is drawn whole on a layer and blended
    // with what lies behind it there.
    Layer layer;
    if (color.alpha < 255) {
      RECT area = {0, 0, 0, 0};
      GetClipBox(dc, &area);
      const int slack = pos.height / 2 + 2;
      const RECT around = {pos.left() - slack, pos.top() - slack, pos.right() + slack, pos.bottom() + slack};
      if (!IntersectRect(&area, &area, &around)) return;
      if (layer.Begin(dc, area)) dc = layer.dc();
    }
    DrawTextAt(dc, wide, font, Rgb(color), pos);
    layer.End(color.alpha);
  }
  // The width of a text in a font as the layout measures it (with
  // `exact`, also unrounded); with `dx` and `shown`, what to draw: the
  // characters and where each is drawn from the one before (`dx` empty
  // where GDI places them itself). GDI measures in dc, with `select`
  // selected first where it is given (else the font is dc's already).
  int Measure(HDC dc, HFONT select, const Font* font, const wchar_t* text, size_t length, std::vector<int>* dx,
              std::wstring* shown, double* exact = nullptr) {
    int width = 0;
    if (font && font->face && faces_.Measure(font->face, font->size, text, length, &width, dx, shown, exact)) {
      return width;
    }
    if (dx) dx->clear();
    if (shown) shown->assign(text, length);
    SIZE size = {};
    if (length > 0) {
      HGDIOBJ old = select ? SelectObject(dc, select) : nullptr;
      GetTextExtentPoint32W(dc, text, static_cast<int>(length), &size);
      if (old) SelectObject(dc, old);
    }
    if (exact) *exact = size.cx;
    return size.cx;
  }
  // Draws a text (its font selected into dc) with each glyph where the
  // layout measured it.
  void TextAt(HDC dc, const Font* font, int x, int y, const std::wstring& text) {
    Measure(dc, nullptr, font, text.c_str(), text.size(), &dx_, &shown_);
    ExtTextOutW(dc, x, y, 0, nullptr, shown_.c_str(), static_cast<UINT>(shown_.size()),
                dx_.empty() ? nullptr : dx_.data());
  }
  void DrawTextAt(HDC dc, const std::wstring& wide, litehtml::uint_ptr font, COLORREF shown,
                  const litehtml::position& pos) {
    auto known = widths_.find(font);
    const Font* measured = known == widths_.end() ? nullptr : known->second.font;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, shown);
    if (ellipsis_ && pos.x + pos.width > ellipsisRight_) {
      // A line cut by its box ends in an ellipsis: the word that crosses
      // the edge keeps what fits before it; the words past it are not drawn.
      if (pos.x < ellipsisRight_) {
        static const wchar_t kEllipsis[] = L"\x2026";
        const int dots = Measure(dc, nullptr, measured, kEllipsis, 1, nullptr, nullptr);
        int keep = static_cast<int>(wide.size());
        while (keep > 0 && pos.x + Measure(dc, nullptr, measured, wide.c_str(), static_cast<size_t>(keep), nullptr,
                                           nullptr) + dots > ellipsisRight_) {
          --keep;
        }
        std::wstring cut = wide.substr(0, static_cast<size_t>(keep)) + kEllipsis;
        const int x = keep == 0 ? std::min(pos.x, ellipsisRight_ - dots) : pos.x;
        TextAt(dc, measured, x, pos.y, cut);
      }
      SelectObject(dc, old);
      return;
    }
    TextAt(dc, measured, pos.x, pos.y, wide);
    SelectObject(dc, old);
  }
  void draw_element(litehtml::uint_ptr hdc, const litehtml::element* element, const litehtml::position& box) override {
    if (withoutTextOf_ && element) {
      skipText_ = false;
      for (auto at = element->parent(); at && !skipText_; at = at->parent()) skipText_ = at.get() == withoutTextOf_;
    }
    if (!effects_ || !element) return;
    const Effects& effects = EffectsOf(element);
    ellipsis_ = effects.ellipsis;
    if (ellipsis_) ellipsisRight_ = effects.ellipsisRight + offset_.x;
    if (effects.outerShadows) DrawShadows(reinterpret_cast<HDC>(hdc), *element, box, effects.shadows);
  }
  void draw_over_background(litehtml::uint_ptr hdc, const litehtml::element* element,
                            const litehtml::position& box) override {
    if (!effects_ || !element) return;
    const Effects& effects = EffectsOf(element);
    if (effects.innerShadows) DrawInsetShadows(reinterpret_cast<HDC>(hdc), *element, box, effects.shadows);
  }
  // Elements of an opacity below 1 are drawn each on a layer of its own,
  // laid onto the page once with that opacity (CSS color 3).
  bool draws_groups() const override { return opacity_; }
  bool is_group(const litehtml::element* element) override {
    return opacity_ && element && EffectsOf(element).opacity < 1.0;
  }
  litehtml::uint_ptr begin_group(litehtml::uint_ptr hdc, const litehtml::element* element) override {
    HDC dc = reinterpret_cast<HDC>(hdc);
    groups_.emplace_back(new Group);
    Group& group = *groups_.back();
    group.target = dc;
    group.dcBefore = dc_;
    group.alpha = static_cast<int>(std::lround(255 * EffectsOf(element).opacity));
    RECT area = {0, 0, 0, 0};
    GetClipBox(dc, &area);
    RECT extent;
    if (ExtentOf(element, &extent)) {
      OffsetRect(&extent, offset_.x, offset_.y);
      if (!IntersectRect(&area, &area, &extent)) SetRectEmpty(&area);
    }
    HDC drawn = dc;
    if (group.alpha <= 0 || IsRectEmpty(&area)) {
      // Nothing of it shows: it is drawn into an empty clip.
      group.saved = SaveDC(dc);
      IntersectClipRect(dc, 0, 0, 0, 0);
    } else if (group.layer.Begin(dc, area)) {
      drawn = group.layer.dc();
    }
    dc_ = drawn;
    return reinterpret_cast<litehtml::uint_ptr>(drawn);
  }
  void end_group(litehtml::uint_ptr, litehtml::uint_ptr, const litehtml::element*) override {
    if (groups_.empty()) return;
    Group& group = *groups_.back();
    if (group.saved) RestoreDC(group.target, group.saved);
    group.layer.End(group.alpha);
    dc_ = group.dcBefore;
    groups_.pop_back();
  }
  int pt_to_px(int pt) const override { return MulDiv(pt, 96, 72); }
  int get_default_font_size() const override { return 16; }
  const char* get_default_font_name() const override { return defaultFamilyUtf8_.c_str(); }
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
    HDC dc = reinterpret_cast<HDC>(hdc);
    if (!marker.image.empty()) {
      const Image* image = Find(marker.image.c_str(), marker.baseurl);
      if (image && image->bitmap) {
        Blit(dc, *image, marker.pos.x, marker.pos.y, image->width, image->height);
        return;
      }
    }
    const litehtml::position& pos = marker.pos;
    int side = std::max(2, std::min(pos.width, pos.height) * 2 / 5);
    int left = pos.x + (pos.width - side) / 2;
    int top = pos.y + (pos.height - side) / 2;
    ScopedGdiObject brush(CreateSolidBrush(Rgb(marker.color)));
    ScopedGdiObject pen(CreatePen(PS_SOLID, 1, Rgb(marker.color)));
    ScopedSelectObject selectedPen(dc, pen.get());
    ScopedSelectObject selectedBrush(
        dc, marker.marker_type == litehtml::list_style_type_circle ? GetStockObject(NULL_BRUSH) : brush.get());
    if (marker.marker_type == litehtml::list_style_type_square) {
      Rectangle(dc, left, top, left + side, top + side);
    } else {
      Ellipse(dc, left, top, left + side, top + side);
    }
  }
  void load_image(const char* src, const char* baseurl, bool) override { Find(src, baseurl); }
  void get_image_size(const char* src, const char* baseurl, litehtml::size& sz) override {
    const Image* image = Find(src, baseurl);
    sz.width = image ? image->width : 0;
    sz.height = image ? image->height : 0;
  }
  void draw_background(litehtml::uint_ptr hdc, const std::vector<litehtml::background_paint>& layers) override {
    HDC dc = reinterpret_cast<HDC>(hdc);
    // The last layer is the farthest and the only one with the colour.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
      const litehtml::background_paint& layer = *it;
      if (it == layers.rbegin() && layer.color.alpha > 0) {
        Fill(dc, layer.clip_box, layer.border_radius, layer.color);
      }
      if (layer.image.empty()) continue;
      const Image* image = Find(layer.image.c_str(), layer.baseurl.c_str());
      if (!image || !image->bitmap || layer.image_size.width <= 0 || layer.image_size.height <= 0) continue;
      int saved = SaveDC(dc);
      IntersectClipRect(dc, layer.clip_box.left(), layer.clip_box.top(), layer.clip_box.right(),
                        layer.clip_box.bottom());
      const int w = layer.image_size.width;
      const int h = layer.image_size.height;
      int startX = layer.position_x;
      int startY = layer.position_y;
      int endX = startX + w;
      int endY = startY + h;
      bool repeatX = layer.repeat == litehtml::background_repeat_repeat ||
                     layer.repeat == litehtml::background_repeat_repeat_x;
      bool repeatY = layer.repeat == litehtml::background_repeat_repeat ||
                     layer.repeat == litehtml::background_repeat_repeat_y;
      if (repeatX) {
        while (startX > layer.clip_box.left()) startX -= w;
        endX = layer.clip_box.right();
      }
      if (repeatY) {
        while (startY > layer.clip_box.top()) startY -= h;
        endY = layer.clip_box.bottom();
      }
      for (int y = startY; y < endY; y += h) {
        for (int x = startX; x < endX; x += w) Blit(dc, *image, x, y, w, h);
      }
      RestoreDC(dc, saved);
    }
  }
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& pos,
                    bool) override {
    HDC dc = reinterpret_cast<HDC>(hdc);
    const litehtml::border& top = borders.top;
    bool alike = true;
    for (const litehtml::border* side : {&borders.left, &borders.right, &borders.bottom}) {
      alike = alike && side->width == top.width && side->style == top.style && side->color == top.color;
    }
    if (alike && Rounded(borders.radius)) return DrawRoundedBorder(dc, borders, pos);
    if (!alike || (Shows(top) && top.color.alpha < 255)) return DrawSides(dc, borders, pos);
    // Alike, opaque and square: each side straight.
    auto side = [this, dc](const litehtml::border& border, int left, int top, int right, int bottom) {
      if (!Shows(border)) return;
      const RECT rect = {left, top, right, bottom};
      if (Broken(border)) return DrawDashes(dc, border, rect);
      FillRect(dc, rect, border.color);
    };
    side(borders.top, pos.left(), pos.top(), pos.right(), pos.top() + borders.top.width);
    side(borders.bottom, pos.left(), pos.bottom() - borders.bottom.width, pos.right(), pos.bottom());
    side(borders.left, pos.left(), pos.top(), pos.left() + borders.left.width, pos.bottom());
    side(borders.right, pos.right() - borders.right.width, pos.top(), pos.right(), pos.bottom());
  }
  void set_caption(const char*) override {}
  void set_base_url(const char* base) override {
    if (base && *base) base_ = Combine(Wide(base).c_str(), nullptr);
  }
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const char*, const litehtml::element::ptr&) override {}
  void set_cursor(const char* cursor) override { cursor_ = cursor ? cursor : ""; }
  void transform_text(litehtml::string& text, litehtml::text_transform transform) override {
    std::wstring wide = Wide(text.c_str());
    if (wide.empty()) return;
    if (transform == litehtml::text_transform_uppercase) {
      CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
    } else if (transform == litehtml::text_transform_lowercase) {
      CharLowerBuffW(&wide[0], static_cast<DWORD>(wide.size()));
    } else if (transform == litehtml::text_transform_capitalize) {
      CharUpperBuffW(&wide[0], 1);
    }
    text = Utf8Of(wide);
  }
  void import_css(litehtml::string& text, const litehtml::string& url, litehtml::string& baseurl) override {
    std::wstring address = Combine(Wide(url.c_str()).c_str(), baseurl.empty() ? nullptr : baseurl.c_str());
    std::string bytes;
    if (fetch_ && fetch_(address, &bytes)) {
      NoteCss(bytes);
      text = CssForLayout(bytes);
      baseurl = Utf8Of(address);
    }
  }
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radii) override {
    if (!dc_) return;
    SaveDC(dc_);
    if (Rounded(radii)) {
      ScopedGdiObject region(Region(dc_, pos, radii));
      ExtSelectClipRgn(dc_, static_cast<HRGN>(region.get()), RGN_AND);
    } else {
      IntersectClipRect(dc_, pos.left(), pos.top(), pos.right(), pos.bottom());
    }
    ++clipDepth_;
  }
  void del_clip() override {
    if (!dc_ || clipDepth_ <= 0) return;
    RestoreDC(dc_, -1);
    --clipDepth_;
  }
  void get_client_rect(litehtml::position& client) const override {
    client.x = 0;
    client.y = 0;
    client.width = viewWidth_;
    client.height = viewHeight_;
  }
  litehtml::element::ptr create_element(const char*, const litehtml::string_map&,
                                        const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = viewWidth_;
    media.height = viewHeight_;
    media.device_width = GetSystemMetrics(SM_CXSCREEN);
    media.device_height = GetSystemMetrics(SM_CYSCREEN);
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
  }
  void get_language(litehtml::string& language, litehtml::string& culture) const override {
    language = "en";
    culture = "";
  }

 private:
  // The full address of a reference relative to the base (or the page).
  std::wstring Combine(const wchar_t* reference, const char* base) const {
    std::wstring root = base && *base ? Wide(base) : base_;
    wchar_t combined[2084] = {};
    DWORD length = 0;
    if (SUCCEEDED(CoInternetCombineUrl(root.c_str(), reference, 0, combined, 2083, &length, 0))) return combined;
    return reference;
  }
  // The decoded image of a reference (fetched and decoded on first use), or
  // null when it cannot be had.
  const Image* Find(const char* src, const char* base) {
    if (!src || !*src) return nullptr;
    std::wstring address = Combine(Wide(src).c_str(), base);
    auto found = images_.find(address);
    if (found != images_.end()) return found->second.bitmap ? &found->second : nullptr;
    Image& image = images_[address];
    std::string bytes;
    if (!fetch_ || !fetch_(address, &bytes) || bytes.empty()) return nullptr;
    DecodedImage decoded;
    if (!DecodePageImage(bytes, &decoded)) return nullptr;
    image.bitmap = decoded.bitmap;
    image.width = decoded.width;
    image.height = decoded.height;
    image.alpha = decoded.alpha;
    return &image;
  }
  void Blit(HDC dc, const Image& image, int x, int y, int width, int height) {
    ScopedBitmapDC source(dc, image.bitmap);
    if (image.alpha) {
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      AlphaBlend(dc, x, y, width, height, source.get(), 0, 0, image.width, image.height, blend);
    } else {
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchBlt(dc, x, y, width, height, source.get(), 0, 0, image.width, image.height, SRCCOPY);
    }
  }
  // The box with its corners rounded as a region of the dc's device
  // coordinates (clip regions are).
  HRGN Region(HDC dc, const litehtml::position& box, const litehtml::border_radiuses& radii) {
    HRGN region = nullptr;
    if (Rounded(radii)) {
      TraceBox(measure_.get(), box, radii);
      region = PathToRegion(measure_.get());
    }
    if (!region) region = CreateRectRgn(box.left(), box.top(), box.right(), box.bottom());
    ToDevice(dc, region);
    return region;
  }
  // Moves a region of the dc's logical coordinates to its device ones.
  static void ToDevice(HDC dc, HRGN region) {
    POINT origin = {0, 0};
    GetViewportOrgEx(dc, &origin);
    POINT window = {0, 0};
    GetWindowOrgEx(dc, &window);
    OffsetRgn(region, origin.x - window.x, origin.y - window.y);
  }
  // Combines the dc's clip with a region made for it, which goes with the
  // call.
  static void ClipTo(HDC dc, HRGN made, int mode) {
    ScopedGdiObject region(made);
    ExtSelectClipRgn(dc, made, mode);
  }
  // Fills the area with the colour, as opaque as its alpha makes it.
  void FillRect(HDC dc, const RECT& rect, const litehtml::web_color& color) {
    const int alpha = color.alpha;
    if (alpha <= 0 || rect.right <= rect.left || rect.bottom <= rect.top) return;
    if (alpha >= 255) {
      ScopedGdiObject brush(CreateSolidBrush(Rgb(color)));
      ::FillRect(dc, &rect, static_cast<HBRUSH>(brush.get()));
      return;
    }
    if (!pixel_) {
      BITMAPINFO info = {};
      info.bmiHeader.biSize = sizeof(info.bmiHeader);
      info.bmiHeader.biWidth = 1;
      info.bmiHeader.biHeight = 1;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      pixel_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixelBits_), nullptr, 0));
      if (!pixel_) return;
      pixelDc_.reset(CreateCompatibleDC(nullptr));
      SelectObject(pixelDc_.get(), pixel_.get());
    }
    GdiFlush();
    *pixelBits_ = static_cast<DWORD>(alpha) << 24 | static_cast<DWORD>(color.red * alpha / 255) << 16 |
                  static_cast<DWORD>(color.green * alpha / 255) << 8 | static_cast<DWORD>(color.blue * alpha / 255);
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, pixelDc_.get(), 0, 0, 1, 1, blend);
  }
  // Fills the box (rounded by the radii) with the colour.
  void Fill(HDC dc, const litehtml::position& box, const litehtml::border_radiuses& radii,
            const litehtml::web_color& color) {
    const RECT rect = {box.left(), box.top(), box.right(), box.bottom()};
    if (!Rounded(radii)) {
      FillRect(dc, rect, color);
      return;
    }
    const int saved = SaveDC(dc);
    ClipTo(dc, Region(dc, box, radii), RGN_AND);
    FillRect(dc, rect, color);
    RestoreDC(dc, saved);
  }
  // A border whose sides are alike with rounded corners: the ring between
  // the rounded outline and the rounded inner edge (the radii less the
  // border's width), or for dashes and dots a pen of the border's width
  // along its middle.
  void DrawRoundedBorder(HDC dc, const litehtml::borders& borders, const litehtml::position& box) {
    const litehtml::border& top = borders.top;
    if (!Shows(top)) return;
    const int w = top.width;
    const litehtml::border_radiuses outer = Fitted(box, borders.radius);
    if (Broken(top) && StrokeMiddle(dc, top, box, outer, borders)) return;
    const int saved = SaveDC(dc);
    ClipTo(dc, Ring(dc, box, outer, w, w, w, w), RGN_AND);
    FillRect(dc, RECT{box.left(), box.top(), box.right(), box.bottom()}, top.color);
    RestoreDC(dc, saved);
  }
  static bool Broken(const litehtml::border& border) {
    return border.style == litehtml::border_style_dashed || border.style == litehtml::border_style_dotted;
  }
  static bool Shows(const litehtml::border& border) {
    return border.width > 0 && border.style > litehtml::border_style_hidden && border.color.alpha > 0;
  }
  // The area between the box's rounded outline and its inner edge (as a
  // region of the dc's device coordinates).
  HRGN Ring(HDC dc, const litehtml::position& box, const litehtml::border_radiuses& outer, int left, int top,
            int right, int bottom) {
    HRGN ring = Region(dc, box, outer);
    const litehtml::position inner = Shrunk(box, left, top, right, bottom);
    if (inner.width > 0 && inner.height > 0) {
      ScopedGdiObject inside(Region(dc, inner, Inner(outer, left, top, right, bottom)));
      CombineRgn(ring, ring, static_cast<HRGN>(inside.get()), RGN_DIFF);
    }
    return ring;
  }
  // Dashes or dots of a side's colour and width along the middle of the
  // border (the other sides' parts are left to the clip). False when the
  // pen cannot be had.
  bool StrokeMiddle(HDC dc, const litehtml::border& side, const litehtml::position& box,
                    const litehtml::border_radiuses& outer, const litehtml::borders& borders) {
    const int w = side.width;
    LOGBRUSH brush = {BS_SOLID, Rgb(side.color), 0};
    const DWORD dash = static_cast<DWORD>(side.style == litehtml::border_style_dashed ? w * 3 : w);
    const DWORD dashes[2] = {dash, dash};
    ScopedGdiObject pen(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                                     static_cast<DWORD>(w), &brush, 2, dashes));
    if (!pen) return false;
    const int l = borders.left.width / 2, t = borders.top.width / 2, r = borders.right.width / 2,
              b = borders.bottom.width / 2;
    const litehtml::position middle =
        Shrunk(box, l, t, borders.right.width - r, borders.bottom.width - b);
    ScopedSelectObject selected(dc, pen.get());
    TraceBox(dc, middle, Inner(outer, l, t, r, b));
    StrokePath(dc);
    return true;
  }
  // A border whose sides differ (width, colour or style), or whose colour
  // is translucent: each side fills its own part of the ring between the
  // outline and the inner edge, rounded or not. A corner is split along the
  // line from the outline's corner through the inner edge's, as the
  // browsers split it, up to where it leaves the corner (the larger of
  // radius and border width each way).
  void DrawSides(HDC dc, const litehtml::borders& borders, const litehtml::position& box) {
    const litehtml::border_radiuses outer = Fitted(box, borders.radius);
    const int l = borders.left.width, t = borders.top.width, r = borders.right.width, b = borders.bottom.width;
    struct Corner {
      POINT outer, exit, inner;
    };
    // One corner: at (x, y), the box lying towards (sx, sy), its border
    // widths across (wx) and down (wy), its radii.
    auto corner = [](int x, int y, int sx, int sy, int wx, int wy, int rx, int ry) {
      const int cw = std::max(rx, wx), ch = std::max(ry, wy);
      double along = 0;
      if (wx > 0 || wy > 0) {
        along = std::min(wx > 0 ? static_cast<double>(cw) / wx : 1e9, wy > 0 ? static_cast<double>(ch) / wy : 1e9);
      }
      Corner made;
      made.outer = POINT{x, y};
      made.exit = POINT{x + sx * static_cast<LONG>(std::lround(wx * along)),
                        y + sy * static_cast<LONG>(std::lround(wy * along))};
      made.inner = POINT{x + sx * cw, y + sy * ch};
      return made;
    };
    const Corner topLeft = corner(box.left(), box.top(), 1, 1, l, t, outer.top_left_x, outer.top_left_y);
    const Corner topRight = corner(box.right(), box.top(), -1, 1, r, t, outer.top_right_x, outer.top_right_y);
    const Corner bottomRight =
        corner(box.right(), box.bottom(), -1, -1, r, b, outer.bottom_right_x, outer.bottom_right_y);
    const Corner bottomLeft = corner(box.left(), box.bottom(), 1, -1, l, b, outer.bottom_left_x, outer.bottom_left_y);
    ScopedGdiObject ring(Ring(dc, box, outer, l, t, r, b));
    const RECT whole = {box.left(), box.top(), box.right(), box.bottom()};
    // Each side from its first corner to its second (clockwise).
    auto side = [&](const litehtml::border& border, const Corner& from, const Corner& to, RECT straight) {
      if (!Shows(border)) return;
      const POINT polygon[6] = {from.outer, to.outer, to.exit, to.inner, from.inner, from.exit};
      HRGN part = CreatePolygonRgn(polygon, 6, WINDING);
      if (!part) return;
      ToDevice(dc, part);
      CombineRgn(part, part, static_cast<HRGN>(ring.get()), RGN_AND);
      const int saved = SaveDC(dc);
      ClipTo(dc, part, RGN_AND);
      if (!Broken(border)) {
        FillRect(dc, whole, border.color);
      } else if (!Rounded(outer) || !StrokeMiddle(dc, border, box, outer, borders)) {
        DrawDashes(dc, border, straight);
      }
      RestoreDC(dc, saved);
    };
    side(borders.top, topLeft, topRight, RECT{box.left(), box.top(), box.right(), box.top() + t});
    side(borders.right, topRight, bottomRight, RECT{box.right() - r, box.top(), box.right(), box.bottom()});
    side(borders.bottom, bottomRight, bottomLeft, RECT{box.left(), box.bottom() - b, box.right(), box.bottom()});
    side(borders.left, bottomLeft, topLeft, RECT{box.left(), box.top(), box.left() + l, box.bottom()});
  }
  // Dashes along a straight side, as long as the side is thick (three
  // times for dashes).
  void DrawDashes(HDC dc, const litehtml::border& border, const RECT& rect) {
    const int dash = border.style == litehtml::border_style_dashed ? border.width * 3 : border.width;
    const bool across = rect.right - rect.left >= rect.bottom - rect.top;
    for (LONG at = across ? rect.left : rect.top; at < (across ? rect.right : rect.bottom); at += dash * 2) {
      RECT piece = across ? RECT{at, rect.top, std::min<LONG>(at + dash, rect.right), rect.bottom}
                          : RECT{rect.left, at, rect.right, std::min<LONG>(at + dash, rect.bottom)};
      FillRect(dc, piece, border.color);
    }
  }
  // Outer shadows under the box (not inside it), last first; a blur is
  // drawn as layers growing fainter outwards.
  void DrawShadows(HDC dc, const litehtml::element& element, const litehtml::position& box,
                   const std::vector<Shadow>& shadows) {
    const litehtml::border_radiuses radii =
        Fitted(box, element.css().get_borders().radius.calc_percents(box.width, box.height));
    const int saved = SaveDC(dc);
    ClipTo(dc, Region(dc, box, radii), RGN_DIFF);
    for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
      const Shadow& shadow = *it;
      if (shadow.inset) continue;
      litehtml::position at(box.x + shadow.x - shadow.spread, box.y + shadow.y - shadow.spread,
                            box.width + 2 * shadow.spread, box.height + 2 * shadow.spread);
      litehtml::web_color color = shadow.color;
      for (const BlurLayer& blurred : BlurLayers(shadow.blur, color.alpha)) {
        const int grow = blurred.grow;
        color.alpha = static_cast<litehtml::byte>(blurred.alpha);
        litehtml::position layer(at.x - grow, at.y - grow, at.width + 2 * grow, at.height + 2 * grow);
        if (layer.width <= 0 || layer.height <= 0) continue;
        // A blurred corner fades round, as far as the layer reaches out.
        litehtml::border_radiuses round = Spread(radii, grow + shadow.spread);
        if (shadow.blur > 0 && grow > 0) round = Rounder(round, grow);
        Fill(dc, layer, round, color);
      }
    }
    RestoreDC(dc, saved);
  }
  // Inset shadows inside the padding box, over the background: the box
  // less a hole, the padding box moved by the offset and shrunk by the
  // spread; a blur is drawn as layers around the hole's edge growing
  // fainter towards its middle. Last first.
  void DrawInsetShadows(HDC dc, const litehtml::element& element, const litehtml::position& box,
                        const std::vector<Shadow>& shadows) {
    const litehtml::css_borders& css = element.css().get_borders();
    const litehtml::borders borders(css);
    const int left = borders.left.width, top = borders.top.width, right = borders.right.width,
              bottom = borders.bottom.width;
    const litehtml::position padding = Shrunk(box, left, top, right, bottom);
    if (padding.width <= 0 || padding.height <= 0) return;
    const litehtml::border_radiuses radii =
        Inner(Fitted(box, css.radius.calc_percents(box.width, box.height)), left, top, right, bottom);
    const int saved = SaveDC(dc);
    ClipTo(dc, Region(dc, padding, radii), RGN_AND);
    const RECT rect = {padding.left(), padding.top(), padding.right(), padding.bottom()};
    for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
      const Shadow& shadow = *it;
      if (!shadow.inset) continue;
      litehtml::web_color color = shadow.color;
      for (const BlurLayer& blurred : BlurLayers(shadow.blur, color.alpha)) {
        color.alpha = static_cast<litehtml::byte>(blurred.alpha);
        const int shrink = shadow.spread + blurred.grow;
        litehtml::position hole = padding;
        hole.x += shadow.x;
        hole.y += shadow.y;
        hole = Shrunk(hole, shrink, shrink, shrink, shrink);
        const int layerSaved = SaveDC(dc);
        if (hole.width > 0 && hole.height > 0) {
          litehtml::border_radiuses round = Spread(radii, -shrink);
          if (shadow.blur > 0 && shrink > shadow.spread) round = Rounder(round, shrink - shadow.spread);
          ClipTo(dc, Region(dc, hole, round), RGN_DIFF);
        }
        FillRect(dc, rect, color);
        RestoreDC(dc, layerSaved);
      }
    }
    RestoreDC(dc, saved);
  }
  // The area an element and all it holds may draw on (document
  // coordinates): their boxes and outer shadows, with room around for list
  // markers and letters that reach out of their boxes. False when it cannot
  // be bounded (a fixed box inside).
  bool ExtentOf(const litehtml::element* element, RECT* extent) {
    auto found = extents_.find(element);
    if (found == extents_.end()) {
      RECT sum = {0, 0, 0, 0};
      const bool bounded = AddExtent(*element, &sum);
      const int slack = std::max(16, static_cast<int>(2 * element->css().get_font_size()));
      InflateRect(&sum, slack, slack);
      found = extents_.emplace(element, std::make_pair(bounded, sum)).first;
    }
    *extent = found->second.second;
    return found->second.first;
  }
  bool AddExtent(const litehtml::element& element, RECT* sum) {
    if (element.css().get_position() == litehtml::element_position_fixed) return false;
    const Effects& effects = EffectsOf(&element);
    for (const auto& weak : ElementParts::Renders(element)) {
      std::shared_ptr<litehtml::render_item> render = weak.lock();
      if (!render) continue;
      litehtml::position box = render->get_placement();
      box += render->get_paddings();
      box += render->get_borders();
      RECT rect = {box.left(), box.top(), box.right(), box.bottom()};
      UnionRect(sum, sum, &rect);
      for (const Shadow& shadow : effects.shadows) {
        if (shadow.inset) continue;
        RECT cast = rect;
        OffsetRect(&cast, shadow.x, shadow.y);
        InflateRect(&cast, shadow.spread + shadow.blur, shadow.spread + shadow.blur);
        UnionRect(sum, sum, &cast);
      }
    }
    for (const auto& child : ElementParts::Children(const_cast<litehtml::element&>(element))) {
      if (!AddExtent(*child, sum)) return false;
    }
    return true;
  }

  // What an element's drawing takes from CSS that litehtml does not draw,
  // worked out once per layout.
  struct Effects {
    double opacity = 1.0;             // its own (the group it is drawn as)
    const litehtml::element* ellipsis = nullptr;  // the block whose lines end in an ellipsis
    int ellipsisRight = 0;            // that block's content edge (document coordinates)
    std::vector<Shadow> shadows;
    bool outerShadows = false;
    bool innerShadows = false;
  };
  const Effects& EffectsOf(const litehtml::element* element) {
    auto found = known_.find(element);
    if (found != known_.end()) return found->second;
    Effects effects;
    std::shared_ptr<litehtml::element> parent = element->parent();
    if (parent) {
      const Effects& above = EffectsOf(parent.get());
      effects.ellipsis = above.ellipsis;
      effects.ellipsisRight = above.ellipsisRight;
    }
    const litehtml::css_properties& css = element->css();
    const std::string opacity = element->get_string_property(litehtml::_id("opacity"), false, "", 0);
    if (!opacity.empty()) effects.opacity = std::min(1.0, std::max(0.0, atof(opacity.c_str())));
    if (css.get_display() != litehtml::display_inline && css.get_display() != litehtml::display_inline_text) {
      effects.ellipsis = nullptr;
      if (css.get_overflow() > litehtml::overflow_visible &&
          element->get_string_property(litehtml::_id("text-overflow"), false, "", 0) == "ellipsis") {
        for (const auto& weak : ElementParts::Renders(*element)) {
          if (std::shared_ptr<litehtml::render_item> render = weak.lock()) {
            const litehtml::position placed = render->get_placement();
            effects.ellipsis = element;
            effects.ellipsisRight = placed.right();
            break;
          }
        }
      }
    }
    const std::string shadow = element->get_string_property(litehtml::_id("box-shadow"), false, "", 0);
    if (!shadow.empty() && shadow != "none") effects.shadows = ReadShadows(shadow, *element, this);
    for (const Shadow& one : effects.shadows) (one.inset ? effects.innerShadows : effects.outerShadows) = true;
    return known_.emplace(element, std::move(effects)).first->second;
  }

  static constexpr size_t kMaxWidthsPerFont = 50000;

  std::wstring base_;
  PageLayout::Fetcher fetch_;
  std::map<std::string, Font> fonts_;  // by LOGFONT bytes
  std::unordered_map<litehtml::uint_ptr, Widths> widths_;  // by font handle
  size_t measured_ = 0;
  size_t fontsMade_ = 0;
  LONGLONG measureTicks_ = 0;
  ScopedMemoryDC measure_;
  TextFaces& faces_;  // the process's: read once for every page
  std::vector<int> dx_;  // the text being drawn: its glyphs' spacing
  std::wstring shown_;   // and characters
  HDC dc_ = nullptr;
  POINT offset_ = {0, 0};
  int clipDepth_ = 0;
  ScopedGdiObject pixel_;  // one pixel of colour for translucent fills
  DWORD* pixelBits_ = nullptr;
  ScopedMemoryDC pixelDc_;  // holds pixel_ selected (goes first)
  bool effects_ = false;
  bool opacity_ = false;  // the page's CSS names opacity
  struct Group {
    HDC target = nullptr;
    HDC dcBefore = nullptr;
    int alpha = 255;
    int saved = 0;
    Layer layer;
  };
  std::vector<std::unique_ptr<Group>> groups_;  // the groups being drawn, innermost last
  std::unordered_map<const litehtml::element*, std::pair<bool, RECT>> extents_;
  const litehtml::element* withoutTextOf_ = nullptr;
  bool skipText_ = false;
  std::unordered_map<const litehtml::element*, Effects> known_;
  // Of the element being drawn:
  const litehtml::element* ellipsis_ = nullptr;
  int ellipsisRight_ = 0;
  std::wstring defaultFamily_;
  std::string defaultFamilyUtf8_;
  std::map<std::wstring, Image> images_;
  std::string cursor_;
  int viewWidth_ = 0;
  int viewHeight_ = 0;
};

PageLayout::PageLayout(const std::wstring& baseUrl, Fetcher fetch)
    : base_(baseUrl), fetch_(std::move(fetch)), container_(new GdiContainer(baseUrl, fetch_)) {}

PageLayout::~PageLayout() {
  // The document's fonts are the container's: the document goes first.
  document_.reset();
}

void PageLayout::SetRoot(std::shared_ptr<DomNode> root, DomMode mode) {
  root_ = std::move(root);
  mode_ = mode;
  MarkChanged(nullptr);
}

void PageLayout::MarkChanged(DomNode* changed) {
  stale_ = true;
  if (wholeStale_) return;
  // Past this many separate changes reading the whole tree again is cheaper.
  constexpr size_t kMaxChanges = 64;
  if (!changed || changed_.size() >= kMaxChanges) {
    wholeStale_ = true;
    changed_.clear();
    return;
  }
  if (ChangeMarked(changed)) return;
  changed_.push_back(changed->weak_from_this());
}

bool PageLayout::ChangeMarked(const DomNode* changed) const {
  if (wholeStale_) return false;
  for (const auto& known : changed_) {
    if (known.lock().get() == changed) return true;
  }
  return false;
}

namespace {

// litehtml 0.9 makes its render tree and styles new elements only inside
// document::createFromString. The members those steps use are reached here
// through explicit instantiation (which may name private members), so that a
// changed subtree can be styled and the render tree made again without
// reading the whole page again.
template <typename Tag, typename Tag::type Member>
struct Reach {
  friend typename Tag::type Reached(Tag) { return Member; }
};
struct RootRender {
  using type = std::shared_ptr<litehtml::render_item> litehtml::document::*;
  friend type Reached(RootRender);
};
struct Tabular {
  using type = std::list<std::shared_ptr<litehtml::render_item>> litehtml::document::*;
  friend type Reached(Tabular);
};
struct MasterCss {
  using type = litehtml::css litehtml::document::*;
  friend type Reached(MasterCss);
};
struct AuthorCss {
  using type = litehtml::css litehtml::document::*;
  friend type Reached(AuthorCss);
};
struct UserCss {
  using type = litehtml::css litehtml::document::*;
  friend type Reached(UserCss);
};
struct FixTables {
  using type = void (litehtml::document::*)();
  friend type Reached(FixTables);
};
struct DocumentSize {
  using type = litehtml::size litehtml::document::*;
  friend type Reached(DocumentSize);
};
struct ContentExtent {
  using type = litehtml::size litehtml::document::*;
  friend type Reached(ContentExtent);
};
struct MediaLists {
  using type = litehtml::media_query_list::vector litehtml::document::*;
  friend type Reached(MediaLists);
};
template struct Reach<RootRender, &litehtml::document::m_root_render>;
template struct Reach<Tabular, &litehtml::document::m_tabular_elements>;
template struct Reach<MasterCss, &litehtml::document::m_master_css>;
template struct Reach<AuthorCss, &litehtml::document::m_styles>;
template struct Reach<UserCss, &litehtml::document::m_user_css>;
template struct Reach<FixTables, &litehtml::document::fix_tables_layout>;
template struct Reach<DocumentSize, &litehtml::document::m_size>;
template struct Reach<ContentExtent, &litehtml::document::m_content_size>;
template struct Reach<MediaLists, &litehtml::document::m_media_lists>;


// A table's grid of cells (protected in litehtml).
struct TableParts : litehtml::render_item_table {
  static std::unique_ptr<litehtml::table_grid>& Grid(litehtml::render_item_table& table) {
    return table.*(&TableParts::m_grid);
  }
  static int SpacingX(litehtml::render_item_table& table) { return table.*(&TableParts::m_border_spacing_x); }
};

// The elements that fill in document-wide state as they are read (style
// sheets, the base address, the title): a change to them reads the page anew.
bool DocumentWideTag(const std::string& tag) {
  return tag == "html" || tag == "head" || tag == "style" || tag == "link" || tag == "base" || tag == "title" ||
         tag == "meta";
}

bool SiblingDependent(const litehtml::css_element_selector& selector) {
  for (const litehtml::css_attribute_selector& attribute : selector.m_attrs) {
    if (attribute.type == litehtml::select_pseudo_class) {
      const std::string& name = litehtml::_s(attribute.name);
      if (name.find("child") != std::string::npos || name.find("of-type") != std::string::npos) return true;
    }
    if (attribute.sel && SiblingDependent(*attribute.sel)) return true;
  }
  return false;
}

bool SiblingDependent(const litehtml::css& sheet) {
  for (const litehtml::css_selector::ptr& selector : sheet.selectors()) {
    for (const litehtml::css_selector* at = selector.get(); at; at = at->m_left.get()) {
      if (at->m_combinator == litehtml::combinator_adjacent_sibling ||
          at->m_combinator == litehtml::combinator_general_sibling || SiblingDependent(at->m_right)) {
        return true;
      }
    }
  }
  return false;
}

// Text as the HTML reader gives it: line breaks as "\n".
std::string ReaderText(const std::string& text) {
  if (text.find('\r') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

bool Whitespace(const std::string& text) {
  return text.find_first_not_of(" \t\n\f") == std::string::npos;
}

// litehtml's elements for one node of our tree and what is below it, as the
// HTML reader would make them from the node's layout form (see
// DomWriteHtml); false when the subtree holds something that changes the
// whole document.
bool MakeElements(const DomNode& node, const std::shared_ptr<litehtml::document>& document,
                  GdiContainer* container, litehtml::elements_list* out, int depth = 0) {
  if (node.kind == DomNode::kComment) {
    auto comment = std::make_shared<litehtml::el_comment>(document);
    comment->set_data(node.text.c_str());
    out->push_back(comment);
    return true;
  }
  if (node.kind == DomNode::kText) {
    const std::string text = ReaderText(node.text);
    if (text.empty()) return true;
    const DomNode* parent = node.parent;
    if (parent && parent->tag == "script") {
      out->push_back(std::make_shared<litehtml::el_text>(text.c_str(), document));
    } else if (Whitespace(text)) {
      for (char c : text) out->push_back(std::make_shared<litehtml::el_space>(std::string(1, c).c_str(), document));
    } else {
      container->split_text(
          text.c_str(),
          [&](const char* word) { out->push_back(std::make_shared<litehtml::el_text>(word, document)); },
          [&](const char* space) { out->push_back(std::make_shared<litehtml::el_space>(space, document)); });
    }
    return true;
  }
  // Trees made by script may be deeper than the reader allows: those are
  // read whole instead (this reader is recursive).
  if (DocumentWideTag(node.tag) || depth > kDomMaxDepth) return false;
  const bool drawn = DomDrawnByBehavior(node);
  litehtml::string_map attributes;
  for (const auto& attribute : node.attributes) {
    if (drawn && attribute.first == "style") continue;
    if (attribute.first == "style") container->NoteCss(attribute.second);
    attributes.emplace(attribute.first,
                       attribute.first == "style" ? CssForLayout(attribute.second) : attribute.second);
  }
  if (drawn) attributes["style"] = CssForLayout(DomBehaviorBoxStyle(node));
  if ((node.tag == "input" || node.tag == "option") && DomChecked(node)) attributes[kDomCheckedStateAttribute] = "";
  attributes[kDomSerialAttribute] = std::to_string(node.serial);
  litehtml::element::ptr element = document->create_element(node.tag.c_str(), attributes);
  if (!element) return false;
  if (!drawn && !DomVoidTag(node.tag)) {
    litehtml::elements_list children;
    for (const auto& child : node.children) {
      children.clear();
      if (!MakeElements(*child, document, container, &children, depth + 1)) return false;
      for (const auto& made : children) element->appendChild(made);
    }
  }
  out->push_back(element);
  return true;
}

bool SameBorder(const litehtml::css_border& a, const litehtml::css_border& b) {
  return a.width == b.width && a.style == b.style && a.color == b.color;
}

bool SameBorders(const litehtml::css_borders& a, const litehtml::css_borders& b) {
  return SameBorder(a.left, b.left) && SameBorder(a.top, b.top) && SameBorder(a.right, b.right) &&
         SameBorder(a.bottom, b.bottom);
}

// Makes the render items of a new element (styled, in the old one's place
// in the element tree) and puts them where the old element's were: only for
// a block, list item, inline block or table cell that keeps its kind, its
// place in the flow and its spans, so that nothing around it is built
// differently. False when that cannot be done.
bool ReplaceRenders(litehtml::document& document, const litehtml::element::ptr& old,
                    const litehtml::element::ptr& made) {
  std::shared_ptr<litehtml::render_item> before;
  for (const auto& weak : ElementParts::Renders(*old)) {
    std::shared_ptr<litehtml::render_item> render = weak.lock();
    if (!render) continue;
    if (before) return false;  // split over several render items
    before = render;
  }
  std::shared_ptr<litehtml::render_item> parent = before ? before->parent() : nullptr;
  if (!parent) return false;
  const litehtml::css_properties& was = old->css();
  const litehtml::css_properties& now = made->css();
  const litehtml::style_display display = now.get_display();
  if (display != was.get_display() || now.get_float() != was.get_float() ||
      now.get_position() != was.get_position() || now.get_position() == litehtml::element_position_absolute ||
      now.get_position() == litehtml::element_position_fixed) {
    return false;
  }
  if (display != litehtml::display_block && display != litehtml::display_list_item &&
      display != litehtml::display_inline_block && display != litehtml::display_table_cell) {
    return false;
  }
  litehtml::render_item_table* table = nullptr;
  if (display == litehtml::display_table_cell) {
    auto same = [&](const char* name) {
      const char* a = old->get_attr(name, "");
      const char* b = made->get_attr(name, "");
      return strcmp(a, b) == 0;
    };
    // The grid takes the columns' widths from the cells.
    const litehtml::css_length& width = now.get_width();
    const litehtml::css_length& wasWidth = was.get_width();
    if (!same("colspan") || !same("rowspan") || width.is_predefined() != wasWidth.is_predefined() ||
        width.val() != wasWidth.val() || width.units() != wasWidth.units()) {
      return false;
    }
    // Collapsed borders are shared with the neighbours: the cell keeps its
    // share only with the borders it had.
    if (!SameBorders(now.get_borders(), was.get_borders())) return false;
    for (auto at = parent; at && !table; at = at->parent()) table = dynamic_cast<litehtml::render_item_table*>(at.get());
    if (!table || !TableParts::Grid(*table)) return false;
  }
  auto& tabular = document.*Reached(Tabular{});
  tabular.clear();
  std::shared_ptr<litehtml::render_item> render = made->create_render_item(parent);
  if (!render) return false;
  (document.*Reached(FixTables{}))();
  tabular.clear();
  render = render->init();
  auto& siblings = parent->children();
  auto place = std::find(siblings.begin(), siblings.end(), before);
  if (place == siblings.end()) return false;
  *place = render;
  render->take_collapsed_borders(*before);
  if (table) {
    litehtml::table_grid& grid = *TableParts::Grid(*table);
    for (int row = 0; row < grid.rows_count(); ++row) {
      for (int col = 0; col < grid.cols_count(); ++col) {
        litehtml::table_cell* cell = grid.cell(col, row);
        if (cell && cell->el == before) cell->el = render;
      }
    }
  }
  return true;
}

// Adds a render item's border boxes (an inline element's parts on its
// lines) in document coordinates to out. (litehtml's get_rendering_boxes
// moves every box of the list it is given by the item's place: the item's
// boxes are taken on a list of their own.)
void AddRenderingBoxes(litehtml::render_item& render, litehtml::position::vector* out) {
  litehtml::position::vector own;
  render.get_rendering_boxes(own);
  out->insert(out->end(), own.begin(), own.end());
}

// Boxes of an element's render items: their border boxes (the parts of an
// inline element), and the margin box around them all.
bool ElementBoxes(litehtml::element& element, litehtml::position::vector* parts, RECT* marginBox) {
  parts->clear();
  RECT margins = {0, 0, 0, 0};
  bool any = false;
  for (const auto& weak : ElementParts::Renders(element)) {
    std::shared_ptr<litehtml::render_item> render = weak.lock();
    if (!render) continue;
    const size_t from = parts->size();
    AddRenderingBoxes(*render, parts);
    for (size_t i = from; i < parts->size(); ++i) {
      const litehtml::position& part = (*parts)[i];
      RECT box = {part.left() - render->margin_left(), part.top() - render->margin_top(),
                  part.right() + render->margin_right(), part.bottom() + render->margin_bottom()};
      if (!any) {
        margins = box;
        any = true;
      } else {
        UnionRect(&margins, &margins, &box);
      }
    }
  }
  if (marginBox) *marginBox = margins;
  return any;
}

// Calls visit with each child of an element that is not an inline element,
// through the inline elements it holds, with the child's margin box and its
// border boxes.
template <typename Visit>
void ThroughInlines(litehtml::element& holder, const Visit& visit) {
  litehtml::position::vector parts;
  for (const auto& child : holder.children()) {
    if (child->css().get_display() == litehtml::display_inline) {
      ThroughInlines(*child, visit);
      continue;
    }
    RECT margins;
    if (ElementBoxes(*child, &parts, &margins)) visit(*child, margins, parts);
  }
}

// The boxes of the blocks in the normal flow inside an inline element
// (through the inline elements it holds), added to parts: each takes a
// line of the inline's as wide as its margin box, as tall as its border
// box (its top and bottom margins collapse through the line).
void BlocksInInline(litehtml::element& inline_element, litehtml::position::vector* parts) {
  ThroughInlines(inline_element, [parts](litehtml::element& child, const RECT& margins,
                                         const litehtml::position::vector& borders) {
    const litehtml::css_properties& css = child.css();
    if (!child.is_block_box() || css.get_float() != litehtml::float_none ||
        css.get_position() == litehtml::element_position_absolute ||
        css.get_position() == litehtml::element_position_fixed || borders.empty()) {
      return;
    }
    const int top = borders.front().top(), bottom = borders.front().bottom();
    parts->emplace_back(margins.left, top, margins.right - margins.left, bottom - top);
  });
}

// The margin boxes of the floats inside an element, through the inline
// elements it holds, each with whether it floats left.
void FloatsInInline(litehtml::element& holder, std::vector<std::pair<RECT, bool>>* floats) {
  ThroughInlines(holder, [floats](litehtml::element& child, const RECT& margins, const litehtml::position::vector&) {
    const litehtml::element_float side = child.css().get_float();
    if (side != litehtml::float_none) floats->push_back({margins, side == litehtml::float_left});
  });
}

// Where a line goes on after the floats of the row of the first float an
// inline element holds: right of the left floats of its block that start
// on that row, at the row's top. False when it holds no float.
bool AfterFloatsOf(litehtml::element& inline_element, POINT* at) {
  std::vector<std::pair<RECT, bool>> own;
  FloatsInInline(inline_element, &own);
  if (own.empty()) return false;
  litehtml::element::ptr block = inline_element.parent();
  while (block && block->css().get_display() == litehtml::display_inline) block = block->parent();
  std::vector<std::pair<RECT, bool>> row;
  if (block) FloatsInInline(*block, &row);
  const LONG top = own.front().first.top;
  LONG x = own.front().second ? own.front().first.right : own.front().first.left;
  for (const auto& [margins, left] : row) {
    if (left && margins.top == top) x = std::max(x, margins.right);
  }
  *at = {x, top};
  return true;
}

// A big-endian number of a font's table.
int FontTableNumber(HDC dc, DWORD table, DWORD offset, bool isSigned) {
  BYTE bytes[2] = {0, 0};
  if (GetFontData(dc, table, offset, bytes, 2) != 2) return INT_MIN;
  const int value = (bytes[0] << 8) | bytes[1];
  return isSigned && value >= 0x8000 ? value - 0x10000 : value;
}

// The content width the browsers give a text field of automatic width:
// `size` (20 when not given) average characters of its font, and the
// widest glyph's room less one average character.
int FieldContentWidth(HFONT font, double fontSize, int size) {
  ScopedBitmapDC measuring(nullptr, font);
  HDC dc = measuring.get();
  if (!dc) return 0;
  constexpr DWORD kHead = 0x64616568;  // "head"
  constexpr DWORD kOs2 = 0x322F534F;   // "OS/2"
  const int unitsPerEm = FontTableNumber(dc, kHead, 18, false);
  const int xMin = FontTableNumber(dc, kHead, 36, true);
  const int xMax = FontTableNumber(dc, kHead, 40, true);
  const int average = FontTableNumber(dc, kOs2, 2, true);
  double averageWidth = 0, widest = 0;
  if (unitsPerEm > 0 && xMin != INT_MIN && xMax != INT_MIN && average > 0) {
    // The average as chromium takes it: the next whole pixel where it rounds up, else exact (DejaVu
    // Sans of 11 to 16 px: 145, 150, 170, 174, 194 and 200 px for 20 characters, as chromium's).
    averageWidth = static_cast<double>(average) * fontSize / unitsPerEm;
    averageWidth = std::max(averageWidth, std::round(averageWidth));
    widest = std::round(static_cast<double>(xMax - xMin) * fontSize / unitsPerEm);
  } else {
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    averageWidth = metrics.tmAveCharWidth;
    widest = metrics.tmMaxCharWidth;
  }
  return static_cast<int>(std::lround(std::ceil(averageWidth * size) + widest - averageWidth));
}

// The text of a list's widest option as the list shows it (its blanks collapsed), measured in its font
// with the fraction a browser rounds up.
int WidestOptionWidth(litehtml::element& select, litehtml::document& document) {
  int widest = 0;
  std::vector<litehtml::element*> stack{&select};
  while (!stack.empty()) {
    litehtml::element* element = stack.back();
    stack.pop_back();
    const char* tag = element->get_tagName();
    if (tag && strcmp(tag, "option") == 0) {
      // Its label, or its text; an option of a group indented by four blanks, as the browsers measure it.
      std::string text = element->get_attr("label", ""), shown;
      if (text.empty()) element->get_text(text);
      const litehtml::element::ptr parent = element->parent();
      const char* parentTag = parent ? parent->get_tagName() : nullptr;
      const bool grouped = parentTag && strcmp(parentTag, "optgroup") == 0;
      for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (!blank) {
          shown += c;
        } else if (!shown.empty() && shown.back() != ' ') {
          shown += ' ';
        }
      }
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();
      if (grouped) shown = "    " + shown;
      const float exact = document.container()->text_width_exact(shown.c_str(), select.css().get_font());
      widest = std::max(widest, static_cast<int>(std::ceil(exact - 0.01f)));
      continue;
    }
    for (const auto& child : element->children()) stack.push_back(child.get());
  }
  return widest;
}

// Form fields whose style leaves their size automatic (the master sheet gives none) get the size the
// browsers give them: a text field its `size` (20 when not given) of its font's characters and a line
// of its font; a list its widest option with its frame and arrow beside it, and a line of its font
// with its frame; other fields of no size of their own (a file's, a date's) the text field's old 142
// by 16 pixels. A size in the border box takes the padding and borders in.
void SizeAutomaticFields(litehtml::element& top, litehtml::document& document) {
  // What a list's frame and arrow take beside its text, and its frame and padding below and above.
  constexpr int kListArrowAndFrame = 22;
  constexpr int kListFrameHeight = 4;
  std::vector<litehtml::element*> stack{&top};
  while (!stack.empty()) {
    litehtml::element* element = stack.back();
    stack.pop_back();
    for (const auto& child : element->children()) stack.push_back(child.get());
    const char* tag = element->get_tagName();
    if (!tag || (strcmp(tag, "input") != 0 && strcmp(tag, "select") != 0)) continue;
    const litehtml::css_properties& css = element->css();
    const bool autoWidth = css.get_width().is_predefined(), autoHeight = css.get_height().is_predefined();
    if (!autoWidth && !autoHeight) continue;
    const float fontSize = css.get_font_size();
    const int lineHeight = css.get_font_metrics().height;
    const bool borderBox = css.get_box_sizing() == litehtml::box_sizing_border_box;
    auto outline = [&](const litehtml::css_length& a, const litehtml::css_length& b, const litehtml::css_length& c,
                       const litehtml::css_length& d) {
      return document.to_pixels(a, fontSize) + document.to_pixels(b, fontSize) + document.to_pixels(c, fontSize) +
             document.to_pixels(d, fontSize);
    };
    const int across = outline(css.get_padding().left, css.get_padding().right, css.get_borders().left.width,
                               css.get_borders().right.width);
    const int down = outline(css.get_padding().top, css.get_padding().bottom, css.get_borders().top.width,
                             css.get_borders().bottom.width);
    int width = 0, height = 0;  // the content box's
    if (strcmp(tag, "select") == 0) {
      // A list measures its border box: its frame is in the constants.
      if (element->get_attr("multiple") || atoi(element->get_attr("size", "1")) > 1) continue;
      width = WidestOptionWidth(*element, document) + kListArrowAndFrame - across;
      height = lineHeight + kListFrameHeight - down;
    } else {
      std::string type = element->get_attr("type", "text");
      for (char& c : type) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      static const char* const kTextTypes[] = {"text", "password", "email", "search", "tel", "url", "number", ""};
      static const char* const kOwnSizes[] = {"checkbox", "radio", "button", "submit", "reset", "hidden", "image"};
      if (std::any_of(std::begin(kOwnSizes), std::end(kOwnSizes), [&](const char* t) { return type == t; })) continue;
      if (std::any_of(std::begin(kTextTypes), std::end(kTextTypes), [&](const char* t) { return type == t; })) {
        int size = atoi(element->get_attr("size", "20"));
        if (size <= 0) size = 20;
        width = FieldContentWidth(reinterpret_cast<HFONT>(css.get_font()), fontSize, size);
        height = lineHeight;
      } else {
        width = 142;
        height = 16;
      }
    }
    if (width <= 0 || height <= 0) continue;
    if (borderBox) {
      width += across;
      height += down;
    }
    if (autoWidth) element->css_w().set_width(litehtml::css_length(static_cast<float>(width), litehtml::css_units_px));
    if (autoHeight) {
      element->css_w().set_height(litehtml::css_length(static_cast<float>(height), litehtml::css_units_px));
    }
  }
}

// Every box of the subtree, united (empty when it has none).
RECT SubtreeArea(const litehtml::element::ptr& top) {
  RECT area = {0, 0, 0, 0};
  litehtml::position::vector parts;
  std::vector<litehtml::element*> stack{top.get()};
  while (!stack.empty()) {
    litehtml::element* element = stack.back();
    stack.pop_back();
    RECT box;
    if (ElementBoxes(*element, &parts, &box)) UnionRect(&area, &area, &box);
    for (const auto& child : element->children()) stack.push_back(child.get());
  }
  return area;
}

// The element's only render item, or null (none or several).
std::shared_ptr<litehtml::render_item> OnlyRender(litehtml::element& element) {
  std::shared_ptr<litehtml::render_item> only;
  for (const auto& weak : ElementParts::Renders(element)) {
    std::shared_ptr<litehtml::render_item> render = weak.lock();
    if (!render) continue;
    if (only) return nullptr;
    only = render;
  }
  return only;
}

// An element's attributes (protected in litehtml).
struct TagParts : litehtml::html_tag {
  static const litehtml::string_map* Attributes(const litehtml::element& element) {
    const auto* tag = dynamic_cast<const litehtml::html_tag*>(&element);
    return tag ? &(tag->*(&TagParts::m_attrs)) : nullptr;
  }
};

// The measured size of a word or space (protected in litehtml).
struct TextParts : litehtml::el_text {
  static const litehtml::size& Size(const litehtml::el_text& text) { return text.*(&TextParts::m_size); }
};

// True when two elements hold only text whose words and spaces measure
// the same, one by one: laid out in the same box they make the same lines.
bool SameTextMeasure(const litehtml::element& was, const litehtml::element& now) {
  const litehtml::elements_list& before = was.children();
  const litehtml::elements_list& after = now.children();
  if (before.size() != after.size()) return false;
  for (auto a = before.begin(), b = after.begin(); a != before.end(); ++a, ++b) {
    auto* oldText = dynamic_cast<litehtml::el_text*>(a->get());
    auto* newText = dynamic_cast<litehtml::el_text*>(b->get());
    if (!oldText || !newText || !(*a)->children().empty() || !(*b)->children().empty()) return false;
    if (oldText->is_white_space() != newText->is_white_space() || oldText->is_break() != newText->is_break() ||
        (dynamic_cast<litehtml::el_space*>(oldText) != nullptr) != (dynamic_cast<litehtml::el_space*>(newText) != nullptr)) {
      return false;
    }
    if (oldText->is_white_space() || oldText->is_break()) {
      litehtml::string oldSpace, newSpace;
      oldText->get_text(oldSpace);
      newText->get_text(newSpace);
      if (oldSpace != newSpace) return false;
    }
    const litehtml::size& oldSize = TextParts::Size(*oldText);
    const litehtml::size& newSize = TextParts::Size(*newText);
    if (oldSize.width != newSize.width || oldSize.height != newSize.height ||
        oldText->width_fraction() != newText->width_fraction()) {
      return false;
    }
  }
  return true;
}

bool PercentOrNothing(const litehtml::css_length& length) {
  return !length.is_predefined() && length.units() == litehtml::css_units_percentage;
}

// A cell's place in its table: the table's render item, its grid, the
// cell's column and row.
struct CellPlace {
  litehtml::render_item_table* table = nullptr;
  litehtml::table_grid* grid = nullptr;
  litehtml::table_cell* cell = nullptr;
  int col = -1;
  int row = -1;
};

// True when a cell of the grid has a style that passes the test.
template <typename Test>
bool AnyCell(litehtml::table_grid& grid, Test test) {
  for (int row = 0; row < grid.rows_count(); ++row) {
    for (int col = 0; col < grid.cols_count(); ++col) {
      litehtml::table_cell* cell = grid.cell(col, row);
      if (cell && cell->el && test(cell->el->src_el()->css())) return true;
    }
  }
  return false;
}

// Finds a cell's render item in its table's grid; false when the table has
// a caption or the cell is not one grid place.
bool FindCell(const std::shared_ptr<litehtml::render_item>& render, CellPlace* place) {
  for (auto at = render->parent(); at && !place->table; at = at->parent()) {
    place->table = dynamic_cast<litehtml::render_item_table*>(at.get());
  }
  if (!place->table) return false;
  place->grid = TableParts::Grid(*place->table).get();
  if (!place->grid || !place->grid->captions().empty()) return false;
  for (int row = 0; row < place->grid->rows_count(); ++row) {
    for (int col = 0; col < place->grid->cols_count(); ++col) {
      litehtml::table_cell* cell = place->grid->cell(col, row);
      if (!cell || cell->el != render) continue;
      if (cell->colspan != 1 || cell->rowspan != 1) return false;
      place->cell = cell;
      place->col = col;
      place->row = row;
      return true;
    }
  }
  return false;
}

// A containing block of that width, as the table hands its cells.
litehtml::containing_block_context WidthContext(int width) {
  litehtml::containing_block_context context;
  context.width = width;
  context.width.type = litehtml::containing_block_context::cbc_value_type_absolute;
  context.render_width = width;
  context.render_width.type = litehtml::containing_block_context::cbc_value_type_absolute;
  return context;
}

bool NothingOrZero(const litehtml::css_length& length) { return length.is_predefined() || length.val() == 0; }

// The boxes from the table up to the document's root are blocks in the
// normal flow (relatively positioned ones included, as the root is): none
// sizes itself to the table's content, so that the table is laid out in
// the width it had. With heights, their heights are
// also their content's: a table that grows moves what follows it in each
// of them and makes each as much taller.
bool PlainAncestors(const litehtml::render_item& table, bool heights) {
  for (auto at = table.parent(); at; at = at->parent()) {
    const litehtml::css_properties& css = at->src_el()->css();
    if (css.get_display() != litehtml::display_block || css.get_float() != litehtml::float_none ||
        (css.get_position() != litehtml::element_position_static &&
         css.get_position() != litehtml::element_position_relative) ||
        (at->parent() && (!dynamic_cast<litehtml::render_item_block*>(at.get()) ||
                          dynamic_cast<litehtml::render_item_inline_context*>(at.get())))) {
      return false;
    }
    if (heights && (!css.get_height().is_predefined() || !NothingOrZero(css.get_min_height()) ||
                    !css.get_max_height().is_predefined())) {
      return false;
    }
  }
  return true;
}

// True when no cell of the grid spans rows or columns.
bool NoSpans(litehtml::table_grid& grid) {
  for (int row = 0; row < grid.rows_count(); ++row) {
    for (int col = 0; col < grid.cols_count(); ++col) {
      litehtml::table_cell* cell = grid.cell(col, row);
      if (cell && (cell->colspan != 1 || cell->rowspan != 1)) return false;
    }
  }
  return true;
}

// A column's largest width as the table's first pass takes it: its widest
// cell's, with the fraction of a pixel that cell's texts have beyond it; the
// changed cell counts with its new measure.
struct ColumnLargest {
  int width = 0;
  float fraction = 0;
};
ColumnLargest LargestInColumn(litehtml::table_grid& grid, const CellPlace& place, int largest, float fraction) {
  ColumnLargest widest;
  for (int row = 0; row < grid.rows_count(); ++row) {
    const litehtml::table_cell* cell = grid.cell(place.col, row);
    if (!cell || !cell->el || cell->colspan > 1) continue;
    const int width = cell == place.cell ? largest : cell->max_width;
    const float part = cell == place.cell ? fraction : cell->max_fraction;
    if (static_cast<float>(width) + part > static_cast<float>(widest.width) + widest.fraction) widest = {width, part};
  }
  return widest;
}

// Measures a changed cell as the table's first pass does (the smallest
// width its content takes and the width it takes in the table's width)
// and tells whether its column keeps its smallest and largest widths, so
// that the table's columns keep theirs. The width the table measured in
// is its columns' widths together: the table sizes its columns to fill it
// (or, when it has room, lays itself out again in what its columns take);
// that the columns come out of it as they are is checked.
bool ColumnsStay(const std::shared_ptr<litehtml::render_item>& render, const CellPlace& place, int* smallest,
                 int* largest, float* fraction) {
  litehtml::table_grid& grid = *place.grid;
  const bool autoWidth = place.table->src_el()->css().get_width().is_predefined();
  if (grid.cols_count() == 1 && !autoWidth) return false;  // measured in the table's width
  const litehtml::css_length& columnWidth = grid.column(place.col).css_width;
  if (!columnWidth.is_predefined() && columnWidth.units() != litehtml::css_units_percentage) return false;
  if (!NoSpans(grid)) return false;
  std::vector<int> widths(static_cast<size_t>(grid.cols_count()));
  int measuredIn = 0;
  for (int col = 0; col < grid.cols_count(); ++col) {
    widths[static_cast<size_t>(col)] = grid.column(col).width;
    measuredIn += grid.column(col).width;
  }
  int tableMin = 0, tableMax = 0;
  grid.calc_table_width(measuredIn, autoWidth, tableMin, tableMax);
  bool same = true;
  for (int col = 0; col < grid.cols_count(); ++col) {
    same = same && grid.column(col).width == widths[static_cast<size_t>(col)];
    grid.column(col).width = widths[static_cast<size_t>(col)];
  }
  if (!same) return false;
  litehtml::render_item_table::measure_cell(render, measuredIn, nullptr, *smallest, *largest, *fraction);
  int columnMin = 0;
  for (int row = 0; row < grid.rows_count(); ++row) {
    const litehtml::table_cell* cell = grid.cell(place.col, row);
    if (!cell) continue;
    columnMin = std::max(columnMin, cell == place.cell ? *smallest : cell->min_width);
  }
  const ColumnLargest columnMax = LargestInColumn(grid, place, *largest, *fraction);
  return columnMin == grid.column(place.col).min_width && columnMax.width == grid.column(place.col).max_width &&
         columnMax.fraction == grid.column(place.col).max_fraction;
}

// Lays a cell out as the table's last pass does: in its column's width.
void LayOutInColumn(litehtml::table_grid& grid, int col, litehtml::table_cell& cell) {
  const int width = grid.column(col).right - grid.column(col).left;
  cell.el->render(grid.column(col).left, 0, WidthContext(width), nullptr, true);
  cell.el->pos().width = width - cell.el->content_offset_left() - cell.el->content_offset_right();
}

// Places a laid-out cell in its row's height.
void PlaceInRow(litehtml::table_grid& grid, int row, litehtml::table_cell& cell) {
  const litehtml::table_row& line = grid.row(row);
  cell.el->pos().y = line.top + cell.el->content_offset_top();
  cell.el->pos().height = line.bottom - line.top - cell.el->content_offset_top() - cell.el->content_offset_bottom();
  cell.el->apply_vertical_align();
}

// What follows a box that grew by delta moves by it in each box around it,
// and those boxes grow by it.
void MoveAfter(litehtml::render_item& box, int delta) {
  std::shared_ptr<litehtml::render_item> at = box.shared_from_this();
  for (auto parent = at->parent(); parent; at = parent, parent = parent->parent()) {
    bool after = false;
    for (const auto& child : parent->children()) {
      if (after) {
        child->pos().y += delta;
      } else if (child == at) {
        after = true;
      }
    }
    parent->pos().height += delta;
  }
}

// The table's rows below row, the table and what follows it in each box
// around it move by delta, and those boxes grow by it.
void MoveBelow(litehtml::render_item_table& table, litehtml::table_grid& grid, int row, int delta) {
  litehtml::table_row& changed = grid.row(row);
  changed.height += delta;
  changed.min_height = changed.height;
  changed.bottom += delta;
  for (int below = row + 1; below < grid.rows_count(); ++below) {
    grid.row(below).top += delta;
    grid.row(below).bottom += delta;
    for (int col = 0; col < grid.cols_count(); ++col) {
      litehtml::table_cell* cell = grid.cell(col, below);
      if (cell && cell->el) cell->el->pos().y += delta;
    }
  }
  table.pos().height += delta;
  MoveAfter(table, delta);
}

// True when the box's margins, padding or borders are given in percent of
// its container's width: they then differ with the width it is laid out in.
bool PercentOutline(const litehtml::css_properties& css) {
  const litehtml::css_margins& margins = css.get_margins();
  const litehtml::css_margins& padding = css.get_padding();
  const litehtml::css_borders& borders = css.get_borders();
  return PercentOrNothing(margins.left) || PercentOrNothing(margins.right) || PercentOrNothing(margins.top) ||
         PercentOrNothing(margins.bottom) || PercentOrNothing(padding.left) || PercentOrNothing(padding.right) ||
         PercentOrNothing(padding.top) || PercentOrNothing(padding.bottom) || PercentOrNothing(borders.left.width) ||
         PercentOrNothing(borders.right.width) || PercentOrNothing(borders.top.width) ||
         PercentOrNothing(borders.bottom.width);
}

// True when the box's height, smallest or largest height is in percent: it
// then depends on the height of what holds it, which a cell laid out alone
// is not given.
bool PercentHeight(const litehtml::css_properties& css) {
  return PercentOrNothing(css.get_height()) || PercentOrNothing(css.get_min_height()) ||
         PercentOrNothing(css.get_max_height());
}

// True when a box of the subtree has a height in percent.
bool PercentHeights(const litehtml::element& top) {
  std::vector<const litehtml::element*> stack{&top};
  while (!stack.empty()) {
    const litehtml::element* element = stack.back();
    stack.pop_back();
    if (PercentHeight(element->css())) return true;
    for (const auto& child : element->children()) stack.push_back(child.get());
  }
  return false;
}

// The lines of a cell's words as it lays them out in a width with room for
// each whole: the widest so far and the one being filled.
struct WordLines {
  bool collapse = true;  // runs of spaces make one
  bool wasSpace = false;
  int line = 0;
  int widest = 0;
  // As litehtml's line boxes add them: the fractions of a pixel of the
  // line's texts so far, and the pixels its spaces took up for them.
  float fraction = 0;
  int carried = 0;
  void NewLine() {
    widest = std::max(widest, line);
    line = 0;
    fraction = 0;
    carried = 0;
  }
};

// Adds an inline content's words, spaces, line breaks and inline elements
// (each with the outline of its two ends) to the lines; false for anything
// else (replaced elements, inline blocks, floats, outlines in percent or
// below zero).
bool AddWords(const litehtml::element& parent, WordLines* lines, int depth) {
  if (depth > 16) return false;
  for (const auto& child : parent.children()) {
    const litehtml::css_properties& css = child->css();
    if (dynamic_cast<const litehtml::el_break*>(child.get())) {
      // A <br> ends its line (an empty box: a line of one break goes on
      // with what follows it, which only an empty box leaves unmeasured).
      std::shared_ptr<litehtml::render_item> box = OnlyRender(*child);
      if (!box || box->width() != 0 || !child->children().empty() ||
          css.get_display() != litehtml::display_inline_block || css.get_clear() != litehtml::clear_none ||
          css.get_float() != litehtml::float_none || css.get_position() != litehtml::element_position_static ||
          PercentOutline(css) || PercentHeight(css)) {
        return false;
      }
      lines->NewLine();
      lines->wasSpace = lines->collapse;  // spaces after a break are skipped
      continue;
    }
    if (const auto* text = dynamic_cast<const litehtml::el_text*>(child.get())) {
      if (text->is_break() || !child->children().empty() || css.get_display() != litehtml::display_inline_text) {
        return false;
      }
      if (text->is_white_space() && lines->collapse && lines->wasSpace) continue;
      lines->fraction += text->width_fraction();
      int carry = 0;
      if (text->is_white_space()) {
        lines->wasSpace = true;
        carry = static_cast<int>(std::lround(lines->fraction)) - lines->carried;
        lines->carried += carry;
      } else {
        lines->wasSpace = false;
      }
      lines->line += TextParts::Size(*text).width + carry;
      continue;
    }
    std::shared_ptr<litehtml::render_item> box = OnlyRender(*child);
    if (!box || !dynamic_cast<const litehtml::html_tag*>(child.get()) || child->is_replaced() ||
        css.get_display() != litehtml::display_inline || css.get_float() != litehtml::float_none ||
        css.get_position() != litehtml::element_position_static || PercentOutline(css) ||
        box->content_offset_left() < 0 || box->content_offset_right() < 0) {
      return false;  // (a negative end could make a line wider before it than after)
    }
    lines->line += box->content_offset_left();
    if (!AddWords(*child, lines, depth + 1)) return false;
    lines->line += box->content_offset_right();
  }
  return true;
}

// True when a cell measured `largest` wide holds only inline content of
// words, spaces, line breaks and inline elements, and that measure laid
// each of its lines out whole: laid out in any width at least that wide it
// makes the same lines, so the table measures it the same in every width
// its columns may take. (Were the content of a line broken over two, the
// widest line would be narrower than the widest line of content together.)
bool LinesOfWords(const litehtml::render_item& cell, int largest) {
  const litehtml::css_properties& css = cell.src_el()->css();
  if (PercentOutline(css) || PercentHeight(css) || !css.get_width().is_predefined() ||
      !NothingOrZero(css.get_min_width()) ||
      !css.get_max_width().is_predefined() || !NothingOrZero(css.get_text_indent()) ||
      (css.get_list_style_type() != litehtml::list_style_type_none &&
       css.get_list_style_position() == litehtml::list_style_position_inside)) {
    return false;
  }
  const litehtml::white_space space = css.get_white_space();
  WordLines lines;
  lines.collapse = space == litehtml::white_space_normal || space == litehtml::white_space_nowrap ||
                   space == litehtml::white_space_pre_line;
  if (!AddWords(*cell.src_el(), &lines, 0)) return false;
  return std::max(lines.widest, lines.line) + cell.content_offset_width() == largest;
}

// Lays a table out again after a change of one cell (`render`, at place)
// that may change its columns' widths, as litehtml's layout of the whole
// document would: the cell is measured as the table measures its cells,
// the columns' widths come from their cells' smallest and largest widths by
// the table's own reckoning, the cells of columns whose width changed are
// laid out at their new width and the other cells move beside them, rows
// take their tallest cell's height and move what lies below. Only for a
// table of automatic width in a block of the normal flow, with
// no spanning cells and no column sized in percent, that has room for all
// its columns at their largest (litehtml then lays it out again in what
// they take): every other cell must be one that measures the same in any
// width its column may take (fixed width, or lines of words), so that
// the measures the grid keeps hold. *moved tells whether rows moved.
// False when that cannot be told; what was changed is then laid out again
// by the whole layout that follows.
bool LayOutColumnsAgain(const std::shared_ptr<litehtml::render_item>& render, const CellPlace& place, bool* moved) {
  litehtml::render_item_table& table = *place.table;
  litehtml::table_grid& grid = *place.grid;
  const litehtml::css_properties& tableCss = table.src_el()->css();
  std::shared_ptr<litehtml::render_item> parent = table.parent();
  if (!parent || tableCss.get_display() != litehtml::display_table ||
      tableCss.get_float() != litehtml::float_none ||
      tableCss.get_position() != litehtml::element_position_static || !tableCss.get_width().is_predefined() ||
      !NothingOrZero(tableCss.get_min_width()) || !tableCss.get_max_width().is_predefined() ||
      !tableCss.get_height().is_predefined() || !NothingOrZero(tableCss.get_min_height()) ||
      PercentOutline(tableCss) ||
      tableCss.get_margins().left.is_predefined() || tableCss.get_margins().right.is_predefined() ||
      !PlainAncestors(table, false)) {
    return false;
  }
  // The block around the table lays it out in its own width.
  const litehtml::css_properties& parentCss = parent->src_el()->css();
  if (!NothingOrZero(parentCss.get_min_width()) || !parentCss.get_max_width().is_predefined()) return false;
  if (!NoSpans(grid)) return false;
  const int cols = grid.cols_count();
  for (int row = 0; row < grid.rows_count(); ++row) {
    const litehtml::css_length& height = grid.row(row).css_height;
    if (!height.is_predefined() && height.units() == litehtml::css_units_percentage) return false;
  }
  std::vector<int> oldWidth(static_cast<size_t>(cols)), oldLeft(static_cast<size_t>(cols));
  int oldSum = 0;
  for (int col = 0; col < cols; ++col) {
    const litehtml::table_column& column = grid.column(col);
    if (!column.css_width.is_predefined() && column.css_width.units() == litehtml::css_units_percentage) {
      return false;
    }
    oldWidth[static_cast<size_t>(col)] = column.width;
    oldLeft[static_cast<size_t>(col)] = column.left;
    oldSum += column.width;
  }
  // The width the table's first pass measures its cells in: its block's
  // less its own margins, borders and padding and the spacing of its cells.
  const int spacing = table.pos().width - oldSum;
  const int room = parent->pos().width - table.content_offset_width() - spacing;
  // The changed cell's measure.
  const litehtml::css_length& fixed = grid.column(place.col).css_width;
  int smallest = 0, largest = 0;
  float fraction = 0;
  litehtml::render_item_table::measure_cell(render, room, nullptr, smallest, largest, fraction);
  if (fixed.is_predefined() && !LinesOfWords(*render, largest)) return false;
  // The other cells of columns of automatic width keep their measures.
  // Any cell may be laid out again alone (its column wider or narrower, its
  // row taller or shorter): none may have heights in percent.
  if (!fixed.is_predefined() && PercentHeights(*render->src_el())) return false;
  for (int row = 0; row < grid.rows_count(); ++row) {
    for (int col = 0; col < cols; ++col) {
      const litehtml::table_cell* cell = grid.cell(col, row);
      if (!cell || !cell->el || cell == place.cell) continue;
      if (!grid.column(col).css_width.is_predefined()) {
        if (PercentHeights(*cell->el->src_el())) return false;
      } else if (!LinesOfWords(*cell->el, cell->max_width)) {
        return false;
      }
    }
  }
  place.cell->min_width = smallest;
  place.cell->max_width = largest;
  place.cell->max_fraction = fraction;
  litehtml::table_column& changedColumn = grid.column(place.col);
  changedColumn.min_width = 0;
  for (int row = 0; row < grid.rows_count(); ++row) {
    const litehtml::table_cell* cell = grid.cell(place.col, row);
    if (!cell) continue;
    changedColumn.min_width = std::max(changedColumn.min_width, cell->min_width);
  }
  const ColumnLargest widest = LargestInColumn(grid, place, largest, fraction);
  changedColumn.max_width = widest.width;
  changedColumn.max_fraction = widest.fraction;
  // The columns by the table's reckoning, in its first pass: each at its
  // largest, leaving room, so that it lays itself out again in their sum,
  // where the columns must come out the same.
  int tableMin = 0, tableMax = 0;
  const int sum = grid.calc_table_width(room, true, tableMin, tableMax);
  if (sum >= room) return false;
  std::vector<int> widths(static_cast<size_t>(cols));
  for (int col = 0; col < cols; ++col) {
    const litehtml::table_column& column = grid.column(col);
    // (Its texts' fractions of a pixel may put a column's end a pixel
    // from its largest width.)
    if (column.css_width.is_predefined() && std::abs(column.width - column.max_width) > 1) return false;
    widths[static_cast<size_t>(col)] = column.width;
  }
  // It is laid out again in what it returned: its width, or its columns'
  // largest widths together when those are less.
  if (grid.calc_table_width(std::min(sum, tableMax), true, tableMin, tableMax) != sum) return false;
  for (int col = 0; col < cols; ++col) {
    if (grid.column(col).width != widths[static_cast<size_t>(col)]) return false;
  }
  litehtml::margins borders;
  borders.left = table.border_left();
  borders.right = table.border_right();
  borders.top = table.border_top();
  borders.bottom = table.border_bottom();
  grid.calc_horizontal_positions(borders, tableCss.get_border_collapse(), TableParts::SpacingX(table));
  // Row by row: the cells of columns whose width changed (and the changed
  // cell) laid out again; a row whose height may change has all its cells
  // laid out again, to take its tallest one's height and place them in it.
  std::vector<char> again(static_cast<size_t>(cols));
  // Lays out the row's cells not laid out again yet; the tallest of all.
  auto layOutTheRest = [&](int row) {
    int tallest = 0;
    for (int col = 0; col < cols; ++col) {
      litehtml::table_cell* cell = grid.cell(col, row);
      if (!cell || !cell->el) continue;
      if (!again[static_cast<size_t>(col)]) LayOutInColumn(grid, col, *cell);
      again[static_cast<size_t>(col)] = true;
      tallest = std::max(tallest, cell->el->height());
    }
    return tallest;
  };
  int delta = 0;  // how far the rows so far moved down
  for (int row = 0; row < grid.rows_count(); ++row) {
    litehtml::table_row& line = grid.row(row);
    const int oldHeight = line.height;
    int tallest = -1;
    for (int col = 0; col < cols; ++col) {
      litehtml::table_cell* cell = grid.cell(col, row);
      again[static_cast<size_t>(col)] = false;
      if (!cell || !cell->el) continue;
      if (cell != place.cell && grid.column(col).width == oldWidth[static_cast<size_t>(col)]) continue;
      LayOutInColumn(grid, col, *cell);
      again[static_cast<size_t>(col)] = true;
      tallest = std::max(tallest, cell->el->height());
    }
    int height = oldHeight;
    if (tallest > oldHeight) {
      height = tallest;  // taller: the row takes its height
    } else if (tallest >= 0 && tallest < oldHeight) {
      // Shorter: another cell may be the tallest now; the others kept
      // their heights stretched to the row's, so all are measured.
      height = layOutTheRest(row);
      if (!line.css_height.is_predefined()) height = std::max(height, static_cast<int>(line.css_height.val()));
    }
    // The cells of a row of another height are placed in it anew.
    if (height != oldHeight) layOutTheRest(row);
    line.top += delta;
    line.height = height;
    line.min_height = height;
    line.bottom = line.top + height;
    for (int col = 0; col < cols; ++col) {
      litehtml::table_cell* cell = grid.cell(col, row);
      if (!cell || !cell->el) continue;
      if (again[static_cast<size_t>(col)]) {
        PlaceInRow(grid, row, *cell);
      } else {
        cell->el->pos().x += grid.column(col).left - oldLeft[static_cast<size_t>(col)];
        cell->el->pos().y += delta;
      }
    }
    delta += height - oldHeight;
  }
  table.pos().width = sum + spacing;
  if (delta != 0) {
    if (!PlainAncestors(table, true)) return false;
    table.pos().height += delta;
    MoveAfter(table, delta);
    *moved = true;
  }
  return true;
}

// A table cell made again with the same attributes, laid out alone, in its
// column's width, as the table's last pass lays it out, when the table's
// columns stay as they are: its text measures word by word as the old one
// did, or its new smallest and largest widths leave its column's as they
// are. When the cell changes its row's height, the rows below it and what
// follows the table move and the boxes around it grow or shrink, where all
// of those are blocks in the normal flow and the page has no floats or
// positioned boxes (mayMove). A cell whose new measure changes its table's
// columns has them worked out again where that can be told
// (LayOutColumnsAgain; mayChangeColumns when it is the only change):
// *columns tells. *moved tells whether anything moved. False when that
// cannot be told (the document is laid out whole).
bool LayOutCellInPlace(const litehtml::element::ptr& old, const litehtml::element::ptr& made, bool mayMove,
                       bool mayChangeColumns, bool* moved, bool* columns) {
  *moved = false;
  *columns = false;
  const litehtml::css_properties& css = made->css();
  if (css.get_display() != litehtml::display_table_cell || old->css().get_display() != litehtml::display_table_cell) {
    return false;
  }
  const litehtml::string_map* oldAttributes = TagParts::Attributes(*old);
  const litehtml::string_map* newAttributes = TagParts::Attributes(*made);
  if (!oldAttributes || !newAttributes || *oldAttributes != *newAttributes) return false;
  if (strcmp(old->get_tagName(), made->get_tagName()) != 0) return false;
  // Heights in percent depend on the table's height, which is not kept.
  if (PercentOrNothing(css.get_height()) || PercentOrNothing(css.get_min_height()) ||
      PercentOrNothing(css.get_max_height())) {
    return false;
  }
  std::shared_ptr<litehtml::render_item> render = OnlyRender(*made);
  if (!render) return false;
  CellPlace place;
  if (!FindCell(render, &place)) return false;
  litehtml::table_grid& grid = *place.grid;
  // Cells on their row's baseline move their content by the others'.
  if (AnyCell(grid, [](const litehtml::css_properties& cell) {
        return cell.get_vertical_align() == litehtml::va_baseline;
      })) {
    return false;
  }
  if (SameTextMeasure(*old, *made)) {
    // Same widths and the same height: nothing around it changes.
    if (!place.table->src_el()->css().get_width().is_predefined()) return false;
    LayOutInColumn(grid, place.col, *place.cell);
    PlaceInRow(grid, place.row, *place.cell);
    return true;
  }
  if (!PlainAncestors(*place.table, false)) return false;
  // A row takes the heights its cells give.
  if (AnyCell(grid, [](const litehtml::css_properties& cell) { return !cell.get_height().is_predefined(); })) {
    return false;
  }
  // A table of fixed layout takes its columns from its first row's widths,
  // whatever its cells hold.
  const litehtml::css_properties& tableStyle = place.table->src_el()->css();
  const bool fixedLayout =
      tableStyle.get_table_layout() == litehtml::table_layout_fixed && !tableStyle.get_width().is_predefined();
  if (!fixedLayout) {
    int smallest = 0, largest = 0;
    float fraction = 0;
    if (!ColumnsStay(render, place, &smallest, &largest, &fraction)) {
      *columns = mayMove && mayChangeColumns && LayOutColumnsAgain(render, place, moved);
      return *columns;
    }
    place.cell->min_width = smallest;
    place.cell->max_width = largest;
    place.cell->max_fraction = fraction;
  }
  // The row's height: its tallest cell's, or what the row asks for.
  int height = 0;
  const litehtml::table_row& line = grid.row(place.row);
  if (!line.css_height.is_predefined()) {
    if (line.css_height.units() == litehtml::css_units_percentage) return false;
    height = static_cast<int>(line.css_height.val());
  }
  for (int col = 0; col < grid.cols_count(); ++col) {
    litehtml::table_cell* cell = grid.cell(col, place.row);
    if (!cell || !cell->el) continue;
    LayOutInColumn(grid, col, *cell);
    height = std::max(height, cell->el->height());
  }
  const int delta = height - line.height;
  if (delta != 0) {
    // The table's height would share out among its rows what they leave.
    const litehtml::css_properties& tableCss = place.table->src_el()->css();
    if (!mayMove || !tableCss.get_height().is_predefined() || !NothingOrZero(tableCss.get_min_height()) ||
        !PlainAncestors(*place.table, true)) {
      return false;
    }
    MoveBelow(*place.table, grid, place.row, delta);
    *moved = true;
  }
  for (int col = 0; col < grid.cols_count(); ++col) {
    litehtml::table_cell* cell = grid.cell(col, place.row);
    if (cell && cell->el) PlaceInRow(grid, place.row, *cell);
  }
  return true;
}

// True when an element of the subtree is floated or positioned out of the
// flow: moving what follows a box could then change how it lies around it.
bool LeavesFlow(const litehtml::element::ptr& top) {
  std::vector<litehtml::element*> stack{top.get()};
  while (!stack.empty()) {
    litehtml::element* element = stack.back();
    stack.pop_back();
    const litehtml::css_properties& css = element->css();
    if (css.get_float() != litehtml::float_none || css.get_position() == litehtml::element_position_absolute ||
        css.get_position() == litehtml::element_position_fixed) {
      return true;
    }
    for (const auto& child : element->children()) stack.push_back(child.get());
  }
  return false;
}

}  // namespace

namespace {

// Gives a form element the pseudo-classes of its state (:checked,
// :enabled, :disabled) for selectors to match; whether a field is checked
// or an option selected now comes with the tree's copy as an attribute of
// its own (the checked and selected attributes are their defaults).
void MarkFormState(litehtml::element& element) {
  static const litehtml::string_id checked = litehtml::_id("checked");
  static const litehtml::string_id enabled = litehtml::_id("enabled");
  static const litehtml::string_id disabled = litehtml::_id("disabled");
  const std::string tag = litehtml::_s(element.tag());
  const bool field = tag == "input" || tag == "button" || tag == "select" || tag == "textarea" || tag == "option" ||
                     tag == "optgroup" || tag == "fieldset";
  if (!field) return;
  const bool off = element.get_attr("disabled") != nullptr;
  element.set_pseudo_class(off ? disabled : enabled, true);
  bool on = false;
  if (tag == "option") {
    on = element.get_attr(kDomCheckedStateAttribute) != nullptr;
    // A single select without a selected option shows its first.
    litehtml::element::ptr select = element.parent();
    while (select && litehtml::_s(select->tag()) != "select") select = select->parent();
    if (!on && select && !select->get_attr("multiple")) {
      std::vector<litehtml::element*> options;
      std::vector<litehtml::element*> stack{select.get()};
      while (!stack.empty()) {
        litehtml::element* at = stack.back();
        stack.pop_back();
        if (litehtml::_s(at->tag()) == "option") options.push_back(at);
        for (auto child = at->children().rbegin(); child != at->children().rend(); ++child) {
          stack.push_back(child->get());
        }
      }
      bool chosen = false;
      for (litehtml::element* option : options) chosen = chosen || option->get_attr(kDomCheckedStateAttribute);
      on = !chosen && !options.empty() && options.front() == &element;
    }
  } else if (tag == "input" && element.get_attr(kDomCheckedStateAttribute)) {
    const char* type = element.get_attr("type", "");
    on = _stricmp(type, "checkbox") == 0 || _stricmp(type, "radio") == 0;
  }
  if (on) element.set_pseudo_class(checked, true);
}

}  // namespace

void PageLayout::IndexSubtree(const std::shared_ptr<litehtml::element>& top, bool add) {
  std::vector<litehtml::element::ptr> stack{top};
  while (!stack.empty()) {
    litehtml::element::ptr element = stack.back();
    stack.pop_back();
    const char* serial = element->get_attr(kDomSerialAttribute);
    if (serial) {
      const unsigned number = static_cast<unsigned>(strtoul(serial, nullptr, 10));
      if (add) {
        bySerial_[number] = element;
        MarkFormState(*element);
      } else {
        bySerial_.erase(number);
      }
    }
    for (const auto& child : element->children()) stack.push_back(child);
  }
}

void PageLayout::Build() {
  document_.reset();
  bySerial_.clear();
  changed_.clear();
  wholeStale_ = false;
  siblingRules_ = false;
  outOfFlow_ = true;
  if (!root_) return;
  // A doctype that selects the document's mode (none: quirks mode).
  std::string html = mode_ == DomMode::kQuirks          ? ""
                     : mode_ == DomMode::kLimitedQuirks ? "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\">"
                                                        : "<!DOCTYPE html>";
  DomWriteHtml(*root_, true, &html);
  // The form fields get boxes of their own size: system controls cover them.
  // Their padding and borders are the browsers' own, so that a field the
  // page gives a width or height takes the room it takes there: fields and
  // text areas measure their content, buttons and lists their border box.
  // A text area's text (its control shows it) never spills out of it.
  static const std::string master =
      std::string(litehtml::master_css) +
      "\ninput, select, textarea, button { display: inline-block; }\n"
      "input, textarea { padding: 1px 2px; border: 2px inset #767676; }\n"
      "select { box-sizing: border-box; border: 1px solid #767676; }\n"
      "input[type=checkbox], input[type=radio] { width: 13px; height: 13px; padding: 0; border: 0; "
      "margin: 3px 3px 3px 4px; }\n"
      "input[type=radio] { margin: 3px 3px 0 5px; }\n"
      "input[type=button], input[type=submit], input[type=reset], button { box-sizing: border-box; "
      "padding: 1px 6px; border: 2px outset #767676; }\n"
      "input[type=button], input[type=submit], input[type=reset] { width: 80px; height: 26px; }\n"
      "input[type=hidden] { display: none; }\n"
      "textarea { padding: 2px; border-width: 1px; width: 194px; height: 54px; overflow: hidden; }\n"
      "button { text-align: center; }\n" +
      FieldFontRule();
  // Quirks mode's own rules (the HTML standard's and the browsers'): fields
  // and text areas measure their border box (of the same size when the page
  // gives none), a table does not inherit the text's font, alignment and
  // wrapping, a form keeps room below it, images floated by their align
  // attribute keep 3 px from the text, and paragraphs, headings and lists
  // lose their margins at the top of the body and the ends of a cell.
  static const std::string quirksMaster =
      master +
      "input, textarea { box-sizing: border-box; }\n"
      "input[type=image] { box-sizing: content-box; }\n"
      "textarea { width: 200px; height: 60px; }\n"
      "table { font-weight: normal; font-style: normal; font-variant: normal; font-size: medium; "
      "line-height: normal; white-space: normal; text-align: left; }\n"
      "form { margin-bottom: 1em; }\n"
      "img[align=left] { margin-right: 3px; }\n"
      "img[align=right] { margin-left: 3px; }\n" +
      QuirkyMarginRules();
  container_->ForgetEffects(true);
  container_->NoteCss(html);
  document_ = litehtml::document::createFromString(html.c_str(), container_.get(),
                                                   (mode_ == DomMode::kQuirks ? quirksMaster : master).c_str());
  html = std::string();
  if (!document_ || !document_->root()) return;
  IndexSubtree(document_->root(), true);
  SizeAutomaticFields(*document_->root(), *document_);
  litehtml::document& document = *document_;
  // The list of table parts served the making of the render tree only.
  (document.*Reached(Tabular{})).clear();
  outOfFlow_ = LeavesFlow(document.root());
  // The master sheet's rules by an element's place among its siblings
  // (quirks mode's margins) follow a place that only a change to the
  // parent's children moves, and such a change makes the parent again.
  siblingRules_ = SiblingDependent(document.*Reached(AuthorCss{})) || SiblingDependent(document.*Reached(UserCss{}));
}

bool PageLayout::Update() {
  if (!document_ || !document_->root() || !root_) return false;
  // The elements to make again: each changed node's element (its parent's
  // when sibling rules may match differently), still in the page, and not
  // below another one made again.
  std::vector<DomNode*> targets;
  for (const auto& weak : changed_) {
    std::shared_ptr<DomNode> node = weak.lock();
    if (!node) continue;
    DomNode* target = node->kind == DomNode::kElement ? node.get() : node->parent;
    // A list is as wide as its widest option: an option's change makes its list again.
    while (target && target->parent && (target->tag == "option" || target->tag == "optgroup")) target = target->parent;
    if (target && siblingRules_ && target->parent) target = target->parent;
    if (!target) continue;
    if (!root_->IsAncestorOf(target)) continue;  // not in the page: its old parent was marked
    targets.push_back(target);
  }
  changed_.clear();
  std::vector<DomNode*> tops;
  for (DomNode* target : targets) {
    bool covered = false;
    for (DomNode* other : targets) {
      if (other != target && other->IsAncestorOf(target)) covered = true;
    }
    if (!covered && std::find(tops.begin(), tops.end(), target) == tops.end()) tops.push_back(target);
  }
  litehtml::document& document = *document_;
  std::vector<std::pair<litehtml::element::ptr, litehtml::element::ptr>> swapped;  // old, new
  replaced_.clear();
  for (DomNode* target : tops) {
    for (const DomNode* at = target; at; at = at->parent) {
      if (DocumentWideTag(at->tag) && at != root_.get()) return false;
    }
    if (target == root_.get()) return false;
    auto found = bySerial_.find(target->serial);
    if (found == bySerial_.end()) return false;
    litehtml::element::ptr old = found->second.lock();
    litehtml::element::ptr parent = old ? old->parent() : nullptr;
    if (!parent) return false;
    litehtml::elements_list made;
    if (!MakeElements(*target, document_, container_.get(), &made) || made.size() != 1) return false;
    litehtml::element::ptr element = made.front();
    litehtml::elements_list& siblings = ElementParts::Children(*parent);
    auto place = std::find(siblings.begin(), siblings.end(), old);
    if (place == siblings.end()) return false;
    Replaced note;
    litehtml::position::vector parts;
    if (!ElementBoxes(*old, &parts, &note.box)) note.box = {0, 0, 0, 0};
    note.covered = SubtreeArea(old);
    note.display = old->css().get_display();
    note.floating = old->css().get_float();
    note.position = old->css().get_position();
    *place = element;
    element->parent(parent);
    old->parent(nullptr);
    // Styled as the document styles what it reads.
    element->apply_stylesheet(document.*Reached(MasterCss{}));
    element->parse_attributes();
    element->apply_stylesheet(document.*Reached(AuthorCss{}));
    element->apply_stylesheet(document.*Reached(UserCss{}));
    element->compute_styles();
    SizeAutomaticFields(*element, document);
    if (LeavesFlow(element)) outOfFlow_ = true;
    swapped.emplace_back(old, element);
    note.element = element;
    replaced_.push_back(note);
  }
  // A node moved from one changed subtree to another is found in the new.
  for (const auto& pair : swapped) IndexSubtree(pair.first, false);
  for (const auto& pair : swapped) IndexSubtree(pair.second, true);
  // Each new subtree's render items take the place of the old ones where
  // nothing around them depends on their kind; else the whole render tree
  // is made again.
  bool placed = true;
  for (size_t i = 0; i < swapped.size(); ++i) {
    replaced_[i].old = swapped[i].first;
    if (!ReplaceRenders(document, swapped[i].first, swapped[i].second)) {
      placed = false;
      break;
    }
    replaced_[i].rendersPlaced = true;
  }
  if (placed) return true;
  for (Replaced& note : replaced_) note.rendersPlaced = false;
  // The render tree is made again whole: tables keep grids of their cells'
  // render items, so a part cannot be swapped in below one.
  std::vector<litehtml::element*> stack{document.root().get()};
  while (!stack.empty()) {
    litehtml::element* element = stack.back();
    stack.pop_back();
    ElementParts::Renders(*element).clear();
    for (const auto& child : element->children()) stack.push_back(child.get());
  }
  (document.*Reached(Tabular{})).clear();
  std::shared_ptr<litehtml::render_item>& rootRender = document.*Reached(RootRender{});
  rootRender = document.root()->create_render_item(nullptr);
  if (!rootRender) return false;
  (document.*Reached(FixTables{}))();
  rootRender = rootRender->init();
  (document.*Reached(Tabular{})).clear();
  return true;
}

namespace {

double Milliseconds(LONGLONG ticks) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

LONGLONG Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

void PageLayout::Layout(int width, int height) {
  width = std::max(width, 1);
  if (!stale_ && width == width_ && height == height_) return;
  const LONGLONG start = Now();
  ++layoutsDone_;
  const bool sameView = width == width_ && height == height_;
  container_->SetView(width, height);
  figures_.partial = false;
  const SIZE oldContent = content_;
  // A view of another size may answer the page's media queries otherwise:
  // the page is then styled and laid out again from the start (what is
  // displayed may change with them).
  if (document_ && !sameView && MediaChanged()) wholeStale_ = true;
  if (stale_ || wholeStale_ || !document_) {
    if (!wholeStale_ && document_ && Update()) {
      figures_.partial = true;
    } else {
      Build();
    }
  }
  const LONGLONG built = Now();
  stale_ = false;
  width_ = width;
  height_ = height;
  content_ = {0, 0};
  figures_.inPlace = false;
  figures_.moved = false;
  figures_.columns = false;
  if (document_) {
    figures_.inPlace = figures_.partial && sameView && LayOutInPlace();
    if (!figures_.inPlace) document_->render(width);
    content_ = {document_->width(), document_->height()};
  }
  if (figures_.partial && sameView) {
    NoteChangedArea(oldContent);
  } else {
    areaKnown_ = false;
  }
  replaced_.clear();
  // Boxes moved: what was worked out of their places is worked out again.
  container_->ForgetEffects(false);
  const LONGLONG end = Now();
  LONGLONG measureTicks = 0;
  container_->TakeCounters(&figures_.measured, &figures_.fonts, &measureTicks);
  figures_.total = Milliseconds(end - start);
  figures_.build = Milliseconds(built - start);
  figures_.render = Milliseconds(end - built);
  figures_.measure = Milliseconds(measureTicks);
}

bool PageLayout::MediaChanged() {
  litehtml::media_features features;
  container_->get_media_features(features);
  bool changed = false;
  for (const auto& list : (*document_).*Reached(MediaLists{})) {
    if (list && list->apply_media_features(features)) changed = true;
  }
  return changed;
}

bool PageLayout::LayOutInPlace() {
  if (replaced_.empty()) return false;
  for (const Replaced& note : replaced_) {
    bool moved = false, columns = false;
    // Columns laid out again rest on the measures the grid keeps of the
    // other cells: only for a change of one cell.
    if (!note.rendersPlaced || !note.old ||
        !LayOutCellInPlace(note.old, note.element, !outOfFlow_, replaced_.size() == 1, &moved, &columns)) {
      return false;
    }
    figures_.moved = figures_.moved || moved;
    figures_.columns = figures_.columns || columns;
  }
  if (figures_.moved || figures_.columns) {
    // The document's size as its layout sets it.
    litehtml::document& document = *document_;
    litehtml::size& size = document.*Reached(DocumentSize{});
    litehtml::size& content = document.*Reached(ContentExtent{});
    size = litehtml::size();
    content = litehtml::size();
    std::shared_ptr<litehtml::render_item>& root = document.*Reached(RootRender{});
    if (root) root->calc_document_size(size, content);
  }
  return true;
}

void PageLayout::NoteChangedArea(SIZE oldContent) {
  if (!areaKnown_) return;
  // Columns that moved moved cells all down the table.
  if (figures_.columns) {
    areaKnown_ = false;
    return;
  }
  // A change whose element kept its place and size (margins included) and
  // the page its size moved nothing around it: what changed is what its
  // subtree covered before and covers now.
  if (oldContent.cx != content_.cx || oldContent.cy != content_.cy) {
    areaKnown_ = false;
    return;
  }
  litehtml::position::vector parts;
  for (const Replaced& note : replaced_) {
    RECT box = {0, 0, 0, 0};
    if (!ElementBoxes(*note.element, &parts, &box)) box = {0, 0, 0, 0};
    const litehtml::css_properties& css = note.element->css();
    if (!EqualRect(&box, &note.box) || note.display != css.get_display() || note.floating != css.get_float() ||
        note.position != css.get_position()) {
      areaKnown_ = false;
      return;
    }
    RECT now = SubtreeArea(note.element);
    UnionRect(&changedArea_, &changedArea_, &note.covered);
    UnionRect(&changedArea_, &changedArea_, &now);
  }
}

bool PageLayout::TakeChangedArea(RECT* area) {
  const bool known = areaKnown_;
  *area = changedArea_;
  areaKnown_ = true;
  changedArea_ = {0, 0, 0, 0};
  return known;
}

namespace {

// The content of the boxes script scrolled (their overflow not visible), moved by their offsets while
// this lives: their render items' children move for a drawing or a hit test and back. litehtml clips
// such a box at its padding box.
class ScrolledContent {
 public:
  ScrolledContent(const DomNode* root,
                  const std::unordered_map<unsigned, std::weak_ptr<litehtml::element>>& bySerial) {
    std::vector<const DomNode*> pending;
    if (root) pending.push_back(root);
    while (!pending.empty()) {
      const DomNode* node = pending.back();
      pending.pop_back();
      for (const auto& child : node->children) pending.push_back(child.get());
      if (!node->scrollLeft && !node->scrollTop) continue;
      auto found = bySerial.find(node->serial);
      litehtml::element::ptr element = found == bySerial.end() ? nullptr : found->second.lock();
      if (!element || element->css().get_overflow() == litehtml::overflow_visible) continue;
      for (const auto& weak : ElementParts::Renders(*element)) {
        if (auto render = weak.lock()) moved_.emplace_back(render, POINT{node->scrollLeft, node->scrollTop});
      }
    }
    Shift(1);
  }
  ~ScrolledContent() { Shift(-1); }
  ScrolledContent(const ScrolledContent&) = delete;
  ScrolledContent& operator=(const ScrolledContent&) = delete;

 private:
  void Shift(int sign) {
    for (const auto& entry : moved_) {
      for (const auto& child : entry.first->children()) {
        child->pos().x -= sign * entry.second.x;
        child->pos().y -= sign * entry.second.y;
      }
    }
  }
  std::vector<std::pair<std::shared_ptr<litehtml::render_item>, POINT>> moved_;
};

}  // namespace

POINT PageLayout::ScrolledBy(const DomNode* node) const {
  POINT by = {0, 0};
  for (const DomNode* at = node ? node->parent : nullptr; at; at = at->parent) {
    if (!at->scrollLeft && !at->scrollTop) continue;
    auto found = bySerial_.find(at->serial);
    litehtml::element::ptr element = found == bySerial_.end() ? nullptr : found->second.lock();
    if (!element || element->css().get_overflow() == litehtml::overflow_visible) continue;
    by.x += at->scrollLeft;
    by.y += at->scrollTop;
  }
  return by;
}

bool PageLayout::ClipOf(const DomNode* node, RECT* clip) {
  bool clipped = false;
  for (const DomNode* at = node ? node->parent : nullptr; at; at = at->parent) {
    auto found = bySerial_.find(at->serial);
    litehtml::element::ptr element = found == bySerial_.end() ? nullptr : found->second.lock();
    if (!element || element->css().get_overflow() == litehtml::overflow_visible) continue;
    if (at->tag == "body" || at->tag == "html") continue;  // the page's own overflow is the view's
    RECT box = {};
    ScriptMetrics metrics;
    if (!BoxOf(at->serial, &box) || !ScriptMetricsOf(at->serial, &metrics)) continue;
    box.left += metrics.borders.left;
    box.top += metrics.borders.top;
    box.right -= metrics.borders.right;
    box.bottom -= metrics.borders.bottom;
    const POINT moved = ScrolledBy(at);
    OffsetRect(&box, -moved.x, -moved.y);
    if (!clipped) {
      *clip = box;
      clipped = true;
    } else if (!IntersectRect(clip, clip, &box)) {
      *clip = {0, 0, 0, 0};
    }
  }
  return clipped;
}

void PageLayout::Paint(HDC dc, const RECT& area, POINT scroll, unsigned withoutTextOf) {
  if (!document_) return;
  litehtml::position clip(area.left, area.top, area.right - area.left, area.bottom - area.top);
  litehtml::element::ptr hidden;
  if (withoutTextOf) {
    auto found = bySerial_.find(withoutTextOf);
    if (found != bySerial_.end()) hidden = found->second.lock();
  }
  const ScrolledContent scrolled(root_.get(), bySerial_);
  container_->BeginPaint(dc, POINT{-scroll.x, -scroll.y}, hidden.get());
  document_->draw(reinterpret_cast<litehtml::uint_ptr>(dc), -scroll.x, -scroll.y, &clip);
  container_->EndPaint();
}

unsigned PageLayout::SerialAt(int x, int y, std::string* cursor) {
  if (cursor) cursor->clear();
  if (!document_) return 0;
  litehtml::position::vector redraw;
  {
    // What a scrolled box shows is where it is scrolled to.
    const ScrolledContent scrolled(root_.get(), bySerial_);
    document_->on_mouse_over(x, y, x, y, redraw);
  }
  if (cursor) *cursor = container_->Cursor();
  litehtml::element::const_ptr over = document_->get_over_element();
  for (auto element = std::const_pointer_cast<litehtml::element>(over); element; element = element->parent()) {
    const char* serial = element->get_attr(kDomSerialAttribute);
    if (serial) return static_cast<unsigned>(strtoul(serial, nullptr, 10));
  }
  return 0;
}

bool PageLayout::BoxOf(unsigned serial, RECT* box) { return BoxOf(serial, box, nullptr); }

bool PageLayout::GatherParts(unsigned serial, std::vector<RECT>* out, size_t* lineParts,
                             std::shared_ptr<litehtml::element>* of) {
  out->clear();
  *lineParts = 0;
  litehtml::position::vector boxes;
  litehtml::position::vector* parts = &boxes;
  auto found = bySerial_.find(serial);
  if (found == bySerial_.end()) return false;
  litehtml::element::ptr element = found->second.lock();
  if (!element || element->css().get_display() == litehtml::display_none) return false;
  *of = element;
  // Border boxes in document coordinates: one for a block, one per line
  // part for an inline element (the parts of every render item it has).
  const bool isInline = element->css().get_display() == litehtml::display_inline;
  const auto& renders = ElementParts::Renders(*element);
  for (const auto& weak : renders) {
    std::shared_ptr<litehtml::render_item> render = weak.lock();
    if (!render) continue;
    const size_t before = parts->size();
    AddRenderingBoxes(*render, parts);
    // A part of an inline element split by a block that holds nothing on a
    // line (blanks, floats) still begins where its anonymous block does.
    std::shared_ptr<litehtml::render_item> holder = render->parent();
    if (parts->size() == before && renders.size() > 1 && holder && isInline) {
      litehtml::position::vector anonymous;
      AddRenderingBoxes(*holder, &anonymous);
      if (!anonymous.empty()) parts->emplace_back(anonymous.front().x, anonymous.front().y, 0, 0);
    }
  }
  // The blocks an inline element holds split it: their boxes (with their
  // margins: each takes a line of the inline's as wide as its block) are
  // parts of its own, as the browsers give them.
  *lineParts = parts->size();
  if (isInline) BlocksInInline(*element, parts);
  if (parts->empty() && isInline) {
    // An inline element holding only floats on a line of nothing else has
    // no part on a line: the browsers place it, with no size, where the
    // line goes on after the floats of its row.
    POINT at;
    if (!AfterFloatsOf(*element, &at)) return false;
    parts->emplace_back(at.x, at.y, 0, 0);
  }
  for (const litehtml::position& part : boxes) out->push_back({part.left(), part.top(), part.right(), part.bottom()});
  return true;
}

bool PageLayout::BoxOf(unsigned serial, RECT* box, RECT* first) {
  std::vector<RECT> parts;
  size_t lineParts = 0;
  litehtml::element::ptr element;
  if (!GatherParts(serial, &parts, &lineParts, &element)) return false;
  if (parts.empty()) return RowBox(*element, box, first);
  RECT all = parts[0];
  for (const RECT& part : parts) {
    all.left = std::min(all.left, part.left);
    all.top = std::min(all.top, part.top);
    all.right = std::max(all.right, part.right);
    all.bottom = std::max(all.bottom, part.bottom);
  }
  *box = all;
  if (first) *first = lineParts == 0 ? all : parts[0];
  return true;
}

bool PageLayout::PartsOf(unsigned serial, std::vector<RECT>* out) {
  size_t lineParts = 0;
  litehtml::element::ptr element;
  if (!GatherParts(serial, out, &lineParts, &element)) return false;
  if (out->empty()) {
    RECT box;
    if (!RowBox(*element, &box, nullptr)) return false;
    out->push_back(box);
    return true;
  }
  // In the order of the page: line by line, left to right.
  std::stable_sort(out->begin(), out->end(), [](const RECT& a, const RECT& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  return true;
}

bool PageLayout::RowBox(litehtml::element& element, RECT* box, RECT* first) {
  // A table's rows and row groups have no boxes of their own in litehtml:
  // a row spans its cells, as tall as those that span no other row and as
  // wide as the rows of its group (a cell above may span it); a group spans
  // its rows.
  const litehtml::style_display display = element.css().get_display();
  const bool row = display == litehtml::display_table_row;
  if (!row && display != litehtml::display_table_row_group && display != litehtml::display_table_header_group &&
      display != litehtml::display_table_footer_group) {
    return false;
  }
  struct Extent {
    bool any = false;
    LONG from = 0, to = 0;
    void Add(LONG a, LONG b) {
      from = any ? std::min(from, a) : a;
      to = any ? std::max(to, b) : b;
      any = true;
    }
  };
  Extent across, down, downSpanning;
  auto boxOf = [this](const litehtml::element::ptr& child, RECT* part) {
    const char* serial = child->get_attr(kDomSerialAttribute);
    return serial && BoxOf(static_cast<unsigned>(strtoul(serial, nullptr, 10)), part);
  };
  for (const auto& child : element.children()) {
    RECT part;
    if (!boxOf(child, &part)) continue;
    across.Add(part.left, part.right);
    const bool spans = row && strtol(child->get_attr("rowspan", "1"), nullptr, 10) > 1;
    (spans ? downSpanning : down).Add(part.top, part.bottom);
  }
  if (row && element.parent()) {
    for (const auto& sibling : element.parent()->children()) {
      if (sibling.get() == &element || sibling->css().get_display() != litehtml::display_table_row) continue;
      for (const auto& cell : sibling->children()) {
        RECT part;
        if (boxOf(cell, &part)) across.Add(part.left, part.right);
      }
    }
  }
  if (!down.any) down = downSpanning;
  if (!across.any || !down.any) return false;
  *box = {across.from, down.from, across.to, down.to};
  if (first) *first = *box;
  return true;
}

bool PageLayout::FieldStyleOf(unsigned serial, FieldStyle* style) {
  auto found = bySerial_.find(serial);
  if (found == bySerial_.end()) return false;
  litehtml::element::ptr element = found->second.lock();
  if (!element) return false;
  const litehtml::css_properties& css = element->css();
  *style = FieldStyle();
  style->font = reinterpret_cast<HFONT>(css.get_font());
  style->color = Rgb(css.get_color());
  style->hasBackground = css.get_bg().m_color.alpha != 0;
  style->background = Rgb(css.get_bg().m_color);
  for (litehtml::element::ptr at = element; at; at = at->parent()) {
    if (at->css().get_bg().m_color.alpha == 0) continue;
    style->backdrop = Rgb(at->css().get_bg().m_color);
    break;
  }
  // The fields' own borders (the master sheet's): 1 or 2 px, inset, outset
  // or solid, #767676, square.
  const litehtml::css_borders& borders = css.get_borders();
  const litehtml::border_radiuses radii = borders.radius.calc_percents(100, 100);
  bool plain = !Rounded(radii);
  for (const litehtml::css_border* side : {&borders.left, &borders.top, &borders.right, &borders.bottom}) {
    const int width = static_cast<int>(side->width.val());
    plain = plain && (width == 1 || width == 2) && side->color == litehtml::web_color(0x76, 0x76, 0x76) &&
            (side->style == litehtml::border_style_inset || side->style == litehtml::border_style_outset ||
             side->style == litehtml::border_style_solid);
  }
  style->ownBorder = !plain;
  return true;
}

namespace {

// The members the memory count reads (protected or private in litehtml).
struct SharedStyles {
  using type = std::unordered_multimap<std::size_t, std::weak_ptr<litehtml::css_properties>> litehtml::document::*;
  friend type Reached(SharedStyles);
};
template struct Reach<SharedStyles, &litehtml::document::m_shared_css>;
struct Declarations {
  using type = litehtml::props_map litehtml::style::*;
  friend type Reached(Declarations);
};
template struct Reach<Declarations, &litehtml::style::m_properties>;

struct CountedElement : litehtml::element {
  static const std::list<std::weak_ptr<litehtml::render_item>>& Renders(const litehtml::element& element) {
    return element.*(&CountedElement::m_renders);
  }
  static const litehtml::used_selector::vector& UsedStyles(const litehtml::element& element) {
    return element.*(&CountedElement::m_used_styles);
  }
};

struct CountedTag : litehtml::html_tag {
  static const litehtml::string_map& Attributes(const litehtml::html_tag& tag) { return tag.*(&CountedTag::m_attrs); }
  static const litehtml::string_vector& Classes(const litehtml::html_tag& tag) { return tag.*(&CountedTag::m_str_classes); }
  static size_t ClassIds(const litehtml::html_tag& tag) {
    return (tag.*(&CountedTag::m_classes)).capacity() + (tag.*(&CountedTag::m_pseudo_classes)).capacity();
  }
  static const litehtml::style& Declarations(const litehtml::html_tag& tag) { return tag.*(&CountedTag::m_style); }
};

struct CountedText : litehtml::el_text {
  static const std::string& Text(const litehtml::el_text& text) { return text.*(&CountedText::m_text); }
  static const std::string& Shown(const litehtml::el_text& text) { return text.*(&CountedText::m_transformed_text); }
};

struct CountedLines : litehtml::render_item_inline_context {
  static const std::vector<std::unique_ptr<litehtml::line_box>>& Lines(const litehtml::render_item_inline_context& item) {
    return item.*(&CountedLines::m_line_boxes);
  }
};

// What libstdc++ asks of the heap (x86_64 and i686 alike in form): a node of
// a list holds two links, of a map three links and a colour, of an unordered
// container one link; make_shared puts the counts before the object.
constexpr size_t kLink = sizeof(void*);
constexpr size_t kSharedCounts = 2 * sizeof(int) + sizeof(void*);

class MemoryCounter {
 public:
  explicit MemoryCounter(PageLayout::MemoryFigures* figures) : figures_(figures) {}
  // A block of that many bytes.
  size_t Block(size_t bytes) {
    if (!bytes) return 0;
    ++figures_->blocks;
    return bytes;
  }
  size_t Text(const std::string& text) {
    return text.capacity() > 15 ? Block(text.capacity() + 1) : 0;
  }
  template <typename T>
  size_t Vector(const std::vector<T>& vector) {
    return Block(vector.capacity() * sizeof(T));
  }
  template <typename T>
  size_t ListNodes(size_t count) {
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) bytes += Block(2 * kLink + sizeof(T));
    return bytes;
  }
  template <typename Value>
  size_t MapNodes(size_t count) {
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) bytes += Block(4 * kLink + sizeof(Value));
    return bytes;
  }

 private:
  PageLayout::MemoryFigures* figures_;
};

size_t RenderSize(const litehtml::render_item& item) {
  if (dynamic_cast<const litehtml::render_item_inline_context*>(&item)) return sizeof(litehtml::render_item_inline_context);
  if (dynamic_cast<const litehtml::render_item_block_context*>(&item)) return sizeof(litehtml::render_item_block_context);
  if (dynamic_cast<const litehtml::render_item_flex*>(&item)) return sizeof(litehtml::render_item_flex);
  if (dynamic_cast<const litehtml::render_item_block*>(&item)) return sizeof(litehtml::render_item_block);
  if (dynamic_cast<const litehtml::render_item_table*>(&item)) return sizeof(litehtml::render_item_table);
  if (dynamic_cast<const litehtml::render_item_table_row*>(&item)) return sizeof(litehtml::render_item_table_row);
  if (dynamic_cast<const litehtml::render_item_table_part*>(&item)) return sizeof(litehtml::render_item_table_part);
  if (dynamic_cast<const litehtml::render_item_image*>(&item)) return sizeof(litehtml::render_item_image);
  if (dynamic_cast<const litehtml::render_item_inline*>(&item)) return sizeof(litehtml::render_item_inline);
  return sizeof(litehtml::render_item);
}

size_t LineItemSize(const litehtml::line_box_item& item) {
  if (dynamic_cast<const litehtml::lbi_start*>(&item)) return sizeof(litehtml::lbi_start);
  return sizeof(litehtml::line_box_item);
}

}  // namespace

PageLayout::MemoryFigures PageLayout::Memory() const {
  MemoryFigures figures;
  if (!document_) return figures;
  MemoryCounter count(&figures);
  std::unordered_set<const litehtml::css_properties*> styles;
  std::vector<litehtml::element::ptr> elements{document_->root()};
  while (!elements.empty()) {
    litehtml::element::ptr element = elements.back();
    elements.pop_back();
    if (!element) continue;
    ++figures.elements;
    styles.insert(&element->css());
    size_t parts = count.ListNodes<litehtml::element::ptr>(element->children().size()) +
                   count.ListNodes<std::weak_ptr<litehtml::render_item>>(CountedElement::Renders(*element).size()) +
                   count.Vector(CountedElement::UsedStyles(*element));
    for (size_t i = 0; i < CountedElement::UsedStyles(*element).size(); ++i) {
      parts += count.Block(sizeof(litehtml::used_selector));
    }
    if (const auto* text = dynamic_cast<const litehtml::el_text*>(element.get())) {
      ++figures.texts;
      const size_t bytes = count.Block(kSharedCounts + sizeof(litehtml::el_text));
      figures.elementBytes += bytes;
      figures.textBytes += bytes;
      parts += count.Text(CountedText::Text(*text)) + count.Text(CountedText::Shown(*text));
    } else if (const auto* tag = dynamic_cast<const litehtml::html_tag*>(element.get())) {
      figures.elementBytes += count.Block(kSharedCounts + sizeof(litehtml::html_tag));
      const litehtml::string_map& attributes = CountedTag::Attributes(*tag);
      parts += count.MapNodes<litehtml::string_map::value_type>(attributes.size());
      for (const auto& attribute : attributes) parts += count.Text(attribute.first) + count.Text(attribute.second);
      parts += count.Vector(CountedTag::Classes(*tag)) + count.Block(CountedTag::ClassIds(*tag) * sizeof(litehtml::string_id));
      for (const std::string& name : CountedTag::Classes(*tag)) parts += count.Text(name);
      parts += count.MapNodes<litehtml::props_map::value_type>((CountedTag::Declarations(*tag).*Reached(Declarations())).size());
    } else {
      figures.elementBytes += count.Block(kSharedCounts + sizeof(litehtml::element));
    }
    figures.partBytes += parts;
    for (const auto& child : element->children()) elements.push_back(child);
  }
  figures.styles = styles.size();
  for (size_t i = 0; i < styles.size(); ++i) figures.styleBytes += count.Block(kSharedCounts + sizeof(litehtml::css_properties));
  const auto& table = (*document_).*Reached(SharedStyles());
  for (size_t i = 0; i < table.size(); ++i) figures.styleBytes += count.Block(2 * kLink + sizeof(std::weak_ptr<litehtml::css_properties>));
  figures.styleBytes += count.Block(table.bucket_count() * kLink);

  std::vector<std::shared_ptr<litehtml::render_item>> renders{(*document_).*Reached(RootRender())};
  while (!renders.empty()) {
    std::shared_ptr<litehtml::render_item> render = renders.back();
    renders.pop_back();
    if (!render) continue;
    ++figures.renders;
    figures.renderBytes += count.Block(kSharedCounts + RenderSize(*render)) +
                           count.ListNodes<std::shared_ptr<litehtml::render_item>>(render->children().size());
    if (const auto* inlines = dynamic_cast<const litehtml::render_item_inline_context*>(render.get())) {
      const auto& lines = CountedLines::Lines(*inlines);
      figures.lineBytes += count.Vector(lines);
      for (const auto& line : lines) {
        figures.lineBytes += count.Block(sizeof(litehtml::line_box));
        for (const auto& item : line->items()) {
          ++figures.lineItems;
          figures.lineBytes += count.Block(2 * kLink + sizeof(item)) + count.Block(LineItemSize(*item));
        }
      }
    }
    for (const auto& child : render->children()) renders.push_back(child);
  }
  for (size_t i = 0; i < bySerial_.size(); ++i) {
    figures.indexBytes += count.Block(kLink + sizeof(decltype(bySerial_)::value_type));
  }
  figures.indexBytes += count.Block(bySerial_.bucket_count() * kLink);
  return figures;
}

}  // namespace stand_in
