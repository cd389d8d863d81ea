// The browser object of the stand-in page engine: activation, child windows,
// navigation through URL monikers and the browser events.
#include <mshtmhst.h>
#include <olectl.h>
#include <urlmon.h>

#include <cwchar>
#include <memory>

#include "host/com_object.h"
#include "host/browser_ids.h"
#include "host/stand_in/stand_in_engine.h"
#include "host/stand_in/stand_in_events.h"
#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_travel_log.h"

namespace stand_in {
namespace {

// Runs a browser control as one COM object that shows a page inside three nested child windows. A
// navigation is stored as the one pending request and a message is posted to a hidden window; the
// message loop then asks the page and the host, fetches the bytes through a URL moniker, replaces
// the page, updates the travel log and fires the completion events. The fetch pumps messages while
// it waits, and events call into the host, so a close or another navigation can arrive in the
// middle; the code therefore tests its state again after such calls. DoVerb creates the windows,
// and Close ends the object's work before its last reference goes.
constexpr wchar_t kMessageClass[] = L"VYNCC Page Engine Messages";
// Carries no parameters: the request itself waits in the browser's pending_. The WM_APP range
// keeps the number clear of system messages such as WM_TIMER, which the same window receives.
constexpr UINT kNavigateMessage = WM_APP + 0x51;
// Bounds the pumping loop in FetchRequest to 30 seconds; a binding that has not stopped by then
// counts as a failed download.
constexpr DWORD kFetchLimitMs = 30000;

// Serves all three nested window classes. Control colours come first, then whatever the page's
// view wants to handle, and a size change not taken there is passed down. Sizing the outer window
// to 800 by 600 moves its child to 800 by 600, whose own WM_SIZE moves the next one, until the
// innermost class stops the chain.
LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORBTN || message == WM_CTLCOLORSTATIC ||
      message == WM_CTLCOLORLISTBOX) {
    // The page's form controls take their colours from their elements.
    Page* page = static_cast<Page*>(GetPropW(window, kPageProperty));
    // For these messages wparam is the control's device context and lparam its window. The brush
    // is the message's result; without a page or a brush the default colours apply.
    HBRUSH brush = page ? page->ControlColors(reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam)) : nullptr;
    if (brush) return reinterpret_cast<LRESULT>(brush);
  }
  if (ViewWindowMessage(window, message, wparam, lparam)) return 0;
  if (message == WM_SIZE) {
    // Each level fills its parent, down to the view: the view's children
    // are the page's own windows (a behaviour's list or tree), which their
    // elements place.
    wchar_t name[32] = {};
    // The longest name compared, "Internet Explorer_Server", has 24 characters, so 32 hold it with
    // its terminator.
    GetClassNameW(window, name, 32);
    HWND child = GetWindow(window, GW_CHILD);
    if (child && wcscmp(name, L"Internet Explorer_Server") != 0) {
      // WM_SIZE packs the new client width into the low word and the height into the high word of
      // lparam.
      MoveWindow(child, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Declared ahead because RegisterClasses needs its address, while its body needs the complete
// Browser class further down.
LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Runs from the Browser constructor; the static flag lets the first call register the classes and
// turns later calls into no-ops.
void RegisterClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  // These are the class names that the platform's own WebBrowser control gives its nested windows,
  // from the outermost to the innermost. Activate creates the windows by the same names, so both
  // places must agree.
  const wchar_t* names[] = {L"Shell Embedding", L"Shell DocObject View", L"Internet Explorer_Server"};
  for (const wchar_t* name : names) {
    WNDCLASSW wc = {};
    // Without this style the windows would receive no double-click messages.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = PlainWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = name;
    RegisterClassW(&wc);
  }
  // The message window is not shown, so its class needs no cursor, brush or style.
  WNDCLASSW wc = {};
  wc.lpfnWndProc = MessageWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kMessageClass;
  RegisterClassW(&wc);
}

// What one navigation asks the server for: the address, and for a POST
// its body; headers of its own go with either.
struct Request {
  // May end in a fragment: FetchRequest cuts it off for the transfer, while the browser's location
  // and the travel log keep it.
  std::wstring url;
  bool post = false;
  // Sent with a POST or a custom verb; a plain GET leaves it out.
  std::string body;
  std::wstring headers;
  bool replace = false;  // takes the current travel-log entry's place
  std::wstring verb;     // a script's request of another verb than GET or POST
};

// Bind-status callback of one fetch: collects the bytes and offers the
// window for binding UI (the protocol handlers find their container by it).
// A POST gives its body and verb in the bind information and its headers
// when the transaction begins, as the platform's engine does.
class FetchCallback final : public IBindStatusCallback,
                            public IServiceProvider,
                            public IWindowForBindingUI,
                            public IHttpNegotiate {
 public:
  // Keeps a copy of the request, because the binding asks for the verb, body and headers through
  // callbacks after the constructor has returned.
  FetchCallback(HWND window, const Request& request) : window_(window), request_(request) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Each base class has its own pointer, so the cast must match the interface asked for.
    // IUnknown gets the same pointer each time, as COM identity requires.
    if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) {
      *out = static_cast<IBindStatusCallback*>(this);
    } else if (iid == IID_IHttpNegotiate) {
      *out = static_cast<IHttpNegotiate*>(this);
    } else if (iid == IID_IServiceProvider) {
      *out = static_cast<IServiceProvider*>(this);
    } else if (iid == kIidIWindowForBindingUI) {
      *out = static_cast<IWindowForBindingUI*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }
  STDMETHODIMP OnStartBinding(DWORD, IBinding*) override { return S_OK; }
  STDMETHODIMP GetPriority(LONG* priority) override {
    if (priority) *priority = THREAD_PRIORITY_NORMAL;
    return S_OK;
  }
  STDMETHODIMP OnLowResource(DWORD) override { return S_OK; }
  STDMETHODIMP OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }
  // Setting done_ is what ends the waiting loop in FetchRequest, which then takes result_ as the
  // outcome of the fetch.
  STDMETHODIMP OnStopBinding(HRESULT result, LPCWSTR) override {
    result_ = result;
    done_ = true;
    return S_OK;
  }
  // Called by the binding to learn how to fetch. The flags ask for asynchronous work with data
  // pulled from a stream, for a fresh copy instead of a cached one, and for nothing to be written
  // to the cache.
  STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO* info) override {
    if (flags) {
      *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_GETNEWESTVERSION |
               BINDF_NOWRITECACHE;
    }
    if (info) {
      // The caller states the size of its structure in cbSize. Only that many bytes are cleared,
      // and the size is put back because the clearing wipes it too.
      ULONG size = info->cbSize;
      ZeroMemory(info, size);
      info->cbSize = size;
      info->dwBindVerb = BINDVERB_GET;
      // A custom verb shares the path of a POST, since both carry a body. A "PUT" from Exchange
      // has post false and verb "PUT": it is first marked as POST, gets its body block, and then
      // has the verb replaced by BINDVERB_CUSTOM.
      if (request_.post || !request_.verb.empty()) {
        if (flags) *flags |= BINDF_FORMS_SUBMIT | BINDF_PRAGMA_NO_CACHE;
        info->dwBindVerb = BINDVERB_POST;
        // The binding owns the body's block from here and frees it with
        // the bind information.
        void* block = GlobalAlloc(GMEM_FIXED, request_.body.size() ? request_.body.size() : 1);
        if (!block) return E_OUTOFMEMORY;
        // A GMEM_FIXED handle is the memory's address, so the block can be filled without locking
        // it. An empty body still has a block of one byte, which lets a null pointer mean a failed
        // allocation.
        if (!request_.body.empty()) memcpy(block, request_.body.data(), request_.body.size());
        info->stgmedData.tymed = TYMED_HGLOBAL;
        info->stgmedData.hGlobal = block;
        info->stgmedData.pUnkForRelease = nullptr;
        // The real length, not the block's: an empty body reports 0 although its block has one
        // byte.
        info->cbstgmedData = static_cast<DWORD>(request_.body.size());
        if (!request_.verb.empty()) {
          // The binding frees the verb with the bind information.
          const size_t bytes = (request_.verb.size() + 1) * sizeof(wchar_t);
          auto* verb = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
          if (!verb) return E_OUTOFMEMORY;
          memcpy(verb, request_.verb.c_str(), bytes);
          info->dwBindVerb = BINDVERB_CUSTOM;
          info->szCustomVerb = verb;
        }
      }
    }
    return S_OK;
  }
  // IHttpNegotiate: the request's own headers.
  STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override {
    if (!additional) return E_POINTER;
    *additional = nullptr;
    // No extra headers is a normal case: S_OK with a null pointer lets the transaction go on with
    // its default ones.
    if (request_.headers.empty()) return S_OK;
    const size_t bytes = (request_.headers.size() + 1) * sizeof(wchar_t);
    // The text passes to the binding, which frees it with CoTaskMemFree; it must therefore come
    // from this allocator and be a copy of the request's string.
    auto* text = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (!text) return E_OUTOFMEMORY;
    memcpy(text, request_.headers.c_str(), bytes);
    *additional = text;
    return S_OK;
  }
  // Keeps the server's status and headers for FetchRequest to hand on. Where this call does not
  // come, responseCode stays 0, which the callers read as no answer from a server.
  STDMETHODIMP OnResponse(DWORD code, LPCWSTR headers, LPCWSTR, LPWSTR* additional) override {
    if (additional) *additional = nullptr;
    responseCode = code;
    if (headers) responseHeaders = headers;
    return S_OK;
  }
  STDMETHODIMP OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM* medium) override {
    // Marks the notice, not the bytes: a resource that is announced but turns out empty still
    // counts as served.
    sawData = true;
    if (medium && medium->tymed == TYMED_ISTREAM && medium->pstm) ReadAll(medium->pstm);
    return S_OK;
  }
  STDMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }
  // The binding and its protocol handlers ask here for the window or for the header callbacks;
  // both are this same object, so the request goes on to QueryInterface.
  STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (service == kIidIWindowForBindingUI || service == IID_IHttpNegotiate) return QueryInterface(iid, out);
    return E_NOINTERFACE;
  }
  STDMETHODIMP GetWindow(REFGUID, HWND* window) override {
    if (!window) return E_POINTER;
    *window = window_;
    return S_OK;
  }

  // Appends what the stream can give now. Bytes are taken before the result is tested, because a
  // read can deliver its last part together with a code other than S_OK. With 20000 bytes ready
  // and full reads, the rounds bring 8192, 8192 and 3616. A stream that answers E_PENDING ends the
  // loop, and a later data notice continues from there.
  void ReadAll(IStream* stream) {
    char buffer[8192];
    for (;;) {
      ULONG read = 0;
      HRESULT hr = stream->Read(buffer, sizeof(buffer), &read);
      if (read) bytes.append(buffer, read);
      if (hr != S_OK || read == 0) break;
    }
  }
  bool Done() const { return done_; }
  // Public because FetchRequest sets it itself when the moniker hands over a finished stream at
  // once.
  bool sawData = false;
  DWORD responseCode = 0;  // the server's, when it answered one
  std::wstring responseHeaders;
  HRESULT Result() const { return result_; }
  std::string bytes;

 private:
  // The destructor is private, so the object goes away through its reference count and not through
  // a stray delete or a stack variable.
  friend class ::ObjectCount;
  ~FetchCallback() = default;
  ObjectCount refs_;
  HWND window_;
  Request request_;
  bool done_ = false;
  // Stays E_PENDING until OnStopBinding brings the real result.
  HRESULT result_ = E_PENDING;
};

