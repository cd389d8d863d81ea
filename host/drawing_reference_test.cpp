// What the page engine draws, measured against a reference renderer: the
// fixture pages of host/testdata/drawing (one concern each: opacity,
// shadows, borders, form fields) are drawn by the engine and by chromium
// headless in a view of the same size, and the colours of chosen regions of
// the two pictures are compared. The form fields' page is shown in a page
// window, so that its system controls are part of the picture. Chromium's pictures are taken once for all pages
// (host/testdata/reference/chromium_boxes.py --screenshots); the engine's
// pictures are written beside them in the build folder as BMP files, for a
// look when a region differs.
//
// A region is measured either by its mean colour (a flat area: a fill, a
// band of border or shadow) or by its ink, the pixel farthest from the
// colour behind (a text's letters, whose shapes differ between the two
// renderers' fonts). Tolerances are per colour channel: 6 where both draw a
// flat colour (8-bit blending rounds differently in each, by a few steps),
// larger for blurred shadows, whose fall-off the engine draws as layers a
// pixel apart stepping through the Gaussian chromium draws (a band's mean
// then lies within about 8% of the colour's range), and for ink, where the
// two renderers' fonts cover the pixels of a letter's stem a little
// differently.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/behavior_page_test_support.h"
#include "host/page_host_test_support.h"
#include "host/stand_in/stand_in_dom.h"
#include "host/stand_in/stand_in_image.h"
#include "host/stand_in/stand_in_layout.h"
#include "runtime/scoped_handle.h"
#include "runtime/host_tool_test_util.h"
#include "testing/test_paths.h"

namespace drawing_reference_test {

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
constexpr int kFlat = 6;
constexpr int kBlurred = 20;

constexpr int kInk = 24;

const char* const kPages[] = {"opacity", "shadows", "borders", "fields", "split_inlines", "scrolled"};

std::string FixtureFolder() { return vyncc_testing::TestSourceDir() + "/host/testdata/drawing/"; }
std::string PictureFolder() { return vyncc_testing::TestBinaryDir() + "/drawing_reference/"; }

// A picture as 32-bit pixels, rows from the top (0x00RRGGBB).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<DWORD> pixels;
  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool PixelsOf(HDC dc, HBITMAP bitmap, int width, int height, Picture* out) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  out->width = width;
  out->height = height;
  out->pixels.assign(static_cast<size_t>(width) * height, 0);
  return GetDIBits(dc, bitmap, 0, height, out->pixels.data(), &info, DIB_RGB_COLORS) == height;
}

// Chromium's pictures of the pages, by name; taken once for all tests.
const std::map<std::string, Picture>& ChromiumPictures() {
  static std::map<std::string, Picture> pictures;
  static bool taken = false;
  if (taken) return pictures;
  taken = true;
  CreateDirectoryA(PictureFolder().c_str(), nullptr);
  std::string command = "python3 '" +
                        host_tools::UnixPathOf(vyncc_testing::TestSourceDir() +
                                               "/host/testdata/reference/chromium_boxes.py") +
                        "' --screenshots '" + host_tools::UnixPathOf(PictureFolder()) + "' " +
                        std::to_string(kViewWidth) + " " + std::to_string(kViewHeight);
  for (const char* page : kPages) command += " '" + host_tools::UnixPathOf(FixtureFolder() + page + ".html") + "'";
  std::string output;
  if (!host_tools::RunHostShell(command + " >/dev/null 2>&1", &output)) return pictures;
  for (const char* page : kPages) {
    std::string bytes;
    if (!host_tools::ReadWholeFile(PictureFolder() + page + ".png", &bytes)) continue;
    stand_in::DecodedImage decoded;
    if (!stand_in::DecodePageImage(bytes, &decoded)) continue;
    ScopedGdiObject bitmap(decoded.bitmap);
    ScopedWindowDC screen(nullptr);
    Picture picture;
    if (PixelsOf(screen.get(), decoded.bitmap, decoded.width, decoded.height, &picture)) pictures[page] = picture;
  }
  return pictures;
}

// Writes a picture as a BMP file.
void WriteBmp(const Picture& picture, const std::string& path) {
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof(info);
  info.biWidth = picture.width;
  info.biHeight = -picture.height;
  info.biPlanes = 1;
  info.biBitCount = 32;
  const DWORD bits = static_cast<DWORD>(picture.pixels.size() * sizeof(DWORD));
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + bits;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
  bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
  bytes.append(reinterpret_cast<const char*>(picture.pixels.data()), bits);
  host_tools::WriteWholeFile(path, bytes.data(), bytes.size());
}

