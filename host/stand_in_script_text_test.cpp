// The standard engine's texts as the tree and COM take them: a lone surrogate, which the engine writes
// as the three bytes of its code unit, is that code unit again in UTF-16 (as a BSTR of JScript's holds
// it) and one replacement character in the tree's UTF-8 (as a BSTR's conversion makes it).
#include <gtest/gtest.h>

#include <string>

#include "host/stand_in/stand_in_dom.h"

namespace {

TEST(StandInScriptTextTest, LoneSurrogatesReadAsABstrHoldsThem) {
  struct Case {
    std::string engine;      // as the engine writes the text
    std::wstring utf16;      // as a BSTR holds it
    std::string mended;      // as the tree keeps it
  };
  const Case cases[] = {
      {"", L"", ""},
      {"plain", L"plain", "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", L"\x00e9\x20ac\xd83d\xde00", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xED\xA0\x80", L"\xd800", "\xEF\xBF\xBD"},
      {"a\xED\xBF\xBF" "b\xED\xA0\x80\xED\xB0\x80", L"a\xdfff" L"b\xd800\xdc00",
       "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Other bytes 0xED leads (characters below the surrogates) are characters.
      {"\xED\x9F\xBF\xED", L"\xd7ff\xfffd", "\xED\x9F\xBF\xED"},
      {std::string("x\0\xED\xA0\x80", 5), std::wstring(L"x\0\xd800", 3), std::string("x\0\xEF\xBF\xBD", 5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stand_in::Utf16OfScriptText(c.engine.data(), c.engine.size()), c.utf16) << c.engine;
    std::string mended = c.engine;
    stand_in::MendLoneSurrogates(&mended);
    EXPECT_EQ(mended, c.mended) << c.engine;
  }
}

}  // namespace
