// Dictionary objects (VYNDictionary).
#include "script/class_dictionary.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/charset.h"
#include "runtime/heap.h"
#include "runtime/hook_slot.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/path_resolve.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "script/class_support.h"

namespace {

// Implements a script dictionary object that looks up, changes and lists keyed text in a
// definitions store. Construction resolves the one argument to a source, binds a store to it once
// and registers the members; each later script call reaches DictionaryObjectDispatch, which checks
// the argument count before running the member. The bound store may be private to the object or
// shared with others, in which case Load, Set and Delete act on the shared data. Stored text is
// read as UTF-8 and handed to script through the system code page. The native record must exist
// before any member runs: the register call creates it and the destroy call frees it.
enum DictionaryMember : DISPID {
  kLoad = 1,
  kGet = 2,
  kGetNumber = 3,
  kGetBoolean = 4,
  kSet = 20,
  kEnum = 30,
  kDelete = 40,
};

// Each id here also needs a range in CountsOf and a case in DictionaryObjectDispatch; without a
// range the call ends as member not found.
const ClassMember kDictionaryMembers[] = {
    {kLoad, L"Load", kMemberKindMethod},     {kGet, L"Get", kMemberKindMethod},
    {kGetNumber, L"GetNumber", kMemberKindMethod}, {kGetBoolean, L"GetBoolean", kMemberKindMethod},
    {kSet, L"Set", kMemberKindMethod},       {kEnum, L"Enum", kMemberKindMethod},
    {kDelete, L"Delete", kMemberKindMethod},
};

constexpr char kLanguageMarker[] = "@system.language";

// Read only while an object is being constructed, so installing other hooks does not rebind
// existing objects.
HookSlot<DictionaryStoreHooks> g_storeHooks;

struct DictionaryData {
  std::string source;
  // Stays null when nothing could be bound; the members then answer with the default, null, 0 or
  // an empty list.
  MirelDefs* store = nullptr;
  // True only for a store BindStore created itself. The destroy call releases the store on this
  // flag alone, so a shared store must never set it.
  bool owned = false;
};

DictionaryData* DictionaryDataOf(CVYNDispatchEx* object) {
  return static_cast<DictionaryData*>(object->nativeRecord);
}

// Copies the heap text into a string and frees it at once, so callers have nothing to release. An
// argument that gives no text becomes an empty string.
std::string DictionaryArgText(DISPPARAMS* params, UINT position) {
  char* text = ScriptArgAnsi(params, position);
  std::string out(text ? text : "");
  MemFree(text);
  return out;
}

std::string ResolvedArg(DISPPARAMS* params, UINT position) {
  char* path = VariantToResolvedPath(ScriptArg(params, position), MAX_PATH, TRUE);
  std::string out(path ? path : "");
  MemFree(path);
  return out;
}

// Binds the store the source names.
void BindStore(DictionaryData* data) {
  const std::string& source = data->source;
  size_t marker = source.find(kLanguageMarker);
  if (marker != std::string::npos) {
    std::string language = source.substr(0, marker);
    MirelDefs* loaded = language.empty()
                            ? nullptr
                            : MirelDefsLoad(nullptr, language.c_str(), 0,
                                            MirelDefsEnsurePublicStore(), TRUE);
    // A cached load hands over a use of its own, which the object need not keep.
    if (loaded && loaded != MirelDefsGetPublicStore()) MirelDefsRelease(loaded);
    data->store = MirelDefsEnsurePublicStore();
    return;
  }
  // Works on one copy of the hooks, so the test and the call below use the same function and
  // context.
  DictionaryStoreHooks hooks = g_storeHooks.Get();
  if (hooks.systemStore && !source.empty() && source[0] == '@') {
    data->store = hooks.systemStore(hooks.context, source.c_str());
    // A null answer from the hook is not final: the source is then tried as an ordinary file.
    if (data->store) return;
  }
  if (source.empty()) return;
  // The new store is kept only if the load succeeds; otherwise it is released here and the object
  // stays without one.
  MirelDefs* store = MirelDefsCreate();
  if (MirelDefsLoad(nullptr, source.c_str(), 0, store, FALSE)) {
    data->store = store;
    data->owned = true;
  } else {
    MirelDefsRelease(store);
  }
}

// A stored UTF-8 text in the system code page.
std::string ToAnsi(const char* text) {
  char* converted = Utf8ToAnsiAlloc(text ? text : "", nullptr);
  std::string out(converted ? converted : "");
  MemFree(converted);
  return out;
}

// The value of a key (or the default) in the system code page; false when
// there is neither.
bool ReadValue(DictionaryData* data, DISPPARAMS* params, std::string* value) {
  std::string key = DictionaryArgText(params, 0);
  bool hasDefault = ScriptArgCount(params) > 1;
  std::string fallback = hasDefault ? DictionaryArgText(params, 1) : std::string();
  // Without a store a given default still answers, as it would for a key that is not found.
  if (!data->store) {
    if (!hasDefault) return false;
    *value = ToAnsi(fallback.c_str());
    return true;
  }
  // Held until the text has been copied into the caller's string, because the pointer returned
  // below belongs to the store.
  SectionLock lock(data->store->list->Section());
  int found = 0;
  const char* text = MirelDefsGetValue(data->store, nullptr, key.c_str(),
                                       hasDefault ? fallback.c_str() : nullptr, &found);
  if (!found && !hasDefault) return false;
  *value = ToAnsi(text);
  return true;
}

// Overwrites the variant without clearing it, so it must be empty on entry. The new BSTR belongs
// to the variant.
void SetText(VARIANT* result, const std::string& text) {
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = SysAllocString(AnsiToWide(text).c_str());
}

void SetNumber(VARIANT* result, LONG value) {
  V_VT(result) = VT_I4;
  V_I4(result) = value;
}

int SetKey(MirelDefs* store, const std::string& key, const std::string& value) {
  if (!store || key.empty()) return 0;
  // The list takes two separate heap copies, one as data and one as object. Once SetString
  // succeeds they are the list's; on failure both are freed here.
  char* data = StrDuplicate(value.c_str(), 0);
  char* written = StrDuplicate(value.c_str(), 0);
  if (!store->list->SetString(key.c_str(), LLF_DATA_HEAP | LLF_OBJECT_HEAP, data, written, 1)) {
    MemFree(data);
    MemFree(written);
    return 0;
  }
  return 1;
}

int DeleteKey(MirelDefs* store, const std::string& key) {
  if (!store || key.empty()) return 0;
  // One lock covers the search and the removal, so the position found cannot shift in between.
  SectionLock lock(store->list->Section());
  LONG position = store->list->FindString(key.c_str(), 1);
  return position >= 0 && store->list->RemoveAt(position) ? 1 : 0;
}

void EnumKeys(DictionaryData* data, DISPPARAMS* params, VARIANT* result) {
  UINT count = ScriptArgCount(params);
  std::string prefix = DictionaryArgText(params, 0);
  std::string filter = count == 3 ? DictionaryArgText(params, 1) : std::string();
  // The last argument is the deep flag once there are two or more. With (prefix, true) the second
  // is the flag; with (prefix, filter, true) the second is the filter and the third the flag; with
  // the prefix alone the listing is not deep.
  const VARIANT* deepArg = count >= 2 ? ScriptArg(params, count - 1) : nullptr;
  BOOL deep = deepArg && VariantToBool(deepArg) ? TRUE : FALSE;
  JSARRAY rows;
  JSArrayInit(&rows);
  if (data->store) {
    SectionLock lock(data->store->list->Section());
    KeyedList* section = MirelDefsGetSection(data->store, nullptr, prefix.c_str(),
                                             filter.empty() ? nullptr : filter.c_str(), deep);
    for (LONG i = 0; section && i < section->Count(); ++i) {
      LLITEM* node = section->GetNodeAt(i);
      if (!node) continue;
      JSARRAY pair;
      // Each row is a two-item array of key and converted value.
      JSArrayInit(&pair);
      JSArrayAppendString(&pair, static_cast<const char*>(node->key));
      JSArrayAppendString(&pair, ToAnsi(static_cast<const char*>(node->data)).c_str());
      JSArrayAppendArray(&rows, &pair);
      JSArrayDestroy(&pair);
    }
    // The section list is this function's to delete, and that happens while the store is still
    // locked.
    KeyedList::Delete(section);
  }
  if (JSArrayCount(&rows) > 0) {
    JSArrayToVariant(result, &rows);
  } else {
    // An empty listing is still an array for the page.
    V_VT(result) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(result) = SafeArrayCreateVector(VT_VARIANT, 0, 0);
  }
  JSArrayDestroy(&rows);
}

struct CountRange {
  UINT low;
  UINT high;
};

CountRange CountsOf(DISPID member) {
  switch (member) {
    case kLoad: return {1, 1};
    case kGet:
    case kGetNumber:
    case kGetBoolean: return {1, 2};
    case kSet: return {2, 2};
    case kEnum: return {1, 3};
    case kDelete: return {1, 1};
    // Low above high marks an unknown member, which the dispatcher tests for before it looks at
    // the real count.
    default: return {1, 0};
  }
}

HRESULT ConstructDictionary(CVYNDispatchEx* classObject, DISPPARAMS* params, VARIANT* result) {
  if (ScriptArgCount(params) != 1) return DISP_E_BADPARAMCOUNT;
  CVYNDispatchEx* instance =
      NewClassInstance(classObject, VYNDictionaryGetDispID, DictionaryObjectDispatch);
  if (!instance) return E_OUTOFMEMORY;
  // Used without a null check: the record has to be in place when NewClassInstance returns, made
  // by the register call to DictionaryObjectDispatch.
  DictionaryData* data = DictionaryDataOf(instance);
  data->source = ResolvedArg(params, 0);
  BindStore(data);
  RegisterClassMembers(instance, kDictionaryMembers, sizeof(kDictionaryMembers) / sizeof(kDictionaryMembers[0]));
  // A failed bind does not fail construction; the page still gets its object, with 0 set here
  // instead of 1.
  DispatchExSetResult(instance, data->store ? 1 : 0, 1, static_cast<ULONG>(-1), 0);
  return AnswerObject(result, instance);
}

}  // namespace

