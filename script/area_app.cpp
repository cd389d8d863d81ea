// The application area of the VYNCC object.
#include "script/area_app.h"

#include <iphlpapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <winnetwk.h>

#include "net/instance_command.h"
#include "net/main_window.h"
#include "package/load_cache.h"
#include "package/package.h"
#include "package/package_extract.h"
#include "package/signature.h"
#include "package/vfs.h"
#include "runtime/secure_text.h"
#include "runtime/file_ext.h"
#include "runtime/paths.h"
#include "runtime/heap.h"
#include "runtime/hook_slot.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/path_resolve.h"
#include "runtime/process_log.h"
#include "runtime/process_status.h"
#include "runtime/profiler.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_messages.h"
#include "script/app_firewall.h"
#include "script/class_inifile.h"
#include "script/handle_object.h"
#include "script/system_area.h"
#include "script/text_encoding.h"
#include "ui/window_object.h"

namespace {

// Size of the one buffer that carries a message out and its answer back: at most 65535 bytes of
// text and a closing zero.
constexpr size_t kMessageBufferSize = 65536;

// Guards the instance mutex and the holder below while CreateId, CloseId and
// CloseInstanceIdentityMutex change them. CloseId calls CloseInstanceIdentityMutex with the lock
// held, so it must stay one that its owner can enter again.
CriticalSection& IdentityLock() {
  static CriticalSection lock;
  return lock;
}
// Null before the first CreateId and INVALID_HANDLE_VALUE after a close; HoldsMutex takes both as
// "no identity held".
HANDLE g_instanceMutex = nullptr;
// The record of the handle that CreateId gave out. CloseId compares against it to tell this
// program's own identity from a handle that GetId made for another window.
HandlePointer& InstanceIdHolder() {
  static HandlePointer holder;
  return holder;
}
// Created on first use and kept from then on; RegisterSafeURL fills it and IsRegisteredSafeURL
// reads it.
KeyedList* SafeURLs() {
  static KeyedList* list = KeyedList::Create();
  return list;
}
HWND g_mainWindow = nullptr;
HWND g_mainWindowParent = nullptr;
HookSlot<AppAreaHooks> g_appHooks;

bool HoldsMutex() { return g_instanceMutex && g_instanceMutex != INVALID_HANDLE_VALUE; }

void Ready(SystemAreaCall* call) {
  ReportInitialized(ProcessIdentity()->name, StartupProfiler(), TrimWorkingSet);
  call->emptyAnswer = true;
}

// Serves members that have no work to do here but must still be callable and answer success.
void NothingToDo(SystemAreaCall* call) {
  call->answersList = false;
  call->status = kStatusNoError;
}

void IsIEAtLeastVersion(SystemAreaCall* call) {
  // Works on a local copy, so the function and the context it is called with come from the same
  // installed set.
  AppAreaHooks hooks = g_appHooks.Get();
  LONG major = hooks.mshtmlVersion ? hooks.mshtmlVersion(hooks.context) : 0;
  call->answersList = false;
  call->boolAnswer = true;
  // The answer travels in status, with boolAnswer marking it as a truth value. Major version 11
  // against a requested 9 gives 1; without a hook the version counts as 0, so a request for 9
  // gives 0.
  call->status = major >= call->Int(0) ? 1 : 0;
}

void DebugBreakMember(SystemAreaCall* call) {
  call->answersList = false;
  DebugBreak();
  call->status = kStatusNoError;
}

void BroadcastSystemChange(SystemAreaCall* call) {
  call->answersList = false;
  // The call waits for the receiving windows, up to 5000 ms for each, so a page can be held up
  // here; the outcome does not change the answer.
  SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0, SMTO_NORMAL, 5000, nullptr);
  call->status = kStatusNoError;
}

void BroadcastNotification(SystemAreaCall* call) {
  call->answersList = false;
  // Windows gives the same number to every process that registers this string, so receivers must
  // register exactly the same text. One registration lasts for the session, hence the static.
  static UINT message = RegisterWindowMessageA("CMSG_VYNCCNOTIFY_SYSTEMBROADCAST");
  PostMessageA(HWND_BROADCAST, message, static_cast<WPARAM>(call->Int(0)),
               static_cast<LPARAM>(call->Int(1)));
  call->status = kStatusNoError;
}

