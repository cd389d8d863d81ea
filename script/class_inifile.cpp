// INI file objects (VYNINIFile) and the INI text reader.
#include "script/class_inifile.h"

#include <cstring>
#include <map>
#include <string>

#include "package/load_cache.h"
#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "script/class_support.h"
#include "script/return_object.h"
#include "script/text_encoding.h"

namespace {

// Reads INI text into a flat table of "section:key" entries and lets script read and change it.
// Construction may first create the file, then parses it once; Get answers from that table alone,
// so later changes to the file by others are not seen. Set and Delete change the table and then
// the file through the Windows profile functions. Keys starting with "@" can be diverted into a
// process-wide map with its own lock.
enum IniMember : DISPID { kIniFileGet = 1, kIniFileSet = 2, kIniFileDelete = 3 };

const ClassMember kIniFileMembers[] = {
    {kIniFileGet, L"Get", kMemberKindMethod},
    {kIniFileSet, L"Set", kMemberKindMethod},
    {kIniFileDelete, L"Delete", kMemberKindMethod},
};

// Bounds of the reader and of the members' key text.
constexpr size_t kNameLimit = 512;
constexpr size_t kValueLimit = 4096;
constexpr size_t kMemberKeyLimit = 512;

// The record owns the table and frees it at destruction. The table is null when the file could not
// be read; the IniTable functions accept that.
struct INIFileData {
  std::string path;
  KeyedList* table = nullptr;
  DWORD options = 0;
};

INIFileData* IniFileDataOf(CVYNDispatchEx* object) {
  return static_cast<INIFileData*>(object->nativeRecord);
}

CriticalSection& AtLock() {
  static CriticalSection lock;
  return lock;
}
std::map<std::string, std::string>& AtDefinitions() {
  static std::map<std::string, std::string> definitions;
  return definitions;
}

// Strips spaces and tabs only, at both ends; text made of nothing else becomes empty.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string BoundedValue(const std::string& text, size_t limit) {
  return text.size() > limit ? text.substr(0, limit) : text;
}

// Handles one line. The section is carried from call to call by VYNINIParseText: "[ui]" sets it,
// and "size = 12" after it stores "ui:size" as "12".
void ParseLine(const std::string& line, std::string* section, KeyedList* table,
               bool keepAtApart) {
  if (!line.empty() && line[0] == '[') {
    size_t close = line.find(']', 1);
    // Without a closing bracket the rest of the line is the name, so "[ui" opens "ui". Text after
    // the bracket is ignored.
    std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (name.empty()) return;  // "[]" does not match a section header
    *section = Trim(BoundedValue(name, kNameLimit));
    // The section gets an entry of its own without data; IniTableLookup treats such an entry as
    // not found.
    if (!section->empty()) table->SetString(section->c_str(), 0, nullptr, nullptr, 0);
    return;
  }
  // The first "=" splits the line: "a=b=c" gives the key "a" and the value "b=c". A line that
  // starts with "=" is skipped.
  size_t equals = line.find('=');
  if (equals == std::string::npos || equals == 0) return;
  // The value ends at a line feed too (only a carriage return ends a line).
  std::string value = line.substr(equals + 1);
  value = value.substr(0, value.find('\n'));
  // Tested before trimming: "a=" stores nothing, but "a= " stores an empty value.
  if (value.empty()) return;
  std::string key = Trim(BoundedValue(line.substr(0, equals), kNameLimit));
  value = Trim(BoundedValue(value, kValueLimit));
  // Keys before the first header, or after a blank one such as "[ ]", belong to no section and are
  // dropped.
  if (section->empty()) return;
  std::string fullKey = BoundedValue(*section + ":" + key, kValueLimit);
  // With the option set, "@font" under "[ui]" goes to the process-wide map as "ui:@font" and not
  // into the table, so Get does not find it.
  if (keepAtApart && !key.empty() && key[0] == '@') {
    StoreAtDefinition(value.c_str(), fullKey.c_str());
    return;
  }
  IniTableSet(table, fullKey.c_str(), value.c_str());
}

