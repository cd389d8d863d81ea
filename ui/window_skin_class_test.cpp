#include "ui/window_skin_class.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "testing/peer_skip.h"
#include "ui/menu_test_support.h"
#include "ui/skin_class.h"
#include "ui/skin_test_support.h"
#include "ui/skin_paint.h"
#include "ui/window_show.h"
#include "ui/window_test_support.h"

namespace {

// Classes live for the process and a name is defined once per run.
std::string FreshClass(const char* stem) {
  static LONG serial = 0;
  return std::string("#") + stem + std::to_string(GetCurrentProcessId()) + "w" +
         std::to_string(InterlockedIncrement(&serial));
}

// A frame of 8 pixels in one colour around a client area.
std::string FrameClass(const std::string& name, const char* visibility, const char* back) {
  return "@define " + name + " as " + visibility + "\r\n" + OneLayerSkinKeys(back, back, "8,8,8,8");
}

int LoadClasses(HWND window, const std::string& text) {
  AllowResourceGrowth("classes live in the process-wide class table");
  return MirelClassDefsLoad(window, text.c_str(), text.size());
}

class WindowSkinClassTest : public ContainerWindowFixture {
 protected:
  HWND Make(const std::string& className, const char* url, DWORD flags = 0, RECT rect = {40, 40, 260, 160}) {
    HWND window = nullptr;
    VYNIBCCreate(className.empty() ? nullptr : className.c_str(), "Skinned", url, &rect, nullptr, "skinned", flags, 0,
                 &window, ContainerPointer(), ContainerPointer());
    windows_.push_back(window);
    return window;
  }
  static VYNBASESKIN* SkinOf(HWND window) {
    WindowPointer object;
    VYNGetWindowObject(window, &object);
    return object.IsSet() ? object->skin.Get() : nullptr;
  }
  FakePage page_;
};

TEST_F(WindowSkinClassTest, AContainerWindowTakesItsOwnInstanceOfItsClass) {
  const std::string name = FreshClass("panel");
  ASSERT_EQ(LoadClasses(nullptr, FrameClass(name, "public", "2060A0")), 1);
  HWND first = Make(name, "vyn:/skinned-a.htm");
  HWND second = Make(name, "vyn:/skinned-b.htm");
  ASSERT_TRUE(IsWindow(first));
  ASSERT_TRUE(IsWindow(second));
  VYNBASESKIN* skin = SkinOf(first);
  ASSERT_NE(skin, nullptr);
  EXPECT_FALSE(SkinIsInactive(skin));
  EXPECT_EQ(skin->layerCount, 1);
  EXPECT_EQ(skin->binding.instanceWindow, first);
  // Each window works on its own copy, and the property record paints the
  // same skin as the window object holds.
  EXPECT_NE(SkinOf(second), skin);
  SkinPointer painted;
  VYNGetWindowParam(first, &painted);
  EXPECT_EQ(painted.Get(), skin);
  // The page's host fills the skin's client area.
  RECT host = {};
  GetWindowRect(GetDlgItem(first, kContainerHostControlId), &host);
  RECT frame = {};
  GetWindowRect(first, &frame);
  EXPECT_EQ(host.left - frame.left, 8);
  EXPECT_EQ(frame.bottom - host.bottom, 8);
}

TEST_F(WindowSkinClassTest, UnknownOrMissingClassesKeepTheSystemFrame) {
  for (const std::string& name : {std::string(), FreshClass("never-defined")}) {
    SCOPED_TRACE(name);
    HWND window = Make(name, "vyn:/plain.htm");
    ASSERT_TRUE(IsWindow(window));
    EXPECT_TRUE(SkinIsInactive(SkinOf(window)));
    EXPECT_EQ(VYNWindowLoadSkin(window), 0);
  }
}

TEST_F(WindowSkinClassTest, PrivateClassesServeTheWindowsOfTheirOwnPageOnly) {
  const std::string name = FreshClass("private");
  HWND definer = Make("", "vyn:/private-home.htm");
  ASSERT_EQ(LoadClasses(definer, FrameClass(name, "private", "A02060")), 1);
  HWND samePage = Make(name, "vyn:/private-home.htm");
  HWND otherPage = Make(name, "vyn:/private-elsewhere.htm");
  EXPECT_FALSE(SkinIsInactive(SkinOf(samePage)));
  EXPECT_TRUE(SkinIsInactive(SkinOf(otherPage)));
}

TEST(WindowSkinClassNameTest, OwnedWindowsAskForTheClassOfTheirOwner) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
  HWND owned = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, owner, nullptr, instance, nullptr);
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, owned, nullptr, instance, nullptr);
  ASSERT_TRUE(owner && owned && child);
  WindowPointer ownerObject, ownedObject;
  VYNCreateWindowParam(&ownerObject, owner, "#owner-class", "owner", 0);
  VYNCreateWindowParam(&ownedObject, owned, nullptr, "owned", 0);
  WindowPointer holder;
  EXPECT_STREQ(VYNWindowSkinClassName(owned, &holder), "#owner-class");
  EXPECT_STREQ(VYNWindowSkinClassName(child, &holder), "#owner-class");
  // A window of its own class keeps it.
  ownedObject->className = StrDuplicate("#own-class", 0);
  EXPECT_STREQ(VYNWindowSkinClassName(child, &holder), "#own-class");
  HWND alone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
  EXPECT_EQ(VYNWindowSkinClassName(alone, &holder), nullptr);
  DropWindowObject(owner, &ownerObject);
  DropWindowObject(owned, &ownedObject);
  for (HWND w : {alone, child, owned, owner}) DestroyWindow(w);
}