void MachineId(SystemAreaCall* call) {
  call->Succeed();
  call->AddText(GetMachineIdText());
}

// The version resource of a module, read without running its code.
void GetAppInfo(SystemAreaCall* call) {
  char* resolved = VariantToResolvedPath(call->Arg(0), 0, TRUE);
  std::string path = resolved ? resolved : "";
  MemFree(resolved);
  if (path.empty() || !FileExistsExt(path.c_str())) return;
  // Loaded as data only: no entry point runs, and a module built for another processor can be read
  // too.
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return;
  HRSRC found = FindResourceA(module, "IDR_VYNCCVERSION", "VYNCCVERSION");
  DWORD size = found ? SizeofResource(module, found) : 0;
  HGLOBAL loaded = size ? LoadResource(module, found) : nullptr;
  const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  // Copied before FreeLibrary, because the locked pointer leads into the mapped module. The copy
  // also supplies the closing zero that the parser needs and a resource need not have.
  std::string text = bytes ? std::string(bytes, size) : std::string();
  FreeLibrary(module);
  if (text.empty()) return;
  KeyedList* table = VYNINIParseText(text.c_str(), false, false);
  if (!table) return;
  call->Succeed();
  static const char* const kKeys[] = {"VYNCC:Version",  "VYNCC:Release",    "VYNCC:Build",
                                      "VYNCC:BuildDay", "VYNCC:BuildMonth", "VYNCC:BuildYear",
                                      "VYNCC:BuildHour", "VYNCC:BuildMinute", "VYNCC:BuildSecond"};
  for (const char* key : kKeys) {
    int found = 0;
    std::string value = IniTableLookup(key, table, nullptr, &found);
    // Missing or empty keys are left out and no gap is kept. With only Version and BuildYear
    // present the list has two numbers, the year second, so positions are fixed only when all nine
    // keys are there.
    if (found && !value.empty()) call->AddInt(atoi(value.c_str()));
  }
  KeyedList::Delete(table);
}

// Wraps a target window and its identity text in a handle object for the page. The caller owns the
// returned reference; CreateId and GetId both release it after putting the object into the answer
// list. The mutexVariable is the address of the mutex handle that goes with the identity, or null
// when the identity belongs to another window.
CVYNDispatchEx* NewInstanceIdHandle(SystemAreaCall* call, HWND target, const std::string& text,
                                    HANDLE* mutexVariable, HandlePointer* record) {
  CVYNDispatchEx* handle = VYNCreateHandleObject(
      nullptr, call->ContainerWindow(), kHandleKindInstanceId, reinterpret_cast<uintptr_t>(target),
      reinterpret_cast<uintptr_t>(target), MemberGroupPointer());
  VARIANT wrapped;
  MakeVariantDispatch(&wrapped, static_cast<IDispatchEx*>(handle));
  VYNGetHandleObject(&wrapped, record);
  VariantClear(&wrapped);
  if (record->IsSet()) {
    (*record)->text.Assign(text.c_str());
    (*record)->extraHandle = mutexVariable;
  }
  return handle;
}

