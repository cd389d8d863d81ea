/*
 * Carries the process from its command line to its exit code. VYNCCMain wraps VYNCCRun in a
 * catch-all; VYNCCRun wires the layers, has VYNCCInitialize bring the process up, runs the main
 * message loop, tears down the page side and ends in VYNCCShutdown. The start-up steps lean on
 * each other: the program folder feeds the macros and the options, the options feed the log, the
 * signature check and the pipe service, and the main window must exist before whatever reports to
 * it. The file's globals record what start-up acquired, so that shutdown gives back only what was
 * reached.
 */
#include "app/process_entry.h"

#include <commctrl.h>
#include <dbt.h>
#include <mmsystem.h>
#include <objbase.h>
#include <winsock2.h>

#include <cstdio>
#include <cstring>

#include "app/fatal_error.h"
#include "app/instance_identity.h"
#include "app/layer_wiring.h"
#include "app/loader.h"
#include "app/page_delivery.h"
#include "app/page_host_hooks.h"
#include "app/startup_options.h"
#include "app/system_entry_points.h"
#include "app/text_util.h"
#include "host/page_host.h"
#include "media/voice_channel.h"
#include "net/main_window.h"
#include "net/pipe_service.h"
#include "package/package.h"
#include "package/signature.h"
#include "package/vfs.h"
#include "runtime/blowfish.h"
#include "runtime/com_pointer.h"
#include "runtime/file_ext.h"
#include "runtime/locks.h"
#include "runtime/macro_table.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "runtime/process_status.h"
#include "runtime/profiler.h"
#include "runtime/system_helpers.h"
#include "runtime/timer_thread.h"
#include "runtime/window_messages.h"
#include "script/area_system_process.h"
#include "script/dispatch_ex.h"
#include "script/handle_object.h"
#include "sip/sip_connection.h"
#include "ui/container_window.h"
#include "ui/menu_window.h"
#include "ui/message_box.h"
#include "ui/message_loop.h"
#include "ui/mirel_defs.h"
#include "ui/process_state.h"
#include "ui/skin_draw.h"

namespace {

// Starts zeroed, so a value whose step failed or has not run yet reads as empty text or zero.
ProgramValues g_values = {};
CriticalSection* g_processLock = nullptr;
HDEVNOTIFY g_deviceNotification = nullptr;
PipePointer g_pipeService;
ULONG_PTR g_gdiplusToken = 0;
bool g_winsockStarted = false;
bool g_timerResolutionSet = false;
// Set for S_FALSE too (OLE already entered on this thread), since that result also has to be
// balanced by an OleUninitialize.
bool g_oleEntered = false;
CVYNDispatchEx* g_profilerHandle = nullptr;  // the start-up reference of the process profiler's handle

// At process exit the identity's package password is overwritten.
struct PackagePasswordGuard {
  // Runs with the static destructors, after VYNCCMain has returned, so the password stays usable
  // through the whole teardown.
  ~PackagePasswordGuard() {
    ApplicationIdentity* identity = ProcessIdentity();
    SecureZeroBytes(identity->packagePassword, sizeof(identity->packagePassword));
    identity->reserved = 0;
    SetPackagePassword(nullptr);
  }
} g_packagePasswordGuard;

// The process profiler "VYNCC" and the handle through which scripts reach it
// ("VYNCC.PROFILER.<process id>.VYNCC"); the handle owns the profiler.
void CreateProcessProfiler() {
  Profiler* profiler = Profiler::Create("VYNCC");
  char name[128];
  // The process id is padded to eight hex digits: process 4660 gets
  // "VYNCC.PROFILER.00001234.VYNCC".
  snprintf(name, sizeof(name), "VYNCC.%s.%08lX.%s", "PROFILER", GetCurrentProcessId(), "VYNCC");
  for (char* p = name; *p; ++p) {
    if (*p == '\\') *p = '-';
  }
  g_profilerHandle = VYNCreateHandleObject(name, nullptr, kHandleKindProfiler, reinterpret_cast<uintptr_t>(profiler),
                                           0, MemberGroupPointer());
  // Without a handle nothing owns the profiler, so it is deleted here and no start-up profiler is
  // set.
  if (!g_profilerHandle) {
    Profiler::Delete(profiler);
    return;
  }
  SetStartupProfiler(profiler);
}

// Has the memory layout of GDI+'s own start-up input, which the flat C entry point reads directly;
// the order and types of the fields must stay as they are.
struct GdiplusStartupInputFlat {
  UINT32 GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
// The output argument may be null only while SuppressBackgroundThread is FALSE, which is how
// VYNCCInitialize calls it.
extern "C" int WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInputFlat* input, void* output);

// The size field must be filled before the call, or GetVersionExA fails; the other fields then
// stay zero. From Windows 8.1 on, the version reported depends on what the program's manifest
// declares.
OSVERSIONINFOA SystemVersion() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&version);
#pragma GCC diagnostic pop
  return version;
}

