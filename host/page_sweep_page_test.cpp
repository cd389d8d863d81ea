// A page of the page engine of our own frees the elements (and their nodes) that script made or met once
// they are out of the document and nothing reaches them any more: a page that builds rows and clears
// them again round after round keeps about one round's elements; a removed element that script still
// holds keeps its identity, expandos and listeners, also when it is put back; an element removed during
// its own event keeps answering that event; a live collection keeps the removed tree it reads; a held node
// keeps the tree it was taken away with. On the standard engine and on JScript alike.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/engine_cases_test_support.h"
#include "host/page_host_test_support.h"
#include "host/page_sweep_test_page.h"
#include "host/stand_in/stand_in_engine.h"

namespace {

const char kRowsPage[] =
    "<!DOCTYPE html><html><head><title>Rows</title></head><body>\r\n"
    "<table><tbody id=\"rows\"></tbody></table>\r\n"
    "<script>\r\n"
    "function build(count, waiting) {\r\n"
    "  var body = document.getElementById('rows');\r\n"
    "  for (var i = 0; i < count; i++) {\r\n"
    "    var row = document.createElement('tr'), cell = document.createElement('td');\r\n"
    // (An element for each row and cell on either engine: their tag names are their elements'. Without
    // that the standard engine keeps setAttribute's values waiting for the elements.)
    "    if (!waiting && row.tagName + cell.tagName != 'TRTD') return -1;\r\n"
    "    row.setAttribute('title', 'row ' + i);\r\n"
    "    cell.setAttribute('title', 'cell ' + i);\r\n"
    "    cell.appendChild(document.createTextNode('row ' + i));\r\n"
    "    row.appendChild(cell);\r\n"
    "    body.appendChild(row);\r\n"
    "  }\r\n"
    "  return body.childNodes.length;\r\n"
    "}\r\n"
    "function clearRows() {\r\n"
    "  var body = document.getElementById('rows');\r\n"
    "  while (body.firstChild) body.removeChild(body.firstChild);\r\n"
    "  return body.childNodes.length;\r\n"
    "}\r\n"
    "</script></body></html>\r\n";

// The process's memory in use (its working set), in megabytes.
double ResidentMegabytes() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return static_cast<double>(counters.WorkingSetSize) / (1 << 20);
}

TEST(PageDomSweep, RowsBuiltAndClearedRoundAfterRoundKeepAboutOneRoundsElements) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("rows.htm", kRowsPage);
  OnEveryEngine(folder, "rows.htm", [](const char* engine, HWND window) {
    ASSERT_EQ(EvaluateText(window, "return build(1000)"), L"1000") << engine;
    // (JScript's round makes an element for each node script meets, the standard engine's only for those
    // something needs it of: here the rows and cells, whose setAttribute keeps a value of the element's
    // own.)
    const LONG oneRound = StandInPageElementCount(window);
    ASSERT_GT(oneRound, 2000) << engine << ": a round's elements";
    ASSERT_EQ(EvaluateText(window, "return clearRows()"), L"0") << engine;
    // They go as the clear returns: their elements left the document.
    EXPECT_LT(StandInPageElementCount(window), oneRound / 10) << engine << ": the cleared rows' elements";
    // Rows whose values wait for their elements go alike: none is left for the look over the page's
    // elements (elementFromPoint) to make.
    ASSERT_EQ(EvaluateText(window, "return build(1000, true)"), L"1000") << engine;
    ASSERT_EQ(EvaluateText(window, "return clearRows()"), L"0") << engine;
    EvaluateText(window, "document.elementFromPoint(1, 1); return 1");
    EXPECT_LT(StandInPageElementCount(window), oneRound / 10) << engine << ": the waiting rows' elements";
    const double before = ResidentMegabytes();
    for (int round = 2; round <= 21; ++round) {
      ASSERT_EQ(EvaluateText(window, "return build(1000)"), L"1000") << engine << " round " << round;
      ASSERT_EQ(EvaluateText(window, "return clearRows()"), L"0") << engine << " round " << round;
      if (round % 5 == 1) {
        printf("sweep: %s round %d holds %ld elements, resident %.1f MB\n", engine, round,
               StandInPageElementCount(window), ResidentMegabytes());
      }
    }
    const LONG after = StandInPageElementCount(window);
    printf("sweep: %s one round %ld elements, after 20 more %ld; resident %.1f MB then %.1f MB\n", engine,
           oneRound, after, before, ResidentMegabytes());
    EXPECT_LE(after, 2 * oneRound) << engine << ": the cleared rounds' elements are freed";
    // The page goes on: a new round's rows are there and read back.
    EXPECT_EQ(EvaluateText(window, "build(3); var rows = document.getElementById('rows').rows;"
                                   " return rows.length + ' ' + rows[2].cells[0].innerText"),
              L"3 row 2")
        << engine;
  });
}

