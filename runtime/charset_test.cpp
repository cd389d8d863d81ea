/*
 * Runs the text conversions over fixed Portuguese texts held in code page 1252, UTF-8 and UTF-16,
 * and over edge cases: null texts, tight buffers, a byte order mark, invalid bytes and embedded
 * zeros. Where the result depends on the system's replacement rules, the expected text comes from
 * the system call itself instead of a literal. The byte literals hold only where code page 1252 is
 * the ANSI code page, which the first test checks. Each block returned is freed inside the test
 * that asked for it.
 */
#include "runtime/charset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/heap.h"

namespace {

// The system's own texts as code page 1252 bytes and as UTF-8 bytes.
struct PortugueseText {
  // Some literals are split after a hex escape because the escape takes all hex digits that
  // follow: unsplit, "C\xf3" "digo" would read the d as part of the number.
  const char* ansi;
  const char* utf8;
  const wchar_t* wide;
} kTexts[] = {
    {"Erro durante execu\xe7\xe3o...", "Erro durante execu\xc3\xa7\xc3\xa3o...",
     L"Erro durante execu\u00e7\u00e3o..."},
    {"C\xf3" "digo: VYNCC.0002", "C\xc3\xb3" "digo: VYNCC.0002", L"C\u00f3digo: VYNCC.0002"},
    {"Se este erro persistir, consulte seu servi\xe7o de suporte t\xe9" "cnico",
     "Se este erro persistir, consulte seu servi\xc3\xa7o de suporte t\xc3\xa9" "cnico",
     L"Se este erro persistir, consulte seu servi\u00e7o de suporte t\u00e9cnico"},
    {"Aten\xe7\xe3o: \xc1udio n\xe3o dispon\xedvel \x80", "Aten\xc3\xa7\xc3\xa3o: \xc3\x81udio n\xc3\xa3o dispon\xc3\xadvel \xe2\x82\xac",
     L"Aten\u00e7\u00e3o: \u00c1udio n\u00e3o dispon\u00edvel \u20ac"},
    {"", "", L""},
};

// What the system call itself makes of a wide text in the ANSI code page.
std::string SystemAnsi(const wchar_t* text) {
  // The length -1 makes the count include the terminator, so "" gives n = 1 and the later resize
  // to n - 1 leaves an empty string.
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &s[0], n, nullptr, nullptr);
  s.resize(static_cast<size_t>(n - 1));
  return s;
}

// The block must have from + count readable bytes. Callers pass the text's length as from, so the
// terminator itself is checked too.
bool SpareIsZero(const char* block, size_t from, size_t count) {
  for (size_t i = from; i < from + count; i++)
    if (block[i]) return false;
  return true;
}

TEST(CharsetTest, AnsiCodePageIs1252) {
  // The tables below are code page 1252 bytes; the machines run with it.
  ASSERT_EQ(1252u, GetACP());
}

TEST(CharsetTest, PortugueseTextsRoundTrip) {
  for (const auto& t : kTexts) {
    SCOPED_TRACE(t.utf8);
    // No text in the table is 99 bytes long, so the first conversion cannot pass without setting
    // length.
    size_t length = 99;
    char* ansi = WideToAnsiAllocLen(t.wide, &length, 0);
    EXPECT_STREQ(t.ansi, ansi);
    EXPECT_EQ(std::strlen(t.ansi), length);
    MemFree(ansi);

    char* utf8 = WideToUtf8Alloc(t.wide, &length, 4);
    EXPECT_STREQ(t.utf8, utf8);
    // The reported length includes the spare room: the first text has 24 characters, two of them
    // two bytes long, so 26 + 4 = 30.
    EXPECT_EQ(std::strlen(t.utf8) + 4, length);
    // Seven bytes from the terminator on reach exactly to the end of the block (converted length +
    // 4 + 3).
    EXPECT_TRUE(SpareIsZero(utf8, std::strlen(t.utf8), 4 + 3));
    MemFree(utf8);

    wchar_t* wide = AnsiToWideAlloc(t.ansi, 2);
    EXPECT_STREQ(t.wide, wide);
    MemFree(wide);

    char* fromUtf8 = Utf8ToAnsiAlloc(t.utf8, &length);
    EXPECT_STREQ(t.ansi, fromUtf8);
    EXPECT_EQ(std::strlen(t.ansi), length);
    MemFree(fromUtf8);

    char* toUtf8 = AnsiToUtf8Alloc(t.ansi, &length, 5);
    EXPECT_STREQ(t.utf8, toUtf8);
    EXPECT_EQ(std::strlen(t.utf8) + 5, length);
    EXPECT_TRUE(SpareIsZero(toUtf8, std::strlen(t.utf8), 5 + 3));
    MemFree(toUtf8);

    BSTR bstr = AnsiToBSTR(t.ansi);
    ASSERT_NE(nullptr, bstr);  // "" gives an empty BSTR, not null
    EXPECT_STREQ(t.wide, bstr);
    // SysStringLen reads the stored length, so a BSTR that counted its terminator would fail here
    // although the text compares equal.
    EXPECT_EQ(std::wcslen(t.wide), SysStringLen(bstr));
    SysFreeString(bstr);

    char* spare = WideToAnsiAlloc(t.wide, 6);
    EXPECT_TRUE(SpareIsZero(spare, std::strlen(t.ansi), 6 + 3));
    MemFree(spare);
  }
}

