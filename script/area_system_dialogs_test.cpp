// System area dialogs: the filter the dialog receives, the paths the page
// receives, and the colour picker.
#include <gtest/gtest.h>

#include <string>

#include "script/area_system_dialogs.h"
#include "script/class_test_util.h"

namespace {

class SystemDialogTest : public SystemAreaFixture<SystemDialogAreaDispatch> {};

TEST_F(SystemDialogTest, FiltersBecomeDescriptionAndPatternPairs) {
  struct Case {
    const char* page;
    std::string dialog;
  } cases[] = {
      {"Text:*.txt;All:*.*", std::string("Text\0*.txt\0All\0*.*\0\0", 20)},
      {"Images:*.png,*.jpg", std::string("Images\0*.png;*.jpg\0\0", 20)},
      {"", std::string()},
  };
  for (const Case& c : cases) EXPECT_EQ(c.dialog, ConvertDialogFilter(c.page)) << c.page;
}

TEST_F(SystemDialogTest, SelectionsBecomeQuotedFullPaths) {
  const char several[] = "C:\\Data\0a.txt\0b.txt\0";
  EXPECT_EQ("\"C:\\Data\\a.txt\",\"C:\\Data\\b.txt\"",
            FileDialogResultText(several, sizeof(several), 0));
  const char root[] = "C:\\\0a.txt\0";
  EXPECT_EQ("\"C:\\a.txt\"", FileDialogResultText(root, sizeof(root), 0));
  const char single[] = "C:\\Data\\readme\0";
  EXPECT_EQ("\"C:\\Data\\readme\"", FileDialogResultText(single, sizeof(single), 0));
  const char withExtension[] = "C:\\Data\\a.txt\0";
  EXPECT_EQ("\"C:\\Data\\a.txt\"", FileDialogResultText(withExtension, sizeof(withExtension), 10));
}

TEST_F(SystemDialogTest, ColourPickerAnswersTheColourAndCountsAreChecked) {
  Var colour = Raw(15200, {Var::Int(0x00FF8000)});
  EXPECT_EQ(VT_UI4, colour.Type());
  EXPECT_EQ(0x00FF8000, colour.AsInt());
  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            InvokeNumber(object_, 15201, DISPATCH_METHOD, {Var::Str(L"f")}, &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            InvokeNumber(object_, 15203, DISPATCH_METHOD, {Var::Str(L"f")}, &out));
}

}  // namespace
