#include "net/main_window.h"

#include <dbt.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "net/instance_command.h"
#include "net/ipc_message.h"
#include "net/pipe_service.h"
#include "net/socket_layer.h"
#include "runtime/process_log.h"
#include "runtime/process_status.h"
#include "runtime/scoped_handle.h"
#include "runtime/timer_thread.h"
#include "runtime/window_messages.h"
#include "ui/container_window.h"
#include "ui/window_frame.h"
#include "ui/message_loop.h"
#include "ui/page_events.h"
#include "ui/process_state.h"

namespace {

// Written on the main thread before the window exists, read afterwards.
MainWindowHooks g_hooks;
HWND volatile g_mainWindow = nullptr;
HWND g_debugWindow = nullptr;
volatile LONG g_exitCode = 0;

// Exit threads started and not yet waited for.
SRWLOCK g_exitThreadsLock = SRWLOCK_INIT;
std::vector<ScopedHandle> g_exitThreads;

// Flag 0x100: the delivery leaves out the container argument.
constexpr DWORD kDeliverNoContainerArg = 0x100;
// How long the program's end may wait for the answers of its un-REGISTERs,
// BYEs and CANCELs: a registrar on the internet answers well within it, and
// a session that ends gives the program a few seconds only.
constexpr DWORD kEndSessionsMs = 4000;

void Raise(const char* name, VARIANT* args, int count, DWORD flags) {
  ContainerPointer container;
  HWND target = GetIpcMainContainer(&container);
  VYNDeliverAPCArgs(target, name, args, count, nullptr, flags, container);
}

VARIANT Number(ULONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UI4;
  v.ulVal = value;
  return v;
}

LRESULT OnDeviceChange(WPARAM wParam, LPARAM lParam) {
  if (wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE) return 1;
  auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
  if (!header) return 1;
  const char* name = wParam == DBT_DEVICEARRIVAL ? "VYNOnDeviceInsert" : "VYNOnDeviceRemove";
  if (header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
    auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(header);
    // The name ends within the record the system gave.
    size_t room = header->dbch_size > offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name)
                      ? header->dbch_size - offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name)
                      : 0;
    std::wstring text = StringToWString(std::string(device->dbcc_name, strnlen(device->dbcc_name, room)));
    VARIANT args[2] = {Number(0), {}};
    VariantInit(&args[1]);
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    Raise(name, args, 2, 0x101);
    VariantClear(&args[1]);
  } else if (header->dbch_devicetype == DBT_DEVTYP_VOLUME) {
    auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header);
    VARIANT args[3] = {Number(1), Number(volume->dbcv_unitmask), Number(volume->dbcv_flags & 0xFFFF)};
    Raise(name, args, 3, 0x101);
  }
  return 1;
}

// The shell sends this to every top-level window when its notification
// area starts again, having lost every icon.
UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageA("TaskbarCreated");
  return message;
}

// Puts the notification-area icons back. Nothing wakes the process for it
// while they are in place: it runs when the shell starts again, and a timer
// repeats it only while an icon is still missing.
void RefreshTrayIcons(HWND window) {
  bool done = GetProcessState() != kProcessStateRunning || !g_hooks.refreshNotificationIcons ||
              g_hooks.refreshNotificationIcons(window);
  if (done) {
    KillTimer(window, kIconRetryTimerId);
  } else {
    SetTimer(window, kIconRetryTimerId, kIconRetryMs, nullptr);
  }
}

DWORD WINAPI ExitSequenceThread(void*) {
  HRESULT ole = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HANDLE section = VYNCCEnterProcessSection();
  if (GetProcessState() == kProcessStateRunning) {
    SetProcessState(1);
    if (g_hooks.closeAllContainerWindows) g_hooks.closeAllContainerWindows();
    SetProcessState(2);
    EndWaits();
    if (g_hooks.endNetworkSessions) g_hooks.endNetworkSessions(kEndSessionsMs);
    SetProcessState(3);
    if (HWND main = g_mainWindow) PostMessageA(main, CMSG_CLOSEWINDOW, 0, 0);
  }
  VYNCCLeaveMutexSection(section);
  if (SUCCEEDED(ole)) CoUninitialize();
  return 0;
}

}  // namespace

HWND GetDebugOutputWindow() { return g_debugWindow; }

