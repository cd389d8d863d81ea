/*
 * Runs the text helpers against fixed inputs and compares results, returned positions and the
 * bytes around their buffers. Most groups are tables of rows walked by one loop, so a new case is
 * usually one more row. Helpers that edit in place get a fresh writable copy from Buffer, and
 * returned positions are turned into offsets by Offset, with -1 for null. Blocks that a helper
 * allocates are given back with MemFree. The last test feeds seeded random texts to the parsing
 * and editing helpers and watches guard bytes placed just past the sizes they were told.
 */
#include "runtime/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/heap.h"

namespace {

// A writable copy of a text in a buffer of the given size (at least the
// text's own size).
std::vector<char> Buffer(const char* text, size_t size = 0) {
  size_t length = std::strlen(text);
  // With size 0 the buffer fits the text exactly, terminator included. The zero fill supplies that
  // terminator, because the copy below takes the characters alone.
  std::vector<char> buffer(std::max(size, length + 1), '\0');
  std::memcpy(buffer.data(), text, length);
  return buffer;
}

// Offset of a found position, -1 for null.
long Offset(const char* text, const char* found) { return found ? found - text : -1; }

TEST(TextSearchTest, FindFunctions) {
  // 'S' stands at 5, ';' at 21 and 'B' at 22. The text has 36 characters, so StrEnd points at 36
  // and 36 - 15 = 21 lands on the ';'.
  const char* text = "Via: SIP/2.0/UDP host;Branch=z9hG4bK";
  EXPECT_EQ(22, Offset(text, StrIStr(text, "branch=")));
  EXPECT_EQ(-1, Offset(text, StrIStr(text, "")));  // empty pattern matches nothing
  EXPECT_EQ(-1, Offset(text, StrIStr(nullptr, "x")));
  EXPECT_EQ(-1, Offset(text, StrIStr(text, "brancha")));
  // SafeStrStr takes the pattern first and the text second, the reverse of StrIStr, and it
  // respects case: "branch" is not found where "Branch" stands.
  EXPECT_EQ(-1, Offset(text, SafeStrStr("branch", text)));
  EXPECT_EQ(22, Offset(text, SafeStrStr("Branch", text)));
  EXPECT_EQ(-1, Offset(text, SafeStrStr(nullptr, text)));
  EXPECT_EQ(5, Offset(text, StrIChr('s', text)));
  EXPECT_EQ(21, Offset(text, StrEnd(text) - 15));
  EXPECT_EQ(nullptr, StrEnd(nullptr));
  EXPECT_EQ(22, Offset(text, StrFindCaseSensitive(text, "Branch")));
  EXPECT_EQ(-1, Offset(text, StrFindCaseSensitive(text, "branch")));

  const wchar_t* wide = L"Conta Padr\u00e3o";
  EXPECT_EQ(wide + 6, WcsIStr(wide, L"PADR"));
  EXPECT_EQ(nullptr, WcsIStr(wide, L""));
  EXPECT_TRUE(IsEmptyString(nullptr));
  EXPECT_TRUE(IsEmptyString(""));
  EXPECT_FALSE(IsEmptyString(" "));
  EXPECT_TRUE(IsEmptyWideString(L""));
  EXPECT_FALSE(IsEmptyWideString(L"a"));
}

TEST(TextSearchTest, CharacterFunctions) {
  // The last argument is the case flag: 0 folds case, 1 asks for the exact character. CharInSet
  // and StrCountChar below take it in the same place.
  EXPECT_TRUE(CharEqual('a', 'A', 0));
  EXPECT_FALSE(CharEqual('a', 'A', 1));
  // Only A-Z fold: the code page 1252 letters stay distinct.
  EXPECT_FALSE(CharEqual('\xe7', '\xc7', 0));  // c cedilla
  const char* set = "abc";
  EXPECT_EQ(set + 1, CharInSet('B', set, 0));
  EXPECT_EQ(nullptr, CharInSet('B', set, 1));
  EXPECT_EQ(nullptr, CharInSet('b', nullptr, 0));
  EXPECT_EQ(4, StrCountChar("aAbaA", 'a', 0));
  EXPECT_EQ(2, StrCountChar("aAbaA", 'a', 1));
  EXPECT_EQ(0, StrCountChar(nullptr, 'a', 0));
  const char* text = "a.b.c.d";
  // The dots stand at 1, 3 and 5, and counting starts at 1, so the second is at 3. A count of 4, 0
  // or less finds nothing.
  EXPECT_EQ(3, Offset(text, StrFindNthDot(text, 2)));
  EXPECT_EQ(-1, Offset(text, StrFindNthDot(text, 4)));
  EXPECT_EQ(-1, Offset(text, StrFindNthDot(text, 0)));
  EXPECT_EQ(-1, Offset(text, StrFindNthDot(text, -1)));
  // With case folded, 'A' at 1 is the first hit and 'a' at 3 the second, and 3 + 1 gives 4. With
  // exact case the 'a' at 3 is already the first.
  EXPECT_EQ(4, Offset("xAxa", StrFindNthChar("xAxa", 'a', 2, 0) + 1));
  EXPECT_EQ(3, Offset("xAxa", StrFindNthChar("xAxa", 'a', 1, 1)));
}

TEST(TextSearchTest, OutsideQuotes) {
  const char* text = "a=\"x;y\";b=\\\";c";
  // With the quote flag the ";" inside quotes is passed over; the escaped
  // quote does not open a quoted part.
  EXPECT_EQ(7, Offset(text, StrFindCharOutsideQuotes(";", text, 0, 1)));
  // With the quote flag at 0 quotes are ordinary characters, so the ';' at 4 between x and y is
  // the first hit.
  EXPECT_EQ(4, Offset(text, StrFindCharOutsideQuotes(";", text, 0, 0)));
  // The search starts at the b, offset 8. The quote at 11 follows a backslash and opens nothing,
  // so the ';' at 12 still counts as outside quotes.
  EXPECT_EQ(12, Offset(text, StrFindCharOutsideQuotesOne(';', text + 8, 0, 1)));
  EXPECT_EQ(-1, Offset(text, StrFindCharOutsideQuotes("Z", text, 1, 1)));
  EXPECT_EQ(13, Offset(text, StrFindCharOutsideQuotes("C", text, 0, 1)));

  const char* q = "say \"Hello\" then hello";
  EXPECT_EQ(17, Offset(q, StrFindOutsideQuotes(q, "HELLO", 1)));
  EXPECT_EQ(5, Offset(q, StrFindOutsideQuotes(q, "HELLO", 0)));
  // The third argument does not ask for exact case: with 1 there and quotes not respected, "hello"
  // finds "Hello" at 5 in the next line.
  EXPECT_EQ(17, Offset(q, StrFindText(q, "hello", 0, 1)));
  EXPECT_EQ(5, Offset(q, StrFindText(q, "hello", 1, 0)));
  EXPECT_EQ(-1, Offset(q, StrFindOutsideQuotes(q, "", 1)));

  const wchar_t* w = L"a 'b,c' \"d,e\",f";
  // Commas stand at 4 in single quotes, at 10 in double quotes and at 13 outside both. The last
  // flag makes single quotes count and the one before it double quotes, so each flag added moves
  // the hit one comma on.
  EXPECT_EQ(w + 4, WcsFindCharOutsideQuotes(L",", w, 0, 0, 0));
  EXPECT_EQ(w + 10, WcsFindCharOutsideQuotes(L",", w, 0, 0, 1));
  EXPECT_EQ(w + 13, WcsFindCharOutsideQuotes(L",", w, 0, 1, 1));
  // Here the case flag is the second argument, not the last as in CharInSet.
  EXPECT_EQ(nullptr, WcsCharInSet(L'X', 1, L"x"));
  EXPECT_NE(nullptr, WcsCharInSet(L'X', 0, L"x"));
}

// A word counts when it stands as a whole token: "timer=5" and "timer:5" match, "xtimer" does not.
// The answer is the position after the word: in "transport=udp;lr;ob" the word starts at 14, so
// the offset is 16.
TEST(TextSearchTest, FindToken) {
  struct Case {
    const char* text;
    const char* word;
    int caseFlag;
    long offset;  // of the position after the word, -1 for none
  } cases[] = {
      {"lr", "lr", 0, 2},
      {"transport=udp;lr;ob", "LR", 0, 16},
      {"transport=udp;lr;ob", "LR", 1, -1},
      {"a, timer", "timer", 0, 8},
      {"timer=5", "timer", 0, 5},
      {"timer:5", "timer", 0, 5},
      {"xtimer", "timer", 0, -1},
      // Only the first occurrence is tested.
      {"timers, timer", "timer", 0, -1},
      {"", "x", 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.offset, Offset(c.text, StrFindToken(c.text, c.word, c.caseFlag)))
        << c.text << " / " << c.word;
  }
}

TEST(TextWildcardTest, WildcardMatch) {
  // '*' may stand for no character, while '?' needs exactly one: "*?.txt" accepts "a.txt" but not
  // ".txt". Case is folded unless kWildcardExact is given, and wildcards in the text count only
  // with kWildcardTextWildcards.
  struct Case {
    const char* pattern;
    const char* text;
    int flags;
    int match;
  } cases[] = {
      {"a**c", "abc", 0, 1},   {"*?", "abc", 0, 1},       {"a?c", "ac", 0, 0},
      {"*.tmp", "C:\\x\\a.TMP", 0, 1}, {"*.tmp", "a.TMP", kWildcardExact, 0},
      {"*", "", 0, 1},         {"", "", 0, 1},            {"", "a", 0, 0},
      {"a*b*c", "aXbYbZc", 0, 1}, {"a*b*c", "aXbYbZ", 0, 0}, {"*?.txt", "a.txt", 0, 1},
      {"*?.txt", ".txt", 0, 0}, {"ab", "a?", kWildcardTextWildcards, 1},
      {"abc", "a*c", kWildcardTextWildcards, 1}, {"ab", "a?", 0, 0},
      {"?", "", 0, 0},
  };
  for (const auto& c : cases) {
    // Starts at -1 so that the check below proves the call writes it on a failed match too: the
    // text's length on a match, else 0.
    int length = -1;
    EXPECT_EQ(c.match, WildcardMatch(c.pattern, c.text, c.flags, &length))
        << c.pattern << " / " << c.text;
    EXPECT_EQ(c.match ? static_cast<int>(std::strlen(c.text)) : 0, length);
  }
}

TEST(TextWildcardTest, MatchNameFilter) {
  // When no item matches, the last item decides: "*.txt,-*.tmp" accepts "a.doc" because it ends in
  // an exclusion, "-*.tmp,*.txt" refuses it. A null or empty filter accepts the name, and a comma
  // inside quotes does not split an item.
  struct Case {
    const char* filter;
    const char* name;
    int match;
  } cases[] = {
      {"*.txt,-*.tmp", "a.doc", 1},  // no item matches, the last is an exclusion
      {"*.txt", "a.doc", 0},
      {"-*.tmp", "a.tmp", 0},
      {"*.txt,-*.tmp", "a.txt", 1},
      {"-*.tmp,*.txt", "a.doc", 0},
      {" \"*.doc\" , -'*.tmp'", "C:\\pasta\\a.DOC", 1},
      {"\"a,b\"", "a,b", 1},
      {nullptr, "x", 1},
      {"", "x", 1},
      {"*", "x", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.match, MatchNameFilter(c.filter, c.name, 0))
        << (c.filter ? c.filter : "(null)") << " / " << c.name;
  }
}

TEST(TextEditTest, TrimAndUnquote) {
  // Unquoting trims first, then removes a quote at each end, which need not be of the same kind:
  // 'abc" gives abc. A quote at the front alone stays, but a text that is one single quote becomes
  // empty.
  struct Case {
    const char* input;
    const char* trimmed;
    const char* unquoted;
  } cases[] = {
      {"   ", "", ""},
      {"", "", ""},
      {" \t a b \t", "a b", "a b"},
      {" 'abc\" ", "'abc\"", "abc"},
      {"\"abc\"", "\"abc\"", "abc"},
      {"\"", "\"", ""},
      {"\"abc", "\"abc", "\"abc"},
  };
  for (const auto& c : cases) {
    // Both functions edit the text in place, so each gets its own copy.
    auto a = Buffer(c.input), b = Buffer(c.input);
    EXPECT_STREQ(c.trimmed, StrTrim(a.data()));
    EXPECT_STREQ(c.unquoted, StrUnquote(b.data()));
  }
  EXPECT_EQ(nullptr, StrTrim(nullptr));

  auto t = Buffer("//a/b//");
  EXPECT_STREQ("a/b", StrTrimChar(t.data(), '/'));
  // Blanks and both kinds of quote are peeled off together, however they are nested.
  wchar_t w[] = L" \t\"'x'\" ";
  EXPECT_STREQ(L"x", WideTrimQuotes(w));
  wchar_t w2[] = L"  y ";
  EXPECT_STREQ(L"y", WcsTrim(w2));
  // One backslash goes, not the whole run: two at the end leave one.
  auto p = Buffer("C:\\a\\\\");
  EXPECT_STREQ("C:\\a\\", StripTrailingBackslash(p.data()));
  auto d = Buffer("xyz");
  EXPECT_STREQ("yz", StrDeleteFirstChar(d.data()));
}

TEST(TextEditTest, RemoveAndCollapse) {
  auto a = Buffer("a  b \"c  d\"  e");
  // The last argument picks between keeping one character of each run (1) and removing them all
  // (0). Either way the two blanks inside the quotes survive.
  EXPECT_STREQ("a b \"c  d\" e", StrRemoveCharOutsideQuotes(a.data(), ' ', 1));
  auto b = Buffer("a  b \"c  d\"  e");
  EXPECT_STREQ("ab\"c  d\"e", StrRemoveCharOutsideQuotes(b.data(), ' ', 0));
  // Blanks at both ends go and each inner run shrinks to one, here a space for the spaces and a
  // tab for the tabs. Quoted text keeps its three spaces.
  auto c = Buffer("  a   b\t\t\"x   y\"  ");
  EXPECT_STREQ("a b\t\"x   y\"", StrSqueezeBlanks(c.data()));
  auto e = Buffer("a***b**");
  EXPECT_EQ(1, CollapseDoubledChar('*', e.data()));
  EXPECT_STREQ("a*b*", e.data());
  // Null is accepted and gets the same answer as a collapsed text.
  EXPECT_EQ(1, CollapseDoubledChar('*', nullptr));
}

TEST(TextEditTest, ReplaceStaysInsideItsBuffer) {
  // A replacement is all or nothing: if the result and its terminator do not fit in size bytes,
  // the count is 0 and the text stays as it was. "aaaaaa" needs 6 + 1 = 7 bytes, so 7 works and 6
  // is refused.
  struct Case {
    const char* text;
    const char* oldText;
    const char* newText;
    int caseFlag;
    size_t size;
    int count;
    const char* result;
  } cases[] = {
      {"aaa", "a", "aa", 1, 16, 3, "aaaaaa"},  // no endless loop
      {"aaa", "a", "aa", 1, 7, 3, "aaaaaa"},   // exact fit
      {"aaa", "a", "aa", 1, 6, 0, "aaa"},      // one byte short: unchanged
      {"%Nome% e %nome%", "%NOME%", "Jo\xe3o", 0, 64, 2, "Jo\xe3o e Jo\xe3o"},
      {"%Nome% e %nome%", "%NOME%", "x", 1, 64, 0, "%Nome% e %nome%"},
      {"abc", "b", "b", 0, 16, 0, "abc"},  // the same text
      {"abc", "", "x", 0, 16, 0, "abc"},
      {"a-b-c", "-", "", 0, 6, 2, "abc"},
  };
  for (const auto& c : cases) {
    auto buffer = Buffer(c.text, c.size);
    // Each row's size covers its text and terminator, so this byte lands at index size, the first
    // one StrReplace must not touch. Adding it may move the storage, so data() is taken
    // afterwards.
    buffer.push_back('\x7f');  // guard byte
    EXPECT_EQ(c.count, StrReplace(buffer.data(), c.size, c.oldText, c.newText, c.caseFlag))
        << c.text << " size " << c.size;
    EXPECT_STREQ(c.result, buffer.data());
    EXPECT_EQ('\x7f', buffer.back());
  }
}

TEST(TextEditTest, PrependStaysInsideItsBuffer) {
  // "hello world" is 11 characters and a terminator, so 12 bytes are just enough and the 11 given
  // below are not.
  auto a = Buffer("world", 12);
  EXPECT_EQ(a.data(), StrPrepend("hello ", a.data(), 12));
  EXPECT_STREQ("hello world", a.data());
  auto b = Buffer("world", 11);
  EXPECT_EQ(nullptr, StrPrepend("hello ", b.data(), 11));
  // Read straight after the refused call, before another call can replace the thread's last error.
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_STREQ("world", b.data());
  auto c = Buffer("b", 3);
  EXPECT_STREQ("ab", StrPrependText(c.data(), 3, "a"));
  // "abcdef" and its terminator take 7 of the 8 places. Two more letters would need 9, so the
  // second call answers null.
  wchar_t w[8] = L"def";
  EXPECT_STREQ(L"abcdef", WcsPrepend(L"abc", w, 8));
  EXPECT_EQ(nullptr, WcsPrepend(L"xy", w, 8));
}

TEST(TextEditTest, SpliceText) {
  size_t length = 11;
  // The splice may move the block, so it takes the addresses of both pointer and length and
  // updates them. The block must come from MemAlloc, and whichever block text ends up with is
  // freed at the end.
  char* text = static_cast<char*>(MemAlloc(length + 1));
  std::memcpy(text, "a %NAME% b.", length);
  // Longer: the block grows.
  char* after = StrSpliceText(3, &text, &length, 6, "Fernanda", 8, 2);
  // The arguments say: keep a tail of 3, take out 6 characters at offset 2, put in 8. The length
  // becomes 11 - 6 + 8 = 13, and the answer points just past the new part, at 2 + 8 = 10.
  EXPECT_STREQ("a Fernanda b.", text);
  EXPECT_EQ(13u, length);
  EXPECT_EQ(text + 10, after);
  // Shorter, and a tail length larger than the text is limited.
  after = StrSpliceText(1000, &text, &length, 8, "X", 1, 2);
  // Offset 2 plus the 8 removed leaves 3 characters, so the tail of 1000 is cut to 3 and the
  // length is 2 + 1 + 3 = 6.
  EXPECT_STREQ("a X b.", text);
  EXPECT_EQ(6u, length);
  EXPECT_EQ(text + 3, after);
  // Runs past the end: refused.
  EXPECT_EQ(nullptr, StrSpliceText(0, &text, &length, 10, "Y", 1, 2));
  EXPECT_STREQ("a X b.", text);
  MemFree(text);
}

TEST(TextEditTest, CopyBounded) {
  char buffer[8];
  std::memset(buffer, 'z', sizeof(buffer));
  // The bound of 4 counts characters without the terminator, so the destination needs 5 bytes.
  // Index 5 must keep its 'z'.
  StrCopyBounded(4, buffer, "abcdef");
  EXPECT_STREQ("abcd", buffer);
  EXPECT_EQ('z', buffer[5]);
  StrCopyBounded(4, buffer, "ab");
  EXPECT_STREQ("ab", buffer);
  StrCopyBounded(4, buffer, "abcd");  // exact fit
  EXPECT_STREQ("abcd", buffer);
  // Filled again so that the zeros checked below can only come from the null copy, which clears
  // all 5 bytes.
  std::memset(buffer, 'z', sizeof(buffer));
  StrCopyBounded(4, buffer, nullptr);
  for (int i = 0; i < 5; i++) EXPECT_EQ(0, buffer[i]);
  EXPECT_EQ('z', buffer[5]);
}

TEST(TextParameterTest, ExtractParameter) {
  // The value runs while characters fit valueClass, so "^;" reads up to the next ';'. skipClass
  // works the other way round: "^ =" passes blanks and '=' and stops at the first other character.
  // kParamCut takes the parameter out of the text; with kParamSeparators one neighbouring ';' goes
  // too, otherwise "a;expires=60;b" keeps both as "a;;b". Without a name a value is read, yet
  // found stays 0.
  struct Case {
    const char* text;
    const char* name;
    const char* skipClass;
    const char* valueClass;
    int flags;
    const char* value;
    int found;
    const char* textAfter;
    const char* rest;  // the text from the answered position
  } cases[] = {
      {"tag=abc;expires=60", "expires=", nullptr, "^;", 0, "60", 1, "tag=abc;expires=60", ""},
      {"tag=abc;expires=60", "expires=", nullptr, "^;", kParamCut | kParamSeparators, "60", 1,
       "tag=abc", ""},
      {"expires=60;tag=abc", "EXPIRES=", nullptr, "^;", kParamCut | kParamSeparators, "60", 1,
       "tag=abc", "tag=abc"},
      {"expires=60;tag=abc", "expires=", nullptr, "^;", kParamSeparators, "60", 1,
       "expires=60;tag=abc", "tag=abc"},
      {"a;expires=60;b", "expires=", nullptr, "^;", kParamCut, "60", 1, "a;;b", ";b"},
      // The name must begin a token.
      {"xexpires=5", "expires=", nullptr, "^;", kParamTokenStart, "", 0, "xexpires=5",
       "xexpires=5"},
      {"xexpires=5; expires=7", "expires=", nullptr, "^;", kParamTokenStart, "7", 1,
       "xexpires=5; expires=7", ""},
      {"x=1", "EXPIRES", nullptr, "^;", kParamMatchCase, "", 0, "x=1", "x=1"},
      {"Expires=1", "expires=", nullptr, "^;", kParamMatchCase, "", 0, "Expires=1", "Expires=1"},
      // A skip class passes blanks and equals signs.
      {"realm = \"sip.com\", nonce=\"abc\"", "realm", "^ =", "^,", kParamQuotes, "\"sip.com\"",
       1, "realm = \"sip.com\", nonce=\"abc\"", ", nonce=\"abc\""},
      {"realm = \"sip.com\", nonce=\"abc\"", "realm", "^ =", "^,",
       kParamQuotes | kParamCut | kParamSeparators, "\"sip.com\"", 1, " nonce=\"abc\"",
       " nonce=\"abc\""},
      // Inside quotes every character belongs to the value.
      {"a=\"x;y\";b", "a=", nullptr, "^;", kParamQuotes, "\"x;y\"", 1, "a=\"x;y\";b", ";b"},
      {"a=\"x;y\";b", "a=", nullptr, "^;", 0, "\"x", 1, "a=\"x;y\";b", ";y\";b"},
      // No name: the value from the start of the text.
      {"sip:bob@host;transport=udp", nullptr, nullptr, "^;", kParamCut | kParamSeparators,
       "sip:bob@host", 0, "transport=udp", "transport=udp"},
      {"", "x", nullptr, nullptr, 0, "", 0, "", ""},
  };
  for (const auto& c : cases) {
    auto buffer = Buffer(c.text, 64);
    // Garbage here and -1 in found show that the call writes both outputs even when the name is
    // missing.
    char value[64] = "garbage";
    int found = -1;
    char* at = StrExtractParameter(buffer.data(), c.name, value, sizeof(value), c.skipClass,
                                   c.valueClass, c.flags, &found);
    SCOPED_TRACE(std::string(c.text) + " / " + (c.name ? c.name : "(none)"));
    EXPECT_STREQ(c.value, value);
    EXPECT_EQ(c.found, found);
    EXPECT_STREQ(c.textAfter, buffer.data());
    // Must stop the test on null, because the next check reads at as a string.
    ASSERT_NE(nullptr, at);
    EXPECT_STREQ(c.rest, at);
  }
}

TEST(TextParameterTest, ExtractParameterValueIsBounded) {
  std::string longValue(200, 'v');
  std::string text = "a=1;tag=" + longValue + ";b=2";
  auto buffer = Buffer(text.c_str());
  // One byte larger than the size of 8 passed on, so value[8] serves as the guard. The call may
  // write 7 characters and a terminator.
  char value[9];
  std::memset(value, 'z', sizeof(value));
  char guard[4] = {'g', 'g', 'g', 'g'};
  int found = 0;
  char* at = StrExtractParameter(buffer.data(), "tag=", value, 8, nullptr, "^;",
                                 kParamCut | kParamSeparators, &found);
  EXPECT_STREQ("vvvvvvv", value);
  EXPECT_EQ('z', value[8]);
  EXPECT_EQ('g', guard[0]);
  EXPECT_EQ(kParamFound | kParamValueTruncated, found);
  // The whole value still left the text.
  EXPECT_STREQ("a=1;b=2", buffer.data());
  EXPECT_STREQ("b=2", at);
  // Exact fit is not a truncation.
  auto exact = Buffer("tag=1234567");
  StrExtractParameter(exact.data(), "tag=", value, 8, nullptr, "^;", 0, &found);
  EXPECT_STREQ("1234567", value);
  EXPECT_EQ(kParamFound, found);
}

TEST(TextParameterTest, SplitFields) {
  auto text = Buffer("a, b ,c");
  char *f1 = nullptr, *f2 = nullptr, *f3 = nullptr;
  size_t c1 = 0, c3 = 0;
  // After the separator come 5 extra places per block and the number of fields, then a text
  // pointer and a size pointer for each field. The size pointer may be null.
  EXPECT_EQ(3, StrSplitFields(text.data(), ',', 5, 3, &f1, &c1, &f2, nullptr, &f3, &c3));
  EXPECT_STREQ("a", f1);
  EXPECT_STREQ("b ", f2);
  EXPECT_STREQ("c", f3);
  // The size counts the text, the extra room and the terminator: 1 + 5 + 1 = 7. The leading blank
  // of " b " was dropped while its trailing one stayed.
  EXPECT_EQ(1u + 5 + 1, c1);
  EXPECT_EQ(1u + 5 + 1, c3);
  MemFree(f1);
  MemFree(f2);
  MemFree(f3);

  // Fewer fields than asked; the last field keeps the rest with separators;
  // separators inside quotes do not count.
  auto two = Buffer("x,\"y,z\",w");
  char* fields[2] = {};
  EXPECT_EQ(2, StrSplitFieldsArray(two.data(), ',', 0, 2, fields, nullptr));
  EXPECT_STREQ("x", fields[0]);
  EXPECT_STREQ("\"y,z\",w", fields[1]);
  MemFree(fields[0]);
  MemFree(fields[1]);

  auto one = Buffer("solo");
  char* only[3] = {};
  EXPECT_EQ(1, StrSplitFieldsArray(one.data(), ',', 0, 3, only, nullptr));
  EXPECT_STREQ("solo", only[0]);
  EXPECT_EQ(nullptr, only[1]);
  MemFree(only[0]);
  EXPECT_EQ(1, StrSplitFieldsArray(one.data(), ',', 0, 0, only, nullptr));
}

TEST(TextAllocTest, NewTexts) {
  char* copy = StrDuplicate("abc", 4);
  EXPECT_STREQ("abc", copy);
  // Reads indexes 3 to 9, so the block must hold at least ten bytes, with zeros after the three
  // letters.
  for (int i = 3; i < 3 + 4 + 3; i++) EXPECT_EQ(0, copy[i]);
  MemFree(copy);
  // A null text gives an empty block that still has to be freed, whereas WcsDuplicate below
  // answers null for null.
  char* empty = StrDuplicate(nullptr, 0);
  EXPECT_STREQ("", empty);
  MemFree(empty);
  wchar_t* wide = WcsDuplicate(L"ab", 2);
  EXPECT_STREQ(L"ab", wide);
  MemFree(wide);
  EXPECT_EQ(nullptr, WcsDuplicate(nullptr, 2));

  char* formatted = StrFormatAlloc(2, "%s=%d %zu %lld", "Chamadas", 12, sizeof(int), -5LL);
  EXPECT_STREQ("Chamadas=12 4 -5", formatted);
  MemFree(formatted);
  std::string s;
  FormatStdString(&s, "%05d|%s", 42, "x");
  EXPECT_EQ("00042|x", s);
  // The size is 5 + 1 + 1, which shows that no terminator was counted into the string.
  EXPECT_EQ(7u, s.size());

  char guid[37];
  char other[37];
  EXPECT_EQ(1, CreateGuidString(guid));
  EXPECT_EQ(1, CreateGuidString(other));
  EXPECT_EQ(36u, std::strlen(guid));
  EXPECT_STRNE(guid, other);
  for (int i : {8, 13, 18, 23}) EXPECT_EQ('-', guid[i]);
  for (char c : std::string(guid)) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));

  // The longest address has 15 characters, so 16 bytes are enough.
  char ip[16];
  // The lowest byte is printed first: 0x7F is 127, then 0, 0 and 1.
  EXPECT_STREQ("127.0.0.1", IPv4AddressToString(0x0100007F, ip));
  EXPECT_STREQ("255.255.255.255", IPv4AddressToString(0xFFFFFFFF, ip));
}

