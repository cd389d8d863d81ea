// Figures of the page engine of our own (disabled: run with
// --gtest_also_run_disabled_tests --gtest_filter=PageEngineBenchmark.*):
// first paint of a dialer-sized page after DocumentComplete, layout again
// after a script change in a table of 2,000 rows, and the memory a 1 MB page
// holds; the first paint of the sample dialer's page. Goals: under 100 ms,
// under 50 ms, under ten times the page.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/handler_cycles_test_page.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "host/stand_in/stand_in_dom.h"
#include "host/stand_in/stand_in_engine.h"
#include "host/stand_in/stand_in_layout.h"
#include "runtime/scoped_handle.h"
#include "testing/test_files.h"
#include "testing/test_paths.h"

namespace {

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Opens the page, lays it out at the dialer's size and paints its view: the
// times from navigation to DocumentComplete and from there to the first
// paint. The caller closes the page; null when it did not open.
HWND OpenAndPaint(const std::string& url, double* toReady, double* toPaint) {
  LARGE_INTEGER start, ready, painted;
  QueryPerformanceCounter(&start);
  HWND window = OpenPage(url, WB_ALLOWSVYN | WB_VISIBLE);
  if (!window || !WaitPageReady(window)) return nullptr;
  QueryPerformanceCounter(&ready);
  SetWindowPos(window, nullptr, 0, 0, 360, 600, SWP_NOMOVE | SWP_NOZORDER);
  HWND view = FindIEServerWindow(window);
  if (!view) return nullptr;
  InvalidateRect(view, nullptr, FALSE);
  UpdateWindow(view);
  QueryPerformanceCounter(&painted);
  *toReady = Milliseconds(start, ready);
  *toPaint = Milliseconds(ready, painted);
  return window;
}

// Opens a large page, waits until it is ready and paints it; null when it
// did not open.
HWND OpenLargeAndPaint(const std::string& url) {
  HWND window = OpenPage(url, WB_ALLOWSVYN | WB_VISIBLE);
  if (!window || !WaitPageReady(window, 60000)) return nullptr;
  UpdateWindow(FindIEServerWindow(window));
  return window;
}

void Replace(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
  // Wine may leave the private figure empty: the committed figure then.
  return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

// The private memory the process has committed, region by region (Wine's
// private-bytes figure lags what the heap takes).
size_t CommittedNow() {
  size_t committed = 0;
  MEMORY_BASIC_INFORMATION region = {};
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof(region)) == sizeof(region);
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) committed += region.RegionSize;
    if (region.RegionSize == 0) break;
  }
  return committed;
}

