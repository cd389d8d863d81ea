// Element behaviours and skins in the started program, driven from the
// display as a user drives them (xdotool): a click on a button's skin layer
// tells the page the layer's name, a label the page then gives the button is
// drawn, and the pointer over a skin layer with a tip shows the tip. The
// settings a page writes on its elements are read as the element readers
// read them, and a scrollable container's window follows its element.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/program_run_test_util.h"
#include "runtime/scoped_handle.h"
#include "ui/skin_draw.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;
using program_run::Xdo;

// Bounds a hang only.
constexpr DWORD kEventTimeoutMs = 30000;

// The window's place and size; the button's place in the page's view.
constexpr int kLeft = 100, kTop = 80, kWidth = 400, kHeight = 300;
constexpr int kButtonLeft = 20, kButtonTop = 30, kButtonWidth = 120, kButtonHeight = 40;

// The main window's skin: a frame whose client area leaves a title strip,
// and in it a 20 x 20 help layer (x 10 to 30, y 6 to 26) with a tip.
const char kWindowClass[] =
    "@define #vyncc.loader as public\r\n"
    "\tlayer1\r\n"
    "\t\tname: frame\r\n"
    "\t\ttype: vector\r\n"
    "\t\tstate\r\n"
    "\t\t\tdefault\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tback: 204060\r\n"
    "\t\tclient\r\n"
    "\t\t\tarea: 6,30,6,6\r\n"
    "\tlayer2\r\n"
    "\t\tname: help\r\n"
    "\t\ttype: vector\r\n"
    "\t\tstate\r\n"
    "\t\t\tdefault\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tback: 00C000\r\n"
    "\t\thit\r\n"
    "\t\t\ttip: Ajuda da janela\r\n"
    "\tstateset\r\n"
    "\t\tdefault\r\n"
    "\t\t\tlayer1\r\n"
    "\t\t\t\tproperty: nomouseclick\r\n"
    "\t\t\tlayer2\r\n"
    "\t\t\t\tproperty: hit\r\n"
    "\t\t\t\tpadding: 10,6,370,274\r\n";

// The button's skin: blue with a dark label, and a named layer ("closer",
// 20 x 20 in the middle) that lights up green under the pointer.
const char kButtonClass[] =
    "@define #clickButton as public\r\n"
    "\tlayer1\r\n"
    "\t\ttype: vector\r\n"
    "\t\tstate\r\n"
    "\t\t\tdefault\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tback: 3366CC\r\n"
    "\t\t\t\t\tfore: FF202020\r\n"
    "\tlayer2\r\n"
    "\t\tname: closer\r\n"
    "\t\ttype: vector\r\n"
    "\t\tstate\r\n"
    "\t\t\tdefault\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tback: 3366CC\r\n"
    "\tlabel\r\n"
    "\t\tcolor: 202020\r\n"
    "\tstateset\r\n"
    "\t\tdefault\r\n"
    "\t\t\tlayer1\r\n"
    "\t\t\t\tproperty: nomouseclick\r\n"
    "\t\t\tlayer2\r\n"
    "\t\t\t\tproperty: hit\r\n"
    "\t\t\t\tpadding: 90,10,10,10\r\n";

