// Pages whose scripts run on the standard engine (the default; chosen here by VYNCC_PAGE_SCRIPT=quickjs, so
// that the tests hold whatever the environment chooses): the object model through the bridge, calls into the page by name, script errors to the site, and the language JScript refused.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/page_host_test_support.h"
#include "host/stand_in/stand_in_engine.h"
#include "script/page_call.h"

namespace {

const char kPage[] =
    "<html><head><title>Standard</title>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "var version = new VBArray(window.external.VYNGetVersion()).toArray().join('.');\r\n"
    "var ticks = 0, lastTick = null;\r\n"
    "function tick(container, value) { ticks++; lastTick = value; return value * 2; }\r\n"
    "var errorLine = 0, errorCharacter = -1, errorMessage = '', errorCode = 0, errorCount = 0;\r\n"
    "function VYNOnScriptError(container, values) {\r\n"
    "  var list = new VBArray(values).toArray();\r\n"
    "  errorLine = list[0]; errorCharacter = list[1]; errorMessage = list[2];\r\n"
    "  errorCode = list[3]; errorCount++;\r\n"
    "  return true;\r\n"
    "}\r\n"
    "</script>\r\n"
    "</head><body><div id=\"box\">page</div></body></html>\r\n";

class StandardEnginePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _putenv_s("VYNCC_PAGE_SCRIPT", "quickjs");
    PageHostTestSetUp();
  }
  void TearDown() override {
    _putenv_s("VYNCC_PAGE_SCRIPT", "");
    OleUninitialize();
  }
  HWND Open(const char* page = kPage) {
    folder_.Write("page.htm", page);
    HWND window = OpenPage(folder_.Url("page.htm"));
    return window && WaitPageReady(window) ? window : nullptr;
  }
  PageFolder folder_;
};

// window.onerror hears every error of the page with its message, the script file's address and its
// line: one thrown in a timer's function and in an event listener after the page loaded too (the next
// listener still runs); answering true keeps the error from the site, anything else lets it go on.
TEST_F(StandardEnginePageTest, WindowOnErrorHearsErrorsAfterLoadAndTrueKeepsThemFromTheSite) {
  folder_.Write("thrower.js",
                "function throwInTimer() {\n"
                "  setTimeout(function () {\n"
                "    throw new Error('from a timer');\n"
                "  }, 1);\n"
                "}\n"
                "function throwInListener() { throw new Error('from a listener'); }\n");
  const char page[] =
      "<html><head><title>Errors</title><script src=\"thrower.js\"></script>\r\n"
      "<script>var heard = [], siteCount = 0, siteUrl = '', keep = true;\r\n"
      "function VYNOnScriptError(container, values) {\r\n"
      "  var list = new VBArray(values).toArray(); siteCount++; siteUrl = list[4]; return true;\r\n"
      "}\r\n"
      "window.onerror = function (message, url, line) {\r\n"
      "  var file = url.substring(Math.max(url.lastIndexOf('/'), url.lastIndexOf('\\\\')) + 1);\r\n"
      "  heard.push(message + '|' + file + '|' + line); return keep;\r\n"
      "};</script></head><body><div id=\"box\">page</div></body></html>\r\n";
  HWND window = Open(page);
  ASSERT_TRUE(window);
  Evaluate(window, "throwInTimer()");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return heard.length") == 1; }, 5000));
  EXPECT_EQ(EvaluateText(window, "return heard.join(',')"), L"from a timer|thrower.js|3");
  EXPECT_EQ(EvaluateText(window, "var box = document.getElementById('box'), after = 0;\r\n"
                                 "box.addEventListener('click', throwInListener, false);\r\n"
                                 "box.addEventListener('click', function () { after++; }, false);\r\n"
                                 "box.click(); return heard[1] + ' ' + after"),
            L"from a listener|thrower.js|6 1");
  EXPECT_EQ(EvaluateNumber(window, "return siteCount"), 0);
  // Not kept: the site hears it too, with the script file's address.
  Evaluate(window, "keep = undefined; throwInTimer()");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return siteCount") == 1; }, 5000));
  EXPECT_EQ(EvaluateNumber(window, "return heard.length"), 3);
  const std::wstring siteUrl = EvaluateText(window, "return siteUrl");
  EXPECT_EQ(siteUrl.substr(siteUrl.size() - 10), L"thrower.js") << siteUrl;
  ClosePage(window);
}