void SetMainWindowHooks(const MainWindowHooks& hooks) { g_hooks = hooks; }
HWND GetHiddenMainWindow() { return g_mainWindow; }
void VYNCCSetExitCode(UINT code) { InterlockedExchange(&g_exitCode, static_cast<LONG>(code)); }
UINT VYNCCGetExitCode() { return static_cast<UINT>(InterlockedCompareExchange(&g_exitCode, 0, 0)); }

bool VYNCCRequestExit(bool immediate) {
  if (immediate) {
    if (g_hooks.closeIdentityMutex) g_hooks.closeIdentityMutex();
    if (g_hooks.endNetworkSessions) g_hooks.endNetworkSessions(kEndSessionsMs);
    SetProcessState(kProcessStateEnded);
    ExitProcess(static_cast<UINT>(g_exitCode));
  }
  ContainerPointer container;
  HWND target = GetIpcMainContainer(&container);
  if (container.IsSet() &&
      VYNDeliverAPCArgs(target, "VYNOnVYNCCExit", nullptr, 0, nullptr, kDeliverWait, container) == VYNACTION_CANCEL)
    return false;
  if (HANDLE thread = CreateThread(nullptr, 0, ExitSequenceThread, nullptr, 0, nullptr)) {
    AcquireSRWLockExclusive(&g_exitThreadsLock);
    g_exitThreads.emplace_back(thread);
    ReleaseSRWLockExclusive(&g_exitThreadsLock);
  }
  return true;
}

