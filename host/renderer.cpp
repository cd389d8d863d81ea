// The browser site object and the browser event sink.
#include "host/com_object.h"
#include "host/renderer.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "host/browser_event_args.h"
#include "host/browser_ids.h"
#include "host/browser_services.h"
#include "host/browser_window_events.h"
#include "host/dispatch_names.h"
#include "host/drop_target.h"
#include "host/new_window.h"
#include "host/page_host.h"
#include "host/stand_in/stand_in_engine.h"
#include "runtime/blowfish.h"
#include "runtime/charset.h"
#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/keyed_list.h"
#include "runtime/process_log.h"
#include "runtime/script_array.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_messages.h"
#include "script/object_scope.h"
#include "script/page_call.h"
#include "script/script_classes.h"
#include "script/vyncc_object.h"
#include "ui/behavior.h"
#include "ui/child_container.h"
#include "ui/container_flags.h"
#include "ui/message_box.h"
#include "ui/window_show.h"

namespace {

// The service id under which QueryService hands out external_. It counts there only together with
// IDispatchEx; any other interface asked under this id goes on to BrowserServiceFor.
constexpr GUID kServiceVYNCC = {0xC85AFC96, 0xD4B4, 0x4C0C, {0xB7, 0xA5, 0x59, 0xC8, 0x6B, 0x73, 0xA0, 0xD6}};
// Base host flags for VYN pages and for plain ones. The constructor picks one of the two by
// WB_ALLOWSVYN, may add kFlagScrollNo, and GetHostInfo passes the result to the browser.
constexpr DWORD kFlagsVyn = 0x0C012094;
constexpr DWORD kFlagsPlain = 0x0C876096;
constexpr DWORD kFlagScrollNo = 0x8;

// The factory in force until SetContainerObjectFactory installs another. It still works for a
// container that is not set, which gives an object without a host window.
CVYNDispatchEx* BareContainerObject(const ContainerPointer& container) {
  return CVYNDispatchEx::Create(L"VYNIBC", container.IsSet() ? container->hostWindow : nullptr,
                                MemberListResolver, nullptr, kDispNamed);
}
ContainerObjectFactory volatile g_containerObjectFactory = BareContainerObject;

void LogPageError(DWORD code) { LogPrintf("*** VYNCCError: %08X (no error box installed)", static_cast<unsigned>(code)); }
// Not null at any time: SetPageErrorReporter turns null back into LogPageError. ReportScriptError
// relies on this and calls it without a check.
PageErrorReporter volatile g_pageErrorReporter = LogPageError;

// A page's error code when its page was not called.
constexpr DWORD kPageScriptErrorCode = 0x80000017;

// The text enciphered under the package password in force, as Base64 ("" when
// it cannot be enciphered: the text never reaches the log in the clear).
std::string EncipheredForLog(const std::string& text, const char* password) {
  // The result is checked before it is copied, because building a std::string from a null pointer
  // is undefined. The buffer belongs to this function and is freed once the copy is made.
  char* enciphered = EncryptToBase64(text.c_str(), password);
  std::string out = enciphered ? enciphered : "";
  MemFree(enciphered);
  return out;
}

// The ANSI text of an event value as it is; empty for non-texts.
std::string EventText(const VARIANT* value) {
  // Null values and values that give no ANSI text both end as "", so callers can use the result,
  // or its c_str(), without a check.
  std::string text;
  if (!value) return text;
  char* ansi = VariantToAnsiString(value, 0);
  if (ansi) {
    text = ansi;
    MemFree(ansi);
  }
  return text;
}

// Tells Wine by a registry key it keeps under the machine's Software branch. The key is opened
// just to see whether it exists; CreateBrowserObject uses the answer to choose the page engine.
bool UnderWine() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wine", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Guards BrowserMessage(), which SetBrowserMessageText writes and ShowMessage reads. Take it
// around any use of the returned reference.
CriticalSection g_messageLock;
// Guards the container's renderer field against readers on other threads.
CriticalSection g_rendererLock;
// Made on first use and not destroyed, so the string stays valid even while the process's static
// objects are being torn down.
std::string& BrowserMessage() {
  static auto* text = new std::string();
  return *text;
}

// The caption of a page's message boxes: the application's name (the box
// expands the macro).
constexpr char kPageMessageCaption[] = "%applicationname%";

}  // namespace

// Sets the text whose look-alikes ShowMessage answers by itself. Null or "" turns that off, since
// TextSimilarity gives 0 for an empty reference.
void SetBrowserMessageText(const char* text) {
  SectionLock lock(g_messageLock);
  BrowserMessage() = text ? text : "";
}

// The length of the longest common subsequence divided by the length of the reference, from 0 to
// 1. "abcd" against "abxd" shares a, b, d, so 3 / 4 = 0.75. The length of the text does not count:
// "a1b2" against "ab" scores 1.0, so a message that contains the reference with more text around
// it still matches in full.
float TextSimilarity(const char* text, const char* reference) {
  if (!text || !reference || !*text || !*reference) return 0.0f;
  const size_t length = strlen(reference);
  // Two rows of the usual table are enough, as a cell needs just its left, upper and upper-left
  // neighbours. Index 0 stands for the empty reference prefix and stays 0.
  std::vector<unsigned> previous(length + 1, 0), current(length + 1, 0);
  for (const char* c = text; *c; ++c) {
    current[0] = 0;
    for (size_t i = 1; i <= length; ++i) {
      current[i] = *c == reference[i - 1] ? previous[i - 1] + 1 : (current[i - 1] > previous[i] ? current[i - 1] : previous[i]);
    }
    // After the swap the finished row is in previous, which is why the result is read from
    // previous and not from current.
    previous.swap(current);
  }
  return static_cast<float>(previous[length]) / static_cast<float>(length);
}

