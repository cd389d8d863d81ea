/*
 * Checks the chunked view searches against plain character loops on generated text, and
 * SIPCopyBytes against guard bytes around its target. The plain loops define the expected result,
 * so a change of the search rules has to be made in both places.
 */
#include "sip/sip_views.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Character-by-character forms of the searches, as the grammar reads them.
size_t PlainFindAny(std::string_view text, const char* set, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    // strchr would match the terminator of set for a 0 character, so that is ruled out first.
    if (text[i] && strchr(set, text[i])) return i;
  }
  return std::string_view::npos;
}

size_t PlainFindOutsideQuotes(std::string_view text, const char* set, size_t from) {
  bool quoted = false;
  for (size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    // The quote state starts afresh at from, but the backslash test still looks at the character
    // before it.
    if (c == '"' && (i == 0 || text[i - 1] != '\\')) {
      quoted = !quoted;
      continue;
    }
    if (!quoted && c && strchr(set, c)) return i;
  }
  return std::string_view::npos;
}

TEST(SIPViewsTest, ChunkedSearchesFindWhatACharacterScanFinds) {
  const char kAlphabet[] = {'a', 'b', '"', '\\', ';', '<', ' ', '\t', '\0', '\xFF'};
  const char* const kSets[] = {";", "<", " \t", ";<\"", " \t\"<>,"};
  unsigned seed = 777;
  for (int round = 0; round < 600; ++round) {
    std::string text;
    // Lengths 0 to 69 run from texts shorter than one 16-character chunk up to four chunks and a
    // tail of 5.
    size_t length = round % 70;
    for (size_t i = 0; i < length; ++i) {
      // The fixed seed repeats the same texts on each run.
      seed = seed * 1103515245u + 12345u;
      text += kAlphabet[(seed >> 16) % sizeof(kAlphabet)];
    }
    for (const char* set : kSets) {
      for (size_t from = 0; from <= text.size(); from += 7) {
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " from " + std::to_string(from) +
                     " set [" + set + "]");
        EXPECT_EQ(PlainFindAny(text, set, from), SIPFindAnyView(text, set, from));
        EXPECT_EQ(PlainFindOutsideQuotes(text, set, from),
                  SIPFindOutsideQuotesView(text, set, from));
        if (set[1] == 0) {
          EXPECT_EQ(PlainFindAny(text, set, from), SIPFindCharView(text, set[0], from));
        }
      }
    }
    EXPECT_EQ(PlainFindAny(text, " \t", 0), SIPFindBlankView(text));
  }
}

TEST(SIPViewsTest, ShortCopiesOfEveryLengthAreExact) {
  char source[80];
  for (int i = 0; i < 80; ++i) source[i] = static_cast<char>('!' + i);
  for (size_t n = 0; n <= 70; ++n) {
    char target[80];
    memset(target, '.', sizeof(target));
    // Starting at target + 1 leaves a guard byte in front; at n = 70 the copy ends at target[70],
    // with 9 guard bytes behind it.
    SIPCopyBytes(target + 1, source + 3, n);
    EXPECT_EQ('.', target[0]);
    EXPECT_EQ(0, memcmp(target + 1, source + 3, n)) << n;
    for (size_t i = n + 1; i < sizeof(target); ++i) ASSERT_EQ('.', target[i]) << n;
  }
}

}  // namespace
