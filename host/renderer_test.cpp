/*
 * Tests the browser site object against stub COM objects and, further down, against real pages.
 * The fixture tests build a renderer with no browser on a plain static window and call its COM
 * methods directly, as a browser would. They check return codes, filled-in structures and who
 * frees what. Free-function tests cover message similarity, message markup and version parsing.
 * The last group opens pages through the page host, drives the live renderer and reads back what
 * the page scripts recorded, so it has to pump messages. Several tests change process-wide
 * settings (message text, macro, instance name) and set them again before they end.
 */
#include "host/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/browser_ids.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "runtime/macro_table.h"
#include "script/dispatch_ex.h"
#include "ui/message_box.h"

namespace {

// An object whose properties are named values (a document, its window and
// the window's event, as the browser hands them over).
class NamedObject : public IDispatch {
 public:
  NamedObject() = default;
  NamedObject(const NamedObject&) = delete;
  NamedObject& operator=(const NamedObject&) = delete;
  ~NamedObject() {
    for (auto& entry : values_) VariantClear(&entry.second);
  }
  // The slot owns the new string, and the destructor's VariantClear frees it.
  void SetText(const wchar_t* name, const wchar_t* text) {
    VARIANT& v = Slot(name);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(text);
  }
  // Takes a signed LONG, so an error code with its top bit set is stored as a negative number:
  // 0x800A1391 becomes -2146823279, which is also what a page script reads.
  void SetNumber(const wchar_t* name, LONG number) {
    VARIANT& v = Slot(name);
    V_VT(&v) = VT_I4;
    V_I4(&v) = number;
  }
  // The slot takes a reference of its own, because VariantClear in the destructor releases one.
  void SetObject(const wchar_t* name, IDispatch* object) {
    VARIANT& v = Slot(name);
    V_VT(&v) = VT_DISPATCH;
    V_DISPATCH(&v) = object;
    object->AddRef();
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  // Reaching zero deletes nothing: the tests keep these objects on the stack or as members, so
  // their scope ends them and the count is bookkeeping.
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // An id is the slot's position plus one, so the first property gets 1 and 0 (DISPID_VALUE) is
  // never given out. Names match case-sensitively. The search does not stop at the first hit, so
  // of two slots with the same name the later one wins. The first unknown name ends the call,
  // which is how a property left out of an ErrorDocument shows up.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (size_t n = 0; n < values_.size(); ++n) {
        if (values_[n].first == names[i]) ids[i] = static_cast<DISPID>(n + 1);
      }
      if (ids[i] == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    // The lower bound is tested first, so a negative id such as DISPID_UNKNOWN never reaches the
    // cast to size_t.
    if (id < 1 || static_cast<size_t>(id) > values_.size()) return DISP_E_MEMBERNOTFOUND;
    if (result) {
      VariantInit(result);
      // The caller gets its own copy (a new string, or one more reference on an object) and must
      // clear it. The invoke flags are ignored, so every call acts as a property read.
      VariantCopy(result, &values_[id - 1].second);
    }
    return S_OK;
  }

