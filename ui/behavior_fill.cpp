// Colour fills of the drawn behaviour kinds (see behavior_fill.h).
#include "ui/behavior_fill.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstdlib>
#include <cstring>

#include "ui/skin_draw.h"

namespace gp = Gdiplus::DllExports;

namespace {

// Length is measured after the '#' is gone, and it decides the alpha: "336699" has six digits and
// becomes 0xFF336699, while "80FF0000" has eight and keeps its own 0x80. strtoul stops at the
// first character that is not hexadecimal, so a short word with no leading hex digit ends as
// opaque black rather than as an error.
DWORD ParseOneColor(const std::string& text) {
  std::string value = text;
  if (_stricmp(value.c_str(), "transparent") == 0) return 0;
  if (!value.empty() && value[0] == '#') value.erase(0, 1);
  DWORD color = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 16));
  if (value.size() < 7) color |= 0xFF000000u;
  return color;
}

// Graphics on the DC in pixel units without a transform; null without GDI+.
class PixelGraphics {
 public:
  explicit PixelGraphics(HDC dc) {
    if (!dc || gp::GdipCreateFromHDC(dc, &graphics_) != Gdiplus::Ok) graphics_ = nullptr;
    if (!graphics_) return;
    // The state is saved before the transform and page unit are reset, so the destructor can put
    // back what was there.
    gp::GdipSaveGraphics(graphics_, &state_);
    gp::GdipResetWorldTransform(graphics_);
    gp::GdipSetPageUnit(graphics_, Gdiplus::UnitPixel);
  }
  ~PixelGraphics() {
    if (!graphics_) return;
    // Restoring needs the live graphics object, so it comes before the delete.
    gp::GdipRestoreGraphics(graphics_, state_);
    gp::GdipDeleteGraphics(graphics_);
  }
  Gdiplus::GpGraphics* get() const { return graphics_; }

 private:
  Gdiplus::GpGraphics* graphics_ = nullptr;
  Gdiplus::GraphicsState state_ = 0;
};

}  // namespace

