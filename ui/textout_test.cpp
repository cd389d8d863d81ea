/*
 * Tests the text layout and drawing on in-memory canvases, and the link and window code on real
 * but hidden windows. Layout tests read the positions, sizes and flags of the runs; others compare
 * pixels between two canvases, or with golden pictures through ImageMagick. A scoped holder frees
 * each layout it makes, while tests that keep a layout slot or a window's layout free it
 * themselves. Link tests swap the global hooks for ones that write to a log, so scripts and
 * targets are recorded instead of run. Tests with windows free the layout and detach the manager
 * before destroying the window.
 */
#include "ui/textout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "runtime/macro_table.h"
#include "ui/message_box.h"
#include "ui/skin_test_support.h"

namespace {

constexpr char kFace[] = "DejaVu Sans";
constexpr LONG kSize = 16;

// Two canvases of the same size compared over width x height (pixels under
// `mask`): where they differ, and where `seen` holds something other than
// `blank` (its ink).
struct CanvasComparison {
  int differing = 0;
  int inked = 0;
};
// Only the canvas pixels are masked, not blank, so blank must be given within the mask: 0xFFFFFF
// goes with mask 0xFFFFFF, whereas 0xFFFFFFFF would count every pixel as ink.
CanvasComparison CompareCanvases(const SkinCanvas& expected, const SkinCanvas& seen, LONG width, LONG height,
                                 uint32_t blank, uint32_t mask) {
  CanvasComparison comparison;
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) {
      comparison.differing += (expected.At(x, y) & mask) != (seen.At(x, y) & mask);
      comparison.inked += (seen.At(x, y) & mask) != blank;
    }
  }
  return comparison;
}

// A layout of a text drawn (or measured) on the canvas; freed at scope end.
class Laid {
 public:
  // Takes the rectangle by value because drawing gets its address and can change it; rect()
  // returns it as the draw left it, and the caller's own stays as it was.
  Laid(SkinCanvas& canvas, const char* text, RECT rect, DWORD flags = 0, DWORD color = 0,
       LONG size = kSize) {
    TextOutPaint paint;
    paint.dc = canvas.dc();
    result_ = VYNTextOutDraw(&layout_, &paint, text, &rect, kFace, size, color, flags);
    rect_ = rect;
  }
  ~Laid() { TextOutLayout::Delete(layout_); }
  TextOutLayout* operator->() const { return layout_; }
  TextOutLayout* get() const { return layout_; }
  int result() const { return result_; }
  const RECT& rect() const { return rect_; }

  // The run of the n-th text token with this text, or null.
  const TextOutRun* Word(const wchar_t* text, int nth = 0) const {
    for (const TextOutToken& token : layout_->tokens) {
      // nth is counted down only on matching words, because the decrement comes last in the
      // condition. With nth 1 the first match compares 1 with 0 and moves on, and the second is
      // returned.
      if (token.kind == kTextOutWord && token.text == text && nth-- == 0) return token.run.get();
    }
    return nullptr;
  }
  // For a tag the text is everything between its brackets, attributes included, such as "font
  // size=20 fit=yes fitminsize=12". Returns -1 when no token matches.
  LONG IndexOf(const wchar_t* text, LONG kind) const {
    for (size_t i = 0; i < layout_->tokens.size(); ++i) {
      if (layout_->tokens[i].kind == kind && layout_->tokens[i].text == text) {
        return static_cast<LONG>(i);
      }
    }
    return -1;
  }
  // Counts tokens whether or not they show, so it also finds the "br" tags that wrapping inserts
  // and the closing tags that flags add.
  int Count(const wchar_t* text, LONG kind) const {
    int n = 0;
    for (const TextOutToken& token : layout_->tokens) n += token.kind == kind && token.text == text;
    return n;
  }

 private:
  TextOutLayout* layout_ = nullptr;
  int result_ = 0;
  RECT rect_ = {};
};

RECT Box(LONG width, LONG height = 200) { return RECT{0, 0, width, height}; }

// The box starts at 0,0, so after a measuring call its right and bottom are the text's width and
// height. Without a slot no layout is handed back to free.
SIZE Measure(SkinCanvas& canvas, const char* text, DWORD flags = 0) {
  RECT rect = Box(1000);
  TextOutPaint paint;
  paint.dc = canvas.dc();
  VYNTextOutDraw(nullptr, &paint, text, &rect, kFace, kSize, 0, flags | kTextOutMeasure);
  return SIZE{rect.right, rect.bottom};
}

INT FontStyleOf(const TextOutRun* run) {
  // Stays -1 when there is no run or font, since 0 is the regular style in GDI+.
  INT style = -1;
  if (run && run->font) {
    Gdiplus::DllExports::GdipGetFontStyle(static_cast<Gdiplus::GpFont*>(run->font), &style);
  }
  return style;
}

TEST(TextOutLayoutTest, EmptyTextDrawsNothing) {
  SkinCanvas canvas(50, 20, 0xFFFFFF);
  RECT rect = Box(50, 20);
  // Empty and null text both return 0, even with a null paint.
  EXPECT_EQ(VYNTextOutDraw(nullptr, nullptr, "", &rect, kFace, kSize, 0, 0), 0);
  EXPECT_EQ(VYNTextOutDraw(nullptr, nullptr, nullptr, &rect, kFace, kSize, 0, 0), 0);
  for (LONG x = 0; x < 50; ++x) EXPECT_EQ(canvas.Rgb(x, 10), 0xFFFFFFu);
}

TEST(TextOutLayoutTest, MeasuresTwoLinesAsWiderLineAndSumOfHeights) {
  SkinCanvas canvas(10, 10);
  SIZE a = Measure(canvas, "a");
  SIZE wide = Measure(canvas, "wwww");
  SIZE both = Measure(canvas, "a[br]wwww");
  EXPECT_GT(a.cx, 0);
  EXPECT_GT(wide.cx, a.cx);
  EXPECT_EQ(both.cx, wide.cx);
  // Heights are whole pixels here, so adding two measured lines can differ by one from measuring
  // them together.
  EXPECT_NEAR(both.cy, a.cy + wide.cy, 1);
}