// Claims an identity for this process by creating a named mutex. While one is held, a further call
// returns without an answer list, so CloseId must come before a new identity can be taken.
void CreateId(SystemAreaCall* call) {
  std::string text = VYNCCInstanceIdentityText(call->Text(0));
  SectionLock lock(IdentityLock());
  if (HoldsMutex()) return;
  SetLastError(0);
  HANDLE mutex = CreateMutexA(nullptr, TRUE, text.c_str());
  // Read straight after CreateMutexA, since any later call may overwrite it. An existing mutex
  // still yields a valid handle, and only this code tells the two cases apart.
  DWORD error = GetLastError();
  if (!mutex) {
    LogPrintf("VYNCCCreateId: [FAILED] - VYNCCID: \"%s\", Error: %d", text.c_str(),
              static_cast<int>(error));
    return;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    // This handle only refers to the other holder's mutex; keeping it open would keep the name
    // taken after that holder has gone.
    CloseOwnedHandle(mutex);
    LogPrintf("VYNCCCreateId: [ALREADY EXISTE] - VYNCCID: \"%s\"", text.c_str());
    call->Fail(kStatusAlreadyExists);
    return;
  }
  g_instanceMutex = mutex;
  HWND main = GetHiddenMainWindow();
  // The title is how others find this instance: GetId searches for a window of the main class with
  // exactly this text.
  if (main) SetWindowTextA(main, text.c_str());
  SetInstanceIdentity(text);
  HandlePointer record;
  CVYNDispatchEx* handle = NewInstanceIdHandle(call, main, text, &g_instanceMutex, &record);
  InstanceIdHolder().Assign(record);
  LogPrintf("VYNCCCreateId: [OK] - VYNCCID: \"%s\"", text.c_str());
  call->Succeed();
  JSArrayInsertDispatch(&call->list, static_cast<IDispatchEx*>(handle), kListAppend);
  handle->Release();
}

// Closes a handle from CreateId or GetId. The program's own identity is given up only when the
// handle is the one CreateId stored; any other handle leaves title and mutex alone.
void CloseId(SystemAreaCall* call) {
  call->answersList = false;
  HandlePointer record;
  VYNGetHandleObject(call->Arg(0), &record);
  if (!record.IsSet() || record->kind != kHandleKindInstanceId) {
    LogPrintf("VYNCCCloseId: [INVALID]");
    return;
  }
  std::string text = record->text.Text() ? record->text.Text() : "";
  SectionLock lock(IdentityLock());
  // Settled before the close, while the record and the holder can still be compared.
  bool own = InstanceIdHolder().Get() == record.Get();
  if (!VYNCloseHandleObject(true, record)) return;
  LogPrintf("VYNCCCloseId: [CLOSED] - VYNCCID: \"%s\"", text.c_str());
  if (own) {
    HWND main = GetHiddenMainWindow();
    // With the title back at the class name, GetId no longer finds this window under the old
    // identity.
    if (main) SetWindowTextA(main, kMainWindowClass);
    SetInstanceIdentity("");
    InstanceIdHolder().Reset();
    CloseInstanceIdentityMutex();
  }
  call->status = kStatusNoError;
}

// Finds a running instance by its identity text. The answer is the handle alone when the instance
// gives no information, and the handle followed by ten values when it does.
void GetId(SystemAreaCall* call) {
  std::string text = VYNCCInstanceIdentityText(call->Text(0));
  HWND target = FindWindowExA(nullptr, nullptr, kMainWindowClass, text.c_str());
  if (!target) {
    LogPrintf("VYNCCGetId: [FAILED] - VYNCCID: \"%s\"", text.c_str());
    return;
  }
  LogPrintf("VYNCCGetId: [FOUND] - VYNCCID: \"%s\"", text.c_str());
  HandlePointer record;
  CVYNDispatchEx* handle = NewInstanceIdHandle(call, target, text, nullptr, &record);
  // Success is set before the information is asked for: a target that is found but does not reply
  // in 5000 ms still gives the page a usable handle.
  call->Succeed();
  JSArrayInsertDispatch(&call->list, static_cast<IDispatchEx*>(handle), kListAppend);
  handle->Release();
  InstanceInfoRecord info = {};
  auto header = VYNCCIPCSendCommand(text, sizeof(info), target, kInstanceGetInfo,
                                    reinterpret_cast<char*>(&info), 5000, kInstanceSendWait);
  if (!header) return;
  LogPrintf("VYNCCGetId: [GOT INFO] - VYNCCID: \"%s\", Result: %08X", text.c_str(),
            static_cast<unsigned>(header->returnCode));
  if (header->returnCode != 0) return;
  // The fields are filled by the other process and may use their full width without a closing
  // zero, so the length is capped at the field size.
  auto bounded = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
  call->AddUInt(static_cast<ULONG>(info.applicationId));
  call->AddText(bounded(info.applicationName, sizeof(info.applicationName)));
  call->AddText(bounded(info.applicationVersion, sizeof(info.applicationVersion)));
  call->AddText(bounded(info.applicationVersionName, sizeof(info.applicationVersionName)));
  call->AddUInt(static_cast<ULONG>(info.publisherId));
  call->AddUInt(static_cast<ULONG>(info.signedFlag));
  call->AddUInt(static_cast<ULONG>(info.descriptorWord));
  call->AddText(bounded(info.containerVersion, sizeof(info.containerVersion)));
  call->AddText(bounded(info.executablePath, sizeof(info.executablePath)));
  call->AddText(bounded(info.platformVersion, sizeof(info.platformVersion)));
}