// A list rebuilt round after round (each row made, given a class, a text and a handler, and put in; the
// list emptied a child at a time), one row of an early round kept by script and put back first: swept
// between the rounds, every row in the list still has its handler, the rows script holds are still their
// nodes' objects, and the user's presses on the view reach the rows under them.
const std::string kListPage =
    "<!DOCTYPE html><html><head><title>List</title><style>body { margin: 0; } .row { height: 20px; }</style>\r\n"
    "</head><body><div id=\"list\"></div>\r\n"
    "<script>\r\n"
    "var list = document.getElementById('list'), round = 0, kept = null, made = [], heard = [];\r\n"
    "function rowClick() { heard.push(this.innerText + ' ' + (this.mark || '-')); }\r\n"
    "function next() {\r\n"
    "  round++;\r\n"
    "  rebuild();\r\n"
    "  made = [list.childNodes[0], list.childNodes[2]];\r\n"
    "  if (round == 2) { kept = list.childNodes[5]; kept.mark = 'kept'; }\r\n"
    "  return list.childNodes.length;\r\n"
    "}\r\n" +
    std::string(kRebuildListScript) +
    // How many of the list's rows have lost their handler, and whether its first rows are the objects held.
    "function check() {\r\n"
    "  var rows = list.childNodes, without = 0;\r\n"
    "  for (var i = 0; i < rows.length; i++) if (rows[i].onclick !== rowClick) without++;\r\n"
    "  var first = rows[0] === kept ? 1 : 0;\r\n"
    "  return [rows.length, without, rows[first] === made[0], rows[first + 2] === made[1]].join(' ');\r\n"
    "}\r\n"
    "</script></body></html>\r\n";

TEST(PageDomSweep, AListRebuiltAndSweptManyTimesKeepsItsRowsHandlersAndTheUsersClicksReachThem) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("list.htm", kListPage);
  OnEveryEngine(folder, "list.htm", [](const char* engine, HWND window) {
    for (int round = 1; round <= 40; ++round) {
      ASSERT_EQ(EvaluateText(window, "return next()"), L"400") << engine << " round " << round;
      // Swept now and then between the rounds, as the page's timers and messages let it sweep.
      if (round % 3 != 1) {
        EXPECT_GE(StandInSweepPage(window), 0) << engine;
      }
      ASSERT_EQ(EvaluateText(window, "return check()"), L"400 0 true true") << engine << " round " << round;
    }
    ASSERT_EQ(EvaluateText(window, "list.insertBefore(kept, list.firstChild); return check()"), L"401 0 true true")
        << engine;
    EXPECT_GE(StandInSweepPage(window), 0) << engine;
    EXPECT_EQ(EvaluateText(window, "return check()"), L"401 0 true true") << engine;
    // The user presses on the first row and on the second: the view laid out as the list is now.
    HWND view = FindIEServerWindow(window);
    ASSERT_TRUE(view) << engine;
    UpdateWindow(view);
    PumpUntil([] { return false; }, 50);
    for (const int y : {10, 30}) {
      SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(30, y));
      SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, y));
      SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(30, y));
    }
    EXPECT_EQ(EvaluateText(window, "return heard.join(', ')"), L"round 2 row 5 kept, round 40 row 0 -") << engine;
  });
}