// Turns a page's message into one line of ANSI text with "[br]" for line breaks, the form in which
// ShowMessage compares it with the browser message. "a\r\nb\nc" becomes "a[br]b[br]c"; a "\r"
// without "\n" is kept as it is. Null gives "".
std::string PageMessageText(const wchar_t* text) {
  std::wstring wide(text ? text : L"");
  // The cut is made on the wide text, before conversion, so it cannot split a multi-byte ANSI
  // character. It also bounds the work of TextSimilarity, which grows with the product of both
  // lengths.
  if (wide.size() > 1024) wide.resize(1024);
  char* ansi = WideToAnsiAlloc(wide.c_str(), 0);
  std::string message(ansi ? ansi : "");
  MemFree(ansi);
  std::string out;
  for (size_t i = 0; i < message.size(); ++i) {
    // "\r\n" is tested before the single "\n", and the extra step over its second character keeps
    // one line break from giving two marks.
    if (message.compare(i, 2, "\r\n") == 0) {
      out += "[br]";
      ++i;
    } else if (message[i] == '\n') {
      out += "[br]";
    } else {
      out += message[i];
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Event sink

class CIBCEventSink final : public IDispatch {
 public:
  // The sink keeps a plain pointer without a reference. The renderer holds the sink, so a
  // reference back would keep both alive for good.
  explicit CIBCEventSink(CVYNRenderer* renderer) : renderer_(renderer) {}
  // Close calls this before it gives up its reference to the sink. A browser that still holds the
  // sink can then go on calling Invoke, which returns S_OK and does nothing.
  void Detach() { renderer_ = nullptr; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The event interface is a dispinterface, so its calls arrive through IDispatch::Invoke and
    // the same pointer serves all three ids.
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != kDiidDWebBrowserEvents2) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // The browser calls events by their number, so no name is resolved here.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
    if (ids) *ids = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    CVYNRenderer* renderer = renderer_;
    if (!renderer) return S_OK;
    // Handling an event can run page code that closes the container. This reference keeps the
    // renderer alive until Handle has returned, even if Close gives up the container's reference
    // meanwhile.
    renderer->AddRef();
    try {
      Handle(renderer, member, params);
    } catch (...) {
      LogPrintf("!CIBCEventSink::Invoke: Unexpected exception...");
    }
    renderer->Release();
    return S_OK;
  }

 private:
  // The destructor is private so that the sink can end only through its reference count;
  // ObjectCount needs to be a friend to delete it.
  friend class ::ObjectCount;
  ~CIBCEventSink() = default;

  // The container's own events go to its event window (the parent's page
  // for a container that notifies its parent); the caller's and parent's
  // events to their pages.
  static LONG Raise(const ContainerPointer& target, const char* name, JSARRAY* values, DWORD flags,
                    const ContainerPointer& source) {
    if (!target.IsSet()) return kAPCNotDelivered;
    // An event to the source itself goes to its event window. For another container the host
    // window is preferred, and its own window is used when it has no host window yet.
    HWND window = target.Get() == source.Get() ? VYNContainerEventWindow(target)
                  : target->hostWindow      ? target->hostWindow
                                            : target->window;
    return VYNDeliverAPCArgs(window, name, values, nullptr, flags, nullptr, 0, nullptr, &source);
  }

  void Handle(CVYNRenderer* renderer, DISPID member, DISPPARAMS* params) {
    ContainerPointer container;
    renderer->CopyContainer(&container);
    if (!container.IsSet()) return;
    IUnknown* eventBrowser = nullptr;
    // In most of the events handled here argument 0 is the browser object the event came from,
    // which may be a frame inside the page. WindowClosing has a Boolean there, so the type is
    // checked first and eventBrowser stays null.
    const VARIANT* first = EventArgument(params, 0);
    if (first && (V_VT(first) == VT_DISPATCH || V_VT(first) == VT_UNKNOWN)) eventBrowser = V_UNKNOWN(first);
    // True for the renderer's own browser, false for a frame within it or when the event names no
    // browser. The cases below change the state of the whole page mostly when this is true.
    const bool top = renderer->IsOwnBrowser(eventBrowser);
    const bool vyn = renderer->IsVyn();
    switch (member) {
      case kEventBeforeNavigate2: {
        std::string url = EventText(EventArgument(params, 1));
        std::string headers = EventText(EventArgument(params, 5));
        // A navigation started with this header is silent: it returns before the event is raised
        // and also before the page state is reset and the zoom adjusted.
        if (headers.find("VYNCC-VYNPragma: navigation-noevent") != std::string::npos) return;
        // The page receives the address, the target frame, the headers, the post data, a fixed
        // false, and whether the navigation is that of the whole page.
        JSARRAY values;
        JSArrayAppendString(&values, url.c_str());
        JSArrayAppendString(&values, EventText(EventArgument(params, 3)).c_str());
        JSArrayAppendString(&values, headers.c_str());
        JSArrayAppendString(&values, PostText(EventArgument(params, 4)).c_str());
        JSArrayInsertBool(&values, 0, kListAppend);
        JSArrayInsertBool(&values, top ? 1 : 0, kListAppend);
        Raise(container, "VYNOnBeforeNavigation", &values, kAPCInterpretAnswer | kAPCUnique, container);
        // An address with "#" leaves the page's state alone, because a jump to an anchor in the
        // loaded document brings no new document that would set the state again.
        if (top && url.find('#') == std::string::npos) {
          // The word is replaced here, while the later events OR bits into it. What was collected
          // for the previous page, kPageStateReadyRaised included, is dropped, so the next page
          // can raise its ready events again.
          InterlockedExchange(&renderer->stateWord, kPageStateNavigating);
          InterlockedExchange(&renderer->documentComplete, 0);
          renderer->SetPageReady(false);
          HWND host = container->hostWindow;
          if (host) {
            // These marks belong to the page being left. VYNCNAVIGATIONERROR is set by the
            // NavigateError case below and would otherwise make the new page look failed.
            RemovePropA(host, "VYNCNAVIGATIONERROR");
            RemovePropA(host, "CVYNBASEBEHAVIOR::VYNInitialize");
            RemovePropA(host, "CVYNBASEBEHAVIOR::VYNRefreshDocument");
          }
        }
        // The page is shown at the zoom of the screen's resolution.
        VYNAdjustToScreenDPI(container);
        return;
      }
      case kEventNavigateComplete2: {
        InterlockedOr(&renderer->stateWord, kPageStateNavigated);
        InterlockedOr(&container->navigationState, kNavigationCompleted);
        std::string url = EventText(EventArgument(params, 1));
        if (top) {
          ComPointer<IWebBrowser2> browser;
          ComPointer<IDispatch> document;
          IUnknown* own = renderer->Browser();
          if (own) {
            own->QueryInterface(kIidIWebBrowser2, reinterpret_cast<void**>(browser.ReleaseAndGetAddress()));
            own->Release();
          }
          if (browser) browser->get_Document(document.ReleaseAndGetAddress());
          VARIANT window;
          VariantInit(&window);
          // The document has to be asked for its parentWindow anew after a navigation, as the one
          // kept by SetPageWindow may belong to the previous page.
          if (document && SUCCEEDED(GetNamedProperty(document.Get(), L"parentWindow", &window))) {
            IDispatch* object = ObjectOfVariant(&window);
            IDispatchEx* windowEx = nullptr;
            if (object) {
              object->QueryInterface(kIidIDispatchEx, reinterpret_cast<void**>(&windowEx));
              object->Release();
            }
            // SetPageWindow takes its own reference, so the local one is released further down. It
            // is also called with null when the window has no IDispatchEx, which clears the
            // previous page's window.
            renderer->SetPageWindow(windowEx);
            if (windowEx && vyn) {
              VARIANT name;
              if (SUCCEEDED(GetNamedProperty(windowEx, L"name", &name))) {
                // A name the page's window already has is kept. An empty one, or a value that is
                // not a text, is replaced by the container's name.
                if (V_VT(&name) != VT_BSTR || !V_BSTR(&name) || !*V_BSTR(&name)) {
                  VariantClear(&name);
                  MakeVariantString(container->name ? container->name : "", &name);
                }
                PutNamedProperty(windowEx, L"name", &name);
                VariantClear(&name);
              }
            }
            if (windowEx) windowEx->Release();
          }
          VariantClear(&window);
          // The page's global scope gets the script classes and constants
          // before its own scripts run.
          if (vyn) RegisterScriptClasses(container);
          VYNPrepareBrowserChildWindows(container->hostWindow);
        }
        JSARRAY values;
        JSArrayAppendString(&values, url.c_str());
        JSArrayInsertBool(&values, 0, kListAppend);
        JSArrayInsertBool(&values, top ? 1 : 0, kListAppend);
        Raise(container, "VYNOnNavigationComplete", &values, kAPCInterpretAnswer | kAPCUnique, container);
        return;
      }
      case kEventDocumentComplete: {
        InterlockedOr(&renderer->stateWord, kPageStateComplete | kPageStateDocument | (vyn ? kPageStateVynDocument : 0));
        std::string url = EventText(EventArgument(params, 1));
        // The exchange comes first in the test, so the flag is set by the first completed document
        // even when the zoom is 100. Later documents then skip this step, also if zoomPercent has
        // changed since.
        if (!InterlockedExchange(&renderer->zoomApplied, 1) && container->zoomPercent != 100) {
          ComPointer<IWebBrowser2> browser;
          if (eventBrowser) {
            eventBrowser->QueryInterface(kIidIWebBrowser2, reinterpret_cast<void**>(browser.ReleaseAndGetAddress()));
          }
          if (browser) {
            VARIANT zoom;
            MakeVariantLong(&zoom, container->zoomPercent);
            browser->ExecWB(static_cast<OLECMDID>(63), OLECMDEXECOPT_DONTPROMPTUSER, &zoom, nullptr);
          }
        }
        // Frames complete before the page that holds them, so just the event of the renderer's own
        // browser marks the page ready.
        if (top) renderer->SetPageReady(true);
        ContainerPointer parent(container->parent);
        ContainerPointer caller(container->caller);
        // Builds a fresh argument list for each receiver: the address and whether the whole page
        // completed.
        auto values = [&](JSARRAY* list) {
          JSArrayAppendString(list, url.c_str());
          JSArrayInsertBool(list, top ? 1 : 0, kListAppend);
        };
        if (vyn) {
          // InterlockedOr returns the word as it was before, so just one event finds the bit clear
          // and raises the ready events. The bit is cleared again by the next navigation of the
          // whole page. The caller hears first, then the parent, then the container's own page.
          if (!(InterlockedOr(&renderer->stateWord, kPageStateReadyRaised) & kPageStateReadyRaised)) {
            if (caller.IsSet()) {
              JSARRAY list;
              values(&list);
              Raise(caller, "VYNOnOpenedContainerReady", &list, kAPCUnique, container);
            }
            if (parent.IsSet()) {
              JSARRAY list;
              values(&list);
              Raise(parent, "VYNOnChildContainerReady", &list, kAPCUnique, container);
            }
            JSARRAY list;
            values(&list);
            Raise(container, "VYNOnContainerReady", &list, 0, container);
          }
        } else {
          // Plain pages have no such bit: these events are raised for every completed document,
          // frames included, and the second value tells them apart.
          if (caller.IsSet()) {
            JSARRAY list;
            values(&list);
            Raise(caller, "VYNOnOpenedDocumentComplete", &list, 0, container);
          }
          if (parent.IsSet()) {
            JSARRAY list;
            values(&list);
            Raise(parent, "VYNOnChildDocumentComplete", &list, 0, container);
          }
          JSARRAY list;
          values(&list);
          Raise(container, "VYNOnDocumentComplete", &list, 0, container);
          // "page#name": the document is scrolled to the anchor named after
          // the first "#".
          const size_t hash = url.find('#');
          // For "page.htm#top" hash is 8, and the text from index 9, "top", is the anchor. The
          // scroll goes to the browser that raised the event, which may be a frame.
          if (hash != std::string::npos && eventBrowser) ScrollToAnchor(eventBrowser, url.c_str() + hash + 1);
          VYNInjectExtensionScript(container);
        }
        InterlockedExchange(&renderer->documentComplete, 1);
        return;
      }
      case kEventNavigateError: {
        // Not cancelled unless decided below, so by default the browser shows its own error page.
        SetCancel(params, 4, false);
        std::string url = EventText(EventArgument(params, 1));
        const VARIANT* status = EventArgument(params, 3);
        LONG code = status ? VariantToInt(status) : 0;
        if (vyn) {
          LogPrintf("NAVIGATEERROR: Navigation Error - URL: \"%s\", StatusCode: %d", url.c_str(),
                    static_cast<int>(code));
          // Leaves a mark on the host window that the failed address can be recognised by. The
          // next navigation of the whole page removes it, unless its address has a "#".
          if (container->hostWindow) SetPropA(container->hostWindow, "VYNCNAVIGATIONERROR", reinterpret_cast<HANDLE>(1));
          // Cancelling keeps the browser's error page out of a VYN container.
          SetCancel(params, 4, true);
        } else {
          JSARRAY list;
          JSArrayAppendString(&list, url.c_str());
          JSArrayAppendString(&list, EventText(EventArgument(params, 2)).c_str());
          JSArrayInsertULong(&list, static_cast<ULONG>(code), kListAppend);
          JSArrayInsertBool(&list, top ? 1 : 0, kListAppend);
          // A plain page's container decides: an answer of false cancels the browser's error page,
          // any other answer or none lets it come.
          if (Raise(container, "VYNOnNavigationError", &list, kAPCInterpretAnswer, container) == kAPCAnswerFalse) {
            SetCancel(params, 4, true);
          }
        }
        // A failed navigation counts as finished too, so documentComplete does not stay 0 after an
        // error.
        InterlockedExchange(&renderer->documentComplete, 1);
        return;
      }
      case kEventWindowClosing: {
        const VARIANT* child = EventArgument(params, 0);
        bool isChild = child && V_VT(child) == VT_BOOL && V_BOOL(child);
        // The browser must not destroy its own window here. The close is either recorded in
        // closeRequested or goes through the top-level window below.
        SetCancel(params, 1, true);
        InterlockedExchange(&renderer->closingChildWindow, isChild ? 1 : 0);
        // A page inside another page, or one no page listens to yet, only
        // records that it asked.
        if (VYNIsChildContainer(container) || renderer->eventHold) {
          InterlockedExchange(&renderer->closeRequested, 1);
          return;
        }
        WindowPointer topWindow;
        VYNGetTopLevelWindowParam(container->hostWindow, &topWindow);
        if (!topWindow.IsSet()) return;
        JSARRAY list;
        JSArrayInsertBool(&list, isChild ? 1 : 0, kListAppend);
        // Anything but a clear false closes the window, also when no page took the event. The
        // message is posted and not sent, so the window closes after this event has returned to
        // the browser and not in the middle of its call.
        if (Raise(container, "VYNOnWBClose", &list, kAPCInterpretAnswer, container) != kAPCAnswerFalse) {
          PostMessageA(topWindow->window, CMSG_CLOSEWINDOW, 0, 0);
        }
        return;
      }
      case kEventNewWindow2:
      case kEventNewWindow3:
        HandleNewWindowEvent(container, member, params);
        return;
      case kEventFileDownload:
        // Only a container that took a browser's new window lets it download.
        SetCancel(params, 1, true);
        break;
      default:
        break;
    }
    // A container that took a browser's new window hears what that browser
    // says of its window.
    if (renderer->browserEvents) HandleBrowserWindowEvent(renderer, container, member, params);
  }

  // Post data as text (the bytes of a byte array).
  static std::string PostText(const VARIANT* value) {
    // Anything but an array, such as the empty value of a navigation without post data, gives "".
    // The array may be held directly or by reference, and both forms are accepted.
    if (!value || !(V_VT(value) & VT_ARRAY)) return std::string();
    SAFEARRAY* array = (V_VT(value) & VT_BYREF) ? *V_ARRAYREF(value) : V_ARRAY(value);
    if (!array) return std::string();
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return std::string();
    // Takes the element count of the first dimension as a number of bytes. Zero bytes stay in this
    // string, but the caller passes it on by c_str(), so the page sees the data up to the first
    // one.
    std::string text(static_cast<const char*>(data), array->rgsabound[0].cElements);
    SafeArrayUnaccessData(array);
    return text;
  }

  ObjectCount refs_;
  // Volatile because Detach may clear it while events still arrive; Invoke therefore reads it once
  // into a local and works with that.
  CVYNRenderer* volatile renderer_;
};

// ---------------------------------------------------------------------------
// Renderer

CVYNRenderer::CVYNRenderer(const ContainerPointer& container, DWORD containerFlags)
    : containerFlags_(containerFlags) {
  container_.Assign(container);
  const bool vyn = (containerFlags & WB_ALLOWSVYN) != 0;
  hostFlags_ = vyn ? kFlagsVyn : kFlagsPlain;
  downloadFlags_ = vyn ? 0x44070 : 0x42070;
  if (!(containerFlags & WB_ALLOWSSCROLLBAR)) hostFlags_ |= kFlagScrollNo;
}

// Close has normally released the browser, the page window and the container object and set them
// to null. The drop target and external_ are kept until here, as they may still be asked for while
// someone holds the renderer.
CVYNRenderer::~CVYNRenderer() {
  if (dropTarget_) dropTarget_->Release();
  if (pageWindow_) pageWindow_->Release();
  if (containerObject_) containerObject_->Release();
  if (external_) external_->Release();
  if (browser_) browser_->Release();
}

STDMETHODIMP CVYNRenderer::GetDropTarget(IDropTarget*, IDropTarget** out) {
  if (!out) return E_POINTER;
  // Made on the first request and then shared, so it stays tied to the host window the container
  // had at that time. The renderer keeps one reference and the caller gets another.
  if (!dropTarget_) dropTarget_ = new CDropTarget(container_.IsSet() ? container_->hostWindow : nullptr);
  dropTarget_->AddRef();
  *out = dropTarget_;
  return S_OK;
}

// Some interfaces are answered by other objects: IWebBrowser2 by the browser, IDispatch and
// IDispatchEx by external_. Without external_ the two dispatch interfaces are refused, because the
// chain below has no branch for them.
STDMETHODIMP CVYNRenderer::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == kIidIWebBrowser2) return browser_ ? browser_->QueryInterface(iid, out) : E_NOINTERFACE;
  if (iid == IID_IDispatch || iid == kIidIDispatchEx) {
    if (external_) return external_->QueryInterface(iid, out);
  }
  // The class inherits several COM interfaces, so each id needs the cast to its own base. IUnknown
  // must give the same pointer on every request, as COM compares objects by it.
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (iid == IID_IOleCommandTarget) {
    *out = static_cast<IOleCommandTarget*>(this);
  } else if (iid == IID_IOleInPlaceFrame || iid == IID_IOleInPlaceUIWindow) {
    *out = static_cast<IOleInPlaceFrame*>(this);
  } else if (iid == IID_IOleControlSite) {
    *out = static_cast<IOleControlSite*>(this);
  } else if (iid == kIidIDocHostUIHandler || iid == kIidIDocHostUIHandler2) {
    *out = static_cast<IDocHostUIHandler2*>(this);
  } else if (iid == kIidIDocHostShowUI) {
    *out = static_cast<IDocHostShowUI*>(this);
  } else if (iid == IID_IServiceProvider) {
    *out = static_cast<IServiceProvider*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CVYNRenderer::AddRef() { return refs_.AddRef(); }
STDMETHODIMP_(ULONG) CVYNRenderer::Release() { return refs_.Release(this); }

STDMETHODIMP CVYNRenderer::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  HWND host = container_.IsSet() ? container_->hostWindow : nullptr;
  // A host window that has already been destroyed is treated like a missing one, so the browser
  // does not get a dead handle.
  if (!host || !IsWindow(host)) return S_FALSE;
  *window = host;
  return S_OK;
}

STDMETHODIMP CVYNRenderer::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                            LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (frame) {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
  }
  if (document) *document = nullptr;
  // The browser fills the whole client area of the host window, so position and clip are the same
  // rectangle. Without a host window both are empty.
  RECT area = {};
  HWND host = container_.IsSet() ? container_->hostWindow : nullptr;
  if (host) GetClientRect(host, &area);
  if (position) *position = area;
  if (clip) *clip = area;
  if (info) {
    // The structure's size: five fields of four bytes in a 32-bit build. No accelerator table is
    // offered; keys reach the browser through TranslateBrowserAccelerator.
    info->cb = 20;
    info->fMDIApp = FALSE;
    info->hwndFrame = host;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

STDMETHODIMP CVYNRenderer::GetExtendedControl(IDispatch** out) {
  if (!out) return E_INVALIDARG;
  *out = reinterpret_cast<IDispatch*>(static_cast<IOleClientSite*>(this));
  AddRef();
  return S_OK;
}

namespace {

// A system code page text as a wide text in task memory (the browser frees
// it), or null.
OLECHAR* TaskMemoryText(const std::string& text) {
  const std::wstring wide = AnsiToWide(text);
  // The terminating zero is counted in: with two-byte wide characters a text of 3 needs (3 + 1) *
  // 2 = 8 bytes.
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc(bytes));
  if (out) memcpy(out, wide.c_str(), bytes);
  return out;
}

}  // namespace

STDMETHODIMP CVYNRenderer::GetHostInfo(DOCHOSTUIINFO* info) {
  if (!info) return E_POINTER;
  info->cbSize = 20;
  info->dwFlags = hostFlags_;
  info->dwDoubleClick = 0;
  info->pchHostNS = nullptr;
  // A page made in a container element also gets the element's style sheet
  // and namespaces after the browser's own.
  std::string css = "FORM{ behavior: url( #default#VYNForm ); }\r\n";
  std::string namespaces = "VYNCC;VYNCCX;VYN;";
  if (container_.IsSet()) {
    if (container_->hostStyleSheet) css += container_->hostStyleSheet;
    if (container_->extraNamespaces) namespaces += container_->extraNamespaces;
  }
  // Plain pages keep a null namespace list but still get the style sheet.
  if (IsVyn()) info->pchHostNS = TaskMemoryText(namespaces);
  info->pchHostCss = TaskMemoryText(css);
  return S_OK;
}

// Gives the registry path where the browser looks for its settings. It depends on the host's
// instance name and on the kind of page, so VYN pages and plain pages keep separate settings. The
// browser frees the text, hence the task memory.
HRESULT CVYNRenderer::KeyPath(LPOLESTR* out) {
  if (!out) return S_OK;
  char path[2049];
  snprintf(path, sizeof(path), IsVyn() ? "SOFTWARE\\Corvan\\%s\\MSHTML\\VYN" : "SOFTWARE\\Corvan\\%s\\MSHTML\\WebBrowser",
           PageHostInstanceName().c_str());
  // With -1 as the source length the count includes the terminating zero, so length needs no
  // addition for the allocation or the second conversion.
  int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(wchar_t) * (length > 0 ? length : 1)));
  if (!*out) return E_OUTOFMEMORY;
  MultiByteToWideChar(CP_ACP, 0, path, -1, *out, length);
  return S_OK;
}