 private:
  // Always appends, even for a name already present. The returned reference is good only until the
  // next call, since growing the vector may move its elements.
  VARIANT& Slot(const wchar_t* name) {
    values_.emplace_back(name, VARIANT());
    VariantInit(&values_.back().second);
    return values_.back().second;
  }
  std::vector<std::pair<std::wstring, VARIANT>> values_;
  ULONG refs_ = 1;
};

// A document whose window's event carries a script error; the event's
// properties named in `missing` are left out.
struct ErrorDocument {
  NamedObject document, window, event;
  // Builds the chain document.parentWindow.event, the path by which a script error's details are
  // reached. A name in `missing` leaves out exactly that one property, so each failed read can be
  // tested alone.
  explicit ErrorDocument(const wchar_t* missing = L"") {
    const std::wstring left(missing);
    if (left != L"errorLine") event.SetNumber(L"errorLine", 3);
    if (left != L"errorCharacter") event.SetNumber(L"errorCharacter", 9);
    if (left != L"errorCode") event.SetNumber(L"errorCode", 0x800A1391);
    // The blanks and the tab around the text, like the blanks around the URL below, are there to
    // show that the details are passed on untrimmed.
    if (left != L"errorMessage") event.SetText(L"errorMessage", L"  'x' is undefined\t");
    if (left != L"errorUrl") event.SetText(L"errorUrl", L" vyn:page.htm ");
    window.SetObject(L"event", &event);
    document.SetObject(L"parentWindow", &window);
  }
};

// A container on a plain host window, with a renderer that has no browser.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    host_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    container_.Assign(ContainerPointer(new VYNBASECONTAINER()));
    container_->hostWindow = host_;
    container_->name = MemStrDup("renderer");
  }
  void TearDown() override {
    // One test destroys the host window itself, so the handle may already be dead here.
    if (IsWindow(host_)) DestroyWindow(host_);
    OleUninitialize();
  }
  // The result starts with one reference that belongs to the test, so each test ends with Release.
  // The renderer also keeps its shared pointer to the container until it is destroyed.
  CVYNRenderer* Make(DWORD flags) { return new CVYNRenderer(container_, flags); }
  HWND host_ = nullptr;
  ContainerPointer container_;
};

// Checks each flag set in full. With the object model the base value is 0x0C012094, and the 0x8
// bit is added unless WB_ALLOWSSCROLLBAR is given. Without the object model the base is 0x0C876096
// and no namespaces are offered.
TEST_F(RendererTest, HostInfoFollowsTheObjectModelOption) {
  struct Case {
    DWORD flags;
    DWORD hostFlags;
    bool namespaces;
  } cases[] = {
      {WB_ALLOWSVYN, 0x0C012094 | 0x8, true},
      {WB_ALLOWSVYN | WB_ALLOWSSCROLLBAR, 0x0C012094, true},
      {0, 0x0C876096 | 0x8, false},
  };
  for (const Case& c : cases) {
    CVYNRenderer* renderer = Make(c.flags);
    DOCHOSTUIINFO info = {};
    ASSERT_EQ(renderer->GetHostInfo(&info), S_OK);
    // 20 is the structure's size with 4-byte pointers: three 32-bit fields and two pointers. The
    // structure was zeroed above, so the renderer must have filled the size in itself.
    EXPECT_EQ(info.cbSize, 20u);
    EXPECT_EQ(info.dwFlags, c.hostFlags) << std::hex << c.flags;
    EXPECT_EQ(info.pchHostNS != nullptr, c.namespaces);
    if (info.pchHostNS) {
      EXPECT_STREQ(info.pchHostNS, L"VYNCC;VYNCCX;VYN;");
    }
    ASSERT_TRUE(info.pchHostCss);
    EXPECT_STREQ(info.pchHostCss, L"FORM{ behavior: url( #default#VYNForm ); }\r\n");
    // Both strings are handed to the caller, who frees them with the COM task allocator.
    // CoTaskMemFree accepts the null namespace pointer of the last case.
    CoTaskMemFree(info.pchHostCss);
    CoTaskMemFree(info.pchHostNS);
    renderer->Release();
  }
}

TEST_F(RendererTest, AContainerElementsStyleSheetAndNamespacesFollowTheBrowsersOwn) {
  // The container's own texts are appended to the fixed ones, so the fixed form rule and
  // namespaces stay in front. The style sheet is added with or without the object model, but the
  // namespaces only with it.
  container_->hostStyleSheet = MemStrDup("P{ color: red; }");
  container_->extraNamespaces = MemStrDup("MINE;");
  for (DWORD flags : {DWORD(WB_ALLOWSVYN), DWORD(0)}) {
    CVYNRenderer* renderer = Make(flags);
    DOCHOSTUIINFO info = {};
    ASSERT_EQ(renderer->GetHostInfo(&info), S_OK);
    ASSERT_TRUE(info.pchHostCss);
    EXPECT_STREQ(info.pchHostCss, L"FORM{ behavior: url( #default#VYNForm ); }\r\nP{ color: red; }");
    if (flags) {
      ASSERT_TRUE(info.pchHostNS);
      EXPECT_STREQ(info.pchHostNS, L"VYNCC;VYNCCX;VYN;MINE;");
    } else {
      EXPECT_EQ(info.pchHostNS, nullptr) << "no namespaces without the object model";
    }
    CoTaskMemFree(info.pchHostCss);
    CoTaskMemFree(info.pchHostNS);
    renderer->Release();
  }
}