TEST_F(WindowSkinClassTest, SettingAnEmptySkinTakesTheSkinAway) {
  const std::string name = FreshClass("removable");
  ASSERT_EQ(LoadClasses(nullptr, FrameClass(name, "public", "206020")), 1);
  HWND window = Make(name, "vyn:/removable.htm");
  ASSERT_FALSE(SkinIsInactive(SkinOf(window)));
  SetPropA(window, "PAINTING::DEFAULT", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(VYNWindowSetSkin(window, SkinPointer()), 1);
  EXPECT_EQ(SkinOf(window), nullptr);
  SkinPointer painted;
  VYNGetWindowParam(window, &painted);
  EXPECT_FALSE(painted.IsSet());
  EXPECT_EQ(GetPropA(window, "PAINTING::DEFAULT"), nullptr);
  // Loading again binds a fresh instance.
  EXPECT_EQ(VYNWindowLoadSkin(window), 1);
  EXPECT_FALSE(SkinIsInactive(SkinOf(window)));
}

TEST_F(WindowSkinClassTest, TheSkinnedWindowMatchesItsGoldenPicture) {
  if (!menu_test::HostHasTool("import")) VYNCC_PEER_MISSING() << "no ImageMagick";
  const std::string name = FreshClass("golden");
  ASSERT_EQ(LoadClasses(nullptr, FrameClass(name, "public", "2060A0")), 1);
  HWND window = Make(name, "vyn:/golden.htm", WB_VISIBLE, {30, 30, 160, 100});
  ASSERT_TRUE(IsWindow(window));
  ShowWindow(window, SW_SHOWNORMAL);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  UpdateWindow(window);
  PumpFor(300);
  RECT shown = menu_test::ShownWindowArea(window);
  std::string log;
  long difference = menu_test::CompareWithGolden(shown, SkinFixture("window-class-frame.png"), &log);
  EXPECT_GE(difference, 0) << log;
  EXPECT_LE(difference, 40) << "pixels that differ from the golden picture";
}

// The shape of a vector frame is the rounded rectangle of its region mode:
// the path runs from one pixel outside the top left corner to the last
// pixel, so the region ends one pixel before the window's right and bottom
// edges, whatever the size.
TEST_F(WindowSkinClassTest, ARoundedSkinShapesTheWindowAtEverySize) {
  const std::string name = FreshClass("rounded");
  std::string rounded = "@define " + name + " as public\r\n" + OneLayerSkinKeys("3070B0", nullptr, "8,8,8,8");
  rounded.insert(rounded.find("\t\tclient"), "\t\tvector\r\n\t\t\tround\r\n\t\t\t\tcorners: 20,20,20,20\r\n");
  ASSERT_EQ(LoadClasses(nullptr, rounded), 1);
  HWND window = Make(name, "vyn:/rounded.htm");
  ASSERT_TRUE(IsWindow(window));
  ASSERT_FALSE(SkinIsInactive(SkinOf(window)));
  for (SIZE size : {SIZE{220, 120}, SIZE{300, 200}, SIZE{160, 90}}) {
    SCOPED_TRACE(size.cx);
    SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ScopedGdiObject applied(CreateRectRgn(0, 0, 0, 0));
    HRGN region = static_cast<HRGN>(applied.get());
    ASSERT_NE(GetWindowRgn(window, region), ERROR) << "the window has the skin's shape";
    RECT box = {};
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, size.cx - 1) << "the region was made for this size";
    EXPECT_EQ(box.bottom, size.cy - 1);
    EXPECT_FALSE(PtInRegion(region, 0, 0)) << "the corners are cut";
    EXPECT_FALSE(PtInRegion(region, size.cx - 3, size.cy - 3));
    EXPECT_FALSE(PtInRegion(region, size.cx - 3, 0));
    EXPECT_TRUE(PtInRegion(region, size.cx / 2, size.cy / 2));
    EXPECT_TRUE(PtInRegion(region, size.cx / 2, 0));
    EXPECT_TRUE(PtInRegion(region, 0, size.cy / 2));
  }
  // A window without a skin keeps its rectangle.
  HWND plain = Make("", "vyn:/plain-rect.htm");
  SetWindowPos(plain, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ScopedGdiObject none(CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(GetWindowRgn(plain, static_cast<HRGN>(none.get())), ERROR);
}

// Where a child sits in its window: left, top, right, bottom in the window's
// client coordinates (a skinned window has no system frame, so they are its
// window coordinates too).
RECT PlaceInWindow(HWND child, HWND window) {
  RECT inner = {};
  GetWindowRect(child, &inner);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&inner), 2);
  return inner;
}