// An argument without its by-reference wrappers.
const VARIANT* Unwrapped(const VARIANT* value) {
  while (value && V_VT(value) == (VT_VARIANT | VT_BYREF)) value = V_VARIANTREF(value);
  // Null comes back as null. Only references to whole variants are followed, so a VT_BSTR |
  // VT_BYREF argument is returned as it stands.
  return value;
}

// The bytes of a post-data argument (a one-dimensional byte array); false
// when there is none.
bool PostBytes(const VARIANT* value, std::string* out) {
  // Accepts the array held directly or by reference and rejects other element types, so a string
  // passed as post data does not turn the navigation into a POST.
  if (!value || (V_VT(value) & ~VT_BYREF) != (VT_ARRAY | VT_UI1)) return false;
  SAFEARRAY* array = (V_VT(value) & VT_BYREF) ? (V_ARRAYREF(value) ? *V_ARRAYREF(value) : nullptr) : V_ARRAY(value);
  if (!array || SafeArrayGetDim(array) != 1) return false;
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return false;
  // Both bounds are inclusive: 0 to 4 gives 5 bytes, and 0 to -1 gives none. An empty array still
  // returns true, so it leads to a POST with an empty body.
  const LONG count = upper >= lower ? upper - lower + 1 : 0;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return false;
  // The bytes are copied while the array is locked; the caller keeps ownership of the array.
  out->assign(static_cast<const char*>(data), static_cast<size_t>(count));
  SafeArrayUnaccessData(array);
  return true;
}

