// Registry key objects (VYNRegKey).
#include "script/class_regkey.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/heap.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "script/class_support.h"
#include "script/return_object.h"
#include "script/script_classes.h"

namespace {

// The ids run without a gap, because RegKeyObjectDispatch accepts a call by testing the range from
// kCreateKey to kDeleteValue.
enum RegKeyMember : DISPID {
  kCreateKey = 1,
  kOpenKey = 2,
  kRegKeyGetInfo = 3,
  kFlush = 4,
  kEnumSubKeys = 5,
  kRegKeyDelete = 6,
  kGetValue = 7,
  kSetValue = 8,
  kEnumValues = 9,
  kDeleteValue = 10,
};

// OpenInstance registers this table with a literal count of 10, so a row added here needs that
// count raised too.
const ClassMember kRegKeyMembers[] = {
    {kCreateKey, L"CreateKey", kMemberKindMethod},
    {kOpenKey, L"OpenKey", kMemberKindMethod},
    {kRegKeyGetInfo, L"GetInfo", kMemberKindMethod},
    {kFlush, L"Flush", kMemberKindMethod},
    {kEnumSubKeys, L"EnumSubKeys", kMemberKindMethod},
    {kRegKeyDelete, L"Delete", kMemberKindMethod},
    {kGetValue, L"GetValue", kMemberKindMethod},
    {kSetValue, L"SetValue", kMemberKindMethod},
    {kEnumValues, L"EnumValues", kMemberKindMethod},
    {kDeleteValue, L"DeleteValue", kMemberKindMethod},
};

// State of one key object. Only key is owned and closed on destruction; root is borrowed, either a
// predefined root or the handle of the object that this one was opened from.
struct RegKeyData {
  HKEY root = nullptr;
  HKEY topRoot = nullptr;  // the predefined root the full path starts from
  std::string subKey;
  // Path below the predefined root, without the root's name, such as "Software\App". Deleting the
  // key and GetInfo's FullPath use it.
  std::string fullPath;
  DWORD options = 0;
  HKEY key = nullptr;
  // Tells whether the key was created or already existed; GetInfo turns it into Created.
  DWORD disposition = 0;
};

RegKeyData* RegKeyDataOf(CVYNDispatchEx* object) {
  return static_cast<RegKeyData*>(object->nativeRecord);
}

// All access overrides the other two options, which otherwise add up. Options with none of the
// three give an access mask of 0.
REGSAM AccessOf(DWORD options) {
  if (options & kRegOptionAllAccess) return KEY_ALL_ACCESS;
  REGSAM access = 0;
  if (options & kRegOptionRead) access |= KEY_READ;
  if (options & kRegOptionWrite) access |= 0x20006;
  return access;
}

// Strips blanks and tabs at both ends: "  App\t" becomes "App". Null and text made up of blanks
// alone both give an empty string, which callers use to detect a missing name.
std::string Trimmed(const char* text) {
  std::string value(text ? text : "");
  size_t first = value.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = value.find_last_not_of(" \t");
  return value.substr(first, last - first + 1);
}

std::wstring Wide(const char* text) {
  // With length -1 the count includes the terminating null, so "ab" gives 3 and the resize below
  // brings the string back to 2. If the conversion fails, a single null character is left and the
  // result is empty.
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring out(n > 0 ? n : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
  out.resize(wcslen(out.c_str()));
  return out;
}

// Makes an instance for root + sub key (with basePath as the full path of
// the object the construction was made on, or null for a predefined root).
CVYNDispatchEx* OpenInstance(CVYNDispatchEx* madeOn, HKEY root, HKEY topRoot, bool predefinedRoot,
                             const std::string& basePath, const char* subKey, DWORD options) {
  // Create makes the register call into RegKeyObjectDispatch, which allocates the RegKeyData; the
  // record can therefore be filled in straight away.
  CVYNDispatchEx* instance =
      CVYNDispatchEx::Create(L"VYNRegKey", madeOn->OwnerWindow(), VYNRegKeyGetDispID,
                             RegKeyObjectDispatch, kDispNamed | kDispResultNames);
  if (!instance) return nullptr;
  RegKeyData* data = RegKeyDataOf(instance);
  data->root = root;
  data->topRoot = topRoot;
  data->subKey = Trimmed(subKey);
  // Each level adds its own name: "Software" opened with "App" gives "Software\App". On a
  // predefined root the sub key is already the whole path.
  data->fullPath = predefinedRoot ? data->subKey : basePath + "\\" + data->subKey;
  data->options = options;
  // Stays the answer when root is null, as for a root number that is not predefined or a parent
  // whose key did not open.
  LONG code = ERROR_INVALID_HANDLE;
  if (root) {
    if (options & kRegOptionCreate) {
      code = RegCreateKeyExA(root, data->subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             AccessOf(options), nullptr, &data->key, &data->disposition);
    } else {
      code = RegOpenKeyExA(root, data->subKey.c_str(), 0, AccessOf(options), &data->key);
      // Opening reports no disposition of its own, so it is set by hand to make Created read
      // false.
      data->disposition = REG_OPENED_EXISTING_KEY;
    }
  }
  if (code != ERROR_SUCCESS) data->key = nullptr;
  // A key that did not open gets no methods. The script still receives an object, but one that
  // carries just the error code.
  if (code == ERROR_SUCCESS) RegisterClassMembers(instance, kRegKeyMembers, 10);
  DispatchExSetResult(instance, code, 0, static_cast<ULONG>(code), 1);
  return instance;
}

HRESULT AnswerRegKeyCode(CVYNDispatchEx* object, VARIANT* result, LONG code) {
  // The registry work is done by the time this runs, since code is its outcome; only the answer
  // object is left out when the script wants none.
  if (result) AnswerObject(result, NewSystemCodeObject(object, code));
  return S_OK;
}

// Adds one registry value to out as a property of the matching script type. String data in the
// registry need not end in a null, so callers must pass a buffer with zero bytes after size.
void RegistryValueToProperty(const wchar_t* name, const BYTE* data, CVYNDispatchEx* out,
                             DWORD type, DWORD size) {
  switch (type) {
    case REG_SZ:
      VYNAddStringPropertyA(out, name, reinterpret_cast<const char*>(data));
      break;
    case REG_EXPAND_SZ: {
      const char* text = reinterpret_cast<const char*>(data);
      // The first call only measures. If measuring or expanding fails, the text is added with its
      // %NAME% parts as stored.
      DWORD needed = ExpandEnvironmentStringsA(text, nullptr, 0);
      std::vector<char> expanded(needed + 2, 0);
      if (needed && ExpandEnvironmentStringsA(text, expanded.data(), needed + 1)) {
        VYNAddStringPropertyA(out, name, expanded.data());
      } else {
        VYNAddStringPropertyA(out, name, text);
      }
      break;
    }
    case REG_BINARY: {
      JSARRAY array;
      // Each byte becomes one array element from 0 to 255, so an empty value gives an empty array.
      for (DWORD i = 0; i < size; ++i) JSArrayInsertULong(&array, data[i], kListAppend);
      VYNAddArrayProperty(out, name, &array);
      break;
    }
    case REG_DWORD: {
      DWORD value = 0;
      // Data shorter than four bytes fills the low end and leaves the rest 0: the bytes 34 12
      // (hex) give 0x1234. Longer data is cut to four bytes.
      memcpy(&value, data, size < 4 ? size : 4);
      VYNAddUIntProperty(out, name, value);
      break;
    }
    case REG_MULTI_SZ: {
      JSARRAY array;
      const char* text = reinterpret_cast<const char*>(data);
      DWORD at = 0;
      // The list ends at an empty string or at size. For "a", "bc" and the closing null, at goes
      // from 0 to 2 to 5, where the null ends the loop.
      while (at < size && text[at]) {
        JSArrayAppendString(&array, text + at);
        at += static_cast<DWORD>(strlen(text + at)) + 1;
      }
      VYNAddArrayProperty(out, name, &array);
      break;
    }
    // Other registry types add no property, so EnumValues leaves them out without an error.
    default:
      break;
  }
}

// Collects sub key paths below key, parents before their children. The first level has an empty
// prefix, so paths begin with a backslash, as in "\App\Sub". An error ends the walk, and the paths
// found until then stay in the array.
LONG EnumSubKeysRecursive(HKEY key, const std::string& prefix, const char* filter,
                          JSARRAY* paths, bool recursive) {
  for (DWORD index = 0;; ++index) {
    char name[513] = {};
    LONG code = RegEnumKeyA(key, index, name, 512);
    if (code == ERROR_NO_MORE_ITEMS) return 0;
    if (code != ERROR_SUCCESS) return code;
    std::string path = prefix + "\\" + name;
    // The filter sees the bare name, not the path, and only decides what is listed; keys that do
    // not match are still searched for children that do.
    if (MatchNameFilter(filter, name, 0)) JSArrayAppendString(paths, path.c_str());
    if (recursive) {
      HKEY child = nullptr;
      // A child that cannot be opened for reading, for lack of rights for instance, is passed over
      // rather than failing the whole listing.
      if (RegOpenKeyExA(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
        LONG inner = EnumSubKeysRecursive(child, path, filter, paths, true);
        // Closed before the result is tested, so that the handle is given back on the error path
        // too.
        RegCloseKey(child);
        if (inner) return inner;
      }
    }
  }
}

LONG EnumValuesToProperties(CVYNDispatchEx* out, HKEY key, const char* filter) {
  // One byte more than the size offered to the registry, so the data is followed by a zero even
  // when a value fills all 32768 bytes.
  std::vector<BYTE> data(32769);
  for (DWORD index = 0;; ++index) {
    char name[513] = {};
    // Both sizes go in as room and come back as length used, so they have to be set anew for each
    // value.
    DWORD nameSize = 512;
    DWORD type = 0;
    DWORD size = 32768;
    // Without clearing, the tail of a longer earlier value could follow an unterminated string and
    // be read as part of it.
    std::fill(data.begin(), data.end(), 0);
    LONG code = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data.data(), &size);
    if (code == ERROR_NO_MORE_ITEMS) return 0;
    if (code != ERROR_SUCCESS) return code;
    if (!MatchNameFilter(filter, name, 0)) continue;
    RegistryValueToProperty(Wide(name).c_str(), data.data(), out, type, size);
  }
}

// Handles new with a root number, a sub key and optional options. The key is opened at once, and a
// failure is reported in the returned object's code rather than as a script error; only a wrong
// argument count is one.
HRESULT ConstructRegKey(CVYNDispatchEx* object, DISPPARAMS* params, VARIANT* result) {
  UINT count = ScriptArgCount(params);
  if (count < 2 || count > 3) return DISP_E_BADPARAMCOUNT;
  DWORD rootNumber = static_cast<DWORD>(VariantToInt(ScriptArg(params, 0)));
  char* subKey = ScriptArgAnsi(params, 1);
  DWORD options = static_cast<DWORD>(ScriptArgInt(params, 2, static_cast<LONG>(kRegDefaultOptions)));
  CVYNDispatchEx* instance =
      OpenInstance(object, PredefinedRootKey(rootNumber), PredefinedRootKey(rootNumber), true, std::string(), subKey, options);
  // Can be freed here because OpenInstance keeps a trimmed copy of its own.
  MemFree(subKey);
  return AnswerObject(result, instance);
}

}  // namespace

bool IsPredefinedRootKey(DWORD root) {
  return (root >= 0x80000000 && root <= 0x80000006) || root == 0x80000050 || root == 0x80000060;
}

HKEY PredefinedRootKey(DWORD root) {
  if (!IsPredefinedRootKey(root)) return nullptr;
  // Goes through the signed LONG so that a 64-bit build extends the sign, as the system's own root
  // constants do: 0x80000001 becomes 0xFFFFFFFF80000001.
  return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(root)));
}