TEST_F(StandardEnginePageTest, ThePageReachesTheObjectModelThroughTheBridge) {
  HWND window = Open();
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window, "return version"), L"0.3.1.707.2.1.0");
  EXPECT_EQ(EvaluateText(window, "return document.title"), L"Standard");
  // The script classes and constants the object model puts into the window's scope.
  EXPECT_EQ(EvaluateText(window, "return typeof new VYNList() + ' ' + typeof new VYNINIFile('x.ini', 0)"),
            L"object object");
  EXPECT_EQ(EvaluateText(window, "return typeof VYNCC_CLSID"), L"string");
  EXPECT_EQ(EvaluateText(window, "return window.name"), L"page");
  // Objects of the page answer "object" to typeof, as in the control; the window is the global object.
  EXPECT_EQ(EvaluateText(window, "return typeof window.external"), L"object");
  EXPECT_EQ(EvaluateText(window, "return String(window === this && self === window)"), L"true");
  // The engine's own language: get and set as names, ES5 built-ins.
  EXPECT_EQ(EvaluateNumber(window, "var o = { get: 2, set: 3 }; return o.get * o.set"), 6);
  EXPECT_EQ(EvaluateText(window, "return [1, 2, 3].map(function (x) { return x * 2; }).join()"), L"2,4,6");
  // Globals of the window: defined, deleted and enumerated as the engine's own properties.
  EXPECT_EQ(EvaluateNumber(window,
                           "Object.defineProperty(window, 'answer', { get: function () { return 42; },"
                           " configurable: true }); return answer"),
            42);
  EXPECT_EQ(EvaluateText(window, "window.extra = 1; delete window.extra; return typeof extra"), L"undefined");
  // Elements reached through the bridge, their members by name.
  EXPECT_EQ(EvaluateText(window, "return document.getElementById('box').innerHTML"), L"page");
  EXPECT_EQ(EvaluateText(window, "var e = document.getElementById('box'); e.note = 'kept';"
                                 " return document.getElementById('box').note"),
            L"kept");
  EXPECT_EQ(EvaluateText(window, "return String(document.getElementById('box') === document.getElementById('box'))"),
            L"true");
  ClosePage(window);
}

// A selector that is no CSS 3 selector list throws the DOM's SyntaxError
// (code 12), which libraries catch to match it themselves; a handler
// attribute finds names on its element, its form and the document.
TEST_F(StandardEnginePageTest, TheDomAnswersAsBrowsersDo) {
  HWND window = Open();
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window,
                         "try { document.querySelectorAll('div:first'); return 'read'; }"
                         " catch (e) { return [e instanceof SyntaxError, e.name, e.code].join(' '); }"),
            L"true SyntaxError 12");
  EXPECT_EQ(EvaluateText(window,
                         "try { document.getElementById('box').matches(':eq(0)'); return 'read'; }"
                         " catch (e) { return e.name; }"),
            L"SyntaxError");
  EXPECT_EQ(EvaluateText(window,
                         "var f = document.createElement('form'); document.body.appendChild(f);"
                         " f.innerHTML = '<input value=\"v\" onclick=\"window.seen = [value, elements.length,"
                         " typeof getElementById, this.tagName]\">';"
                         " f.firstChild.click(); document.body.removeChild(f); return window.seen.join(' ')"),
            L"v 1 function INPUT");
  ClosePage(window);
}

