// Child containers made inside a page: where their host window goes, how
// their page runs and tells its parent, and how they end with the parent.
#include "ui/child_container.h"

#include <gtest/gtest.h>

#include "host/page_host_test_support.h"
#include "runtime/window_helpers.h"
#include "ui/window_lists.h"

namespace {

// Makes child containers inside a live parent page and checks where their host window sits, how
// the two pages reach each other and what is left when the parent closes. The fixture opens the
// parent page and keeps its container; tests create a child from it and wait for ChildReady before
// they run script in the child. The parent's script counts the ready events and keeps the first
// value of the latest one, in which the child's address is looked for. The last tests cover
// creation without a live parent and the script value handed to a child.
const char kParentPage[] =
    "<script>\r\n"
    "var childReady = 0, childUrl = '';\r\n"
    "function VYNOnChildContainerReady(container, values) {\r\n"
    "  childReady++; childUrl = new VBArray(values).toArray()[0];\r\n"
    "}\r\n"
    "</script>\r\n";
const char kChildPage[] = "<script>var kid = 'child page';\r\nfunction triple(c, v) { return v * 3; }</script>\r\n";

class ChildContainerPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("parent.htm", kParentPage);
    folder_.Write("child.htm", kChildPage);
    parentWindow_ = OpenPage(folder_.Url("parent.htm"));
    ASSERT_TRUE(parentWindow_);
    ASSERT_TRUE(WaitPageReady(parentWindow_));
    parent_ = ContainerOf(parentWindow_);
  }
  void TearDown() override {
    parent_.Release();
    // ChildrenEndWithTheParentWindow has already closed this window when it gets here, so the
    // handle may be stale.
    ClosePage(parentWindow_);
    OleUninitialize();
  }
  // The fixture's container is passed in both container places, and a top other than 0 asks for a
  // child marked as a top container.
  ContainerPointer MakeChild(DWORD top, const char* content, DWORD flags = WB_ALLOWSVYN) {
    return VYNIBCCreateChildContainer(top, "kid", content, nullptr, "", "", flags, 0, parent_, parent_,
                                      SkinPointer());
  }
  // Without a renderer this answers false at once; otherwise it pumps messages until the page is
  // ready or the wait runs out.
  static bool ChildReady(const ContainerPointer& child) {
    CVYNRenderer* renderer = ContainerRenderer(child);
    return renderer && PumpUntil([&] { return renderer->IsPageReady(); });
  }

  PageFolder folder_;
  HWND parentWindow_ = nullptr;
  ContainerPointer parent_;
};

TEST_F(ChildContainerPageTest, AChildLivesInsideTheParentsPageAndRunsItsOwnPage) {
  ContainerPointer child = MakeChild(0, folder_.Url("child.htm").c_str());
  ASSERT_TRUE(child.IsSet());
  EXPECT_TRUE(VYNIsChildContainer(child));
  EXPECT_FALSE(VYNIsChildContainer(parent_));
  HWND host = child->hostWindow;
  ASSERT_TRUE(IsWindow(host));
  // The host is a child of the parent page's view window, and is its own window.
  EXPECT_EQ(GetParent(host), FindIEServerWindow(parent_->hostWindow));
  EXPECT_EQ(child->window, host);
  EXPECT_EQ(child->parent.Get(), parent_.Get());
  EXPECT_STREQ(child->name, "kid");
  ContainerPointer found;
  // The host lies inside the parent's window, yet the lookup must give the child and not the
  // container around it.
  VYNGetContainerOfWindow(host, &found);
  EXPECT_EQ(found.Get(), child.Get());
  // The parent window keeps its own container.
  EXPECT_EQ(ContainerOf(parentWindow_).Get(), parent_.Get());
  EXPECT_FALSE(GetPropA(host, kPropTopContainer));

  // The checks above hold as soon as the child is created; those below run its script and need its
  // page loaded.
  ASSERT_TRUE(ChildReady(child));
  EXPECT_EQ(EvaluateTextInHost(host, "return kid"), L"child page");
  // The 14 arrives as v, after the container, and the script's answer 14 * 3 = 42 comes back as
  // the return value.
  EXPECT_EQ(VYNDeliverAPCUInt(host, "triple", 14, kAPCInterpretAnswer, &child), 42);
  // The parent's page hears that its child is ready.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(parentWindow_, "return childReady") == 1; }));
  EXPECT_NE(EvaluateText(parentWindow_, "return childUrl").find(L"child.htm"), std::wstring::npos);
}

