/*
 * Tests the macro table through its public functions, mostly by defining a macro, expanding a text
 * and comparing the result. Expand runs a text through the growing mode, while the fixed-buffer
 * tests call ExpandMacros or ExpandMacrosBounded directly. The tests share the one process-wide
 * table and macros may stay defined afterwards, so each test uses names of its own. Two tests add
 * a second thread to check the locking, and the last two cover version splitting and the
 * predefined macros.
 */
#include "runtime/locks.h"
#include "runtime/macro_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "runtime/heap.h"
#include "runtime/keyed_list.h"

namespace {

// Expands a copy of the text in a growing heap block.
std::string Expand(const std::string& text, DWORD flags = 0) {
  char* block = static_cast<char*>(MemAlloc(text.size() + 1));
  memcpy(block, text.data(), text.size());
  int length = static_cast<int>(text.size());
  // The block may move, so the returned pointer replaces the old one.
  block = ExpandMacros(block, &length, nullptr, flags | kMacroExpandGrow);
  std::string result(block, length);
  EXPECT_EQ(strlen(block), static_cast<size_t>(length));
  MemFree(block);
  return result;
}

TEST(MacroTable, NamesAreExactAndPublicMarkComesFromTheBang) {
  ASSERT_EQ(DefineMacro("!%CaseName%", "x"), 1);
  EXPECT_EQ(Expand("[%CaseName%]"), "[x]");
  EXPECT_EQ(Expand("[%casename%]"), "[%casename%]");
  EXPECT_EQ(Expand("[%CaseName%]", kMacroExpandPublicOnly), "[x]");

  ASSERT_EQ(DefineMacro("  privateOne  ", "p"), 1);  // trimmed, percent signs added
  EXPECT_EQ(Expand("%privateOne%"), "p");
  EXPECT_EQ(Expand("%privateOne%", kMacroExpandPublicOnly), "%privateOne%");

  // Trimmed before the percent signs go: blanks inside them stay in the name.
  ASSERT_EQ(DefineMacro(" %  Spaced % ", "s"), 1);
  EXPECT_EQ(Expand("[%  Spaced %]"), "[s]");
  EXPECT_EQ(Expand("[%Spaced%]"), "[%Spaced%]");
  // The removal must spell the inner blanks too, since they belong to the name.
  ASSERT_EQ(DefineMacro("-%  Spaced %", ""), 1);
  EXPECT_EQ(Expand("[%  Spaced %]"), "[%  Spaced %]");

  EXPECT_EQ(DefineMacro("", "v"), 0);
  EXPECT_EQ(DefineMacro(nullptr, "v"), 0);
  EXPECT_EQ(DefineMacro("%%", "v"), 0);
}

TEST(MacroTable, DashRemovesOrDefines) {
  DefineMacro("dashA", "1");
  EXPECT_EQ(Expand("%dashA%"), "1");
  DefineMacro("-%dashA%", "");
  EXPECT_EQ(Expand("%dashA%"), "%dashA%");
  // Not defined: the dash form defines it (with its value).
  DefineMacro("-%dashA%", "");
  // The old content shows that an empty value is really written: "zzz" must become "".
  char value[8] = "zzz";
  EXPECT_EQ(MacroGetValue("%dashA%", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "");
  DefineMacro("-dashA", "");
  EXPECT_EQ(MacroGetValue("dashA", value, sizeof(value)), 0);
}

TEST(MacroTable, ThreeWrittenForms) {
  DefineMacro("!formD", "C:\\A\"b\r\n\t'X");
  // In the adjacent pair the middle %% does not select the escaped form: the first hit has no
  // percent sign before it, and the second follows the inserted X. The # and the outer percent
  // signs vanish with the macro.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"%formD%", "C:\\A\"b\r\n\t'X"},
      {"#%formD%", "c:\\a\"b\r\n\t'x"},
      {"%%formD%%", "C:\\\\A\\\"b\\r\\n\\t\\'X"},
      {"s=\"%%formD%%\";", "s=\"C:\\\\A\\\"b\\r\\n\\t\\'X\";"},
      {"%formD%%formD%", "C:\\A\"b\r\n\t'XC:\\A\"b\r\n\t'X"},
      {"no macro here", "no macro here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Expand(c.text), c.expected);
  }
}

TEST(MacroTable, TableOrderDecidesNestedExpansion) {
  DefineMacro("orderX", "%orderY%");
  DefineMacro("orderY", "Y");
  EXPECT_EQ(Expand("%orderX%"), "Y");  // orderY's turn comes after orderX

  DefineMacro("orderP", "P");
  DefineMacro("orderQ", "%orderP%");
  EXPECT_EQ(Expand("%orderQ%"), "%orderP%");  // orderP's turn has passed
  DefineMacro("orderP", "P2");                // redefining moves it to the end
  EXPECT_EQ(Expand("%orderQ%"), "P2");

  // The search goes on behind the inserted value, so the inner %selfRef% is left alone.
  DefineMacro("selfRef", "<%selfRef%>");
  EXPECT_EQ(Expand("%selfRef%"), "<%selfRef%>");
}

TEST(MacroTable, BufferWithoutMacrosIsNotReallocated) {
  char* block = static_cast<char*>(MemAlloc(16));
  strcpy(block, "plain % text %");
  int length = 14;
  int total = -1;
  // No macro is found, so the call returns before the step that reallocates.
  char* result = ExpandMacros(block, &length, &total, kMacroExpandGrow);
  EXPECT_EQ(result, block);
  EXPECT_EQ(length, 14);
  EXPECT_EQ(total, 0);
  MemFree(result);
  EXPECT_EQ(ExpandMacros(nullptr, nullptr, nullptr, kMacroExpandGrow), nullptr);
}

TEST(MacroTable, GrowingExpansionTakesLongValues) {
  // 3000 inserted bytes pass the 1024 limit, so the block is first enlarged to 12 + 3000 + 4098 =
  // 7110 bytes and then cut to 3002 + 3 = 3005; text and terminator must survive both.
  std::string big(3000, 'v');
  DefineMacro("bigValue", big.c_str());
  int total = 0;
  char* block = static_cast<char*>(MemAlloc(8));
  strcpy(block, "<%bigValue%>");
  int length = 0;  // 0: taken as the text's length up to its terminator
  length = static_cast<int>(strlen(block));
  block = ExpandMacros(block, &length, &total, kMacroExpandGrow);
  EXPECT_EQ(length, 3002);
  EXPECT_EQ(total, 3000);
  EXPECT_EQ(std::string(block), "<" + big + ">");
  MemFree(block);
}

TEST(MacroTable, MeasureChangesNothing) {
  DefineMacro("measureM", "12345");
  char text[32] = "a%measureM%b#%measureM%";
  int length = static_cast<int>(strlen(text));
  int total = 0;
  EXPECT_EQ(ExpandMacros(text, &length, &total, kMacroExpandMeasure), text);
  EXPECT_STREQ(text, "a%measureM%b#%measureM%");
  // The 23 characters would shrink to 12: a, 12345, b, 12345; the # goes with its macro. The total
  // counts the two values alone, 5 + 5.
  EXPECT_EQ(length, 1 + 5 + 1 + 5);
  EXPECT_EQ(total, 10);
}

TEST(MacroTable, FixedBuffersAreNeverOverrun) {
  DefineMacro("fixedLong", "0123456789012345678901234567890123456789");
  // The canary follows the text in the struct, so a write past the 24 bytes would change it. The
  // expansion needs 43: x, 40 digits, y and the terminator.
  struct Guarded {
    char text[24];
    char canary[8];
  } buffer;
  memset(buffer.canary, 0x5A, sizeof(buffer.canary));
  strcpy(buffer.text, "x%fixedLong%y");

  EXPECT_EQ(ExpandMacrosBounded(buffer.text, sizeof(buffer.text), 0), 0);
  EXPECT_STREQ(buffer.text, "x%fixedLong%y");
  for (char c : buffer.canary) EXPECT_EQ(c, 0x5A);

  // The plain call without a capacity leaves no room to grow.
  SetLastError(0);
  int length = static_cast<int>(strlen(buffer.text));
  // Capacity defaults to 0, so the room is the text plus its terminator, 13 + 1 = 14 bytes against
  // the 43 needed.
  ExpandMacros(buffer.text, &length, nullptr, 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_STREQ(buffer.text, "x%fixedLong%y");

  char roomy[64] = "x%fixedLong%y";
  EXPECT_EQ(ExpandMacrosBounded(roomy, sizeof(roomy), 0), 1);
  EXPECT_STREQ(roomy, "x0123456789012345678901234567890123456789y");

  // Exactly fitting: 42 characters and the terminator.
  char exact[43] = "x%fixedLong%y";
  EXPECT_EQ(ExpandMacrosBounded(exact, sizeof(exact), 0), 1);
  char short_by_one[42] = "x%fixedLong%y";
  EXPECT_EQ(ExpandMacrosBounded(short_by_one, sizeof(short_by_one), 0), 0);
}

TEST(MacroTable, ExpansionHoldsTheTableLockForItsWholeRun) {
  // While another thread holds the table's lock, an expansion waits for it.
  DefineMacro("lockedM", "v");
  KeyedList* table = GetMacroTable();
  table->EnterSection();
  std::atomic<bool> done{false};
  std::thread expander([&] {
    char text[16] = "%lockedM%";
    ExpandMacrosBounded(text, sizeof(text), 0);
    done = true;
  });
  // Gives the other thread time to reach the lock. If it is slow to start, done is still false, so
  // the check below cannot fail by timing.
  Sleep(50);
  EXPECT_FALSE(done.load());
  table->LeaveSection();
  expander.join();
  EXPECT_TRUE(done.load());
}

TEST(MacroTable, ConcurrentRedefinitionNeverOverrunsOrMixes) {
  const std::string shortValue = "s";
  const std::string longValue(40, 'L');
  DefineMacro("raceM", shortValue.c_str());
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // Switches between a value that fits the 20-byte buffer below ([s] takes 4 bytes) and one that
    // does not (40 letters, two brackets and the terminator take 43). A fitted result can
    // therefore only be the short one.
    for (int i = 0; !stop; ++i) DefineMacro("raceM", (i & 1) ? longValue.c_str() : shortValue.c_str());
  });
  int fitted = 0;
  int refused = 0;
  for (int i = 0; i < 3000; ++i) {
    struct {
      char text[20];
      char canary[8];
    } fixed;
    memset(fixed.canary, 0x5A, sizeof(fixed.canary));
    strcpy(fixed.text, "[%raceM%]");
    if (ExpandMacrosBounded(fixed.text, sizeof(fixed.text), 0)) {
      ++fitted;
      ASSERT_STREQ(fixed.text, "[s]");
    } else {
      ++refused;
      ASSERT_STREQ(fixed.text, "[%raceM%]");
    }
    for (char c : fixed.canary) ASSERT_EQ(c, 0x5A);

    std::string grown = Expand("<%raceM%>");
    // The raw macro is not an accepted result: DefineMacro removes and adds again under one lock,
    // so an expansion never finds raceM missing.
    ASSERT_TRUE(grown == "<" + shortValue + ">" || grown == "<" + longValue + ">") << grown;
  }
  // The writer loops until it sees this flag, so it has to be set before the join.
  stop = true;
  writer.join();
  EXPECT_EQ(fitted + refused, 3000);
}

TEST(MacroTable, ApplicationVersionParts) {
  // The rows include a tag in another case, a missing second dot, a text without a tag, an empty
  // text and an unknown tag, which gives en-US but keeps the name behind it.
  struct Case {
    const char* text;
    const char* version;
    const char* number;
    const char* release;
    const char* name;
    const char* language;
    int languageId;
  } cases[] = {
      {"1.2.0003.0004 pt-BR Beta 2", "1.2.0003.0004", "1", "2", "Beta 2", "pt-BR", 1046},
      {"0.0.0000.0000 en-US (DEBUG)", "0.0.0000.0000", "0", "0", "(DEBUG)", "en-US", 1033},
      {"3.4 PT-br", "3.4", "3", "0", "", "pt-BR", 1046},
      {"7", "7", "0", "0", "", "en-US", 1033},
      {"", "", "0", "0", "", "en-US", 1033},
      {"5.6.7 fr-FR Final", "5.6.7", "5", "6", "Final", "en-US", 1033},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ApplicationVersionParts parts;
    SplitApplicationVersion(c.text, &parts);
    EXPECT_STREQ(parts.version, c.version);
    EXPECT_STREQ(parts.number, c.number);
    EXPECT_STREQ(parts.release, c.release);
    EXPECT_STREQ(parts.name, c.name);
    EXPECT_STREQ(parts.language, c.language);
    EXPECT_EQ(parts.languageId, c.languageId);
  }
}

TEST(MacroTable, ApplicationAndBuiltinMacros) {
  // An array rather than a literal, because the call writes a terminator over the first blank.
  char version[] = "1.2.0003.0004 pt-BR Beta 2";
  EXPECT_EQ(DefineApplicationMacros("Discador", version), 1046);
  EXPECT_STREQ(version, "1.2.0003.0004");
  // Expanding public macros only succeeds here if each one was defined with the bang. The dot
  // between number and release comes from the text: 1 and 2 give 1.2.
  EXPECT_EQ(Expand("%applicationname% %applicationversion% %applicationversionnumber%."
                   "%applicationversionrelease% [%applicationversionname%] %applicationlanguage%",
                   kMacroExpandPublicOnly),
            "Discador 1.2.0003.0004 1.2 [Beta 2] pt-BR");

  // The font size is passed as a number and stored as text, so 12 comes back as "12".
  DefineBuiltinMacros("C:\\Apps\\", "vyncc.exe", "Segoe UI", 12);
  EXPECT_EQ(Expand("%vynccversion% %vynccversionname% %vynversion% %vynccname% %vynccpath% "
                   "%vynsystemfontname% %vynsystemfontsize% %vynccclassid%",
                   kMacroExpandPublicOnly),
            "3.1.707 RELEASE 2.1.0 vyncc.exe C:\\Apps\\ Segoe UI 12 "
            "59877CC3-064B-4bf9-BCFB-725899B35512");
}

}  // namespace