TEST_F(StandardEnginePageTest, CallsByNameReachThePagesFunctions) {
  HWND window = Open();
  ASSERT_TRUE(window);
  ContainerPointer container = ContainerOf(window);
  EXPECT_EQ(VYNDeliverAPCUInt(HostOf(window), "tick", 21, kAPCInterpretAnswer, &container), 42);
  EXPECT_EQ(EvaluateNumber(window, "return ticks"), 1);
  EXPECT_EQ(EvaluateNumber(window, "return lastTick"), 21);
  // Timers and execScript run script text and functions.
  Evaluate(window, "window.setTimeout(function () { ticks += 10; }, 1); window.setTimeout('ticks += 100', 1)");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return ticks") == 111; }, 5000));
  Evaluate(window, "window.execScript('ticks = 5')");
  EXPECT_EQ(EvaluateNumber(window, "return ticks"), 5);
  ClosePage(window);
}

TEST_F(StandardEnginePageTest, ScriptErrorsReachTheSiteWithTheirPlace) {
  HWND window = Open();
  ASSERT_TRUE(window);
  Evaluate(window, "window.setTimeout('var a = 1;\\n  noSuchFunction();', 1)");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return errorCount") == 1; }, 5000));
  EXPECT_EQ(EvaluateNumber(window, "return errorLine"), 2);
  EXPECT_EQ(EvaluateNumber(window, "return errorCharacter"), 2);
  EXPECT_NE(EvaluateText(window, "return errorMessage").find(L"noSuchFunction"), std::wstring::npos);
  // JScript's number for a name that is not defined.
  EXPECT_EQ(EvaluateNumber(window, "return errorCode"), static_cast<LONG>(0x800A1391));
  // A syntax error is reported too, and the page goes on.
  Evaluate(window, "window.setTimeout('var = ;', 1)");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return errorCount") == 2; }, 5000));
  EXPECT_EQ(EvaluateNumber(window, "return errorCode"), static_cast<LONG>(0x800A03EA));
  EXPECT_EQ(EvaluateNumber(window, "return ticks"), 0);
  ClosePage(window);
}

// Closing a page lets go of what its script and the page's objects hold of each other: a request whose
// handler (the request in its closure) is the request's, handlers of events the object model calls by
// name, and objects script gave properties of their own.
TEST_F(StandardEnginePageTest, AClosedPageLetsGoOfObjectsThatHoldEachOther) {
  const LONG before = StandInLiveObjects();
  folder_.Write("data.txt", "hello");
  for (int i = 0; i < 2; ++i) {
    HWND window = Open();
    ASSERT_TRUE(window);
    Evaluate(window,
             "window.answer = ''; var q = new XMLHttpRequest();"
             " q.onreadystatechange = function () { if (q.readyState == 4) answer = q.responseText; };"
             " q.open('GET', 'data.txt', true); q.send();"
             " document.body.VYNOnInterfaceUpdate = function () { return q; }; document.body.kept = q;"
             " return 0");
    EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return answer") == L"hello"; }, 5000));
    EXPECT_EQ(EvaluateText(window, "return document.body.kept.readyState + ' ' + typeof document.body.kept"),
              L"4 object");
    ClosePage(window);
  }
  EXPECT_TRUE(PumpUntil([&] { return StandInLiveObjects() == before; }, 3000)) << StandInLiveObjects() - before;
}

// A member an object of the object model refuses to be read (a method read as a property) throws the
// object's error, as JScript throws it; a DOM object's method read so is a function.
TEST_F(StandardEnginePageTest, AReadTheObjectRefusesThrowsItsError) {
  HWND window = Open();
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window,
                         "try { var f = window.external.VYNGetVersion; return 'read ' + typeof f; }"
                         " catch (e) { return (e.number >>> 0).toString(16); }"),
            L"80020003");
  EXPECT_EQ(EvaluateText(window, "var f = document.body.appendChild; return typeof f"), L"function");
  ClosePage(window);
}