TEST_F(ChildContainerPageTest, ATopChildIsMarkedAndAChildWithoutContentStaysBlank) {
  ContainerPointer top = MakeChild(1, "");
  ASSERT_TRUE(top.IsSet());
  EXPECT_TRUE(GetPropA(top->hostWindow, kPropTopContainer));
  // MakeChild passed only WB_ALLOWSVYN, so creation itself must add this flag when top is set.
  EXPECT_TRUE(top->flags & WB_TOPWINDOW);
  // The search from a marked host ends at that host and does not climb to the parent window around
  // it.
  EXPECT_EQ(VYNGetTopContainerWindow(top->hostWindow), top->hostWindow);
  EXPECT_EQ(top->navigationState & 0x80, 0) << "nothing to navigate to";
}

TEST_F(ChildContainerPageTest, ChildrenEndWithTheParentWindow) {
  // This reference keeps the container object alive after its windows are gone, so that its fields
  // can still be read below.
  ContainerPointer child = MakeChild(0, folder_.Url("child.htm").c_str());
  ASSERT_TRUE(child.IsSet());
  ASSERT_TRUE(ChildReady(child));
  HWND host = child->hostWindow;
  ClosePage(parentWindow_);
  EXPECT_FALSE(IsWindow(host));
  EXPECT_EQ(child->browserOpen, 0) << "the child's browser is shut down with its host";
  EXPECT_EQ(ContainerRenderer(child), nullptr);
  KeyedList* hosts = ContainerHostList();
  // Held while the list is walked and released at the end of the test body, before TearDown runs.
  KeyedListLock lock(hosts);
  for (LLITEM* node = hosts->Head(); node; node = node->next) EXPECT_NE(node->key, host);
}

TEST_F(ChildContainerPageTest, NoChildWithoutALiveParentAndTheScriptValueIsFreed) {
  ContainerPointer none;
  VARIANT value;
  MakeVariantString("kept for the child", &value);
  // The call below takes this value over even though it makes no child, so the test must not free
  // it.
  StoredVariant* stored = StoredVariant::Create(value);
  VariantClear(&value);
  ContainerPointer child = VYNIBCCreateChildContainer(0, "kid", "", stored, nullptr, nullptr, WB_ALLOWSVYN, 0,
                                                      none, none, SkinPointer());
  EXPECT_FALSE(child.IsSet());
  // A container object does exist here, but it was never opened, and that is not enough for a
  // parent.
  ContainerPointer orphan(new VYNBASECONTAINER());
  child = VYNIBCCreateChildContainer(0, "kid", "", nullptr, nullptr, nullptr, WB_ALLOWSVYN, 0, none, orphan,
                                     SkinPointer());
  EXPECT_FALSE(child.IsSet());
}

TEST_F(ChildContainerPageTest, TheChildKeepsItsScriptValue) {
  VARIANT value;
  MakeVariantString("for the child", &value);
  ContainerPointer child = VYNIBCCreateChildContainer(0, "kid", "", StoredVariant::Create(value), nullptr,
                                                      nullptr, WB_ALLOWSVYN, 0, parent_, parent_, SkinPointer());
  // Cleared before the child's value is read, so the text found below must come from a copy of its
  // own.
  VariantClear(&value);
  ASSERT_TRUE(child.IsSet());
  ASSERT_TRUE(child->scriptObject);
  VARIANT copy;
  StoredVariant::Get(&copy, child->scriptObject);
  ASSERT_EQ(V_VT(&copy), VT_BSTR);
  EXPECT_STREQ(V_BSTR(&copy), L"for the child");
  VariantClear(&copy);
}

}  // namespace
