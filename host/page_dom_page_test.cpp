// The page engine of our own answers the DOM pages of the system's HTML
// control use: the order in which an event reaches capturing and bubbling
// listeners and handlers, collections that follow the tree, text nodes
// that script edits, offsets relative to the offset parent inside tables
// and positioned boxes, a request for a missing resource, and the geometry
// a script asks of a change it has just made.
#include <gtest/gtest.h>

#include <string>

#include "host/behavior_page_test_support.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "net/loopback_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/served_folder_test_util.h"

namespace {

const char kDomPage[] =
    "<!DOCTYPE html><html><head><title>Dom</title><style>\r\n"
    "body { margin: 0; font: 14px 'DejaVu Sans'; }\r\n"
    "#outer { position: absolute; left: 40px; top: 30px; width: 300px; border: 4px solid #000; }\r\n"
    "#inner { margin-left: 7px; height: 20px; }\r\n"
    "table { border-collapse: collapse; border-spacing: 0; }\r\n"
    "td { padding: 0; width: 50px; height: 20px; }\r\n"
    "</style></head><body>\r\n"
    "<div id=\"outer\"><div id=\"inner\"><span id=\"leaf\">x</span></div>\r\n"
    "<table id=\"t\"><tr><td>a</td><td id=\"cell\"><div id=\"incell\">b</div></td></tr></table></div>\r\n"
    "<div id=\"flow\" style=\"margin-top: 200px\">flow</div>\r\n"
    "<script>var log = [];</script>\r\n"
    "</body></html>\r\n";

class PageDomPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("dom.htm", kDomPage);
    window_ = OpenShownPage(folder_.Url("dom.htm"), 520, 400, false, &view_);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    OleUninitialize();
  }
  std::wstring Text(const std::string& code) { return EvaluateText(window_, code); }

  PageFolder folder_;
  HWND window_ = nullptr;
  HWND view_ = nullptr;
};

// Capturing listeners from the outside in, then at the target its handler
// and its listeners in the order they were added, then the handler and
// listeners of each ancestor on the way up; stopImmediatePropagation ends
// it at once.
TEST_F(PageDomPageTest, AnEventVisitsCapturingThenTargetThenBubblingListeners) {
  EXPECT_EQ(L"outer-capture inner-capture leaf-onclick leaf-bubble leaf-capture inner-attach inner-bubble "
            L"outer-onclick document",
            Text("var seen = [], $ = function (id) { return document.getElementById(id); };\r\n"
                 "function note(t) { return function () { seen.push(t); }; }\r\n"
                 "$('outer').addEventListener('click', note('outer-capture'), true);\r\n"
                 "$('inner').addEventListener('click', note('inner-capture'), true);\r\n"
                 "$('leaf').onclick = note('leaf-onclick');\r\n"
                 "$('leaf').addEventListener('click', note('leaf-bubble'), false);\r\n"
                 "$('leaf').addEventListener('click', note('leaf-capture'), true);\r\n"
                 "$('inner').attachEvent('onclick', note('inner-attach'));\r\n"
                 "$('inner').addEventListener('click', note('inner-bubble'), false);\r\n"
                 "$('outer').onclick = note('outer-onclick');\r\n"
                 "document.attachEvent('onclick', note('document'));\r\n"
                 "$('leaf').click(); return seen.join(' ')"));
  EXPECT_EQ(L"first",
            Text("var seen = [], leaf = document.getElementById('leaf');\r\n"
                 "leaf.onclick = null;\r\n"
                 "leaf.addEventListener('dblclick', function (e) { seen.push('first'); e.stopImmediatePropagation(); }, false);\r\n"
                 "leaf.addEventListener('dblclick', function () { seen.push('second'); }, false);\r\n"
                 "document.getElementById('outer').addEventListener('dblclick', function () { seen.push('outer'); }, false);\r\n"
                 "leaf.fireEvent('ondblclick'); return seen.join(' ')"));
}

// document.cookie keeps the session's cookies of the page's origin: a cookie set is read back with the
// others ("a=3; b=2"), set again takes its new value in its place, and an expiry in the past or a
// max-age of 0 takes it away; another page of the origin reads them.
TEST_F(PageDomPageTest, CookiesAreKeptForThePagesOfAnOrigin) {
  EXPECT_EQ(L"a=1; b=2|a=3; b=2|a=3||ok",
            Text("var r = [];\r\n"
                 "document.cookie = 'a=1'; document.cookie = 'b=2; path=/'; r.push(document.cookie);\r\n"
                 "document.cookie = 'a=3'; r.push(document.cookie);\r\n"
                 "document.cookie = 'b=; expires=Thu, 01 Jan 1970 00:00:00 GMT'; r.push(document.cookie);\r\n"
                 "document.cookie = 'a=gone; max-age=0'; r.push(document.cookie);\r\n"
                 "document.cookie = 'kept=ok; expires=Fri, 31 Dec 2100 23:59:59 GMT';\r\n"
                 "r.push(document.cookie.split('=')[1]); return r.join('|')"));
  folder_.Write("other.htm", "<html><head><title>Other</title></head><body>other</body></html>");
  Evaluate(window_, "location.href = 'other.htm'");
  ASSERT_TRUE(PumpUntil([&] { return Text("return document.title") == L"Other"; }, 5000));
  EXPECT_EQ(Text("var c = document.cookie; document.cookie = 'kept=; max-age=0'; return c"), L"kept=ok");
}

