/*
 * Turns the loader definitions into a plain settings structure, public macros and path aliases.
 * Each settings field starts from a default that a stored key can replace, and stored texts are
 * copied out under the list's lock before they are converted and cut. The macro and alias
 * functions share one pattern: fetch a section as a list, strip the section name from each key,
 * expand macros in the value, register the pair, and delete the list. The three public functions
 * keep no state here, but the last two change process-wide tables.
 */
#include "app/application_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/charset.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/macro_table.h"
#include "runtime/path_resolve.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "runtime/text.h"
#include "ui/mirel_defs.h"

namespace {

// Copies a definition text into a field of `size` characters (plus the
// terminator), converted from UTF-8 to the system code page unless `raw`.
// A missing key leaves the default text.
void ReadText(MirelDefs* definitions, const char* section, const char* key, char* field,
              size_t size, const char* defaultValue, bool raw = false) {
  // The default goes in first, so the early return for a missing key leaves a complete, terminated
  // text. A null default counts as empty.
  StrCopyBounded(size, field, defaultValue ? defaultValue : "");
  int found = 0;
  std::string value;
  {
    // The stored pointer belongs to the list, so the lock covers both the lookup and the copy into
    // value. Conversion and logging work on the copy after the lock is gone.
    KeyedListLock lock(definitions->list);
    const char* stored = MirelDefsGetValue(definitions, section, key, nullptr, &found);
    if (!found || !stored) return;
    value = stored;
  }
  if (!raw) {
    // If the conversion gives null, the UTF-8 bytes are kept as they are.
    char* converted = Utf8ToAnsiAlloc(value.c_str(), nullptr);
    if (converted) {
      value = converted;
      MemFree(converted);
    }
  }
  // The length is measured after conversion, so an accented letter of two UTF-8 bytes counts as
  // one character in a single-byte code page. A text of exactly size characters still fits.
  if (value.size() > size) {
    LogPrintf("!VYNCCReadApplicationSettings: %s.%s longer than %u characters; cut",
              section, key, static_cast<unsigned>(size));
  }
  StrCopyBounded(size, field, value.c_str());
}

// A negative default survives the unsigned result: -1 becomes 0xFFFFFFFF here, and the cast back
// to int at the caller gives -1 again.
DWORD ReadNumber(MirelDefs* definitions, const char* section, const char* key, int defaultValue) {
  int value = defaultValue;
  MirelDefsGetInteger(definitions, section, key, &value, defaultValue);
  return static_cast<DWORD>(value);
}

// The text after the section name and its dot.
const char* KeyName(const char* fullKey, size_t sectionLength) {
  // For "application.macros.support" the section length is 18, so the name starts at offset 19:
  // "support". A key no longer than the section name gives an empty name instead of a pointer past
  // its end.
  return strlen(fullKey) > sectionLength ? fullKey + sectionLength + 1 : "";
}

std::string ExpandedValue(const char* value) {
  size_t length = strlen(value);
  char* block = static_cast<char*>(MemAlloc(length + 1));
  memcpy(block, value, length);
  int size = static_cast<int>(length);
  // The expansion may hand back a different block, so its result replaces the pointer, and that
  // one is read and freed.
  block = ExpandMacros(block, &size, nullptr, kMacroExpandGrow);
  std::string result(block);
  MemFree(block);
  return result;
}

}  // namespace