// Must join the names as ParseLine does, or lookups miss. The script's names are not trimmed here.
std::string MemberKey(const char* section, const char* key) {
  return BoundedValue(std::string(section) + ":" + key, kMemberKeyLimit);
}

HRESULT ConstructIniFile(CVYNDispatchEx* classObject, DISPPARAMS* params, VARIANT* result) {
  CVYNDispatchEx* instance =
      NewClassInstance(classObject, VYNINIFileGetDispID, INIFileObjectDispatch);
  if (!instance) return E_OUTOFMEMORY;
  UINT count = ScriptArgCount(params);
  if (count < 1 || count > 2) {
    instance->Release();
    return DISP_E_BADPARAMCOUNT;
  }
  INIFileData* data = IniFileDataOf(instance);
  char* path = ScriptArgAnsi(params, 0);
  data->path = path;
  MemFree(path);
  data->options = static_cast<DWORD>(ScriptArgInt(params, 1, 0));
  if (data->options & (kIniCreateNew | kIniCreateMissing)) {
    // CREATE_ALWAYS empties an existing file, OPEN_ALWAYS leaves its content alone; with both
    // options set the emptying one wins.
    DWORD disposition = (data->options & kIniCreateNew) ? CREATE_ALWAYS : OPEN_ALWAYS;
    // Opened without sharing, so the handle has to be closed at the end of this block before the
    // file is read below.
    ScopedHandle file(CreateFileA(data->path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  data->table = VYNINIParseText(data->path.c_str(),
                                (data->options & kIniKeepAtDefinitionsApart) != 0, true);
  RegisterClassMembers(instance, kIniFileMembers, 3);
  // An unreadable file still gives an object, marked as failed: Get then answers its fallback,
  // while Set and Delete still go to the file.
  DispatchExSetResult(instance, data->table ? 1 : 0, 1, static_cast<ULONG>(-1), 4);
  return AnswerObject(result, instance);
}

}  // namespace

// The caller owns the table. Null means null data or an unreadable file; empty text gives an empty
// table.
KeyedList* VYNINIParseText(const char* data, bool keepAtDefinitionsApart, bool fromFile) {
  if (!data) return nullptr;
  std::string text;
  if (fromFile) {
    char* buffer = nullptr;
    DWORD size = 0;
    if (!ReadFileToBuffer(data, &buffer, &size) || !buffer) {
      MemFree(buffer);
      return nullptr;
    }
    text = NormalizeTextEncoding(buffer, size == 0xFFFFFFFF ? 0 : size, nullptr);
    MemFree(buffer);
  } else {
    text = data;
  }
  KeyedList* table = KeyedList::Create();
  std::string section;
  size_t at = 0;
  // Lines end at a carriage return (a line feed right after it goes with it);
  // a line feed alone does not end a line.
  while (at <= text.size()) {
    size_t end = text.find('\r', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    ParseLine(line, &section, table, keepAtDefinitionsApart);
    if (end == std::string::npos) break;
    at = end + 1;
    // In "[a]\r\nk=1" the return is at 3, so the next line starts at 4 and, past the line feed, at
    // 5. The bound matters when the text ends in a carriage return; the last line is then empty
    // and ignored.
    if (at < text.size() && text[at] == '\n') ++at;
  }
  return table;
}

std::string IniTableLookup(const char* key, KeyedList* table, const char* fallback, int* found) {
  if (found) *found = 0;
  std::string answer = fallback ? fallback : "";
  if (!table || !key || !*key) return answer;
  // Copied under the table's lock: a Set or Delete on another thread frees
  // the entry's text as soon as the lock is left.
  SectionLock lock(table->Section());
  LONG position = table->FindString(key, 0);
  if (position < 0) return answer;
  LLITEM* node = table->GetNodeAt(position);
  if (!node || !node->data) return answer;
  if (found) *found = 1;
  // The returned string is built before the lock is left, so it does not depend on the entry
  // afterwards.
  return static_cast<const char*>(node->data);
}

int IniTableSet(KeyedList* table, const char* key, const char* value) {
  if (!table || !key || !*key) return 0;
  char* copy = StrDuplicate(value ? value : "", 0);
  // LLF_DATA_HEAP hands the copy over to the table; only when storing fails is it still ours to
  // free.
  if (!table->SetString(key, LLF_DATA_HEAP, copy, nullptr, 0)) {
    MemFree(copy);
    return 0;
  }
  return 1;
}

int IniTableRemove(KeyedList* table, const char* key) {
  if (!table || !key || !*key) return 0;
  // Held over both steps: a change by another thread between them could shift the position, and
  // the wrong entry would be removed.
  SectionLock lock(table->Section());
  LONG position = table->FindString(key, 0);
  if (position < 0) return 0;
  return table->RemoveAt(position) ? 1 : 0;
}

void StoreAtDefinition(const char* value, const char* key) {
  if (!key || !*key) return;
  SectionLock lock(AtLock());
  // A later definition of the same key replaces the earlier one, whichever text it came from.
  AtDefinitions()[key] = value ? value : "";
}

bool FindAtDefinition(const char* key, std::string* value) {
  SectionLock lock(AtLock());
  // A null key is looked up as "", which StoreAtDefinition refuses to store, so the answer is
  // false and value stays untouched.
  auto it = AtDefinitions().find(key ? key : "");
  if (it == AtDefinitions().end()) return false;
  if (value) *value = it->second;
  return true;
}

HRESULT VYNINIFileGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                            DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT INIFileObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                              DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                              IServiceProvider* caller) {
  if (result) VariantInit(result);
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = new INIFileData;
    } else if (object->CallState() == kCallStateDestroy) {
      INIFileData* data = IniFileDataOf(object);
      if (data) KeyedList::Delete(data->table);
      delete data;
      object->nativeRecord = nullptr;
    }
    return S_OK;
  }
  if (IsConstructCall(flags)) return ConstructIniFile(object, params, result);
  INIFileData* data = IniFileDataOf(object);
  if (!data || member < kIniFileGet || member > kIniFileDelete || !IsMethodCall(flags)) {
    return DISP_E_MEMBERNOTFOUND;
  }
  UINT count = ScriptArgCount(params);
  // The count is exact: section and key for Delete, plus the fallback for Get or the new value for
  // Set.
  if (count != (member == kIniFileDelete ? 2u : 3u)) return DISP_E_BADPARAMCOUNT;
  char* section = ScriptArgAnsi(params, 0);
  char* key = ScriptArgAnsi(params, 1);
  char* third = member == kIniFileDelete ? nullptr : ScriptArgAnsi(params, 2);
  std::string fullKey = MemberKey(section, key);
  CVYNDispatchEx* out = nullptr;
  if (member == kIniFileGet) {
    int found = 0;
    std::string value = IniTableLookup(fullKey.c_str(), data->table, third, &found);
    out = VYNCreateReturnObject(object->OwnerWindow(), found, 1, GetLastError(), 4);
    VYNAddStringPropertyA(out, L"Value", value.c_str());
  } else {
    if (member == kIniFileSet) {
      IniTableSet(data->table, fullKey.c_str(), third);
    } else {
      IniTableRemove(data->table, fullKey.c_str());
    }
    // Cleared first and read right after the write, so that the error reported belongs to this
    // write and not to an earlier or later call.
    SetLastError(0);
    // For Delete the third text is null, which makes Windows remove the key. The answer reflects
    // this write alone; the table has already changed even if it fails.
    BOOL written = WritePrivateProfileStringA(section, key, third, data->path.c_str());
    DWORD error = GetLastError();
    out = VYNCreateReturnObject(object->OwnerWindow(), written > 0 ? 1 : 0, 1, error, 4);
  }
  MemFree(section);
  MemFree(key);
  MemFree(third);
  // A caller that ignores the answer passes no result; the work is done by now, and only the
  // return object has to be given back.
  if (!result) {
    out->Release();
    return S_OK;
  }
  return AnswerObject(result, out);
}