// A collection read before a change answers the tree after it.
TEST_F(PageDomPageTest, CollectionsFollowTheTree) {
  EXPECT_EQ(L"1 2 3 c2 0",
            Text("var rows = document.getElementById('t').rows, cells = rows[0].cells, n = [rows.length];\r\n"
                 "var r = document.getElementById('t').insertRow(0); n.push(rows.length);\r\n"
                 "cells[1].parentNode.insertCell(-1).id = 'c2'; n.push(cells.length, cells[2].id);\r\n"
                 "document.getElementById('t').deleteRow(0); n.push(r.parentNode ? 1 : 0);\r\n"
                 "return n.join(' ')"));
}

// Collections kept by script answer for the tree as it is after every kind of
// change: an element made and put in, moved, taken out, an attribute set or
// removed, markup parsed into an element, text put over its children, and an
// option list cut short.
TEST_F(PageDomPageTest, KeptCollectionsFollowEveryKindOfChange) {
  EXPECT_EQ(L"2 2 3 8 0 0 2 0 | 3 3 4 9 0 0 3 0 | 2 2 3 8 0 0 3 0 | 3 3 4 9 0 0 3 0 | 3 3 4 9 1 1 3 0 | "
            L"3 3 4 9 0 0 3 0 | 5 3 4 11 0 0 5 0 | 3 3 4 9 0 0 3 0 | 2 2 3 8 0 0 2 0 | 3 3 1 | 2 2 1 | true true",
            Text("var o = document.getElementById('outer');\r\n"
                 "var divs = o.getElementsByTagName('div'), kids = o.children, nodes = o.childNodes;\r\n"
                 "var all = o.all, z = document.getElementsByClassName('z'), byName = document.getElementsByName('n');\r\n"
                 "var everyDiv = document.getElementsByTagName('div'), forms = document.forms;\r\n"
                 "var r = [];\r\n"
                 "function note() { r.push(divs.length, kids.length, nodes.length, all.length, z.length,\r\n"
                 "  byName.length, everyDiv.length - 2, forms.length, '|'); }\r\n"
                 "var d = document.createElement('div'); note(); o.appendChild(d); note();\r\n"
                 "document.body.appendChild(d); note(); o.insertBefore(d, o.firstChild); note();\r\n"
                 "d.className = 'z'; d.setAttribute('name', 'n'); note();\r\n"
                 "d.removeAttribute('class'); d.removeAttribute('name'); note();\r\n"
                 "d.innerHTML = '<div></div><div></div>'; note();\r\n"
                 "d.textContent = 'x'; note(); o.removeChild(d); note();\r\n"
                 "var f = document.createElement('form'), s = document.createElement('select');\r\n"
                 "f.appendChild(s); document.body.appendChild(f);\r\n"
                 "for (var i = 0; i < 3; ++i) s.appendChild(document.createElement('option'));\r\n"
                 "var opts = s.options, first = opts[0]; r.push(opts.length, s.getElementsByTagName('option').length);\r\n"
                 "r.push(forms.length, '|'); opts.length = 2; r.push(opts.length, s.childNodes.length);\r\n"
                 "r.push(forms.length, '|'); r.push(opts[0] === first, opts[2] === undefined || opts[2] === null);\r\n"
                 "return r.join(' ').replace(/ \\| \\|/g, ' |')"));
}

// Text nodes are nodes of the tree: their data is the element's text.
TEST_F(PageDomPageTest, TextNodesAreEditedInTheTree) {
  EXPECT_EQ(L"3 x y <span id=\"leaf\">y</span>!",
            Text("var leaf = document.getElementById('leaf'), text = leaf.firstChild, r = [text.nodeType];\r\n"
                 "r.push(text.data); text.data = 'y'; r.push(leaf.innerText);\r\n"
                 "leaf.parentNode.appendChild(document.createTextNode('!'));\r\n"
                 "r.push(document.getElementById('inner').innerHTML); return r.join(' ')"));
}

// offsetLeft and offsetTop are relative to the offset parent's padding
// edge: a positioned box, a table cell, or the body (the page's origin).
// The cell is as tall as its style says (20 px) and holds its line (16 px)
// in its middle.
TEST_F(PageDomPageTest, OffsetsAreRelativeToTheOffsetParent) {
  EXPECT_EQ(L"outer 7 0 | t 50 0 | cell 0 2 | BODY 40 30 | BODY 0 200",
            Text("function at(id) { var e = document.getElementById(id), p = e.offsetParent;\r\n"
                 "  return (p.id || p.tagName) + ' ' + e.offsetLeft + ' ' + e.offsetTop; }\r\n"
                 "return [at('inner'), at('cell'), at('incell'), at('outer'), at('flow')].join(' | ')"));
  // The view's coordinates: the offsets added up.
  EXPECT_EQ(L"51 34",
            Text("var r = document.getElementById('inner').getBoundingClientRect(); return r.left + ' ' + r.top"));
}

// getClientRects gives each box of an element: a block's one, an inline
// element's parts on its lines and, where a block splits it, the block's
// line as wide as the block it sits in; the bounding box holds them all.
TEST_F(PageDomPageTest, ClientRectsAreTheBoxesOfAnElementsParts) {
  EXPECT_EQ(L"3 400x20 true true | 1 true | 0",
            Text("var h = document.createElement('div'); h.style.width = '400px'; h.style.lineHeight = '16px';\r\n"
                 "h.innerHTML = '<span id=\"s\">a <div style=\"height: 20px\">b</div> c</span>';\r\n"
                 "document.body.appendChild(h);\r\n"
                 "var r = document.getElementById('s').getClientRects(), b = document.getElementById('s').getBoundingClientRect();\r\n"
                 "var hb = h.getBoundingClientRect(), i = document.getElementById('inner');\r\n"
                 "var ir = i.getClientRects(), ib = i.getBoundingClientRect();\r\n"
                 "i.style.display = 'none'; var none = i.getClientRects().length; i.style.display = '';\r\n"
                 "return [r.length, r[1].width + 'x' + r[1].height,\r\n"
                 "  r[0].top < r[1].top && r[1].top < r[2].top && r[1].left == hb.left,\r\n"
                 "  b.top == r[0].top && b.bottom == r[2].bottom && b.left == hb.left && b.right == hb.right,\r\n"
                 "  '|', ir.length, ir[0].left == ib.left && ir[0].bottom == ib.bottom, '|', none].join(' ')"));
}

