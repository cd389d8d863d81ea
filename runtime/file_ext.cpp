// File-system wrappers with retries (see file_ext.h).

#include "runtime/file_ext.h"

#include <cstring>
#include <string>

#include "runtime/heap.h"
#include "runtime/hook_slot.h"
#include "runtime/md5.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"

namespace {

// Constant-initialised: the file system installs its hooks from a static
// constructor of its own.
constinit HookSlot<VirtualFileHooks> g_hooks;
// Consulted only by FileExistsExt, for paths that are URLs.
HookSlot<URLProbeHooks> g_urlHooks;

bool IsEmpty(const char* text) { return !text || !*text; }

// Errors that RunFileAttempts treats as final: waiting is not expected to make a missing file or
// folder appear.
bool IsNotFoundError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Formats one of a wrapper's lines with its path (or source and target), the
// error and, for the retry line, the delay.
void LogAttemptLine(const char* format, const char* path, const char* target, DWORD error, bool with_delay) {
  // A null format leaves that line out of the log.
  if (!format) return;
  int code = static_cast<int>(error);
  int delay = static_cast<int>(kFileRetryDelayMs);
  // The formats are the wrappers' own constant texts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  if (target) {
    // The arguments must match the table in use: two texts when there is a target, one otherwise,
    // then the error and, for the retry line, the delay. A table with two %s must therefore never
    // be used without a target.
    if (with_delay) {
      LogPrintf(format, path, target, code, delay);
    } else {
      LogPrintf(format, path, target, code);
    }
  } else if (with_delay) {
    LogPrintf(format, path, code, delay);
  } else {
    LogPrintf(format, path, code);
  }
#pragma GCC diagnostic pop
}

// For attempts that have no reason to give up early; it does not produce kAbandoned.
FileAttempt FromResult(BOOL ok) { return ok ? FileAttempt::kSucceeded : FileAttempt::kFailed; }

