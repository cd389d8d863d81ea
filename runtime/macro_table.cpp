/*
 * Stores named texts in one process-wide keyed list and substitutes them into caller buffers.
 * DefineMacro normalises a name to a key with a percent sign at each end, and the text search
 * looks for that same key. ExpandMacros works on a private copy: it replaces under the list's
 * lock, then reports the new length, enlarges the block or writes into the fixed buffer. Table
 * order matters, because an inserted value may itself contain macros that stand later in the list.
 */
#include "runtime/macro_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/heap.h"
#include "runtime/keyed_list.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Each source character is handled once, so a backslash added here is not escaped again: a"b
// becomes a\"b, and a line feed becomes a backslash and an n.
std::string EscapeForScript(const char* value) {
  std::string escaped;
  for (const char* p = value; *p; ++p) {
    switch (*p) {
      case '\\': escaped += "\\\\"; break;
      case '\r': escaped += "\\r"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '"': escaped += "\\\""; break;
      case '\'': escaped += "\\'"; break;
      default: escaped += *p; break;
    }
  }
  return escaped;
}

std::string LowerCase(const char* value) {
  std::string lower(value);
  if (!lower.empty()) CharLowerBuffA(lower.data(), static_cast<DWORD>(lower.size()));
  return lower;
}

// Replaces every macro of the table in `text` (table order; the search for
// one macro goes on after each inserted value). Call under the table's lock.
// Answers whether any occurrence was found; *total receives the length of
// the values inserted.
bool ExpandText(KeyedList* table, std::string& text, DWORD flags, size_t* total) {
  bool any = false;
  *total = 0;
  // Each macro gets one pass over the text, values inserted by earlier macros included. A macro
  // named inside a value is therefore replaced only when its turn is still to come.
  for (LONG i = 0; i < table->Count(); ++i) {
    LLITEM* node = table->GetNodeAt(i);
    if (!node || !node->key) continue;
    if ((flags & kMacroExpandPublicOnly) && !(node->flags & kMacroPublicFlag)) continue;
    const char* name = static_cast<const char*>(node->key);
    const char* value = node->data ? static_cast<const char*>(node->data) : "";
    size_t nameLength = strlen(name);
    // An empty name would match at the same place again and again, and with an empty value the
    // loop below would never end.
    if (!nameLength) continue;
    size_t position = 0;
    for (;;) {
      size_t at = text.find(name, position, nameLength);
      if (at == std::string::npos) break;
      any = true;
      size_t start = at;
      size_t end = at + nameLength;
      std::string insert;
      // The key carries its own percent signs, so %%a%% is found at 1 with end 4 and widened to 0
      // and 5. Both outer signs are required: in %a%%a% the first hit has one behind it but none
      // before it, and stays plain.
      if (at > 0 && text[at - 1] == '%' && end < text.size() && text[end] == '%') {
        start = at - 1;
        end += 1;
        insert = EscapeForScript(value);
      } else if (at > 0 && text[at - 1] == '#') {
        start = at - 1;
        insert = LowerCase(value);
      } else {
        insert = value;
      }
      text.replace(start, end - start, insert);
      *total += strlen(value);
      // Resuming behind the inserted text keeps a value that contains its own macro from being
      // expanded without end.
      position = start + insert.size();
    }
  }
  return any;
}

}  // namespace

KeyedList* GetMacroTable() {
  // Made on first use (thread-safe static) and kept for the whole process.
  static KeyedList* table = KeyedList::Create();
  return table;
}

