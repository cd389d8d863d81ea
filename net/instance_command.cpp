/*
 * Passes commands between processes through a named shared memory record and a window message. The
 * sender creates the mapping under a name built from the target's identity text, writes header and
 * payload, posts the notification and, if asked to wait, polls the state field until the receiver
 * marks it done. The receiver opens the same mapping by its own identity, hands the command to the
 * page or fills in instance information, and writes reply and return code back in place. The state
 * field orders the two sides, so it must be written last. Named events and mutexes keep callers
 * within one process from overlapping.
 */
#include "net/instance_command.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "net/ipc_message.h"
#include "runtime/process_log.h"
#include "runtime/system_helpers.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
#include "runtime/window_messages.h"
#include "ui/message_loop.h"
#include "ui/page_events.h"
#include "ui/window_object.h"

namespace {

// The lock and the text below are allocated once and never deleted, so they remain usable while
// other static objects are being destroyed at exit.
CriticalSection& IdentityLock() {
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}
std::string* IdentityText() {
  static std::string* text = new std::string();
  return text;
}
InstanceInfoProvider volatile g_infoProvider = nullptr;

// "VYNCC.EXCLUSIVESECTION.<pid>.<suffix>" with every "\" made "-".
std::string SectionName(const char* suffix) {
  // The process id in the name makes the section private to this process. Backslashes are replaced
  // afterwards because the system reads one in an object name as the end of a namespace prefix.
  char name[128];
  snprintf(name, sizeof(name), "VYNCC.EXCLUSIVESECTION.%08X.%s", static_cast<unsigned>(GetCurrentProcessId()),
           suffix);
  std::string text = name;
  for (char& c : text) {
    if (c == '\\') c = '-';
  }
  return text;
}

// Waits for a section object while dispatching messages; answers the held
// handle, or null (the handle is then closed).
HANDLE EnterSectionObject(HANDLE object) {
  if (!object) return nullptr;
  HANDLE waited = object;
  // The wait takes over ownership of the handle: on success the caller gets it back, on any other
  // outcome it is closed below.
  if (WaitForSingleObjectExt(kWaitWakeOnInput, &waited, INFINITE, nullptr) == 1) return object;
  CloseOwnedHandle(object);
  return nullptr;
}

HANDLE EnterMutexSection(const std::string& name) {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
  if (!mutex) return nullptr;
  // Created here: owned at once. Opened: wait for the other thread.
  if (GetLastError() != ERROR_ALREADY_EXISTS) return mutex;
  return EnterSectionObject(mutex);
}

// Answers of pages as a return code: booleans 1/0, numbers as integers.
LONG AnswerCode(const VARIANT& answer, LONG otherwise) {
  // The true value of a VARIANT boolean is -1, so it is mapped to 1 here instead of being
  // converted as a number.
  if (answer.vt == VT_BOOL) return answer.boolVal ? 1 : 0;
  VARIANT number;
  VariantInit(&number);
  LONG code = otherwise;
  // Empty, null and string answers are not converted and give the fallback; the string "5"
  // therefore does not become 5.
  if (answer.vt != VT_EMPTY && answer.vt != VT_NULL && answer.vt != VT_BSTR &&
      SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(&answer), 0, VT_I4)))
    code = number.lVal;
  VariantClear(&number);
  return code;
}

BSTR NewBstr(const std::string& text) {
  std::wstring wide = StringToWString(text);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

void CopyText(char* field, size_t size, const char* text) {
  // Cuts text that is too long and still ends it with a terminator, provided the size is not 0.
  snprintf(field, size, "%s", text);
}

}  // namespace

std::string VYNCCInstanceIdentityText(const std::string& instanceName) {
  return "VYNCC Instance Name: \"" + instanceName +
         "\", VYNCC GUID: \"{59877CC3-064B-4bf9-BCFB-725899B35512}\"";
}

// Sender and receiver both build the name here and must get the same result, or the receiver finds
// no mapping. An identity of "X" gives "Local\VYNCC.X" on Vista or later and "VYNCC.X" before.
std::string VYNCCInstanceMappingName(const std::string& identityText) {
  return (IsWindowsVistaOrLater() ? "Local\\VYNCC." : "VYNCC.") + identityText;
}

void SetInstanceIdentity(const std::string& identityText) {
  SectionLock lock(IdentityLock());
  *IdentityText() = identityText;
}

std::string GetInstanceIdentity() {
  SectionLock lock(IdentityLock());
  // The copy is made while the lock is still held, so a concurrent change cannot disturb it.
  return *IdentityText();
}

void SetInstanceInfoProvider(InstanceInfoProvider provider) { g_infoProvider = provider; }

