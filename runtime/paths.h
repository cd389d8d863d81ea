// Paths and URLs: which kind a path is, its normal forms, URL cracking,
// path comparison and the table of path aliases.
//
// Paths reach the system with the system's own "vyn:" prefix, with forward or
// backward slashes, as "file:" URLs, as web URLs, relative to the loader or
// with an alias name ("loader:") in front. The functions here work in place
// on ANSI text buffers unless said otherwise. A function that can make a path
// longer takes the buffer's size; the forms without a size rely on the
// project's convention that a path buffer has at least kPathSpareRoom bytes
// of room after its text.
//
// Threads: everything but the alias table works only on the caller's
// buffers; the alias table has its own lock.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstddef>
#include <string>

class KeyedList;

// Room a caller leaves after a path text for the functions that extend it.
constexpr size_t kPathSpareRoom = 260;

// Nonzero when the path starts with "vyn:" (any case); with `remove` the four
// prefix characters are removed in place.
BOOL IsVYNPath(char* path, BOOL remove);
BOOL IsVYNPath(const char* path);
// The path behind an optional "vyn:" prefix (never null for a non-null path).
const char* SkipVYNPrefix(const char* path);

// After an optional "vyn:": "\\", "//", a letter A-Z/a-z and ":", or "file:"
// (any case).
BOOL IsAbsolutePath(const char* path);
// After an optional "vyn:": "//", "http:", "https:" or "www." (any case).
BOOL IsURLPath(const char* path);
// The text after the last '.' equals `extension` (no dot), ignoring case.
BOOL HasFileExtension(const char* path, const char* extension);
// After a leading "\\", at most one backslash (drive root, folder directly
// under it, a share).
BOOL IsTopLevelPath(const char* path);

// Absolute path to file-system form in place: '/' becomes '\', a "file:" URL
// is unescaped and loses its scheme ("\\" put in front for a host share).
// 1 when the path is absolute and now in that form, else 0 (text unchanged).
// Never makes the text longer.
int NormalizePathToFSFormat(char* path);
// URL-like path to URL form in place: '\' becomes '/'; a "//" host path
// becomes "file://" followed by its file-system form. 1 when the path is a
// URL and now in URL form, else 0. `size` is the buffer's size in bytes; 0
// means the buffer follows the kPathSpareRoom convention. When the "file://"
// form does not fit, the path is left in slash form and the result is 0.
int NormalizePathToURLFormat(char* path, size_t size = 0);
// Removes a "vyn:" prefix, then the file-system form, else the URL form. A
// relative path is left as it is (apart from the prefix).
void SmartNormalizePath(char* path, size_t size = 0);
// A new heap text (free with MemFree): the path normalised as
// SmartNormalizePath does, then "." and ".." segments resolved; null when the
// path cannot be canonicalised.
char* CanonicalizePathCopy(const char* path);
// The folder part of a path including its last separator, into `out` of
// `out_size` bytes. 1 on success; 0 when the path is neither absolute nor a
// URL, has no separator, or the folder does not fit with room to spare.
int GetPathFolder(char* out, const char* path, size_t out_size);
// Nonzero when both paths name the same file (long names, canonical forms,
// ignoring case). Two empty paths are equal.
BOOL PathsEqual(const char* first, const char* second);

// The parts of a URL. Every part is a zero-filled heap text of a fixed size;
// CrackURL never writes past a part (an over-long part is cut at its size
// and `truncated` is set).
struct URLParts {
  static constexpr size_t kSchemeSize = 34;
  static constexpr size_t kSlashesSize = 34;
  static constexpr size_t kUserInfoSize = 515;
  static constexpr size_t kHostSize = 2051;
  static constexpr size_t kPortSize = 34;
  static constexpr size_t kPathSize = 2051;
  static constexpr size_t kQuerySize = 2051;

  char* scheme = nullptr;     // "http:"
  char* slashes = nullptr;    // "//"
  char* user_info = nullptr;  // "user:pass@"
  char* host = nullptr;
  char* port = nullptr;       // without the ':'
  char* path = nullptr;       // "/a/b"
  char* query = nullptr;      // "?x=1"
  BOOL truncated = FALSE;     // some part was longer than its buffer
};
// Splits a URL (an optional "vyn:" prefix skipped) into its seven parts,
// allocating them. 0 for a null text (parts still allocated, empty), else 1.
int CrackURL(const char* url, URLParts* parts);
// Frees the seven parts (null pointers are fine).
void CrackURLFreeParts(URLParts* parts);

// The process-wide alias table: key the alias name (letter case counts),
// data a heap copy of the folder (owned), data size word the prefix flag
// (1: a path written with the alias keeps its "vyn:" prefix).
KeyedList* PathAliasTable();
// Stores (or replaces) the alias `name` for `folder`. 0 for an empty name.
int RegisterPathAlias(const char* folder, const char* name, int prefix_flag);
// Copies the alias's folder into `folder` (of `folder_size` bytes, cut to fit
// and terminated) and its prefix flag into `prefix_flag`. 0 when no alias has
// that exact name.
int LookupPathAlias(const char* name, char* folder, size_t folder_size, int* prefix_flag);
// The same into a string of any length.
int LookupPathAlias(const char* name, std::string* folder, int* prefix_flag);