// Sends a command with text to the instance behind a handle and answers with its text, or with its
// result code when the text comes back empty.
void SendMessageMember(SystemAreaCall* call) {
  HandlePointer record;
  VYNGetHandleObject(call->Arg(0), &record);
  if (!record.IsSet() || record->kind != kHandleKindInstanceId) {
    LogPrintf("VYNCCSendMessage: [INVALID] Command Handle");
    return;
  }
  LONG command = call->Int(1);
  if (command < 0) {
    LogPrintf("VYNCCSendMessage: [INVALID] Command Id");
    return;
  }
  std::string message = call->Text(2);
  LONG timeout = call->Int(3);
  DWORD flags = static_cast<DWORD>(call->Int(4));
  std::vector<char> buffer(kMessageBufferSize, '\0');
  // Copies at most 65535 bytes; the buffer starts out zeroed, so the last byte stays zero and
  // longer messages are cut.
  memcpy(buffer.data(), message.data(), message.size() < kMessageBufferSize - 1 ? message.size()
                                                                                : kMessageBufferSize - 1);
  std::string identity = record->text.Text() ? record->text.Text() : "";
  auto header = VYNCCIPCSendCommand(identity, static_cast<long>(kMessageBufferSize),
                                    reinterpret_cast<HWND>(record->value), command, buffer.data(),
                                    static_cast<DWORD>(timeout), flags);
  if (!header || header->state != kInstanceStateDone) {
    LogPrintf("VYNCCSendMessage: [FAILED] - VYNCCID: \"%s\", Id: %08X, Msg: \"%s\", Timeout: %d, "
              "Method: %08X",
              identity.c_str(), static_cast<unsigned>(command), message.c_str(),
              static_cast<int>(timeout), static_cast<unsigned>(flags));
    return;
  }
  std::string answer(buffer.data(), strnlen(buffer.data(), buffer.size()));
  call->Succeed();
  if (!answer.empty()) {
    LogPrintf("VYNCCSendMessage: [OK] - VYNCCID: \"%s\", Id: %08X, Msg: \"%s\", Timeout: %d, "
              "Method: %08X - Result: \"%s\"",
              identity.c_str(), static_cast<unsigned>(command), message.c_str(),
              static_cast<int>(timeout), static_cast<unsigned>(flags), answer.c_str());
    call->AddText(answer);
    return;
  }
  // Going through ULONG keeps the code from turning negative: a returnCode of -1 reaches the page
  // as 4294967295.
  ULONG code = static_cast<ULONG>(header->returnCode);
  LogPrintf("VYNCCSendMessage: [OK] - VYNCCID: \"%s\", Id: %08X, Msg: \"%s\", Timeout: %d, "
            "Method: %08X - Result: %08X",
            identity.c_str(), static_cast<unsigned>(command), message.c_str(),
            static_cast<int>(timeout), static_cast<unsigned>(flags), static_cast<unsigned>(code));
  // The target's 32-bit result code, read as unsigned, as one number.
  JSArrayInsertDouble(&call->list, kListAppend, static_cast<double>(code));
}

void Exit(SystemAreaCall* call) {
  call->answersList = false;
  VYNCCSetExitCode(static_cast<UINT>(call->Int(0)));
  // The second argument is optional, so the count is checked before it is read. Only its top bit
  // matters: 0x80000000 asks for an immediate exit, 1 does not.
  bool immediate = call->Count() == 2 && (static_cast<DWORD>(call->Int(1)) & 0x80000000u);
  VYNCCRequestExit(immediate);
  call->status = kStatusNoError;
}