// Selectors find what script added, in document order, not in the order
// the elements were made; an empty selector is an error.
TEST_F(PageDomPageTest, SelectorsFindElementsInDocumentOrder) {
  EXPECT_EQ(L"made inner 2 error",
            Text("var d = document.createElement('div'); d.id = 'made'; d.className = 'q';\r\n"
                 "var o = document.getElementById('outer'); o.insertBefore(d, o.firstChild);\r\n"
                 "document.getElementById('inner').className = 'q';\r\n"
                 "var l = document.querySelectorAll('.q'), r = [l[0].id, l[1].id, o.querySelectorAll('div.q').length];\r\n"
                 "try { document.querySelector(''); r.push('read'); } catch (e) { r.push('error'); }\r\n"
                 "return r.join(' ')"));
}

// The same question asked again after each kind of change gets the answer
// of the tree as it is now (an element added, its class changed, removed,
// an id changed, content put as HTML); an element script put where the
// HTML parser would not (a div in a p) is found where script put it.
TEST_F(PageDomPageTest, SelectorsAndIdsFollowEveryChangeOfTheTree) {
  EXPECT_EQ(L"0 1 0 1 0 | 1 true true | true 1 2 0",
            Text("var o = document.getElementById('outer');\r\n"
                 "function n(s) { return document.querySelectorAll(s).length; }\r\n"
                 "var r = [n('#outer .z')];\r\n"
                 "var a = document.createElement('div'); a.className = 'z'; o.appendChild(a); r.push(n('#outer .z'));\r\n"
                 "a.className = 'y'; r.push(n('#outer .z')); a.setAttribute('class', 'z'); r.push(n('#outer .z'));\r\n"
                 "o.removeChild(a); r.push(n('#outer .z'), '|');\r\n"
                 "var p = document.createElement('p'); p.id = 'pp'; var d = document.createElement('div');\r\n"
                 "d.className = 'z'; p.appendChild(d); o.appendChild(p);\r\n"
                 "r.push(n('#pp > div.z'), document.getElementById('pp') == p, d.msMatchesSelector('p > .z'), '|');\r\n"
                 "p.id = 'qq'; r.push(document.getElementById('pp') == null, n('#qq .z'));\r\n"
                 "p.innerHTML = '<b class=\"z\"></b><b class=\"z\"></b>'; r.push(n('#qq .z'));\r\n"
                 "o.removeChild(p); r.push(n('#qq .z')); return r.join(' ')"));
}

// Questions a script asks round after round, with more other questions
// between them than are kept, answer the tree as it is after each change:
// two elements of one id (the first found, both matched), an id changed
// by script, another attribute changed, an element removed, added back,
// moved before the other; a list found before keeps what was taken away.
TEST_F(PageDomPageTest, QuestionsAskedAgainFollowTheTreeRoundAfterRound) {
  EXPECT_EQ(L"a,b a a a 2 | b a b a 2 | c a c a 2 | c - c c 1 | a,c a a a 2 | c,a a c c 2 | 2 c,a -",
            Text("var o = document.getElementById('outer');\r\n"
                 "function titles(s) { var l = document.querySelectorAll(s), r = [];\r\n"
                 "  for (var i = 0; i < l.length; i++) r.push(l[i].title); return r.join(',') || '-'; }\r\n"
                 "function ask() { var t = document.getElementById('twin'), w = document.querySelector('.w');\r\n"
                 "  return [titles('#twin'), titles('#outer .w'), t ? t.title : 'none', w ? w.title : 'none',\r\n"
                 "    document.getElementsByTagName('p').length].join(' '); }\r\n"
                 "function between() { for (var i = 0; i < 40; i++) document.querySelectorAll('#leaf, #x' + i); }\r\n"
                 "function round(change) { change(); var first = ask(); between(); var again = ask();\r\n"
                 "  return first == again ? first : first + ' then ' + again; }\r\n"
                 "var a = document.createElement('p'), b = document.createElement('p');\r\n"
                 "a.id = b.id = 'twin'; a.className = b.className = 'w'; a.title = 'a'; b.title = 'b';\r\n"
                 "var r = [round(function () { o.appendChild(a); document.body.appendChild(b); }),\r\n"
                 "  round(function () { a.id = 'other'; }),\r\n"
                 "  round(function () { b.setAttribute('title', 'c'); }),\r\n"
                 "  round(function () { o.removeChild(a); }),\r\n"
                 "  round(function () { o.appendChild(a); a.id = 'twin'; }),\r\n"
                 "  round(function () { document.body.insertBefore(b, o); })];\r\n"
                 // A list found before keeps what was taken away since.
                 "var kept = document.querySelectorAll('#twin');\r\n"
                 "o.removeChild(a); document.body.removeChild(b);\r\n"
                 "r.push([kept.length, kept[0].title + ',' + kept[1].title, titles('#twin')].join(' '));\r\n"
                 "return r.join(' | ')"));
}

