// VYNRadio from page script: a source that does not load, and the members
// around it. Playing a file through the program is app/radio_page_process_test.cpp.
#include "script/class_radio.h"

#include <gtest/gtest.h>

#include "script/class_test_util.h"
#include "script/jscript_test_host.h"
#include "script/script_classes.h"
#include "testing/resource_growth.h"

namespace {

TEST(RadioClass, VolumeConversions) {
  EXPECT_EQ(-602, RadioPercentToVolume(50));
  EXPECT_EQ(-10000, RadioPercentToVolume(0));
  EXPECT_EQ(0, RadioPercentToVolume(100));
  EXPECT_NEAR(50.1, RadioVolumeToPercent(-602), 0.1);  // -6 dB after the whole-dB step
  EXPECT_NEAR(100.0, RadioVolumeToPercent(0), 1e-9);
}

class RadioClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    ASSERT_TRUE(host_.Open()) << "no JScript engine";
    classObject_ = CVYNDispatchEx::Create(L"VYNRadio", nullptr, RadioObjectGetDispID, RadioObjectDispatch, 0x10001);
    Var radio;
    ASSERT_EQ(S_OK, Construct(classObject_, {}, &radio));
    ASSERT_NE(nullptr, radio.AsObject());
    host_.AddItem(L"radio", radio.AsObject());
  }
  void TearDown() override {
    host_.Close();
    if (classObject_) classObject_->Release();
    CoUninitialize();
  }
  std::wstring Text(const std::wstring& expression) { return host_.Text(expression); }

  JScriptHost host_;
  CVYNDispatchEx* classObject_ = nullptr;
};

TEST_F(RadioClassTest, MembersBeforeAndAfterAFailedLoad) {
  // Wine keeps one handle for every filter graph made and let go (shown by
  // testing/wine_filter_graph_handles.cpp); the failed load makes one.
  AllowResourceGrowth("Wine keeps a handle per DirectShow filter graph");
  EXPECT_EQ(L"", Text(L"radio.State"));
  EXPECT_EQ(L"0", Text(L"radio.Scope"));
  EXPECT_EQ(L"false", Text(L"!!radio.Play().Success"));
  EXPECT_EQ(L"false", Text(L"!!radio.Stop().Success"));
  ASSERT_TRUE(host_.Run(L"var r = radio.Load('C:\\\\no-such-radio.wma', -1);"));
  EXPECT_EQ(L"false", Text(L"!!r.Success"));
  EXPECT_EQ(L"0", Text(L"r.PCMChannels"));
  EXPECT_EQ(L"", Text(L"radio.State"));
  ASSERT_TRUE(host_.Run(L"radio.Position = 12.7;"));
  EXPECT_EQ(L"12.7", Text(L"radio.Position"));
  ASSERT_TRUE(host_.Run(L"function changed(state, object) { return 8193; } radio.VYNOnStateChange = changed;"));
  EXPECT_EQ(L"function", Text(L"typeof radio.VYNOnStateChange"));
  // Close, Play, Pause and Stop take any number of arguments; a graph
  // never loaded closes with 0.
  EXPECT_EQ(L"false", Text(L"!!radio.Play(1).Success"));
  EXPECT_EQ(L"false", Text(L"!!radio.Pause(1, 'two').Success"));
  EXPECT_EQ(L"false", Text(L"!!radio.Stop(1, 2, 3).Success"));
  EXPECT_EQ(L"false", Text(L"!!radio.Close('now').Success"));
  EXPECT_EQ(L"0", Text(L"radio.Scope"));
  EXPECT_EQ(L"-1", Text(L"radio.Volume"));
  EXPECT_FALSE(host_.Run(L"radio.Load('x');"));  // two arguments or none
  EXPECT_FALSE(host_.Run(L"radio.State = 'x';"));
  EXPECT_EQ(nullptr, RadioScopeRing(0));
  EXPECT_EQ(nullptr, RadioScopeRing(12345));
}

}  // namespace
