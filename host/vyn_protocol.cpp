// The "vyn:" protocol handler.
#include "host/com_object.h"
#include "host/vyn_protocol.h"

#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "host/browser_ids.h"
#include "package/load_cache.h"
#include "runtime/charset.h"
#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/path_resolve.h"
#include "runtime/process_log.h"
#include "runtime/script_array.h"
#include "script/page_call.h"
#include "ui/container_flags.h"
#include "ui/process_state.h"
#include "ui/window_object.h"

namespace {

// Code sent to VYNOnImportFileError by default; ReportImportError picks kImportNotServed instead
// when FileExistsExt finds the address, so the page can tell a missing file from one the loader
// would not give.
constexpr DWORD kImportNotFound = 0x80000010;
constexpr DWORD kImportNotServed = 0x80000013;

// Stands in while no loader is installed. Both outputs are cleared first, so a failed call leaves
// null and 0; on success the buffer belongs to the caller, who frees it with MemFree.
int BuiltInLoader(char** data, DWORD* size, IInternetProtocolSink*, const char* url) {
  *data = nullptr;
  *size = 0;
  if (!url) return 0;
  const char* path = _strnicmp(url, "vyn:", 4) == 0 ? url + 4 : url;
  if (!*path) return 0;
  // ResolvePath takes the buffer and its capacity by address and may change both, so only
  // "resolved" is used and freed afterwards.
  size_t capacity = strlen(path) + MAX_PATH + 2;
  char* resolved = static_cast<char*>(MemAlloc(capacity));
  memcpy(resolved, path, strlen(path) + 1);
  ResolvePath(&resolved, &capacity, nullptr);
  char* buffer = nullptr;
  DWORD count = 0;
  int ok = ReadFileToBuffer(resolved, &buffer, &count);
  MemFree(resolved);
  // An empty file counts as a failure too: the page hears of a zero-byte script as an import
  // error, not as an empty resource.
  if (!ok || !buffer || count == 0xFFFFFFFF || count == 0) {
    MemFree(buffer);
    return 0;
  }
  *data = buffer;
  *size = count;
  return 1;
}

// Null stands for BuiltInLoader; LoadPageResource makes that choice at each call.
PageLoaderFunction volatile g_loader = nullptr;

// The state has to be set first, because ExitProcess does not return.
void DefaultRefusalAction() {
  SetProcessState(kProcessStateEnded);
  ExitProcess(1);
}
// Never null: SetImportRefusalAction turns null into the default, so ReportImportError calls it
// without a check.
void (*volatile g_refusalAction)() = DefaultRefusalAction;

bool StartsWithI(const wchar_t* text, const wchar_t* prefix) {
  return text && _wcsnicmp(text, prefix, wcslen(prefix)) == 0;
}

// Null passes through unchanged, since StartsWithI answers false for it; callers test for null
// after this call.
const wchar_t* SkipVyn(const wchar_t* text) { return StartsWithI(text, L"vyn:") ? text + 4 : text; }

// The folder of a base address (file form with "\", URL form with "/"),
// including its last separator; empty when there is none.
std::wstring BaseFolder(const wchar_t* base) {
  std::wstring text(SkipVyn(base ? base : L""));
  wchar_t separator;
  // Text that begins with "//" fits both kinds of path. The absolute test comes first, so such a
  // base is a network path and gets backslashes.
  if (IsAbsolutePathW(text.c_str())) {
    if (StartsWithI(text.c_str(), L"file:")) {
      std::wstring copy(text);
      // UrlUnescapeW works in place and can shorten the text, so the result is read up to its
      // terminator, not to the old size; the 5 drops "file:". Anything from "#" or "?" on stays
      // escaped.
      copy.push_back(L'\0');
      DWORD length = static_cast<DWORD>(copy.size());
      UrlUnescapeW(&copy[0], nullptr, &length, URL_UNESCAPE_INPLACE | URL_DONT_UNESCAPE_EXTRA_INFO);
      text = copy.c_str() + 5;
      size_t skip = 0;
      while (skip < text.size() && (text[skip] == L'/' || text[skip] == L'\\')) ++skip;
      text = text.substr(skip);
      if (text.size() < 2 || (text[1] != L':' && text[1] != L'|')) text = L"\\\\" + text;
    }
    for (auto& c : text) {
      if (c == L'/') c = L'\\';
    }
    separator = L'\\';
  } else if (IsURLPathW(text.c_str())) {
    for (auto& c : text) {
      if (c == L'\\') c = L'/';
    }
    separator = L'/';
  } else {
    return std::wstring();
  }
  size_t last = text.rfind(separator);
  // last + 1 is the folder's length with its separator, so 259 characters is the longest folder
  // given back; a longer one counts as none.
  if (last == std::wstring::npos || last + 1 >= 260) return std::wstring();
  return text.substr(0, last + 1);
}

// One request for a "vyn:" address. Start loads the whole resource into data_ and reports it to
// the sink, and Read then copies it out piece by piece. A failed load goes through Switch to
// Continue, which tells the page before the binding. The object is also a sink that hands each
// report on to the one it holds.
class VynProtocol final : public IInternetProtocol, public IInternetProtocolInfo, public IInternetProtocolSink {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Each of the three bases brings its own IUnknown. COM wants the same pointer for every
    // IUnknown query, so it is always the one under IInternetProtocol.
    if (iid == IID_IUnknown || iid == IID_IInternetProtocolRoot || iid == IID_IInternetProtocol) {
      *out = static_cast<IInternetProtocol*>(this);
    } else if (iid == IID_IInternetProtocolSink) {
      *out = static_cast<IInternetProtocolSink*>(this);
    } else if (iid == IID_IInternetProtocolInfo) {
      *out = static_cast<IInternetProtocolInfo*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }

