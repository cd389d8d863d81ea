/*
 * Checks the tokenizer, the attribute reader, the alpha fade, the window's manager and the release
 * callback of cached items, and also the reset of the audio analyser. The tokenizer tests go
 * through one helper that copies a token list into a vector of text and kind, so that whole
 * results can be compared. The manager test needs a real window, as the manager hangs on a window
 * property.
 */
#include "ui/text_out_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/audio_analyser.h"

namespace {

// Gives an empty vector both for a null list and for an empty one, so the null result is tested
// separately.
std::vector<std::pair<std::wstring, LONG>> Tokens(const wchar_t* text, wchar_t open = L'[',
                                                  wchar_t close = L']', LONG maxTokens = 0) {
  std::vector<std::pair<std::wstring, LONG>> tokens;
  KeyedList* list = VYNTextOutTokenize(text, open, close, maxTokens);
  if (!list) return tokens;
  for (LONG i = 0; i < list->Count(); ++i) {
    LLITEM* node = list->GetNodeAt(i);
    // The key belongs to the node, so it is copied before the list is deleted.
    tokens.emplace_back(static_cast<const wchar_t*>(node->key), TextOutTokenKind(node));
  }
  KeyedList::Delete(list);
  return tokens;
}

TEST(TextOutTokenize, WordsSpacesTagsAndEscapes) {
  using T = std::vector<std::pair<std::wstring, LONG>>;
  // In "a [b] c" the text after the tag starts with a blank, which closes an empty word: hence the
  // "" before the " ". In "[[[" each bracket after the first pushes the one before it out as text,
  // and the last is left over at the end.
  struct Case {
    const wchar_t* text;
    T expected;
  } cases[] = {
      {L"a [b] c", T{{L"a", 1}, {L" ", 1}, {L"b", 2}, {L"", 1}, {L" ", 1}, {L"c", 1}}},
      {L"x\\[y]", T{{L"x[y]", 1}}},
      {L"one\r\ntwo\tthree", T{{L"onetwothree", 1}}},
      {L"[font size=3]Hi", T{{L"font size=3", 2}, {L"Hi", 1}}},
      {L"open [tag", T{{L"open", 1}, {L" ", 1}, {L"[tag", 1}}},
      {L"a\\\\b", T{{L"a\\b", 1}}},
      // A second opening bracket restarts the tag; the first one's text stays.
      {L"[x[b]y", T{{L"[x", 1}, {L"b", 2}, {L"y", 1}}},
      {L"[a[b]", T{{L"[a", 1}, {L"b", 2}}},
      {L"p [a [b] q", T{{L"p", 1}, {L" ", 1}, {L"[a", 1}, {L" ", 1}, {L"b", 2}, {L"", 1}, {L" ", 1}, {L"q", 1}}},
      {L"Price [EUR [b]10[/b]",
       T{{L"Price", 1}, {L" ", 1}, {L"[EUR", 1}, {L" ", 1}, {L"b", 2}, {L"10", 1}, {L"/b", 2}}},
      {L"[[[", T{{L"[", 1}, {L"[", 1}, {L"[", 1}}},
      {L"", T{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tokens(c.text), c.expected) << std::string(c.text, c.text + wcslen(c.text));
  }
  EXPECT_EQ(Tokens(L"<b>x", L'<', L'>'), (T{{L"b", 2}, {L"x", 1}}));
  EXPECT_EQ(VYNTextOutTokenize(nullptr, L'[', L']'), nullptr);
}

// A capped list stops at the cap wherever the cap falls: inside a run of
// words and spaces, on a tag, in a flood of opening brackets.
TEST(TextOutTokenize, ACappedListStopsAtItsCap) {
  using T = std::vector<std::pair<std::wstring, LONG>>;
  // Uncapped this would be seven tokens; the cap of 3 falls right after a word, before its blank.
  EXPECT_EQ(Tokens(L"a b c d", L'[', L']', 3), (T{{L"a", 1}, {L" ", 1}, {L"b", 1}}));
  EXPECT_EQ(Tokens(L"a b", L'[', L']', 2), (T{{L"a", 1}, {L" ", 1}}));
  // "x" fills the list when the second tag opens, so neither "/i" nor "y" is added.
  EXPECT_EQ(Tokens(L"[i]x[/i]y", L'[', L']', 2), (T{{L"i", 2}, {L"x", 1}}));
  EXPECT_EQ(Tokens(L"a b", L'[', L']', 0).size(), 3u) << "0 leaves the list uncapped";
  // Here the cap has to stop the scan in VYNTextOutTokenize, as each call adds a single "[". The
  // first bracket adds nothing, so the hundredth token comes with the 101st bracket.
  const std::wstring brackets(1 << 20, L'[');
  EXPECT_EQ(Tokens(brackets.c_str(), L'[', L']', 100), T(100, {L"[", 1}));
  // Here it is one call of TextOutAddToken that must stop, because the blanks form a single text
  // that alternates between "" and " ".
  const std::wstring blanks(300000, L' ');
  EXPECT_EQ(Tokens(blanks.c_str(), L'[', L']', 100).size(), 100u);
}

TEST(TextOutGetAttribute, NamesValuesAndBounds) {
  double number = 0;
  // The blanks before "=" are skipped by the reader and those after it by the number format.
  EXPECT_TRUE(TextOutGetAttribute(L"rotate", L"def orgleft=4 rotate = 90", L"=%lg", &number));
  EXPECT_DOUBLE_EQ(number, 90);
  // "left" occurs only inside "orgleft", where no separator stands before it.
  EXPECT_FALSE(TextOutGetAttribute(L"left", L"def orgleft=4", L"=%lg", &number));
  wchar_t text[8];
  EXPECT_TRUE(TextOutGetAttribute(L"mirror", L"def;mirror=\"yes please\"", L"=%s", text, 8));
  EXPECT_STREQ(text, L"yes ple");  // cut to the buffer
  EXPECT_TRUE(TextOutGetAttribute(L"FACE", L"font face=Arial size=3", L"=%s", text, 8));
  EXPECT_STREQ(text, L"Arial");
  EXPECT_FALSE(TextOutGetAttribute(L"face", L"font face=Arial", L"=%s", text, 0));
  // The name is there but the tag ends after it, so no "=" follows.
  EXPECT_FALSE(TextOutGetAttribute(L"size", L"font size", L"=%lg", &number));
}

TEST(TextOutGetAttribute, BackslashedQuoteStaysInsideTheValue) {
  wchar_t text[64];
  EXPECT_TRUE(TextOutGetAttribute(L"href", L"link href=\"say \\\"hi\\\" now\" x=1", L"=%s", text, 64));
  // The backslashes are kept in the value; they only stop the quote after them from ending it.
  EXPECT_STREQ(text, L"say \\\"hi\\\" now");
  EXPECT_TRUE(TextOutGetAttribute(L"href", L"link href=\"a\" b\"", L"=%s", text, 64));
  EXPECT_STREQ(text, L"a") << "an ordinary quote still ends it";
  EXPECT_TRUE(TextOutGetAttribute(L"href", L"link href=\"open \\\"end", L"=%s", text, 64));
  EXPECT_STREQ(text, L"open \\\"end") << "no closing quote: the value runs to the end";
}

// A value is quoted only directly after "="; after blanks it is the next
// run of non-blanks. Either is trimmed of blanks and of one quote at each end.
TEST(TextOutGetAttribute, AQuotedValueOnlyDirectlyAfterTheEqualsSign) {
  // In `href= "a b"` the blank makes the value an unquoted run that ends at the next blank: `"a`
  // is read and then loses its quote, giving a.
  struct Case {
    const wchar_t* tag;
    const wchar_t* value;
  } const cases[] = {
      {L"link href=\"a b\"", L"a b"},  {L"link href= \"a b\"", L"a"},  {L"link href='x'", L"x"},
      {L"link href= 'a b'", L"a"},      {L"link href=\" a \"", L"a"},  {L"link href =  plain x", L"plain"},
      {L"link href=\"'q'\"", L"q"},
  };
  for (const Case& c : cases) {
    wchar_t text[64] = {};
    EXPECT_TRUE(TextOutGetAttribute(L"href", c.tag, L"=%s", text, 64)) << c.tag;
    EXPECT_STREQ(text, c.value) << c.tag;
  }
}

TEST(SkinApplyEffectAlpha, FadeScalesOnlyTheAlpha) {
  EXPECT_EQ(SKINApplyEffectAlpha(0xFF123456, 2, 60), 0x99123456u);  // 153
  // An alpha of 0 stays 0 and is not taken as opaque.
  EXPECT_EQ(SKINApplyEffectAlpha(0x00123456, 2, 60), 0x00123456u);
  EXPECT_EQ(SKINApplyEffectAlpha(0xFF123456, 0, 60), 0xFF123456u);
  EXPECT_EQ(SKINApplyEffectAlpha(0x80FFFFFF, 2, 100), 0x80FFFFFFu);
}

TEST(TextOutManager, AttachedToTheWindowAndFreedWithIt) {
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  TextOutManager* manager = VYNTextOutManagerAttach(window);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->window, window);
  EXPECT_TRUE(IsRectEmpty(&manager->rect));
  EXPECT_EQ(VYNTextOutManagerGet(window), manager);
  // Detached before the window is destroyed, since a STATIC window knows nothing of the manager
  // and would not free it.
  VYNTextOutManagerDetach(window);
  EXPECT_EQ(VYNTextOutManagerGet(window), nullptr);
  DestroyWindow(window);
}

TEST(TextOutItems, FreeCallbackChecksTheNode) {
  KeyedList* list = KeyedList::Create();
  TextOutItem* item = new TextOutItem();
  item->buffer.Assign("cached");
  LLITEM* node = list->InsertString("font", 0, kListAppend, item, nullptr);
  ASSERT_NE(node, nullptr);
  // The node holds only a raw pointer to the item, so the callback must be set before the list is
  // deleted.
  node->releaseCallback = VYNTextOutFontItemFree;
  KeyedList::Delete(list);  // frees the item through the callback
  // Zeroed bytes of a node's size do not pass LLITEM::IsValid, so the callback returns 0 before it
  // touches the data word.
  char notANode[sizeof(LLITEM)] = {};
  EXPECT_EQ(VYNTextOutFontItemFree(reinterpret_cast<LLITEM*>(notANode), nullptr), 0);
}

TEST(AudioAnalyser, ResetClearsValuesAndKeepsBuffers) {
  // Values are written far into the arrays, such as 15 = 8 * 2 - 1 and 127 = 2 * 64 - 1, so that a
  // reset which clears too little shows up.
  AudioAnalyser* analyser = AudioAnalyserCreate(8, 2, 64);
  ASSERT_NE(analyser, nullptr);
  analyser->levels[15] = 7;
  analyser->peakLevels[3] = 9;
  analyser->channelPeaks[1] = 100;
  analyser->samples[127] = -5;
  analyser->work[3][63] = 1.5;
  analyser->spectrum[1][32].smoothed = 2.5;
  analyser->samplesWritten = 10;
  analyser->flags = 3;
  // Compared after the reset: the buffers must be cleared in place, not allocated anew.
  double* work = analyser->work[0];
  VYNAudioAnalyserReset(analyser);
  EXPECT_EQ(analyser->levels[15], 0);
  EXPECT_EQ(analyser->peakLevels[3], 0);
  EXPECT_EQ(analyser->channelPeaks[1], 0);
  EXPECT_EQ(analyser->samples[127], 0);
  EXPECT_EQ(analyser->work[3][63], 0.0);
  EXPECT_EQ(analyser->spectrum[1][32].smoothed, 0.0);
  EXPECT_EQ(analyser->samplesWritten, 0);
  EXPECT_EQ(analyser->flags, 0u);
  EXPECT_EQ(analyser->work[0], work);
  EXPECT_EQ(analyser->size, 64);
  AudioAnalyserDelete(analyser);
  // A size of 0 and one of 1048576 are both refused with null.
  EXPECT_EQ(AudioAnalyserCreate(8, 2, 0), nullptr);
  EXPECT_EQ(AudioAnalyserCreate(8, 2, 1 << 20), nullptr);
}

}  // namespace