double Megabytes(size_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

// What our own element tree holds, counted node by node (the bytes asked of
// the heap: the nodes with their shared counts, their texts, attributes and
// lists of children).
size_t DomBytes(const stand_in::DomNode& node, size_t* blocks) {
  auto text = [&](const std::string& s) -> size_t {
    if (s.capacity() <= 15) return 0;
    ++*blocks;
    return s.capacity() + 1;
  };
  ++*blocks;
  size_t bytes = sizeof(stand_in::DomNode) + 2 * sizeof(int) + sizeof(void*) + text(node.tag) + text(node.text);
  if (node.attributes.capacity()) {
    ++*blocks;
    bytes += node.attributes.capacity() * sizeof(node.attributes[0]);
  }
  for (const auto& attribute : node.attributes) bytes += text(attribute.first) + text(attribute.second);
  if (node.children.capacity()) {
    ++*blocks;
    bytes += node.children.capacity() * sizeof(node.children[0]);
  }
  for (const auto& child : node.children) bytes += DomBytes(*child, blocks);
  return bytes;
}

// The 1 MB page the memory is measured on.
std::string BigPage() {
  std::string big = "<html><body>";
  while (big.size() < (1 << 20)) big += "<div class=\"row\"><span>texto da linha</span> <b>negrito</b></div>\n";
  return big + "</body></html>";
}

std::string DialerPage() {
  std::string page =
      "<html><head><title>Dialer</title><style>body { margin: 0; font-family: Tahoma; background: #1e2a38; "
      "color: #fff; } #number { width: 300px; font-size: 22px; } .key { display: inline-block; width: 90px; "
      "height: 56px; margin: 6px; background: #2f4054; border-radius: 8px; text-align: center; font-size: 24px; }"
      " #status { padding: 8px; } #log { height: 120px; overflow: hidden; font-size: 11px; }</style></head><body>"
      "<div id=\"status\">Registada</div><input id=\"number\" value=\"\"><div id=\"pad\">";
  const char* keys[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
  for (const char* key : keys) page += std::string("<div class=\"key\" onclick=\"press('") + key + "')\">" + key + "</div>";
  page += "</div><button id=\"call\">Ligar</button><button id=\"hang\">Desligar</button><div id=\"log\">";
  for (int i = 0; i < 20; ++i) page += "<div>linha do registo " + std::to_string(i) + "</div>";
  page += "</div><script>function press(k) { document.getElementById('number').value += k; }</script></body></html>";
  return page;
}

TEST(PageEngineBenchmark, DISABLED_FirstPaintRelayoutAndMemory) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("dialer.htm", DialerPage());
  std::string table = "<html><body><table id=\"t\">";
  for (int i = 0; i < 2000; ++i) {
    table += "<tr><td id=\"c" + std::to_string(i) + "\">" + std::to_string(i) + "</td><td>linha</td><td>" +
             std::to_string(i * 7) + "</td></tr>";
  }
  table += "</table></body></html>";
  folder.Write("table.htm", table);
  const std::string big = BigPage();
  folder.Write("big.htm", big);

  // First paint after DocumentComplete.
  double toReady = 0, toPaint = 0;
  HWND window = OpenAndPaint(folder.Url("dialer.htm"), &toReady, &toPaint);
  ASSERT_TRUE(window);
  printf("page-engine: dialer: navigation to DocumentComplete %.1f ms, then first paint %.1f ms (goal < 100)\n",
         toReady, toPaint);
  ClosePage(window);

  // Layout again after a script change in a 2,000-row table.
  window = OpenPage(folder.Url("table.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window, 60000));
  HWND view = FindIEServerWindow(window);
  UpdateWindow(view);
  // Changes of one cell each: what the change does to the cell's measure
  // tells how it is laid out (the path is printed with each round).
  struct Round {
    const char* what;
    const char* cell;
    const char* script;  // run on the cell as `c`
  };
  const Round rounds[] = {
      {"off the view, wider than its column", "c1000", "c.innerText = 'mudou 0'"},
      {"off the view, same measure", "c1000", "c.innerText = 'mudou 1'"},
      {"off the view, same measure", "c1000", "c.innerText = 'mudou 2'"},
      {"in the view, wider within its column", "c3", "c.innerText = 'mudou 3'"},
      {"in the view, same measure", "c3", "c.innerText = 'mudou 4'"},
      {"in the view, narrower", "c15", "c.innerText = '1'"},
      {"in the view, narrower", "c16", "c.innerText = '2'"},
      {"in the view, two lines: rows below move", "c7", "c.innerHTML = 'mudou<br>duas'"},
      {"in the view, one line again: rows below move", "c7", "c.innerText = '7'"},
      {"off the view, two lines: rows below move", "c1500", "c.innerHTML = 'mudou<br>duas'"},
      {"off the view, wider again than its column", "c1000", "c.innerText = 'mudou muito mais'"},
      {"off the view, the widest of its column narrower", "c1000", "c.innerText = '1000'"},
  };
  for (const Round& round : rounds) {
    LARGE_INTEGER before, changed, after;
    QueryPerformanceCounter(&before);
    Evaluate(window, std::string("var c = document.getElementById('") + round.cell + "'); " + round.script);
    QueryPerformanceCounter(&changed);
    UpdateWindow(view);
    QueryPerformanceCounter(&after);
    // Where it went: the script's change, then the paint step by step.
    const StandInPaintFigures paint = StandInLastPaintFigures();
    printf("page-engine: 2000-row table: %s: %s: change to painted view %.1f ms (goal < 50): script change %.1f, "
           "layout %.1f (%d), BeginPaint %.1f, bitmap %.1f, drawing %.1f, scroll bars %.1f, controls %.1f, "
           "behaviours %.1f, copy %.1f, outside the paint %.1f; painted %ldx%ld\n",
           round.what, paint.path, Milliseconds(before, after), Milliseconds(before, changed), paint.layout,
           paint.layouts, paint.begin, paint.buffer, paint.draw, paint.scrollBars, paint.controls, paint.behaviors,
           paint.copy, Milliseconds(changed, after) - paint.total, paint.area.right - paint.area.left,
           paint.area.bottom - paint.area.top);
  }
  ClosePage(window);

  // Where the time of that layout goes, on the layout alone.
  {
    unsigned serial = 1;
    std::shared_ptr<stand_in::DomNode> root = stand_in::DomParseDocument(table, &serial);
    stand_in::PageLayout layout(L"file:///C:/table.htm", [](const std::wstring&, std::string*) { return false; });
    layout.SetRoot(root);
    layout.Layout(800, 600);
    stand_in::DomNode* cell = stand_in::DomFindById(root.get(), "c1000");
    ASSERT_TRUE(cell);
    ScopedGdiObject bitmap;
    {
      ScopedWindowDC screen(nullptr);
      bitmap.reset(CreateCompatibleBitmap(screen.get(), 800, 600));
    }
    ScopedBitmapDC drawing(nullptr, bitmap.get());
    HDC dc = drawing.get();
    const RECT view = {0, 0, 800, 600};
    // A change of one cell's text lays out only that part again; a change
    // of unknown place reads the whole tree again.
    for (int round = 0; round < 4; ++round) {
      stand_in::DomSetText(cell, "mudou " + std::to_string(round));
      layout.MarkChanged(round < 3 ? cell : nullptr);
      layout.Layout(800, 600);
      const stand_in::PageLayout::Figures& figures = layout.LastFigures();
      LARGE_INTEGER before, after;
      QueryPerformanceCounter(&before);
      FillRect(dc, &view, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      layout.Paint(dc, view, POINT{0, 0});
      QueryPerformanceCounter(&after);
      printf("page-engine: 2000-row table: %s layout %.1f ms (tree %.1f, litehtml layout %.1f, measuring %.1f ms for "
             "%zu texts, %zu fonts made), paint of the view %.1f ms\n",
             figures.columns ? (figures.moved ? "in place, columns, moved" : "in place, columns")
             : figures.moved ? "in place, moved"
             : figures.inPlace ? "in place"
             : figures.partial ? "partial"
                               : "whole",
             figures.total, figures.build, figures.render, figures.measure,
             figures.measured, figures.fonts, Milliseconds(before, after));
    }
  }

  // What of it the element tree holds and what the layout adds: the private
  // memory committed before and after (memory freed by the pages before may
  // serve part of it), and the parts counted object by object.
  {
    const size_t start = CommittedNow();
    unsigned serial = 1;
    std::shared_ptr<stand_in::DomNode> root = stand_in::DomParseDocument(big, &serial);
    const size_t parsed = CommittedNow();
    stand_in::PageLayout layout(L"file:///C:/big.htm", [](const std::wstring&, std::string*) { return false; });
    layout.SetRoot(root);
    layout.Layout(800, 600);
    const size_t laidOut = CommittedNow();
    size_t domBlocks = 0;
    const size_t domBytes = DomBytes(*root, &domBlocks);
    const stand_in::PageLayout::MemoryFigures memory = layout.Memory();
    const stand_in::PageLayout::Figures& figures = layout.LastFigures();
    printf("page-engine: 1 MB page: element tree %.1f MB committed (%u elements, counted %.1f MB in %zu blocks), layout "
           "%.1f MB more committed (counted %.1f MB in %zu blocks; %.1f ms, measuring %.1f ms for %zu texts)\n",
           Megabytes(parsed - start), serial - 1, Megabytes(domBytes), domBlocks, Megabytes(laidOut - parsed),
           Megabytes(memory.Total()), memory.blocks, figures.total, figures.measure, figures.measured);
    printf("page-engine: 1 MB page: layout counted: %zu elements %.1f MB (of them %zu words and spaces %.1f MB), "
           "their lists, attributes, declarations and texts %.1f MB, %zu distinct styles %.2f MB, %zu render items "
           "%.1f MB, %zu line box items with their lines %.1f MB, serial index %.1f MB\n",
           memory.elements, Megabytes(memory.elementBytes), memory.texts, Megabytes(memory.textBytes),
           Megabytes(memory.partBytes), memory.styles, Megabytes(memory.styleBytes), memory.renders,
           Megabytes(memory.renderBytes), memory.lineItems, Megabytes(memory.lineBytes), Megabytes(memory.indexBytes));
    const size_t counted = memory.Total() + domBytes;
    const size_t committed = laidOut - start;
    printf("page-engine: 1 MB page: per litehtml element %.0f bytes counted (with our tree's share %.0f), %.0f "
           "committed; the heap's own share %.0f bytes a block\n",
           static_cast<double>(memory.Total()) / memory.elements, static_cast<double>(counted) / memory.elements,
           static_cast<double>(committed) / memory.elements,
           committed > counted ? static_cast<double>(committed - counted) / (memory.blocks + domBlocks) : 0.0);
    // The least litehtml's design leaves: for every element a word's
    // element, a render item and an item on a line box, nothing else.
    if (memory.texts && memory.renders && memory.lineItems) {
      const double floor = static_cast<double>(memory.textBytes) / memory.texts +
                           static_cast<double>(memory.renderBytes) / memory.renders +
                           static_cast<double>(memory.lineBytes) / memory.lineItems;
      printf("page-engine: 1 MB page: the floor of one element, render item and line box item a word: %.0f bytes, "
             "%.1f MB for this page's %zu elements (%.1f times the page, before the heap's own share)\n",
             floor, Megabytes(static_cast<size_t>(floor * memory.elements)), memory.elements,
             floor * memory.elements / static_cast<double>(big.size()));
    }
  }

  // Memory a 1 MB page holds: the private memory committed, and the private
  // bytes Wine reports.
  const SIZE_T before = PrivateBytes();
  const size_t committedBefore = CommittedNow();
  window = OpenLargeAndPaint(folder.Url("big.htm"));
  ASSERT_TRUE(window);
  const size_t committedAfter = CommittedNow();
  const SIZE_T after = PrivateBytes();
  const double held = committedAfter > committedBefore ? static_cast<double>(committedAfter - committedBefore) : 0.0;
  const double privateHeld = after > before ? static_cast<double>(after - before) : 0.0;
  printf("page-engine: 1 MB page: %zu bytes of page, %.1f MB held (private bytes %.1f MB more), %.1f times the page "
         "(goal < 10)\n",
         big.size(), held / (1 << 20), privateHeld / (1 << 20), held / static_cast<double>(big.size()));
  ClosePage(window);
  OleUninitialize();
}

// The sample dialer's own page (resources/sample/Loader.html) with the values
// the program gives its macros, written into the folder. This host has no
// VYNCC object, so the page's start-up script stops at its first call to it
// and the page is drawn as it was written.
void WriteSampleDialer(const PageFolder& folder) {
  std::string page;
  ASSERT_TRUE(ReadTestFile(vyncc_testing::TestSourceDir() + "/resources/sample/Loader.html", &page));
  Replace(&page, "%vynsystemfontname%", "Tahoma");
  Replace(&page, "%dialer title%", "VYNCC Discador");
  folder.Write("Loader.html", page);
}

struct PaintFigures {
  double best = 0;
  double mean = 0;
  double bestReady = 0;
};

// Opens the sample dialer some rounds and paints it; the label leads each
// printed line.
PaintFigures SampleDialerRounds(const PageFolder& folder, const char* label, int rounds) {
  PaintFigures figures;
  double sum = 0;
  for (int round = 0; round < rounds; ++round) {
    double toReady = 0, paint = 0;
    HWND window = OpenAndPaint(folder.Url("Loader.html"), &toReady, &paint);
    EXPECT_TRUE(window);
    if (!window) break;
    const StandInPaintFigures view = StandInLastPaintFigures();
    printf("%s: sample dialer: navigation to DocumentComplete %.1f ms, then first paint %.1f ms (the view's "
           "paint %.1f: layout %.1f, scroll bars %.1f, controls %.1f, drawing %.1f, behaviours %.1f)\n",
           label, toReady, paint, view.total, view.layout, view.scrollBars, view.controls, view.draw, view.behaviors);
    figures.best = round == 0 || paint < figures.best ? paint : figures.best;
    figures.bestReady = round == 0 || toReady < figures.bestReady ? toReady : figures.bestReady;
    sum += paint;
    ClosePage(window);
  }
  figures.mean = rounds ? sum / rounds : 0;
  return figures;
}

TEST(PageEngineBenchmark, DISABLED_SampleDialerFirstPaint) {
  PageHostTestSetUp();
  PageFolder folder;
  WriteSampleDialer(folder);
  const PaintFigures figures = SampleDialerRounds(folder, "page-engine", 5);
  printf("page-engine: sample dialer: first paint after DocumentComplete: best %.1f ms, mean %.1f ms (goal < 100)\n",
         figures.best, figures.mean);
  OleUninitialize();
}

// ---------------------------------------------------------------------------
// The two script engines side by side (Wine's JScript, chosen by
// VYNCC_PAGE_SCRIPT=jscript, and QuickJS, the default) on one script-heavy page, the sample dialer's
// first paint and the 1 MB page's memory (each engine's in a process of its own, the test program
// started again for it). Goals on QuickJS: the script work
// at least three times as fast, the first paint no slower, the memory no
// larger.

// The script-heavy page: a list to select in, a table and a box to fill,
// a knockout list and a target of events. Each function of `bench` does one
// piece of work and answers a figure that shows it was done.
std::string ScriptHeavyPage() {
  std::string page =
      "<html><head><title>Bench</title><script src=\"knockout.js\"></script></head><body><div id=\"list\">";
  for (int i = 0; i < 200; ++i) {
    page += "<div class=\"item" + std::string(i % 2 ? " odd" : "") + "\" id=\"i" + std::to_string(i) +
            "\"><span class=\"name\">item " + std::to_string(i) + "</span> <b>" + std::to_string(i * 3) +
            "</b></div>";
  }
  page += R"(</div>
<table id="built"><tbody id="builtBody"></tbody></table>
<div id="html"></div>
<ul id="ko" data-bind="foreach: items"><li data-bind="text: name, attr: { title: id }"></li></ul>
<div id="target"><span id="inner">target</span></div>
<script>
var bench = {
  selectors: function () {
    var n = 0;
    for (var i = 0; i < 300; i++) {
      n += document.querySelectorAll('#list .item.odd').length;
      n += document.querySelector('#i' + (i % 200) + ' .name').firstChild.nodeValue.length;
      n += document.getElementById('list').getElementsByTagName('span').length;
      var item = document.getElementById('i' + (i % 200));
      n += item.className.length + item.childNodes.length + item.parentNode.id.length;
    }
    return n;
  },
  clearRows: function () {
    var body = document.getElementById('builtBody');
    while (body.firstChild) body.removeChild(body.firstChild);
    document.getElementById('html').innerHTML = '';
    return body.childNodes.length;
  },
  rowsByCreateElement: function () {
    var body = document.getElementById('builtBody');
    for (var i = 0; i < 2000; i++) {
      var row = document.createElement('tr');
      row.className = i % 2 ? 'odd' : 'even';
      var cell = document.createElement('td');
      cell.appendChild(document.createTextNode('row ' + i));
      row.appendChild(cell);
      var other = document.createElement('td');
      other.setAttribute('title', 'value ' + i);
      other.appendChild(document.createTextNode(String(i * 7)));
      row.appendChild(other);
      body.appendChild(row);
    }
    return body.childNodes.length;
  },
  rowsByInnerHtml: function () {
    var parts = [];
    for (var i = 0; i < 2000; i++) {
      parts.push('<div class="row ' + (i % 2 ? 'odd' : 'even') + '"><span>row ' + i + '</span><b>' + (i * 7) +
                 '</b></div>');
    }
    var box = document.getElementById('html');
    box.innerHTML = parts.join('');
    return box.getElementsByTagName('div').length;
  },
  items: function (round) {
    var list = [];
    for (var i = 0; i < 1000; i++) list.push({ id: 'k' + round + '-' + i, name: 'item ' + i + ' of ' + round });
    return list;
  },
  model: null,
  knockout: function (round) {
    if (!bench.model) {
      bench.model = { items: ko.observableArray(bench.items(round)) };
      ko.applyBindings(bench.model, document.getElementById('ko'));
    } else {
      bench.model.items(bench.items(round));
    }
    return document.getElementById('ko').getElementsByTagName('li').length;
  },
  events: function () {
    var target = document.getElementById('inner'), count = 0;
    var listener = function (event) { count += event.type.length; };
    var outer = function () { count++; };
    target.addEventListener('ping', listener, false);
    document.getElementById('target').addEventListener('ping', outer, false);
    for (var i = 0; i < 10000; i++) {
      var event = document.createEvent('Event');
      event.initEvent('ping', true, true);
      target.dispatchEvent(event);
    }
    target.removeEventListener('ping', listener, false);
    document.getElementById('target').removeEventListener('ping', outer, false);
    return count;
  }
};
</script></body></html>)";
  return page;
}

// One piece of the script-heavy page's work.
struct ScriptWork {
  const char* what;
  const char* call;       // the call, `round` being the round's number
  const char* prepare;    // run before each round, not timed (or null)
};

constexpr ScriptWork kScriptWork[] = {
    {"selector loop (300 rounds of five look-ups)", "bench.selectors()", nullptr},
    {"2,000 rows by createElement", "bench.rowsByCreateElement()", "bench.clearRows()"},
    {"2,000 rows by innerHTML", "bench.rowsByInnerHtml()", "bench.clearRows()"},
    {"knockout foreach of 1,000 items", "bench.knockout(round)", nullptr},
    {"an event dispatched 10,000 times", "bench.events()", nullptr},
};
constexpr size_t kScriptWorkCount = sizeof(kScriptWork) / sizeof(kScriptWork[0]);

constexpr int kScriptRounds = 9;

// This thread's processor time (kernel and user), in 100 ns units.
ULONGLONG ThreadCpuTime() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto value = [](const FILETIME& time) { return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime; };
  return value(kernel) + value(user);
}

// How finely the thread's processor time moves: the smallest step seen while
// spinning for about 100 ms of wall time, in ms, and the share of the wall
// time the spin was counted (0 when the time never moved). Wine counts it in
// steps of a clock tick (10 ms), too coarse for the pieces of work here; its
// count of the thread's cycles hardly moves at all.
struct CpuClock {
  double stepMs = 0;
  double share = 0;
  bool Usable() const { return stepMs > 0 && stepMs <= 1.0 && share > 0.2; }
};

CpuClock MeasureCpuClock() {
  CpuClock clock;
  LARGE_INTEGER start, now;
  QueryPerformanceCounter(&start);
  const ULONGLONG first = ThreadCpuTime();
  ULONGLONG last = first, step = 0;
  do {
    const ULONGLONG time = ThreadCpuTime();
    if (time != last) {
      if (time > last && (step == 0 || time - last < step)) step = time - last;
      last = time;
    }
    QueryPerformanceCounter(&now);
  } while (Milliseconds(start, now) < 100);
  clock.stepMs = static_cast<double>(step) / 10000.0;
  clock.share = static_cast<double>(last - first) / 10000.0 / Milliseconds(start, now);
  return clock;
}

// The rounds of one piece of work on one engine: wall and processor times.
struct WorkRounds {
  std::vector<double> wall, cpu;
  std::wstring answer;
  bool failed = false;
};

double Best(std::vector<double> values) {
  return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct EngineFigures {
  WorkRounds work[kScriptWorkCount];
  double total = 0;        // best rounds of the work both engines run
  double totalMedian = 0;  // their medians
  double totalCpu = 0;     // their best processor times
  std::vector<double> paints;   // the dialer's first paint, round by round
  std::vector<double> readies;  // its navigation to DocumentComplete
  double loadedMb = 0;
  double touchedMb = 0;
};

// The engine is chosen by the environment when a page opens: JScript by name,
// QuickJS as the default.
void ChooseEngine(const char* engine) {
  _putenv_s("VYNCC_PAGE_SCRIPT", std::strcmp(engine, "quickjs") == 0 ? "" : engine);
}

// Runs one round of a piece of work on the page: the answer, the wall and
// processor times.
void RunScriptRound(HWND window, const ScriptWork& work, int round, WorkRounds* rounds) {
  if (rounds->failed) return;
  if (work.prepare) EvaluateText(window, std::string("return String(") + work.prepare + ")");
  const std::string code = "var round = " + std::to_string(round) + "; try { return String(" + work.call +
                           "); } catch (e) { return 'failed: ' + (e.message || e.description || e); }";
  LARGE_INTEGER before, after;
  const ULONGLONG cpuBefore = ThreadCpuTime();
  QueryPerformanceCounter(&before);
  rounds->answer = EvaluateText(window, code);
  QueryPerformanceCounter(&after);
  const ULONGLONG cpuAfter = ThreadCpuTime();
  if (rounds->answer.empty() || rounds->answer.compare(0, 7, L"failed:") == 0) {
    rounds->failed = true;
    return;
  }
  rounds->wall.push_back(Milliseconds(before, after));
  rounds->cpu.push_back(static_cast<double>(cpuAfter - cpuBefore) / 10000.0);
}

// Runs the script-heavy page's work on both engines at once: one page each,
// open side by side, each piece of work round by round on one engine then the
// other (the first of them taking turns), so that a change of the machine's
// load falls on both alike.
void MeasureScriptWork(const PageFolder& folder, const char* const engines[2], EngineFigures figures[2]) {
  HWND windows[2] = {};
  for (int e = 0; e < 2; ++e) {
    ChooseEngine(engines[e]);
    windows[e] = OpenPage(folder.Url("bench.htm"), WB_ALLOWSVYN | WB_VISIBLE);
    ASSERT_TRUE(windows[e]);
    ASSERT_TRUE(WaitPageReady(windows[e], 60000));
  }
  for (size_t i = 0; i < kScriptWorkCount; ++i) {
    for (int round = 1; round <= kScriptRounds; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        const int e = (round + turn) % 2;
        RunScriptRound(windows[e], kScriptWork[i], round, &figures[e].work[i]);
      }
    }
    for (int e = 0; e < 2; ++e) {
      const WorkRounds& rounds = figures[e].work[i];
      printf("script-engines: %s: %s: %s (answer %ls)\n", engines[e], kScriptWork[i].what,
             rounds.failed ? "did not run" : "ran", rounds.answer.empty() ? L"none" : rounds.answer.c_str());
    }
  }
  for (HWND window : windows) ClosePage(window);
}

// The memory the 1 MB page holds on the engine: after it loaded, and after
// its script touched every element (each then has its object in the engine),
// above what the process held before its first page. Counted from there, not
// from after a first page closed: the heap keeps a part of what a closed page
// freed, more or less depending on how it was freed, and the page opened
// again takes that part back without a new commit.
void MeasurePageMemory(const PageFolder& folder, const char* engine, EngineFigures* figures) {
  ChooseEngine(engine);
  const size_t before = CommittedNow();
  // A first opening warms what every page shares (fonts, the engine's code).
  HWND window = OpenLargeAndPaint(folder.Url("big.htm"));
  ASSERT_TRUE(window);
  ClosePage(window);
  window = OpenLargeAndPaint(folder.Url("big.htm"));
  ASSERT_TRUE(window);
  const size_t loaded = CommittedNow();
  // Down the tree by first child and next sibling (a live collection's
  // index would list the tree again at every question).
  const LONG touched = EvaluateNumber(window,
                                      "var n = 0; function walk(node) { for (var c = node.firstChild; c; "
                                      "c = c.nextSibling) { if (c.nodeType == 1) { n += c.tagName.length; walk(c); } } } "
                                      "walk(document.body); return n");
  const size_t after = CommittedNow();
  // The engine that ran the page's script (JScript has no Symbol).
  const std::wstring ran = EvaluateText(window, "return typeof Symbol == 'undefined' ? 'JScript' : 'QuickJS'");
  figures->loadedMb = Megabytes(loaded > before ? loaded - before : 0);
  figures->touchedMb = Megabytes(after > before ? after - before : 0);
  printf("script-engines: %s: 1 MB page: %.1f MB held when loaded, %.1f MB after its script touched every element "
         "(%ld letters read, on %ls)\n",
         engine, figures->loadedMb, figures->touchedMb, static_cast<long>(touched), ran.c_str());
  ClosePage(window);
}

// The engine whose memory the program measures when it is started for one engine alone.
constexpr char kMemoryEngineVariable[] = "VYNCC_BENCHMARK_MEMORY_ENGINE";
constexpr char kMemoryFigures[] = "page-memory-figures:";

// The memory half: started by the side-by-side benchmark, one process for each engine, so that what one
// engine left in the process (its heap, the libraries it loaded) is not counted to the other. Prints the
// figures on a line of their own for the benchmark to read.
TEST(PageEngineBenchmark, DISABLED_PageMemoryOfOneEngine) {
  const char* variable = getenv(kMemoryEngineVariable);
  if (!variable || !*variable) GTEST_SKIP() << "run by PageEngineBenchmark.DISABLED_ScriptEnginesSideBySide";
  const std::string engine = variable;  // the environment changes as the engine is chosen
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("big.htm", BigPage());
  EngineFigures figures;
  MeasurePageMemory(folder, engine.c_str(), &figures);
  printf("%s %.3f %.3f\n", kMemoryFigures, figures.loadedMb, figures.touchedMb);
  OleUninitialize();
}

// Measures the engine's memory in a process of its own: the test program started again for the memory
// half, its figures read from what it prints (its lines about the page shown here too). False when it
// did not run to its end.
bool MeasurePageMemoryApart(const char* engine, EngineFigures* figures) {
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string command = std::string("\"") + exe +
                        "\" --gtest_also_run_disabled_tests --gtest_filter=PageEngineBenchmark.DISABLED_PageMemoryOfOneEngine";
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  ScopedHandle readEnd, writeEnd;
  if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inherit, 0)) return false;
  HANDLE read = readEnd.get(), write = writeEnd.get();
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = write;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  SetEnvironmentVariableA(kMemoryEngineVariable, engine);
  const BOOL started =
      CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableA(kMemoryEngineVariable, nullptr);
  writeEnd.reset();
  std::string output;
  if (started) {
    // Read as it comes until the program ends (a bound for a hang: it is ended then).
    const ULONGLONG bound = GetTickCount64() + 300000;
    for (bool ended = false; !ended;) {
      ended = WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
      DWORD waiting = 0;
      while (PeekNamedPipe(read, nullptr, 0, nullptr, &waiting, nullptr) && waiting) {
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(read, buffer, sizeof(buffer), &got, nullptr) || !got) break;
        output.append(buffer, got);
      }
      if (!ended && GetTickCount64() > bound) {
        TerminateProcess(process.hProcess, 1);
        ended = true;
      }
    }
    CloseOwnedHandle(process.hThread);
    CloseOwnedHandle(process.hProcess);
  }
  bool measured = false;
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(at, end - at);
    at = end + 1;
    if (line.compare(0, sizeof(kMemoryFigures) - 1, kMemoryFigures) == 0) {
      measured = sscanf(line.c_str() + sizeof(kMemoryFigures) - 1, "%lf %lf", &figures->loadedMb, &figures->touchedMb) == 2;
    } else if (line.find("1 MB page") != std::string::npos) {
      printf("%s\n", line.c_str());
    }
  }
  if (!measured) printf("script-engines: %s: the memory half did not run to its end:\n%s\n", engine, output.c_str());
  return measured;
}