int DefineMacro(const char* name, const char* value) {
  if (!name || !*name) return 0;
  // Trimmed first, then every "%" goes: blanks inside the percent signs stay
  // part of the name.
  std::string trimmed(name);
  size_t start = 0;
  size_t end = trimmed.size();
  while (start < end && IsBlank(trimmed[start])) ++start;
  while (end > start && IsBlank(trimmed[end - 1])) --end;
  std::string full;
  for (size_t i = start; i < end; ++i) {
    if (trimmed[i] != '%') full += trimmed[i];
  }
  if (full.empty()) return 0;

  bool removal = false;
  // The dash is read before the bang, so "-!name" sets both marks, while "!-name" gives a public
  // macro whose name starts with a dash.
  if (full[0] == '-') {
    removal = true;
    full.erase(0, 1);
  }
  bool isPublic = false;
  if (!full.empty() && full[0] == '!') {
    isPublic = true;
    full.erase(0, 1);
  }
  // Percent signs are part of the key, so %applicationversion% cannot match inside
  // %applicationversionnumber%.
  full = "%" + full + "%";

  KeyedList* table = GetMacroTable();
  // The lock spans lookup, removal and insertion, so another thread that takes it finds the old or
  // the new definition, not a gap between them.
  KeyedListLock lock(table);
  LONG position = table->Find(full.c_str(), static_cast<LONG>(full.size() + 1), 1);
  // An existing entry goes in both cases; a redefinition is then appended with its new value and
  // its new public flag.
  if (position >= 0) {
    table->RemoveAt(position);
    if (removal) return 1;
  }
  // A null value is stored as empty text, so the macro expands to nothing instead of staying in
  // the text.
  char* copy = MemStrDup(value ? value : "");
  table->InsertString(full.c_str(), LLF_DATA_HEAP | (isPublic ? kMacroPublicFlag : 0), kListAppend,
                      copy, nullptr);
  return 1;
}

char* ExpandMacros(char* buffer, int* length, int* totalValueLength, DWORD flags,
                   size_t capacity) {
  if (totalValueLength) *totalValueLength = 0;
  if (!buffer || !*buffer) return buffer;
  // A null pointer or a negative length falls back to strlen; a length of 0 is taken literally and
  // leaves no text to expand.
  size_t oldLength = length && *length >= 0 ? static_cast<size_t>(*length) : strlen(buffer);
  // The text ends at its terminator whatever length the caller gave.
  size_t textLength = strnlen(buffer, oldLength);
  std::string text(buffer, textLength);
  size_t total = 0;

  KeyedList* table = GetMacroTable();
  KeyedListLock lock(table);
  bool any = ExpandText(table, text, flags, &total);
  lock.Unlock();

  if (totalValueLength) *totalValueLength = static_cast<int>(total);
  if (!any) return buffer;
  if (flags & kMacroExpandMeasure) {
    if (length) *length = static_cast<int>(text.size());
    return buffer;
  }
  if (flags & kMacroExpandGrow) {
    // total counts the raw values, but escaped ones are longer, so the first size can be too
    // small; the second then follows the real length. With 12 bytes of text and one plain
    // 3000-byte value the block gets 12 + 3000 + 4098 = 7110 bytes.
    if (text.size() > oldLength || total > 0) {
      buffer = static_cast<char*>(MemReAlloc(oldLength + total + 4098 > text.size() + 1
                                                 ? oldLength + total + 4098
                                                 : text.size() + 4098,
                                             buffer));
    }
    memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    if (total > 1024) buffer = static_cast<char*>(MemReAlloc(text.size() + 3, buffer));
  } else {
    size_t room = capacity ? capacity : textLength + 1;
    // The terminator counts: 42 characters need 43 bytes. On refusal the buffer and *length stay
    // as they were, though *totalValueLength is already set.
    if (text.size() + 1 > room) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return buffer;
    }
    memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
  }
  if (length) *length = static_cast<int>(text.size());
  return buffer;
}

int ExpandMacrosBounded(char* buffer, size_t capacity, DWORD flags) {
  if (!buffer || capacity == 0) return 0;
  int length = static_cast<int>(strnlen(buffer, capacity));
  if (static_cast<size_t>(length) >= capacity) return 0;  // not terminated inside
  // One call: measuring and replacing happen under one hold of the lock, so
  // a macro redefined meanwhile cannot make the text outgrow the buffer.
  SetLastError(ERROR_SUCCESS);
  ExpandMacros(buffer, &length, nullptr, flags & ~(kMacroExpandMeasure | kMacroExpandGrow),
               capacity);
  // ExpandMacros returns the buffer either way, so the last error is the only sign of a refusal;
  // hence it is cleared before the call.
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? 0 : 1;
}

