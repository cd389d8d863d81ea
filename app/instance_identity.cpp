/*
 * Keeps one running instance per instance name and lets a later start pass its command line to the
 * first. The first instance holds a named mutex and shows the identity text as its main window's
 * title; a later start finds that window by class and title, checks that it is the same program
 * and user, sends the command line and ends if it was taken over. On the receiving side, a wrapper
 * around page event delivery answers when the page does not. The mutex, window and flag below are
 * set together and cleared together.
 */
#include "app/instance_identity.h"

#include <psapi.h>

#include <cstring>
#include <memory>
#include <vector>

#include "net/instance_command.h"
#include "net/main_window.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "ui/container_window.h"
#include "ui/page_events.h"
#include "ui/process_state.h"

namespace {

// Written on the main thread only.
HANDLE g_identityMutex = nullptr;
// Remembered so that closing the identity can give this window its ordinary title back.
HWND g_identityWindow = nullptr;
bool g_tookIdentity = false;

// Returns the raw TOKEN_USER block, or an empty vector on failure. Its SID pointer points into the
// same block, so the vector must stay alive while the SID is used.
std::vector<BYTE> TokenUserOf(HANDLE process) {
  HANDLE rawToken = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &rawToken)) return {};
  ScopedHandle token(rawToken);
  DWORD size = 0;
  // The first call passes no buffer and is expected to fail; it only reports the size needed.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (!size) return {};
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
  return buffer;
}

std::string ImagePathOf(HANDLE process) {
  char path[MAX_PATH * 2] = {};
  DWORD size = sizeof(path);
  // On success size holds the length without the terminator, so it gives the string's exact
  // length.
  if (!QueryFullProcessImageNameA(process, 0, path, &size)) return {};
  return std::string(path, size);
}

// Passes every event to the inner delivery first and steps in only for the instance message, and
// only while this process holds the identity. The inner delivery is not owned and must outlive
// this object; it may be null.
class HandOverDelivery final : public PageEventDelivery {
 public:
  explicit HandOverDelivery(PageEventDelivery* inner) : inner_(inner) {}

  LONG Deliver(HWND target, const char* eventName, DWORD flags, const VARIANT* args, int argCount,
               VARIANT* result, const ContainerPointer& container) override {
    LONG answer = inner_ ? inner_->Deliver(target, eventName, flags, args, argCount, result, container)
                         : kPageAnswerNoContainer;
    if (!eventName || strcmp(eventName, "VYNOnVYNCCInstanceMsg") != 0 || !g_tookIdentity) return answer;
    std::string text;
    if (argCount > 0 && args && args[0].vt == VT_BSTR && args[0].bstrVal) {
      // Passing -1 makes the length include the terminator: "abc" gives 4, the string grows to 4
      // for the conversion and then shrinks to 3. An empty text gives 1 and is skipped.
      int length = WideCharToMultiByte(CP_ACP, 0, args[0].bstrVal, -1, nullptr, 0, nullptr, nullptr);
      if (length > 1) {
        text.resize(static_cast<size_t>(length));
        WideCharToMultiByte(CP_ACP, 0, args[0].bstrVal, -1, &text[0], length, nullptr, nullptr);
        text.resize(static_cast<size_t>(length - 1));
      }
    }
    // Any value from the page is final, even one that refuses the take-over: it stays in the
    // result and the window is not brought forward. Only an empty or null result leads to the
    // default handling below.
    if (result && result->vt != VT_EMPTY && result->vt != VT_NULL) {  // the page answered
      VARIANT number;
      VariantInit(&number);
      // The page may answer with another numeric type or a text, so a converted copy is compared
      // and the page's own result stays untouched.
      if (SUCCEEDED(VariantChangeType(&number, result, 0, VT_I4)) && number.lVal == kInstanceTookOver) {
        LogPrintf("VYNCCInstanceMsg: Command line taken over by the page: \"%s\"", text.c_str());
      }
      VariantClear(&number);
      return answer;
    }
    LogPrintf("VYNCCInstanceMsg: Command line taken over: \"%s\"", text.c_str());
    if (HWND main = GetMainContainerWindow()) {
      // Bringing a minimised window to the foreground does not restore it, so that comes first.
      if (IsIconic(main)) ShowWindow(main, SW_RESTORE);
      SetForegroundWindow(main);
    }
    if (result) {
      VariantClear(result);
      result->vt = VT_I4;
      result->lVal = kInstanceTookOver;
    }
    return kInstanceTookOver;
  }

 private:
  PageEventDelivery* inner_;
};

}  // namespace