// Makes every folder of `folder` from the root down; existing ones are kept,
// the server and share of a UNC path are skipped. True when the last folder
// exists or was made; the last error is the failing creation's.
bool MakeFolderPath(std::string folder) {
  // Forward slashes are turned first, so that the searches below need to look for one separator
  // only.
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  while (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
  // Also reached by a path of blanks removed down to nothing? No folder is named, so there is
  // nothing to make.
  if (folder.empty()) return true;

  size_t start = 0;
  if (folder.compare(0, 2, "\\\\") == 0) {
    // \\server\share\ : the first folder that can be made follows the share.
    size_t server_end = folder.find('\\', 2);
    // A server alone, or a server and share without a folder, leaves nothing that could be
    // created.
    if (server_end == std::string::npos) return true;
    size_t share_end = folder.find('\\', server_end + 1);
    if (share_end == std::string::npos) return true;
    // For "\\server\share\a\b" the share ends at index 14, so start is 15 and the first folder
    // made is "\\server\share\a".
    start = share_end + 1;
  } else if (folder.size() >= 2 && folder[1] == ':') {
    // "C:\a" starts at 3 and "C:a" at 2, so the drive itself is not passed to CreateDirectoryExt.
    start = folder.size() >= 3 && folder[2] == '\\' ? 3 : 2;
  }

  size_t position = start;
  // Each round takes the path up to the next separator: "C:\a\b" gives "C:\a", then "C:\a\b". At
  // the end next is the size, so position moves past it and the loop stops.
  while (position <= folder.size()) {
    size_t next = folder.find('\\', position);
    if (next == std::string::npos) next = folder.size();
    // Doubled separators give an empty name, which is skipped.
    if (next > position) {
      std::string part = folder.substr(0, next);
      // CreateDirectoryExt has its own retry loop, so when this runs under CreateParentDirectory
      // the attempts of both loops multiply.
      if (!DirectoryExistsExt(part.c_str()) && !CreateDirectoryExt(part.c_str())) return false;
    }
    position = next + 1;
  }
  return true;
}

// Fewer than two backslashes after a leading "\\".
bool HasNoParentToMake(const char* path) {
  // Counts separators of both kinds: "C:\a.txt" has one, so its parent is the drive root and needs
  // no making; "C:\a\b.txt" has two. RemoveDirectoryTreeWorker uses the same count to refuse paths
  // this close to a root.
  const char* p = path;
  if (p[0] == '\\' && p[1] == '\\') p += 2;
  int count = 0;
  for (; *p; ++p) {
    if (*p == '\\' || *p == '/') ++count;
  }
  return count < 2;
}

BOOL CreateParentFolders(const char* path) {
  if (HasNoParentToMake(path)) return TRUE;
  std::string folder(path);
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  // Everything after the last separator is dropped: "C:\a\b\f.txt" gives "C:\a\b". A path that
  // ends in a separator names its whole folder this way.
  size_t cut = folder.rfind('\\');
  if (cut == std::string::npos) return TRUE;
  folder.resize(cut);
  return MakeFolderPath(folder) ? TRUE : FALSE;
}

BOOL RemoveFolder(const char* folder) {
  // Windows does not remove a folder that is the process's current directory, so the process first
  // steps up to the parent when the two are the same.
  char current[MAX_PATH + 1] = {};
  DWORD length = GetCurrentDirectoryA(sizeof(current), current);
  // Zero means the call failed, and a length of the buffer size or more means the text did not
  // fit; in both cases the step up is left out.
  if (length > 0 && length < sizeof(current)) {
    std::string here(current), target(folder);
    while (here.size() > 3 && here.back() == '\\') here.pop_back();
    while (target.size() > 3 && target.back() == '\\') target.pop_back();
    if (_stricmp(here.c_str(), target.c_str()) == 0) {
      size_t cut = here.rfind('\\');
      if (cut != std::string::npos) {
        // The backslash must stay, because "C:" alone means the current directory of that drive
        // and not its root.
        here.resize(cut == 2 ? 3 : cut);  // "C:" becomes "C:\"
        // The current directory belongs to the whole process, and the change stays after this
        // function returns.
        SetCurrentDirectoryA(here.c_str());
      }
    }
  }
  return RemoveDirectoryA(folder);
}

// The three lines serve, in order, a failure that ends the loop at once, a failed attempt within
// the loop, and the end of all attempts. Each takes the path and then the error.
const FileRetryLines kCreateDirectoryLines = {
    "CreateDirectoryExt: \"%s\" - Failed (%d)",
    "CreateDirectoryExt: \"%s\" - Failed (%d) - Retrying in %d ms",
    "CreateDirectoryExt: \"%s\" - Failed - Error %d",
};
const FileRetryLines kCreateParentLines = {
    "CreateParentDirectory: \"%s\" - Failed (%d)",
    "CreateParentDirectory: \"%s\" - Failed (%d) - Retrying in %d ms",
    "CreateParentDirectory: \"%s\" - Failed - Error %d",
};
const FileRetryLines kDeleteFileLines = {
    "DeleteFileExt: \"%s\" - Failed (%d) ",
    "DeleteFileExt: \"%s\" - Failed (%d) - Retrying in %d ms",
    "DeleteFileExt: \"%s\" - Failed - Error %d",
};
// The first text is the source and the second the target, the reverse of CopyFileExt's parameters;
// the wrappers pass them to the loop in this order.
const FileRetryLines kCopyFileLines = {
    "CopyFileExt: \"%s\" to \"%s\" - Failed (%d)",
    "CopyFileExt: \"%s\" to \"%s\" - Failed (%d) - Retrying in %d ms",
    "CopyFileExt: \"%s\" to \"%s\" - Failed - Error %d",
};
const FileRetryLines kMoveFileLines = {
    "MoveFileExt: \"%s\" to \"%s\" - Failed (%d)",
    "MoveFileExt: \"%s\" to \"%s\" - Failed (%d) - Retrying in %d ms",
    "MoveFileExt: \"%s\" to \"%s\" - Failed - Error %d",
};
const FileRetryLines kMoveDirectoryLines = {
    "MoveDirectoryExt: \"%s\" to \"%s\" - Failed (%d)",
    "MoveDirectoryExt: \"%s\" to \"%s\" - Failed (%d) - Retrying in %d ms",
    "MoveDirectoryExt: \"%s\" to \"%s\" - Failed - Error %d",
};
const FileRetryLines kRemoveDirectoryLines = {
    "RemoveDirectoryExt: \"%s\" - Failed (%d)",
    "RemoveDirectoryExt: \"%s\" - Failed (%d) - Retrying in %d ms",
    "RemoveDirectoryExt: \"%s\" - Failed - Error %d",
};

}  // namespace

// ---------------------------------------------------------------------------
// Hooks.

VirtualFileHooks SetVirtualFileHooks(const VirtualFileHooks& hooks) { return g_hooks.Install(hooks); }
VirtualFileHooks GetVirtualFileHooks() { return g_hooks.Get(); }