// A node's childNodes counts its children of every kind as they are now, through a list read before
// the change and a new one alike.
TEST_F(PageDomPageTest, ChildNodesCountsEveryKindOfChildAsItIsNow) {
  EXPECT_EQ(L"0 1 1 2 3 3 I 2 2 0",
            Text("var e = document.createElement('div'); document.body.appendChild(e);\r\n"
                 "var k = e.childNodes, r = [k.length];\r\n"
                 "e.appendChild(document.createTextNode('t')); r.push(k.length, e.childNodes.length);\r\n"
                 "e.appendChild(document.createComment('c')); r.push(k.length);\r\n"
                 "e.innerHTML = '<b>1</b>2<i>3</i>'; r.push(k.length, e.childNodes.length, k[2].tagName);\r\n"
                 "e.removeChild(e.firstChild); r.push(k.length, e.childNodes.length);\r\n"
                 "e.innerHTML = ''; r.push(k.length);\r\n"
                 "return r.join(' ')"));
}

// An element or fragment that is not in the document answers selectors and
// the getElementsBy* questions from its own subtree (libraries test their
// selectors on such elements), itself left out; a selector the control
// cannot read is still an error there.
TEST_F(PageDomPageTest, ElementsOutsideTheDocumentAnswerFromTheirSubtree) {
  const struct {
    const char* script;
    const wchar_t* expected;
  } cases[] = {
      {"var d = document.createElement('div');"
       " d.innerHTML = '<p class=\"a\" id=\"p1\"><b>x</b></p><select><option selected>o</option></select>"
       "<input type=\"checkbox\" checked><p id=\"p2\"></p>';"
       " var r = [d.querySelectorAll('p').length, d.querySelector('.a b').tagName, d.querySelectorAll('div').length,"
       " d.querySelectorAll(':checked').length, d.querySelector('p + select option').text,"
       " d.querySelectorAll('#p1, #p2')[1].id, String(d.querySelector('i')), d.getElementsByTagName('p').length,"
       " d.getElementsByClassName('a')[0].id, d.firstChild.querySelectorAll('*').length];"
       " return r.join(' ')",
       L"2 B 0 2 o p2 null 2 p1 1"},
      {"var f = document.createDocumentFragment(); var s = document.createElement('span'); s.className = 'k';"
       " f.appendChild(s); f.appendChild(document.createElement('em')); s.appendChild(document.createElement('em'));"
       " return [f.querySelectorAll('em').length, f.querySelector('.k > em') === s.firstChild,"
       " f.querySelectorAll('.k').length].join(' ')",
       L"2 true 1"},
      {"var d = document.createElement('div'); d.innerHTML = '<p></p>';"
       " try { d.querySelectorAll('p:first'); return 'read'; } catch (e) { return e.name; }",
       L"SyntaxError"},
      // Taken out of the document, an element answers from its subtree still.
      {"var o = document.getElementById('outer'); var n = o.parentNode.removeChild(o);"
       " var r = n.querySelectorAll('div, td').length + ' ' + n.querySelector('#leaf').id;"
       " document.body.insertBefore(n, document.body.firstChild); return r",
       L"4 leaf"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.script), c.expected) << c.script;
}

// Selectors are read as the control reads them: a text that is no CSS 3
// selector list (jQuery's own ":first", ":eq()", ":contains()", a list with
// an empty part, an unquoted number) is an error, so that a library falls
// back on its own matching instead of trusting a wrong answer; a selector
// naming a pseudo-element matches nothing; commas inside quotes do not
// split the list.
TEST_F(PageDomPageTest, SelectorsTheControlCannotReadAreRefused) {
  EXPECT_EQ(L"div:first error | li:eq(1) error | p:contains(x) error | *,:x error | div, error | ,div error | "
            L"[title=5] error | div:not(:not(p)) error | #outer:scope error | "
            L"#outer>div 1 | #outer div+table 1 | #outer ~ div 1 | #t td:nth-child(2n) 1 | #t td:not(#cell) 1 | "
            L"[title=\"a,b\"], #cell 1 | div::before 0 | div:first-line 0 | td:first-child 1 | "
            L"#outer > #inner > span:only-child 1",
            Text("var tried = ['div:first', 'li:eq(1)', 'p:contains(x)', '*,:x', 'div,', ',div', '[title=5]',\r\n"
                 "  'div:not(:not(p))', '#outer:scope', '#outer>div', '#outer div+table', '#outer ~ div',\r\n"
                 "  '#t td:nth-child(2n)', '#t td:not(#cell)', '[title=\"a,b\"], #cell', 'div::before',\r\n"
                 "  'div:first-line', 'td:first-child', '#outer > #inner > span:only-child'], r = [];\r\n"
                 "for (var i = 0; i < tried.length; i++) {\r\n"
                 "  try { r.push(tried[i] + ' ' + document.querySelectorAll(tried[i]).length); }\r\n"
                 "  catch (e) { r.push(tried[i] + ' error'); } }\r\n"
                 "return r.join(' | ')"));
}

