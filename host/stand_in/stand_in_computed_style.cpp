// What script reads of the laid-out page's computed styles (currentStyle,
// getComputedStyle, clientWidth, offsetParent): values of litehtml's
// computed styles and render items, as text in the forms pages read.
#include "host/stand_in/stand_in_layout.h"

#include <litehtml.h>
#include <litehtml/render_item.h>

#include <cstdio>
#include <cstdlib>
#include <list>
#include <set>

namespace stand_in {
namespace {

// An element's render items (protected in litehtml).
struct RenderParts : litehtml::element {
  static std::list<std::weak_ptr<litehtml::render_item>>& Renders(litehtml::element& element) {
    return element.*(&RenderParts::m_renders);
  }
};

std::shared_ptr<litehtml::render_item> FirstRender(litehtml::element& element) {
  for (const auto& weak : RenderParts::Renders(element)) {
    if (auto render = weak.lock()) return render;
  }
  return nullptr;
}

std::string Pixels(int value) { return std::to_string(value) + "px"; }
// A length that may hold a fraction (a font size of 13.5px).
std::string Pixels(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.6gpx", value);
  return text;
}

std::string Colour(const litehtml::web_color& colour) {
  char text[48];
  if (colour.alpha == 0) return "transparent";
  if (colour.alpha == 255) {
    snprintf(text, sizeof(text), "rgb(%d, %d, %d)", colour.red, colour.green, colour.blue);
  } else {
    snprintf(text, sizeof(text), "rgba(%d, %d, %d, %.2g)", colour.red, colour.green, colour.blue,
             colour.alpha / 255.0);
  }
  return text;
}

std::string Enum(int value, const char* names) { return litehtml::index_value(value, names); }

const litehtml::css_border* Side(const litehtml::css_borders& borders, const std::string& side) {
  if (side == "left") return &borders.left;
  if (side == "top") return &borders.top;
  if (side == "right") return &borders.right;
  if (side == "bottom") return &borders.bottom;
  return nullptr;
}

int Edge(const litehtml::margins& edges, const std::string& side) {
  if (side == "left") return edges.left;
  if (side == "top") return edges.top;
  if (side == "right") return edges.right;
  return edges.bottom;
}

bool IsSide(const std::string& side) { return side == "left" || side == "top" || side == "right" || side == "bottom"; }

}  // namespace

bool PageLayout::ScriptMetricsOf(unsigned serial, ScriptMetrics* metrics) {
  auto found = bySerial_.find(serial);
  if (found == bySerial_.end()) return false;
  litehtml::element::ptr element = found->second.lock();
  if (!element) return false;
  const litehtml::css_properties& css = element->css();
  *metrics = ScriptMetrics();
  metrics->positioned = css.get_position() != litehtml::element_position_static;
  metrics->fixed = css.get_position() == litehtml::element_position_fixed;
  metrics->inlineBox = css.get_display() == litehtml::display_inline;
  metrics->scrolls = css.get_overflow() != litehtml::overflow_visible;
  if (auto render = FirstRender(*element)) {
    const litehtml::margins& borders = render->get_borders();
    const litehtml::margins& padding = render->get_paddings();
    metrics->borders = {borders.left, borders.top, borders.right, borders.bottom};
    metrics->padding = {padding.left, padding.top, padding.right, padding.bottom};
  }
  return true;
}

bool PageLayout::ComputedValueOf(unsigned serial, const std::string& property, std::string* value) {
  auto found = bySerial_.find(serial);
  if (found == bySerial_.end()) return false;
  litehtml::element::ptr element = found->second.lock();
  if (!element) return false;
  const litehtml::css_properties& css = element->css();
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
  } else if (p == "z-index") {
    *value = css.get_position() == litehtml::element_position_static ? "auto" : std::to_string(css.get_z_index());
  } else if (p == "cursor") {
    *value = css.get_cursor().empty() ? "auto" : css.get_cursor();
  } else if (p == "font-family" || p == "font-weight" || p == "font-style") {
    // What the font made for the element has.
    LOGFONTW font = {};
    if (!css.get_font() || !GetObjectW(reinterpret_cast<HFONT>(css.get_font()), sizeof(font), &font)) return false;
    if (p == "font-family") {
      char face[LF_FACESIZE * 3] = {};
      WideCharToMultiByte(CP_UTF8, 0, font.lfFaceName, -1, face, sizeof(face), nullptr, nullptr);
      *value = face;
    } else if (p == "font-weight") {
      *value = std::to_string(font.lfWeight ? font.lfWeight : 400);
    } else {
      *value = font.lfItalic ? "italic" : "normal";
    }
  } else if (p == "width" || p == "height") {
    // The content box as laid out; auto when the element has no box.
    if (!render || css.get_display() == litehtml::display_inline) {
      *value = "auto";
    } else {
      const bool across = p == "width";
      const litehtml::margins& b = render->get_borders();
      const litehtml::margins& pad = render->get_paddings();
      const int size = across ? render->width() - b.left - b.right - pad.left - pad.right
                              : render->height() - b.top - b.bottom - pad.top - pad.bottom;
      *value = Pixels(size);
    }
  } else if ((p.compare(0, 7, "margin-") == 0 && IsSide(p.substr(7))) ||
             (p.compare(0, 8, "padding-") == 0 && IsSide(p.substr(8)))) {
    const bool margin = p[0] == 'm';
    const std::string side = p.substr(margin ? 7 : 8);
    if (!render) return false;
    *value = Pixels(Edge(margin ? render->get_margins() : render->get_paddings(), side));
  } else if (p.compare(0, 7, "border-") == 0) {
    // border-<side>-width, -style, -color.
    const size_t dash = p.find('-', 7);
    if (dash == std::string::npos) return false;
    const std::string side = p.substr(7, dash - 7);
    const std::string part = p.substr(dash + 1);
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
    *value = offset.is_predefined() ? "auto" : offset.to_string();
  } else {
    return false;
  }
  return true;
}

bool PageLayout::SelectAll(unsigned serial, const std::string& selectors, std::vector<unsigned>* serials) {
  auto found = bySerial_.find(serial);
  if (found == bySerial_.end()) return false;
  litehtml::element::ptr element = found->second.lock();
  if (!element) return false;
  // Each selector of the list on its own; the elements in document order
  // (their serials grow in it), each once.
  std::set<unsigned> matched;
  size_t start = 0;
  while (start <= selectors.size()) {
    size_t comma = selectors.find(',', start);
    if (comma == std::string::npos) comma = selectors.size();
    std::string one = selectors.substr(start, comma - start);
    const size_t first = one.find_first_not_of(" \t\r\n");
    const size_t last = one.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return false;
    one = one.substr(first, last - first + 1);
    litehtml::css_selector selector;
    if (!selector.parse(one)) return false;
    for (const litehtml::element::ptr& hit : element->select_all(selector)) {
      const char* number = hit->get_attr(kDomSerialAttribute);
      if (number && hit != element) matched.insert(static_cast<unsigned>(strtoul(number, nullptr, 10)));
    }
    start = comma + 1;
  }
  serials->assign(matched.begin(), matched.end());
  return true;
}

}  // namespace stand_in
