// List objects (VYNList, VYNBinaryList).
#include "script/class_list.h"

#include <cstdio>
#include <cwchar>

#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/variant_helpers.h"
#include "script/class_support.h"
#include "script/return_object.h"

namespace {

// Implements the script-side list objects on top of a KeyedList, one callback serving both the
// insertion-ordered and the key-sorted kind. The housekeeping register call creates the native
// data, ConstructList then sets its kind and key comparison, and later calls reach it through the
// object's nativeRecord until the destroy call frees it. Changes go through StoreEntry or directly
// to the KeyedList inside the list's critical section, and raise a sequence counter that script
// can compare to notice them. A lookup or change that finds nothing is no COM error: it answers
// S_OK with an outcome object marked as failed.
enum ListMember : DISPID {
  kListLock = 1,
  kListTryLock = 2,
  kListRelease = 3,
  kAddFirst = 4,
  kAddLast = 5,
  kInsert = 6,
  kChange = 7,
  kJoin = 8,
  kListGet = 9,
  kFind = 10,
  kRemove = 11,
  kClearAll = 12,
  kLength = 13,
  kSequence = 14,
  kIncRefCounter = 15,
  kDecRefCounter = 16,
  kRefCounter = 17,
};

// ConstructList registers these rows on each new instance, and the number in a row is what comes
// back to ListObjectDispatch as the member. A name and its case in the switch are joined by that
// number alone.
const ClassMember kListMembers[] = {
    {kListLock, L"Lock", kMemberKindMethod},
    {kListTryLock, L"TryLock", kMemberKindMethod},
    {kListRelease, L"Release", kMemberKindMethod},
    {kAddFirst, L"AddFirst", kMemberKindMethod},
    {kAddLast, L"AddLast", kMemberKindMethod},
    {kInsert, L"Insert", kMemberKindMethod},
    {kChange, L"Change", kMemberKindMethod},
    {kJoin, L"Join", kMemberKindMethod},
    {kListGet, L"Get", kMemberKindMethod},
    {kFind, L"Find", kMemberKindMethod},
    {kRemove, L"Remove", kMemberKindMethod},
    {kClearAll, L"ClearAll", kMemberKindMethod},
    {kLength, L"Length", kMemberKindProperty},
    {kSequence, L"Sequence", kMemberKindProperty},
    {kIncRefCounter, L"IncRefCounter", kMemberKindMethod},
    {kDecRefCounter, L"DecRefCounter", kMemberKindMethod},
    {kRefCounter, L"RefCounter", kMemberKindMethod},
};

// Native state of one list object, created in the register call and deleted together with its
// KeyedList in the destroy call. The two mode fields are set once in ConstructList and only read
// afterwards.
struct ListObjectData {
  KeyedList* list = nullptr;
  LONG sorted = 0;
  // Handed to every key search and key store, so that adding and finding always compare keys in
  // the same way.
  LONG exactKeys = 0;
  // Goes up by one for each stored entry, each real removal and each ClearAll, even on an empty
  // list. A refused or failed operation leaves it alone.
  volatile LONG sequence = 0;
};

// Entry identities are numbers of our own (never addresses): the Id text and
// a VYNList entry's key.
volatile LONG g_nextIdentity = 0;

ListObjectData* ListDataOf(CVYNDispatchEx* object) {
  return static_cast<ListObjectData*>(object->nativeRecord);
}

void FormatHexKey(wchar_t buffer[512], ULONG value) { _snwprintf(buffer, 512, L"%lx", value); }

// The identity lives in the node's user2 and is cut to 32 bits, which loses nothing because it
// came from a LONG counter. The node's user3 holds the reference count shown as RefCount.
LONG EntryIdentity(const LLITEM* node) { return static_cast<LONG>(node->user2); }

// Turns a script argument into a position, or -1 for none. A number is the position itself, not
// range-checked here, while a text is searched as a key: 26 means position 26, but "1a" finds the
// entry whose key is "1a". This also holds for sorted lists, where an entry added under the number
// 255 has the key "ff" and is found by that text, not by 255.
LONG ListFindIndex(ListObjectData* data, const VARIANT* key) {
  if (!key) return -1;
  if (V_VT(key) == VT_BSTR) {
    const wchar_t* text = V_BSTR(key);
    if (!text || !*text) return -1;
    wchar_t buffer[512];
    // Cut to 511 characters exactly as VariantKeyText cuts a key when storing, so an overlong key
    // still matches its stored form. The explicit terminator is needed because wcsncpy writes none
    // when the text fills the space.
    wcsncpy(buffer, text, 511);
    buffer[511] = 0;
    if (data->sorted) return data->list->FindWideString(buffer, data->exactKeys);
    // The length is in bytes and includes the terminator: "1a" gives 2 * 2 + 2 = 6.
    return data->list->Find(buffer, static_cast<LONG>(wcslen(buffer) * 2 + 2), data->exactKeys);
  }
  if (IsNumericVarType(V_VT(key))) return VariantToInt(key);
  return -1;
}

// Call with the list section held, since both the node and the count belong to the live list.
// Length is the count after the operation, so a newly added entry is already included.
void AddShortDescription(CVYNDispatchEx* out, ListObjectData* data, LONG index,
                         const LLITEM* node) {
  wchar_t id[512];
  FormatHexKey(id, static_cast<ULONG>(EntryIdentity(node)));
  VYNAddUIntProperty(out, L"Index", static_cast<ULONG>(index));
  VYNAddStringProperty(out, L"Id", id);
  VYNAddUIntProperty(out, L"Length", static_cast<ULONG>(data->list->Count()));
  VYNAddUIntProperty(out, L"Sequence", static_cast<ULONG>(data->sequence));
}

void AddFullDescription(CVYNDispatchEx* out, ListObjectData* data, LONG index,
                        const LLITEM* node) {
  // Only sorted lists show the key, because in an insertion-ordered list the key is the same
  // hexadecimal text as Id.
  if (data->sorted) {
    VYNAddStringProperty(out, L"Token", static_cast<const wchar_t*>(node->key));
  }
  AddShortDescription(out, data, index, node);
  VYNAddUIntProperty(out, L"RefCount", static_cast<ULONG>(node->user3));
  VYNAddUIntProperty(out, L"TickCount", node->tickStamp);
  VYNAddUIntProperty(out, L"ParamCount", static_cast<ULONG>(node->slots.count));
  for (LONG i = 0; i < node->slots.count; ++i) {
    wchar_t name[16];
    // Script sees the values numbered from one: slot 0 is Param1 and slot 15 is Param16.
    _snwprintf(name, 16, L"Param%d", static_cast<int>(i + 1));
    VYNAddVariantProperty(out, name, &node->slots.values[i]);
  }
}

// Replaces all values of a node by the arguments from first onwards. There is no bounds check
// here; StoreEntry must have limited the number to kListEntryMaxValues. VariantCopy gives the node
// its own copies, so the entry outlives the caller's arguments.
void FillValues(LLITEM* node, const DISPPARAMS* params, UINT first) {
  node->ClearSlots();
  UINT count = ScriptArgCount(params);
  LONG slot = 0;
  for (UINT i = first; i < count; ++i, ++slot) {
    VariantInit(&node->slots.values[slot]);
    VariantCopy(&node->slots.values[slot], const_cast<VARIANT*>(ScriptArg(params, i)));
  }
  node->slots.count = slot;
  node->tickStamp = GetTickCount();
}

// AddFirst, AddLast, Insert, Change. Caller holds the list lock.
HRESULT StoreEntry(CVYNDispatchEx* object, ListObjectData* data, DISPID member,
                   DISPPARAMS* params, bool* stored, LONG* index, LLITEM** entry) {
  UINT count = ScriptArgCount(params);
  wchar_t key[512] = {};
  UINT firstValue = 0;
  LONG target = -1;
  if (data->sorted) {
    if (member == kInsert) return DISP_E_TYPEMISMATCH;
    // The buffer starts zeroed and VariantKeyText leaves it alone for types it cannot turn into a
    // key, so an empty first character covers both an empty text and an unusable argument.
    VariantKeyText(key, ScriptArg(params, 0));
    if (!key[0]) return DISP_E_TYPEMISMATCH;
    firstValue = 1;
    if (member == kChange) target = data->list->FindWideString(key, data->exactKeys);
  } else if (member == kInsert || member == kChange) {
    if (count == 0) return DISP_E_BADPARAMCOUNT;
    target = ListFindIndex(data, ScriptArg(params, 0));
    firstValue = 1;
  }
  // At least one value must follow the key or position. AddLast(v) on an unsorted list passes with
  // 1 > 0, while Change(k) is refused with 1 <= 1.
  if (count <= firstValue) return DISP_E_BADPARAMCOUNT;
  if (count - firstValue > kListEntryMaxValues) return DISP_E_BADPARAMCOUNT;

  if (member == kChange) {
    LLITEM* node = target >= 0 ? data->list->GetNodeAt(target) : nullptr;
    // Nothing to change is reported through stored staying false, not through an error code.
    if (!node) return S_OK;
    FillValues(node, params, firstValue);
    InterlockedIncrement(&data->sequence);
    *stored = true;
    *index = target;
    *entry = node;
    return S_OK;
  }

  LLITEM* node = LLITEM::Create();
  // The first identity is 1, as the increment returns the new value. Numbers are shared by all
  // lists in the process, so an Id does not repeat between two lists until the counter wraps.
  node->user2 = static_cast<uintptr_t>(InterlockedIncrement(&g_nextIdentity));
  FillValues(node, params, firstValue);
  // An unsorted entry has no key from the caller, so its identity becomes the key: 26 is stored as
  // "1a". This is what lets Get, Change and Remove accept the Id text.
  if (!key[0]) FormatHexKey(key, static_cast<ULONG>(EntryIdentity(node)));
  LLITEM* placed = nullptr;
  LONG position = -1;
  if (data->sorted) {
    placed = data->list->SetWideString(key, 0, nullptr, nullptr, data->exactKeys);
    if (placed) {
      // The list made or refilled its own node: move the values over.
      placed->ClearSlots();
      for (LONG i = 0; i < node->slots.count; ++i) {
        placed->slots.values[i] = node->slots.values[i];
        // The line before copied the VARIANT bit by bit, which moves ownership of its string or
        // object. Without emptying the source, deleting the temporary node would free what the
        // placed entry now uses.
        VariantInit(&node->slots.values[i]);
      }
      placed->slots.count = node->slots.count;
      node->slots.count = 0;
      placed->user2 = node->user2;
      // An entry stored again under an existing key starts afresh, with a new identity and a
      // reference count of zero.
      placed->user3 = 0;
      placed->tickStamp = node->tickStamp;
      // The sort order decides where the key landed, so the position has to be looked up after
      // storing.
      position = data->list->FindWideString(key, data->exactKeys);
    }
    LLITEM::Delete(node);
  } else {
    LONG at = member == kAddFirst ? 0 : kListAppend;
    if (member == kInsert) {
      // A target equal to the count is allowed and adds at the end: with three entries 3 is
      // accepted, 4 and -1 are not. An Id that was not found arrives here as -1.
      if (target < 0 || target > data->list->Count()) {
        LLITEM::Delete(node);
        return S_OK;
      }
      at = target;
    }
    placed = data->list->InsertWideString(key, 0, at, nullptr, nullptr, node);
    // When the list does not take the node it is still ours and must be deleted here. After
    // success it belongs to the list.
    if (!placed) {
      LLITEM::Delete(node);
      return S_OK;
    }
    position = member == kAddFirst ? 0 : (member == kInsert ? at : data->list->Count() - 1);
  }
  if (!placed) return S_OK;
  InterlockedIncrement(&data->sequence);
  *stored = true;
  *index = position;
  *entry = placed;
  return S_OK;
}

HRESULT ConstructList(CVYNDispatchEx* classObject, DISPPARAMS* params, VARIANT* result) {
  CVYNDispatchEx* instance = NewClassInstance(classObject, VYNListGetDispID, ListObjectDispatch);
  if (!instance) return E_OUTOFMEMORY;
  if (ScriptArgCount(params) > 1) {
    instance->Release();
    return DISP_E_BADPARAMCOUNT;
  }
  // Relies on the register call having run during NewClassInstance, since that is where
  // nativeRecord is filled.
  ListObjectData* data = ListDataOf(instance);
  data->exactKeys = ScriptArgGiven(params, 0) && VariantToBool(ScriptArg(params, 0)) ? 1 : 0;
  // Any type name other than VYNList, a missing one included, makes a sorted list.
  data->sorted = wcscmp(classObject->TypeName() ? classObject->TypeName() : L"", L"VYNList") != 0;
  for (const ClassMember& row : kListMembers) {
    RegisterClassMembers(instance, &row, 1);
    // AddToken is a second name for the same number. StoreEntry treats AddFirst and AddLast alike
    // for sorted lists, so the name makes no difference to where the entry goes.
    if (row.number == kAddFirst && data->sorted) {
      DispatchExRegisterMember(kAddFirst, L"AddToken", kMemberKindMethod, instance->Members(),
                               instance->Flags(), instance);
    }
  }
  DispatchExSetResult(instance, 1, 1, static_cast<ULONG>(-1), 4);
  return AnswerObject(result, instance);
}

}  // namespace

