// A node of the tree is one engine object on the standard engine, whichever way script meets it first:
// the typed path makes it straight from the node (the document's factories, a node member's answer),
// the bridge finds the same object when the element comes back through COM (window.external, an
// event's target) and the object keeps its expandos. Its prototype is its interface's, found per tag.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/behavior_page_test_support.h"
#include "host/engine_cases_test_support.h"
#include "host/page_host_test_support.h"
#include "host/stand_in/stand_in_engine.h"

namespace {

const char kNodeObjectsPage[] =
    "<html><body><div id=\"box\"><p id=\"p\">text<!--note--></p><table id=\"table\"><tbody><tr><td>cell</td>"
    "</tr></tbody></table><ul><li>item</li></ul><input id=\"field\"></div>"
    "<script>\r\n"
    "function back(o) {\r\n"
    "  var id = new VBArray(window.external.VYNObjectToId(o)).toArray()[1];\r\n"
    "  var found = new VBArray(window.external.VYNIdToObject(id)).toArray()[1];\r\n"
    "  window.external.VYNCloseId(id);\r\n"
    "  return found;\r\n"
    "}\r\n"
    "function made() {\r\n"
    "  return [document.createElement('div'), document.createElement('TABLE'), document.createElement('input'),\r\n"
    "          document.createElement('td'), document.createElement('x-widget'), document.createElement('script'),\r\n"
    "          document.createTextNode('t'), document.createComment('c'), document.createDocumentFragment()];\r\n"
    "}\r\n"
    "</script></body></html>";

// Run in order on one page of each engine.
const EngineCase kIdentityCases[] = {
    // Each kind of node the factories make comes back through COM as itself, with its expando.
    {"var nodes = made(), seen = [];"
     " for (var i = 0; i < nodes.length; i++) { nodes[i].mark = i; var b = back(nodes[i]);"
     " seen.push(b === nodes[i] && b.mark === i); }"
     " return seen.join(',')",
     L"true,true,true,true,true,true,true,true,true"},
    // The page's own nodes, met first through a member, and the document and its body.
    {"var p = document.getElementById('p'), t = p.firstChild, c = p.lastChild;"
     " var cell = document.getElementById('table').rows[0].cells[0];"
     " var nodes = [p, t, c, cell, cell.firstChild, document.body, document.documentElement, document], seen = [];"
     " for (var i = 0; i < nodes.length; i++) seen.push(back(nodes[i]) === nodes[i]);"
     " return seen.join(',') + '|' + [t.nodeType, c.nodeType, cell.tagName].join(',')",
     L"true,true,true,true,true,true,true,true|3,8,TD"},
    // An object that came back through COM is the one the tree's members answer later.
    {"var d = back(document.createElement('div')); var t = back(document.createTextNode('x'));"
     " d.appendChild(t); document.getElementById('box').appendChild(d); d.note = 'kept';"
     " var last = document.getElementById('box').lastChild;"
     " var seen = [last === d, last.note, d.firstChild === t, t.parentNode === d,"
     " document.getElementById('box').childNodes[document.getElementById('box').childNodes.length - 1] === d];"
     " document.getElementById('box').removeChild(d); return seen.join(',')",
     L"true,kept,true,true,true"},
    // An event's target, source and current target are the objects the listener's script holds.
    {"var d = document.createElement('div'), s = document.createElement('span'); d.appendChild(s);"
     " document.body.appendChild(d); var seen = [];"
     " d.addEventListener('ding', function (e) { seen.push(e.target === s, e.srcElement === s,"
     " e.currentTarget === d, back(e.target) === s); }, false);"
     " var e = document.createEvent('Event'); e.initEvent('ding', true, true); s.dispatchEvent(e);"
     " document.body.removeChild(d); return seen.join(',')",
     L"true,true,true,true"},
    // Two elements of a tag are two objects; the same node asked twice is one.
    {"var a = document.createElement('td'), b = document.createElement('td'); document.body.appendChild(a);"
     " var seen = [a === b, document.body.lastChild === a, document.body.lastChild === document.body.lastChild];"
     " document.body.removeChild(a); return seen.join(',')",
     L"false,true,true"},
};

// Nodes the standard engine first meets without their element objects (made by the factories, answered
// by a member): what needs the element later (an expando, a listener, a handler, COM, a member of the
// element's own) finds the same object, and the tree's members before and after answer alike.
const EngineCase kWithoutElementCases[] = {
    {"var d = document.createElement('div'), t = document.createTextNode('x'); d.appendChild(t);"
     " d.className = 'c'; d.id = 'made'; var seen = [d.firstChild === t, t.parentNode === d, d.className];"
     " d.mark = 1; seen.push(back(d) === d, back(t) === t, d.mark, d.firstChild === t, d.tagName, t.data);"
     " return seen.join(',')",
     L"true,true,c,true,true,1,true,DIV,x"},
    {"var d = document.createElement('div'); document.body.appendChild(d); var heard = [];"
     " d.addEventListener('ding', function (e) { heard.push(e.target === d, this === d); }, false);"
     " var e = document.createEvent('Event'); e.initEvent('ding', true, true); document.body.lastChild.dispatchEvent(e);"
     " var last = document.body.lastChild === d; document.body.removeChild(d); return heard.join(',') + ' ' + last",
     L"true,true true"},
    {"var b = document.createElement('b'); document.body.appendChild(b); var n = 0;"
     " b.onclick = function () { n++; }; b.click(); document.body.lastChild.click(); document.body.removeChild(b);"
     " return n",
     L"2"},
    {"var p = document.getElementById('p'), t = p.firstChild; t.mark = 'm';"
     " return [p.firstChild.mark, back(t) === t, back(p) === p, p.firstChild === t].join(',')",
     L"m,true,true,true"},
    // A node put in by its object, its element's value set afterwards, read through COM.
    {"var s = document.createElement('span'); document.getElementById('box').appendChild(s);"
     " s.setAttribute('mark', 'own'); var b = back(document.getElementById('box').lastChild);"
     " var seen = [b === s, b.getAttribute('mark')]; document.getElementById('box').removeChild(s);"
     " return seen.join(',')",
     L"true,own"},
    // Removed and put back by removeChild and insertBefore, the nodes as their arguments and answers: the
    // same objects, the tree as a browser's; errors for a node that is no child.
    {"var u = document.createElement('ul'), a = document.createElement('li'), t = document.createTextNode('t');"
     " u.appendChild(a); u.appendChild(t); var seen = [u.removeChild(a) === a, a.parentNode === null,"
     " u.insertBefore(a, t) === a, u.firstChild === a, u.insertBefore(t, a) === t, u.firstChild === t,"
     " u.removeChild(t) === t, u.childNodes.length, u.insertBefore(t, null) === t, u.lastChild === t];"
     " try { u.removeChild(document.createElement('i')); seen.push('kept'); } catch (e) { seen.push('refused'); }"
     " return seen.join(',') + ' ' + u.childNodes.length",
     L"true,true,true,true,true,true,true,1,true,true,refused 2"},
};

// A page whose script makes small lists to change: refused(f) answers the DOM's code of the error f threw
// (the low byte of its number, on both engines), shape(n) its children's texts.
const char kChangesPage[] =
    "<html><body><div id=\"box\"></div><script>\r\n"
    "function list() { var u = document.createElement('ul'); u.innerHTML = '<li>1</li><li>2</li>'; return u; }\r\n"
    "function refused(f) { try { f(); return 'done'; } catch (e) { return e.number & 0xFF; } }\r\n"
    "function shape(n) { var s = []; for (var c = n.firstChild; c; c = c.nextSibling) s.push(c.nodeValue || c.innerHTML);"
    " return s.join(','); }\r\n"
    "</script></body></html>";

// Changes a browser refuses throw its error and leave every tree as it was: a reference, an old node or a
// node to take away that is no child (NotFoundError, 8), a node put into itself or its own descendant, or
// into a text (HierarchyRequestError, 3). A node put before itself or in its own place stays there.
const EngineCase kRefusedChangeCases[] = {
    {"var u = list(), p = document.createElement('p'), b = document.createElement('b'); p.appendChild(b);"
     " return [refused(function () { u.insertBefore(b, document.createElement('i')); }), b.parentNode === p,"
     " refused(function () { u.insertBefore(b, p.firstChild); }), b.parentNode === p, shape(u)].join(' ')",
     L"8 true 8 true 1,2"},
    {"var u = list(), v = list();"
     " return [refused(function () { u.removeChild(v.firstChild); }), refused(function () { u.removeChild(u.firstChild.firstChild); }),"
     " refused(function () { u.removeChild(u); }), shape(u), shape(v)].join(' ')",
     L"8 8 8 1,2 1,2"},
    {"var u = list(), v = list(), n = v.lastChild;"
     " return [refused(function () { u.replaceChild(n, v.firstChild); }), n.parentNode === v,"
     " refused(function () { u.replaceChild(n, u.firstChild.firstChild); }), shape(u), shape(v)].join(' ')",
     L"8 true 8 1,2 1,2"},
    {"var u = list(), li = u.firstChild, v = list(); li.appendChild(v);"
     " var r = [refused(function () { li.appendChild(u); }), refused(function () { li.insertBefore(u, null); }),"
     " refused(function () { u.appendChild(u); }), refused(function () { li.replaceChild(u, li.firstChild); }),"
     " refused(function () { v.firstChild.insertBefore(u, null); }),"
     " refused(function () { u.insertBefore(li, document.createElement('i')); })];"
     " return r.join(',') + ' ' + [u.parentNode === null, li.parentNode === u, u.childNodes.length, v.parentNode === li].join(',')",
     L"3,3,3,3,3,8 true,true,2,true"},
    {"var u = list(), t = u.firstChild.firstChild;"
     " return [refused(function () { t.insertBefore(document.createElement('b'), null); }), shape(u.firstChild)].join(' ')",
     L"3 1"},
    {"var u = list(), a = u.firstChild, b = u.lastChild;"
     " var r = [u.insertBefore(a, a) === a, shape(u), u.insertBefore(b, b) === b, shape(u), u.replaceChild(b, b) === b,"
     " shape(u), u.replaceChild(a, a) === a, shape(u), u.replaceChild(b, a) === a, shape(u), a.parentNode === null];"
     " return r.join(' ')",
     L"true 1,2 true 1,2 true 1,2 true 1,2 true 2 true"},
    {"var u = list(), t = u.firstChild.firstChild, d = document.createElement('div');"
     " document.getElementById('box').appendChild(u);"
     " var r = [u.contains(t), u.contains(u), u.firstChild.contains(u), u.contains(null), u.contains(d),"
     " document.body.contains(t), document.getElementById('box').contains(u.lastChild)];"
     " document.getElementById('box').removeChild(u); return r.join(',') + ' ' + document.body.contains(t)",
     L"true,true,false,false,false,true,true false"},
};

// A subtree built outside the document (more changes than the layout follows one by one), then put in,
// moved out, changed and put back: what is laid out is what the tree holds each time.
const char kBuiltOutsidePage[] =
    "<html><head><style>body { margin: 0 } .big { height: 50px } .small { height: 20px }"
    " td { padding: 0; height: 10px } table { border-spacing: 0 }</style></head>"
    "<body><div id=\"top\" class=\"small\"></div></body></html>";

const EngineCase kBuiltOutsideCases[] = {
    {"var t = document.createElement('table'); var b = document.createElement('tbody'); t.appendChild(b);"
     " for (var i = 0; i < 100; i++) { var r = document.createElement('tr'); r.className = 'row';"
     " var c = document.createElement('td'); c.setAttribute('title', 'cell ' + i);"
     " c.appendChild(document.createTextNode('row ' + i)); r.appendChild(c); b.appendChild(r); }"
     " t.id = 'built'; document.body.appendChild(t); var row = b.firstChild.offsetHeight;"
     " return [row > 0, t.offsetHeight === 100 * row, t.offsetTop, document.getElementById('top').offsetHeight].join(',')",
     L"true,true,20,20"},
    {"var t = document.getElementById('built'); document.body.removeChild(t);"
     " var b = t.firstChild; while (b.childNodes.length > 3) b.removeChild(b.lastChild);"
     " var d = document.createElement('div'); d.className = 'big'; document.body.insertBefore(d, document.body.firstChild);"
     " var seen = [t.offsetHeight, d.offsetHeight]; document.body.appendChild(t);"
     " return seen.concat([t.offsetHeight === 3 * b.firstChild.offsetHeight, t.offsetTop]).join(',')",
     L"0,50,true,70"},
    {"var top = document.getElementById('top'); document.body.removeChild(top); top.className = 'big';"
     " document.body.appendChild(top);"
     " return [top.offsetHeight, top.offsetTop === 50 + document.getElementById('built').offsetHeight].join(',')",
     L"50,true"},
};

class StandardEngineNodeObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { PageHostTestSetUp(); }
  void TearDown() override { OleUninitialize(); }
  PageFolder folder_;
};