// What a page sees as window.external. Just VYN pages get the object; a plain page gets success
// with null.
STDMETHODIMP CVYNRenderer::GetExternal(IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsVyn() && external_) {
    *out = external_;
    external_->AddRef();
    return S_OK;
  }
  Sleep(0);
  return S_OK;
}

// S_OK tells the browser that the host dealt with the menu, so none appears; E_NOTIMPL lets it
// show its own. A VYN page has to answer true to get the menu, while a plain page gets it unless
// the answer is false. If nobody answers, VYN pages have no menu and plain pages do.
STDMETHODIMP CVYNRenderer::ShowContextMenu(DWORD id, POINT* point, IUnknown*, IDispatch* object) {
  if (!object) return E_NOTIMPL;
  ContainerPointer container;
  CopyContainer(&container);
  // Without a container no page is asked: as a page that was not called.
  LONG answer = kAPCNotDelivered;
  if (container.IsSet()) answer = AskContextMenu(container, id, point, object);
  if (IsVyn()) return answer == kAPCAnswerTrue ? E_NOTIMPL : S_OK;
  return answer == kAPCAnswerFalse ? S_OK : E_NOTIMPL;
}

LONG CVYNRenderer::AskContextMenu(ContainerPointer& container, DWORD id, POINT* point, IDispatch* object) {
  // The page receives the menu's id, the point's x and y (0 when no point is given) and the
  // element.
  JSARRAY values;
  JSArrayInsertLong(&values, static_cast<LONG>(id), kListAppend);
  JSArrayInsertLong(&values, point ? point->x : 0, kListAppend);
  JSArrayInsertLong(&values, point ? point->y : 0, kListAppend);
  // The element reaches the page wrapped in a scope, usable from any page.
  CVYNDispatchEx* scope = VYNCreateObjectScope(object, container);
  // When no scope can be made, the raw element is passed instead.
  JSArrayInsertDispatch(&values, scope ? static_cast<IDispatch*>(static_cast<IDispatchEx*>(scope)) : object, kListAppend);
  if (scope) scope->Release();
  // The container's own page hears it: its event window, which may be a
  // page that took over the container's events.
  return VYNDeliverAPCArgs(VYNContainerEventWindow(container), "VYNOnContextMenu", &values, nullptr,
                           kAPCInterpretAnswer | kAPCArrayArguments, nullptr, 0, nullptr, &container);
}