namespace {

// Without a hook there are no package entries, and the callers go on to the disk.
BOOL HookedEntryExists(const char* path) {
  VirtualFileHooks hooks = g_hooks.Get();
  return hooks.entry_exists && hooks.entry_exists(hooks.context, path);
}

// True for a path that lies in the virtual tree whether or not the entry exists. Callers ask
// HookedEntryExists first, so a yes here means "belongs there but is missing".
BOOL HookedNamesVirtualRoot(const char* path) {
  VirtualFileHooks hooks = g_hooks.Get();
  return hooks.names_virtual_root && hooks.names_virtual_root(hooks.context, path);
}

// Has the form of the reader that MD5FileToHex takes, so hashing works on package handles as on
// ordinary ones.
BOOL ReadThroughHooks(HANDLE file, void* buffer, DWORD size, DWORD* read) {
  VirtualFileHooks hooks = g_hooks.Get();
  if (hooks.read_file) return hooks.read_file(hooks.context, file, buffer, size, read);
  return ReadFile(file, buffer, size, read, nullptr);
}

}  // namespace
URLProbeHooks SetURLProbeHooks(const URLProbeHooks& hooks) { return g_urlHooks.Install(hooks); }

HANDLE OpenFileThroughHooks(const char* path, DWORD access, DWORD share, DWORD disposition,
                            DWORD flags_and_attributes, DWORD options) {
  VirtualFileHooks hooks = g_hooks.Get();
  // An installed hook takes over completely: it receives the path unchecked and with its prefix,
  // and it alone sees options.
  if (hooks.create_file) {
    return hooks.create_file(hooks.context, path, access, share, disposition, flags_and_attributes, options);
  }
  if (IsEmpty(path)) {
    // CreateFileA is not reached for an empty path, so the error is set here for callers that read
    // it.
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileA(SkipVYNPrefix(path), access, share, nullptr, disposition, flags_and_attributes, nullptr);
}

BOOL CloseFileThroughHooks(HANDLE* handle) {
  VirtualFileHooks hooks = g_hooks.Get();
  if (hooks.close_handle) return hooks.close_handle(hooks.context, handle);
  if (!handle || !IsValidHandle(*handle)) return FALSE;
  // The caller's variable is invalidated before the handle is closed, so a second call with it
  // returns FALSE instead of closing the number again.
  HANDLE value = *handle;
  *handle = INVALID_HANDLE_VALUE;
  return CloseKernelHandle(value);
}

BOOL IsPackageHandle(HANDLE handle) {
  VirtualFileHooks hooks = g_hooks.Get();
  return hooks.is_package_handle ? hooks.is_package_handle(hooks.context, handle) : FALSE;
}

// ---------------------------------------------------------------------------
// The retry loop.

BOOL RunFileAttempts(const FileRetryLines& lines, const char* path, const char* target, int attempts,
                     FileAttemptFunction attempt, void* context, DWORD* error_out) {
  // At least one attempt runs, even for zero or a negative count.
  if (attempts < 1) attempts = 1;
  DWORD error = 0;
  for (int n = 1; n <= attempts; ++n) {
    // The wait comes between attempts only: three attempts wait twice, and a first success does
    // not wait at all.
    if (n > 1) Sleep(kFileRetryDelayMs);
    FileAttempt result = attempt(context);
    // Must directly follow the attempt, since any other call could replace the last error.
    // Attempts therefore have to leave their own error in place when they fail.
    error = GetLastError();
    if (error_out) *error_out = error;
    if (result == FileAttempt::kSucceeded) return TRUE;
    // The attempt itself asked to stop, so nothing is logged and no further try is made.
    if (result == FileAttempt::kAbandoned) {
      SetLastError(error);
      return FALSE;
    }
    if (IsNotFoundError(error) || attempts == 1) {
      LogAttemptLine(lines.failed, path, target, error, false);
      // Logging may change the last error, so the attempt's error is put back for the caller.
      SetLastError(error);
      return FALSE;
    }
    LogAttemptLine(lines.retry, path, target, error, true);
  }
  LogAttemptLine(lines.final, path, target, error, false);
  SetLastError(error);
  return FALSE;
}

// ---------------------------------------------------------------------------
// Retrying wrappers.

BOOL CreateDirectoryExt(const char* folder) {
  if (IsEmpty(folder)) return FALSE;
  DWORD attributes = GetFileAttributesExt(SkipVYNPrefix(folder));
  // An existing folder is a success without an attempt. An existing file of that name is not: it
  // goes on to the loop and fails there.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return TRUE;
  return RunFileAttempts(kCreateDirectoryLines, folder, nullptr, kFileRetryAttempts, [&] {
    if (CreateDirectoryA(folder, nullptr)) return FileAttempt::kSucceeded;
    // Made meanwhile by another thread or process: that is what was asked.
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
      DWORD now = GetFileAttributesA(folder);
      if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) return FileAttempt::kSucceeded;
      // The attribute query may have replaced the error, and the loop reads it right after this
      // function.
      SetLastError(error);
    }
    return FileAttempt::kFailed;
  });
}

