// System area: exclusive sections, event objects, profilers, waits and time.
#include "script/area_system_sync.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/profiler.h"
#include "runtime/scoped_handle.h"
#include "runtime/variant_helpers.h"
#include "script/handle_object.h"
#include "script/system_area.h"
#include "ui/message_loop.h"
#include "ui/window_object.h"

namespace {

// Answers the script members for named exclusive sections, event objects, profilers, sleeping and
// clock readings. The table near the end ties member numbers to handlers, and
// SystemSyncAreaDispatch passes it to the shared family dispatcher. A create handler turns the
// script's name into a full name with KernelObjectName, looks that up and creates the object only
// if none is found, all under the lock of its family, so two callers cannot both create it.
// Handlers write into the call object, either a list or, with answersList cleared, a bare status;
// an early return leaves the status as it came.
CriticalSection& SectionsLock() {
  static CriticalSection lock;
  return lock;
}
CriticalSection& EventsLock() {
  static CriticalSection lock;
  return lock;
}

// The value is cleared before the event is closed, so a second pass over the same record finds 0
// and closes nothing.
void CloseSectionEvent(VYNHANDLE* handle) {
  HANDLE event = reinterpret_cast<HANDLE>(handle->value);
  handle->value = 0;
  if (event) CloseOwnedHandle(event);
}

// The record behind an event object handle: its event and the text of its
// last signal.
VYNTHUNKDATA* EventRecordOf(const VYNHANDLE* handle) {
  // The value of an event object is a pointer to a record and not an event handle. It is checked
  // before use, and callers must expect null.
  auto* record = reinterpret_cast<VYNTHUNKDATA*>(handle->value);
  return IsVYNTHUNKDATA(record) ? record : nullptr;
}

void FreeEventRecord(VYNHANDLE* handle) {
  VYNTHUNKDATA::Delete(EventRecordOf(handle));
  handle->value = 0;
}

void InstallClosers() {
  static volatile LONG installed = 0;
  // The exchange returns the old value: the first caller sees 0 and installs the closers, later
  // ones see 1 and skip. The handlers that create sections and events call this first, so a closer
  // is known before there is a handle to close.
  if (InterlockedExchange(&installed, 1) == 0) {
    SetHandleKindHooks(kHandleKindExclusiveSection,
                       {nullptr, [](void*, VYNHANDLE* handle) { CloseSectionEvent(handle); }, nullptr});
    SetHandleKindHooks(kHandleKindEventObject,
                       {nullptr, [](void*, VYNHANDLE* handle) { FreeEventRecord(handle); }, nullptr});
  }
}

// A handle object for the name: one sharing the named handle when there is
// one (found true), else null.
CVYNDispatchEx* ShareNamed(const std::string& name, bool* found) {
  HandlePointer existing;
  NamedHandleFind(name.c_str(), &existing);
  *found = existing.IsSet() && existing->kind != 0;
  // Found and null can occur together, when the name exists but no handle object could be made for
  // it. Callers therefore test both. The caller owns the returned reference and must release it.
  return *found ? VYNCreateHandleObjectFor(existing, MemberGroupPointer()) : nullptr;
}

void AddHandle(SystemAreaCall* call, CVYNDispatchEx* handle) {
  call->Succeed();
  JSArrayInsertDispatch(&call->list, static_cast<IDispatchEx*>(handle), kListAppend);
}

// The kind must match before the value is used, since it may be an event handle, a record or a
// profiler, depending on the kind.
bool HandleOf(SystemAreaCall* call, UINT position, LONG kind, HandlePointer* record) {
  VYNGetHandleObject(call->Arg(position), record);
  return record->IsSet() && record->Get()->kind == kind;
}

// 0 signalled, 201 time-out, 2 any other failure.
LONG WaitStatus(HANDLE handle, DWORD timeout, LONG options, HWND window) {
  // Covers an event object whose record has gone, for which WaitForObject passes null.
  if (!handle) return kStatusGeneralFailure;
  DWORD result;
  // Bit 1 selects the plain wait, which blocks the thread completely. Without it the wait goes
  // through the message loop's own function, which is also given the container window.
  if (options & 1) {
    result = WaitForSingleObject(handle, timeout);
    if (result == WAIT_OBJECT_0) return kStatusNoError;
    return result == WAIT_TIMEOUT ? kStatusTimeout : kStatusGeneralFailure;
  }
  HANDLE variable = handle;
  if (WaitForSingleObjectExt(0, &variable, timeout, window)) return kStatusNoError;
  // That function only says yes or no, so the reason comes from the last error and must be read
  // before another call can change it.
  return GetLastError() == WAIT_TIMEOUT ? kStatusTimeout : kStatusGeneralFailure;
}

void EnterExclusiveSection(SystemAreaCall* call) {
  InstallClosers();
  std::string name = call->Text(0);
  if (name.empty()) return;
  LONG options = call->Int(2);
  // Bit 4 puts 0 in place of the process id, which makes the full name the same in all processes.
  // Without it, two processes using one name get separate sections.
  std::string full = KernelObjectName("EXCLUSIVESECTION",
                                      (options & 4) ? 0 : GetCurrentProcessId(), name);
  CVYNDispatchEx* handle = nullptr;
  {
    SectionLock lock(SectionsLock());
    bool found = false;
    handle = ShareNamed(full, &found);
    // Bit 2 asks for a new section, so finding the name is a failure. The reference from
    // ShareNamed is still owned here and must be given back.
    if (found && (options & 2)) {
      if (handle) handle->Release();
      call->Fail(kStatusAlreadyExists);
      return;
    }
    if (!found) {
      // Auto-reset and signalled at birth: the first wait takes the signal and owns the section,
      // the next one blocks until SetEvent. If the kernel already has an event of this name,
      // CreateEventA opens it and ignores these two settings.
      HANDLE event = CreateEventA(nullptr, FALSE, TRUE, full.c_str());
      if (!event) return;
      handle = VYNCreateHandleObject(full.c_str(), call->ContainerWindow(),
                                     kHandleKindExclusiveSection, reinterpret_cast<uintptr_t>(event),
                                     reinterpret_cast<uintptr_t>(event), MemberGroupPointer());
    }
  }
  if (!handle) return;
  HandlePointer record;
  VARIANT wrapped;
  // The lookup takes a script value, so the handle object is wrapped in a variant just long enough
  // to reach its record.
  MakeVariantDispatch(&wrapped, static_cast<IDispatchEx*>(handle));
  VYNGetHandleObject(&wrapped, &record);
  VariantClear(&wrapped);
  // The wait runs after SectionsLock was left. LeaveExclusiveSection needs that lock to signal the
  // event, so waiting while holding it would block the very call that ends the wait. When the wait
  // fails, no handle is added to the answer.
  if (record.IsSet() && record->kind == kHandleKindExclusiveSection &&
      WaitStatus(reinterpret_cast<HANDLE>(record->value), static_cast<DWORD>(call->Int(1)), options,
                 call->ContainerWindow()) == kStatusNoError) {
    AddHandle(call, handle);
  }
  handle->Release();
}

void LeaveExclusiveSection(SystemAreaCall* call) {
  call->answersList = false;
  HandlePointer record;
  if (!HandleOf(call, 0, kHandleKindExclusiveSection, &record)) return;
  SectionLock lock(SectionsLock());
  // True signals the event and leaves the handle open, so the same handle can be used again.
  // Otherwise the handle is closed, with false as first argument where the reset and destroy
  // handlers pass true.
  if (call->Bool(1)) {
    if (SetEvent(reinterpret_cast<HANDLE>(record->value))) call->status = kStatusNoError;
  } else if (VYNCloseHandleObject(false, record)) {
    call->status = kStatusNoError;
  }
}

void ResetExclusiveSection(SystemAreaCall* call) {
  call->answersList = false;
  std::string name = call->Text(0);
  if (name.empty()) return;
  // Works by name and needs no handle, but bit 4 must match the one used on entering. For process
  // 0x1234 the names differ in 00001234 against 00000000, and the wrong one finds nothing.
  std::string full = KernelObjectName("EXCLUSIVESECTION",
                                      (call->Int(1) & 4) ? 0 : GetCurrentProcessId(), name);
  SectionLock lock(SectionsLock());
  HandlePointer record;
  NamedHandleFind(full.c_str(), &record);
  if (record.IsSet() && VYNCloseHandleObject(true, record)) call->status = kStatusNoError;
}

void WaitForObject(SystemAreaCall* call) {
  call->answersList = false;
  HandlePointer record;
  VYNGetHandleObject(call->Arg(0), &record);
  if (!record.IsSet()) return;
  HANDLE target = nullptr;
  // For kinds 2 and 3 the value is itself the handle to wait on, while an event object keeps its
  // event inside the record. Kinds not listed leave the status untouched.
  switch (record->kind) {
    case 1:
      call->status = kStatusNotApplicable;
      return;
    case 2:
    case 3:
      target = reinterpret_cast<HANDLE>(record->value);
      break;
    case kHandleKindEventObject: {
      VYNTHUNKDATA* event = EventRecordOf(record.Get());
      target = event ? event->event : nullptr;
      break;
    }
    default:
      return;
  }
  // The time goes in as unsigned milliseconds, so -1 from the script becomes 0xFFFFFFFF, which
  // Windows takes as no limit.
  call->status = WaitStatus(target, static_cast<DWORD>(call->Int(1)), call->Int(2),
                            call->ContainerWindow());
}

void CreateEventObject(SystemAreaCall* call) {
  InstallClosers();
  std::string name = call->Text(0);
  // An event without a name gets a new unique one, so it is never shared by accident.
  if (name.empty()) name = NewUuidText();
  // Leaving out the second argument gives a manual-reset event, which stays signalled until it is
  // reset. The choice counts only on creation; an existing event of that name keeps its mode.
  bool manual = call->Given(1) ? call->Bool(1) : true;
  std::string full = KernelObjectName("VYNEVENT", GetCurrentProcessId(), name);
  // Held over lookup and creation together. Taken later, two calls could both miss the name and
  // both create it.
  SectionLock lock(EventsLock());
  bool found = false;
  CVYNDispatchEx* handle = ShareNamed(full, &found);
  if (!found) {
    VYNTHUNKDATA* record = VYNTHUNKDATA::CreateWithEvent(full.c_str(), manual ? TRUE : FALSE);
    if (!record) return;
    handle = VYNCreateHandleObject(full.c_str(), call->ContainerWindow(),
                                   kHandleKindEventObject, reinterpret_cast<uintptr_t>(record),
                                   reinterpret_cast<uintptr_t>(record), MemberGroupPointer());
  }
  if (!handle) return;
  AddHandle(call, handle);
  handle->Release();
}

void OpenEventObject(SystemAreaCall* call) {
  std::string full = KernelObjectName("VYNEVENT", GetCurrentProcessId(), call->Text(0));
  SectionLock lock(EventsLock());
  bool found = false;
  CVYNDispatchEx* handle = ShareNamed(full, &found);
  // Never creates: an unknown name is answered as not found. The name contains the process id, so
  // it reaches events made with this process's id alone.
  if (!handle) {
    call->Fail(kStatusNotFound);
    return;
  }
  AddHandle(call, handle);
  handle->Release();
}

void SignalEventObject(SystemAreaCall* call) {
  call->answersList = false;
  HandlePointer record;
  if (!HandleOf(call, 0, kHandleKindEventObject, &record)) return;
  SectionLock lock(EventsLock());
  // Read under the lock that DestroyEventObject holds while it closes the handle, and checked
  // again because the record may have gone since the kind was tested.
  VYNTHUNKDATA* event = EventRecordOf(record.Get());
  if (!event) return;
  std::string text = call->Text(1);
  // Stored before the event is set, so a thread woken by the signal finds the new text. Empty text
  // keeps that of the previous signal.
  if (!text.empty()) event->text = text;
  if (SetEvent(event->event)) call->status = kStatusNoError;
}

void ResetEventObject(SystemAreaCall* call) {
  call->answersList = false;
  HandlePointer record;
  if (!HandleOf(call, 0, kHandleKindEventObject, &record)) return;
  VYNTHUNKDATA* event = EventRecordOf(record.Get());
  // Clears the signal alone; the text of the last signal stays in the record.
  if (event && ResetEvent(event->event)) call->status = kStatusNoError;
}

void DestroyEventObject(SystemAreaCall* call) {
  call->answersList = false;
  HandlePointer record;
  if (!HandleOf(call, 0, kHandleKindEventObject, &record)) return;
  SectionLock lock(EventsLock());
  if (VYNCloseHandleObject(true, record)) call->status = kStatusNoError;
}

void CreateProfiler(SystemAreaCall* call) {
  std::string name = call->Text(0);
  if (name.empty()) return;
  std::string full = KernelObjectName("PROFILER", GetCurrentProcessId(), name);
  // The same lookup-then-create rule as for events, under the profilers' own lock.
  ObjectLockGuard lock(GetProfilersLock());
  bool found = false;
  CVYNDispatchEx* handle = ShareNamed(full, &found);
  if (!found) {
    Profiler* profiler = Profiler::Create(full.c_str());
    handle = VYNCreateHandleObject(full.c_str(), call->ContainerWindow(),
                                   kHandleKindProfiler, reinterpret_cast<uintptr_t>(profiler),
                                   reinterpret_cast<uintptr_t>(profiler), MemberGroupPointer());
  }
  if (!handle) return;
  AddHandle(call, handle);
  handle->Release();
}

void ResetProfiler(SystemAreaCall* call) {
  call->answersList = false;
  HandlePointer record;
  // A handle of the right kind may still carry no profiler, so a zero value is turned away before
  // the cast.
  if (!HandleOf(call, 0, kHandleKindProfiler, &record) || !record->value) return;
  reinterpret_cast<Profiler*>(record->value)->Reset();
  call->status = kStatusNoError;
}

void GetProfilerInfo(SystemAreaCall* call) {
  HandlePointer record;
  if (!HandleOf(call, 0, kHandleKindProfiler, &record) || !record->value) return;
  double elapsed = ProfilerGetElapsed(reinterpret_cast<Profiler*>(record->value), call->Bool(1));
  call->Succeed();
  JSArrayInsertDouble(&call->list, kListAppend, elapsed);
}

void AnswerTick(SystemAreaCall* call) {
  call->answersList = false;
  call->unsignedStatus = true;
  // The tick count uses all 32 bits and wraps after about 49.7 days. 3000000000 is held in the
  // LONG as -1294967296, which is why the status is marked unsigned.
  call->status = static_cast<LONG>(GetTickCount());
}

void SleepMember(SystemAreaCall* call) {
  // A negative time sleeps not at all (as a count of milliseconds it would
  // be some 49 days).
  LONG asked = call->Int(0);
  DWORD total = asked > 0 ? static_cast<DWORD>(asked) : 0;
  if (call->Count() == 1) {
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32 milliseconds.
    DWORD start = GetTickCount();
    while (GetTickCount() - start < total) Sleep(10);
  } else if (call->Count() == 3) {
    int key = call->Int(1);
    // Bit 1 of the third argument makes Escape the key that ends the sleep, whatever key was
    // passed. A key of 0 without that bit means no key is watched.
    if (call->Int(2) & 1) key = VK_ESCAPE;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < total) {
      // The high bit says the key is down at this moment. It is polled about every 10
      // milliseconds, so a shorter press can go unseen.
      if (key && (GetAsyncKeyState(key) & 0x8000)) break;
      Sleep(10);
    }
  }
  // The answer is the tick count after the sleep, taken afresh.
  AnswerTick(call);
}