// The commands in which the browser asks its host first. S_OK means the host took care of it; an
// error leaves the command to the browser.
STDMETHODIMP CVYNRenderer::Exec(const GUID* group, DWORD command, DWORD, VARIANT* in, VARIANT* out) {
  if (!group || *group != kCgidDocHostCommandHandler) return OLECMDERR_E_UNKNOWNGROUP;
  const char* name = nullptr;
  DWORD flags = kAPCInterpretAnswer;
  switch (command) {
    case OLECMDID_PRINT:
    case 44:
    case 49:
      name = "VYNOnPrint";
      break;
    case OLECMDID_PRINTPREVIEW:
    case 50:
      name = "VYNOnPrintPreview";
      break;
    case OLECMDID_PAGESETUP:
    case 43:
      name = "VYNOnPageSetup";
      break;
    case 42:
      name = "VYNOnShowFind";
      flags |= kAPCUnique;
      break;
    case kCommandShowScriptError:
      return ReportScriptError(in, out);
    default:
      return OLECMDERR_E_NOTSUPPORTED;
  }
  ContainerPointer container;
  CopyContainer(&container);
  // Without a container no page is asked: as a page that was not called
  // (the browser's own dialogs stay shut, its find box above all).
  LONG answer = kAPCNotDelivered;
  if (container.IsSet()) {
    answer = VYNDeliverAPC(VYNContainerEventWindow(container), name, nullptr, &container, nullptr, nullptr, flags,
                           nullptr, 0, nullptr);
  }
  // The find command ignores the answer, so the browser's own find box does not open even when the
  // page answers false.
  if (command == 42) return S_OK;
  // Only a clear false hands the command back to the browser. Any other answer, or none, counts as
  // handled.
  return answer == kAPCAnswerFalse ? OLECMDERR_E_NOTSUPPORTED : S_OK;
}

