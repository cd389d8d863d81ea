// What script reads of the laid-out page's computed styles (currentStyle,
// getComputedStyle, clientWidth, offsetParent): values of litehtml's
// computed styles and render items, as text in the forms pages read.
#include "host/stand_in/stand_in_layout.h"

#include <litehtml.h>
#include <litehtml/render_item.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/com_object.h"
#include "host/browser_ids.h"
#include "host/stand_in/stand_in_internal.h"
#include "runtime/thread_slot.h"

namespace stand_in {

// Four decimals are printed first, then trailing zeros and a bare point go: 12.5 gives "12.5000"
// and then "12.5", and 100 gives "100.", then "100". The point stops the zero loop, so the zeros
// of 100 itself stay. A tiny negative such as -0.00001 would end as "-0" and is answered as "0".
std::string CssNumberText(double value) {
  char text[48];
  snprintf(text, sizeof(text), "%.4f", value);
  std::string out = text;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

namespace {

// An element's render items (protected in litehtml).
struct RenderParts : litehtml::element {
  // Naming the protected member through the derived type is what C++ lets a derived class do. The
  // resulting pointer belongs to litehtml::element, so it applies to any element, without a cast
  // and without a RenderParts object existing.
  static std::list<std::weak_ptr<litehtml::render_item>>& Renders(litehtml::element& element) {
    return element.*(&RenderParts::m_renders);
  }
};

// The list holds weak pointers, so expired items are passed over. Null means that the element has
// no live box, and callers must handle that.
std::shared_ptr<litehtml::render_item> FirstRender(litehtml::element& element) {
  for (const auto& weak : RenderParts::Renders(element)) {
    if (auto render = weak.lock()) return render;
  }
  return nullptr;
}

std::string Pixels(int value) { return std::to_string(value) + "px"; }
// A length that may hold a fraction (a font size of 13.5px).
std::string Pixels(double value) {
  // Six significant digits, with trailing zeros dropped by %g: 13.5 gives "13.5px" and 16.0 gives
  // "16px".
  char text[32];
  std::snprintf(text, sizeof(text), "%.6gpx", value);
  return text;
}

// The names are one of litehtml's semicolon-separated lists, and value is the position in it, so
// the enum and its list have to keep the same order.
std::string Enum(int value, const char* names) { return litehtml::index_value(value, names); }

// A length as computed values give it ("12px", "50%", "2em").
std::string Length(const litehtml::css_length& length) {
  // A number without a unit is written as pixels, so 0 becomes "0px". Predefined values such as
  // auto have no number to print, so the caller sorts them out first.
  return CssNumberText(length.val()) + Enum(length.units() == litehtml::css_units_none ? litehtml::css_units_px
                                                                                   : length.units(),
                                        css_units_strings);
}

std::string Colour(const litehtml::web_color& colour) {
  char text[48];
  // Full transparency is answered by the keyword whatever the red, green and blue parts hold.
  if (colour.alpha == 0) return "transparent";
  if (colour.alpha == 255) {
    snprintf(text, sizeof(text), "rgb(%d, %d, %d)", colour.red, colour.green, colour.blue);
  } else {
    // Alpha goes from 0..255 to a fraction with two significant digits: 128 / 255 = 0.50196 is
    // written as 0.5.
    snprintf(text, sizeof(text), "rgba(%d, %d, %d, %.2g)", colour.red, colour.green, colour.blue,
             colour.alpha / 255.0);
  }
  return text;
}

// Returns a pointer into borders, valid as long as they are. Null marks a name that is no side,
// which ComputedValueOf turns into a refusal.
const litehtml::css_border* Side(const litehtml::css_borders& borders, const std::string& side) {
  if (side == "left") return &borders.left;
  if (side == "top") return &borders.top;
  if (side == "right") return &borders.right;
  if (side == "bottom") return &borders.bottom;
  return nullptr;
}

// Any name other than the first three answers the bottom edge, so the side must have been checked
// before, by IsSide or by a non-null Side.
int Edge(const litehtml::margins& edges, const std::string& side) {
  if (side == "left") return edges.left;
  if (side == "top") return edges.top;
  if (side == "right") return edges.right;
  return edges.bottom;
}

// Reads selector lists as the control knows them (CSS 3 selectors): text
// that is not such a list, jQuery's own extensions (":first", ":eq(1)",
// ":contains()") among it, is refused, as browsers refuse it.
class SelectorReader {
 public:
  // The reader keeps a reference to the text, not a copy, so the string must outlive it. The
  // position is not reset by Split either: one reader serves one Split.
  explicit SelectorReader(const std::string& text) : text_(text) {}

  // The list's selectors, each trimmed, less those that name a
  // pseudo-element (no element matches them); false when the text is no
  // list.
  bool Split(std::vector<std::string>* out) {
    // "div, p::before, a" gives "div" and "a". A list of pseudo-elements alone gives true with
    // nothing in out, while an empty text or a trailing comma gives false, since Complex needs at
    // least one simple selector. After false, out may still hold the selectors read before the bad
    // one.
    out->clear();
    while (true) {
      SkipSpace();
      const size_t start = at_;
      // Pseudo sets this flag while Complex runs, so it has to be cleared for each selector;
      // otherwise one "::before" would drop the selectors after it too.
      pseudoElement_ = false;
      if (!Complex()) return false;
      size_t end = at_;
      while (end > start && IsSpace(text_[end - 1])) --end;
      if (!pseudoElement_) out->push_back(text_.substr(start, end - start));
      SkipSpace();
      if (at_ == text_.size()) return true;
      // Complex also stops at a ")", which has no meaning at this level and is refused here.
      if (text_[at_] != ',') return false;
      ++at_;
    }
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
  // Past the end this gives NUL, which no rule of the grammar accepts, so the callers can look
  // ahead without checking the length.
  char Peek(size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
  bool SkipSpace() {
    const size_t start = at_;
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
    return at_ != start;
  }
  static bool NameStart(char c) {
    // Bytes from 0x80 up count as name characters, so the UTF-8 bytes of a non-ASCII letter pass
    // without being decoded.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
  }
  static bool NameChar(char c) { return NameStart(c) || (c >= '0' && c <= '9') || c == '-'; }
  // An escape ("\\31 " or "\\:"); at_ is on the backslash.
  bool Escape() {
    if (Peek() != '\\' || at_ + 1 >= text_.size() || text_[at_ + 1] == '\n') return false;
    ++at_;
    if (isxdigit(static_cast<unsigned char>(text_[at_]))) {
      // Up to six hex digits form one escape, and a single space after them belongs to it: in "\31
      // 23" the escape takes the backslash, "31" and the space, and "23" goes on as ordinary name
      // characters.
      for (int digits = 0; digits < 6 && isxdigit(static_cast<unsigned char>(Peek())); ++digits) ++at_;
      if (IsSpace(Peek())) ++at_;
    } else {
      ++at_;
    }
    return true;
  }
  // An identifier; *name gets it in lower case (escapes kept as written).
  bool Ident(std::string* name = nullptr) {
    // When no identifier starts here the position goes back to start, including over a leading
    // "-". Compound relies on this: it tries a type name first and then looks for "#", ".", "[" or
    // ":" at the same place.
    const size_t start = at_;
    if (Peek() == '-') ++at_;
    if (NameStart(Peek())) {
      ++at_;
    } else if (!Escape()) {
      at_ = start;
      return false;
    }
    // Escape moves the position as part of the condition. The body then steps over a plain name
    // character, if there is one, so every pass makes progress.
    while (NameChar(Peek()) || (Peek() == '\\' && Escape())) {
      if (NameChar(Peek())) ++at_;
    }
    if (name) {
      *name = text_.substr(start, at_ - start);
      // Pseudo and Nth compare against lower-case words, so ":HOVER" and "ODD" are read like
      // ":hover" and "odd".
      for (char& c : *name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return true;
  }
  bool String() {
    // Without an opening quote the position is unchanged, so Attribute can try an identifier
    // instead. An unclosed string stops at a newline or at the end of the text, where Ident fails
    // as well, and the whole attribute is refused.
    const char quote = Peek();
    if (quote != '"' && quote != '\'') return false;
    for (++at_; at_ < text_.size(); ++at_) {
      if (text_[at_] == '\\') {
        // Steps over the escaped character, together with the loop's own increment, so that an
        // escaped quote does not end the string.
        ++at_;
      } else if (text_[at_] == quote) {
        ++at_;
        return true;
      } else if (text_[at_] == '\n') {
        return false;
      }
    }
    return false;
  }
  bool Complex() {
    if (!Compound()) return false;
    while (true) {
      // White space is itself a combinator, but it may also merely surround ">", "+" or "~", or
      // end the selector. So it is remembered first and judged by the character after it: "a b"
      // and "a > b" both go on to a second Compound, and "a " ends.
      const bool space = SkipSpace();
      const char c = Peek();
      if (c == '\0' || c == ',' || c == ')') return true;
      if (c == '>' || c == '+' || c == '~') {
        ++at_;
        SkipSpace();
      } else if (!space) {
        return false;
      }
      // A combinator must be followed by something, so "div >" fails here.
      if (!Compound()) return false;
    }
  }
  bool Compound() {
    // Tells whether anything was read, so that an empty place, as between two commas, is no
    // selector. A type name or "*" can come only first; the loop takes the other parts in any
    // order and number.
    bool any = false;
    if (Peek() == '*') {
      ++at_;
      any = true;
    } else if (Ident()) {
      any = true;
    }
    while (true) {
      const char c = Peek();
      if (c == '#' || c == '.') {
        ++at_;
        if (!Ident()) return false;
      } else if (c == '[') {
        if (!Attribute()) return false;
      } else if (c == ':') {
        if (!Pseudo(false)) return false;
      } else {
        return any;
      }
      any = true;
    }
  }
  // One simple selector (inside :not()).
  bool Simple() {
    const char c = Peek();
    if (c == '*') {
      ++at_;
      return true;
    }
    if (c == '#' || c == '.') {
      ++at_;
      return Ident();
    }
    if (c == '[') return Attribute();
    if (c == ':') return Pseudo(true);
    return Ident();
  }
  bool Attribute() {
    ++at_;  // [
    SkipSpace();
    if (!Ident()) return false;
    SkipSpace();
    if (Peek() == ']') {
      ++at_;
      return true;
    }
    if (Peek() == '=') {
      ++at_;
    } else if (strchr("~|^$*", Peek()) && Peek() != '\0' && Peek(1) == '=') {
      at_ += 2;
    } else {
      return false;
    }
    SkipSpace();
    // An unquoted value has to be an identifier: [type=text] is read, [width=5] is refused, and
    // [width="5"] is read.
    if (!String() && !Ident()) return false;
    SkipSpace();
    if (Peek() != ']') return false;
    ++at_;
    return true;
  }
  // ":name", ":name(...)" or "::name"; inside :not() no :not and no
  // pseudo-element.
  bool Pseudo(bool negated) {
    ++at_;  // :
    const bool element = Peek() == ':';
    if (element) ++at_;
    std::string name;
    if (!Ident(&name)) return false;
    static const std::set<std::string> elements = {"before", "after", "first-line", "first-letter", "selection"};
    // The assignment at the end of the condition runs only for a known name outside :not(), so a
    // refused name leaves the flag alone.
    if (element) return !negated && elements.count(name) && (pseudoElement_ = true);
    // CSS 2's pseudo-elements are also written with one colon.
    const bool oldElement = !negated && elements.count(name) && name != "selection";
    // "selection" needs two colons: written with one it gets past this line and is then missing
    // from the classes below, so it is refused.
    if (oldElement && Peek() != '(') return pseudoElement_ = true;
    static const std::set<std::string> classes = {
        "root",   "first-child", "last-child", "only-child", "first-of-type", "last-of-type", "only-of-type",
        "empty",  "link",        "visited",    "hover",      "active",        "focus",        "target",
        "enabled", "disabled",   "checked"};
    // A class from this list must stand without parentheses, and the functional ones below need
    // them: ":not" alone and ":hover()" are both refused.
    if (Peek() != '(') return classes.count(name) != 0;
    ++at_;
    SkipSpace();
    if (name == "not") {
      // Simple reads exactly one simple selector and passes negated on, so ":not(.a)" is read
      // while ":not(.a.b)", ":not(a, b)" and a nested :not are refused.
      if (negated || !Simple()) return false;
    } else if (name == "lang") {
      if (!Ident()) return false;
    } else if (name == "nth-child" || name == "nth-last-child" || name == "nth-of-type" ||
               name == "nth-last-of-type") {
      if (!Nth()) return false;
    } else {
      return false;
    }
    SkipSpace();
    if (Peek() != ')') return false;
    ++at_;
    return true;
  }
  // an+b, odd, even.
  bool Nth() {
    std::string word;
    const size_t start = at_;
    // Ident also swallows forms such as "n" or "-n", which are no keyword, so the position is put
    // back and they are read again by the steps below. "-n+3" is then taken as a sign, no digits,
    // "n", and "+3".
    if (Ident(&word) && (word == "odd" || word == "even")) return true;
    at_ = start;
    if (Peek() == '+' || Peek() == '-') ++at_;
    bool digits = false;
    while (isdigit(static_cast<unsigned char>(Peek()))) {
      ++at_;
      digits = true;
    }
    // Without an "n" this is a plain number, which needs at least one digit: "5" is read, while a
    // lone "+" is refused.
    if (Peek() != 'n' && Peek() != 'N') return digits;
    ++at_;
    const size_t afterN = at_;
    SkipSpace();
    if (Peek() != '+' && Peek() != '-') {
      // No offset follows, so the position returns to just after the "n"; white space before the
      // closing parenthesis is left to Pseudo.
      at_ = afterN;
      return true;
    }
    ++at_;
    SkipSpace();
    if (!isdigit(static_cast<unsigned char>(Peek()))) return false;
    while (isdigit(static_cast<unsigned char>(Peek()))) ++at_;
    return true;
  }

  const std::string& text_;
  size_t at_ = 0;
  bool pseudoElement_ = false;  // the selector read names a pseudo-element
};

bool IsSide(const std::string& side) { return side == "left" || side == "top" || side == "right" || side == "bottom"; }

}  // namespace

bool PageLayout::ScriptMetricsOf(unsigned serial, ScriptMetrics* metrics) {
  // bySerial_ holds weak pointers, so a serial can be known while its element is already gone.
  // Both cases answer false and leave metrics untouched.
  auto found = bySerial_.find(serial);
  if (found == bySerial_.end()) return false;
  litehtml::element::ptr element = found->second.lock();
  if (!element) return false;
  const litehtml::css_properties& css = element->css();
  *metrics = ScriptMetrics();
  metrics->positioned = css.get_position() != litehtml::element_position_static;
  metrics->fixed = css.get_position() == litehtml::element_position_fixed;
  metrics->inlineBox = css.get_display() == litehtml::display_inline;
  // Anything but visible counts, overflow: hidden included.
  metrics->scrolls = css.get_overflow() != litehtml::overflow_visible;
  // Without a box the edges keep the values of a fresh ScriptMetrics, and the call still succeeds,
  // because the flags above come from the style alone.
  if (auto render = FirstRender(*element)) {
    const litehtml::margins& borders = render->get_borders();
    const litehtml::margins& padding = render->get_paddings();
    metrics->borders = {borders.left, borders.top, borders.right, borders.bottom};
    metrics->padding = {padding.left, padding.top, padding.right, padding.bottom};
  }
  return true;
}

// Properties are matched by their hyphenated lower-case CSS names; a name without a branch answers
// false. On every false return, *value is left as it was.
bool PageLayout::ComputedValueOf(unsigned serial, const std::string& property, std::string* value) {
  auto found = bySerial_.find(serial);
  if (found == bySerial_.end()) return false;
  litehtml::element::ptr element = found->second.lock();
  if (!element) return false;
  const litehtml::css_properties& css = element->css();
  // May be null, for instance for an element that is not displayed. The branches that use laid-out
  // sizes each decide what that means for them.
  std::shared_ptr<litehtml::render_item> render = FirstRender(*element);
  const std::string& p = property;
  if (p == "display") {
    *value = Enum(css.get_display(), style_display_strings);
  } else if (p == "position") {
    *value = Enum(css.get_position(), element_position_strings);
  } else if (p == "float") {
    *value = Enum(css.get_float(), element_float_strings);
  } else if (p == "clear") {
    *value = Enum(css.get_clear(), element_clear_strings);
  } else if (p == "overflow" || p == "overflow-x" || p == "overflow-y") {
    *value = Enum(css.get_overflow(), overflow_strings);
  } else if (p == "visibility") {
    *value = Enum(css.get_visibility(), visibility_strings);
  } else if (p == "white-space") {
    *value = Enum(css.get_white_space(), white_space_strings);
  } else if (p == "text-align") {
    *value = Enum(css.get_text_align(), text_align_strings);
  } else if (p == "vertical-align") {
    // A length or percentage answers the pixels it raises the box by.
    const int shift = css.get_vertical_align_shift();
    *value = shift ? Pixels(shift) : Enum(css.get_vertical_align(), vertical_align_strings);
  } else if (p == "text-transform") {
    *value = Enum(css.get_text_transform(), text_transform_strings);
  } else if (p == "box-sizing") {
    *value = Enum(css.get_box_sizing(), box_sizing_strings);
  } else if (p == "list-style-type") {
    *value = Enum(css.get_list_style_type(), list_style_type_strings);
  } else if (p == "list-style-position") {
    *value = Enum(css.get_list_style_position(), list_style_position_strings);
  } else if (p == "border-collapse") {
    *value = Enum(css.get_border_collapse(), border_collapse_strings);
  } else if (p == "color") {
    *value = Colour(css.get_color());
  } else if (p == "background-color") {
    *value = Colour(css.get_bg().m_color);
  } else if (p == "font-size") {
    *value = Pixels(css.get_font_size());
  } else if (p == "line-height") {
    *value = Pixels(css.get_line_height());
  } else if (p == "opacity") {
    // Read as the property's text, without inheritance, and empty when it is not set. A number is
    // held to the range 0 to 1, so "1.5" answers "1" and ".50" answers "0.5".
    const std::string opacity = element->get_string_property(litehtml::_id("opacity"), false, "", 0);
    *value = opacity.empty() ? "1" : CssNumberText(std::min(1.0, std::max(0.0, atof(opacity.c_str()))));
  } else if (p == "z-index") {
    *value = css.get_position() == litehtml::element_position_static ? "auto" : std::to_string(css.get_z_index());
  } else if (p == "cursor") {
    *value = css.get_cursor().empty() ? "auto" : css.get_cursor();
  } else if (p == "font-family" || p == "font-weight" || p == "font-style") {
    // What the font made for the element has.
    LOGFONTW font = {};
    // The font handle is taken to be a GDI HFONT, so whatever creates fonts for the layout must
    // hand out such handles. With no font, or when GDI cannot describe it, there is no answer.
    if (!css.get_font() || !GetObjectW(reinterpret_cast<HFONT>(css.get_font()), sizeof(font), &font)) return false;
    if (p == "font-family") {
      // A face name has at most LF_FACESIZE UTF-16 units with its terminator, and a unit needs at
      // most three bytes in UTF-8, so the name fits whole.
      char face[LF_FACESIZE * 3] = {};
      WideCharToMultiByte(CP_UTF8, 0, font.lfFaceName, -1, face, sizeof(face), nullptr, nullptr);
      *value = face;
    } else if (p == "font-weight") {
      *value = std::to_string(font.lfWeight ? font.lfWeight : 400);
    } else {
      *value = font.lfItalic ? "italic" : "normal";
    }
  } else if (p == "width" || p == "height") {
    // The content box as laid out (the border box for box-sizing:
    // border-box, as it was given); auto when the element has no box.
    if (!render || css.get_display() == litehtml::display_inline) {
      *value = "auto";
    } else {
      const bool across = p == "width";
      // pos() is the content box. For border-box the edges are added back: a content width of 180
      // with 8px padding and 2px border on both sides answers 180 + 4 + 16 = "200px".
      int size = across ? render->pos().width : render->pos().height;
      if (css.get_box_sizing() == litehtml::box_sizing_border_box) {
        const litehtml::margins& b = render->get_borders();
        const litehtml::margins& pad = render->get_paddings();
        size += across ? b.left + b.right + pad.left + pad.right : b.top + b.bottom + pad.top + pad.bottom;
      }
      *value = Pixels(size);
    }
  } else if ((p.compare(0, 7, "margin-") == 0 && IsSide(p.substr(7))) ||
             (p.compare(0, 8, "padding-") == 0 && IsSide(p.substr(8)))) {
    // The condition above allows two prefixes, so the first letter is enough to tell them apart
    // and to choose how many characters to cut.
    const bool margin = p[0] == 'm';
    const std::string side = p.substr(margin ? 7 : 8);
    // Margins and padding are the laid-out ones, so without a box there is no answer, whereas a
    // border width then answers "0px".
    if (!render) return false;
    *value = Pixels(Edge(margin ? render->get_margins() : render->get_paddings(), side));
  } else if (p.compare(0, 7, "border-") == 0) {
    // border-<side>-width, -style, -color.
    const size_t dash = p.find('-', 7);
    // "border-top-width" has its second dash at 10, giving side "top" and part "width". A
    // shorthand such as "border-width" has no second dash and is refused. "border-collapse" would
    // be refused too, so its branch has to stay ahead of this one.
    if (dash == std::string::npos) return false;
    const std::string side = p.substr(7, dash - 7);
    const std::string part = p.substr(dash + 1);
    // Style and colour come from the computed style, so they are known without a box; the width
    // comes from the laid-out borders.
    const litehtml::css_border* border = Side(css.get_borders(), side);
    if (!border) return false;
    if (part == "width") {
      *value = Pixels(render ? Edge(render->get_borders(), side) : 0);
    } else if (part == "style") {
      *value = Enum(border->style, border_style_strings);
    } else if (part == "color") {
      *value = Colour(border->color);
    } else {
      return false;
    }
  } else if (IsSide(p)) {
    const litehtml::css_offsets& offsets = css.get_offsets();
    const litehtml::css_length& offset = p == "left"    ? offsets.left
                                         : p == "top"   ? offsets.top
                                         : p == "right" ? offsets.right
                                                        : offsets.bottom;
    // Predefined stands for the keyword auto here, so this has to be tested before the number is
    // used.
    if (offset.is_predefined()) {
      *value = "auto";
    } else if (offset.units() == litehtml::css_units_percentage && render && render->parent()) {
      // A percentage of the box it is placed in, in pixels.
      const litehtml::position& within = render->parent()->pos();
      // Left and right count against the width, top and bottom against the height: left: 25% in a
      // box 640 wide answers "160px". An element without a box, or whose box has no parent, falls
      // through and answers "25%" as it stands.
      const bool across = p == "left" || p == "right";
      *value = CssNumberText(offset.val() * (across ? within.width : within.height) / 100.0) + "px";
    } else {
      *value = Length(offset);
    }
  } else {
    return false;
  }
  return true;
}

namespace {
// The answers for the lists this thread read (a page asks the same ones in its loops), bounded: a page
// that makes a new list every time (an id in it) starts them again now and then.
struct ReadableLists {
  std::unordered_map<std::string, bool> answers;
};
ThreadSlot<ReadableLists> g_readableLists;
constexpr size_t kMostReadableLists = 1024;
}  // namespace

// Refusals are remembered as well as acceptances, keyed by the exact text, so lists that differ in
// spacing alone are read separately. True speaks for the grammar of SelectorReader; SelectAll also
// needs litehtml to parse each selector.
bool SelectorListReadable(const std::string& selectors) {
  auto& answers = g_readableLists.Get().answers;
  const auto found = answers.find(selectors);
  if (found != answers.end()) return found->second;
  std::vector<std::string> list;
  const bool readable = SelectorReader(selectors).Split(&list);
  // The whole map is emptied at the bound, before the new answer goes in, so it holds at most
  // kMostReadableLists entries. This happens only on a miss, after the found entry is no longer
  // needed.
  if (answers.size() >= kMostReadableLists) answers.clear();
  answers.emplace(selectors, readable);
  return readable;
}

bool PageLayout::SelectAll(unsigned serial, const std::string& selectors, std::vector<unsigned>* serials) {
  auto found = bySerial_.find(serial);
  if (found == bySerial_.end()) return false;
  litehtml::element::ptr element = found->second.lock();
  if (!element) return false;
  // Each selector of the list on its own; the elements in document order
  // (their serials grow in it), each once.
  std::vector<std::string> list;
  // A list of pseudo-elements alone is valid but leaves nothing to match, so the result is true
  // with no serials. On false, *serials is not changed.
  if (!SelectorReader(selectors).Split(&list)) return false;
  // The set sorts by number and drops repeats: for "p, .a" an element that is both is matched
  // twice and reported once.
  std::set<unsigned> matched;
  for (const std::string& one : list) {
    litehtml::css_selector selector;
    if (!selector.parse(one)) return false;
    for (const litehtml::element::ptr& hit : element->select_all(selector)) {
      const char* number = hit->get_attr(kDomSerialAttribute);
      // Elements that carry no serial attribute cannot be named to script and are passed over. The
      // starting element is left out as well, since a query answers descendants.
      if (number && hit != element) matched.insert(static_cast<unsigned>(strtoul(number, nullptr, 10)));
    }
  }
  serials->assign(matched.begin(), matched.end());
  return true;
}

bool SelectOutsideDocument(DomNode* root, const std::string& selectors, std::vector<unsigned>* serials) {
  if (!root || root->kind != DomNode::kElement) return false;
  // The root must already be owned by a shared_ptr, as shared_from_this requires. An element that
  // is no fragment is laid out itself, without copying.
  std::shared_ptr<DomNode> top = root->shared_from_this();
  if (root->IsFragment()) {
    // A fragment is no element of HTML: its children are laid out in an element that stands for it
    // (copies, so that they stay the fragment's; the serials lead back to them).
    auto stand = DomNewNode();
    stand->tag = "div";
    stand->serial = root->serial;
    // A stack of pairs replaces recursion. Nodes are visited in no particular order, but the
    // children of a node are copied in one pass, so their order is kept. The raw pointers stay
    // valid because stand owns the copies through their parents' children lists.
    std::vector<std::pair<const DomNode*, DomNode*>> pending{{root, stand.get()}};
    while (!pending.empty()) {
      auto [from, to] = pending.back();
      pending.pop_back();
      for (const auto& child : from->children) {
        auto copy = DomNewNode();
        copy->kind = child->kind;
        copy->tag = child->tag;
        copy->attributes = child->attributes;
        copy->text = child->text;
        // The copy answers under the original's serial, so the numbers returned name the nodes of
        // the fragment and not these copies.
        copy->serial = child->serial;
        copy->parent = to;
        to->children.push_back(copy);
        pending.push_back({child.get(), copy.get()});
      }
    }
    top = stand;
  }
  // A document of its own, fetching nothing (what is not in the document loads nothing for this).
  PageLayout detached(L"about:blank", [](const std::wstring&, std::string*) { return false; });
  // The root is set and laid out before the query, because SelectAll looks elements up in this
  // layout's own bySerial_. The result is plain numbers, so it outlasts detached, which ends with
  // this call.
  detached.SetRoot(top);
  detached.Layout(800, 600);
  return detached.SelectAll(root->serial, selectors, serials);
}

}  // namespace stand_in