BOOL CreateParentDirectory(const char* path) {
  if (IsEmpty(path)) return FALSE;
  // If the path is itself a folder, its parent exists too.
  if (DirectoryExistsExt(path)) return TRUE;
  return RunFileAttempts(kCreateParentLines, path, nullptr, kFileRetryAttempts,
                         [&] { return FromResult(CreateParentFolders(path)); });
}

BOOL DeleteFileExt(const char* file, DWORD* error_out) {
  if (IsEmpty(file)) return FALSE;
  return RunFileAttempts(
      kDeleteFileLines, file, nullptr, kFileRetryAttempts,
      [&] {
        // DeleteFileA refuses a read-only file, so the attributes are reset first. The result is
        // not checked: for a missing file DeleteFileA reports the error, and the loop then stops
        // after that one attempt.
        SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL);
        return FromResult(DeleteFileA(file));
      },
      error_out);
}

BOOL CopyFileExt(const char* target, const char* source) {
  if (IsEmpty(target) || IsEmpty(source)) return FALSE;
  // Names that differ only in letter case count as the same file, and nothing is copied. The
  // source is not checked for existence here.
  if (_stricmp(target, source) == 0) return TRUE;
  return RunFileAttempts(kCopyFileLines, source, target, kFileRetryAttempts, [&] {
    // CopyFileA fails on an existing target that is hidden or read-only; resetting the attributes
    // lets it be overwritten, which the FALSE below allows.
    SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);
    return FromResult(CopyFileA(source, target, FALSE));
  });
}

BOOL MoveFileExt(const char* target, const char* source) {
  if (IsEmpty(target) || IsEmpty(source)) return FALSE;
  if (_stricmp(target, source) == 0) return TRUE;
  return RunFileAttempts(kMoveFileLines, source, target, kFileRetryAttempts, [&] {
    SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);
    // MoveFileA does not replace an existing target, so the caller has to clear the way first.
    return FromResult(MoveFileA(source, target));
  });
}

BOOL MoveDirectoryExt(const char* target, const char* source) {
  if (IsEmpty(target) || IsEmpty(source)) return FALSE;
  if (_stricmp(target, source) == 0) return TRUE;
  // MoveFileA moves a folder only within one volume; to another volume the attempts fail.
  return RunFileAttempts(kMoveDirectoryLines, source, target, kFileRetryAttempts,
                         [&] { return FromResult(MoveFileA(source, target)); });
}

BOOL RemoveDirectoryExt(DWORD* error_out, const char* folder) {
  // The folder has to be empty already. ERROR_DIR_NOT_EMPTY is not among the errors that end the
  // loop at once, so a folder with contents uses up all attempts before FALSE comes back.
  if (IsEmpty(folder)) return FALSE;
  return RunFileAttempts(
      kRemoveDirectoryLines, folder, nullptr, kFileRetryAttempts, [&] { return FromResult(RemoveFolder(folder)); },
      error_out);
}

namespace {

// Removes a junction or directory link itself (never the folder it names):
// the link is opened as a reparse point and goes when it is closed. False
// when the link could not be opened for removal, or is still there after.
bool RemoveLink(const char* path) {
  {
    // DELETE access is needed for delete-on-close, and backup semantics are needed to open a
    // folder at all. The reparse flag makes the handle stand for the link; without it the folder
    // behind the link would be opened.
    ScopedHandle link(CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_DELETE_ON_CLOSE,
                                  nullptr));
    if (!link) {
      DWORD error = GetLastError();
      LogPrintf("RemoveDirectoryTreeWorker: \"%s\" - Failed (%d)", path, static_cast<int>(error));
      SetLastError(error);
      return false;
    }
  }
  // The inner block has ended, so the handle is closed and the removal should have taken effect. A
  // path that still answers means it did not, and this is reported as access denied.
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return true;
  LogPrintf("RemoveDirectoryTreeWorker: \"%s\" - Failed (%d)", path, static_cast<int>(ERROR_ACCESS_DENIED));
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

}  // namespace

