/*
 * Trims, quotes, splits, compares and converts the short texts found in SIP headers. Several
 * std::string functions hand their work to a string_view counterpart and copy out the result.
 * Parameters pass through three steps: a split into items, takes by name that mark items used, and
 * a join of the unused items, which therefore has to come after the takes. Separate from this is a
 * per-thread count of values cut at a field's width.
 */
#include "sip/sip_text.h"

#include "sip/sip_views.h"

#include <windows.h>

#include <climits>
#include <cstdint>

namespace {
thread_local int gFieldCuts = 0;
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The count is kept in a thread-local slot of the system's, as a number:
// reaching a C++ thread_local costs a lock-guarded lookup in this runtime,
// and every message read asks for the count twice. gFieldCuts serves only
// if no slot could be had.
DWORD CutSlot() {
  // Runs once for the process: threads share the slot's index, while the number in it is each
  // thread's own and starts at zero. A failed TlsAlloc is remembered too, so both functions below
  // keep to the same counter.
  static const DWORD slot = TlsAlloc();
  return slot;
}
}  // namespace

void SIPNoteFieldCut() {
  DWORD slot = CutSlot();
  if (slot == TLS_OUT_OF_INDEXES) {
    ++gFieldCuts;
    return;
  }
  // A successful TlsGetValue resets the thread's last error, so the caller's error code is saved
  // here and put back afterwards.
  DWORD error = GetLastError();
  TlsSetValue(slot, reinterpret_cast<void*>(reinterpret_cast<intptr_t>(TlsGetValue(slot)) + 1));
  SetLastError(error);
}

// Nothing here resets the count, so only the difference between two readings on the same thread
// has a meaning.
int SIPFieldCutCount() {
  DWORD slot = CutSlot();
  if (slot == TLS_OUT_OF_INDEXES) return gFieldCuts;
  DWORD error = GetLastError();
  int count = static_cast<int>(reinterpret_cast<intptr_t>(TlsGetValue(slot)));
  SetLastError(error);
  return count;
}

std::string SIPTrimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string SIPQuotedString(const char* text) {
  std::string out = "\"";
  for (const char* p = text ? text : ""; *p; ++p) {
    // A line end inside the value would end the header line it is written into. A null text gives
    // an empty pair of quotes.
    if (*p == '\r' || *p == '\n') continue;
    if (*p == '"' || *p == '\\') out += '\\';
    out += *p;
  }
  return out + "\"";
}

std::string SIPUnquoted(const std::string& text) { return std::string(SIPUnquoteView(text)); }

size_t SIPFindOutsideQuotes(const std::string& text, const char* set, size_t from) {
  return SIPFindOutsideQuotesView(text, set, from);
}

// Scans forward although the last match is wanted, because whether a position is quoted is known
// only from the quotes before it. After a quote that is never closed, nothing more is found.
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
    // With a separator at the very end, start becomes text.size(), which substr accepts, giving a
    // last empty piece: "a,,b," splits into "a", "", "b" and "".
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
    // Compares with the last character kept, so a blank next to a tab leaves both standing.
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

int SIPToInt(const std::string& text, int fallback) { return SIPViewToInt(text, fallback); }

std::vector<SIPParam> SIPSplitParams(const std::string& text, char separator) {
  SIPParamViews views;
  SIPSplitParamViews(text, separator, &views);
  // At most SIPParamViews::kMax items come back, as the view version sets the limit. The pieces
  // are copied into strings, so the result does not depend on text.
  std::vector<SIPParam> params(static_cast<size_t>(views.count));
  for (int i = 0; i < views.count; ++i) {
    const SIPParamViews::Item& item = views.items[i];
    params[i].raw.assign(std::string_view(item.raw));
    params[i].name.assign(std::string_view(item.name));
    params[i].value.assign(std::string_view(item.value));
    params[i].hasValue = item.hasValue;
  }
  return params;
}

