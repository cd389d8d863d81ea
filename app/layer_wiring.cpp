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
//              by the container's own hand-over answer), the routine that
//              registers the script object's class factory on each
//              user-interface thread, and the script and shell links of
//              texts drawn through text out; the skin code's host (labels
//              drawn as rich text, window captures with their pages, the
//              alert of a part image that failed to load); the debug output
//              window as the status report's window;
//   net      - the hidden main window's hooks (loading the application, the
//              instance identity, closing the windows at exit, recycling),
//              the instance information of GETINFO answers, the runtime's
//              URL existence check (URLExists) and the server classes'
//              script callbacks;
//   media    - the voice engine's trace lines go to the process log;
//   host     - the page host: its set-up and teardown (PageHostHooks), the
//              error box of page errors the page was not told of, the
//              container windows' browser (ContainerPageHost), their
//              socket notices (to the TCP area), the page side
//              of script calls (PageScriptSite) and the "vyn:" pages served
//              by the application's page delivery (VYNCCPreParseData);
//   script   - the system area families as the VYNCC object's system row,
//              the application, files, windows, containers and web-browser
//              areas (the browser through the page host),
//              the dictionaries' system stores (DictionaryStoreHooks), the package objects'
//              the VYNMenu, echo and prompt classes with the message-box
//              members,
//              the application and files areas, the package objects'
//              extraction errors (PackageExtractHooks), the TCP and UDP areas of the network
//              layer, mail through its SMTP client, the program's and
//              loader's paths that VYNCCGlobal answers, the sound area (its
//              handle kinds and the end events of sounds and tunes) and the
//              VYNRadio class;
//   host     - the container object's audio switches into the call audio
//              hooks and the sound players and recorders, and the sound
//              area's default devices into the container's voice engine
//              (SoundContainerHooks), and the levels of calls and sounds
//              into the audio meter behaviours.
//
//   and, for the script layer's system area, the VYNThread page navigator,
//   the instance's service channel (the named-pipe service), the debug
//   output window and the application's arguments; the hidden main window
//   opens the debug output window and finds notification icons' windows;
//   sip      - the VYNSIP class and the SIP event sink (events into the
//              page of the account's owner window);
//   menus    - the VYNMenu, echo and prompt classes, the message-box row,
//              marked-up texts through text out, the menus' and boxes'
//              class skins and the element events of menus tracked for a
//              page element (through the page host);
//   behaviours - the base behaviour's script classes and the skin classes
//              that behaviours name (read for the page's window).
//
// Not installed yet, because no layer offers their other side yet: the
// element style reader (ElementStyleHooks), the
// handle-record closer (HandleNodeHooks), the member-value release
// (MemberValueHooks) and the script inserter of the VYNCC object.
#include "app/layer_wiring.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/fatal_error.h"
#include "app/instance_identity.h"
#include "app/loader.h"
#include "app/startup_options.h"
#include "app/page_delivery.h"
#include "app/page_host_hooks.h"
#include "app/process_entry.h"
#include "host/behavior_image_queue.h"
#include "host/container_object_audio.h"
#include "host/page_host.h"
#include "host/renderer.h"
#include "host/browser_services.h"
#include "host/vyn_protocol.h"
#include "media/voice_channel.h"
#include "media/voice_engine.h"
#include "net/http_client.h"
#include "net/instance_command.h"
#include "net/main_window.h"
#include "net/monitors.h"
#include "ui/process_state.h"
#include "net/net_install.h"
#include "net/smtp_client.h"
#include "net/tcp_area.h"
#include "net/udp_area.h"
#include "net/server_objects.h"
#include "net/url_probe.h"
#include "package/signature.h"
#include "package/vfs.h"
#include "ui/textout.h"
#include "ui/message_box.h"
#include "ui/skin_draw.h"
#include "ui/skin_image.h"
#include "ui/behavior.h"
#include "ui/skin_class.h"
#include "ui/menu_look.h"
#include "ui/menu_window.h"
#include "runtime/process_log.h"
#include "runtime/process_status.h"
#include "runtime/keyed_list.h"
#include "runtime/heap.h"
#include "runtime/path_resolve.h"
#include "runtime/records.h"
#include "runtime/text.h"
#include "runtime/timer_thread.h"
#include "runtime/window_timers.h"
#include "runtime/window_messages.h"
#include "package/package_extract.h"
#include "script/area_app.h"
#include "host/container_object.h"
#include "script/area_browser.h"
#include "script/area_containers.h"
#include "script/area_windows.h"
#include "script/area_files.h"
#include "script/area_sound.h"
#include "script/class_radio.h"
#include "script/class_dictionary.h"
#include "script/class_package.h"
#include "script/class_sip.h"
#include "script/area_system_families.h"
#include "script/area_system_log.h"
#include "script/area_system_process.h"
#include "script/area_system_tray.h"
#include "script/class_thread.h"
#include "script/class_global.h"
#include "script/class_menu.h"
#include "script/class_message_box.h"
#include "script/dispatch_ex.h"
#include "script/script_classes.h"
#include "script/page_event_adapter.h"
#include "script/vyncc_object.h"
#include "ui/container_window.h"
#include "ui/message_loop.h"
#include "ui/page_host.h"
#include "ui/window_object.h"
#include "ui/window_show.h"
#include "ui/window_skin_class.h"
#include "runtime/window_helpers.h"
#include "ui/page_events.h"
#include "ui/window_lists.h"
#include "sip/sip_connection.h"