// Deletes a key with all that lies below it, children first, because RegDeleteKeyA refuses a key
// that still has sub keys. It stops at the first failure, and what was deleted before that stays
// deleted. An empty name would open key itself, so callers have to rule it out.
LONG RegDeleteKeyTree(HKEY key, const char* subKey) {
  HKEY target = nullptr;
  LONG code = RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, &target);
  if (code != ERROR_SUCCESS) return code;
  for (;;) {
    char name[513] = {};
    // Index 0 is asked for every time, since deleting a key moves the next one into its place:
    // with B and C below, B goes first and C is then at 0. A failed enumeration also ends the
    // loop; if sub keys remain, the final delete reports it.
    if (RegEnumKeyA(target, 0, name, 512) != ERROR_SUCCESS) break;
    code = RegDeleteKeyTree(target, name);
    if (code != ERROR_SUCCESS) {
      RegCloseKey(target);
      return code;
    }
  }
  // The handle is closed before the delete, because a deleted key lingers in the registry until
  // its last handle is closed.
  RegCloseKey(target);
  return RegDeleteKeyA(key, subKey);
}

HRESULT VYNRegKeyGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                           DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT RegKeyObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller) {
  // Empties the result first, so that the early error returns below leave a valid variant behind.
  if (result) VariantInit(result);
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = new RegKeyData;
    } else if (object->CallState() == kCallStateDestroy) {
      RegKeyData* data = RegKeyDataOf(object);
      // key is null for an object whose open failed, so there may be nothing to close.
      if (data && data->key) RegCloseKey(data->key);
      delete data;
      object->nativeRecord = nullptr;
    }
    return S_OK;
  }
  // Construction comes before the record and member checks, as it works on the class object and
  // needs neither.
  if (IsConstructCall(flags)) return ConstructRegKey(object, params, result);
  RegKeyData* data = RegKeyDataOf(object);
  if (!data || member < kCreateKey || member > kDeleteValue) return DISP_E_MEMBERNOTFOUND;
  if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
  UINT count = ScriptArgCount(params);

  switch (member) {
    case kCreateKey:
    case kOpenKey: {
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      char* name = ScriptArgAnsi(params, 0);
      // The child inherits this key's access options and only the create bit is changed. OpenKey
      // clears it, so a key that was itself made with create does not create its children by
      // accident.
      DWORD options = member == kCreateKey ? (data->options | kRegOptionCreate)
                                           : (data->options & ~kRegOptionCreate);
      CVYNDispatchEx* instance =
          OpenInstance(object, data->key, data->topRoot, false, data->fullPath, name, options);
      MemFree(name);
      return AnswerObject(result, instance);
    }
    case kRegKeyGetInfo: {
      if (count != 0) return DISP_E_BADPARAMCOUNT;
      char className[513] = {};
      DWORD classSize = 513;
      DWORD subKeys = 0, values = 0;
      FILETIME written = {};
      LONG code = data->key ? RegQueryInfoKeyA(data->key, className, &classSize, nullptr,
                                               &subKeys, nullptr, nullptr, &values, nullptr,
                                               nullptr, nullptr, &written)
                            : ERROR_INVALID_HANDLE;
      // An invalid parameter code is taken as success if the query filled in at least one of the
      // outputs; with all of them still empty it stays an error.
      if (code == ERROR_INVALID_PARAMETER &&
          (className[0] || subKeys || values || written.dwLowDateTime || written.dwHighDateTime)) {
        code = ERROR_SUCCESS;
      }
      if (!result) return S_OK;
      CVYNDispatchEx* out = NewSystemCodeObject(object, code);
      VYNAddStringPropertyA(out, L"FullPath", data->fullPath.c_str());
      VYNAddUIntProperty(out, L"SubKeys", subKeys);
      VYNAddUIntProperty(out, L"Values", values);
      VYNAddDateTimeProperty(out, L"LastModified", written.dwLowDateTime, written.dwHighDateTime);
      VYNAddBoolProperty(out, L"Created", data->disposition == REG_CREATED_NEW_KEY);
      return AnswerObject(result, out);
    }
    case kFlush:
      if (count != 0) return DISP_E_BADPARAMCOUNT;
      return AnswerRegKeyCode(object, result, RegFlushKey(data->key));
    case kEnumSubKeys: {
      if (count > 2) return DISP_E_BADPARAMCOUNT;
      char* filter = count > 0 ? ScriptArgAnsi(params, 0) : nullptr;
      // Recursion is on when the argument is left out; otherwise its lowest bit decides, so 0 and
      // 2 list one level while 1 and -1 go all the way down.
      bool recursive = count > 1 ? (ScriptArgInt(params, 1, 1) & 1) != 0 : true;
      JSARRAY paths;
      LONG code = EnumSubKeysRecursive(data->key, std::string(), filter && *filter ? filter : "*",
                                       &paths, recursive);
      MemFree(filter);
      if (!result) return S_OK;
      CVYNDispatchEx* out = NewSystemCodeObject(object, code);
      VYNAddArrayProperty(out, L"SubKeys", &paths);
      return AnswerObject(result, out);
    }
    case kRegKeyDelete: {
      if (count > 1) return DISP_E_BADPARAMCOUNT;
      LONG code;
      if (count == 1) {
        char* name = ScriptArgAnsi(params, 0);
        std::string trimmed = Trimmed(name);
        MemFree(name);
        // An empty name is refused here because RegDeleteKeyTree would take it as this key itself
        // and delete everything in it.
        code = trimmed.empty() ? ERROR_INVALID_PARAMETER
                               : RegDeleteKeyTree(data->key, trimmed.c_str());
      } else {
        // By the path from the predefined root: the handle the key was opened
        // on may belong to an object that is gone.
        code = data->fullPath.empty() || !data->topRoot
                   ? ERROR_INVALID_PARAMETER
                   : RegDeleteKeyTree(data->topRoot, data->fullPath.c_str());
        // The object loses its methods after this attempt whatever the code says; its handle stays
        // open until the object is destroyed.
        DispatchExClearMembers(object);
      }
      return AnswerRegKeyCode(object, result, code);
    }
    case kGetValue: {
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      char* name = ScriptArgAnsi(params, 0);
      DWORD type = 0, size = 0;
      // The first query asks only for type and size, so that the buffer can be made to fit; the
      // second reads the data.
      LONG code = RegQueryValueExA(data->key, name, nullptr, &type, nullptr, &size);
      std::vector<BYTE> buffer;
      if (code == ERROR_SUCCESS) {
        if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_BINARY || type == REG_MULTI_SZ) {
          // The two extra zero bytes end a string stored without its null and also close a
          // REG_MULTI_SZ list, which needs an empty string at its end.
          buffer.assign(size + 2, 0);
        } else if (type == REG_DWORD) {
          buffer.assign(5, 0);
          size = 4;
        } else {
          // Other types are not read at all: the code becomes invalid data and the answer has no
          // Value property.
          code = ERROR_INVALID_DATA;
        }
      }
      if (code == ERROR_SUCCESS) {
        code = RegQueryValueExA(data->key, name, nullptr, &type, buffer.data(), &size);
      }
      MemFree(name);
      if (!result) return S_OK;
      CVYNDispatchEx* out = NewSystemCodeObject(object, code);
      if (code == ERROR_SUCCESS) RegistryValueToProperty(L"Value", buffer.data(), out, type, size);
      return AnswerObject(result, out);
    }
    case kSetValue: {
      if (count != 2) return DISP_E_BADPARAMCOUNT;
      char* name = ScriptArgAnsi(params, 0);
      const VARIANT* value = ScriptArg(params, 1);
      LONG code = ERROR_SUCCESS;
      // The script type picks the registry type: a string is stored as REG_SZ, a number as a
      // 32-bit REG_DWORD.
      if (V_VT(value) == VT_BSTR) {
        char* text = VariantToAnsiString(value);
        // The size counts the terminating null, as REG_SZ expects: "ab" is stored as 3 bytes.
        code = RegSetValueExA(data->key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                              static_cast<DWORD>(strlen(text) + 1));
        MemFree(text);
      } else if (IsNumericVarType(V_VT(value))) {
        DWORD number = static_cast<DWORD>(VariantToInt(value));
        code = RegSetValueExA(data->key, name, 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&number), 4);
      }
      MemFree(name);
      return AnswerRegKeyCode(object, result, code);
    }
    case kEnumValues: {
      if (count > 1) return DISP_E_BADPARAMCOUNT;
      char* filter = count > 0 ? ScriptArgAnsi(params, 0) : nullptr;
      // Value names never meet the result names: the inner object has none.
      CVYNDispatchEx* inner = CVYNDispatchEx::Create(L"VYNReturn", object->OwnerWindow(),
                                                     VYNReturnGetDispID, VYNReturnDispatch,
                                                     kDispNamed);
      DispatchExSetResult(inner, 1, 1, static_cast<ULONG>(-1), 4);
      // The values go onto the inner object under their own names, while the code goes onto the
      // outer one. After an error part way, the values read until then are still returned.
      LONG code = EnumValuesToProperties(inner, data->key, filter && *filter ? filter : "*");
      MemFree(filter);
      if (!result) {
        // Without a result there is no outer object to carry the values, so the inner one is
        // released and the call still succeeds.
        inner->Release();
        return S_OK;
      }
      CVYNDispatchEx* out = NewSystemCodeObject(object, code);
      VYNAddObjectProperty(out, L"Values", static_cast<IDispatchEx*>(inner));
      inner->Release();
      return AnswerObject(result, out);
    }
    case kDeleteValue: {
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      char* name = ScriptArgAnsi(params, 0);
      // A name that is empty after trimming stands for the key's unnamed default value, and that
      // is what gets deleted.
      std::string trimmed = Trimmed(name);
      MemFree(name);
      return AnswerRegKeyCode(object, result, RegDeleteValueA(data->key, trimmed.c_str()));
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
