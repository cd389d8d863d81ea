// The VYNCC object, its area chain and the object-identifier area.
#include "script/vyncc_object.h"

#include <cstring>
#include <cwchar>
#include <map>

#include "runtime/charset.h"
#include "runtime/heap.h"
#include "runtime/com_pointer.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/script_array.h"
#include "runtime/variant_helpers.h"
#include "script/handle_object.h"
#include "ui/container_flags.h"
#include "ui/window_object.h"

namespace {

// Answers calls on the script object by passing a member number along a table of area callbacks
// until one takes it, and keeps the identifiers that stand for script objects. A name is first
// resolved to a number by ExternalObjectGetDispID, and ExternalSystemDispatch then carries the
// call: built-in checks, the system row, then the other rows by index. A call with all-zero
// arguments is a registration pass instead. Identifiers live in one map under g_idLock, each
// pointing to a cookie of the interface table. Row positions must match VYNCCArea, and rows
// without an initialiser are null.
DispatchExCallback volatile g_areas[kVYNCCAreaCount] = {
    nullptr, nullptr, ExternalIdsDispatch, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

ScriptInserter volatile g_inserter = nullptr;

// Identifier table: id -> (cookie, one-shot).
struct IdRecord {
  DWORD cookie;
  bool oneShot;
};
// Guards both IdTable and g_nextId. The interface table is called outside this lock, so work done
// there cannot hold up or re-enter the identifier table.
CriticalSection g_idLock;
// The map is allocated once and not destroyed, so threads still running at process exit do not
// meet a dead table. Callers hold g_idLock while they use the reference.
std::map<ULONG, IdRecord>& IdTable() {
  static auto* table = new std::map<ULONG, IdRecord>();
  return *table;
}
// Incremented before use, so the first identifier is 0x1001. Zero is the failure answer of
// VYNObjectToId.
ULONG g_nextId = 0x1000;

// These numbers tie the names registered in ExternalIdsDispatch to its switches. An area asked
// earlier that answers the same number would hide the member here.
constexpr DISPID kVYNInclude = 1003;
constexpr DISPID kVYNObjectToId = 4000;
constexpr DISPID kVYNIdToObject = 4001;
constexpr DISPID kVYNGetIdInfo = 4002;
constexpr DISPID kVYNCloseIdMember = 4003;
constexpr DISPID kVYNGetObjectType = 60202;

// Recognises the registration call by its shape alone: a single nonzero or non-null argument makes
// it an ordinary call. The object's CallState then tells what is wanted.
bool IsHousekeeping(DISPID member, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, IServiceProvider* caller) {
  return member == 0 && locale == 0 && flags == 0 && !params && !result && !exception && !caller;
}

// Named arguments are counted in cArgs too, so they are taken off: cArgs 4 with cNamedArgs 1 gives
// 3.
UINT PositionalCount(const DISPPARAMS* params) {
  return params ? params->cArgs - params->cNamedArgs : 0;
}

// Automation stores arguments in reverse, with named ones first, so counting back from the end
// gives script order: with 3 positional arguments index 0 reads rgvarg[2] and index 2 reads
// rgvarg[0]. An index past the end gives null. One level of reference to a variant is followed.
const VARIANT* Arg(const DISPPARAMS* params, UINT index) {
  if (index >= PositionalCount(params)) return nullptr;
  const VARIANT* value = &params->rgvarg[params->cArgs - 1 - index];
  if (V_VT(value) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(value)) value = V_VARIANTREF(value);
  return value;
}

// A raw truth value: the low 16 bits of the value, read without conversion.
bool RawBool(const VARIANT* value) { return value && (V_I4(value) & 0xFFFF) != 0; }

// The caller may pass no result when it does not want the value; the list is then simply dropped.
void ResultList(VARIANT* result, JSARRAY* list) {
  if (result) JSArrayToVariant(result, list);
}

// Failure is a list holding only 2, whereas the successful lists start with 0, so a script can
// test the first element in both cases.
void FailureList(VARIANT* result) {
  JSARRAY list;
  JSArrayInsertULong(&list, 2, kListAppend);
  ResultList(result, &list);
}

HRESULT CallArea(int area, CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  // The row is read once into a local, so the null test and the call use the same pointer even if
  // the row is replaced in between.
  DispatchExCallback callback = g_areas[area];
  if (!callback) return DISP_E_MEMBERNOTFOUND;
  return callback(object, member, locale, flags, params, result, exception, caller);
}

// Areas after the system area, in chain order.
HRESULT CallChain(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                  VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  for (int area = kVYNCCAreaApplication; area < kVYNCCAreaCount; ++area) {
    HRESULT hr = CallArea(area, object, member, locale, flags, params, result, exception, caller);
    // Any other answer ends the walk, errors included: a bad parameter count from one area is
    // final and later areas are not asked.
    if (hr != DISP_E_MEMBERNOTFOUND) return hr;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace

bool SetVYNCCAreaCallback(int area, DispatchExCallback callback) {
  if (area < 0 || area >= kVYNCCAreaCount) return false;
  g_areas[area] = callback;
  return true;
}

DispatchExCallback GetVYNCCAreaCallback(int area) {
  if (area < 0 || area >= kVYNCCAreaCount) return nullptr;
  return g_areas[area];
}

void SetScriptInserter(ScriptInserter inserter) { g_inserter = inserter; }

CVYNDispatchEx* VYNCCCreateObject(HWND ownerWindow) {
  return CVYNDispatchEx::Create(L"VYNCC", ownerWindow, ExternalObjectGetDispID, ExternalSystemDispatch,
                                kDispNamed | kDispNoAmbient);
}

HRESULT ExternalObjectGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                                DISPID* outMember) {
  if (!outMember) return E_POINTER;
  *outMember = DISPID_UNKNOWN;
  if (!name) return DISP_E_UNKNOWNNAME;
  // These two names are resolved before the container's flag is checked, so they are found even
  // where WB_ALLOWSVYN is off.
  if (wcscmp(name, L"VYNGetVersion") == 0) {
    *outMember = kVYNGetVersion;
    return S_OK;
  }
  if (wcscmp(name, L"VYNGetEnvironmentData") == 0) {
    *outMember = kVYNGetEnvironmentData;
    return S_OK;
  }
  ContainerPointer container;
  VYNGetContainerOfWindow(object->OwnerWindow(), &container);
  // Hides the remaining names when the container lacks the flag. With no container found the
  // lookup still goes on; ExternalSystemDispatch refuses such calls later.
  if (container.IsSet() && !(container->flags & WB_ALLOWSVYN)) return DISP_E_UNKNOWNNAME;
  return DispatchExFindMember(name, object, outMember);
}

HRESULT ExternalSystemDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               IServiceProvider* caller) {
  if (result) VariantInit(result);
  if (flags & DISPATCH_CONSTRUCT) return DISP_E_UNKNOWNINTERFACE;
  // Handled before the container check, so names can be registered while the window has no
  // container yet. The areas' answers are ignored here, so one that fails does not stop the
  // others.
  if (IsHousekeeping(member, locale, flags, params, result, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      // Every area registers its names, the system area last.
      for (int area = kVYNCCAreaApplication; area < kVYNCCAreaCount; ++area) {
        CallArea(area, object, member, locale, flags, params, result, exception, caller);
      }
      CallArea(kVYNCCAreaSystem, object, member, locale, flags, params, result, exception, caller);
    }
    return S_OK;
  }
  ContainerPointer container;
  VYNGetContainerOfWindow(object->OwnerWindow(), &container);
  if (!container.IsSet()) return DISP_E_MEMBERNOTFOUND;
  if (member == kVYNGetVersion) {
    if (PositionalCount(params) != 0) return DISP_E_BADPARAMCOUNT;
    // A use that is not a method call, such as a property read, goes to the later areas and skips
    // the system row. The argument count has already been checked by then.
    if (!(flags & DISPATCH_METHOD)) {
      return CallChain(object, member, locale, flags, params, result, exception, caller);
    }
    JSARRAY list;
    const ULONG version[] = {0, 3, 1, 707, 2, 1, 0};
    for (ULONG value : version) JSArrayInsertULong(&list, value, kListAppend);
    ResultList(result, &list);
    return S_OK;
  }
  HRESULT hr = CallArea(kVYNCCAreaSystem, object, member, locale, flags, params, result, exception, caller);
  if (hr != DISP_E_MEMBERNOTFOUND) return hr;
  return CallChain(object, member, locale, flags, params, result, exception, caller);
}

// The object enters the interface table first, so an identifier is published only with a usable
// cookie. A null object or a failed registration gives 0. Registering the same object twice gives
// two independent identifiers.
ULONG VYNObjectToId(IDispatch* object, bool oneShot) {
  if (!object) return 0;
  DWORD cookie = GITRegisterInterface(object);
  if (!cookie) return 0;
  SectionLock lock(g_idLock);
  ULONG id = ++g_nextId;
  IdTable()[id] = {cookie, oneShot};
  return id;
}

IDispatch* VYNIdToObject(ULONG id) {
  DWORD cookie = 0;
  bool forget = false;
  {
    SectionLock lock(g_idLock);
    auto found = IdTable().find(id);
    if (found == IdTable().end()) return nullptr;
    cookie = found->second.cookie;
    forget = found->second.oneShot;
    // Erasing under the same lock as the lookup lets only one of several threads redeem a one-shot
    // identifier.
    if (forget) IdTable().erase(found);
  }
  IDispatch* object = GITGetIDispatch(cookie);
  // Revoked only after the object has been fetched, since the cookie is what leads to it. A
  // one-shot identifier is used up even if the fetch gave null.
  if (forget) GITRevokeInterface(cookie);
  return object;
}

bool VYNCloseId(ULONG id) {
  DWORD cookie = 0;
  {
    SectionLock lock(g_idLock);
    auto found = IdTable().find(id);
    if (found == IdTable().end()) return false;
    cookie = found->second.cookie;
    // The entry leaves the map before the cookie is revoked, so two threads closing the same
    // identifier cannot both revoke it.
    IdTable().erase(found);
  }
  return GITRevokeInterface(cookie) != 0;
}

LONG VYNLiveIds() {
  SectionLock lock(g_idLock);
  return static_cast<LONG>(IdTable().size());
}

HRESULT ExternalIdsDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                            DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                            IServiceProvider* caller) {
  if (IsHousekeeping(member, locale, flags, params, result, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      const struct {
        DISPID id;
        const wchar_t* name;
      } names[] = {{kVYNInclude, L"VYNInclude"},       {kVYNObjectToId, L"VYNObjectToId"},
                   {kVYNIdToObject, L"VYNIdToObject"}, {kVYNGetIdInfo, L"VYNGetIdInfo"},
                   {kVYNCloseIdMember, L"VYNCloseId"}, {kVYNGetObjectType, L"VYNGetObjectType"}};
      for (const auto& row : names) {
        DispatchExRegisterMember(row.id, row.name, kMemberMethod, object->Members(), object->Flags(),
                                 reinterpret_cast<void*>(1));
      }
    }
    return S_OK;
  }
  // Turns away foreign member numbers before the container lookup and before result is touched, so
  // the chain can go on to the next area. A new member must be added here as well as in the names
  // table and the switch below.
  switch (member) {
    case kVYNInclude:
    case kVYNObjectToId:
    case kVYNIdToObject:
    case kVYNGetIdInfo:
    case kVYNCloseIdMember:
    case kVYNGetObjectType:
      break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  ContainerPointer container;
  VYNGetContainerOfWindow(object->OwnerWindow(), &container);
  if (!container.IsSet()) return DISP_E_MEMBERNOTFOUND;
  const UINT count = PositionalCount(params);
  if (result) VariantInit(result);
  switch (member) {
    case kVYNInclude: {
      if (count != 4) return DISP_E_BADPARAMCOUNT;
      char* text = VariantToAnsiString(Arg(params, 0));
      char* source = VariantToAnsiString(Arg(params, 1));
      IDispatch* element = VariantGetDispatch(Arg(params, 3));
      ScriptInserter inserter = g_inserter;
      // Without an installed inserter or a usable element nothing is called and the script gets 2;
      // a successful insertion gives 0.
      int inserted = inserter && element ? inserter(element, text, source, RawBool(Arg(params, 2))) : 0;
      // Both strings are freed as soon as the inserter returns, so it must copy what it wants to
      // keep.
      MemFree(text);
      MemFree(source);
      if (element) element->Release();
      if (result) MakeVariantLong(result, inserted ? 0 : 2);
      return S_OK;
    }
    case kVYNObjectToId: {
      if (count < 1 || count > 2) return DISP_E_BADPARAMCOUNT;
      const VARIANT* value = Arg(params, 0);
      // The pointer is borrowed from the argument, so there is no Release here. Anything but a
      // plain dispatch value ends in the failure list. A missing second argument means the
      // identifier can be redeemed repeatedly.
      IDispatch* target = V_VT(value) == VT_DISPATCH ? V_DISPATCH(value) : nullptr;
      ULONG id = target ? VYNObjectToId(target, count > 1 && RawBool(Arg(params, 1))) : 0;
      if (!id) {
        FailureList(result);
        return S_OK;
      }
      JSARRAY list;
      JSArrayInsertULong(&list, 0, kListAppend);
      JSArrayInsertULong(&list, id, kListAppend);
      ResultList(result, &list);
      return S_OK;
    }
    case kVYNIdToObject: {
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      ULONG id = static_cast<ULONG>(VariantToInt(Arg(params, 0)));
      IDispatch* target = VYNIdToObject(id);
      // Reached for numbers that were never issued, were closed, or were one-shot and already
      // redeemed.
      if (!target) {
        LogPrintf("*** Invalid Object Id: %d (0x%08X)", static_cast<int>(id), static_cast<unsigned>(id));
        FailureList(result);
        return S_OK;
      }
      JSARRAY list;
      JSArrayInsertULong(&list, 0, kListAppend);
      JSArrayInsertDispatch(&list, target, kListAppend);
      // Gives back the reference VYNIdToObject returned, once the object has been put in the list.
      target->Release();
      ResultList(result, &list);
      return S_OK;
    }
    case kVYNGetIdInfo: {
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      HandlePointer handle;
      // Takes a handle object rather than a number from the identifier table. The answer is a list
      // of four: 0, kind, name and text.
      VYNGetHandleObject(Arg(params, 0), &handle);
      if (!handle.IsSet()) {
        FailureList(result);
        return S_OK;
      }
      JSARRAY list;
      JSArrayInsertULong(&list, 0, kListAppend);
      JSArrayInsertULong(&list, static_cast<ULONG>(handle->kind), kListAppend);
      JSArrayAppendString(&list, handle->name.Text());
      JSArrayAppendString(&list, handle->text.Text());
      ResultList(result, &list);
      return S_OK;
    }
    case kVYNCloseIdMember: {
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      bool closed = VYNCloseId(static_cast<ULONG>(VariantToInt(Arg(params, 0))));
      // Answers a plain number, not a list: 0 when closed, otherwise 2, so closing the same
      // identifier a second time gives 2.
      if (result) MakeVariantLong(result, closed ? 0 : 2);
      return S_OK;
    }
    case kVYNGetObjectType: {
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      const VARIANT* value = Arg(params, 0);
      const wchar_t* kind = L"UNKNOWN";
      // A value that yields no object is not an error: the answer stays UNKNOWN, as it does for an
      // object that fits neither class.
      IDispatch* target = VariantGetDispatch(value);
      if (target) {
        const int type = VYNClassifyDispatch(target);
        kind = type == kDispatchOurs ? L"VYN" : type == kDispatchElement ? L"DHTML" : kind;
        target->Release();
      }
      if (result) MakeVariantWideString(kind, result);
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
