// A "VYNContainer" element that names an existing container in its
// "AttachFrom" attribute takes that container's window into the page: the
// window becomes a child of the page's view, the page hears the container's
// browser from then on and first hears what the browser recorded while its
// events were held.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "host/behavior_page_test_support.h"
#include "host/page_host_test_support.h"
#include "host/renderer.h"
#include "package/memory_pages.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "script/area_containers.h"
#include "script/vyncc_object.h"
#include "testing/resource_growth.h"
#include "ui/behavior.h"
#include "ui/behavior_window.h"
#include "ui/child_container.h"
#include "ui/container_relations.h"
#include "ui/container_window.h"
#include "ui/page_host.h"
#include "ui/skin.h"
#include "ui/window_object.h"

namespace {

// The element takes the top-level container named "free"; the page notes
// each browser event it hears.
const char kHolderPage[] =
    "<html><head><title>holder</title></head><body>\r\n"
    "<div id=\"slot\" style=\"behavior: url(#default#VYNContainer)\" offsetLeft=\"10\" offsetTop=\"10\" "
    "clientWidth=\"200\" clientHeight=\"120\"></div>\r\n"
    "<script>\r\n"
    "var heard = [];\r\n"
    "function note(name, value) { heard.push(name + ':' + value); }\r\n"
    "function VYNOnWBTitleChange(c, t) { note('title', t); }\r\n"
    "function VYNOnWBStatusBar(c, v) { note('statusbar', v); }\r\n"
    "function VYNOnWBVisible(c, v) { note('visible', v); }\r\n"
    "function VYNOnWBClose(c, v) { note('close', v); }\r\n"
    "var all = new VBArray(window.external.VYNEnumTopLevelContainers()).toArray();\r\n"
    "for (var i = 1; i < all.length; ++i) {\r\n"
    "  if (all[i] && all[i].Name == 'free') document.getElementById('slot').setAttribute('AttachFrom', all[i]);\r\n"
    "}\r\n"
    "</script></body></html>\r\n";

// As the holder page, but the page first asks, through the container's
// object, that the container leave again when the page closes.
std::string LeaverPage() {
  std::string page = kHolderPage;
  const std::string attach = "document.getElementById('slot').setAttribute('AttachFrom', all[i]);";
  page.replace(page.find(attach), attach.size(), "{ all[i].AutoDetachOnClose = true; " + attach + " }");
  return page;
}

// Opens the browser's new windows in a child it describes and takes them.
const char kOpenerPage[] =
    "<script>\r\n"
    "function VYNOnWBNewWindowQueryParams(container, values) {\r\n"
    "  return [null, '', null, 'vyn', '', 'popup', '', ''];\r\n"
    "}\r\n"
    "function VYNOnWBNewWindow(container, values) { new VBArray(values).toArray()[0].Result = true; }\r\n"
    "</script>\r\n";

// Takes the container handed to it as its arguments.
const char kTakerPage[] =
    "<html><head><title>taker</title></head><body>\r\n"
    "<div id=\"slot\" style=\"behavior: url(#default#VYNContainer)\" offsetLeft=\"10\" offsetTop=\"10\" "
    "clientWidth=\"200\" clientHeight=\"120\"></div>\r\n"
    "<script>\r\n"
    "var heard = [];\r\n"
    "function VYNOnWBTitleChange(c, t) { heard.push('title:' + t); }\r\n"
    "var all = new VBArray(window.external.VYNEnumTopLevelContainers()).toArray();\r\n"
    "for (var i = 1; i < all.length; ++i) {\r\n"
    "  if (all[i] && all[i].Name == 'taker') document.getElementById('slot').setAttribute('AttachFrom', "
    "all[i].Arguments);\r\n"
    "}\r\n"
    "</script></body></html>\r\n";

// Two elements make containers: "a" with the object model and both friends,
// under the container named "up" and related to the one named "side"; "b"
// without the object model under "up".
const char kMakerPage[] =
    "<html><head><title>maker</title></head><body>\r\n"
    "<div id=\"a\" Name=\"a\" Method=\"vyn\" Attributes=\"callerfriend parentfriend\" "
    "style=\"behavior: url(#default#VYNContainer)\" offsetLeft=\"10\" offsetTop=\"10\" clientWidth=\"100\" "
    "clientHeight=\"60\"></div>\r\n"
    "<div id=\"b\" Name=\"b\" style=\"behavior: url(#default#VYNContainer)\" offsetLeft=\"10\" "
    "offsetTop=\"80\" clientWidth=\"100\" clientHeight=\"60\"></div>\r\n"
    "<script>\r\n"
    "var all = new VBArray(window.external.VYNEnumTopLevelContainers()).toArray();\r\n"
    "for (var i = 1; i < all.length; ++i) {\r\n"
    "  if (!all[i]) continue;\r\n"
    "  if (all[i].Name == 'up') { document.getElementById('a').setAttribute('Parent', all[i]);\r\n"
    "                             document.getElementById('b').setAttribute('Parent', all[i]); }\r\n"
    "  if (all[i].Name == 'side') document.getElementById('a').setAttribute('RelatedTo', all[i]);\r\n"
    "}\r\n"
    "</script></body></html>\r\n";

// The child container of that name inside a page's view, or empty.
ContainerPointer ChildNamed(HWND window, const char* name) {
  ContainerPointer found;
  HWND view = FindIEServerWindow(window);
  for (HWND child = view ? GetWindow(view, GW_CHILD) : nullptr; child && !found.IsSet();
       child = GetWindow(child, GW_HWNDNEXT)) {
    VYNGetContainerOfWindow(child, &found);
    if (!VYNIsChildContainer(found) || !found->name || strcmp(found->name, name) != 0) found.Release();
  }
  return found;
}

HWND OpenNamed(const std::string& url, const char* name, DWORD flags, StoredVariant* arguments = nullptr,
               ContainerPointer parent = ContainerPointer()) {
  HWND window = nullptr;
  RECT rect = {120, 120, 420, 320};
  VYNIBCCreate(nullptr, name, url.c_str(), &rect, arguments, name, flags, 0, &window, parent, ContainerPointer());
  return window && WaitPageReady(window) ? window : nullptr;
}

class ContainerAttachPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    previous_ = GetVYNCCAreaCallback(kVYNCCAreaContainers);
    SetVYNCCAreaCallback(kVYNCCAreaContainers, ExternalContainerDispatch);
    folder_.Write("free.htm", "<html><head><title>free</title></head><body>free</body></html>\r\n");
    folder_.Write("holder.htm", kHolderPage);
  }
  void TearDown() override {
    SetVYNCCAreaCallback(kVYNCCAreaContainers, previous_);
    OleUninitialize();
  }

  // A top-level container named "free" whose browser events are held, with
  // what its browser reported meanwhile.
  HWND OpenHeld(bool closeAsked, ContainerPointer parent = ContainerPointer()) {
    HWND window = nullptr;
    RECT rect = {420, 100, 620, 260};
    VYNIBCCreate(nullptr, "Free", folder_.Url("free.htm").c_str(), &rect, nullptr, "free", WB_ALLOWSVYN, 0, &window,
                 parent, ContainerPointer());
    if (!window || !WaitPageReady(window)) return nullptr;
    ContainerPointer container = ContainerOf(window);
    CVYNRenderer* renderer = HoldContainerRenderer(container);
    if (!renderer) return nullptr;
    InterlockedExchange(&renderer->eventHold, 1);
    renderer->windowState.title = "Held title";
    renderer->windowState.statusBar = VARIANT_FALSE;
    renderer->windowState.visible = VARIANT_TRUE;
    if (closeAsked) {
      InterlockedExchange(&renderer->closingChildWindow, 1);
      InterlockedExchange(&renderer->closeRequested, 1);
    }
    static_cast<IOleClientSite*>(renderer)->Release();
    return window;
  }

  // An opener page whose script opens "popup.htm" (titled "Popup title"):
  // the opener, with the popup once its browser has reported the title.
  HWND OpenPopup(ContainerPointer* popup) {
    folder_.Write("opener.htm", kOpenerPage);
    folder_.Write("popup.htm", "<html><head><title>Popup title</title></head><body>popup</body></html>\r\n");
    HWND opener = OpenNamed(folder_.Url("opener.htm"), "opener", WB_ALLOWSVYN);
    if (!opener || VYNExecuteScriptInContainer(opener, "window.open('popup.htm');", nullptr) != 0) return nullptr;
    const bool reported = PumpUntil([&] {
      *popup = ChildNamed(opener, "popup");
      return popup->IsSet() && TitleOf(*popup) == "Popup title";
    });
    EXPECT_TRUE(reported) << "the browser reported the popup's title";
    return reported ? opener : nullptr;
  }

  // Opens `page` as the container named "taker" with the container's script
  // object as its arguments (the taker pages attach it to an element).
  static HWND OpenTaker(const std::string& url, const ContainerPointer& container) {
    VARIANT object;
    VariantInit(&object);
    V_VT(&object) = VT_DISPATCH;
    V_DISPATCH(&object) = GetContainerPageHost()->ContainerScriptObject(container);
    if (!V_DISPATCH(&object)) return nullptr;
    StoredVariant* arguments = StoredVariant::Create(object);
    VariantClear(&object);
    return OpenNamed(url, "taker", WB_ALLOWSVYN | WB_VISIBLE, arguments);
  }

  static LONG HoldOf(HWND window) { return HoldOf(ContainerOf(window)); }
  static LONG HoldOf(const ContainerPointer& container) {
    CVYNRenderer* renderer = HoldContainerRenderer(container);
    if (!renderer) return -1;
    LONG hold = renderer->eventHold;
    static_cast<IOleClientSite*>(renderer)->Release();
    return hold;
  }
  static std::string TitleOf(const ContainerPointer& container) {
    CVYNRenderer* renderer = HoldContainerRenderer(container);
    if (!renderer) return std::string();
    std::string title = renderer->windowState.title;
    static_cast<IOleClientSite*>(renderer)->Release();
    return title;
  }
  static bool Tracks(const ContainerPointer& parent, HWND window) {
    LONG count = parent->childWindows->Count();
    for (LONG i = 0; i < count; ++i) {
      if (parent->childWindows->GetAt(i, false) == window) return true;
    }
    return false;
  }

  PageFolder folder_;
  DispatchExCallback previous_ = nullptr;
};

}  // namespace

