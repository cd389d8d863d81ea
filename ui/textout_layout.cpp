// Text-out layout: turns the tokens of a markup text into positioned runs
// (words, blanks, symbols, images, colour and font changes, links and line
// markers) with wrapping, ellipsis, width limits, font fitting, line and
// baseline alignment and vertical alignment.
#include "ui/textout.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "runtime/charset.h"
#include "runtime/system_helpers.h"
#include "runtime/text.h"
#include "runtime/thread_slot.h"
#include "ui/skin_draw.h"
#include "ui/skin_image.h"
#include "ui/textout_internal.h"

namespace gp = Gdiplus::DllExports;

// The passes of one text ask for the same fonts and measure the same words
// again and again (a fitted font shrinks one pixel per pass; every style tag
// re-creates the font): each is made or measured once per layout here.
struct TextOutPassCache {
  // The face is the name as the markup gives it, not the family it resolves to, so two names that
  // fall back to the same family make two entries. Callers raise the size to at least 1 before it
  // gets here.
  struct FontKey {
    std::wstring face;
    LONG size;
    INT style;
    bool symbol;  // a symbol font: its face only, regular, no fallback styles
    bool operator<(const FontKey& other) const {
      return std::tie(face, size, style, symbol) < std::tie(other.face, other.size, other.style, other.symbol);
    }
  };
  struct Font {
    // Owned by the cache and deleted in its destructor; runs and LayoutPass::font_ borrow the
    // pointer.
    Gdiplus::GpFont* font = nullptr;  // null when it could not be made
    // True once a family was found, even if no font could be made from it; SymbolTag decides by
    // this whether a symbol leaves the text font.
    bool hasFamily = false;
    // In pixels; TextFont fills it, SymbolFont leaves it at 0.
    float ascent = 0;
  };
  // A measurement depends on the font, the string format's trimming and
  // the graphics' text rendering hint besides the text.
  struct WordKey {
    // Compared by address. That holds because fonts stay in the map until the cache goes, so an
    // address cannot come back as another font while sizes are remembered under it.
    Gdiplus::GpFont* font;
    DWORD trimming;
    INT hint;
    std::wstring text;
    bool operator==(const WordKey& other) const {
      return font == other.font && trimming == other.trimming && hint == other.hint && text == other.text;
    }
  };
  struct WordKeyHash {
    // The font is mixed in because a fitted text measures the same words at many sizes. Collisions
    // cost time but give no wrong size, since operator== compares every field.
    size_t operator()(const WordKey& key) const {
      size_t h = std::hash<std::wstring>()(key.text);
      h ^= std::hash<const void*>()(key.font) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
      return h ^ (static_cast<size_t>(key.trimming) << 8) ^ static_cast<size_t>(key.hint);
    }
  };
  struct WordSize {
    // Stays 0 by 0 when GDI+ could not measure the word, and that result is remembered too.
    float width = 0, height = 0;
  };

  // TextFont and SymbolFont hand out references to these entries; a map keeps them valid while
  // further fonts are added.
  std::map<FontKey, Font> fonts;
  std::unordered_map<WordKey, WordSize, WordKeyHash> words;
  std::set<std::string> missingImages;

  TextOutPassCache() = default;
  // A copy would hold the same font pointers and delete them a second time.
  TextOutPassCache(const TextOutPassCache&) = delete;
  TextOutPassCache& operator=(const TextOutPassCache&) = delete;
  ~TextOutPassCache() {
    for (auto& entry : fonts) {
      if (entry.second.font) gp::GdipDeleteFont(entry.second.font);
    }
  }
};

// Defined here because the struct is complete in this file; a delete through a mere forward
// declaration would not run the destructor that frees the fonts.
void TextOutPassCacheDeleter::operator()(TextOutPassCache* cache) const { delete cache; }

// The font map must not be cleared along with the rest: runs hold raw pointers to its fonts, and a
// layout kept in a cache slot is drawn again later.
void TextOutForgetMeasures(TextOutLayout* layout) {
  if (!layout || !layout->passCache) return;
  layout->passCache->words.clear();
  layout->passCache->missingImages.clear();
}