void GetLastInputTickCount(SystemAreaCall* call) {
  LASTINPUTINFO info = {sizeof(info), 0};
  if (!GetLastInputInfo(&info)) return;
  call->Succeed();
  // On the same clock as VYNGetTickCount, so a script can subtract the two to get the idle time.
  call->AddUInt(info.dwTime);
}

}  // namespace

void AnswerSystemBootTime(SystemAreaCall* call, HMODULE library) {
  using StatisticsGetFn = DWORD(WINAPI*)(LPWSTR, LPWSTR, DWORD, DWORD, LPBYTE*);
  using BufferFreeFn = DWORD(WINAPI*)(LPVOID);
  auto statisticsGet =
      library ? reinterpret_cast<StatisticsGetFn>(GetProcAddress(library, "NetStatisticsGet")) : nullptr;
  auto bufferFree = library ? reinterpret_cast<BufferFreeFn>(GetProcAddress(library, "NetApiBufferFree")) : nullptr;
  // Both entries are required up front, because statistics that were read but could not be freed
  // would leak.
  if (!statisticsGet || !bufferFree) {
    call->Fail(kStatusNotPrepared);
    return;
  }
  wchar_t service[] = L"LANMANWORKSTATION";
  BYTE* buffer = nullptr;
  if (statisticsGet(nullptr, service, 0, 0, &buffer) != 0 || !buffer) {
    // The buffer belongs to the network library and must go back through its own free function, on
    // the failing path too.
    if (buffer) bufferFree(buffer);
    return;
  }
  // The first field of the statistics is the 64-bit start time.
  LARGE_INTEGER start;
  memcpy(&start, buffer, sizeof(start));
  bufferFree(buffer);
  FILETIME universal = {start.LowPart, static_cast<DWORD>(start.HighPart)};
  FILETIME local;
  SYSTEMTIME time;
  if (!FileTimeToLocalFileTime(&universal, &local) || !FileTimeToSystemTime(&local, &time)) return;
  char text[32];
  // Month first, then day and year, in local time. With a four-digit year that is 19 characters
  // and the closing null, well within the buffer.
  std::snprintf(text, sizeof(text), "%02d/%02d/%04d %02d:%02d:%02d", time.wMonth, time.wDay, time.wYear, time.wHour,
                time.wMinute, time.wSecond);
  call->Succeed();
  call->AddText(text);
}