TEST(PageEngineBenchmark, DISABLED_ScriptEnginesSideBySide) {
  PageHostTestSetUp();
  PageFolder folder;
  ASSERT_TRUE(folder.CopySourceFile("knockout.js", kKnockoutSource));
  folder.Write("bench.htm", ScriptHeavyPage());
  WriteSampleDialer(folder);

  const char* const engines[2] = {"jscript", "quickjs"};
  EngineFigures figures[2];
  const CpuClock clock = MeasureCpuClock();
  printf("script-engines: this thread's processor time moves by %.3f ms steps and counted %.0f%% of a 100 ms spin: "
         "%s\n",
         clock.stepMs, 100 * clock.share, clock.Usable() ? "printed beside the wall time" : "too coarse, not printed");
  MeasureScriptWork(folder, engines, figures);
  // The dialer's first paint, the engines taking turns (as many rounds as the work: a round swings by
  // half its time on a busy machine, so the median is printed beside the best).
  for (int round = 0; round < kScriptRounds; ++round) {
    for (int e = 0; e < 2; ++e) {
      ChooseEngine(engines[e]);
      const PaintFigures one = SampleDialerRounds(folder, (std::string("script-engines: ") + engines[e]).c_str(), 1);
      figures[e].paints.push_back(one.best);
      figures[e].readies.push_back(one.bestReady);
    }
  }
  // Each engine's memory in a process of its own.
  for (int e = 0; e < 2; ++e) EXPECT_TRUE(MeasurePageMemoryApart(engines[e], &figures[e])) << engines[e];
  ChooseEngine("quickjs");

  // The table: for each engine the best and the median of the rounds (and the
  // best processor time where the clock is fine enough), then best to best.
  const bool cpu = clock.Usable();
  printf("script-engines: %d rounds a piece, the engines taking turns; ms, best / median%s\n", kScriptRounds,
         cpu ? " / best processor time" : "");
  auto cell = [&](const WorkRounds& rounds) {
    char text[64];
    if (rounds.failed || rounds.wall.empty()) return std::string("fails");
    if (cpu) {
      snprintf(text, sizeof(text), "%.1f / %.1f / %.1f", Best(rounds.wall), Median(rounds.wall), Best(rounds.cpu));
    } else {
      snprintf(text, sizeof(text), "%.1f / %.1f", Best(rounds.wall), Median(rounds.wall));
    }
    return std::string(text);
  };
  printf("script-engines: %-46s %24s %24s %8s %8s\n", "work", "JScript", "QuickJS", "best", "median");
  for (size_t i = 0; i < kScriptWorkCount; ++i) {
    const WorkRounds& old = figures[0].work[i];
    const WorkRounds& now = figures[1].work[i];
    const bool both = !old.failed && !now.failed && !old.wall.empty() && !now.wall.empty();
    char best[16] = "-", median[16] = "-";
    if (both) {
      figures[0].total += Best(old.wall);
      figures[1].total += Best(now.wall);
      figures[0].totalMedian += Median(old.wall);
      figures[1].totalMedian += Median(now.wall);
      figures[0].totalCpu += Best(old.cpu);
      figures[1].totalCpu += Best(now.cpu);
      snprintf(best, sizeof(best), "%.1fx", Best(old.wall) / Best(now.wall));
      snprintf(median, sizeof(median), "%.1fx", Median(old.wall) / Median(now.wall));
    }
    printf("script-engines: %-46s %24s %24s %8s %8s\n", kScriptWork[i].what, cell(old).c_str(), cell(now).c_str(),
           best, median);
  }
  {
    char old[64], now[64];
    if (cpu) {
      snprintf(old, sizeof(old), "%.1f / %.1f / %.1f", figures[0].total, figures[0].totalMedian, figures[0].totalCpu);
      snprintf(now, sizeof(now), "%.1f / %.1f / %.1f", figures[1].total, figures[1].totalMedian, figures[1].totalCpu);
    } else {
      snprintf(old, sizeof(old), "%.1f / %.1f", figures[0].total, figures[0].totalMedian);
      snprintf(now, sizeof(now), "%.1f / %.1f", figures[1].total, figures[1].totalMedian);
    }
    printf("script-engines: %-46s %24s %24s %7.1fx %7.1fx (goal >= 3)\n", "the work both engines run, together", old,
           now, figures[1].total > 0 ? figures[0].total / figures[1].total : 0.0,
           figures[1].totalMedian > 0 ? figures[0].totalMedian / figures[1].totalMedian : 0.0);
  }
  // The dialer's rounds: best / median for each engine, then best to best and median to median.
  auto timesRow = [&](const char* what, const std::vector<double>& old, const std::vector<double>& now,
                      const char* goal) {
    char oldText[64], nowText[64];
    snprintf(oldText, sizeof(oldText), "%.1f / %.1f", Best(old), Median(old));
    snprintf(nowText, sizeof(nowText), "%.1f / %.1f", Best(now), Median(now));
    printf("script-engines: %-46s %24s %24s %7.2fx %7.2fx%s\n", what, oldText, nowText,
           Best(now) > 0 ? Best(old) / Best(now) : 0.0, Median(now) > 0 ? Median(old) / Median(now) : 0.0, goal);
  };
  timesRow("sample dialer, first paint", figures[0].paints, figures[1].paints, " (goal >= 1)");
  timesRow("sample dialer, to DocumentComplete", figures[0].readies, figures[1].readies, "");
  printf("script-engines: %-46s %21.1f MB %21.1f MB (goal: QuickJS no larger)\n", "1 MB page held, loaded",
         figures[0].loadedMb, figures[1].loadedMb);
  printf("script-engines: %-46s %21.1f MB %21.1f MB\n", "1 MB page held, every element touched",
         figures[0].touchedMb, figures[1].touchedMb);
  OleUninitialize();
}

