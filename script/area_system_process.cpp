// System area: processes, shell execution, environment and names.
#include "script/area_system_process.h"

#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "net/main_window.h"
#include "net/socket_layer.h"
#include "runtime/com_pointer.h"
#include "runtime/locks.h"
#include "runtime/path_resolve.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/special_folders.h"
#include "runtime/variant_helpers.h"
#include "script/page_call.h"
#include "runtime/text.h"
#include "runtime/secure_text.h"
#include "script/class_global.h"
#include "script/system_area.h"
#include "script/text_encoding.h"
#include "ui/message_loop.h"
#include "ui/window_object.h"

namespace {

// These four seams are empty until the Install functions at the end of the file fill them. The
// members test them before each use, so a program without a mail sender, for example, answers a
// status instead of calling through null.
ServiceChannelHooks g_channel;
MailSender g_mailSender = nullptr;
LogonProcessStarter g_logonStarter = nullptr;
ProxyCredentialsSink g_proxyCredentials = nullptr;

// GetEnvironmentData gives the same numbers in two runs, 3, 1, 707 and later 2, 1, 0, so keep both
// places in step.
void GetVersionMember(SystemAreaCall* call) {
  call->Succeed();
  for (ULONG value : {3u, 1u, 707u, 2u, 1u, 0u}) call->AddUInt(value);
}

// The id itself is the answer, carried in the signed status field. unsignedStatus goes with the
// cast, because an id above 0x7FFFFFFF would be negative as a LONG.
void CurrentProcessId(SystemAreaCall* call) {
  call->answersList = false;
  call->unsignedStatus = true;
  call->status = static_cast<LONG>(GetCurrentProcessId());
}

struct ProcessEntry {
  DWORD id;
  std::string path;
};

// Running processes with the full paths of their main modules (processes
// that cannot be opened are left out).
std::vector<ProcessEntry> RunningProcesses() {
  std::vector<ProcessEntry> entries;
  // Room for 4096 ids. EnumProcesses reports the bytes it wrote, so 800 bytes shrink the list to
  // 200 ids of four bytes each.
  std::vector<DWORD> ids(4096);
  DWORD bytes = 0;
  if (!EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) {
    return entries;
  }
  ids.resize(bytes / sizeof(DWORD));
  for (DWORD id : ids) {
    ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
    // A process that has ended since the listing, or that this account may not open, is skipped
    // and does not fail the whole list.
    if (!process.IsValid()) continue;
    char path[MAX_PATH + 1] = {};
    if (!GetModuleFileNameExA(process.get(), nullptr, path, MAX_PATH)) continue;
    entries.push_back({id, path});
  }
  return entries;
}

// Shared by the two members below, which differ only in the form of each entry: the bare id, or
// text such as "C:\a\b.exe", 1234 with the path in quotes. An empty filter is refused and does not
// match everything.
void ProcessesByPath(SystemAreaCall* call, bool asText) {
  std::string filter = call->Text(0);
  if (filter.empty()) return;
  bool any = false;
  for (const ProcessEntry& entry : RunningProcesses()) {
    if (!MatchNameFilter(filter.c_str(), entry.path.c_str(), 0)) continue;
    // Success is set at the first match only, so a filter that matches nothing leaves the status
    // the call came with and adds no entries.
    if (!any) call->Succeed();
    any = true;
    if (asText) {
      char text[MAX_PATH + 32];
      std::snprintf(text, sizeof(text), "\"%s\", %lu", entry.path.c_str(),
                    static_cast<unsigned long>(entry.id));
      call->AddText(text);
    } else {
      call->AddUInt(entry.id);
    }
  }
}
void GetProcessIdByPath(SystemAreaCall* call) { ProcessesByPath(call, false); }
void EnumRunningProcesses(SystemAreaCall* call) { ProcessesByPath(call, true); }

void TerminateProcessMember(SystemAreaCall* call) {
  call->answersList = false;
  ScopedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                   static_cast<DWORD>(call->Int(0))));
  // TerminateProcess only starts the ending and does not wait for it; a page that needs the
  // process gone has to call VYNWaitProcessToClose as well. The ended process reports exit code
  // 0xFFFFFFFF.
  if (process.IsValid() && TerminateProcess(process.get(), 0xFFFFFFFF)) {
    call->status = kStatusNoError;
  }
}