namespace {

bool g_installed = false;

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
// The loader is settled by then: its instance name names the browser's
// option keys.
int SetUpPageHost(void*) {
  SetPageHostInstanceName(GetLoaderValues().instanceName);
  return PageHostSetUp();
}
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

// Dictionary objects name the program's and the loader's definitions by
// these words; both stores live until the process ends.
MirelDefs* SystemDefinitionStore(void*, const char* name) {
  if (!name) return nullptr;
  if (lstrcmpiA(name, "@system.vyncc") == 0) return GetStartupSettings()->programDefinitions;
  if (lstrcmpiA(name, "@system.loader") == 0) return GetLoaderValues().definitions;
  return nullptr;
}

IWebBrowser2* ContainerBrowserForArea(void*, const ContainerPointer& container) {
  return VYNContainerWebBrowser(container);
}

// The recorded windows other than the hidden main window.
std::vector<HWND> ContainerWindowsLeft() {
  const HWND main = GetHiddenMainWindow();
  std::vector<HWND> windows;
  KeyedList* list = GlobalWindowList();
  KeyedListLock lock(list);
  for (LONG i = 0; i < list->Count(); ++i) {
    HWND window = static_cast<HWND>(const_cast<void*>(list->GetAt(i, false)));
    if (window != main) windows.push_back(window);
  }
  return windows;
}

// The exit thread closes what is still open: each container window is asked
// to close on its own thread. The hidden main window stays (it has a window
// object too): the SIP transaction timers fire at it, and the accounts the
// exit thread ends next still resend their un-REGISTER and BYEs and time
// them out through it; the exit thread closes it last.
void CloseAllContainerWindows() {
  for (HWND window : ContainerWindowsLeft()) {
    WindowPointer object;
    VYNGetWindowObject(window, &object);
    if (!object.IsSet()) continue;
    InterlockedOr(&object->stateA, WSA_NOCLOSENOTICES);
    InterlockedAnd(&object->stateB, ~static_cast<LONG>(0x40));
    PostMessageA(window, CMSG_CLOSEWINDOW, 0, 0);
  }
  for (DWORD start = GetTickCount(); GetTickCount() - start < 2000 && !ContainerWindowsLeft().empty();) {
    SleepWML(10);
  }
}

// A VYNThread's page loads into its thread window's container (any thread:
// the page host posts to the window).
int NavigateThreadWindow(HWND window, const char* address) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  if (!container.IsSet() || !address || !*address) return 0;
  GetContainerPageHost()->Navigate(container, address, 0);
  return 1;
}

