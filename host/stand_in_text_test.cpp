// Text widths of the page engine: advances in the face's design units,
// kerned, scaled and rounded once; characters the face lacks left to GDI;
// CSS family lists matched against the faces the system has. The faces are
// DejaVu's (installed with the project's dependencies).
#include "host/stand_in/stand_in_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class TextFacesTest : public testing::Test {
 protected:
  TextFacesTest() : dc_(CreateCompatibleDC(nullptr)), faces_(dc_.get()) {}

  stand_in::TextFaces::Face* Face(const wchar_t* family, int weight = FW_NORMAL) {
    LOGFONTW font = {};
    wcsncpy(font.lfFaceName, family, LF_FACESIZE - 1);
    font.lfHeight = -13;
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    return faces_.FaceOf(font);
  }
  int Width(stand_in::TextFaces::Face* face, int size, const std::wstring& text, std::vector<int>* dx = nullptr,
            std::wstring* shown = nullptr) {
    int width = -1;
    EXPECT_TRUE(faces_.Measure(face, size, text.c_str(), text.size(), &width, dx, shown)) << size;
    return width;
  }
  // What GDI measures at that size, each advance hinted to whole pixels.
  int GdiWidth(const wchar_t* family, int weight, int size, const std::wstring& text) {
    LOGFONTW font = {};
    wcsncpy(font.lfFaceName, family, LF_FACESIZE - 1);
    font.lfHeight = -size;
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    ScopedGdiObject made(CreateFontIndirectW(&font));
    ScopedSelectObject select(dc_.get(), made.get());
    SIZE extent = {};
    GetTextExtentPoint32W(dc_.get(), text.c_str(), static_cast<int>(text.size()), &extent);
    return extent.cx;
  }

  ScopedMemoryDC dc_;
  stand_in::TextFaces faces_;
};

TEST_F(TextFacesTest, AWordIsItsDesignWidthScaledAndRoundedOnce) {
  stand_in::TextFaces::Face* face = Face(L"DejaVu Sans", FW_BOLD);
  ASSERT_TRUE(face);
  ASSERT_GT(face->em, 0);
  // At the em size a unit is a pixel: the width there is the design width.
  const int design = Width(face, face->em, L"strength");
  EXPECT_EQ(face, Face(L"DejaVu Sans", FW_BOLD)) << "one face serves every size";
  for (int size = 9; size <= 16; ++size) {
    const double exact = static_cast<double>(design) * size / face->em;
    EXPECT_LE(std::fabs(Width(face, size, L"strength") - exact), 0.5 + 1e-9) << size;
  }
  // Bold 13 px "strength" is 63.2 px as the browsers set it; hinted, GDI
  // makes it 62.
  EXPECT_EQ(63, Width(face, 13, L"strength"));
  std::printf("[ FIGURES  ] bold 13 px \"strength\": %d px here, %d px as GDI measures it\n",
              Width(face, 13, L"strength"), GdiWidth(L"DejaVu Sans", FW_BOLD, 13, L"strength"));
}

TEST_F(TextFacesTest, GlyphsArePlacedAtTheirRoundedPositionsAddingUpToTheWidth) {
  stand_in::TextFaces::Face* face = Face(L"DejaVu Sans");
  ASSERT_TRUE(face);
  const struct {
    int size;
    const wchar_t* text;
  } cases[] = {{9, L"mmmmmmmmmmmmmmmmmmmm"}, {13, L"Registada"}, {16, L"WAVE To"}, {11, L"x"}};
  for (const auto& one : cases) {
    std::vector<int> dx;
    std::wstring shown;
    const std::wstring text = one.text;
    const int width = Width(face, one.size, text, &dx, &shown);
    EXPECT_EQ(text, shown);
    ASSERT_EQ(dx.size(), text.size());
    int start = 0;
    for (size_t i = 0; i < dx.size(); ++i) {
      // Each glyph starts where the text up to it ends less its own
      // advance (kerned against the glyph before).
      const int expected = Width(face, one.size, text.substr(0, i + 1)) - Width(face, one.size, text.substr(i, 1));
      EXPECT_LE(std::abs(start - expected), 1) << one.size << " at " << i;
      start += dx[i];
    }
    EXPECT_EQ(width, start) << one.size;
  }
  // Twenty 9 px "m"s: GDI hints each to a whole pixel, here they add up.
  const int ours = Width(face, 9, L"mmmmmmmmmmmmmmmmmmmm");
  const int gdi = GdiWidth(L"DejaVu Sans", FW_NORMAL, 9, L"mmmmmmmmmmmmmmmmmmmm");
  std::printf("[ FIGURES  ] twenty 9 px \"m\": %d px here, %d px as GDI measures it\n", ours, gdi);
  EXPECT_NE(ours, gdi);
}

