// Handle objects.
#include "script/handle_object.h"

#include <cstring>

#include "runtime/handle_counters.h"
#include "runtime/hook_slot.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/profiler.h"
#include "runtime/script_array.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_messages.h"
#include "runtime/window_timers.h"

namespace {

using HandleBox = LockedSharedPointerBox<VYNHANDLE>;

// Valid kinds run from 1 to 63. Slot 0 stays unused because kind 0 marks a record that is already
// closed.
constexpr LONG kKindSlots = 64;
HookSlot<HandleKindHooks> g_kindHooks[kKindSlots];

// Named handles: name -> box of a shared pointer to the record.
KeyedList* NamedHandles() {
  // Allocated on first use and not deleted here, so the list stays usable while other static
  // objects are destroyed at exit.
  static KeyedListHolder* list = new KeyedListHolder();
  return list->List();
}

void CloseHandleVariable(HANDLE* variable) {
  if (!variable) return;
  // The variable is overwritten before the close, so whoever reads it next finds
  // INVALID_HANDLE_VALUE and not a handle that is already closed.
  HANDLE handle = *variable;
  *variable = INVALID_HANDLE_VALUE;
  if (IsValidHandle(handle)) CloseRecordHandle(handle);
}

// The built-in kinds return from the switch, so a closeResource hook installed for one of them is
// not reached. COM objects are no case here: they fall through to the hook table, and their
// reference is dropped later in RunAlwaysStep.
void RunResourceStep(VYNHANDLE* handle) {
  switch (handle->kind) {
    case 2:
    case 3:
    case kHandleKindFile:
    case 11: {
      HANDLE file = reinterpret_cast<HANDLE>(handle->value);
      handle->value = reinterpret_cast<uintptr_t>(INVALID_HANDLE_VALUE);
      if (IsValidHandle(file)) CloseRecordHandle(file);
      return;
    }
    case kHandleKindWindow: {
      HWND window = reinterpret_cast<HWND>(handle->value);
      if (!IsWindow(window)) return;
      // Windows lets only the thread that created a window destroy it. On another thread the
      // request is posted, so the window may still exist when the close returns.
      if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        DestroyWindow(window);
      } else {
        PostMessageA(window, CMSG_DESTROYWND, 0, 0);
      }
      return;
    }
    case kHandleKindProfiler:
      Profiler::Delete(reinterpret_cast<Profiler*>(handle->value));
      handle->value = 0;
      return;
    case kHandleKindHandleVariable:
      CloseHandleVariable(handle->extraHandle);
      return;
    default:
      break;
  }
  if (handle->kind > 0 && handle->kind < kKindSlots) {
    // The hooks are copied out of the slot first, so the null test and the call use the same set
    // even if other hooks are installed meanwhile.
    HandleKindHooks hooks = g_kindHooks[handle->kind].Get();
    if (hooks.closeResource) hooks.closeResource(hooks.context, handle);
  }
}

// Runs on each close of a live record, even while other holders remain. A COM object's value is
// zeroed before Release, so a later close of the same record finds null and does not release
// twice.
void RunAlwaysStep(VYNHANDLE* handle) {
  if (handle->kind == kHandleKindComObject) {
    auto* object = reinterpret_cast<IUnknown*>(handle->value);
    handle->value = 0;
    if (object) object->Release();
    return;
  }
  if (handle->kind > 0 && handle->kind < kKindSlots) {
    HandleKindHooks hooks = g_kindHooks[handle->kind].Get();
    if (hooks.everyClose) hooks.everyClose(hooks.context, handle);
  }
}

// Enters the record under its name unless the name is taken; 1 when entered.
int RegisterNamedHandle(const char* name, HandlePointer& record) {
  KeyedList* list = NamedHandles();
  // The lookup and the insertion share one lock, so two threads registering the same name cannot
  // both enter it.
  KeyedListLock lock(list);
  if (list->FindString(name, 1) >= 0) return 0;
  LLITEM* node = list->SetString(name, 0, record.NewBox(false), nullptr, 1);
  if (!node) return 0;
  // The list entry owns its own box, which keeps the record alive. This callback is what deletes
  // that box.
  node->releaseCallback = VYNHandlerListItemFree;
  return 1;
}

