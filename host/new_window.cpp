// New windows of the browser: the page places them.
#include "host/new_window.h"

#include <exdisp.h>

#include <string>

#include "host/browser_event_args.h"
#include "host/browser_ids.h"
#include "host/container_object.h"
#include "host/dispatch_names.h"
#include "host/renderer.h"
#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/scoped_handle.h"
#include "runtime/script_array.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_helpers.h"
#include "script/area_windows.h"
#include "script/class_support.h"
#include "script/page_call.h"
#include "script/script_args.h"
#include "script/script_classes.h"
#include "ui/child_container.h"
#include "ui/container_flags.h"
#include "ui/message_loop.h"

namespace {

// The three method ids must stay consecutive: the dispatcher takes everything from kLockLock to
// kLockRelease as a method with one range check, and handles kLockResult before that check.
constexpr LONG kLockLock = 1;
constexpr LONG kLockTryLock = 2;
constexpr LONG kLockRelease = 3;
constexpr LONG kLockResult = 4;

// The record of a lock object. The page's thread alone calls its members.
struct NewWindowLock {
  ScopedHandle answered;  // manual reset, set when Result is put
  // The record's own copy of the page's answer, cleared with the record.
  VARIANT result;
  // Tells an answer that is empty from no answer at all: a put without a value leaves result empty
  // but still sets this to 1.
  LONG set = 0;
  LONG held = 0;  // how often the page entered the member-list lock
  NewWindowLock() { VariantInit(&result); }
  ~NewWindowLock() { VariantClear(&result); }
};

// The cast is unchecked, so the object must be one that NewWindowLockDispatch serves. Null comes
// back before the record is made and after it is destroyed.
NewWindowLock* LockOf(CVYNDispatchEx* object) {
  return object ? static_cast<NewWindowLock*>(object->nativeRecord) : nullptr;
}

// Serves two kinds of call: housekeeping calls, which make and destroy the record along with the
// object, and script calls, which need both the record and the member list.
HRESULT NewWindowLockDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  if (!object) return DISP_E_MEMBERNOTFOUND;
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      auto* lock = new NewWindowLock();
      lock->answered.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
      object->nativeRecord = lock;
      static const ClassMember kMembers[] = {{kLockLock, L"Lock", kMemberKindMethod},
                                             {kLockTryLock, L"TryLock", kMemberKindMethod},
                                             {kLockRelease, L"Release", kMemberKindMethod},
                                             {kLockResult, L"Result", kMemberKindProperty}};
      RegisterClassMembers(object, kMembers, sizeof(kMembers) / sizeof(kMembers[0]));
    } else if (object->CallState() == kCallStateDestroy) {
      NewWindowLock* lock = LockOf(object);
      // Detached before it is deleted, so that LockOf finds nothing from here on and a later
      // member call ends in DISP_E_MEMBERNOTFOUND.
      object->nativeRecord = nullptr;
      // A lock the page entered and never left is left here.
      KeyedList* list = object->MemberList();
      // One leave for each counted entry: a page that called Lock twice and Release once still has
      // held at 1, and one LeaveSection follows.
      while (lock && list && lock->held > 0) {
        --lock->held;
        list->LeaveSection();
      }
      delete lock;
    }
    return S_OK;
  }
  if (IsConstructCall(flags)) return DISP_E_UNKNOWNINTERFACE;
  NewWindowLock* lock = LockOf(object);
  KeyedList* list = object->MemberList();
  if (!lock || !list) return DISP_E_MEMBERNOTFOUND;
  // Result can be written but not read by script; a get ends in DISP_E_TYPEMISMATCH.
  if (member == kLockResult) {
    if (!IsPropertyPut(flags)) return DISP_E_TYPEMISMATCH;
    const VARIANT* value = ScriptArg(params, 0);
    VariantClear(&lock->result);
    if (value) VariantCopy(&lock->result, const_cast<VARIANT*>(value));
    lock->set = 1;
    // Signalled last, since the waiting side reads result and set as soon as it wakes.
    SetEvent(lock->answered.get());
    return S_OK;
  }
  if (member < kLockLock || member > kLockRelease || !IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
  if (member == kLockLock) {
    // Waits until the section is free; the entry is counted once it has been made.
    list->EnterSection();
    ++lock->held;
  } else if (member == kLockTryLock) {
    bool entered = list->TryEnterSection();
    // A failed try must not be counted, or a later Release would leave a section that was not
    // entered.
    if (entered) ++lock->held;
    if (result) {
      VariantInit(result);
      V_VT(result) = VT_BOOL;
      V_BOOL(result) = entered ? VARIANT_TRUE : VARIANT_FALSE;
    }
  } else if (lock->held > 0) {
    // Only a lock the page holds is left.
    --lock->held;
    list->LeaveSection();
  }
  return S_OK;
}