void SetExitCode(SystemAreaCall* call) {
  call->answersList = false;
  VYNCCSetExitCode(static_cast<UINT>(call->Int(0)));
  call->status = kStatusNoError;
}

// Brings the main window's timer into line with the stored interval. Setting a timer under an id
// already in use replaces it, so repeated calls never add a second one. Without a main window
// nothing happens.
void ApplyRecycleTimer() {
  HWND main = GetHiddenMainWindow();
  if (!main) return;
  // The one trim interval, whoever set it (a definition file at start-up or
  // a page): a member that changes no interval keeps the timer running.
  LONG interval = GetWorkingSetTrimInterval();
  if (interval > 0) {
    SetTimer(main, kRecycleTimerId, static_cast<UINT>(interval), nullptr);
  } else {
    KillTimer(main, kRecycleTimerId);
  }
}

void EnableHeapRecycle(SystemAreaCall* call) {
  call->answersList = false;
  SetWorkingSetTrimming(call->Bool(0));
  call->status = kStatusNoError;
}

void HeapRecycle(SystemAreaCall* call) {
  call->answersList = false;
  TrimWorkingSet();
  call->status = kStatusNoError;
}

// The limit is given in units of 1024 bytes, and zero or less turns it off; the interval is in
// milliseconds.
void SetHeapRecycleInfo(SystemAreaCall* call) {
  call->answersList = false;
  LONG limit = call->Int(0);
  // Widened before the multiplication, as a 32-bit product would overflow from 2097152 up. A limit
  // of 2048 becomes 2097152 bytes.
  SetWorkingSetFixedLimit(limit > 0 ? static_cast<LONGLONG>(limit) * 1024 : -1);
  LONG interval = call->Int(1);
  // Short intervals are raised to one second, so 250 becomes 1000. Zero and negative values pass
  // unchanged and make ApplyRecycleTimer stop the timer.
  if (interval > 0 && interval < 1000) interval = 1000;
  SetWorkingSetTrimInterval(interval);
  ApplyRecycleTimer();
  call->status = kStatusNoError;
}

void SetHeapRecycleUnitMaxUsage(SystemAreaCall* call) {
  call->answersList = false;
  // The fixed limit is switched off first, so that the allowance per window takes its place;
  // SetHeapRecycleInfo can bring the limit back. Zero or less selects an allowance of 32768.
  SetWorkingSetFixedLimit(-1);
  LONG usage = call->Int(0);
  SetWorkingSetWindowAllowance(usage > 0 ? usage : 32768);
  ApplyRecycleTimer();
  call->status = kStatusNoError;
}

void SetMainWindow(SystemAreaCall* call) {
  call->answersList = false;
  // A container object hands over its container window; anything else
  // clears the pair.
  ContainerPointer container = ContainerOfArgument(call->Arg(0));
  HWND window = container.IsSet() ? container->window : nullptr;
  g_mainWindow = window;
  g_mainWindowParent = window ? VYNGetParentWindow(window) : nullptr;
  call->status = kStatusNoError;
}

// Gives an argument as a resolved path and frees the resolver's buffer. An argument that cannot be
// resolved comes back as an empty string, so callers test for empty, not null.
std::string ResolvedPathArg(SystemAreaCall* call, UINT position, BOOL normalize) {
  char* resolved = VariantToResolvedPath(call->Arg(position), 0, normalize);
  std::string path = resolved ? resolved : "";
  MemFree(resolved);
  return path;
}

void EmbedManifest(SystemAreaCall* call) {
  call->answersList = false;
  std::string executable = ResolvedPathArg(call, 0, TRUE);
  std::string manifest = call->Text(1);
  // The third argument decides what the second one is: the manifest text itself, or the path of a
  // file to read it from.
  if (call->Bool(2)) {
    char* buffer = nullptr;
    DWORD size = 0;
    std::string path = manifest;
    manifest.clear();
    // A size of 0xFFFFFFFF counts as a failed read, even when a buffer came back.
    if (ReadFileToBuffer(path.c_str(), &buffer, &size) && buffer && size != 0xFFFFFFFF) {
      manifest = NormalizeTextEncoding(buffer, size, nullptr);
    }
    MemFree(buffer);
  }
  if (VYNCCEmbedManifest(executable.c_str(), manifest.c_str(), static_cast<DWORD>(manifest.size()))) {
    call->status = kStatusNoError;
  }
}