// Bit 1 of the options chooses a plain wait that serves no messages, where only a signalled handle
// counts as success. Otherwise the extended wait runs with the window given, and each nonzero
// answer counts as success.
bool WaitOnHandle(HANDLE handle, DWORD timeout, LONG options, HWND window) {
  if (options & 1) return WaitForSingleObject(handle, timeout) == WAIT_OBJECT_0;
  HANDLE variable = handle;
  return WaitForSingleObjectExt(kWaitWakeOnInput, &variable, timeout, window) != 0;
}

// The timeout is in milliseconds, and -1 from the page becomes 0xFFFFFFFF, which is INFINITE. An
// id that cannot be opened, such as one of a process already gone, returns with the preset status
// and not with success.
void WaitProcessToClose(SystemAreaCall* call) {
  call->answersList = false;
  ScopedHandle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(call->Int(0))));
  if (!process.IsValid()) return;
  if (WaitOnHandle(process.get(), static_cast<DWORD>(call->Int(1)), call->Int(2),
                   call->ContainerWindow())) {
    call->status = kStatusNoError;
  }
}

// A script null or a missing argument names nothing.
bool Named(SystemAreaCall* call, UINT position) {
  // An empty string does count as named. GetProcessInfo depends on the difference: null means any
  // title, while an empty title is a value to match.
  const VARIANT* value = call->Arg(position);
  return value && V_VT(value) != VT_NULL && V_VT(value) != VT_EMPTY;
}

// The criteria and result that pass through the LPARAM of EnumChildWindows. The two texts are
// borrowed from strings in GetProcessInfo, which outlive the enumeration because it runs
// synchronously.
struct ChildSearch {
  const char* className;  // null: any
  const char* title;      // null: any
  DWORD process;
  bool found = false;
};

// Returning TRUE goes on to the next window, FALSE stops the enumeration. All given criteria must
// hold for the same window; the class is compared without regard to case, the title exactly.
BOOL CALLBACK FindDescendant(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<ChildSearch*>(context);
  char text[512] = {};
  if (search->className) {
    GetClassNameA(child, text, sizeof(text));
    if (lstrcmpiA(text, search->className) != 0) return TRUE;
  }
  if (search->title) {
    // The buffer may still hold the class name, which must not pass for the title if the window's
    // text cannot be read.
    text[0] = 0;
    GetWindowTextA(child, text, sizeof(text));
    if (strcmp(text, search->title) != 0) return TRUE;
  }
  DWORD process = 0;
  GetWindowThreadProcessId(child, &process);
  if (process != search->process) return TRUE;
  search->found = true;
  return FALSE;
}

// Finds a top-level window by class and title and answers the id of its process. If a child class
// or title is named too, the window counts only when FindDescendant finds such a child; otherwise
// the call returns with its preset status.
void GetProcessInfo(SystemAreaCall* call) {
  const bool classGiven = Named(call, 0), titleGiven = Named(call, 1);
  std::string className = classGiven ? call->Text(0) : std::string(), title = titleGiven ? call->Text(1) : std::string();
  HWND window = nullptr;
  if (titleGiven && title.empty()) {
    // An empty title names the program's own hidden main window.
    window = GetHiddenMainWindow();
  } else {
    // FindWindowA takes null as "any", so a criterion left out must go in as null and not as an
    // empty string.
    window = FindWindowA(classGiven ? className.c_str() : nullptr, titleGiven ? title.c_str() : nullptr);
  }
  if (!window) return;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  const bool childClassGiven = Named(call, 2), childTitleGiven = Named(call, 3);
  if (childClassGiven || childTitleGiven) {
    // Any descendant of the window, at any depth, of the same process.
    std::string childClass = childClassGiven ? call->Text(2) : std::string();
    std::string childTitle = childTitleGiven ? call->Text(3) : std::string();
    ChildSearch search{childClassGiven ? childClass.c_str() : nullptr, childTitleGiven ? childTitle.c_str() : nullptr,
                       process};
    EnumChildWindows(window, FindDescendant, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return;
  }
  call->Succeed();
  call->AddUInt(process);
}

// SHChangeNotify returns nothing, so the status is success whatever the shell makes of the two
// notices.
void RestartSystemIconCache(SystemAreaCall* call) {
  call->answersList = false;
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_FLUSH, nullptr, nullptr);
  SHChangeNotify(0x8000, 0x3000, nullptr, nullptr);
  call->status = kStatusNoError;
}

