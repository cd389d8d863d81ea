/*
 * Supplies the page host that window code uses until another is installed, along with default
 * behaviour for hosts that don't override it. It also guards each container's address text, which
 * is read as a copy and replaced under one shared lock, together with the in-memory loader page
 * that the text names.
 */
#include "ui/page_host.h"

#include "package/memory_pages.h"
#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/text.h"
#include "ui/behavior.h"

#include "ui/child_container.h"
#include "ui/container_flags.h"
#include "ui/container_window.h"

namespace {

// The built-in host: an empty container without a browser control.
class EmptyPageHost : public ContainerPageHost {
 public:
  int CreateBrowserControl(HWND window, HWND host, ContainerCreateParams* params) override {
    if (!window || !host || !params) return 0;
    return VYNMakeWindowContainer(window, host, params).IsSet() ? 1 : 0;
  }
  void Navigate(const ContainerPointer& container, const char* url, DWORD flags) override {
    // Without a browser the navigation is over at once.
    if (container.IsSet()) InterlockedOr(&container->navigationState, 0x80 | kNavigationCompleted);
  }
  LONG TranslateKeyboardMessage(const ContainerPointer& container, const MSG* message) override { return 1; }
  int CloseBrowser(const ContainerPointer& container) override {
    if (!container.IsSet() || !container->browserOpen) return 0;
    // Clearing the flag makes a second close answer 0.
    container->browserOpen = 0;
    return 1;
  }
  void ApplyZoom(const ContainerPointer& container) override {}
  IDispatch* ElementAtCursor(const ContainerPointer& container, HWND browserWindow) override {
    return nullptr;
  }
};

EmptyPageHost g_emptyHost;
ContainerPageHost* volatile g_host = nullptr;

}  // namespace

ContainerPointer ContainerPageHost::CreateChildBrowserControl(HWND host, ContainerCreateParams* params) {
  return VYNMakeChildContainer(host, params);
}

IDispatch* ContainerPageHost::ContainerScriptObject(const ContainerPointer&) { return nullptr; }

bool ContainerPageHost::ContainerOfScriptValue(const VARIANT*, ContainerPointer* out) {
  if (out) out->Release();
  return false;
}

void ContainerPageHost::ReleaseHeldBrowserEvents(const ContainerPointer&) {}

bool ContainerPageHost::ContainerValueIsTrue(const ContainerPointer&, const wchar_t*) { return false; }

namespace {

CriticalSection& ContainerUrlLock() {
  static CriticalSection lock;
  return lock;
}

}  // namespace

std::string ContainerUrlText(const ContainerPointer& container) {
  if (!container.IsSet()) return std::string();
  SectionLock lock(ContainerUrlLock());
  // The copy is made while the lock is held, since ReplaceContainerUrl may free the old text right
  // after.
  return container->url ? container->url : "";
}

// Takes over url in every case, even without a container, where both the text and the page are
// released at once.
void ReplaceContainerUrl(const ContainerPointer& container, char* url, unsigned loaderPage) {
  if (!container.IsSet()) {
    MemFree(url);
    UnregisterMemoryPage(loaderPage);
    return;
  }
  char* old = nullptr;
  unsigned unnamed = 0;
  {
    SectionLock lock(ContainerUrlLock());
    old = container->url;
    container->url = url;
    // A different new page pushes out the held one. Otherwise the held page stays only while the
    // url still names it: page 5 survives a url that names page 5 and goes with an empty one.
    if (loaderPage && loaderPage != container->loaderPage) {
      unnamed = container->loaderPage;
      container->loaderPage = loaderPage;
    } else if (container->loaderPage && container->loaderPage != MemoryPageNumber(url ? url : "")) {
      unnamed = container->loaderPage;
      container->loaderPage = 0;
    }
  }
  // The old page and text are released after the lock is left, so other readers don't wait; by
  // then the container no longer refers to either.
  UnregisterMemoryPage(unnamed);
  MemFree(old);
}

void ContainerPageHost::ResetPageState(const ContainerPointer& container) {
  if (!container.IsSet()) return;
  // Passing no loader page with an empty text also lets go of the page held so far.
  ReplaceContainerUrl(container, StrDuplicate("", 0));
  if (HWND host = container->hostWindow) {
    RemovePropA(host, kPropBaseInitialize);
    RemovePropA(host, kPropBaseRefreshDocument);
  }
}

bool ContainerPageHost::AskPageToClose(const ContainerPointer&, bool*) { return false; }

ContainerPageHost* GetContainerPageHost() {
  ContainerPageHost* host = g_host;
  // Falls back to the built-in host, so callers need no null check.
  return host ? host : &g_emptyHost;
}

ContainerPageHost* SetContainerPageHost(ContainerPageHost* host) {
  ContainerPageHost* previous = static_cast<ContainerPageHost*>(
      InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_host), host));
  return previous ? previous : &g_emptyHost;
}