struct Page {
  Page() : folder("behaviour-clicks") {
    program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Clicks\r\n\tid: 21\r\n");
    program_run::WriteBytes(folder / "main.hdc", kWindowClass);
    program_run::WriteBytes(folder / "button.hdc", kButtonClass);
    char place[200];
    snprintf(place, sizeof(place),
             "x.VYNSetWindowPos(me, %d, %d, %d, %d);\r\n", kLeft, kTop, kWidth, kHeight);
    char button[400];
    snprintf(button, sizeof(button),
             "<div id=\"b1\" style=\"behavior: url(#default#VYNButton); position: absolute; left: %dpx; top: %dpx; "
             "width: %dpx; height: %dpx; -vyn-class: ",
             kButtonLeft, kButtonTop, kButtonWidth, kButtonHeight);
    program_run::WriteBytes(
        folder / "main.htm",
        std::string("<html><head><title>Clicks</title></head><body style=\"margin: 0\">\r\n") + button +
            (folder / "button.hdc") +
            "#clickButton\" -vyn-label=\"i\"></div>\r\n"
            "<script type=\"text/javascript\">\r\n"
            "var x = window.external, b = document.getElementById('b1');\r\n"
            "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n" +
            place +
            "x.VYNShowWindow(true);\r\n"
            "b.onclick = function() {\r\n"
            "  x.VYNLog('[PAGE] click ' + window.event.getAttribute('VYNEventData'));\r\n"
            "  b.setAttribute('-vyn-label', 'WWWWWW');\r\n"
            "};\r\n"
            "function ready() {\r\n"
            "  if (b.VYNName != 'VYNButton') { setTimeout(ready, 25); return; }\r\n"
            "  x.VYNLog('[READY]');\r\n"
            "}\r\n"
            "window.onload = ready;\r\n"
            "</script></body></html>\r\n");
    log = folder / "run.log";
  }
  ScratchFolder folder;
  std::string log;
};

// The pixels of the rectangle (screen coordinates) that are not the
// button's blue: its label's; -1 when the screen could not be read.
int LabelPixels(const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  void* bits = nullptr;
  ScopedGdiObject bitmap(SKINCreateDIBSection32(nullptr, width, height, &bits));
  ScopedWindowDC screen(nullptr);
  ScopedBitmapDC copy(screen.get(), bitmap.get());
  if (!bits || !copy || !BitBlt(copy.get(), 0, 0, width, height, screen.get(), area.left, area.top, SRCCOPY)) return -1;
  GdiFlush();
  int drawn = 0;
  const auto* pixels = static_cast<const DWORD*>(bits);
  for (int i = 0; i < width * height; ++i) drawn += (pixels[i] & 0xFFFFFF) != 0x3366CC ? 1 : 0;
  return drawn;
}

COLORREF ColourAt(int x, int y) {
  ScopedWindowDC screen(nullptr);
  return GetPixel(screen.get(), x, y);
}

bool WaitFor(const std::function<bool()>& done) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < kEventTimeoutMs; Sleep(50)) {
    if (done()) return true;
  }
  return false;
}

std::string At(LONG x, LONG y) { return std::to_string(x) + " " + std::to_string(y); }

// Script lines that place the page's window (x is window.external) at
// (100, 80) with the size given and show it.
std::string PlaceAndShow(int width, int height) {
  return "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n"
         "x.VYNSetWindowPos(me, 100, 80, " +
         std::to_string(width) + ", " + std::to_string(height) +
         ");\r\n"
         "x.VYNShowWindow(true);\r\n";
}

// Closes the program's window as a user does; the program ends cleanly.
void CloseAndExpectCleanExit(Program* program, HWND window) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program->WaitForExit(kEventTimeoutMs, &code));
  EXPECT_EQ(code, 0u);
}

}  // namespace