// A process started for a page that waits for it on a thread of its own
// is carried there in a VYNTHUNKDATA: the window to tell, the process, the
// four texts, the show command and the flags.
struct ThunkDataDeleter {
  // Lets a unique_ptr free the record the way its type requires on each way out of the waiting
  // thread.
  void operator()(VYNTHUNKDATA* record) const { VYNTHUNKDATA::Delete(record); }
};

// Both events carry these six values in this order: verb, file, parameters, directory, show
// command, flags. Page handlers read them by position, so a new value would shift what follows.
void AppendShellArguments(JSARRAY* arguments, const VYNTHUNKDATA* record) {
  for (const std::string* text : {&record->verb, &record->file, &record->parameters,
                                  &record->directory}) {
    JSArrayInsertWideString(arguments, AnsiToWide(*text).c_str(), kListAppend);
  }
  JSArrayInsertULong(arguments, static_cast<ULONG>(record->showCommand), kListAppend);
  JSArrayInsertULong(arguments, static_cast<ULONG>(record->flags), kListAppend);
}

// Raises VYNOnShellExecuteInitialize, waits for the process and raises
// VYNOnShellExecuteFinalize with its exit code; a page that answers the
// first with VYNACTION_CANCEL gets no second.
DWORD WINAPI ShellExecuteWaitThread(void* parameter) {
  // The thread owns the record from here on; ShellExecuteMember must not touch it once
  // CreateThread has succeeded.
  std::unique_ptr<VYNTHUNKDATA, ThunkDataDeleter> record(static_cast<VYNTHUNKDATA*>(parameter));
  CoInitialize(nullptr);
  // Starts as "false" so that a window without a container or event window skips the wait and the
  // second event too, just as a cancelling page does.
  LONG code = kAPCAnswerFalse;
  {
    // Held only for this event: the window may close during the wait, and
    // the container is looked up again for the second.
    ContainerPointer container;
    VYNGetContainerOfWindow(record->window, &container);
    HWND events = container.IsSet() ? VYNContainerEventWindow(container) : nullptr;
    if (events) {
      JSARRAY arguments;
      AppendShellArguments(&arguments, record.get());
      VARIANT answer;
      VariantInit(&answer);
      code = VYNDeliverAPCArgs(events, "VYNOnShellExecuteInitialize", &arguments, &answer,
                               kAPCInterpretAnswer, nullptr, 0, nullptr, &container);
      VariantClear(&answer);
    }
  }
  if (code != kAPCAnswerFalse) {
    HANDLE variable = record->process;
    bool ended = WaitForSingleObjectExt(kWaitServeCom, &variable, INFINITE, nullptr) != 0;
    JSARRAY finished;
    // The second event starts with 0 if the wait ended normally, else 2. The six shell values
    // follow, and the exit code comes last only after a normal end: eight values or seven.
    JSArrayInsertULong(&finished, ended ? 0 : 2, kListAppend);
    AppendShellArguments(&finished, record.get());
    if (ended) {
      DWORD exitCode = 0;
      GetExitCodeProcess(record->process, &exitCode);
      JSArrayInsertULong(&finished, exitCode, kListAppend);
    }
    ContainerPointer still;
    // Looked up afresh by window, because the container seen before the wait may be gone by now.
    // Without one the exit code is dropped.
    VYNGetContainerOfWindow(record->window, &still);
    HWND stillEvents = still.IsSet() ? VYNContainerEventWindow(still) : nullptr;
    if (stillEvents) {
      VYNDeliverAPCArgs(stillEvents, "VYNOnShellExecuteFinalize", &finished, nullptr,
                        kAPCInterpretAnswer, nullptr, 0, nullptr, &still);
    }
  }
  // The container pointers and argument arrays live in inner scopes, so they are gone before COM
  // is left on this thread.
  CoUninitialize();
  return 0;
}