const char kHeldPage[] =
    "<!DOCTYPE html><html><head><title>Held</title></head><body>\r\n"
    "<div id=\"place\"></div>\r\n"
    "<script>\r\n"
    "var heard = [];\r\n"
    "function garbage() {\r\n"
    "  for (var i = 0; i < 3000; i++) document.createElement('i').appendChild(document.createTextNode('x'));\r\n"
    "  return 'made';\r\n"
    "}\r\n"
    "function noteClick() { heard.push('attribute ' + this.id); }\r\n"
    "function noteListener() { heard.push('listener ' + this.id); }\r\n"
    "</script></body></html>\r\n";

// A script, the text it answers, and whether the page sweeps after it (the seam asks it to; it may have
// swept already as the script returned): the count of elements may then exceed the count before the
// script by `grow` at most (negative: it must have gone down).
struct SweepCase {
  const char* script;
  const wchar_t* expected;
  bool sweep;
  LONG grow;
};

constexpr LONG kAny = 1000000;

const SweepCase kHeldCases[] = {
    // A removed element script holds, with expandos, a handler, a listener and a subtree.
    {"window.kept = document.createElement('div'); kept.id = 'kept'; kept.mark = 'bar';"
     " kept.onclick = noteClick; kept.addEventListener('click', noteListener, false);"
     " kept.appendChild(document.createElement('span')).appendChild(document.createTextNode('inside'));"
     " var place = document.getElementById('place'); place.appendChild(kept); place.removeChild(kept);"
     " return String(kept.parentNode)",
     L"null", false, 0},
    {"return garbage()", L"made", true, 0},
    {"return [kept.mark, kept.id, kept.firstChild.firstChild.data, kept.firstChild.parentNode === kept].join(' ')",
     L"bar kept inside true", false, 0},
    // Put back: the same object, found by id, with its expando.
    {"document.getElementById('place').appendChild(kept);"
     " return [document.getElementById('kept') === kept, document.getElementById('kept').mark].join(' ')",
     L"true bar", true, 0},
    {"heard = []; document.getElementById('kept').click(); return heard.join(', ')",
     L"attribute kept, listener kept", false, 0},
    // Removed again and let go: its handler and listener are no one's to call any more (its element goes,
    // and on JScript its span's and text's too; the standard engine made none for those).
    {"document.getElementById('place').removeChild(kept); kept = null; return 'dropped'", L"dropped", true, -1},
    // Removed by its own handler while its event is on its way: the listener after it still runs on it.
    {"var self = document.createElement('p'); self.id = 'self'; document.getElementById('place').appendChild(self);"
     " self.onclick = function () { this.parentNode.removeChild(this); garbage(); heard.push('removed'); };"
     " self.addEventListener('click', noteListener, false); heard = []; self.click(); self = null;"
     " return heard.join(', ') + ' ' + (document.getElementById('self') === null)",
     L"removed, listener self true", true, 0},
    // An event script keeps whose target its own listener took out of the tree: the event went on up
    // its way, and holds its target through the sweep; dispatched again elsewhere, it goes that way.
    {"var gone = document.createElement('p'); gone.id = 'gone'; document.getElementById('place').appendChild(gone);"
     " window.zap = document.createEvent('Event'); zap.initEvent('zap', true, true);"
     " gone.addEventListener('zap', function (e) { this.parentNode.removeChild(this); heard.push('target ' + e.target.id); }, false);"
     " document.getElementById('place').addEventListener('zap', function (e) {"
     "   heard.push('place ' + e.eventPhase + ' ' + e.target.id); }, false);"
     " heard = []; gone.dispatchEvent(zap); gone = null; garbage(); return heard.join(', ')",
     L"target gone, place 3 gone", true, kAny},
    {"heard = []; var before = [zap.target.id, String(zap.target.parentNode)].join(' ');"
     " document.getElementById('place').dispatchEvent(zap); return before + ', ' + heard.join(', ') + ', ' + zap.target.id",
     L"gone null, place 2 place, place", false, 0},
    // A live collection over a removed tree keeps the tree it reads.
    {"var holder = document.createElement('div'); holder.innerHTML = '<b>one</b><b>two</b>';"
     " window.bold = holder.getElementsByTagName('b'); var first = bold[0]; first.mark = 'first';"
     " return bold.length + ' ' + first.innerHTML",
     L"2 one", true, kAny},
    {"return [bold.length, bold[0].innerHTML, bold[0].mark, bold[1].innerHTML, bold[1].parentNode.tagName].join(' ')",
     L"2 one first two DIV", false, 0},
    // A removed tree of several elements held only by a list whose owner is a node deep inside it: kept
    // whole, also after everything else script had of it is dropped.
    {"var outer = document.createElement('div'); outer.innerHTML = '<p><i>x</i><i>y</i></p><b>z</b>';"
     " window.inner = outer.firstChild.childNodes; outer.firstChild.firstChild.mark = 'deep';"
     " outer = null; return inner.length + ' ' + inner[1].innerHTML",
     L"2 y", true, kAny},
    {"return [inner.length, inner[0].mark, inner[1].innerHTML, inner[0].parentNode.parentNode.lastChild.innerHTML].join(' ')",
     L"2 deep y z", false, 0},
    {"window.inner = null; return 'dropped'", L"dropped", true, 0},
    // A removed tree whose root script let go of while it holds a node deep inside: kept whole (the
    // standard engine made no element for any of it), then let go of.
    {"var outer = document.createElement('div'); outer.innerHTML = '<p><i>x</i></p>';"
     " window.deep = outer.firstChild.firstChild; outer = null; garbage(); return deep.parentNode.tagName",
     L"P", true, kAny},
    {"return [deep.parentNode.tagName, deep.parentNode.parentNode.tagName, deep.innerHTML,"
     " String(deep.parentNode.parentNode.parentNode)].join(' ')",
     L"P DIV x null", false, 0},
    {"window.deep = null; return 'dropped'", L"dropped", true, 0},
    // A subtree cleared out of a tree out of the document while script holds a node deep inside it: the
    // node keeps its parent, which keeps its own children and is out of the cleared tree, as in chromium;
    // through the sweep, then let go of.
    {"var outer = document.createElement('div'); outer.innerHTML = '<p><b>held</b><i>it</i></p><span>s</span>';"
     " window.cleared = outer; window.deep = outer.firstChild.firstChild; outer.innerHTML = ''; garbage();"
     " return [deep.parentNode.tagName, String(deep.parentNode.parentNode), deep.nextSibling.tagName,"
     " outer.childNodes.length].join(' ')",
     L"P null I 0", true, kAny},
    {"return [deep.parentNode.tagName, deep.parentNode.childNodes.length, deep.parentNode.lastChild.innerHTML,"
     " deep.innerHTML, cleared.childNodes.length].join(' ')",
     L"P 2 it held 0", false, 0},
    {"window.deep = null; window.cleared = null; return 'dropped'", L"dropped", true, 0},
};