// Builds an executable carrying the package: the running program's own
// identity, signed into the target with the package attached (flag bit 0
// copies this program to the target first, bit 1 keeps the target's own
// descriptor).
void EmbedPackage(SystemAreaCall* call) {
  call->answersList = false;
  std::string executable = ResolvedPathArg(call, 0, TRUE);
  std::string package = ResolvedPathArg(call, 1, TRUE);
  SignatureDescriptor descriptor;
  InitSignatureDescriptor(&descriptor);
  descriptor.identity = *ProcessIdentity();
  if (VYNCCSign(executable.c_str(), nullptr, &descriptor, package.c_str(), 0,
                static_cast<DWORD>(call->Int(2)) & (kSignAutoCopy | kSignInheritDescriptor))) {
    call->status = kStatusNoError;
  }
  ReleaseSignatureDescriptor(&descriptor);
}

void GetVFSBasePath(SystemAreaCall* call) {
  call->textAnswer = true;
  call->answerText = VFSRootPath;
}

// Answers a refusal whenever FirewallRegisterApplication says false, which includes each image
// file other than the running program's own.
void RegisterToSystemFirewall(SystemAreaCall* call) {
  call->answersList = false;
  if (!FirewallRegisterApplication(call->Wide(0).c_str(), call->Wide(1).c_str(), call->Bool(2))) {
    call->refuse = true;
    return;
  }
  call->status = kStatusNoError;
}

void ChangeIcon(SystemAreaCall* call) {
  call->answersList = false;
  std::string executable = ResolvedPathArg(call, 0, TRUE);
  std::string source = ResolvedPathArg(call, 1, TRUE);
  // The page names the executable first and the icon source second, while VYNCCReplaceIcon takes
  // them the other way round.
  if (VYNCCReplaceIcon(source.c_str(), executable.c_str())) call->status = kStatusNoError;
}

void VFSMount(SystemAreaCall* call) {
  call->answersList = false;
  std::string path = ResolvedPathArg(call, 0, TRUE);
  if (path.empty() || !FileExistsExt(path.c_str())) {
    call->status = kStatusNotFound;
    return;
  }
  VYNPACKAGE* package = VYNPackageOpen(path.c_str(), "", nullptr, 0);
  if (!package) return;
  // Only the lowest bit of the third argument counts: 3 selects kMountAdd just as 1 does, and 2
  // does not.
  DWORD mode = (call->Int(2) & 1) ? kMountAdd : 0;
  bool taken = false;
  if (VYNCCMountPackage(package, call->Text(1).c_str(), mode, &taken)) call->status = kStatusNoError;
  // The mounted record stays with the virtual file system; a record whose
  // entries were only added (or that was refused) is ours to delete. The
  // mount says which: another page may mount in the meantime.
  if (!taken) VYNPackageDelete(package);
}

void RegisterSafeURL(SystemAreaCall* call) {
  call->answersList = false;
  // Resolved without normalizing, unlike the file paths of the other members. An empty result
  // changes nothing but still answers success.
  std::string text = ResolvedPathArg(call, 0, FALSE);
  KeyedList* list = SafeURLs();
  if (!text.empty()) {
    if (call->Bool(1)) {
      list->SetString(text.c_str(), 0, nullptr, nullptr, 0);
    } else {
      // Held across the search and the removal, because a position is only good as long as no
      // other thread changes the list in between.
      SectionLock lock(list->Section());
      LONG position = list->FindString(text.c_str(), 0);
      if (position >= 0) list->RemoveAt(position);
    }
  }
  call->status = kStatusNoError;
}