// Form fields match :checked (a checked box or radio button, a selected
// option), :enabled and :disabled as their state is now, also in :not().
TEST_F(PageDomPageTest, FormFieldsMatchTheirStateInSelectors) {
  EXPECT_EQ(L"2 3 1 2 | 1 4 0 2",
            Text("var f = document.createElement('form'); f.id = 'f';\r\n"
                 "f.innerHTML = '<input type=\"checkbox\" checked><input type=\"radio\"><input disabled>'\r\n"
                 "  + '<select><option>a</option><option selected>b</option></select>';\r\n"
                 "document.body.appendChild(f);\r\n"
                 "function n(s) { return document.querySelectorAll(s).length; }\r\n"
                 "var r = [n('#f :checked'), n('#f input:enabled, #f select:enabled'), n('#f :disabled'),\r\n"
                 "  n('#f input:not(:checked)')];\r\n"
                 "var boxes = f.getElementsByTagName('input'); boxes[0].checked = false; boxes[1].checked = true;\r\n"
                 "boxes[2].disabled = false; f.getElementsByTagName('option')[1].selected = false;\r\n"
                 "r.push('|', n('#f input:checked'), n('#f input:enabled, #f select:enabled'), n('#f :disabled'),\r\n"
                 "  n('#f :checked'));\r\n"
                 "document.body.removeChild(f); return r.join(' ')"));
}

// A field's state is its own: checked, selected and an input's value
// change without their attributes, which stay defaultChecked,
// defaultSelected and defaultValue (innerHTML shows them); a radio button
// checked unchecks the others of its name in its form; a clone keeps the
// state; the form's reset and a reset button go back to the attributes.
TEST_F(PageDomPageTest, AFieldsStateIsKeptApartFromItsAttributes) {
  const struct {
    const char* script;
    const wchar_t* expected;
  } cases[] = {
      {"c.checked = true; return [c.checked, c.defaultChecked, c.getAttribute('checked'), c.hasAttribute('checked')]"
       ".join(' ')",
       L"true false  false"},
      {"c.defaultChecked = true; c.checked = false; return [c.checked, c.defaultChecked, c.hasAttribute('checked'),"
       " c.cloneNode(false).checked].join(' ')",
       L"false true true false"},
      {"c.defaultChecked = true; return String(c.checked)", L"true"},
      {"t.value = 'typed'; return [t.value, t.defaultValue, t.getAttribute('value'), f.innerHTML.indexOf('typed'),"
       " t.cloneNode(false).value].join(' ')",
       L"typed start start -1 typed"},
      {"t.defaultValue = 'other'; return [t.value, t.defaultValue].join(' ')", L"other other"},
      {"t.value = 'x'; t.defaultValue = 'y'; return t.value", L"x"},
      {"b.value = 'Go'; return [b.value, b.getAttribute('value')].join(' ')", L"Go Go"},
      {"o[1].selected = true; return [s.selectedIndex, o[0].selected, o[0].defaultSelected, o[1].defaultSelected,"
       " s.value].join(' ')",
       L"1 false true false 2"},
      {"r2.checked = true; return [r1.checked, r2.checked, r1.defaultChecked, f.querySelectorAll(':checked').length]"
       ".join(' ')",
       L"false true true 2"},
      {"var n = new Option('z', 'z', false, true); return [n.selected, n.defaultSelected].join(' ')", L"true false"},
      {"c.checked = true; t.value = 'typed'; o[1].selected = true; r2.checked = true; f.reset();"
       " return [c.checked, t.value, s.selectedIndex, r1.checked, r2.checked].join(' ')",
       L"false start 0 true false"},
      {"c.checked = true; t.value = 'typed'; f.querySelector('[type=reset]').click();"
       " return [c.checked, t.value].join(' ')",
       L"false start"},
      {"c.click(); return [c.checked, c.hasAttribute('checked')].join(' ')", L"true false"},
      // A click a handler cancels leaves the box or the group as it was, and
      // changes nothing; a click on the radio already checked is no change.
      {"var seen = []; f.onclick = function (e) { seen.push(e.srcElement.id + ':' + e.srcElement.checked);"
       " return false; }; f.onchange = function () { seen.push('change'); };"
       " c.click(); r2.click(); return [c.checked, r1.checked, r2.checked, seen.join(',')].join(' ')",
       L"false true false ck:true,r2:true"},
      {"var seen = []; f.onchange = function (e) { seen.push(e.srcElement.id); };"
       " r1.click(); r2.click(); r2.click(); c.click(); return [r1.checked, r2.checked, seen.join(',')].join(' ')",
       L"false true r2,ck"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text("var f = document.getElementById('state'); if (f) f.parentNode.removeChild(f);"
                   " f = document.createElement('form'); f.id = 'state'; document.body.appendChild(f);"
                   " f.innerHTML = '<input type=\"checkbox\" id=\"ck\"><input id=\"tx\" value=\"start\">"
                   "<input type=\"button\" id=\"bt\" value=\"b\"><input type=\"radio\" name=\"r\" id=\"r1\" checked>"
                   "<input type=\"radio\" name=\"r\" id=\"r2\"><select id=\"sl\"><option value=\"1\" selected>1</option>"
                   "<option value=\"2\">2</option></select><input type=\"reset\">';"
                   " var c = document.getElementById('ck'), t = document.getElementById('tx'),"
                   " b = document.getElementById('bt'), r1 = document.getElementById('r1'),"
                   " r2 = document.getElementById('r2'), s = document.getElementById('sl'), o = s.options;\r\n" +
                   std::string(c.script)),
              c.expected)
        << c.script;
  }
}

// Setting an option's selected, a select's multiple or an option's
// defaultSelected to true takes effect (the value put is the assigned one).
TEST_F(PageDomPageTest, TruthValuesPutOnFieldsTakeEffect) {
  EXPECT_EQ(L"1 b | true 0 true true",
            Text("var s = document.createElement('select');\r\n"
                 "s.innerHTML = '<option value=\"a\">A</option><option value=\"b\">B</option>';\r\n"
                 "s.options[1].selected = true; var r = [s.selectedIndex, s.value, '|'];\r\n"
                 "s.multiple = true; s.options[1].selected = false; s.options[0].defaultSelected = true;\r\n"
                 "r.push(s.multiple, s.selectedIndex, s.options[0].defaultSelected, s.options[0].selected);\r\n"
                 "return r.join(' ')"));
}

