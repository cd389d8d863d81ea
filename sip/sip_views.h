// Allocation-free pieces of the header parsers: trimming, searching outside
// quotes and cutting parameters on views into the message text, so that
// reading the common headers of a received message makes no heap copies.
// Internal to sip/. Views point into the caller's text and live no longer.
#pragma once

#include <cstddef>
#include <string_view>

#include "sip/sip_text.h"

inline bool SIPIsBlankChar(char c) { return c == ' ' || c == '\t'; }

// First character of the set from a position, or npos. The set is short;
// the loops stay inline (a call into the C library per character is what
// made the readers slow).
inline size_t SIPFindAnyView(std::string_view text, const char* set, size_t from = 0) {
  for (size_t i = from; i < text.size(); ++i) {
    for (const char* s = set; *s; ++s) {
      if (text[i] == *s) return i;
    }
  }
  return std::string_view::npos;
}

// The character from a position, or npos (inline: the C library's memchr
// costs a call for the short texts searched here).
inline size_t SIPFindCharView(std::string_view text, char c, size_t from = 0) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == c) return i;
  }
  return std::string_view::npos;
}

inline size_t SIPFindBlankView(std::string_view text, size_t from = 0) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == ' ' || text[i] == '\t') return i;
  }
  return std::string_view::npos;
}

// A token character of RFC 3261: letters, digits and -.!%*_+`'~
inline bool SIPIsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '!': case '%': case '*': case '_': case '+': case '`': case '\'':
    case '~':
      return true;
    default:
      return false;
  }
}

inline std::string_view SIPTrimView(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && SIPIsBlankChar(text[b])) ++b;
  while (e > b && SIPIsBlankChar(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// Trimmed, then one pair of enclosing quotes (single or double) removed.
std::string_view SIPUnquoteView(std::string_view text);
// First character of the set outside double quotes from a position, or npos
// (a quote after a backslash does not count).
inline size_t SIPFindOutsideQuotesView(std::string_view text, const char* set, size_t from = 0) {
  const char* p = text.data();
  bool quoted = false;
  for (size_t i = from; i < text.size(); ++i) {
    char c = p[i];
    if (c == '"' && (i == 0 || p[i - 1] != '\\')) {
      quoted = !quoted;
      continue;
    }
    if (quoted || c == 0) continue;
    for (const char* s = set; *s; ++s) {
      if (c == *s) return i;
    }
  }
  return std::string_view::npos;
}
bool SIPEqualsNoCaseView(std::string_view a, const char* b);

template <size_t N>
inline void SIPCopyField(char (&field)[N], std::string_view text) {
  SIPCopyField(field, text.data(), text.size());
}

// A view that is left unset when made without a value, so that a table of
// them costs nothing until it is filled.
struct SIPTextView {
  const char* data;
  size_t size;
  SIPTextView() = default;
  SIPTextView(std::string_view text) : data(text.data()), size(text.size()) {}
  operator std::string_view() const { return std::string_view(data, size); }
};

// Parameters "name=value;flag;..." cut into views (at most kMax; more are
// kept together in the last one's raw text, so nothing is lost). Only the
// first count items are set.
struct SIPParamViews {
  static constexpr int kMax = 24;
  struct Item {
    SIPTextView name, value, raw;
    bool hasValue;
    bool used;
  };
  Item items[kMax];
  int count = 0;
};
void SIPSplitParamViews(std::string_view text, char separator, SIPParamViews* out);
// The first unused parameter of that name (ignoring case), marked used.
std::string_view SIPTakeParamView(SIPParamViews* params, const char* name,
                                  bool* found = nullptr);
// The unused pieces joined with the separator, blanks outside quotes
// removed, written into the field (a cut is counted as for SIPCopyField).
void SIPWriteRemainingParams(const SIPParamViews& params, char separator, char* field,
                             size_t size);
template <size_t N>
inline void SIPWriteRemainingParams(const SIPParamViews& params, char separator,
                                    char (&field)[N]) {
  SIPWriteRemainingParams(params, separator, field, N);
}
// Decimal value of the leading digits (after blanks), else the fallback.
int SIPViewToInt(std::string_view text, int fallback = 0);