// Runs the cases in order on the page, on each engine.
template <size_t count>
void RunSweepCases(const char* page, const SweepCase (&cases)[count]) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("page.htm", page);
  OnEveryEngine(folder, "page.htm", [&cases](const char* engine, HWND window) {
    for (const SweepCase& test : cases) {
      const LONG before = StandInPageElementCount(window);
      EXPECT_EQ(EvaluateText(window, test.script), test.expected) << engine << ": " << test.script;
      if (!test.sweep) continue;
      EXPECT_GE(StandInSweepPage(window), 0) << engine;
      EXPECT_LE(StandInPageElementCount(window), before + test.grow) << engine << ": " << test.script;
    }
  });
}

TEST(PageDomSweep, AHeldRemovedElementKeepsItselfAndWhatScriptGaveItAndAnUnheldOneGoes) {
  RunSweepCases(kHeldPage, kHeldCases);
}

// Elements that leave the document in every way a tree lets them (taken away with an ancestor, with
// their parent's content replaced, moved into a tree out of the document, taken away while their event
// is on its way), made out of it and put in it through a tree out of it, or made and never put in it.
const char kLeavingPage[] =
    "<!DOCTYPE html><html><head><title>Leaving</title></head><body>\r\n"
    "<div id=\"place\"></div>\r\n"
    "<div id=\"tree\"><p><b id=\"bold\">bold</b><i>it</i></p></div>\r\n"
    "<div id=\"holder\"><p><em id=\"deep\">deep</em></p><p>other</p></div>\r\n"
    "<div id=\"words\"><u id=\"under\">under</u> and more</div>\r\n"
    "<div id=\"moving\"><span id=\"mover\">moves</span></div>\r\n"
    "<div id=\"host\"><p id=\"clicker\">click</p></div>\r\n"
    "<div id=\"nest\"><section><p><b id=\"held\">held</b><i>it</i></p><p>sibling</p></section></div>\r\n"
    "<script>\r\n"
    "var heard = [];\r\n"
    "function garbage() {\r\n"
    "  for (var i = 0; i < 3000; i++) document.createElement('i').appendChild(document.createTextNode('x'));\r\n"
    "  return 'made';\r\n"
    "}\r\n"
    "</script></body></html>\r\n";

