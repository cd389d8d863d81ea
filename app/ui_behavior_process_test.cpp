// Element behaviours and skins in the started program, driven from the
// display as a user drives them (xdotool): a click on a button's skin layer
// tells the page the layer's name, a label the page then gives the button is
// drawn, and the pointer over a skin layer with a tip shows the tip; a page's
// menu draws the markup of its labels. The settings a page writes on its
// elements are read as the element readers read them, and a scrollable
// container's window follows its element.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/program_run_test_util.h"
#include "media/sound_test_util.h"
#include "runtime/scoped_handle.h"
#include "testing/peer_skip.h"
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
            "b.onmousedown = function() { x.VYNLog('[PAGE] press'); };\r\n"
            "b.onmouseup = function() { x.VYNLog('[PAGE] release'); };\r\n"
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

// The screen's pixels in the rectangle (screen coordinates), row by row as
// 0xRRGGBB; empty when the screen could not be read.
std::vector<DWORD> ScreenPixels(const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  void* bits = nullptr;
  ScopedGdiObject bitmap(SKINCreateDIBSection32(nullptr, width, height, &bits));
  ScopedWindowDC screen(nullptr);
  ScopedBitmapDC copy(screen.get(), bitmap.get());
  if (!bits || !copy || !BitBlt(copy.get(), 0, 0, width, height, screen.get(), area.left, area.top, SRCCOPY)) return {};
  GdiFlush();
  const auto* pixels = static_cast<const DWORD*>(bits);
  std::vector<DWORD> rgb(pixels, pixels + width * height);
  for (DWORD& pixel : rgb) pixel &= 0xFFFFFF;
  return rgb;
}

// The pixels of the rectangle (screen coordinates) that are not the
// button's blue: its label's; -1 when the screen could not be read.
int LabelPixels(const RECT& area) {
  const std::vector<DWORD> pixels = ScreenPixels(area);
  if (pixels.empty()) return -1;
  return static_cast<int>(pixels.size()) - static_cast<int>(std::count(pixels.begin(), pixels.end(), 0x3366CCu));
}

// The pixels of the rectangle (screen coordinates) that the test counts;
// -1 when the screen could not be read.
int CountPixels(const RECT& area, bool (*counts)(DWORD rgb)) {
  const std::vector<DWORD> pixels = ScreenPixels(area);
  if (pixels.empty()) return -1;
  return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), counts));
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

// The button's place on the screen, from the page's view.
RECT ButtonOnScreen(HWND view) {
  RECT viewRect = {};
  GetWindowRect(view, &viewRect);
  return RECT{viewRect.left + kButtonLeft, viewRect.top + kButtonTop, viewRect.left + kButtonLeft + kButtonWidth,
              viewRect.top + kButtonTop + kButtonHeight};
}