TEST_F(RendererTest, WithoutTheObjectModelThePageHasNoExternalObject) {
  CVYNRenderer* renderer = Make(0);
  // Starts as a non-null dummy, so the null check below proves that GetExternal wrote the result
  // and did not merely return S_OK.
  IDispatch* external = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(renderer->GetExternal(&external), S_OK);
  EXPECT_EQ(external, nullptr);
  // Before the VYNCC object exists no table answers IDispatch.
  IDispatch* dispatch = nullptr;
  EXPECT_EQ(renderer->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), E_NOINTERFACE);
  renderer->Release();
}

TEST_F(RendererTest, WindowAnswersNothingOnceTheHostIsGone) {
  CVYNRenderer* renderer = Make(WB_ALLOWSVYN);
  HWND window = nullptr;
  EXPECT_EQ(renderer->GetWindow(&window), S_OK);
  EXPECT_EQ(window, host_);
  DestroyWindow(host_);
  window = nullptr;
  EXPECT_EQ(renderer->GetWindow(&window), S_FALSE);
  EXPECT_EQ(window, nullptr);
  // A null out pointer is accepted here and still answered with S_OK.
  EXPECT_EQ(renderer->GetOverrideKeyPath(nullptr, 0), S_OK);
  LPOLESTR path = nullptr;
  ASSERT_EQ(renderer->GetOptionKeyPath(&path, 0), S_OK);
  // Only the 16 characters of the fixed prefix are compared, because the instance name that
  // follows depends on the running program.
  EXPECT_EQ(wcsncmp(path, L"SOFTWARE\\Corvan\\", 16), 0);
  EXPECT_NE(wcsstr(path, L"\\MSHTML\\VYN"), nullptr);
  CoTaskMemFree(path);
  renderer->Release();
}

// A browser that notes the calls its host makes as it closes it.
class ClosingBrowser final : public IOleInPlaceObject, public IOleObject {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The class has two COM bases, and so two IUnknown parts. IUnknown is always answered through
    // IOleObject, which keeps the object's identity the same whichever interface is asked.
    if (iid == IID_IUnknown || iid == IID_IOleObject) {
      *out = static_cast<IOleObject*>(this);
    } else if (iid == IID_IOleInPlaceObject || iid == IID_IOleWindow) {
      *out = static_cast<IOleInPlaceObject*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // Never deletes, as the test keeps the browser on the stack. That also lets it read `refs` and
  // `calls` after the host has let go.
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  // IOleWindow / IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND*) override { return E_NOTIMPL; }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override { return Note("InPlaceDeactivate"); }
  STDMETHODIMP UIDeactivate() override { return Note("UIDeactivate"); }
  STDMETHODIMP SetObjectRects(LPCRECT, LPCRECT) override { return E_NOTIMPL; }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }
  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override { return Note(site ? "SetClientSite" : "SetClientSite(null)"); }
  STDMETHODIMP GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP Close(DWORD) override { return Note("Close"); }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override { return E_NOTIMPL; }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return E_NOTIMPL; }
  STDMETHODIMP IsUpToDate() override { return E_NOTIMPL; }
  STDMETHODIMP GetUserClassID(CLSID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // Joins the call names with commas in the order they arrive, so one string comparison checks
  // both which calls were made and their sequence.
  HRESULT Note(const char* call) {
    calls += std::string(calls.empty() ? "" : ",") + call;
    return S_OK;
  }
  ULONG refs = 1;
  std::string calls;
};

// Closing the host takes the browser out of place (its user interface
// first) before it is closed and let go of its site.
TEST_F(RendererTest, ClosingDeactivatesTheBrowserInPlaceFirst) {
  CVYNRenderer* renderer = Make(WB_ALLOWSVYN);
  ClosingBrowser browser;
  // AttachBrowser takes over a reference without adding one, so the test adds the one it gives
  // away. The count goes from 1 to 2 and must be back at 1 after Close.
  browser.AddRef();
  renderer->AttachBrowser(static_cast<IOleObject*>(&browser));
  renderer->Close();
  EXPECT_EQ(browser.calls, "UIDeactivate,InPlaceDeactivate,Close,SetClientSite(null)");
  EXPECT_EQ(browser.refs, 1u) << "the host let go of the browser";
  renderer->Release();
}