TEST_F(ContainerAttachPageTest, TheElementTakesTheContainerAndHearsWhatItsBrowserRecorded) {
  HWND free = OpenHeld(false);
  ASSERT_TRUE(free);
  HWND holder = OpenPage(folder_.Url("holder.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(holder && WaitPageReady(holder));
  HWND view = FindIEServerWindow(holder);
  ASSERT_TRUE(view);
  EXPECT_TRUE(PumpUntil([&] { return GetParent(free) == view; })) << "the window lives in the page's view";
  EXPECT_TRUE(GetPropA(free, "ATTACHED:FROM"));
  EXPECT_NE(GetWindowLongPtrA(free, GWL_STYLE) & WS_CHILD, 0);
  EXPECT_EQ(HoldOf(free), 0) << "the page listens now";
  EXPECT_TRUE(PumpUntil([&] {
    return EvaluateText(holder, "return heard.join(',')") == L"title:Held title,statusbar:false,visible:true";
  })) << EvaluateText(holder, "return heard.join(',')");
  // The element is the container's "VYNContainer" object.
  EXPECT_EQ(EvaluateText(holder, "return String(document.getElementById('slot').TopMost)"), L"false");
  ClosePage(holder);
}

// The element's class skins the container window it takes.
TEST_F(ContainerAttachPageTest, TheTakenContainerWearsTheElementsClass) {
  AllowResourceGrowth("classes live in the process-wide class table");
  folder_.Write("attach.hdc", OneLayerClassFile("#attachTeal", "2E8B57"));
  std::string page = kHolderPage;
  const std::string style = "style=\"behavior: url(#default#VYNContainer)";
  page.replace(page.find(style), style.size(), style + "; -vyn-class: " + folder_.Path("attach.hdc") + "#attachTeal");
  folder_.Write("skinned.htm", page);
  HWND free = OpenHeld(false);
  ASSERT_TRUE(free);
  HWND holder = OpenPage(folder_.Url("skinned.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(holder && WaitPageReady(holder));
  HWND view = FindIEServerWindow(holder);
  ASSERT_TRUE(PumpUntil([&] { return GetParent(free) == view; })) << "the window lives in the page's view";
  WindowPointer object;
  VYNGetWindowObject(free, &object);
  ASSERT_TRUE(object.IsSet());
  ASSERT_TRUE(PumpUntil([&] { return !SkinIsInactive(object->skin); })) << "the window took no skin";
  ASSERT_EQ(object->skin->layerCount, 1);
  EXPECT_EQ(object->skin->State(0, 0).back & 0xFFFFFF, 0x2E8B57u);
  ClosePage(holder);
}

TEST_F(ContainerAttachPageTest, AContainerWhoseBrowserAskedToCloseIsToldOnlyThat) {
  HWND free = OpenHeld(true);
  ASSERT_TRUE(free);
  HWND holder = OpenPage(folder_.Url("holder.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(holder && WaitPageReady(holder));
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(holder, "return heard.join(',')") == L"close:true"; }))
      << EvaluateText(holder, "return heard.join(',')");
  // Nothing else follows.
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(EvaluateText(holder, "return heard.join(',')"), L"close:true");
  ClosePage(holder);
}

TEST_F(ContainerAttachPageTest, AChildTheBrowserOpenedIsHeldUntilAnElementTakesItAndThenHearsItsTitle) {
  folder_.Write("taker.htm", kTakerPage);
  ContainerPointer popup;
  HWND opener = OpenPopup(&popup);
  ASSERT_TRUE(opener);
  EXPECT_EQ(HoldOf(popup), 1) << "no page listens to the popup yet";
  // A page takes the popup into an element.
  HWND taker = OpenTaker(folder_.Url("taker.htm"), popup);
  ASSERT_TRUE(taker);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(taker, "return heard.join(',')") == L"title:Popup title"; }))
      << EvaluateText(taker, "return heard.join(',')");
  EXPECT_EQ(HoldOf(popup), 0);
  EXPECT_EQ(GetParent(popup->hostWindow), FindIEServerWindow(taker));
  popup.Release();
  ClosePage(taker);
  ClosePage(opener);
}