int ReadLoaderDefinitionSettings(MirelDefs* definitions, const char* programFileName,
                                 const char* programBaseName, LoaderDefinitionSettings* out) {
  if (!out) return 0;
  memset(out, 0, sizeof(*out));
  out->maxPerContainerUsage = 32768;
  out->recycleInterval = -1;
  // Only the name and version are filled in here; the other fields keep the zeros and the two
  // defaults set above.
  if (!definitions) {
    StrCopyBounded(sizeof(out->name) - 1, out->name, programFileName);
    StrCopyBounded(sizeof(out->version) - 1, out->version, kDebugVersionText);
    return 1;
  }
  ReadText(definitions, "application", "loader", out->loader, sizeof(out->loader) - 1, "");
  ReadText(definitions, "application", "name", out->name, sizeof(out->name) - 1, programBaseName);
  ReadText(definitions, "application", "version", out->version, sizeof(out->version) - 1, "");
  out->applicationId = ReadNumber(definitions, "application", "id", 0);
  out->platformId = ReadNumber(definitions, "application.id", "platform", 0);
  out->imageId = ReadNumber(definitions, "application.id", "image", 0);
  ReadText(definitions, "application", "icon", out->icon, sizeof(out->icon) - 1, "");
  ReadText(definitions, "application.audio", "layer", out->audioLayer, sizeof(out->audioLayer) - 1,
           "", true);
  int flag = 0;
  MirelDefsGetBool(definitions, "vfs", "enable raw access", &flag, 0);
  out->rawVfsAccess = flag;
  // The section's presence is recorded separately from its values, so a caller can tell a section
  // that merely repeats the defaults from no section.
  if (MirelDefsHasValue(definitions, nullptr, "memory")) {
    out->memorySection = TRUE;
    MirelDefsGetBool(definitions, "memory", "enable management", &flag, 0);
    out->memoryManagement = flag;
    out->maxPerContainerUsage =
        static_cast<int>(ReadNumber(definitions, "memory", "max per container usage", 32768));
    out->recycleInterval = static_cast<int>(ReadNumber(definitions, "memory", "recycle interval", -1));
  }
  ReadText(definitions, "application.publisher", "name", out->publisherName,
           sizeof(out->publisherName) - 1, "");
  ReadText(definitions, "application.publisher", "alias", out->publisherAlias,
           sizeof(out->publisherAlias) - 1, "");
  out->publisherId = ReadNumber(definitions, "application.publisher", "id", 0);
  ReadText(definitions, "application.publisher", "description", out->publisherDescription,
           sizeof(out->publisherDescription) - 1, "");
  return 1;
}

int DefineApplicationMacrosFromDefinitions(MirelDefs* definitions) {
  KeyedList* section = MirelDefsGetSection(definitions, "application", "macros", nullptr, FALSE);
  if (!section) return 0;
  const size_t sectionLength = strlen("application.macros");
  int defined = 0;
  for (LONG i = 0; i < section->Count(); ++i) {
    LLITEM* node = section->GetNodeAt(i);
    if (!node || !node->key) continue;
    const char* name = KeyName(static_cast<const char*>(node->key), sectionLength);
    std::string value = ExpandedValue(node->data ? static_cast<const char*>(node->data) : "");
    std::string macro = std::string("!%") + name + "%";
    defined += DefineMacro(macro.c_str(), value.c_str());
  }
  // The fetched list is the caller's to delete, unlike the definitions it came from.
  KeyedList::Delete(section);
  return defined;
}

int RegisterProtocolAliases(MirelDefs* definitions) {
  KeyedList* section = MirelDefsGetSection(definitions, nullptr, "protocols", nullptr, FALSE);
  if (!section) return 0;
  const size_t sectionLength = strlen("protocols");
  int registered = 0;
  for (LONG i = 0; i < section->Count(); ++i) {
    LLITEM* node = section->GetNodeAt(i);
    if (!node || !node->key) continue;
    const char* name = KeyName(static_cast<const char*>(node->key), sectionLength);
    std::string value = ExpandedValue(node->data ? static_cast<const char*>(node->data) : "");
    size_t size = value.size() + 512 + kPathSpareRoom + 1;
    char* path = static_cast<char*>(MemAlloc(size));
    memcpy(path, value.data(), value.size());
    StrUnquote(path);
    // Resolving takes the addresses of pointer and size because it may replace the block; the
    // later steps must use the updated pair.
    ResolvePath(&path, &size, nullptr);
    SmartNormalizePath(path, size);
    // The check follows path resolution, so the log line shows the resolved folder that was
    // refused.
    if (_stricmp(name, "vyncc") == 0 || _stricmp(name, "loader") == 0 ||
        _stricmp(name, "loader2") == 0) {
      LogPrintf(">Definition of Protocol \"%s\" to \"%s\" ignored because \"%s\" is a system "
                "protocol and cannot be redefined.",
                name, path, name);
    } else if (RegisterPathAlias(path, name, 1)) {
      ++registered;
    }
    MemFree(path);
  }
  KeyedList::Delete(section);
  return registered;
}