// How long a face takes to read (its first block of advances and its
// kerning pairs) and a word to measure then: printed, not asserted.
TEST_F(TextFacesTest, FiguresOfReadingAFaceAndMeasuring) {
  LARGE_INTEGER frequency, start, read, measured;
  QueryPerformanceFrequency(&frequency);
  auto ms = [&](const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
  };
  QueryPerformanceCounter(&start);
  stand_in::TextFaces::Face* face = Face(L"DejaVu Serif");
  ASSERT_TRUE(face);
  Width(face, 13, L"Registada");
  QueryPerformanceCounter(&read);
  const int rounds = 10000;
  for (int i = 0; i < rounds; ++i) Width(face, 13, L"Registada");
  QueryPerformanceCounter(&measured);
  std::printf("[ FIGURES  ] a face read in %.2f ms; then a word measured in %.2f us\n", ms(start, read),
              1000.0 * ms(read, measured) / rounds);
}

TEST(TextFacesSharedTest, EveryPageMeasuresWithTheFacesReadOnce) {
  LOGFONTW font = {};
  wcsncpy(font.lfFaceName, L"DejaVu Sans", LF_FACESIZE - 1);
  font.lfHeight = -13;
  font.lfCharSet = DEFAULT_CHARSET;
  stand_in::TextFaces::Face* face = stand_in::TextFaces::Shared().FaceOf(font);
  ASSERT_TRUE(face);
  font.lfHeight = -9;
  font.lfUnderline = TRUE;
  EXPECT_EQ(face, stand_in::TextFaces::Shared().FaceOf(font));
  int width = 0;
  EXPECT_TRUE(stand_in::TextFaces::Shared().Measure(face, 13, L"To", 2, &width, nullptr, nullptr));
  EXPECT_GT(width, 0);
}

TEST_F(TextFacesTest, KerningPairsBringLettersCloser) {
  stand_in::TextFaces::Face* face = Face(L"DejaVu Sans");
  ASSERT_TRUE(face);
  const int size = 100;
  for (const wchar_t* pair : {L"To", L"AV", L"Wa"}) {
    const int together = Width(face, size, pair);
    const int apart = Width(face, size, std::wstring(1, pair[0])) + Width(face, size, std::wstring(1, pair[1]));
    EXPECT_LT(together, apart - 1) << static_cast<char>(pair[0]) << static_cast<char>(pair[1]);
  }
  EXPECT_EQ(Width(face, size, L"o") + Width(face, size, L"o"), Width(face, size, L"oo"));
}

TEST_F(TextFacesTest, LettersTheFaceJoinsAreSetAsOneLigature) {
  // DejaVu Serif Bold joins "fi" into a ligature narrower than its letters.
  stand_in::TextFaces::Face* face = Face(L"DejaVu Serif", FW_BOLD);
  ASSERT_TRUE(face);
  const int size = 100;
  std::vector<int> dx;
  std::wstring shown;
  const int joined = Width(face, size, L"Configura", &dx, &shown);
  EXPECT_EQ(L"Con\xFB01gura", shown);
  EXPECT_EQ(shown.size(), dx.size());
  EXPECT_EQ(Width(face, size, L"Con\xFB01gura"), joined);
  EXPECT_LT(joined, Width(face, size, L"Conf") + Width(face, size, L"igura") - 1);
  // "ff" goes before "fi"; an "f" alone stays.
  Width(face, size, L"office", &dx, &shown);
  EXPECT_EQ(L"o\xFB00ice", shown);
  Width(face, size, L"baffle", &dx, &shown);
  EXPECT_EQ(std::wstring(L"ba\xFB04") + L"e", shown);
  Width(face, size, L"of", &dx, &shown);
  EXPECT_EQ(L"of", shown);
}