// What a handler sets on window.event, and the text and source script gives a script element it makes,
// reach the page (they are the objects' own values before they are first set).
TEST_F(StandardEnginePageTest, ValuesScriptSetsOnEventsAndScriptElementsReachThePage) {
  HWND window = Open(
      "<html><body><div id=\"outer\" onclick=\"hits.push('outer')\">"
      "<div id=\"inner\" onclick=\"hits.push('inner'); window.event.cancelBubble = true\">x</div></div>"
      "<script>var hits = [];</script></body></html>");
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window, "document.getElementById('inner').click(); return hits.join()"), L"inner");
  EXPECT_EQ(EvaluateText(window,
                         "var s = document.createElement('script'); s.text = 'var made = 7;';"
                         " document.body.appendChild(s); return typeof made + ' ' + made"),
            L"number 7");
  ClosePage(window);
}

// Names of every length reach the page's objects: an expando and an attribute whose names are longer
// than the short names the bridge passes from the stack, and the event's own values.
TEST_F(StandardEnginePageTest, LongAndShortNamesReachThePagesObjects) {
  HWND window = Open("<html><body><div id=\"box\">x</div></body></html>");
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window,
                         "var box = document.getElementById('box'), long = new Array(300).join('n');"
                         " box.setAttribute('data-' + long, 'set'); box[long] = 5; box[long + 'x'] = 6;"
                         " return [box.getAttribute('data-' + long), box[long], box[long + 'x'],"
                         " typeof box[long + 'y']].join()"),
            L"set,5,6,undefined");
  EXPECT_EQ(EvaluateText(window,
                         "var seen = [], box = document.getElementById('box');"
                         " box.addEventListener('a' + new Array(200).join('b'), function (e) {"
                         "   seen.push(e.type.length, e.target === box, e.currentTarget === box); }, false);"
                         " var e = document.createEvent('Event'); e.initEvent('a' + new Array(200).join('b'), true, true);"
                         " box.dispatchEvent(e); return seen.join()"),
            L"200,true,true");
  ClosePage(window);
}

TEST_F(StandardEnginePageTest, DocumentMembersLiveOnItsInterfacesPrototype) {
  HWND window = Open("<html><head><title>First</title></head><body><div id=\"box\">x</div></body></html>");
  ASSERT_TRUE(window);
  const struct {
    const char* script;
    const wchar_t* expected;
  } cases[] = {
      // Accessors on the prototype, not the document's own properties; read through the accessor.
      {"var d = Object.getOwnPropertyDescriptor(HTMLDocument.prototype, 'title');"
       " return [typeof d.get, typeof d.set, document.hasOwnProperty('title'), 'title' in document,"
       " d.get.call(document), 'getElementById' in document].join()",
       L"function,function,false,true,First,true"},
      // Methods read to be called are called; read as values they are functions.
      {"var read = document.getElementById; return [document.getElementById('box').id, typeof read,"
       " document.createEvent('Event') instanceof Event, document.body.nodeName].join()",
       L"box,function,true,BODY"},
      // A put through the document's member reaches the page; a value script puts stays the document's.
      {"document.title = 'Second'; document.note = 7;"
       " return [document.title, document.note, document.hasOwnProperty('note')].join()",
       L"Second,7,true"},
      // An object over the prototype that is no page document has its own values and nothing of the page's.
      {"var made = Object.create(HTMLDocument.prototype); made.title = 'mine';"
       " return [made.title, made.hasOwnProperty('title'), typeof made.getElementById,"
       " document.implementation.createHTMLDocument('t').title].join()",
       L"mine,true,undefined,t"},
  };
  for (const auto& c : cases) EXPECT_EQ(EvaluateText(window, c.script), c.expected) << c.script;
  ClosePage(window);
}