// Starts a program through the shell (7 arguments) or under another account (9, with user and
// password in front). Both ways meet again with a process handle or an error status, and the flags
// then choose: bit 2 hands the process to a waiting thread, bit 1 waits here, neither leaves the
// process running on its own.
void ShellExecuteMember(SystemAreaCall* call) {
  UINT count = call->Count();
  // Eight arguments start nothing and still report success.
  if (count == 8) {
    call->Succeed();
    return;
  }
  // With nine arguments the user and password take positions 0 and 1, so the verb moves from 0 to
  // 2 and the flags from 6 to 8.
  UINT base = count == 9 ? 2 : 0;
  std::string verb = call->Text(base + 0);
  char* resolved = VariantToResolvedPath(call->Arg(base + 1), 0, TRUE);
  std::string file = resolved ? resolved : "";
  MemFree(resolved);
  std::string parameters = call->Text(base + 2);
  std::string directory = call->Text(base + 3);
  int show = call->Int(base + 4);
  LONG flags = call->Int(base + 6);
  // The container the page names, else the caller's: it owns the shell's
  // windows and hears the events of an asynchronous start.
  ContainerPointer named = ContainerOfArgument(call->Arg(base + 5));
  HWND window = named.IsSet() && named->window ? named->window : call->ContainerWindow();

  HANDLE process = nullptr;
  DWORD status = 0;
  if (count == 7) {
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof(info);
    // Flag 4 adds 0x4000 to the mask and leaves its other bits alone.
    info.fMask = (flags & 4) ? 0x4540 : 0x540;
    info.hwnd = window;
    info.lpVerb = verb.empty() ? nullptr : verb.c_str();
    info.lpFile = file.empty() ? nullptr : file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
    info.nShow = show;
    // Both tests must pass: ShellExecuteExA reports its result also in hInstApp, where values up
    // to 32 are errors.
    if (ShellExecuteExA(&info) && reinterpret_cast<INT_PTR>(info.hInstApp) > 32) {
      process = info.hProcess;
    } else {
      status = GetLastError();
      // An error is never left at 0, because status 0 without a process means below that the shell
      // succeeded and gave no process handle.
      if (!status) status = ERROR_GEN_FAILURE;
    }
  } else {
    std::wstring user = call->Wide(0);
    std::wstring password = call->Wide(1);
    std::wstring application = AnsiToWide(file);
    // The quotes keep a path with spaces together: C:\a b\c.exe with /x becomes "C:\a b\c.exe" /x.
    // The line is a local, writable string because CreateProcessWithLogonW may modify its command
    // line buffer.
    std::wstring line = L"\"" + application + L"\" " + AnsiToWide(parameters);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION info = {};
    // The program is the quoted head of the command line: a bare name is
    // looked for on the search path.
    LogonProcessStarter starter = g_logonStarter;
    if (!starter) {
      status = ERROR_PROC_NOT_FOUND;
    } else if (starter(user.c_str(), nullptr, password.c_str(), LOGON_WITH_PROFILE, nullptr, &line[0],
                       CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info)) {
      // Only the process handle is needed for waiting and the exit code; the thread handle would
      // otherwise stay open.
      CloseOwnedHandle(info.hThread);
      process = info.hProcess;
    } else {
      status = GetLastError();
      if (!status) status = ERROR_GEN_FAILURE;
    }
    // Runs after a failed start as well, and has to stay after the starter call, which reads the
    // password from this buffer.
    SecureZeroMemory(&password[0], password.size() * sizeof(wchar_t));
  }
  if (!process) {
    // The shell may do its work without a new process, for instance by handing a document to a
    // running program. That is a success, but there is nothing to wait for: flags 1 and 2 have no
    // effect and neither event is raised.
    if (status == 0) {
      call->Succeed();
    } else {
      call->Fail(kStatusGeneralFailure);
      // The system's error code follows the general failure, so the page gets a list of two.
      call->AddUInt(status);
    }
    return;
  }
  call->Succeed();
  // Tested before bit 1, so flags of 3 start the waiting thread and do not block the page.
  if (flags & 2) {
    auto* record = new VYNTHUNKDATA();
    record->window = window;
    record->process = process;
    record->verb = verb;
    record->file = file;
    record->parameters = parameters;
    record->directory = directory;
    record->showCommand = show;
    record->flags = flags;
    // On success the new thread owns the record and the process handle in it. Only if no thread
    // starts is the record deleted here.
    HANDLE thread = CreateThread(nullptr, 0, ShellExecuteWaitThread, record, 0, nullptr);
    if (thread) {
      CloseOwnedHandle(thread);
    } else {
      VYNTHUNKDATA::Delete(record);
    }
    return;
  }
  // Closes the handle on return. That does not end the process, which runs on when the page did
  // not ask to wait.
  ScopedHandle owned(process);
  if (flags & 1) {
    HANDLE variable = process;
    WaitForSingleObjectExt(kWaitWakeOnInput | kWaitServeCom, &variable, INFINITE, window);
    DWORD exitCode = 0;
    GetExitCodeProcess(process, &exitCode);
    // Signed here, while the second event gives the code unsigned: an exit code of 0xFFFFFFFF is
    // -1 in this list and 4294967295 there.
    call->AddInt(static_cast<LONG>(exitCode));
  }
}