  STDMETHODIMP Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo*, DWORD flags,
                     HANDLE_PTR) override {
    // A parse-only call loads nothing and returns before the sink is looked at, so a null sink
    // passes here.
    if (flags & PI_PARSE_URL) return S_OK;
    if (!sink) return E_POINTER;
    // The new sink is referenced before the old one is released, so a restart with the same sink
    // cannot drop its last reference in between.
    sink->AddRef();
    if (sink_) sink_->Release();
    sink_ = sink;
    MemFree(url_);
    url_ = url ? WideToAnsiAlloc(url, 0) : nullptr;
    // The previous resource goes before the load, so after a failed restart Read answers S_FALSE
    // instead of handing out old bytes.
    MemFree(data_);
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
    if (url_ && LoadPageResource(&data_, &size_, sink_, url_)) {
      sink_->ReportProgress(BINDSTATUS_CACHECONTROL, url);
      sink_->ReportProgress(BINDSTATUS_FINDINGRESOURCE, url);
      sink_->ReportProgress(BINDSTATUS_CONNECTING, url);
      sink_->ReportProgress(BINDSTATUS_SENDINGREQUEST, url);
      char type[256];
      // The 16 bytes held back make room for ";charset=utf-8", 14 characters and a terminator: at
      // most 239 + 14 + 1 = 254 of the 256 are used.
      if (GetMimeTypeFromURL(url_, type, sizeof(type) - 16)) {
        if (!StrStrIA(type, "charset")) strcat(type, ";charset=utf-8");
        wchar_t* wide = AnsiToWideAlloc(type, 0);
        sink_->ReportProgress(BINDSTATUS_MIMETYPEAVAILABLE, wide);
        MemFree(wide);
      }
      sink_->ReportData(BSCF_DATAFULLYAVAILABLE, size_, size_);
      // The binding may read everything and call Terminate from inside ReportData, which clears
      // sink_; hence the second look.
      if (sink_) sink_->ReportResult(S_OK, 0, nullptr);
      return S_OK;
    }
    // A failed load is not Start's own return value: Start still answers S_OK, and the binding
    // learns of it by the S_FALSE that Continue reports.
    PROTOCOLDATA data = {};
    data.grfFlags = PD_FORCE_SWITCH;
    // Where the binding cannot switch (it runs on this thread), the failure
    // is reported here and now.
    if (FAILED(sink_->Switch(&data))) Continue(&data);
    return S_OK;
  }
  // Second half of a failed Start, called by the binding after a switch or by Start itself. The
  // argument is not used; url_ and sink_ hold what is needed.
  STDMETHODIMP Continue(PROTOCOLDATA*) override {
    if (!sink_) return S_OK;
    IInternetProtocolSink* sink = sink_;
    // The page's handler runs inside ReportImportError and could bring about a Terminate; this
    // extra reference keeps the sink alive for the ReportResult that follows.
    sink->AddRef();
    ReportImportError(sink);
    sink->ReportResult(S_FALSE, 0, nullptr);
    sink->Release();
    return S_OK;
  }
  // Start has finished loading by the time it returns, so there is no work to cancel.
  STDMETHODIMP Abort(HRESULT, DWORD) override { return S_OK; }
  // Drops the reference Start took. Clearing the pointer makes a second call harmless and lets the
  // forwarding sink methods answer E_UNEXPECTED. data_ stays until the next Start or the
  // destructor.
  STDMETHODIMP Terminate(DWORD) override {
    if (sink_) {
      sink_->Release();
      sink_ = nullptr;
    }
    return S_OK;
  }
  STDMETHODIMP Suspend() override { return E_NOTIMPL; }
  STDMETHODIMP Resume() override { return E_NOTIMPL; }
  STDMETHODIMP Read(void* buffer, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    // S_FALSE comes only when nothing is left, so the last piece still answers S_OK. The test also
    // keeps the subtraction below from wrapping under zero.
    if (position_ >= size_) return S_FALSE;
    ULONG chunk = size_ - position_;
    if (chunk > count) chunk = count;
    memcpy(buffer, data_ + position_, chunk);
    position_ += chunk;
    if (read) *read = chunk;
    return S_OK;
  }
  STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  // Nothing to lock: the bytes are in memory and stay there until the next Start or the end of the
  // object.
  STDMETHODIMP LockRequest(DWORD) override { return S_OK; }
  STDMETHODIMP UnlockRequest() override { return S_OK; }