TEST_F(StandardEnginePageTest, ConditionalCompilationSeesJScriptNine) {
  HWND window = Open(
      "<script>\r\n"
      "var ie = /*@cc_on!@*/false;\r\n"
      "var level = 0;\r\n"
      "/*@cc_on @if (@_jscript_version >= 9) level = @_jscript_version; @else level = -1; @end @*/\r\n"
      "var mail = 'a@b.c';\r\n"
      "</script>\r\n");
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window, "return String(ie)"), L"true");
  EXPECT_EQ(EvaluateNumber(window, "return level"), 9);
  EXPECT_EQ(EvaluateText(window, "return mail"), L"a@b.c");
  ClosePage(window);
}

}  // namespace

// The DOM's objects are the engine's own: the prototype chain and interface objects a browser has,
// expandos as plain properties, methods as functions, node lists Array's methods accept.
TEST_F(StandardEnginePageTest, TheDomsObjectsAreTheEnginesOwn) {
  HWND window = Open(
      "<html><body><div id=\"box\" class=\"a\" title=\"t\"><p>one</p><p>two</p></div>"
      "<input id=\"field\"><a id=\"link\" href=\"x.htm\">x</a>"
      "<script type=\"text/html\" id=\"template\"><b>markup</b></script></body></html>");
  ASSERT_TRUE(window);
  const struct {
    const char* script;
    const wchar_t* expected;
  } cases[] = {
      {"return Object.prototype.toString.call(document.getElementById('box'))", L"[object HTMLDivElement]"},
      {"return String(document.getElementById('field'))", L"[object HTMLInputElement]"},
      {"var e = document.getElementById('box'); return [e instanceof HTMLDivElement, e instanceof HTMLElement,"
       " e instanceof Element, e instanceof Node, e instanceof HTMLInputElement].join()",
       L"true,true,true,true,false"},
      {"return String(Object.getPrototypeOf(document.getElementById('box')) === HTMLDivElement.prototype &&"
       " Object.getPrototypeOf(HTMLDivElement.prototype) === HTMLElement.prototype &&"
       " HTMLElement.prototype.constructor === HTMLElement)",
       L"true"},
      {"return [Node.ELEMENT_NODE, Node.TEXT_NODE, document.body.DOCUMENT_NODE, Node.DOCUMENT_FRAGMENT_NODE].join()",
       L"1,3,9,11"},
      {"try { new Node(); return 'made'; } catch (e) { return e.name; }", L"TypeError"},
      {"return [Object.prototype.toString.call(document), document instanceof Document, document.nodeName].join()",
       L"[object HTMLDocument],true,#document"},
      {"var t = document.getElementById('box').firstChild.firstChild; return [t instanceof Text,"
       " t instanceof CharacterData, Object.prototype.toString.call(t)].join()",
       L"true,true,[object Text]"},
      // Expandos: set, enumerated, deleted, defined; other elements do not see them.
      {"var e = document.getElementById('box'); e.note = 1; var seen = [];"
       " for (var k in e) if (k === 'note') seen.push(k);"
       " var had = 'note' in e; delete e.note;"
       " Object.defineProperty(e, 'fixed', { value: 5 });"
       " return [had, seen.join(), 'note' in e, e.fixed, document.getElementById('field').fixed].join()",
       L"true,note,false,5,"},
      // Methods are functions a library recognises as native.
      {"var f = document.getElementById('box').appendChild; return typeof f + ' ' +"
       " /^[^{]+\\{\\s*\\[native \\w/.test(document.getElementsByClassName)",
       L"function true"},
      // Node lists are array-likes Array's methods accept; collections are what the browsers name them.
      {"var kids = document.getElementById('box').childNodes;"
       " return Array.prototype.slice.call(kids).length + ' ' + Object.prototype.toString.call(kids) + ' ' +"
       " Object.prototype.toString.call(document.getElementById('box').children) + ' ' +"
       " Array.prototype.map.call(document.getElementsByTagName('p'), function (p) { return p.innerHTML; }).join()",
       L"2 [object NodeList] [object HTMLCollection] one,two"},
      // Event handler properties are there before a handler is set, and a handler set as one runs.
      {"var e = document.getElementById('box'); var ran = 0; var before = 'onclick' in e && e.onclick === null;"
       " e.onclick = function () { ran++; }; e.click(); return [before, 'onsubmit' in window, ran].join()",
       L"true,true,1"},
      // A fragment's children go where it is inserted.
      {"var f = document.createDocumentFragment(); f.appendChild(document.createElement('span'));"
       " f.appendChild(document.createElement('span')); var box = document.getElementById('box');"
       " box.appendChild(f); return [f.nodeType, f.childNodes.length, box.getElementsByTagName('span').length,"
       " f instanceof DocumentFragment].join()",
       L"11,0,2,true"},
      {"var e = document.getElementById('box'); return [e.attributes.length, e.attributes.title.value,"
       " e.getAttributeNode('class').value, e.getAttributeNode('none')].join()",
       L"3,t,a,"},
      {"return document.getElementById('template').text", L"<b>markup</b>"},
      {"return document.implementation.createHTMLDocument('').body.nodeName", L"BODY"},
      {"var a = document.getElementById('box'), b = document.getElementById('field');"
       " return [a.compareDocumentPosition(b), b.compareDocumentPosition(a), a.compareDocumentPosition(a.firstChild),"
       " a.firstChild.compareDocumentPosition(a), document.compareDocumentPosition(a),"
       " a.compareDocumentPosition(document.createElement('i')) & 1].join()",
       L"4,2,20,10,20,1"},
      {"var box = document.getElementById('box'); return [box.matches('div.a'), box.msMatchesSelector('p'),"
       " document.contains(document.body), document.contains(document.createElement('i')),"
       " typeof document.hasFocus()].join()",
       L"true,false,true,false,boolean"},
      // A method taken from one element and called on another acts on that one.
      {"var m = document.documentElement.matches; return [m.call(document.getElementById('box'), '#box'),"
       " m.call(document.getElementById('field'), '#box')].join()",
       L"true,false"},
      // A page object read as a primitive gives its value, as JScript reads it.
      {"return String('' + location === location.href)", L"true"},
  };
  for (const auto& c : cases) EXPECT_EQ(EvaluateText(window, c.script), c.expected) << c.script;
  ClosePage(window);
}