TEST_F(StandardEngineNodeObjectsTest, OneNodeIsOneObjectThroughEveryPath) {
  folder_.Write("page.htm", kNodeObjectsPage);
  ExpectEveryEngineAnswers(folder_, "page.htm", kIdentityCases);
}

TEST_F(StandardEngineNodeObjectsTest, ANodeMetWithoutItsElementIsTheSameObjectOnceItNeedsIt) {
  folder_.Write("page.htm", kNodeObjectsPage);
  ExpectEveryEngineAnswers(folder_, "page.htm", kWithoutElementCases);
}

TEST_F(StandardEngineNodeObjectsTest, ASubtreeBuiltOutsideTheDocumentIsLaidOutWhereItJoins) {
  folder_.Write("page.htm", kBuiltOutsidePage);
  ExpectEveryEngineAnswers(folder_, "page.htm", kBuiltOutsideCases);
}

TEST_F(StandardEngineNodeObjectsTest, ChangesABrowserRefusesThrowAndChangeNothing) {
  folder_.Write("page.htm", kChangesPage);
  ExpectEveryEngineAnswers(folder_, "page.htm", kRefusedChangeCases);
}

// The standard engine throws each of the DOM's errors with its name, code and the browsers' message, an
// Error as the browsers' are; JScript gets the failure's number and a message that names the error.
TEST_F(StandardEngineNodeObjectsTest, TheDomsErrorsHaveTheirNamesAndMessages) {
  folder_.Write("page.htm", kChangesPage);
  const char* tell =
      "var u = list(), seen = [], calls = [function () { u.removeChild(list()); },"
      " function () { u.replaceChild(list(), list()); }, function () { u.insertBefore(list(), list()); },"
      " function () { u.firstChild.appendChild(u); }, function () { u.firstChild.firstChild.insertBefore(list(), null); }];"
      " for (var i = 0; i < calls.length; i++) { try { calls[i](); seen.push('done'); } catch (e) { seen.push(%s); } }"
      " return seen.join(' | ')";
  auto script = [tell](const char* what) {
    char text[1024];
    snprintf(text, sizeof(text), tell, what);
    return std::string(text);
  };
  const std::string standard = script("[e.name, e.code, e.message, e instanceof Error].join(',')");
  const std::string jscript = script("[(e.number >>> 0).toString(16), e.message].join(',')");
  const EngineCase standardCases[] = {
      {standard.c_str(),
       L"NotFoundError,8,The node to be removed is not a child of this node.,true | "
       L"NotFoundError,8,The node to be replaced is not a child of this node.,true | "
       L"NotFoundError,8,The node before which the new node is to be inserted is not a child of this node.,true | "
       L"HierarchyRequestError,3,The new child element contains the parent.,true | "
       L"HierarchyRequestError,3,This node type does not support this method.,true"},
  };
  const EngineCase jscriptCases[] = {
      {jscript.c_str(),
       L"8004f008,NotFoundError: The node to be removed is not a child of this node. | "
       L"8004f108,NotFoundError: The node to be replaced is not a child of this node. | "
       L"8004f208,NotFoundError: The node before which the new node is to be inserted is not a child of this node. | "
       L"8004f003,HierarchyRequestError: The new child element contains the parent. | "
       L"8004f103,HierarchyRequestError: This node type does not support this method."},
  };
  ExpectEngineAnswers("quickjs", folder_, "page.htm", standardCases);
  ExpectEngineAnswers("jscript", folder_, "page.htm", jscriptCases);
}

