// Special folders of the machine and the user, fresh temporary files and
// folders, and file times. Answers are short (8.3) path names where the
// system has them, so that they survive being passed through command lines
// and definitions.
//
// Threads: any thread; nothing is shared.
#pragma once

#include <windows.h>

// Size of the path buffers these functions fill.
constexpr size_t kSpecialFolderPathSize = 261;

// Folder kinds of GetSpecialFolderPath.
enum SpecialFolderKind : int {
  kFolderProgramFiles = 1,
  kFolderCommonFiles = 2,
  kFolderAppData = 3,
  kFolderCommonAppData = 4,
  kFolderLocalAppData = 5,
  kFolderLocalSettings = 6,
  kFolderDesktop = 7,
  kFolderCommonDesktop = 8,
  kFolderStartMenu = 9,
  kFolderCommonStartMenu = 10,
  kFolderPrograms = 11,
  kFolderCommonPrograms = 12,
  kFolderTemp = 13,
  kFolderTemp2 = 14,
  kFolderVirtualStore = 15,
  kFolderDocuments = 16,
  kFolderCommonDocuments = 17,
  kFolderMusic = 18,
  kFolderCommonMusic = 19,
  kFolderVideos = 20,
  kFolderCommonVideos = 21,
  kFolderPictures = 22,
  kFolderCommonPictures = 23,
  kFolderWindows = 255,
  kFolderSystem = 256,
};

// Fills `path` (kSpecialFolderPathSize bytes) with the folder of `kind`:
// the shell first, then the registry's folder values. Nonzero when the
// buffer holds the folder (kinds 255 and 256: the length from the system
// call); 0 and an empty text for an unknown kind or a folder not found.
int GetSpecialFolderPath(int kind, char* path);

// A new, empty temporary file "VYN????.tmp" in the temporary folder; its name
// into `name` (kSpecialFolderPathSize bytes). 1, or 0 on failure (logged).
// (Through windows.h this name reads GetTempFileNameA; it takes one argument
// and is no system call.)
int GetTempFileName(char* name);

// A new, empty temporary folder named like a fresh temporary file without its
// extension; its name into `name` (kSpecialFolderPathSize bytes). 1, or 0 on
// failure (logged). Gives up after kTemporaryFolderAttempts names.
constexpr int kTemporaryFolderAttempts = 100;
int GetTemporaryFolderName(char* name);

// The file's last-write time in local time (UTC when the conversion fails).
// Nonzero on success; 0 for an empty path, a file that cannot be opened, or a
// package entry.
BOOL GetFileLastWriteTimeLocal(const char* path, FILETIME* time);
