// Image-list objects from page script, over a bitmap made by ImageMagick.
#include <gtest/gtest.h>

#include <string>

#include "script/class_imagelist.h"
#include "script/class_test_util.h"
#include "script/jscript_test_host.h"
#include "script/page_script_test_util.h"
#include "script/script_classes.h"

namespace {

using page_script_test::Literal;

// Checks image-list objects from both sides: script constructs them over a generated 48x16 bitmap,
// and the tests read the native record back through GetImageListInfo. SetUp needs ImageMagick's
// convert on the host; each test has its own engine and bitmap.
class ImageListObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    ASSERT_TRUE(host_.Open()) << "no JScript engine: 0x" << std::hex << host_.OpenStatus();
    CVYNDispatchEx* imageListClass = CVYNDispatchEx::Create(
        L"VYNImageList", nullptr, VYNImageListGetDispID, ImageListObjectDispatch, 0);
    host_.AddItem(L"VYNImageList", imageListClass);
    imageListClass->Release();
    path_ = host_tools::TempFilePath("image_list") + ".bmp";
    // The shell runs on the Unix side, hence the converted path. BMP3: asks for the version 3
    // bitmap format whatever the file's extension.
    page_script_test::HostShell("convert -size 48x16 xc:red BMP3:'" + host_tools::UnixPathOf(path_) + "'");
  }
  void TearDown() override {
    DeleteFileA(path_.c_str());
    host_.Close();
    CoUninitialize();
  }
  // The image list behind a script variable.
  bool Info(const wchar_t* name, ImageListInfo* info) {
    VARIANT value;
    if (!host_.Run(name, &value, true)) return false;
    bool ok = GetImageListInfo(&value, info);
    // Clearing the value may end the script object's life; info holds its own reference to the
    // image and stays usable.
    VariantClear(&value);
    return ok;
  }
  JScriptHost host_;
  std::string path_;
};

TEST_F(ImageListObjectTest, CellSizesComeFromTheBitmapWhenLeftOpen) {
  ASSERT_TRUE(host_.Run(L"var whole = new VYNImageList(" + Literal(path_) + L");"
                        L"var cells = new VYNImageList(" + Literal(path_) + L", 16, -1, 3);"));
  EXPECT_EQ(L"true|0", host_.Text(L"whole.Success + '|' + whole.ErrorCode"));
  ImageListInfo info;
  ASSERT_TRUE(Info(L"whole", &info));
  EXPECT_EQ(48, info.width);
  EXPECT_EQ(16, info.height);
  // Only width and height are taken from the bitmap; the fourth value stays -1 when not given.
  EXPECT_EQ(-1, info.fourth);
  ASSERT_TRUE(info.image.IsSet());
  EXPECT_NE(nullptr, info.image->handle);
  ASSERT_TRUE(Info(L"cells", &info));
  EXPECT_EQ(16, info.width);
  EXPECT_EQ(16, info.height);
  EXPECT_EQ(3, info.fourth);
}

TEST_F(ImageListObjectTest, BadArgumentsAndMissingFiles) {
  VARIANT ignored;
  // Two arguments, a width without a height, raise a script error, whereas a missing file below
  // still gives an object.
  EXPECT_FALSE(host_.Run(L"new VYNImageList(" + Literal(path_) + L", 16)", &ignored));
  ASSERT_TRUE(host_.Run(L"var none = new VYNImageList('C:\\\\no\\\\such.bmp');"));
  EXPECT_EQ(L"false|2", host_.Text(L"none.Success + '|' + none.ErrorCode"));
  ImageListInfo info;
  // A number is no object at all; the plain script object after it is one, but not of this class.
  EXPECT_FALSE(Info(L"5", &info));
  EXPECT_FALSE(Info(L"({})", &info));
}

}  // namespace