// On the standard engine the tree's members that take nodes (appendChild, insertBefore, removeChild,
// replaceChild, contains, compareDocumentPosition) read a node object that has no element yet as its
// node: none is made.
TEST_F(StandardEngineNodeObjectsTest, NodeArgumentsNeedNoElementMade) {
  folder_.Write("page.htm", kChangesPage);
  _putenv_s("VYNCC_PAGE_SCRIPT", "quickjs");
  HWND window = OpenPage(folder_.Url("page.htm"));
  _putenv_s("VYNCC_PAGE_SCRIPT", "");
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  EXPECT_EQ(EvaluateText(window, "window.u = list(); return u.childNodes.length"), L"2");
  const LONG before = StandInPageElementCount(window);
  EXPECT_EQ(EvaluateText(window,
                         "var a = u.firstChild, b = u.lastChild, c = document.createElement('li'), t = a.firstChild;"
                         " var r = [u.replaceChild(c, a) === a, u.contains(c), u.contains(a), u.contains(t),"
                         " c.contains(c), u.insertBefore(a, c) === a, u.removeChild(b) === b, u.appendChild(b) === b,"
                         " u.replaceChild(b, c) === c, u.contains(b), shape(u), u.compareDocumentPosition(b),"
                         " b.compareDocumentPosition(a)]; window.kept = [a, b, c, t];"
                         " return r.join(',')"),
            L"true,true,false,false,true,true,true,true,true,true,1,2,20,2");
  EXPECT_EQ(StandInPageElementCount(window), before);
  ClosePage(window);
}

