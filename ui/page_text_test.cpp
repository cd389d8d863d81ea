#include "ui/page_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "ui/mirel_defs.h"

namespace {

struct Block {
  char* text = nullptr;
  int length = 0;
  explicit Block(const std::string& bytes) {
    text = static_cast<char*>(MemAlloc(bytes.size() + 516));
    memcpy(text, bytes.data(), bytes.size());
    length = static_cast<int>(bytes.size());
  }
  ~Block() { MemFree(text); }
  std::string bytes() const { return std::string(text, length); }
};

std::string Utf16(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST(PageText, DecodeByMark) {
  const std::string utf8 = "A\xC3\xA7\xC3\xA3o";  // "Ação" in UTF-8
  struct Case {
    const char* name;
    std::string input;
    DWORD code;
    std::string output;
  } cases[] = {
      {"UTF-8 mark removed", "\xEF\xBB\xBF" + utf8, kTextEncodingUtf8Mark, utf8},
      {"UTF-16 LE converted", "\xFF\xFE" + Utf16(L"A\x00e7\x00e3o"), kTextEncodingUtf16Mark, utf8},
      {"UTF-16 BE left", "\xFE\xFF" + std::string("\0A", 2), kTextEncodingOther,
       "\xFE\xFF" + std::string("\0A", 2)},
      {"code page converted", "A\xE7\xE3o", kTextEncodingOther, utf8},
      {"unmarked UTF-16 judged so",
       Utf16(L"This is a fairly long line of plain text written in UTF-16 without a mark."),
       kTextEncodingUtf16Guessed,
       "This is a fairly long line of plain text written in UTF-16 without a mark."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block block(c.input);
    EXPECT_EQ(DecodeTextBuffer(&block.text, &block.length), c.code);
    EXPECT_EQ(block.bytes(), c.output);
    EXPECT_EQ(block.text[block.length], 0);
  }
  char* none = nullptr;
  int zero = 0;
  EXPECT_EQ(DecodeTextBuffer(&none, &zero), kTextEncodingOther);
}

TEST(PageText, EncodeForTheBrowser) {
  Block utf8("A\xC3\xA7");
  EXPECT_EQ(VYNEncodePageText(&utf8.text, &utf8.length, kTextEncodingOther), 1);
  EXPECT_EQ(utf8.bytes(), "\xEF\xBB\xBF" "A\xC3\xA7");

  Block wide("A\xC3\xA7");
  EXPECT_EQ(VYNEncodePageText(&wide.text, &wide.length, kTextEncodingUtf16Mark), 1);
  EXPECT_EQ(wide.bytes(), "\xFF\xFE" + Utf16(L"A\x00e7"));

  Block guessed("x");
  VYNEncodePageText(&guessed.text, &guessed.length, kTextEncodingUtf16Guessed);
  EXPECT_EQ(guessed.bytes(), "\xFF\xFE" + Utf16(L"x"));

  // Decoding and encoding again give a marked text of the same content.
  Block round("\xFF\xFE" + Utf16(L"p\x00e1gina"));
  DWORD code = DecodeTextBuffer(&round.text, &round.length);
  VYNEncodePageText(&round.text, &round.length, code);
  EXPECT_EQ(round.bytes(), "\xFF\xFE" + Utf16(L"p\x00e1gina"));
}

TEST(PageText, InlineExpressions) {
  MirelDefs* dictionary = MirelDefsEnsurePublicStore();
  dictionary->list->SetString("pageText.title", LLF_DATA_HEAP, MemStrDup("T\xC3\xADtulo"), nullptr, 1);
  dictionary->list->SetString("pageText.empty", LLF_DATA_HEAP, MemStrDup(""), nullptr, 1);
  dictionary->list->SetString("pageText.self", LLF_DATA_HEAP, MemStrDup("%[[pageText.self]]%"),
                              nullptr, 1);
  struct Case {
    const char* input;
    const char* output;
  } cases[] = {
      {"<%[t[pageText.title]]%>", "<T\xC3\xADtulo>"},
      {"<%[[pageText.title]]%>", "<T\xC3\xADtulo>"},
      {"%[d[pageText.title]]%%[n[pageText.title]]%%[$[pageText.title]]%",
       "T\xC3\xADtuloT\xC3\xADtuloT\xC3\xADtulo"},
      {"[%[[pageText.empty]]%]", "[]"},
      {"%[[pageText.unknown]]% stays", "%[[pageText.unknown]]% stays"},
      {"%[x[pageText.title]]% stays", "%[x[pageText.title]]% stays"},
      {"%[[pageText.title] unclosed", "%[[pageText.title] unclosed"},
      {"%[[pageText.self]]%", "%[[pageText.self]]%"},  // the inserted value is not scanned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Block block(c.input);
    EXPECT_EQ(PreprocessInlineExpressions(&block.text, &block.length, 2), 1);
    EXPECT_EQ(block.bytes(), c.output);
  }
  // Mode 1 hands the values over in the system code page.
  Block ansi("%[[pageText.title]]%");
  PreprocessInlineExpressions(&ansi.text, &ansi.length, 1);
  EXPECT_EQ(ansi.bytes(), "T\xEDtulo");
}

}  // namespace