// The memory a page holds as it builds and drops rows round after round (150 rounds of 2,000, each
// round's rows put in a list whose content the next replaces), each row given its click handler in one
// of the forms pages use (host/handler_cycles_test_page.h): a handler closing over its row, one reaching
// it by `this`, a listener of addEventListener or of attachEvent closing over it. A page of its own for
// each form, on the standard engine; the page sweeps as its calls from outside return. Printed every 30
// rounds: the page's elements and the process's committed private memory.
TEST(PageEngineBenchmark, DISABLED_MemoryAfterRoundsOfEachHandlerForm) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("forms.htm", std::string("<!DOCTYPE html><html><head><title>Forms</title></head><body>\r\n"
                                        "<div id=\"list\"></div><script>\r\n"
                                        "var list = document.getElementById('list');\r\n") +
                                kHandlerFormsScript + "</script></body></html>\r\n");
  for (const char* form : {"closure", "this", "listener", "attach"}) {
    _putenv_s("VYNCC_PAGE_SCRIPT", "quickjs");
    HWND window = OpenPage(folder.Url("forms.htm"));
    _putenv_s("VYNCC_PAGE_SCRIPT", "");
    ASSERT_TRUE(window && WaitPageReady(window)) << form;
    const size_t start = CommittedNow();
    const std::string rebuild = std::string("return rebuild('") + form + "', 2000)";
    LARGE_INTEGER began, ended;
    QueryPerformanceCounter(&began);
    for (int round = 1; round <= 150; ++round) {
      ASSERT_EQ(EvaluateText(window, rebuild), L"2000") << form << " round " << round;
      if (round % 30 == 0) {
        printf("handler forms: %-8s round %3d: %6ld elements, committed %+7.1f MB (private %.1f MB)\n", form, round,
               StandInPageElementCount(window), Megabytes(CommittedNow()) - Megabytes(start),
               Megabytes(PrivateBytes()));
      }
    }
    QueryPerformanceCounter(&ended);
    EvaluateText(window, "list.innerHTML = ''; return 0");
    StandInSweepPage(window);
    printf("handler forms: %-8s dropped:   %6ld elements, committed %+7.1f MB; %.0f ms for the rounds\n", form,
           StandInPageElementCount(window), Megabytes(CommittedNow()) - Megabytes(start), Milliseconds(began, ended));
    ClosePage(window);
  }
  OleUninitialize();
}

}  // namespace