void ShellGetPath(SystemAreaCall* call) {
  char path[kSpecialFolderPathSize] = {};
  // An empty path counts as a failure like a refused folder number, so success always brings a
  // path.
  if (!GetSpecialFolderPath(call->Int(0), path) || !path[0]) return;
  call->Succeed();
  call->AddText(path);
}

void DNSToIP(SystemAreaCall* call) {
  std::string host = call->Text(0);
  if (host.empty()) return;
  uint32_t address = GetHostIP(nullptr, host.c_str(), 1);
  // 0xFFFFFFFF is the mark for a name that could not be resolved, so it is tested before the
  // address is turned into text.
  if (address == 0xFFFFFFFF) return;
  // The bytes are printed in the order they lie in memory: 127, 0, 0, 1 gives 127.0.0.1. The
  // longest result has 15 characters, well within the buffer.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&address);
  char text[32];
  std::snprintf(text, sizeof(text), "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  call->Succeed();
  call->AddText(text);
}

void SetProxyAuthentication(SystemAreaCall* call) {
  call->answersList = false;
  SecureText password;
  call->Secret(1, &password);
  // The password is lent to the sink for this call only, as the local goes out of scope on return.
  // The status is success with or without a sink.
  if (g_proxyCredentials) g_proxyCredentials(call->Text(0), password.Get());
  call->status = kStatusNoError;
}

void SendEMail(SystemAreaCall* call) {
  call->answersList = false;
  SecureText password;
  call->Secret(2, &password);
  // The page's order is server, user, password, from, to, subject, body, while the sender wants
  // from and to first. Most of these are plain strings, so the compiler would not notice two of
  // them swapped.
  if (g_mailSender && g_mailSender(call->Text(3), call->Text(4), call->Text(0), call->Text(1),
                                   password.Get(), call->Text(5), call->Text(6))) {
    call->status = kStatusNoError;
  }
}

void NotifyAsReady(SystemAreaCall* call) {
  call->answersList = false;
  // What the hook returns is not passed on; the page gets success in either case.
  if (g_channel.notifyReady) g_channel.notifyReady(g_channel.context);
  call->status = kStatusNoError;
}

// Sends a text to the service with a 64-bit reference made of the page's callback and its window.
// The running check comes before the callback is registered, so a call refused there leaves
// nothing to revoke.
void SendServiceMessage(SystemAreaCall* call) {
  call->answersList = false;
  std::string text = call->Text(0);
  if (!g_channel.sendMessage || !g_channel.running || !g_channel.running(g_channel.context) || text.empty()) {
    return;
  }
  IDispatch* callback = VariantGetDispatch(call->Arg(1));
  DWORD cookie = callback ? GITRegisterInterface(callback) : 0;
  // The global interface table holds its own reference once the callback is registered, so the
  // local one is given back at once.
  if (callback) callback->Release();
  // Cookie in the high half, window in the low half: cookie 0x100 and window 0x20304 give
  // 0x0000010000020304. Cutting the window to 32 bits loses nothing, as Windows keeps window
  // handles within them. A cookie of 0 means no callback.
  ULONGLONG reference = (static_cast<ULONGLONG>(cookie) << 32) |
                        static_cast<ULONG>(reinterpret_cast<uintptr_t>(call->object->OwnerWindow()));
  int sent = g_channel.sendMessage(g_channel.context, text, reference);
  // After a successful send the callback stays registered, because the reference now on its way
  // names it.
  if (sent == 0) {
    call->status = kStatusNoError;
    return;
  }
  // No message left, so nothing will use the cookie and the registration would keep the page's
  // callback alive.
  if (cookie) GITRevokeInterface(cookie);
  switch (sent) {
    case 1: call->status = kStatusNotFound; break;
    case 2: call->status = kStatusNotPrepared; break;
    case 4: call->status = kStatusWriting; break;
    case 5: call->status = kStatusReading; break;
    case 6: call->status = kStatusNoData; break;
    default: call->status = kStatusGeneralFailure; break;
  }
}

// Builds one flat list that pages read by position. A query that fails adds an empty text or a
// zero instead of leaving its place out, so that later values do not shift; a new value belongs at
// the end.
void GetEnvironmentData(SystemAreaCall* call) {
  call->Succeed();
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExA(&version);
  call->AddUInt(version.dwMajorVersion);
  call->AddUInt(version.dwMinorVersion);
  call->AddUInt(version.dwBuildNumber);
  call->AddUInt(version.dwPlatformId);
  call->AddText(version.szCSDVersion);
  for (ULONG value : {0u, 3u, 1u, 707u}) call->AddUInt(value);
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  call->AddText(path);
  call->AddText(ScriptLoaderPath());
  call->AddText(ScriptApplicationArguments());
  ProcessLog* log = GetProcessLog();
  call->AddText(log ? log->path : "");
  for (LONG value : {2, 1, 0}) call->AddInt(value);
  char name[256] = {};
  DWORD size = sizeof(name);
  call->AddText(GetUserNameA(name, &size) ? name : "");
  // GetUserNameA has overwritten size with the length of the name, so it needs its full value
  // again.
  size = sizeof(name);
  char computer[256] = {};
  call->AddText(GetComputerNameA(computer, &size) ? computer : "");
  std::string account, domain;
  HANDLE token = nullptr;
  BOOL admin = FALSE;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    ScopedHandle owned(token);
    std::vector<BYTE> buffer(512);
    DWORD needed = 0;
    // This asks for the token's owner, not its user. For an elevated administrator the owner can
    // be the Administrators group, so the account may differ from the user name above. If the
    // query or lookup fails, account and domain stay empty.
    if (GetTokenInformation(token, TokenOwner, buffer.data(), static_cast<DWORD>(buffer.size()),
                            &needed)) {
      char accountName[256] = {}, domainName[256] = {};
      DWORD accountSize = sizeof(accountName), domainSize = sizeof(domainName);
      SID_NAME_USE use;
      if (LookupAccountSidA(nullptr, reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner,
                            accountName, &accountSize, domainName, &domainSize, &use)) {
        account = accountName;
        domain = domainName;
      }
    }
  }
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  // Builds the well-known SID S-1-5-32-544 of the local Administrators group, whose name varies
  // with the system's language.
  if (AllocateAndInitializeSid(&authority, 2, 32, 544, 0, 0, 0, 0, 0, 0, &administrators)) {
    // A null token means the calling thread's own rights, and only an enabled group counts: an
    // administrator running without elevation gets false.
    if (!CheckTokenMembership(nullptr, administrators, &admin)) admin = FALSE;
    FreeSid(administrators);
  }
  call->AddText(account);
  call->AddText(domain);
  JSArrayInsertBool(&call->list, admin ? 1 : 0, kListAppend);
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  call->AddUInt(system.wProcessorArchitecture);
  call->AddUInt(system.dwNumberOfProcessors);
  // The whole amount: a number that does not fit in 32 bits comes as a
  // double (exact far beyond any machine's memory), never cut.
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof(memory);
  GlobalMemoryStatusEx(&memory);
  // 4294967295 bytes still go as an integer; 8 GB, 8589934592 bytes, goes as a double.
  if (memory.ullTotalPhys <= 0xFFFFFFFFull) {
    call->AddUInt(static_cast<ULONG>(memory.ullTotalPhys));
  } else {
    JSArrayInsertDouble(&call->list, kListAppend, static_cast<double>(memory.ullTotalPhys));
  }
  char text[64];
  std::snprintf(text, sizeof(text), "%u", GetACP());
  call->AddText(text);
  LANGID systemLanguage = GetSystemDefaultLangID(), userLanguage = GetUserDefaultLangID();
  // A language id holds the primary language in its low 10 bits and the sublanguage above them:
  // 0x0409 becomes "9, 1".
  std::snprintf(text, sizeof(text), "%u, %u", PRIMARYLANGID(systemLanguage),
                SUBLANGID(systemLanguage));
  call->AddText(text);
  std::snprintf(text, sizeof(text), "%u, %u", PRIMARYLANGID(userLanguage), SUBLANGID(userLanguage));
  call->AddText(text);
}