// Hands the error on together with the log's path, or with an empty path when logging is off. It
// reads the start-up settings, so an error raised before the options are read sees them as they
// stand by then.
void Fatal(DWORD code) {
  const StartupSettings* settings = GetStartupSettings();
  VYNCCError(nullptr, code, settings->loggingEnabled ? settings->logFilePath : "", TRUE);
}

// The log header: "VYNCC Location: "<path>"" CR LF, the version line, CR LF.
void SettleLogHeader() {
  char version[512];
  VYNCCFormatVersionLine(version, sizeof(version));
  SetStartupVersionLine(version);
  // Room for the path, a version line of up to 511 characters and the 22 characters of fixed text
  // around them.
  char header[MAX_PATH + 600];
  snprintf(header, sizeof(header), "VYNCC Location: \"%s\"\r\n%s\r\n", g_values.path, version);
  SetLogLocationText(header);
}

// SplitProgramPath already composes fullName, but the folder is normalized and shortened
// afterwards, so fullName is composed again from the final folder. The path value keeps the form
// from before the shortening; the log header and the signature check use that one.
void SettleProgramFolder() {
  char module[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  SplitProgramPath(module, &g_values);
  SmartNormalizePath(g_values.folder, sizeof(g_values.folder));
  ShortenPathInPlace(g_values.folder, sizeof(g_values.folder));
  snprintf(g_values.fullName, sizeof(g_values.fullName), "%s\\%s", g_values.folder, g_values.fileName);
  RegisterPathAlias(g_values.folder, "vyncc", 1);
}

void SettleTemporaryFolder() {
  char temp[MAX_PATH + 1] = {};
  DWORD length = GetTempPathA(MAX_PATH, temp);
  // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small; in both
  // cases tempFolder stays empty.
  if (!length || length > MAX_PATH) {
    LogPrintf("GetWindowsTempPath: [FAILED] - ErrorCode: %d", static_cast<int>(GetLastError()));
    return;
  }
  while (length > 0 && temp[length - 1] == '\\') temp[--length] = 0;
  // The result is not looked at, because the folder usually exists already.
  CreateDirectoryA(temp, nullptr);
  ShortenPathInPlace(temp, sizeof(temp));
  CopyTextBounded(g_values.tempFolder, MAX_PATH, temp);
}

// The package settings of the definitions become the process identity's and
// the process package password.
void ApplyPackageSettings() {
  // Must run after the options are read and after the identity has been zeroed. An empty password
  // in the settings leaves the identity's and the process's password alone, while the compress and
  // encrypt choices are taken over either way.
  StartupSettings* settings = GetStartupSettings();
  ApplicationIdentity* identity = ProcessIdentity();
  if (settings->packagePassword[0]) {
    // The whole field is cleared first, so that no tail of a longer earlier password remains
    // behind a shorter one.
    SecureZeroBytes(identity->packagePassword, sizeof(identity->packagePassword));
    CopyTextBounded(identity->packagePassword, kPackagePasswordMax, settings->packagePassword);
    SetPackagePassword(settings->packagePassword);
    // The identity and the process password hold it now; no third copy stays.
    SecureZeroBytes(settings->packagePassword, sizeof(settings->packagePassword));
  }
  identity->compress = settings->packageCompress;
  identity->encrypt = settings->packageEncrypt;
}

void SeedRandomValues() {
  char user[257] = {};
  DWORD userSize = sizeof(user);
  GetUserNameA(user, &userSize);
  const OSVERSIONINFOA version = SystemVersion();
  // Large enough for the longest parts: 256 characters of user name, 38 of fixed text, five
  // numbers of up to 10 digits and 127 of service pack text make 471.
  char text[600];
  snprintf(text, sizeof(text), "%s%lu{59877CC3-064B-4bf9-BCFB-725899B35512}%lu%lu%lu%lu%s", user,
           GetCurrentProcessId(), version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber,
           version.dwPlatformId, version.szCSDVersion);
  GenerateRandomValue(text);
}

// The container's window classes, then the hidden main window's class:
// CS_PARENTDC | CS_DBLCLKS, the arrow cursor, no icon, menu or background.
void RegisterWindowClassesOrStop() {
  if (!RegisterContainerWindowClasses()) Fatal(kErrorWindowClasses);
  if (!RegisterMenuWindowClass() || !RegisterMessageBoxWindowClass()) Fatal(kErrorWindowClasses);
  WNDCLASSA windowClass = {};
  windowClass.style = CS_PARENTDC | CS_DBLCLKS;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kMainWindowClass;
  // A class that is already registered in this process counts as success, so registering again
  // does not stop the program.
  if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) Fatal(kErrorMainWindowClass);
}