namespace {

constexpr wchar_t kEllipsis[] = L"...";
constexpr size_t kAttributeChars = 8192;

// A prefix test, so the attributes behind the keyword do not matter, but neither does anything
// else that follows: "bright" starts with "br" and counts as a break.
bool TagStarts(const std::wstring& tag, const wchar_t* keyword) {
  return _wcsnicmp(tag.c_str(), keyword, wcslen(keyword)) == 0;
}

// Tags recognised by their start (case ignored), in the order they are tried.
enum TagKind {
  kTagNone, kTagStart, kTagEnd, kTagDef, kTagAlign, kTagLink, kTagLinkEnd, kTagLid, kTagLidEnd,
  kTagBullets, kTagBulletsEnd, kTagSymbol, kTagParagraph, kTagMaxWidth, kTagMaxWidthEnd, kTagBreak,
  kTagHeight, kTagHeightEnd, kTagNoBreak, kTagNoBreakEnd, kTagImage, kTagFont, kTagFontEnd,
  kTagStyle, kTagColor, kTagColorEnd, kTagShadow, kTagShadowEnd, kTagGlow, kTagGlowEnd,
  kTagOutline, kTagOutlineEnd
};

struct Keyword {
  const wchar_t* text;
  TagKind kind;
};

// The first match wins, and "p" matches any tag that begins with that letter. A new keyword
// starting with p has to stand before it or it will be taken for a paragraph.
constexpr Keyword kFirstKeywords[] = {
    {L"start", kTagStart},       {L"end", kTagEnd},          {L"def", kTagDef},
    {L"align", kTagAlign},       {L"link", kTagLink},        {L"/link", kTagLinkEnd},
    {L"lid", kTagLid},           {L"/lid", kTagLidEnd},      {L"bl", kTagBullets},
    {L"/bl", kTagBulletsEnd},    {L"symbol", kTagSymbol},    {L"p", kTagParagraph},
    {L"maxwidth", kTagMaxWidth}, {L"/maxwidth", kTagMaxWidthEnd}, {L"br", kTagBreak},
    {L"height", kTagHeight},     {L"/height", kTagHeightEnd}, {L"nobr", kTagNoBreak},
    {L"/nobr", kTagNoBreakEnd},  {L"image", kTagImage},      {L"font", kTagFont},
    {L"/font", kTagFontEnd},
};
constexpr Keyword kLastKeywords[] = {
    {L"color", kTagColor},     {L"/color", kTagColorEnd},     {L"shadow", kTagShadow},
    {L"/shadow", kTagShadowEnd}, {L"glow", kTagGlow},        {L"/glow", kTagGlowEnd},
    {L"outline", kTagOutline}, {L"/outline", kTagOutlineEnd},
};

// Style tags are compared whole and with their case, between the two prefix tables. Matched by
// prefix, "s" would swallow "shadow" and "/s" would swallow "/shadow" before the last table is
// tried.
TagKind RecogniseTag(const std::wstring& tag) {
  for (const Keyword& k : kFirstKeywords) {
    if (TagStarts(tag, k.text)) return k.kind;
  }
  static const wchar_t* const kStyles[] = {L"b", L"/b", L"i", L"/i", L"s", L"/s", L"u", L"/u"};
  for (const wchar_t* style : kStyles) {
    if (tag == style) return kTagStyle;
  }
  for (const Keyword& k : kLastKeywords) {
    if (TagStarts(tag, k.text)) return k.kind;
  }
  return kTagNone;
}

// Symbol names of the symbol font.
wchar_t SymbolCharacter(const std::wstring& name) {
  static const struct {
    const wchar_t* name;
    wchar_t character;
  } kSymbols[] = {
      {L"rightarrow", L'3'}, {L"leftarrow", L'4'},        {L"play", L'4'},
      {L"toparrow", L'5'},   {L"bottomarrow", L'6'},      {L"doublerightarrow", L'7'},
      {L"doubleleftarrow", L'8'}, {L"rewind", L'9'},      {L"forward", L':'},
      {L"pause", L';'},      {L"stop", L'<'},             {L"square", L'<'},
      {L"circle", L'='},     {L"check", L'a'},            {L"cicle", L'q'},
  };
  for (const auto& s : kSymbols) {
    if (_wcsicmp(name.c_str(), s.name) == 0) return s.character;
  }
  // A name outside the table stands for its own first character, which is how SymbolTag's default
  // "4" gets through; an empty name gives the same symbol.
  return name.empty() ? L'4' : name[0];
}

// One pass over the tokens of a layout. Tags change the state below, words and symbols are placed
// at the pen, and AlignLines moves them at the end. A new object is made for each pass, so all of
// this state starts fresh; what carries over is in the layout: the tokens' runs and font sizes,
// and the cache.
class LayoutPass {
 public:
  // The box is left, top, width and height, not a RECT's four edges. The cache is created by the
  // first pass and found again by later ones.
  LayoutPass(TextOutLayout* layout, LONG box[4], const char* face, LONG size, DWORD flags)
      : layout_(layout), box_(box), flags_(flags) {
    if (!layout->passCache) layout->passCache.reset(new TextOutPassCache());
    cache_ = layout->passCache.get();
    face_ = AnsiToWide(face ? face : "");
    size_ = size;
    penX_ = static_cast<float>(box[0]);
    penY_ = static_cast<float>(box[1]);
    boxWidth_ = static_cast<float>(box[2]);
    boxHeight_ = static_cast<float>(box[3]);
  }
  // Also covers the early return of Run when a fitted font overflows. The saved state goes back
  // before the graphics object is deleted.
  ~LayoutPass() {
    if (format_) gp::GdipDeleteStringFormat(format_);
    if (graphics_) {
      gp::GdipRestoreGraphics(graphics_, state_);
      gp::GdipDeleteGraphics(graphics_);
    }
  }

  // Returns 1 when all tokens are placed, or -1 when a fitted text overflowed and another pass
  // with a smaller font is wanted.
  int Run(const TextOutPaint* paint);

 private:
  std::vector<TextOutToken>& tokens() { return layout_->tokens; }
  TextOutRun* Emit(size_t index, LONG kind, float x, float y, float width, float height,
                   float ascent);
  void EmitMarker(size_t index);
  float Measure(const std::wstring& text, float* height);
  // The font of the face and size in force with the style (made once per layout).
  const TextOutPassCache::Font& TextFont(INT style);
  const TextOutPassCache::Font& SymbolFont(const std::wstring& face, LONG size);
  void RecreateFont(size_t index);
  void Break(size_t index);
  bool TextToken(size_t& index);
  void Tag(size_t index);
  void FontTag(size_t index, const std::wstring& tag);
  void SymbolTag(size_t index, const std::wstring& tag);
  void ImageTag(size_t index, const std::wstring& tag);
  void EffectTag(TagKind kind, const std::wstring& tag);
  float CutForEffects(float width) const;
  void InsertToken(size_t at, const wchar_t* text, LONG kind);
  void AlignLines();

  TextOutLayout* layout_;
  TextOutPassCache* cache_;
  // The caller's own array: when measuring, AlignLines writes the content size back through it.
  LONG* box_;
  // The working copy of the flags. Drawing reads layout_->flags, so a "def" tag that changes
  // vertical alignment or ellipsis has to write both.
  DWORD flags_;
  Gdiplus::GpGraphics* graphics_ = nullptr;
  Gdiplus::GraphicsState state_ = 0;
  Gdiplus::GpStringFormat* format_ = nullptr;

