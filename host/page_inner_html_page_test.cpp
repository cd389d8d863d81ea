// innerHTML and insertAdjacentHTML on both script engines: the text a script
// gives is read as HTML with what lies beyond ASCII kept, entities, comments,
// tables and scripts where the HTML standard puts them, in the page's mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "host/page_host_test_support.h"

namespace {

// A script and the text it answers.
struct ScriptCase {
  const char* script;
  const wchar_t* expected;
};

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
  // Runs each case's script after the prelude on the page open.
  void ExpectAnswers(const std::string& prelude, std::initializer_list<ScriptCase> cases) {
    for (const ScriptCase& c : cases) EXPECT_EQ(EvaluateText(window_, prelude + c.script), c.expected) << c.script;
  }
  PageFolder folder_;
  HWND window_ = nullptr;
};

// The UTF-16 code units of a text, in hexadecimal.
constexpr char kCodes[] =
    "function codes(s) { var r = []; for (var i = 0; i < s.length; i++) r.push(s.charCodeAt(i).toString(16));"
    " return r.join(' '); }\r\n";

TEST_P(PageInnerHtmlPageTest, TextBeyondAsciiIsKept) {
  ExpectAnswers(std::string(kCodes) + "var d = document.createElement('div');\r\n", {
      {"d.innerHTML = '<b title=\"\\u00e9\">\\u00e7\\u00e3o &amp; \\u20ac &euro;</b>'; return codes(d.innerHTML)",
       L"3c 62 20 74 69 74 6c 65 3d 22 e9 22 3e e7 e3 6f 20 26 61 6d 70 3b 20 20ac 20 20ac 3c 2f 62 3e"},
      // A pair of surrogates is one character; a lone one is none.
      {"d.innerHTML = 'a\\ud83d\\ude00b'; return codes(d.innerHTML)", L"61 d83d de00 62"},
      {"d.innerHTML = 'x'; d.insertAdjacentHTML('beforeend', '<i>\\u00fc</i>'); return codes(d.innerHTML)",
       L"78 3c 69 3e fc 3c 2f 69 3e"},
  });
}

TEST_P(PageInnerHtmlPageTest, AFragmentIsReadAsTheHtmlStandardReadsIt) {
  ExpectAnswers("", {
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
  });
}

// Markup as scripts mostly write it (rows of elements, entities, text beyond ASCII) next to what the
// HTML standard reads in a way of its own: the page sees the same tree either way, its ids, live
// collections, handlers' attributes and the nodes of the content it replaced included.
TEST_P(PageInnerHtmlPageTest, PlainMarkupAndWhatTheStandardReadsApartGiveOneTree) {
  ExpectAnswers(std::string(kCodes) + "var d = document.getElementById('box');\r\n", {
      {"d.innerHTML = '<span title=\"a &amp; b &quot;q&quot; &#x263a;\">&lt;x&gt; &copy;&nbsp;&hellip;</span>';"
       " return [codes(d.firstChild.title), codes(d.firstChild.firstChild.nodeValue)].join('|')",
       L"61 20 26 20 62 20 22 71 22 20 263a|3c 78 3e 20 a9 a0 2026"},
      // An ampersand that starts no reference, a query's in a value, a reference the reader leaves to
      // the parser.
      {"d.innerHTML = '<a href=\"p?a=1&b=2\">x & y &copy z</a>'; return [d.firstChild.getAttribute('href'),"
       " d.firstChild.innerHTML].join('|')",
       L"p?a=1&b=2|x &amp; y \x00a9 z"},
      // A lone surrogate reads as one replacement character on either engine (in text, a value, and a
      // value set by setAttribute), a pair as its character.
      {"d.innerHTML = '<b title=\"\\ud800\">\\udc00x\\ud83d\\ude00y\\ud83d</b>'; var b = d.firstChild;"
       " b.setAttribute('alt', 'a\\udfffb'); return [codes(b.title), codes(b.firstChild.nodeValue),"
       " codes(b.getAttribute('alt'))].join('|')",
       L"fffd|fffd 78 d83d de00 79 fffd|61 fffd 62"},
      // A pair of surrogates reads as its character, in text and in a value.
      {"d.innerHTML = '<b title=\"\\ud83d\\ude00\">x\\u00e9\\ud83d\\ude00</b>';"
       " return [codes(d.firstChild.title), codes(d.firstChild.firstChild.nodeValue)].join('|')",
       L"d83d de00|78 e9 d83d de00"},
      // Rows, then a table and a script (read by the parser), in one text.
      {"d.innerHTML = '<div class=\"row\"><span>1</span></div><table><tr><td>2</td></tr></table>"
       "<script>window.ran = 1;</' + 'script>';"
       " return [d.childNodes.length, d.getElementsByTagName('td').length, d.lastChild.tagName, typeof window.ran]"
       ".join('|')",
       L"3|1|SCRIPT|undefined"},
      // A collection kept across the set follows it; a node of the old content leaves the tree.
      {"d.innerHTML = '<span>a</span>'; var c = d.getElementsByTagName('span'), old = c[0], n = c.length;"
       " d.innerHTML = '<span id=\"fresh\">b</span><p><span>c</span></p>';"
       " return [n, c.length, c[1].innerHTML, old.parentNode === null, document.getElementById('fresh').innerHTML,"
       " d.getElementsByTagName('p')[0].parentNode === d].join('|')",
       L"1|2|c|true|b|true"},
      // A handler's attribute of the new content.
      {"d.innerHTML = '<button id=\"bt\" onclick=\"window.hit = (window.hit || 0) + 1\">b</button>';"
       " document.getElementById('bt').click(); return window.hit",
       L"1"},
  });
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
