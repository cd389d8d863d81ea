// Text encodings of files and texts pages hand over: marked UTF-8 and
// UTF-16 are converted, unmarked UTF-16 of any script is recognised, and
// anything else is left as it is.
#include "script/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(const std::wstring& text, const char* mark = "") {
  std::string out(mark);
  out.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  return out;
}

TEST(TextEncoding, MarksAndUnmarkedUtf16OfEveryScript) {
  struct Case {
    const char* label;
    std::string bytes;
    DWORD code;
    std::string text;  // null: the system code page's rendering of the wide text
  } cases[] = {
      {"utf-8 mark", "\xEF\xBB\xBFolá", kEncodingUtf8Mark, "ol\xE1"},
      {"utf-16 mark", Bytes(L"ol\u00E1", "\xFF\xFE"), kEncodingUtf16Mark, "ol\xE1"},
      // Converted text, like text left alone, keeps what follows a zero.
      {"utf-8 mark, zero kept", std::string("\xEF\xBB\xBF" "a\0b", 6), kEncodingUtf8Mark, std::string("a\0b", 3)},
      {"utf-16 mark, zero kept", Bytes(std::wstring(L"a\0b", 3), "\xFF\xFE"), kEncodingUtf16Mark,
       std::string("a\0b", 3)},
      {"big-endian mark left alone", std::string("\xFE\xFF\x00\x61", 4), kEncodingOther,
       std::string("\xFE\xFF\x00\x61", 4)},
      {"ascii", "plain text", kEncodingOther, "plain text"},
      {"unrecognised text kept whole", std::string("text\0", 5), kEncodingOther, std::string("text\0", 5)},
      {"unmarked latin utf-16", Bytes(L"plain text here"), kEncodingUtf16Guessed, "plain text here"},
      {"unmarked cyrillic utf-16", Bytes(L"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440"),
       kEncodingUtf16Guessed, ""},
      {"unmarked greek utf-16", Bytes(L"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5"),
       kEncodingUtf16Guessed, ""},
      {"unmarked cjk utf-16 in lines",
       Bytes(L"\u4F60\u597D\uFF0C\u4E16\u754C\u3002\r\n\u6211\u5011\u5728\u9019\u88E1\r\n"), kEncodingUtf16Guessed, ""},
  };
  for (const Case& c : cases) {
    DWORD code = 0xFFFF;
    std::string out = NormalizeTextEncoding(c.bytes.data(), c.bytes.size(), &code);
    EXPECT_EQ(c.code, code) << c.label;
    if (!c.text.empty()) {
      EXPECT_EQ(c.text, out) << c.label;
    } else {
      // Converted to the system code page: one character per UTF-16 unit, never the raw bytes.
      EXPECT_EQ(c.bytes.size() / 2, out.size()) << c.label;
    }
  }
}

}  // namespace