HRESULT CVYNRenderer::ReportScriptError(VARIANT* in, VARIANT* out) {
  ContainerPointer container;
  CopyContainer(&container);
  if (!container.IsSet()) return E_UNEXPECTED;
  LogPrintf("*** ScriptError: IBC: %08X, hwnd: %08X", static_cast<unsigned>(container.HandleIfAny()),
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(container->hostWindow)));
  WindowPointer topWindow;
  VYNGetTopLevelWindowParam(container->hostWindow, &topWindow);
  // A top-level window with this option set takes no script errors: the result is false, which
  // tells the browser to stop running the page's scripts, and neither event nor log details
  // follow.
  if (topWindow.IsSet() && (topWindow->options & 0x200)) {
    if (out) {
      VariantClear(out);
      MakeVariantBool(out, 0);
    }
    return S_OK;
  }
  // Any detail that cannot be read ends here, with its reason and no event.
  ComPointer<IDispatch> document(ObjectOfVariant(in));
  if (!document) return E_NOINTERFACE;
  VARIANT window, event;
  HRESULT hr = GetNamedProperty(document.Get(), L"parentWindow", &window);
  if (FAILED(hr)) return hr;
  ComPointer<IDispatch> windowObject(ObjectOfVariant(&window));
  VariantClear(&window);
  if (!windowObject) return E_NOINTERFACE;
  hr = GetNamedProperty(windowObject.Get(), L"event", &event);
  if (FAILED(hr)) return hr;
  ComPointer<IDispatch> eventObject(ObjectOfVariant(&event));
  VariantClear(&event);
  if (!eventObject) return E_NOINTERFACE;
  VARIANT values[5];
  const wchar_t* const kNames[5] = {L"errorLine", L"errorCharacter", L"errorCode", L"errorMessage", L"errorUrl"};
  // All five are initialised first because the loop below stops at the first failure. The rest are
  // then still empty values that can be converted and cleared like the others.
  for (VARIANT& value : values) VariantInit(&value);
  hr = S_OK;
  for (int i = 0; i < 5 && SUCCEEDED(hr); ++i) hr = GetNamedProperty(eventObject.Get(), kNames[i], &values[i]);
  const LONG line = VariantToInt(&values[0]);
  const LONG character = VariantToInt(&values[1]);
  const LONG code = VariantToInt(&values[2]);
  const std::string message = EventText(&values[3]);
  const std::string url = EventText(&values[4]);
  for (VARIANT& value : values) VariantClear(&value);
  // Checked after the values have been converted and cleared, so that the failing path frees them
  // too.
  if (FAILED(hr)) return hr;
  // The order for the page differs from the order of reading: line, character, message, code,
  // address, and whether it is a VYN page.
  JSARRAY details;
  JSArrayInsertLong(&details, line, kListAppend);
  JSArrayInsertLong(&details, character, kListAppend);
  JSArrayAppendString(&details, message.c_str());
  JSArrayInsertLong(&details, code, kListAppend);
  JSArrayAppendString(&details, url.c_str());
  JSArrayInsertBool(&details, IsVyn() ? 1 : 0, kListAppend);
  LONG answer = VYNDeliverAPCArgs(VYNContainerEventWindow(container), "VYNOnScriptError", &details, nullptr,
                                  kAPCInterpretAnswer, nullptr, 0, nullptr, &container);
  if (IsVyn()) {
    // The message and address reach the log enciphered under the package
    // password: the application's pages may carry private text.
    char password[129] = {};
    GetPackagePassword(password, 0);
    const std::string shownMessage = EncipheredForLog(message, password);
    const std::string shownUrl = EncipheredForLog(url, password);
    // SecureZeroMemory is used because the compiler may drop an ordinary clear of a local array
    // that is not read again.
    SecureZeroMemory(password, sizeof(password));
    // The literal is split after \xf3 because the "d" that follows is a hexadecimal digit and
    // would be taken into the escape.
    LogPrintf("*** ScriptError: Linha: %d\r\nCaracter: %d\r\nErro: %s\r\nC\xf3" "digo: %08x\r\nURL: %s\r\n",
              static_cast<int>(line), static_cast<int>(character), shownMessage.c_str(), static_cast<unsigned>(code),
              shownUrl.c_str());
    // The error reporter is the fallback for VYN pages whose event reached no page; an answered
    // event does not call it.
    if (answer == kAPCNotDelivered) g_pageErrorReporter(kPageScriptErrorCode);
  }
  if (out) {
    VariantClear(out);
    // True tells the browser to go on running scripts on the page.
    MakeVariantBool(out, 1);
  }
  return S_OK;
}