BOOL RemoveDirectoryTreeWorker(const char* folder, const char* filter) {
  if (IsEmpty(folder)) return FALSE;
  // Stops a walk over a drive root, a share or a folder directly below a drive: "C:\temp" has one
  // separator and is refused, "C:\temp\x" has two and goes on.
  if (HasNoParentToMake(folder)) {
    LogPrintf("RemoveDirectoryTreeWorker: Access Denied to remove \"%s\"", folder);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::string base(folder);
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  // A folder that is itself a junction or directory link has nothing of its
  // own to empty: the caller removes the link, and what it names stays.
  DWORD own = GetFileAttributesA(base.c_str());
  if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT)) return TRUE;
  WIN32_FIND_DATAA entry;
  HANDLE listing = FindFirstFileA((base + "\\*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return FALSE;
  // A null, empty or "*" filter selects everything, and then a folder that stays non-empty counts
  // as a failure.
  bool filtered = !IsEmpty(filter) && strcmp(filter, "*") != 0;
  BOOL result = TRUE;
  do {
    // Keeps the walk from entering "." and "..", which would lead it back into this folder and out
    // to the parent. Any other name that begins with a dot is passed over too.
    if (entry.cFileName[0] == '.') continue;
    std::string full = base + "\\" + entry.cFileName;
    // The filter is given the full path and applies to folders as well: one that does not match is
    // not entered.
    if (filtered && !MatchNameFilter(filter, full.c_str(), 0)) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A junction or directory link is removed as the link it is: the walk
      // never goes into it, so the folder it names keeps its files. A link
      // that cannot be removed stops the walk, as a failed removal does; a
      // sub-tree that cannot be emptied stays and the walk goes on.
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (RemoveLink(full.c_str())) continue;
        result = FALSE;
        break;
      }
      // The call empties the sub-folder but does not remove it, so the removal follows here, once
      // the contents are gone.
      if (!RemoveDirectoryTreeWorker(full.c_str(), filter)) continue;
      DWORD error = 0;
      // In a filtered walk a folder may rightly keep files that did not match, so "not empty" is
      // accepted there and the walk goes on.
      if (!RemoveDirectoryExt(&error, full.c_str()) && !(filtered && error == ERROR_DIR_NOT_EMPTY)) {
        result = FALSE;
        break;
      }
    } else if (!DeleteFileExt(full.c_str())) {
      result = FALSE;
      break;
    }
  } while (FindNextFileA(listing, &entry));
  // Saved before FindClose can change it. After a full walk this is merely the end of the listing,
  // so success is reported instead; after a break it is the error of the failed removal.
  DWORD error = GetLastError();
  FindClose(listing);
  SetLastError(result ? ERROR_SUCCESS : error);
  return result;
}

// ---------------------------------------------------------------------------
// Questions about paths.

DWORD GetFileAttributesExt(const char* path) {
  if (IsEmpty(path)) return INVALID_FILE_ATTRIBUTES;
  if (HookedEntryExists(path)) {
    // Entries in the package have no attributes on disk, so a fixed set stands for them.
    return kPackageEntryAttributes;
  }
  // The package was asked first, so this path belongs to the virtual tree without existing in it.
  // The disk is not asked, as it could hold an unrelated file of that name.
  if (HookedNamesVirtualRoot(path)) return INVALID_FILE_ATTRIBUTES;
  if (IsAbsolutePath(path)) return GetFileAttributesA(SkipVYNPrefix(path));
  // Relative paths are not looked up, so the answer does not depend on the current directory.
  return INVALID_FILE_ATTRIBUTES;
}

BOOL FileExistsExt(const char* path) {
  if (IsEmpty(path)) return FALSE;
  if (HookedEntryExists(path)) return TRUE;
  if (HookedNamesVirtualRoot(path)) return FALSE;
  if (IsAbsolutePath(path)) {
    DWORD attributes = GetFileAttributesExt(path);
    // A folder of that name is not a file, so it answers FALSE.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  if (IsURLPath(path)) {
    URLProbeHooks hooks = g_urlHooks.Get();
    // Without a probe installed a URL counts as not existing.
    if (hooks.urlExists) return hooks.urlExists(hooks.context, path);
  }
  return FALSE;
}

