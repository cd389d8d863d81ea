#include "script/app_firewall.h"

#include <objbase.h>
#include <oleauto.h>

#include "runtime/com_pointer.h"

namespace {

const CLSID kClsidFwMgr = {0x304ce942, 0x6e39, 0x40d8, {0x94, 0x3a, 0xb9, 0x13, 0xc4, 0x0c, 0x9c, 0xd4}};
const IID kIidFwMgr = {0xf7898af5, 0xcac4, 0x4632, {0xa2, 0xec, 0xda, 0x06, 0xe5, 0x11, 0x1a, 0xf2}};
const CLSID kClsidFwApplication = {0xec9846b3, 0x2762, 0x4a6b, {0xa2, 0x14, 0x6a, 0xcb, 0x60, 0x34, 0x62, 0xd2}};
const IID kIidFwApplication = {0xb5e64ffa, 0xc2c5, 0x444e, {0xa3, 0x01, 0xfb, 0x5e, 0x00, 0x01, 0x80, 0x50}};
const CLSID kClsidFwOpenPort = {0x0ca545c6, 0x37ad, 0x4a6c, {0xbf, 0x92, 0x9f, 0x76, 0x10, 0x06, 0x7e, 0xf5}};
const IID kIidFwOpenPort = {0xe0483ba0, 0x47ff, 0x4d9c, {0xa6, 0xd6, 0x77, 0x41, 0xd0, 0xb1, 0x95, 0xf7}};

// A BSTR that frees itself.
class ScopedBstr {
 public:
  explicit ScopedBstr(const wchar_t* text) : text_(SysAllocString(text ? text : L"")) {}
  ~ScopedBstr() { SysFreeString(text_); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

}  // namespace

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
  if (SUCCEEDED(hr)) *on = enabled != VARIANT_FALSE;
  return hr;
}

HRESULT FirewallTurnOn(INetFwProfile* profile) {
  bool on = false;
  HRESULT hr = FirewallIsOn(profile, &on);
  if (FAILED(hr) || on) return hr;
  return profile->put_FirewallEnabled(VARIANT_TRUE);
}

HRESULT FirewallTurnOff(INetFwProfile* profile) {
  bool on = false;
  HRESULT hr = FirewallIsOn(profile, &on);
  if (FAILED(hr) || !on) return hr;
  return profile->put_FirewallEnabled(VARIANT_FALSE);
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
  if (FAILED(ports->Item(port, protocol, open.ReleaseAndGetAddress())) || !open) return S_OK;
  VARIANT_BOOL on = VARIANT_FALSE;
  hr = open->get_Enabled(&on);
  if (SUCCEEDED(hr)) *enabled = on != VARIANT_FALSE;
  return hr;
}

HRESULT FirewallOpenWebPort(INetFwProfile* profile) {
  bool enabled = false;
  HRESULT hr = FirewallPortIsEnabled(profile, 80, NET_FW_IP_PROTOCOL_TCP, &enabled);
  if (FAILED(hr) || enabled) return hr;
  ComPointer<INetFwOpenPorts> ports;
  hr = profile->get_GloballyOpenPorts(ports.ReleaseAndGetAddress());
  if (FAILED(hr)) return hr;
  ComPointer<INetFwOpenPort> open;
  hr = CoCreateInstance(kClsidFwOpenPort, nullptr, CLSCTX_INPROC_SERVER, kIidFwOpenPort,
                        reinterpret_cast<void**>(open.ReleaseAndGetAddress()));
  if (FAILED(hr)) return hr;
  ScopedBstr title(L"WWW");
  hr = open->put_Port(80);
  if (SUCCEEDED(hr)) hr = open->put_Protocol(NET_FW_IP_PROTOCOL_TCP);
  if (SUCCEEDED(hr)) hr = open->put_Name(title.get());
  if (SUCCEEDED(hr)) hr = ports->Add(open.Get());
  return hr;
}

bool FirewallRegisterApplication(const wchar_t* imageFile, const wchar_t* name, bool add) {
  HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(entered) && entered != RPC_E_CHANGED_MODE) return false;
  bool ok = false;
  INetFwProfile* profile = nullptr;
  if (SUCCEEDED(FirewallGetProfile(&profile))) {
    // The profile always ends with the firewall on.
    HRESULT hr = FirewallTurnOff(profile);
    if (SUCCEEDED(hr)) hr = FirewallTurnOn(profile);
    if (SUCCEEDED(hr)) hr = FirewallSetApplication(profile, imageFile, name, add);
    if (SUCCEEDED(hr)) hr = FirewallOpenWebPort(profile);
    ok = SUCCEEDED(hr);
  }
  FirewallRelease(profile);
  if (SUCCEEDED(entered)) CoUninitialize();
  return ok;
}
