// Shared property objects (VYNGlobal, VYNCCGlobal) and VYNBinary.
#include "script/class_global.h"

#include <map>
#include <string>

#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/variant_helpers.h"
#include "script/class_support.h"
#include "ui/window_object.h"

namespace {

// Serves script objects whose members live in shared groups, one group per top container window
// and one for the process, and a small object that shares nothing. Each dispatch function answers
// housekeeping calls first, then construction, then its members. A construction picks the group
// under the table lock and builds the instance over it outside that lock; the members are
// registered only while the group lacks them. The program paths and the argument text are
// process-wide strings behind the same lock.
constexpr DISPID kLock = 1;
constexpr DISPID kTryLock = 2;
constexpr DISPID kRelease = 3;
constexpr DISPID kProgramPath = 4;
constexpr DISPID kLoaderPath = 5;
// The same number as kTryLock does no harm: each dispatch function reads only the ids of its own
// class.
constexpr DISPID kBinaryId = 2;

const ClassMember kSharedMembers[] = {
    {kLock, L"Lock", kMemberKindMethod},
    {kTryLock, L"TryLock", kMemberKindMethod},
    {kRelease, L"Release", kMemberKindMethod},
};
const ClassMember kProcessMembers[] = {
    {kProgramPath, L"VYNCCPath", kMemberKindProperty},
    {kLoaderPath, L"LoaderPath", kMemberKindProperty},
};

// One lock for the group table, the process group and the three texts. Like them it is a
// function-local static, built at first use, so it exists whenever a caller needs it.
CriticalSection& TableLock() {
  static CriticalSection lock;
  return lock;
}
// Windows reuses window handles, so an entry has to go when its window does; otherwise a later
// window with the same handle would find the old group and its values.
std::map<HWND, MemberGroupPointer>& TopGroups() {
  static std::map<HWND, MemberGroupPointer> groups;
  return groups;
}
MemberGroupPointer& ProcessGroup() {
  static MemberGroupPointer group;
  return group;
}
std::string& ProgramPathText() {
  static std::string text;
  return text;
}
std::string& LoaderPathText() {
  static std::string text;
  return text;
}
std::string& ArgumentsText() {
  static std::string text;
  return text;
}
// Not null at any time, since SetTopContainerLookup puts the default back for a null;
// VYNCreateTopGlobalObject calls it unchecked.
TopContainerLookup g_topLookup = VYNGetTopContainerWindow;

// The native record: a marker block made at registration, freed at
// destruction.
HRESULT GlobalHousekeeping(CVYNDispatchEx* object, size_t recordSize) {
  if (object->CallState() == kCallStateRegister) {
    object->nativeRecord = MemAlloc(recordSize);
    memset(object->nativeRecord, 0, recordSize);
  } else if (object->CallState() == kCallStateDestroy) {
    MemFree(object->nativeRecord);
    object->nativeRecord = nullptr;
  }
  return S_OK;
}

// Lock, TryLock and Release on the group's name list (the lock the core
// takes for stored values). Script holds it across calls, so the section is
// entered and left by hand here.
HRESULT SharedLockMember(CVYNDispatchEx* object, DISPID member, WORD flags, VARIANT* result) {
  // Only a call counts: reading Lock as a property answers "member not found" and leaves the
  // section alone.
  if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
  KeyedList* list = object->MemberList();
  if (!list) return S_OK;
  switch (member) {
    case kLock:
      // Waits while another thread holds the section. TryLock does not wait, and tells by its
      // answer whether the section was entered.
      EnterSection(list->Section());
      return S_OK;
    case kTryLock:
      MakeVariantBool(result, TryEnterSection(list->Section()) ? 1 : 0);
      return S_OK;
    default:
      // Script may call Release without having locked, hence the conditional leave instead of a
      // plain one.
      LeaveSectionIfHeld(list->Section());
      return S_OK;
  }
}

CVYNDispatchEx* NewSharedInstance(const wchar_t* typeName, HWND ownerWindow, DispatchExNameResolver resolver,
                                  DispatchExCallback callback, const MemberGroupPointer& group) {
  CVYNDispatchEx* instance =
      CVYNDispatchEx::Create(typeName, ownerWindow, resolver, callback, kDispNamed | kDispResultNames, group);
  if (!instance) return nullptr;
  // The members live in the shared group: register them once.
  LONG position = instance->MemberList()
                      ? instance->MemberList()->FindWideString(L"Lock", 1)
                      : -1;
  // The first instance over a group finds no "Lock" and registers the three members; the second
  // finds them and skips this. An instance without a list counts as not found too.
  if (position < 0) RegisterClassMembers(instance, kSharedMembers, 3);
  DispatchExSetResult(instance, 1, 1, 0, 4);
  return instance;
}

}  // namespace

// Null is stored as empty text. An empty program path keeps the fallback in
// CCGlobalObjectDispatch, which answers the executable's own path.
void SetScriptProgramPaths(const char* programPath, const char* loaderPath) {
  SectionLock lock(TableLock());
  ProgramPathText() = programPath ? programPath : "";
  LoaderPathText() = loaderPath ? loaderPath : "";
}

std::string ScriptLoaderPath() {
  SectionLock lock(TableLock());
  // The copy is made while the lock is held, so a later set does not touch the text the caller
  // got.
  return LoaderPathText();
}

void SetScriptApplicationArguments(const char* arguments) {
  SectionLock lock(TableLock());
  ArgumentsText() = arguments ? arguments : "";
}

