// The reader of plain fragments (see stand_in_fragment_reader.h). It follows the HTML standard's
// tokenizer and its "in body" rules for the few elements whose rules there come down to "open it here"
// as long as every element is closed by its own end tag, and stops (false) at the first token where
// the standard does anything else:
// - a start tag of an element outside the list below, a comment, a doctype, `<` not opening a tag;
// - an end tag that is not the current element's (the standard closes, reopens or ignores there);
// - an `a` or `button` inside one of its kind, a block or `p` inside an open `p` (button scope), a
//   heading in a heading, an `li` reaching an open `li`: the cases where the standard closes one;
// - a reference that is not one of the common names or a number of a plain character with `;`;
// - NUL, carriage returns, controls, non-characters and text that is no UTF-8 (the parser replaces them);
// - a self-closed element that is not void, an attribute whose syntax is in error (no whitespace
//   between attributes, a quote or `<` in a name, a value missing after `=`);
// - a context that reads its content in another mode (tables, select, head, scripts, text areas...);
// - nesting deeper than half the tree's limit, or more nodes than the tree keeps.
// Formatting elements (`b`, `i`, `em`...) then read as any other: properly nested, each one in the
// list of active formatting elements stays open until its own end tag, so the standard never
// reconstructs one and its adoption agency only pops the current node.
#include "host/stand_in/stand_in_fragment_reader.h"

#include <gumbo.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace stand_in {
namespace {

// How the standard's "in body" rules treat a start tag of the element.
enum Rule : unsigned char {
  kNotPlain,  // left to the full parser
  kPlain,     // opened where it stands
  kBlock,     // closes an open p first (p itself among them)
  kHeading,   // a block that also closes a heading that is the current element
  kListItem,  // a block that closes an open li it reaches
  kAnchor,    // closes an open a (adoption agency)
  kButton,    // closes an open button
  kVoid,      // no content: closed at once
  kVoidBlock, // hr: no content, and closes an open p
};

Rule RuleOf(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_SPAN: case GUMBO_TAG_LABEL: case GUMBO_TAG_ABBR: case GUMBO_TAG_CITE: case GUMBO_TAG_DFN:
    case GUMBO_TAG_KBD: case GUMBO_TAG_MARK: case GUMBO_TAG_Q: case GUMBO_TAG_SAMP: case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP: case GUMBO_TAG_VAR: case GUMBO_TAG_TIME: case GUMBO_TAG_INS: case GUMBO_TAG_DEL:
    case GUMBO_TAG_BDI: case GUMBO_TAG_BDO:
    // The formatting elements (nobr aside).
    case GUMBO_TAG_B: case GUMBO_TAG_BIG: case GUMBO_TAG_CODE: case GUMBO_TAG_EM: case GUMBO_TAG_FONT:
    case GUMBO_TAG_I: case GUMBO_TAG_S: case GUMBO_TAG_SMALL: case GUMBO_TAG_STRIKE: case GUMBO_TAG_STRONG:
    case GUMBO_TAG_TT: case GUMBO_TAG_U:
      return kPlain;
    case GUMBO_TAG_ADDRESS: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_ASIDE: case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER: case GUMBO_TAG_DETAILS: case GUMBO_TAG_DIR: case GUMBO_TAG_DIV: case GUMBO_TAG_DL:
    case GUMBO_TAG_FIELDSET: case GUMBO_TAG_FIGCAPTION: case GUMBO_TAG_FIGURE: case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_HEADER: case GUMBO_TAG_HGROUP: case GUMBO_TAG_MAIN: case GUMBO_TAG_MENU: case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL: case GUMBO_TAG_SECTION: case GUMBO_TAG_SUMMARY: case GUMBO_TAG_UL: case GUMBO_TAG_P:
      return kBlock;
    case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
      return kHeading;
    case GUMBO_TAG_LI:
      return kListItem;
    case GUMBO_TAG_A:
      return kAnchor;
    case GUMBO_TAG_BUTTON:
      return kButton;
    case GUMBO_TAG_BR: case GUMBO_TAG_IMG: case GUMBO_TAG_INPUT: case GUMBO_TAG_WBR:
      return kVoid;
    case GUMBO_TAG_HR:
      return kVoidBlock;
    default:
      return kNotPlain;
  }
}

