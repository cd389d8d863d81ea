// Skin objects driven from JScript: colours and images of a skin's layers,
// merging another skin, and the answers to bad arguments.
#include "script/class_mirel.h"

#include <gtest/gtest.h>

#include "runtime/host_tool_test_util.h"
#include "script/jscript_test_host.h"
#include "testing/resource_growth.h"
#include "ui/skin.h"

namespace {

// Runs JScript against two skin objects, mirel and second, and then looks straight into the skins
// they share to see what the script changed. The fixture keeps its own hold on both skins, so a
// test can prepare one in C++ and check the other after a script call. Script answers come back as
// text, so status codes are compared as "0" or "2". The script host has to be open before the
// objects are added, and it is closed before the skins are released.
class MirelObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OleInitialize(nullptr);
    VYNBASESKIN::CreateShared(&skin_);
    // Makes layers 0 and 1 valid, so 2 and -1 are the nearest layer numbers that must be refused.
    skin_->layerCount = 2;
    VYNBASESKIN::CreateShared(&other_);
    ASSERT_TRUE(host_.Open());
    CVYNDispatchEx* mirel = VYNCreateMirelObject(skin_);
    CVYNDispatchEx* second = VYNCreateMirelObject(other_);
    ASSERT_TRUE(mirel && second);
    host_.AddItem(L"mirel", static_cast<IDispatchEx*>(mirel));
    host_.AddItem(L"second", static_cast<IDispatchEx*>(second));
    // VYNCreateMirelObject gives the caller one reference, which is returned once the host has the
    // object.
    mirel->Release();
    second->Release();
  }
  void TearDown() override {
    host_.Close();
    skin_.Release();
    other_.Release();
    OleUninitialize();
  }
  LockedSharedPointer<VYNBASESKIN> skin_, other_;
  JScriptHost host_;
};

TEST_F(MirelObjectTest, StateColoursAreStoredWithRedAndBlueExchanged) {
  EXPECT_EQ(host_.Text(L"mirel.SetStateColor(1, 'Over', 0x11223344, 0x00ff0000)"), L"0");
  // The top byte stays and the lowest and third bytes trade places: 0x11223344 is stored as
  // 0x11443322, and 0x00ff0000 as 0x000000ff.
  EXPECT_EQ(skin_->State(1, 1).fore, 0x11443322u);
  EXPECT_EQ(skin_->State(1, 1).back, 0x000000ffu);
  EXPECT_EQ(host_.Text(L"mirel.Id"), std::to_wstring(skin_->reserved));
}

TEST_F(MirelObjectTest, BadLayersStatesAndArgumentsAreRefused) {
  struct Case {
    const wchar_t* code;
    HRESULT error;
  } cases[] = {
      {L"mirel.SetStateColor(2, 'default', 1, 2)", DISP_E_OVERFLOW},
      {L"mirel.SetStateColor(-1, 'default', 1, 2)", DISP_E_OVERFLOW},
      {L"mirel.SetStateColor(0, 'pressed', 1, 2)", DISP_E_TYPEMISMATCH},
      {L"mirel.SetImage(5, '')", DISP_E_TYPEMISMATCH},
      {L"mirel.Merge(7)", DISP_E_TYPEMISMATCH},
      {L"mirel.Merge()", DISP_E_BADPARAMCOUNT},
      {L"mirel.Id()", DISP_E_TYPEMISMATCH},
  };
  for (const Case& c : cases) {
    // n starts at 0, so a call that throws nothing fails the comparison below; e.number is signed,
    // hence the cast to LONG.
    std::wstring code = std::wstring(L"var n = 0; try { ") + c.code + L"; } catch (e) { n = e.number; }";
    ASSERT_TRUE(host_.Run(code)) << c.code;
    EXPECT_EQ(host_.Text(L"n"), std::to_wstring(static_cast<LONG>(c.error))) << c.code;
  }
}

TEST_F(MirelObjectTest, ImagesAreUnloadedAndAnotherSkinsLabelIsMerged) {
  EXPECT_EQ(host_.Text(L"mirel.SetImage(-1, '')"), L"0");
  // Passes either with no image object or with one whose handle is null.
  EXPECT_FALSE(skin_->image.image.IsSet() && skin_->image.image->handle);
  other_->label.defined = 1;
  other_->label.color = 0x123456;
  EXPECT_EQ(host_.Text(L"mirel.Merge(second)"), L"0");
  EXPECT_EQ(skin_->label.defined, 1);
  EXPECT_EQ(skin_->label.color, 0x123456u);
}

// LoadHDC reads class text or a class file; with a class name the object
// moves onto a new instance of that class and its window's skin stays.
TEST_F(MirelObjectTest, LoadHDCReadsClassesAndMovesOntoAnInstance) {
  AllowResourceGrowth("classes live in the process-wide class table");
  // A class is defined once per run: every pass of the test names its own.
  static int pass = 0;
  const std::wstring n = std::to_wstring(++pass);
  const std::wstring before = host_.Text(L"mirel.Id");
  EXPECT_EQ(host_.Text(L"mirel.LoadHDC('@define #mirelFromText" + n +
                       L" as public\r\n\tlayer1\r\n\t\tname: back\r\n')"),
            L"0")
      << "class text without a name leaves the skin";
  EXPECT_EQ(host_.Text(L"mirel.Id"), before);
  // The named class does not exist, so the answer is 2 and the object stays on its skin.
  EXPECT_EQ(host_.Text(L"mirel.LoadHDC('@define #mirelOther" + n + L" as public\r\n', '#mirelMissing')"),
            L"2");
  EXPECT_EQ(host_.Text(L"mirel.Id"), before);
  // The class asked for was defined by the first call, not by this text: a name is also looked up
  // among classes loaded earlier.
  EXPECT_EQ(host_.Text(L"mirel.LoadHDC('@define #mirelNamed" + n + L" as public\r\n', '#mirelFromText" + n +
                       L"')"),
            L"0");
  EXPECT_NE(host_.Text(L"mirel.Id"), before);
  EXPECT_EQ(host_.Text(L"mirel.Id"), host_.Text(L"mirel.Id"));

  // A class file, named as url(...) or as an absolute path.
  std::string path = host_tools::TempFilePath("mirel") + ".hdc";
  const std::string file = "@define #mirelFromFile" + std::string(n.begin(), n.end()) +
                           " as public\r\n\tlayer1\r\n\t\tname: front\r\n";
  ASSERT_TRUE(host_tools::WriteWholeFile(path, file.data(), file.size()));
  std::wstring script(path.begin(), path.end());
  for (auto& c : script) {
    // A backslash would start an escape inside the JScript string literal.
    if (c == L'\\') c = L'/';
  }
  const std::wstring moved = host_.Text(L"mirel.Id");
  EXPECT_EQ(host_.Text(L"mirel.LoadHDC('url(\"" + script + L"\")', '#mirelFromFile" + n + L"')"), L"0");
  EXPECT_NE(host_.Text(L"mirel.Id"), moved);
  EXPECT_EQ(host_.Text(L"mirel.LoadHDC('" + script + L"', '#mirelFromFile" + n + L"')"), L"0");
  EXPECT_EQ(host_.Text(L"mirel.LoadHDC('C:/no/such/folder/none.hdc')"), L"2");
  EXPECT_EQ(skin_->layerCount, 2) << "the window's own skin is untouched";
  DeleteFileA(path.c_str());
}

}  // namespace