DictionaryStoreHooks SetDictionaryStoreHooks(const DictionaryStoreHooks& hooks) {
  return g_storeHooks.Install(hooks);
}

// Reads an optional sign, then picks the base by prefix: "0x1A" and "x1A" give 26, "017" gives 15,
// and "08" is decimal 8 because 8 is no octal digit. Parsing stops at the first unfit character,
// so "12px" gives 12 and empty or null text gives 0.
VARIANT DictionaryNumber(const char* text) {
  VARIANT out;
  VariantInit(&out);
  const char* at = text ? text : "";
  int sign = 1;
  if (*at == '-' || *at == '+') {
    if (*at == '-') sign = -1;
    ++at;
  }
  // A point anywhere selects a double before any prefix is looked at; "1e5" has none and is read
  // as the integer 1.
  if (strchr(at, '.')) {
    V_VT(&out) = VT_R8;
    V_R8(&out) = sign * strtod(at, nullptr);
    return out;
  }
  long long value;
  if ((at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) || at[0] == 'x' || at[0] == 'X') {
    value = static_cast<long long>(strtoull(at + (at[0] == '0' ? 2 : 1), nullptr, 16));
  } else if (at[0] == '0' && at[1] >= '0' && at[1] <= '7') {
    value = static_cast<long long>(strtoull(at + 1, nullptr, 8));
  } else {
    value = strtoll(at, nullptr, 10);
  }
  value *= sign;
  // The narrowest fitting type is chosen after the sign is applied: 2147483647 stays VT_I4,
  // "0xFFFFFFFF" becomes VT_UI4 4294967295 rather than -1, and -3000000000 becomes a double.
  if (value >= LONG_MIN && value <= LONG_MAX) {
    V_VT(&out) = VT_I4;
    V_I4(&out) = static_cast<LONG>(value);
  } else if (value > 0 && value <= 0xFFFFFFFFll) {
    V_VT(&out) = VT_UI4;
    V_UI4(&out) = static_cast<ULONG>(value);
  } else {
    V_VT(&out) = VT_R8;
    V_R8(&out) = static_cast<double>(value);
  }
  return out;
}

