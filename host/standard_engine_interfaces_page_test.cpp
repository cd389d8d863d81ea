// The DOM's interfaces on the standard engine are made as a page first uses them (its window property
// read, a node of it met, its prototype asked for): whichever comes first, the page sees what it would
// see were they all made with the page -- the interface objects as the window's own properties, one
// prototype per interface, the chain and members of each.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/page_host_test_support.h"

namespace {

const char kInterfacesPage[] =
    "<html><body onload=\"window.loaded = [event instanceof Event, String(event), event.type].join()\">"
    "<table id=\"t\"><tr><td id=\"c\" title=\"x\">cell</td></tr></table>"
    "<span id=\"s\">s</span><input id=\"i\" value=\"v\"></body></html>";

class StandardEngineInterfacesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _putenv_s("VYNCC_PAGE_SCRIPT", "quickjs");
    PageHostTestSetUp();
    folder_.Write("interfaces.htm", kInterfacesPage);
  }
  void TearDown() override {
    _putenv_s("VYNCC_PAGE_SCRIPT", "");
    OleUninitialize();
  }
  PageFolder folder_;
};

// Each script runs first on a page of its own, so that what it reaches first is what makes the interface.
TEST_F(StandardEngineInterfacesPageTest, AnInterfaceAnswersAlikeWhateverReachesItFirst) {
  const struct {
    const char* script;
    const wchar_t* expected;
  } cases[] = {
      // The window's own interface and the core's, reached first through the window.
      {"return [window instanceof Window, Object.getPrototypeOf(Object.getPrototypeOf(window)) === Window.prototype,"
       " typeof window.setTimeout, 'onclick' in window, Object.getPrototypeOf(Window) === Function.prototype].join()",
       L"true,true,function,true,true"},
      {"return [Node.ELEMENT_NODE, Node.prototype.TEXT_NODE, typeof Object.getOwnPropertyDescriptor(Node.prototype,"
       " 'firstChild').get, Object.getPrototypeOf(Element.prototype) === Node.prototype,"
       " document.body instanceof Element].join()",
       L"1,3,function,true,true"},
      {"var d = document; return [Object.prototype.toString.call(d), d instanceof Document,"
       " Object.getPrototypeOf(d) === HTMLDocument.prototype, 'onclick' in d, d.body.onclick,"
       " Object.prototype.toString.call(d.getElementsByTagName('td')), d.createEvent('Event') instanceof Event].join()",
       L"[object HTMLDocument],true,true,true,,[object HTMLCollection],true"},
      // An event given to the body's handler as the page loaded.
      {"return window.loaded", L"true,[object Event],load"},
      // The interface object read first, then a node of it.
      {"var P = HTMLTableCellElement.prototype; var c = document.getElementById('c');"
       " return [Object.getPrototypeOf(c) === P, c instanceof HTMLTableCellElement,"
       " Object.getPrototypeOf(P) === HTMLElement.prototype,"
       " Object.getPrototypeOf(HTMLTableCellElement) === HTMLElement, P.constructor === HTMLTableCellElement,"
       " typeof Object.getOwnPropertyDescriptor(P, 'cellIndex').get].join()",
       L"true,true,true,true,true,function"},
      // A node first, then the interface object.
      {"var c = document.getElementById('c'); var p = Object.getPrototypeOf(c);"
       " return [p === HTMLTableCellElement.prototype, String(c), p.constructor === HTMLTableCellElement,"
       " c.cellIndex, 'cellIndex' in p, Object.getPrototypeOf(HTMLTableCellElement) === HTMLElement].join()",
       L"true,[object HTMLTableCellElement],true,0,true,true"},
      // The window's properties before anything reached them: its own, data properties, not enumerable.
      {"var d = Object.getOwnPropertyDescriptor(window, 'HTMLSpanElement');"
       " return [typeof d.value, d.writable, d.enumerable, d.configurable, 'HTMLTableCellElement' in window,"
       " window.hasOwnProperty('Text'), typeof HTMLOptionsCollection, String(HTMLLIElement.prototype)].join()",
       L"function,true,false,true,true,true,function,[object HTMLLIElement]"},
      {"var names = Object.getOwnPropertyNames(window), seen = [];"
       " var wanted = ['Node', 'Element', 'HTMLTableCellElement', 'HTMLSpanElement', 'Attr', 'NamedNodeMap', 'Text',"
       " 'CSSStyleDeclaration', 'HTMLHeadingElement'];"
       " for (var i = 0; i < wanted.length; i++) seen.push(names.indexOf(wanted[i]) >= 0);"
       " var listed = 0; for (var k in window) if (k === 'HTMLSpanElement') listed++;"
       " return seen.join() + ' ' + listed",
       L"true,true,true,true,true,true,true,true,true 0"},
      // Set or deleted before its first read: the page's value stands, the nodes keep their prototypes.
      {"window.HTMLSpanElement = 5; var s = document.getElementById('s');"
       " var gone = delete window.HTMLTableCellElement;"
       " return [HTMLSpanElement, Object.prototype.toString.call(s), gone, typeof window.HTMLTableCellElement,"
       " document.getElementById('c') instanceof HTMLElement, String(document.getElementById('c'))].join()",
       L"5,[object HTMLSpanElement],true,undefined,true,[object HTMLTableCellElement]"},
      // The interfaces met through members: attributes, texts, an input's style.
      {"var c = document.getElementById('c'); var a = c.attributes;"
       " return [Object.prototype.toString.call(a), typeof a.item, a.item(0).name, a.getNamedItem('title').value,"
       " a[0] instanceof Attr, Object.getPrototypeOf(a[0]) === Attr.prototype, c.firstChild instanceof Text,"
       " c.firstChild instanceof CharacterData,"
       " Object.getPrototypeOf(Text.prototype) === CharacterData.prototype].join()",
       L"[object NamedNodeMap],function,id,x,true,true,true,true,true"},
      {"var i = document.getElementById('i'); return [i.value, 'value' in HTMLInputElement.prototype,"
       " Object.keys(HTMLTableCellElement.prototype).indexOf('cellIndex') >= 0,"
       " i.style instanceof CSSStyleDeclaration].join()",
       L"v,true,true,true"},
      // document.implementation: one object, made at its first read.
      {"var d = Object.getOwnPropertyDescriptor(Document.prototype, 'implementation');"
       " return [typeof d.get, d.set, d.enumerable, d.configurable,"
       " document.implementation === document.implementation, document.implementation.hasFeature(),"
       " document.implementation.createHTMLDocument('x').title,"
       " document.implementation.createHTMLDocument('').body.nodeName].join()",
       L"function,,true,true,true,true,x,BODY"},
  };
  for (const auto& c : cases) {
    HWND window = OpenPage(folder_.Url("interfaces.htm"));
    ASSERT_TRUE(window && WaitPageReady(window)) << c.script;
    EXPECT_EQ(EvaluateText(window, c.script), c.expected) << c.script;
    ClosePage(window);
  }
}

}  // namespace
