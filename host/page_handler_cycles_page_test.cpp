// On the standard engine, an element whose handler closes over the element's own object (the element
// holds the handler, the handler's closure the object, the object the element) goes with its object
// once script can no longer reach it, in every form a handler is given: an `on*` property, a listener of
// addEventListener or attachEvent, an expando holding a function that closes over it; a page that builds
// and drops such rows round after round keeps one round's elements. Elements still in the document, or
// out of it and held (by script, by another element of their tree, by a pending timer), keep their
// handlers, listeners and expandos through the collection, reached by script and by the user's clicks.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/engine_cases_test_support.h"
#include "host/handler_cycles_test_page.h"
#include "host/page_host_test_support.h"
#include "host/stand_in/stand_in_engine.h"

namespace {

const std::string kCyclesPage =
    "<!DOCTYPE html><html><head><title>Cycles</title>\r\n"
    "<style>body { margin: 0; } #place div { height: 20px; }</style></head><body>\r\n"
    "<div id=\"place\"></div><div id=\"list\"></div>\r\n"
    "<script>\r\n"
    "var list = document.getElementById('list'), place = document.getElementById('place'), heard = [];\r\n" +
    std::string(kHandlerFormsScript) +
    // How many of the list's rows their handlers reach (each clicked, its class read back).
    "function reached() {\r\n"
    "  var rows = list.childNodes, count = 0;\r\n"
    "  for (var i = 0; i < rows.length; i++) { rows[i].className = ''; rows[i].click();"
    " if (rows[i].className == 'x') count++; }\r\n"
    "  return count;\r\n"
    "}\r\n"
    "</script></body></html>\r\n";

// Pages on the standard engine: each test opens one, closed as it ends.
class PageHandlerCycles : public EnginePagesTest {
 protected:
  void TearDown() override {
    if (window_) ClosePage(window_);
    EnginePagesTest::TearDown();
  }
  // Writes the page and opens it; null when it did not open.
  HWND Open(const std::string& text) {
    folder_.Write("page.htm", text);
    _putenv_s("VYNCC_PAGE_SCRIPT", "quickjs");
    window_ = OpenPage(folder_.Url("page.htm"));
    _putenv_s("VYNCC_PAGE_SCRIPT", "");
    return window_ && WaitPageReady(window_) ? window_ : nullptr;
  }
  HWND window_ = nullptr;
};

TEST_F(PageHandlerCycles, RowsWhoseHandlersCloseOverThemGoRoundAfterRoundInEveryForm) {
  HWND window = Open(kCyclesPage);
  ASSERT_TRUE(window);
  ASSERT_GE(StandInSweepPage(window), 0);
  const LONG base = StandInPageElementCount(window);
  for (const char* form : {"closure", "this", "listener", "attach"}) {
    const std::string rebuild = std::string("return rebuild('") + form + "', 1000)";
    for (int round = 1; round <= 5; ++round) {
      ASSERT_EQ(EvaluateText(window, rebuild), L"1000") << form << " round " << round;
      ASSERT_GE(StandInSweepPage(window), 0) << form;
      // The rows in the list keep their handlers through the sweep that freed the round before.
      EXPECT_EQ(EvaluateText(window, "return reached()"), L"1000") << form << " round " << round;
    }
    EXPECT_LE(StandInPageElementCount(window), base + 1000) << form << ": the rounds before the last go";
    ASSERT_EQ(EvaluateText(window, "list.innerHTML = ''; return list.childNodes.length"), L"0") << form;
    ASSERT_GE(StandInSweepPage(window), 0) << form;
    EXPECT_LE(StandInPageElementCount(window), base) << form << ": the last round goes once dropped";
  }
  // An expando that holds a function closing over its element, and an object that holds the element,
  // on elements of a tree taken away whole.
  ASSERT_EQ(EvaluateText(window, "var box = document.createElement('div');"
                                 " for (var i = 0; i < 500; i++) { var d = box.appendChild(document.createElement('p'));"
                                 " (function (el) { el.later = function () { return el; }; el.self = {el: el}; })(d); }"
                                 " place.appendChild(box); place.removeChild(box); box = d = null;"
                                 " return place.childNodes.length"),
            L"0");
  ASSERT_GE(StandInSweepPage(window), 0);
  EXPECT_LE(StandInPageElementCount(window), base) << "the tree whose expandos close over its elements goes";
}

// Lists that re-render as pages make them: knockout's foreach with a click binding, and a template
// written by innerHTML whose rows get handler attributes and handlers bound in closures over them.
const std::string kListsPage =
    "<!DOCTYPE html><html><head><title>Lists</title><script src=\"knockout.js\"></script></head><body>\r\n"
    "<ul id=\"ko\" data-bind=\"foreach: items\"><li><span data-bind=\"text: name\"></span>"
    "<button data-bind=\"click: $parent.pick\">pick</button></li></ul>\r\n"
    "<ul id=\"written\"></ul>\r\n"
    "<script>\r\n"
    "var picked = [], vm = { items: ko.observableArray([]), pick: function (item) { picked.push(item.name); } };\r\n"
    "ko.applyBindings(vm, document.getElementById('ko'));\r\n"
    "function koRound(round) {\r\n"
    "  var items = [];\r\n"
    "  for (var i = 0; i < 300; i++) items.push({ name: 'r' + round + ' ' + i });\r\n"
    "  vm.items(items);\r\n"
    "  return document.getElementById('ko').getElementsByTagName('button').length;\r\n"
    "}\r\n"
    "function writeRound(round) {\r\n"
    "  var list = document.getElementById('written'), html = [];\r\n"
    "  for (var i = 0; i < 300; i++) html.push('<li><span>' + round + ' ' + i + '</span>'"
    " + '<button onclick=\"this.parentNode.title = this.previousSibling.innerHTML\">go</button></li>');\r\n"
    "  list.innerHTML = html.join('');\r\n"
    "  var rows = list.childNodes;\r\n"
    "  for (var i = 0; i < rows.length; i++) (function (li, label) {\r\n"
    "    li.onmouseover = function () { li.className = label.innerHTML; };\r\n"
    "    li.lastChild.click();\r\n"
    "  })(rows[i], rows[i].firstChild);\r\n"
    "  return rows.length;\r\n"
    "}\r\n"
    "</script></body></html>\r\n";

TEST_F(PageHandlerCycles, ListsThatReRenderKeepAboutOneRoundsElements) {
  ASSERT_TRUE(folder_.CopySourceFile("knockout.js", kKnockoutSource));
  HWND window = Open(kListsPage);
  ASSERT_TRUE(window);
  ASSERT_EQ(EvaluateText(window, "return koRound(0) + ' ' + writeRound(0)"), L"300 300");
  ASSERT_GE(StandInSweepPage(window), 0);
  const LONG oneRound = StandInPageElementCount(window);
  for (int round = 1; round <= 10; ++round) {
    const std::string script = "return koRound(" + std::to_string(round) + ") + ' ' + writeRound(" +
                               std::to_string(round) + ")";
    ASSERT_EQ(EvaluateText(window, script), L"300 300") << round;
    ASSERT_GE(StandInSweepPage(window), 0);
  }
  const LONG after = StandInPageElementCount(window);
  printf("lists: %ld elements after one round, %ld after ten more\n", oneRound, after);
  EXPECT_LE(after, oneRound + oneRound / 10) << "the rounds' rows go as they are replaced";
  // The last rows answer: knockout's binding, the handler attribute and the closure.
  EXPECT_EQ(EvaluateText(window, "var ko = document.getElementById('ko').getElementsByTagName('button');"
                                 " ko[5].click(); var row = document.getElementById('written').childNodes[7];"
                                 " row.title = ''; row.lastChild.click(); row.onmouseover();"
                                 " return [picked.join(','), row.title, row.className].join(' | ')"),
            L"r10 5 | 10 7 | 10 7");
}

// A script and the text it answers; the page sweeps after each (its engine's collector looking at the
// trees held by their objects alone).
struct CycleCase {
  const char* script;
  const wchar_t* expected;
};

const CycleCase kHeldCases[] = {
    // In the document, given a closure handler, a listener and an expando, and let go of by script.
    {"var d = place.appendChild(document.createElement('div')); d.id = 'indoc'; d.innerHTML = 'in the document';"
     " (function (el) { el.onclick = function () { heard.push('onclick ' + el.mark); };"
     " el.addEventListener('click', function () { heard.push('listener ' + el.id); }, false);"
     " el.attachEvent('onclick', function () { heard.push('attached ' + el.id); }); el.mark = 'm'; })(d);"
     " d = null; return place.childNodes.length",
     L"1"},
    // Out of the document and held: by script, by another element of its tree that script holds, by a
    // pending timer.
    {"window.held = document.createElement('div');"
     " (function (el) { el.onclick = function () { heard.push('held ' + el.mark); }; el.mark = 'h'; })(held);"
     " return String(held.parentNode)",
     L"null"},
    {"window.holder = document.createElement('div'); var inner = holder.appendChild(document.createElement('span'));"
     " (function (el) { el.addEventListener('click', function () { heard.push('inner ' + el.mark); }, false);"
     " el.mark = 'i'; })(inner); inner = null; return holder.childNodes.length",
     L"1"},
    {"window.timedHeard = []; var timed = document.createElement('div');"
     " (function (el) { el.attachEvent('onclick', function () { timedHeard.push('timed ' + el.mark); }); el.mark = 't';"
     " setTimeout(function () { el.click(); }, 200); })(timed); timed = null; return 'set'",
     L"set"},
    // Rows that go, so that the sweeps collect beside the held ones.
    {"return rebuild('closure', 1000) + ' ' + rebuild('listener', 1000)", L"1000 1000"},
    {"list.innerHTML = ''; return list.childNodes.length", L"0"},
    {"heard = []; document.getElementById('indoc').click(); held.click(); holder.firstChild.click();"
     " return heard.join(', ')",
     L"onclick m, listener indoc, attached indoc, held h, inner i"},
    {"var d = document.getElementById('indoc'); return [d.mark, held.mark, holder.firstChild.mark].join(' ')", L"m h i"},
};

TEST_F(PageHandlerCycles, ElementsStillReachedKeepTheirHandlersListenersAndExpandosThroughTheCollection) {
  HWND window = Open(kCyclesPage);
  ASSERT_TRUE(window);
  for (const CycleCase& test : kHeldCases) {
    EXPECT_EQ(EvaluateText(window, test.script), test.expected) << test.script;
    EXPECT_GE(StandInSweepPage(window), 0) << test.script;
  }
  // The timer's element, held by the timer's function alone, hears its click when the timer comes.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return timedHeard.join(', ')") == L"timed t"; }, 5000))
      << EvaluateText(window, "return timedHeard.join(', ')");
  EXPECT_GE(StandInSweepPage(window), 0);
  // The user's click on the element in the document reaches its handler, listener and attached function.
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  UpdateWindow(view);
  PumpUntil([] { return false; }, 50);
  EvaluateText(window, "heard = []; return 1");
  SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(30, 10));
  SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 10));
  SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(30, 10));
  EXPECT_EQ(EvaluateText(window, "return heard.join(', ')"), L"onclick m, listener indoc, attached indoc");
  // Let go of, the held ones go too (the holder's element made by the sweep that frees it with its span).
  const LONG before = StandInPageElementCount(window);
  EXPECT_EQ(EvaluateText(window, "window.held = null; window.holder = null; return 'dropped'"), L"dropped");
  EXPECT_GE(StandInSweepPage(window), 0);
  EXPECT_EQ(StandInPageElementCount(window), before - 2);
}

}  // namespace