// A VBScript block on a page of the standard engine runs on the system's VBScript over the same window:
// it reaches the DOM and the page's script functions, and its functions and variables are the window's
// names for the page's script; execScript runs VBScript when asked, and an error in it reaches the site.
TEST_F(StandardEnginePageTest, VBScriptBlocksRunOverTheSameWindow) {
  HWND window = Open(
      "<html><head><title>Mixed</title>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "function twice(n) { return n * 2; }\r\n"
      "var errorLine = 0, errorCount = 0, errorMessage = '';\r\n"
      "function VYNOnScriptError(container, values) {\r\n"
      "  var v = new VBArray(values).toArray(); errorLine = v[0]; errorMessage = v[2]; errorCount++; return true;\r\n"
      "}\r\n"
      "</script>\r\n"
      "</head><body><div id=\"box\">page</div>\r\n"
      "<script language=\"VBScript\">\r\n"
      "Function VbAdd(a, b)\r\n"
      "  VbAdd = a + b\r\n"
      "End Function\r\n"
      "document.getElementById(\"box\").innerText = \"from VBScript \" & twice(21)\r\n"
      "</script>\r\n"
      "<script type=\"text/vbscript\">\r\n"
      "Dim vbGreeting\r\n"
      "vbGreeting = \"hello \" & document.title\r\n"
      "</script>\r\n"
      "</body></html>\r\n");
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window, "return document.getElementById('box').innerText"), L"from VBScript 42");
  EXPECT_EQ(EvaluateText(window, "return String(VbAdd(2, 3))"), L"5");
  EXPECT_EQ(EvaluateText(window, "return vbGreeting"), L"hello Mixed");
  EXPECT_EQ(EvaluateText(window, "return typeof VbNothingOfThatName"), L"undefined");
  // execScript with the language runs VBScript; an error in it reaches the site with its line.
  Evaluate(window, "window.setTimeout(function () { execScript('Dim broken\\nbroken = NoSuchFunction(1)', 'VBScript'); }, 1)");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return errorCount") == 1; }, 5000));
  EXPECT_EQ(EvaluateNumber(window, "return errorLine"), 2);
  EXPECT_NE(EvaluateText(window, "return errorMessage"), L"");
  Evaluate(window, "execScript('vbGreeting = \"bye\"', 'VBScript')");
  EXPECT_EQ(EvaluateText(window, "return vbGreeting"), L"bye");
  ClosePage(window);
}