void RegisterFSProtocol(SystemAreaCall* call) {
  call->answersList = false;
  std::string name = call->Text(0);
  std::string folder = ResolvedPathArg(call, 1, TRUE);
  if (name.empty() || !RegisterPathAlias(folder.c_str(), name.c_str(), call->Bool(2) ? 1 : 0)) {
    call->refuse = true;
    return;
  }
  call->status = kStatusNoError;
}

// The call that makes the connection, held in a variable so that SetNetworkConnector can put
// another in its place.
NetworkConnector g_networkConnector = WNetAddConnection3A;

// Connects a network resource; the answer is the connector's own result code, read as unsigned, so
// 0 means success.
void NetworkAddConnection(SystemAreaCall* call) {
  call->answersList = false;
  call->unsignedStatus = true;
  std::string local = ResolvedPathArg(call, 0, TRUE);
  std::string remote = call->Text(1);
  std::string user = call->Text(2);
  SecureText password;
  call->Secret(3, &password);
  std::string words = call->Text(4);
  DWORD options = NetworkConnectionOptions(words.c_str());
  NETRESOURCEA resource = {};
  resource.dwType = RESOURCETYPE_ANY;
  // A null local name connects without redirecting a local device. The pointers lead into the
  // strings above, which therefore have to outlive the connector call.
  resource.lpLocalName = local.empty() ? nullptr : &local[0];
  resource.lpRemoteName = &remote[0];
  // An empty user or password is given as empty (no password), never as
  // null (which would stand for the logged-on user's own credentials).
  call->status = static_cast<LONG>(g_networkConnector(nullptr, &resource, password.Get().c_str(), user.c_str(), options));
}

// Each row holds the member's id, its script name, the least and greatest number of arguments, and
// its handler. Except for Exit, whose second argument is optional, handlers read their arguments
// without checking the count, so a row's numbers must match what its handler reads.
const SystemAreaMember kAppMembers[] = {
    {999, L"VYNSetApplicationAsReady", 0, 0, Ready},
    {1002, L"IsIEAtLeastVersion", 1, 1, IsIEAtLeastVersion},
    {1001, L"VYNCCGetMode", 0, 0, NothingToDo},
    {1079, L"VYNCCDebugBreak", 0, 0, DebugBreakMember},
    {1080, L"VYNCCBroadcastSystemChange", 0, 0, BroadcastSystemChange},
    {1061, L"VYNCCBroadcastNotification", 2, 2, BroadcastNotification},
    {1014, L"VYNCCGetMachineID", 0, 0, MachineId},
    {1034, L"VYNCCGetInfo", 1, 1, GetAppInfo},
    {1004, L"VYNCCCreateID", 1, 1, CreateId},
    {1005, L"VYNCCCloseID", 1, 1, CloseId},
    {1006, L"VYNCCGetID", 2, 2, GetId},
    {1007, L"VYNCCSendMessage", 5, 5, SendMessageMember},
    {1009, L"VYNCCExit", 1, 2, Exit},
    {1008, L"VYNCCSetExitCode", 1, 1, SetExitCode},
    {5424, L"VYNCCVFSMount", 3, 3, VFSMount},
    {5425, L"VYNCCGetVFSBasePath", 0, 0, GetVFSBasePath},
    {1087, L"VYNCCEnableHeapRecycle", 1, 1, EnableHeapRecycle},
    {1088, L"VYNCCHeapRecycle", 0, 0, HeapRecycle},
    {1089, L"VYNCCSetHeapRecycleInfo", 2, 2, SetHeapRecycleInfo},
    {1090, L"VYNCCSetHeapRecycleUnitMaxUsage", 1, 1, SetHeapRecycleUnitMaxUsage},
    {1010, L"VYNCCEmbedPackage", 3, 3, EmbedPackage},
    {1026, L"VYNCCEmbedManifest", 3, 3, EmbedManifest},
    {1017, L"VYNCCChangeIcon", 2, 2, ChangeIcon},
    {1043, L"VYNCCRegisterSafeURL", 2, 2, RegisterSafeURL},
    {1044, L"VYNCCSetMainWindow", 1, 1, SetMainWindow},
    {15905, L"VYNCCRegisterFSProtocol", 3, 3, RegisterFSProtocol},
    {15906, L"VYNCCRegisterToSystemFirewall", 3, 3, RegisterToSystemFirewall},
    {10615, L"VYNCCResetDBGSPOBJ", 0, 0, NothingToDo},
    {10616, L"VYNCCDumpDBGSPOBJ", 0, 0, NothingToDo},
    {10617, L"VYNCCNetworkAddConnection", 5, 5, NetworkAddConnection},
};

}  // namespace