// Looks through one by-reference level, and a null BSTR gives an empty text. The number 255
// becomes "ff". As some inputs leave the buffer untouched, callers should clear it first.
void VariantKeyText(wchar_t buffer[512], const VARIANT* value) {
  if (!value) return;
  if (V_VT(value) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(value)) value = V_VARIANTREF(value);
  if (V_VT(value) == VT_BSTR) {
    const wchar_t* text = V_BSTR(value) ? V_BSTR(value) : L"";
    wcsncpy(buffer, text, 511);
    buffer[511] = 0;
  } else if (IsNumericVarType(V_VT(value))) {
    FormatHexKey(buffer, static_cast<ULONG>(VariantToInt(value)));
  }
}

HRESULT VYNListGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                         DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT ListObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                           IServiceProvider* caller) {
  if (result) VariantInit(result);
  // Must come before the data check below, because the register call arrives when there is no data
  // yet.
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      ListObjectData* data = new ListObjectData;
      data->list = KeyedList::Create();
      object->nativeRecord = data;
    } else if (object->CallState() == kCallStateDestroy) {
      ListObjectData* data = ListDataOf(object);
      if (data) {
        KeyedList::Delete(data->list);
        delete data;
      }
      object->nativeRecord = nullptr;
    }
    return S_OK;
  }
  if (IsConstructCall(flags)) return ConstructList(object, params, result);
  ListObjectData* data = ListDataOf(object);
  if (!data || !data->list) return DISP_E_MEMBERNOTFOUND;
  KeyedList* list = data->list;

  switch (member) {
    case kListLock:
    case kListTryLock:
    case kListRelease:
      if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
      if (member == kListLock) {
        // The section stays entered after this call returns, until the same thread calls Release.
        // Entry operations by that thread still go through meanwhile, and those of other threads
        // wait.
        EnterSection(list->Section());
      } else if (member == kListTryLock) {
        MakeVariantBool(result, TryEnterSection(list->Section()) ? 1 : 0);
      } else {
        LeaveSectionIfHeld(list->Section());
      }
      return S_OK;
    case kAddFirst:
    case kAddLast:
    case kInsert:
    case kChange: {
      if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
      // Held until the answer is built, not just while storing: entry points into the list, and
      // another thread could otherwise remove it before it is described.
      SectionLock lock(list->Section());
      bool stored = false;
      LONG index = -1;
      LLITEM* entry = nullptr;
      HRESULT hr = StoreEntry(object, data, member, params, &stored, &index, &entry);
      if (FAILED(hr)) return hr;
      if (result) {
        CVYNDispatchEx* out = NewOutcomeObject(object, stored);
        if (stored) AddShortDescription(out, data, index, entry);
        AnswerObject(result, out);
      }
      return S_OK;
    }
    case kListGet:
    case kRemove: {
      if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
      if (ScriptArgCount(params) != 1) return DISP_E_BADPARAMCOUNT;
      SectionLock lock(list->Section());
      LONG index = ListFindIndex(data, ScriptArg(params, 0));
      LLITEM* node = index >= 0 ? list->GetNodeAt(index) : nullptr;
      if (member == kRemove) {
        // The node pointer is dead once RemoveAt succeeds, which is why Remove answers with the
        // bare outcome and no description.
        bool removed = node && list->RemoveAt(index) != 0;
        if (removed) InterlockedIncrement(&data->sequence);
        if (result) AnswerObject(result, NewOutcomeObject(object, removed));
        return S_OK;
      }
      if (result) {
        CVYNDispatchEx* out = NewOutcomeObject(object, node != nullptr);
        if (node) AddFullDescription(out, data, index, node);
        AnswerObject(result, out);
      }
      return S_OK;
    }
    case kClearAll: {
      if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
      SectionLock lock(list->Section());
      list->Clear();
      InterlockedIncrement(&data->sequence);
      if (result) AnswerObject(result, NewOutcomeObject(object, list->Count() == 0));
      return S_OK;
    }
    case kLength:
    case kSequence:
      if (!IsPropertyGet(flags)) return DISP_E_MEMBERNOTFOUND;
      // No section is entered here, so these two properties can be read while another thread holds
      // Lock. The value is a snapshot.
      MakeVariantULong(result, member == kLength ? static_cast<ULONG>(list->Count())
                                                 : static_cast<ULONG>(data->sequence));
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
