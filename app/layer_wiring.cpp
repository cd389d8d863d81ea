// How the layers are wired together at start-up.
//
// Installed here:
//   runtime  - the record handle closer (handles may be package handles),
//              the timer thread's and the asynchronous log's main window,
//              the process memory entries and the count of container
//              windows that working-set trimming reads;
//   package  - the virtual file system installs its own file hooks when the
//              process starts (package/vfs.cpp), before any of this runs;
//   ui       - event delivery into pages (through the script layer, wrapped
//              by the container's own hand-over answer) and the routine that
//              registers the script object's class factory on each
//              user-interface thread;
//   net      - the hidden main window's hooks (loading the application, the
//              instance identity, closing the windows at exit, recycling)
//              and the instance information of GETINFO answers;
//   media    - the voice engine's trace lines go to the process log;
//   app      - the page host's set-up and teardown (PageHostHooks).
//
// Not installed yet, because no layer offers them yet: the page host
// (ContainerPageHost, PageScriptSite, PageHostHooks), the SIP event sink,
// the package extraction error handler, URL checks of the HTTP client.
#include "app/layer_wiring.h"

#include <memory>

#include "app/instance_identity.h"
#include "app/loader.h"
#include "app/page_host_hooks.h"
#include "media/voice_engine.h"
#include "net/instance_command.h"
#include "net/main_window.h"
#include "package/signature.h"
#include "package/vfs.h"
#include "runtime/process_log.h"
#include "runtime/process_status.h"
#include "runtime/keyed_list.h"
#include "runtime/records.h"
#include "runtime/text.h"
#include "runtime/timer_thread.h"
#include "runtime/window_messages.h"
#include "script/dispatch_ex.h"
#include "script/page_event_adapter.h"
#include "ui/container_window.h"
#include "ui/page_events.h"
#include "ui/window_lists.h"

namespace {

bool g_installed = false;

// Voice-engine trace lines, written to the process log. Lives for the
// process (static), called under the trace lock on the engine's threads.
class LogTraceSink final : public webrtc::TraceCallback {
 public:
  void Print(webrtc::TraceLevel level, const char* message, int length) override {
    LogPrintf("VoiceEngine: %.*s", length, message ? message : "");
  }
};

BOOL ClosePackageAwareHandle(void*, HANDLE handle) { return VFSCloseHandle(&handle); }

void FillInstanceInfo(InstanceInfoRecord* record) {
  const ApplicationIdentity* identity = ProcessIdentity();
  record->applicationId = static_cast<int32_t>(identity->applicationId);
  StrCopyBounded(sizeof(record->applicationName) - 1, record->applicationName, identity->name);
  StrCopyBounded(sizeof(record->applicationVersion) - 1, record->applicationVersion, identity->version);
  record->publisherId = static_cast<int32_t>(identity->publisherId);
  record->signedFlag = IsProcessSigned() ? 1 : 0;
}

LONG CountContainerWindows(void*) {
  KeyedList* hosts = ContainerHostList();
  KeyedListLock lock(hosts);
  return hosts->Count();
}

void LoadApplicationFromMainWindow() { VYNCCLoadApplication(); }

bool RunsSignedExecutable() { return IsProcessSigned() != FALSE; }

// The exit thread closes what is still open: each container window is asked
// to close on its own thread.
void CloseAllContainerWindows() {
  HWND main = GetMainContainerWindow();
  if (main && IsWindow(main)) VYNDestroyWindow(main, 1);
}

}  // namespace

void InstallLayerWiring() {
  if (g_installed) return;
  g_installed = true;
  SetRecordHandleHooks({nullptr, ClosePackageAwareHandle});
  // Lives for the process: windows raise events until the process ends.
  static std::unique_ptr<PageEventDelivery> delivery = MakeInstanceHandOverDelivery(InstallScriptPageEventDelivery());
  SetPageEventDelivery(delivery.get());
  SetClassObjectRegistrar(DispatchExRegisterClassObject);
  SetInstanceInfoProvider(FillInstanceInfo);
  BindProcessMemoryEntries();
  SetProcessStatusHooks({nullptr, CountContainerWindows});
  static LogTraceSink traceSink;
  webrtc::VoiceEngine::SetTraceCallback(&traceSink);
  // The page host is installed here once it exists:
  //   SetPageHostHooks({context, SetUp, TearDown});
  //   SetContainerPageHost(...); SetPageScriptSite(...);
}

void InstallMainWindowHooks() {
  MainWindowHooks hooks;
  hooks.loadApplication = LoadApplicationFromMainWindow;
  hooks.runsSignedExecutable = RunsSignedExecutable;
  hooks.closeIdentityMutex = CloseInstanceIdentity;
  hooks.closeAllContainerWindows = CloseAllContainerWindows;
  LONG interval = GetWorkingSetTrimInterval();
  hooks.recycleInterval = interval > 0 ? static_cast<UINT>(interval) : 0;
  SetMainWindowHooks(hooks);
}

void InstallMainWindowWiring(HWND mainWindow) {
  SetTimerMainWindow(mainWindow);
  SetLogWindow(mainWindow, CMSG_VYNCCASYNCHLOG);
}
