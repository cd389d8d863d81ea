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
//              instance identity, closing the windows at exit, recycling),
//              the instance information of GETINFO answers, the runtime's
//              URL existence check (URLExists) and the server classes'
//              script callbacks;
//   media    - the voice engine's trace lines go to the process log;
//   host     - the page host: its set-up and teardown (PageHostHooks), the
//              container windows' browser (ContainerPageHost), the page side
//              of script calls (PageScriptSite) and the "vyn:" pages served
//              by the application's page delivery (VYNCCPreParseData);
//   script   - the system area families as the VYNCC object's system row,
//              the application and files areas, the package objects'
//              extraction errors (PackageExtractHooks), the TCP and UDP areas of the network
//              layer, mail through its SMTP client, the program's and
//              loader's paths that VYNCCGlobal answers, the sound area (its
//              handle kinds and the end events of sounds and tunes) and the
//              VYNRadio class.
//
// Not installed yet, because no layer offers their other side yet: the SIP
// event sink, blinking (BlinkHooks), the element style reader
// (ElementStyleHooks), the handle-record closer (HandleNodeHooks), the
// member-value release (MemberValueHooks), the window serial of window
// handles (HandleWindowHooks), the dictionaries' system stores
// (DictionaryStoreHooks), the pages' container object class (the page host
// makes a bare "VYNIBC" object), the script inserter of the VYNCC object and
// the rows of the VYNCC object's containers, browser and windows areas, and
// the sound area's container hooks (SoundContainerHooks: the voice-engine
// host's default devices).
#include "app/layer_wiring.h"

#include <memory>

#include "app/instance_identity.h"
#include "app/loader.h"
#include "app/page_delivery.h"
#include "app/page_host_hooks.h"
#include "host/page_host.h"
#include "host/vyn_protocol.h"
#include "media/voice_engine.h"
#include "net/instance_command.h"
#include "net/main_window.h"
#include "net/net_install.h"
#include "net/smtp_client.h"
#include "net/tcp_area.h"
#include "net/udp_area.h"
#include "net/server_objects.h"
#include "net/url_probe.h"
#include "package/signature.h"
#include "package/vfs.h"
#include "runtime/process_log.h"
#include "runtime/process_status.h"
#include "runtime/keyed_list.h"
#include "runtime/records.h"
#include "runtime/text.h"
#include "runtime/timer_thread.h"
#include "runtime/window_messages.h"
#include "package/package_extract.h"
#include "script/area_app.h"
#include "script/area_files.h"
#include "script/area_sound.h"
#include "script/class_radio.h"
#include "script/class_package.h"
#include "script/area_system_families.h"
#include "script/area_system_process.h"
#include "script/class_global.h"
#include "script/dispatch_ex.h"
#include "script/page_event_adapter.h"
#include "script/vyncc_object.h"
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

// The page host's set-up and teardown, on the main thread (PageHostHooks).
int SetUpPageHost(void*) { return PageHostSetUp(); }
void TearDownPageHost(void*) { PageHostTearDown(); }

// "vyn:" pages and files come from the application's page delivery (package
// entries, loader pages, the core script), on the asking browser's thread.
int LoadApplicationPage(char** data, DWORD* size, IInternetProtocolSink* sink, const char* url) {
  return VYNCCPreParseData(data, size, sink, url);
}

// The system area's mail member sends through the SMTP client.
bool SendMailOverSMTP(const std::string& from, const std::string& to, const std::string& server,
                      const std::string& user, const std::string& password, const std::string& subject,
                      const std::string& body) {
  return SMTPSendMail(server.c_str(), user.c_str(), password.c_str(), from.c_str(), to.c_str(), subject.c_str(),
                      body.c_str()) == 1;
}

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
  // The page host's seams first: it installs the plain event delivery, which
  // the container's hand-over answer then wraps.
  InstallPageHostSeams();
  SetPageHostHooks({nullptr, SetUpPageHost, TearDownPageHost});
  SetPageLoader(LoadApplicationPage);
  SetVYNCCAreaCallback(kVYNCCAreaSystem, SystemAreaFamiliesDispatch);
  // Lives for the process: windows raise events until the process ends.
  static std::unique_ptr<PageEventDelivery> delivery = MakeInstanceHandOverDelivery(InstallScriptPageEventDelivery());
  SetPageEventDelivery(delivery.get());
  SetClassObjectRegistrar(DispatchExRegisterClassObject);
  SetVYNCCAreaCallback(kVYNCCAreaApplication, ExternalAppDispatch);
  SetVYNCCAreaCallback(kVYNCCAreaFiles, ExternalFileDispatch);
  SetVYNCCAreaCallback(kVYNCCAreaTCP, ExternalTCPDispatch);
  SetVYNCCAreaCallback(kVYNCCAreaUDP, ExternalUDPDispatch);
  InstallMailSender(SendMailOverSMTP);
  // A package object's extraction errors ask its page whether to retry.
  SetPackageExtractHooks({nullptr, PackageExtractErrorToPage});
  // The network script classes, the TCP handles' closing step and the
  // runtime's URL existence probe.
  InstallNetworkServices();
  SetInstanceInfoProvider(FillInstanceInfo);
  BindProcessMemoryEntries();
  SetProcessStatusHooks({nullptr, CountContainerWindows});
  static LogTraceSink traceSink;
  webrtc::VoiceEngine::SetTraceCallback(&traceSink);
  // The sound area: its row, its handle kinds and the end events of sounds
  // and tunes into the owners' pages.
  InstallSoundArea();
  InstallRadioClass();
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
  // The loader is settled by now: pages read both paths through VYNCCGlobal.
  char program[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  SetScriptProgramPaths(program, GetLoaderValues().path);
}

void InstallMainWindowWiring(HWND mainWindow) {
  SetTimerMainWindow(mainWindow);
  SetLogWindow(mainWindow, CMSG_VYNCCASYNCHLOG);
}