TEST_F(ContainerAttachPageTest, AContainerAskedToLeaveWithThePageGoesBackAsItWasWhenThePageCloses) {
  folder_.Write("leaver.htm", LeaverPage());
  HWND owner = OpenNamed(folder_.Url("free.htm"), "owner", WB_ALLOWSVYN | WB_TRACKCHILDREN);
  ASSERT_TRUE(owner);
  ContainerPointer first = ContainerOf(owner);
  HWND free = OpenHeld(false, first);
  ASSERT_TRUE(free);
  ContainerPointer container = ContainerOf(free);
  container->relationFlags = WR_PARENTFRIEND;
  ASSERT_TRUE(Tracks(first, free));
  const HWND firstTarget = container->eventWindow;
  const LONG_PTR style = GetWindowLongPtrA(free, GWL_STYLE);
  HWND holder = OpenNamed(folder_.Url("leaver.htm"), "holder", WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(holder);
  ContainerPointer taker = ContainerOf(holder);
  ASSERT_TRUE(PumpUntil([&] { return GetParent(free) == FindIEServerWindow(holder); }));
  EXPECT_TRUE(GetPropA(free, "DETACH:ONCLOSE"));
  // The container left its first parent for the page's container.
  EXPECT_FALSE(Tracks(first, free));
  EXPECT_EQ(container->parent.Get(), taker.Get());
  EXPECT_EQ(VYNContainerRelationOf(container, taker), kRelationParent);
  EXPECT_EQ(VYNContainerRelationOf(container, first), 0);

  ClosePage(holder);
  ASSERT_TRUE(IsWindow(free)) << "the container lives on";
  EXPECT_EQ(GetAncestor(free, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetWindowLongPtrA(free, GWL_STYLE) & WS_CHILD, 0);
  EXPECT_EQ(GetWindowLongPtrA(free, GWL_STYLE) & WS_POPUP, style & WS_POPUP);
  EXPECT_FALSE(IsWindowVisible(free));
  EXPECT_FALSE(GetPropA(free, "ATTACHED:FROM"));
  EXPECT_FALSE(GetPropA(free, "DETACH:ONCLOSE"));
  EXPECT_EQ(container->parent.Get(), first.Get());
  EXPECT_EQ(container->eventWindow, firstTarget);
  EXPECT_TRUE(Tracks(first, free));
  EXPECT_EQ(VYNContainerRelationOf(container, first), kRelationParent);
  container.Release();
  taker.Release();
  first.Release();
  ClosePage(free);
  ClosePage(owner);
}

TEST_F(ContainerAttachPageTest, AnAttachedContainerNotAskedToLeaveEndsWithThePage) {
  HWND free = OpenHeld(false);
  ASSERT_TRUE(free);
  HWND holder = OpenNamed(folder_.Url("holder.htm"), "holder", WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(holder);
  ASSERT_TRUE(PumpUntil([&] { return GetParent(free) == FindIEServerWindow(holder); }));
  EXPECT_FALSE(GetPropA(free, "DETACH:ONCLOSE"));
  ClosePage(holder);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(free); }));
}