TEST_F(RendererTest, KeysTheBrowserNeverSeesWithoutABrowser) {
  CVYNRenderer* renderer = Make(WB_ALLOWSVYN);
  MSG message = {host_, WM_KEYDOWN, 'A', 0};
  // 1 means the browser did not see the key, so the caller goes on handling the message itself.
  EXPECT_EQ(renderer->TranslateBrowserAccelerator(&message), 1);
  renderer->Release();
}

TEST_F(RendererTest, CommandsOutsideTheHandlerGroupAreUnknown) {
  CVYNRenderer* renderer = Make(WB_ALLOWSVYN);
  // Both calls use the same command number, once with no group and once with a foreign one, so the
  // group alone decides the refusal.
  EXPECT_EQ(renderer->Exec(nullptr, 40, 0, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);
  const GUID otherGroup = {0xDE4BA900, 0x59CA, 0x11CF, {0x95, 0x92, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
  EXPECT_EQ(renderer->Exec(&otherGroup, 40, 0, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);
  renderer->Release();
}

// A site without a container asks no page: the browser's own print and find
// dialogs stay shut, and the context menu is as for a page that was not called.
TEST_F(RendererTest, WithoutAContainerNoDialogOfTheBrowsersOwnOpens) {
  NamedObject element;
  for (DWORD flags : {static_cast<DWORD>(WB_ALLOWSVYN), 0ul}) {
    CVYNRenderer* renderer = new CVYNRenderer(ContainerPointer(), flags);
    for (DWORD command : {42ul, static_cast<DWORD>(OLECMDID_PRINT), static_cast<DWORD>(OLECMDID_PRINTPREVIEW),
                          static_cast<DWORD>(OLECMDID_PAGESETUP)}) {
      // S_OK tells the browser that its host dealt with the command, which is what keeps the
      // browser's own dialog from opening.
      EXPECT_EQ(renderer->Exec(&kCgidDocHostCommandHandler, command, 0, nullptr, nullptr), S_OK)
          << command << " flags " << flags;
    }
    POINT point = {1, 2};
    // S_OK suppresses the browser's context menu, while E_NOTIMPL lets the browser show its own.
    // With no page to ask, the object-model flag alone decides.
    EXPECT_EQ(renderer->ShowContextMenu(0, &point, nullptr, &element), flags ? S_OK : E_NOTIMPL) << flags;
    renderer->Release();
  }
}

TEST(PageMessageTest, MessagesLikeTheBrowsersOwnAreRecognised) {
  const char reference[] = "Stop running this script?";
  struct Case {
    const char* text;
    bool similar;
  } cases[] = {
      {"Stop running this script?", true},
      {"Stop running script?", true},          // 20 of 25 in order
      {"Do you want to stop this?", false},
      {"", false},
  };
  // The reference has 25 bytes, so 0.75 needs at least 19 of them in order (18.75 rounded up).
  // Dropping "this " leaves 20, or 0.8, which still counts as the same message.
  for (const Case& c : cases) EXPECT_EQ(TextSimilarity(c.text, reference) >= 0.75f, c.similar) << c.text;
  // An empty reference must give 0 and not a division by its length.
  EXPECT_FLOAT_EQ(TextSimilarity("abc", ""), 0.0f);
  // The score is divided by the reference's length, not the text's, so extra characters in the
  // text cost nothing: "abc" is found whole inside "xaybzc", giving 3/3.
  EXPECT_FLOAT_EQ(TextSimilarity("xaybzc", "abc"), 1.0f);
}

TEST(PageMessageTest, LineBreaksBecomeBoxMarkup) {
  // A CR LF pair yields one "[br]", not two, and a lone LF yields one as well.
  EXPECT_EQ(PageMessageText(L"one\r\ntwo\nthree"), "one[br]two[br]three");
  EXPECT_EQ(PageMessageText(std::wstring(2000, L'a').c_str()).size(), 1024u);
  EXPECT_EQ(PageMessageText(nullptr), "");
}

TEST_F(RendererTest, AMessageLikeTheBrowsersOwnIsAnsweredNo) {
  SetBrowserMessageText("Stop running this script?");
  CVYNRenderer* renderer = Make(WB_ALLOWSVYN);
  // Starts at 0, which is no button's id, so IDNO can only have come from ShowMessage.
  LRESULT answer = 0;
  EXPECT_EQ(renderer->ShowMessage(host_, const_cast<LPOLESTR>(L"Stop running this script?"), nullptr, MB_YESNO,
                                  nullptr, 0, &answer),
            S_OK);
  EXPECT_EQ(answer, IDNO);
  renderer->Release();
  SetBrowserMessageText(nullptr);
}

// A page's own message box is the container's box, captioned with the
// application's name (the caption "%applicationname%" expanded).
TEST_F(RendererTest, APagesMessageBoxIsCaptionedWithTheApplicationName) {
  ASSERT_EQ(DefineMacro("!applicationname", "Caption Test App"), 1);
  // A reference far from the message sent below: "Saved." has 6 bytes, so it can reach at most
  // 6/25 = 0.24 and is shown in a box instead of being answered "No".
  SetBrowserMessageText("Stop running this script?");
  CVYNRenderer* renderer = Make(WB_ALLOWSVYN);
  std::string caption;
  std::string message;
  const DWORD boxThread = GetCurrentThreadId();
  bool timedOut = false;
  // ShowMessage does not return while its box is open, so a second thread has to find the box,
  // read its caption and close it.
  std::thread driver([&] {
    HWND box = nullptr;
    // The elapsed time is an unsigned difference, so the 10-second limit holds even if the tick
    // count wraps during the wait.
    for (DWORD start = GetTickCount(); !box && GetTickCount() - start < 10000;) {
      box = FindWindowA(kMessageBoxWindowClassName, nullptr);
      if (!box) Sleep(10);
    }
    if (!box) {
      // No box to close: a quit request ends the box's modal loop, so the
      // test fails on the caption instead of waiting for ever.
      timedOut = true;
      PostThreadMessageA(boxThread, WM_QUIT, 0, 0);
      return;
    }
    char text[128] = {};
    GetWindowTextA(box, text, sizeof(text));
    caption = text;
    // Posted rather than sent, so the driver thread ends without waiting for the box to handle it.
    PostMessageA(box, WM_CLOSE, 0, 0);
  });
  LRESULT answer = 0;
  EXPECT_EQ(renderer->ShowMessage(host_, const_cast<LPOLESTR>(L"Saved."), nullptr, MB_OK, nullptr, 0, &answer), S_OK);
  // The driver writes `caption` and `timedOut` without a lock, so they may be read only after this
  // join.
  driver.join();
  MSG quit;
  // Takes out a quit message that nothing consumed. Left in the queue, it would end the next
  // message loop run on this thread.
  if (timedOut) PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  EXPECT_FALSE(timedOut) << "the box never showed";
  EXPECT_EQ(caption, "Caption Test App");
  renderer->Release();
  SetBrowserMessageText(nullptr);
  DefineMacro("-applicationname", "");
}

TEST(BrowserSetUpTest, VersionsAreReadFromTheRegistryText) {
  struct Case {
    const char* text;
    int version;
  } cases[] = {
      {"9.11.9600.18097", 11}, {"9.10.9200.16384", 10}, {"9.0.8112.16421", 9},
      {"8.0.7601.17514", 8},   {"9.5.0.0", 7},          {"garbage", 7},
  };
  // The second argument is the answer for text that gives no version. For text starting with 9 the
  // second number decides: 9.11 gives 11, 9.10 gives 10 and 9.0 gives 9, while 9.5 fits none and
  // falls back to 7.
  for (const Case& c : cases) EXPECT_EQ(MSHTMLVersionFromText(c.text, 7), c.version) << c.text;
  // The accepted range begins above 5.01 and no later than 5.50. A null text passes too, so a
  // version that could not be read does not count as too old.
  EXPECT_TRUE(CheckBrowserVersionText("5.50.4134.0600"));
  EXPECT_FALSE(CheckBrowserVersionText("5.01.2600.0000"));
  EXPECT_FALSE(CheckBrowserVersionText("4.72.3110.0"));
  EXPECT_TRUE(CheckBrowserVersionText(nullptr));
  EXPECT_EQ(VYNCCCheckBrowserVersion(), 1);  // Wine's browser is recent enough
  EXPECT_GE(GetMSHTMLVersion(), 5);
}

// The option keys are named by the application's instance name, both where
// set-up writes them and where the browser is told to read them.
TEST_F(RendererTest, OptionKeysAreNamedByTheInstanceNameAndEndWithThemesAsText) {
  // The process id keeps test runs going on at the same time from sharing, and deleting, each
  // other's registry keys.
  const std::string instance = ".VYN{RENDERER.TEST." + std::to_string(GetCurrentProcessId()) + "}";
  // Must come before the set-up call below, which writes the option keys under this name.
  SetPageHostInstanceName(instance.c_str());
  EXPECT_EQ(VYNCCSetBrowserFeatures(), 1);
  for (const DWORD flags : {static_cast<DWORD>(WB_ALLOWSVYN), 0ul}) {
    const std::string kind = flags ? "VYN" : "WebBrowser";
    const std::string key = "SOFTWARE\\Corvan\\" + instance + "\\MSHTML\\" + kind;
    CVYNRenderer* renderer = Make(flags);
    LPOLESTR path = nullptr;
    ASSERT_EQ(renderer->GetOptionKeyPath(&path, 0), S_OK);
    // The browser is given the path without a root key, and the same text opens under
    // HKEY_CURRENT_USER below. This ties the place written to the place read.
    EXPECT_EQ(std::wstring(path), std::wstring(key.begin(), key.end()));
    CoTaskMemFree(path);
    renderer->Release();
    char value[16] = {};
    DWORD size = sizeof(value) - 1;
    DWORD type = 0;
    ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, (key + "\\Main").c_str(), "UseThemes", RRF_RT_ANY, &type, value,
                           &size),
              ERROR_SUCCESS)
        << key;
    // The type is checked as well as the content, since RRF_RT_ANY would accept a value stored as
    // a number.
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::string(value, 3), "yes");
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
  }
  // RegDeleteKey refuses a key that still has subkeys, so the loop removes both kinds first and
  // the parents follow from the inside out.
  RegDeleteKeyA(HKEY_CURRENT_USER, ("SOFTWARE\\Corvan\\" + instance + "\\MSHTML").c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, ("SOFTWARE\\Corvan\\" + instance).c_str());
  // Without a name set the executable's base name stands in.
  SetPageHostInstanceName(nullptr);
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  const std::string name = strrchr(module, '\\') + 1;
  // The instance name drops the extension, but the emulation value read below is named by the full
  // file name, so `name` keeps it.
  EXPECT_EQ(PageHostInstanceName(), name.substr(0, name.rfind('.')));
  DWORD emulation = 0;
  DWORD size = sizeof(emulation);
  std::string feature = "SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
  ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, feature.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &emulation,
                         &size),
            ERROR_SUCCESS);
  EXPECT_EQ(emulation, 9000u);
}

}  // namespace