TEST(TextValueTest, Colors) {
  // The number of digits decides about alpha, not the value: eight digits carry their own, so
  // "#00112233" keeps 00, while shorter numbers become opaque, as "123" gives 0xFF000123. An empty
  // text is opaque black, but null gives 0.
  struct Case {
    const char* text;
    uint32_t argb;
  } cases[] = {
      {"#FF0000", 0xFFFF0000}, {"#80FF0000", 0x80FF0000}, {"Transparent", 0},
      {" \t#00ff00", 0xFF00FF00}, {"#transparent", 0},   {"123", 0xFF000123},
      {"", 0xFF000000},       {"#00112233", 0x00112233},
      // Written as C hexadecimal numbers, as skins often write them.
      {"0xFFFFFFFF", 0xFFFFFFFF}, {"0XFF1B2A41", 0xFF1B2A41}, {"0xB8C2D0", 0xFFB8C2D0},
      {"0x00112233", 0x00112233},
  };
  for (const auto& c : cases) EXPECT_EQ(c.argb, ParseColorARGB(c.text)) << c.text;
  // Red moves to the low byte here, while alpha stays in the top one.
  EXPECT_EQ(0xFF0000FFu, ParseColorABGR("#FF0000"));
  EXPECT_EQ(0u, ParseColorARGB(nullptr));
}

