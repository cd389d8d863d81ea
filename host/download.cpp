// URL downloads: the bind-status callback and the download thread.
#include "host/download.h"

#include <process.h>
#include <shlwapi.h>
#include <urlmon.h>
#include <wininet.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/com_object.h"
#include "package/vfs.h"
#include "runtime/system_helpers.h"
#include "runtime/charset.h"
#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/keyed_list_group.h"
#include "runtime/locks.h"
#include "runtime/paths.h"
#include "runtime/scoped_handle.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "script/dispatch_ex.h"
#include "script/handle_object.h"
#include "script/page_call.h"
#include "script/text_encoding.h"
#include "ui/message_loop.h"

namespace {

constexpr DWORD kBlockSize = 16384;
constexpr DWORD kProgressIntervalMs = 250;
constexpr DWORD kAskFlags = kAPCNoSourceObject;
constexpr DWORD kNoticeFlags = kAPCNoSourceObject | kAPCUnique;

// Counts callback objects, from constructor to destructor, so a finished download still counts
// while a page's handle holds a reference to it.
volatile LONG g_liveDownloads = 0;
volatile LONG g_downloadSerial = 0;

// IWinInetHttpInfo (the toolchain's headers lack its identifier).
const IID kIidIWinInetHttpInfo = {0x79eac9d8, 0xbafa, 0x11ce, {0x8c, 0x82, 0x00, 0xaa, 0x00, 0x4b, 0xa9, 0x0b}};

// Strips outer white space, then one pair of enclosing quotes; blanks inside the quotes stay. A
// lone quote is kept, and text of nothing but white space gives "".
std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t\r\n");
  std::string out = text.substr(first, last - first + 1);
  if (out.size() >= 2 && out.front() == '"' && out.back() == '"') out = out.substr(1, out.size() - 2);
  return out;
}

std::string Unescaped(const std::string& text) {
  std::string copy = text;
  if (!copy.empty()) {
    // Decoding in place works because the result is never longer than its source. The string is
    // then cut at the new terminator: "a%20b" goes from 5 characters to 3. Text from a "?" or "#"
    // onwards stays escaped.
    UrlUnescapeA(&copy[0], nullptr, nullptr, URL_UNESCAPE_INPLACE | URL_DONT_UNESCAPE_EXTRA_INFO);
    copy.resize(strlen(copy.c_str()));
  }
  return copy;
}

// The "filename" parameter of a Content-Disposition value, or "".
std::string DispositionFileName(const std::string& header) {
  size_t at = 0;
  while ((at = header.find("filename", at)) != std::string::npos) {
    // The 8 is the length of "filename". A match not followed by "=", such as "filename*=", is
    // passed over and the search goes on to the next one.
    size_t equals = header.find_first_not_of(" \t", at + 8);
    if (equals == std::string::npos || header[equals] != '=') {
      at += 8;
      continue;
    }
    size_t start = header.find_first_not_of(" \t", equals + 1);
    if (start == std::string::npos) return std::string();
    // A quoted value runs to the next quote and may contain semicolons: filename="a;b.txt" gives
    // a;b.txt. An unquoted one ends at the semicolon, and a missing end mark takes the rest of the
    // header.
    size_t end = header[start] == '"' ? header.find('"', start + 1) : header.find(';', start);
    if (header[start] == '"') {
      return end == std::string::npos ? header.substr(start + 1) : header.substr(start + 1, end - start - 1);
    }
    return Trimmed(end == std::string::npos ? header.substr(start) : header.substr(start, end - start));
  }
  return std::string();
}

