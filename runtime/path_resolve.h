// Resolving the paths that definitions and pages write: environment strings,
// path aliases written "name:" in front of a path, and paths relative to the
// loader's folder.
//
// Order of decisions for a path from a page: macros (by the caller),
// environment strings, alias, loader-relative placement, normal form; the
// file operation itself then tries the mounted package, a URL download and
// the file system.
//
// Threads: any thread. The alias table has its own lock; the in-memory page
// prefix is set once at start-up before other threads run.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstddef>

// Expands environment strings (with `expand`) and then an alias written as
// "name:" at the start of the path (after an optional "vyn:"; the name is a
// key of the alias table, letter case counting): that "name:" (only the one
// in front) is replaced by the alias's folder without its trailing
// separator, whose separators are made to match the separator that follows
// the colon; when that separator is a doubled backslash ("name:\\x", a
// path written with escaped separators) every separator of the folder is
// doubled too, except its root (a URL's "scheme://", the leading pair of a
// network name).
// When no separator follows the colon the folder and the rest are joined
// with a backslash and the result normalised (SmartNormalizePath). An alias
// registered with prefix flag 0 removes the "vyn:" prefix.
// `path` is a heap block (MemAlloc) of `*size` bytes, which the call may
// reallocate (updating both). 1 when an alias was applied, else 0.
int ResolvePathAlias(char** path, size_t* size, BOOL expand);

// Resolves a path in place: environment strings, then an alias, else for a
// loader-relative path:
//   - one leading separator: the "loader" alias's folder goes in front (after
//     a "vyn:" prefix) and every separator becomes the kind that then stands
//     first ('\' when that is a backslash, else '/'); the "vyn:" prefix is
//     removed when the "loader" alias has prefix flag 0;
//   - otherwise, with `base_folder`: the folder and a backslash go in front
//     and the result is normalised.
// `path` is a heap block (MemAlloc) of `*size` bytes, which the call may
// reallocate (updating both). 1 when the path was changed to a resolved one,
// else 0 (the path stays as expanded).
int ResolvePath(char** path, size_t* size, const char* base_folder);

// True for a path that, after an optional "vyn:", is not absolute, no URL, no
// in-memory page name and no entry of the mounted package.
bool IsLoaderRelativePath(const char* path);

// In-memory pages: their names begin (after an optional "vyn:") with the
// prefix "<program folder>\appid.<process id>.ic". The loader sets it once at
// start-up; until then no path is an in-memory page.
void SetInMemoryPagePrefix(const char* prefix);
const char* InMemoryPagePrefix();
// The rest of the path behind the prefix (letter case ignored) when the path
// names an in-memory page, else null.
const char* IsMemoryPagePath(const char* path);

// The path a page hands over in a VARIANT (a VT_BYREF|VT_VARIANT is
// followed): its text with macros expanded, resolved by ResolvePath (no base
// folder) and, with `normalize`, normalised by SmartNormalizePath. A new heap
// text (free with MemFree) with at least `spare` bytes of room after it; an
// empty text as it is; null for a value that holds no text.
char* VariantToResolvedPath(const VARIANT* value, int spare, BOOL normalize);