TEST(TextValueTest, IntPairAndNumbers) {
  int a = -1, b = -1;
  const char* text = "10,20,30";
  // The answer points at what follows the second comma, here "30" at offset 6, and is null when
  // nothing follows the pair.
  EXPECT_EQ(text + 6, ParseIntPair(text, &a, &b));
  EXPECT_EQ(10, a);
  EXPECT_EQ(20, b);
  EXPECT_EQ(nullptr, ParseIntPair("7, 8", &a, &b));
  EXPECT_EQ(7, a);
  EXPECT_EQ(8, b);
  // A lone number is not kept as the first of the pair: both outputs become 0.
  EXPECT_EQ(nullptr, ParseIntPair("5", &a, &b));
  EXPECT_EQ(0, a);
  EXPECT_EQ(0, b);
  EXPECT_EQ(nullptr, ParseIntPair("", &a, &b));

  // Half of 51 is 25.5, and the fraction is dropped. A negative percentage gives 0.
  EXPECT_EQ(25, PercentOf(50, 51));
  EXPECT_EQ(0, PercentOf(50, 0));
  EXPECT_EQ(0, PercentOf(-50, 10));
  // The bit number comes first: 8 is bit 3. Numbers past 31, such as 40, answer false.
  EXPECT_TRUE(IsBitSet(3, 8));
  EXPECT_FALSE(IsBitSet(2, 8));
  EXPECT_FALSE(IsBitSet(40, 0xFFFFFFFF));
  EXPECT_TRUE(IsBitSet(31, 0x80000000));
  EXPECT_TRUE(IsInRange(-1, -1, 1));
  EXPECT_FALSE(IsInRange(2, -1, 1));
}

