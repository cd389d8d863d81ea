// Paths and URLs (see paths.h).

#include "runtime/paths.h"

#include <shlwapi.h>

#include <cstring>
#include <string>

#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"

namespace {

constexpr char kVynPrefix[] = "vyn:";
// Must stay equal to the text length of kVynPrefix, since comparing, skipping and removing the
// prefix all use this number.
constexpr size_t kVynPrefixLength = 4;

bool StartsWithNoCase(const char* text, const char* prefix) {
  // The comparison stops at the end of a shorter text, so "ht" against "http:" is a plain mismatch
  // and nothing behind the terminator is read.
  return _strnicmp(text, prefix, strlen(prefix)) == 0;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void ReplaceChar(char* text, char from, char to) {
  for (; *text; ++text) {
    if (*text == from) *text = to;
  }
}

// Room of a buffer that follows the path-room convention.
size_t ConventionalSize(const char* path) { return strlen(path) + 1 + kPathSpareRoom; }

// Copies at most size - 1 bytes of [begin, begin + length) into a part and
// terminates it; true when all of it fitted.
bool CopyPart(char* part, size_t size, const char* begin, size_t length) {
  // The strict comparison keeps one byte for the terminator. With size 5 and a 9-character text, 4
  // characters are copied and the result is false. The size must be at least 1, because size - 1
  // would wrap round at 0.
  bool fits = length < size;
  if (!fits) length = size - 1;
  memcpy(part, begin, length);
  part[length] = 0;
  return fits;
}

}  // namespace

BOOL IsVYNPath(char* path, BOOL remove) {
  if (!path || _strnicmp(path, kVynPrefix, kVynPrefixLength) != 0) return FALSE;
  // Source and target overlap, hence memmove, and the + 1 brings the terminator along: for
  // "vyn:C:\x" five bytes move to the front.
  if (remove) memmove(path, path + kVynPrefixLength, strlen(path + kVynPrefixLength) + 1);
  return TRUE;
}

BOOL IsVYNPath(const char* path) { return path && _strnicmp(path, kVynPrefix, kVynPrefixLength) == 0; }

const char* SkipVYNPrefix(const char* path) {
  if (!path) return nullptr;
  // Skips a single prefix and returns a pointer into the caller's text, so the result lives only
  // as long as that text.
  return IsVYNPath(path) ? path + kVynPrefixLength : path;
}

BOOL IsAbsolutePath(const char* path) {
  if (!path) return FALSE;
  const char* p = SkipVYNPrefix(path);
  // Both characters must be the same kind of slash. The second is read only after the first
  // matched, so an empty text is not read past its terminator.
  if ((p[0] == '\\' && p[1] == '\\') || (p[0] == '/' && p[1] == '/')) return TRUE;
  // Nothing is asked of the text after the colon, so "z:" alone counts as absolute.
  if (IsAsciiLetter(p[0]) && p[1] == ':') return TRUE;
  return StartsWithNoCase(p, "file:");
}

BOOL IsURLPath(const char* path) {
  if (!path) return FALSE;
  const char* p = SkipVYNPrefix(path);
  // A "//" start is also absolute for IsAbsolutePath. NormalizePathToURLFormat uses that overlap
  // to tell host paths from web addresses.
  return (p[0] == '/' && p[1] == '/') || StartsWithNoCase(p, "http:") || StartsWithNoCase(p, "https:") ||
         StartsWithNoCase(p, "www.");
}

BOOL HasFileExtension(const char* path, const char* extension) {
  if (!path || !extension) return FALSE;
  // The last dot of the whole text decides, even one in a folder name: "C:\a.b\readme" yields
  // "b\readme" as its extension, which does not equal "readme" or "b".
  const char* dot = strrchr(path, '.');
  if (!dot) return FALSE;
  return _stricmp(dot + 1, extension) == 0;
}

BOOL IsTopLevelPath(const char* path) {
  if (!path) return FALSE;
  const char* p = path;
  // The two leading backslashes of a share are not counted, so "\\server\share" has one and
  // passes, while "C:\Windows\System32" has two and fails.
  if (p[0] == '\\' && p[1] == '\\') p += 2;
  int count = 0;
  for (; *p; ++p) {
    if (*p == '\\') ++count;
  }
  return count <= 1;
}

int NormalizePathToFSFormat(char* path) {
  if (!path || !*path) {
    LogPrintf("@NormalizePathToFSFormat: Path Is Empty");
    return 0;
  }
  // Checked before the first write, which is what leaves a relative path or a web URL unchanged
  // when the result is 0.
  if (!IsAbsolutePath(path)) return 0;
  ReplaceChar(path, '/', '\\');
  // Looks at the very start of the text, without skipping "vyn:". SmartNormalizePath therefore
  // removes the prefix before it calls this function.
  if (!StartsWithNoCase(path, "file:")) return 1;

  DWORD length = static_cast<DWORD>(strlen(path));
  // Works in the same buffer, which is why no output buffer is given: "%20" becomes one space. The
  // second flag leaves a '?' or '#' and the text behind it as they are.
  UrlUnescapeA(path, nullptr, &length, URL_UNESCAPE_INPLACE | URL_DONT_UNESCAPE_EXTRA_INFO);
  // Unescaping only shortens; "file:" and the leading separators go.
  size_t total = strlen(path);
  size_t skip = 5;
  while (skip < total && path[skip] == '\\') ++skip;
  memmove(path, path + skip, total - skip + 1);
  if (path[0] && path[1] != ':' && path[1] != '|') {
    // A host share: "\\" in front (the removed "file:" made room for it).
    size_t rest = strlen(path);
    memmove(path + 2, path, rest + 1);
    path[0] = '\\';
    path[1] = '\\';
  }
  return 1;
}

int NormalizePathToURLFormat(char* path, size_t size) {
  if (!path || !*path) {
    LogPrintf("@NormalizePathToURLFormat: Path Is Empty");
    return 0;
  }
  if (!IsURLPath(path)) return 0;
  // Measured before the text is changed. It is a promise by the caller about the room behind the
  // text, which cannot be verified here.
  if (size == 0) size = ConventionalSize(path);
  ReplaceChar(path, '\\', '/');
  if (!IsAbsolutePath(path)) return 1;

  // A "//" host path: "file://" in front of its file-system form.
  static constexpr char kFileScheme[] = "file://";
  constexpr size_t kSchemeLength = sizeof(kFileScheme) - 1;
  size_t length = strlen(path);
  // Checked before the conversion, so a refusal leaves the slash form readable. The length
  // measured here is enough because the file-system form is never longer. A 28-character path
  // needs 28 + 7 + 1 = 36 bytes.
  if (length + kSchemeLength + 1 > size) return 0;
  NormalizePathToFSFormat(path);
  // Measured again because the text was just converted. The move then takes the terminator along,
  // so the scheme is copied without its own.
  length = strlen(path);
  memmove(path + kSchemeLength, path, length + 1);
  memcpy(path, kFileScheme, kSchemeLength);
  return 1;
}

void SmartNormalizePath(char* path, size_t size) {
  if (!path || !*path) {
    LogPrintf("@SmartNormalizePath: Path Is Empty");
    return;
  }
  IsVYNPath(path, TRUE);
  if (!NormalizePathToFSFormat(path)) NormalizePathToURLFormat(path, size);
}

char* CanonicalizePathCopy(const char* path) {
  if (!path || !*path) {
    LogPrintf("@SmartNormalizePath: Path Is Empty");
    return nullptr;
  }
  size_t length = strlen(path);
  // The spare room is allocated for real, and the same size is handed on, so the normalisers have
  // a true limit to check against.
  size_t size = length + 1 + kPathSpareRoom;
  char* copy = static_cast<char*>(MemAlloc(size));
  memcpy(copy, path, length + 1);
  SmartNormalizePath(copy, size);

  // PathCanonicalizeA writes at most MAX_PATH characters and refuses longer
  // input, so the result buffer of length + 261 bytes always holds it.
  size_t result_size = strlen(copy) + 1 + kPathSpareRoom;
  if (result_size < MAX_PATH + 1) result_size = MAX_PATH + 1;
  char* result = static_cast<char*>(MemAlloc(result_size));
  // The length is tested first, so PathCanonicalizeA is not called at all for a text of MAX_PATH
  // characters or more. Both that case and a failed call free the result and return null.
  BOOL ok = strlen(copy) < MAX_PATH && PathCanonicalizeA(result, copy);
  MemFree(copy);
  if (!ok) {
    MemFree(result);
    return nullptr;
  }
  return result;
}

int GetPathFolder(char* out, const char* path, size_t out_size) {
  if (!out || !path || !*path) return 0;
  size_t length = strlen(path);
  size_t size = length + 1 + kPathSpareRoom;
  // Filled with zeros, so the memcpy below can leave out the terminator. The caller's path stays
  // untouched because the normalisers write only to this copy.
  std::string copy(size, '\0');
  memcpy(copy.data(), path, length);
  char separator;
  // The form that succeeds decides which separator ends the folder: '\' for absolute paths, '/'
  // for web URLs.
  if (NormalizePathToFSFormat(copy.data())) {
    separator = '\\';
  } else if (NormalizePathToURLFormat(copy.data(), size)) {
    separator = '/';
  } else {
    return 0;
  }
  const char* last = strrchr(copy.c_str(), separator);
  if (!last) return 0;
  size_t folder_length = static_cast<size_t>(last - copy.c_str()) + 1;
  // Asks for one byte more than the terminator needs. The folder "C:\abcdef\" has 10 characters
  // and so needs a buffer of 12 bytes.
  if (out_size < folder_length + 2) return 0;
  memcpy(out, copy.c_str(), folder_length);
  out[folder_length] = 0;
  return 1;
}

namespace {

// The long, canonical form of a path for comparison.
std::string ComparablePath(const char* path) {
  std::string text(path);
  if (text.size() <= MAX_PATH - 1) {
    char long_name[MAX_PATH + 1] = {};
    DWORD length = GetLongPathNameA(text.c_str(), long_name, MAX_PATH);
    // Zero means the lookup failed, for instance because the file does not exist, and the text is
    // kept. A value of MAX_PATH or more is the size needed, not a name.
    if (length > 0 && length < MAX_PATH) text = long_name;
  }
  char* canonical = CanonicalizePathCopy(text.c_str());
  // Without a canonical form, as for an over-long path, the comparison falls back on the text as
  // it stands.
  if (canonical) {
    text = canonical;
    MemFree(canonical);
  }
  return text;
}

}  // namespace

BOOL PathsEqual(const char* first, const char* second) {
  bool first_empty = !first || !*first;
  bool second_empty = !second || !*second;
  // Returning here also keeps null pointers away from ComparablePath, which builds a string from
  // its argument.
  if (first_empty || second_empty) return first_empty == second_empty;
  return _stricmp(ComparablePath(first).c_str(), ComparablePath(second).c_str()) == 0;
}

// ---------------------------------------------------------------------------
// URLs.

int CrackURL(const char* url, URLParts* parts) {
  if (!parts) return 0;
  // All parts are allocated before the text is looked at, so CrackURLFreeParts is due even after a
  // 0 for a null text. Old pointers are overwritten: free a used URLParts before passing it again.
  // Parts that get no text rely on the zero-filled memory to be empty strings.
  parts->scheme = static_cast<char*>(MemAlloc(URLParts::kSchemeSize));
  parts->slashes = static_cast<char*>(MemAlloc(URLParts::kSlashesSize));
  parts->user_info = static_cast<char*>(MemAlloc(URLParts::kUserInfoSize));
  parts->host = static_cast<char*>(MemAlloc(URLParts::kHostSize));
  parts->port = static_cast<char*>(MemAlloc(URLParts::kPortSize));
  parts->path = static_cast<char*>(MemAlloc(URLParts::kPathSize));
  parts->query = static_cast<char*>(MemAlloc(URLParts::kQuerySize));
  parts->truncated = FALSE;
  if (!url) return 0;

  bool fits = true;
  std::string rest(SkipVYNPrefix(url));

  // The scheme counts only at the start of the text: a scheme named inside a
  // query or a path does not split the URL.
  static const char* const kSchemes[] = {"http:", "https:", "ftp:", "file:", "news:", "mailto:", "mms:"};
  for (const char* scheme : kSchemes) {
    if (StartsWithNoCase(rest.c_str(), scheme)) {
      size_t length = strlen(scheme);
      // The operator &= does not short-circuit, so each part is copied even after an earlier one
      // was cut, and one false sticks. The scheme is taken from the text and keeps its letter
      // case.
      fits &= CopyPart(parts->scheme, URLParts::kSchemeSize, rest.c_str(), length);
      rest.erase(0, length);
      break;
    }
  }

  size_t slashes = 0;
  while (slashes < 2 && slashes < rest.size() && (rest[slashes] == '/' || rest[slashes] == '\\')) {
    parts->slashes[slashes] = '/';
    ++slashes;
  }
  rest.erase(0, slashes);

  size_t query = rest.find('?');
  if (query != std::string::npos) {
    fits &= CopyPart(parts->query, URLParts::kQuerySize, rest.c_str() + query, rest.size() - query);
    rest.resize(query);
  }

  // The authority ends at the first separator; user information and port
  // are looked for inside it only.
  size_t authority_end = rest.find('/');
  if (authority_end == std::string::npos) authority_end = rest.find('\\');
  if (authority_end == std::string::npos) authority_end = rest.size();

  // Searches backwards from the end of the authority, so the last '@' in it splits: "a@b@host"
  // gives "a@b@" and "host".
  size_t at = rest.rfind('@', authority_end == 0 ? 0 : authority_end - 1);
  if (at != std::string::npos && at < authority_end) {
    fits &= CopyPart(parts->user_info, URLParts::kUserInfoSize, rest.c_str(), at + 1);
    rest.erase(0, at + 1);
    authority_end -= at + 1;
  }

  size_t colon = rest.find(':');
  if (colon != std::string::npos && colon < authority_end) {
    fits &= CopyPart(parts->host, URLParts::kHostSize, rest.c_str(), colon);
    fits &= CopyPart(parts->port, URLParts::kPortSize, rest.c_str() + colon + 1, authority_end - colon - 1);
  } else {
    fits &= CopyPart(parts->host, URLParts::kHostSize, rest.c_str(), authority_end);
  }
  if (authority_end < rest.size()) {
    fits &= CopyPart(parts->path, URLParts::kPathSize, rest.c_str() + authority_end, rest.size() - authority_end);
  }

  if (!fits) {
    // A cut part still gives the result 1, so a caller that needs whole parts must look at this
    // flag.
    parts->truncated = TRUE;
    LogPrintf("@CrackURL: a part of the URL was longer than its buffer and was cut");
  }
  return 1;
}

void CrackURLFreeParts(URLParts* parts) {
  if (!parts) return;
  for (char** part : {&parts->scheme, &parts->slashes, &parts->user_info, &parts->host, &parts->port, &parts->path,
                      &parts->query}) {
    // Each pointer is cleared after its block is freed, so a second call frees nothing twice.
    MemFree(*part);
    *part = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Aliases.

KeyedList* PathAliasTable() {
  // Never destroyed: resolvers may run on any thread until the process ends.
  static KeyedList* table = KeyedList::Create();
  // The static is initialised once even when several threads make the first call together, and all
  // callers share the one table.
  return table;
}

int RegisterPathAlias(const char* folder, const char* name, int prefix_flag) {
  if (!name || !*name) return 0;
  char* copy = MemStrDup(folder ? folder : "");
  LLITEM* node = PathAliasTable()->SetString(name, LLF_DATA_HEAP, copy,
                                             reinterpret_cast<void*>(static_cast<intptr_t>(prefix_flag)), 1);
  // Without a node the table has not taken over the copy, so it is freed here. After success it
  // belongs to the table.
  if (!node) {
    MemFree(copy);
    return 0;
  }
  return 1;
}

int LookupPathAlias(const char* name, char* folder, size_t folder_size, int* prefix_flag) {
  if (!name || !*name) return 0;
  KeyedList* table = PathAliasTable();
  // The section is held from the search until the folder is copied out, because another thread may
  // replace the alias and its text in between.
  table->EnterSection();
  int found = 0;
  LONG position = table->FindString(name, 1);
  LLITEM* node = position >= 0 ? table->GetNodeAt(position) : nullptr;
  if (node) {
    found = 1;
    if (folder && folder_size > 0) {
      const char* text = static_cast<const char*>(node->data);
      // Cutting is not reported, as the result is still 1. Use the overload with std::string where
      // the whole folder matters.
      CopyPart(folder, folder_size, text ? text : "", text ? strlen(text) : 0);
    }
    if (prefix_flag) *prefix_flag = static_cast<int>(reinterpret_cast<intptr_t>(node->object));
  }
  table->LeaveSection();
  return found;
}

int LookupPathAlias(const char* name, std::string* folder, int* prefix_flag) {
  if (!name || !*name) return 0;
  KeyedList* table = PathAliasTable();
  table->EnterSection();
  int found = 0;
  LONG position = table->FindString(name, 1);
  LLITEM* node = position >= 0 ? table->GetNodeAt(position) : nullptr;
  if (node) {
    found = 1;
    if (folder) folder->assign(node->data ? static_cast<const char*>(node->data) : "");
    if (prefix_flag) *prefix_flag = static_cast<int>(reinterpret_cast<intptr_t>(node->object));
  }
  // Reached whether or not the name was found. For an unknown name, folder and prefix_flag keep
  // the caller's values.
  table->LeaveSection();
  return found;
}