TEST(CharsetTest, NullTexts) {
  size_t length = 7;
  EXPECT_EQ(nullptr, WideToAnsiAlloc(nullptr, 0));
  EXPECT_EQ(nullptr, WideToAnsiAllocLen(nullptr, &length, 0));
  EXPECT_EQ(nullptr, WideToUtf8Alloc(nullptr, &length, 0));
  EXPECT_EQ(nullptr, AnsiToWideAlloc(nullptr, 0));
  EXPECT_EQ(nullptr, AnsiToBSTR(nullptr));
  EXPECT_EQ(nullptr, Utf8ToAnsiAlloc(nullptr, &length));
  EXPECT_EQ(nullptr, AnsiToUtf8Alloc(nullptr, &length, 0));
}

TEST(CharsetTest, WideToAnsiBufferIsBoundedAndTerminated) {
  struct Case {
    const wchar_t* text;
    size_t size;
    const char* result;
  } cases[] = {
      {nullptr, 8, ""},
      {L"", 8, ""},
      {L"N\u00e3o", 4, "N\xe3o"},  // exact fit
      {L"N\u00e3o", 3, "N\xe3"},   // cut, still terminated
      {L"N\u00e3o", 1, ""},
      {L"Liga\u00e7\u00e3o", 32, "Liga\xe7\xe3o"},
  };
  for (const auto& c : cases) {
    // Larger than the largest size in the table (32), so that buffer[c.size] is a readable guard
    // byte in each case.
    char buffer[40];
    std::memset(buffer, 'z', sizeof(buffer));
    EXPECT_EQ(buffer, WideToAnsiBuffer(c.size, c.text, buffer));
    EXPECT_STREQ(c.result, buffer);
    // Covers the terminator and the zero fill behind it: "N\xe3" in 3 bytes checks index 2 alone,
    // the 7-byte text in 32 bytes checks 7 to 31.
    for (size_t i = std::strlen(c.result); i < c.size; i++) EXPECT_EQ(0, buffer[i]);
    EXPECT_EQ('z', buffer[c.size]);  // nothing written past the buffer
  }
  EXPECT_EQ(nullptr, WideToAnsiBuffer(0, L"x", nullptr));
}

TEST(CharsetTest, Utf8WithAndWithoutMark) {
  const char* plain = "Liga\xc3\xa7\xc3\xa3o";
  std::string marked = std::string("\xef\xbb\xbf") + plain;
  size_t length = 0;
  char* a = Utf8ToAnsiAlloc(plain, &length);
  EXPECT_STREQ("Liga\xe7\xe3o", a);
  // Seven ANSI bytes come from nine UTF-8 bytes, so the length must be counted after the second
  // conversion.
  EXPECT_EQ(7u, length);
  MemFree(a);
  // The mark is converted like any character: whatever the system makes of
  // U+FEFF stands in front of the same text.
  std::string mark = SystemAnsi(L"\ufeff");
  char* b = Utf8ToAnsiAlloc(marked.c_str(), &length);
  EXPECT_EQ(mark + "Liga\xe7\xe3o", std::string(b));
  EXPECT_EQ(mark.size() + 7, length);
  MemFree(b);
}

TEST(CharsetTest, InvalidAndForeignCharacters) {
  // Outside code page 1252: the system call's replacement characters.
  const char* greek = "\xce\xa9mega \xe4\xb8\xad";  // U+03A9, U+4E2D
  std::string expected = SystemAnsi(L"\u03a9mega \u4e2d");
  size_t length = 0;
  char* a = Utf8ToAnsiAlloc(greek, &length);
  EXPECT_EQ(expected, std::string(a));
  EXPECT_EQ(expected.size(), length);
  MemFree(a);

  // Invalid sequences: a lone continuation byte, a truncated sequence and
  // an overlong form each become U+FFFD, and the valid bytes survive.
  const char* invalid = "a\x80" "b\xc3" "c\xc0\xaf" "d";
  // 64 bytes are 32 UTF-16 units, the limit passed to the call below; the 8 input bytes and the
  // terminator need at most 9.
  wchar_t* wide = static_cast<wchar_t*>(MemAlloc(64));
  MultiByteToWideChar(CP_UTF8, 0, invalid, -1, wide, 32);
  std::string replaced = SystemAnsi(wide);
  MemFree(wide);
  char* b = Utf8ToAnsiAlloc(invalid, &length);
  EXPECT_EQ(replaced, std::string(b));
  EXPECT_EQ(replaced.size(), length);
  std::string got(b);
  // The c matters most: it follows the truncated sequence and must not be swallowed as its second
  // byte.
  for (char c : {'a', 'b', 'c', 'd'}) EXPECT_NE(std::string::npos, got.find(c));
  MemFree(b);
}

TEST(CharsetTest, Utf8ByteCounts) {
  size_t length = 0;
  char* a = WideToUtf8Alloc(L"\u20ac", &length, 0);  // above U+07FF: three bytes
  EXPECT_STREQ("\xe2\x82\xac", a);
  EXPECT_EQ(3u, length);
  MemFree(a);
  char* b = WideToUtf8Alloc(L"\u00e7", &length, 0);
  EXPECT_EQ(2u, length);
  MemFree(b);
  char* c = WideToUtf8Alloc(L"\U0001F600", &length, 0);  // surrogate pair: four bytes
  EXPECT_EQ(4u, length);
  MemFree(c);
}

TEST(CharsetTest, WStringKeepsEmbeddedZeros) {
  // The explicit length is needed because the constructor would otherwise stop at the embedded
  // zero.
  std::wstring wide(L"a\u00e7\0b", 4);
  // Old content shows that the result replaces the string and is not appended to it.
  std::string out = "old";
  WStringToString(&out, wide);
  ASSERT_EQ(4u, out.size());
  EXPECT_EQ(std::string("a\xe7\0b", 4), out);
  WStringToString(&out, std::wstring());
  EXPECT_TRUE(out.empty());
}

}  // namespace
