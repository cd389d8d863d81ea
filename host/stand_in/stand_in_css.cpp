// CSS text for the layout (see stand_in_css.h).
#include "host/stand_in/stand_in_css.h"

#include <string.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <unordered_map>

#include "host/stand_in/stand_in_dom.h"
#include "runtime/thread_slot.h"

namespace stand_in {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string Trimmed(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && Blank(text[first])) ++first;
  while (last > first && Blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool OneOf(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* known : words) {
    if (_stricmp(word.c_str(), known) == 0) return true;
  }
  return false;
}

// The end of a quoted text that starts at `at` (its quote), or the text's
// end when it is not closed.
size_t QuotedEnd(const std::string& text, size_t at) {
  const char quote = text[at];
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == quote) {
      return i + 1;
    }
  }
  return text.size();
}

// Where the family begins in the value of a font shorthand: after the words
// litehtml takes for style, variant, weight, size and line height; npos
// when the value names no family.
size_t FamilyStart(const std::string& value) {
  size_t at = 0;
  while (at < value.size()) {
    if (Blank(value[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < value.size() && !Blank(value[end])) {
      end = value[end] == '"' || value[end] == '\'' ? QuotedEnd(value, end) : end + 1;
    }
    const std::string word = value.substr(at, end - at);
    const bool keyword = OneOf(word, {"normal", "italic", "oblique", "small-caps", "bold", "bolder", "lighter"});
    const bool size = isdigit(static_cast<unsigned char>(word[0])) || word[0] == '.' ||
                      word.find('/') != std::string::npos ||
                      OneOf(word, {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "smaller",
                                   "larger"});
    if (!keyword && !size) return at;
    at = end;
  }
  return std::string::npos;
}

// Whether a name of the comma-separated family list has a blank inside it.
bool FamilyNameHasBlank(const std::string& families) {
  size_t start = 0;
  for (size_t i = 0; i <= families.size();) {
    if (i < families.size() && (families[i] == '"' || families[i] == '\'')) {
      i = QuotedEnd(families, i);
      continue;
    }
    if (i == families.size() || families[i] == ',') {
      if (Trimmed(families.substr(start, i - start)).find_first_of(" \t\n\r\f") != std::string::npos) return true;
      start = i + 1;
    }
    ++i;
  }
  return false;
}

// Whether the text holds "font" in any case (else nothing is to be done).
bool MentionsFont(const std::string& css) {
  for (size_t i = 0; i + 4 <= css.size(); ++i) {
    if (_strnicmp(css.c_str() + i, "font", 4) == 0) return true;
  }
  return false;
}

}  // namespace

std::string CssForLayout(const std::string& css) {
  if (!MentionsFont(css)) return css;
  std::string out;
  size_t copied = 0;
  bool declarationStart = true;  // only blanks and comments since the last '{', '}' or ';'
  size_t i = 0;
  while (i < css.size()) {
    const char c = css[i];
    if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const size_t close = css.find("*/", i + 2);
      i = close == std::string::npos ? css.size() : close + 2;
      continue;
    }
    if (Blank(c)) {
      ++i;
      continue;
    }
    if (c == '{' || c == '}' || c == ';') {
      declarationStart = true;
      ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      declarationStart = false;
      i = QuotedEnd(css, i);
      continue;
    }
    const bool font = declarationStart && _strnicmp(css.c_str() + i, "font", 4) == 0;
    declarationStart = false;
    size_t colon = i + 4;
    while (font && colon < css.size() && Blank(css[colon])) ++colon;
    if (!font || colon >= css.size() || css[colon] != ':') {
      ++i;
      continue;
    }
    // The value runs to the declaration's end; a '{' first means a selector
    // ("font:first-child {").
    size_t end = colon + 1;
    int depth = 0;
    while (end < css.size()) {
      const char d = css[end];
      if (d == '"' || d == '\'') {
        end = QuotedEnd(css, end);
        continue;
      }
      if (d == '(') {
        ++depth;
      } else if (d == ')' && depth > 0) {
        --depth;
      } else if (depth == 0 && (d == ';' || d == '}' || d == '{')) {
        break;
      }
      ++end;
    }
    if (end < css.size() && css[end] == '{') {
      i = end;
      continue;
    }
    std::string value = css.substr(colon + 1, end - colon - 1);
    bool important = false;
    const size_t bang = value.rfind('!');
    if (bang != std::string::npos && _stricmp(Trimmed(value.substr(bang + 1)).c_str(), "important") == 0) {
      important = true;
      value.erase(bang);
    }
    const size_t family = FamilyStart(value);
    const std::string name = family == std::string::npos ? std::string() : Trimmed(value.substr(family));
    if (FamilyNameHasBlank(name)) {
      out.append(css, copied, end - copied);
      out += ";font-family:" + name + (important ? " !important" : "");
      copied = end;
    }
    i = end;
  }
  if (copied == 0) return css;
  out.append(css, copied, std::string::npos);
  return out;
}