AppAreaHooks SetAppAreaHooks(const AppAreaHooks& hooks) { return g_appHooks.Install(hooks); }

// Joins the first network adapter's address and the serial number of the Windows volume, such as
// "001A2B3C4D5E0000.1234ABCD". A part that cannot be read stays all zeros, so a text always comes
// back.
std::string GetMachineIdText() {
  std::string adapter = "0000000000000000";
  ULONG size = 0;
  // The first call, without a buffer, only reports the size needed. With no adapter it returns
  // another code, and the zeros stay.
  if (GetAdaptersInfo(nullptr, &size) == ERROR_BUFFER_OVERFLOW && size) {
    std::vector<BYTE> buffer(size);
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (GetAdaptersInfo(info, &size) == ERROR_SUCCESS) {
      char hex[17] = {};
      // Each step writes two digits and a closing zero that the next step overwrites: 8 bytes make
      // 16 digits, and the last zero fills hex[16].
      for (int i = 0; i < 8; ++i) std::snprintf(hex + i * 2, 3, "%02X", info->Address[i]);
      adapter = hex;
    }
  }
  char windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  // Cuts "C:\Windows" down to "C:\", since the volume query wants a root with its backslash.
  windows[3] = 0;
  DWORD serial = 0;
  GetVolumeInformationA(windows, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0);
  char text[64];
  std::snprintf(text, sizeof(text), "%s.%08lX", adapter.c_str(), static_cast<unsigned long>(serial));
  return text;
}

void CloseInstanceIdentityMutex() {
  SectionLock lock(IdentityLock());
  if (HoldsMutex()) CloseOwnedHandle(g_instanceMutex);
  // Set even when no mutex was held, so later calls find nothing to close and CreateId may claim
  // an identity again.
  g_instanceMutex = INVALID_HANDLE_VALUE;
}

// Null puts the Windows call back. The previous connector is returned so that the caller can
// restore it later.
NetworkConnector SetNetworkConnector(NetworkConnector connector) {
  NetworkConnector previous = g_networkConnector;
  g_networkConnector = connector ? connector : WNetAddConnection3A;
  return previous;
}

// Turns option words into connection flags: "interactive prompt" gives 0x8 | 0x10 = 0x18. Unknown
// words are ignored, and null gives 0.
DWORD NetworkConnectionOptions(const char* words) {
  struct Word {
    const char* word;
    DWORD flag;
  } const kWords[] = {{"interactive", CONNECT_INTERACTIVE},
                      {"prompt", CONNECT_PROMPT},
                      {"redirect", CONNECT_REDIRECT},
                      {"update-profile", CONNECT_UPDATE_PROFILE}};
  DWORD options = 0;
  for (const Word& row : kWords) {
    if (words && StrFindToken(words, row.word, 0)) options |= row.flag;
  }
  return options;
}

// Looks the text up as it is given, whereas RegisterSafeURL stored a resolved form; callers need
// to pass the text in that same form.
bool IsRegisteredSafeURL(const char* text) {
  if (!text || !*text) return false;
  return SafeURLs()->FindString(text, 0) >= 0;
}

HWND GetAppMainWindow() { return g_mainWindow; }
HWND GetAppMainWindowParent() { return g_mainWindowParent; }

HRESULT ExternalAppDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                            DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                            IServiceProvider* caller) {
  // The row count is taken from the table itself, so a new member needs only its row and handler.
  return SystemAreaFamilyDispatch(kAppMembers, sizeof(kAppMembers) / sizeof(kAppMembers[0]), object,
                                  member, locale, flags, params, result, exception, caller);
}