TEST(TextValueTest, FormatDuration) {
  // Parts that are zero are left out, so 3601 shows no minutes and 0 gives an empty text. The
  // largest value is 1193046 * 3600 + 28 * 60 + 15, which shows that hours are not folded into
  // days.
  struct Case {
    uint32_t seconds;
    const char* text;
  } cases[] = {
      {3661, "01 hr 01 min 01 seg"}, {60, "01 min"},        {0, ""},
      {3600, "01 hr"},               {3601, "01 hr 01 seg"}, {59, "59 seg"},
      {125, "02 min 05 seg"},        {0xFFFFFFFF, "1193046 hr 28 min 15 seg"},
  };
  for (const auto& c : cases) {
    char text[kDurationTextSize];
    // The return value is nonzero exactly when some text was written.
    EXPECT_EQ(c.text[0] != 0, FormatDuration(c.seconds, text, sizeof(text)) != 0);
    EXPECT_STREQ(c.text, text);
  }
  // Room for "01 hr" and its terminator; the rest of the text is cut off.
  char small[6];
  FormatDuration(3661, small, sizeof(small));
  EXPECT_STREQ("01 hr", small);
}

TEST(TextValueTest, FormatFileTime) {
  char text[kFileTimeTextSize];
  FILETIME zero = {0, 0};
  EXPECT_EQ(1, FormatFileTime(0, zero, text));
  EXPECT_STREQ("00/00/0000 00:00:00", text);
  // A nonzero time, roughly two centuries after the FILETIME start of 1601, also prints as zeros.
  FILETIME y1800 = {0xD6534000, 0x00DF1A8C};
  FormatFileTime(0, y1800, text);
  EXPECT_STREQ("00/00/0000 00:00:00", text);

  SYSTEMTIME st = {};
  st.wYear = 2024;
  st.wMonth = 3;
  st.wDay = 7;
  st.wHour = 9;
  st.wMinute = 5;
  st.wSecond = 2;
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  FormatFileTime(0, ft, text);
  EXPECT_STREQ("03/07/2024 09:05:02", text);
  // The expected text is built with the system's own conversion, so the test holds in whatever
  // time zone it runs. FileTimeToLocalFileTime applies the offset in force now, not the one valid
  // on the date, and FormatFileTime has to agree with that.
  FILETIME local;
  ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
  SYSTEMTIME lt;
  FileTimeToSystemTime(&local, &lt);
  char expected[kFileTimeTextSize];
  std::snprintf(expected, sizeof(expected), "%02d/%02d/%04d %02d:%02d:%02d", lt.wMonth, lt.wDay,
                lt.wYear, lt.wHour, lt.wMinute, lt.wSecond);
  FormatFileTime(1, ft, text);
  EXPECT_STREQ(expected, text);
}

}  // namespace