// The item at index of a script array (VariantInit first); false when the
// value is no array object or has no such item.
bool ArrayItem(const VARIANT* array, LONG index, VARIANT* item) {
  // Done before any check, so that callers can clear the item even when the answer is false.
  VariantInit(item);
  if (!array || V_VT(array) != VT_DISPATCH || !V_DISPATCH(array)) return false;
  // The longest index, -2147483648, takes 11 characters and the terminator, so 16 are enough.
  wchar_t name[16];
  _snwprintf(name, 16, L"%ld", static_cast<long>(index));
  name[15] = 0;
  // Script's undefined arrives as VT_EMPTY and counts as a missing item; null does not.
  return SUCCEEDED(GetNamedProperty(V_DISPATCH(array), name, item)) && V_VT(item) != VT_EMPTY;
}

// The item as text without blanks and tabs at its ends: " a b" followed by a tab has start 1 and
// end 3, which gives "a b". A missing item, or one of blanks alone, gives the empty string.
std::string ItemText(const VARIANT* array, LONG index) {
  VARIANT item;
  std::string text;
  if (ArrayItem(array, index, &item)) {
    char* ansi = VariantToAnsiString(&item, 0);
    if (ansi) text = ansi;
    MemFree(ansi);
  }
  VariantClear(&item);
  size_t start = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

// The child container the page's answer describes, inside this container.
ContainerPointer ChildFromAnswer(const ContainerPointer& container, const VARIANT* answer) {
  ContainerPointer caller;
  VARIANT item;
  // Item 0 may name another container as the caller; when it is missing or names none, this
  // container stands in.
  if (!ArrayItem(answer, 0, &item) || !VYNContainerFromVariant(&item, &caller)) caller.Assign(container);
  VariantClear(&item);
  StoredVariant* stored = nullptr;
  if (ArrayItem(answer, 2, &item)) stored = StoredVariant::Create(item);
  VariantClear(&item);
  std::string words = ItemText(answer, 3);
  std::string relations = ItemText(answer, 4);
  // Blank words mean no flags, without asking the parser.
  DWORD flags = words.empty() ? 0 : ParseContainerFlags(words.c_str());
  DWORD relationFlags = relations.empty() ? 0 : ParseWindowRelationFlags(relations.c_str());
  return VYNIBCCreateChildContainer(flags & WB_TOPWINDOW, ItemText(answer, 5).c_str(), ItemText(answer, 1).c_str(),
                                    stored, ItemText(answer, 6).c_str(), ItemText(answer, 7).c_str(), flags,
                                    relationFlags, caller, container, SkinPointer());
}

// Offers the new child to the page and waits for its answer (pumping).
bool PageTakesChild(const ContainerPointer& container, const ContainerPointer& child, const NewWindowKind& kind) {
  HWND own = container->hostWindow;
  // This function owns the lock object's reference until the Release below, which has to come
  // after the wait and the reading of the result, because the event belongs to the object's
  // record.
  IDispatch* lock = NewWindowLockCreate(own);
  if (!lock) return false;
  JSARRAY offer;
  VYNArrayPushDispatch(&offer, lock);
  VYNArrayPushContainerObject(child, &offer);
  JSArrayInsertBool(&offer, kind.tab ? 1 : 0, kListAppend);
  JSArrayInsertBool(&offer, kind.userInitiated ? 1 : 0, kListAppend);
  // No place is given for a return value: the page answers by putting Result on the lock object,
  // which may happen after its handler has returned.
  VYNDeliverAPCArgs(VYNContainerEventWindow(container), "VYNOnWBNewWindow", &offer, nullptr, kAPCUnique, nullptr, 0,
                    nullptr, &container);
  HANDLE answered = NewWindowLockEvent(lock);
  // How the wait ended is not looked at. After a timeout set is still 0, NewWindowLockResult gives
  // false, and the child counts as not taken.
  if (answered) WaitForSingleObjectExt(kWaitWakeOnInput | kWaitServeCom, &answered, kNewWindowAnswerLimitMs, own);
  VARIANT result;
  // The page has to put a real boolean: true takes the child, while the number 1 does not.
  bool take = NewWindowLockResult(lock, &result) && V_VT(&result) == VT_BOOL && V_BOOL(&result);
  VariantClear(&result);
  lock->Release();
  return take;
}

// The existing container the page names for the new window, or empty.
ContainerPointer PageChoosesContainer(const ContainerPointer& container, const NewWindowKind& kind) {
  JSARRAY offer;
  // Two nulls fill the places of the lock and the child, so the page's handler finds the tab value
  // at index 2 in both forms of the call. Here its return value is the answer.
  VYNArrayPushNull(&offer);
  VYNArrayPushNull(&offer);
  JSArrayInsertBool(&offer, kind.tab ? 1 : 0, kListAppend);
  JSArrayInsertBool(&offer, kind.userInitiated ? 1 : 0, kListAppend);
  JSArrayInsertBool(&offer, kind.userRequested ? 1 : 0, kListAppend);
  VARIANT answer;
  VariantInit(&answer);
  VYNDeliverAPCArgs(VYNContainerEventWindow(container), "VYNOnWBNewWindow", &offer, &answer, 0, nullptr, 0, nullptr,
                    &container);
  ContainerPointer chosen;
  // A container without a living window cannot take the new page, so it is dropped and the result
  // is empty.
  if (!VYNContainerFromVariant(&answer, &chosen) || !chosen->hostWindow || !IsWindow(chosen->hostWindow)) {
    chosen.Release();
  }
  VariantClear(&answer);
  if (chosen.IsSet()) {
    // A page the browser opens there gets no object model.
    chosen->flags = (chosen->flags & ~WB_ALLOWSVYN) | WB_ALLOWSRENAVIGATION;
    CVYNRenderer* renderer = HoldContainerRenderer(chosen);
    if (renderer) {
      renderer->DropObjectModel();
      renderer->Release();
    }
  }
  return chosen;
}

// Hands the target's browser to the browser's event; false when it has none.
bool HandOver(const ContainerPointer& target, DISPPARAMS* params) {
  // Argument 0 must be a by-reference dispatch slot. Every check comes before the slot is written,
  // so a false return leaves it as the browser passed it.
  VARIANT* slot = EventArgumentSlot(params, 0);
  if (!slot || V_VT(slot) != (VT_DISPATCH | VT_BYREF) || !V_DISPATCHREF(slot)) return false;
  ComPointer<IWebBrowser2> browser(VYNContainerWebBrowser(target));
  if (!browser) return false;
  IDispatch* application = nullptr;
  if (FAILED(browser->get_Application(&application)) || !application) return false;
  HWND top = VYNGetContainerHostWindow(target->hostWindow);
  // The mark goes on the window found for the target's host, or on the host window itself when
  // none is found.
  SetPropA(top ? top : target->hostWindow, "WEBB_INTERNALOPENER", reinterpret_cast<HANDLE>(1));
  CVYNRenderer* renderer = HoldContainerRenderer(target);
  if (renderer) {
    InterlockedExchange(&renderer->browserEvents, 1);
    renderer->Release();
  }
  // The slot owns its reference: the old object is released, and the one from get_Application
  // moves in without a further AddRef or Release.
  if (*V_DISPATCHREF(slot)) (*V_DISPATCHREF(slot))->Release();
  *V_DISPATCHREF(slot) = application;
  return true;
}

}  // namespace