int TakeInstanceIdentity(const char* instanceName, HWND mainWindow) {
  if (!instanceName || !*instanceName || !mainWindow) return 0;
  // Without this, a second call with the same name would find this process's own mutex and report
  // it as another instance's. It also means that a failed attempt leaves no earlier identity in
  // place.
  CloseInstanceIdentity();
  const std::string identity = VYNCCInstanceIdentityText(instanceName);
  HANDLE mutex = CreateMutexA(nullptr, TRUE, identity.c_str());
  if (!mutex) {
    LogPrintf("TakeInstanceIdentity: [FAILED] \"%s\" - ErrorCode: %lu", identity.c_str(), GetLastError());
    return 0;
  }
  // CreateMutexA also succeeds when the name exists, returning a handle to the other instance's
  // mutex; only the last error tells the two apart, so it is read before any other call. That
  // handle must still be closed.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseOwnedHandle(mutex);
    LogPrintf("TakeInstanceIdentity: \"%s\" is held by another instance", identity.c_str());
    return 0;
  }
  g_identityMutex = mutex;
  g_identityWindow = mainWindow;
  g_tookIdentity = true;
  // A later start looks for exactly this title, so the window can be found from here on.
  SetWindowTextA(mainWindow, identity.c_str());
  SetInstanceIdentity(identity);
  LogPrintf("TakeInstanceIdentity: [OK] \"%s\"", identity.c_str());
  return 1;
}

// May be called repeatedly or with nothing held: each part checks its own state and the state is
// cleared at the end.
void CloseInstanceIdentity() {
  if (g_identityMutex) {
    ReleaseMutex(g_identityMutex);
    CloseOwnedHandle(g_identityMutex);
    g_identityMutex = nullptr;
  }
  if (g_tookIdentity) {
    SetInstanceIdentity(std::string());
    // The window may already be destroyed during shutdown, hence the IsWindow check.
    if (g_identityWindow && IsWindow(g_identityWindow)) SetWindowTextA(g_identityWindow, kMainWindowClass);
  }
  g_identityWindow = nullptr;
  g_tookIdentity = false;
}

bool HoldsInstanceIdentity() { return g_tookIdentity; }

// Every step that fails, from a vanished window to an unreadable token, answers false, so a
// command line goes only to a process whose path and user were both confirmed.
bool IsSameProgramOfSameUser(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (!processId) return false;
  ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process.IsValid()) return false;
  char ownPath[MAX_PATH * 2] = {};
  DWORD ownSize = GetModuleFileNameA(nullptr, ownPath, sizeof(ownPath));
  const std::string otherPath = ImagePathOf(process.get());
  if (!ownSize || otherPath.empty() || _stricmp(ownPath, otherPath.c_str()) != 0) return false;
  std::vector<BYTE> own = TokenUserOf(GetCurrentProcess());
  std::vector<BYTE> other = TokenUserOf(process.get());
  if (own.empty() || other.empty()) return false;
  return EqualSid(reinterpret_cast<TOKEN_USER*>(own.data())->User.Sid,
                  reinterpret_cast<TOKEN_USER*>(other.data())->User.Sid) != FALSE;
}

// Returns only when nothing was handed over, and the caller then carries on starting; a successful
// hand-over ends the process here.
void VYNCCActivatePreviousInstance(const char* instanceName, const char* commandLine) {
  if (!instanceName || !*instanceName) return;
  const std::string identity = VYNCCInstanceIdentityText(instanceName);
  HWND target = FindWindowA(kMainWindowClass, identity.c_str());
  if (!target) return;
  if (!IsSameProgramOfSameUser(target)) {
    LogPrintf("VYNCCActivatePreviousInstance: \"%s\" belongs to another program or user; not handed over",
              identity.c_str());
    return;
  }
  std::string text = commandLine ? commandLine : "";
  size_t start = text.find_first_not_of(" \t");
  text = start == std::string::npos ? std::string() : text.substr(start);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  // A start without arguments still has something to send: the request to come to the foreground.
  if (text.empty()) text = kForegroundCommand;
  std::vector<char> message(text.begin(), text.end());
  message.push_back(0);
  auto header = VYNCCIPCSendCommand(identity, -1, target, kInstanceHandOver, message.data(), 5000,
                                    kInstanceSendWait);
  if (!header || header->returnCode != kInstanceTookOver) {
    LogPrintf("VYNCCActivatePreviousInstance: \"%s\" did not take the command line over", identity.c_str());
    return;
  }
  LogPrintf("VYNCCActivatePreviousInstance: [OK] handed over to \"%s\"", identity.c_str());
  // The exit code, identity and process state are settled and the pending log written before
  // ExitProcess, since nothing after that call runs.
  VYNCCSetExitCode(0);
  CloseInstanceIdentity();
  SetProcessState(kProcessStateEnded);
  LogFlushPending(GetProcessLog());
  ExitProcess(0);
}

std::unique_ptr<PageEventDelivery> MakeInstanceHandOverDelivery(PageEventDelivery* inner) {
  return std::make_unique<HandOverDelivery>(inner);
}