// A list filled one child at a time (one parent changed again and again before a paint), a second fill
// after the paint, and one child changed twice: each paint shows what the tree holds.
TEST_F(StandardEngineNodeObjectsTest, AListFilledOneChildAtATimeIsPaintedWhole) {
  folder_.Write("list.htm",
                "<html><head><style>body { margin: 0 } div.box { height: 10px; background: #ff0000 }"
                " div.blue { background: #0000ff }</style></head><body><div id=\"list\"></div></body></html>");
  const char* fill =
      "var list = document.getElementById('list'); for (var i = 0; i < %d; i++) {"
      " var d = document.createElement('div'); d.className = '%s'; list.appendChild(d); } return 1";
  auto fillScript = [&](int count, const char* classes) {
    char script[512];
    snprintf(script, sizeof(script), fill, count, classes);
    return std::string(script);
  };
  for (const char* engine : {"quickjs", "jscript"}) {
    _putenv_s("VYNCC_PAGE_SCRIPT", engine);
    HWND view = nullptr;
    HWND window = OpenShownPage(folder_.Url("list.htm"), 520, 400, true, &view);
    ASSERT_TRUE(window && view) << engine;
    EvaluateNumber(window, fillScript(30, "box"));
    EXPECT_EQ(ViewPixel(view, 5, 5), RGB(255, 0, 0)) << engine;
    EXPECT_EQ(ViewPixel(view, 5, 295), RGB(255, 0, 0)) << engine;
    EXPECT_EQ(ViewPixel(view, 5, 305), RGB(255, 255, 255)) << engine;
    EvaluateNumber(window, fillScript(5, "box blue"));
    EXPECT_EQ(ViewPixel(view, 5, 295), RGB(255, 0, 0)) << engine;
    EXPECT_EQ(ViewPixel(view, 5, 345), RGB(0, 0, 255)) << engine;
    EXPECT_EQ(ViewPixel(view, 5, 355), RGB(255, 255, 255)) << engine;
    Evaluate(window, "var first = document.getElementById('list').firstChild; first.className = 'box blue';"
                     " first.style.height = '20px'");
    EXPECT_EQ(ViewPixel(view, 5, 15), RGB(0, 0, 255)) << engine;
    EXPECT_EQ(ViewPixel(view, 5, 355), RGB(0, 0, 255)) << engine;
    EXPECT_EQ(ViewPixel(view, 5, 365), RGB(255, 255, 255)) << engine;
    ClosePage(window);
  }
  _putenv_s("VYNCC_PAGE_SCRIPT", "");
}

