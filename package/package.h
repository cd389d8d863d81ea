// The package record (VYNPACKAGE) and the operations that create, open,
// fill, change, re-key and close packages.
//
// A record is either file-backed (its content goes straight into a file
// while it is built) or held in memory (its content is a heap block with at
// least two zero bytes after it, so a text content reads as a
// zero-terminated text). Every opened package is held in memory: opening
// reads the whole content, undoes its transforms and closes the file.
//
// Results: 1 (or a record) for success, 0 (or null) for failure, with one
// process-log line per failure.
//
// Threads: a record is used by one thread at a time; the operations take no
// lock. The mounted package (the one the virtual file system serves) is one
// process-wide record set by the mount.
#pragma once

#include <windows.h>

#include <cstdint>

#include "package/package_format.h"

class CriticalSection;

class KeyedList;
struct VYNPACKAGE;

// Called before each entry is added, extracted or changed, with the entry
// or source path; a folder walk passes a sequence number. The default
// callback answers 1.
typedef int (*VYNPackageProgressCallback)(VYNPACKAGE* package, const char* path, uintptr_t reserved,
                                          uintptr_t sequence);
int VYNPackageDefaultProgress(VYNPACKAGE* package, const char* path, uintptr_t reserved,
                              uintptr_t sequence);

// Where the content is: a file (file-backed records), or a heap block.
struct PackageStream {
  HANDLE file = INVALID_HANDLE_VALUE;  // plain or VFS handle; none for in-memory records
  uint8_t* content = nullptr;          // MemAlloc block of capacity + 2 bytes
  DWORD size = 0;                      // content bytes
  DWORD capacity = 0;
  DWORD position = 0;                  // read/write position in the content
};

constexpr size_t kPackageNameSize = 264;

struct VYNPACKAGE {
  VYNPACKAGE(uint32_t kind, uint32_t flags);
  ~VYNPACKAGE();
  VYNPACKAGE(const VYNPACKAGE&) = delete;
  VYNPACKAGE& operator=(const VYNPACKAGE&) = delete;

  uint32_t Kind() const { return header.kind; }
  uint32_t Flags() const { return header.flags; }
  bool IsFileBacked() const { return stream.file != INVALID_HANDLE_VALUE && stream.file != nullptr; }

  void* ownerContainer = nullptr;   // addressee of extraction-error calls
  char name[kPackageNameSize] = {};  // file path, or the executable that carries it
  PackageHeader header;              // stored layout; kind and flags are the record's
  PackageStream stream;
  VYNPackageProgressCallback progress = VYNPackageDefaultProgress;
  void* ownerObject = nullptr;       // the script object that made it
  char key[kPackageKeySize] = {};    // package key (wiped on destruction)
  char customText[kPackageCustomTextSize] = {};
  uint8_t* extractedData = nullptr;  // last entry extracted into memory (MemAlloc)
  DWORD extractedSize = 0;
  DWORD errorHandler = 0;            // page handler id for extraction errors, 0 none
  BOOL modified = FALSE;
  bool fileBacked = false;            // made on a file; true after the file is closed too
  KeyedList* provisional = nullptr;  // paths deleted when the package closes (owned)
  volatile LONG holders = 0;         // script objects sharing the mounted record
};

// Deletes a record (null is a no-op). Closing never frees a record; its
// owner deletes it.
void VYNPackageDelete(VYNPACKAGE* package);

// Sets the record's key from a password and key mode (see MakePackageKey).
void VYNPackageSetKey(VYNPACKAGE* package, const char* password, LONG keyMode);

// New record: in memory, or file-backed with kPackageFileBacked in flags (the
// file is created and the header written at its start). The key comes from
// the password with the flags as key mode. Null on failure.
VYNPACKAGE* VYNPackageCreate(uint32_t flags, const char* path, uint32_t kind, const char* password);

// Opens a package: an empty path gives the mounted package; a path ending in
// ".exe" the package embedded in that executable; any other path the file.
// The content is read, deciphered and inflated; the file is closed. Null on
// failure (wrong password, damaged package, missing file).
VYNPACKAGE* VYNPackageOpen(const char* path, const char* password,
                           VYNPackageProgressCallback progress, LONG keyMode);

// A record over a whole image in memory (header + stored content), keyed
// with `key` (kPackageKeySize bytes, or null for none); the image is copied
// and may go when this returns. Null when the image is not a package or its
// content cannot be read.
VYNPACKAGE* VYNPackageOpenImage(const uint8_t* image, DWORD size, const char* name, const char* key);