class Browser;
// Gives null until the constructor has stored the pointer, so messages sent while the window is
// being created find no browser.
Browser* BrowserOfWindow(HWND window) {
  return reinterpret_cast<Browser*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// One object and one reference count stand behind all these interfaces. The page is owned alone,
// and the client site and in-place site are held by reference. Closing and dying are separate:
// after Close the object can live on for as long as someone holds a reference, with closed_
// stopping further work.
class Browser final : public NamelessDispatch<IWebBrowser2>,
                      public IOleObject,
                      public IOleInPlaceActiveObject,
                      public IPersistStreamInit,
                      public IConnectionPointContainer,
                      public IServiceProvider,
                      public IViewObject,
                      public BrowserServices {
 public:
  Browser() {
    InterlockedIncrement(&g_liveObjects);
    RegisterClasses();
    // The marshaler is aggregated, with this object as its outer one. It lets other threads of the
    // process call the browser directly, which is why methods that touch the page compare thread
    // ids themselves.
    CoCreateFreeThreadedMarshaler(static_cast<IWebBrowser2*>(this), &marshaler_);
    // A message-only window: it has no place on the screen but receives posted messages and
    // timers, also before the control is activated and has windows of its own.
    messages_ = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (messages_) SetWindowLongPtrW(messages_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The creating thread also owns the message window, so navigations run on it; get_Document
    // refuses callers from other threads.
    thread_ = GetCurrentThreadId();
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IWebBrowser2 derives from the other interfaces in this test, so one pointer answers for all
    // of them.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWebBrowser ||
        iid == IID_IWebBrowserApp || iid == kIidIWebBrowser2) {
      *out = static_cast<IWebBrowser2*>(this);
    } else if (iid == IID_IOleObject) {
      *out = static_cast<IOleObject*>(this);
    } else if (iid == IID_IOleInPlaceActiveObject || iid == IID_IOleWindow) {
      *out = static_cast<IOleInPlaceActiveObject*>(this);
    } else if (iid == IID_IPersistStreamInit) {
      *out = static_cast<IPersistStreamInit*>(this);
    } else if (iid == IID_IConnectionPointContainer) {
      *out = static_cast<IConnectionPointContainer*>(this);
    } else if (iid == IID_IServiceProvider) {
      *out = static_cast<IServiceProvider*>(this);
    } else if (iid == IID_IViewObject) {
      *out = static_cast<IViewObject*>(this);
    } else if (iid == IID_IMarshal && marshaler_) {
      // No AddRef follows here: the aggregated marshaler counts its interfaces on the outer
      // object, which is this browser.
      return marshaler_->QueryInterface(iid, out);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }

  // IWebBrowser
  STDMETHODIMP GoBack() override { return TravelBy(-1) ? S_OK : E_FAIL; }
  STDMETHODIMP GoForward() override { return TravelBy(1) ? S_OK : E_FAIL; }

  // IServiceProvider: the travel log. Its storage keeps the browser (one
  // reference) for TravelTo; the browser keeps no storage.
  STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (service != __uuidof(ITravelLogStg)) return E_NOINTERFACE;
    // Pays for the Release in the shared pointer's deleter. The function object copies the shared
    // pointer, so this single reference is given back when its last copy goes.
    AddRef();
    std::shared_ptr<Browser> self(this, [](Browser* browser) { browser->Release(); });
    return CreateTravelLogStorage(travelLog_, [self](int offset) { return self->TravelBy(offset); }, iid, out);
  }
  STDMETHODIMP GoHome() override { return E_NOTIMPL; }
  STDMETHODIMP GoSearch() override { return E_NOTIMPL; }
  // Takes the address alone; the optional arguments are ignored here, and Navigate2 is the call
  // that reads post data and headers. S_OK means the request was accepted, not that a page has
  // loaded.
  STDMETHODIMP Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
    if (!url) return E_INVALIDARG;
    NavigateLater(url);
    return S_OK;
  }
  // The page is loaded again in its own place: the travel log keeps its
  // entries as they are.
  STDMETHODIMP Refresh() override {
    if (!location_.empty()) ReplaceLater(location_);
    return S_OK;
  }
  STDMETHODIMP Refresh2(VARIANT*) override { return Refresh(); }
  // A navigation queued and not yet started is dropped (one that runs goes
  // on to its end).
  STDMETHODIMP Stop() override {
    // The posted message cannot be taken back. It still arrives, finds an empty address in
    // pending_ and does nothing.
    pending_ = Request();
    pendingTravel_ = 0;
    return S_OK;
  }
  STDMETHODIMP get_Application(IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = static_cast<IWebBrowser2*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP get_Parent(IDispatch** out) override { return get_Application(out); }
  STDMETHODIMP get_Container(IDispatch** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP get_Document(IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The page's objects belong to the thread that made them, and the free-threaded marshaler does
    // not keep other threads out.
    if (GetCurrentThreadId() != thread_) return E_ACCESSDENIED;
    // No document yet is not an error: the caller gets S_FALSE with a null pointer, so it has to
    // check the pointer as well as the result.
    if (!page_ || !page_->document) return S_FALSE;
    *out = page_->document;
    (*out)->AddRef();
    return S_OK;
  }
  STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL* out) override {
    if (!out) return E_POINTER;
    *out = VARIANT_TRUE;
    return S_OK;
  }
  STDMETHODIMP get_Type(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = SysAllocString(L"HTML Document");
    return S_OK;
  }
  STDMETHODIMP get_Left(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Left(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_Top(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Top(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_Width(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Width(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_Height(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Height(LONG) override { return E_NOTIMPL; }
  // Falls back to the address while there is no page or the page has no title.
  STDMETHODIMP get_LocationName(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = SysAllocString(page_ && !page_->title.empty() ? page_->title.c_str() : location_.c_str());
    return S_OK;
  }
  STDMETHODIMP get_LocationURL(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = SysAllocString(location_.c_str());
    return S_OK;
  }
  // True while a navigation runs, from before the page is asked to unload until just before the
  // document-complete event. A request that merely waits in the queue does not count.
  STDMETHODIMP get_Busy(VARIANT_BOOL* out) override {
    if (!out) return E_POINTER;
    *out = busy_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // IWebBrowserApp
  STDMETHODIMP Quit() override { return E_NOTIMPL; }
  STDMETHODIMP ClientToWindow(int*, int*) override { return E_NOTIMPL; }
  STDMETHODIMP PutProperty(BSTR, VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(BSTR, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Name(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = SysAllocString(L"VYNCC Page Engine");
    return S_OK;
  }
  STDMETHODIMP get_HWND(SHANDLE_PTR* out) override {
    if (out) *out = 0;
    return E_FAIL;
  }
  STDMETHODIMP get_FullName(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Path(BSTR*) override { return E_NOTIMPL; }
  // IsWindowVisible also looks at the parents, so the answer is false while the host's own window
  // is hidden.
  STDMETHODIMP get_Visible(VARIANT_BOOL* out) override {
    if (!out) return E_POINTER;
    *out = embedding_ && IsWindowVisible(embedding_) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  STDMETHODIMP put_Visible(VARIANT_BOOL value) override {
    if (embedding_) ShowWindow(embedding_, value ? SW_SHOW : SW_HIDE);
    return S_OK;
  }
  STDMETHODIMP get_StatusBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_StatusBar(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_StatusText(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP put_StatusText(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP get_ToolBar(int*) override { return E_NOTIMPL; }
  STDMETHODIMP put_ToolBar(int) override { return E_NOTIMPL; }
  STDMETHODIMP get_MenuBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_MenuBar(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_FullScreen(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_FullScreen(VARIANT_BOOL) override { return E_NOTIMPL; }
  // IWebBrowser2
  STDMETHODIMP Navigate2(VARIANT* url, VARIANT*, VARIANT*, VARIANT* postData, VARIANT* headers) override {
    Request request;
    request.url = ArgumentText(Unwrapped(url));
    if (request.url.empty()) return E_INVALIDARG;
    // The post data alone chooses the method: a byte array makes it a POST, anything else leaves a
    // GET.
    request.post = PostBytes(Unwrapped(postData), &request.body);
    const VARIANT* extra = Unwrapped(headers);
    // Headers count when they arrive as a non-null string; other types are passed over without
    // failing the call.
    if (extra && V_VT(extra) == VT_BSTR && V_BSTR(extra)) request.headers = V_BSTR(extra);
    QueueNavigation(std::move(request));
    return S_OK;
  }
  STDMETHODIMP QueryStatusWB(OLECMDID, OLECMDF* status) override {
    if (status) *status = static_cast<OLECMDF>(OLECMDF_SUPPORTED | OLECMDF_ENABLED);
    return S_OK;
  }
  STDMETHODIMP ExecWB(OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*) override { return S_OK; }
  STDMETHODIMP ShowBrowserBar(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
  // Reports two of the possible states, both taken from busy_.
  STDMETHODIMP get_ReadyState(READYSTATE* out) override {
    if (!out) return E_POINTER;
    *out = busy_ ? READYSTATE_LOADING : READYSTATE_COMPLETE;
    return S_OK;
  }
  STDMETHODIMP get_Offline(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Offline(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_Silent(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Silent(VARIANT_BOOL) override { return S_OK; }
  STDMETHODIMP get_RegisterAsBrowser(VARIANT_BOOL* out) override {
    if (!out) return E_POINTER;
    *out = registerAsBrowser_;
    return S_OK;
  }
  STDMETHODIMP put_RegisterAsBrowser(VARIANT_BOOL value) override {
    registerAsBrowser_ = value;
    return S_OK;
  }
  STDMETHODIMP get_RegisterAsDropTarget(VARIANT_BOOL* out) override {
    if (!out) return E_POINTER;
    *out = registerAsDropTarget_;
    return S_OK;
  }
  STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL value) override {
    registerAsDropTarget_ = value;
    return S_OK;
  }
  STDMETHODIMP get_TheaterMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_TheaterMode(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_AddressBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_AddressBar(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_Resizable(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Resizable(VARIANT_BOOL) override { return E_NOTIMPL; }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot destroy it in between.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** out) override {
    if (!out) return E_POINTER;
    *out = site_;
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override {
    // Set before anything is torn down, because the steps below call into the page, the windows
    // and the host. Calls that come back find the browser closed, and a navigation waiting inside
    // its fetch gives up when it sees the flag.
    closed_ = true;
    ClosePage();
    // The host may have destroyed its window already, which takes this child with it, hence the
    // IsWindow test. Destroying the outer window destroys the two inner ones, so their handles are
    // simply cleared.
    if (embedding_ && IsWindow(embedding_)) DestroyWindow(embedding_);
    embedding_ = view_ = server_ = nullptr;
    if (inPlaceSite_) {
      inPlaceSite_->OnInPlaceDeactivate();
      inPlaceSite_->Release();
      inPlaceSite_ = nullptr;
    }
    // The sinks and the site often hold references to the browser in turn; letting go of them here
    // breaks such circles.
    point_.Clear();
    SetClientSite(nullptr);
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  // Creates the windows on the first activating verb and reuses them afterwards, with embedding_
  // as the mark. In-place activation alone leaves new windows hidden, while the show and
  // UI-activate verbs make all three visible. The site passed with the verb goes before the stored
  // one.
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* active, LONG, HWND parent, LPCRECT rect) override {
    if (closed_) return E_UNEXPECTED;
    if (verb == OLEIVERB_INPLACEACTIVATE || verb == OLEIVERB_SHOW || verb == OLEIVERB_UIACTIVATE) {
      if (!embedding_) Activate(active ? active : site_, parent, rect);
      if (verb != OLEIVERB_INPLACEACTIVATE && embedding_) {
        ShowWindow(embedding_, SW_SHOW);
        ShowWindow(view_, SW_SHOW);
        ShowWindow(server_, SW_SHOW);
      }
      // No window exists when neither the site nor the caller gave a usable parent.
      return embedding_ ? S_OK : E_FAIL;
    }
    if (verb == OLEIVERB_HIDE) {
      if (embedding_) ShowWindow(embedding_, SW_HIDE);
      return S_OK;
    }
    return OLEOBJ_S_INVALIDVERB;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* out) override {
    if (!out) return E_POINTER;
    *out = kClsidWebBrowser;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return S_OK; }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    if (status) *status = 0;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IViewObject: the page as its view shows it, drawn into another device
  // context at the bounds' top-left corner (window captures draw pages this
  // way). Only on the page's thread.
  STDMETHODIMP Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                    BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!dc) return E_INVALIDARG;
    // Falls back to the host's parent window when the innermost window does not exist.
    HWND view = ViewWindow();
    if (!page_ || closed_ || !view) return E_FAIL;
    if (GetCurrentThreadId() != page_->thread) return E_ACCESSDENIED;
    RECT client = {};
    GetClientRect(view, &client);
    // Saving and restoring the context undoes the origin shift and whatever painting selects into
    // it. With bounds starting at (10, 20), the view's point (0, 0) lands at (10, 20); the bounds'
    // size does not scale anything.
    const int saved = SaveDC(dc);
    if (bounds) OffsetViewportOrgEx(dc, bounds->left, bounds->top, nullptr);
    page_->PaintView(view, dc, client);
    RestoreDC(dc, saved);
    return S_OK;
  }
  STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override { return E_NOTIMPL; }
  STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
  STDMETHODIMP GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }

  // IOleInPlaceActiveObject
  STDMETHODIMP GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = server_;
    return server_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // Tab moves the focus through the page's elements, also from a window
  // of the page's own that has the keyboard.
  STDMETHODIMP TranslateAccelerator(LPMSG message) override {
    // S_FALSE tells the host that the key was not used here, so the host goes on to handle the
    // message itself.
    if (!message || !page_ || closed_ || GetCurrentThreadId() != page_->thread) return S_FALSE;
    return page_->OnTabKey(ViewWindow(), *message) ? S_OK : S_FALSE;
  }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }

  // IPersistStreamInit
  STDMETHODIMP GetClassID(CLSID* out) override { return GetUserClassID(out); }
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(LPSTREAM) override { return E_NOTIMPL; }
  STDMETHODIMP Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  // Puts up a blank page directly: nothing is fetched, no navigation event is fired and the travel
  // log gets no entry.
  STDMETHODIMP InitNew() override {
    ClosePage();
    page_ = new Page(this, L"about:blank");
    if (!page_->Start()) {
      // Without a script engine the blank page still has its objects.
    }
    location_ = L"about:blank";
    return S_OK;
  }

  // IConnectionPointContainer
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != kDiidDWebBrowserEvents2) return CONNECT_E_NOCONNECTION;
    *out = &point_;
    // The connection point has no count of its own, so the reference handed to the caller is one
    // on the browser.
    AddRef();
    return S_OK;
  }
  // The one connection point (DWebBrowserEvents2); shares the browser's count.
  class EventPoint final : public IConnectionPoint {
   public:
    explicit EventPoint(Browser* owner) : owner_(owner) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
      if (!out) return E_POINTER;
      *out = nullptr;
      if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
      *out = static_cast<IConnectionPoint*>(this);
      AddRef();
      return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return owner_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner_->Release(); }
    STDMETHODIMP GetConnectionInterface(IID* out) override {
      if (!out) return E_POINTER;
      *out = kDiidDWebBrowserEvents2;
      return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override {
      if (!out) return E_POINTER;
      *out = static_cast<IConnectionPointContainer*>(owner_);
      AddRef();
      return S_OK;
    }
    // Events are delivered through Invoke, so a sink without IDispatch is refused. The reference
    // from QueryInterface stays in the list until Unadvise or Clear. Cookies count up from 1 and
    // are not taken over from a removed sink.
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
      if (!sink || !cookie) return E_POINTER;
      IDispatch* dispatch = nullptr;
      if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        return CONNECT_E_CANNOTCONNECT;
      }
      *cookie = ++nextCookie_;
      sinks.push_back({*cookie, dispatch});
      return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override {
      for (size_t i = 0; i < sinks.size(); ++i) {
        if (sinks[i].first != cookie) continue;
        IDispatch* sink = sinks[i].second;
        // The entry leaves the list before the sink is released, because that release can destroy
        // the sink and run code that comes back here.
        sinks.erase(sinks.begin() + static_cast<std::ptrdiff_t>(i));
        sink->Release();
        return S_OK;
      }
      return CONNECT_E_NOCONNECTION;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
    void Clear() {
      std::vector<std::pair<DWORD, IDispatch*>> old;
      // The list is emptied first, so a sink that calls Unadvise while being released finds
      // nothing left to release twice.
      old.swap(sinks);
      for (auto& sink : old) sink.second->Release();
    }
    std::vector<std::pair<DWORD, IDispatch*>> sinks;

   private:
    // Not counted: the point is a member of its owner, so it cannot outlive it, and a counted
    // reference would keep the browser alive for ever.
    Browser* owner_;
    DWORD nextCookie_ = 0;
  };

  // BrowserServices
  IDispatch* External() override {
    if (!site_) return nullptr;
    IDocHostUIHandler* handler = nullptr;
    if (FAILED(site_->QueryInterface(kIidIDocHostUIHandler, reinterpret_cast<void**>(&handler)))) {
      return nullptr;
    }
    IDispatch* external = nullptr;
    handler->GetExternal(&external);
    handler->Release();
    return external;
  }
  int ShowMessage(const wchar_t* text, UINT type) override {
    // The answer when no host takes the message: the page goes on as if the user had pressed OK.
    LRESULT answer = IDOK;
    IDocHostShowUI* show = nullptr;
    if (site_ && SUCCEEDED(site_->QueryInterface(kIidIDocHostShowUI, reinterpret_cast<void**>(&show)))) {
      show->ShowMessage(server_, const_cast<LPOLESTR>(text), const_cast<LPOLESTR>(L""), type, nullptr,
                        0, &answer);
      show->Release();
    }
    return static_cast<int>(answer);
  }
  // Closes nothing itself. The host hears the event, with "not a child window" as its first
  // argument, and acts on it.
  void RequestClose() override {
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[2];
    V_VT(&args[0]) = VT_BOOL;
    V_BOOL(&args[0]) = VARIANT_FALSE;
    V_VT(&args[1]) = VT_BOOL | VT_BYREF;
    V_BOOLREF(&args[1]) = &cancel;
    Fire(kEventWindowClosing, args, 2);
  }
  void NavigateLater(const std::wstring& url) override {
    Request request;
    request.url = url;
    QueueNavigation(std::move(request));
  }
  // As NavigateLater, but the arriving page takes over the current travel-log entry instead of
  // adding one; Refresh relies on this.
  void ReplaceLater(const std::wstring& url) override {
    Request request;
    request.url = url;
    request.replace = true;
    QueueNavigation(std::move(request));
  }
  void PostLater(const std::wstring& url, const std::string& body, const std::wstring& headers) override {
    Request request;
    request.url = url;
    request.post = true;
    request.body = body;
    request.headers = headers;
    QueueNavigation(std::move(request));
  }
  // The navigation runs from the message loop; a later one replaces one
  // that has not started.
  void QueueNavigation(Request request) {
    if (closed_) return;
    pending_ = std::move(request);
    // A request from outside is not a move through the travel log. TravelBy has to set its offset
    // after this call for the same reason.
    pendingTravel_ = 0;
    // Two quick requests post two messages for one pending slot: the first message takes the newer
    // request, the second finds the slot empty.
    if (messages_) PostMessageW(messages_, kNavigateMessage, 0, 0);
  }
  // Resolves the address, offers it to the host through the new-window event, and navigates the
  // browser the host supplies. False means that the host cancelled, gave no browser, or that the
  // browser refused the navigation.
  bool OpenWindow(const std::wstring& url) override {
    if (closed_) return false;
    std::wstring address = url;
    wchar_t combined[2084] = {};
    DWORD length = 0;
    // A relative address is resolved against the current page: "b.htm" opened from a page in a
    // folder "docs" becomes the full address of b.htm in that folder. If combining fails, the
    // address is used as given.
    if (!location_.empty() &&
        SUCCEEDED(CoInternetCombineUrl(location_.c_str(), url.c_str(), 0, combined, 2083, &length, 0))) {
      address = combined;
    }
    IDispatch* target = nullptr;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[5];
    V_VT(&args[0]) = VT_DISPATCH | VT_BYREF;
    V_DISPATCHREF(&args[0]) = &target;
    V_VT(&args[1]) = VT_BOOL | VT_BYREF;
    V_BOOLREF(&args[1]) = &cancel;
    // Opened by script, not by the user: the browser suggests a window.
    V_VT(&args[2]) = VT_I4;
    V_I4(&args[2]) = 0x40004;
    V_VT(&args[3]) = VT_BSTR;
    V_BSTR(&args[3]) = SysAllocString(location_.c_str());
    V_VT(&args[4]) = VT_BSTR;
    V_BSTR(&args[4]) = SysAllocString(address.c_str());
    // Holds the browser through the event, since a sink may drop the last outside reference to it.
    AddRef();
    Fire(kEventNewWindow3, args, 5);
    // These two arguments own their strings. The others hold a plain number or point to local
    // variables and need no clearing.
    VariantClear(&args[3]);
    VariantClear(&args[4]);
    bool opened = false;
    if (!cancel && target) {
      IWebBrowser2* browser = nullptr;
      if (SUCCEEDED(target->QueryInterface(kIidIWebBrowser2, reinterpret_cast<void**>(&browser)))) {
        VARIANT where, none;
        V_VT(&where) = VT_BSTR;
        V_BSTR(&where) = SysAllocString(address.c_str());
        VariantInit(&none);
        opened = SUCCEEDED(browser->Navigate2(&where, &none, &none, &none, &none));
        VariantClear(&where);
        browser->Release();
      }
    }
    // The reference came from the sink and is released also when the sink cancelled.
    if (target) target->Release();
    Release();
    return opened;
  }
  void TitleChanged(const std::wstring& title) override {
    // The log is updated before the event, so a sink that reads the log during the event meets the
    // new title.
    travelLog_->TitleChanged(title);
    VARIANT args[1];
    V_VT(&args[0]) = VT_BSTR;
    V_BSTR(&args[0]) = SysAllocString(title.c_str());
    Fire(kEventTitleChange, args, 1);
    VariantClear(&args[0]);
  }
  // Tells the caller whether scripts go on. Only an explicit VARIANT_FALSE from the host stops
  // them; no site, no command target or an empty answer all mean go on.
  bool ReportScriptError(IDispatch* document) override {
    if (!site_) return true;
    IOleCommandTarget* target = nullptr;
    if (FAILED(site_->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target)))) return true;
    VARIANT in, out;
    V_VT(&in) = VT_UNKNOWN;
    // Lent for the length of the call: no reference is added, so this variant must not be cleared.
    V_UNKNOWN(&in) = document;
    VariantInit(&out);
    target->Exec(&kCgidDocHostCommandHandler, kCommandShowScriptError, 0, &in, &out);
    target->Release();
    bool goOn = !(V_VT(&out) == VT_BOOL && V_BOOL(&out) == VARIANT_FALSE);
    VariantClear(&out);
    return goOn;
  }
  // E_NOTIMPL means that there was no host to ask; any other result is the host's own.
  HRESULT ShowContextMenu(POINT screen, IDispatch* element) override {
    if (!site_) return E_NOTIMPL;
    IDocHostUIHandler* handler = nullptr;
    if (FAILED(site_->QueryInterface(kIidIDocHostUIHandler, reinterpret_cast<void**>(&handler)))) return E_NOTIMPL;
    HRESULT hr = handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &screen, nullptr, element);
    handler->Release();
    return hr;
  }
  HWND MessageWindow() override { return messages_; }
  // Passes a page's service request to the host. Without a site or a service provider out is not
  // written, so callers have to look at the result first.
  HRESULT SiteService(REFGUID service, REFIID iid, void** out) override {
    IServiceProvider* provider = nullptr;
    if (!site_ || FAILED(site_->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider)))) {
      return E_NOINTERFACE;
    }
    HRESULT hr = provider->QueryService(service, iid, out);
    provider->Release();
    return hr;
  }
  // After Close, and before activation, the innermost window is missing. The parent stands in once
  // an activation has recorded it; until then the answer is null.
  HWND ViewWindow() override { return server_ ? server_ : parent_; }
  bool Fetch(const std::wstring& url, std::string* bytes, HRESULT* status) override {
    Request request;
    request.url = url;
    return FetchRequest(request, bytes, status);
  }
  bool Exchange(const std::wstring& url, const std::wstring& method, const std::string& body,
                const std::wstring& headers, std::string* bytes, LONG* code, std::wstring* responseHeaders) override {
    Request request;
    request.url = url;
    request.headers = headers;
    request.body = body;
    // Methods are compared without regard to case. "post" sets the flag, "get" sets nothing, and
    // another one, such as "PUT", travels as a custom verb in the caller's spelling.
    if (_wcsicmp(method.c_str(), L"POST") == 0) {
      request.post = true;
    } else if (_wcsicmp(method.c_str(), L"GET") != 0) {
      request.verb = method;
    }
    HRESULT status = S_OK;
    DWORD answered = 0;
    // A status from the server goes to the caller as it is; data that came without one is reported
    // as 200, and a plain failure as 0.
    const bool ok = FetchRequest(request, bytes, &status, &answered, responseHeaders);
    *code = answered ? static_cast<LONG>(answered) : ok ? 200 : 0;
    // An error page is still an answer: a 404 gives true with code 404, even when the fetch itself
    // counts as failed.
    return ok || answered != 0;
  }
  // Binds the address to a stream and returns when the bytes are in, though the binding runs
  // asynchronously. Either the moniker hands over a stream at once, or the loop pumps messages
  // until the callback reports the end. Success needs S_OK and a sign of data; an end without data
  // becomes INET_E_DATA_NOT_AVAILABLE in status.
  bool FetchRequest(const Request& request, std::string* bytes, HRESULT* status, DWORD* answered = nullptr,
                    std::wstring* responseHeaders = nullptr) {
    *status = E_FAIL;
    IMoniker* moniker = nullptr;
    // The fragment names a place in the page; it is not part of what is
    // fetched.
    const std::wstring address = request.url.substr(0, request.url.find(L'#'));
    HRESULT hr = CreateURLMonikerEx(nullptr, address.c_str(), &moniker, URL_MK_UNIFORM);
    if (FAILED(hr)) {
      *status = hr;
      return false;
    }
    FetchCallback* callback = new FetchCallback(server_ ? server_ : parent_, request);
    IBindCtx* context = nullptr;
    hr = CreateAsyncBindCtx(0, callback, nullptr, &context);
    IStream* stream = nullptr;
    if (SUCCEEDED(hr)) hr = moniker->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
    if (hr == S_OK && stream) {
      // No data notice is needed on this path, so the mark is set by hand; an empty stream then
      // still counts as served.
      callback->sawData = true;
      callback->ReadAll(stream);
    } else if (hr == MK_S_ASYNCHRONOUS || hr == S_OK) {
      // Messages are pumped while the binding runs, bounded in time.
      DWORD started = GetTickCount();
      // The unsigned difference stays right when the tick counter wraps: started at 0xFFFFFFF0 and
      // now at 0x10, it gives 32 ms.
      while (!callback->Done() && GetTickCount() - started < kFetchLimitMs) {
        // Wakes for a new message or after 20 ms, so the end of the binding and the time limit are
        // noticed even when no message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        bool quit = false;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
          if (message.message == WM_QUIT) {
            // The quit message belongs to the outer message loop. It is posted again so that loop
            // also ends, and the fetch is given up.
            PostQuitMessage(static_cast<int>(message.wParam));
            quit = true;
            break;
          }
          TranslateMessage(&message);
          // Timers, host calls or a Close can run inside this call, so callers must expect the
          // browser's state to have changed when the fetch returns.
          DispatchMessageW(&message);
        }
        if (quit) break;
      }
      hr = callback->Done() ? callback->Result() : INET_E_DOWNLOAD_FAILURE;
      // A stream delivered when the asynchronous binding started may still hold data that no
      // notice has read.
      if (hr == S_OK && stream) callback->ReadAll(stream);
    }
    if (stream) stream->Release();
    if (context) context->Release();
    moniker->Release();
    // A resource that ended without any data was not served.
    bool ok = hr == S_OK && callback->sawData;
    if (answered) *answered = callback->responseCode;
    if (responseHeaders) *responseHeaders = callback->responseHeaders;
    // The body of a failed answer goes only to callers that asked for the status code; for the
    // others bytes keeps its old content on failure.
    if (ok || (answered && callback->responseCode)) bytes->swap(callback->bytes);
    *status = ok ? S_OK : (SUCCEEDED(hr) ? INET_E_DATA_NOT_AVAILABLE : hr);
    // Gives up the reference from creation; the binding may still hold references of its own.
    callback->Release();
    return ok;
  }

  // Goes to the page offset entries away in the travel log; the log's
  // current mark moves once that page has come.
  bool TravelBy(int offset) {
    std::wstring url;
    // Offset 0 is refused because a pending offset of 0 stands for an ordinary navigation.
    if (closed_ || !offset || !travelLog_->UrlAt(offset, &url)) return false;
    NavigateLater(url);
    // Has to follow NavigateLater, which resets the offset. The navigation cannot start in
    // between, as it waits for the posted message.
    pendingTravel_ = offset;
    return true;
  }

  void OnNavigateMessage() {
    // While a fetch pumps messages, this can be called again inside a running navigation. The new
    // request then stays in pending_ and is picked up when the running one has ended.
    if (navigating_ || pending_.url.empty() || closed_) return;
    Request request = std::move(pending_);
    // A moved-from string has no guaranteed content, and an empty address is the sign for nothing
    // pending, so the slot is reset explicitly.
    pending_ = Request();
    travel_ = pendingTravel_;
    pendingTravel_ = 0;
    navigating_ = true;
    // Events and pumped messages may release the last outside reference; this one keeps the
    // members valid until the final Release below.
    AddRef();
    RunNavigation(request);
    navigating_ = false;
    // The message for a request queued during the run was used up by the test at the top, so a new
    // one is posted.
    if (!pending_.url.empty() && !closed_ && messages_) PostMessageW(messages_, kNavigateMessage, 0, 0);
    Release();
  }

  void OnTimerMessage(UINT_PTR id) {
    if (page_ && page_->OnTimer(id)) {
      // The page of the browser now (the timer's work may have closed the one it had).
      if (page_) page_->SweepWhenDue();
      return;
    }
    // No page claims this timer, so it is stopped; otherwise it would keep firing.
    KillTimer(messages_, id);
  }

 private:
  friend class ::ObjectCount;
  ~Browser() {
    // The page goes first, while the site and the message window that it reaches through
    // BrowserServices still exist.
    ClosePage();
    point_.Clear();
    if (site_) site_->Release();
    if (inPlaceSite_) inPlaceSite_->Release();
    if (messages_) DestroyWindow(messages_);
    if (marshaler_) marshaler_->Release();
    InterlockedDecrement(&g_liveObjects);
  }

  // The member is cleared before the delete, so code that runs during the page's destruction finds
  // no page instead of a half-destroyed one. With no page this does nothing.
  void ClosePage() {
    Page* page = page_;
    page_ = nullptr;
    delete page;
  }

  // Finds the parent window, tells the in-place site about the activation and creates the three
  // windows. If no valid parent is found, embedding_ stays null and DoVerb reports the failure.
  void Activate(IOleClientSite* site, HWND parent, LPCRECT rect) {
    IOleInPlaceSite* inPlace = nullptr;
    if (site) site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace));
    if (inPlace) {
      HWND window = nullptr;
      // A window named by the site takes the place of the parent passed with the verb.
      if (inPlace->GetWindow(&window) == S_OK && window) parent = window;
      inPlace->CanInPlaceActivate();
      inPlace->OnInPlaceActivate();
      IOleInPlaceFrame* frame = nullptr;
      IOleInPlaceUIWindow* document = nullptr;
      RECT position = {}, clip = {};
      OLEINPLACEFRAMEINFO info = {};
      info.cb = sizeof(info);
      if (SUCCEEDED(inPlace->GetWindowContext(&frame, &document, &position, &clip, &info))) {
        if (!rect || IsRectEmpty(rect)) rect = nullptr;
      }
      // The site returns these two with a reference each; they are not used further, so both are
      // released at once.
      if (frame) frame->Release();
      if (document) document->Release();
      if (inPlaceSite_) inPlaceSite_->Release();
      // Takes over the reference from QueryInterface; Close uses it to announce the deactivation.
      inPlaceSite_ = inPlace;
    }
    if (!parent || !IsWindow(parent)) return;
    parent_ = parent;
    RECT area = {};
    if (rect) {
      area = *rect;
    } else {
      GetClientRect(parent, &area);
    }
    // Catches an empty rectangle that came without an in-place site, where the test above did not
    // run.
    if (IsRectEmpty(&area)) GetClientRect(parent, &area);
    // A rectangle from (10, 20) to (410, 320) gives an outer window of 400 by 300 at (10, 20); the
    // inner two get the same size at (0, 0) of their parents.
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // WS_VISIBLE is left out on purpose of the verbs: DoVerb shows the windows when its verb asks
    // for it.
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    embedding_ = CreateWindowExW(0, L"Shell Embedding", L"", style, area.left, area.top, width, height,
                                 parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    view_ = CreateWindowExW(0, L"Shell DocObject View", L"", style, 0, 0, width, height, embedding_,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    server_ = CreateWindowExW(0, L"Internet Explorer_Server", L"", style | WS_TABSTOP, 0, 0, width,
                              height, view_, nullptr, GetModuleHandleW(nullptr), nullptr);
  }

  // Fires an event; args are in script order.
  void Fire(DISPID id, VARIANT* args, UINT count) {
    // Dispatch calls take their arguments last first, so {a, b, c} is passed as {c, b, a}. The
    // copies are shallow: the caller keeps ownership, and what a sink writes through a
    // by-reference argument reaches the caller's variable.
    std::vector<VARIANT> reversed(count);
    for (UINT i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
    DISPPARAMS params = {count ? reversed.data() : nullptr, nullptr, count, 0};
    std::vector<IDispatch*> sinks;
    // Works on a referenced copy of the list, because a sink may add or remove sinks during the
    // event. One removed meanwhile still receives this event.
    for (auto& sink : point_.sinks) {
      sink.second->AddRef();
      sinks.push_back(sink.second);
    }
    for (IDispatch* sink : sinks) {
      sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
      sink->Release();
    }
  }

  void FireUrlEvent(DISPID id, const std::wstring& url) {
    VARIANT address;
    V_VT(&address) = VT_BSTR;
    V_BSTR(&address) = SysAllocString(url.c_str());
    VARIANT args[2];
    V_VT(&args[0]) = VT_DISPATCH;
    // Lent without a reference, so the argument must not be cleared; the address string is freed
    // after the event instead.
    V_DISPATCH(&args[0]) = static_cast<IWebBrowser2*>(this);
    V_VT(&args[1]) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&args[1]) = &address;
    Fire(id, args, 2);
    VariantClear(&address);
  }

  // Carries one navigation from the events before it to the events after it. Until the bytes have
  // arrived, the old page, the location and the travel log stay as they were, so a cancelled or
  // failed navigation leaves the user where they are.
  void RunNavigation(const Request& request) {
    const std::wstring& url = request.url;
    VARIANT address, flags, frame, post, headers;
    V_VT(&address) = VT_BSTR;
    V_BSTR(&address) = SysAllocString(url.c_str());
    V_VT(&flags) = VT_I4;
    V_I4(&flags) = 0;
    V_VT(&frame) = VT_BSTR;
    V_BSTR(&frame) = SysAllocString(L"");
    VariantInit(&post);
    if (request.post) {
      // The body as the platform hands it to the events: a byte array.
      SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(request.body.size()));
      void* data = nullptr;
      if (bytes && SUCCEEDED(SafeArrayAccessData(bytes, &data))) {
        if (!request.body.empty()) memcpy(data, request.body.data(), request.body.size());
        SafeArrayUnaccessData(bytes);
        V_VT(&post) = VT_ARRAY | VT_UI1;
        // From here the variant owns the array, and clearing the variant frees it.
        V_ARRAY(&post) = bytes;
      } else if (bytes) {
        // Without access to its memory the array is dropped, and the events see empty post data.
        SafeArrayDestroy(bytes);
      }
    }
    V_VT(&headers) = VT_BSTR;
    V_BSTR(&headers) = SysAllocString(request.headers.c_str());
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[7];
    V_VT(&args[0]) = VT_DISPATCH;
    V_DISPATCH(&args[0]) = static_cast<IWebBrowser2*>(this);
    VARIANT* refs[] = {&address, &flags, &frame, &post, &headers};
    // Fills places 1 to 5: the address goes to args[1] and the headers to args[5], between the
    // browser at 0 and the cancel flag at 6.
    for (int i = 0; i < 5; ++i) {
      V_VT(&args[i + 1]) = VT_VARIANT | VT_BYREF;
      V_VARIANTREF(&args[i + 1]) = refs[i];
    }
    V_VT(&args[6]) = VT_BOOL | VT_BYREF;
    V_BOOLREF(&args[6]) = &cancel;
    busy_ = true;
    // The page being left may keep the user on it (before the site hears
    // of the navigation, which it then never does).
    if (!closed_ && page_ && !page_->ConfirmUnload()) cancel = VARIANT_TRUE;
    if (!cancel && !closed_) Fire(kEventBeforeNavigate2, args, 7);
    if (cancel || closed_) {
      busy_ = false;
      // Frees the strings and the byte array; the entries in args only point to these five
      // variants.
      for (VARIANT* ref : refs) VariantClear(ref);
      return;
    }
    std::string bytes;
    HRESULT status = S_OK;
    // Uses the original request, so changes a sink makes to the event's address or headers do not
    // alter what is fetched.
    bool fetched = FetchRequest(request, &bytes, &status);
    // Close may have run while the fetch pumped messages; then no page may be created and no event
    // fired.
    if (closed_) {
      busy_ = false;
      for (VARIANT* ref : refs) VariantClear(ref);
      return;
    }
    if (!fetched) {
      VARIANT code;
      V_VT(&code) = VT_I4;
      V_I4(&code) = status;
      VARIANT_BOOL stop = VARIANT_FALSE;
      VARIANT error[5];
      // The error event has no flags argument, so args[2] is skipped and args[3], the frame, takes
      // third place. The copies are references and own nothing.
      error[0] = args[0];
      error[1] = args[1];
      error[2] = args[3];
      V_VT(&error[3]) = VT_VARIANT | VT_BYREF;
      V_VARIANTREF(&error[3]) = &code;
      V_VT(&error[4]) = VT_BOOL | VT_BYREF;
      V_BOOLREF(&error[4]) = &stop;
      Fire(kEventNavigateError, error, 5);
      busy_ = false;
      for (VARIANT* ref : refs) VariantClear(ref);
      return;
    }
    for (VARIANT* ref : refs) VariantClear(ref);
    ClosePage();
    Page* page = new Page(this, url);
    page_ = page;
    location_ = url;
    // A travel moves the log's mark by its offset, a refresh keeps the current entry, and any
    // other navigation is recorded as a new visit. The title is still unknown here and follows
    // through TitleChanged.
    if (travel_) {
      travelLog_->Travel(travel_);
    } else if (request.replace) {
      travelLog_->Replaced(url, std::wstring());
    } else {
      travelLog_->Visited(url, std::wstring());
    }
    page->Start();
    // Fired between Start and Run, so a sink can reach the new page before its content is
    // processed.
    FireUrlEvent(kEventNavigateComplete2, url);
    // The sink may have closed or replaced the page, which deletes it. The pointers are compared
    // before page is used, here and in the steps below.
    if (page_ == page && !closed_) page->Run(bytes);
    if (page_ == page && !closed_ && !page->title.empty()) TitleChanged(page->title);
    // "page#anchor" shows the page scrolled to its anchor.
    const size_t hash = url.find(L'#');
    if (page_ == page && !closed_ && hash != std::wstring::npos) page->ScrollToAnchor(url.substr(hash + 1));
    // Cleared before the last event, so a sink that reads the ready state there gets
    // READYSTATE_COMPLETE.
    busy_ = false;
    if (page_ == page && !closed_) FireUrlEvent(kEventDocumentComplete, url);
  }

  ObjectCount refs_;
  IUnknown* marshaler_ = nullptr;
  IOleClientSite* site_ = nullptr;
  IOleInPlaceSite* inPlaceSite_ = nullptr;
  HWND messages_ = nullptr;
  // Belongs to the host; it is remembered but not destroyed here.
  HWND parent_ = nullptr;
  HWND embedding_ = nullptr;
  HWND view_ = nullptr;
  HWND server_ = nullptr;
  DWORD thread_ = 0;
  Page* page_ = nullptr;
  // Address of the current page with its fragment. Refresh loads it again and OpenWindow resolves
  // relative addresses against it.
  std::wstring location_;
  // A single slot, not a queue; an empty address means that nothing waits.
  Request pending_;
  // Travel-log offset of the pending navigation and of the running one (0:
  // a navigation of its own, which the log records as a new page).
  int pendingTravel_ = 0;
  int travel_ = 0;
  // Shared with the travel-log storages that QueryService creates.
  std::shared_ptr<TravelLog> travelLog_ = std::make_shared<TravelLog>();
  bool busy_ = false;
  // Guards against nested runs and lasts until RunNavigation has returned, while busy_, the state
  // shown to the host, already falls before the document-complete event.
  bool navigating_ = false;
  // Set by Close and not reset: a closed browser cannot be activated again.
  bool closed_ = false;
  VARIANT_BOOL registerAsBrowser_ = VARIANT_FALSE;
  VARIANT_BOOL registerAsDropTarget_ = VARIANT_TRUE;
  EventPoint point_{this};
};

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Browser* browser = BrowserOfWindow(window);
  if (browser && message == kNavigateMessage) {
    browser->OnNavigateMessage();
    return 0;
  }
  if (browser && message == WM_TIMER) {
    // Timer work can run page code that drops the last outside reference, so the browser is held
    // until the handler is done. OnNavigateMessage takes such a reference itself.
    browser->AddRef();
    browser->OnTimerMessage(wparam);
    browser->Release();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace
}  // namespace stand_in

// The new browser starts with one reference and QueryInterface adds the caller's. Releasing the
// first leaves the caller as sole owner or, if the interface is not supported, destroys the
// browser.
HRESULT StandInBrowserCreate(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* browser = new stand_in::Browser();
  HRESULT hr = static_cast<IWebBrowser2*>(browser)->QueryInterface(iid, out);
  static_cast<IWebBrowser2*>(browser)->Release();
  return hr;
}

// Adds two separate counts: g_liveObjects, which a browser raises in its constructor and lowers in
// its destructor, and the event objects still alive.
LONG StandInLiveObjects() { return stand_in::g_liveObjects + static_cast<LONG>(stand_in::LiveEventObjects()); }