HANDLE VYNCCIPCEnterSection() {
  // An auto-reset event that starts signalled: the wait that succeeds resets it, and later callers
  // wait until the section is left. If the event already exists, the initial state is ignored. An
  // event has no owning thread, unlike the mutexes below.
  return EnterSectionObject(CreateEventA(nullptr, FALSE, TRUE, SectionName("VYNCCIPCSendCommand::ES").c_str()));
}

void VYNCCIPCLeaveSection(HANDLE section) {
  if (!section) return;
  SetEvent(section);
  CloseOwnedHandle(section);
}

HANDLE VYNCCEnterTextExtentsSection() { return EnterMutexSection(SectionName("VYNID_CALCULATEHTMLTEXTEXTENTS")); }

HANDLE VYNCCEnterProcessSection() {
  char pid[16];
  snprintf(pid, sizeof(pid), "%08X", static_cast<unsigned>(GetCurrentProcessId()));
  return EnterMutexSection(SectionName(pid));
}

// Must run on the thread that entered, because a mutex can be released only by its owner. A null
// section, as a failed enter returns, is ignored.
void VYNCCLeaveMutexSection(HANDLE section) {
  if (!section) return;
  ReleaseMutex(section);
  CloseOwnedHandle(section);
}

// --- Sending -----------------------------------------------------------------

std::unique_ptr<InstanceCommandHeader> VYNCCIPCSendCommand(const std::string& identityText, long length,
                                                           HWND target, LONG commandId, char* message,
                                                           DWORD timeoutMs, DWORD flags) {
  const std::string name = VYNCCInstanceMappingName(identityText);
  // A negative length means terminated text and is measured: -1 with "abc" gives 3 bytes. A length
  // of 0 or more is taken as it is, and a null message has no payload.
  size_t payload = length >= 0 ? static_cast<size_t>(length) : (message ? strlen(message) : 0);
  if (!message) payload = 0;
  // Only text measured by its terminator is logged; a buffer with an explicit length might have
  // none.
  const char* shown = message && length < 0 ? message : "";
  HANDLE section = VYNCCIPCEnterSection();
  if (!section) {
    LogPrintf("VYNCCIPCSendCommand: [FAILED] - Concurrent call - VYNCCID: \"%s\" - Id: %ld, Msg: \"%s\"",
              identityText.c_str(), commandId, shown);
    return nullptr;
  }
  const unsigned long long size = payload + kInstanceRecordOverhead;
  ScopedHandle mapping;
  DWORD error = 0;
  // An existing mapping belongs to another exchange with the same target, so it is closed and
  // tried again instead of being overwritten. 21 attempts with 20 pauses of 500 ms give up after
  // about ten seconds.
  for (int attempt = 0; attempt < 21; ++attempt) {
    mapping.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(size >> 32),
                                     static_cast<DWORD>(size), name.c_str()));
    error = GetLastError();
    if (mapping && error != ERROR_ALREADY_EXISTS) break;
    LogPrintf("CreateFileMappingExt: Name: \"%s\" - Return - Error %lu", name.c_str(), error);
    mapping.reset();
    if (attempt == 20) break;
    LogPrintf("CreateFileMappingExt: Name: \"%s\" - Failed (%lu) - Retrying in %d ms", name.c_str(), error, 500);
    SleepWML(500);
  }
  if (!mapping) {
    LogPrintf("VYNCCIPCSendCommand: [FAILED] CreateFileMapping failed, VYNCCID: \"%s\" - LastError: %lu",
              identityText.c_str(), error);
    VYNCCIPCLeaveSection(section);
    return nullptr;
  }
  auto header = std::make_unique<InstanceCommandHeader>();
  *header = InstanceCommandHeader{3, 1, 707, 0, kInstanceStateSent, 0};
  ContainerPointer container;
  // Window handles have 32 significant bits even in 64-bit processes, so the narrowing loses
  // nothing.
  header->senderWindow = static_cast<int32_t>(reinterpret_cast<intptr_t>(GetIpcMainContainer(&container)));
  bool done = false;
  ScopedMapView viewOwner(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto* view = static_cast<char*>(viewOwner.get());
  if (!view) {
    LogPrintf("VYNCCIPCSendCommand: [FAILED] MapViewOfFile failed, VYNCCID: \"%s\" - LastError: %lu",
              identityText.c_str(), GetLastError());
  } else {
    auto* shared = reinterpret_cast<volatile InstanceCommandHeader*>(view);
    // The record must be complete before the notification goes out, since the receiver may read it
    // at once. A new mapping starts zeroed, so the bytes after the payload are zero.
    memcpy(view, header.get(), sizeof(InstanceCommandHeader));
    if (payload) memcpy(view + sizeof(InstanceCommandHeader), message, payload);
    LogPrintf("VYNCCIPCSendCommand: [ENTER] VYNCCID: \"%s\" - Id: %ld, Msg: \"%s\"", identityText.c_str(),
              commandId, shown);
    // To a window of another thread this call returns without waiting for the command to be
    // handled. A failure is just logged, and a waiting sender then runs into its timeout.
    if (!SendNotifyMessageA(target, CMSG_VYNCCNOTIFY, static_cast<WPARAM>(size), static_cast<LPARAM>(commandId)))
      LogPrintf("VYNCCIPCSendCommand: [FAILED] SendNotifyMessage failed, VYNCCID: \"%s\" - LastError: %lu",
                identityText.c_str(), GetLastError());
    if (flags & kInstanceSendWait) {
      DWORD start = GetTickCount();
      while (shared->state != kInstanceStateDone) {
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // is 0x20, or 32 ms.
        if (static_cast<DWORD>(GetTickCount() - start) > timeoutMs) break;
        SleepWML(10);
      }
    } else {
      // Without the wait flag the sender marks the record done itself, so the check below succeeds
      // without an answer from the target.
      shared->state = kInstanceStateDone;
    }
    if (shared->state == kInstanceStateDone) {
      memcpy(header.get(), view, sizeof(InstanceCommandHeader));
      // The message buffer is also the output: the reply overwrites it, up to the number of bytes
      // sent. It must be writable, and a caller that expects a long reply has to pass a length
      // that large.
      if (payload) memcpy(message, view + sizeof(InstanceCommandHeader), payload);
      LogPrintf("VYNCCIPCSendCommand: [OK] VYNCCID: \"%s\" - Target VYNCC Returned: %d", identityText.c_str(),
                header->returnCode);
      done = true;
    } else {
      LogPrintf("VYNCCIPCSendCommand: [FAILED] VYNCCID: \"%s\" - Return State is not VYNCCMR_STATE_DONE - "
                "LastError: %lu",
                identityText.c_str(), GetLastError());
    }
  }
  // The view and the mapping go before the section is left, so that the next sender in this
  // process does not meet this call's handle to the name.
  viewOwner.reset();
  mapping.reset();
  VYNCCIPCLeaveSection(section);
  if (!done) return nullptr;
  return header;
}