// The button's rectangle on the screen once the window is in place and the
// button drawn; an empty rectangle (with the failure recorded) otherwise.
RECT ButtonOnScreen(HWND window, HWND view, const std::string& log) {
  RECT placed = {};
  if (!WaitFor([&] {
        GetWindowRect(window, &placed);
        return placed.left == kLeft && placed.top == kTop;
      })) {
    ADD_FAILURE() << "the window is not in place";
    return {};
  }
  const RECT button = ButtonOnScreen(view);
  if (!WaitFor([&] { return ColourAt(button.left + 5, button.top + 5) == RGB(0x33, 0x66, 0xCC); })) {
    ADD_FAILURE() << "the button is not drawn\n" << program_run::ReadBytes(log);
    return {};
  }
  return button;
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// The scope's place and size in the page's view.
constexpr int kScopeLeft = 20, kScopeTop = 30, kScopeWidth = 200, kScopeHeight = 100;

// A page whose audio scope traces (oscilloscope mode, a green line on
// black) the sound it plays over and over for a minute: the sound's player
// handle is the scope's source.
struct ScopePage {
  explicit ScopePage(const std::string& sound) : folder("behaviour-scope") {
    program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Scope\r\n\tid: 22\r\n");
    std::string path;
    for (char c : sound) path += c == '\\' ? std::string("\\\\") : std::string(1, c);
    char place[200];
    snprintf(place, sizeof(place), "x.VYNSetWindowPos(me, %d, %d, %d, %d);\r\n", kLeft, kTop, kWidth, kHeight);
    char scope[400];
    snprintf(scope, sizeof(scope),
             "<div id=\"s1\" style=\"behavior: url(#default#VYNAudioScope); position: absolute; left: %dpx; "
             "top: %dpx; width: %dpx; height: %dpx; background-color: #000000\" ASMode=\"1\" "
             "ASColor=\"#00FF00\" ASSourceType=\"OUTPUT\"></div>\r\n",
             kScopeLeft, kScopeTop, kScopeWidth, kScopeHeight);
    program_run::WriteBytes(
        folder / "main.htm",
        std::string("<html><head><title>Scope</title></head><body style=\"margin: 0; background-color: #000000\">\r\n") +
            scope +
            "<script type=\"text/javascript\">\r\n"
            "var x = window.external, s = document.getElementById('s1');\r\n"
            "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n" +
            place +
            "x.VYNShowWindow(true);\r\n"
            "function ready() {\r\n"
            "  if (s.VYNName != 'VYNAudioScope') { setTimeout(ready, 25); return; }\r\n"
            "  var played = new VBArray(x.VYNPlaySound(null, -1, '" + path + "', '', 60000, 0, 0, 1.0, 3)).toArray();\r\n"
            "  x.VYNLog('[PAGE] play ' + played[0]);\r\n"
            "  s.setAttribute('ASSourceData', played[1]);\r\n"
            "  x.VYNLog('[PAGE] scope ' + s.VYNPlay());\r\n"
            "  x.VYNLog('[READY]');\r\n"
            "}\r\n"
            "window.onload = ready;\r\n"
            "</script></body></html>\r\n");
    log = folder / "run.log";
  }
  ScratchFolder folder;
  std::string log;
};

// A page's menu with a label written as text-out markup (red words); the
// page tracks it once its window has settled and logs how the track ended
// (the items and what is logged of the track's end may be given instead).
struct MenuPage {
  MenuPage(const char* name = "menu-page",
           const std::string& items =
               "m.AppendString('Comum', 4);\r\n"
               "m.AppendString('[color=#FF0000]Vermelho vivo[/color]', 5);\r\n",
           const std::string& logged = "a[0] + ' ' + a[2]", const std::string& options = "visible takefocus")
      : folder(name) {
    program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Menus\r\n\tid: 22\r\n");
    program_run::WriteBytes(
        folder / "main.htm",
        "<html><head><title>Menus</title></head><body style=\"margin: 0\">\r\n"
        "<script type=\"text/javascript\">\r\n"
        "var x = window.external;\r\n"
        "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n"
        "x.VYNSetWindowPos(me, 60, 60, 300, 200);\r\n"
        "x.VYNShowWindow(true);\r\n"
        "var m = new VYNMenu('rich');\r\n" +
            items +
            "function VYNOnAfterTrackMenu(c, v) {\r\n"
            "  var a = new VBArray(v).toArray();\r\n"
            "  x.VYNLog('[PAGE] after ' + " +
            logged +
            ");\r\n"
            "}\r\n"
        "function go() { m.Track(120, 120, null, 0, '" + options + "'); }\r\n"
        "window.onload = function() { x.VYNLog('[READY]'); setTimeout(go, 1000); };\r\n"
        "</script></body></html>\r\n");
    log = folder / "run.log";
  }
  ScratchFolder folder;
  std::string log;
};

// The rows of the rectangle (screen coordinates) where the trace's green
// shows; -1 when the screen could not be read.
int TraceRows(const RECT& area) {
  const int width = area.right - area.left;
  const std::vector<DWORD> pixels = ScreenPixels(area);
  if (pixels.empty()) return -1;
  int rows = 0;
  for (size_t row = 0; row < pixels.size(); row += static_cast<size_t>(width)) {
    rows += std::find(pixels.begin() + static_cast<long>(row), pixels.begin() + static_cast<long>(row) + width,
                      0x00FF00u) != pixels.begin() + static_cast<long>(row) + width
                ? 1
                : 0;
  }
  return rows;
}

// Pixels of a screen rectangle that are plainly red.
int RedPixels(const RECT& area) {
  return CountPixels(area, [](DWORD rgb) {
    return ((rgb >> 16) & 0xFF) > 180 && ((rgb >> 8) & 0xFF) < 80 && (rgb & 0xFF) < 80;
  });
}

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

// A menu label is drawn as the markup its page wrote: its words are red,
// not its tags shown as text. A second opening bracket inside a tag
// restarts the tag: the text from the first one is drawn as it is written
// and the tag after it still colours.
TEST(BehaviorPageProcess, AMenuDrawsTheMarkupOfItsLabels) {
  struct Case {
    const char* name;
    const char* label;
  } const cases[] = {
      {"menu-page", "[color=#FF0000]Vermelho vivo[/color]"},
      {"menu-bracket", "Preco [EUR [color=#FF0000]Vermelho vivo[/color]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MenuPage page(c.name, std::string("m.AppendString('Comum', 4);\r\nm.AppendString('") + c.label + "', 5);\r\n");
    Program program;
    HWND window = nullptr, view = nullptr;
    ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, page.folder.Path(), "[READY]", &window, &view));
    HWND menu = program.WaitForWindow("VYNCC Menu Window", kEventTimeoutMs, true);
    ASSERT_NE(menu, nullptr) << program_run::ReadBytes(page.log);
    RECT shown = {};
    GetWindowRect(menu, &shown);
    EXPECT_TRUE(WaitFor([&] { return RedPixels(shown) > 20; })) << "the label's markup did not colour it";
    ASSERT_TRUE(Xdo("key Escape"));
    ASSERT_TRUE(program_run::WaitForText(page.log, "[PAGE] after -1 2", kEventTimeoutMs))
        << program_run::ReadBytes(page.log);

    CloseAndExpectCleanExit(&program, window);
  }
}