TEST(TextOutLayoutTest, StyleTagsAreExactAndCaseSensitive) {
  SkinCanvas canvas(200, 40);
  Laid bold(canvas, "[b]x", Box(200, 40));
  Laid upper(canvas, "[B]y", Box(200, 40));
  // Only the bold bit is looked at. Tag names are case-sensitive, so "[B]" leaves the word
  // regular, while the bold and italic flags need no tag at all.
  EXPECT_EQ(FontStyleOf(bold.Word(L"x")) & Gdiplus::FontStyleBold, Gdiplus::FontStyleBold);
  EXPECT_EQ(FontStyleOf(upper.Word(L"y")) & Gdiplus::FontStyleBold, 0);
  Laid flagged(canvas, "z", Box(200, 40), kTextOutBold | kTextOutItalic);
  EXPECT_EQ(FontStyleOf(flagged.Word(L"z")),
            Gdiplus::FontStyleBold | Gdiplus::FontStyleItalic);
}

TEST(TextOutLayoutTest, AlignmentShiftsLinesAndCenterWins) {
  SkinCanvas canvas(300, 40);
  const LONG width = 300;
  Laid left(canvas, "word", Box(width, 40));
  Laid center(canvas, "word", Box(width, 40), kTextOutAlignCenter);
  Laid right(canvas, "word", Box(width, 40), kTextOutAlignRight);
  Laid both(canvas, "[align=center;right]word", Box(width, 40));
  float w = left.Word(L"word")->width;
  EXPECT_FLOAT_EQ(left.Word(L"word")->x, 0);
  // Line starts fall on whole pixels: a word 40.5 wide in 300 is centred at 129.75 and placed at
  // 129, and right-aligned at 259.5 and placed at 259. When both alignments are named, the centre
  // one is used.
  EXPECT_FLOAT_EQ(center.Word(L"word")->x, std::floor((width - w) / 2));
  EXPECT_FLOAT_EQ(right.Word(L"word")->x, std::floor(width - w));
  EXPECT_FLOAT_EQ(both.Word(L"word")->x, std::floor((width - w) / 2));
}

TEST(TextOutLayoutTest, WrapMovesAWordOnceAndNeverBeforeALineStart) {
  SkinCanvas canvas(100, 100);
  SIZE aa = Measure(canvas, "aa ");
  // The box has room for "aa " and 5 pixels more, so the long word has to move. Wrapping does this
  // by inserting a "br" tag token, which is what the counts look for.
  Laid wrapped(canvas, "aa wwwwwwwwwwwwwwwwwwww", Box(aa.cx + 5, 100), kTextOutWrap);
  EXPECT_EQ(wrapped.Count(L"br", kTextOutTag), 1);
  const TextOutRun* first = wrapped.Word(L"aa");
  const TextOutRun* moved = wrapped.Word(L"wwwwwwwwwwwwwwwwwwww");
  ASSERT_TRUE(first && moved);
  EXPECT_GT(moved->y, first->y);
  EXPECT_FLOAT_EQ(moved->x, 0);

  // A word that is too wide but already begins its line stays where it is: another line would be
  // no wider, and moving it again and again would never end.
  Laid alone(canvas, "wwwwwwwwwwwwwwwwwwww", Box(20, 100), kTextOutWrap);
  EXPECT_EQ(alone.Count(L"br", kTextOutTag), 0);
  EXPECT_FLOAT_EQ(alone.Word(L"wwwwwwwwwwwwwwwwwwww")->y, 0);

  Laid unwrapped(canvas, "aa wwwwwwwwwwwwwwwwwwww", Box(aa.cx + 5, 100));
  EXPECT_EQ(unwrapped.Count(L"br", kTextOutTag), 0);
}

TEST(TextOutLayoutTest, NoBreakCutsTheLineWithAnEllipsis) {
  SkinCanvas canvas(100, 100);
  // The nobr tag wins over the wrap flag, so the line is cut at the box edge instead of broken.
  Laid laid(canvas, "[nobr]aaaa bbbb cccc dddd eeee", Box(70, 100), kTextOutWrap);
  LONG ellipsis = laid.IndexOf(L"...", kTextOutWord);
  ASSERT_GE(ellipsis, 0);
  const TextOutRun* dots = laid->tokens[ellipsis].run.get();
  EXPECT_FALSE(dots->flags & kRunHidden);
  // The dots may pass the box's edge at 70 by half a pixel and a third of their own width: dots 15
  // wide may end at 75.5.
  EXPECT_LE(dots->x + dots->width, 70.5f + dots->width / 3);
  const TextOutRun* last = laid.Word(L"eeee");
  ASSERT_TRUE(last);
  // Words behind the cut keep their tokens and runs but are hidden and take no width, so token
  // indexes still hold.
  EXPECT_TRUE(last->flags & kRunHidden);
  EXPECT_EQ(last->width, 0);
}

TEST(TextOutLayoutTest, MaxWidthLetsOneTokenCrossThenEndsWithEllipsis) {
  SkinCanvas canvas(400, 100);
  Laid laid(canvas, "[maxwidth=50]aaaaaa bbbbbb cccccc dddddd[/maxwidth] after", Box(400, 100));
  const TextOutRun* a = laid.Word(L"aaaaaa");
  ASSERT_TRUE(a);
  EXPECT_GT(a->width, 0);
  EXPECT_GE(laid.IndexOf(L"...", kTextOutWord), 0);
  // The limit applies only between the tags: the last word inside loses its width, while the word
  // behind the closing tag is laid out as usual.
  EXPECT_EQ(laid.Word(L"dddddd")->width, 0);
  EXPECT_GT(laid.Word(L"after")->width, 0);
}