TEST(BehaviorPageProcess, AClickTellsTheLayerAndTheNewLabelIsDrawnAndTheSkinsTipShows) {
  Page page;
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, page.folder.Path(), "[READY]", &window, &view));
  RECT placed = {};
  ASSERT_TRUE(WaitFor([&] {
    GetWindowRect(window, &placed);
    return placed.left == kLeft && placed.top == kTop && ColourAt(kLeft + 20, kTop + 16) == RGB(0, 0xC0, 0);
  })) << "the window is not in place with its skin";
  RECT viewRect = {};
  GetWindowRect(view, &viewRect);
  const RECT button = {viewRect.left + kButtonLeft, viewRect.top + kButtonTop,
                       viewRect.left + kButtonLeft + kButtonWidth, viewRect.top + kButtonTop + kButtonHeight};
  ASSERT_TRUE(WaitFor([&] { return ColourAt(button.left + 5, button.top + 5) == RGB(0x33, 0x66, 0xCC); }))
      << "the button is not drawn: " << std::hex << ColourAt(button.left + 5, button.top + 5) << " view at "
      << std::dec << viewRect.left << "," << viewRect.top << "\n"
      << program_run::ReadBytes(page.log);
  const int before = LabelPixels(button);
  EXPECT_GT(before, 0) << "the first label is drawn";

  // The click on the named layer, then the label it sets.
  ASSERT_TRUE(Xdo("mousemove " + At(button.left + 100, button.top + 20) + " sleep 0.2 click 1"));
  ASSERT_TRUE(program_run::WaitForText(page.log, "[PAGE] click closer", kEventTimeoutMs))
      << program_run::ReadBytes(page.log);
  EXPECT_TRUE(WaitFor([&] { return LabelPixels(button) > 4 * before; }))
      << "the new label is not drawn: " << before << " -> " << LabelPixels(button);

  // The pointer over the help layer shows its tip.
  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 15, kTop + 12) + " sleep 0.2 mousemove " + At(kLeft + 20, kTop + 16)));
  HWND tip = program.WaitForWindow("tooltips_class32", kEventTimeoutMs, true);
  ASSERT_NE(tip, nullptr) << "no tip is shown";
  RECT tipRect = {};
  GetWindowRect(tip, &tipRect);
  EXPECT_GT(tipRect.right - tipRect.left, 40) << "the tip holds its text";

  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(kEventTimeoutMs, &code));
  EXPECT_EQ(code, 0u);
}

// Settings a page writes on its behaviours' elements are read as the element
// readers read them: "DrawEnabled" set to "off" or "0" is true, so those
// background colours are drawn; set to "false" it is not.
TEST(BehaviorPageProcess, DrawEnabledOffOrZeroStillDrawsAndFalseDoesNot) {
  ScratchFolder folder("behaviour-settings");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Settings\r\n\tid: 22\r\n");
  const struct {
    const char* id;
    const char* value;
    int left;
    bool drawn;
  } kBoxes[] = {{"plain", nullptr, 20, true},
                {"off", "off", 100, true},
                {"zero", "0", 180, true},
                {"false", "false", 260, false}};
  std::string boxes;
  for (const auto& box : kBoxes) {
    boxes += std::string("<div id=\"") + box.id + "\"" +
             (box.value ? std::string(" DrawEnabled=\"") + box.value + "\"" : std::string()) +
             " -vyn-color=\"#3366CC\" style=\"behavior: url(#default#VYNBkColor); position: absolute; left: " +
             std::to_string(box.left) + "px; top: 30px; width: 60px; height: 40px\"></div>\r\n";
  }
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Settings</title></head><body style=\"margin: 0; background: #FFFFFF\">\r\n" + boxes +
          "<script type=\"text/javascript\">\r\n"
          "var x = window.external, b = document.getElementById('false');\r\n" +
          PlaceAndShow(400, 160) +
          "function ready() {\r\n"
          "  if (b.VYNName != 'VYNBkColor') { setTimeout(ready, 25); return; }\r\n"
          "  x.VYNLog('[READY]');\r\n"
          "}\r\n"
          "window.onload = ready;\r\n"
          "</script></body></html>\r\n");
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, folder.Path(), "[READY]", &window, &view));
  RECT viewRect = {};
  // The centre of each box on the screen once the page is drawn.
  auto centre = [&](const auto& box) {
    GetWindowRect(view, &viewRect);
    return ColourAt(viewRect.left + box.left + 30, viewRect.top + 50);
  };
  // The box without the setting is drawn over the white page.
  ASSERT_TRUE(WaitFor([&] {
    return centre(kBoxes[0]) != RGB(0xFF, 0xFF, 0xFF) &&
           ColourAt(viewRect.left + 5, viewRect.top + 5) == RGB(0xFF, 0xFF, 0xFF);
  })) << "the page is not drawn: " << std::hex << centre(kBoxes[0]) << "\n"
      << program_run::ReadBytes(folder / "run.log");
  for (const auto& box : kBoxes) {
    EXPECT_EQ(centre(box) != RGB(0xFF, 0xFF, 0xFF), box.drawn)
        << "DrawEnabled=\"" << (box.value ? box.value : "(none)") << "\": " << std::hex << centre(box);
  }
  CloseAndExpectCleanExit(&program, window);
}

