// Skin objects driven from JScript: colours and images of a skin's layers,
// merging another skin, and the answers to bad arguments.
#include "script/class_mirel.h"

#include <gtest/gtest.h>

#include "script/jscript_test_host.h"
#include "ui/skin.h"

namespace {

class MirelObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OleInitialize(nullptr);
    VYNBASESKIN::CreateShared(&skin_);
    skin_->layerCount = 2;
    VYNBASESKIN::CreateShared(&other_);
    ASSERT_TRUE(host_.Open());
    CVYNDispatchEx* mirel = VYNCreateMirelObject(skin_);
    CVYNDispatchEx* second = VYNCreateMirelObject(other_);
    ASSERT_TRUE(mirel && second);
    host_.AddItem(L"mirel", static_cast<IDispatchEx*>(mirel));
    host_.AddItem(L"second", static_cast<IDispatchEx*>(second));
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
    std::wstring code = std::wstring(L"var n = 0; try { ") + c.code + L"; } catch (e) { n = e.number; }";
    ASSERT_TRUE(host_.Run(code)) << c.code;
    EXPECT_EQ(host_.Text(L"n"), std::to_wstring(static_cast<LONG>(c.error))) << c.code;
  }
}

TEST_F(MirelObjectTest, ImagesAreUnloadedAndAnotherSkinsLabelIsMerged) {
  EXPECT_EQ(host_.Text(L"mirel.SetImage(-1, '')"), L"0");
  EXPECT_FALSE(skin_->image.image.IsSet() && skin_->image.image->handle);
  other_->label.defined = 1;
  other_->label.color = 0x123456;
  EXPECT_EQ(host_.Text(L"mirel.Merge(second)"), L"0");
  EXPECT_EQ(skin_->label.defined, 1);
  EXPECT_EQ(skin_->label.color, 0x123456u);
  // Class files are not read into page objects yet.
  EXPECT_EQ(host_.Text(L"mirel.LoadHDC('whatever.hdc', 'cls')"), L"2");
}

}  // namespace