// The service channel of the instance: its named-pipe service talking to the
// controlling program named by the IPC identity. Page threads.
int NotifyServiceReady(void*) {
  PipePointer service = InstancePipeService();
  return VYNCCNotifyAsReady(service, GetStartupSettings()->ipcId);
}

bool ServiceRunning(void*) { return InstancePipeService().IsSet(); }

int SendServiceText(void*, const std::string& text, ULONGLONG callback) {
  PipePointer service = InstancePipeService();
  // The callback reference: the interface cookie in the high half, the
  // page's window in the low half.
  HWND page = reinterpret_cast<HWND>(static_cast<uintptr_t>(callback & 0xFFFFFFFFu));
  return VYNCCSendServiceMessage(service, GetStartupSettings()->ipcId, text, page,
                                 static_cast<DWORD>(callback >> 32));
}

// The debug output window lives on the hidden main window's thread, which
// makes it in answer to the hot-key message.
HWND DebugOutputWindow() { return GetDebugOutputWindow(); }

void ShowDebugOutputWindow() {
  HWND window = GetDebugOutputWindow();
  if (!window || !IsWindow(window)) {
    if (HWND main = GetHiddenMainWindow()) SendMessageA(main, CMSG_VYNCCHOTKEY, 1, 0);
    return;
  }
  RECT rect = {};
  GetWindowRect(window, &rect);
  SetWindowPosExt(SWP_NOZORDER, window, nullptr, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top);
  ShowWindowExt(SW_SHOW, window);
}

// Marked-up menu labels and box texts go through text out; measuring keeps
// the rectangle's origin.
int DrawMenuText(void*, HDC dc, const char* text, RECT* rect, const char* face, LONG size, DWORD color,
                 DWORD flags, TextOutLayout** layout) {
  TextOutPaint paint;
  paint.dc = dc;
  const bool measure = (flags & kMenuTextMeasure) != 0;
  const POINT origin = {rect->left, rect->top};
  if (!VYNTextOutDraw(layout, &paint, text, rect, face, size, color, flags & ~kMenuTextMarkup)) return 0;
  if (measure) {
    LONG width = rect->right - rect->left, height = rect->bottom - rect->top;
    *rect = {origin.x, origin.y, origin.x + width, origin.y + height};
  }
  return 1;
}

// A menu tracked for a page element fires its events on that element; an
// object that cannot take events (no fireEvent) is not an element.
bool FireMenuElementEvent(void*, IDispatch* element, const char* eventName, const char* attribute, VARIANT* value,
                          VARIANT* result) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR name = const_cast<LPOLESTR>(L"fireEvent");
  if (!element || FAILED(element->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) {
    if (value) VariantClear(value);
    return false;
  }
  VYNFireElementEvent(element, eventName, attribute, value, result);
  return true;
}

// Menu and box windows take an instance of their skin class.
int LoadMenuClassSkin(void*, HWND window, const char* className, SkinPointer* skin) {
  SkinPointer found = MirelFindClass(window, className, true);
  if (!found.IsSet()) return 0;
  *skin = found;
  return 1;
}

// A behaviour's class style names a skin class: "file#name" reads the class
// file (macros expanded, the path resolved from the loader's folder) for the
// page's window and takes an instance of "#name"; "#name" alone takes a
// class already read. The page's thread.
bool LoadBehaviorClassSkin(void*, const wchar_t* classText, const ContainerPointer& container, SkinPointer* skin) {
  if (!classText || !*classText || !skin) return false;
  VARIANT text;
  VariantInit(&text);
  V_VT(&text) = VT_BSTR;
  V_BSTR(&text) = SysAllocString(classText);
  char* resolved = VariantToResolvedPath(&text, 0, FALSE);
  VariantClear(&text);
  if (!resolved) return false;
  ContainerPointer page(container);
  SkinPointer found = MirelResolveClassReference(page.IsSet() ? page->window : nullptr, resolved);
  MemFree(resolved);
  if (!found.IsSet()) return false;
  *skin = found;
  return true;
}

