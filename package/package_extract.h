// Package extraction: reading the entries of a package held in memory and
// writing them as files and folders, into a file table (the virtual file
// system's, or one like it), or into the package's extracted data; and
// mounting a package into the virtual file system.
//
// What happens to an entry is steered by the caller's flags and by the
// directives written into the entry's path (":opt(", ":file(", ":exec(",
// ":ref("). Output paths never leave the destination folder: an entry path
// that is absolute, names a drive or holds a ".." segment is refused.
//
// Threads: extraction runs on the calling thread; the package record is used
// by one thread at a time. Writing into the virtual file system's table
// takes the table's lock per entry.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class KeyedList;
struct VYNPACKAGE;

// Extraction flags.
constexpr DWORD kExtractExecute = 0x1;
constexpr DWORD kExtractRoot = 0x2;
constexpr DWORD kExtractRawVFS = 0x8;
constexpr DWORD kExtractFile = 0x10;
constexpr DWORD kExtractEncrypt = 0x20;
constexpr DWORD kExtractCompress = 0x40;
constexpr DWORD kExtractRecursive = 0x80;
constexpr DWORD kExtractKeyGiven = 0x80000000;

// Result codes.
enum : int {
  VYNPKG_EXTRACT_ERROR_NOERROR = 0,
  VYNPKG_EXTRACT_ERROR_OPENTAG = 1,
  VYNPKG_EXTRACT_ERROR_CLOSETAG = 2,
  VYNPKG_EXTRACT_ERROR_RELATIVEPATH = 3,
  VYNPKG_EXTRACT_ERROR_PARSEDIRECTIVES = 4,
  VYNPKG_EXTRACT_ERROR_CREATEFOLDER = 5,
  VYNPKG_EXTRACT_ERROR_CONTENTLENGTH = 6,
  VYNPKG_EXTRACT_ERROR_ALLOCATEMEMORY = 7,
  VYNPKG_EXTRACT_ERROR_READDATA = 8,
  VYNPKG_EXTRACT_ERROR_PREPAREDATA = 9,
  VYNPKG_EXTRACT_ERROR_SKIPDATA = 10,
  VYNPKG_EXTRACT_ERROR_WRITEDATA = 11,
  VYNPKG_EXTRACT_ERROR_LOCATEREFERENCE = 12,
  VYNPKG_EXTRACT_ERROR_OPENREFERENCEDATA = 13,
  VYNPKG_EXTRACT_ERROR_READREFERENCEDATA = 14,
  VYNPKG_EXTRACT_ERROR_PARSEREFERENCE = 15,
  VYNPKG_EXTRACT_ERROR_INVALIDTARGETFILE = 16,
  VYNPKG_EXTRACT_ERROR_INVALIDFILE = 17,
  VYNPKG_EXTRACT_ERROR_UNABLETOEXECUTE = 18,
  VYNPKG_EXTRACT_ERROR_CREATEFILE = 19,
  kExtractNotSelected = 20,
  kExtractNoPackage = 21,
};

// The directives of one entry, filled from its path.
struct PackageDirectives {
  char path[261];        // the entry path, directives cut out, macros expanded
  char options[2049];    // ":opt("
  char reference[2049];  // ":ref("
  char file[2049];       // ":file("
  char execute[2049];    // ":exec("
  char nestedKey[261];   // key for nested packages
  char fileName[266];    // "name" parameter of the file directive, unquoted
};

// Fills the block from an entry path (directive values cut out of it). 1,
// or 0 when the path or a value does not fit its field.
int VYNPackageParseDirectives(PackageDirectives* directives, const VYNPACKAGE* package, const char* entryPath);

// The output path of an entry into `output` (of `outputSize` bytes). 1, or
// 0 when the entry path would leave the destination folder (absolute, a
// drive, a ".." segment) or the result does not fit.
int VYNPackageMakeOutputPath(const char* folder, const char* entryPath, char* output, size_t outputSize,
                             DWORD flags);

// Extracts the entries whose paths match the name filter. `table`: a file
// table to fill instead of the disk (keys the output paths); `folder`: the
// destination, or null to keep the selected entry's data as the package's
// extracted data. Returns a code above.
int VYNPackageExtract(VYNPACKAGE* package, const PackageDirectives* defaults, KeyedList* table,
                      const char* folder, const char* nameFilter, const char* passwordFilter,
                      const char* newPassword, DWORD flags);

// Makes every missing folder of the path; true when the last one exists.
bool CreateFolderPath(const char* path);

// The extraction seam, installed by start-up for the script layer.
// extractError asks the page's extraction-error handler about a failed
// entry and answers nonzero to retry it; without it nothing is retried. It
// runs on the extracting thread (it may wait for the page). The context must
// stay valid until other hooks are installed.
//
// runPage shows an extracted page entry (":exec(immediate)" of a vyn, js or
// html file; its bytes, which need not be readable at the path yet) in a
// new container window, of its own thread with
// `ownThread`; with `wait` it returns once that window is gone. 1 when the
// window was made. Without it pages are not executed (code 18).
struct PackageExtractHooks {
  void* context = nullptr;
  int (*extractError)(void* context, VYNPACKAGE* package, int code, const char* outputPath,
                      const char* entryPath) = nullptr;
  int (*runPage)(void* context, const char* path, const char* bytes, DWORD byteCount, int ownThread,
                 int wait) = nullptr;
};
// Installs the hooks; answers the ones installed before.
PackageExtractHooks SetPackageExtractHooks(const PackageExtractHooks& hooks);
int VYNPackageReportExtractError(const char* outputPath, VYNPACKAGE* package, const PackageDirectives* directives,
                                 int code);

// Mounting. Mode bit 1 adds to the current entries; otherwise the table is
// replaced. The entries are extracted into a table of their own first and
// reach the virtual file system only when the whole package was read, so a
// damaged package leaves the mounted files as they were. 1 or 0. taken
// (optional) tells whether the virtual file system took the record (it is
// the mounted one now); a record it did not take stays the caller's. Mounts
// run one at a time.
constexpr DWORD kMountAdd = 0x2;
int VYNCCMountPackage(VYNPACKAGE* package, const char* subfolder, DWORD mode, bool* taken = nullptr);
// Raw VFS access (the option vfs.enable raw access): the mounted package
// keeps its content after the mount.
void SetRawVFSAccess(BOOL enabled);
// The identifier of the last mounted package (at most 63 characters).
const char* MountedPackageInstanceName();