SIZE SizeOf(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Applying a window's flags and dropping its region both fit the page's host
// into the client area of the window's skin at once, with no resize to set
// it off, and the window keeps its size however often they run. Negative
// insets count from the far edge, as for the window's client rectangle.
TEST_F(WindowSkinClassTest, TheHostIsFittedIntoTheSkinsClientAreaAndTheWindowKeepsItsSize) {
  struct Case {
    const char* insets;
    RECT place;  // in a 260 x 160 window
  } cases[] = {
      {"8,8,8,8", {8, 8, 252, 152}},
      {"3,38,3,3", {3, 38, 257, 157}},
      {"-60,10,0,20", {200, 10, 260, 140}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.insets);
    const std::string name = FreshClass("fit");
    ASSERT_EQ(LoadClasses(nullptr, "@define " + name + " as public\r\n" + OneLayerSkinKeys("2060A0", nullptr, c.insets)),
              1);
    HWND window = Make(name, "vyn:/fit.htm");
    ASSERT_TRUE(IsWindow(window));
    HWND host = GetDlgItem(window, kContainerHostControlId);
    ASSERT_NE(host, nullptr);
    SkinPointer skin;
    VYNGetWindowParam(window, &skin);
    ASSERT_FALSE(SkinIsInactive(skin.Get()));
    EXPECT_EQ(Text(PlaceInWindow(host, window)), Text(c.place)) << "placed when the window was made";

    MoveWindow(host, 0, 0, 10, 10, FALSE);
    EXPECT_EQ(VYNWindowApplyFlags(window, nullptr, skin), 1);
    EXPECT_EQ(Text(PlaceInWindow(host, window)), Text(c.place)) << "flags applied";

    for (int pass = 0; pass < 2; ++pass) {
      MoveWindow(host, 0, 0, 10, 10, FALSE);
      SetWindowRgn(window, CreateRectRgn(0, 0, 50, 50), FALSE);
      EXPECT_EQ(SKINResetWindowRegion(window), 1);
      EXPECT_EQ(Text(PlaceInWindow(host, window)), Text(c.place)) << "region dropped, pass " << pass;
      ScopedGdiObject none(CreateRectRgn(0, 0, 0, 0));
      EXPECT_EQ(GetWindowRgn(window, static_cast<HRGN>(none.get())), ERROR) << "the region is gone";
    }
    const SIZE size = SizeOf(window);
    EXPECT_EQ(size.cx, 260);
    EXPECT_EQ(size.cy, 160);
  }
}

// A skin whose client area changed (another frame layer, a class merged in)
// has the host follow it when the window's region is dropped.
TEST_F(WindowSkinClassTest, DroppingTheRegionFitsTheHostIntoTheSkinsNewClientArea) {
  const std::string name = FreshClass("refit");
  ASSERT_EQ(LoadClasses(nullptr, FrameClass(name, "public", "20A060")), 1);
  HWND window = Make(name, "vyn:/refit.htm");
  ASSERT_TRUE(IsWindow(window));
  HWND host = GetDlgItem(window, kContainerHostControlId);
  EXPECT_EQ(Text(PlaceInWindow(host, window)), Text({8, 8, 252, 152}));
  VYNBASESKIN* skin = SkinOf(window);
  ASSERT_NE(skin, nullptr);
  skin->layers[SKINGetFrameLayer(skin)].client.area = RECT{20, 30, 10, 5};
  EXPECT_EQ(SKINResetWindowRegion(window), 1);
  EXPECT_EQ(Text(PlaceInWindow(host, window)), Text({20, 30, 250, 155}));
  const SIZE size = SizeOf(window);
  EXPECT_EQ(size.cx, 260);
  EXPECT_EQ(size.cy, 160);
}

// Only a top-level window with an active skin is fitted: a window that
// keeps the system frame, a child window and a dead one are left alone.
TEST_F(WindowSkinClassTest, OnlySkinnedTopLevelWindowsAreFitted) {
  HWND plain = Make("", "vyn:/fit-plain.htm");
  ASSERT_TRUE(IsWindow(plain));
  HWND host = GetDlgItem(plain, kContainerHostControlId);
  SkinPointer inactive;
  VYNGetWindowParam(plain, &inactive);
  MoveWindow(host, 1, 2, 10, 10, FALSE);
  EXPECT_EQ(VYNWindowFitToParentSkin(plain, inactive), 0);
  EXPECT_EQ(Text(PlaceInWindow(host, plain)), Text({1, 2, 11, 12}));

  const std::string name = FreshClass("fit-child");
  ASSERT_EQ(LoadClasses(nullptr, FrameClass(name, "public", "6020A0")), 1);
  HWND skinned = Make(name, "vyn:/fit-child.htm");
  SkinPointer skin;
  VYNGetWindowParam(skinned, &skin);
  ASSERT_FALSE(SkinIsInactive(skin.Get()));
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 30, 20, skinned, nullptr, GetModuleHandleA(nullptr),
                               nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(VYNWindowFitToParentSkin(child, skin), 0);
  EXPECT_EQ(Text(PlaceInWindow(child, skinned)), Text({0, 0, 30, 20}));
  DestroyWindow(child);
  EXPECT_EQ(VYNWindowFitToParentSkin(child, skin), 0);
  EXPECT_EQ(SKINResetWindowRegion(child), 0);
}

}  // namespace
