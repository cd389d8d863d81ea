// The CSS the page engine hands to its layout: a font shorthand whose family
// has blanks gets that family as a declaration of its own; everything else
// passes unchanged.
#include <gtest/gtest.h>

#include <string>

#include "host/stand_in/stand_in_css.h"

namespace {

TEST(StandInCssTest, AFontShorthandWithABlankInItsFamilyIsFollowedByThatFamily) {
  struct Case {
    const char* css;
    const char* expected;
  } cases[] = {
      {"font: 12px 'Courier New'", "font: 12px 'Courier New';font-family:'Courier New'"},
      {"font:12px Times New Roman;color:red", "font:12px Times New Roman;font-family:Times New Roman;color:red"},
      {"#a { font: italic bold 14px/18px \"Lucida Console\", monospace }",
       "#a { font: italic bold 14px/18px \"Lucida Console\", monospace ;font-family:\"Lucida Console\", monospace}"},
      {"FONT : small-caps 9pt / 2 'A B' !important; x: y",
       "FONT : small-caps 9pt / 2 'A B' !important;font-family:'A B' !important; x: y"},
      {"p{font:1em 'a;b c'}", "p{font:1em 'a;b c';font-family:'a;b c'}"},
      {"/* c */ font: 10px 'X Y'", "/* c */ font: 10px 'X Y';font-family:'X Y'"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, stand_in::CssForLayout(c.css)) << c.css;
}

TEST(StandInCssTest, OtherCssIsLeftAsItIs) {
  for (const char* css : {
           "font: 12px Arial",                      // one word: read right already
           "font: 12px Arial, sans-serif",          // no blank in the family
           "font: caption", "font: bold 12px",     // no family
           "font-family: 'Courier New'",            // the longhand itself
           "font:first-child { color: red }",       // a selector of <font>
           "a { content: 'font: 1px A B' }",        // inside a string
           "x-font: 12px A B", "fontsize: 12px A B",  // other names
           "font: 12px 'Unclosed",  "font:", "font", "", "{;}", "/* font: 1px A B",
       }) {
    EXPECT_EQ(css, stand_in::CssForLayout(css)) << css;
  }
}

}  // namespace