TEST(TextOutLayoutTest, FitShrinksThePointSizeUntilItFitsOrReachesItsMinimum) {
  SkinCanvas canvas(400, 100);
  SIZE at20 = Measure(canvas, "[font size=20]WWWWWW[/font]");
  SIZE at16 = Measure(canvas, "[font size=16]WWWWWW[/font]");
  ASSERT_GT(at20.cx, at16.cx);
  // Halfway between the two widths, so size 20 is too wide and size 16 fits. The fit has to settle
  // somewhere from 16 to 19.
  LONG between = (at20.cx + at16.cx) / 2;
  Laid fitted(canvas, "[font size=20 fit=yes fitminsize=12]WWWWWW", Box(between, 100),
              kTextOutWrap);
  LONG font = fitted.IndexOf(L"font size=20 fit=yes fitminsize=12", kTextOutTag);
  ASSERT_GE(font, 0);
  // The font tag's token carries the size that fitting settled on, not the one written in the tag.
  LONG used = fitted->tokens[font].fontSize;
  EXPECT_LT(used, 20);
  EXPECT_GT(used, 15);
  EXPECT_LE(fitted.Word(L"WWWWWW")->width, between);

  // Six letters cannot fit in 10 pixels at size 12, so the fit ends at its minimum and the word
  // runs over.
  Laid floor(canvas, "[font size=20 fit=yes fitminsize=12]WWWWWW", Box(10, 100), kTextOutWrap);
  EXPECT_EQ(floor->tokens[floor.IndexOf(L"font size=20 fit=yes fitminsize=12", kTextOutTag)]
                .fontSize,
            12);
  // Without a minimum the font stops at one pixel instead of looping.
  Laid tiny(canvas, "[font size=8 fit=yes]WWWWWW", Box(1, 100), kTextOutWrap);
  EXPECT_EQ(tiny->tokens[tiny.IndexOf(L"font size=8 fit=yes", kTextOutTag)].fontSize, 1);
}

// A text from outside cannot make its layout run long: fitting that would
// need more passes than the text's budget ends with a complete layout, and
// a text of more tokens than a layout takes keeps its first ones and its
// closing tags.
TEST(TextOutLayoutTest, FittingAndTokenCountStayWithinTheirBounds) {
  SkinCanvas canvas(200, 60);
  // No size fits into one pixel, so this fit would step from 1000 down to 1. The pass budget ends
  // it on the way, and the layout must still reach its closing line run.
  Laid huge(canvas, "[font size=1000 fit=yes]WWWWWW", Box(1, 60), kTextOutWrap);
  LONG font = huge.IndexOf(L"font size=1000 fit=yes", kTextOutTag);
  ASSERT_GE(font, 0);
  EXPECT_GT(huge->tokens[font].fontSize, 1);  // stopped before its floor
  ASSERT_NE(huge.Word(L"WWWWWW"), nullptr);
  ASSERT_FALSE(huge->tokens.empty());
  ASSERT_NE(huge->tokens.back().run, nullptr);  // laid out to the end
  EXPECT_EQ(huge->tokens.back().run->kind, kRunLine);

  std::string many;
  for (int i = 0; i < 6000; ++i) many += "w ";
  // The bold flag acts through tags set around the text, so "/b" and "/font" appear although the
  // text has neither. Cutting the token list must not lose them, or the layout would end inside an
  // open style.
  Laid dropped(canvas, many.c_str(), Box(200, 60), kTextOutWrap | kTextOutBold);
  EXPECT_LE(dropped->tokens.size(), 8192u + 2000u);  // line breaks added by wrapping
  EXPECT_LT(dropped.Count(L"w", kTextOutWord), 6000);
  EXPECT_EQ(dropped->tokens.back().text, L"end");
  EXPECT_EQ(dropped.Count(L"/b", kTextOutTag), 1);
  EXPECT_EQ(dropped.Count(L"/font", kTextOutTag), 1);

  // A flood of opening brackets is read only as far as the layout takes
  // tokens; neither it nor a closing backslash swallows the closing tags.
  const std::string flood(1 << 20, '[');
  // A backslash escapes the character after it, so one at the very end could turn the bracket of
  // the first added closing tag into plain text.
  for (const std::string& text : {flood, std::string("tail\\")}) {
    Laid laid(canvas, text.c_str(), Box(200, 60), kTextOutWrap | kTextOutItalic);
    EXPECT_LE(laid->tokens.size(), 8192u + 2000u);
    EXPECT_EQ(laid->tokens.back().text, L"end");
    EXPECT_EQ(laid.Count(L"/i", kTextOutTag), 1);
    EXPECT_EQ(laid.Count(L"/font", kTextOutTag), 1);
  }

  // Short texts are untouched by the bounds.
  Laid few(canvas, "w w w", Box(200, 60));
  EXPECT_EQ(few.Count(L"w", kTextOutWord), 3);
}

// A long word is drawn only as far as it can be seen; what shows is the
// same as for the visible part alone.
TEST(TextOutLayoutTest, ALongWordDrawsLikeItsVisibleStart) {
  SkinCanvas whole(120, 30), start(120, 30);
  std::string word(20000, 'm');
  // One narrow letter makes the row of equal ones uneven; without it, drawing from a wrong letter
  // could give the same picture.
  word[3] = 'i';
  Laid longWord(whole, ("[shadow distance=2]" + word + "[/shadow]").c_str(), Box(120, 30));
  // Even at one pixel a letter, 200 letters reach past the 120 pixel canvas, so the short word
  // fills everything that can be seen.
  Laid shortWord(start, ("[shadow distance=2]" + word.substr(0, 200) + "[/shadow]").c_str(), Box(120, 30));
  const CanvasComparison comparison = CompareCanvases(start, whole, 120, 30, 0, 0xFFFFFFFF);
  // Two blank canvases would also be equal, so some ink is required as well.
  EXPECT_GT(comparison.inked, 100);
  EXPECT_EQ(comparison.differing, 0);
}

