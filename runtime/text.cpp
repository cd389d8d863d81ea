/*
 * Searches, edits, splits, copies and parses zero-terminated byte and wide texts, folding letter
 * case for ASCII only. The searches and the parameter parser share a few small rules: case
 * folding, which quotes switch the quoted state, and membership in a character class. Edits work
 * in the caller's buffer; those that may outgrow a fixed buffer take its size and, when it is too
 * small, set ERROR_INSUFFICIENT_BUFFER and leave the text as it was. New texts come from MemAlloc
 * and belong to the caller. Several of them get no terminator of their own, so these blocks must
 * arrive filled with zeros.
 */
#include "runtime/text.h"

#include <objbase.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "runtime/heap.h"

namespace {

// Independent of the locale: 'a' (97) becomes 'A' (65), while accented letters stay as they are
// and must match exactly.
inline char FoldChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline wchar_t FoldWide(wchar_t c) {
  return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
}
inline bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
inline bool IsWideBlankOrTab(wchar_t c) { return c == L' ' || c == L'\t'; }

// A double quote that switches the quoted state: not after a backslash.
inline bool IsSwitchingQuote(const char* text, const char* p) {
  // The test for the start keeps p[-1] from reading in front of the text. Only one character back
  // is looked at, so a quote after two backslashes does not switch either.
  return *p == '"' && (p == text || p[-1] != '\\');
}

// Membership in a character class: "^" first negates; null or "" admits
// every character. Letter case counts.
bool InClass(char c, const char* cls) {
  // strchr also finds the terminator of cls, so without this a scan over class members could run
  // past the end of its text.
  if (c == 0) return false;
  if (!cls || !*cls) return true;
  // "^,;" admits all but comma and semicolon; a lone "^" admits every character.
  if (*cls == '^') return std::strchr(cls + 1, c) == nullptr;
  return std::strchr(cls, c) != nullptr;
}

// Compares n characters ignoring ASCII case.
bool EqualFoldN(const char* a, const char* b, size_t n) {
  // The pattern's n characters are not zero, so a shorter text differs at its terminator and is
  // not read beyond it.
  for (size_t i = 0; i < n; i++) {
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  return true;
}

// Removes count bytes at p (the text's terminator moves with it).
void CutAt(char* p, size_t count) {
  // p + count may be at most the terminator. Cutting 2 bytes at the "b" of "abcdef" moves "def"
  // and its terminator, giving "adef".
  size_t rest = std::strlen(p + count);
  std::memmove(p, p + count, rest + 1);
}

char* InsufficientBuffer() {
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nullptr;
}

// Collapses (or removes) a character outside quotes.
void RemoveOutsideQuotes(char* text, char character, bool collapse) {
  bool quoted = false;
  char* out = text;
  for (char* p = text; *p; ++p) {
    if (IsSwitchingQuote(text, p)) quoted = !quoted;
    // A closing quote has just switched the state off, so the last test is what keeps quotes in
    // the text when the character itself is a double quote.
    if (!quoted && *p == character && character != '"') {
      if (!collapse) continue;
      // Looks at the output, not the input, so a run of any length shrinks to one: "a,,,b" becomes
      // "a,b".
      if (out > text && out[-1] == character) continue;
    }
    *out++ = *p;
  }
  *out = 0;
}

// Wildcard matcher over a pattern whose "*" runs are already single.
bool WildcardCharMatches(char patternChar, char textChar, int flags) {
  // With this flag a wildcard in the text matches any single pattern character too.
  if ((flags & kWildcardTextWildcards) && (textChar == '?' || textChar == '*')) return true;
  return (flags & kWildcardExact) ? patternChar == textChar
                                  : FoldChar(patternChar) == FoldChar(textChar);
}

bool MatchFrom(const char* p, const char* t, int flags) {
  // Greedy match with one remembered star; enough because "*" matches any
  // run and the rest after the last star only has to match somewhere.
  const char* starPattern = nullptr;
  const char* starText = nullptr;
  while (*t) {
    if (*p == '*') {
      starPattern = ++p;
      starText = t;
      // A star at the end of the pattern takes the whole rest of the text.
      if (!*p) return true;
      continue;
    }
    if (*p && (*p == '?' || WildcardCharMatches(*p, *t, flags))) {
      ++p;
      ++t;
      continue;
    }
    if (!starPattern) return false;
    // On a mismatch the last star takes one more character and the pattern resumes behind it.
    // "*ab" on "aab": "a" fits, "b" fails on the second "a", the star takes the first "a", and
    // "ab" then fits.
    p = starPattern;
    t = ++starText;
  }
  while (*p == '*') ++p;
  // The pattern must be used up as well: "ab*" matches "ab", while "abc" does not.
  return *p == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Search and compare.

bool IsEmptyString(const char* text) { return !text || !*text; }
bool IsEmptyWideString(const wchar_t* text) { return !text || !*text; }

// An empty pattern finds nothing here, whereas strstr would give the start of the text.
char* StrIStr(const char* text, const char* pattern) {
  if (!text || !pattern || !*pattern) return nullptr;
  size_t n = std::strlen(pattern);
  for (const char* p = text; *p; ++p) {
    if (FoldChar(*p) == FoldChar(*pattern) && EqualFoldN(p, pattern, n)) return const_cast<char*>(p);
  }
  return nullptr;
}

wchar_t* WcsIStr(const wchar_t* text, const wchar_t* pattern) {
  if (!text || !pattern || !*pattern) return nullptr;
  size_t n = std::wcslen(pattern);
  for (const wchar_t* p = text; *p; ++p) {
    size_t i = 0;
    while (i < n && p[i] && FoldWide(p[i]) == FoldWide(pattern[i])) i++;
    if (i == n) return const_cast<wchar_t*>(p);
  }
  return nullptr;
}

// Takes the pattern first, the reverse of strstr. Letter case counts, and an empty pattern is
// found at the start.
char* SafeStrStr(const char* pattern, const char* text) {
  if (!pattern || !text) return nullptr;
  return const_cast<char*>(std::strstr(text, pattern));
}

// Searching for 0 gives null, whereas strchr would give the terminator.
char* StrIChr(int character, const char* text) {
  if (!text || character == 0) return nullptr;
  char c = FoldChar(static_cast<char>(character));
  for (const char* p = text; *p; ++p) {
    if (FoldChar(*p) == c) return const_cast<char*>(p);
  }
  return nullptr;
}

bool CharEqual(char a, char b, int exact) {
  return exact ? a == b : FoldChar(a) == FoldChar(b);
}

// The result points into set, not into a text that is being scanned; most callers need only
// whether it is null.
char* CharInSet(char character, const char* set, int caseFlag) {
  if (!set || character == 0) return nullptr;
  for (const char* p = set; *p; ++p) {
    if (CharEqual(*p, character, caseFlag)) return const_cast<char*>(p);
  }
  return nullptr;
}

int StrCountChar(const char* text, char character, int caseFlag) {
  if (!text || character == 0) return 0;
  int count = 0;
  for (const char* p = text; *p; ++p) {
    if (CharEqual(*p, character, caseFlag)) count++;
  }
  return count;
}

char* StrFindNthChar(const char* text, char character, int n, int caseFlag) {
  if (!text || n < 1 || character == 0) return nullptr;
  for (const char* p = text; *p; ++p) {
    // n goes down only on a hit, because && skips the decrement otherwise. For "a.b.c", '.' and n
    // = 2, the result points at ".c".
    if (CharEqual(*p, character, caseFlag) && --n == 0) return const_cast<char*>(p);
  }
  return nullptr;
}

char* StrFindNthDot(const char* text, int n) {
  if (n <= 0) return nullptr;
  return StrFindNthChar(text, '.', n, 1);
}

char* StrEnd(const char* text) { return text ? const_cast<char*>(text + std::strlen(text)) : nullptr; }

char* StrFindCharOutsideQuotes(const char* set, const char* text, int caseFlag, int quoteFlag) {
  if (!set || !text) return nullptr;
  bool quoted = false;
  for (const char* p = text; *p; ++p) {
    // With quoteFlag a switching quote is never a hit itself, even when set contains it. A quote
    // that is never closed hides the rest of the text.
    if (quoteFlag && IsSwitchingQuote(text, p)) {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (CharInSet(*p, set, caseFlag)) return const_cast<char*>(p);
  }
  return nullptr;
}

char* StrFindCharOutsideQuotesOne(char character, const char* text, int caseFlag, int quoteFlag) {
  // A character of 0 makes the set empty, so nothing is found.
  char set[2] = {character, 0};
  return StrFindCharOutsideQuotes(set, text, caseFlag, quoteFlag);
}

wchar_t* WcsCharInSet(wchar_t character, int caseFlag, const wchar_t* set) {
  if (!set || character == 0) return nullptr;
  for (const wchar_t* p = set; *p; ++p) {
    if (caseFlag ? *p == character : FoldWide(*p) == FoldWide(character)) return const_cast<wchar_t*>(p);
  }
  return nullptr;
}

wchar_t* WcsFindCharOutsideQuotes(const wchar_t* set, const wchar_t* text, int caseFlag,
                                  int doubleQuotes, int singleQuotes) {
  if (!set || !text) return nullptr;
  wchar_t open = 0;  // the quote that opened the current quoted part
  for (const wchar_t* p = text; *p; ++p) {
    bool escaped = p > text && p[-1] == L'\\';
    bool isQuote = (doubleQuotes && *p == L'"') || (singleQuotes && *p == L'\'');
    // Unlike the byte version, this one remembers which quote opened the part, so the apostrophe
    // in "it's" neither closes it nor opens another.
    if (isQuote && !escaped) {
      if (!open) {
        open = *p;
        continue;
      }
      if (open == *p) {
        open = 0;
        continue;
      }
    }
    if (open) continue;
    if (WcsCharInSet(*p, caseFlag, set)) return const_cast<wchar_t*>(p);
  }
  return nullptr;
}

// With quoteFlag 0 quotes are ordinary characters and the result is that of StrIStr.
char* StrFindOutsideQuotes(const char* text, const char* pattern, int quoteFlag) {
  if (!text || !pattern || !*pattern) return nullptr;
  size_t n = std::strlen(pattern);
  const char first = FoldChar(*pattern);
  bool quoted = false;
  for (const char* p = text; *p; ++p) {
    if (quoteFlag && IsSwitchingQuote(text, p)) {
      quoted = !quoted;
      continue;
    }
    // A candidate outside quotes; the rest of the pattern may run on into
    // a quoted part.
    if (!quoted && FoldChar(*p) == first && EqualFoldN(p, pattern, n)) return const_cast<char*>(p);
  }
  return nullptr;
}

char* StrFindCaseSensitive(const char* text, const char* pattern) {
  if (!text || !pattern || !*pattern) return nullptr;
  size_t n = std::strlen(pattern);
  // Going on at p + 1 rather than behind the failed candidate also finds overlapping places: "aab"
  // in "aaab" is found at the second "a".
  for (const char* p = std::strchr(text, *pattern); p; p = std::strchr(p + 1, *pattern)) {
    if (std::strncmp(p, pattern, n) == 0) return const_cast<char*>(p);
  }
  return nullptr;
}

char* StrFindText(const char* text, const char* pattern, int quoteFlag, int caseFlag) {
  if (caseFlag) return quoteFlag ? StrFindCaseSensitive(text, pattern) : SafeStrStr(pattern, text);
  return quoteFlag ? StrFindOutsideQuotes(text, pattern, 0) : StrIStr(text, pattern);
}

char* StrFindToken(const char* text, const char* word, int caseFlag) {
  if (!text || !word || !*word) return nullptr;
  const char* hit = caseFlag ? std::strstr(text, word) : StrIStr(text, word);
  if (!hit) return nullptr;
  if (hit > text && !std::strchr(" ,;", hit[-1])) return nullptr;
  const char* after = hit + std::strlen(word);
  if (*after && !std::strchr(" ,:;=", *after)) return nullptr;
  // Gives the place behind the word, where a value may follow: "b" in "a=1, b=2" gives "=2".
  return const_cast<char*>(after);
}

int WildcardMatch(const char* pattern, const char* text, int flags, int* matchedLength) {
  if (matchedLength) *matchedLength = 0;
  if (!pattern) pattern = "";
  if (!text) text = "";
  // Collapsing works in place, so it needs a copy of the caller's constant pattern; MatchFrom
  // expects runs of "*" to be single already.
  std::string collapsed(pattern);
  CollapseDoubledChar('*', &collapsed[0]);
  collapsed.resize(std::strlen(collapsed.c_str()));
  bool matched = MatchFrom(collapsed.c_str(), text, flags);
  // A match covers the text from start to end, so the matched length is the full length.
  if (matched && matchedLength) *matchedLength = static_cast<int>(std::strlen(text));
  return matched ? 1 : 0;
}

int MatchNameFilter(const char* filter, const char* name, int flags) {
  if (!filter || !*filter || std::strcmp(filter, "*") == 0) return 1;
  std::string list(filter);
  char* rest = &list[0];
  bool lastIsExclusion = false;
  while (rest) {
    // A comma inside double quotes does not end an item.
    char* comma = StrFindCharOutsideQuotesOne(',', rest, 1, 1);
    if (comma) *comma = 0;
    char* item = StrUnquote(rest);
    // Read after the quotes are gone, so a minus sign inside the quotes still marks an exclusion.
    bool exclusion = item[0] == '-';
    if (exclusion) item++;
    // The first matching item decides: with "-tmp*,*.txt" the name "tmp1.txt" is refused although
    // the second item fits too.
    if (WildcardMatch(item, name, flags)) return exclusion ? 0 : 1;
    lastIsExclusion = exclusion;
    // StrUnquote moves characters only in front of the zero that replaced the comma, so the next
    // item is still in place.
    rest = comma ? comma + 1 : nullptr;
  }
  // With no match the last item decides: "-a*" admits "b", since all but the excluded is meant,
  // while "x*" refuses it.
  return lastIsExclusion ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Edit in place.

char* StrTrim(char* text) {
  if (!text) return text;
  char* start = text;
  while (IsBlankOrTab(*start)) start++;
  size_t length = std::strlen(start);
  while (length > 0 && IsBlankOrTab(start[length - 1])) length--;
  // The result moves to the front of the buffer, so the caller's pointer keeps its value and can
  // still be used to free the block.
  std::memmove(text, start, length);
  text[length] = 0;
  return text;
}

wchar_t* WcsTrim(wchar_t* text) {
  if (!text) return text;
  wchar_t* start = text;
  while (IsWideBlankOrTab(*start)) start++;
  size_t length = std::wcslen(start);
  while (length > 0 && IsWideBlankOrTab(start[length - 1])) length--;
  std::wmemmove(text, start, length);
  text[length] = 0;
  return text;
}

char* StrTrimChar(char* text, char character) {
  if (!text || character == 0) return text;
  char* start = text;
  while (*start == character) start++;
  size_t length = std::strlen(start);
  while (length > 0 && start[length - 1] == character) length--;
  std::memmove(text, start, length);
  text[length] = 0;
  return text;
}

char* StrUnquote(char* text) {
  if (!text) return text;
  StrTrim(text);
  size_t length = std::strlen(text);
  if (length == 0) return text;
  auto isQuote = [](char c) { return c == '"' || c == '\''; };
  // Takes off one pair at most, and the two quotes need not be of the same kind.
  if (isQuote(text[0]) && isQuote(text[length - 1])) {
    // A lone quote is both first and last; length - 2 would wrap around.
    if (length == 1) {
      text[0] = 0;
    } else {
      std::memmove(text, text + 1, length - 2);
      text[length - 2] = 0;
    }
  }
  return text;
}

wchar_t* WideTrimQuotes(wchar_t* text) {
  if (!text) return text;
  WcsTrim(text);
  // Each end is handled by itself, double quote first, then apostrophe. "'a'" inside double quotes
  // loses both layers, but "a" inside apostrophes loses just the apostrophes.
  for (wchar_t q : {L'"', L'\''}) {
    if (text[0] == q) std::wmemmove(text, text + 1, std::wcslen(text));
  }
  for (wchar_t q : {L'"', L'\''}) {
    // Measured again in each round, because the round before may have shortened the text.
    size_t length = std::wcslen(text);
    if (length > 0 && text[length - 1] == q) text[length - 1] = 0;
  }
  return text;
}

char* StrRemoveCharOutsideQuotes(char* text, char character, int collapse) {
  if (!text || character == 0) return text;
  RemoveOutsideQuotes(text, character, collapse != 0);
  return text;
}

char* StrSqueezeBlanks(char* text) {
  if (!text) return text;
  StrTrimChar(text, ' ');
  // Blanks and tabs are squeezed separately, so a blank, a tab and a blank between two words all
  // stay.
  RemoveOutsideQuotes(text, ' ', true);
  StrTrimChar(text, '\t');
  RemoveOutsideQuotes(text, '\t', true);
  return text;
}

int CollapseDoubledChar(char character, char* text) {
  if (!text || character == 0) return 1;
  char* out = text;
  for (char* p = text; *p; ++p) {
    // Quotes play no part here, unlike in StrRemoveCharOutsideQuotes, and longer runs shrink to
    // one as well.
    if (*p == character && out > text && out[-1] == character) continue;
    *out++ = *p;
  }
  *out = 0;
  return 1;
}

int StrReplace(char* text, size_t textSize, const char* oldText, const char* newText,
               int caseFlag) {
  if (!text || !oldText || !*oldText) return 0;
  if (!newText) newText = "";
  // Equal texts count as no replacement, even if the old text occurs.
  if (std::strcmp(oldText, newText) == 0) return 0;
  size_t oldLength = std::strlen(oldText);
  size_t newLength = std::strlen(newText);
  std::string result;
  int count = 0;
  const char* p = text;
  for (;;) {
    const char* hit = caseFlag ? std::strstr(p, oldText) : StrIStr(p, oldText);
    if (!hit) break;
    result.append(p, static_cast<size_t>(hit - p));
    result.append(newText, newLength);
    // The search resumes behind the hit in the old text, so inserted text is not searched again:
    // "aa" to "b" turns "aaa" into "ba" with a count of 1.
    p = hit + oldLength;
    count++;
  }
  if (count == 0) return 0;
  result.append(p);
  // The result is built aside, so text is still unchanged here. 0 is also the answer for no hit;
  // only the last error tells the two apart.
  if (result.size() + 1 > textSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(text, result.c_str(), result.size() + 1);
  return count;
}

char* StrPrepend(const char* prefix, char* text, size_t textSize) {
  if (!text) return nullptr;
  if (!prefix || !*prefix) return text;
  size_t prefixLength = std::strlen(prefix);
  size_t length = std::strlen(text);
  if (prefixLength + length + 1 > textSize) return InsufficientBuffer();
  // The text and its terminator must move away before the prefix is written over its old place.
  // The ranges may overlap, hence memmove. "ab" before "cd" needs a textSize of 5.
  std::memmove(text + prefixLength, text, length + 1);
  std::memcpy(text, prefix, prefixLength);
  return text;
}

wchar_t* WcsPrepend(const wchar_t* prefix, wchar_t* text, size_t textSize) {
  if (!text) return nullptr;
  if (!prefix || !*prefix) return text;
  size_t prefixLength = std::wcslen(prefix);
  size_t length = std::wcslen(text);
  // textSize counts wide characters here, not bytes.
  if (prefixLength + length + 1 > textSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nullptr;
  }
  std::wmemmove(text + prefixLength, text, length + 1);
  std::wmemcpy(text, prefix, prefixLength);
  return text;
}

char* StrPrependText(char* text, size_t textSize, const char* prefix) {
  return StrPrepend(prefix, text, textSize);
}

char* StrSpliceText(size_t tailLength, char** text, size_t* length, size_t oldLength,
                    const char* newText, size_t newLength, size_t offset) {
  if (!text || !*text || !length || (!newText && newLength)) return nullptr;
  size_t total = *length;
  // Written as a subtraction, which cannot wrap around once offset is known to be at most total;
  // offset + oldLength could.
  if (offset > total || oldLength > total - offset) return nullptr;
  size_t available = total - offset - oldLength;
  if (tailLength > available) tailLength = available;
  char* block = *text;
  if (newLength > oldLength) {
    // The block may move, so *text is updated and older pointers into it become invalid. newText
    // must lie outside the block, since it is copied only after this step and the move below.
    block = static_cast<char*>(MemReAlloc(total + newLength - oldLength + 3, block));
    *text = block;
  }
  char* at = block + offset;
  // The tail and its terminator move to follow the new text.
  std::memmove(at + newLength, at + oldLength, tailLength + 1);
  if (newLength) std::memcpy(at, newText, newLength);
  *length = total + newLength - oldLength;
  // Points behind the inserted text, where a caller can go on. Replacing "X" in "abXcd" by "YY" at
  // offset 2 gives "abYYcd", a length of 6 and a result at "cd".
  return at + newLength;
}

char* StrDeleteFirstChar(char* text) {
  if (!text || !*text) return text;
  // strlen of the old text is just the remaining characters plus the terminator.
  std::memmove(text, text + 1, std::strlen(text));
  return text;
}

char* StrCopyBounded(size_t n, char* buffer, const char* text) {
  if (!buffer || buffer == text) return buffer;
  if (!text) {
    // The buffer must have room for n + 1 bytes; null clears them all.
    std::memset(buffer, 0, n + 1);
    return buffer;
  }
  size_t length = strnlen(text, n);
  // A shorter text is copied with its terminator, a longer one is cut to n bytes. "abc" with n = 2
  // copies 2 bytes, and the zero goes to index 2.
  size_t count = length < n ? length + 1 : n;
  std::memcpy(buffer, text, count);
  buffer[count] = 0;
  return buffer;
}

char* StripTrailingBackslash(char* path) {
  if (!path) return path;
  size_t length = std::strlen(path);
  // Takes off one backslash at most; "C:\" becomes "C:".
  if (length > 0 && path[length - 1] == '\\') path[length - 1] = 0;
  return path;
}

// ---------------------------------------------------------------------------
// Parameters and fields.

char* StrExtractParameter(char* text, const char* name, char* value, size_t valueSize,
                          const char* skipClass, const char* valueClass, int flags, int* found) {
  // The outputs are cleared before any return, so a missing parameter leaves 0 and an empty value.
  if (found) *found = 0;
  if (value && valueSize) value[0] = 0;
  if (!text || !*text) return text;
  // The steps are the name, what stands between it and the value, the value, and the separators
  // after it. With cut each step deletes its part and stays in place; without it, each one steps
  // over its part and the text is unchanged.
  const bool cut = (flags & kParamCut) != 0;
  const bool quotes = (flags & kParamQuotes) != 0;

  char* pos = text;
  char* paramStart = text;  // where the parameter stood (for separator removal)
  // Without a name the value is read from the start of the text.
  if (name && *name) {
    size_t nameLength = std::strlen(name);
    char* hit = nullptr;
    char* from = text;
    for (;;) {
      if (flags & kParamMatchCase) {
        hit = quotes ? StrFindCaseSensitive(from, name) : std::strstr(from, name);
      } else {
        hit = quotes ? StrFindOutsideQuotes(from, name, 0) : StrIStr(from, name);
      }
      if (!hit) return text;
      // A hit at the very start has nothing before it to check; without a value class there is no
      // way to tell where a token begins.
      if (!(flags & kParamTokenStart) || !valueClass || !*valueClass || hit == text) break;
      // Only blanks and tabs may stand between the name and the last
      // character before it that is outside the value class.
      char* back = hit;
      while (back > text && InClass(back[-1], valueClass)) back--;
      // With the class "^," and the name "name", the first hit in "xname=1,name=2" gives the span
      // "xname" and is refused; the second is stopped by the comma, gives "name" and is taken.
      std::string span(back, static_cast<size_t>(hit - back) + nameLength);
      StrTrim(&span[0]);
      span.resize(std::strlen(span.c_str()));
      bool equal = span.size() == nameLength &&
                   ((flags & kParamMatchCase) ? std::strncmp(span.c_str(), name, nameLength) == 0
                                              : EqualFoldN(span.c_str(), name, nameLength));
      if (equal) break;
      from = hit + nameLength;
    }
    if (found) *found |= kParamFound;
    paramStart = hit;
    if (cut) {
      CutAt(hit, nameLength);
      pos = hit;
    } else {
      pos = hit + nameLength;
    }
    if (skipClass && *skipClass) {
      // skipClass describes the characters at which a value may begin: "^= " passes over " = " and
      // stops at the first other character.
      char* skipEnd = pos;
      while (*skipEnd && !InClass(*skipEnd, skipClass)) skipEnd++;
      if (cut) {
        CutAt(pos, static_cast<size_t>(skipEnd - pos));
      } else {
        pos = skipEnd;
      }
    }
  }

  // Copy the value.
  size_t written = 0;
  bool truncated = false;
  bool quoted = false;
  char* valueStart = pos;
  char* p = pos;
  while (*p) {
    // The quote is copied into the value like any other character. Up to the closing quote,
    // characters outside valueClass belong to the value too.
    if (quotes && IsSwitchingQuote(text, p)) {
      quoted = !quoted;
    } else if (!quoted && !InClass(*p, valueClass)) {
      break;
    }
    if (value && valueSize) {
      // One byte is kept for the terminator. The scan goes on when the value is full, so that
      // cutting and the returned place still cover all of it: "12345" with a valueSize of 4 gives
      // "123" and the truncation flag.
      if (written + 1 < valueSize) {
        value[written++] = *p;
      } else {
        truncated = true;
      }
    }
    p++;
  }
  if (value && valueSize) value[written] = 0;
  if (truncated && found) *found |= kParamValueTruncated;
  if (cut) {
    CutAt(valueStart, static_cast<size_t>(p - valueStart));
    p = valueStart;
  }

  if (!(flags & kParamSeparators)) return p;
  // Separators are whatever valueClass does not admit. Cutting "b=" with class "^;" from
  // "a=1;b=2;c=3" first leaves "a=1;;c=3"; the second semicolon goes here, which leaves "a=1;c=3".
  if (*p) {
    char* sepEnd = p;
    while (*sepEnd && !InClass(*sepEnd, valueClass)) sepEnd++;
    if (cut) {
      CutAt(p, static_cast<size_t>(sepEnd - p));
      return p;
    }
    return sepEnd;
  }
  if (cut) {
    // The parameter was the last one: drop the separators before it.
    char* back = paramStart;
    while (back > text && !InClass(back[-1], valueClass)) back--;
    CutAt(back, static_cast<size_t>(paramStart - back));
    return back + std::strlen(back);
  }
  return p;
}

int StrSplitFieldsArray(char* text, char separator, size_t spare, int count, char** fields,
                        size_t* capacities) {
  if (count < 1) return 1;
  char empty[1] = {0};
  // A null text is split like an empty one and gives one empty field.
  char* rest = text ? text : empty;
  for (int i = 1;; i++) {
    char* sep = StrFindCharOutsideQuotesOne(separator, rest, 1, 1);
    // The last allowed field takes the whole rest, separators included: "a,b,c" with a count of 2
    // gives "a" and "b,c".
    size_t length = (!sep || i == count) ? std::strlen(rest) : static_cast<size_t>(sep - rest);
    // Each field is a block of its own that passes to the caller, with spare bytes to grow into.
    char* field = static_cast<char*>(MemAlloc(length + spare + 1));
    std::memcpy(field, rest, length);
    if (fields) fields[i - 1] = field;
    else MemFree(field);
    if (capacities) capacities[i - 1] = length + spare + 1;
    if (!sep || i == count) return i;
    // This trims the caller's text in place, so the text is changed by the split. Blanks in front
    // of a separator stay in the field: "a , b" gives "a " and "b".
    rest = StrTrim(sep + 1);
  }
}

int StrSplitFields(char* text, char separator, size_t spare, int count, ...) {
  if (count < 1) return 1;
  // Pre-filled with null and 0, since the array version writes only as many entries as it finds
  // fields.
  std::vector<char*> fields(static_cast<size_t>(count), nullptr);
  std::vector<size_t> capacities(static_cast<size_t>(count), 0);
  int stored = StrSplitFieldsArray(text, separator, spare, count, fields.data(), capacities.data());
  va_list args;
  va_start(args, count);
  for (int i = 0; i < count; i++) {
    // The caller must pass count pairs of char** and size_t*; either pointer may be null. All
    // pairs are read, but those beyond the stored fields are left untouched.
    char** field = va_arg(args, char**);
    size_t* capacity = va_arg(args, size_t*);
    if (i < stored) {
      // A stored field passes to the caller; one without a place to go is freed here.
      if (field) *field = fields[i];
      else MemFree(fields[i]);
      if (capacity) *capacity = capacities[i];
    }
  }
  va_end(args);
  return stored;
}

// ---------------------------------------------------------------------------
// New texts.

char* StrDuplicate(const char* text, size_t spare) {
  // Null gives an empty copy here, while WcsDuplicate gives null.
  if (!text) text = "";
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(MemAlloc(length + spare + 1));
  // The terminator is not copied; it has to come from the zeros of the new block.
  std::memcpy(copy, text, length);
  return copy;
}

wchar_t* WcsDuplicate(const wchar_t* text, size_t spare) {
  if (!text) return nullptr;
  size_t length = std::wcslen(text);
  // The size is in bytes, so the characters, the spare room and the end are multiplied together.
  wchar_t* copy = static_cast<wchar_t*>(MemAlloc((length + spare + 3) * sizeof(wchar_t)));
  std::wmemcpy(copy, text, length);
  return copy;
}

char* StrFormatAllocV(size_t spare, const char* format, va_list args) {
  if (!format) return nullptr;
  va_list counting;
  // A va_list can be walked only once, and the arguments are needed twice: to measure and to
  // write.
  va_copy(counting, args);
  int length = vsnprintf(nullptr, 0, format, counting);
  va_end(counting);
  // A negative length is a formatting error; nothing has been allocated yet.
  if (length < 0) return nullptr;
  size_t size = static_cast<size_t>(length) + spare + 4;
  char* text = static_cast<char*>(MemAlloc(size));
  vsnprintf(text, static_cast<size_t>(length) + 1, format, args);
  return text;
}

char* StrFormatAlloc(size_t spare, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = StrFormatAllocV(spare, format, args);
  va_end(args);
  return text;
}

void FormatStdString(std::string* out, const char* format, ...) {
  if (!out) return;
  // The string is emptied before the arguments are read, so none of them may point into it.
  out->clear();
  if (!format) return;
  va_list args;
  va_start(args, format);
  va_list counting;
  va_copy(counting, args);
  int length = vsnprintf(nullptr, 0, format, counting);
  va_end(counting);
  if (length > 0) {
    // vsnprintf writes a terminator too, so the string is one longer for the call and is cut back
    // afterwards.
    out->resize(static_cast<size_t>(length) + 1);
    vsnprintf(&(*out)[0], out->size(), format, args);
    out->resize(static_cast<size_t>(length));
  }
  va_end(args);
}

int CreateGuidString(char* buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) return 0;
  // 37 bytes hold the 36 characters and the terminator; the digits are lower case and there are no
  // braces. On failure the buffer stays empty.
  std::snprintf(buffer, 37, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return 1;
}

char* IPv4AddressToString(uint32_t address, char* buffer) {
  if (!buffer) return buffer;
  std::snprintf(buffer, 16, "%d.%d.%d.%d", static_cast<int>(address & 0xFF),
                static_cast<int>((address >> 8) & 0xFF), static_cast<int>((address >> 16) & 0xFF),
                static_cast<int>((address >> 24) & 0xFF));
  return buffer;
}

// ---------------------------------------------------------------------------
// Numbers and values.

uint32_t ParseColorARGB(const char* text) {
  if (!text) return 0;
  while (IsBlankOrTab(*text)) text++;
  if (*text == '#') text++;
  if (_strnicmp(text, "transparent", 11) == 0) return 0;
  // A value written as a C hexadecimal number ("0xFFFFFFFF") is the same
  // value: the prefix is no digit of it.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  uint32_t value = 0;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  // Up to six digits carry no alpha and count as opaque: "#FF8000" gives 0xFFFF8000, while
  // "#80FF8000" keeps its alpha of 0x80.
  uint32_t alpha = std::strlen(text) < 7 ? 0xFF : (value >> 24);
  return (alpha << 24) | (value & 0x00FFFFFF);
}

uint32_t ParseColorABGR(const char* text) {
  uint32_t argb = ParseColorARGB(text);
  // Swaps the lowest and the third byte and leaves alpha and green in place: 0xFF112233 becomes
  // 0xFF332211.
  return (argb & 0xFF00FF00) | ((argb & 0xFF) << 16) | ((argb >> 16) & 0xFF);
}

const char* ParseIntPair(const char* text, int* first, int* second) {
  if (first) *first = 0;
  if (second) *second = 0;
  if (!text || !*text) return nullptr;
  const char* comma = std::strchr(text, ',');
  if (!comma) return nullptr;
  if (first) *first = std::atoi(text);
  if (second) *second = std::atoi(comma + 1);
  const char* next = std::strchr(comma + 1, ',');
  // "1,2,3,4" gives 1 and 2 and returns "3,4", ready for the next call. Null means that nothing
  // follows, but also that there was no pair at all.
  return next ? next + 1 : nullptr;
}

int PercentOf(double percentage, double value) {
  if (value == 0) return 0;
  double result = value * percentage / 100.0;
  // Written as a negation so that NaN, which fails each comparison, ends here as well.
  if (!(result >= 0)) return 0;
  // Limited before the cast, because converting a double that does not fit into int is undefined.
  if (result >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(result);
}

bool IsBitSet(int n, uint32_t mask) {
  // Shifting a 32-bit value by a negative count or by 32 and more is undefined.
  if (n < 0 || n > 31) return false;
  return (mask & (1u << n)) != 0;
}

bool IsInRange(int value, int low, int high) { return low <= value && value <= high; }

int FormatDuration(uint32_t seconds, char* text, size_t textSize) {
  if (!text || textSize == 0) return 0;
  text[0] = 0;
  unsigned hours = seconds / 3600;
  unsigned minutes = (seconds % 3600) / 60;
  unsigned secs = seconds % 60;
  std::string out;
  char part[24];
  // Parts that are 0 are left out: 3661 gives "01 hr 01 min 01 seg", 3605 gives "01 hr 05 seg",
  // and 0 gives an empty text and the result 0.
  if (hours) {
    std::snprintf(part, sizeof(part), "%02u hr", hours);
    out += part;
  }
  if (minutes) {
    std::snprintf(part, sizeof(part), "%s%02u min", out.empty() ? "" : " ", minutes);
    out += part;
  }
  if (secs) {
    std::snprintf(part, sizeof(part), "%s%02u seg", out.empty() ? "" : " ", secs);
    out += part;
  }
  // StrCopyBounded writes up to n + 1 bytes, hence the - 1. A text that is too long is cut without
  // notice.
  StrCopyBounded(textSize - 1, text, out.c_str());
  return text[0] != 0;
}

int FormatFileTime(int local, FILETIME time, char* text) {
  if (!text) return 1;
  // Written first, so that each early return leaves this text; the result is 1 in all cases and
  // does not tell a failure.
  std::snprintf(text, kFileTimeTextSize, "00/00/0000 00:00:00");
  if (time.dwLowDateTime == 0 || time.dwHighDateTime == 0 || time.dwLowDateTime == 0xD6534000 ||
      time.dwHighDateTime == 0x00DF1A8C) {
    return 1;
  }
  FILETIME source = time;
  if (local) {
    FILETIME converted;
    if (!FileTimeToLocalFileTime(&time, &converted)) return 1;
    source = converted;
  }
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&source, &st)) return 1;
  // Month comes before day.
  std::snprintf(text, kFileTimeTextSize, "%02d/%02d/%04d %02d:%02d:%02d", st.wMonth, st.wDay,
                st.wYear, st.wHour, st.wMinute, st.wSecond);
  return 1;
}

void ReplaceAll(std::string* text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  // The search goes on behind the inserted text, so a replacement that contains what is searched
  // for ends: "a" to "aa" turns "a" into "aa".
  for (size_t at = text->find(what); at != std::string::npos; at = text->find(what, at + with.size())) {
    text->replace(at, what.size(), with);
  }
}

void EraseChars(std::string* text, const char* set) {
  if (!set || !*set) return;
  // strchr also finds the terminator of set, so the test of c keeps zero bytes inside the string
  // from being erased.
  text->erase(std::remove_if(text->begin(), text->end(), [set](char c) { return c && strchr(set, c); }),
              text->end());
}