// Computed sizes are the content box, without the margins (the border box
// when box-sizing is border-box, as the width was given); offsets are in
// pixels, a percentage one worked out against the box it sits in; opacity
// is a number, also as the element's style reads it back.
TEST_F(PageDomPageTest, ComputedValuesAreInTheFormsBrowsersGive) {
  EXPECT_EQ(L"100px 20px | 60px | 12.5px 10px | 0.5 0.5 1",
            Text("var c = document.createElement('div');\r\n"
                 "c.style.cssText = 'position: relative; width: 200px; height: 100px';\r\n"
                 "var d = document.createElement('div');\r\n"
                 "d.style.cssText = 'position: absolute; left: 12.5px; top: 10%; width: 100px; height: 20px;'\r\n"
                 "  + ' margin: 7px; padding: 3px; border: 2px solid #000; opacity: .5';\r\n"
                 "var b = document.createElement('div');\r\n"
                 "b.style.cssText = 'box-sizing: border-box; width: 60px; padding: 5px; border: 1px solid #000';\r\n"
                 "c.appendChild(d); c.appendChild(b); document.body.appendChild(c);\r\n"
                 "function cs(e) { return e.currentStyle && !window.getComputedStyle ? e.currentStyle : getComputedStyle(e); }\r\n"
                 "var s = cs(d), r = [s.width, s.height, '|', cs(b).width, '|', s.left, s.top, '|', s.opacity,\r\n"
                 "  d.style.opacity, cs(c).opacity];\r\n"
                 "document.body.removeChild(c); return r.join(' ')"));
}

// An element's style has the CSS properties: one not set reads "", a name
// that is no property reads undefined.
TEST_F(PageDomPageTest, AStyleOffersTheCssPropertiesOnly) {
  EXPECT_EQ(L"undefined undefined string string [] [3px]",
            Text("var s = document.getElementById('inner').style;\r\n"
                 "return [typeof s.fooBar, typeof s.WebkitTransform, typeof s.borderTopWidth, typeof s.opacity,\r\n"
                 "  '[' + s.width + ']', '[' + (s.marginTop = '3px', s.marginTop) + ']'].join(' ')"));
}

// Setting textContent to nothing empties the element and leaves no node.
TEST_F(PageDomPageTest, EmptyTextContentLeavesNoNode) {
  EXPECT_EQ(L"2 0 true | 1 x",
            Text("var d = document.createElement('div'); d.innerHTML = '<b>1</b>2';\r\n"
                 "var r = [d.childNodes.length]; d.textContent = ''; r.push(d.childNodes.length, d.firstChild === null);\r\n"
                 "d.textContent = 'x'; r.push('|', d.childNodes.length, d.firstChild.nodeValue); return r.join(' ')"));
}

// An element whose content overflows it keeps where script scrolls it to,
// no further than its content reaches; one that does not scroll stays at 0.
TEST_F(PageDomPageTest, AnOverflowingElementKeepsItsScrollOffset) {
  EXPECT_EQ(L"40 150 0 | 0",
            Text("var o = document.createElement('div'); o.style.cssText = 'height: 50px; overflow: auto';\r\n"
                 "o.innerHTML = '<div style=\"height: 200px\"></div>'; document.body.appendChild(o);\r\n"
                 "var r = []; o.scrollTop = 40; r.push(o.scrollTop); o.scrollTop = 999; r.push(o.scrollTop);\r\n"
                 "o.scrollTop = -5; r.push(o.scrollTop);\r\n"
                 "var plain = document.getElementById('inner'); plain.scrollTop = 10; r.push('|', plain.scrollTop);\r\n"
                 "document.body.removeChild(o); return r.join(' ')"));
  // What the box shows where it is scrolled to is what a point there finds.
  EXPECT_EQ(L"first second",
            Text("var o = document.createElement('div');\r\n"
                 "o.style.cssText = 'position: absolute; left: 0; top: 0; width: 100px; height: 50px; overflow: hidden';\r\n"
                 "o.innerHTML = '<div id=\"s1\" style=\"height: 50px\"></div><div id=\"s2\" style=\"height: 50px\"></div>';\r\n"
                 "document.body.appendChild(o); var r = [document.elementFromPoint(20, 20) === o.firstChild ? 'first' : 'other'];\r\n"
                 "o.scrollTop = 50; r.push(document.elementFromPoint(20, 20) === o.lastChild ? 'second' : 'other');\r\n"
                 "document.body.removeChild(o); return r.join(' ')"));
  // A box inside scrolled boxes is where they show it (each scroll counts
  // once, the page's too); the scrolled box itself and what follows it do
  // not move.
  EXPECT_EQ(L"100 100 100 | 100 100 | 110 110 | 150 150",
            Text("var o = document.createElement('div');\r\n"
                 "o.style.cssText = 'position: absolute; left: 0; top: 100px; width: 100px; height: 50px; overflow: auto';\r\n"
                 "o.innerHTML = '<div style=\"height: 30px\"></div><div id=\"in\" style=\"height: 60px; overflow: hidden\">'\r\n"
                 "  + '<div style=\"height: 20px\"></div><i id=\"deep\">x</i><div style=\"height: 200px\"></div></div>'\r\n"
                 "  + '<div style=\"height: 200px\"></div>';\r\n"
                 "var after = document.createElement('div'); after.style.cssText = 'position: absolute; left: 0; top: 150px';\r\n"
                 "document.body.appendChild(o); document.body.appendChild(after);\r\n"
                 "var inner = document.getElementById('in'), deep = document.getElementById('deep');\r\n"
                 "var r = [o.getBoundingClientRect().top, o.getClientRects()[0].top];\r\n"
                 "o.scrollTop = 30; r.push(o.getBoundingClientRect().top, '|', inner.getBoundingClientRect().top,\r\n"
                 "  inner.getClientRects()[0].top);\r\n"
                 "inner.scrollTop = 10; r.push('|', Math.round(deep.getBoundingClientRect().top),\r\n"
                 "  Math.round(deep.getClientRects()[0].top));\r\n"
                 "r.push('|', after.getBoundingClientRect().top, after.getClientRects()[0].top);\r\n"
                 "document.body.removeChild(o); document.body.removeChild(after); return r.join(' ')"));
}