bool IsHeading(GumboTag tag) { return RuleOf(tag) == kHeading; }

// The standard's special elements among those read here that end an li's search for an open li
// (address, div and p let it go on; the others are no special elements).
bool EndsListItemSearch(GumboTag tag) {
  const Rule rule = RuleOf(tag);
  if (tag == GUMBO_TAG_ADDRESS || tag == GUMBO_TAG_DIV || tag == GUMBO_TAG_P) return false;
  return rule == kBlock || rule == kHeading || rule == kListItem || rule == kButton;
}

// Contexts whose content the standard reads in the data state "in body", as here.
bool PlainContext(GumboTag context) {
  switch (context) {
    case GUMBO_TAG_HTML: case GUMBO_TAG_SELECT: case GUMBO_TAG_TABLE: case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_COLGROUP: case GUMBO_TAG_TBODY: case GUMBO_TAG_THEAD: case GUMBO_TAG_TFOOT: case GUMBO_TAG_TR:
    case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_FRAMESET: case GUMBO_TAG_TITLE: case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_STYLE: case GUMBO_TAG_XMP: case GUMBO_TAG_IFRAME: case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_SCRIPT: case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_SVG: case GUMBO_TAG_MATH: case GUMBO_TAG_LAST:
      return false;
    default:
      return true;
  }
}

constexpr size_t kMostOpen = kDomMaxDepth / 2;

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\f'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes a text or attribute value's run takes as they are: printable ASCII and tab, line feed and
// form feed; the others (markup, references, controls, bytes beyond ASCII) are looked at one by one.
struct ByteClasses {
  bool plain[256] = {};
  ByteClasses() {
    for (int c = 0x20; c < 0x7F; ++c) plain[c] = true;
    plain['\t'] = plain['\n'] = plain['\f'] = true;
    plain['<'] = plain['&'] = false;
  }
};
const ByteClasses kBytes;

// The length of the UTF-8 sequence of a character the parser keeps as it is at `at`, or 0 (not UTF-8,
// a C1 control, a surrogate, a non-character: the parser replaces or reports those).
size_t KeptSequence(const char* at, const char* end) {
  const auto* p = reinterpret_cast<const unsigned char*>(at);
  const size_t left = static_cast<size_t>(end - at);
  const unsigned char lead = p[0];
  auto trail = [&](size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (!trail(1)) return 0;
    return lead == 0xC2 && p[1] < 0xA0 ? 0 : 2;  // U+0080..U+009F: C1 controls
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!trail(1) || !trail(2)) return 0;
    if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F)) return 0;  // overlong, surrogate
    const uint32_t value = ((lead & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    if ((value >= 0xFDD0 && value <= 0xFDEF) || value >= 0xFFFE) return 0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!trail(1) || !trail(2) || !trail(3)) return 0;
    if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F)) return 0;
    const uint32_t value = ((lead & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    return (value & 0xFFFE) == 0xFFFE ? 0 : 4;
  }
  return 0;
}

// A character a numeric reference may name here: what the parser keeps as it is.
bool PlainCodePoint(uint32_t value) {
  if (value == '\t' || value == '\n') return true;
  if (value < 0x20 || (value >= 0x7F && value <= 0x9F)) return false;
  if ((value >= 0xD800 && value <= 0xDFFF) || (value >= 0xFDD0 && value <= 0xFDEF)) return false;
  return (value & 0xFFFE) != 0xFFFE && value <= 0x10FFFF;
}

// The names read here with their `;` (each the longest name the standard's table matches there).
constexpr struct {
  const char* name;
  uint32_t value;
} kNamedReferences[] = {
    {"amp", '&'},      {"lt", '<'},        {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"copy", 0xA9},     {"reg", 0xAE},     {"laquo", 0xAB},   {"raquo", 0xBB},
    {"middot", 0xB7},  {"times", 0xD7},    {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026},
    {"bull", 0x2022},  {"euro", 0x20AC},   {"trade", 0x2122},
};