STDMETHODIMP CVYNRenderer::ShowMessage(HWND, LPOLESTR text, LPOLESTR, DWORD type, LPOLESTR, DWORD,
                                       LRESULT* result) {
  std::string message = PageMessageText(text);
  std::string reference;
  {
    // The reference text is copied under the lock and compared outside it, so a long comparison
    // does not hold up SetBrowserMessageText.
    SectionLock lock(g_messageLock);
    reference = BrowserMessage();
  }
  // A message that shares at least three quarters of the reference text, in order, is answered No
  // without a box. With a reference of 40 characters, 30 in common are enough. Small differences
  // in wording or numbers thus do not bring the box back.
  if (TextSimilarity(message.c_str(), reference.c_str()) >= 0.75f) {
    if (result) *result = IDNO;
    return S_OK;
  }
  ContainerPointer container;
  CopyContainer(&container);
  HWND view = container.IsSet() ? FindIEServerWindow(container->hostWindow) : nullptr;
  HWND owner = view ? view : (container.IsSet() ? container->hostWindow : nullptr);
  // OK and Cancel boxes default to Cancel.
  UINT style = (type & 0xF) | ((type & 0x1) ? MB_DEFBUTTON2 : 0);
  std::string shown;
  for (size_t i = 0; i < message.size(); ++i) {
    // Undoes the marks of PageMessageText, so the box shows real line breaks. A "[br]" the page
    // wrote itself becomes a break too. The step of 3 and the loop's own step pass over the four
    // characters.
    if (message.compare(i, 4, "[br]") == 0) {
      shown += "\r\n";
      i += 3;
    } else {
      shown += message[i];
    }
  }
  // The container's own box; the page's text is shown as plain text, never
  // as box markup.
  MessageBoxRequest request;
  request.owner = owner;
  request.message = shown.c_str();
  request.title = kPageMessageCaption;
  request.style = style;
  // The box is modal to the page's view just when that view is visible.
  request.flags = kBoxFlagPlain | (view && IsWindowVisible(view) ? kBoxFlagChildModal : 0);
  LONG answer = VYNShowMessageBox(request, nullptr);
  if (result) *result = answer;
  return S_OK;
}