TEST(TextOutLayoutTest, ShadowAngleGivesTheOffsets) {
  SkinCanvas canvas(200, 60);
  struct Case {
    const char* text;
    float dx, dy;
  } cases[] = {
      {"[shadow angle=90 distance=3]up", 0, -3},
      {"[shadow distance=2]down", 2, 2},
      {"[shadow angle=180 distance=4]left", -4, 0},
  };
  for (const Case& c : cases) {
    Laid laid(canvas, c.text, Box(200, 60));
    const TextOutRun* run = nullptr;
    for (const TextOutToken& token : laid->tokens) {
      // A word with a shadow has to be found by its effect value, not its text. The loop runs on,
      // so the last such run is the one checked.
      if (token.kind == kTextOutWord && token.run && token.run->effect == 1) run = token.run.get();
    }
    ASSERT_TRUE(run) << c.text;
    EXPECT_FLOAT_EQ(run->shadowDx, c.dx) << c.text;
    EXPECT_FLOAT_EQ(run->shadowDy, c.dy) << c.text;
  }
}

TEST(TextOutLayoutTest, AngleBracketsLeaveSquareBracketsAsText) {
  SkinCanvas canvas(200, 40);
  Laid laid(canvas, "[b]x", Box(200, 40), kTextOutAngleBrackets);
  // Square brackets lose their meaning with this flag, yet the layout's own "start" tag is still
  // read as a tag, so the text around the caller's words follows the same bracket style.
  EXPECT_GE(laid.IndexOf(L"[b]x", kTextOutWord), 0);
  EXPECT_GE(laid.IndexOf(L"start", kTextOutTag), 0);
}

TEST(TextOutLayoutTest, PlainTextIsEscapedAndKeepsItsMacros) {
  SkinCanvas canvas(300, 40);
  DefineMacro("TEXTOUTNAME", "expanded");
  // Plain text shows brackets, backslash and macro name as written; the same macro in markup is
  // replaced by its value before the words are split.
  Laid plain(canvas, "[b]x\\y %TEXTOUTNAME%", Box(300, 40), kTextOutPlain);
  EXPECT_GE(plain.IndexOf(L"[b]x\\y", kTextOutWord), 0);
  EXPECT_GE(plain.IndexOf(L"%TEXTOUTNAME%", kTextOutWord), 0);
  EXPECT_EQ(plain.IndexOf(L"b", kTextOutTag), -1);
  Laid markup(canvas, "[b]x %TEXTOUTNAME%", Box(300, 40));
  EXPECT_GE(markup.IndexOf(L"expanded", kTextOutWord), 0);
  EXPECT_GE(markup.IndexOf(L"b", kTextOutTag), 0);
  DefineMacro("-TEXTOUTNAME", "");
  // Each of the five markup characters gets a backslash in front, the backslash included, so that
  // it cannot escape what follows it.
  EXPECT_EQ(TextOutEscapePlain("a[b]<c>\\"), "a\\[b\\]\\<c\\>\\\\");
}

TEST(TextOutLayoutTest, ColourAlphaZeroIsOpaqueAndOtherAlphasBlend) {
  SkinCanvas opaque(120, 60, 0xFFFFFF);
  SkinCanvas half(120, 60, 0xFFFFFF);
  RECT rect = Box(120, 60);
  TextOutPaint paint;
  paint.dc = opaque.dc();
  // The top byte is alpha, and 0 there means opaque, so a plain RGB value draws in full colour
  // instead of vanishing.
  VYNTextOutDraw(nullptr, &paint, "[font size=48]\xA6\xA6", &rect, kFace, kSize, 0x00FF0000, 0);
  paint.dc = half.dc();
  VYNTextOutDraw(nullptr, &paint, "[font size=48]\xA6\xA6", &rect, kFace, kSize, 0x80FF0000, 0);
  int pureRed = 0, halfRed = 0;
  for (LONG y = 0; y < 60; ++y) {
    for (LONG x = 0; x < 120; ++x) {
      pureRed += opaque.Rgb(x, y) == 0xFF0000u;
      uint32_t c = half.Rgb(x, y);
      LONG g = (c >> 8) & 0xFF;
      // Alpha 0x80 is 128 of 255. Red over white keeps red at 255 and brings green and blue down
      // to about 127, and 110 to 145 leaves room for rounding. Edge pixels fall outside this range
      // and are not counted.
      halfRed += ((c >> 16) & 0xFF) == 0xFF && g >= 110 && g <= 145;
      EXPECT_NE(c, 0xFF0000u);
    }
  }
  EXPECT_GT(pureRed, 20);
  EXPECT_GT(halfRed, 20);
}

TEST(TextOutLayoutTest, ACachedLayoutIsRedrawnWhileItsRectangleStays) {
  SkinCanvas first(200, 30, 0xFFFFFF);
  SkinCanvas second(200, 30, 0xFFFFFF);
  SkinCanvas other(200, 30, 0xFFFFFF);
  TextOutLayout* slot = nullptr;
  RECT rect = Box(200, 30);
  TextOutPaint paint;
  paint.dc = first.dc();
  VYNTextOutDraw(&slot, &paint, "First text", &rect, kFace, kSize, 0, 0);
  TextOutLayout* kept = slot;
  paint.dc = second.dc();
  VYNTextOutDraw(&slot, &paint, "Other words", &rect, kFace, kSize, 0, 0);
  // The slot keeps its layout though the text has changed, because the rectangle is the same. The
  // pixel comparison shows that the first words are drawn again.
  EXPECT_EQ(slot, kept);
  for (LONG y = 0; y < 30; ++y) {
    for (LONG x = 0; x < 200; ++x) ASSERT_EQ(first.Rgb(x, y), second.Rgb(x, y));
  }
  // One pixel more in width is enough to have the text laid out anew. The pointer in kept must not
  // be used after this, as the old layout may be gone.
  RECT moved = {0, 0, 201, 30};
  paint.dc = other.dc();
  VYNTextOutDraw(&slot, &paint, "Other words", &moved, kFace, kSize, 0, 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->width, 201);
  bool differs = false;
  for (LONG x = 0; x < 200 && !differs; ++x) {
    for (LONG y = 0; y < 30 && !differs; ++y) differs = first.Rgb(x, y) != other.Rgb(x, y);
  }
  EXPECT_TRUE(differs);
  TextOutLayout::Delete(slot);
}

// --- Links ---