// Compares the whole text without regard to case, so "No" is false, while "00", "0.0" and any
// unlisted word are true. Null counts as empty, hence false.
bool DictionaryBoolean(const char* text) {
  static const char* const kFalse[] = {"",     "0",        "-",     "no",      "negative",
                                       "none", "disabled", "false", "uncheck", "unchecked"};
  for (const char* word : kFalse)
    if (lstrcmpiA(text ? text : "", word) == 0) return false;
  return true;
}

HRESULT VYNDictionaryGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                               DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT DictionaryObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 IServiceProvider* caller) {
  if (result) VariantInit(result);
  // Must come before the other checks, since the register call arrives while there is no record
  // yet.
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = new DictionaryData;
    } else if (object->CallState() == kCallStateDestroy) {
      DictionaryData* data = DictionaryDataOf(object);
      if (data && data->owned) MirelDefsRelease(data->store);
      delete data;
      object->nativeRecord = nullptr;
    }
    return S_OK;
  }
  // Here the object is the class object, not a dictionary, so its record is not consulted.
  if (IsConstructCall(flags)) return ConstructDictionary(object, params, result);
  DictionaryData* data = DictionaryDataOf(object);
  CountRange counts = CountsOf(member);
  if (!data || counts.low > counts.high) return DISP_E_MEMBERNOTFOUND;
  if (!IsMethodCall(flags)) return DISP_E_TYPEMISMATCH;
  UINT count = ScriptArgCount(params);
  if (count < counts.low || count > counts.high) return DISP_E_BADPARAMCOUNT;
  VARIANT answer;
  VariantInit(&answer);
  switch (member) {
    case kLoad: {
      std::string path = ResolvedArg(params, 0);
      SetNumber(&answer, data->store && MirelDefsLoad(nullptr, path.c_str(), 0, data->store, FALSE) ? 1 : 0);
      break;
    }
    case kGet:
    case kGetNumber:
    case kGetBoolean: {
      std::string value;
      // Null tells the page that the key is missing and no default was given. A default goes
      // through the same conversion as a stored value: GetNumber with default "0x10" answers 16.
      if (!ReadValue(data, params, &value)) {
        V_VT(&answer) = VT_NULL;
      } else if (member == kGet) {
        SetText(&answer, value);
      } else if (member == kGetNumber) {
        answer = DictionaryNumber(value.c_str());
      } else {
        V_VT(&answer) = VT_BOOL;
        V_BOOL(&answer) = DictionaryBoolean(value.c_str()) ? VARIANT_TRUE : VARIANT_FALSE;
      }
      break;
    }
    case kSet:
      SetNumber(&answer, SetKey(data->store, DictionaryArgText(params, 0), DictionaryArgText(params, 1)));
      break;
    case kEnum:
      EnumKeys(data, params, &answer);
      break;
    case kDelete:
      SetNumber(&answer, DeleteKey(data->store, DictionaryArgText(params, 0)));
      break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  // The answer's BSTR or array passes to the caller by plain copy; when no result is wanted it has
  // to be cleared here or it would leak.
  if (result) {
    *result = answer;
  } else {
    VariantClear(&answer);
  }
  return S_OK;
}