STDMETHODIMP CVYNRenderer::QueryService(REFGUID service, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (service == kServiceVYNCC && iid == kIidIDispatchEx) {
    return external_ ? external_->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  if (service == __uuidof(IElementBehaviorFactory)) {
    // The page's element behaviours come from the container's factory.
    CVYNRendererFactory* factory = new CVYNRendererFactory(container_);
    HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
  }
  return BrowserServiceFor(container_, service, iid, out);
}

// Offers a key to the browser. 1 means it was not used here, so the caller can treat it as an
// ordinary key; otherwise the browser's own result is returned. VYN pages hold back F5, so a page
// is not reloaded, and Ctrl with N, P, plus and minus. Ctrl+L is held back for both kinds.
LONG CVYNRenderer::TranslateBrowserAccelerator(const MSG* message) {
  if (!browser_ || !message) return 1;
  const WPARAM key = message->wParam;
  const bool control = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
  if (IsVyn() && key == VK_F5) return 1;
  if (control && key == 'L') return 1;
  if (control && IsVyn() && (key == 'N' || key == 'P' || key == VK_ADD || key == VK_SUBTRACT)) return 1;
  ComPointer<IOleInPlaceActiveObject> active;
  if (FAILED(browser_->QueryInterface(IID_IOleInPlaceActiveObject,
                                      reinterpret_cast<void**>(active.ReleaseAndGetAddress())))) {
    return 1;
  }
  return active->TranslateAccelerator(const_cast<MSG*>(message));
}

// Returns the browser with a reference the caller must release, or null before it is set and after
// Close.
IUnknown* CVYNRenderer::Browser() {
  IUnknown* browser = browser_;
  if (browser) browser->AddRef();
  return browser;
}

bool CVYNRenderer::IsOwnBrowser(IUnknown* object) {
  if (!object || !browser_) return false;
  // Compared as COM objects and not by pointer: the event carries a dispatch pointer and browser_
  // an IUnknown, which can differ for the same object.
  return IsEqualObject(object, browser_);
}

// The reference is added while the lock is held. Otherwise SetPageWindow on another thread could
// release the window between reading the pointer and adding the reference.
IDispatchEx* CVYNRenderer::PageWindow() {
  SectionLock lock(pageLock_);
  if (pageWindow_) pageWindow_->AddRef();
  return pageWindow_;
}

void CVYNRenderer::SetPageWindow(IDispatchEx* window) {
  if (window) window->AddRef();
  IDispatchEx* previous;
  {
    SectionLock lock(pageLock_);
    previous = pageWindow_;
    pageWindow_ = window;
  }
  // Released outside the lock, since a last Release runs foreign code that might come back to this
  // renderer. The new window got its reference before the exchange, so setting the same window
  // again is fine.
  if (previous) previous->Release();
}

IDispatch* CVYNRenderer::ContainerObject() {
  SectionLock lock(pageLock_);
  // Made on first request, under the lock, so two threads cannot make two. Close sets closed_
  // before it takes this lock: an object made earlier is released there, and no new one is made
  // afterwards.
  if (!containerObject_ && !closed_) {
    ContainerObjectFactory factory = g_containerObjectFactory;
    containerObject_ = factory ? factory(container_) : nullptr;
  }
  if (!containerObject_) return nullptr;
  containerObject_->AddRef();
  return containerObject_;
}

// Connects the browser to this site and sets up external_ and the event sink. Needs browser_ to be
// set. It can stop after any step, because Close tests the field of each step before undoing it.
int CVYNRenderer::CreateExternalObject() {
  if (!browser_) return 0;
  ComPointer<IOleObject> object;
  if (FAILED(browser_->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(object.ReleaseAndGetAddress())))) {
    return 0;
  }
  // The site must be set before InitNew, as the browser asks its site for settings and services
  // while it initialises.
  object->SetClientSite(static_cast<IOleClientSite*>(this));
  ComPointer<IPersistStreamInit> persist;
  if (FAILED(browser_->QueryInterface(IID_IPersistStreamInit,
                                      reinterpret_cast<void**>(persist.ReleaseAndGetAddress())))) {
    return 0;
  }
  persist->InitNew();
  ComPointer<IWebBrowser2> browser;
  if (FAILED(browser_->QueryInterface(kIidIWebBrowser2, reinterpret_cast<void**>(browser.ReleaseAndGetAddress())))) {
    return 0;
  }
  // Registered in the global interface table so that other threads can obtain a pointer of their
  // own; Close revokes it by the cookie.
  browserCookie_ = GITRegisterInterface(browser.Get());
  external_ = VYNCCCreateObject(container_.IsSet() ? container_->hostWindow : nullptr);
  if (external_) {
    sink_ = new CIBCEventSink(this);
    ComPointer<IConnectionPointContainer> points;
    ComPointer<IConnectionPoint> point;
    if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer,
                                           reinterpret_cast<void**>(points.ReleaseAndGetAddress()))) &&
        SUCCEEDED(points->FindConnectionPoint(kDiidDWebBrowserEvents2, point.ReleaseAndGetAddress()))) {
      // The browser takes its own reference to the sink, beside the one in sink_. The cookie is
      // needed to end the connection in Close.
      point->Advise(static_cast<IDispatch*>(sink_), &sinkCookie_);
    }
  }
  // Keeps this browser out of the search for named target windows, so links from other browser
  // windows do not land in it.
  browser->put_RegisterAsBrowser(VARIANT_FALSE);
  return 0;
}

