// The browser's services.
#include "host/com_object.h"
#include "host/browser_services.h"

#include <docobj.h>
#include <downloadmgr.h>
#include <shobjidl.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "host/renderer.h"
#include "runtime/charset.h"
#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/script_array.h"
#include "script/page_call.h"
#include "ui/page_host.h"
#include "ui/window_frame.h"

namespace {

// Each of these ids works as service id and interface id at once, because BrowserServiceFor
// answers only when the two are equal.
constexpr IID kIidSecurityManager = {0x79EAC9EE, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
constexpr IID kIidAuthenticate = {0x79EAC9D0, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
constexpr IID kIidDownloadManager = {0x988934A4, 0x064B, 0x11D3, {0xBB, 0x80, 0x00, 0x10, 0x4B, 0x35, 0xE7, 0xF9}};
constexpr IID kIidNewWindowManager = {0xD2BC4C84, 0x3F72, 0x4A52, {0xA6, 0x04, 0x7B, 0xCB, 0xF3, 0x98, 0x2C, 0xBB}};
constexpr IID kIidProtectFocus = {0xD81F90A3, 0x8156, 0x44F7, {0xAD, 0x28, 0x5A, 0xBB, 0x87, 0x00, 0x32, 0x74}};

// Guards the string behind ListenerBase; hold it for as long as the returned reference is in use.
// The string is never deleted, so no destructor ends its life while a thread may still compare
// URLs.
CriticalSection g_baseLock;
std::wstring& ListenerBase() {
  static auto* base = new std::wstring();
  return *base;
}

// One interface, a reference count and the container.
template <typename Interface>
class ServiceObject : public Interface {
 public:
  ServiceObject(const IID& iid, const ContainerPointer& container) : iid_(iid) { container_.Assign(container); }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown and the one id given by the derived class are the whole set of interfaces. The
    // caller gets a counted reference, or null in out with E_NOINTERFACE.
    if (iid != IID_IUnknown && iid != iid_) return E_NOINTERFACE;
    *out = static_cast<Interface*>(this);
    this->AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }

 protected:
  // The destructor is protected so that nobody deletes an object directly; ObjectCount needs the
  // friendship to destroy it from Release. It is virtual because Release passes a ServiceObject
  // pointer, not the derived type.
  friend class ::ObjectCount;
  virtual ~ServiceObject() = default;
  ContainerPointer container_;

 private:
  const IID iid_;
  ObjectCount refs_;
};

// Decides only for URLs that IsLocalMachineUrl accepts. INET_E_DEFAULT_ACTION hands every other
// question back to URLMON, which then applies its ordinary zone rules, so a remote page gains
// nothing from this object.
class SecurityManager final : public ServiceObject<IInternetSecurityManager> {
 public:
  explicit SecurityManager(const ContainerPointer& container) : ServiceObject(kIidSecurityManager, container) {}
  STDMETHODIMP SetSecuritySite(IInternetSecurityMgrSite*) override { return INET_E_DEFAULT_ACTION; }
  STDMETHODIMP GetSecuritySite(IInternetSecurityMgrSite**) override { return INET_E_DEFAULT_ACTION; }
  STDMETHODIMP MapUrlToZone(LPCWSTR url, DWORD* zone, DWORD) override {
    if (!IsLocalMachineUrl(url) || !zone) return INET_E_DEFAULT_ACTION;
    *zone = URLZONE_LOCAL_MACHINE;
    return S_OK;
  }
  STDMETHODIMP GetSecurityId(LPCWSTR url, BYTE* id, DWORD* size, DWORD_PTR) override {
    if (!size || *size < 16 || !id) return INET_E_DEFAULT_ACTION;
    // Clearing the whole buffer first supplies the zone word: the id is the 5 characters of
    // "file:" plus 4 zero bytes, 9 in all. Without it those 4 bytes would be whatever the caller's
    // buffer held. For a URL that is not local the buffer ends up zeroed, but size keeps its
    // value.
    memset(id, 0, *size);
    if (!IsLocalMachineUrl(url)) return INET_E_DEFAULT_ACTION;
    memcpy(id, "file:", 5);  // then a zero zone word: the local machine
    *size = 9;
    return S_OK;
  }
  // The action code is ignored, so a local page is allowed each action asked about. That makes
  // IsLocalMachineUrl the one condition for full rights. The policy is written as a DWORD, hence
  // the minimum of 4 bytes.
  STDMETHODIMP ProcessUrlAction(LPCWSTR url, DWORD, BYTE* policy, DWORD policySize, BYTE*, DWORD, DWORD,
                                DWORD) override {
    if (!IsLocalMachineUrl(url) || !policy || policySize < 4) return INET_E_DEFAULT_ACTION;
    *reinterpret_cast<DWORD*>(policy) = URLPOLICY_ALLOW;
    return S_OK;
  }
  STDMETHODIMP QueryCustomPolicy(LPCWSTR, REFGUID, BYTE**, DWORD*, BYTE*, DWORD, DWORD) override {
    return INET_E_DEFAULT_ACTION;
  }
  STDMETHODIMP SetZoneMapping(DWORD, LPCWSTR, DWORD) override { return INET_E_DEFAULT_ACTION; }
  STDMETHODIMP GetZoneMappings(DWORD, IEnumString**, DWORD) override { return INET_E_DEFAULT_ACTION; }
};

// Asks the page's "VYNOnHTTPAuthenticate" for credentials: the page answers
// [VYNACTION_CONTINUE, "user\\password"] to give them.
class Authenticator final : public ServiceObject<IAuthenticate> {
 public:
  explicit Authenticator(const ContainerPointer& container) : ServiceObject(kIidAuthenticate, container) {}
  // Returns S_OK even when no credentials come back; the null user and password, set before
  // anything can return, are what says so. Strings handed out are allocated with CoTaskMemAlloc
  // and belong to the caller.
  STDMETHODIMP Authenticate(HWND* window, LPWSTR* user, LPWSTR* password) override {
    if (window) *window = nullptr;
    if (user) *user = nullptr;
    if (password) *password = nullptr;
    if (!container_.IsSet()) return S_OK;
    JSARRAY values;
    // The handler's values are the container object, then the container's URL. Without a renderer
    // the first value is a null object, so the URL keeps its place.
    CVYNRenderer* renderer = ContainerRenderer(container_);
    ComPointer<IDispatch> containerObject(renderer ? renderer->ContainerObject() : nullptr);
    JSArrayInsertDispatch(&values, containerObject.Get(), kListAppend);
    JSArrayAppendString(&values, ContainerUrlText(container_).c_str());
    VARIANT answer;
    VariantInit(&answer);
    LONG code = VYNDeliverAPCArgs(container_->hostWindow, "VYNOnHTTPAuthenticate", &values, &answer,
                                  kAPCInterpretAnswer, nullptr, 0, nullptr, &container_);
    std::wstring text;
    // Only an answer judged true that is also an object is read; item 1 is the credentials text,
    // item 0 being the action.
    if (code == kAPCAnswerTrue && V_VT(&answer) == VT_DISPATCH && V_DISPATCH(&answer)) text = ItemText(V_DISPATCH(&answer), 1);
    VariantClear(&answer);
    if (text.empty()) return S_OK;
    size_t slash = text.rfind(L'\\');
    std::wstring name = slash == std::wstring::npos ? text : text.substr(0, slash);
    if (user) *user = CoTaskCopy(name);
    if (password && slash != std::wstring::npos) *password = CoTaskCopy(text.substr(slash + 1));
    SecureZeroMemory(&text[0], text.size() * sizeof(wchar_t));
    return S_OK;
  }

 private:
  // Copies the terminator too, hence size plus one. Returns null when the allocation fails.
  static LPWSTR CoTaskCopy(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy) memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return copy;
  }
  // The text of item index of a script array.
  static std::wstring ItemText(IDispatch* array, int index) {
    ComPointer<IDispatchEx> items;
    if (FAILED(array->QueryInterface(kIidIDispatchEx, reinterpret_cast<void**>(items.ReleaseAndGetAddress())))) {
      return std::wstring();
    }
    // Script array elements are properties named by their decimal index, so item 1 is looked up as
    // "1". A missing item, or one that is not a string, gives empty text, which Authenticate takes
    // as no credentials.
    BSTR name = SysAllocString(std::to_wstring(index).c_str());
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = items->GetDispID(name, fdexNameCaseSensitive, &id);
    SysFreeString(name);
    if (FAILED(hr)) return std::wstring();
    VARIANT value;
    VariantInit(&value);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    std::wstring text;
    if (SUCCEEDED(items->InvokeEx(id, 0x409, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr)) &&
        V_VT(&value) == VT_BSTR && V_BSTR(&value)) {
      text = V_BSTR(&value);
    }
    VariantClear(&value);
    return text;
  }
};

class NewWindowManager final : public ServiceObject<INewWindowManager> {
 public:
  explicit NewWindowManager(const ContainerPointer& container) : ServiceObject(kIidNewWindowManager, container) {}
  // The browser opens no window of its own while the container refuses them
  // (every container does: pages open containers).
  STDMETHODIMP EvaluateNewWindow(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, BOOL, DWORD, DWORD) override {
    // The flag is read on each call, so a change takes effect on a manager the browser already
    // holds. An unset container refuses.
    return container_.IsSet() && !container_->refusesNewWindows ? S_OK : E_FAIL;
  }
};

class DownloadManager final : public ServiceObject<IDownloadManager> {
 public:
  explicit DownloadManager(const ContainerPointer& container) : ServiceObject(kIidDownloadManager, container) {}
  // Downloads are the program's own: the browser shows none.
  STDMETHODIMP Download(IMoniker*, IBindCtx*, DWORD, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR, UINT) override {
    return E_FAIL;
  }
};

class FocusGuard final : public ServiceObject<IProtectFocus> {
 public:
  explicit FocusGuard(const ContainerPointer& container) : ServiceObject(kIidProtectFocus, container) {}
  STDMETHODIMP AllowFocusChange(BOOL* allow) override {
    if (allow) *allow = PageFocusAllowed() ? TRUE : FALSE;
    return S_OK;
  }
};

// QueryInterface adds the caller's reference and the Release gives up the one from creation. On
// success the caller is therefore the sole owner; on failure nothing is left behind.
template <typename Object>
HRESULT Answer(const ContainerPointer& container, REFIID iid, void** out) {
  auto* object = new Object(container);
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

}  // namespace

HRESULT BrowserServiceFor(const ContainerPointer& container, REFGUID service, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A request for one of these services under another interface id is refused here, before an
  // object is made or the page is asked.
  if (service != iid) return E_NOINTERFACE;
  if (iid == kIidSecurityManager) return Answer<SecurityManager>(container, iid, out);
  if (iid == kIidAuthenticate) {
    ContainerPointer copy(container);
    if (!copy.IsSet()) return E_NOINTERFACE;
    // Only a page that defines the handler gets an authenticator.
    LONG code = VYNDeliverAPC(copy->hostWindow, "VYNOnHTTPAuthenticate", nullptr, nullptr, nullptr, nullptr,
                              kAPCTestOnly, nullptr, 0, nullptr);
    if (code == kAPCNotDelivered) return E_NOINTERFACE;
    return Answer<Authenticator>(container, iid, out);
  }
  if (iid == kIidDownloadManager) return Answer<DownloadManager>(container, iid, out);
  if (iid == kIidNewWindowManager) return Answer<NewWindowManager>(container, iid, out);
  if (iid == kIidProtectFocus) return Answer<FocusGuard>(container, iid, out);
  return E_NOINTERFACE;
}

bool PageFocusAllowed() { return VYNIsApplicationActive(); }

// Null clears the address. Pass it without a trailing slash: IsLocalMachineUrl expects the
// separator to be the character after it.
void SetLocalListenerBase(const wchar_t* base) {
  SectionLock lock(g_baseLock);
  ListenerBase() = base ? base : L"";
}

// Both comparisons ignore case. An empty base has to be ruled out explicitly, since a prefix of
// length 0 matches any URL.
bool IsLocalMachineUrl(const wchar_t* url) {
  if (!url) return false;
  if (_wcsnicmp(url, L"vyn:", 4) == 0) return true;
  SectionLock lock(g_baseLock);
  const std::wstring& base = ListenerBase();
  if (base.empty() || _wcsnicmp(url, base.c_str(), base.size()) != 0) return false;
  wchar_t next = url[base.size()];
  return next == 0 || next == L'/' || next == L'?' || next == L'#';
}