namespace {

// The child containers' windows over the view (each holds a page of its
// own), by their top in the view.
std::vector<std::pair<LONG, HWND>> ContainerWindowsIn(HWND view) {
  std::vector<std::pair<LONG, HWND>> found;
  for (HWND child = GetWindow(view, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!FindDescendantWindowByClass(child, "Internet Explorer_Server")) continue;
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, view, reinterpret_cast<POINT*>(&rect), 2);
    found.emplace_back(rect.top, child);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The classes of the view's children (what the test found instead).
std::string ViewChildren(HWND view) {
  std::string names;
  for (HWND child = GetWindow(view, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof(name));
    names += std::string(name) + ";";
  }
  return names;
}

LONG TopInView(HWND window, HWND view) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  MapWindowPoints(HWND_DESKTOP, view, reinterpret_cast<POINT*>(&rect), 2);
  return rect.top;
}

}  // namespace

// A "Scrollable" container element keeps its window over its element when
// the page's layout moves the element; one without the mark stays where it
// was placed.
TEST(BehaviorPageProcess, AScrollableContainersWindowFollowsItsElement) {
  ScratchFolder folder("behaviour-scrollable");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Follow\r\n\tid: 23\r\n");
  program_run::WriteBytes(folder / "inner.htm", "<html><body style=\"background: #3366CC\"></body></html>\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Follow</title></head><body style=\"margin: 0\">\r\n"
      "<div id=\"spacer\" style=\"height: 10px\"></div>\r\n"
      "<div id=\"s\" Name=\"s\" Scrollable=\"true\" Loader=\"" + (folder / "inner.htm") +
          "\" style=\"behavior: url(#default#VYNContainer); width: 100px; height: 40px\"></div>\r\n"
          "<div id=\"f\" Name=\"f\" Loader=\"" + (folder / "inner.htm") +
          "\" style=\"behavior: url(#default#VYNContainer); width: 100px; height: 40px\"></div>\r\n"
          "<script type=\"text/javascript\">\r\n"
          "var x = window.external;\r\n" +
          PlaceAndShow(300, 240) +
          "document.onclick = function() {\r\n"
          "  document.getElementById('spacer').style.height = '70px';\r\n"
          "  x.VYNLog('[PAGE] grown');\r\n"
          "};\r\n"
          "window.onload = function() { x.VYNLog('[READY]'); };\r\n"
          "</script></body></html>\r\n");
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, folder.Path(), "[READY]", &window, &view));
  std::vector<std::pair<LONG, HWND>> placed;
  ASSERT_TRUE(WaitFor([&] {
    placed = ContainerWindowsIn(view);
    return placed.size() == 2 && placed[0].first == 10 && placed[1].first == 50;
  })) << "the two containers are not placed over their elements: " << placed.size() << " "
      << (placed.empty() ? 0 : placed[0].first) << " " << ViewChildren(view) << "\n"
      << program_run::ReadBytes(folder / "run.log");
  const HWND scrollable = placed[0].second, fixed = placed[1].second;

  // A click on the page below the containers grows the space above them.
  RECT viewRect = {};
  GetWindowRect(view, &viewRect);
  ASSERT_TRUE(Xdo("mousemove " + At(viewRect.left + 200, viewRect.top + 150) + " sleep 0.2 click 1"));
  ASSERT_TRUE(program_run::WaitForText(folder / "run.log", "[PAGE] grown", kEventTimeoutMs))
      << program_run::ReadBytes(folder / "run.log");
  EXPECT_TRUE(WaitFor([&] { return TopInView(scrollable, view) == 70; }))
      << "the scrollable container's window is at " << TopInView(scrollable, view);
  EXPECT_EQ(TopInView(fixed, view), 50) << "the other one is no overlay";

  CloseAndExpectCleanExit(&program, window);
}