NewWindowKind NewWindowKindOf(bool newWindow3, DWORD flags) {
  NewWindowKind kind;
  if (!newWindow3) return kind;
  kind.tab = false;
  // Later tests override earlier ones, so their order matters: 0x80000 with 0x10000 gives tab
  // false, and 0x20000 gives true whatever else is set.
  if (flags & 0x40000) kind.tab = false;
  if (flags & 0x80000) kind.tab = true;
  if (flags & 0x10000) kind.tab = false;
  if (flags & 0x20000) kind.tab = true;
  // 0x82 covers two bits: 0x80 sets both this and userRequested, 0x02 sets this alone.
  kind.userInitiated = (flags & 0x82) != 0;
  kind.userRequested = (flags & 0x80) != 0;
  return kind;
}

IDispatch* NewWindowLockCreate(HWND owner) {
  CVYNDispatchEx* object =
      CVYNDispatchEx::Create(L"VYNOnWBNewWindow", owner, MemberListResolver, NewWindowLockDispatch, 0x10001);
  // The record is made during registration inside Create; an object that came back without one is
  // of no use and is released. Otherwise the caller owns the reference.
  if (object && !LockOf(object)) {
    object->Release();
    return nullptr;
  }
  return object;
}

// The handle stays the record's: the caller must not close it, nor use it after letting go of the
// lock.
HANDLE NewWindowLockEvent(IDispatch* lock) {
  NewWindowLock* record = LockOf(CVYNDispatchEx::FromUnknown(lock));
  return record ? record->answered.get() : nullptr;
}

