// Special folders and temporary names (see special_folders.h).

#include "runtime/special_folders.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/process_log.h"

namespace {

constexpr char kCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr char kShellFolders[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// One less than the buffer size, so index kPathChars is the last byte and stays free for a
// terminator.
constexpr DWORD kPathChars = kSpecialFolderPathSize - 1;

struct FolderSource {
  int kind;
  int csidl;  // -1: registry only
  HKEY root;
  const char* key;
  const char* value;
};

// Searched from the top by kind. A kind listed here is settled by its row and never reaches the
// switch in GetSpecialFolderPath.
const FolderSource kFolderSources[] = {
    {kFolderProgramFiles, CSIDL_PROGRAM_FILES, HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir"},
    {kFolderCommonFiles, CSIDL_PROGRAM_FILES_COMMON, HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir"},
    {kFolderAppData, CSIDL_APPDATA, HKEY_CURRENT_USER, kShellFolders, "AppData"},
    {kFolderCommonAppData, CSIDL_COMMON_APPDATA, HKEY_LOCAL_MACHINE, kShellFolders, "Common AppData"},
    {kFolderLocalAppData, CSIDL_LOCAL_APPDATA, HKEY_CURRENT_USER, kShellFolders, "Local AppData"},
    {kFolderLocalSettings, -1, HKEY_CURRENT_USER, kShellFolders, "Local Settings"},
    {kFolderDesktop, CSIDL_DESKTOPDIRECTORY, HKEY_CURRENT_USER, kShellFolders, "Desktop"},
    {kFolderCommonDesktop, CSIDL_COMMON_DESKTOPDIRECTORY, HKEY_LOCAL_MACHINE, kShellFolders, "Common Desktop"},
    {kFolderStartMenu, CSIDL_STARTMENU, HKEY_CURRENT_USER, kShellFolders, "Start Menu"},
    {kFolderCommonStartMenu, CSIDL_COMMON_STARTMENU, HKEY_LOCAL_MACHINE, kShellFolders, "Common Start Menu"},
    {kFolderPrograms, CSIDL_PROGRAMS, HKEY_CURRENT_USER, kShellFolders, "Programs"},
    {kFolderCommonPrograms, CSIDL_COMMON_PROGRAMS, HKEY_LOCAL_MACHINE, kShellFolders, "Common Programs"},
    {kFolderDocuments, CSIDL_PERSONAL, HKEY_LOCAL_MACHINE, kShellFolders, "Documents"},
    {kFolderCommonDocuments, CSIDL_COMMON_DOCUMENTS, HKEY_LOCAL_MACHINE, kShellFolders, "Common Documents"},
    {kFolderMusic, CSIDL_MYMUSIC, HKEY_LOCAL_MACHINE, kShellFolders, "Music"},
    {kFolderCommonMusic, CSIDL_COMMON_MUSIC, HKEY_LOCAL_MACHINE, kShellFolders, "Common Music"},
    {kFolderVideos, CSIDL_MYVIDEO, HKEY_LOCAL_MACHINE, kShellFolders, "Videos"},
    {kFolderCommonVideos, CSIDL_COMMON_VIDEO, HKEY_LOCAL_MACHINE, kShellFolders, "Common Videos"},
    {kFolderPictures, CSIDL_MYPICTURES, HKEY_LOCAL_MACHINE, kShellFolders, "Pictures"},
    {kFolderCommonPictures, CSIDL_COMMON_PICTURES, HKEY_LOCAL_MACHINE, kShellFolders, "Common Pictures"},
};

// Replaces the path by its short form when the system has one.
void ShortenInPlace(char* path) { ShortenPathInPlace(path, kPathChars); }

// Takes off a single backslash, so "C:\Temp\" becomes "C:\Temp"; an empty string is left alone.
void StripOneTrailingBackslash(char* path) {
  size_t length = strlen(path);
  if (length > 0 && path[length - 1] == '\\') path[length - 1] = 0;
}

// The temporary folder, ending in exactly one backslash; 0 on failure
// (logged).
int GetWindowsTempPath(char* path) {
  DWORD length = GetTempPathA(kPathChars, path);
  // GetTempPathA returns 0 on failure, and the size it needs when the buffer is too small. Neither
  // leaves a usable path, so both end as an empty string.
  if (length == 0 || length >= kPathChars) {
    path[0] = 0;
    LogPrintf("GetWindowsTempPath: [FAILED] - ErrorCode: %d", static_cast<int>(GetLastError()));
    return 0;
  }
  return 1;
}

int ReadFolderFromRegistry(const FolderSource& source, char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(source.root, source.key, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD size = kPathChars;
  DWORD type = 0;
  LONG status = RegQueryValueExA(key, source.value, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(key);
  // A registry string may be stored without its terminator. The last byte is closed here, and
  // further down the byte just after the data: 7 bytes holding "C:\Data" get a 0 at index 7.
  path[kPathChars] = 0;
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    path[0] = 0;
    return 0;
  }
  if (size < kSpecialFolderPathSize) path[size] = 0;
  // A value that exists but is empty counts as not found.
  if (!path[0]) return 0;
  ShortenInPlace(path);
  return 1;
}

}  // namespace

// Tries the shell first, then the registry, and handles the kinds outside the table in the switch.
// The caller's buffer must hold kSpecialFolderPathSize bytes, since all of them are cleared at
// once. Success is any nonzero value, not necessarily 1: the Windows and system folders return the
// result of the system call, which is a length.
int GetSpecialFolderPath(int kind, char* path) {
  if (!path) return 0;
  memset(path, 0, kSpecialFolderPathSize);

  for (const FolderSource& source : kFolderSources) {
    if (source.kind != kind) continue;
    // FALSE asks the shell not to create a missing folder. A call that succeeds with an empty path
    // still falls through to the registry.
    if (source.csidl >= 0 && SHGetSpecialFolderPathA(nullptr, path, source.csidl, FALSE) && path[0]) {
      path[kPathChars] = 0;
      ShortenInPlace(path);
      return 1;
    }
    path[0] = 0;
    return ReadFolderFromRegistry(source, path);
  }

  switch (kind) {
    case kFolderTemp:
    case kFolderTemp2:
      if (!GetWindowsTempPath(path)) return 0;
      StripOneTrailingBackslash(path);
      return 1;
    case kFolderVirtualStore: {
      char program_files[kSpecialFolderPathSize];
      char local_app_data[kSpecialFolderPathSize];
      // Both kinds have rows in the table, so these calls cannot come back to this case and the
      // recursion is one level deep.
      if (!GetSpecialFolderPath(kFolderProgramFiles, program_files) ||
          !GetSpecialFolderPath(kFolderLocalAppData, local_app_data)) {
        return 0;
      }
      // Skips the three characters of a drive root: "C:\PROGRA~1" gives "PROGRA~1", and the result
      // ends in "\VirtualStore\PROGRA~1". A path of three characters or fewer adds nothing after
      // the last backslash.
      const char* below_root = strlen(program_files) > 3 ? program_files + 3 : "";
      int length = snprintf(path, kSpecialFolderPathSize, "%s\\VirtualStore\\%s", local_app_data, below_root);
      // snprintf returns the length the full text would need, so a value at or above the buffer
      // size means the path was cut; it is dropped rather than returned incomplete.
      if (length < 0 || length >= static_cast<int>(kSpecialFolderPathSize)) {
        path[0] = 0;
        return 0;
      }
      return 1;
    }
    case kFolderWindows:
      return static_cast<int>(GetWindowsDirectoryA(path, kPathChars));
    case kFolderSystem:
      return static_cast<int>(GetSystemDirectoryA(path, kPathChars));
    default:
      return 0;
  }
}

int GetTempFileName(char* name) {
  if (!name) return 0;
  name[0] = 0;
  char folder[kSpecialFolderPathSize] = {};
  if (!GetWindowsTempPath(folder)) return 0;
  // Exactly one trailing backslash.
  size_t length = strlen(folder);
  while (length > 0 && folder[length - 1] == '\\') folder[--length] = 0;
  // Leaves room for the backslash and the terminator written next.
  if (length + 1 >= kPathChars) return 0;
  folder[length] = '\\';
  folder[length + 1] = 0;
  // With 0 as the number, Windows picks an unused name and creates the empty file, which the
  // caller then owns. Only the first three characters of the prefix are used, so names begin with
  // "VYN".
  if (!GetTempFileNameA(folder, "VYNCC", 0, name)) {
    LogPrintf("GetTempFileName: [FAILED] - Temporary path: \"%s\", ErrorCode: %d", folder,
              static_cast<int>(GetLastError()));
    name[0] = 0;
    return 0;
  }
  return 1;
}

// Borrows a unique file name for a folder: "VYN1A2B.tmp" is created, deleted, cut to "VYN1A2B" and
// made as a directory. On success the folder exists and is the caller's to remove.
int GetTemporaryFolderName(char* name) {
  if (!name) return 0;
  for (int attempt = 0; attempt < kTemporaryFolderAttempts; ++attempt) {
    if (!GetTempFileName(name)) return 0;
    DeleteFileExt(name);
    char* dot = strrchr(name, '.');
    if (dot) *dot = 0;
    // CreateDirectoryA fails when the name is already taken, so success means this call made the
    // folder. Otherwise the loop starts again with a new name, up to kTemporaryFolderAttempts
    // times.
    if (CreateDirectoryA(name, nullptr)) return 1;
    LogPrintf("GetTemporaryFolderName: [FAILED] - Temporary path: \"%s\", ErrorCode: %d", name,
              static_cast<int>(GetLastError()));
  }
  name[0] = 0;
  return 0;
}

BOOL GetFileLastWriteTimeLocal(const char* path, FILETIME* time) {
  if (!path || !*path || !time) return FALSE;
  HANDLE file = OpenFileThroughHooks(path, 0, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (!IsValidHandle(file)) return FALSE;
  BOOL result = FALSE;
  // A package handle is not passed to GetFileTime; the function returns FALSE for it, but the
  // handle is still closed below.
  if (!IsPackageHandle(file)) {
    FILETIME written{};
    result = GetFileTime(file, nullptr, nullptr, &written);
    if (result) {
      *time = written;
      FILETIME local{};
      // If the conversion fails, the caller keeps the unconverted UTC time and the result is still
      // TRUE.
      if (FileTimeToLocalFileTime(&written, &local)) *time = local;
    }
  } else {
    SetLastError(ERROR_INVALID_HANDLE);
  }
  CloseFileThroughHooks(&file);
  return result;
}