  float boxWidth_, boxHeight_;
  // Where the next run goes, before AlignLines shifts the line sideways, to the baseline or by
  // offsetY.
  float penX_, penY_;
  // lineWidth_ leaves out the indent. Neither height nor ascent is reset by an ordinary break, so
  // of two breaks in a row the second still moves the pen down by the height of the line above.
  float lineWidth_ = 0, lineHeight_ = 0, lineAscent_ = 0, ascent_ = 0;
  // Width placed since the "maxwidth" tag, and its limit; a negative limit means none is in force.
  float sinceMaxWidth_ = 0, widthLimit_ = -1;
  // limitReached_ is set by the ellipsis of a "maxwidth" range and lasts until the range or
  // paragraph ends. hideRest_ hides what follows an ellipsis and ends at the next line break as
  // well.
  bool limitReached_ = false, hideRest_ = false;
  DWORD runFlags_ = kRunAlignLeft;
  // Token index of the open link tag, -1 outside links. It stays right during the pass because
  // tokens are inserted at or behind the current one, so those before it keep their index.
  LONG linkId_ = -1;
  // bulletIndent_ is the width of the bullet symbol, added by Break so that wrapped lines start
  // under the text and not under the bullet.
  float indent_ = 0, bulletIndent_ = 0;
  bool bullets_ = false, noBreak_ = false, fit_ = false, autoScroll_ = false;
  LONG quality_ = 1;
  DWORD color_ = 0xFF000000, savedColor_ = 0xFF000000;
  std::wstring face_, savedFace_;
  // savedSize_ is -1 until a font tag has been met. There is one saved face and size, overwritten
  // by each font tag.
  LONG size_ = 12, savedSize_ = -1;
  // Counts of open tags rather than switches, so the inner end tag of a nested pair does not turn
  // the style off.
  int bold_ = 0, italic_ = 0, underline_ = 0, strikeout_ = 0;
  int shadow_ = 0, glow_ = 0, outline_ = 0;
  DWORD effectColor_ = 0x60000000, fillColor_ = 0;
  bool fill_ = false;
  float effectSize_ = 0, shadowAngle_ = 0, shadowDx_ = 0, shadowDy_ = 0;
  float savedHeight_ = 0;
  // Marker of the line being filled, null outside "start" and "end". It is owned by its token;
  // inserting tokens may move the tokens but not the run they point to, so the pointer survives.
  TextOutRun* marker_ = nullptr;
  Gdiplus::GpFont* font_ = nullptr;
  bool laidBefore_ = false;  // the token had a run from an earlier pass
};

// --- Attributes ---

bool TagText(const std::wstring& tag, const wchar_t* name, std::wstring* out) {
  // The reader terminates what it copies, so the room is made once per
  // thread and never cleared.
  struct Room {
    wchar_t text[kAttributeChars + 1];
  };
  static ThreadSlot<Room> rooms;
  wchar_t* room = rooms.Get().text;
  if (!TextOutGetAttribute(name, tag.c_str(), L"=%s", room, kAttributeChars + 1)) return false;
  // Copied out at once, since the next call on this thread writes into the same room.
  std::wstring value = room;
  size_t first = value.find_first_not_of(L" \t");
  size_t last = value.find_last_not_of(L" \t");
  // Blanks go first and then one quote at each end, so blanks inside the quotes are kept.
  value = first == std::wstring::npos ? L"" : value.substr(first, last - first + 1);
  if (!value.empty() && (value.front() == L'"' || value.front() == L'\'')) value.erase(0, 1);
  // Tested for empty again: a value that was a single quote mark has just lost it.
  if (!value.empty() && (value.back() == L'"' || value.back() == L'\'')) value.pop_back();
  *out = value;
  return true;
}

// Numbers of page markup are kept to what a layout can use: a value that is
// no finite number is ignored, others are clamped to the range.
constexpr float kMaxCoordinate = 32767;
constexpr LONG kMaxFontSize = 1000;
constexpr float kMaxEffectSize = 64;

// On false, *out is left as it was, so callers put their default there first and may ignore the
// result. Values out of range are pulled in, not refused: a font size of 5000 becomes 1000 and 0
// becomes 1.
bool TagNumber(const std::wstring& tag, const wchar_t* name, float* out,
               float low = -kMaxCoordinate, float high = kMaxCoordinate) {
  float value = 0;
  if (TextOutGetAttribute(name, tag.c_str(), L"=%f", &value) != 1 || !std::isfinite(value)) {
    return false;
  }
  *out = std::min(high, std::max(low, value));
  return true;
}

// Read as a float and cut toward zero, so "12.9" gives 12. The clamp comes before the cast and
// keeps the value within what a LONG can hold.
bool TagInteger(const std::wstring& tag, const wchar_t* name, LONG* out,
                LONG low = -static_cast<LONG>(kMaxCoordinate),
                LONG high = static_cast<LONG>(kMaxCoordinate)) {
  float value = 0;
  if (!TagNumber(tag, name, &value, static_cast<float>(low), static_cast<float>(high))) return false;
  *out = static_cast<LONG>(value);
  return true;
}

bool TagColor(const std::wstring& tag, const wchar_t* name, DWORD* out) {
  std::wstring text;
  if (!TagText(tag, name, &text)) return false;
  *out = TextOutParseColor(text);
  return true;
}

// Stamps the state in force (font, quality, link, alignment, hidden) onto a new run and hands it
// to the token, replacing any run it had. The returned pointer is borrowed. Whatever a run should
// show must therefore be set before the call or corrected through the pointer after it.
TextOutRun* LayoutPass::Emit(size_t index, LONG kind, float x, float y, float width,
                             float height, float ascent) {
  auto run = std::make_unique<TextOutRun>();
  run->layout = layout_;
  run->kind = kind;
  run->quality = quality_;
  run->font = font_;
  run->x = x;
  run->y = y;
  run->width = width;
  run->height = height;
  run->ascent = ascent;
  run->linkId = linkId_;
  run->flags = runFlags_;
  if (hideRest_ && kind != kRunLine) run->flags |= kRunHidden;
  TextOutRun* raw = run.get();
  tokens()[index].run = std::move(run);
  return raw;
}

// Opens a line: for AlignLines the runs between this marker and the next belong together. The
// marker starts with the values reached so far, and its width and height are overwritten as words,
// symbols and images are added.
void LayoutPass::EmitMarker(size_t index) {
  marker_ = Emit(index, kRunLine, penX_, penY_, lineWidth_, lineHeight_, lineAscent_);
  marker_->font = nullptr;
}

// Invalidates references to tokens, so callers work on copies of the text. The mark lets the next
// pass remove the token again; otherwise ellipses and breaks would pile up from pass to pass.
void LayoutPass::InsertToken(size_t at, const wchar_t* text, LONG kind) {
  TextOutToken token;
  token.text = text;
  token.kind = kind;
  token.inserted = true;
  tokens().insert(tokens().begin() + static_cast<ptrdiff_t>(at), std::move(token));
}

// Without a font, graphics or format, each word measures 0 by 0.
float LayoutPass::Measure(const std::wstring& text, float* height) {
  *height = 0;
  if (!font_ || !graphics_ || !format_ || text.empty()) return 0;
  // Part of the key because TextToken may switch the hint for large fonts, and the same word can
  // then come out at another width.
  Gdiplus::TextRenderingHint hint = Gdiplus::TextRenderingHintSystemDefault;
  gp::GdipGetTextRenderingHint(graphics_, &hint);
  TextOutPassCache::WordKey key{font_, flags_ & (kTextOutEllipsisEnd | kTextOutEllipsisCenter),
                                static_cast<INT>(hint), text};
  auto known = cache_->words.find(key);
  if (known != cache_->words.end()) {
    *height = known->second.height;
    return known->second.width;
  }
  TextOutPassCache::WordSize size;
  // An empty rectangle means no bounds to GDI+, so the word is measured on one line and not
  // trimmed.
  Gdiplus::RectF layoutRect(0, 0, 0, 0);
  Gdiplus::RectF bound;
  if (gp::GdipMeasureString(graphics_, text.c_str(), static_cast<INT>(text.size()), font_,
                            &layoutRect, format_, &bound, nullptr, nullptr) == Gdiplus::Ok) {
    size.width = bound.Width;
    size.height = bound.Height;
  }
  cache_->words.emplace(std::move(key), size);
  *height = size.height;
  return size.width;
}

const TextOutPassCache::Font& LayoutPass::TextFont(INT style) {
  float size = static_cast<float>(std::max<LONG>(size_, 1));
  // The key keeps the style asked for, not the one that worked, so the fallback below is gone
  // through once and then found here.
  TextOutPassCache::FontKey key{face_, std::max<LONG>(size_, 1), style, false};
  auto known = cache_->fonts.find(key);
  if (known != cache_->fonts.end()) return known->second;
  TextOutPassCache::Font made;
  Gdiplus::GpFontFamily* family = TextOutCreateFamily(face_);
  if (family) {
    made.hasFamily = true;
    // A face without the style asked for (no italic, say) is used without
    // bold and italic rather than not at all.
    for (INT tried : {style, style & ~3, 0}) {
      if (gp::GdipCreateFont(family, size, tried, Gdiplus::UnitPixel, &made.font) == Gdiplus::Ok) {
        // The ascent below must be read for the style that was really made. Bold, italic and
        // underline together (7) are tried as 7, then underline alone (4), then plain (0).
        style = tried;
        break;
      }
      made.font = nullptr;
    }
    UINT16 cellAscent = 0, emHeight = 0;
    gp::GdipGetCellAscent(family, style, &cellAscent);
    gp::GdipGetEmHeight(family, style, &emHeight);
    gp::GdipDeleteFontFamily(family);
    // Design units to pixels: at size 20, an ascent of 1800 on an em of 2000 gives 18. Without an
    // em height the full size stands in and the division is avoided.
    made.ascent = emHeight ? size * cellAscent / emHeight : size;
  }
  return cache_->fonts.emplace(std::move(key), made).first->second;
}

const TextOutPassCache::Font& LayoutPass::SymbolFont(const std::wstring& face, LONG size) {
  TextOutPassCache::FontKey key{face, std::max<LONG>(size, 1), Gdiplus::FontStyleRegular, true};
  auto known = cache_->fonts.find(key);
  if (known != cache_->fonts.end()) return known->second;
  TextOutPassCache::Font made;
  Gdiplus::GpFontFamily* family = TextOutCreateFamily(face);
  if (family) {
    made.hasFamily = true;
    if (gp::GdipCreateFont(family, static_cast<float>(key.size), Gdiplus::FontStyleRegular, Gdiplus::UnitPixel,
                           &made.font) != Gdiplus::Ok) {
      made.font = nullptr;
    }
    gp::GdipDeleteFontFamily(family);
  }
  return cache_->fonts.emplace(std::move(key), made).first->second;
}

// Puts the face, size and style counters into force. It has to run after a tag has changed them,
// and font_ must be set before Emit, which copies it into the run.
void LayoutPass::RecreateFont(size_t index) {
  // The bits are GDI+ font styles: bold with underline gives 1 | 4 = 5.
  INT style = (bold_ > 0 ? 1 : 0) | (italic_ > 0 ? 2 : 0) | (underline_ > 0 ? 4 : 0) |
              (strikeout_ > 0 ? 8 : 0);
  const TextOutPassCache::Font& made = TextFont(style);
  // If no font could be made, the one in force stays in use.
  if (!made.font) return;
  ascent_ = made.ascent;
  lineAscent_ = std::max(lineAscent_, ascent_);
  font_ = made.font;
  // A line marker on the same tag stays its run (the line's alignment
  // reads it); the font run is kept beside it.
  std::unique_ptr<TextOutRun> marker;
  TextOutToken& token = tokens()[index];
  if (token.run && token.run->kind == kRunLine) marker = std::move(token.run);
  TextOutRun* run = Emit(index, kRunFont, penX_, penY_, 0, 0, ascent_);
  if (marker) {
    token.fontRun = std::move(token.run);
    token.run = std::move(marker);
  }
  run->flags &= ~kRunHidden;
  // AlignLines sets runs on the marker's ascent, so it has to follow when a taller font joins the
  // line.
  if (marker_) marker_->ascent = lineAscent_;
}

// The marker is emitted before the pen moves. Behind a reached "maxwidth" limit the pen stays on
// its row, so breaks between hidden words do not push later text down.
void LayoutPass::Break(size_t index) {
  EmitMarker(index);
  hideRest_ = false;
  penX_ = static_cast<float>(box_[0]) + indent_ + bulletIndent_;
  lineWidth_ = 0;
  if (widthLimit_ >= 0 && limitReached_) {
    lineHeight_ = 0;
  } else {
    penY_ += lineHeight_;
  }
}

// An effect widens the run after its width is settled, so a word cut to make place for an ellipsis
// gives that room up beforehand. With a glow of 8, a width of 50 becomes 46 here and grows back to
// 50 in TextToken.
float LayoutPass::CutForEffects(float width) const {
  if (shadow_ > 0) return width - shadowDx_;
  if (glow_ > 0 || outline_ > 0) return width - effectSize_ / 2;
  return width;
}

// One word or blank; `index` moves past a line break inserted before it.
// False when a fitted font overflowed.
bool LayoutPass::TextToken(size_t& index) {
  TextOutSetQuality(font_, quality_, graphics_);
  if (font_ && graphics_) {
    float emSize = 0;
    gp::GdipGetFontSize(font_, &emSize);
    // Has to be done before the word is measured, since the hint changes the result and is part of
    // its key.
    if (emSize >= 70) gp::GdipSetTextRenderingHint(graphics_, Gdiplus::TextRenderingHintAntiAlias);
  }
  // A copy, because InsertToken below may move the tokens.
  const std::wstring text = tokens()[index].text;
  float height = 0;
  float width = Measure(text, &height);
  const bool isEllipsis = text == kEllipsis;
  if (limitReached_ || hideRest_) {
    // Hidden words take no room.
    if (limitReached_ || !isEllipsis) width = height = 0;
  } else if (widthLimit_ >= 0 && sinceMaxWidth_ > widthLimit_) {
    // Reached when the words before this one already passed the limit. With a limit of 100 and
    // words of 60, 60 and 40, the second still goes in whole; the third gets an ellipsis token
    // behind it, and that token, coming through here next, hides the rest.
    if (!isEllipsis) {
      float unused;
      float ellipsis = Measure(kEllipsis, &unused);
      float taken = width + lineWidth_ + indent_;
      if (boxWidth_ < ellipsis + taken) {
        width -= ellipsis + taken - boxWidth_ + ellipsis / 3;
      } else if (boxWidth_ < width + ellipsis + ellipsis / 3) {
        width -= ellipsis + ellipsis / 3;
      }
      width = std::max(0.0f, CutForEffects(width));
      InsertToken(index + 1, kEllipsis, kTextOutWord);
    } else {
      limitReached_ = true;
      hideRest_ = true;
    }
  } else {
    float ellipsis = 0;
    // In a "nobr" range room for an ellipsis is reserved with each word, so it is known in time
    // which word has to be cut. A fitted text shrinks instead and needs none.
    if (noBreak_ && !fit_) {
      float unused;
      ellipsis = Measure(kEllipsis, &unused);
    }
    if (lineWidth_ + indent_ + width + ellipsis > boxWidth_) {
      // Ends the pass: Run returns -1 and the caller starts again, where FontTag picks a smaller
      // size.
      if (fit_) return false;
      if (flags_ & kTextOutWrap) {
        if (isEllipsis) {
          hideRest_ = true;
        } else if (noBreak_) {
          width = boxWidth_ - lineWidth_ - indent_ - ellipsis - ellipsis / 3;
          width = std::max(0.0f, CutForEffects(width));
          InsertToken(index + 1, kEllipsis, kTextOutWord);
        } else if (text == L" ") {
          // A blank at the edge takes no width, so it neither causes a break nor indents the next
          // line.
          width = 0;
        } else if (lineWidth_ > 0) {
          // The word goes to a new line of its own; a word at the start of a
          // line stays there and overflows it.
          InsertToken(index, L"br", kTextOutTag);
          // Insertion has made `index` the new break, which is laid out right here. Moving on
          // returns to the word, and Run's loop continues behind it, so the break is not handled
          // twice.
          Break(index);
          ++index;
        }
      }
    }
  }

  TextOutRun* run = Emit(index, kRunText, penX_, penY_, width, height, ascent_);
  // Emit has just hidden this run because hideRest_ is set, but the ellipsis that ends the visible
  // part must show.
  if (hideRest_ && isEllipsis && !limitReached_) run->flags &= ~kRunHidden;
  // Of the ellipses behind a reached limit, the one that triggered it still has its width; later
  // ones were set to zero above and stay hidden.
  if (limitReached_ && isEllipsis && width > 0) run->flags &= ~kRunHidden;
  // When several effects are open, shadow wins over glow and glow over outline. The numbers 1, 2
  // and 3 are those RunPainter::Effects tells apart.
  if (shadow_ > 0) {
    run->effect = 1;
    run->shadowAngle = shadowAngle_;
    run->shadowDx = shadowDx_;
    run->shadowDy = shadowDy_;
    // Zero must stay zero: the painter skips words without width, and GDI+ would take a zero width
    // as unbounded.
    if (width > 0) {
      run->width += std::fabs(shadowDx_);
      run->height += std::fabs(shadowDy_);
    }
  } else if (glow_ > 0) {
    run->effect = 2;
  } else if (outline_ > 0) {
    run->effect = 3;
  }
  if (run->effect) {
    run->hasEffect = 1;
    run->effectColor = effectColor_;
    run->fill = fill_ ? 1 : 0;
    run->fillColor = fillColor_;
    run->effectSize = effectSize_;
    // Half the pen lies outside the letters. With size 8 the text starts 4 further right and the
    // pen advances by the text's width plus 4, so the next run begins where this text ends.
    if (run->effect != 1 && width > 0) {
      run->x += effectSize_ / 2;
      run->width += effectSize_ / 2;
    }
  }
  if (run->flags & kRunHidden) {
    run->width = 0;
    run->height = 0;
  }
  penX_ += run->width;
  lineWidth_ += run->width;
  sinceMaxWidth_ += run->width;
  lineHeight_ = std::max(lineHeight_, run->height);
  // AlignLines reads line sizes from the markers alone, so each run added must be reported there.
  if (marker_) {
    marker_->width = lineWidth_;
    marker_->height = lineHeight_;
  }
  return true;
}

// Fitting works through token.fontSize, which outlives the pass. With size 20 and a minimum of 12,
// the passes try 20, 19 and so on to 12; if 12 overflows too, the next pass stays at 12 with
// fitting off, and wrapping or an ellipsis takes over.
void LayoutPass::FontTag(size_t index, const std::wstring& tag) {
  TextOutToken& token = tokens()[index];
  savedFace_ = face_;
  savedSize_ = size_;
  std::wstring face;
  if (TagText(tag, L"face", &face) && !face.empty()) face_ = face;
  LONG size = size_;
  TagInteger(tag, L"size", &size, 1, kMaxFontSize);
  std::wstring fitWord;
  bool fitTag = TagText(tag, L"fit", &fitWord) && _wcsicmp(fitWord.c_str(), L"yes") == 0;
  if (fitTag) {
    // In the last pass allowed, fitting is off from the start, so overflow can no longer end the
    // pass and the text gets laid out.
    fit_ = !layout_->fittingEnded;
    LONG minSize = -1, maxSize = -1;
    bool hasMin = TagInteger(tag, L"fitminsize", &minSize, 1, kMaxFontSize);
    bool hasMax = TagInteger(tag, L"fitmaxsize", &maxSize, 1, kMaxFontSize);
    if (layout_->fittingEnded && token.fontSize > 0) {
      // Keeps the size reached so far instead of going one smaller.
      size = token.fontSize;
    } else if (laidBefore_ && token.fontSize > 0) {
      // One pixel less than last time, but only for a tag the earlier pass got to. One behind the
      // overflow has no run yet and begins with its written size.
      size = token.fontSize - 1;
      if (hasMin && size < minSize) {
        size = minSize;
        fit_ = false;
      } else if (!hasMin && hasMax) {
        // With a maximum but no minimum there is a single step: size 40 with a maximum of 24 goes
        // straight to 24, and fitting ends.
        size = std::min(maxSize, size);
        fit_ = false;
      }
    }
    // A font never shrinks below one pixel: fitting ends there.
    if (size <= 1) {
      size = 1;
      fit_ = false;
    }
  }
  token.fontSize = size;
  size_ = size;
}

void LayoutPass::SymbolTag(size_t index, const std::wstring& tag) {
  std::wstring name = L"4";
  TagText(tag, L"char", &name);
  std::wstring face = L"Webdings";
  TagText(tag, L"font", &face);
  // Three quarters of the text size by default: 16 gives 12.
  LONG size = size_ - size_ / 4;
  TagInteger(tag, L"size", &size, 1, kMaxFontSize);
  LONG margin = 0;
  TagInteger(tag, L"margin", &margin, 0);
  wchar_t character = SymbolCharacter(name);
  float unused;
  float width = static_cast<float>(margin) + Measure(std::wstring(1, character), &unused);
  TextOutRun* run = Emit(index, kRunSymbol, penX_, penY_, width, lineHeight_, ascent_);
  run->symbol[0] = character;
  // Without a family the symbol keeps the text font.
  const TextOutPassCache::Font& symbolFont = SymbolFont(face, size);
  // The family counts here, not the font: if the font itself failed, the run gets a null font and
  // the painter leaves the symbol out.
  if (symbolFont.hasFamily) run->font = symbolFont.font;
  penX_ += width;
  lineWidth_ += width;
  // Remembered for Break, which indents the following lines of the list item by it.
  if (bullets_) bulletIndent_ = width;
  if (marker_) marker_->width = lineWidth_;
}

void LayoutPass::ImageTag(size_t index, const std::wstring& tag) {
  std::wstring url;
  if (!TagText(tag, L"url", &url) || url.empty()) return;
  std::string name;
  WStringToString(&name, url);
  // Emitted before loading, because the image is loaded into the item the run owns; a failed load
  // takes the run away again.
  TextOutRun* placed = Emit(index, kRunImage, penX_, penY_, 0, 0, ascent_);
  // An image that does not load adds nothing (and is not looked for again
  // by later passes).
  if (cache_->missingImages.count(name) || !TextOutLoadImage(name.c_str(), &placed->owned)) {
    cache_->missingImages.insert(name);
    tokens()[index].run.reset();
    return;
  }
  LONG width = placed->owned.image.Get()->width;
  LONG height = placed->owned.image.Get()->height;
  placed->width = static_cast<float>(width);
  placed->height = static_cast<float>(height);
  // Images are not checked against the box width. One that is too wide overflows, and the next
  // word that does not fit wraps.
  penX_ += width;
  lineWidth_ += width;
  lineHeight_ = std::max(lineHeight_, static_cast<float>(height));
  if (marker_) {
    marker_->width = lineWidth_;
    marker_->height = lineHeight_;
  }
}

// Opening tags count up and set the shared colour, fill and size; closing tags count down and stop
// at zero, so a stray one does no harm. The settings themselves are not saved, so an outer effect
// goes on with those of the inner one.
void LayoutPass::EffectTag(TagKind kind, const std::wstring& tag) {
  float number = 0;
  switch (kind) {
    case kTagShadow: {
      ++shadow_;
      effectColor_ = 0x60000000;
      TagColor(tag, L"color", &effectColor_);
      // Whole-number division: size 18 gives a distance of 1, and sizes below 10 give 0.
      float distance = static_cast<float>(size_ / 10);
      if (TagNumber(tag, L"distance", &number, -kMaxEffectSize, kMaxEffectSize)) distance = number;
      float angle = 315;
      if (TagNumber(tag, L"angle", &number)) angle = number;
      shadowAngle_ = angle * 3.14159265358979f / 180.0f;
      shadowDx_ = static_cast<float>(SignOfSmallFloat(std::cos(shadowAngle_))) * distance;
      // Negated because y grows downwards on the drawing surface.
      shadowDy_ = -static_cast<float>(SignOfSmallFloat(std::sin(shadowAngle_))) * distance;
      break;
    }
    case kTagShadowEnd:
      if (shadow_ > 0) --shadow_;
      break;
    case kTagGlow: {
      ++glow_;
      // A quarter of the text's own opacity: 0xFF becomes 0x3F.
      DWORD alpha = (color_ >> 24) / 4;
      effectColor_ = (alpha << 24) | (color_ & 0xFFFFFF);
      TagColor(tag, L"color", &effectColor_);
      std::wstring fill;
      if (TagText(tag, L"Fill", &fill)) {
        if (_wcsicmp(fill.c_str(), L"none") == 0) {
          fill_ = false;
        } else {
          fillColor_ = TextOutParseColor(fill);
          fill_ = true;
        }
      }
      // Divided before multiplying, so it moves in steps of 4: size 25 gives 8.
      effectSize_ = static_cast<float>(size_ / 10 * 4);
      if (TagNumber(tag, L"size", &number, 0, kMaxEffectSize)) effectSize_ = number;
      break;
    }
    case kTagGlowEnd:
      if (glow_ > 0) --glow_;
      break;
    case kTagOutline: {
      ++outline_;
      effectColor_ = color_;
      TagColor(tag, L"color", &effectColor_);
      // Each outline starts hollow, whatever fill an earlier effect left behind.
      fill_ = false;
      std::wstring fill;
      if (TagText(tag, L"Fill", &fill) && _wcsicmp(fill.c_str(), L"none") != 0) {
        fillColor_ = TextOutParseColor(fill);
        fill_ = true;
      }
      // Size 30 gives 2; anything below 30 gives 1.
      effectSize_ = static_cast<float>(size_ / 10 > 1 ? size_ / 10 - 1 : 1);
      if (TagNumber(tag, L"size", &number, 0, kMaxEffectSize)) effectSize_ = number;
      break;
    }
    case kTagOutlineEnd:
      if (outline_ > 0) --outline_;
      break;
    default:
      break;
  }
}

// Handles one tag: most change the state for the tokens behind them, and some also leave a run on
// their own token. The text is copied first because a handler may insert tokens.
void LayoutPass::Tag(size_t index) {
  const std::wstring tag = tokens()[index].text;
  TagKind kind = RecogniseTag(tag);
  bool recreate = false;
  float number = 0;
  switch (kind) {
    case kTagStart:
      marker_ = Emit(index, kRunLine, 0, 0, 0, 0, 0);
      marker_->font = nullptr;
      break;
    case kTagEnd: {
      // Closes the last line. AlignLines deals with a line when it meets the marker after it, so
      // without this one the last line would be neither aligned nor counted in the height.
      TextOutRun* run = Emit(index, kRunLine, penX_, penY_, 0, 0, lineAscent_);
      run->font = nullptr;
      marker_ = nullptr;
      break;
    }
    case kTagDef: {
      std::wstring word;
      if (TagText(tag, L"quality", &word)) {
        static const wchar_t* const kQualities[] = {L"none", L"default", L"high", L"max"};
        for (LONG q = 0; q < 4; ++q) {
          if (_wcsicmp(word.c_str(), kQualities[q]) == 0) quality_ = q;
        }
      }
      if (TagText(tag, L"valign", &word)) {
        // Cleared before the word is looked at, so an unknown word leaves no bit set, which
        // AlignLines treats as top.
        layout_->flags &= ~kTextOutVerticalMask;
        if (_wcsicmp(word.c_str(), L"top") == 0) layout_->flags |= kTextOutVTop;
        if (_wcsicmp(word.c_str(), L"center") == 0) layout_->flags |= kTextOutVCenter;
        if (_wcsicmp(word.c_str(), L"bottom") == 0) layout_->flags |= kTextOutVBottom;
        flags_ = (flags_ & ~kTextOutVerticalMask) | (layout_->flags & kTextOutVerticalMask);
      }
      if (TagText(tag, L"ellipsis", &word)) {
        flags_ &= ~(kTextOutEllipsisEnd | kTextOutEllipsisCenter);
        if (_wcsicmp(word.c_str(), L"end") == 0) flags_ |= kTextOutEllipsisEnd;
        if (_wcsicmp(word.c_str(), L"center") == 0) flags_ |= kTextOutEllipsisCenter;
        layout_->flags = (layout_->flags & ~(kTextOutEllipsisEnd | kTextOutEllipsisCenter)) |
                         (flags_ & (kTextOutEllipsisEnd | kTextOutEllipsisCenter));
        // The format must follow at once: later words are measured with it, and the flags are part
        // of their key.
        SKINSetStringFormat(format_, flags_);
      }
      if (TagNumber(tag, L"left", &number)) penX_ = static_cast<float>(box_[0]) + number;
      if (TagNumber(tag, L"top", &number)) penY_ = static_cast<float>(box_[1]) + number;
      if (TagText(tag, L"autohscroll", &word) && _wcsicmp(word.c_str(), L"yes") == 0) {
        // With wrapping off a long line runs past the box, and AlignLines then aligns it right so
        // that its end is in view.
        flags_ &= ~kTextOutWrap;
        autoScroll_ = true;
      }
      break;
    }
    case kTagAlign: {
      std::wstring words;
      if (TagText(tag, L"align", &words)) {
        std::string narrow;
        WStringToString(&narrow, words);
        runFlags_ &= ~kRunAlignMask;
        if (TextOutHasWord(narrow.c_str(), "left")) runFlags_ |= kRunAlignLeft;
        if (TextOutHasWord(narrow.c_str(), "center")) runFlags_ |= kRunAlignCenter;
        if (TextOutHasWord(narrow.c_str(), "right")) runFlags_ |= kRunAlignRight;
        // Alignment belongs to the whole line and is read from its marker, so a tag in mid-line
        // also moves the words before it, and the last one on a line decides.
        if (marker_) marker_->flags = (marker_->flags & ~kRunAlignMask) | (runFlags_ & kRunAlignMask);
      }
      break;
    }
    case kTagLink: {
      runFlags_ |= kRunInLink;
      linkId_ = static_cast<LONG>(index);
      TextOutRun* run = Emit(index, kRunLink, penX_, penY_, 0, 0, ascent_);
      run->flags |= kRunLinkStart | kRunInLink;
      std::wstring href;
      if (TagText(tag, L"href", &href)) WStringToString(&run->linkTarget, href);
      break;
    }
    case kTagLinkEnd: {
      runFlags_ &= ~kRunInLink;
      linkId_ = -1;
      TextOutRun* run = Emit(index, kRunLink, penX_, penY_, 0, 0, ascent_);
      run->flags |= kRunLinkEnd;
      break;
    }
    case kTagLid: {
      LONG indent = 25;
      TagInteger(tag, L"lid", &indent, 0);
      // The pen is not moved; the new left edge is taken up by the next break or paragraph.
      indent_ = static_cast<float>(indent);
      break;
    }
    case kTagLidEnd:
      indent_ = 0;
      break;
    case kTagBullets:
      bullets_ = true;
      break;
    case kTagBulletsEnd:
      bullets_ = false;
      bulletIndent_ = 0;
      break;
    case kTagSymbol:
      SymbolTag(index, tag);
      break;
    case kTagParagraph:
      // As in Break, the marker comes before the pen moves. A paragraph also ends any "maxwidth"
      // range, and it leaves out bulletIndent_ because its own bullet is placed at that spot.
      EmitMarker(index);
      hideRest_ = false;
      limitReached_ = false;
      penX_ = static_cast<float>(box_[0]) + indent_;
      penY_ += lineHeight_;
      lineWidth_ = 0;
      sinceMaxWidth_ = 0;
      widthLimit_ = -1;
      if (bullets_ && !(index + 1 < tokens().size() && tokens()[index + 1].inserted)) {
        // Placed right behind this tag, so Run's loop lays it out next and SymbolTag sets the
        // bullet indent from it.
        InsertToken(index + 1, L"symbol char=circle margin=4", kTextOutTag);
      }
      recreate = true;
      break;
    case kTagMaxWidth:
      if (TagNumber(tag, L"maxwidth", &number, 0)) widthLimit_ = number;
      sinceMaxWidth_ = 0;
      break;
    case kTagMaxWidthEnd:
      widthLimit_ = -1;
      limitReached_ = false;
      hideRest_ = false;
      sinceMaxWidth_ = 0;
      recreate = true;
      break;
    case kTagBreak:
      Break(index);
      break;
    case kTagHeight:
      if (TagNumber(tag, L"height", &number, 0)) {
        // A minimum rather than a fixed height: taller words or images on the line still raise it.
        lineHeight_ = number;
        if (marker_) {
          savedHeight_ = marker_->height;
          marker_->height = number;
        }
      }
      break;
    case kTagHeightEnd:
      lineHeight_ = savedHeight_;
      EmitMarker(index);
      break;
    case kTagNoBreak:
      noBreak_ = true;
      break;
    case kTagNoBreakEnd:
      noBreak_ = false;
      break;
    case kTagImage:
      ImageTag(index, tag);
      break;
    case kTagFont:
      FontTag(index, tag);
      recreate = true;
      break;
    case kTagFontEnd:
      // An end tag without any font tag before it changes nothing.
      if (savedSize_ >= 0) {
        face_ = savedFace_;
        size_ = savedSize_;
      }
      recreate = true;
      break;
    case kTagStyle: {
      int step = tag[0] == L'/' ? -1 : 1;
      // RecogniseTag matches style tags whole, so a tag starting with a slash does have a letter
      // behind it.
      wchar_t letter = tag[step < 0 ? 1 : 0];
      int* counter = letter == L'b' ? &bold_ : letter == L'i' ? &italic_ : letter == L's' ? &strikeout_ : &underline_;
      *counter = std::max(0, *counter + step);
      recreate = true;
      break;
    }
    case kTagColor: {
      savedColor_ = color_;
      TagColor(tag, L"color", &color_);
      // The colour travels as a run because the painter goes through the tokens in order and
      // switches its colour when it meets one.
      Emit(index, kRunColor, penX_, penY_, 0, 0, ascent_)->color = color_;
      break;
    }
    case kTagColorEnd:
      color_ = savedColor_;
      Emit(index, kRunColor, penX_, penY_, 0, 0, ascent_)->color = color_;
      break;
    case kTagShadow: case kTagShadowEnd: case kTagGlow: case kTagGlowEnd:
    case kTagOutline: case kTagOutlineEnd:
      EffectTag(kind, tag);
      break;
    case kTagNone:
      recreate = true;
      break;
  }
  // Done after the switch, so the font is built from the state the tag has just set, and a marker
  // emitted above is already on the token for RecreateFont to keep.
  if (recreate) RecreateFont(index);
}

// Works on finished lines: each marker met closes the line opened by the one before it. The widest
// line and the sum of the heights become the content size, which also gives the vertical offset.
void LayoutPass::AlignLines() {
  float contentWidth = 0, contentHeight = 0;
  DWORD vertical = flags_ & kTextOutVerticalMask;
  // Runs are set on a common baseline for top alignment; centred and bottom-aligned text keeps the
  // tops of its runs level.
  bool baseline = !(vertical & (kTextOutVCenter | kTextOutVBottom));
  TextOutRun* lineMarker = nullptr;
  size_t lineStart = 0;
  for (size_t i = 0; i < tokens().size(); ++i) {
    TextOutRun* run = tokens()[i].run.get();
    if (!run || run->kind != kRunLine) continue;
    if (lineMarker) {
      if (autoScroll_ && lineMarker->width > boxWidth_) {
        lineMarker->flags = (lineMarker->flags & ~kRunAlignMask) | kRunAlignRight;
      }
      contentWidth = std::max(contentWidth, lineMarker->width);
      contentHeight += lineMarker->height;
      float shift = 0;
      if (lineMarker->flags & kRunAlignCenter) {
        // A line wider than the box stays at the left edge instead of losing its beginning.
        shift = std::max(0.0f, std::floor((boxWidth_ - lineMarker->width) / 2));
      } else if (lineMarker->flags & kRunAlignRight) {
        // May be negative: in a box of 100 a line of 140 moves by -40, which shows its end.
        // Automatic scrolling relies on this.
        shift = std::floor(boxWidth_ - lineMarker->width);
      }
      for (size_t j = lineStart + 1; j < i; ++j) {
        TextOutRun* placed = tokens()[j].run.get();
        if (!placed || placed->kind == kRunLine) continue;
        placed->x += shift;
        // With a line ascent of 18, a run of ascent 12 moves down by 6.
        if (baseline) placed->y += lineMarker->ascent - placed->ascent;
      }
    }
    lineMarker = run;
    lineStart = i;
  }
  if (vertical & kTextOutVCenter) {
    // Added by the painter to each y, not to the runs here. It is negative when the content is
    // higher than the box.
    layout_->offsetY = std::floor((boxHeight_ - contentHeight) / 2);
  } else if (vertical & kTextOutVBottom) {
    layout_->offsetY = std::floor(boxHeight_ - contentHeight);
  } else {
    layout_->offsetY = 0;
  }
  if (flags_ & kTextOutMeasure) {
    box_[0] = 0;
    box_[1] = 0;
    // Rounded up, so that a box of the measured size does not cut off a fraction of a pixel.
    box_[2] = static_cast<LONG>(std::ceil(contentWidth));
    box_[3] = static_cast<LONG>(std::ceil(contentHeight));
  }
}

int LayoutPass::Run(const TextOutPaint* paint) {
  // Tokens a previous pass inserted are laid out afresh.
  auto& list = tokens();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const TextOutToken& t) { return t.inserted; }),
             list.end());
  // Undoes what "def" tags of an earlier pass changed in the layout's flags; this pass meets those
  // tags again.
  layout_->flags = flags_;
  HDC dc = paint ? paint->dc : nullptr;
  // Without a device context there is no graphics object, and all words measure zero.
  if (dc && gp::GdipCreateFromHDC(dc, &graphics_) == Gdiplus::Ok) {
    gp::GdipSaveGraphics(graphics_, &state_);
    gp::GdipSetPageUnit(graphics_, Gdiplus::UnitPixel);
    gp::GdipSetSmoothingMode(graphics_, Gdiplus::SmoothingModeAntiAlias);
    gp::GdipSetInterpolationMode(graphics_, Gdiplus::InterpolationModeHighQuality);
    // The same settings as in VYNTextOutDrawRuns, so that words are measured as they will be
    // drawn.
    gp::GdipSetTextRenderingHint(graphics_, Gdiplus::TextRenderingHintClearTypeGridFit);
  }
  Gdiplus::GpStringFormat* generic = nullptr;
  if (gp::GdipStringFormatGetGenericTypographic(&generic) == Gdiplus::Ok) {
    // A clone, because the generic format is shared by GDI+ and the next call alters its trimming.
    gp::GdipCloneStringFormat(generic, &format_);
  }
  SKINSetStringFormat(format_, flags_);

  // The size is read anew on each turn because handlers insert tokens, and those have to be laid
  // out as well.
  for (size_t i = 0; i < list.size(); ++i) {
    // Must be read before the run is dropped; FontTag tells by it whether to shrink.
    laidBefore_ = list[i].run != nullptr;
    list[i].run.reset();
    list[i].fontRun.reset();
    if (list[i].kind == kTextOutTag) {
      Tag(i);
    } else if (!TextToken(i)) {
      // Leaves the tokens behind this one with their old runs and nothing aligned, so a layout
      // must not be drawn after -1.
      return -1;
    }
  }
  AlignLines();
  return 1;
}

}  // namespace