// A click in a menu's edit field gives it the keyboard: what the user types
// there comes back to the page with the item's command. The field's box is
// one of the container's own edits. So it is for a menu that takes the
// focus and for one that does not.
static void TypeIntoAMenusEditField(const std::string& options);
TEST(BehaviorPageProcess, TextTypedAfterAClickInAMenusEditFieldComesBackToThePage) {
  for (const char* options : {"visible takefocus", "visible"}) {
    SCOPED_TRACE(options);
    TypeIntoAMenusEditField(options);
  }
}

// The menu of the test above, tracked with the options given.
static void TypeIntoAMenusEditField(const std::string& options) {
  // The page logs the command and the text the track ended with.
  MenuPage page("menu-edit-field", "m.AppendString('Buscar', 7, 'busca', 'edit-field');\r\n",
                "a[0] + ' [' + a[1] + ']'", options);
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, page.folder.Path(), "[READY]", &window, &view));
  HWND menu = program.WaitForWindow("VYNCC Menu Window", kEventTimeoutMs, true);
  ASSERT_NE(menu, nullptr) << program_run::ReadBytes(page.log);
  HWND list = GetDlgItem(menu, 3001);
  HWND edit = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    edit = list ? FindWindowExA(list, nullptr, "EDIT", nullptr) : nullptr;
    RECT box = {};
    return edit && IsWindowVisible(edit) && GetWindowRect(edit, &box) && box.right - box.left > 8;
  })) << "the menu shows no edit box";
  RECT box = {}, listBox = {};
  GetWindowRect(edit, &box);
  GetWindowRect(list, &listBox);
  const LONG middle = (box.top + box.bottom) / 2;
  // The box is one of the container's subclassed edits: it keeps a pixel of
  // its item at its left and top edges.
  EXPECT_NE(nullptr, GetPropA(edit, "VYNWINDOWPARAM"));
  POINT origin = {};
  ClientToScreen(edit, &origin);
  EXPECT_EQ(box.left + 1, origin.x);
  EXPECT_EQ(box.top + 1, origin.y);
  // The pointer on the item's label makes it hot; the click goes into its box.
  ASSERT_TRUE(Xdo("mousemove " + At(listBox.left + 10, middle) + " sleep 0.3 mousemove " +
                  At((box.left + box.right) / 2, middle) + " sleep 0.2 click 1 sleep 0.3 type --delay 40 abc"));
  ASSERT_TRUE(Xdo("sleep 0.2 key Return"));
  ASSERT_TRUE(program_run::WaitForText(page.log, "[PAGE] after 7 [abc]", kEventTimeoutMs))
      << program_run::ReadBytes(page.log);
  CloseAndExpectCleanExit(&program, window);
}