  STDMETHODIMP ParseUrl(LPCWSTR url, PARSEACTION action, DWORD, LPWSTR result, DWORD capacity,
                        DWORD* length, DWORD) override {
    // INET_E_DEFAULT_ACTION hands the question back to URLMON, which then applies its own rule.
    if (action != PARSE_SECURITY_URL) return INET_E_DEFAULT_ACTION;
    return VynParseSecurityUrl(url, result, capacity, length);
  }
  STDMETHODIMP CombineUrl(LPCWSTR base, LPCWSTR relative, DWORD, LPWSTR result, DWORD capacity,
                          DWORD* length, DWORD) override {
    return VynCombineUrl(base, relative, result, capacity, length);
  }
  STDMETHODIMP CompareUrl(LPCWSTR, LPCWSTR, DWORD) override { return INET_E_DEFAULT_ACTION; }
  STDMETHODIMP QueryInfo(LPCWSTR, QUERYOPTION, DWORD, LPVOID, DWORD, DWORD*, DWORD) override {
    return INET_E_DEFAULT_ACTION;
  }

  // From here on come the sink methods, which pass reports to the sink given to Start; before
  // Start and after Terminate there is none.
  STDMETHODIMP Switch(PROTOCOLDATA* data) override { return sink_ ? sink_->Switch(data) : E_UNEXPECTED; }
  STDMETHODIMP ReportProgress(ULONG status, LPCWSTR text) override {
    return sink_ ? sink_->ReportProgress(status, text) : E_UNEXPECTED;
  }
  STDMETHODIMP ReportData(DWORD flags, ULONG progress, ULONG maximum) override {
    return sink_ ? sink_->ReportData(flags, progress, maximum) : E_UNEXPECTED;
  }
  STDMETHODIMP ReportResult(HRESULT result, DWORD error, LPCWSTR text) override {
    return sink_ ? sink_->ReportResult(result, error, text) : E_UNEXPECTED;
  }