struct LinkLog {
  std::vector<std::string> scripts;
  std::vector<HWND> scriptWindows;  // the window each script was run for
  std::vector<std::string> opened;
};

// Puts logging hooks in place for each test and restores the previous ones afterwards. The hooks
// are global, so leaving them set would let later code write to a log that no longer exists.
class TextOutLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TextOutLinkHooks hooks;
    hooks.context = &log_;
    // The hooks capture nothing and reach the log only through the context pointer set above.
    hooks.runScript = [](void* context, HWND window, const char* script) {
      static_cast<LinkLog*>(context)->scripts.push_back(script);
      static_cast<LinkLog*>(context)->scriptWindows.push_back(window);
      return 1;
    };
    hooks.openTarget = [](void* context, const char* target) {
      static_cast<LinkLog*>(context)->opened.push_back(target);
      return 1;
    };
    previous_ = SetTextOutLinkHooks(hooks);
  }
  void TearDown() override { SetTextOutLinkHooks(previous_); }

  // Opens the link under the middle of a word.
  int Click(Laid& laid, const wchar_t* word) {
    const TextOutRun* run = laid.Word(word);
    if (!run) return -1;
    // Aims at the middle of the word, with offsetY added as HitTest does, so that clicks also work
    // in vertically shifted text.
    POINT point = {static_cast<LONG>(run->x + run->width / 2),
                   static_cast<LONG>(run->y + laid->offsetY + run->height / 2)};
    LONG hit = laid->HitTest(point);
    if (hit < 0) return -1;
    // Without a window the message box lookup is skipped. OpenLink's 0 and 1 pass through, and -1
    // is kept for a word that is missing or not hit.
    return laid->OpenLink(hit, nullptr);
  }

  LinkLog log_;
  TextOutLinkHooks previous_;
};

TEST_F(TextOutLinkTest, LinksOpenByScheme) {
  SkinCanvas canvas(400, 40);
  Laid laid(canvas,
            "[link href=\"js:done(1)\"]script[/link] [link href=www.example.com]web[/link] "
            "[link href=\"https://example.org/a b\"]secure[/link] [link href=ftp://x]ftp[/link] "
            "[link href=\"javascript:go()\"]long[/link] plain",
            Box(400, 40));
  EXPECT_EQ(Click(laid, L"script"), 1);
  EXPECT_EQ(Click(laid, L"web"), 1);
  EXPECT_EQ(Click(laid, L"secure"), 1);
  // An ftp link still counts as a link and returns 1, but its scheme is not opened, so it is
  // absent from both logs. The word outside any link gives 0.
  EXPECT_EQ(Click(laid, L"ftp"), 1);
  EXPECT_EQ(Click(laid, L"long"), 1);
  EXPECT_EQ(Click(laid, L"plain"), 0);
  EXPECT_EQ(log_.scripts, (std::vector<std::string>{"done(1)", "go()"}));
  EXPECT_EQ(log_.opened,
            (std::vector<std::string>{"http://www.example.com", "https://example.org/a b"}));
}

TEST_F(TextOutLinkTest, MarkLinkUnderlinesOnlyTheLinkWords) {
  SkinCanvas canvas(400, 40, 0xFFFFFF);
  Laid laid(canvas, "before [link href=www.a.b]two words[/link] after", Box(400, 40));
  const TextOutRun* two = laid.Word(L"two");
  ASSERT_TRUE(two);
  RECT area = {};
  // The 10 moves only the returned rectangle; the runs stay where they were laid out, which is why
  // the checks below add it to the top alone.
  EXPECT_EQ(laid->MarkLink(two->linkId, 10, &area), 1);
  EXPECT_EQ(laid.Word(L"two")->hover, 1);
  EXPECT_EQ(laid.Word(L"words")->hover, 1);
  EXPECT_EQ(laid.Word(L"before")->hover, 0);
  EXPECT_EQ(laid.Word(L"after")->hover, 0);
  EXPECT_EQ(area.left, static_cast<LONG>(two->x));
  EXPECT_EQ(area.top, static_cast<LONG>(10 + two->y));
  const TextOutRun* words = laid.Word(L"words");
  EXPECT_EQ(area.right, static_cast<LONG>(words->x + words->width) + 1);

  // The marked words get a line under them.
  SkinCanvas marked(400, 40, 0xFFFFFF);
  TextOutPaint paint;
  paint.dc = marked.dc();
  // Draws the existing layout without laying it out again, so the hover marks set above are still
  // on the runs.
  VYNTextOutDrawRuns(laid.get(), &paint);
  LONG lineY = static_cast<LONG>(two->y + two->ascent + 1);
  int dark = 0;
  // Leaves out a pixel at each end. For a word at 40 that is 30 wide, 41 to 68 are read, 28
  // pixels, and more than 26 of them must be dark.
  for (LONG x = static_cast<LONG>(two->x) + 1; x < static_cast<LONG>(two->x + two->width) - 1; ++x) {
    dark += (marked.Rgb(x, lineY) & 0xFF) < 0x80;
  }
  EXPECT_GT(dark, static_cast<int>(two->width) - 4);
  laid->ClearHover();
  EXPECT_EQ(laid.Word(L"two")->hover, 0);
}