// The base behaviour defines the page's script classes and constants.
void RegisterBehaviorScriptClasses(void*, const ContainerPointer& container) { RegisterScriptClasses(container); }

// Script links of texts drawn through text out run in the owning page.
int RunTextOutLinkScript(void*, HWND window, const char* script) {
  return VYNExecuteScriptInContainer(window, script, nullptr) == 0 ? 1 : 0;
}

}  // namespace

namespace {

// The debug output window the main window makes is also the status window:
// the status report writes the process's lines into it every 250 ms (a
// window-less timer of the main thread, started with the first one).
HWND OpenDebugOutputWithStatusReport(HWND owner) {
  HWND window = VYNOpenDebugOutputWindow(owner);
  SetStatusWindow(window);
  static UINT_PTR statusTimer = 0;
  if (window && !statusTimer) statusTimer = SetTimer(nullptr, 0, kStatusReportIntervalMs, ProcessStatusReport);
  return window;
}

// The skin code's host: labels of skin layers are rich text (the text-output
// markup, faded with the paint effect), window captures draw the pages of
// the captured windows, and a part image that fails to load is told to the
// user in an alert box shown on a thread of its own (loading runs inside
// painting, which must not wait for the user).
int DrawSkinLabel(void*, const char* text, const RECT* rect, const char* face, LONG height, LONG weight, DWORD color,
                  DWORD flags, const SkinPaintEffect& effect, HDC dc) {
  if (!text || !rect || !dc) return 0;
  TextOutPaint paint;
  paint.dc = dc;
  paint.effect = effect.kind;
  paint.effectValue = effect.value;
  if (weight >= FW_BOLD) flags |= kTextOutBold;
  RECT box = *rect;
  return VYNTextOutDraw(nullptr, &paint, text, &box, face && *face ? face : SKINGetDefaultFontFace(), height, color,
                        flags);
}

IUnknown* CapturedWindowBrowser(void*, HWND window) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  return container.IsSet() ? VYNContainerWebBrowser(container) : nullptr;
}

DWORD WINAPI ShowSkinAlert(void* parameter) {
  std::unique_ptr<std::pair<std::string, std::string>> alert(static_cast<std::pair<std::string, std::string>*>(parameter));
  VYNAlertf(alert->first.c_str(), "%s", alert->second.c_str());
  return 0;
}

void AlertFailedSkinImage(void*, const char* title, const char* message) {
  auto* alert = new std::pair<std::string, std::string>(title ? title : "", message ? message : "");
  HANDLE thread = CreateThread(nullptr, 0, ShowSkinAlert, alert, 0, nullptr);
  if (!thread) {
    delete alert;
    return;
  }
  CloseOwnedHandle(thread);
}

// A page error that the page was not told of: the container's error box,
// not fatal (OK goes on, Cancel ends the process).
void ReportPageError(DWORD code) { VYNCCError(nullptr, code, nullptr, FALSE); }

void InstallSkinHostHooks() {
  SkinHostHooks hooks;
  hooks.browserObject = CapturedWindowBrowser;
  hooks.alert = AlertFailedSkinImage;
  hooks.drawText = DrawSkinLabel;
  SKINSetHostHooks(hooks);
}

// A page that refused to go on without an import ends the process at once,
// with the exit code the application set.
void EndAfterARefusedImport() {
  CloseInstanceIdentity();
  SetProcessState(kProcessStateEnded);
  ExitProcess(VYNCCGetExitCode());
}

}  // namespace