// Undoes CreateExternalObject in an order that lets each part still reach what it needs. The
// exchange makes a second call, also one from within the closing itself, return at once.
void CVYNRenderer::Close() {
  if (InterlockedExchange(&closed_, 1)) return;
  SetPageReady(false);
  // Closing the browser drops its references to this site. This one keeps the object alive until
  // the last line.
  AddRef();
  if (browser_ && sink_ && sinkCookie_) {
    ComPointer<IConnectionPointContainer> points;
    ComPointer<IConnectionPoint> point;
    if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer,
                                           reinterpret_cast<void**>(points.ReleaseAndGetAddress()))) &&
        SUCCEEDED(points->FindConnectionPoint(kDiidDWebBrowserEvents2, point.ReleaseAndGetAddress()))) {
      point->Unadvise(sinkCookie_);
    }
  }
  if (sink_) {
    // Needed even after Unadvise, because the browser may still hold the sink, or Unadvise may not
    // have been reached.
    sink_->Detach();
    sink_->Release();
    sink_ = nullptr;
  }
  SetPageWindow(nullptr);
  if (browserCookie_) {
    GITRevokeInterface(browserCookie_);
    browserCookie_ = 0;
  }
  if (browser_) {
    // Out of place first (its user interface, then its window), then closed.
    ComPointer<IOleInPlaceObject> inPlace;
    if (SUCCEEDED(browser_->QueryInterface(IID_IOleInPlaceObject,
                                           reinterpret_cast<void**>(inPlace.ReleaseAndGetAddress())))) {
      inPlace->UIDeactivate();
      inPlace->InPlaceDeactivate();
    }
    ComPointer<IOleObject> object;
    if (SUCCEEDED(browser_->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(object.ReleaseAndGetAddress())))) {
      // Closed while the site is still set, so the browser can call its host during the closing;
      // the site is taken away afterwards.
      object->Close(OLECLOSE_NOSAVE);
      object->SetClientSite(nullptr);
    }
    IUnknown* browser = browser_;
    // Set to null before the Release, so that calls coming in while the browser goes away find no
    // browser.
    browser_ = nullptr;
    browser->Release();
  }
  {
    SectionLock lock(pageLock_);
    if (containerObject_) {
      containerObject_->Release();
      containerObject_ = nullptr;
    }
  }
  {
    SectionLock lock(g_rendererLock);
    // Cleared before the container's reference is given up. Under the same lock
    // HoldContainerRenderer either has added its reference already or finds null. The comparison
    // spares another renderer that has taken this one's place in the container.
    if (container_.IsSet() && container_->renderer == this) container_->renderer = nullptr;
  }
  Release();  // the container's reference
  // Matches the AddRef at the start. The object may be gone after this, so nothing may follow that
  // touches a member.
  Release();
}

IUnknown* CreateBrowserObject() {
  IUnknown* browser = nullptr;
  // Wine's control cannot make HTML documents: the page engine of our own
  // stands in for it there.
  if (!UnderWine() &&
      SUCCEEDED(CoCreateInstance(kClsidWebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                 reinterpret_cast<void**>(&browser)))) {
    return browser;
  }
  if (FAILED(StandInBrowserCreate(IID_IUnknown, reinterpret_cast<void**>(&browser)))) return nullptr;
  return browser;
}

void SetContainerObjectFactory(ContainerObjectFactory factory) {
  g_containerObjectFactory = factory ? factory : BareContainerObject;
}

void SetPageErrorReporter(PageErrorReporter reporter) { g_pageErrorReporter = reporter ? reporter : LogPageError; }

// The form for any thread: pointer and reference are taken under the lock Close uses to clear the
// field. The caller must release the result; null means no container, or a renderer that is closed
// or not yet there.
CVYNRenderer* HoldContainerRenderer(const ContainerPointer& container) {
  ContainerPointer copy(container);
  if (!copy.IsSet()) return nullptr;
  SectionLock lock(g_rendererLock);
  auto* renderer = static_cast<CVYNRenderer*>(copy->renderer);
  if (renderer) renderer->AddRef();
  return renderer;
}

// Takes neither lock nor reference, so the pointer is good just as long as something else keeps
// the renderer from closing. Use HoldContainerRenderer where that is not certain.
CVYNRenderer* ContainerRenderer(const ContainerPointer& container) {
  ContainerPointer copy(container);
  return copy.IsSet() ? static_cast<CVYNRenderer*>(copy->renderer) : nullptr;
}