// A VBScript text that does not compile reaches the site with VBScript's number and words for a syntax
// error (Wine's engine gives a bare failure without a description), its line and character; a failing
// block while the page loads does not keep the blocks after it from running.
TEST_F(StandardEnginePageTest, VBScriptSyntaxErrorsReachTheSiteAsVBScriptErrors) {
  HWND window = Open(
      "<html><head>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var errors = [];\r\n"
      "function VYNOnScriptError(container, values) {\r\n"
      "  var v = new VBArray(values).toArray(); errors.push([v[0], v[1], (v[3] >>> 0).toString(16), v[2]].join('|'));\r\n"
      "  return true;\r\n"
      "}\r\n"
      "</script>\r\n"
      "</head><body>\r\n"
      "<script language=\"VBScript\">\r\n"
      "Dim a\r\n"
      "a = (1 + \r\n"
      "</script>\r\n"
      "<script language=\"VBScript\">\r\n"
      "Dim b\r\n"
      "b = NoSuchFunction(1)\r\n"
      "</script>\r\n"
      "<script type=\"text/vbscript\">\r\n"
      "Dim after\r\n"
      "after = \"ran\"\r\n"
      "</script>\r\n"
      "</body></html>\r\n");
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window, "return after"), L"ran");
  Evaluate(window, "window.setTimeout(function () { execScript('Dim c\\nc = (2 +', 'VBScript'); }, 1)");
  ASSERT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return errors.length") >= 1; }, 5000));
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(EvaluateNumber(window, "return errors.length"), 1) << EvaluateText(window, "return errors.join('; ')");
  EXPECT_EQ(EvaluateText(window, "return errors[0]"), L"2|8|800a03ea|Syntax error");
  ClosePage(window);
}

// The body's handler attributes see the body's names and the document's before the globals, as any
// element's do: its onload too, called with the event and the window as this; what it declares stays
// its own.
TEST_F(StandardEnginePageTest, TheBodysHandlerAttributesSeeTheBodyAndTheDocument) {
  HWND window = Open(
      "<html><head><script>var seen = '', clicked = '';</script></head>\r\n"
      "<body id=\"main\" onload=\"var local = 1; seen = [nodeName, id, typeof getElementById, event.type,"
      " this === window].join(' ')\" onclick=\"clicked = [tagName, typeof createElement, this.id].join(' ')\">"
      "<div>page</div></body></html>\r\n");
  ASSERT_TRUE(window);
  EXPECT_TRUE(PumpUntil([&] { return !EvaluateText(window, "return seen").empty(); }, 5000));
  EXPECT_EQ(EvaluateText(window, "return seen"), L"BODY main function load true");
  EXPECT_EQ(EvaluateText(window, "return typeof local"), L"undefined");
  // The attribute is the window's handler, a function.
  EXPECT_EQ(EvaluateText(window, "return [typeof window.onload, document.body.onload === window.onload].join(' ')"),
            L"function true");
  EXPECT_EQ(EvaluateText(window, "document.body.click(); return clicked"), L"BODY function main");
  // The body's handlers of the window's events are the window's.
  EXPECT_EQ(EvaluateText(window,
                         "var f = function () {}, g = function () {}; document.body.onresize = f;"
                         " window.onunload = g; return [window.onresize === f, document.body.onunload === g,"
                         " document.body.onresize === f, String(document.body.onscroll)].join(' ')"),
            L"true true true null");
  ClosePage(window);
}