// A handler attribute reads as the function it runs (one function while its
// text stays), whether the page or setAttribute gave it; a new text gives a
// new function; null set on it takes it away.
TEST_F(PageDomPageTest, AHandlerAttributeReadsAsItsFunction) {
  EXPECT_EQ(L"function function true 2 function 3 | object 0",
            Text("var box = document.createElement('div');\r\n"
                 "box.innerHTML = '<p id=\"hp\" onclick=\"return 2\">p</p>'; document.body.appendChild(box);\r\n"
                 "var p = document.getElementById('hp'), d = document.createElement('div');\r\n"
                 "d.setAttribute('onclick', 'return 1'); document.body.appendChild(d);\r\n"
                 "var r = [typeof p.onclick, typeof d.onclick, p.onclick === p.onclick, p.onclick()];\r\n"
                 "d.setAttribute('onclick', 'return 3'); r.push(typeof d.onclick, d.onclick());\r\n"
                 "var clicked = 0; p.onclick = null; p.addEventListener('click', function () { clicked++; }, false);\r\n"
                 "r.push('|', typeof p.onclick, p.onclick === null ? 0 : 1);\r\n"
                 "document.body.removeChild(box); document.body.removeChild(d); return r.join(' ')"));
}

// A handler attribute's names are the element's, then its form's (for a
// form's field), then the document's, before they are globals.
TEST_F(PageDomPageTest, HandlerAttributesSeeTheElementItsFormAndTheDocument) {
  EXPECT_EQ(L"v1 INPUT 1 hf | undefined hd 2",
            Text("var f = document.createElement('form'); f.id = 'hf';\r\n"
                 "f.innerHTML = '<input name=\"a\" value=\"v1\" onclick=\"log.push(value, tagName, elements.length,'\r\n"
                 "  + ' getElementById(\\'hf\\').id)\"><div id=\"hd\" onclick=\"log.push(typeof elements, id, twice(1))\"></div>';\r\n"
                 "document.body.appendChild(f); window.twice = function (n) { return 2 * n; }; log = [];\r\n"
                 "f.getElementsByTagName('input')[0].click(); log.push('|'); f.getElementsByTagName('div')[0].click();\r\n"
                 "document.body.removeChild(f); return log.join(' ')"));
}

// The selection script reads: the page engine selects no text, so it
// holds no range, and clearing it is no error.
TEST_F(PageDomPageTest, TheSelectionHoldsNoRange) {
  EXPECT_EQ(L"0 true [] true",
            Text("var s = window.getSelection(); s.removeAllRanges();\r\n"
                 "return [s.rangeCount, s.isCollapsed, '[' + s.toString() + ']', s.anchorNode === null].join(' ')"));
}

// A mouse event a script makes and starts carries what it was given.
TEST_F(PageDomPageTest, AMadeMouseEventCarriesItsValues) {
  EXPECT_EQ(L"click 30 40 true false 0 true",
            Text("var got = [], t = document.getElementById('inner');\r\n"
                 "var listener = function (e) { got.push(e.type, e.clientX, e.clientY, e.shiftKey, e.ctrlKey, e.button,\r\n"
                 "  e.bubbles); };\r\n"
                 "t.addEventListener('click', listener, false);\r\n"
                 "var e = document.createEvent('MouseEvents');\r\n"
                 "e.initMouseEvent('click', true, true, window, 1, 10, 20, 30, 40, false, false, true, false, 0, null);\r\n"
                 "t.dispatchEvent(e); t.removeEventListener('click', listener, false); return got.join(' ')"));
}

// A script that changes the tree and asks a box at once gets the box after
// the change.
TEST_F(PageDomPageTest, GeometryAfterAChangeIsLaidOutFirst) {
  EXPECT_EQ(L"20 45 45",
            Text("var inner = document.getElementById('inner'), before = inner.offsetHeight;\r\n"
                 "inner.style.height = '45px';\r\n"
                 "return [before, inner.offsetHeight, inner.clientHeight].join(' ')"));
}

// A request under way that is aborted calls onabort; ontimeout can be set.
TEST_F(PageDomPageTest, AnAbortedRequestCallsOnabort) {
  EXPECT_EQ(L"aborted 0 0",
            Text("var q = new XMLHttpRequest(), seen = [];\r\n"
                 "q.open('GET', 'dom.htm', true); q.ontimeout = function () { seen.push('timeout'); };\r\n"
                 "q.onabort = function () { seen.push('aborted'); }; q.send(); q.abort();\r\n"
                 "q.abort(); seen.push(q.readyState, q.status); return seen.join(' ')"));
}