namespace {

// Random texts from a small alphabet rich in the characters the parsers
// treat specially; every call must keep inside its buffers.
TEST(TextRobustnessTest, RandomTextsStayInsideTheirBuffers) {
  const char alphabet[] = "ab=;, \t\"\\'*?-xE\xe7";
  // A fixed seed makes the sequence of numbers the same in each run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are dropped before the
    // callers take remainders.
    return seed >> 8;
  };
  auto randomText = [&](size_t maxLength) {
    std::string s;
    size_t length = next() % (maxLength + 1);
    // The - 1 keeps the array's terminator out of the choice, since a zero inside the text would
    // end it early.
    for (size_t i = 0; i < length; i++) s += alphabet[next() % (sizeof(alphabet) - 1)];
    return s;
  };
  const char* classes[] = {nullptr, "", "^;", "^,", "^ =", "ab", "^"};
  const char guard = '\x5a';
  for (int round = 0; round < 3000; round++) {
    std::string text = randomText(40);
    std::string name = randomText(4);
    // Leaves 0 to 7 spare bytes, so exact fits come up as well as room to grow. The extra byte of
    // the buffer at index size is the guard.
    size_t size = text.size() + 1 + next() % 8;
    std::vector<char> buffer(size + 1, guard);
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);

    char value[6];
    std::memset(value, guard, sizeof(value));
    int found = 0;
    // The call is told 5 bytes of the 6, so value[5] must keep the guard. The remainder of 32
    // tries each combination of the five lowest flag bits.
    char* at = StrExtractParameter(buffer.data(), name.c_str(), value, 5,
                                   classes[next() % 7], classes[next() % 7],
                                   static_cast<int>(next() % 32), &found);
    ASSERT_EQ(guard, value[5]);
    ASSERT_LT(std::strlen(value), 5u);
    ASSERT_EQ(guard, buffer[size]);
    size_t length = std::strlen(buffer.data());
    // Extraction can shorten the text but never lengthen it, and the answer must lie within what
    // is left, its terminator included.
    ASSERT_LE(length, text.size());
    ASSERT_TRUE(at >= buffer.data() && at <= buffer.data() + length);

    // Extraction may have cut the text, so each editing call starts again from the original.
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    StrReplace(buffer.data(), size, randomText(2).c_str(), randomText(3).c_str(), next() % 2);
    ASSERT_EQ(guard, buffer[size]);
    ASSERT_LT(std::strlen(buffer.data()), size);

    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    StrPrepend(randomText(6).c_str(), buffer.data(), size);
    ASSERT_EQ(guard, buffer[size]);

    // Results are ignored here: random patterns have no expected answer, and what counts is that
    // the calls return.
    WildcardMatch(randomText(6).c_str(), text.c_str(), static_cast<int>(next() % 4));
    MatchNameFilter(text.c_str(), randomText(6).c_str(), 0);
    StrFindToken(text.c_str(), name.c_str(), 0);

    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    char* fields[3] = {};
    int n = StrSplitFieldsArray(buffer.data(), ',', 0, 3, fields, nullptr);
    // The count returned says how many fields hold a block, so just those are freed.
    for (int i = 0; i < n; i++) MemFree(fields[i]);
    ASSERT_EQ(guard, buffer[size]);
  }
}

}  // namespace