// The members of the tree's nodes are accessors and functions on the interfaces' prototypes: one
// function for every element, called on the element it is given, and the most specific interface's
// member of a name wins.
TEST_F(StandardEnginePageTest, NodeMembersLiveOnTheInterfacesPrototypes) {
  HWND window = Open(
      "<html><body><div id=\"box\"><p>one</p><p>two</p></div><form id=\"form\"><input name=\"a\"></form>"
      "<select id=\"choice\"><option>x</option><option>y</option></select></body></html>");
  ASSERT_TRUE(window);
  const struct {
    const char* script;
    const wchar_t* expected;
  } cases[] = {
      {"var d = Object.getOwnPropertyDescriptor(Node.prototype, 'firstChild'); var e = document.getElementById('box');"
       " return [typeof d.get, typeof d.set, d.enumerable, e.hasOwnProperty('firstChild'), 'firstChild' in e,"
       " d.get.call(e).nodeName].join()",
       L"function,function,true,false,true,P"},
      {"var e = document.getElementById('box'); return [typeof e.appendChild, e.appendChild === document.body.appendChild,"
       " e.appendChild === Element.prototype.appendChild, Element.prototype.hasOwnProperty('querySelector'),"
       " HTMLElement.prototype.hasOwnProperty('querySelector')].join()",
       L"function,true,true,true,false"},
      // A property put through the prototype's member reaches the tree.
      {"var e = document.getElementById('box'); e.id = 'moved'; e.className = 'c';"
       " return [document.getElementById('moved') === e, document.getElementById('box'), e.getAttribute('class')].join()",
       L"true,,c"},
      // The most specific interface's member: a form's length, a select's length, a text's length.
      {"var f = document.getElementById('form'), s = document.getElementById('choice');"
       " return [f.length, s.length, f.firstChild.length === undefined, document.createTextNode('abc').length,"
       " HTMLFormElement.prototype.hasOwnProperty('length'), typeof f.submit].join()",
       L"1,2,true,3,true,function"},
      // A method called on another node acts on that one; on a value that is no node it throws.
      {"var box = document.getElementById('moved'); return [Node.prototype.contains.call(document.body, box),"
       " Node.prototype.contains.call(box, document.body),"
       " (function () { try { Element.prototype.matches.call({}, 'p'); return 'called'; }"
       " catch (e) { return e instanceof TypeError; } })()].join()",
       L"true,false,true"},
      // A method set on one element is its own; the others keep the prototype's.
      {"var box = document.getElementById('moved'); box.focus = function () { return 'mine'; };"
       " return [box.focus(), box.hasOwnProperty('focus'), typeof document.body.focus,"
       " document.body.focus === HTMLElement.prototype.focus].join()",
       L"mine,true,function,true"},
      // Members of the document stay the document's; the element's expandos stay its own.
      {"var box = document.getElementById('moved'); box.note = 5;"
       " return [typeof document.getElementById, document.nodeType,"
       " box.note, document.body.note].join()",
       L"function,9,5,"},
  };
  for (const auto& c : cases) EXPECT_EQ(EvaluateText(window, c.script), c.expected) << c.script;
  ClosePage(window);
}

// Names read through the bridge past the many the engine keeps the texts of: each still reaches its own
// member, before and after the kept ones begin again.
TEST_F(StandardEnginePageTest, ManyNamesReadThroughTheBridgeEachReachTheirOwnMember) {
  HWND window = Open();
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window,
                         "var e = document.createEvent('Event'); e.initEvent('Ping', true, false);"
                         "var seen = [e.type, e.bubbles, e.cancelable];"
                         "var absent = 0; for (var i = 0; i < 10000; i++) { if (e['name' + i] === undefined) absent++; }"
                         "seen.push(absent, e.type, e.bubbles, e.cancelable);"
                         "return seen.join(',')"),
            L"ping,true,false,10000,ping,true,false");
  ClosePage(window);
}