TEST_F(ContainerAttachPageTest, AMadeContainerTakesTheElementsParentAndRelations) {
  // "LoaderCSS" names a style-sheet file ("a") or is the style text ("b").
  folder_.Write("loader.css", "A{ color: green; }");
  std::string makerPage = kMakerPage;
  makerPage.replace(makerPage.find("Name=\"a\""), 8, "Name=\"a\" LoaderCSS=\"" + folder_.Path("loader.css") + "\"");
  makerPage.replace(makerPage.find("Name=\"b\""), 8, "Name=\"b\" LoaderCSS=\"B{ color: blue; }\"");
  folder_.Write("maker.htm", makerPage);
  HWND up = OpenNamed(folder_.Url("free.htm"), "up", WB_ALLOWSVYN);
  HWND side = OpenNamed(folder_.Url("free.htm"), "side", WB_ALLOWSVYN);
  ASSERT_TRUE(up && side);
  ContainerPointer parent = ContainerOf(up), related = ContainerOf(side);
  HWND maker = OpenNamed(folder_.Url("maker.htm"), "maker", WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(maker);
  ContainerPointer a, b;
  ASSERT_TRUE(PumpUntil([&] {
    a = ChildNamed(maker, "a");
    b = ChildNamed(maker, "b");
    return a.IsSet() && b.IsSet() && a->parent.Get() == parent.Get() && b->parent.Get() == parent.Get();
  })) << "both children take the element's parent";
  EXPECT_EQ(a->caller.Get(), related.Get());
  EXPECT_EQ(VYNContainerRelationOf(a, related), kRelationCaller);
  EXPECT_EQ(VYNContainerRelationOf(a, parent), kRelationParent);
  EXPECT_TRUE(!a->eventWindow || a->eventWindow == a->hostWindow) << "a page with the object model hears its own events";
  EXPECT_EQ(b->eventWindow, parent->hostWindow) << "one without it reports to its parent";
  EXPECT_EQ(VYNContainerRelationOf(b, parent), 0);
  EXPECT_EQ(HoldOf(a), 0) << "the element listens";
  EXPECT_STREQ(a->hostStyleSheet, "A{ color: green; }");
  EXPECT_STREQ(b->hostStyleSheet, "B{ color: blue; }");
  // Both live in the page that holds their elements.
  EXPECT_EQ(GetParent(a->hostWindow), FindIEServerWindow(maker));
  a.Release();
  b.Release();
  parent.Release();
  related.Release();
  ClosePage(maker);
  ClosePage(side);
  ClosePage(up);
}

TEST_F(ContainerAttachPageTest, AChildAskedToLeaveWithThePageGoesBackIntoItsOpenersPage) {
  std::string taker = kTakerPage;
  const std::string attach = "document.getElementById('slot').setAttribute('AttachFrom', all[i].Arguments);";
  taker.replace(taker.find(attach), attach.size(),
                "{ var c = all[i].Arguments; c.AutoDetachOnClose = true; "
                "document.getElementById('slot').setAttribute('AttachFrom', c); }");
  folder_.Write("leaver.htm", taker);
  ContainerPointer popup;
  HWND opener = OpenPopup(&popup);
  ASSERT_TRUE(opener);
  HWND host = popup->hostWindow;
  ContainerPointer first(popup->parent);
  HWND holder = OpenTaker(folder_.Url("leaver.htm"), popup);
  ASSERT_TRUE(holder);
  ASSERT_TRUE(PumpUntil([&] { return GetParent(host) == FindIEServerWindow(holder); }));
  EXPECT_TRUE(GetPropA(host, "DETACH:ONCLOSE"));
  ClosePage(holder);
  ASSERT_TRUE(IsWindow(host));
  EXPECT_EQ(GetParent(host), FindIEServerWindow(opener));
  EXPECT_NE(GetWindowLongPtrA(host, GWL_STYLE) & WS_CHILD, 0);
  EXPECT_EQ(popup->parent.Get(), first.Get());
  EXPECT_EQ(ChildNamed(opener, "popup").Get(), popup.Get());
  popup.Release();
  first.Release();
  ClosePage(opener);
}

// Two overlapping containers made by elements, one marked "TopMost": moved
// in the z-order in either order, the marked one ends over the other, which
// goes below its siblings; the page's TopMost member moves them the same way.
TEST_F(ContainerAttachPageTest, ATopMostContainerStaysOverOneWithout) {
  folder_.Write("stack.htm",
                "<html><head><title>stack</title></head><body>\r\n"
                "<div id=\"a\" Name=\"a\" TopMost=\"true\" style=\"behavior: url(#default#VYNContainer)\" "
                "offsetLeft=\"10\" offsetTop=\"10\" clientWidth=\"100\" clientHeight=\"60\"></div>\r\n"
                "<div id=\"b\" Name=\"b\" style=\"behavior: url(#default#VYNContainer)\" offsetLeft=\"30\" "
                "offsetTop=\"30\" clientWidth=\"100\" clientHeight=\"60\"></div>\r\n"
                "</body></html>\r\n");
  HWND page = OpenNamed(folder_.Url("stack.htm"), "stack", WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(page);
  ContainerPointer a, b;
  ASSERT_TRUE(PumpUntil([&] {
    a = ChildNamed(page, "a");
    b = ChildNamed(page, "b");
    return a.IsSet() && b.IsSet() && GetPropA(a->hostWindow, "TOPMOST") &&
           EvaluateText(page, "return typeof document.getElementById('b').TopMost") == L"boolean";
  })) << "both elements make their containers, the first marked top-most";
  HWND top = a->hostWindow, plain = b->hostWindow;
  HWND view = FindIEServerWindow(page);
  ASSERT_EQ(GetParent(top), view);
  ASSERT_EQ(GetParent(plain), view);
  EXPECT_EQ(EvaluateText(page, "return String(document.getElementById('a').TopMost)"), L"true");
  EXPECT_EQ(EvaluateText(page, "return String(document.getElementById('b').TopMost)"), L"false");
  // Where a window is among the view's children, from the top.
  auto place = [&](HWND window) {
    int at = 0;
    for (HWND child = GetWindow(view, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT), ++at) {
      if (child == window) return at;
    }
    return -1;
  };
  auto last = [&] { return GetWindow(GetWindow(view, GW_CHILD), GW_HWNDLAST); };
  const struct {
    const char* order;
    HWND first, second;
  } moves[] = {{"marked first", top, plain}, {"plain first", plain, top}};
  for (const auto& move : moves) {
    SetWindowPos(move.first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(move.second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(place(top), 0) << move.order;
    EXPECT_EQ(last(), plain) << move.order;
  }
  // The page turns the marks round.
  EXPECT_EQ(EvaluateText(page, "document.getElementById('b').TopMost = true; "
                               "document.getElementById('a').TopMost = false; return 'ok'"),
            L"ok");
  EXPECT_EQ(place(plain), 0);
  EXPECT_EQ(last(), top);
  a.Release();
  b.Release();
  ClosePage(page);
}

// The element's container object: "VYNId" stands for the container (and
// cannot be set), "LoaderCSS" reads the style given to its pages, and a
// container of the object model that was navigated once refuses a new
// "Loader" until its navigation state is reset.
TEST_F(ContainerAttachPageTest, TheContainerObjectNamesItsContainerAndGuardsRenavigation) {
  folder_.Write("one.htm", "<html><head><title>one</title></head><body>one</body></html>\r\n");
  folder_.Write("two.htm", "<html><head><title>two</title></head><body>two</body></html>\r\n");
  folder_.Write("owner.htm",
                "<html><head><title>owner</title></head><body>\r\n"
                "<div id=\"c\" Name=\"c\" Method=\"vyn\" LoaderCSS=\"C{ color: red; }\" "
                "style=\"behavior: url(#default#VYNContainer)\" offsetLeft=\"10\" offsetTop=\"10\" "
                "clientWidth=\"100\" clientHeight=\"60\"></div>\r\n"
                "<script>\r\n"
                "var c = document.getElementById('c');\r\n"
                "function load(url) { try { c.Loader = url; return 'loaded'; } catch (e) { return 'refused'; } }\r\n"
                "</script></body></html>\r\n");
  HWND owner = OpenNamed(folder_.Url("owner.htm"), "owner", WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(owner);
  ASSERT_TRUE(PumpUntil([&] { return EvaluateText(owner, "return typeof c.TopMost") == L"boolean"; }));
  // A page address as a script text.
  auto quoted = [&](const char* name) {
    std::string text;
    for (char ch : folder_.Url(name)) text += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    return "'" + text + "'";
  };
  EXPECT_EQ(EvaluateText(owner, "return c.LoaderCSS"), L"C{ color: red; }");
  EXPECT_EQ(EvaluateText(owner, "return c.VYNId ? c.VYNId.Name : 'none'"), L"c");
  EXPECT_EQ(EvaluateText(owner, "try { c.VYNId = 1; return 'set'; } catch (e) { return 'refused'; }"), L"refused");
  ContainerPointer child = ChildNamed(owner, "c");
  ASSERT_TRUE(child.IsSet());
  EXPECT_EQ(EvaluateText(owner, "return load(" + quoted("one.htm") + ")"), L"loaded");
  ASSERT_TRUE(PumpUntil([&] { return (child->navigationState & 0x80) != 0; }));
  EXPECT_EQ(EvaluateText(owner, "return load(" + quoted("two.htm") + ")"), L"refused");
  EvaluateText(owner, "c.ResetNavigationState(); return ''");
  EXPECT_EQ(EvaluateText(owner, "return load(" + quoted("two.htm") + ")"), L"loaded");
  child.Release();
  ClosePage(owner);
}

// A "Scrollable" container is an overlay painter: when the layout moves its
// element's box, the page engine tells it and its window moves along. One
// without the mark is no overlay: its window follows its element through the
// element's move event.
TEST_F(ContainerAttachPageTest, AScrollableContainerFollowsItsElementsBox) {
  folder_.Write("follow.htm",
                "<html><head><title>follow</title></head><body style=\"margin: 0\">\r\n"
                "<div id=\"spacer\" style=\"height: 10px\"></div>\r\n"
                "<div id=\"s\" Name=\"s\" Scrollable=\"true\" style=\"behavior: url(#default#VYNContainer); "
                "width: 100px; height: 40px\"></div>\r\n"
                "<div id=\"f\" Name=\"f\" style=\"behavior: url(#default#VYNContainer); width: 100px; "
                "height: 40px; border: 5px solid #000000\"></div>\r\n"
                "</body></html>\r\n");
  HWND page = OpenNamed(folder_.Url("follow.htm"), "follow", WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(page);
  HWND view = FindIEServerWindow(page);
  ContainerPointer s, f;
  // The top of a container's window in the view.
  auto top = [&](const ContainerPointer& container) {
    RECT rect = {};
    GetWindowRect(container->hostWindow, &rect);
    MapWindowPoints(HWND_DESKTOP, view, reinterpret_cast<POINT*>(&rect), 2);
    return rect.top;
  };
  ASSERT_TRUE(PumpUntil([&] {
    s = ChildNamed(page, "s");
    f = ChildNamed(page, "f");
    return s.IsSet() && f.IsSet() && top(s) == 10 && top(f) == 55;
  })) << "both containers are placed over their elements (inside a border): " << (f.IsSet() ? top(f) : -1) << " "
      << EvaluateText(page, "var f = document.getElementById('f'); return f.offsetTop + ',' + f.clientTop + ',' + "
                            "f.clientWidth + ',' + f.offsetWidth");
  // Only the scrollable one paints as an overlay.
  for (const ContainerPointer* container : {&s, &f}) {
    CVYNBehavior* behavior = BehaviorOfWindow((*container)->hostWindow);
    ASSERT_NE(behavior, nullptr);
    HTML_PAINTER_INFO info = {};
    ASSERT_EQ(behavior->GetPainterInfo(&info), S_OK);
    EXPECT_EQ((info.lFlags & kPainterOverlay) != 0, container == &s) << std::hex << info.lFlags;
  }

  EXPECT_EQ(EvaluateText(page, "document.getElementById('spacer').style.height = '70px'; return 'ok'"), L"ok");
  EXPECT_TRUE(PumpUntil([&] { return top(s) == 70; })) << "the scrollable one follows: " << top(s);
  EXPECT_TRUE(PumpUntil([&] { return top(f) == 115; })) << "the other one follows: " << top(f);
  s.Release();
  f.Release();
  ClosePage(page);
}

namespace {

// Hands every call on to the installed host, counting the page-state
// resets and navigations; asked whether a page may close, it runs what the
// test gives it meanwhile and answers as told.
class RecordingPageHost final : public ContainerPageHost {
 public:
  // The page host calls go on to: the one installed when the test set up.
  void PassTo(ContainerPageHost* real) { real_ = real; }
  int CreateBrowserControl(HWND window, HWND host, ContainerCreateParams* params) override {
    return real_->CreateBrowserControl(window, host, params);
  }
  void Navigate(const ContainerPointer& container, const char* url, DWORD flags) override {
    ++navigations;
    real_->Navigate(container, url, flags);
  }
  LONG TranslateKeyboardMessage(const ContainerPointer& container, const MSG* message) override {
    return real_->TranslateKeyboardMessage(container, message);
  }
  int CloseBrowser(const ContainerPointer& container) override { return real_->CloseBrowser(container); }
  void ApplyZoom(const ContainerPointer& container) override { real_->ApplyZoom(container); }
  IDispatch* ElementAtCursor(const ContainerPointer& container, HWND browserWindow) override {
    return real_->ElementAtCursor(container, browserWindow);
  }
  ContainerPointer CreateChildBrowserControl(HWND host, ContainerCreateParams* params) override {
    return real_->CreateChildBrowserControl(host, params);
  }
  IDispatch* ContainerScriptObject(const ContainerPointer& container) override {
    return real_->ContainerScriptObject(container);
  }
  bool ContainerOfScriptValue(const VARIANT* value, ContainerPointer* out) override {
    return real_->ContainerOfScriptValue(value, out);
  }
  void ReleaseHeldBrowserEvents(const ContainerPointer& container) override {
    real_->ReleaseHeldBrowserEvents(container);
  }
  bool ContainerValueIsTrue(const ContainerPointer& container, const wchar_t* name) override {
    return real_->ContainerValueIsTrue(container, name);
  }
  void ResetPageState(const ContainerPointer& container) override {
    ++resets;
    real_->ResetPageState(container);
  }
  bool AskPageToClose(const ContainerPointer&, bool* agreed) override {
    ++asks;
    if (duringAsk) duringAsk();
    if (agreed) *agreed = answer;
    return true;
  }

  int navigations = 0;
  int resets = 0;
  int asks = 0;
  bool answer = true;
  std::function<void()> duringAsk;

 private:
  ContainerPageHost* real_ = nullptr;
};

// A container element that may be sent to new loaders, its first loader
// given as page text.
const char kLoaderPage[] =
    "<html><head><title>loader</title></head><body>\r\n"
    "<div id=\"c\" Name=\"c\" Method=\"vyn allowsrenavigation\" LoaderAsCode=\"first page\" "
    "style=\"behavior: url(#default#VYNContainer)\" offsetLeft=\"10\" offsetTop=\"10\" clientWidth=\"100\" "
    "clientHeight=\"60\"></div>\r\n"
    "<script>var c = document.getElementById('c');</script></body></html>\r\n";

class ContainerLoaderPageTest : public ContainerAttachPageTest {
 protected:
  void SetUp() override {
    ContainerAttachPageTest::SetUp();
    folder_.Write("loader.htm", kLoaderPage);
    // Page text becomes an in-memory page, a script file that is not there
    // gives none, any other address stays as it is.
    previousHooks_ = SetContainerAddressHooks({nullptr, [](void*, const char* address, DWORD flags) -> char* {
                                                 if (strstr(address, "missing")) return nullptr;
                                                 char name[MAX_PATH * 2] = {};
                                                 if (!(flags & WB_USEADDRESSASCODE)) return StrDuplicate(address, 0);
                                                 return RegisterMemoryPage(address, name, sizeof(name), "html")
                                                            ? StrDuplicate(name, 0)
                                                            : nullptr;
                                               }});
    host_.PassTo(GetContainerPageHost());
    previousHost_ = SetContainerPageHost(&host_);
  }
  void TearDown() override {
    SetContainerPageHost(previousHost_);
    SetContainerAddressHooks(previousHooks_);
    ContainerAttachPageTest::TearDown();
  }

  // The loader page, with its child once the child was sent to its first page.
  HWND OpenLoader(ContainerPointer* child) {
    HWND page = OpenNamed(folder_.Url("loader.htm"), "loader", WB_ALLOWSVYN | WB_VISIBLE);
    if (!page) return nullptr;
    const bool sent = PumpUntil([&] {
      *child = ChildNamed(page, "c");
      return child->IsSet() && ShownPage(page) != 0;
    });
    return sent ? page : nullptr;
  }
  // The number of the in-memory page the element's loader names, 0 for none.
  static unsigned ShownPage(HWND page) {
    const std::wstring loader = EvaluateText(page, "return c.LoaderAsCode");
    return MemoryPageNumber(std::string(loader.begin(), loader.end()).c_str());
  }
  static bool PageKept(unsigned number) {
    HeapUniquePtr<char> text(CopyMemoryPage(number));
    return text != nullptr;
  }

  RecordingPageHost host_;
  ContainerPageHost* previousHost_ = nullptr;
  ContainerAddressHooks previousHooks_;
};

}  // namespace

// A loader that gives no page (a script file that is not there) is refused
// and changes nothing: the shown page keeps its state and its text. A new
// page text replaces the old one, whose in-memory page is freed, as the last
// one is once its container is gone (not before: the container may still
// show it when the element leaves).
TEST_F(ContainerLoaderPageTest, ALoaderWithoutAPageChangesNothingAndReplacedLoaderPagesAreFreed) {
  ContainerPointer child;
  HWND page = OpenLoader(&child);
  ASSERT_TRUE(page);
  const unsigned first = ShownPage(page);
  EXPECT_TRUE(PageKept(first));
  EXPECT_EQ(host_.resets, 0) << "the first page has nothing to reset";
  const int navigations = host_.navigations;

  EXPECT_EQ(EvaluateText(page, "try { c.Loader = 'C:\\\\missing\\\\x.js'; return 'set'; } "
                               "catch (e) { return 'refused'; }"),
            L"refused");
  EXPECT_EQ(host_.resets, 0) << "no page state is reset without a page to follow";
  EXPECT_EQ(host_.navigations, navigations);
  EXPECT_EQ(ShownPage(page), first) << "the container still names its page";
  EXPECT_TRUE(PageKept(first));

  EXPECT_EQ(EvaluateText(page, "c.LoaderAsCode = 'second page'; return 'set'"), L"set");
  EXPECT_EQ(host_.resets, 1);
  EXPECT_EQ(host_.navigations, navigations + 1);
  const unsigned second = ShownPage(page);
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_FALSE(PageKept(first)) << "the replaced loader page is freed";
  EXPECT_TRUE(PageKept(second));
  // The element leaves; its container, still held, keeps the page it shows.
  CVYNBehavior* behavior = BehaviorOfWindow(child->hostWindow);
  ASSERT_NE(behavior, nullptr);
  BehaviorWindowDetach(behavior);
  EXPECT_TRUE(PageKept(second)) << "the container still shows its loader page";
  child.Release();
  EXPECT_TRUE(PumpUntil([&] { return !PageKept(second); })) << "the last loader page goes with its container";
  ClosePage(page);
}

// While the page of a container that script opened is asked whether it may
// close, the outer page's nested Quit gets no second ask and a nested
// Loader is refused; an element that leaves meanwhile takes its container
// only once the ask returned.
TEST_F(ContainerLoaderPageTest, QuitIsNotAskedAgainWhileItsPageIsAsked) {
  ContainerPointer child;
  HWND page = OpenLoader(&child);
  ASSERT_TRUE(page);
  HWND window = child->hostWindow;
  SetPropA(window, "WEBB_INTERNALOPENER", reinterpret_cast<HANDLE>(1));
  std::wstring nested;
  host_.answer = false;
  host_.duringAsk = [&] {
    nested = EvaluateText(page, "var q = c.Quit(), l; try { c.Loader = 'other.htm'; l = 'set'; } "
                                "catch (e) { l = 'refused'; } return q + ',' + l");
  };
  EXPECT_EQ(EvaluateText(page, "return String(c.Quit())"), L"false") << "the page refused";
  EXPECT_EQ(host_.asks, 1);
  EXPECT_EQ(nested, L"false,refused");
  EXPECT_EQ(host_.resets, 0);

  // The element leaves while its container's page is asked.
  CVYNBehavior* behavior = BehaviorOfWindow(window);
  ASSERT_NE(behavior, nullptr);
  bool aliveDuringAsk = false;
  host_.answer = true;
  host_.duringAsk = [&] {
    BehaviorWindowDetach(behavior);
    aliveDuringAsk = IsWindow(window) && BehaviorOfWindow(window) == behavior;
  };
  EXPECT_EQ(EvaluateText(page, "return String(c.Quit())"), L"true");
  EXPECT_EQ(host_.asks, 2);
  EXPECT_TRUE(aliveDuringAsk) << "the container stays while its page is asked";
  host_.duringAsk = nullptr;
  child.Release();
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); })) << "it goes once the ask returned";
  ClosePage(page);
}
