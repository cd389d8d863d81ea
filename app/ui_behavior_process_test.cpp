// Element behaviours and skins in the started program, driven from the
// display as a user drives them (xdotool): a click on a button's skin layer
// tells the page the layer's name, a label the page then gives the button is
// drawn, and the pointer over a skin layer with a tip shows the tip; a page's
// menu draws the markup of its labels.
#include <gtest/gtest.h>

#include <functional>
#include <string>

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

// The pixels of the rectangle (screen coordinates) that the test counts
// (0xRRGGBB); -1 when the screen could not be read.
int ScreenPixels(const RECT& area, bool (*counts)(DWORD rgb)) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  void* bits = nullptr;
  ScopedGdiObject bitmap(SKINCreateDIBSection32(nullptr, width, height, &bits));
  ScopedWindowDC screen(nullptr);
  ScopedBitmapDC copy(screen.get(), bitmap.get());
  if (!bits || !copy || !BitBlt(copy.get(), 0, 0, width, height, screen.get(), area.left, area.top, SRCCOPY)) return -1;
  GdiFlush();
  int drawn = 0;
  const auto* pixels = static_cast<const DWORD*>(bits);
  for (int i = 0; i < width * height; ++i) drawn += counts(pixels[i] & 0xFFFFFF) ? 1 : 0;
  return drawn;
}

// The pixels that are not the button's blue: its label's.
int LabelPixels(const RECT& area) {
  return ScreenPixels(area, [](DWORD rgb) { return rgb != 0x3366CC; });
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

// A page's menu with a label written as text-out markup (red words); the
// page tracks it once its window has settled and logs how the track ended.
struct MenuPage {
  MenuPage() : folder("menu-page") {
    program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Menus\r\n\tid: 22\r\n");
    program_run::WriteBytes(
        folder / "main.htm",
        "<html><head><title>Menus</title></head><body style=\"margin: 0\">\r\n"
        "<script type=\"text/javascript\">\r\n"
        "var x = window.external;\r\n"
        "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n"
        "x.VYNSetWindowPos(me, 60, 60, 300, 200);\r\n"
        "x.VYNShowWindow(true);\r\n"
        "var m = new VYNMenu('rich');\r\n"
        "m.AppendString('Comum', 4);\r\n"
        "m.AppendString('[color=#FF0000]Vermelho vivo[/color]', 5);\r\n"
        "function VYNOnAfterTrackMenu(c, v) {\r\n"
        "  var a = new VBArray(v).toArray();\r\n"
        "  x.VYNLog('[PAGE] after ' + a[0] + ' ' + a[2]);\r\n"
        "}\r\n"
        "function go() { m.Track(120, 120, null, 0, 'visible takefocus'); }\r\n"
        "window.onload = function() { x.VYNLog('[READY]'); setTimeout(go, 1000); };\r\n"
        "</script></body></html>\r\n");
    log = folder / "run.log";
  }
  ScratchFolder folder;
  std::string log;
};

// Pixels of a screen rectangle that are plainly red.
int RedPixels(const RECT& area) {
  return ScreenPixels(area, [](DWORD rgb) {
    return ((rgb >> 16) & 0xFF) > 180 && ((rgb >> 8) & 0xFF) < 80 && (rgb & 0xFF) < 80;
  });
}

}  // namespace

// A menu label is drawn as the markup its page wrote: its words are red,
// not its tags shown as text.
TEST(BehaviorPageProcess, AMenuDrawsTheMarkupOfItsLabels) {
  MenuPage page;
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

  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(kEventTimeoutMs, &code));
  EXPECT_EQ(code, 0u);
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
