// INI file objects (VYNINIFile) and the INI text reader.
//
// The file is read once, when the object is made, into a sorted table keyed
// "section:key" (letter case ignored); reads come from the table, and every
// change goes into the table and, through the system's profile functions,
// into the file.
//
// Threads: no lock beyond the table's own; an object is meant for one page.
// The at-definitions list (keys beginning with "@" kept apart with option
// 0x4) is process-wide and has its own lock.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/keyed_list.h"
#include "script/dispatch_ex.h"

// Construction options.
constexpr DWORD kIniCreateNew = 0x1;
constexpr DWORD kIniCreateMissing = 0x2;
constexpr DWORD kIniKeepAtDefinitionsApart = 0x4;

HRESULT VYNINIFileGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                            DISPID* outMember);
HRESULT INIFileObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                              DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                              IServiceProvider* caller);

// Parses an INI text (fromFile: data is a path and the whole file is read,
// its encoding brought to the system code page) into a new sorted table
// (free with KeyedList::Delete); null when a file could not be read.
KeyedList* VYNINIParseText(const char* data, bool keepAtDefinitionsApart, bool fromFile);
// A copy of the value of "section:key" in the table, or of the default
// (found 0; a null default gives an empty text).
std::string IniTableLookup(const char* key, KeyedList* table, const char* fallback, int* found);
int IniTableSet(KeyedList* table, const char* key, const char* value);
int IniTableRemove(KeyedList* table, const char* key);

// The process-wide at-definitions (exact keys).
void StoreAtDefinition(const char* value, const char* key);
// The value stored under the key; false when none.
bool FindAtDefinition(const char* key, std::string* value);
