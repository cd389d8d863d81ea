// Allocation-free pieces of the header parsers: trimming, searching outside
// quotes and cutting parameters on views into the message text, so that
// reading the common headers of a received message makes no heap copies.
// Internal to sip/. Views point into the caller's text and live no longer.
#pragma once

#include <cstddef>
#include <string_view>

#include "sip/sip_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline bool SIPIsBlankChar(char c) { return c == ' ' || c == '\t'; }

// The searches below step over 16 characters at a time where the processor
// allows it (SSE2, every x86_64 one), and finish character by character.
#if defined(__SSE2__)
using SIPChunk = __m128i;
inline SIPChunk SIPLoadChunk(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// Bit i set where character i of the chunk is c.
inline unsigned SIPChunkMatch(SIPChunk chunk, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(c))));
}
inline unsigned SIPLowestBit(unsigned mask) { return static_cast<unsigned>(__builtin_ctz(mask)); }
#endif

// Up to eight characters searched for at once (a short set written in the
// code; longer ones are not used).
struct SIPCharSet {
  constexpr explicit SIPCharSet(const char* set) {
    while (set[count] && count < 8) {
      chars[count] = set[count];
      ++count;
    }
  }
  bool Has(char c) const {
    for (int i = 0; i < count; ++i) {
      if (chars[i] == c) return true;
    }
    return false;
  }
#if defined(__SSE2__)
  unsigned Match(SIPChunk chunk) const {
    unsigned mask = 0;
    for (int i = 0; i < count; ++i) mask |= SIPChunkMatch(chunk, chars[i]);
    return mask;
  }
#endif
  char chars[8] = {};
  int count = 0;
};

// First character of the set from a position, or npos.
inline size_t SIPFindAnyView(std::string_view text, const char* set, size_t from = 0) {
  const SIPCharSet chars(set);
  const char* p = text.data();
  size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= text.size(); i += 16) {
    unsigned mask = chars.Match(SIPLoadChunk(p + i));
    if (mask) return i + SIPLowestBit(mask);
  }
#endif
  for (; i < text.size(); ++i) {
    if (chars.Has(p[i])) return i;
  }
  return std::string_view::npos;
}

// The character from a position, or npos (inline: the C library's memchr
// costs a call for the short texts searched here).
inline size_t SIPFindCharView(std::string_view text, char c, size_t from = 0) {
  const char* p = text.data();
  size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= text.size(); i += 16) {
    unsigned mask = SIPChunkMatch(SIPLoadChunk(p + i), c);
    if (mask) return i + SIPLowestBit(mask);
  }
#endif
  for (; i < text.size(); ++i) {
    if (p[i] == c) return i;
  }
  return std::string_view::npos;
}

inline size_t SIPFindBlankView(std::string_view text, size_t from = 0) {
  return SIPFindAnyView(text, " \t", from);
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
  const SIPCharSet chars(set);
  const char* p = text.data();
  const size_t n = text.size();
  bool quoted = false;
  size_t i = from;
  while (i < n) {
#if defined(__SSE2__)
    // Chunks with no quote, and outside quotes no character of the set,
    // are stepped over whole.
    while (i + 16 <= n) {
      SIPChunk chunk = SIPLoadChunk(p + i);
      unsigned mask = SIPChunkMatch(chunk, '"');
      if (!quoted) mask |= chars.Match(chunk);
      if (mask) {
        i += SIPLowestBit(mask);
        break;
      }
      i += 16;
    }
    if (i >= n) break;
#endif
    char c = p[i];
    if (c == '"' && (i == 0 || p[i - 1] != '\\')) {
      quoted = !quoted;
    } else if (!quoted && c != 0 && chars.Has(c)) {
      return i;
    }
    ++i;
  }
  return std::string_view::npos;
}
bool SIPEqualsNoCaseView(std::string_view a, const char* b);

template <size_t N>
inline void SIPCopyField(char (&field)[N], std::string_view text) {
  SIPCopyField(field, text.data(), text.size());
}
template <size_t N>
inline void SIPCopyField(SIPFieldText<N>& field, std::string_view text) {
  field.Assign(text.data(), text.size());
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
// The same joined text written whole (size - 1 characters at most and a
// terminator); returns the length of the whole text.
size_t SIPFormatRemainingParams(const SIPParamViews& params, char separator, char* field,
                                size_t size);
template <size_t N>
inline void SIPWriteRemainingParams(const SIPParamViews& params, char separator,
                                    SIPFieldText<N>& field) {
  char text[N];
  size_t n = SIPFormatRemainingParams(params, separator, text, N);
  if (n < N) {
    field.Assign(text, n);
    return;
  }
  std::string whole(n + 1, '\0');
  SIPFormatRemainingParams(params, separator, whole.data(), n + 1);
  field.Assign(whole.data(), n);
}
// Decimal value of the leading digits (after blanks), else the fallback.
int SIPViewToInt(std::string_view text, int fallback = 0);
