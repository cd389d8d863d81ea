// The members of the tree's nodes and the document's factories answer the standard engine through its
// typed path and JScript through COM: one table of cases, run in order on a page of each engine, must
// give both the same values and the same errors (nodes inside and outside the document, a removed node,
// one engine object per node).
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/engine_cases_test_support.h"
#include "host/page_host_test_support.h"

namespace {

const char kTypedMembersPage[] =
    "<html><body><div id=\"box\" class=\"a b\" title=\"t\"><p id=\"one\">one</p><!--note-->"
    "<p id=\"two\">two <b>bold</b></p></div>"
    "<form id=\"form\"><input id=\"field\" name=\"q\" value=\"v\"></form></body></html>";

// Run in order on one page: later cases see what earlier ones changed.
const EngineCase kTypedMemberCases[] = {
    // Node, Element and HTMLElement members read.
    {"var b = document.getElementById('box'); return [b.nodeType, b.nodeName, b.tagName, b.id, b.className,"
     " b.title, String(b.nodeValue), b.childNodes.length, b.firstChild.nodeName, b.lastChild.id,"
     " b.firstChild.nextSibling.nodeType, b.firstChild.nextSibling.data, b.lastChild.previousSibling.nodeValue,"
     " b.parentNode.nodeName, b.hasChildNodes()].join('|')",
     L"1|DIV|DIV|box|a b|t|null|3|P|two|8|note|note|BODY|true"},
    // Texts: an element's, a text node's own, and their lengths.
    {"var t = document.getElementById('two'); return [t.textContent, t.firstChild.data, t.firstChild.length,"
     " t.firstChild.nodeName, t.firstChild.nodeType, t.lastChild.tagName, t.lastChild.textContent].join('|')",
     L"two bold|two |4|#text|3|B|bold"},
    // Attributes: values of other kinds are written as script writes them (true as "true"); a name the tree lacks
    // is null.
    {"var p = document.getElementById('one'); p.setAttribute('data-n', 5); p.setAttribute('data-b', true);"
     " p.setAttribute('data-f', 1.5); p.setAttribute('data-u', '\\u00e7\\u00e3o \\u20ac');"
     " var seen = [p.getAttribute('data-n'), p.getAttribute('data-b'), p.getAttribute('data-f'),"
     " p.getAttribute('data-u'), p.hasAttribute('data-n'), String(p.getAttribute('none'))];"
     " p.removeAttribute('data-n'); seen.push(p.hasAttribute('data-n'), String(p.getAttribute('data-n')));"
     " return seen.join('|')",
     L"5|true|1.5|\u00e7\u00e3o \u20ac|true|null|false|null"},
    // A member that takes the attribute away takes what setAttribute kept of it too.
    {"var p = document.getElementById('one'); p.setAttribute('disabled', 'x'); p.disabled = false;"
     " return [p.hasAttribute('disabled'), String(p.getAttribute('disabled')), p.disabled].join('|')",
     L"false|null|false"},
    // Properties put: a number as its text, null as no text.
    {"var p = document.getElementById('one'); p.className = 7; p.title = null; p.textContent = 'uno \\u00e9';"
     " return [p.className, p.title, p.getAttribute('class'), p.textContent, p.firstChild.data,"
     " p.childNodes.length].join('|')",
     L"7||7|uno \u00e9|uno \u00e9|1"},
    // Inserting and removing: each node is one object, whichever member answers it.
    {"var b = document.getElementById('box'); var n = document.createElement('span');"
     " var t = document.createTextNode('new'); var kept = n.appendChild(t); var put = b.insertBefore(n, b.firstChild);"
     " var seen = [kept === t, put === n, b.firstChild === n, n.firstChild === t, t.parentNode === n,"
     " b.firstChild === b.firstChild, b.firstChild.nextSibling === document.getElementById('one')];"
     " seen.push(b.removeChild(n) === n, String(n.parentNode), b.firstChild.id, n.firstChild.data);"
     " return seen.join('|')",
     L"true|true|true|true|true|true|true|true|null|one|new"},
    // A node outside the document answers from its own subtree.
    {"var d = document.createElement('div'); d.innerHTML = '<i>x</i>y'; d.id = 'out'; d.className = 'c';"
     " return [d.childNodes.length, d.firstChild.tagName, d.lastChild.data, d.textContent,"
     " String(document.getElementById('out')), d.getElementsByTagName('i').length, d.querySelector('i').tagName,"
     " d.cloneNode(true).innerHTML, d.cloneNode(false).childNodes.length, String(d.parentNode),"
     " d.firstChild.parentNode === d, d.appendChild(document.createElement('u')) === d.lastChild].join('|')",
     L"2|I|y|xy|null|1|I|<i>x</i>y|0|null|true|true"},
    // A removed node keeps its subtree and its object.
    {"var two = document.getElementById('two'); var box = two.parentNode; var b = two.lastChild;"
     " box.removeChild(two); return [String(two.parentNode), two.id, two.firstChild.data, two.textContent,"
     " String(document.getElementById('two')), box.lastChild.nodeType, String(two.nextSibling),"
     " two.lastChild === b, b.parentNode === two, b.textContent].join('|')",
     L"null|two|two |two bold|null|8|null|true|true|bold"},
    // The document's factories and look-ups.
    {"var c = document.createComment('c1'); var f = document.createDocumentFragment();"
     " f.appendChild(document.createElement('em')); f.appendChild(c);"
     " return [c.nodeType, c.nodeName, c.data, f.nodeType, f.nodeName, f.childNodes.length, f.firstChild.tagName,"
     " f.lastChild === c, document.querySelectorAll('p').length, document.querySelector('#one').id,"
     " String(document.querySelector('.none')), document.getElementById('one') === document.querySelector('p'),"
     " document.createElement('TD').tagName, document.createTextNode(12).data, document.body.nodeName,"
     " document.documentElement.nodeName, document.body.parentNode === document.documentElement,"
     " document.getElementById('box').parentNode === document.body].join('|')",
     L"8|#comment|c1|11|#document-fragment|2|EM|true|1|one|null|true|TD|12|BODY|HTML|true|true"},
    // Form fields.
    {"var i = document.getElementById('field'); i.value = 'w'; return [i.value, i.name, i.type, i.form.id,"
     " i.getAttribute('value'), i.disabled, i.parentNode === document.getElementById('form')].join('|')",
     L"w|q|text|form|v|false|true"},
    // Wrong arguments throw the member's error (a node that is no child the DOM's NotFoundError's, one that is
    // no node at all a TypeError's, COM's type mismatch).
    {"function failure(f) { try { f(); return 'none'; } catch (e) { return String(e.number); } }"
     " var b = document.getElementById('box');"
     " return [failure(function () { b.appendChild(5); }), failure(function () { b.appendChild({}); }),"
     " failure(function () { b.removeChild(document.body); }), failure(function () { b.insertBefore(null); }),"
     " failure(function () { document.createElement(''); }), failure(function () { b.replaceChild(b, null); })"
     "].join('|')",
     L"-2147352571|-2147352571|-2147160056|-2147352571|-2147352562|-2147352571"},
    // No argument at all, null, or the document (that holds the parent); setAttribute without a name or a
    // value sets nothing.
    {"function failure(f) { try { f(); return 'none'; } catch (e) { return String(e.number); } }"
     " var b = document.getElementById('box'); var n = b.childNodes.length;"
     " return [failure(function () { b.appendChild(); }), failure(function () { b.appendChild(null); }),"
     " failure(function () { b.appendChild(document); }), failure(function () { b.setAttribute('x'); }),"
     " failure(function () { b.setAttribute('', 'y'); }), String(b.getAttribute('x')), b.childNodes.length === n"
     "].join('|')",
     L"-2147352562|-2147352571|-2147160061|-2147352562|-2147352562|null|true"},
    // getElementById after moves: nodes without ids moved beside one, a subtree holding one put in, moved,
    // taken out; of two elements of one id the first in the document's order, also after a move between
    // them; one freed.
    {"var box = document.body, seen = [], d = document.createElement('div'), w = document.createElement('div');"
     " d.id = 'moved'; w.appendChild(d); seen.push(String(document.getElementById('moved')));"
     " box.appendChild(w); seen.push(document.getElementById('moved') === d);"
     " var p = document.createElement('p'); box.insertBefore(p, w); box.appendChild(p);"
     " seen.push(document.getElementById('moved') === d); box.removeChild(w);"
     " seen.push(String(document.getElementById('moved'))); box.appendChild(w);"
     " var a = document.createElement('i'), b = document.createElement('i'); a.id = 'twin'; b.id = 'twin';"
     " w.appendChild(a); box.appendChild(b); seen.push(document.getElementById('twin') === a);"
     " var h = document.createElement('span'); box.insertBefore(h, w); h.appendChild(b);"
     " seen.push(document.getElementById('twin') === b); box.removeChild(h); w.appendChild(p);"
     " seen.push(document.getElementById('twin') === a); w.removeChild(a); a = null;"
     " seen.push(String(document.getElementById('twin')), document.getElementById('moved') === d);"
     " box.removeChild(w); return seen.join('|')",
     L"null|true|true|null|true|true|true|null|true"},
};

const char kAttributePathsPage[] =
    "<html><body><div id=\"box\"><span id=\"s\">s</span></div>"
    "<script>\r\n"
    "var clicked = 0;\r\n"
    "// The attribute by every path: getAttribute, the property, the attributes list (the standard engine's), a selector,\r\n"
    "// the markup, and getAttribute and the property through COM (VBScript's reads).\r\n"
    "function paths(name) {\r\n"
    "  var s = document.getElementById('s'), listed = 'none';\r\n"
    "  // (JScript's elements have no attributes list: there the column repeats getAttribute.)\r\n"
    "  if (!s.attributes && s.getAttribute(name) !== null) listed = s.getAttribute(name);\r\n"
    "  for (var i = 0; s.attributes && i < s.attributes.length; i++) {\r\n"
    "    if (s.attributes[i].name == name) listed = s.attributes[i].value;\r\n"
    "  }\r\n"
    "  window.execScript('vbGet = document.getElementById(\"s\").getAttribute(\"' + name + '\") & \"\"', 'VBScript');\r\n"
    "  window.execScript('vbProperty = document.getElementById(\"s\").' + name + ' & \"\"', 'VBScript');\r\n"
    "  return [String(s.getAttribute(name)), String(s[name]), listed,\r\n"
    "          document.querySelectorAll('#box [' + name + ']').length, s.outerHTML.indexOf(name + '=') > 0,\r\n"
    "          vbGet, vbProperty].join('|');\r\n"
    "}\r\n"
    "</script></body></html>";

// Run in order on one page: an attribute that script sets reads the same by every path on both engines.
const EngineCase kAttributePathsCases[] = {
    // A reflected attribute set by setAttribute, then by its property, then removed.
    {"document.getElementById('s').setAttribute('title', 'first'); return paths('title')",
     L"first|first|first|1|true|first|first"},
    {"document.getElementById('s').title = 'second'; return paths('title')",
     L"second|second|second|1|true|second|second"},
    {"document.getElementById('s').setAttribute('title', 'third'); return paths('title')",
     L"third|third|third|1|true|third|third"},
    {"document.getElementById('s').removeAttribute('title'); return paths('title')",
     L"null||none|0|false||"},
    {"document.getElementById('s').setAttribute('title', 'again'); return paths('title')",
     L"again|again|again|1|true|again|again"},
    // A name no member has: the element's value of that name too.
    {"document.getElementById('s').setAttribute('name', 'nm'); return paths('name')",
     L"nm|nm|nm|1|true|nm|nm"},
    // A name no member has, set again in other letters' case and of other kinds: the element's value of that
    // name follows the last.
    {"var s = document.getElementById('s'); s.setAttribute('mark', 'first'); s.setAttribute('MARK', '\\u00e7a 2');"
     " return paths('mark')",
     L"\u00e7a 2|\u00e7a 2|\u00e7a 2|1|true|\u00e7a 2|\u00e7a 2"},
    {"document.getElementById('s').setAttribute('mark', 12); return paths('mark')", L"12|12|12|1|true|12|12"},
    // (VBScript writes the element's own truth value in its own words.)
    {"document.getElementById('s').setAttribute('mark', true); return paths('mark')",
     L"true|true|true|1|true|true|True"},
    // A handler set as an attribute runs.
    {"var s = document.getElementById('s'); s.setAttribute('onclick', 'clicked++'); s.click(); s.click();"
     " return clicked + ' ' + s.getAttribute('onclick')",
     L"2 clicked++"},
    // Set on a node made by script before anything needed its element (the standard engine keeps the values
    // for the element made later), one name set again in other letters' case, one removed; the node then
    // takes the place of the first.
    {"var old = document.getElementById('s'), n = document.createElement('span'); n.setAttribute('mark', 12);"
     " n.setAttribute('gone', 'x'); n.removeAttribute('gone'); n.setAttribute('Mark', 'last');"
     " old.parentNode.removeChild(old); n.id = 's'; document.getElementById('box').appendChild(n);"
     " return paths('mark')",
     L"last|last|last|1|true|last|last"},
    {"return paths('gone')", L"null|undefined|none|0|false||"},
    {"var n = document.createElement('b'); n.setAttribute('kind', 7);"
     " return [typeof n.kind, n.kind, n.getAttribute('kind')].join('|')",
     L"number|7|7"},
};

class StandardEngineTypedMembersTest : public ::testing::Test {
 protected:
  void SetUp() override { PageHostTestSetUp(); }
  void TearDown() override { OleUninitialize(); }
  PageFolder folder_;
};

// The cases on the standard engine's typed path, then on JScript's COM path to the same members.
TEST_F(StandardEngineTypedMembersTest, NodeMembersAnswerAsThroughCom) {
  folder_.Write("page.htm", kTypedMembersPage);
  ExpectEveryEngineAnswers(folder_, "page.htm", kTypedMemberCases);
}

TEST_F(StandardEngineTypedMembersTest, AnAttributeScriptSetsReadsAlikeByEveryPath) {
  folder_.Write("paths.htm", kAttributePathsPage);
  ExpectEveryEngineAnswers(folder_, "paths.htm", kAttributePathsCases);
}

}  // namespace