// --- Receiving ---------------------------------------------------------------

void VYNCCIPCReceiveCommand(WPARAM mappingSize, LPARAM commandValue) {
  const LONG commandId = static_cast<LONG>(commandValue);
  ContainerPointer container;
  HWND mainWindow = GetIpcMainContainer(&container);
  const std::string identity = GetInstanceIdentity();
  if (!container.IsSet() || identity.empty()) return;
  const std::string name = VYNCCInstanceMappingName(identity);
  // Every line names the main container by its number.
  const int target = static_cast<int>(container->reserved);
  LogPrintf("VYNCCIPCReceiveCommand: [ENTER] VYNCCID: \"%s\" - Target IBC: %d (\"%s\")...", name.c_str(), target,
            container->name ? container->name : "");
  // Without a mapping there is no payload and nowhere to write a return code. The page still gets
  // the command number, with an empty text, and its answer is not collected.
  ScopedHandle mapping(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
  if (!mapping) {
    LogPrintf("VYNCCIPCReceiveCommand: [FAILED] Id: %ld, VYNCCID: \"%s\" - PRE 1.4.5 Message - Target IBC: %d...",
              commandId, name.c_str(), target);
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_UI4;
    args[0].ulVal = static_cast<ULONG>(commandId);
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(L"");
    VYNDeliverAPCArgs(mainWindow, "VYNOnVYNCCMessage", args, 2, nullptr, kDeliverReplacePending, container);
    VariantClear(&args[1]);
    return;
  }
  // Map what exists and believe the sender's size only within it.
  ScopedMapView viewOwner(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto* view = static_cast<char*>(viewOwner.get());
  size_t mapped = 0;
  if (view) {
    MEMORY_BASIC_INFORMATION info = {};
    // The region size is in whole pages: a 100-byte record reports 4096, so a claimed size of 100
    // stays 100 while a claimed 1000000 is cut to 4096.
    if (VirtualQuery(view, &info, sizeof(info))) mapped = info.RegionSize;
  }
  const size_t size = mappingSize < mapped ? static_cast<size_t>(mappingSize) : mapped;
  if (!view || size < kInstanceRecordOverhead) {
    LogPrintf("VYNCCIPCReceiveCommand: [FAILED] Id: %ld, VYNCCID: \"%s\" - Invalid argument - Target IBC: %d...",
              commandId, name.c_str(), target);
    return;
  }
  auto* header = reinterpret_cast<volatile InstanceCommandHeader*>(view);
  char* payload = view + sizeof(InstanceCommandHeader);
  const size_t payloadSize = size - kInstanceRecordOverhead;  // room before the terminator
  // Busy does not end the sender's wait; only done does. The return code 2 stands until a branch
  // below replaces it.
  header->state = kInstanceStateBusy;
  header->returnCode = 2;
  LONG code = 2;
  if (commandId == kInstanceGetInfo) {
    LogPrintf("VYNCCIPCReceiveCommand: [COMMAND] VYNCCID: \"%s\" - GETINFO - Target IBC: %d...", name.c_str(),
              target);
    if (payloadSize >= sizeof(InstanceInfoRecord)) {
      InstanceInfoRecord info = {};
      // The provider is read once into a local, so a concurrent change cannot make it null between
      // test and call. It runs first, and the three fields set below replace whatever it put
      // there.
      if (InstanceInfoProvider provider = g_infoProvider) provider(&info);
      CopyText(info.containerVersion, sizeof(info.containerVersion), "3.1.707");
      CopyText(info.platformVersion, sizeof(info.platformVersion), "2.1.0");
      char path[MAX_PATH + 1] = {};
      GetModuleFileNameA(nullptr, path, MAX_PATH);
      CharLowerA(path);
      CopyText(info.executablePath, sizeof(info.executablePath), path);
      memcpy(payload, &info, sizeof(info));
      code = 0;
    }
  } else if (commandId == kInstanceHandOver || commandId >= 0) {
    const bool user = commandId >= 0;
    const char* kind = user ? "USER" : "VYNCCMC_VYNCCINSTANCEMSG";
    if (user) {
      LogPrintf("VYNCCIPCReceiveCommand: [COMMAND] Id: %ld, VYNCCID: \"%s\" - USER - Target IBC: %d...", commandId,
                name.c_str(), target);
    } else {
      LogPrintf("VYNCCIPCReceiveCommand: [COMMAND] VYNCCID: \"%s\" - VYNCCMC_VYNCCINSTANCEMSG - Target IBC: %d...",
                name.c_str(), target);
    }
    // The page is reached through the main container window's object and
    // that object's container.
    WindowPointer object;
    if (mainWindow) VYNGetWindowObject(mainWindow, &object);
    const bool hasContainer = object.IsSet() && object->container.IsSet();
    if (!object.IsSet()) {
      LogPrintf("VYNCCIPCReceiveCommand: [FAILED] Id: %ld, VYNCCID: \"%s\" - %s - Invalid Container - Target IBC: %d...",
                commandId, name.c_str(), kind, target);
    } else if (!hasContainer) {
      LogPrintf("VYNCCIPCReceiveCommand: [FAILED] Id: %ld, VYNCCID: \"%s\" - %s - Invalid State - Target IBC: %d...",
                commandId, name.c_str(), kind, target);
    }
    // The payload is the sender's text, but only up to the room it has.
    std::string text(payload, strnlen(payload, payloadSize));
    VARIANT answer;
    VariantInit(&answer);
    if (!hasContainer) {
      // The return code stays 2.
    } else if (!user) {
      VARIANT arg;
      VariantInit(&arg);
      arg.vt = VT_BSTR;
      arg.bstrVal = NewBstr(text);
      VYNDeliverAPCArgs(mainWindow, "VYNOnVYNCCInstanceMsg", &arg, 1, &answer, 0, container);
      VariantClear(&arg);
      code = AnswerCode(answer, 0);
    } else {
      VARIANT args[2];
      VariantInit(&args[0]);
      VariantInit(&args[1]);
      args[0].vt = VT_UI4;
      args[0].ulVal = static_cast<ULONG>(commandId);
      args[1].vt = VT_BSTR;
      args[1].bstrVal = NewBstr(text);
      VYNDeliverAPCArgs(mainWindow, "VYNOnVYNCCMessage", args, 2, &answer, 0, container);
      VariantClear(&args[1]);
      const size_t room = payloadSize < kInstanceUserPayload ? payloadSize : kInstanceUserPayload;
      // The whole room is cleared before the reply goes in, so nothing of the sender's text
      // remains after a shorter reply or beside a numeric answer.
      memset(payload, 0, room);
      if (answer.vt == VT_BSTR) {
        std::string reply =
            answer.bstrVal ? WStringToString(std::wstring(answer.bstrVal, SysStringLen(answer.bstrVal))) : "";
        // Keep a terminator inside the room (and inside 65536 bytes).
        size_t copy = reply.size() < room ? reply.size() : (room ? room - 1 : 0);
        memcpy(payload, reply.data(), copy);
        code = 0;
      } else {
        code = AnswerCode(answer, 0);
      }
    }
    VariantClear(&answer);
  }
  // The code must be stored before the state: once the sender sees done it copies the record and
  // may unmap it, so a later write would be lost.
  header->returnCode = code;
  header->state = kInstanceStateDone;
  LogPrintf("VYNCCIPCReceiveCommand: [LEAVE] Id: %ld, VYNCCID: \"%s\" - Return Code: %ld - Target IBC: %d...",
            commandId, name.c_str(), code, target);
}