// The hidden main window: a pop-up out of sight, with no parent.
HWND CreateMainWindow() {
  // Created without WS_VISIBLE and as a top-level window, not a message-only one, so it still
  // receives messages broadcast to all top-level windows.
  return CreateWindowExA(0, kMainWindowClass, kMainWindowClass, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, -1024,
                         -1024, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

bool StartUpBrowserCheck() { return VYNCCCheckBrowserVersion() != 0; }

const ProgramValues& GetProgramValues() { return g_values; }

// Works on a lower-cased copy with backslashes: "C:/Apps/Dialer.V2.exe" gives path
// "c:\apps\dialer.v2.exe", fileName "dialer.v2.exe", baseName "dialer.v2" and folder "c:\apps".
// Returns 0 and leaves the values untouched when an argument is null or the path has no separator.
int SplitProgramPath(const char* modulePath, ProgramValues* values) {
  if (!modulePath || !values) return 0;
  char path[MAX_PATH + 1];
  CopyTextBounded(path, MAX_PATH, modulePath);
  CharLowerA(path);
  for (char* p = path; *p; ++p) {
    if (*p == '/') *p = '\\';
  }
  char* slash = strrchr(path, '\\');
  if (!slash) return 0;
  // The full path is copied before the last separator is overwritten; after that the same buffer
  // holds just the folder.
  CopyTextBounded(values->path, MAX_PATH, path);
  CopyTextBounded(values->fileName, MAX_PATH, slash + 1);
  CopyTextBounded(values->baseName, MAX_PATH, slash + 1);
  // Cuts at the last dot only, so earlier dots stay in the base name.
  if (char* dot = strrchr(values->baseName, '.')) *dot = 0;
  *slash = 0;
  CopyTextBounded(values->folder, MAX_PATH, path);
  snprintf(values->fullName, sizeof(values->fullName), "%s\\%s", values->folder, values->fileName);
  return 1;
}

// A line longer than the buffer is cut short, and the result is 1 even then. The parentheses stay
// empty on a system without a service pack.
int VYNCCFormatVersionLine(char* buffer, size_t size) {
  const OSVERSIONINFOA version = SystemVersion();
  snprintf(buffer, size,
           "VYNCC Version: %u.%u.%u - VYN Version: %u.%u - Windows version: %d.%d.%d.%d (%s) - Code Page: %d",
           kContainerVersionMajor, kContainerVersionMinor, kContainerVersionBuild, kPlatformVersionMajor,
           kPlatformVersionMinor, static_cast<int>(version.dwMajorVersion),
           static_cast<int>(version.dwMinorVersion), static_cast<int>(version.dwBuildNumber),
           static_cast<int>(version.dwPlatformId), version.szCSDVersion, static_cast<int>(GetACP()));
  return 1;
}

// Returns 0 when the whole text was written and 4 otherwise; a partial write counts as a failure.
// Empty text succeeds without touching the handle, but a null or invalid handle fails even for
// empty text.
int WriteTextToHandle(const char* text, HANDLE handle) {
  if (!text || !handle || handle == INVALID_HANDLE_VALUE) return 4;
  DWORD length = static_cast<DWORD>(strlen(text));
  DWORD written = 0;
  if (!length) return 0;
  return WriteFile(handle, text, length, &written, nullptr) && written == length ? 0 : 4;
}

// Returns 1 when every step is done and 0 when the timer thread does not start; the other checked
// failures are reported through Fatal or VYNCCError. After a 0, VYNCCRun goes straight to
// VYNCCShutdown.
int VYNCCInitialize(const char* commandLine) {
  // 1-3: OLE, priorities, heap checks, the process lock and two slots.
  g_oleEntered = SUCCEEDED(OleInitialize(nullptr));
  // A process started by one of idle or below-normal priority inherits that class; this puts it
  // back to normal.
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
  if (!g_processLock) g_processLock = new CriticalSection();
  g_values.globalTlsSlots[0] = TlsAlloc();
  g_values.globalTlsSlots[1] = TlsAlloc();

  // 4: GDI+, the code page, the timer resolution.
  GdiplusStartupInputFlat gdiplus;
  GdiplusStartup(&g_gdiplusToken, &gdiplus, nullptr);
  CPINFO codePage = {};
  // Accepts code pages of one or two bytes a character, such as 1252 or 932; UTF-8 as the ANSI
  // code page reports 4 and ends in the error.
  if (GetCPInfo(CP_ACP, &codePage) && codePage.MaxCharSize > 2) Fatal(kErrorCodePage);
  if (timeBeginPeriod(1) != TIMERR_NOERROR) Fatal(kErrorTimerResolution);
  g_timerResolutionSet = true;

  // 5-8: start time, program and temporary folders, a clear identity.
  GetLocalTime(&g_values.startTime);
  SetProcessStartTime(g_values.startTime);
  SettleProgramFolder();
  SettleTemporaryFolder();
  // Has to come before ApplyPackageSettings, or it would wipe the password and choices stored
  // there.
  memset(ProcessIdentity(), 0, sizeof(ApplicationIdentity));
  CreateProcessProfiler();

  // 10: built-in macros.
  DefineBuiltinMacros(g_values.folder, g_values.fileName, SKINGetDefaultFontFace(), GetDefaultSystemFontSize());

  // 11-16, 20: options, the program definitions, the package settings.
  char folderWithSeparator[MAX_PATH + 2];
  snprintf(folderWithSeparator, sizeof(folderWithSeparator), "%s\\", g_values.folder);
  VYNCCReadStartupOptions(commandLine ? commandLine : "", folderWithSeparator, g_values.baseName);
  ApplyPackageSettings();
  StartupSettings* settings = GetStartupSettings();

  // 17-18: the log.
  SettleLogHeader();
  if (settings->loggingEnabled) {
    // The header text is settled just before, so it is in place when the log opens. With
    // logIgnoreErrors set, a log that cannot be opened is passed over and start-up goes on without
    // a message.
    if (LogOpen(GetProcessLog(), settings->logFilePath, TRUE)) {
      LogFlushPending(GetProcessLog());
    } else if (!settings->logIgnoreErrors) {
      VYNCCError(nullptr, kErrorLogFile, settings->logFilePath, TRUE);
    }
  }

  // 19: the virtual file system's root.
  InitVFSRootPath(VFSRootPath);

  // 21: the executable's own signature. "naked" takes effect only in a
  // development build; a release build ignores it.
  BOOL naked = FALSE;
#ifdef VYNCC_DEVELOPMENT_BUILD
  naked = settings->optNaked;
#else
  if (settings->optNaked) LogPrintf("!VYNCCInitialize: opt(naked) is ignored by this build");
#endif
  SettleMemoryPagePrefix();
  if (!VYNCCCheckSignature(g_values.path, naked)) Fatal(kErrorSignature);
  SetExecutableSigned(IsProcessSigned() != FALSE);

  // 22: the loader (may hand over to a running instance and end here).
  VYNCCAdjustLoader();

  // 23-24: the log size limit, the random seed.
  SettleLogSizeLimit(settings->programDefinitions, IsProcessSigned());
  SeedRandomValues();

  // 25: the timer thread.
  if (!StartTimerThread()) return 0;

  // 26: the process's voice-engine host (every call's media run on it).
  VoiceEngineHost::Process();

  // 27-29: common controls, system entry points, the browser control.
  INITCOMMONCONTROLSEX controls = {sizeof(controls), 0xFF};
  if (!InitCommonControlsEx(&controls)) Fatal(kErrorCommonControls);
  if (!BindSystemEntryPoints()) Fatal(kErrorEntryPoints);
  InstallLogonProcessStarter(
      reinterpret_cast<LogonProcessStarter>(SystemEntryPointAddress("CreateProcessWithLogonW")));
  if (!StartUpBrowserCheck()) Fatal(kErrorBrowserTooOld);

  // 30-31: window classes and the hidden main window.
  RegisterWindowClassesOrStop();
  // Installed before the window is created, because CreateWindowExA already sends messages to
  // MainWindowProc before it returns. The wiring that follows needs the finished handle.
  InstallMainWindowHooks();
  HWND mainWindow = CreateMainWindow();
  if (!mainWindow) Fatal(kErrorMainWindow);
  InstallMainWindowWiring(mainWindow);

  // 32-33: WinSock and device notifications.
  WSADATA winsock = {};
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) Fatal(kErrorWinSock);
  g_winsockStarted = true;
  DEV_BROADCAST_DEVICEINTERFACE_A filter = {};
  filter.dbcc_size = sizeof(filter);
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  // With all interface classes asked for, the class GUID in the filter is ignored and can stay
  // zero. The notices reach the main window as WM_DEVICECHANGE.
  g_deviceNotification = RegisterDeviceNotificationA(
      mainWindow, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
  if (!g_deviceNotification) Fatal(kErrorDeviceNotification);

  // 34: the Global Interface Table.
  if (!GITCreate()) Fatal(kErrorWindowClasses);

  // 35: the named-pipe service.
  if (settings->ipcId[0]) {
    // An ipcId of "dialer" names the service "dialer.service"; without an ipcId no service is
    // started and InstancePipeService returns an unset pointer.
    std::string name = std::string(settings->ipcId) + ".service";
    if (!VYNIPCStartService(&g_pipeService, mainWindow, name) || !g_pipeService.IsSet()) Fatal(kErrorPipeService);
  }
  return 1;
}

PipePointer InstancePipeService() { return g_pipeService; }

// Runs after a completed start-up and after one that returned 0, so each step with a flag or
// handle checks it first and clears it afterwards; a second call skips those steps.
void VYNCCShutdown() {
  SetProcessState(kProcessStateShutdown);
  UnregisterContainerWindowClasses();
  UnregisterMenuWindowClass();
  UnregisterMessageBoxWindowClass();
  UnregisterClassA(kMainWindowClass, GetModuleHandleA(nullptr));
  if (HWND status = GetStatusWindow()) {
    // DestroyWindow works only on the thread that created the window, so a status window of
    // another thread is asked by message to destroy itself.
    if (GetWindowThreadProcessId(status, nullptr) == GetCurrentThreadId()) {
      DestroyWindow(status);
    } else {
      PostMessageA(status, CMSG_DESTROYWND, 0, 0);
    }
  }
  if (g_deviceNotification) {
    UnregisterDeviceNotification(g_deviceNotification);
    g_deviceNotification = nullptr;
  }
  if (g_winsockStarted) {
    WSACleanup();
    g_winsockStarted = false;
  }
  LogPrintf("VYNCCShutdown: stopping the voice engine");
  VoiceEngineHost::StopProcessEngine();
  LogPrintf("VYNCCShutdown: stopping the timer thread");
  StopTimerThread(1000);
  // Follows the end of the timer thread, which thus keeps the finer resolution while it runs. The
  // argument must equal the one given to timeBeginPeriod.
  if (g_timerResolutionSet) {
    timeEndPeriod(1);
    g_timerResolutionSet = false;
  }
  // Left to the end, so that COM objects released earlier in the teardown still find OLE
  // initialized.
  if (g_oleEntered) {
    OleUninitialize();
    g_oleEntered = false;
  }
}

int VYNCCRun(const char* commandLine) {
  InstallLayerWiring();
  if (VYNCCInitialize(commandLine)) {
    if (!RunPageHostSetUp()) Fatal(kErrorOleSetUp);
    HWND mainWindow = GetHiddenMainWindow();
    // Posted, not sent: the load command waits in the queue until the message loop below takes it.
    // It carries the window that has the focus at this moment.
    PostMessageA(mainWindow, WM_COMMAND, kMainWindowLoadCommand, reinterpret_cast<LPARAM>(GetFocus()));
    VYNRunMessageLoop(mainWindow, nullptr);
    LogPrintf("VYNCCRun: the main message loop has ended");
    VYNCCWaitForExitThreads(10000);
    // A loop that ended without the exit sequence (which ends them) leaves
    // no call or registration behind either.
    SIPEndAllAccounts(2000);
    StopWatchingMainContainer();
    RunPageHostTearDown();
    LogPrintf("VYNCCRun: the page host is torn down");
    FreeCoreScript();
    LogPrintf("VYNCCRun: the core script is freed");
    VYNPackageRetireMounted();
    if (g_pipeService.IsSet()) g_pipeService.Release();
    if (g_profilerHandle) {
      // The start-up profiler is unset before the release, since the handle owns the profiler and
      // its last release may delete it.
      SetStartupProfiler(nullptr);
      g_profilerHandle->Release();
      g_profilerHandle = nullptr;
    }
    CloseInstanceIdentity();
  }
  VYNCCShutdown();
  LogPrintf("VYNCCRun: shut down; the process ends with exit code %u", VYNCCGetExitCode());
  // Comes after the last log line, so that this line is flushed too.
  LogFlushPending(GetProcessLog());
  return static_cast<int>(VYNCCGetExitCode());
}

// An exception that escapes start-up, the message loop or the teardown is logged and becomes exit
// code -1 instead of ending in std::terminate.
int VYNCCMain(const char* commandLine) {
  try {
    return VYNCCRun(commandLine);
  } catch (...) {
    LogPrintf("!WinMain: Unexpected exception...");
    return -1;
  }
}