// ---------------------------------------------------------------------------
// Selectors matched on the element tree

namespace {

enum class AttributeTest { kExists, kEquals, kWord, kDashPrefix, kPrefix, kSuffix, kContains };

struct AttributeSelector {
  std::string name;  // lower case
  AttributeTest test = AttributeTest::kExists;
  std::string value;
};

enum class Position { kFirstChild, kLastChild, kOnlyChild, kFirstOfType, kLastOfType, kOnlyOfType,
                      kNthChild, kNthLastChild, kNthOfType, kNthLastOfType, kEmpty };

struct PositionSelector {
  Position which;
  long a = 0, b = 0;  // an+b of the nth forms
};

// One compound selector ("div.item#x[title]:first-child").
struct Compound {
  std::string tag;  // lower case; empty for any
  std::vector<std::string> ids;
  std::vector<std::string> classes;
  std::vector<AttributeSelector> attributes;
  std::vector<PositionSelector> positions;
  std::vector<Compound> negated;  // :not(), one simple selector each
};

// A complex selector: compounds from left to right, the combinator before
// each one after the first (' ', '>', '+', '~').
struct Complex {
  std::vector<Compound> compounds;
  std::vector<char> combinators;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool NameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool NameChar(char c) { return NameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

// Reads a selector list that is known to be readable into complex
// selectors; refuses (false) what the tree alone cannot answer.
class TreeSelectorReader {
 public:
  explicit TreeSelectorReader(const std::string& text) : text_(text) {}

  bool Read(std::vector<Complex>* out) {
    while (true) {
      SkipBlank();
      Complex complex;
      pseudoElement_ = false;
      if (!ReadComplex(&complex)) return false;
      // A pseudo-element matches no element.
      if (!pseudoElement_) out->push_back(std::move(complex));
      SkipBlank();
      if (at_ == text_.size()) return true;
      if (text_[at_] != ',') return false;
      ++at_;
    }
  }

 private:
  char Peek(size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
  bool SkipBlank() {
    const size_t start = at_;
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    return at_ != start;
  }
  // An escape; at_ is on the backslash.
  bool Escape(std::string* out) {
    if (Peek() != '\\' || at_ + 1 >= text_.size() || text_[at_ + 1] == '\n') return false;
    ++at_;
    if (isxdigit(static_cast<unsigned char>(Peek()))) {
      unsigned long code = 0;
      for (int digits = 0; digits < 6 && isxdigit(static_cast<unsigned char>(Peek())); ++digits) {
        const char digit = static_cast<char>(tolower(static_cast<unsigned char>(text_[at_++])));
        code = code * 16 + static_cast<unsigned long>(digit <= '9' ? digit - '0' : digit - 'a' + 10);
      }
      if (Peek() == '\r' && Peek(1) == '\n') {
        at_ += 2;
      } else if (IsBlank(Peek())) {
        ++at_;
      }
      AppendUtf8(code, out);
    } else {
      *out += text_[at_++];
    }
    return true;
  }
  bool Ident(std::string* out) {
    out->clear();
    const size_t start = at_;
    if (Peek() == '-') *out += text_[at_++];
    if (NameStart(Peek())) {
      *out += text_[at_++];
    } else if (!Escape(out)) {
      at_ = start;
      return false;
    }
    while (true) {
      if (NameChar(Peek())) {
        *out += text_[at_++];
      } else if (Peek() != '\\' || !Escape(out)) {
        return true;
      }
    }
  }
  static std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
  }
  bool QuotedText(std::string* out) {
    const char quote = Peek();
    if (quote != '"' && quote != '\'') return false;
    out->clear();
    for (++at_; at_ < text_.size();) {
      const char c = text_[at_];
      if (c == quote) {
        ++at_;
        return true;
      }
      if (c == '\\') {
        if (at_ + 1 < text_.size() && text_[at_ + 1] == '\n') {
          at_ += 2;  // a line continued
        } else if (!Escape(out)) {
          return false;
        }
      } else if (c == '\n') {
        return false;
      } else {
        *out += c;
        ++at_;
      }
    }
    return false;
  }
  bool ReadComplex(Complex* complex) {
    complex->compounds.emplace_back();
    if (!ReadCompound(&complex->compounds.back())) return false;
    while (true) {
      const bool blank = SkipBlank();
      const char c = Peek();
      if (c == '\0' || c == ',') return true;
      char combinator = ' ';
      if (c == '>' || c == '+' || c == '~') {
        combinator = c;
        ++at_;
        SkipBlank();
      } else if (!blank) {
        return false;
      }
      complex->combinators.push_back(combinator);
      complex->compounds.emplace_back();
      if (!ReadCompound(&complex->compounds.back())) return false;
    }
  }
  bool ReadCompound(Compound* compound) {
    bool any = false;
    std::string name;
    if (Peek() == '*') {
      ++at_;
      any = true;
    } else if (Ident(&name)) {
      compound->tag = Lower(name);
      any = true;
    }
    while (true) {
      const char c = Peek();
      if (c == '#' || c == '.' || c == '[' || c == ':') {
        if (!ReadSimple(compound, false)) return false;
        any = true;
      } else {
        return any;
      }
    }
  }
  // One of #id, .class, [attribute], :pseudo-class into the compound.
  bool ReadSimple(Compound* compound, bool negated) {
    std::string name;
    const char c = Peek();
    if (c == '#' || c == '.') {
      ++at_;
      if (!Ident(&name)) return false;
      (c == '#' ? compound->ids : compound->classes).push_back(name);
      return true;
    }
    if (c == '[') return ReadAttribute(compound);
    if (c != ':') return false;
    ++at_;
    if (Peek() == ':') {
      ++at_;
      if (negated || !Ident(&name)) return false;
      pseudoElement_ = true;
      return true;
    }
    if (!Ident(&name)) return false;
    name = Lower(name);
    if (!negated && Peek() != '(' &&
        (name == "before" || name == "after" || name == "first-line" || name == "first-letter")) {
      pseudoElement_ = true;
      return true;
    }
    static const struct {
      const char* name;
      Position which;
    } kPlain[] = {{"first-child", Position::kFirstChild},   {"last-child", Position::kLastChild},
                  {"only-child", Position::kOnlyChild},     {"first-of-type", Position::kFirstOfType},
                  {"last-of-type", Position::kLastOfType},  {"only-of-type", Position::kOnlyOfType},
                  {"empty", Position::kEmpty}};
    if (Peek() != '(') {
      for (const auto& plain : kPlain) {
        if (name == plain.name) {
          compound->positions.push_back({plain.which});
          return true;
        }
      }
      return false;  // a state or the document: not the tree's alone
    }
    ++at_;
    SkipBlank();
    if (name == "not") {
      if (negated) return false;
      Compound inner;
      if (Peek() == '*') {
        ++at_;
      } else if (Ident(&name)) {
        inner.tag = Lower(name);
      } else if (!ReadSimple(&inner, true)) {
        return false;
      }
      compound->negated.push_back(std::move(inner));
    } else {
      static const struct {
        const char* name;
        Position which;
      } kNth[] = {{"nth-child", Position::kNthChild},
                  {"nth-last-child", Position::kNthLastChild},
                  {"nth-of-type", Position::kNthOfType},
                  {"nth-last-of-type", Position::kNthLastOfType}};
      bool known = false;
      for (const auto& nth : kNth) {
        if (name != nth.name) continue;
        PositionSelector position{nth.which};
        if (!ReadNth(&position.a, &position.b)) return false;
        compound->positions.push_back(position);
        known = true;
      }
      if (!known) return false;
    }
    SkipBlank();
    if (Peek() != ')') return false;
    ++at_;
    return true;
  }
  bool ReadAttribute(Compound* compound) {
    ++at_;  // [
    SkipBlank();
    AttributeSelector attribute;
    if (!Ident(&attribute.name)) return false;
    attribute.name = Lower(attribute.name);
    SkipBlank();
    if (Peek() == ']') {
      ++at_;
      compound->attributes.push_back(std::move(attribute));
      return true;
    }
    switch (Peek()) {
      case '=': attribute.test = AttributeTest::kEquals; break;
      case '~': attribute.test = AttributeTest::kWord; break;
      case '|': attribute.test = AttributeTest::kDashPrefix; break;
      case '^': attribute.test = AttributeTest::kPrefix; break;
      case '$': attribute.test = AttributeTest::kSuffix; break;
      case '*': attribute.test = AttributeTest::kContains; break;
      default: return false;
    }
    at_ += attribute.test == AttributeTest::kEquals ? 1 : 2;
    SkipBlank();
    if (!QuotedText(&attribute.value) && !Ident(&attribute.value)) return false;
    SkipBlank();
    if (Peek() != ']') return false;
    ++at_;
    compound->attributes.push_back(std::move(attribute));
    return true;
  }
  // an+b, odd, even.
  bool ReadNth(long* a, long* b) {
    std::string word;
    const size_t start = at_;
    if (Ident(&word)) {
      word = Lower(word);
      if (word == "odd" || word == "even") {
        *a = 2;
        *b = word == "odd" ? 1 : 0;
        return true;
      }
    }
    at_ = start;
    long sign = 1;
    if (Peek() == '+' || Peek() == '-') sign = text_[at_++] == '-' ? -1 : 1;
    bool digits = false;
    long number = 0;
    while (isdigit(static_cast<unsigned char>(Peek()))) {
      number = std::min(number * 10 + (text_[at_++] - '0'), 1000000000L);
      digits = true;
    }
    if (Peek() != 'n' && Peek() != 'N') {
      *a = 0;
      *b = sign * number;
      return digits;
    }
    ++at_;
    *a = sign * (digits ? number : 1);
    *b = 0;
    const size_t afterN = at_;
    SkipBlank();
    if (Peek() != '+' && Peek() != '-') {
      at_ = afterN;
      return true;
    }
    const long bSign = text_[at_++] == '-' ? -1 : 1;
    SkipBlank();
    if (!isdigit(static_cast<unsigned char>(Peek()))) return false;
    long offset = 0;
    while (isdigit(static_cast<unsigned char>(Peek()))) offset = std::min(offset * 10 + (text_[at_++] - '0'), 1000000000L);
    *b = bSign * offset;
    return true;
  }

  const std::string& text_;
  size_t at_ = 0;
  bool pseudoElement_ = false;
};

}  // namespace

bool HasWord(const std::string& text, const std::string& word) {
  const size_t length = word.size();
  if (length == 0) return false;
  // Word by word in place (class lists are short).
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    while (at < end && IsBlank(*at)) ++at;
    const char* const start = at;
    while (at < end && !IsBlank(*at)) ++at;
    if (static_cast<size_t>(at - start) == length && memcmp(start, word.data(), length) == 0) return true;
  }
  return false;
}

namespace {

bool AttributeMatches(const AttributeSelector& selector, const DomNode& element) {
  const std::string* value = element.Attribute(selector.name);
  if (!value) return false;
  const std::string& want = selector.value;
  switch (selector.test) {
    case AttributeTest::kExists: return true;
    case AttributeTest::kEquals: return *value == want;
    case AttributeTest::kWord: return want.find_first_of(" \t\r\n\f") == std::string::npos && HasWord(*value, want);
    case AttributeTest::kDashPrefix:
      return value->compare(0, want.size(), want) == 0 && (value->size() == want.size() || (*value)[want.size()] == '-');
    case AttributeTest::kPrefix: return !want.empty() && value->compare(0, want.size(), want) == 0;
    case AttributeTest::kSuffix:
      return !want.empty() && value->size() >= want.size() &&
             value->compare(value->size() - want.size(), want.size(), want) == 0;
    case AttributeTest::kContains: return !want.empty() && value->find(want) != std::string::npos;
  }
  return false;
}

// Whether position p (1 from the start) is an+b for some n >= 0.
bool NthMatches(long a, long b, long p) {
  if (a == 0) return p == b;
  const long rest = p - b;
  return rest % a == 0 && rest / a >= 0;
}

bool PositionMatches(const PositionSelector& selector, const DomNode& element) {
  if (selector.which == Position::kEmpty) {
    for (const auto& child : element.children) {
      if (child->kind != DomNode::kComment) return false;
    }
    return true;
  }
  const DomNode* parent = element.parent;
  if (!parent) return false;
  const bool ofType = selector.which == Position::kFirstOfType || selector.which == Position::kLastOfType ||
                      selector.which == Position::kOnlyOfType || selector.which == Position::kNthOfType ||
                      selector.which == Position::kNthLastOfType;
  // The element's place among its (like) siblings, from each end.
  long before = 0, after = 0;
  const size_t at = element.IndexInParent();
  const auto& siblings = parent->children;
  for (size_t i = 0; i < siblings.size(); ++i) {
    const DomNode& sibling = *siblings[i];
    if (i == at || sibling.kind != DomNode::kElement || (ofType && sibling.tag != element.tag)) continue;
    ++(i < at ? before : after);
  }
  switch (selector.which) {
    case Position::kFirstChild:
    case Position::kFirstOfType: return before == 0;
    case Position::kLastChild:
    case Position::kLastOfType: return after == 0;
    case Position::kOnlyChild:
    case Position::kOnlyOfType: return before == 0 && after == 0;
    case Position::kNthChild:
    case Position::kNthOfType: return NthMatches(selector.a, selector.b, before + 1);
    case Position::kNthLastChild:
    case Position::kNthLastOfType: return NthMatches(selector.a, selector.b, after + 1);
    case Position::kEmpty: break;
  }
  return false;
}

bool CompoundMatches(const Compound& compound, const DomNode& element) {
  if (element.kind != DomNode::kElement || element.IsFragment()) return false;
  if (!compound.tag.empty() && compound.tag != element.tag) return false;
  if (!compound.ids.empty()) {
    const std::string* id = element.Attribute("id");
    for (const std::string& want : compound.ids) {
      if (!id || *id != want) return false;
    }
  }
  if (!compound.classes.empty()) {
    const std::string* classes = element.Attribute("class");
    for (const std::string& want : compound.classes) {
      if (!classes || !HasWord(*classes, want)) return false;
    }
  }
  for (const AttributeSelector& attribute : compound.attributes) {
    if (!AttributeMatches(attribute, element)) return false;
  }
  for (const PositionSelector& position : compound.positions) {
    if (!PositionMatches(position, element)) return false;
  }
  for (const Compound& negated : compound.negated) {
    if (CompoundMatches(negated, element)) return false;
  }
  return true;
}

const DomNode* PreviousElement(const DomNode& element) {
  if (!element.parent) return nullptr;
  const auto& siblings = element.parent->children;
  for (size_t i = element.IndexInParent(); i > 0; --i) {
    const DomNode* sibling = siblings[i - 1].get();
    if (sibling->kind == DomNode::kElement) {
      sibling->indexHint = i - 1;
      return sibling;
    }
  }
  return nullptr;
}

// Whether compounds [0, last] match with the element matching compound
// `last`; right to left, trying each ancestor or sibling the combinator
// allows.
bool ComplexMatches(const Complex& complex, size_t last, const DomNode& element) {
  if (!CompoundMatches(complex.compounds[last], element)) return false;
  if (last == 0) return true;
  const char combinator = complex.combinators[last - 1];
  switch (combinator) {
    case '>': {
      const DomNode* parent = element.parent;
      return parent && ComplexMatches(complex, last - 1, *parent);
    }
    case ' ':
      for (const DomNode* at = element.parent; at; at = at->parent) {
        if (ComplexMatches(complex, last - 1, *at)) return true;
      }
      return false;
    case '+': {
      const DomNode* previous = PreviousElement(element);
      return previous && ComplexMatches(complex, last - 1, *previous);
    }
    case '~':
      for (const DomNode* at = PreviousElement(element); at; at = PreviousElement(*at)) {
        if (ComplexMatches(complex, last - 1, *at)) return true;
      }
      return false;
  }
  return false;
}

}  // namespace

class CssTreeSelectors : public std::enable_shared_from_this<CssTreeSelectors> {
 public:
  std::vector<Complex> complexes;
};

namespace {

// The lists this thread asked for last, found by comparing their texts: a script asks the same few
// in a loop, and a look-up here takes neither the process's lock nor a hash of the text.
struct RecentList {
  std::string text;
  std::shared_ptr<const CssTreeSelectors> list;  // null: not the tree's alone
  bool known = false;
};
struct RecentLists {
  RecentList entries[8];
  size_t next = 0;  // the place the next list read takes
};
ThreadSlot<RecentLists> g_recentLists;

std::shared_ptr<const CssTreeSelectors> ReadTreeSelectorsKept(const std::string& text);

}  // namespace

std::shared_ptr<const CssTreeSelectors> CssReadTreeSelectors(const std::string& text) {
  RecentLists& recent = g_recentLists.Get();
  for (const RecentList& entry : recent.entries) {
    if (entry.known && entry.text == text) return entry.list;
  }
  RecentList& room = recent.entries[recent.next];
  recent.next = (recent.next + 1) % (sizeof(recent.entries) / sizeof(recent.entries[0]));
  room.list = ReadTreeSelectorsKept(text);
  room.text = text;
  room.known = true;
  return room.list;
}

namespace {

std::shared_ptr<const CssTreeSelectors> ReadTreeSelectorsKept(const std::string& text) {
  // Lists read before, and those that are not the tree's alone (null).
  struct Kept {
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<const CssTreeSelectors>> lists;
  };
  static Kept* kept = new Kept();
  {
    std::lock_guard<std::mutex> hold(kept->lock);
    auto found = kept->lists.find(text);
    if (found != kept->lists.end()) return found->second;
  }
  auto list = std::make_shared<CssTreeSelectors>();
  std::shared_ptr<const CssTreeSelectors> answer;
  if (TreeSelectorReader(text).Read(&list->complexes)) answer = list;
  std::lock_guard<std::mutex> hold(kept->lock);
  // Bounded: a page that makes a new selector every time (an id in it)
  // starts the list again now and then.
  if (kept->lists.size() >= 1024) kept->lists.clear();
  kept->lists.emplace(text, answer);
  return answer;
}

}  // namespace

bool CssMatches(const CssTreeSelectors& list, const DomNode& element) {
  for (const Complex& complex : list.complexes) {
    if (ComplexMatches(complex, complex.compounds.size() - 1, element)) return true;
  }
  return false;
}

namespace {

// The last answers of CssSelect, kept while no tree changes: a script asks the same questions in a
// loop, others between them. The least recently asked one makes room; those of an older tree are let
// go as soon as they are seen. One for the process, never destroyed (a page may ask while the process
// ends), behind a lock: pages run on threads of their own.
struct KeptAnswer {
  std::shared_ptr<const CssTreeSelectors> list;  // held: no other list takes its place meanwhile
  const DomNode* root = nullptr;
  bool firstOnly = false;
  unsigned long long generation = 0;
  unsigned long long asked = 0;  // when it was last asked for
  std::vector<DomNode*> found;
  // The matches as held nodes, while something holds them (see CssSelectHeld).
  std::weak_ptr<CssMatchList> held;
};
struct KeptAnswers {
  std::mutex lock;
  KeptAnswer entries[16];
  unsigned long long asks = 0;
};
KeptAnswers* g_keptAnswers = new KeptAnswers();

void SelectBelow(const CssTreeSelectors& list, DomNode* root, bool firstOnly, std::vector<DomNode*>* out);

// The kept answer to the question, found or made now (the lock held). A kept full answer serves the
// first match too.
KeptAnswer& Kept(KeptAnswers& kept, const CssTreeSelectors& list, DomNode* root, bool firstOnly) {
  const unsigned long long generation = DomTreeGeneration();
  KeptAnswer* room = &kept.entries[0];
  for (KeptAnswer& entry : kept.entries) {
    if (entry.list && entry.generation != generation) {
      entry.list.reset();
      std::vector<DomNode*>().swap(entry.found);
      entry.held.reset();
      entry.asked = 0;
    }
    if (entry.list.get() == &list && entry.root == root && (entry.firstOnly == firstOnly || !entry.firstOnly)) {
      entry.asked = ++kept.asks;
      return entry;
    }
    if (entry.asked < room->asked) room = &entry;
  }
  room->found.clear();
  SelectBelow(list, root, firstOnly, &room->found);
  room->held.reset();
  room->list = list.shared_from_this();
  room->root = root;
  room->firstOnly = firstOnly;
  room->generation = generation;
  room->asked = ++kept.asks;
  return *room;
}

// The answer's matches, the first only when asked.
std::pair<DomNode* const*, size_t> Matches(const KeptAnswer& answer, bool firstOnly) {
  const size_t count = firstOnly ? std::min<size_t>(answer.found.size(), 1) : answer.found.size();
  return {answer.found.data(), count};
}

}  // namespace

void CssSelect(const CssTreeSelectors& list, DomNode* root, bool firstOnly, std::vector<DomNode*>* out) {
  if (list.complexes.empty()) return;
  KeptAnswers& kept = *g_keptAnswers;
  std::lock_guard<std::mutex> hold(kept.lock);
  const auto matches = Matches(Kept(kept, list, root, firstOnly), firstOnly);
  out->insert(out->end(), matches.first, matches.first + matches.second);
}

CssHeldMatches CssSelectHeld(const CssTreeSelectors& list, DomNode* root, bool firstOnly) {
  if (list.complexes.empty()) return std::make_shared<CssMatchList>();
  KeptAnswers& kept = *g_keptAnswers;
  std::unique_lock<std::mutex> hold(kept.lock);
  KeptAnswer& answer = Kept(kept, list, root, firstOnly);
  // The same held list for the same question, while the trees stay as they are (a first match alone is
  // made anew: it is wrapped at once).
  const bool same = !firstOnly && !answer.firstOnly;
  if (same) {
    if (CssHeldMatches held = answer.held.lock()) return held;
  }
  const auto matches = Matches(answer, firstOnly);
  auto held = std::make_shared<CssMatchList>();
  held->held.reserve(matches.second);
  for (size_t i = 0; i < matches.second; ++i) held->held.push_back(matches.first[i]->shared_from_this());
  held->nodes.assign(matches.first, matches.first + matches.second);
  if (same) answer.held = held;
  hold.unlock();
  if (same) DomHoldUntilChange(held);
  return held;
}

namespace {

void SelectBelow(const CssTreeSelectors& list, DomNode* root, bool firstOnly, std::vector<DomNode*>* out) {
  // One selector that starts with an id that one element has ("#list
  // .item", "#name"): only that element, or what is below it, can match.
  DomNode* below = root;
  const Complex& first = list.complexes.front();
  if (list.complexes.size() == 1 && !first.compounds.front().ids.empty() &&
      std::all_of(first.combinators.begin(), first.combinators.end(), [](char c) { return c == ' ' || c == '>'; })) {
    DomNode* document = root;
    while (document->parent) document = document->parent;
    bool only = false;
    DomNode* holder = DomFindById(document, first.compounds.front().ids.front(), &only);
    if (only) {
      if (!holder || holder == root || !root->IsAncestorOf(holder)) {
        // Nothing, or root's descendants as usual when the element holds root.
        if (!holder || !holder->IsAncestorOf(root)) return;
      } else if (first.compounds.size() == 1) {
        if (CssMatches(list, *holder)) out->push_back(holder);
        return;
      } else {
        below = holder;
      }
    }
  }
  for (DomNode* node = DomNextInTree(below, below); node; node = DomNextInTree(node, below)) {
    if (node->kind != DomNode::kElement || !CssMatches(list, *node)) continue;
    out->push_back(node);
    if (firstOnly) return;
  }
}

}  // namespace

}  // namespace stand_in