// A menu that takes the focus and has more items than fit shows scroll
// buttons: a click on the down button scrolls the items and leaves the menu
// open.
TEST(BehaviorPageProcess, AClickOnAScrollButtonOfAMenuThatTakesTheFocusScrolls) {
  MenuPage page("menu-scroll",
                "for (var i = 0; i < 80; i++) m.AppendString('Linha ' + i, 100 + i);\r\n");
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, page.folder.Path(), "[READY]", &window, &view));
  HWND menu = program.WaitForWindow("VYNCC Menu Window", kEventTimeoutMs, true);
  ASSERT_NE(menu, nullptr) << program_run::ReadBytes(page.log);
  HWND down = GetDlgItem(menu, 4002), list = GetDlgItem(menu, 3001);
  ASSERT_TRUE(WaitFor([&] { return down && IsWindowVisible(down); })) << "the menu shows no scroll button";
  RECT button = {};
  GetWindowRect(down, &button);
  const LONG before = static_cast<LONG>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
  // Pressed and released at once: a pointer resting there would scroll too.
  ASSERT_TRUE(Xdo("mousemove " + At((button.left + button.right) / 2, (button.top + button.bottom) / 2) +
                  " click 1 mousemove " + At(5, 5)));
  EXPECT_TRUE(WaitFor([&] { return SendMessageA(list, LB_GETTOPINDEX, 0, 0) > before; }))
      << "the items did not scroll\n" << program_run::ReadBytes(page.log);
  EXPECT_TRUE(IsWindowVisible(menu)) << "the click closed the menu";
  EXPECT_EQ(std::string::npos, program_run::ReadBytes(page.log).find("[PAGE] after"));
  ASSERT_TRUE(Xdo("key Escape"));
  ASSERT_TRUE(program_run::WaitForText(page.log, "[PAGE] after -1", kEventTimeoutMs))
      << program_run::ReadBytes(page.log);

  CloseAndExpectCleanExit(&program, window);
}

// Tab pressed in a behaviour's list moves the page's focus on to the next
// element in tab order, and Shift+Tab from there comes back: the list is no
// keyboard trap.
TEST(BehaviorPageProcess, TabLeavesABehavioursListAndShiftTabComesBack) {
  ScratchFolder folder("behaviour-tab");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Tab\r\n\tid: 24\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Tab</title></head><body style=\"margin: 0\">\r\n"
      "<div id=\"l1\" tabindex=\"1\" style=\"behavior: url(#default#VYNListView); position: absolute; "
      "left: 20px; top: 30px; width: 200px; height: 100px\"></div>\r\n"
      "<div id=\"b1\" tabindex=\"2\" style=\"behavior: url(#default#VYNButton); position: absolute; "
      "left: 240px; top: 30px; width: 40px; height: 20px\"></div>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n" +
          PlaceAndShow(320, 200) +
          "var l = document.getElementById('l1'), b = document.getElementById('b1');\r\n"
          "l.onfocus = function() { x.VYNLog('[PAGE] focus list'); };\r\n"
          "b.onfocus = function() { x.VYNLog('[PAGE] focus button'); };\r\n"
          "function ready() {\r\n"
          "  if (l.VYNName != 'VYNListView') { setTimeout(ready, 25); return; }\r\n"
          "  x.VYNLog('[READY]');\r\n"
          "}\r\n"
          "window.onload = ready;\r\n"
          "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, folder.Path(), "[READY]", &window, &view));
  RECT viewRect = {};
  ASSERT_TRUE(WaitFor([&] {
    GetWindowRect(window, &viewRect);
    return viewRect.left == 100 && viewRect.top == 80;
  })) << "the window is not in place";
  GetWindowRect(view, &viewRect);
  ASSERT_TRUE(Xdo("mousemove " + At(viewRect.left + 100, viewRect.top + 80) + " sleep 0.2 click 1"));
  ASSERT_TRUE(program_run::WaitForText(log, "[PAGE] focus list", kEventTimeoutMs)) << program_run::ReadBytes(log);
  ASSERT_TRUE(Xdo("key Tab"));
  EXPECT_TRUE(program_run::WaitForText(log, "[PAGE] focus button", kEventTimeoutMs))
      << "Tab stayed in the list\n" << program_run::ReadBytes(log);
  ASSERT_TRUE(Xdo("key shift+Tab"));
  EXPECT_TRUE(WaitFor([&] {
    return CountOf(program_run::PageLines(program_run::ReadBytes(log)), "focus list") >= 2;
  })) << "Shift+Tab did not come back\n" << program_run::ReadBytes(log);

  CloseAndExpectCleanExit(&program, window);
}

