// Images of pages in the page engine of our own: GIF and JPEG files beside
// PNG take their own size in the layout and are drawn (a GIF's transparent
// pixels show what is under them); a damaged or foreign file is no image.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/stand_in/stand_in_dom.h"
#include "host/stand_in/stand_in_layout.h"
#include "runtime/scoped_handle.h"
#include "testing/test_files.h"
#include "testing/test_paths.h"

namespace {

const std::string kImages = vyncc_testing::TestSourceDir() + "/host/testdata/images/";

std::string FileBytes(const std::string& path) {
  std::string bytes;
  ReadTestFile(path, &bytes);
  return bytes;
}

bool Near(COLORREF color, COLORREF expected) {
  return abs(GetRValue(color) - GetRValue(expected)) < 24 && abs(GetGValue(color) - GetGValue(expected)) < 24 &&
         abs(GetBValue(color) - GetBValue(expected)) < 24;
}

// A page with one image served from the bytes, laid out and drawn on a
// white bitmap.
class DrawnImage {
 public:
  explicit DrawnImage(const std::string& bytes) {
    unsigned serial = 1;
    root_ = stand_in::DomParseDocument(
        "<html><body style=\"margin: 0; background: #ffffff\"><img id=\"i\" src=\"picture\"></body></html>", &serial);
    layout_.reset(new stand_in::PageLayout(L"file:///C:/images/page.htm",
                                           [bytes](const std::wstring& url, std::string* out) {
                                             if (url.find(L"picture") == std::wstring::npos) return false;
                                             *out = bytes;
                                             return true;
                                           }));
    layout_->SetRoot(root_);
    layout_->Layout(64, 64);
    box_ = {};
    layout_->BoxOf(stand_in::DomFindById(root_.get(), "i")->serial, &box_);
    {
      ScopedWindowDC screen(nullptr);
      bitmap_.reset(CreateCompatibleBitmap(screen.get(), 64, 64));
    }
    dc_ = std::make_unique<ScopedBitmapDC>(nullptr, bitmap_.get());
    const RECT area = {0, 0, 64, 64};
    FillRect(dc_->get(), &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    layout_->Paint(dc_->get(), area, POINT{0, 0});
  }
  LONG Width() const { return box_.right - box_.left; }
  LONG Height() const { return box_.bottom - box_.top; }
  // A pixel of the image (x, y within its box; a line's strut may put the
  // image below the page's top).
  COLORREF Pixel(int x, int y) const { return GetPixel(dc_->get(), box_.left + x, box_.top + y); }

 private:
  std::shared_ptr<stand_in::DomNode> root_;
  std::unique_ptr<stand_in::PageLayout> layout_;
  RECT box_;
  ScopedGdiObject bitmap_;
  std::unique_ptr<ScopedBitmapDC> dc_;  // holds bitmap_ selected (goes first)
};

class PageImageTest : public ::testing::Test {
 protected:
  // The platform's decoders are COM objects.
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(PageImageTest, GifAndJpegImagesTakeTheirSizeAndAreDrawn) {
  struct Case {
    const char* file;
    LONG width;
    LONG height;
    POINT inside;
    COLORREF colour;
  } cases[] = {
      {"red-7x5.gif", 7, 5, {3, 2}, RGB(255, 0, 0)},
      {"blue-6x4.jpg", 6, 4, {3, 2}, RGB(0, 0, 255)},
      {"green-left-half-transparent-8x4.gif", 8, 4, {1, 1}, RGB(0, 255, 0)},
      {"green-left-half-transparent-8x4.gif", 8, 4, {6, 2}, RGB(255, 255, 255)},  // the page shows through
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = FileBytes(kImages + c.file);
    ASSERT_FALSE(bytes.empty());
    DrawnImage image(bytes);
    EXPECT_EQ(image.Width(), c.width);
    EXPECT_EQ(image.Height(), c.height);
    const COLORREF pixel = image.Pixel(c.inside.x, c.inside.y);
    EXPECT_TRUE(Near(pixel, c.colour)) << std::hex << pixel;
  }
}

TEST_F(PageImageTest, DamagedAndForeignFilesAreNoImage) {
  const std::string truncated = FileBytes(kImages + "blue-truncated.jpg");
  ASSERT_FALSE(truncated.empty());
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"text", "this is not a picture"},
      {"GIF header only", "GIF89a"},
      {"truncated JPEG", truncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawnImage image(c.bytes);
    // Nothing to show, or at most what the decoder could read: never more
    // than the file's own size.
    EXPECT_LE(image.Width(), 6);
    EXPECT_LE(image.Height(), 4);
  }
}

}  // namespace