// The output is reset first, so a reused record keeps nothing from an earlier parse, and null or
// blank text leaves solid at 0. Just the space character separates the colours.
int ParseFillStyle(const char* text, FillStyle* out) {
  if (!out) return 1;
  *out = FillStyle();
  if (!text) return 1;
  std::string all(text);
  size_t start = all.find_first_not_of(' ');
  if (start == std::string::npos) return 1;
  size_t blank = all.find(' ', start);
  out->solid = 1;
  out->color = ParseOneColor(all.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
  if (blank != std::string::npos) {
    size_t second = all.find_first_not_of(' ', blank);
    if (second != std::string::npos) {
      // The second colour ends at the next blank; a third word is ignored.
      size_t end = all.find(' ', second);
      out->gradient = 1;
      out->color2 = ParseOneColor(all.substr(second, end == std::string::npos ? std::string::npos : end - second));
    }
  }
  return 1;
}

// Returns 0 when the rectangle is empty or when the graphics or the brush cannot be made. The
// entry's solid and gradient flags are not looked at here; the caller has already chosen a
// gradient.
int SKINFillGradientRect(HDC dc, LONG left, LONG top, LONG width, LONG height, const FillStyle& entry,
                         bool vertical) {
  if (width <= 0 || height <= 0) return 0;
  PixelGraphics graphics(dc);
  if (!graphics.get()) return 0;
  Gdiplus::GpLineGradient* brush = nullptr;
  Gdiplus::GpRect box(left, top, width, height);
  if (gp::GdipCreateLineBrushFromRectWithAngleI(&box, entry.color, entry.color2, vertical ? 90.0f : 0.0f, FALSE,
                                               Gdiplus::WrapModeTileFlipXY, &brush) != Gdiplus::Ok) {
    return 0;
  }
  // The preset blend replaces the brush's two colours with three stops. On a rectangle 40 pixels
  // wide the second colour peaks near x 20 and the first returns at the right edge.
  if (!vertical && entry.dual) {
    Gdiplus::ARGB colors[3] = {entry.color, entry.color2, entry.color};
    Gdiplus::REAL positions[3] = {0.0f, 0.5f, 1.0f};
    gp::GdipSetLinePresetBlend(brush, colors, positions, 3);
  }
  gp::GdipFillRectangleI(graphics.get(), brush, left, top, width, height);
  gp::GdipDeleteBrush(brush);
  return 1;
}

// A given second style wins: color is then ignored and the gradient runs left to right.
int SKINFillRect(HDC dc, LONG left, LONG top, LONG width, LONG height, DWORD color, const FillStyle* second) {
  if (second) return SKINFillGradientRect(dc, left, top, width, height, *second, false);
  if (width <= 0 || height <= 0) return 0;
  PixelGraphics graphics(dc);
  if (!graphics.get()) return 0;
  Gdiplus::GpSolidFill* brush = nullptr;
  if (gp::GdipCreateSolidFill(color, &brush) != Gdiplus::Ok) return 0;
  gp::GdipFillRectangleI(graphics.get(), brush, left, top, width, height);
  gp::GdipDeleteBrush(brush);
  return 1;
}

// The factor must stay in single precision, where 2.55 is stored slightly low. For 20 percent the
// product is about 50.999999, truncated to 50, which gives 205; in double precision it would reach
// 51 and give 204. The volatile keeps the factor at float width.
LONG BkColorAlpha(LONG percent) {
  volatile float factor = 255.0f / 100.0f;
  long double product = static_cast<long double>(factor) * percent;
  return 255 - static_cast<LONG>(product);
}

// A quote character flips the quoted state, and positions inside quotes are skipped. A match must
// begin at the start of the text or right after a separator, so a word glued to a closing quote
// does not count.
bool HasExactWord(const char* text, const char* word) {
  if (!text || !word || !*word) return false;
  size_t length = std::strlen(word);
  bool quoted = false;
  for (size_t i = 0; text[i]; ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (quoted) continue;
    bool startOk = i == 0 || std::strchr(" ,;", text[i - 1]);
    if (!startOk || std::strncmp(text + i, word, length) != 0) continue;
    char after = text[i + length];
    // The end of the text is tested on its own first, then the separators.
    if (after == 0 || std::strchr(" ,;", after)) return true;
  }
  return false;
}

// The record keeps colour and alpha apart, so they are joined here: colour 0xFFFFFF with alpha 128
// becomes 0x80FFFFFF. The gradient is tested before the corners, so a gradient record ignores its
// corner values.
int BkColorPaint(const RECT& element, const BkColorRecord& record, HDC dc) {
  DWORD color = (record.color & 0xFFFFFF) | (static_cast<DWORD>(record.alpha & 0xFF) << 24);
  DWORD color2 = (record.color2 & 0xFFFFFF) | (static_cast<DWORD>(record.alpha2 & 0xFF) << 24);
  LONG width = element.right - element.left, height = element.bottom - element.top;
  if (record.gradient) {
    FillStyle entry;
    entry.solid = 1;
    entry.color = color;
    entry.gradient = 1;
    entry.color2 = color2;
    entry.dual = record.dual;
    return SKINFillGradientRect(dc, element.left, element.top, width, height, entry, record.vertical != 0);
  }
  // One nonzero corner is enough to choose the rounded shape, whose line and fill share the same
  // colour.
  if (record.corners[0] || record.corners[1] || record.corners[2] || record.corners[3]) {
    SkinColorRecord line, fill;
    line.color = color;
    fill.color = color;
    SKINDrawRoundRect(dc, element.left, element.top, width, height, record.corners, 0, &line, &fill, 0);
    return 1;
  }
  return SKINFillRect(dc, element.left, element.top, width, height, color, nullptr);
}