 private:
  // The destructor is private so that the object ends only through its count; Release passes
  // "this" to ObjectCount, which therefore needs access.
  friend class ::ObjectCount;
  ~VynProtocol() {
    MemFree(data_);
    MemFree(url_);
  }

  // The page hears about the import it asked for and did not get.
  void ReportImportError(IInternetProtocolSink* sink) {
    // The way to the page leads from the sink to the binding's window, to the container window
    // around it, to its container. Where a step fails, or the container lacks WB_ALLOWSVYN, no
    // page is told and the binding just gets its S_FALSE.
    HWND window = GetBindingWindow(sink);
    HWND containerWindow = window ? VYNFindContainerWindow(window) : nullptr;
    ContainerPointer container;
    if (containerWindow) VYNGetContainerOfWindow(containerWindow, &container);
    if (!container.IsSet() || !(container->flags & WB_ALLOWSVYN)) return;
    DWORD code = kImportNotFound;
    if (url_ && FileExistsExt(_strnicmp(url_, "vyn:", 4) == 0 ? url_ + 4 : url_)) code = kImportNotServed;
    LONG answer = Raise(container, code);
    // Only an undelivered call moves on, and only one level up, to the direct parent. A page that
    // was reached has the final say, whatever it answered.
    if (answer == kAPCNotDelivered && container->parent.IsSet()) {
      ContainerPointer owner(container->parent);
      answer = Raise(owner, code);
    }
    // Only an explicit false refuses. A call that reached neither page lets the program go on. The
    // log line comes first because the default action ends the process.
    if (answer == kAPCAnswerFalse) {
      LogPrintf("VYNOnImportFileError: the page refused to go on without \"%s\"", url_ ? url_ : "");
      g_refusalAction();
    }
  }

  // Calls the handler with two arguments, the address as requested, "vyn:" included, and the code.
  LONG Raise(ContainerPointer& target, DWORD code) {
    JSARRAY arguments;
    JSArrayAppendString(&arguments, url_ ? url_ : "");
    JSArrayInsertULong(&arguments, code, kListAppend);
    HWND window = VYNContainerEventWindow(target);
    // A page that is not ready yet (it is loading) is not called: the
    // delivery answers "not delivered" and the owner page hears it.
    return VYNDeliverAPCArgs(window, "VYNOnImportFileError", &arguments, nullptr, kAPCInterpretAnswer, nullptr, 0,
                             nullptr, &target);
  }

  ObjectCount refs_;
  // A counted reference, held from Start to Terminate.
  IInternetProtocolSink* sink_ = nullptr;
  // Allocated by the loader, owned here and freed with MemFree.
  char* data_ = nullptr;
  DWORD size_ = 0;
  // Offset of the next byte for Read; never beyond size_.
  DWORD position_ = 0;
  // Kept after Start because a later Continue still needs it for the page's message and the log.
  char* url_ = nullptr;
};

class VynProtocolFactory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    auto* protocol = new VynProtocol();
    HRESULT hr = static_cast<IInternetProtocol*>(protocol)->QueryInterface(iid, out);
    // Gives up the reference the object was created with. After a successful query the caller
    // holds the only one; after a failed query this destroys the object.
    static_cast<IInternetProtocol*>(protocol)->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  ObjectCount refs_;
};

}  // namespace

void SetPageLoader(PageLoaderFunction loader) { g_loader = loader; }

int LoadPageResource(char** data, DWORD* size, IInternetProtocolSink* sink, const char* url) {
  // Read once into a local, so the pointer tested is the pointer called even if SetPageLoader runs
  // in between.
  PageLoaderFunction loader = g_loader;
  return (loader ? loader : BuiltInLoader)(data, size, sink, url);
}