// Entries. The entry path is stored as given; a file entry's last component
// must be a valid file name. A failed add leaves the content, the count and
// the total as they were.
int VYNPackageAddRelativePath(VYNPACKAGE* package, const char* entryPath, char type);
int VYNPackageAddData(VYNPACKAGE* package, const char* entryPath, char type, const void* data,
                      DWORD length);
int VYNPackageAddFile(VYNPACKAGE* package, const char* entryPath, const char* sourcePath);

// Change-entry flags and codes.
constexpr DWORD kPackageChangeRecursive = 0x80;
// Cuts out the first entry whose path matches the filter and, with new
// data, appends it again under the filter's name. 0 changed or nothing
// matched; 1 to 10 a damaged content; 21 a file-backed package.
int VYNPackageChangeEntry(VYNPACKAGE* package, const char* nameFilter, const void* newData,
                          DWORD newLength, DWORD flags);

// Re-keys a whole image (header + content, MemAlloc block) in memory. A
// null or empty new key leaves it plain. 1 or 0.
int VYNPackageChangePassword(const char* newKey, DWORD* imageSize, uint8_t** image,
                             const char* oldKey);

// Fills the record's content from a file (the bytes after the header) or
// from memory, then deciphers (flag 4) and inflates (flag 2).
int VYNPackagePrepareContents(VYNPACKAGE* package, const void* data, uint32_t flags, DWORD length,
                              HANDLE file);
// Checks the magic and, for an enciphered header, the password; keeps the
// custom text. 1 or 0.
int VYNPackageCheckHeader(const char* key, VYNPACKAGE* package);

// Writes the header at offset 0 (in front of the content of an in-memory
// record).
int VYNPackageWriteHeader(VYNPACKAGE* package, DWORD contentLength, const char* key, uint32_t flags);

// Finishes a package: deletes its provisional files, and when it was
// modified (or `force` is 1) writes it: to `file` or the file it names, or
// into the executable it names. 1 or 0.
int VYNPackageClose(VYNPACKAGE* package, HANDLE file, int force);

// Wraps a block into a single-content package (flags 2 and/or 4) under the
// key as given; the caller's block (MemAlloc) is replaced by the image. With
// a file the image is written there too.
int VYNPackageWriteSinglePackage(const char* key, HANDLE file, uint8_t** data, DWORD* length,
                                 uint32_t flags);

// Finished image in memory: the content transformed and the header in front,
// in a new MemAlloc block. The record is not changed. 1 or 0.
int VYNPackageBuildImage(VYNPACKAGE* package, uint8_t** image, DWORD* imageSize);

// Stream primitives.
int VYNPackageReadFile(void* buffer, DWORD* read, VYNPACKAGE* package, DWORD length);
int VYNPackageWriteBuffer(DWORD length, VYNPACKAGE* package, const void* bytes);
DWORD VYNPackageSeek(DWORD method, LONG distance, VYNPACKAGE* package);
int VYNPackageTruncate(VYNPACKAGE* package);
int VYNPackageSkip(VYNPACKAGE* package, DWORD distance);

// The mounted package (or null), and setting it (the mount does).
VYNPACKAGE* VYNPackageMounted();
void VYNPackageSetMounted(VYNPACKAGE* package);

// Script objects may share the mounted record. A record that stops being
// the mounted one (another package is mounted in its place, or the process
// ends) is retired: deleted at once when nobody holds it, else by its last
// holder when that one lets it go. Letting go of the record that is still
// mounted only counts down.
// Holding, letting go, retiring and mounting all decide who owns the
// record under the mount lock (taken before the virtual file system's
// table lock). VYNPackageHoldMounted reads and holds the mounted record as
// one step (null when none is mounted).
VYNPACKAGE* VYNPackageHoldMounted();
void VYNPackageHold(VYNPACKAGE* package);
void VYNPackageLetGo(VYNPACKAGE* package);
void VYNPackageRetire(VYNPACKAGE* package);
// Retires the mounted record, read under the same hold of the mount lock (a
// mount running meanwhile cannot slip another record in between).
void VYNPackageRetireMounted();
CriticalSection& VYNPackageMountLock();
// Tests: called, under the mount lock, where a record's ownership is decided.
void VYNPackageSetOwnershipProbe(void (*probe)());
