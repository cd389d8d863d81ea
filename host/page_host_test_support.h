// Test support for the page host: pages written to a temporary folder,
// container windows on the test thread with the real page host installed.
#pragma once

#include <windows.h>

#include <string>

#include "host/page_host.h"
#include "host/renderer.h"
#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "testing/test_files.h"
#include "testing/test_paths.h"
#include "runtime/variant_helpers.h"
#include "script/page_call.h"
#include "ui/container_flags.h"
#include "ui/container_window.h"
#include "ui/page_host.h"
#include "ui/process_state.h"

class PageFolder {
 public:
  PageFolder() {
    char base[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, base);
    char name[64];
    snprintf(name, sizeof(name), "vyncc-pages-%lu-%lu", GetCurrentProcessId(), ++Counter());
    path_ = std::string(base) + name;
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~PageFolder() {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((path_ + "\\" + found.cFileName).c_str());
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(path_.c_str());
  }
  void Write(const std::string& name, const std::string& text) const {
    WriteTestFile(Path(name), text);
  }
  // Writes a file of the source tree (a path below it: a library of the test data) into the folder under
  // the name; false when it could not be read.
  bool CopySourceFile(const std::string& name, const std::string& sourcePath) const {
    std::string text;
    if (!ReadTestFile(vyncc_testing::TestSourceDir() + "/" + sourcePath, &text)) return false;
    Write(name, text);
    return true;
  }
  std::string Path(const std::string& name) const { return path_ + "\\" + name; }
  std::string Url(const std::string& name) const { return "vyn:" + Path(name); }

 private:
  static unsigned long& Counter() {
    static unsigned long counter = 0;
    return counter;
  }
  std::string path_;
};

// The knockout library of the test data (a path below the source tree, for PageFolder::CopySourceFile).
constexpr char kKnockoutSource[] = "host/testdata/libraries/knockout-3.5.1/knockout-latest.debug.js";

// The element that runs a page's base behaviour: only such pages hear the
// events of their scopes.
constexpr char kBaseBehaviourElement[] =
    "<div id=\"VYNInitialize\" style=\"behavior: url(#default#VYNBase)\"></div>\r\n";

// Pumps this thread's messages until done() or the limit.
template <typename Done>
bool PumpUntil(Done done, DWORD limitMs = 10000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > limitMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    MSG message;
    while (!done() && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return true;
}

// The services a page's script engine hands to the objects it calls: they
// reach the calling page's site, which answers with the page's VYNCC
// object.
class CallingPageServices : public IServiceProvider {
 public:
  explicit CallingPageServices(IDispatch* external) : external_(external) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IServiceProvider)) return E_NOINTERFACE;
    *out = static_cast<IServiceProvider*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override {
    static const GUID kPageObjectService = {0xC85AFC96, 0xD4B4, 0x4C0C,
                                            {0xB7, 0xA5, 0x59, 0xC8, 0x6B, 0x73, 0xA0, 0xD6}};
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(service, kPageObjectService) || !external_) return E_NOINTERFACE;
    return external_->QueryInterface(iid, out);
  }

 private:
  IDispatch* external_;
};

inline void PageHostTestSetUp() {
  OleInitialize(nullptr);
  GITCreate();
  static bool once = [] {
    RegisterContainerWindowClasses();
    InstallPageHostSeams();
    RegisterVynNamespace();
    return true;
  }();
  (void)once;
  SetProcessState(kProcessStateRunning);
}

// A container window on this thread showing a page; null when it failed.
inline HWND OpenPage(const std::string& url, DWORD flags = WB_ALLOWSVYN,
                     ContainerPointer parent = ContainerPointer(), const char* title = "Page") {
  HWND window = nullptr;
  RECT rect = {100, 100, 400, 300};
  VYNIBCCreate(nullptr, title, url.c_str(), &rect, nullptr, "page", flags, 0, &window, parent,
               ContainerPointer());
  return window;
}

inline ContainerPointer ContainerOf(HWND window) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  return container;
}

// The thread-page navigator of the tests: loads the address into the thread
// window's container (SetThreadPageNavigator).
inline int NavigateThreadPage(HWND window, const char* address) {
  ContainerPointer container = ContainerOf(window);
  if (!container.IsSet()) return 0;
  GetContainerPageHost()->Navigate(container, address, 0);
  return 1;
}

inline bool WaitPageReady(HWND window, DWORD limitMs = 10000) {
  ContainerPointer container = ContainerOf(window);
  CVYNRenderer* renderer = ContainerRenderer(container);
  if (!renderer) return false;
  return PumpUntil([&] { return renderer->IsPageReady(); }, limitMs);
}

inline HWND HostOf(HWND window) {
  ContainerPointer container = ContainerOf(window);
  return container.IsSet() ? container->hostWindow : nullptr;
}

// Runs inline script in the page of a host window (on this thread) and
// answers its value.
inline VARIANT EvaluateInHost(HWND host, const std::string& code) {
  VARIANT result;
  VariantInit(&result);
  std::string name = "JS:" + code;
  VYNDeliverAPC(host, name.c_str(), nullptr, nullptr, nullptr, &result, 0, nullptr, 0, nullptr);
  return result;
}

// Runs inline script in the page of a container window.
inline VARIANT Evaluate(HWND window, const std::string& code) { return EvaluateInHost(HostOf(window), code); }

inline std::wstring EvaluateTextInHost(HWND host, const std::string& code) {
  VARIANT value = EvaluateInHost(host, code);
  VARIANT text;
  VariantInit(&text);
  std::wstring answer;
  if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)) && V_BSTR(&text)) answer = V_BSTR(&text);
  VariantClear(&text);
  VariantClear(&value);
  return answer;
}

inline std::wstring EvaluateText(HWND window, const std::string& code) {
  return EvaluateTextInHost(HostOf(window), code);
}

inline LONG EvaluateNumber(HWND window, const std::string& code) {
  VARIANT value = Evaluate(window, code);
  VARIANT number;
  VariantInit(&number);
  LONG answer = -1;
  if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_I4))) answer = V_I4(&number);
  VariantClear(&value);
  return answer;
}

// The text as a JScript string literal (quotes and backslashes escaped).
inline std::string JScriptLiteral(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return "'" + out + "'";
}

inline void ClosePage(HWND window) {
  if (IsWindow(window) && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
    // Only its own thread destroys a window: that page's thread closes it.
    PostMessageA(window, WM_CLOSE, 0, 0);
    PumpUntil([&] { return !IsWindow(window); });
  }
  if (IsWindow(window)) DestroyWindow(window);
  PumpUntil([] { return false; }, 20);
}