// Follows one download through the binding's calls: OnStartBinding keeps the binding, the first
// BEGINDOWNLOADDATA report asks the page for a target, OnDataAvailable writes to it, and
// OnStopBinding closes the file and raises the final event. These steps share plain flags without
// a lock, since they run on the binding's thread; a cancel from another thread goes through the
// interlocked cancel_ instead.
class CVYNBindStatusCallback final : public IBindStatusCallback,
                                     public IHttpNegotiate,
                                     public IAuthenticate,
                                     public IServiceProvider {
 public:
  // The constructing thread is recorded as the binding's thread, so the object must be created on
  // the thread that will start the binding and pump its messages.
  CVYNBindStatusCallback(const ContainerPointer& container, bool ownThread)
      : container_(container), ownThread_(ownThread), thread_(GetCurrentThreadId()) {
    InterlockedIncrement(&g_liveDownloads);
    serial_ = static_cast<DWORD>(InterlockedIncrement(&g_downloadSerial));
    members_.Attach(new KeyedListGroup());
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) {
      *out = static_cast<IBindStatusCallback*>(this);
    } else if (iid == IID_IAuthenticate) {
      *out = static_cast<IAuthenticate*>(this);
    } else if (iid == IID_IServiceProvider) {
      *out = static_cast<IServiceProvider*>(this);
    } else {
      // IHttpNegotiate is refused here although the class implements it; it is handed out through
      // QueryService.
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }

  // IBindStatusCallback
  STDMETHODIMP OnStartBinding(DWORD, IBinding* binding) override {
    if (binding) binding->AddRef();
    // Kept until OnStopBinding so that Begin can read the response headers and GiveUp can abort
    // the transfer.
    binding_.Assign(binding);
    return S_OK;
  }
  STDMETHODIMP GetPriority(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP OnLowResource(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP OnProgress(ULONG progress, ULONG maximum, ULONG status, LPCWSTR text) override {
    ServeCancel();
    // A maximum of 0 means the size is not known. The last announced size is kept for the
    // completeness test in OnStopBinding.
    if (maximum) expected_ = maximum;
    switch (status) {
      case BINDSTATUS_BEGINDOWNLOADDATA:
        // The flag is set before Begin runs, so a repeated report, even one arriving while the
        // page is being asked, does not ask a second time.
        if (!begun_) {
          begun_ = true;
          Begin(maximum, text);
        }
        break;
      case BINDSTATUS_DOWNLOADINGDATA:
        Progress(progress);
        break;
      default:
        break;
    }
    return S_OK;
  }
  STDMETHODIMP OnStopBinding(HRESULT result, LPCWSTR) override {
    // A successful result alone is not enough: with 1000000 bytes announced and 100000 received
    // the download is incomplete. Without an announced size the binding's result decides.
    bool complete = SUCCEEDED(result) && !givenUp_ && (expected_ == 0 || received_ >= expected_);
    // The target was opened without truncation and written from its start, so the file pointer now
    // marks the end of the download. The cut needs the handle still open.
    if (complete && target_ != INVALID_HANDLE_VALUE && !IsVFSHandle(target_)) {
      // An older, longer file keeps nothing of its tail.
      SetEndOfFile(target_);
    }
    // The target is open without sharing, so it is closed before the page hears of the end and may
    // want to open the file.
    CloseTarget();
    // A binding that fails before its data begins has raised no begin event, and it raises no
    // final event either.
    if (!givenUp_ && !complete && begun_) {
      // A transfer that broke off (a failed binding or fewer bytes than the
      // server announced) is reported like a download given up.
      givenUp_ = true;
      code_ = kDownloadTransferFailed;
    }
    if (container_.IsSet()) {
      if (givenUp_) {
        Notify("VYNOnCancelDownloadFile", true, code_);
      } else if (complete) {
        Notify("VYNOnEndDownloadFile", false, 0);
      }
    }
    binding_.Release();
    stopped_ = true;
    // Ends the message loop of the download's own thread. On a caller's thread a quit message
    // would end the caller's loop, so none is posted there.
    if (ownThread_) PostQuitMessage(0);
    return S_OK;
  }
  STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO* info) override {
    if (!flags || !info || !info->cbSize) return E_INVALIDARG;
    *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_GETNEWESTVERSION | BINDF_PULLDATA | BINDF_NO_UI;
    // Zeroing the structure also wipes cbSize, so the size is saved first and put back afterwards.
    ULONG size = info->cbSize;
    ZeroMemory(info, size);
    info->cbSize = size;
    info->dwBindVerb = BINDVERB_GET;
    return S_OK;
  }
  STDMETHODIMP OnDataAvailable(DWORD flags, DWORD, FORMATETC*, STGMEDIUM* medium) override {
    ServeCancel();
    if (!medium || medium->tymed != TYMED_ISTREAM || !medium->pstm) return S_OK;
    char* block = static_cast<char*>(MemAlloc(kBlockSize));
    if (!block) return E_OUTOFMEMORY;
    HRESULT hr;
    for (;;) {
      ULONG read = 0;
      hr = medium->pstm->Read(block, kBlockSize, &read);
      // The bytes are handled before the result is examined, because a read may deliver its last
      // bytes together with a result other than S_OK.
      if (read) {
        received_ += read;
        // After a download is given up, data that still arrives is drained and counted but not
        // written.
        if (target_ != INVALID_HANDLE_VALUE && !givenUp_) {
          DWORD written = 0;
          // A package entry is read-only: it takes no download.
          if (IsVFSHandle(target_) || !WriteFile(target_, block, read, &written, nullptr) || written != read) {
            MemFree(block);
            GiveUp(kDownloadWriteFailed);
            return S_FALSE;
          }
        }
      }
      if (hr != S_OK || read == 0) break;
    }
    MemFree(block);
    if (flags & BSCF_LASTDATANOTIFICATION) return S_OK;
    // E_PENDING only means that the stream is empty for now, and a later call goes on reading;
    // S_FALSE is its end. Neither may fail the binding, while other errors are passed on.
    return hr == E_PENDING || hr == S_FALSE ? S_OK : hr;
  }
  STDMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

  // IHttpNegotiate
  STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override {
    if (additional) *additional = nullptr;
    return S_OK;
  }
  STDMETHODIMP OnResponse(DWORD, LPCWSTR, LPCWSTR, LPWSTR* additional) override {
    if (additional) *additional = nullptr;
    return S_OK;
  }

  // IAuthenticate: no window, no credentials.
  STDMETHODIMP Authenticate(HWND* window, LPWSTR* user, LPWSTR* password) override {
    if (window) *window = nullptr;
    if (user) *user = nullptr;
    if (password) *password = nullptr;
    return S_OK;
  }

  // IServiceProvider
  STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (service == IID_IHttpNegotiate && iid == IID_IHttpNegotiate) {
      *out = static_cast<IHttpNegotiate*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }

  bool Stopped() const { return stopped_; }

  // A page cancels the download (Cancel of its handle) on its own thread:
  // the request is noted there and acted on on the binding's thread, which
  // a posted null message wakes when it waits for a stalled transfer.
  void RequestCancel() {
    // Only a change from 0 to 1 is made, so a second Cancel cannot turn a served request (2) back
    // into an open one.
    InterlockedCompareExchange(&cancel_, 1, 0);
    if (GetCurrentThreadId() == thread_) {
      ServeCancel();
    } else {
      PostThreadMessageA(thread_, WM_NULL, 0, 0);
    }
  }
  // On the binding's thread: gives a cancelled download up (once).
  void ServeCancel() {
    // The exchange from 1 to 2 lets one caller alone act on a request. A request that comes after
    // the transfer stopped is used up without effect.
    if (InterlockedCompareExchange(&cancel_, 2, 1) == 1 && !givenUp_ && !stopped_) GiveUp(kDownloadCancelled);
  }

 private:
  // The destructor is private, so the object can end only through its reference count.
  friend class ::ObjectCount;
  ~CVYNBindStatusCallback() {
    CloseTarget();
    InterlockedDecrement(&g_liveDownloads);
  }

  // May run twice, in OnStopBinding and again in the destructor; the reset handle makes the second
  // run do nothing.
  void CloseTarget() {
    if (target_ != INVALID_HANDLE_VALUE) VFSCloseHandle(&target_);
    target_ = INVALID_HANDLE_VALUE;
  }

  // Raises no event itself: OnStopBinding reports the code once the aborted binding stops. The
  // fields are set before Abort so that they are in place whenever that call comes.
  void GiveUp(ULONG code) {
    givenUp_ = true;
    code_ = code;
    if (binding_.Get()) binding_->Abort();
  }

  // Falls back to the host window when the container has no event window or that window has been
  // destroyed.
  HWND EventWindow() const {
    if (!container_.IsSet()) return nullptr;
    HWND window = container_->eventWindow && IsWindow(container_->eventWindow) ? container_->eventWindow
                                                                                 : container_->hostWindow;
    return window;
  }

  // A new argument list whose first item is a handle for this download.
  JSARRAY* NewArguments() {
    auto* list = new JSARRAY();
    AddRef();  // held by the handle, released when it closes
    // The same object is passed twice: as its IBindStatusCallback pointer, the handle's value, and
    // as its class pointer, the identity. CancelDownloadOfHandle casts the first back and compares
    // it with the second, so both casts must stay as they are.
    CVYNDispatchEx* handle = VYNCreateHandleObject(nullptr, EventWindow(), kHandleKindComObject,
                                                   reinterpret_cast<uintptr_t>(static_cast<IBindStatusCallback*>(this)),
                                                   reinterpret_cast<uintptr_t>(this), members_);
    if (!handle) {
      // Without a handle nothing would ever give the reference back, so it is dropped here and the
      // list stays empty.
      Release();
    } else {
      // The page sees the download's serial number as the handle's Id,
      // never the object's address.
      VARIANT self;
      VariantInit(&self);
      V_VT(&self) = VT_DISPATCH;
      V_DISPATCH(&self) = static_cast<IDispatchEx*>(handle);
      HandlePointer record;
      VYNGetHandleObject(&self, &record);
      if (record.IsSet()) record.Get()->value2 = serial_;
      JSArrayInsertDispatch(list, static_cast<IDispatchEx*>(handle), kListAppend);
      handle->Release();
    }
    return list;
  }

  void Notify(const char* event, bool withValue, ULONG value) {
    JSARRAY* list = NewArguments();
    if (withValue) JSArrayInsertULong(list, value, kListAppend);
    VYNDeliverAPCArgs(EventWindow(), event, list, nullptr, kNoticeFlags, nullptr, 0, nullptr, &container_);
    delete list;
  }

  // At most one progress event every 250 ms (the first always goes).
  void Progress(ULONG bytes) {
    if (!container_.IsSet() || givenUp_ || !begun_) return;
    // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFF00 to 0x64 gives
    // 356 ms, so the event goes out. The time is taken after delivery, so a slow page does not
    // shorten the pause.
    if (lastProgress_ && GetTickCount() - lastProgress_ <= kProgressIntervalMs) return;
    Notify("VYNOnDownloadingFile", true, bytes);
    lastProgress_ = GetTickCount();
    // Zero stands for "no event sent yet", so a tick count of exactly 0 is stored as 1.
    if (!lastProgress_) lastProgress_ = 1;
  }

  // Works out the address, folder and file name, puts them to the page and opens the path it
  // answers. This happens inside the progress report, so the target is in place for the data that
  // follows. A step that fails gives the download up with its own code.
  void Begin(ULONG maximum, LPCWSTR text) {
    if (!text || !*text) {
      GiveUp(kDownloadNoUrl);
      return;
    }
    std::string url = Unescaped(WideToAnsi(text));
    std::vector<char> normalised(url.begin(), url.end());
    // Leaves room for the path to grow during normalisation, plus a terminator: a URL of 40
    // characters gets 301 bytes, zero beyond the text.
    normalised.resize(url.size() + MAX_PATH + 1, 0);
    SmartNormalizePath(normalised.data(), normalised.size());
    url = normalised.data();
    std::string name;
    std::string folder;
    ComPointer<IWinInetHttpInfo> info;
    if (binding_.Get() &&
        SUCCEEDED(binding_->QueryInterface(kIidIWinInetHttpInfo, reinterpret_cast<void**>(info.ReleaseAndGetAddress())))) {
      char header[1024] = {};
      // One byte is held back so that the zeroed buffer stays terminated even when the header
      // fills it.
      DWORD size = sizeof(header) - 1;
      if (SUCCEEDED(info->QueryInfo(HTTP_QUERY_CONTENT_DISPOSITION, header, &size, nullptr, nullptr))) {
        name = Unescaped(DispositionFileName(header));
      }
    }
    if (!name.empty()) {
      URLParts parts;
      CrackURL(url.c_str(), &parts);
      folder = std::string(parts.scheme) + parts.slashes + parts.host;
      CrackURLFreeParts(&parts);
    } else {
      name = DownloadFileNameOfUrl(url);
      char buffer[MAX_PATH + 1] = {};
      if (GetPathFolder(buffer, url.c_str(), sizeof(buffer))) folder = buffer;
    }
    folder = Trimmed(folder);
    name = Trimmed(name);
    if (!container_.IsSet()) {
      GiveUp(kDownloadNoContainer);
      return;
    }
    JSARRAY* list = NewArguments();
    JSArrayInsertWideString(list, AnsiToWide(url).c_str(), kListAppend);
    JSArrayInsertWideString(list, AnsiToWide(folder).c_str(), kListAppend);
    JSArrayInsertWideString(list, AnsiToWide(name).c_str(), kListAppend);
    JSArrayInsertULong(list, maximum, kListAppend);
    VARIANT answer;
    VariantInit(&answer);
    VYNDeliverAPCArgs(EventWindow(), "VYNOnBeginDownloadFile", list, &answer, kAskFlags, nullptr, 0, nullptr,
                      &container_);
    delete list;
    // Only a string counts as a path. A page without the function, or one that returns null or a
    // number, gives the download up with code 1.
    if (V_VT(&answer) != VT_BSTR || !V_BSTR(&answer)) {
      VariantClear(&answer);
      GiveUp(kDownloadNoTarget);
      return;
    }
    std::string path = WideToAnsi(V_BSTR(&answer));
    VariantClear(&answer);
    // OPEN_ALWAYS keeps the contents of an existing file; OnStopBinding cuts off what is left of
    // them after a complete download. The share mode of 0 keeps others out during the transfer.
    target_ = CreateFileExt(path.c_str(), GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (target_ == INVALID_HANDLE_VALUE) GiveUp(kDownloadOpenFailed);
  }

  ObjectCount refs_;
  DWORD serial_ = 0;  // the handles' Id
  MemberGroupPointer members_;
  ContainerPointer container_;
  bool ownThread_ = false;
  DWORD thread_ = 0;          // the binding's thread
  volatile LONG cancel_ = 0;  // 1 asked by the page, 2 served
  ComPointer<IBinding> binding_;
  HANDLE target_ = INVALID_HANDLE_VALUE;
  // Counts bytes read from the stream, including those not written after the download was given
  // up.
  ULONG received_ = 0;
  ULONG expected_ = 0;
  bool givenUp_ = false;
  bool begun_ = false;
  bool stopped_ = false;
  DWORD lastProgress_ = 0;
  ULONG code_ = 0;
};

// Binds the URL to storage through the callback; true when binding began.
bool StartBinding(const wchar_t* url, CVYNBindStatusCallback* callback, ComPointer<IMoniker>* moniker,
                  ComPointer<IBindCtx>* context) {
  if (FAILED(CreateURLMonikerEx(nullptr, url, moniker->ReleaseAndGetAddress(), URL_MK_UNIFORM))) return false;
  if (FAILED(CreateAsyncBindCtx(0, callback, nullptr, context->ReleaseAndGetAddress()))) return false;
  ComPointer<IStream> stream;
  // An asynchronous bind usually returns success before any data is there. The stream returned
  // here is dropped, since the data reaches the callback through OnDataAvailable.
  HRESULT hr = (*moniker)->BindToStorage(context->Get(), nullptr, IID_IStream,
                                         reinterpret_cast<void**>(stream.ReleaseAndGetAddress()));
  return SUCCEEDED(hr);
}

// "Cancel" of a download's handle: the handle holds a reference to the
// download (its value) until it is closed, and names it as its identity.
void CancelDownloadOfHandle(void*, VYNHANDLE* handle) {
  CVYNBindStatusCallback* download = nullptr;
  {
    // The lock covers both reading the value and taking a reference, so closing the handle on
    // another thread cannot free the download in between. The cancel itself runs after the lock is
    // released, because it may abort the binding and run page code.
    ObjectLockGuard guard(handle->EnsureLock());
    auto* callback = reinterpret_cast<IBindStatusCallback*>(handle->value);
    // Handles of this kind may hold other COM objects. The cast only adjusts the pointer for the
    // comparison, and nothing is called on the object until the identity matches.
    if (!callback || handle->identity != reinterpret_cast<uintptr_t>(static_cast<CVYNBindStatusCallback*>(callback))) {
      return;
    }
    download = static_cast<CVYNBindStatusCallback*>(callback);
    download->AddRef();
  }
  download->RequestCancel();
  download->Release();
}

void InstallDownloadHandleHooks() {
  static volatile LONG installed = 0;
  // The first caller gets 0 back and installs the hook; later calls find 1 and do nothing.
  if (InterlockedExchange(&installed, 1) == 0) {
    SetHandleKindHooks(kHandleKindComObject, {nullptr, nullptr, nullptr, CancelDownloadOfHandle});
  }
}

// Handed to the new thread, which deletes it; the starter deletes it only when the thread could
// not be created.
struct DownloadThreadParams {
  ContainerPointer container;
  std::wstring url;
};

unsigned __stdcall thVYNDownloadFile(void* argument) {
  NameCurrentThread(L"VYNCC download");
  auto* params = static_cast<DownloadThreadParams*>(argument);
  MSG message;
  // Peeking makes the system create this thread's message queue. Before that, a message posted by
  // RequestCancel from another thread would be lost.
  PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  OleInitialize(nullptr);
  {
    auto* callback = new CVYNBindStatusCallback(params->container, true);
    ComPointer<IMoniker> moniker;
    ComPointer<IBindCtx> context;
    if (StartBinding(params->url.c_str(), callback, &moniker, &context)) {
      // Stopped is tested first because a binding may already have ended inside StartBinding. The
      // comparison with 0 ends the loop both on WM_QUIT (0) and on an error (-1).
      while (!callback->Stopped() && GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
        // The null message posted by RequestCancel has no window and dispatching it does nothing;
        // it only brings the loop here, where the request is served.
        callback->ServeCancel();
      }
    }
    context.Release();
    moniker.Release();
    // Drops the thread's own reference while COM is still initialised. A handle kept by the page
    // can keep the object alive beyond the thread.
    callback->Release();
  }
  delete params;
  OleUninitialize();
  return 0;
}

}  // namespace

std::string DownloadFileNameOfUrl(const std::string& url) {
  size_t slash = url.find_last_of("\\/");
  if (slash == std::string::npos) return std::string();
  std::string name = url.substr(slash + 1);
  size_t query = name.find_first_of("?#");
  if (query != std::string::npos) name.resize(query);
  if (name.size() > MAX_PATH) {
    size_t dot = name.rfind('.');
    // A long name loses characters before its extension: 300 letters plus ".ext" become 256
    // letters plus ".ext", 260 in all. An extension of 260 characters or more, dot included, is
    // not kept whole, and the name is simply cut.
    std::string extension = dot != std::string::npos && name.size() - dot < MAX_PATH ? name.substr(dot) : "";
    name = name.substr(0, MAX_PATH - extension.size()) + extension;
  }
  return name;
}

int VYNDownloadFileAsync(const wchar_t* url, bool ownThread, const ContainerPointer& container) {
  if (!url || !*url) return 0;
  InstallDownloadHandleHooks();
  if (ownThread) {
    auto* params = new DownloadThreadParams();
    params->container.Assign(container);
    params->url = url;
    uintptr_t thread = _beginthreadex(nullptr, 0, thVYNDownloadFile, params, 0, nullptr);
    if (!thread) {
      delete params;
      return 0;
    }
    // Closes only the handle; the thread runs on by itself. The result 1 therefore says that the
    // thread started, not that its binding succeeded.
    ScopedHandle closed(reinterpret_cast<HANDLE>(thread));
    return 1;
  }
  auto* callback = new CVYNBindStatusCallback(container, false);
  ComPointer<IMoniker> moniker;
  ComPointer<IBindCtx> context;
  bool started = StartBinding(url, callback, &moniker, &context);
  // A binding that has begun holds its own reference to the callback, so the download goes on
  // after this return. If none began, this frees the object.
  callback->Release();
  return started ? 1 : 0;
}

LONG VYNLiveDownloads() { return g_liveDownloads; }
