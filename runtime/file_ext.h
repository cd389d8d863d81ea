// File-system wrappers with retries ("Ext" functions).
//
// Every change the system makes to the file system goes through these
// wrappers. Each wraps one system call and retries it on transient failures
// (a file held open by a virus scanner, an indexer or another instance):
// five attempts 500 ms apart, giving up at once on ERROR_FILE_NOT_FOUND and
// ERROR_PATH_NOT_FOUND, with one log line for every failed attempt. Results:
// nonzero for success, 0 for failure with the thread's last error set by the
// failing system call (logging keeps it).
//
// A second group answers questions about paths and knows the mounted
// package's virtual files.
//
// Threads: any thread may call these functions; they keep no shared state
// and block the calling thread while they sleep between attempts.
// RemoveDirectoryExt may move the process-wide current directory.
#pragma once

#include <windows.h>

#include <type_traits>

// ---------------------------------------------------------------------------
// The retry loop, as a function of its own so that every opener and changer
// of files shares it (the virtual file system's CreateFileExt runs its
// attempts through it).

constexpr int kFileRetryAttempts = 5;
constexpr DWORD kFileRetryDelayMs = 500;

// What one attempt reports to the loop.
enum class FileAttempt {
  kSucceeded,  // done: the loop returns nonzero
  kFailed,     // failed with the thread's last error: the loop decides
  kAbandoned,  // failed for good (the attempt logged what it had to): the
               // loop returns 0 at once, without a log line
};

// The three kinds of log line of one wrapper. Each format takes the path (or
// the source and then the target when `target` is given), then the error
// code; the retry line takes the delay in milliseconds last.
struct FileRetryLines {
  const char* failed;  // "not found" errors, and any failure without retries
  const char* retry;   // every other failed attempt while retrying
  const char* final;   // after the last failed attempt; null for none
};

// Runs `attempt(context)` up to `attempts` times (1 for no retries), sleeping
// kFileRetryDelayMs before every attempt after the first:
//   - success returns nonzero at once;
//   - ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND: the `failed` line, 0;
//   - with attempts <= 1, any failure: the `failed` line, 0;
//   - other failures: the `retry` line, then the next attempt; after the last
//     one the `final` line (when given) and 0.
// `error_out` (optional) receives the last error after every attempt. On a 0
// result the thread's last error is the one of the last attempt.
// `path` and `target` only feed the log lines; they must outlive the call.
using FileAttemptFunction = FileAttempt (*)(void* context);
BOOL RunFileAttempts(const FileRetryLines& lines, const char* path, const char* target, int attempts,
                     FileAttemptFunction attempt, void* context, DWORD* error_out = nullptr);

// The same with any callable returning FileAttempt.
template <typename Attempt>
BOOL RunFileAttempts(const FileRetryLines& lines, const char* path, const char* target, int attempts,
                     Attempt&& attempt, DWORD* error_out = nullptr) {
  return RunFileAttempts(
      lines, path, target, attempts,
      [](void* context) -> FileAttempt {
        return (*static_cast<std::remove_reference_t<Attempt>*>(context))();
      },
      const_cast<void*>(static_cast<const void*>(&attempt)), error_out);
}

// ---------------------------------------------------------------------------
// The mounted package and the network, as the path questions below see them.
// The virtual file system (package folder) and the HTTP client (network
// folder) live above this library; each installs its part once, from its own
// start-up or static initialiser, before other threads use the functions
// here. A null member keeps the built-in behaviour given with it. Every hook
// runs on the thread that called the function here and gets the context
// first; the context must stay valid until other hooks are installed.

struct VirtualFileHooks {
  void* context = nullptr;
  // Nonzero when the mounted package holds the path (any of its forms).
  // Built in: no path is a package entry.
  BOOL (*entry_exists)(void* context, const char* path) = nullptr;
  // Nonzero when the path is written under the package's root folder, which
  // exists on no disk: such a path is answered from the package alone and
  // never reaches the file system. Built in: never.
  BOOL (*names_virtual_root)(void* context, const char* path) = nullptr;
  // Opens a file as CreateFileExt does (package entry, URL download, file
  // system); `options` bit 0 asks for retries. Built in: CreateFileA on the
  // path without its "vyn:" prefix, once.
  HANDLE (*create_file)(void* context, const char* path, DWORD access, DWORD share,
                        DWORD disposition, DWORD flags_and_attributes, DWORD options) = nullptr;
  // Closes a handle variable as VFSCloseHandle does (the variable becomes
  // INVALID_HANDLE_VALUE). Built in: the system's close.
  BOOL (*close_handle)(void* context, HANDLE* handle) = nullptr;
  // Nonzero for a package (VFS) handle. Built in: never.
  BOOL (*is_package_handle)(void* context, HANDLE handle) = nullptr;
  // Reads from a file or package handle (as ReadFile; FALSE on failure).
  // Built in: ReadFile.
  BOOL (*read_file)(void* context, HANDLE file, void* buffer, DWORD size, DWORD* read) = nullptr;
};
// Installs the hooks; answers the ones installed before.
VirtualFileHooks SetVirtualFileHooks(const VirtualFileHooks& hooks);
VirtualFileHooks GetVirtualFileHooks();

