/*
 * Adds or removes the running program's entry in the Windows Firewall's list of authorised
 * applications through COM, and answers whether an application or a port is enabled there.
 * FirewallRegisterApplication ties the steps together: it checks the image file, enters an
 * apartment, fetches the current profile, lets FirewallSetApplication change the list, and
 * releases the profile before it leaves the apartment. The other helpers that take a profile work
 * on the one their caller hands in. COM must therefore be initialised on the thread before
 * FirewallGetProfile runs, and stay so until FirewallRelease.
 */
#include "script/app_firewall.h"

#include <objbase.h>
#include <oleauto.h>

#include "runtime/com_pointer.h"

namespace {

const CLSID kClsidFwMgr = {0x304ce942, 0x6e39, 0x40d8, {0x94, 0x3a, 0xb9, 0x13, 0xc4, 0x0c, 0x9c, 0xd4}};
const IID kIidFwMgr = {0xf7898af5, 0xcac4, 0x4632, {0xa2, 0xec, 0xda, 0x06, 0xe5, 0x11, 0x1a, 0xf2}};
const CLSID kClsidFwApplication = {0xec9846b3, 0x2762, 0x4a6b, {0xa2, 0x14, 0x6a, 0xcb, 0x60, 0x34, 0x62, 0xd2}};
const IID kIidFwApplication = {0xb5e64ffa, 0xc2c5, 0x444e, {0xa3, 0x01, 0xfb, 0x5e, 0x00, 0x01, 0x80, 0x50}};

// A BSTR that frees itself.
class ScopedBstr {
 public:
  // Null text becomes an empty string, so a null get() means only that the allocation failed;
  // FirewallSetApplication answers E_OUTOFMEMORY on that ground.
  explicit ScopedBstr(const wchar_t* text) : text_(SysAllocString(text ? text : L"")) {}
  ~ScopedBstr() { SysFreeString(text_); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

}  // namespace

// On success the caller owns one reference and gives it back through FirewallRelease. The manager
// and the policy are let go on return; the profile lives on by its own reference.
HRESULT FirewallGetProfile(INetFwProfile** profile) {
  if (!profile) return E_POINTER;
  *profile = nullptr;
  ComPointer<INetFwMgr> manager;
  HRESULT hr = CoCreateInstance(kClsidFwMgr, nullptr, CLSCTX_INPROC_SERVER, kIidFwMgr,
                                reinterpret_cast<void**>(manager.ReleaseAndGetAddress()));
  if (FAILED(hr)) return hr;
  ComPointer<INetFwPolicy> policy;
  hr = manager->get_LocalPolicy(policy.ReleaseAndGetAddress());
  if (FAILED(hr)) return hr;
  return policy->get_CurrentProfile(profile);
}

void FirewallRelease(INetFwProfile* profile) {
  if (profile) profile->Release();
}

HRESULT FirewallIsOn(INetFwProfile* profile, bool* on) {
  *on = false;
  VARIANT_BOOL enabled = VARIANT_FALSE;
  HRESULT hr = profile->get_FirewallEnabled(&enabled);
  // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE.
  if (SUCCEEDED(hr)) *on = enabled != VARIANT_FALSE;
  return hr;
}

HRESULT FirewallAppIsEnabled(INetFwProfile* profile, const wchar_t* imageFile, bool* enabled) {
  *enabled = false;
  ComPointer<INetFwAuthorizedApplications> applications;
  HRESULT hr = profile->get_AuthorizedApplications(applications.ReleaseAndGetAddress());
  if (FAILED(hr)) return hr;
  ScopedBstr image(imageFile);
  ComPointer<INetFwAuthorizedApplication> application;
  // An image file that is not listed is no error: it is not enabled.
  if (FAILED(applications->Item(image.get(), application.ReleaseAndGetAddress())) || !application) return S_OK;
  VARIANT_BOOL on = VARIANT_FALSE;
  hr = application->get_Enabled(&on);
  if (SUCCEEDED(hr)) *enabled = on != VARIANT_FALSE;
  return hr;
}

HRESULT FirewallSetApplication(INetFwProfile* profile, const wchar_t* imageFile, const wchar_t* name, bool add) {
  ComPointer<INetFwAuthorizedApplications> applications;
  HRESULT hr = profile->get_AuthorizedApplications(applications.ReleaseAndGetAddress());
  if (FAILED(hr)) return hr;
  ScopedBstr image(imageFile);
  if (!image.get()) return E_OUTOFMEMORY;
  if (!add) return applications->Remove(image.get());
  bool enabled = false;
  hr = FirewallAppIsEnabled(profile, imageFile, &enabled);
  // Adding an application that is already enabled ends here with S_OK and leaves the list
  // untouched.
  if (FAILED(hr) || enabled) return hr;
  ComPointer<INetFwAuthorizedApplication> application;
  hr = CoCreateInstance(kClsidFwApplication, nullptr, CLSCTX_INPROC_SERVER, kIidFwApplication,
                        reinterpret_cast<void**>(application.ReleaseAndGetAddress()));
  if (FAILED(hr)) return hr;
  ScopedBstr title(name);
  if (!title.get()) return E_OUTOFMEMORY;
  hr = application->put_ProcessImageFileName(image.get());
  if (SUCCEEDED(hr)) hr = application->put_Name(title.get());
  if (SUCCEEDED(hr)) hr = applications->Add(application.Get());
  return hr;
}

HRESULT FirewallPortIsEnabled(INetFwProfile* profile, LONG port, NET_FW_IP_PROTOCOL protocol, bool* enabled) {
  *enabled = false;
  ComPointer<INetFwOpenPorts> ports;
  HRESULT hr = profile->get_GloballyOpenPorts(ports.ReleaseAndGetAddress());
  if (FAILED(hr)) return hr;
  ComPointer<INetFwOpenPort> open;
  // As with applications, a port that is not listed answers S_OK with enabled left false.
  if (FAILED(ports->Item(port, protocol, open.ReleaseAndGetAddress())) || !open) return S_OK;
  VARIANT_BOOL on = VARIANT_FALSE;
  hr = open->get_Enabled(&on);
  if (SUCCEEDED(hr)) *enabled = on != VARIANT_FALSE;
  return hr;
}

bool IsOwnImageFile(const wchar_t* imageFile) {
  if (!imageFile || !*imageFile) return false;
  wchar_t own[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  // A path that does not fit is cut and reported with the full buffer size, so MAX_PATH itself
  // already counts as failure.
  if (length == 0 || length >= MAX_PATH) return false;
  wchar_t ownFull[MAX_PATH + 1] = {}, givenFull[MAX_PATH + 1] = {};
  if (!GetFullPathNameW(own, MAX_PATH, ownFull, nullptr)) return false;
  // A relative path is completed from the current directory; for one too long the call returns the
  // size it needs, which the next test refuses.
  DWORD given = GetFullPathNameW(imageFile, MAX_PATH, givenFull, nullptr);
  if (given == 0 || given >= MAX_PATH) return false;
  return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, ownFull, -1, givenFull, -1) == CSTR_EQUAL;
}

bool FirewallRegisterApplication(const wchar_t* imageFile, const wchar_t* name, bool add) {
  // Only the program's own entry: a page lets no other program through.
  if (!IsOwnImageFile(imageFile)) return false;
  HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // RPC_E_CHANGED_MODE means the thread already has COM in another mode, which will do; that entry
  // is not ours, so CoUninitialize is skipped below.
  if (FAILED(entered) && entered != RPC_E_CHANGED_MODE) return false;
  bool ok = false;
  INetFwProfile* profile = nullptr;
  // The firewall itself is left as it is (never switched off, not even for
  // a moment), and no port is opened to every network.
  if (SUCCEEDED(FirewallGetProfile(&profile))) ok = SUCCEEDED(FirewallSetApplication(profile, imageFile, name, add));
  // Must come before CoUninitialize, as the profile is a COM object; it is still null when
  // FirewallGetProfile failed.
  FirewallRelease(profile);
  if (SUCCEEDED(entered)) CoUninitialize();
  return ok;
}