// --- Shared helpers ---

DWORD TextOutParseColor(const std::wstring& text) {
  std::string narrow;
  WStringToString(&narrow, text);
  return ParseColorARGB(narrow.c_str());
}

// Compares in place without copying. Trailing separators end in an empty word, which cannot match
// because an empty `word` is turned away first.
bool TextOutHasWord(const char* list, const char* word) {
  if (!list || !word || !*word) return false;
  size_t length = strlen(word);
  const char* p = list;
  while (*p) {
    while (*p == ' ' || *p == ',' || *p == ';') ++p;
    const char* end = p;
    while (*end && *end != ' ' && *end != ',' && *end != ';') ++end;
    if (static_cast<size_t>(end - p) == length && _strnicmp(p, word, length) == 0) return true;
    p = end;
  }
  return false;
}

Gdiplus::GpFontFamily* TextOutCreateFamily(const std::wstring& face) {
  Gdiplus::GpFontFamily* family = nullptr;
  if (!face.empty() &&
      gp::GdipCreateFontFamilyFromName(face.c_str(), nullptr, &family) == Gdiplus::Ok) {
    return family;
  }
  std::wstring fallback = AnsiToWide(SKINGetDefaultFontFace());
  if (gp::GdipCreateFontFamilyFromName(fallback.c_str(), nullptr, &family) == Gdiplus::Ok) {
    return family;
  }
  // The default face is not installed (as on bare machines and under Wine).
  for (const wchar_t* common : {L"Arial", L"Liberation Sans", L"DejaVu Sans"}) {
    if (gp::GdipCreateFontFamilyFromName(common, nullptr, &family) == Gdiplus::Ok) return family;
  }
  Gdiplus::GpFontFamily* generic = nullptr;
  if (gp::GdipGetGenericFontFamilySansSerif(&generic) != Gdiplus::Ok) return nullptr;
  // The caller deletes what it gets, and the generic family belongs to GDI+, so a clone is handed
  // out.
  gp::GdipCloneFontFamily(generic, &family);
  return family;
}