int MacroGetValue(const char* name, char* buffer, size_t size) {
  if (!name || !*name) return 0;
  std::string full = name;
  if (full[0] != '%') full = "%" + full + "%";
  KeyedList* table = GetMacroTable();
  KeyedListLock lock(table);
  LONG position = table->Find(full.c_str(), static_cast<LONG>(full.size() + 1), 1);
  if (position < 0) return 0;
  LLITEM* node = table->GetNodeAt(position);
  if (buffer && size) {
    const char* value = node && node->data ? static_cast<const char*>(node->data) : "";
    // A longer value is cut to size - 1 characters, and the answer is still 1.
    snprintf(buffer, size, "%s", value);
  }
  return 1;
}

void SplitApplicationVersion(const char* versionText, ApplicationVersionParts* parts) {
  if (!parts) return;
  memset(parts, 0, sizeof(*parts));
  parts->language = "en-US";
  parts->languageId = 1033;
  snprintf(parts->number, sizeof(parts->number), "0");
  snprintf(parts->release, sizeof(parts->release), "0");
  std::string text = versionText ? versionText : "";

  size_t blank = text.find(' ');
  std::string version = text.substr(0, blank);
  if (blank != std::string::npos) {
    std::string rest = text.substr(blank + 1);
    // Compares five characters without regard to case; another tag is dropped and the en-US
    // defaults stay.
    if (_strnicmp(rest.c_str(), "pt-br", 5) == 0) {
      parts->language = "pt-BR";
      parts->languageId = 1046;
    }
    // rest starts with the tag, so the name begins after its first blank: "pt-BR Beta 2" gives
    // "Beta 2".
    size_t nameBlank = rest.find(' ');
    if (nameBlank != std::string::npos) {
      snprintf(parts->name, sizeof(parts->name), "%s", rest.substr(nameBlank + 1).c_str());
    }
  }
  snprintf(parts->version, sizeof(parts->version), "%s", version.c_str());
  size_t dot = version.find('.');
  if (dot != std::string::npos) {
    snprintf(parts->number, sizeof(parts->number), "%s", version.substr(0, dot).c_str());
    // With a single dot, as in "3.4", number becomes "3" and release keeps its "0".
    size_t second = version.find('.', dot + 1);
    if (second != std::string::npos) {
      snprintf(parts->release, sizeof(parts->release), "%s",
               version.substr(dot + 1, second - dot - 1).c_str());
    }
  }
}

int DefineApplicationMacros(const char* applicationName, char* versionText) {
  ApplicationVersionParts parts;
  // Has to run before the cut below, which removes the language tag and the name from versionText.
  SplitApplicationVersion(versionText, &parts);
  if (versionText) {
    char* blank = strchr(versionText, ' ');
    if (blank) *blank = 0;
  }
  DefineMacro("!applicationname", applicationName ? applicationName : "");
  DefineMacro("!applicationversion", parts.version);
  DefineMacro("!applicationversionnumber", parts.number);
  DefineMacro("!applicationversionrelease", parts.release);
  DefineMacro("!applicationversionname", parts.name);
  DefineMacro("!applicationlanguage", parts.language);
  return parts.languageId;
}

void DefineBuiltinMacros(const char* programFolder, const char* programFileName,
                         const char* systemFontFace, int systemFontSize) {
  char text[64];
  snprintf(text, sizeof(text), "%d.%d.%d", 3, 1, 707);
  DefineMacro("!vynccversion", text);
  DefineMacro("!vynccversionname", "RELEASE");
  DefineMacro("!vynccclassid", "59877CC3-064B-4bf9-BCFB-725899B35512");
  snprintf(text, sizeof(text), "%d.%d.%d", 2, 1, 0);
  DefineMacro("!vynversion", text);
  DefineMacro("!vynversionname", "RELEASE");
  DefineMacro("!vynccpath", programFolder ? programFolder : "");
  DefineMacro("!vynccname", programFileName ? programFileName : "");
  DefineMacro("!vynsystemfontname", systemFontFace ? systemFontFace : "");
  snprintf(text, sizeof(text), "%d", systemFontSize);
  DefineMacro("!vynsystemfontsize", text);
}