void VYNCCWaitForExitThreads(DWORD milliseconds) {
  AcquireSRWLockExclusive(&g_exitThreadsLock);
  std::vector<ScopedHandle> threads;
  threads.swap(g_exitThreads);
  ReleaseSRWLockExclusive(&g_exitThreadsLock);
  const ULONGLONG until = GetTickCount64() + milliseconds;
  for (const ScopedHandle& owned : threads) {
    HANDLE thread = owned.get();
    // Messages sent to this thread's windows are answered meanwhile: the
    // thread may be closing them.
    DWORD waited;
    for (;;) {
      const ULONGLONG now = GetTickCount64();
      waited = MsgWaitForMultipleObjects(1, &thread, FALSE, now < until ? static_cast<DWORD>(until - now) : 0,
                                         QS_SENDMESSAGE);
      if (waited != WAIT_OBJECT_0 + 1) break;
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    if (waited != WAIT_OBJECT_0) LogPrintf("VYNCCWaitForExitThreads: an exit thread has not ended");
  }
}

namespace {

// The network sessions end on this thread once at a time (the ending waits
// serving this thread's messages, so a message may ask again meanwhile).
bool g_endingSessions = false;

// A request to close or destroy the window: the one kept while the sessions
// end (a destroy is kept over a close).
struct WindowRequest {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
WindowRequest g_keptWindowRequest;

void KeepWindowRequest(const WindowRequest& request) {
  if (g_keptWindowRequest.message != CMSG_DESTROYWND) g_keptWindowRequest = request;
}

void EndNetworkSessionsOnce() {
  if (g_endingSessions || !g_hooks.endNetworkSessions) return;
  g_endingSessions = true;
  g_hooks.endNetworkSessions(kEndSessionsMs);
  g_endingSessions = false;
}

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (WindowProcPreamble(lParam, window, message)) return 1;
  if (message != 0) {
    if (message == CIPCMsgBaseOnCommand) {
      IPCOnPipeCommand(wParam, lParam);
      return 0;
    }
    if (message == CMSG_VYNCCNOTIFY_SYSTEMBROADCAST) {
      VARIANT args[2] = {Number(static_cast<ULONG>(wParam)), Number(static_cast<ULONG>(lParam))};
      Raise("VYNOnVYNCCBroadcastNotification", args, 2, kDeliverReplacePending);
      return SharedWindowHandler(window, message, wParam, lParam);
    }
    if (message == CMSG_VYNCCNOTIFY) {
      VYNCCIPCReceiveCommand(wParam, lParam);
      return 0;
    }
    if (message == CMSG_VYNCCHOTKEY) {
      if (wParam == 1 && !(g_hooks.runsSignedExecutable && g_hooks.runsSignedExecutable())) {
        if (g_debugWindow && IsWindow(g_debugWindow)) {
          SendMessageA(g_debugWindow, WM_CLOSE, 0, 0);
          g_debugWindow = nullptr;
        } else if (g_hooks.createDebugOutputWindow) {
          g_debugWindow = g_hooks.createDebugOutputWindow(window);
        }
      }
      return 0;
    }
    if (message == CMSG_NOTIFICATIONAREADUMMY) {
      HWND owner = g_hooks.notificationIconOwner ? g_hooks.notificationIconOwner(wParam) : nullptr;
      if (owner) PostMessageA(owner, CMSG_NOTIFICATIONAREA, wParam, lParam);
      return 0;
    }
    if (message == CMSG_VYNCCASYNCHLOG) {
      WritePendingAsyncLogLines();
      return 0;
    }
    if (message == TaskbarCreatedMessage()) {
      RefreshTrayIcons(window);
      return 0;
    }
    if (message == CMSG_VYNTIMER) {
      // Timers set without a window of their own (the SIP layer's) fire
      // here; the handler also gives back the firing's reference.
      VYNTimerOnWindowMessage(window, wParam, lParam);
      return 0;
    }
    if (message == CMSG_DESTROYWND || message == CMSG_CLOSEWINDOW) {
      // The window goes (its application's main container closed, or the
      // exit sequence's end): what is still open on the network ends
      // first, while the SIP timers still fire here, so that an
      // un-REGISTER or a BYE lost on the way is sent again and times out.
      // A request that comes while that runs (its wait serves this
      // thread's messages) is kept for after it: the window, and with it
      // the timers, stays until the sessions have ended.
      KeepWindowRequest({message, wParam, lParam});
      if (g_endingSessions) return 0;
      EndNetworkSessionsOnce();
      const WindowRequest request = g_keptWindowRequest;
      g_keptWindowRequest = WindowRequest();
      return SharedWindowHandler(window, request.message, request.wParam, request.lParam);
    }
  }
  switch (message) {
    case WM_CREATE:
      g_mainWindow = window;
      VYNSetHiddenMainWindow(window);
      if (g_hooks.createWindowObject) g_hooks.createWindowObject(window);
      if (g_hooks.recycleInterval > 0) SetTimer(window, kRecycleTimerId, g_hooks.recycleInterval, nullptr);
      return 0;
    case WM_DESTROY:
      LogPrintf("MainWindowProc: the hidden main window is being destroyed; the main loop ends");
      if (g_hooks.recycleInterval > 0) KillTimer(window, kRecycleTimerId);
      KillTimer(window, kIconRetryTimerId);
      if (g_hooks.closeIdentityMutex) g_hooks.closeIdentityMutex();
      if (g_mainWindow == window) {
        g_mainWindow = nullptr;
        VYNSetHiddenMainWindow(nullptr);
      }
      return SharedWindowHandler(window, message, wParam, lParam);
    case WM_QUERYENDSESSION:
      VYNCCRequestExit(false);
      return 1;
    case WM_ENDSESSION:
      // The system may end the process as soon as this returns: what the
      // exit thread has not ended yet on the network ends here.
      if (wParam) EndNetworkSessionsOnce();
      return 0;
    case WM_CONTEXTMENU:
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == kMainWindowLoadCommand) {
        if (g_hooks.loadApplication) g_hooks.loadApplication();
      } else if (LOWORD(wParam) == kMainWindowExitCommand) {
        VYNCCRequestExit(false);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kRecycleTimerId) {
        TrimWorkingSet();
        return 0;
      }
      if (wParam == kIconRetryTimerId) {
        RefreshTrayIcons(window);
        return 0;
      }
      break;
    case WM_POWERBROADCAST:
      LogPrintf("WM_POWERBROADCAST: wParam: %08X, lParam: %08X", static_cast<unsigned>(wParam),
                static_cast<unsigned>(lParam));
      if (wParam == PBT_APMRESUMEAUTOMATIC) {
        HostNameCacheClear();
        Raise("VYNOnSystemResume", nullptr, 0, 0x101);
      }
      break;
    case WM_DEVICECHANGE:
      return OnDeviceChange(wParam, lParam);
    default:
      break;
  }
  return SharedWindowHandler(window, message, wParam, lParam);
}

HWND CreateHiddenMainWindow(HINSTANCE instance) {
  static ATOM atom = 0;
  if (!atom) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kMainWindowClass;
    atom = RegisterClassA(&windowClass);
    if (!atom && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  }
  return CreateWindowExA(WS_EX_TOOLWINDOW, kMainWindowClass, kMainWindowClass, WS_POPUP, 0, 0, 0, 0, nullptr,
                         nullptr, instance, nullptr);
}