class PlainReader {
 public:
  PlainReader(const std::string& html, unsigned* nextSerial)
      : at_(html.data()), end_(html.data() + html.size()), nextSerial_(nextSerial) {}

  bool Read(std::vector<std::shared_ptr<DomNode>>* nodes) {
    while (at_ < end_) {
      const char c = *at_;
      if (kBytes.plain[static_cast<unsigned char>(c)]) {
        const char* run = at_;
        while (at_ < end_ && kBytes.plain[static_cast<unsigned char>(*at_)]) ++at_;
        text_.append(run, static_cast<size_t>(at_ - run));
      } else if (c == '<') {
        if (!FlushText()) return false;
        ++at_;
        if (at_ < end_ && IsAlpha(*at_)) {
          if (!ReadStartTag()) return false;
        } else if (at_ + 1 < end_ && *at_ == '/' && IsAlpha(at_[1])) {
          ++at_;
          if (!ReadEndTag()) return false;
        } else {
          return false;
        }
      } else if (c == '&') {
        if (!ReadReference(false, &text_)) return false;
      } else if (!ReadSequence(&text_)) {
        return false;
      }
    }
    if (!FlushText()) return false;
    while (!open_.empty()) Close();
    nodes->swap(pending_);
    return true;
  }

 private:
  struct Open {
    DomNode* node;
    GumboTag tag;
    size_t firstChild;  // its children are pending_ from there on
  };

  // A character beyond ASCII kept as it is (false for what the parser would not keep).
  bool ReadSequence(std::string* out) {
    const size_t length = KeptSequence(at_, end_);
    if (!length) return false;
    out->append(at_, length);
    at_ += length;
    return true;
  }

  // A reference at `&`, its character added to *out; false where the full parser must read it.
  bool ReadReference(bool inAttribute, std::string* out) {
    const char* const start = at_;
    const char* p = at_ + 1;
    if (p == end_ || (!IsAlpha(*p) && *p != '#')) {
      // An ampersand that starts no reference stays one.
      out->push_back('&');
      at_ = p;
      return true;
    }
    if (*p == '#') {
      ++p;
      const bool hex = p < end_ && (*p == 'x' || *p == 'X');
      if (hex) ++p;
      uint32_t value = 0;
      int digits = 0;
      for (; p < end_; ++p) {
        int digit;
        if (IsDigit(*p)) {
          digit = *p - '0';
        } else if (hex && Lower(*p) >= 'a' && Lower(*p) <= 'f') {
          digit = Lower(*p) - 'a' + 10;
        } else {
          break;
        }
        if (++digits > 7) return false;
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      }
      if (!digits || p == end_ || *p != ';' || !PlainCodePoint(value)) return false;
      AppendUtf8(value, out);
      at_ = p + 1;
      return true;
    }
    const char* name = p;
    while (p < end_ && IsAlnum(*p)) ++p;
    // In a value, letters and digits followed by `=` (a query's `&b=2`) are never a reference.
    if (inAttribute && p < end_ && *p == '=') {
      out->append(start, static_cast<size_t>(p - start));
      at_ = p;
      return true;
    }
    if (p == end_ || *p != ';') return false;
    const size_t length = static_cast<size_t>(p - name);
    for (const auto& reference : kNamedReferences) {
      if (strlen(reference.name) == length && memcmp(reference.name, name, length) == 0) {
        AppendUtf8(reference.value, out);
        at_ = p + 1;
        return true;
      }
    }
    return false;
  }

  // The name of a tag at its first letter, in lower case, as a tag of the parser (UNKNOWN for a name
  // it does not know, or one with more than letters and digits).
  GumboTag ReadTagName() {
    char name[16];
    size_t length = 0;
    while (at_ < end_ && IsAlnum(*at_)) {
      if (length == sizeof(name)) return GUMBO_TAG_UNKNOWN;
      name[length++] = Lower(*at_++);
    }
    if (at_ < end_ && !IsSpace(*at_) && *at_ != '/' && *at_ != '>') return GUMBO_TAG_UNKNOWN;
    return gumbo_tagn_enum(name, static_cast<unsigned>(length));
  }