namespace {

// The page functions of the decisions the site hands to pages, each noting
// its call in "heard" (the container's name first); print answers true (the
// page prints), the others false.
const char kDecisionsPage[] =
    "<html><head><title>Decisions</title><script>\r\n"
    "var heard = [];\r\n"
    "function VYNOnContextMenu(container, id, x, y, scope) {\r\n"
    "  heard.push('menu ' + container.Name + ' ' + id + ' ' + x + ' ' + y + ' ' + typeof scope); return false;\r\n"
    "}\r\n"
    "function VYNOnPrint(container) { heard.push('print ' + container.Name); return true; }\r\n"
    "function VYNOnPrintPreview(container) { heard.push('preview ' + container.Name); return false; }\r\n"
    "function VYNOnPageSetup(container) { heard.push('setup ' + container.Name); return false; }\r\n"
    "function VYNOnShowFind(container) { heard.push('find ' + container.Name); return false; }\r\n"
    "var details = '';\r\n"
    "function VYNOnScriptError(container, values) {\r\n"
    "  var v = new VBArray(values).toArray();\r\n"
    "  details = v[0] + ',' + v[1] + ',[' + v[2] + '],' + v[3] + ',[' + v[4] + '],' + v[5];\r\n"
    "  heard.push('error ' + container.Name + ' ' + (String(v[2]).indexOf('noSuchFunction') >= 0)); return true;\r\n"
    "}\r\n"
    "</script></head><body>decisions</body></html>\r\n";

// The context menu, the print commands and the script errors of a container
// go to its event window: the page that took over the container's events
// hears them, with the container's object first; the container's own page
// then hears nothing.
TEST(RendererEventWindowTest, TheContainersDecisionsGoToItsEventWindow) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("decisions.htm", kDecisionsPage);
  // Both windows load the same page, and each has its own `heard` array. Which array fills up
  // shows which page was asked.
  HWND source = OpenPage(folder.Url("decisions.htm"), WB_ALLOWSVYN, ContainerPointer(), "Source");
  HWND listener = OpenPage(folder.Url("decisions.htm"), WB_ALLOWSVYN, ContainerPointer(), "Listener");
  ASSERT_TRUE(WaitPageReady(source));
  ASSERT_TRUE(WaitPageReady(listener));
  ContainerPointer container = ContainerOf(source);
  ASSERT_TRUE(container.IsSet());
  MemFree(container->name);
  container->name = MemStrDup("origem");
  // A container object's Name is its page window's name when that has one.
  Evaluate(source, "window.name = 'origem'");
  // From here the listener's page is asked in place of the container's own.
  container->eventWindow = HostOf(listener);
  CVYNRenderer* renderer = ContainerRenderer(container);
  ASSERT_TRUE(renderer);