TEST_F(TextOutLinkTest, HoverTimerClearsTheMarksOnceTheCursorIsAway) {
  // The window lies far off the screen, so the real cursor is never over it and a tick sees the
  // cursor as away.
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, -5000, -5000, 300, 40, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  TextOutManager* manager = VYNTextOutManagerAttach(window);
  SkinCanvas canvas(300, 40);
  {
    // Lives in an inner scope so that it is freed, and any timer of it stopped, while the window
    // still exists.
    Laid laid(canvas, "[link href=www.a.b]hover[/link] me", Box(300, 40));
    const TextOutRun* run = laid.Word(L"hover");
    ASSERT_TRUE(run);
    LONG x = static_cast<LONG>(run->x + 2), y = static_cast<LONG>(run->y + 2);
    EXPECT_EQ(VYNTextOutUpdateHotItem(laid.get(), y, manager, x, 0), 1);
    EXPECT_EQ(run->hover, 1);
    EXPECT_FALSE(IsRectEmpty(&manager->rect));
    EXPECT_NE(laid->hover, nullptr);
    // Off the link: the old mark goes at once.
    const TextOutRun* me = laid.Word(L"me");
    EXPECT_EQ(VYNTextOutUpdateHotItem(laid.get(), y, manager, static_cast<LONG>(me->x + 2), 0), 0);
    EXPECT_EQ(run->hover, 0);
    // Marks the link again so that this time the timer, and not a mouse move, has to clear it.
    EXPECT_EQ(VYNTextOutUpdateHotItem(laid.get(), y, manager, x, 0), 1);
    DWORD start = GetTickCount();
    // The timer needs its messages dispatched, so the loop pumps them until the layout drops its
    // timer record, for 2 seconds at most. Unsigned subtraction keeps the wait right when the tick
    // count wraps.
    while (laid->hover && GetTickCount() - start < 2000) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      Sleep(10);
    }
    EXPECT_EQ(laid->hover, nullptr);
    EXPECT_EQ(run->hover, 0);
  }
  VYNTextOutManagerDetach(window);
  DestroyWindow(window);
}

