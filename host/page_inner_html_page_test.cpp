// innerHTML and insertAdjacentHTML on both script engines: the text a script
// gives is read as HTML with what lies beyond ASCII kept, entities, comments,
// tables and scripts where the HTML standard puts them, in the page's mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/page_host_test_support.h"

namespace {

class PageInnerHtmlPageTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    _putenv_s("VYNCC_PAGE_SCRIPT", GetParam());
    PageHostTestSetUp();
    Open("");
  }
  void TearDown() override {
    if (window_) ClosePage(window_);
    _putenv_s("VYNCC_PAGE_SCRIPT", "");
    OleUninitialize();
  }
  // Opens the page (in place of the one open) with that doctype.
  void Open(const char* doctype) {
    if (window_) ClosePage(window_);
    folder_.Write("page.htm", std::string(doctype) +
                                  "<html><head><title>Html</title></head><body><div id=\"box\">x</div></body></html>");
    window_ = OpenPage(folder_.Url("page.htm"));
    ASSERT_TRUE(window_);
    ASSERT_TRUE(WaitPageReady(window_));
  }
  PageFolder folder_;
  HWND window_ = nullptr;
};

// The UTF-16 code units of a text, in hexadecimal.
constexpr char kCodes[] =
    "function codes(s) { var r = []; for (var i = 0; i < s.length; i++) r.push(s.charCodeAt(i).toString(16));"
    " return r.join(' '); }\r\n";

TEST_P(PageInnerHtmlPageTest, TextBeyondAsciiIsKept) {
  struct Case {
    const char* script;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"d.innerHTML = '<b title=\"\\u00e9\">\\u00e7\\u00e3o &amp; \\u20ac &euro;</b>'; return codes(d.innerHTML)",
       L"3c 62 20 74 69 74 6c 65 3d 22 e9 22 3e e7 e3 6f 20 26 61 6d 70 3b 20 20ac 20 20ac 3c 2f 62 3e"},
      // A pair of surrogates is one character; a lone one is none.
      {"d.innerHTML = 'a\\ud83d\\ude00b'; return codes(d.innerHTML)", L"61 d83d de00 62"},
      {"d.innerHTML = 'x'; d.insertAdjacentHTML('beforeend', '<i>\\u00fc</i>'); return codes(d.innerHTML)",
       L"78 3c 69 3e fc 3c 2f 69 3e"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluateText(window_, std::string(kCodes) + "var d = document.createElement('div');\r\n" + c.script),
              c.expected)
        << c.script;
  }
}

TEST_P(PageInnerHtmlPageTest, AFragmentIsReadAsTheHtmlStandardReadsIt) {
  struct Case {
    const char* script;
    const wchar_t* expected;
  };
  const Case cases[] = {
      // In quirks mode (the page has no doctype) a table stays in the paragraph.
      {"var d = document.getElementById('box'); d.innerHTML = '<!--c--><p>a<p>b<table><td>c</table>'"
       " + '<script>var s = \"<\\\\/p>\";</' + 'script>';"
       " return [d.childNodes.length, d.innerHTML, d.getElementsByTagName('td').length].join('|')",
       L"3|<!--c--><p>a</p><p>b<table><tbody><tr><td>c</td></tr></tbody></table>"
       L"<script>var s = \"<\\/p>\";</script></p>|1"},
      // Rows in a table's body stay rows; the new content replaces the old, whose nodes leave the tree.
      {"var t = document.createElement('table'), b = document.createElement('tbody'); t.appendChild(b);"
       " b.innerHTML = '<tr><td>1</td></tr>'; var old = b.firstChild;"
       " b.innerHTML = '<tr><td>2</td></tr><tr><td>3</td></tr>';"
       " return [b.rows.length, b.innerHTML, old.parentNode === null, old.innerHTML].join('|')",
       L"2|<tr><td>2</td></tr><tr><td>3</td></tr>|true|<td>1</td>"},
      {"var d = document.getElementById('box'); d.innerHTML = ''; return [d.childNodes.length, d.innerHTML].join('|')",
       L"0|"},
  };
  for (const Case& c : cases) EXPECT_EQ(EvaluateText(window_, c.script), c.expected) << c.script;
}

// The page's mode holds for its fragments: in standards mode, and in limited quirks mode, a table
// ends the paragraph before it.
TEST_P(PageInnerHtmlPageTest, AFragmentIsReadInThePagesMode) {
  const char* const doctypes[] = {
      "", "<!DOCTYPE html>", "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\">"};
  const wchar_t* const expected[] = {L"1|<p>b<table></table></p>", L"2|<p>b</p><table></table>",
                                     L"2|<p>b</p><table></table>"};
  for (size_t i = 0; i < 3; ++i) {
    Open(doctypes[i]);
    EXPECT_EQ(EvaluateText(window_, "var d = document.createElement('div'); d.innerHTML = '<p>b<table></table>';"
                                    " return [d.childNodes.length, d.innerHTML].join('|')"),
              expected[i])
        << doctypes[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, PageInnerHtmlPageTest, ::testing::Values("quickjs", "jscript"));

}  // namespace