namespace {

// The entry points are the ones start-up bound (the library is loaded then).
void GetSystemBootTime(SystemAreaCall* call) {
  // Loaded once, at the first call, and kept. A failed load stays null, and later calls then
  // answer as not prepared.
  static HMODULE library = LoadLibraryA("NETAPI32.DLL");
  AnswerSystemBootTime(call, library);
}

// The two numbers after the name are the least and the greatest argument count, for example 1 to 3
// for the sleep. Members 1530 and 1602 share one handler, which tells its targets apart by handle
// kind.
const SystemAreaMember kSystemSyncMembers[] = {
    {1071, L"VYNGetSystemBootTime", 0, 0, GetSystemBootTime},
    {1085, L"VYNGetTickCount", 0, 0, AnswerTick},
    {1086, L"VYNSleep", 1, 3, SleepMember},
    {1520, L"VYNEnterExclusiveSection", 3, 3, EnterExclusiveSection},
    {1521, L"VYNLeaveExclusiveSection", 2, 2, LeaveExclusiveSection},
    {1522, L"VYNResetExclusiveSection", 1, 2, ResetExclusiveSection},
    {1530, L"VYNWaitForObject", 3, 3, WaitForObject},
    {1600, L"VYNCreateEventObject", 1, 2, CreateEventObject},
    {1601, L"VYNOpenEventObject", 1, 1, OpenEventObject},
    {1602, L"VYNWaitEventObject", 3, 3, WaitForObject},
    {1603, L"VYNSignalEventObject", 2, 2, SignalEventObject},
    {1604, L"VYNResetEventObject", 1, 1, ResetEventObject},
    {1605, L"VYNDestroyEventObject", 1, 1, DestroyEventObject},
    {60100, L"VYNCreateProfiler", 1, 1, CreateProfiler},
    {60101, L"VYNResetProfiler", 1, 1, ResetProfiler},
    {60102, L"VYNGetProfilerInfo", 2, 2, GetProfilerInfo},
    {60201, L"VYNGetLastInputTickCount", 0, 0, GetLastInputTickCount},
};

}  // namespace

// Sections, events and profilers get their full names here, so creating and finding agree only if
// family, process and name are the same. Family VYNEVENT, process 0x1A2C and name a\b give
// VYNCC.VYNEVENT.00001A2C.a-b.
std::string KernelObjectName(const char* family, DWORD process, const std::string& name) {
  char head[96];
  std::snprintf(head, sizeof(head), "VYNCC.%s.%08lX.", family, static_cast<unsigned long>(process));
  std::string full = head + name;
  for (char& c : full) {
    // Windows reads a backslash in a kernel object name as the end of a namespace prefix and would
    // refuse the name. As a result a\b and a-b name the same object.
    if (c == '\\') c = '-';
  }
  return full;
}

HRESULT SystemSyncAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               IServiceProvider* caller) {
  return SystemAreaFamilyDispatch(kSystemSyncMembers, sizeof(kSystemSyncMembers) / sizeof(kSystemSyncMembers[0]), object,
                                  member, locale, flags, params, result, exception, caller);
}