std::string ScriptApplicationArguments() {
  SectionLock lock(TableLock());
  return ArgumentsText();
}

void SetTopContainerLookup(TopContainerLookup lookup) {
  g_topLookup = lookup ? lookup : VYNGetTopContainerWindow;
}

void ReleaseTopContainerGlobals(HWND topContainerWindow) {
  // Declared before the lock so that it is destroyed after it: the table's reference is given up
  // once the lock has been left. If it was the last one, the group's values are freed without the
  // table lock held.
  MemberGroupPointer dropped;
  SectionLock lock(TableLock());
  auto it = TopGroups().find(topContainerWindow);
  if (it == TopGroups().end()) return;
  dropped = it->second;
  TopGroups().erase(it);
}

CVYNDispatchEx* VYNCreateTopGlobalObject(const wchar_t* typeName, HWND ownerWindow) {
  HWND top = g_topLookup(ownerWindow);
  if (!top) return nullptr;
  MemberGroupPointer group;
  {
    SectionLock lock(TableLock());
    // The subscript makes an empty slot for a window seen for the first time. Two owner windows
    // under one top container reach the same slot and so the same group.
    MemberGroupPointer& slot = TopGroups()[top];
    if (!slot.IsSet()) KeyedListGroup::CreateShared(&slot);
    // Own reference taken under the lock: the slot may be erased by ReleaseTopContainerGlobals as
    // soon as the lock is left.
    group = slot;
  }
  return NewSharedInstance(typeName, ownerWindow, VYNGlobalGetDispID, GlobalObjectDispatch, group);
}

HRESULT VYNGlobalGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                           DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}
HRESULT VYNCCGlobalGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                             DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}
HRESULT VYNBinaryGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                           DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT GlobalObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller) {
  // Set empty before anything else, so that each early return leaves a valid result.
  if (result) VariantInit(result);
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    return GlobalHousekeeping(object, 1);
  }
  if (IsConstructCall(flags)) {
    CVYNDispatchEx* instance = VYNCreateTopGlobalObject(object->TypeName(), object->OwnerWindow());
    // A window without a top container is no script error: "new" succeeds and gives null.
    if (!instance) {
      MakeVariantNull(result);
      return S_OK;
    }
    return AnswerObject(result, instance);
  }
  // The range test relies on the three lock ids being consecutive, 1 to 3.
  if (member >= kLock && member <= kRelease) {
    return SharedLockMember(object, member, flags, result);
  }
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT CCGlobalObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               IServiceProvider* caller) {
  if (result) VariantInit(result);
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    return GlobalHousekeeping(object, 1);
  }
  if (IsConstructCall(flags)) {
    MemberGroupPointer group;
    {
      // Two first constructions at once end up sharing one group.
      SectionLock lock(TableLock());
      if (!ProcessGroup().IsSet()) KeyedListGroup::CreateShared(&ProcessGroup());
      group = ProcessGroup();
    }
    CVYNDispatchEx* instance =
        NewSharedInstance(object->TypeName(), object->OwnerWindow(), VYNCCGlobalGetDispID, CCGlobalObjectDispatch,
                          group);
    // Checked apart from "Lock", because NewSharedInstance registers only the lock members. The
    // two path properties then join the same process-wide group.
    if (instance && instance->MemberList() &&
        instance->MemberList()->FindWideString(L"VYNCCPath", 1) < 0) {
      RegisterClassMembers(instance, kProcessMembers, 2);
    }
    return AnswerObject(result, instance);
  }
  if (member >= kLock && member <= kRelease) {
    return SharedLockMember(object, member, flags, result);
  }
  if (member == kProgramPath || member == kLoaderPath) {
    // Both paths are read-only to script; an assignment answers a type mismatch.
    if (!IsPropertyGet(flags)) return DISP_E_TYPEMISMATCH;
    std::string text;
    {
      SectionLock lock(TableLock());
      text = member == kProgramPath ? ProgramPathText() : LoaderPathText();
    }
    // Only the program path has a fallback; a loader path that was not set goes out as empty text.
    if (member == kProgramPath && text.empty()) {
      // The buffer is zeroed and one longer than the size passed, so a path cut at MAX_PATH still
      // ends in a zero.
      char path[MAX_PATH + 1] = {};
      GetModuleFileNameA(nullptr, path, MAX_PATH);
      text = path;
    }
    MakeVariantString(text.c_str(), result);
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT BinaryObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller) {
  if (result) VariantInit(result);
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    return GlobalHousekeeping(object, 12);
  }
  if (IsConstructCall(flags)) {
    CVYNDispatchEx* instance = NewClassInstance(object, VYNBinaryGetDispID, BinaryObjectDispatch);
    // The class takes no arguments. The instance already exists here, so it must be released
    // before the error is answered.
    if (ScriptArgCount(params) != 0) {
      if (instance) instance->Release();
      return DISP_E_BADPARAMCOUNT;
    }
    if (instance) {
      DispatchExRegisterMember(kBinaryId, L"Id", kMemberKindProperty, instance->Members(),
                               instance->Flags(), instance);
      DispatchExSetResult(instance, 1, 1, static_cast<ULONG>(-1), 4);
    }
    return AnswerObject(result, instance);
  }
  // A read of Id succeeds with the empty result set above, which JScript sees as undefined; a
  // write falls through to "member not found".
  if (member == kBinaryId && IsPropertyGet(flags)) return S_OK;
  return DISP_E_MEMBERNOTFOUND;
}