// The objects the factories and the tree's members make have their interface's prototype chain, and the
// members stay their prototypes' (no own property of that name), as on the nodes met other ways.
TEST_F(StandardEngineNodeObjectsTest, NodesMadeDirectlyHaveTheirInterfacesPrototypes) {
  folder_.Write("page.htm", kNodeObjectsPage);
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  const EngineCase cases[] = {
      {"var nodes = made(), names = [];"
       " for (var i = 0; i < nodes.length; i++) names.push(Object.prototype.toString.call(nodes[i]).slice(8, -1));"
       " return names.join(',')",
       L"HTMLDivElement,HTMLTableElement,HTMLInputElement,HTMLTableCellElement,HTMLElement,HTMLScriptElement,"
       L"Text,Comment,DocumentFragment"},
      {"var nodes = made();"
       " return [Object.getPrototypeOf(nodes[0]) === HTMLDivElement.prototype,"
       " Object.getPrototypeOf(nodes[1]) === HTMLTableElement.prototype,"
       " Object.getPrototypeOf(nodes[4]) === HTMLElement.prototype,"
       " Object.getPrototypeOf(nodes[6]) === Text.prototype, Object.getPrototypeOf(nodes[7]) === Comment.prototype,"
       " Object.getPrototypeOf(nodes[8]) === DocumentFragment.prototype].join(',')",
       L"true,true,true,true,true,true"},
      {"var n = made(); return [n[2] instanceof HTMLInputElement, n[2] instanceof HTMLElement, n[2] instanceof Element,"
       " n[2] instanceof Node, n[2] instanceof HTMLDivElement, n[6] instanceof CharacterData, n[6] instanceof Element,"
       " n[7] instanceof CharacterData, n[8] instanceof Node, n[8] instanceof Element].join(',')",
       L"true,true,true,true,false,true,false,true,true,false"},
      // The page's nodes met through the tree's members.
      {"var p = document.getElementById('p'); var cell = document.getElementById('table').rows[0].cells[0];"
       " return [p instanceof HTMLParagraphElement, p.firstChild instanceof Text, p.lastChild instanceof Comment,"
       " cell instanceof HTMLTableCellElement, cell.parentNode instanceof HTMLTableRowElement,"
       " document.getElementById('box').lastChild instanceof HTMLInputElement,"
       " document.querySelector('li') instanceof HTMLLIElement].join(',')",
       L"true,true,true,true,true,true,true"},
      // Elements of many names: each of its interface, those of names met after many others too.
      {"var plain = 0; for (var i = 0; i < 400; i++) {"
       " if (Object.getPrototypeOf(document.createElement('x-' + i)) === HTMLElement.prototype) plain++; }"
       " return [plain, Object.getPrototypeOf(document.createElement('caption')) === HTMLTableCaptionElement.prototype,"
       " document.createElement('x-0') instanceof HTMLElement, document.createElement('Caption').tagName,"
       " document.createElement('dl') instanceof HTMLDListElement].join(',')",
       L"400,true,true,CAPTION,true"},
      // Members are the prototypes'; expandos are the object's own.
      {"var d = document.createElement('div'); d.own = 1; var t = document.createTextNode('x');"
       " return [d.hasOwnProperty('tagName'), 'tagName' in d, d.hasOwnProperty('own'), Object.keys(d).join(),"
       " t.hasOwnProperty('data'), t.data, d.tagName, typeof d.appendChild].join(',')",
       L"false,true,true,own,false,x,DIV,function"},
  };
  for (const EngineCase& c : cases) EXPECT_EQ(EvaluateText(window, c.script), c.expected) << c.script;
  ClosePage(window);
}

}  // namespace