  VARIANT body = Evaluate(source, "return document.body");
  ASSERT_EQ(V_VT(&body), VT_DISPATCH);
  // The negative coordinate shows that the sign survives the way to the script.
  POINT point = {12, -3};
  EXPECT_EQ(renderer->ShowContextMenu(5, &point, nullptr, V_DISPATCH(&body)), S_OK);  // "vyn": no menu
  VariantClear(&body);
  // The page's answer picks the result: true for print gives S_OK, false for preview and page
  // setup gives OLECMDERR_E_NOTSUPPORTED. Find returns S_OK even though its page function answers
  // false.
  EXPECT_EQ(renderer->Exec(&kCgidDocHostCommandHandler, OLECMDID_PRINT, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(renderer->Exec(&kCgidDocHostCommandHandler, OLECMDID_PRINTPREVIEW, 0, nullptr, nullptr),
            OLECMDERR_E_NOTSUPPORTED);
  EXPECT_EQ(renderer->Exec(&kCgidDocHostCommandHandler, OLECMDID_PAGESETUP, 0, nullptr, nullptr),
            OLECMDERR_E_NOTSUPPORTED);
  EXPECT_EQ(renderer->Exec(&kCgidDocHostCommandHandler, 42, 0, nullptr, nullptr), S_OK);
  // The failing call runs from a timer, outside Evaluate, so nothing catches the error and the
  // browser reports it to its site.
  Evaluate(source, "window.setTimeout('noSuchFunction();', 1)");
  // Six entries are due: menu, print, preview, setup, find and error. The last arrives only while
  // this thread pumps messages, hence the wait.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(listener, "return heard.length") >= 6; }, 5000));
  EXPECT_EQ(EvaluateText(listener, "return heard.join('|')"),
            L"menu origem 5 12 -3 object|print origem|preview origem|setup origem|find origem|error origem true");
  EXPECT_EQ(EvaluateNumber(source, "return heard.length"), 0);
  // Cleared before the pages close, so the container does not go on pointing at the listener's
  // host.
  container->eventWindow = nullptr;
  container.Release();
  ClosePage(source);
  ClosePage(listener);
  OleUninitialize();
}

// A script error reaches the page with its details as the browser gave them;
// one whose details cannot all be read ends with the reason and no event.
TEST(RendererEventWindowTest, ScriptErrorDetailsReachThePageAsTheyAre) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("errors.htm", kDecisionsPage);
  HWND page = OpenPage(folder.Url("errors.htm"), WB_ALLOWSVYN);
  ASSERT_TRUE(WaitPageReady(page));
  ContainerPointer container = ContainerOf(page);
  ASSERT_TRUE(container.IsSet());
  CVYNRenderer* renderer = ContainerRenderer(container);
  ASSERT_TRUE(renderer);
  // Plays the browser's part in reporting a script error. The input variant borrows the document
  // without adding a reference, and so is never cleared. A null document leaves it empty.
  auto report = [&](IDispatch* document, VARIANT* out) {
    VARIANT in;
    VariantInit(&in);
    if (document) {
      V_VT(&in) = VT_DISPATCH;
      V_DISPATCH(&in) = document;
    }
    VariantInit(out);
    return renderer->Exec(&kCgidDocHostCommandHandler, kCommandShowScriptError, 0, &in, out);
  };
  ErrorDocument whole;
  VARIANT out;
  EXPECT_EQ(report(&whole.document, &out), S_OK);
  EXPECT_EQ(V_VT(&out), VT_BOOL);
  // The line and character come through as 3 and 9, the code as signed decimal (0x800A1391 is
  // -2146823279), and the brackets make the kept blanks and tab visible.
  EXPECT_EQ(EvaluateText(page, "return details"),
            L"3,9,[  'x' is undefined\t],-2146823279,[ vyn:page.htm ],true");
  Evaluate(page, "details = ''; heard = []");
  const struct {
    const wchar_t* missing;
  } cases[] = {{L"errorLine"}, {L"errorCharacter"}, {L"errorCode"}, {L"errorMessage"}, {L"errorUrl"}};
  for (const auto& c : cases) {
    ErrorDocument partial(c.missing);
    // The error of the failed name lookup is returned unchanged, and the output stays empty
    // because no page gave an answer.
    EXPECT_EQ(report(&partial.document, &out), DISP_E_UNKNOWNNAME) << c.missing;
    EXPECT_EQ(V_VT(&out), VT_EMPTY) << c.missing;
  }
  EXPECT_EQ(report(nullptr, &out), E_NOINTERFACE) << "no document object";
  // `heard` was emptied before the loop, so 0 covers all five partial documents and the call
  // without one.
  EXPECT_EQ(EvaluateNumber(page, "return heard.length"), 0) << "no event";
  container.Release();
  ClosePage(page);
  OleUninitialize();
}

// Script objects of a container's page answer the browser's ambient
// download-control property with the flags of the container's site object.
TEST(RendererEventWindowTest, ObjectsOfAPageAnswerTheSitesDownloadControlFlags) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("plain.htm", "<html><body>plain</body></html>\r\n");
  const struct {
    DWORD flags;
    LONG download;
  } cases[] = {{WB_ALLOWSVYN, 0x44070}, {0, 0x42070}};
  // The two expected values differ only in the bits 0x4000 (with the object model) and 0x2000
  // (without it).
  for (const auto& c : cases) {
    HWND window = OpenPage(folder.Url("plain.htm"), c.flags);
    ASSERT_TRUE(WaitPageReady(window));
    // The object's own handler refuses every member, so the value read below can come only from
    // the common dispatch code and the host passed in here.
    CVYNDispatchEx* object = CVYNDispatchEx::Create(L"VYNReturn", HostOf(window), nullptr,
                                                    [](CVYNDispatchEx*, DISPID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                                       EXCEPINFO*, IServiceProvider*) { return DISP_E_MEMBERNOTFOUND; },
                                                    0x10001);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    // -5512 is the standard id of the ambient download-control property
    // (DISPID_AMBIENT_DLCONTROL).
    EXPECT_EQ(object->InvokeEx(-5512, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr), S_OK);
    EXPECT_EQ(V_VT(&value), VT_I4);
    EXPECT_EQ(V_I4(&value), c.download) << std::hex << c.flags;
    object->Release();
    ClosePage(window);
  }
  OleUninitialize();
}

}  // namespace