std::string SIPTakeParam(std::vector<SIPParam>& params, const char* name, bool* found) {
  for (SIPParam& p : params) {
    if (!p.used && SIPEqualsNoCase(p.name, name)) {
      // A used item is passed over by the next call, so repeated calls with one name yield its
      // duplicates in order.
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

// ---------------------------------------------------------------------------
// Views

std::string_view SIPUnquoteView(std::string_view text) {
  std::string_view t = SIPTrimView(text);
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (t.size() >= 2 && (t[0] == '"' || t[0] == '\'') && (t.back() == '"' || t.back() == '\'')) {
    return t.substr(1, t.size() - 2);
  }
  return t;
}

bool SIPEqualsNoCaseView(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    // Testing b[i] first stops the loop at the end of b when a is longer; the final test rejects a
    // longer b.
    if (!b[i] || Lower(a[i]) != Lower(b[i])) return false;
  }
  return b[i] == 0;
}

void SIPSplitParamViews(std::string_view text, char separator, SIPParamViews* out) {
  out->count = 0;
  const size_t n = text.size();
  size_t start = 0;
  while (start <= n) {
    size_t end = start;
    size_t eq = std::string_view::npos;
    bool quoted = false;
    // In the last free item separators no longer end the piece, so everything left goes into it
    // and no text is lost.
    bool last = out->count == SIPParamViews::kMax - 1;
    for (; end < n; ++end) {
      char c = text[end];
      if (c == '"' && (end == 0 || text[end - 1] != '\\')) {
        quoted = !quoted;
        continue;
      }
      if (quoted) continue;
      if (c == separator && !last) break;
      if (c == '=' && eq == std::string_view::npos) eq = end;
    }
    size_t b = start, e = end;
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    // Blank pieces take no item. "a = 1;;lr" gives two: "a" with value "1", then, after the empty
    // piece, the flag "lr".
    if (e > b) {
      SIPParamViews::Item& item = out->items[out->count++];
      item.raw = text.substr(b, e - b);
      item.used = false;
      if (eq == std::string_view::npos || eq >= e) {
        item.name = item.raw;
        item.value = std::string_view();
        item.hasValue = false;
      } else {
        size_t ne = eq, vb = eq + 1;
        while (ne > b && IsBlank(text[ne - 1])) --ne;
        while (vb < e && IsBlank(text[vb])) ++vb;
        item.name = text.substr(b, ne - b);
        item.value = text.substr(vb, e - vb);
        // "lr=" gets an empty value with hasValue true, which tells it from the bare flag "lr".
        item.hasValue = true;
      }
    }
    start = end + 1;
  }
}

std::string_view SIPTakeParamView(SIPParamViews* params, const char* name, bool* found) {
  const size_t length = strlen(name);
  for (int i = 0; i < params->count; ++i) {
    SIPParamViews::Item& item = params->items[i];
    if (!item.used && item.name.size == length && SIPEqualsNoCaseView(item.name, name)) {
      item.used = true;
      if (found) *found = true;
      return item.value;
    }
  }
  if (found) *found = false;
  return std::string_view();
}

size_t SIPFormatRemainingParams(const SIPParamViews& params, char separator, char* field,
                                size_t size) {
  size_t at = 0;
  auto put = [&](char c) {
    if (at + 1 < size) field[at] = c;
    // Counts characters that were not stored too, so the result is the full length. With size 5,
    // "a=1;lr" stores "a=1;" and a terminator and returns 6, which the caller below sees as a cut.
    ++at;
  };
  bool first = true;
  for (int i = 0; i < params.count; ++i) {
    const SIPParamViews::Item& item = params.items[i];
    if (item.used) continue;
    if (!first) put(separator);
    first = false;
    bool quoted = false;
    std::string_view raw = item.raw;
    for (size_t k = 0; k < raw.size(); ++k) {
      char c = raw[k];
      if (c == '"' && (k == 0 || raw[k - 1] != '\\')) quoted = !quoted;
      if (!quoted && IsBlank(c)) continue;
      put(c);
    }
  }
  if (size) field[at < size ? at : size - 1] = 0;
  return at;
}

void SIPWriteRemainingParams(const SIPParamViews& params, char separator, char* field,
                             size_t size) {
  if (SIPFormatRemainingParams(params, separator, field, size) >= size) SIPNoteFieldCut();
}

int SIPViewToInt(std::string_view text, int fallback) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return fallback;
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so value stays far below the range of long long however many
    // digits follow. The sign is applied later, so -2147483648 also gives the fallback.
    if (value > INT_MAX) return fallback;
  }
  return static_cast<int>(negative ? -value : value);
}