void SetImportRefusalAction(void (*action)()) { g_refusalAction = action ? action : DefaultRefusalAction; }

bool GetMimeTypeFromURL(const char* url, char* type, size_t size) {
  if (!url || !*url || size == 0) return false;
  // The empty string marks "no answer yet"; the test after the look-up relies on it to fall
  // through to the extension table.
  type[0] = 0;
  wchar_t* wide = AnsiToWideAlloc(url, 0);
  LPWSTR found = nullptr;
  // No content is passed, so the system judges by the address alone. The string it returns is
  // freed with CoTaskMemFree.
  if (wide && SUCCEEDED(FindMimeFromData(nullptr, wide, nullptr, 0, nullptr, 0, &found, 0)) && found) {
    WideToAnsiBuffer(size, found, type);
    CoTaskMemFree(found);
  }
  MemFree(wide);
  if (type[0]) return true;
  // The extension is what follows the last dot, compared without regard to case: "vyn:/a/core.vyn"
  // gives "vyn" and so "text/javascript". Without a dot it is empty and "text/plain" stays.
  const char* dot = strrchr(url, '.');
  const char* extension = dot ? dot + 1 : "";
  const char* result = "text/plain";
  if (_stricmp(extension, "js") == 0 || _stricmp(extension, "vyn") == 0) {
    result = "text/javascript";
  } else if (_stricmp(extension, "htm") == 0 || _stricmp(extension, "html") == 0) {
    result = "text/html";
  } else if (_stricmp(extension, "css") == 0) {
    result = "text/css";
  } else if (_stricmp(extension, "htc") == 0) {
    result = "text/x-component";
  } else if (_stricmp(extension, "hdc") == 0) {
    result = "text/x-mireldefs";
  }
  snprintf(type, size, "%s", result);
  return true;
}

HWND GetBindingWindow(IInternetProtocolSink* sink) {
  if (!sink) return nullptr;
  IServiceProvider* provider = nullptr;
  if (FAILED(sink->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider)))) return nullptr;
  IWindowForBindingUI* windows = nullptr;
  HWND window = nullptr;
  // The service can be absent, in which case window stays null. Both interfaces are released
  // before the return.
  if (SUCCEEDED(provider->QueryService(kIidIWindowForBindingUI, kIidIWindowForBindingUI,
                                       reinterpret_cast<void**>(&windows))) &&
      windows) {
    windows->GetWindow(kIidIWindowForBindingUI, &window);
    windows->Release();
  }
  provider->Release();
  return window;
}

IClassFactory* CreateVynProtocolFactory() { return new VynProtocolFactory(); }

bool IsAbsolutePathW(const wchar_t* text) {
  text = SkipVyn(text);
  if (!text) return false;
  if (StartsWithI(text, L"file:") || wcsncmp(text, L"\\\\", 2) == 0 || wcsncmp(text, L"//", 2) == 0) return true;
  // text[1] is read only after text[0] proved to be a letter, so an empty string is not read past
  // its terminator.
  return ((text[0] >= L'a' && text[0] <= L'z') || (text[0] >= L'A' && text[0] <= L'Z')) && text[1] == L':';
}

bool IsURLPathW(const wchar_t* text) {
  text = SkipVyn(text);
  if (!text) return false;
  // "//" also counts as absolute in IsAbsolutePathW, so callers that must tell the two apart ask
  // that one first.
  return wcsncmp(text, L"//", 2) == 0 || StartsWithI(text, L"http:") || StartsWithI(text, L"https:") ||
         StartsWithI(text, L"www.");
}