// A request for a resource that is not there fails without a script error.
TEST_F(PageDomPageTest, ARequestForAMissingResourceAnswersNoData) {
  EXPECT_EQ(L"4 0 ''",
            Text("var q = new XMLHttpRequest(); q.open('GET', 'missing.txt', false); q.send();\r\n"
                 "return q.readyState + ' ' + q.status + \" '\" + q.responseText + \"'\""));
  EXPECT_EQ(L"error",
            Text("var q = new XMLHttpRequest(); q.open('GET', 'dom.htm', false);\r\n"
                 "try { q.setRequestHeader('X-A', 'b\\r\\nX-B: c'); return 'set'; } catch (e) { return 'error'; }"));
}

// An HTTP server of the test's own: /echo answers what the request
// carried (method, body, a header of its own) with a header of its own;
// any other path is not found.
const char kRequestServer[] =
    "import http.server, os, sys\n"
    "class Echo(http.server.BaseHTTPRequestHandler):\n"
    "    def do_GET(self):\n"
    "        self.reply(b'')\n"
    "    def do_POST(self):\n"
    "        self.reply(self.rfile.read(int(self.headers.get('Content-Length', '0'))))\n"
    "    def do_PUT(self):\n"
    "        self.reply(self.rfile.read(int(self.headers.get('Content-Length', '0'))))\n"
    "    def reply(self, body):\n"
    "        if self.path.endswith('.htm'):\n"
    "            data, code = open(self.path.lstrip('/'), 'rb').read(), 200\n"
    "        elif self.path.startswith('/echo'):\n"
    "            data = (self.command + ' ' + self.headers.get('X-Asked', '-') + ' ' + body.decode()).encode()\n"
    "            code = 200\n"
    "        else:\n"
    "            data, code = b'gone', 404\n"
    "        self.send_response(code)\n"
    "        self.send_header('Content-Type', 'text/plain; charset=utf-8')\n"
    "        self.send_header('Content-Length', str(len(data)))\n"
    "        self.send_header('X-Answer', 'yes')\n"
    "        self.send_header('Cache-Control', 'no-store')\n"
    "        self.end_headers()\n"
    "        self.wfile.write(data)\n"
    "    def log_message(self, *args):\n"
    "        pass\n"
    "server = http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), Echo)\n"
    "open('ready.tmp', 'w').write(str(os.getpid()))\n"
    "os.rename('ready.tmp', 'ready')\n"
    "server.serve_forever()\n";

class PageRequestPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("dom.htm"), kDomPage, sizeof(kDomPage) - 1));
    ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("echo.py"), kRequestServer, sizeof(kRequestServer) - 1));
    port_ = net_test::FreeLoopbackPort();
    ASSERT_TRUE(served_.Start("/usr/bin/python3 echo.py " + std::to_string(port_)));
    window_ = OpenPage("http://127.0.0.1:" + std::to_string(port_) + "/dom.htm");
    ASSERT_TRUE(window_);
    ASSERT_TRUE(WaitPageReady(window_));
  }
  void TearDown() override {
    if (window_) ClosePage(window_);
    OleUninitialize();
  }
  ServedFolder served_;
  int port_ = 0;
  HWND window_ = nullptr;
};

// Requests of each verb reach the server with their bodies and headers;
// the answer's status, text and headers come back, synchronously or later
// through onreadystatechange.
TEST_F(PageRequestPageTest, RequestsReachAnHttpServerAndBringItsAnswer) {
  EXPECT_EQ(L"200 OK|GET - |yes",
            EvaluateText(window_, "var q = new XMLHttpRequest(); q.open('GET', 'echo', false); q.send();\r\n"
                                  "return q.status + ' ' + q.statusText + '|' + q.responseText + '|' +"
                                  " q.getResponseHeader('x-answer')"));
  EXPECT_EQ(L"200 POST one {\"a\":1} text/plain",
            EvaluateText(window_, "var q = new XMLHttpRequest(); q.open('POST', '/echo', false);\r\n"
                                  "q.setRequestHeader('X-Asked', 'one'); q.send(JSON.stringify({a: 1}));\r\n"
                                  "return q.status + ' ' + q.responseText + ' ' +"
                                  " q.getResponseHeader('Content-Type').split(';')[0]"));
  EXPECT_EQ(L"200 PUT - x", EvaluateText(window_, "var q = new XMLHttpRequest(); q.open('PUT', 'echo', false);"
                                                  " q.send('x'); return q.status + ' ' + q.responseText"));
  EXPECT_EQ(L"404 gone", EvaluateText(window_, "var q = new XMLHttpRequest(); q.open('GET', 'nothing', false);"
                                               " q.send(); return q.status + ' ' + q.responseText"));
  // Asynchronous: send() returns first, the states follow on this thread.
  EXPECT_EQ(L"1 sent", EvaluateText(window_, "states = []; answer = ''; var q = new XMLHttpRequest();\r\n"
                                             "q.onreadystatechange = function () { states.push(q.readyState);\r\n"
                                             "  if (q.readyState == 4) answer = q.status + ' ' + q.responseText; };\r\n"
                                             "q.open('GET', 'echo', true); q.send(); return states.join(' ') + ' sent'"));
  ASSERT_TRUE(PumpUntil([&] { return !EvaluateText(window_, "return answer").empty(); }, 10000));
  EXPECT_EQ(L"1 2 3 4|200 GET - ", EvaluateText(window_, "return states.join(' ') + '|' + answer"));
}

}  // namespace