CVYNDispatchEx* MakeObject(HandlePointer& record, const MemberGroupPointer& members) {
  CVYNDispatchEx* object = CVYNDispatchEx::Create(L"VYNHandle", nullptr, VYNHandleGetDispID,
                                                  VYNHandleDispatch, kDispNamed, members);
  object->nativeRecord = record.NewBox(false);
  // Counted under the record's lock, as a close forgets the count under it:
  // a record closed meanwhile (kind 0) gains no holder that nothing would
  // ever take away again.
  ObjectLockGuard guard(record->EnsureLock());
  if (record->kind != 0) AdjustHandleCounter(1, record);
  return object;
}

// "Cancel": a download handle gives its download up (the owner's cancel
// hook); every call answers an array holding the number 0.
HRESULT CancelMember(VYNHANDLE* handle, WORD flags, VARIANT* result) {
  if (flags & kMemberCallException) return DISP_E_EXCEPTION;
  // Only COM object records reach a cancel hook; one installed for another kind is not called from
  // here.
  if (handle && handle->kind == kHandleKindComObject) {
    HandleKindHooks hooks = g_kindHooks[kHandleKindComObject].Get();
    if (hooks.cancel) hooks.cancel(hooks.context, handle);
  }
  if (result) {
    JSARRAY answer;
    JSArrayInsertULong(&answer, 0, kListAppend);
    VariantClear(result);
    JSArrayToSafeArray(&answer, result);
  }
  return S_OK;
}

}  // namespace

HandleKindHooks SetHandleKindHooks(LONG kind, const HandleKindHooks& hooks) {
  if (kind <= 0 || kind >= kKindSlots) return HandleKindHooks();
  return g_kindHooks[kind].Install(hooks);
}

// Each call makes a new record, even for a resource that already has one; the holders meet only in
// the usage counter. A fresh unnamed handle counts 1. One that also wins its name counts 2, one
// for the list entry and one for the object, so releasing the object alone does not close it.
CVYNDispatchEx* VYNCreateHandleObject(const char* name, HWND ownerWindow, LONG kind,
                                      uintptr_t value, uintptr_t identity,
                                      const MemberGroupPointer& members) {
  HandlePointer record(new VYNHANDLE());
  VYNHANDLE* handle = record.Get();
  handle->ownerWindow = ownerWindow;
  handle->kind = kind;
  handle->value = value;
  handle->identity = identity;
  handle->module = GetModuleHandleA(nullptr);
  handle->creatingThread = GetCurrentThreadId();
  if (name && *name) {
    handle->name.Assign(name);
    HandlePointer found;
    NamedHandleFind(name, &found);
    // RegisterNamedHandle looks the name up again under its lock, as another thread may enter it
    // after this search. A record that loses still keeps the name text, which is why a close
    // compares records before removing a name.
    if (!found.IsSet() && RegisterNamedHandle(name, record)) AdjustHandleCounter(1, record);
  }
  return MakeObject(record, members);
}

CVYNDispatchEx* VYNCreateHandleObjectFor(const HandlePointer& record,
                                         const MemberGroupPointer& members) {
  HandlePointer copy(record);
  if (!copy.IsSet()) return nullptr;
  return MakeObject(copy, members);
}

void VYNGetHandleObject(const VARIANT* value, HandlePointer* out) {
  if (!out) return;
  // Emptied first, so each early return below leaves the caller with an empty pointer.
  out->Release();
  if (!VariantIsVYNDispatchType(value, L"VYNHandle")) return;
  CVYNDispatchEx* object = VariantGetDispatchEx(value);
  if (!object) return;
  auto* box = static_cast<HandleBox*>(object->nativeRecord);
  if (box && box->holder) out->Assign(*box->holder);
  object->Release();
}

