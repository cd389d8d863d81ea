// The mode a page's doctype selects (the HTML standard's doctype rules, as
// the browsers and the system's HTML control read them): quirks mode for
// old doctypes and none, limited quirks for transitional ones with a URL,
// standards otherwise.
#include <gtest/gtest.h>

#include <string>

#include "host/stand_in/stand_in_dom.h"

namespace {

using stand_in::DomMode;

TEST(PageDoctypeTest, TheDoctypeSelectsTheDocumentsMode) {
  struct Case {
    const char* doctype;
    DomMode mode;
  };
  const Case cases[] = {
      {"", DomMode::kQuirks},
      {"<!DOCTYPE html>", DomMode::kStandards},
      {"<!doctype HTML>", DomMode::kStandards},
      {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">", DomMode::kQuirks},
      {"<!DOCTYPE HTML PUBLIC \"-//w3c//dtd html 4.0 transitional//en\">", DomMode::kQuirks},
      {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", DomMode::kQuirks},
      {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">",
       DomMode::kLimitedQuirks},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
       DomMode::kLimitedQuirks},
      {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
       DomMode::kStandards},
      {"<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">", DomMode::kQuirks},
      {"<!DOCTYPE html SYSTEM \"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd\">", DomMode::kQuirks},
      {"<!DOCTYPE svg>", DomMode::kQuirks},
  };
  for (const Case& c : cases) {
    unsigned serial = 1;
    DomMode mode = DomMode::kStandards;
    stand_in::DomParseDocument(std::string(c.doctype) + "<html><body><p>text</p></body></html>", &serial, &mode);
    EXPECT_EQ(static_cast<int>(c.mode), static_cast<int>(mode)) << c.doctype;
  }
}

}  // namespace