BOOL DirectoryExistsExt(const char* path) {
  if (IsEmpty(path)) return FALSE;
  DWORD attributes = GetFileAttributesExt(SkipVYNPrefix(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

DWORD GetShortPathNameExt(const char* path, char* buffer, DWORD buffer_size) {
  if (IsEmpty(path)) return 0;
  if (HookedEntryExists(path)) {
    if (buffer && buffer != path && buffer_size > 0) {
      size_t length = strlen(path);
      // Cuts the copy to leave room for the terminator: a buffer of 5 takes four characters.
      if (length >= buffer_size) length = buffer_size - 1;
      memmove(buffer, path, length);
      buffer[length] = 0;
    }
    return buffer_size;
  }
  return GetShortPathNameA(SkipVYNPrefix(path), buffer, buffer_size);
}

namespace {

// The volume and the file index of an existing file or folder.
bool FileIdentityOf(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
  // Access 0 asks only for information about the entry, and full sharing lets it work while others
  // have the file open. Backup semantics make it work for folders.
  ScopedHandle entry(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return entry.IsValid() && GetFileInformationByHandle(entry.get(), info);
}

bool SameFileSystemEntry(const char* first, const char* second) {
  // Two paths name the same entry when the volume serial number and both halves of the file index
  // agree. If either path cannot be opened, the answer is false.
  BY_HANDLE_FILE_INFORMATION a = {}, b = {};
  return FileIdentityOf(first, &a) && FileIdentityOf(second, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

BOOL ShortenPathInPlace(char* path, DWORD buffer_size) {
  if (IsEmpty(path) || buffer_size == 0 || HookedEntryExists(path)) return FALSE;
  const char* own = SkipVYNPrefix(path);
  std::string short_path(buffer_size, '\0');
  // Written to a separate buffer, so path stays as it was on every failure.
  DWORD length = GetShortPathNameA(own, &short_path[0], buffer_size);
  // On success the length excludes the terminator; when the buffer is too small it is the size
  // needed. A value of buffer_size or more therefore means that nothing usable was written.
  if (length == 0 || length >= buffer_size) return FALSE;
  short_path.resize(length);
  // The check opens both entries, so it is skipped when the text did not change apart from letter
  // case.
  if (_stricmp(short_path.c_str(), own) != 0 && !SameFileSystemEntry(short_path.c_str(), own)) {
    LogPrintf("!ShortenPathInPlace: the short form \"%s\" of \"%s\" names another entry; the long form is kept",
              short_path.c_str(), path);
    return FALSE;
  }
  // The length is below buffer_size, so the text and its terminator fit. They go to the start of
  // path, so a prefix that was skipped is gone from the result.
  memcpy(path, short_path.c_str(), length + 1);
  return TRUE;
}

int CheckFileAccess(const char* path, int kind) {
  constexpr int kAllowed = 0;
  constexpr int kRefused = 2;
  DWORD access;
  switch (kind) {
    case 1: access = GENERIC_READ; break;
    case 2: access = GENERIC_WRITE; break;
    case 3: access = GENERIC_EXECUTE; break;
    default: return kRefused;
  }
  if (IsEmpty(path)) return kRefused;
  // An entry in the package is allowed for all three kinds, writing included, without being
  // opened.
  if (HookedEntryExists(path)) return kAllowed;
  // Access is tested by really opening the file. Sharing is 0, so a file that is open elsewhere is
  // refused too, and OPEN_EXISTING keeps the test from creating anything.
  HANDLE file = OpenFileThroughHooks(path, access, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (!IsValidHandle(file)) return kRefused;
  CloseFileThroughHooks(&file);
  return kAllowed;
}

BOOL MD5FileByName(const char* path, char* hex) {
  // Emptied first, so that a path that cannot be opened leaves an empty text and not an old
  // digest.
  if (hex) hex[0] = 0;
  if (IsEmpty(path) || !hex) return FALSE;
  // Write sharing lets a file be hashed while another program has it open for writing.
  HANDLE file = OpenFileThroughHooks(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, 0);
  if (!IsValidHandle(file)) return FALSE;
  int result = MD5FileToHex(file, hex, ReadThroughHooks);
  // Closed whether or not hashing succeeded, and through the hooks, because they may have opened
  // it.
  CloseFileThroughHooks(&file);
  return result ? TRUE : FALSE;
}