// The record is passed by value, so it outlives the guard on its own lock even if the list entry
// removed below held another reference. With two holders, the first unforced close brings the
// count from 2 to 1 and runs only the always step; the second reaches 0, runs both steps and sets
// the kind to 0.
int VYNCloseHandleObject(bool force, HandlePointer record) {
  VYNHANDLE* handle = record.Get();
  if (!handle || !IsVYNHANDLE(handle)) return 0;
  ObjectLockGuard guard(handle->EnsureLock());
  if (handle->kind == 0) return 0;
  LONG count = 0;
  if (!force) count = AdjustHandleCounter(-1, record);
  if (force || count < 1) {
    if (!handle->name.IsEmpty()) {
      HandlePointer named;
      NamedHandleFind(handle->name.Text(), &named);
      // The name may belong to another record that registered it first, and that entry must stay.
      if (named.Get() == handle) NamedHandleRemove(handle->name.Text());
    }
    RunResourceStep(handle);
  }
  RunAlwaysStep(handle);
  if (force) ForgetHandleCounter(record);
  // The kind is cleared last, because both steps choose their action by it and the usage counter
  // is kept per kind and identity.
  if (force || count < 1) handle->kind = 0;
  return 1;
}

void NamedHandleFind(const char* name, HandlePointer* out) {
  if (!out) return;
  out->Release();
  if (!name || !*name) return;
  KeyedList* list = NamedHandles();
  KeyedListLock lock(list);
  LONG position = list->FindString(name, 1);
  if (position < 0) return;
  auto* box = static_cast<HandleBox*>(list->GetItemDataAt(position));
  // Copied while the list is still locked, so a removal on another thread cannot delete the box
  // between lookup and copy.
  if (box && box->holder) out->Assign(*box->holder);
}

// Removes only the entry and does not give back the use counted at registration.
// VYNCloseHandleObject can rely on that, since by then its count has run out or is about to be
// forgotten.
int NamedHandleRemove(const char* name) {
  if (!name || !*name) return 0;
  KeyedList* list = NamedHandles();
  KeyedListLock lock(list);
  LONG position = list->FindString(name, 1);
  if (position < 0) return 0;
  return list->RemoveAt(position);
}

HRESULT VYNHandleGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                           DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT VYNHandleDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                          DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                          IServiceProvider* caller) {
  if (!object) return DISP_E_MEMBERNOTFOUND;
  // A call with all of these empty is a lifecycle notice and not a script call; the object's call
  // state tells registration from destruction.
  if (member == 0 && locale == 0 && flags == 0 && !params && !exception && !caller) {
    if (object->CallState() == kCallStateRegister) {
      DispatchExRegisterMember(kVYNHandleMemberId, L"Id", kMemberKindProperty, object->Members(),
                               object->Flags(), nullptr);
      DispatchExRegisterMember(kVYNHandleMemberValue, L"Value", kMemberKindMethod,
                               object->Members(), object->Flags(), nullptr);
      DispatchExRegisterMember(kVYNHandleMemberCancel, L"Cancel", kMemberKindMethod,
                               object->Members(), object->Flags(), nullptr);
    } else if (object->CallState() == kCallStateDestroy) {
      auto* box = static_cast<HandleBox*>(object->nativeRecord);
      // Detached before the close, so code run by the close hooks finds no box on an object that
      // is being destroyed.
      object->nativeRecord = nullptr;
      if (box) {
        if (box->holder) VYNCloseHandleObject(false, *box->holder);
        HandleBox::Delete(box);
      }
    }
    return S_OK;
  }
  auto* box = static_cast<HandleBox*>(object->nativeRecord);
  HandlePointer record;
  // This local reference keeps the record alive for the whole member call.
  if (box && box->holder) record.Assign(*box->holder);
  VYNHANDLE* handle = record.Get();
  WORD asked = flags;
  if (member == kVYNHandleMemberCancel) return CancelMember(handle, flags, result);
  if (member == kVYNHandleMemberValue && (asked & DISPATCH_METHOD)) {
    // Value is registered as a method but answered like a property read: flags of 1 (method)
    // become 3 (method and get).
    asked = static_cast<WORD>(asked | DISPATCH_PROPERTYGET);
  }
  return VYNHandleMemberAnswer(handle, member, asked, result);
}

int __stdcall VYNHandlerListItemFree(LLITEM* node, void*) {
  if (!LLITEM::IsValid(node)) return 0;
  HandleBox::Delete(static_cast<HandleBox*>(node->data));
  // Cleared so that the node keeps no pointer to the deleted box.
  node->data = nullptr;
  return 1;
}