// A page opens a box that hosts a page of its own as its input: the box's
// closing is asked of the opening page, which keeps it open once; the
// second click on OK closes it with OK.
TEST(BehaviorPageProcess, APageKeepsItsBoxWithAHostedPageOpen) {
  ScratchFolder folder("behaviour-box-veto");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Caixa\r\n\tid: 25\r\n");
  program_run::WriteBytes(folder / "inner.htm", "<html><body style=\"background: #3366CC\">dentro</body></html>\r\n");
  std::string inner;
  for (char c : folder / "inner.htm") inner += c == '\\' ? std::string("\\\\") : std::string(1, c);
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Caixa</title></head><body style=\"margin: 0\">\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external, asked = 0;\r\n" +
          PlaceAndShow(320, 200) +
          "function list(v) { return new VBArray(v).toArray(); }\r\n"
          "function VYNOnMessageBoxClosing() {\r\n"
          "  asked++;\r\n"
          "  x.VYNLog('[PAGE] closing ' + asked);\r\n"
          "  var n = asked; setTimeout(function() { x.VYNLog('[PAGE] answered ' + n); }, 0);\r\n"
          "  return asked == 1 ? 8194 : 8193;\r\n"
          "}\r\n"
          "function open() {\r\n"
          "  x.VYNLog('[READY]');\r\n"
          "  var r = list(x.VYNMessageBox(null, 'Cadastro', '', 'Seus dados', 1, "
          "'WEBBROWSER, 200, 80, 0, \"" + inner + "\"', '', '', '', '', '', '', '', ''));\r\n"
          "  x.VYNLog('[PAGE] box ' + r[1]);\r\n"
          "}\r\n"
          "window.onload = function() { setTimeout(open, 300); };\r\n"
          "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, folder.Path(), "[READY]", &window, &view));
  HWND box = program.WaitForWindow("VYNCC MessageBox Window", kEventTimeoutMs, true);
  ASSERT_NE(box, nullptr) << program_run::ReadBytes(log);
  HWND ok = GetDlgItem(box, 5014);
  ASSERT_TRUE(WaitFor([&] { return ok && IsWindowVisible(ok); })) << "the box shows no OK button";
  RECT button = {};
  GetWindowRect(ok, &button);
  const std::string onOk = At((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  ASSERT_TRUE(Xdo("mousemove " + onOk + " sleep 0.2 click 1"));
  ASSERT_TRUE(program_run::WaitForText(log, "[PAGE] closing 1", kEventTimeoutMs))
      << "the opening page was not asked\n" << program_run::ReadBytes(log);
  // The page's thread runs its timer once the answer went back to the box.
  ASSERT_TRUE(program_run::WaitForText(log, "[PAGE] answered 1", kEventTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_TRUE(IsWindow(box) && IsWindowVisible(box)) << "the page's answer did not keep the box";
  ASSERT_TRUE(Xdo("mousemove " + onOk + " sleep 0.2 click 1"));
  ASSERT_TRUE(program_run::WaitForText(log, "[PAGE] box 1", kEventTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_NE(std::string::npos, program_run::ReadBytes(log).find("[PAGE] closing 2"));

  CloseAndExpectCleanExit(&program, window);
}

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
  const RECT button = ButtonOnScreen(view);
  ASSERT_TRUE(WaitFor([&] { return ColourAt(button.left + 5, button.top + 5) == RGB(0x33, 0x66, 0xCC); }))
      << "the button is not drawn: " << std::hex << ColourAt(button.left + 5, button.top + 5) << " view at "
      << std::dec << button.left - kButtonLeft << "," << button.top - kButtonTop << "\n"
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

  CloseAndExpectCleanExit(&program, window);
}

namespace {

// A second page: a button of the class above whose label the page takes
// away, and a rounded rectangle whose label is markup.
constexpr int kFrameLeft = 20, kFrameTop = 110, kFrameWidth = 240, kFrameHeight = 80;

struct LabelPage {
  LabelPage() : folder("behaviour-labels") {
    program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Labels\r\n\tid: 22\r\n");
    program_run::WriteBytes(folder / "main.hdc", kWindowClass);
    program_run::WriteBytes(folder / "button.hdc", kButtonClass);
    char place[200];
    snprintf(place, sizeof(place), "x.VYNSetWindowPos(me, %d, %d, %d, %d);\r\n", kLeft, kTop, kWidth, kHeight);
    char button[400];
    snprintf(button, sizeof(button),
             "<div id=\"b1\" style=\"behavior: url(#default#VYNButton); position: absolute; left: %dpx; top: %dpx; "
             "width: %dpx; height: %dpx; -vyn-tip: Dica do botao; -vyn-class: ",
             kButtonLeft, kButtonTop, kButtonWidth, kButtonHeight);
    char frame[400];
    snprintf(frame, sizeof(frame),
             "<div id=\"r1\" style=\"behavior: url(#default#VYNRoundRect); position: absolute; left: %dpx; "
             "top: %dpx; width: %dpx; height: %dpx\" RoundRectLineColor=\"#0000FF\" RoundRectBkColor=\"#FFFFFF\" "
             "RoundRectLabelFontSize=\"16\" RoundRectLabel=\"[color=#FF0000]WWWWWW\"></div>\r\n",
             kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
    program_run::WriteBytes(
        folder / "main.htm",
        std::string("<html><head><title>Labels</title></head><body style=\"margin: 0; background: #FFFFFF\">\r\n") +
            button + (folder / "button.hdc") + "#clickButton\" vynLabel=\"WWWWWW\"></div>\r\n" + frame +
            "<script type=\"text/javascript\">\r\n"
            "var x = window.external, b = document.getElementById('b1');\r\n"
            "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n" +
            place +
            "x.VYNShowWindow(true);\r\n"
            "b.onclick = function empty() {\r\n"
            "  b.setAttribute('vynLabel', '');\r\n"
            "  b.VYNResetCache();\r\n"
            "  x.VYNLog('[PAGE] emptied');\r\n"
            "};\r\n"
            "function ready() {\r\n"
            "  if (b.VYNName != 'VYNButton' || !b.title) { setTimeout(ready, 25); return; }\r\n"
            "  x.VYNLog('[PAGE] title ' + b.title);\r\n"
            "  x.VYNLog('[READY]');\r\n"
            "}\r\n"
            "window.onload = ready;\r\n"
            "</script></body></html>\r\n");
    log = folder / "run.log";
  }
  ScratchFolder folder;
  std::string log;
};

// The red and the dark pixels of a screen rectangle.
void CountLabelColours(const RECT& area, int* red, int* dark) {
  *red = *dark = 0;
  ScopedWindowDC screen(nullptr);
  for (LONG y = area.top; y < area.bottom; ++y) {
    for (LONG x = area.left; x < area.right; ++x) {
      const COLORREF c = GetPixel(screen.get(), x, y);
      const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      if (r > 0xC0 && g < 0x60 && b < 0x60) ++*red;
      if (r < 0x60 && g < 0x60 && b < 0x60) ++*dark;
    }
  }
}

}  // namespace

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

// A button's tip becomes its element's title and a label the page takes
// away is no longer drawn; a rounded rectangle draws its markup label in
// the colour the markup names, without the tag.
TEST(BehaviorPageProcess, TheTipIsTheTitleAnEmptiedLabelGoesAndAFrameLabelIsMarkup) {
  LabelPage page;
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, page.folder.Path(), "[READY]", &window, &view));
  const std::vector<std::string> lines = program_run::PageLines(program_run::ReadBytes(page.log));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "title Dica do botao");
  const RECT button = ButtonOnScreen(view);
  ASSERT_TRUE(WaitFor([&] { return ColourAt(button.left + 5, button.top + 5) == RGB(0x33, 0x66, 0xCC); }))
      << "the button is not drawn\n" << program_run::ReadBytes(page.log);
  EXPECT_TRUE(WaitFor([&] { return LabelPixels(button) > 40; })) << "the label is drawn: " << LabelPixels(button);
  const int before = LabelPixels(button);

  // The frame's label: red words over the top line, no dark tag text.
  const LONG viewLeft = button.left - kButtonLeft, viewTop = button.top - kButtonTop;
  const RECT label = {viewLeft + kFrameLeft, viewTop + kFrameTop, viewLeft + kFrameLeft + kFrameWidth,
                      viewTop + kFrameTop + 24};
  int red = 0, dark = 0;
  EXPECT_TRUE(WaitFor([&] {
    CountLabelColours(label, &red, &dark);
    return red > 40;
  })) << "no red label: " << red;
  EXPECT_EQ(dark, 0) << "the tag is drawn as text";

  // The label taken away (by the page, on a click).
  ASSERT_TRUE(Xdo("mousemove " + At(button.left + 100, button.top + 20) + " sleep 0.2 click 1"));
  ASSERT_TRUE(program_run::WaitForText(page.log, "[PAGE] emptied", kEventTimeoutMs));
  EXPECT_TRUE(WaitFor([&] { return LabelPixels(button) < before / 10; }))
      << "the old label stays: " << before << " -> " << LabelPixels(button);
  program_run::CloseAndExpectZero(&program);
}

// A double click on the button: the page hears the press and release of
// the first click; the second click's press is the double click, on which
// the button presses itself and releases itself shortly after, as events
// fired on its element, so the page hears two presses and releases.
TEST(BehaviorPageProcess, ADoubleClickPressesTheButtonAgainAndReleasesItAfterwards) {
  Page page;
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, page.folder.Path(), "[READY]", &window, &view));
  const RECT button = ButtonOnScreen(window, view, page.log);
  ASSERT_GT(button.right, button.left);
  ASSERT_TRUE(Xdo("mousemove " + At(button.left + 30, button.top + 20) + " sleep 0.2 click --repeat 2 --delay 80 1"));
  std::vector<std::string> lines;
  ASSERT_TRUE(WaitFor([&] {
    lines = program_run::PageLines(program_run::ReadBytes(page.log));
    return CountOf(lines, "release") >= 3;
  })) << program_run::ReadBytes(page.log);
  std::vector<std::string> presses;
  for (const std::string& line : lines) {
    if (line == "press" || line == "release") presses.push_back(line);
  }
  // The second click's press comes as the double click (no press of its
  // own): the button's own press stands in for it; its release comes with
  // the second click's.
  EXPECT_EQ((std::vector<std::string>{"press", "release", "press", "release", "release"}), presses)
      << program_run::ReadBytes(page.log);

  CloseAndExpectCleanExit(&program, window);
}

// An audio scope on a sound the page plays: what plays reaches the scope's
// window and the trace it draws on the screen is a wave, not a flat line.
TEST(BehaviorPageProcess, AnAudioScopeTracesTheSoundThePagePlays) {
  ScratchFolder sounds("behaviour-scope-sound");
  const std::string sound = sounds / "tone.wav";
  if (!sound_test::SoxSine(sound, 8000, 16, 1, 1.0, 300)) VYNCC_PEER_MISSING() << "no host sox";
  ScopePage page(sound);
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, page.folder.Path(), "[READY]", &window, &view));
  const std::string log = program_run::ReadBytes(page.log);
  EXPECT_NE(std::string::npos, log.find("[PAGE] play 0")) << log;
  EXPECT_NE(std::string::npos, log.find("[PAGE] scope 0")) << log;
  RECT viewRect = {};
  GetWindowRect(view, &viewRect);
  const RECT scope = {viewRect.left + kScopeLeft, viewRect.top + kScopeTop, viewRect.left + kScopeLeft + kScopeWidth,
                      viewRect.top + kScopeTop + kScopeHeight};
  int rows = 0;
  EXPECT_TRUE(WaitFor([&] {
    rows = TraceRows(scope);
    return rows >= 20;
  })) << "the trace spans " << rows << " rows\n"
      << program_run::ReadBytes(page.log);

  CloseAndExpectCleanExit(&program, window);
}