TEST_F(TextOutLinkTest, WindowTextKeepsItsLayoutAndOpensLinksOnClick) {
  HWND window = CreateWindowExA(0, "STATIC", "[link href=js:clicked()]Go[/link] there", WS_POPUP,
                                0, 0, 300, 40, nullptr, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
  ASSERT_NE(window, nullptr);
  SkinCanvas canvas(300, 40);
  TextOutPaint paint;
  paint.dc = canvas.dc();
  RECT rect = Box(300, 40);
  EXPECT_EQ(VYNTextOutDrawWindowText(window, &paint, &rect, kFace, kSize, 0xFF000000), 1);
  TextOutLayout* layout = VYNTextOutWindowLayout(window);
  ASSERT_NE(layout, nullptr);
  EXPECT_NE(VYNTextOutManagerGet(window), nullptr);
  const TextOutRun* go = nullptr;
  for (const TextOutToken& token : layout->tokens) {
    if (token.text == L"Go") go = token.run.get();
  }
  ASSERT_TRUE(go);
  // Three pixels into the word is inside its box, and the coordinates are packed as Windows packs
  // them for a mouse message.
  LPARAM inside = MAKELPARAM(static_cast<WORD>(go->x + 3), static_cast<WORD>(go->y + 3));
  EXPECT_EQ(VYNTextOutWindowMouse(window, WM_LBUTTONUP, inside), 1);
  EXPECT_EQ(log_.scripts, std::vector<std::string>{"clicked()"});
  // A click away from the words returns 0, which tells the window procedure that no link took it.
  EXPECT_EQ(VYNTextOutWindowMouse(window, WM_LBUTTONUP, MAKELPARAM(290, 35)), 0);
  // Windows does not free what a property points to, so the layout has to be released before its
  // window is destroyed.
  FreeTextOutRecord(window);
  VYNTextOutManagerDetach(window);
  DestroyWindow(window);
}

// A link inside a message box runs its script for the page that asked for
// the box (the box record's owner), not for the window the box was placed
// over; for the box's own window once that page is gone (a box left open
// after its page closed); outside a box, for the window itself.
TEST_F(TextOutLinkTest, ALinkInAMessageBoxRunsForThePageThatAskedForTheBox) {
  auto popup = [](HWND owner) {
    return CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 40, owner, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
  };
  // Makes a child window, so GetParent in OpenLink leads to the box that carries the record.
  auto link = [](const char* script, HWND parent) {
    return CreateWindowExA(0, "STATIC", (std::string("[link href=js:") + script + "]Go[/link]").c_str(), WS_CHILD, 0,
                           0, 300, 40, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  };
  HWND placedOver = popup(nullptr);
  HWND page = popup(nullptr);
  HWND closedPage = popup(nullptr);
  // The box is owned by one window while its record names another, so a script run for the wrong
  // one shows up in the log.
  HWND box = popup(placedOver);
  HWND leftOpen = popup(placedOver);
  ASSERT_TRUE(placedOver && page && closedPage && box && leftOpen);
  // The record below keeps the dead handle, which IsWindow in OpenLink has to turn down in favour
  // of the box.
  DestroyWindow(closedPage);
  VYNMESSAGEBOX records[2];
  records[0].box = box;
  records[0].owner = page;
  records[1].box = leftOpen;
  records[1].owner = closedPage;
  // The properties point at records on this function's stack, so they are removed again before the
  // test ends.
  SetPropA(box, kPropMessageBoxData, &records[0]);
  SetPropA(leftOpen, kPropMessageBoxData, &records[1]);
  HWND inBox = link("inBox()", box);
  HWND inLeftOpen = link("leftOpen()", leftOpen);
  // Its parent is a window without a box record, so the script gets the link's own window.
  HWND alone = link("alone()", page);
  ASSERT_TRUE(inBox && inLeftOpen && alone);
  for (HWND window : {inBox, inLeftOpen, alone}) {
    SkinCanvas canvas(300, 40);
    TextOutPaint paint;
    paint.dc = canvas.dc();
    RECT rect = Box(300, 40);
    ASSERT_EQ(VYNTextOutDrawWindowText(window, &paint, &rect, kFace, kSize, 0xFF000000), 1);
    const TextOutRun* go = nullptr;
    for (const TextOutToken& token : VYNTextOutWindowLayout(window)->tokens) {
      if (token.text == L"Go") go = token.run.get();
    }
    ASSERT_TRUE(go);
    EXPECT_EQ(VYNTextOutWindowMouse(window, WM_LBUTTONUP,
                                    MAKELPARAM(static_cast<WORD>(go->x + 3), static_cast<WORD>(go->y + 3))),
              1);
    FreeTextOutRecord(window);
    VYNTextOutManagerDetach(window);
  }
  EXPECT_EQ(log_.scripts, (std::vector<std::string>{"inBox()", "leftOpen()", "alone()"}));
  EXPECT_EQ(log_.scriptWindows, (std::vector<HWND>{page, leftOpen, alone}));
  RemovePropA(box, kPropMessageBoxData);
  RemovePropA(leftOpen, kPropMessageBoxData);
  // Children and owned windows go first: destroying a parent or owner takes them with it, and
  // their own calls would then fail.
  for (HWND window : {inBox, inLeftOpen, alone, box, leftOpen, page, placedOver}) DestroyWindow(window);
}

// A window's kept layout is drawn again only in the look it was made with:
// another default colour, face or size lays the text out anew, drawn as a
// window never drawn before would be.
TEST_F(TextOutLinkTest, WindowTextIsLaidOutAnewInAnotherColourFaceOrSize) {
  struct Look {
    const char* name;
    const char* face;
    LONG size;
    DWORD color;
  };
  const Look first = {"first", kFace, kSize, 0xFF000000};
  // Each look differs from the first in one value only, so a comparison missing from the layout's
  // check fails under its own name.
  const Look others[] = {
      {"colour", kFace, kSize, 0xFF0000FF},
      {"face", "DejaVu Serif", kSize, 0xFF000000},
      {"size", kFace, kSize + 8, 0xFF000000},
  };
  auto draw = [](HWND window, SkinCanvas* canvas, const Look& look) {
    TextOutPaint paint;
    paint.dc = canvas->dc();
    RECT rect = Box(300, 40);
    return VYNTextOutDrawWindowText(window, &paint, &rect, look.face, look.size, look.color);
  };
  auto makeWindow = [] {
    return CreateWindowExA(0, "STATIC", "Wide [b]text[/b]", WS_POPUP, 0, 0, 300, 40, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  };
  auto drop = [](HWND window) {
    FreeTextOutRecord(window);
    VYNTextOutManagerDetach(window);
    DestroyWindow(window);
  };
  for (const Look& look : others) {
    SCOPED_TRACE(look.name);
    HWND fresh = makeWindow();
    HWND kept = makeWindow();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(kept, nullptr);
    SkinCanvas expected(300, 40), seen(300, 40);
    EXPECT_EQ(draw(fresh, &expected, look), 1);
    EXPECT_EQ(draw(kept, &seen, first), 1);
    // Wipes the first look, so that only the second drawing is compared.
    seen.Fill(0xFFFFFFFF);
    EXPECT_EQ(draw(kept, &seen, look), 1);
    expected.Fill(0xFFFFFFFF);
    // Draws the fresh window a second time, now from its kept layout. Both canvases then start
    // from the same white fill and hold one drawing each.
    EXPECT_EQ(draw(fresh, &expected, look), 1) << "the same look draws from the kept layout";
    const CanvasComparison comparison = CompareCanvases(expected, seen, 300, 40, 0xFFFFFF, 0xFFFFFF);
    EXPECT_GT(comparison.inked, 0);
    EXPECT_EQ(comparison.differing, 0);
    drop(kept);
    drop(fresh);
  }
}

// --- Pictures ---

// Writes the canvas as a 24-bit BMP.
bool WriteBmp(const std::string& path, SkinCanvas& canvas, LONG width, LONG height) {
  // BMP rows are padded to a multiple of 4 bytes: 181 pixels need 543 bytes and get 544.
  LONG stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  file.bfType = 0x4D42;
  // The pixels follow the two headers directly, with no colour table, as 24-bit pictures hold
  // their colours themselves.
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
  bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
  // A positive height means the rows are stored from the bottom up, so the last canvas row is
  // written first.
  for (LONG y = height - 1; y >= 0; --y) {
    std::string row(static_cast<size_t>(stride), '\0');
    for (LONG x = 0; x < width; ++x) {
      uint32_t c = canvas.Rgb(x, y);
      // Rgb gives red in the high byte, while the file wants blue, green, red.
      row[x * 3] = static_cast<char>(c & 0xFF);
      row[x * 3 + 1] = static_cast<char>((c >> 8) & 0xFF);
      row[x * 3 + 2] = static_cast<char>((c >> 16) & 0xFF);
    }
    bytes += row;
  }
  return host_tools::WriteWholeFile(path, bytes.data(), bytes.size());
}

// Compares the canvas with a golden picture in ui/testdata through
// ImageMagick; VYNCC_UPDATE_GOLDEN=1 writes the golden instead. The number
// of differing pixels, or -1 when the comparison could not run.
long CompareWithGolden(SkinCanvas& canvas, LONG width, LONG height, const char* golden) {
  std::string actual = host_tools::TempFilePath("textout") + ".bmp";
  if (!WriteBmp(actual, canvas, width, height)) return -1;
  std::string unixActual = host_tools::UnixPathOf(actual);
  std::string unixGolden = host_tools::UnixPathOf(SkinFixture(golden));
  std::string output;
  const char* update = getenv("VYNCC_UPDATE_GOLDEN");
  long differing = -1;
  // In update mode nothing is compared: the picture becomes the golden and the result is 0, so the
  // test passes.
  if (update && *update == '1') {
    host_tools::RunHostShell("convert '" + unixActual + "' '" + unixGolden + "'", &output);
    differing = 0;
  } else if (host_tools::RunHostShell("(compare -metric AE -fuzz 8% '" + unixActual + "' '" +
                                          unixGolden + "' null: 2>&1)",
                                      &output) &&
             !output.empty()) {
    differing = strtol(output.c_str(), nullptr, 10);
    // An error message instead of a number would be read by strtol as 0, a perfect match, so
    // output that does not begin with a digit counts as a failed run.
    if (output.find_first_of("0123456789") != 0) differing = -1;
  }
  DeleteFileA(actual.c_str());
  return differing;
}

// Puts the styles, colours, effects, a link and three alignments into one picture. An eight-digit
// colour has its alpha first: #800000FF is blue at half strength.
constexpr char kRichSample[] =
    "[font size=20][b]Bold[/b] [i]italic[/i] [u]under[/u][/font][br]"
    "[color=#C00000]red[/color] [color=#800000FF]blue half[/color] "
    "[shadow color=#808080 distance=2]shade[/shadow][br]"
    "[outline color=#008000 size=1]outline[/outline] [glow color=#40FF8000 size=3]glow[/glow] "
    "[link href=www.example.com]a link[/link][br]"
    "[align=center]centred line[br][align=right]right line";

TEST(TextOutPictureTest, RichMarkupMatchesItsGoldenPicture) {
  SkinCanvas canvas(320, 130, 0xFFFFFF);
  TextOutPaint paint;
  paint.dc = canvas.dc();
  RECT rect = {4, 4, 316, 126};
  ASSERT_EQ(VYNTextOutDraw(nullptr, &paint, kRichSample, &rect, kFace, 14, 0, kTextOutWrap), 1);
  long differing = CompareWithGolden(canvas, 320, 130, "textout-rich.png");
  ASSERT_GE(differing, 0) << "ImageMagick compare did not run";
  // Allows 40 of the 41600 pixels to differ, which is about one in a thousand.
  EXPECT_LE(differing, 40);
}

TEST(TextOutPictureTest, WrappedCentredTextWithAHoveredLinkMatchesItsGoldenPicture) {
  SkinCanvas canvas(180, 120, 0xF0F0F0);
  TextOutPaint paint;
  paint.dc = canvas.dc();
  RECT rect = {5, 5, 175, 115};
  TextOutLayout* layout = nullptr;
  const char* text =
      "A longer sentence that wraps inside the box, with [link href=www.example.com]a link that "
      "hovers[/link] and [nobr]a line that never breaks but ends in an ellipsis[/nobr]";
  // This first draw only fills the slot, because a link can be marked only once its runs exist.
  ASSERT_EQ(VYNTextOutDraw(&layout, &paint, text, &rect, kFace, 13, 0xFF202060,
                           kTextOutWrap | kTextOutAlignCenter | kTextOutVCenter),
            1);
  const TextOutRun* link = nullptr;
  for (const TextOutToken& token : layout->tokens) {
    if (token.text == L"hovers") link = token.run.get();
  }
  ASSERT_TRUE(link);
  RECT area;
  layout->MarkLink(link->linkId, 0, &area);
  canvas.Fill(0xF0F0F0);
  // The same slot lets this draw use the kept layout with its marks; a new layout would have none
  // and show no underline.
  VYNTextOutDraw(&layout, &paint, text, &rect, kFace, 13, 0xFF202060,
                 kTextOutWrap | kTextOutAlignCenter | kTextOutVCenter);
  TextOutLayout::Delete(layout);
  long differing = CompareWithGolden(canvas, 180, 120, "textout-wrap-hover.png");
  ASSERT_GE(differing, 0) << "ImageMagick compare did not run";
  EXPECT_LE(differing, 40);
}

TEST(TextOutPictureTest, WidthsOf1000And1001DrawLeftLinesAlike) {
  // One pixel wider than the narrow box, so that reading at x + 1 below stays on the canvas: 999 +
  // 1 is 1000.
  SkinCanvas narrow(1001, 40, 0xFFFFFF);
  SkinCanvas wide(1001, 40, 0xFFFFFF);
  SkinCanvas narrowRight(1001, 40, 0xFFFFFF);
  SkinCanvas wideRight(1001, 40, 0xFFFFFF);
  TextOutPaint paint;
  RECT r1000 = {0, 0, 1000, 40}, r1001 = {0, 0, 1001, 40};
  const char* text = "Left [b]aligned[/b] text";
  paint.dc = narrow.dc();
  VYNTextOutDraw(nullptr, &paint, text, &r1000, kFace, kSize, 0, 0);
  paint.dc = wide.dc();
  VYNTextOutDraw(nullptr, &paint, text, &r1001, kFace, kSize, 0, 0);
  paint.dc = narrowRight.dc();
  VYNTextOutDraw(nullptr, &paint, text, &r1000, kFace, kSize, 0, kTextOutAlignRight);
  paint.dc = wideRight.dc();
  VYNTextOutDraw(nullptr, &paint, text, &r1001, kFace, kSize, 0, kTextOutAlignRight);
  int inked = 0;
  for (LONG y = 0; y < 40; ++y) {
    for (LONG x = 0; x < 1000; ++x) {
      ASSERT_EQ(narrow.Rgb(x, y), wide.Rgb(x, y)) << x << "," << y;
      // Right-aligned lines move with the right edge: one pixel.
      ASSERT_EQ(narrowRight.Rgb(x, y), wideRight.Rgb(x + 1, y)) << x << "," << y;
      inked += narrow.Rgb(x, y) != 0xFFFFFFu;
    }
  }
  // Makes sure that text was drawn, since blank canvases would pass every comparison above.
  EXPECT_GT(inked, 50);
}

}  // namespace

namespace {

// A paragraph both ends a line and re-creates the font: its line marker
// must survive the font run (a fitted text lays it out several times).
TEST(TextOutLayoutTest, ParagraphKeepsItsLineMarkerBesideItsFont) {
  SkinCanvas canvas(200, 60);
  // The fit option makes the text go through several layout passes, each of which sets the runs of
  // the paragraph tag again.
  Laid laid(canvas, "[font size=20 fit=yes fitminsize=8]aaaa [p][bl]item bbbbb cccc dddd eeee",
            Box(200, 60), kTextOutWrap);
  LONG paragraph = laid.IndexOf(L"p", kTextOutTag);
  ASSERT_GE(paragraph, 0);
  const TextOutToken& token = laid->tokens[paragraph];
  // The token keeps its two runs in separate members: run for the line's end and fontRun for the
  // font. With a single member, one would overwrite the other.
  ASSERT_TRUE(token.run && token.fontRun);
  EXPECT_EQ(token.run->kind, kRunLine);
  EXPECT_EQ(token.fontRun->kind, kRunFont);
  // Shows that the marker does its work: the word after the paragraph stands on a lower line.
  EXPECT_GT(laid.Word(L"item")->y, laid.Word(L"aaaa")->y);
}

}  // namespace