// The result is initialised, not cleared, so it must not hold a value on entry. On true it is a
// copy that the caller clears.
bool NewWindowLockResult(IDispatch* lock, VARIANT* result) {
  VariantInit(result);
  NewWindowLock* record = LockOf(CVYNDispatchEx::FromUnknown(lock));
  if (!record || !record->set) return false;
  VariantCopy(result, &record->result);
  return true;
}

void HandleNewWindowEvent(const ContainerPointer& container, DISPID member, DISPPARAMS* params) {
  // Cancelled first, so that each early return and each failure below leaves the browser's own
  // window unopened; the last line alone takes this back.
  SetCancel(params, 1, true);
  if (!container.IsSet() || !container->hostWindow) return;
  const bool three = member == kEventNewWindow3;
  const VARIANT* flags = three ? EventArgument(params, 2) : nullptr;
  NewWindowKind kind = NewWindowKindOf(three, flags ? static_cast<DWORD>(VariantToInt(flags)) : 0);
  JSARRAY query;
  JSArrayInsertBool(&query, kind.tab ? 1 : 0, kListAppend);
  JSArrayInsertBool(&query, kind.userInitiated ? 1 : 0, kListAppend);
  JSArrayInsertBool(&query, kind.userRequested ? 1 : 0, kListAppend);
  VARIANT answer;
  VariantInit(&answer);
  VYNDeliverAPCArgs(VYNContainerEventWindow(container), "VYNOnWBNewWindowQueryParams", &query, &answer, 0, nullptr, 0,
                    nullptr, &container);
  ContainerPointer target;
  // An object as the answer describes a child to be made, and anything else leads to asking for an
  // existing container. A child that the page does not take leaves target empty, with no second
  // question.
  if (V_VT(&answer) == VT_DISPATCH && V_DISPATCH(&answer)) {
    ContainerPointer child = ChildFromAnswer(container, &answer);
    if (child.IsSet() && PageTakesChild(container, child, kind)) target.Assign(child);
  } else {
    target = PageChoosesContainer(container, kind);
  }
  VariantClear(&answer);
  if (target.IsSet() && HandOver(target, params)) SetCancel(params, 1, false);
}
