#include "sip/sip_text.h"

#include <climits>

namespace {
thread_local int gFieldCuts = 0;
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
}  // namespace

void SIPNoteFieldCut() { ++gFieldCuts; }
int SIPFieldCutCount() { return gFieldCuts; }

std::string SIPTrimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string SIPUnquoted(const std::string& text) {
  std::string t = SIPTrimmed(text);
  if (t.size() >= 2 && (t[0] == '"' || t[0] == '\'') && (t.back() == '"' || t.back() == '\'')) {
    return t.substr(1, t.size() - 2);
  }
  return t;
}

size_t SIPFindOutsideQuotes(const std::string& text, const char* set, size_t from) {
  bool quoted = false;
  for (size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' && (i == 0 || text[i - 1] != '\\')) {
      quoted = !quoted;
      continue;
    }
    if (!quoted && strchr(set, c) && c != 0) return i;
  }
  return std::string::npos;
}

size_t SIPFindLastOutsideQuotes(const std::string& text, char character) {
  bool quoted = false;
  size_t found = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' && (i == 0 || text[i - 1] != '\\')) {
      quoted = !quoted;
      continue;
    }
    if (!quoted && c == character) found = i;
  }
  return found;
}

std::vector<std::string> SIPSplitOutsideQuotes(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  const char set[2] = {separator, 0};
  size_t start = 0;
  for (;;) {
    size_t at = SIPFindOutsideQuotes(text, set, start);
    if (at == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::string SIPRemoveBlanksOutsideQuotes(const std::string& text) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' && (i == 0 || text[i - 1] != '\\')) quoted = !quoted;
    if (!quoted && IsBlank(c)) continue;
    out += c;
  }
  return out;
}

std::string SIPSqueezeBlanks(const std::string& text) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' && (i == 0 || text[i - 1] != '\\')) quoted = !quoted;
    if (!quoted && IsBlank(c) && !out.empty() && out.back() == c) continue;
    out += c;
  }
  return SIPTrimmed(out);
}

bool SIPEqualsNoCase(const std::string& a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool SIPStartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

int SIPToInt(const std::string& text, int fallback) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return fallback;
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) return fallback;
  }
  return static_cast<int>(negative ? -value : value);
}

std::vector<SIPParam> SIPSplitParams(const std::string& text, char separator) {
  std::vector<SIPParam> params;
  for (const std::string& piece : SIPSplitOutsideQuotes(text, separator)) {
    SIPParam p;
    p.raw = SIPTrimmed(piece);
    if (p.raw.empty()) continue;
    size_t eq = SIPFindOutsideQuotes(p.raw, "=");
    if (eq == std::string::npos) {
      p.name = p.raw;
    } else {
      p.name = SIPTrimmed(p.raw.substr(0, eq));
      p.value = SIPTrimmed(p.raw.substr(eq + 1));
      p.hasValue = true;
    }
    params.push_back(std::move(p));
  }
  return params;
}

std::string SIPTakeParam(std::vector<SIPParam>& params, const char* name, bool* found) {
  for (SIPParam& p : params) {
    if (!p.used && SIPEqualsNoCase(p.name, name)) {
      p.used = true;
      if (found) *found = true;
      return p.value;
    }
  }
  if (found) *found = false;
  return std::string();
}

std::string SIPRemainingParams(const std::vector<SIPParam>& params, char separator) {
  std::string out;
  for (const SIPParam& p : params) {
    if (p.used) continue;
    if (!out.empty()) out += separator;
    out += SIPRemoveBlanksOutsideQuotes(p.raw);
  }
  return out;
}