  bool ReadStartTag() {
    const GumboTag tag = ReadTagName();
    const Rule rule = RuleOf(tag);
    if (rule == kNotPlain || !Allowed(tag, rule)) return false;
    attributes_.clear();
    names_.clear();
    values_.clear();
    bool selfClosed = false;
    for (;;) {
      const char* before = at_;
      while (at_ < end_ && IsSpace(*at_)) ++at_;
      if (at_ == end_) return false;
      if (*at_ == '>') {
        ++at_;
        break;
      }
      if (*at_ == '/') {
        if (at_ + 1 == end_ || at_[1] != '>') return false;
        at_ += 2;
        selfClosed = true;
        break;
      }
      // An attribute: whitespace before it.
      if (at_ == before || !ReadAttribute()) return false;
    }
    const bool isVoid = rule == kVoid || rule == kVoidBlock;
    if (selfClosed && !isVoid) return false;
    if (++made_ > kDomMaxNodes) return false;
    std::shared_ptr<DomNode> made = DomNewNode();
    DomNode* element = made.get();
    element->tag = gumbo_normalized_tagname(tag);
    element->serial = (*nextSerial_)++;
    if (!attributes_.empty()) {
      element->attributes.reserve(attributes_.size());
      for (const auto& attribute : attributes_) {
        element->attributes.emplace_back(std::string(names_.data() + attribute.nameAt, attribute.nameLength),
                                         std::string(values_.data() + attribute.valueAt, attribute.valueLength));
      }
    }
    pending_.push_back(std::move(made));
    if (!isVoid) {
      if (open_.size() >= kMostOpen) return false;
      open_.push_back({element, tag, pending_.size()});
    }
    return true;
  }

  // Whether the standard opens the element where it stands, given what is open.
  bool Allowed(GumboTag tag, Rule rule) const {
    switch (rule) {
      case kAnchor:
      case kButton:
        for (const Open& open : open_) {
          if (open.tag == tag) return false;
        }
        return true;
      case kHeading:
        if (!open_.empty() && IsHeading(open_.back().tag)) return false;
        return !ParagraphOpen();
      case kListItem:
        for (size_t i = open_.size(); i-- > 0;) {
          if (open_[i].tag == GUMBO_TAG_LI) return false;
          if (EndsListItemSearch(open_[i].tag)) break;
        }
        return !ParagraphOpen();
      case kBlock:
      case kVoidBlock:
        return !ParagraphOpen();
      default:
        return true;
    }
  }

  // A p open in button scope (among the elements read here only a button bounds it).
  bool ParagraphOpen() const {
    for (size_t i = open_.size(); i-- > 0;) {
      if (open_[i].tag == GUMBO_TAG_P) return true;
      if (open_[i].tag == GUMBO_TAG_BUTTON) return false;
    }
    return false;
  }