TEST_F(TextFacesTest, AFixedPitchFaceSetsEveryLetterInACellOfItsOwn) {
  // DejaVu Sans Mono has the presentation form of "fi" and kerning pairs,
  // but the browsers neither join nor kern letters in it: each takes one
  // cell.
  for (int weight : {FW_NORMAL, FW_BOLD}) {
    stand_in::TextFaces::Face* face = Face(L"DejaVu Sans Mono", weight);
    ASSERT_TRUE(face);
    std::vector<int> dx;
    std::wstring shown;
    std::vector<int> cells;
    const int eight = Width(face, 100, L"xxxxxxxx", &cells);
    for (const wchar_t* text : {L"officers", L"AVATAR.T"}) {
      EXPECT_EQ(eight, Width(face, 100, text, &dx, &shown)) << weight;
      EXPECT_EQ(text, shown);
      EXPECT_EQ(cells, dx);
    }
  }
}

TEST_F(TextFacesTest, TextWithACharacterTheFaceLacksIsLeftToGdi) {
  stand_in::TextFaces::Face* face = Face(L"DejaVu Sans");
  ASSERT_TRUE(face);
  const wchar_t* lacking[] = {
      L"\x4E2D\x6587",    // CJK: not in DejaVu Sans
      L"a\xD83D\xDE00",   // a surrogate pair
      L"tab\there",       // a control character
      L"soft\xADhyphen",  // shown or not by GDI's rules
  };
  for (const wchar_t* text : lacking) {
    int width = -1;
    EXPECT_FALSE(faces_.Measure(face, 13, text, wcslen(text), &width, nullptr, nullptr));
  }
  int width = -1;
  const std::wstring accented =
      L"Configura\x00E7\x00F5"
      L"es \x2026 \x20AC";
  EXPECT_TRUE(faces_.Measure(face, 13, accented.c_str(), accented.size(), &width, nullptr, nullptr));
  EXPECT_GT(width, 0);
  EXPECT_TRUE(faces_.Measure(face, 13, L"", 0, &width, nullptr, nullptr));
  EXPECT_EQ(0, width);
}

TEST_F(TextFacesTest, AFamilyListTakesItsFirstInstalledFamilyAndAGenericOneAFaceTheSystemHas) {
  const std::wstring fallback = L"MS Shell Dlg";
  EXPECT_EQ(L"DejaVu Sans", faces_.PickFamily("'DejaVu Sans', serif", fallback));
  // Families the system lacks are passed over, in the list's order, up to
  // the first it has or a generic family.
  const struct {
    const char* list;
    const wchar_t* family;
  } installedFirst[] = {
      {"'No Such Face', 'DejaVu Serif', sans-serif", L"DejaVu Serif"},
      {"NoSuchFace,\"DejaVu Sans Mono\"", L"DejaVu Sans Mono"},
      {" 'no such face' , dejavu serif , 'DejaVu Sans'", L"DejaVu Serif"},  // as the system spells it
      {"'No Such Face', sans-serif, 'DejaVu Serif'", L"MS Shell Dlg"},
  };
  for (const auto& one : installedFirst) EXPECT_EQ(one.family, faces_.PickFamily(one.list, fallback)) << one.list;
  // None installed and no generic family: the first as written, which GDI
  // maps to a face of its choice.
  EXPECT_EQ(L"No Such Face", faces_.PickFamily("'No Such Face', 'Nor This One'", fallback));
  const std::wstring lacking = faces_.PickFamily("'No Such Face', monospace", fallback);
  EXPECT_TRUE(lacking == L"Courier New" || lacking == L"Liberation Mono" || lacking == L"DejaVu Sans Mono")
      << lacking.c_str();
  EXPECT_EQ(fallback, faces_.PickFamily("sans-serif, 'DejaVu Serif'", fallback));
  EXPECT_EQ(fallback, faces_.PickFamily("system-ui", fallback));
  EXPECT_EQ(fallback, faces_.PickFamily("", fallback));
  EXPECT_EQ(fallback, faces_.PickFamily(" , ", fallback));
  EXPECT_EQ(fallback, faces_.PickFamily(nullptr, fallback));
  // A generic family: the first face of its kind the system has (DejaVu's
  // where Windows' and Liberation's faces are missing, as under Wine here).
  const std::wstring serif = faces_.PickFamily("serif", fallback);
  EXPECT_TRUE(serif == L"Times New Roman" || serif == L"Liberation Serif" || serif == L"DejaVu Serif") << serif.c_str();
  const std::wstring mono = faces_.PickFamily("'monospace'", fallback);
  EXPECT_TRUE(mono == L"Courier New" || mono == L"Liberation Mono" || mono == L"DejaVu Sans Mono") << mono.c_str();
}

}  // namespace