TextOutLayout::TextOutLayout(const RECT* box) {
  // The fields right and bottom are taken as width and height, so the caller must not pass
  // ordinary screen edges.
  if (box) {
    left = box->left;
    top = box->top;
    width = box->right;
    height = box->bottom;
  }
}

// Copies the texts, so the list stays the caller's and may be deleted right afterwards. Old tokens
// go even when the list is null.
int TextOutLayout::SetTokens(KeyedList* list) {
  tokens.clear();
  if (!list) return 0;
  for (LONG i = 0; i < list->Count(); ++i) {
    LLITEM* node = list->GetNodeAt(i);
    if (!node) continue;
    TextOutToken token;
    token.text = static_cast<const wchar_t*>(node->key);
    token.kind = TextOutTokenKind(node);
    tokens.push_back(std::move(token));
  }
  return 1;
}

int VYNTextOutLayout(LONG box[4], TextOutLayout* layout, const char* face, LONG size,
                     DWORD flags, const TextOutPaint* paint) {
  // Reports success, so a caller that repeats while it gets -1 does not go on for nothing.
  if (!box || !layout) return 1;
  int result;
  {
    // The block ends the pass before drawing starts, so its graphics object is gone when
    // VYNTextOutDrawRuns makes its own on the same device context.
    LayoutPass pass(layout, box, face, size, flags);
    result = pass.Run(paint);
  }
  // Taken from the layout and not from `box`, which a measuring pass has overwritten; drawing
  // clips to these values.
  layout->boxLeft = static_cast<float>(layout->left);
  layout->boxTop = static_cast<float>(layout->top);
  layout->boxWidth = static_cast<float>(layout->width);
  layout->boxHeight = static_cast<float>(layout->height);
  if (result == 1 && !(flags & kTextOutMeasure)) VYNTextOutDrawRuns(layout, paint);
  return result;
}