  // One attribute after the whitespace before it: its name in lower case, then its value if it has one.
  bool ReadAttribute() {
    const size_t nameAt = names_.size();
    while (at_ < end_ && !IsSpace(*at_) && *at_ != '/' && *at_ != '>' && *at_ != '=') {
      const char c = *at_;
      if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '<') return false;
      names_.push_back(Lower(c));
      ++at_;
    }
    const size_t nameLength = names_.size() - nameAt;
    if (!nameLength) return false;  // `=` where a name starts
    const size_t valueAt = values_.size();
    const char* after = at_;
    while (at_ < end_ && IsSpace(*at_)) ++at_;
    if (at_ < end_ && *at_ == '=') {
      ++at_;
      while (at_ < end_ && IsSpace(*at_)) ++at_;
      if (at_ == end_) return false;
      if (*at_ == '"' || *at_ == '\'') {
        const char quote = *at_++;
        if (!ReadValue(quote)) return false;
        // Whitespace, `/` or `>` after a quoted value.
        if (at_ < end_ && !IsSpace(*at_) && *at_ != '/' && *at_ != '>') return false;
      } else {
        if (*at_ == '>') return false;
        if (!ReadValue(0)) return false;
      }
    } else {
      // No value: what follows is read from where the name ended.
      at_ = after;
    }
    const std::string_view name(names_.data() + nameAt, nameLength);
    // The first of a name counts; the tree keeps none of the names it gives its own copies.
    bool kept = name != kDomSerialAttribute && name != kDomCheckedStateAttribute;
    for (const auto& attribute : attributes_) {
      if (kept && std::string_view(names_.data() + attribute.nameAt, attribute.nameLength) == name) kept = false;
    }
    if (kept) attributes_.push_back({nameAt, nameLength, valueAt, values_.size() - valueAt});
    return true;
  }

  // A value up to its closing quote (0: unquoted, up to whitespace or `>`), into values_.
  bool ReadValue(char quote) {
    while (at_ < end_) {
      const char c = *at_;
      if (quote ? c == quote : (IsSpace(c) || c == '>')) {
        if (quote) ++at_;
        return true;
      }
      // (`=` in an unquoted value, as in a query, is kept as it is.)
      if (!quote && (c == '"' || c == '\'' || c == '<' || c == '`')) return false;
      if (kBytes.plain[static_cast<unsigned char>(c)] || c == '<') {
        values_.push_back(c);
        ++at_;
      } else if (c == '&') {
        if (!ReadReference(true, &values_)) return false;
      } else if (!ReadSequence(&values_)) {
        return false;
      }
    }
    return false;  // the tag never ends: the parser drops it
  }

  bool ReadEndTag() {
    const GumboTag tag = ReadTagName();
    while (at_ < end_ && IsSpace(*at_)) ++at_;
    if (at_ == end_ || *at_ != '>') return false;
    ++at_;
    if (tag == GUMBO_TAG_UNKNOWN || open_.empty() || open_.back().tag != tag) return false;
    Close();
    return true;
  }

  bool FlushText() {
    if (text_.empty()) return true;
    if (++made_ > kDomMaxNodes) return false;
    std::shared_ptr<DomNode> node = DomNewNode();
    node->kind = DomNode::kText;
    node->text = text_;
    text_.clear();
    pending_.push_back(std::move(node));
    return true;
  }

  // The current element ends: its children, pending since it opened, become its own.
  void Close() {
    const Open open = open_.back();
    open_.pop_back();
    const size_t count = pending_.size() - open.firstChild;
    if (count) {
      auto& children = open.node->children;
      children.reserve(count);
      for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<DomNode>& child = pending_[open.firstChild + i];
        child->parent = open.node;
        child->indexHint = i;
        children.push_back(std::move(child));
      }
      pending_.resize(open.firstChild);
    }
  }

  struct Attribute {
    size_t nameAt, nameLength, valueAt, valueLength;
  };

  const char* at_;
  const char* const end_;
  unsigned* const nextSerial_;
  size_t made_ = 0;
  std::string text_;
  std::vector<Open> open_;
  std::vector<std::shared_ptr<DomNode>> pending_;  // the nodes of the open elements' content, in order
  // The attributes of the tag being read: their names and values in one text each.
  std::vector<Attribute> attributes_;
  std::string names_, values_;
};

}  // namespace

bool DomReadPlainFragment(const std::string& html, const std::string& contextTag, unsigned* nextSerial,
                          std::vector<std::shared_ptr<DomNode>>* nodes) {
  const GumboTag context = gumbo_tag_enum(contextTag.c_str());
  // The full parser reads a context it does not know as a div.
  if (context != GUMBO_TAG_UNKNOWN && !PlainContext(context)) return false;
  const unsigned firstSerial = *nextSerial;
  PlainReader reader(html, nextSerial);
  std::vector<std::shared_ptr<DomNode>> read;
  if (!reader.Read(&read)) {
    *nextSerial = firstSerial;
    return false;
  }
  nodes->swap(read);
  return true;
}

}  // namespace stand_in