// Each row gives a member's number, name, least and greatest argument count and handler. Handlers
// rely on the counts: ShellExecuteMember takes 7, 8 or 9 for granted. A member that reads an
// optional argument, as GetProcessInfo does, has to test for it.
const SystemAreaMember kSystemProcessMembers[] = {
    {1000, L"", 0, 0, GetVersionMember, kCountBeforeKind},
    {1018, L"VYNCCNotifyAsReady", 0, 0xFFFF, NotifyAsReady},
    {1019, L"VYNCCSendServiceMessage", 2, 2, SendServiceMessage, kAnyCallKind},
    {1020, L"VYNGetProcessInfo", 1, 4, GetProcessInfo},
    {1021, L"VYNTerminateProcess", 2, 2, TerminateProcessMember},
    {1022, L"VYNGetProcessIdByPath", 1, 1, GetProcessIdByPath},
    {1023, L"VYNEnumRunningProcesses", 1, 1, EnumRunningProcesses},
    {1024, L"VYNGetCurrentProcessId", 0, 0, CurrentProcessId},
    {1025, L"VYNWaitProcessToClose", 3, 3, WaitProcessToClose},
    {1027, L"VYNRestartSystemIconCache", 0, 0, RestartSystemIconCache},
    {1092, L"VYNSetHTTPProxyAuthentication", 2, 2, SetProxyAuthentication},
    {4004, L"VYNShellExecute", 7, 9, ShellExecuteMember},
    {4007, L"VYNShellGetPath", 1, 1, ShellGetPath},
    {10000, L"VYNGetEnvironmentData", 0, 0, GetEnvironmentData},
    {35500, L"VYNSendEMail", 7, 7, SendEMail},
    {60200, L"VYNDNSToIP", 1, 1, DNSToIP},
};

}  // namespace

void InstallProxyCredentialsSink(ProxyCredentialsSink sink) { g_proxyCredentials = sink; }

// The hooks are copied, so the caller's struct may go away, but what context points to must live
// as long as the hooks are installed.
void InstallServiceChannelHooks(const ServiceChannelHooks& hooks) { g_channel = hooks; }

void InstallMailSender(MailSender sender) { g_mailSender = sender; }
// Like the other seams this is a plain assignment without a lock, so it belongs in start-up,
// before a page can call a member that reads it.
void InstallLogonProcessStarter(LogonProcessStarter starter) { g_logonStarter = starter; }

// Hands the table to the shared family dispatcher, which picks the row and runs it. The length is
// computed from the table, so a new member needs only a row and a handler.
HRESULT SystemProcessAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                  DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                  IServiceProvider* caller) {
  return SystemAreaFamilyDispatch(kSystemProcessMembers, sizeof(kSystemProcessMembers) / sizeof(kSystemProcessMembers[0]), object,
                                  member, locale, flags, params, result, exception, caller);
}
