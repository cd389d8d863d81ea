// CSS text for the layout (see stand_in_css.h).
#include "host/stand_in/stand_in_css.h"

#include <string.h>

#include <cctype>
#include <initializer_list>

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

}  // namespace stand_in