void InstallLayerWiring() {
  if (g_installed) return;
  g_installed = true;
  SetRecordHandleHooks({nullptr, ClosePackageAwareHandle});
  InstallSkinHostHooks();
  // The page host's seams first: it installs the plain event delivery, which
  // the container's hand-over answer then wraps.
  InstallPageHostSeams();
  SetPageHostHooks({nullptr, SetUpPageHost, TearDownPageHost});
  SetPageErrorReporter(ReportPageError);
  SetPageLoader(LoadApplicationPage);
  SetImportRefusalAction(EndAfterARefusedImport);
  SetLocalServerHooks({nullptr, [](void*, const wchar_t* base) { SetLocalListenerBase(base); }});
  SetVYNCCAreaCallback(kVYNCCAreaSystem, SystemAreaFamiliesDispatch);
  // Lives for the process: windows raise events until the process ends.
  static std::unique_ptr<PageEventDelivery> delivery = MakeInstanceHandOverDelivery(InstallScriptPageEventDelivery());
  SetPageEventDelivery(delivery.get());
  SetClassObjectRegistrar(DispatchExRegisterClassObject);
  SetContainerAddressHooks({nullptr, [](void*, const char* address, DWORD flags) {
                              return BuildLoaderPage(address, flags);
                            }});
  SetVYNCCAreaCallback(kVYNCCAreaApplication, ExternalAppDispatch);
  SetAppAreaHooks({nullptr, [](void*) { return GetMSHTMLVersion(); }});
  SetVYNCCAreaCallback(kVYNCCAreaFiles, ExternalFileDispatch);
  SetVYNCCAreaCallback(kVYNCCAreaTCP, ExternalTCPDispatch);
  SetVYNCCAreaCallback(kVYNCCAreaUDP, ExternalUDPDispatch);
  // Pages open, find, move and close windows and containers and call one
  // another's functions.
  SetVYNCCAreaCallback(kVYNCCAreaContainers, ExternalContainerDispatch);
  SetVYNCCAreaCallback(kVYNCCAreaWindows, ExternalWindowDispatch);
  SetDictionaryStoreHooks({nullptr, SystemDefinitionStore});
  // The web-browser area drives the browsers of the page host.
  SetVYNCCAreaCallback(kVYNCCAreaWebBrowser, ExternalWebBrowserDispatch);
  SetWebBrowserAreaHooks({nullptr, ContainerBrowserForArea});
  InstallMailSender(SendMailOverSMTP);
  InstallProxyCredentialsSink(SetHTTPProxyCredentials);
  InstallTestWordSink(SetNetworkTestFlags);
  // A package object's extraction errors ask its page whether to retry;
  // extracted pages marked ":exec(immediate)" run in windows of their own.
  SetPackageExtractHooks({nullptr, PackageExtractErrorToPage, RunPackagePage});
  // The network script classes, the TCP handles' closing step and the
  // runtime's URL existence probe.
  InstallNetworkServices();
  SetContainerSocketHooks({nullptr, TcpSocketNotice, nullptr});
  SetInstanceInfoProvider(FillInstanceInfo);
  BindProcessMemoryEntries();
  SetProcessStatusHooks({nullptr, CountContainerWindows});
  SetThreadPageNavigator(NavigateThreadWindow);
  InstallServiceChannelHooks({nullptr, NotifyServiceReady, SendServiceText, ServiceRunning});
  DebugOutputHooks debugOutput;
  debugOutput.window = DebugOutputWindow;
  debugOutput.show = ShowDebugOutputWindow;
  InstallDebugOutputHooks(debugOutput);
  // The voice engine's trace lines reach the log through the sink its host
  // installs.
  webrtc::VoiceEngine::SetTraceCallback(&VoiceEngineTraceSink::Process());
  // The sound area: its row, its handle kinds and the end events of sounds
  // and tunes into the owners' pages.
  InstallSoundArea();
  InstallRadioClass();
  // The containers' microphone and speaker switches into the calls' audio
  // and the sound players and recorders; default devices into the
  // container's voice engine.
  InstallContainerAudioHooks();
  // Links in texts drawn through text out: "js:" targets run in the page,
  // web and mail targets go to the shell.
  TextOutLinkHooks links;
  links.runScript = RunTextOutLinkScript;
  links.openTarget = TextOutShellOpen;
  SetTextOutLinkHooks(links);
  // Menus and message boxes: the VYNMenu, echo and prompt classes, the
  // containers' message-box members, and the script objects that menu and
  // box events carry.
  InstallMenuScriptClass();
  SetMenuTextHooks({nullptr, DrawMenuText});
  SetMenuClassSkinHooks({nullptr, LoadMenuClassSkin});
  SetMenuElementHooks({nullptr, FireMenuElementEvent});
  InstallMessageBoxScriptClasses();
  SetVYNCCAreaCallback(kVYNCCAreaMessageBoxes, ExternalMessageBoxDispatch);
  // SIP: the VYNSIP class, its events into pages and the network sender of
  // the transactions.
  InstallSIPScriptClass();
  // Blinking element behaviours: the timer thread's phases reach them on
  // their pages' threads.
  SetBlinkHooks(BehaviorBlinkHooks());
  // Element behaviours: the base behaviour's script classes and the skin
  // classes that behaviours name (the audio levels are set above).
  BehaviorHooks behavior = GetBehaviorHooks();
  behavior.registerScriptClasses = RegisterBehaviorScriptClasses;
  behavior.loadClassSkin = LoadBehaviorClassSkin;
  // Pictures that behaviours name by URL come through the containers'
  // background image queue.
  behavior.queueImage = QueueBehaviorImageHook;
  SetBehaviorHooks(behavior);
  // The "Id" of a window's handle (a message box's) is its window object's
  // serial, never the window handle itself.
  SetHandleWindowHooks({nullptr, [](void*, const VYNHANDLE* handle) -> DWORD {
                          WindowPointer object;
                          VYNGetWindowObject(reinterpret_cast<HWND>(handle->value), &object);
                          return object.IsSet() ? object->reserved : 0;
                        }});
}