// A "Scrollable" container element keeps its window over its element when
// the page's layout moves the element; one without the mark (no overlay)
// follows its element through the element's move event. A window covers
// its element's client box: inside a border, not over it.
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
          "\" style=\"behavior: url(#default#VYNContainer); width: 100px; height: 40px; "
          "border: 5px solid #000000\"></div>\r\n"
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
    return placed.size() == 2 && placed[0].first == 10 && placed[1].first == 55;
  })) << "the two containers are not placed over their elements: " << placed.size() << " "
      << (placed.empty() ? 0 : placed[0].first) << " " << (placed.size() < 2 ? 0 : placed[1].first) << " "
      << ViewChildren(view) << "\n"
      << program_run::ReadBytes(folder / "run.log");
  const HWND scrollable = placed[0].second, fixed = placed[1].second;
  RECT box = {};
  GetWindowRect(fixed, &box);
  MapWindowPoints(HWND_DESKTOP, view, reinterpret_cast<POINT*>(&box), 2);
  EXPECT_EQ(box.left, 5) << "the bordered container's window covers its border";
  EXPECT_EQ(box.right - box.left, 100);
  EXPECT_EQ(box.bottom - box.top, 40);

  // A click on the page below the containers grows the space above them.
  RECT viewRect = {};
  GetWindowRect(view, &viewRect);
  ASSERT_TRUE(Xdo("mousemove " + At(viewRect.left + 200, viewRect.top + 150) + " sleep 0.2 click 1"));
  ASSERT_TRUE(program_run::WaitForText(folder / "run.log", "[PAGE] grown", kEventTimeoutMs))
      << program_run::ReadBytes(folder / "run.log");
  EXPECT_TRUE(WaitFor([&] { return TopInView(scrollable, view) == 70; }))
      << "the scrollable container's window is at " << TopInView(scrollable, view);
  EXPECT_TRUE(WaitFor([&] { return TopInView(fixed, view) == 115; }))
      << "the other container's window is at " << TopInView(fixed, view);

  CloseAndExpectCleanExit(&program, window);
}