HRESULT VynParseSecurityUrl(const wchar_t* url, wchar_t* result, DWORD capacity, DWORD* length) {
  if (!url || !StartsWithI(url, L"vyn:")) return INET_E_DEFAULT_ACTION;
  // This search minds the case, unlike the test above, so an address whose only prefix is "VYN:"
  // is left to the default action.
  const wchar_t* rest = wcsstr(url, L"vyn:");
  if (!rest) return INET_E_DEFAULT_ACTION;
  rest += 4;
  const wchar_t* prefix;
  if (IsAbsolutePathW(url)) {
    prefix = L"file:///";
  } else if (IsURLPathW(url)) {
    prefix = L"http://";
  } else {
    return INET_E_DEFAULT_ACTION;
  }
  const DWORD prefixLength = static_cast<DWORD>(wcslen(prefix));
  const DWORD restLength = static_cast<DWORD>(wcslen(rest));
  // An upper bound, reported on success as well: "vyn:C:\app\page.htm" gives 8 + 15 + 2 = 25, and
  // the buffer must hold more than that. A result whose own scheme is cut off below is shorter.
  const DWORD needed = prefixLength + restLength + 2;
  if (capacity <= needed) {
    if (length) *length = needed;
    return S_FALSE;
  }
  const wchar_t* tail = rest;
  if (_wcsnicmp(tail, prefix, 4) == 0) {
    tail += wcslen(tail) >= prefixLength ? prefixLength : wcslen(tail);
    while (*tail == L'/' || *tail == L'\\') ++tail;
  }
  _snwprintf(result, capacity, L"%ls%ls", prefix, tail);
  result[capacity - 1] = 0;
  if (length) *length = needed;
  return S_OK;
}

HRESULT VynCombineUrl(const wchar_t* base, const wchar_t* relative, wchar_t* result, DWORD capacity,
                      DWORD* length) {
  if (!relative || !*relative) return INET_E_DEFAULT_ACTION;
  // A fragment is appended to the base as it stands, with no path resolving. "vyn:C:\app\page.htm"
  // and "#top" make 19 + 4 = 23 characters, so length is 24 on success, and 25 is the smallest
  // capacity accepted.
  if (relative[0] == L'#') {
    const DWORD sum = static_cast<DWORD>(wcslen(base ? base : L"") + wcslen(relative));
    if (capacity <= sum + 1) {
      if (length) *length = sum + 2;
      return S_FALSE;
    }
    _snwprintf(result, capacity, L"%ls%ls", base ? base : L"", relative);
    result[capacity - 1] = 0;
    if (length) *length = sum + 1;
    return S_OK;
  }
  // The link as written is the fallback if ResolvePath or the conversion back fails.
  std::wstring combined(relative);
  std::wstring folder = BaseFolder(base);
  char* text = WideToAnsiAlloc(relative, 0);
  // Null tells ResolvePath that the base gave no usable folder.
  char* folderText = folder.empty() ? nullptr : WideToAnsiAlloc(folder.c_str(), 0);
  size_t size = strlen(text) + MAX_PATH + 2;
  char* path = static_cast<char*>(MemAlloc(size));
  memcpy(path, text, strlen(text) + 1);
  if (ResolvePath(&path, &size, folderText)) {
    wchar_t* wide = AnsiToWideAlloc(path, 0);
    if (wide) combined = wide;
    MemFree(wide);
  }
  MemFree(path);
  MemFree(text);
  MemFree(folderText);
  // A link of a "vyn:" page stays in the scheme (else a package page's
  // scripts would be looked for on disk); web addresses keep their own.
  if (StartsWithI(base, L"vyn:") && !StartsWithI(combined.c_str(), L"vyn:") && !IsURLPathW(combined.c_str()) &&
      combined.find(L"://") == std::wstring::npos) {
    // "script.js" on "vyn:C:\app\pages\page.htm" has become "C:\app\pages\script.js" by now and
    // turns into "vyn:C:\app\pages\script.js".
    combined = L"vyn:" + combined;
  }
  const DWORD resultLength = static_cast<DWORD>(combined.size());
  if (capacity <= resultLength + 1) {
    // On failure length is a capacity that will do for a second call; on success it is the
    // characters written, terminator included.
    if (length) *length = resultLength + 3;
    return S_FALSE;
  }
  memcpy(result, combined.c_str(), (resultLength + 1) * sizeof(wchar_t));
  if (length) *length = resultLength + 1;
  return S_OK;
}
