// Text between UTF-8 and UTF-16: ASCII taken over as it is and any other text through the system
// answer alike, both ways (a NUL inside, text that mixes the two, the longest characters).
#include <gtest/gtest.h>

#include <string>

#include "host/stand_in/stand_in_dom.h"

namespace {

struct UtfCase {
  std::string utf8;
  std::wstring utf16;
  bool ascii;
};

TEST(StandInUtfTest, TextReadsAlikeEitherWay) {
  const UtfCase cases[] = {
      {"", L"", true},
      {"tr", L"tr", true},
      {"value 123 longer than a string keeps in place", L"value 123 longer than a string keeps in place", true},
      {std::string("a\0b", 3), std::wstring(L"a\0b", 3), true},
      {"\x7f", L"\x7f", true},
      {"\xc2\x80", L"\x80", false},
      {"\xc3\xa7\xc3\xa3o \xe2\x82\xac", L"\u00e7\u00e3o \u20ac", false},
      {"row \xe2\x82\xac 1", L"row \u20ac 1", false},
      {"\xf0\x9f\x98\x80!", L"\xd83d\xde00!", false},
  };
  for (const UtfCase& c : cases) {
    EXPECT_EQ(c.utf16, stand_in::Utf16Of(c.utf8)) << c.utf8;
    EXPECT_EQ(c.utf8, stand_in::Utf8Of(c.utf16)) << c.utf8;
    EXPECT_EQ(c.ascii, stand_in::AsciiOnly(c.utf8.data(), c.utf8.size())) << c.utf8;
    EXPECT_EQ(c.ascii, stand_in::AsciiOnly(c.utf16.data(), c.utf16.size())) << c.utf8;
  }
}

}  // namespace