// The engine's picture of a page: laid out and drawn in the view's size
// on white, as the view paints it.
Picture OurPicture(const std::string& page) {
  Picture picture;
  std::string html;
  if (!host_tools::ReadWholeFile(FixtureFolder() + page + ".html", &html)) return picture;
  unsigned serial = 1;
  std::shared_ptr<stand_in::DomNode> root = stand_in::DomParseDocument(html, &serial);
  // Boxes the page's script scrolls (their data-scroll-* attributes) are scrolled as script scrolls them.
  std::vector<stand_in::DomNode*> elements;
  stand_in::DomElements(root.get(), &elements);
  for (stand_in::DomNode* element : elements) {
    if (const std::string* top = element->Attribute("data-scroll-top")) element->scrollTop = std::stol(*top);
    if (const std::string* left = element->Attribute("data-scroll-left")) element->scrollLeft = std::stol(*left);
  }
  stand_in::PageLayout layout(L"file:///C:/page.htm", [](const std::wstring&, std::string*) { return false; });
  layout.SetRoot(root);
  layout.Layout(kViewWidth, kViewHeight);
  ScopedWindowDC screen(nullptr);
  ScopedMemoryDC dc(CreateCompatibleDC(screen.get()));
  ScopedGdiObject bitmap(CreateCompatibleBitmap(screen.get(), kViewWidth, kViewHeight));
  {
    ScopedSelectObject selected(dc.get(), bitmap.get());
    const RECT view = {0, 0, kViewWidth, kViewHeight};
    FillRect(dc.get(), &view, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    layout.Paint(dc.get(), view, POINT{0, 0}, 0);
  }
  PixelsOf(dc.get(), static_cast<HBITMAP>(bitmap.get()), kViewWidth, kViewHeight, &picture);
  WriteBmp(picture, PictureFolder() + page + "_ours.bmp");
  return picture;
}

struct Colour {
  double red = 0, green = 0, blue = 0;
};
Colour ColourOf(DWORD pixel) {
  return Colour{static_cast<double>((pixel >> 16) & 0xFF), static_cast<double>((pixel >> 8) & 0xFF),
                static_cast<double>(pixel & 0xFF)};
}
double Distance(const Colour& a, const Colour& b) {
  return std::max(std::fabs(a.red - b.red), std::max(std::fabs(a.green - b.green), std::fabs(a.blue - b.blue)));
}

struct Region {
  const char* what;
  RECT area;
  int tolerance;
  bool ink = false;      // measured by its ink rather than its mean
  DWORD behind = 0;      // the colour behind the ink (0x00RRGGBB)
};

Colour Measure(const Picture& picture, const Region& region) {
  Colour sum;
  Colour ink = ColourOf(region.behind);
  double farthest = -1;
  int count = 0;
  for (LONG y = region.area.top; y < region.area.bottom; ++y) {
    for (LONG x = region.area.left; x < region.area.right; ++x) {
      const Colour c = ColourOf(picture.At(x, y));
      sum.red += c.red;
      sum.green += c.green;
      sum.blue += c.blue;
      ++count;
      const double away = Distance(c, ColourOf(region.behind));
      if (away > farthest) {
        farthest = away;
        ink = c;
      }
    }
  }
  if (region.ink) return ink;
  if (count) {
    sum.red /= count;
    sum.green /= count;
    sum.blue /= count;
  }
  return sum;
}

std::string Describe(const Colour& c) {
  char text[64];
  std::snprintf(text, sizeof(text), "(%.0f, %.0f, %.0f)", c.red, c.green, c.blue);
  return text;
}

// Compares each region of the engine's picture of a page with chromium's;
// prints the figures of every region.
void Compare(const std::string& page, const Picture& ours, const std::vector<Region>& regions) {
  const auto& pictures = ChromiumPictures();
  auto found = pictures.find(page);
  ASSERT_NE(found, pictures.end()) << "chromium's picture of " << page;
  const Picture& theirs = found->second;
  ASSERT_EQ(theirs.width, kViewWidth);
  ASSERT_EQ(theirs.height, kViewHeight);
  for (const Region& region : regions) {
    ASSERT_LE(region.area.right, ours.width) << region.what;
    ASSERT_LE(region.area.bottom, ours.height) << region.what;
  }
  int agreeing = 0;
  for (const Region& region : regions) {
    const Colour a = Measure(ours, region), b = Measure(theirs, region);
    const bool agree = Distance(a, b) <= region.tolerance;
    agreeing += agree ? 1 : 0;
    std::printf("drawing: %s: %s: ours %s, chromium %s%s\n", page.c_str(), region.what, Describe(a).c_str(),
                Describe(b).c_str(), agree ? "" : " DIFFERS");
    EXPECT_TRUE(agree) << page << ": " << region.what << ": ours " << Describe(a) << ", chromium " << Describe(b)
                       << " (tolerance " << region.tolerance << ")";
  }
  std::printf("drawing: %s: %d of %zu regions agree with chromium\n", page.c_str(), agreeing, regions.size());
}

// Draws the page in the engine and compares it with chromium's picture.
void ComparePage(const std::string& page, const std::vector<Region>& regions) {
  const Picture ours = OurPicture(page);
  ASSERT_EQ(ours.width, kViewWidth);
  Compare(page, ours, regions);
}

// The picture a window shows in its client area, its child windows
// included.
Picture WindowPicture(HWND window) {
  Picture picture;
  RECT client = {};
  GetClientRect(window, &client);
  ScopedWindowDC source(window);
  ScopedMemoryDC dc(CreateCompatibleDC(source.get()));
  ScopedGdiObject bitmap(CreateCompatibleBitmap(source.get(), client.right, client.bottom));
  {
    ScopedSelectObject selected(dc.get(), bitmap.get());
    BitBlt(dc.get(), 0, 0, client.right, client.bottom, source.get(), 0, 0, SRCCOPY);
  }
  PixelsOf(dc.get(), static_cast<HBITMAP>(bitmap.get()), client.right, client.bottom, &picture);
  return picture;
}

// Opacity draws an element and all it holds as one picture, blended once.
TEST(DrawingReferenceTest, OpacityBlendsAnElementAndItsContentAsOneGroup) {
  ComparePage("opacity", {
      {"first child alone", {25, 15, 65, 35}, kFlat},
      {"second child alone", {125, 75, 165, 95}, kFlat},
      {"children overlapping: the upper one only", {75, 45, 115, 65}, kFlat},
      {"translucent box's own background", {225, 15, 235, 105}, kFlat},
      {"its child's background", {250, 40, 350, 80}, kFlat},
      {"nested opacity: outer box", {425, 15, 435, 105}, kFlat},
      {"nested opacity: inner box over its parent", {450, 40, 550, 80}, kFlat},
      {"opacity 0 hides the box and its child", {625, 15, 755, 105}, kFlat},
      {"translucent block alone", {25, 145, 55, 165}, kFlat},
      {"translucent block over the later block it overlaps", {65, 175, 215, 195}, kFlat},
      {"later block alone", {65, 205, 255, 225}, kFlat},
      {"text of a translucent colour over a box beneath it", {25, 252, 315, 288}, kFlat, true, 0xFF0000},
  });
}

// A box of opacity below 1 is painted above the later box of the flow it
// overlaps, and a click there reaches it, as in the browsers; where it
// does not lie the later box is reached.
TEST(DrawingReferenceTest, AClickWhereATranslucentBoxLiesOverALaterOneReachesIt) {
  std::string html;
  ASSERT_TRUE(host_tools::ReadWholeFile(FixtureFolder() + "opacity.html", &html));
  unsigned serial = 1;
  std::shared_ptr<stand_in::DomNode> root = stand_in::DomParseDocument(html, &serial);
  stand_in::PageLayout layout(L"file:///C:/page.htm", [](const std::wstring&, std::string*) { return false; });
  layout.SetRoot(root);
  layout.Layout(kViewWidth, kViewHeight);
  std::map<std::string, unsigned> byClass;
  std::vector<stand_in::DomNode*> elements;
  stand_in::DomElements(root.get(), &elements);
  for (stand_in::DomNode* element : elements) {
    if (const std::string* name = element->Attribute("class")) byClass[*name] = element->serial;
  }
  ASSERT_NE(byClass["first"], 0u);
  ASSERT_NE(byClass["second"], 0u);
  EXPECT_EQ(byClass["first"], layout.SerialAt(100, 185, nullptr)) << "where the two overlap";
  EXPECT_EQ(byClass["second"], layout.SerialAt(240, 215, nullptr)) << "the later box alone";
  EXPECT_EQ(byClass["b"], layout.SerialAt(100, 60, nullptr)) << "the upper child inside a translucent box";
}

// Outer and inset shadows: offset, spread, blur, several.
TEST(DrawingReferenceTest, BoxShadowsOuterAndInset) {
  ComparePage("shadows", {
      {"offset shadow right", {142, 40, 150, 108}, kFlat},
      {"offset shadow below", {40, 102, 138, 110}, kFlat},
      {"box over its shadow", {30, 30, 130, 90}, kFlat},
      {"spread left", {192, 30, 198, 90}, kFlat},
      {"spread above", {210, 12, 310, 18}, kFlat},
      {"blur next to the edge", {502, 40, 508, 80}, kBlurred},
      {"blur far from the edge", {520, 40, 530, 80}, kFlat},
      {"first of several shadows on top", {682, 40, 687, 100}, kFlat},
      {"second of several shadows", {690, 50, 695, 110}, kFlat},
      {"second of several shadows below", {600, 110, 680, 115}, kFlat},
      {"inset offset: left band", {22, 180, 32, 235}, kFlat},
      {"inset offset: top band", {40, 162, 135, 172}, kFlat},
      {"inset offset: background", {50, 190, 130, 235}, kFlat},
      {"inset spread: left band", {202, 170, 210, 230}, kFlat},
      {"inset spread: top band", {215, 162, 305, 170}, kFlat},
      {"inset spread: background", {220, 180, 300, 220}, kFlat},
      {"inset blur next to the edge", {382, 190, 386, 210}, kBlurred},
      {"inset blur in the middle", {430, 195, 450, 205}, kFlat},
      {"inset inside a border: left band", {567, 190, 574, 240}, kFlat},
      {"inset inside a border: top band", {590, 167, 680, 174}, kFlat},
      {"the border over the inset shadow", {561, 190, 565, 230}, kFlat},
      {"inset inside a border: background", {600, 190, 680, 240}, kFlat},
      {"outer and inset: inset band", {22, 320, 28, 360}, kFlat},
      {"outer and inset: outer shadow", {142, 330, 148, 370}, kFlat},
      {"outer and inset: background", {40, 320, 120, 360}, kFlat},
      {"outer and inset: outside the rounded corner", {20, 300, 23, 303}, kFlat},
  });
}

// Borders whose sides differ, at rounded and square corners.
TEST(DrawingReferenceTest, BordersWhoseSidesDiffer) {
  ComparePage("borders", {
      {"colours: top", {60, 21, 140, 28}, kFlat},
      {"colours: right", {171, 50, 178, 90}, kFlat},
      {"colours: bottom", {60, 111, 140, 118}, kFlat},
      {"colours: left", {21, 50, 28, 90}, kFlat},
      {"colours: outside the rounded corner", {20, 20, 23, 23}, kFlat},
      {"colours: top side of the corner", {40, 25, 43, 28}, kFlat},
      {"colours: left side of the corner", {25, 40, 28, 43}, kFlat},
      {"widths: left band", {222, 45, 234, 75}, kFlat},
      {"widths: top band", {260, 21, 340, 23}, kFlat},
      {"widths: inside the inner corner's curve", {237, 25, 239, 27}, kFlat},
      {"widths: background", {250, 40, 350, 80}, kFlat},
      {"mixed: top", {470, 21, 560, 30}, kFlat},
      {"mixed: bottom", {470, 102, 540, 118}, kFlat},
      {"mixed: left", {421, 50, 426, 80}, kFlat},
      {"mixed: right", {577, 40, 579, 80}, kFlat},
      {"square: top at the corner", {629, 22, 631, 24}, kFlat},
      {"square: left at the corner", {621, 29, 623, 31}, kFlat},
      {"square: bottom at the corner", {771, 114, 773, 116}, kFlat},
      {"top only: band", {60, 161, 140, 170}, kFlat},
      {"top only: no left side", {21, 200, 23, 210}, kFlat},
      {"top only: outside the rounded corner", {20, 160, 22, 162}, kFlat},
      {"translucent: side", {260, 162, 340, 170}, kFlat},
      {"translucent: corner blended once", {221, 161, 230, 170}, kFlat},
      {"solid and dashed: top", {470, 161, 530, 167}, kFlat},
      {"solid and dashed: bottom", {470, 253, 530, 259}, kFlat},
      {"key: outside the rounded corner", {620, 160, 622, 162}, kFlat},
      {"key: background", {630, 170, 670, 190}, kFlat},
  });
}

// An inline element split around blocks draws its start edge (left border
// and padding) at its first part only and its end edge at its last part;
// a part between two blocks has neither, its background between them. Its
// margins lie outside what it draws.
TEST(DrawingReferenceTest, AnInlineSplitAroundBlocksDrawsEachEdgeOnce) {
  ComparePage("split_inlines", {
      {"first part: its left border", {21, 28, 29, 42}, kFlat},
      {"first part: its left padding", {31, 32, 37, 38}, kFlat},
      {"first part: no right padding or border after it", {89, 28, 106, 42}, kFlat},
      {"the block between the parts", {30, 52, 210, 68}, kFlat},
      {"last part: its content where a left border would be", {21, 82, 29, 88}, kFlat},
      {"last part: its right padding", {71, 82, 77, 88}, kFlat},
      {"last part: its right border", {79, 78, 87, 92}, kFlat},
      {"middle part: its content where a left border would be", {421, 82, 429, 88}, kFlat},
      {"middle part: no right padding or border after it", {471, 78, 500, 92}, kFlat},
      {"last of three parts: its right border", {479, 128, 487, 142}, kFlat},
      {"first part's left margin: nothing drawn", {21, 208, 34, 222}, kFlat},
      {"first part's left border after its margin", {36, 208, 44, 222}, kFlat},
      {"last part's right border before its margin", {79, 258, 87, 272}, kFlat},
      {"last part's right margin: nothing drawn", {89, 258, 107, 272}, kFlat},
  });
}

// A box whose overflow is not visible, scrolled by script, draws its content
// moved by its offsets and clipped at its padding box; its border stays.
TEST(DrawingReferenceTest, AScrolledBoxDrawsItsContentWhereItIsScrolledTo) {
  ComparePage("scrolled", {
      {"auto: the second row's left part, scrolled left", {28, 30, 42, 60}, kFlat},
      {"auto: the second row's right part", {60, 30, 200, 60}, kFlat},
      {"auto: the third row's right part", {60, 70, 200, 110}, kFlat},
      {"auto: the fourth row's top edge", {60, 117, 200, 123}, kFlat},
      {"auto: the border below, not scrolled", {60, 126, 200, 129}, kFlat},
      {"auto: nothing drawn below the box", {60, 135, 200, 170}, kFlat},
      {"hidden: the end of the second row at the top", {360, 27, 480, 33}, kFlat},
      {"hidden: the third row's right part", {360, 40, 480, 80}, kFlat},
      {"hidden: the fourth row's right part", {360, 90, 480, 120}, kFlat},
      {"hidden: its left border", {301, 40, 304, 100}, kFlat},
  });
}

// Form fields the page styles show its borders, corners, backgrounds and
// text colours: the page is shown in a page window, its fields as the system
// controls over their boxes.
TEST(DrawingFieldsPageTest, FieldsAndButtonsShowThePagesStyles) {
  PageHostTestSetUp();
  std::string html;
  ASSERT_TRUE(host_tools::ReadWholeFile(FixtureFolder() + "fields.html", &html));
  PageFolder folder;
  folder.Write("fields.htm", html);
  HWND view = nullptr;
  HWND window = OpenShownPage(folder.Url("fields.htm"), 520, 400, true, &view);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(view, nullptr);
  // The controls placed and drawn.
  RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpUntil([] { return false; }, 300);
  const Picture ours = WindowPicture(view);
  WriteBmp(ours, PictureFolder() + "fields_ours.bmp");
  Compare("fields", ours, {
      {"text field: its border", {60, 20, 180, 22}, kFlat},
      {"text field: its background", {120, 25, 196, 47}, kFlat},
      {"text field: outside its rounded corner", {20, 20, 22, 22}, kFlat},
      {"text field: its text's colour", {28, 24, 80, 48}, kInk, true, 0xE3F2FD},
      {"text area: its border", {20, 100, 23, 140}, kFlat},
      {"text area: its background", {100, 110, 180, 140}, kFlat},
      {"text area: its text's colour", {26, 86, 80, 106}, kInk, true, 0xFFEBEE},
      {"list: its background", {300, 26, 350, 44}, kFlat},
      {"list: its text's colour", {244, 24, 290, 46}, kInk, true, 0xFFF3E0},
      {"button: its background", {245, 85, 270, 111}, kFlat},
      {"button: its border", {260, 80, 340, 81}, kFlat},
      {"button: outside its rounded corner", {240, 80, 242, 82}, kFlat},
      {"button: its caption's colour", {280, 88, 330, 108}, kInk, true, 0x2E7D32},
      {"input button without a border: its background", {245, 150, 275, 162}, kFlat},
      {"input button without a border: outside its rounded corner", {240, 140, 243, 143}, kFlat},
      {"input button without a border: its caption's colour", {285, 146, 320, 166}, kInk, true, 0x1565C0},
  });
  DestroyWindow(window);
  OleUninitialize();
}

}  // namespace drawing_reference_test