const SweepCase kLeavingCases[] = {
    // Met in the document and held while an ancestor is taken away: kept, put back, taken away again
    // with its parent's content replaced, let go of: the tree's elements go.
    {"window.bold = document.getElementById('bold'); bold.mark = 'm'; var tree = document.getElementById('tree');"
     " tree.parentNode.removeChild(tree); tree = null; return String(document.getElementById('bold'))",
     L"null", true, kAny},
    {"return [bold.mark, bold.parentNode.parentNode.id, String(bold.parentNode.parentNode.parentNode)].join(' ')",
     L"m tree null", false, 0},
    {"document.getElementById('place').appendChild(bold.parentNode.parentNode);"
     " return [document.getElementById('bold') === bold, document.getElementById('bold').mark].join(' ')",
     L"true m", true, kAny},
    {"document.getElementById('place').innerHTML = ''; garbage();"
     " return [bold.mark, bold.parentNode.parentNode.id, String(bold.parentNode.parentNode.parentNode)].join(' ')",
     L"m tree null", true, kAny},
    {"return [bold.mark, bold.nextSibling.innerHTML, bold.parentNode.parentNode.firstChild.tagName].join(' ')",
     L"m it P", false, 0},
    {"window.bold = null; return 'dropped'", L"dropped", true, -3},
    // Held below a tree that goes when its parent's content is replaced, or its text set.
    {"window.deep = document.getElementById('deep'); deep.mark = 'deep';"
     " document.getElementById('holder').innerHTML = '<i>new</i>'; garbage(); return deep.mark + ' ' + deep.innerHTML",
     L"deep deep", true, kAny},
    {"window.under = document.getElementById('under'); under.mark = 'under';"
     " document.getElementById('words').textContent = ''; garbage(); return under.mark + ' ' + under.innerHTML",
     L"under under", true, kAny},
    {"return [deep.mark, deep.innerHTML, under.mark, under.innerHTML, document.getElementById('words').childNodes.length,"
     " document.getElementById('holder').innerHTML].join(' ')",
     L"deep deep under under 0 <i>new</i>", false, 0},
    {"window.deep = null; window.under = null; return 'dropped'", L"dropped", true, -2},
    // Held below ancestors script never met, taken away with them (their parent's text set): the held
    // nodes keep their tree whole through the sweeps, its root out of the document; let go of, it goes.
    {"window.held = document.getElementById('held'); window.word = held.nextSibling.firstChild;"
     " document.getElementById('nest').textContent = ''; garbage(); return String(held.parentNode.parentNode.parentNode)",
     L"null", true, kAny},
    {"garbage(); var section = held.parentNode.parentNode; return [held.parentNode.tagName, section.tagName,"
     " section.lastChild.innerHTML, word.parentNode.parentNode === held.parentNode, word.data,"
     " document.getElementById('nest').childNodes.length].join(' ')",
     L"P SECTION sibling true it 0", true, kAny},
    {"return [held.parentNode.parentNode.firstChild === held.parentNode, held.innerHTML].join(' ')", L"true held",
     false, 0},
    {"window.held = null; window.word = null; return 'dropped'", L"dropped", true, -1},
    // Moved by appendChild into a tree out of the document: kept with it while script holds the tree.
    {"window.box = document.createElement('div'); var mover = document.getElementById('mover'); mover.mark = 'moved';"
     " box.appendChild(mover); mover = null; garbage(); return String(document.getElementById('mover'))",
     L"null", true, kAny},
    {"return [box.firstChild.mark, box.firstChild.id, document.getElementById('moving').childNodes.length].join(' ')",
     L"moved mover 0", false, 0},
    // (The mover's element goes; the box's too on JScript, the standard engine having made it for the
    // sweep only.)
    {"window.box = null; return 'dropped'", L"dropped", true, -1},
    // Made, put in a tree out of the document, and that tree put in the document: kept there.
    {"var outer = document.createElement('section'); var made = document.createElement('em'); made.id = 'made';"
     " made.mark = 'made'; outer.appendChild(made); document.getElementById('place').appendChild(outer);"
     " outer = made = null; return garbage()",
     L"made", true, 2},
    {"var made = document.getElementById('made'); return [made.mark, made.parentNode.tagName].join(' ')",
     L"made SECTION", false, 0},
    // Moved within the document again and again (each move takes it out and puts it back), swept
    // between the rounds: each stays with its expando, and the rows' order is the last one made.
    {"var place = document.getElementById('place'); place.innerHTML = '';"
     " for (var i = 0; i < 300; i++) { var row = place.appendChild(document.createElement('p')); row.mark = 'p' + i; }"
     " return place.childNodes.length",
     L"300", true, kAny},
    {"var place = document.getElementById('place');"
     " for (var round = 0; round < 8; round++) { for (var i = 0; i < 300; i++) place.appendChild(place.firstChild); }"
     " place.insertBefore(place.lastChild, place.firstChild); return garbage()",
     L"made", true, 0},
    {"var place = document.getElementById('place'); var rows = place.childNodes;"
     " return [rows.length, rows[0].mark, rows[1].mark, rows[299].mark].join(' ')",
     L"300 p299 p0 p298", false, 0},
    {"document.getElementById('place').innerHTML = ''; return 'cleared'", L"cleared", true, -300},
    // Made and never put anywhere: texts, comments and elements go.
    {"for (var i = 0; i < 2000; i++) { document.createTextNode('t' + i); document.createComment('c' + i);"
     " document.createElement('b'); } return 'made'",
     L"made", true, 0},
    // Its tree taken away by its own handler while its event is on its way: the listener on the tree's
    // root still hears it; the tree is held while script holds it and goes once let go of.
    {"var clicker = document.getElementById('clicker'); heard = [];"
     " clicker.addEventListener('click', function () { var host = this.parentNode; host.parentNode.removeChild(host);"
     "   garbage(); heard.push('removed'); }, false);"
     " document.getElementById('host').addEventListener('click', function (e) { heard.push('host ' + e.target.id); }, false);"
     " clicker.click(); clicker = null; return heard.join(', ') + ' ' + (document.getElementById('host') === null)",
     L"removed, host clicker true", true, kAny},
};

TEST(PageDomSweep, ElementsLeavingTheDocumentAnyWayAreKeptWhileHeldAndGoOnceLetGoOf) {
  RunSweepCases(kLeavingPage, kLeavingCases);
}

}  // namespace
