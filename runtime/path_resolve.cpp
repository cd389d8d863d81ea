// Path resolution (see path_resolve.h).

#include "runtime/path_resolve.h"

#include <cstring>
#include <string>

#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/macro_table.h"
#include "runtime/paths.h"
#include "runtime/variant_helpers.h"

namespace {

constexpr size_t kVynPrefixLength = 4;

char g_memory_page_prefix[MAX_PATH + 1] = {};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of a folder's root: "scheme://" of a URL, the two leading
// separators of a network name; 0 for other folders.
size_t FolderRootLength(const std::string& folder) {
  if (folder.size() > 1 && IsSeparator(folder[0]) && IsSeparator(folder[1])) return 2;
  size_t scheme = folder.find("://");
  if (scheme == std::string::npos || scheme < 2) return 0;  // "C:/" is a drive
  for (size_t i = 0; i < scheme; ++i) {
    char c = folder[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return 0;
  }
  return scheme + 3;
}

// Grows the heap block to at least `needed` bytes.
void EnsureRoom(char** path, size_t* size, size_t needed) {
  if (*size >= needed) return;
  *path = static_cast<char*>(MemReAlloc(needed, *path));
  *size = needed;
}

// Replaces the path's text with `text`, growing the block as needed (with the
// usual spare room for callers that extend it further).
void StoreText(char** path, size_t* size, const std::string& text) {
  EnsureRoom(path, size, text.size() + 1 + kPathSpareRoom);
  memcpy(*path, text.c_str(), text.size() + 1);
}

void ExpandEnvironment(char** path, size_t* size) {
  DWORD needed = ExpandEnvironmentStringsA(*path, nullptr, 0);
  if (needed == 0) return;
  std::string expanded(needed + 1, '\0');
  DWORD written = ExpandEnvironmentStringsA(*path, expanded.data(), needed + 1);
  if (written == 0 || written > needed + 1) return;
  expanded.resize(strlen(expanded.c_str()));
  if (expanded != *path) StoreText(path, size, expanded);
}

}  // namespace

void SetInMemoryPagePrefix(const char* prefix) {
  size_t length = prefix ? strlen(prefix) : 0;
  if (length > MAX_PATH) length = 0;  // a cut prefix would match other paths
  memcpy(g_memory_page_prefix, prefix ? prefix : "", length);
  g_memory_page_prefix[length] = 0;
}

const char* InMemoryPagePrefix() { return g_memory_page_prefix; }

const char* IsMemoryPagePath(const char* path) {
  if (!path || !g_memory_page_prefix[0]) return nullptr;
  const char* rest = SkipVYNPrefix(path);
  // The program folder may hold blanks, which a page name that came through
  // a URL carries escaped as "%20": a blank of the prefix matches either.
  for (const char* prefix = g_memory_page_prefix; *prefix; ++prefix) {
    if (*prefix == ' ' && rest[0] == '%' && rest[1] == '2' && rest[2] == '0') {
      rest += 3;
      continue;
    }
    if (!*rest || AsciiLower(*rest) != AsciiLower(*prefix)) return nullptr;
    ++rest;
  }
  return rest;
}

bool IsLoaderRelativePath(const char* path) {
  if (!path) return false;
  if (IsAbsolutePath(path) || IsURLPath(path) || IsMemoryPagePath(path)) return false;
  VirtualFileHooks hooks = GetVirtualFileHooks();
  if (hooks.entry_exists && hooks.entry_exists(hooks.context, path)) return false;
  return true;
}

int ResolvePathAlias(char** path, size_t* size, BOOL expand) {
  if (!path || !*path || !size || !**path) return 0;
  if (expand) ExpandEnvironment(path, size);

  std::string text(*path);
  bool has_prefix = IsVYNPath(text.c_str());
  std::string rest = has_prefix ? text.substr(kVynPrefixLength) : text;
  size_t colon = rest.find(':');
  if (colon == std::string::npos || colon == 0) return 0;
  std::string name = rest.substr(0, colon);
  for (char c : name) {
    if (IsSeparator(c)) return 0;
  }

  std::string folder;
  int prefix_flag = 1;
  if (!LookupPathAlias(name.c_str(), &folder, &prefix_flag)) return 0;

  std::string tail = rest.substr(colon + 1);
  std::string resolved;
  if (!tail.empty() && IsSeparator(tail[0])) {
    // The folder takes the separator written after the colon; a doubled
    // backslash there (a path written with escaped separators) doubles every
    // separator of the folder, so that the whole path keeps one form. The folder's own
    // trailing separator goes: the rest brings its own.
    char separator = tail[0];
    bool doubled = tail.size() > 1 && tail[0] == '\\' && tail[1] == '\\';
    while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
    // The folder's root (the "scheme://" of a URL, the leading pair of a
    // network name) is no escaped separator: it stays as written.
    size_t root = doubled ? FolderRootLength(folder) : 0;
    resolved = folder.substr(0, root);
    for (size_t i = root; i < folder.size(); ++i) {
      if (IsSeparator(folder[i])) {
        resolved += separator;
        if (doubled) resolved += separator;
      } else {
        resolved += folder[i];
      }
    }
    // Only the alias in front is replaced: the same name further on (in a
    // file name or a query) is part of the path.
    resolved += tail;
    if (has_prefix && prefix_flag) resolved.insert(0, text.substr(0, kVynPrefixLength));
    StoreText(path, size, resolved);
  } else {
    // No separator after the colon: folder and rest are joined with one, so
    // that "name:file" never runs the folder's last name into the file's.
    resolved = folder;
    if (!tail.empty() && !folder.empty() && !IsSeparator(folder.back())) resolved += '\\';
    resolved += tail;
    if (has_prefix && prefix_flag) resolved.insert(0, text.substr(0, kVynPrefixLength));
    StoreText(path, size, resolved);
    // SmartNormalizePath drops a "vyn:" prefix: keep it when the alias asks.
    char* body = *path + (has_prefix && prefix_flag ? kVynPrefixLength : 0);
    if (*body) SmartNormalizePath(body, *size - static_cast<size_t>(body - *path));
  }
  return 1;
}

int ResolvePath(char** path, size_t* size, const char* base_folder) {
  if (!path || !*path || !size || !**path) return 0;
  ExpandEnvironment(path, size);
  if (ResolvePathAlias(path, size, FALSE)) return 1;
  if (!IsLoaderRelativePath(*path)) return 0;

  std::string text(*path);
  bool has_prefix = IsVYNPath(text.c_str());
  std::string prefix = has_prefix ? text.substr(0, kVynPrefixLength) : std::string();
  std::string rest = has_prefix ? text.substr(kVynPrefixLength) : text;

  bool one_separator = !rest.empty() && IsSeparator(rest[0]) && !(rest.size() > 1 && IsSeparator(rest[1]));
  if (one_separator) {
    std::string loader;
    int prefix_flag = 1;
    bool has_loader = LookupPathAlias("loader", &loader, &prefix_flag) != 0;
    if (has_loader) {
      if (!loader.empty() && IsSeparator(loader.back())) loader.pop_back();
      rest.insert(0, loader);
    }
    char separator = !rest.empty() && rest[0] == '\\' ? '\\' : '/';
    for (char& c : rest) {
      if (IsSeparator(c)) c = separator;
    }
    if (has_loader && prefix_flag == 0) prefix.clear();
    StoreText(path, size, prefix + rest);
    return 1;
  }

  if (base_folder && *base_folder) {
    std::string resolved(base_folder);
    if (!IsSeparator(resolved.back())) resolved += '\\';
    resolved += rest;
    StoreText(path, size, prefix + resolved);
    SmartNormalizePath(*path, *size);
    return 1;
  }
  return 0;
}

char* VariantToResolvedPath(const VARIANT* value, int spare, BOOL normalize) {
  if (spare < 0) spare = 0;
  char* text = VariantToAnsiString(value, spare);
  if (!text || !*text) return text;
  int length = static_cast<int>(strlen(text));
  text = ExpandMacros(text, &length, nullptr, kMacroExpandGrow);
  if (!text) return nullptr;

  size_t room = static_cast<size_t>(spare) > kPathSpareRoom ? static_cast<size_t>(spare) : kPathSpareRoom;
  size_t size = strlen(text) + 1 + room;
  char* path = static_cast<char*>(MemAlloc(size));
  memcpy(path, text, strlen(text) + 1);
  MemFree(text);
  ResolvePath(&path, &size, nullptr);
  if (normalize) SmartNormalizePath(path, size);
  // Keep the room the caller asked for after the final text.
  size_t needed = strlen(path) + 1 + static_cast<size_t>(spare);
  if (size < needed) path = static_cast<char*>(MemReAlloc(needed, path));
  return path;
}