// The URL seam, installed by start-up for the network code. urlExists
// answers nonzero when a URL answers a GET request with status 200; it runs
// on the thread that asks and may block for the request. Built in (null):
// every URL is missing. The context must stay valid until other hooks are
// installed.
struct URLProbeHooks {
  void* context = nullptr;
  BOOL (*urlExists)(void* context, const char* url) = nullptr;
};
// Installs the hooks; answers the ones installed before.
URLProbeHooks SetURLProbeHooks(const URLProbeHooks& hooks);

// Through the hooks: open, close and read a file or package handle.
HANDLE OpenFileThroughHooks(const char* path, DWORD access, DWORD share, DWORD disposition,
                            DWORD flags_and_attributes, DWORD options);
BOOL CloseFileThroughHooks(HANDLE* handle);
BOOL IsPackageHandle(HANDLE handle);

// ---------------------------------------------------------------------------
// Retrying wrappers. A null or empty path gives 0 at once without a log line.
// Paths are ANSI texts handed to the system unchanged (callers pass
// normalised paths, which carry no "vyn:" prefix).

// Creates one folder; succeeds without a system call when it exists already.
BOOL CreateDirectoryExt(const char* folder);
// Creates every missing parent folder of the path; succeeds at once when the
// path itself is an existing folder or has no parent to make.
BOOL CreateParentDirectory(const char* path);
// Deletes a file, clearing its attributes before every attempt.
// `error_out` (optional) receives the last error after every attempt.
BOOL DeleteFileExt(const char* file, DWORD* error_out = nullptr);
// Copies `source` onto `target` (overwriting). Equal paths (ignoring case)
// succeed without a system call.
BOOL CopyFileExt(const char* target, const char* source);
// Moves the file `source` to `target`.
BOOL MoveFileExt(const char* target, const char* source);
// Moves the folder `source` to `target`.
BOOL MoveDirectoryExt(const char* target, const char* source);
// Removes an empty folder, first moving the current directory off it.
BOOL RemoveDirectoryExt(DWORD* error_out, const char* folder);

// Empties a folder tree: every entry whose full path matches `filter` (a
// filter list as MatchNameFilter reads it; null, "" or "*" for all) is
// deleted, folders after emptying them; a junction or directory link is
// removed itself, never walked into. The folder itself stays. Refuses a
// drive root, a folder directly under it and a share root
// (ERROR_ACCESS_DENIED).
BOOL RemoveDirectoryTreeWorker(const char* folder, const char* filter);

// ---------------------------------------------------------------------------
// Questions about paths (aware of the mounted package; "vyn:" ignored).

// Attributes reported for a package entry: read-only, system and archive
// (scripts see the attribute bits 0x16).
constexpr DWORD kPackageEntryAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// -1 for a null or empty path; kPackageEntryAttributes for a package entry; the file system's attributes for an absolute path; -1 for anything
// else, without a system call.
DWORD GetFileAttributesExt(const char* path);
// Nonzero for a package entry, an existing file that is no folder, or a URL
// that answers a GET with status 200.
BOOL FileExistsExt(const char* path);
// Nonzero for an existing folder.
BOOL DirectoryExistsExt(const char* path);
// Short (8.3) form of a path. For a package entry the path itself is copied
// (cut to the buffer, always terminated) and the result is the buffer size;
// else GetShortPathNameA's result.
DWORD GetShortPathNameExt(const char* path, char* buffer, DWORD buffer_size);
// Replaces a path (in a buffer of `buffer_size` characters) by its short
// form when the system has one that opens the same file or folder; answers
// whether it did (a path that is short already counts). A package entry stays as it is. The check matters under
// Wine, which makes a short name from a hash of the long one: two names in
// one folder can share it, and the short form then opens whichever of them
// the folder lists first.
BOOL ShortenPathInPlace(char* path, DWORD buffer_size);
// Whether a file could be opened now: 0 when the existing file opens with the
// access of `kind` (1 read, 2 write, 3 execute) and no sharing (the handle is
// closed at once), else 2; any other kind gives 2. A package entry gives 0
// for the kinds 1 to 3.
int CheckFileAccess(const char* path, int kind);
// The MD5 digest of a file's whole content as 32 lower-case hexadecimal
// characters into `hex` (33 bytes). 0 when the file cannot be opened.
BOOL MD5FileByName(const char* path, char* hex);