namespace {

// A container element's loader given as page text is shown as a page; a
// new "Loader" or "LoaderAsCode" sends the container to that page, and
// "Quit" of a container that script did not open answers nothing.
TEST(BehaviorPageProcess, AContainersLoaderAsCodeIsShownAsItsPage) {
  ScratchFolder folder("behaviour-loader");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Loader\r\n\tid: 24\r\n");
  program_run::WriteBytes(folder / "second.htm",
                          "<html><body><script type=\"text/javascript\">window.external.VYNLog('[INNER] second');"
                          "</script></body></html>\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Loader</title></head><body style=\"margin: 0\">\r\n"
      "<div id=\"c\" Name=\"c\" Method=\"vyn allowsrenavigation\" LoaderAsCode=\"Inner page made from code\" style=\"behavior: url(#default#VYNContainer); width: 100px; height: 40px\">"
      "</div>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external, c = document.getElementById('c'), clicks = 0;\r\n" +
          PlaceAndShow(300, 240) +
          "document.onclick = function() {\r\n"
          "  ++clicks;\r\n"
          "  if (clicks == 1) {\r\n"
          "    c.Loader = " + program_run::Literal(folder / "second.htm") + ";\r\n"
          "    x.VYNLog('[PAGE] quit ' + typeof c.Quit());\r\n"
          "  } else {\r\n"
          "    c.LoaderAsCode = '<html><body><script type=\"text/javascript\">"
          "window.external.VYNLog(\"[INNER] third\");</' + 'script></body></html>';\r\n"
          "    x.VYNLog('[PAGE] loader ' + (c.LoaderAsCode.indexOf('[INNER]') < 0));\r\n"
          "  }\r\n"
          "};\r\n"
          "function ready() {\r\n"
          "  if (c.VYNName != 'VYNContainer') { setTimeout(ready, 25); return; }\r\n"
          "  x.VYNLog('[READY]');\r\n"
          "  built(0);\r\n"
          "}\r\n"
          "// Once the container holds its page, its loader is the page built from the code.\r\n"
          "function built(tries) {\r\n"
          "  var page = c.LoaderAsCode.indexOf('vyn:') == 0;\r\n"
          "  if (!page && tries < 200) { setTimeout(function() { built(tries + 1); }, 25); return; }\r\n"
          "  x.VYNLog('[PAGE] first ' + page);\r\n"
          "}\r\n"
          "window.onload = ready;\r\n"
          "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, folder.Path(), "[READY]", &window, &view));
  // The element's page text became a page of its own that the container
  // shows (it does not try the text as an address).
  ASSERT_TRUE(program_run::WaitForText(log, "[PAGE] first", kEventTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_NE(program_run::ReadBytes(log).find("[PAGE] first true"), std::string::npos) << program_run::ReadBytes(log);

  RECT viewRect = {};
  GetWindowRect(view, &viewRect);
  // Two clicks apart, not one double click.
  ASSERT_TRUE(Xdo("mousemove " + At(viewRect.left + 200, viewRect.top + 150) + " sleep 0.2 click 1"));
  EXPECT_TRUE(program_run::WaitForText(log, "[INNER] second", kEventTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_NE(program_run::ReadBytes(log).find("[PAGE] quit undefined"), std::string::npos)
      << program_run::ReadBytes(log);
  ASSERT_TRUE(Xdo("mousemove " + At(viewRect.left + 250, viewRect.top + 200) + " sleep 0.2 click 1"));
  EXPECT_TRUE(program_run::WaitForText(log, "[INNER] third", kEventTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_NE(program_run::ReadBytes(log).find("[PAGE] loader true"), std::string::npos)
      << "the loader text is the page built from the code: " << program_run::ReadBytes(log);
  EXPECT_EQ(program_run::ReadBytes(log).find("NAVIGATEERROR"), std::string::npos) << program_run::ReadBytes(log);

  CloseAndExpectCleanExit(&program, window);
}

}  // namespace