void CreateMainWindowObject(HWND mainWindow) {
  WindowPointer object;
  VYNCreateWindowParam(&object, mainWindow, "VYNCCMain", nullptr, kMainWindowObjectOptions);
  VYNWindowLoadSkin(mainWindow);
  SkinPointer skin;
  VYNGetWindowParam(mainWindow, &skin);
  VYNWindowApplyFlags(mainWindow, nullptr, skin);
}

void InstallMainWindowHooks() {
  MainWindowHooks hooks;
  hooks.createWindowObject = CreateMainWindowObject;
  hooks.loadApplication = LoadApplicationFromMainWindow;
  hooks.runsSignedExecutable = RunsSignedExecutable;
  hooks.closeIdentityMutex = CloseInstanceIdentity;
  hooks.closeAllContainerWindows = CloseAllContainerWindows;
  hooks.endNetworkSessions = SIPEndAllAccounts;
  hooks.createDebugOutputWindow = OpenDebugOutputWithStatusReport;
  hooks.notificationIconOwner = NotificationIconOwner;
  hooks.refreshNotificationIcons = RefreshNotificationIcons;
  LONG interval = GetWorkingSetTrimInterval();
  hooks.recycleInterval = interval > 0 ? static_cast<UINT>(interval) : 0;
  SetMainWindowHooks(hooks);
  // The loader is settled by now: pages read both paths through VYNCCGlobal.
  char program[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  SetScriptProgramPaths(program, GetLoaderValues().path);
  SetScriptApplicationArguments(GetStartupSettings()->commandLine);
}

void InstallMainWindowWiring(HWND mainWindow) {
  SetTimerMainWindow(mainWindow);
  SetLogWindow(mainWindow, CMSG_VYNCCASYNCHLOG);
}
