// The virtual file system: the mounted package's files, kept in memory in
// one process-wide table, read through the same file functions as plain
// files.
//
// Every entry is keyed by a full path under the VFS root, a folder name that
// exists on no disk ("C:\VYNCVFS\PID.1A2C"), so that package entries look
// like absolute file paths distinct per process. CreateFileExt opens, in
// this order, a table entry (as a read-only VYNCCVFSHANDLE), a URL (after
// downloading it into the browser cache) or a file (with retries). The I/O
// family below accepts either kind of handle and tells them apart by the
// handle record's tag.
//
// Threads: any thread may call every function. Lookups hold the table's
// lock while they search and copy; so do reads through a VFS handle, which
// check first that their entry is still the one they opened: a handle whose
// entry was replaced, or whose table was emptied by a replacing mount, fails
// with ERROR_INVALID_HANDLE instead of reading freed memory. A handle (with
// its own position) is used by one thread at a time.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/heap.h"

class KeyedList;
struct LLITEM;

constexpr char kVFSHandleTag[] = "+VYNCCVFSHANDLE";

// A read-only handle on one table entry. Allocated by CreateFileExt, freed
// by VFSCloseHandle; it owns nothing but itself.
struct VYNCCVFSHANDLE : TaggedRecord {
  LLITEM* entry;   // the table node; its bytes are read in place
  DWORD position;  // read position in bytes, 0 when opened
  // What the handle was opened on: the table's clear count and the entry's
  // serial (see VFSClearTable, VFSAddEntry).
  DWORD tableGeneration;
  uintptr_t entrySerial;

  VYNCCVFSHANDLE()
      : TaggedRecord(kVFSHandleTag), entry(nullptr), position(0), tableGeneration(0), entrySerial(0) {}
};

// The root folder of every entry ("%sVYNCVFS\PID.%X"), empty until
// InitVFSRootPath fills it.
extern char VFSRootPath[MAX_PATH + 1];

// Fills an empty buffer (MAX_PATH + 1 bytes) with the root path made of the
// Windows folder's drive root and the process id; a non-empty buffer is left
// unchanged. Result 1.
int InitVFSRootPath(char* buffer);

// The process-wide table (made by a static initialiser, emptied at exit).
// Nodes: key the entry's full path (compared ignoring case), data a heap
// copy of the entry's bytes (owned), size in VFSEntrySize.
KeyedList* VFSFileTable();

// Stores (or replaces) an entry: a heap copy of `size` bytes under the
// canonical form of `path`. Each store gives the entry a new serial, so
// handles opened on the old content stop reading. The node, or null for an
// empty path. This is how a mount fills the table.
LLITEM* VFSAddEntry(const char* path, const void* data, DWORD size);
// Empties the table (a mount that replaces the current package). Handles
// still open on the old entries fail from then on. The table is emptied only
// through this function.
void VFSClearTable();
// Number of entries.
LONG VFSEntryCount();
// The byte count of an entry node.
DWORD VFSEntrySize(const LLITEM* entry);

// The table node of the entry that a path names, or null. The path may carry
// "vyn:", forward slashes, other letter case and "." / ".." segments; a
// path that climbs out of the VFS root finds nothing, and a URL-form path
// never finds an entry. The node stays valid until the table changes.
LLITEM* VFSFindEntry(const char* path);
// Nonzero when the table holds the entry (0 for a null or empty path).
BOOL VFSEntryExists(const char* path);
// A heap copy (MemAlloc) of the entry's bytes followed by two zero bytes.
// *count in: bytes wanted (0: all; more than the entry holds: refused), out:
// bytes copied. 1, or 0 when the path names no entry.
int VFSReadEntryData(const char* path, char** data, DWORD* count);

// Nonzero when the value is a VFS handle (committed, writable for the whole
// record, tagged "+VYNCCVFSHANDLE").
BOOL IsVFSHandle(HANDLE handle);

// Opens a path as CreateFileA does, the mounted package first, then a URL
// download into the browser cache, then the file system. A table entry
// always opens as a read-only view, whatever access and disposition are
// asked. `options` bit 0 retries transient failures five times 500 ms apart.
// A path under the VFS root that names no entry fails with
// ERROR_PATH_NOT_FOUND (never reaches the disk). Returns a VFS handle, a
// file handle or INVALID_HANDLE_VALUE with the thread's last error set.
HANDLE CreateFileExt(const char* path, DWORD desiredAccess, DWORD shareMode,
                     DWORD creationDisposition, DWORD flagsAndAttributes, DWORD options = 0);

// The I/O family: a VFS handle is served from its entry, anything else goes
// to the system call named.
// Entry size (last error 0) / GetFileSize (low 32 bits). A VFS handle whose
// entry is gone gives INVALID_FILE_SIZE with ERROR_INVALID_HANDLE.
DWORD VFSGetFileSize(HANDLE handle);
// New position (last error 0) / SetFilePointer without a high part. For a
// VFS handle FILE_END moves to the entry's size plus the distance, as for a
// plain file; the position is not clamped.
DWORD VFSSetFilePointer(HANDLE handle, DWORD moveMethod, LONG distance);
// TRUE with the bytes copied (0 at the end of the entry) / ReadFile. A VFS
// handle whose entry is gone: FALSE with ERROR_INVALID_HANDLE.
BOOL VFSReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* read);
// FALSE with ERROR_INVALID_HANDLE for a VFS handle / WriteFile.
BOOL VFSWriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* written);
// FALSE with ERROR_INVALID_HANDLE for a VFS handle / SetEndOfFile.
BOOL VFSSetEndOfFile(HANDLE handle);
// FALSE with ERROR_INVALID_HANDLE for a VFS handle / FlushFileBuffers.
BOOL VFSFlushFileBuffers(HANDLE handle);
// Closes any kernel handle or VFS handle held in a variable; the variable
// becomes INVALID_HANDLE_VALUE. 0 (nothing done) for a null address or a
// variable holding 0 or INVALID_HANDLE_VALUE; else 1 for a VFS handle, or
// the system close's result.
BOOL VFSCloseHandle(HANDLE* handle);

// Owns a handle from CreateFileExt and closes it with VFSCloseHandle.
class ScopedVFSHandle {
 public:
  ScopedVFSHandle() = default;
  explicit ScopedVFSHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedVFSHandle() { Close(); }
  ScopedVFSHandle(const ScopedVFSHandle&) = delete;
  ScopedVFSHandle& operator=(const ScopedVFSHandle&) = delete;
  ScopedVFSHandle(ScopedVFSHandle&& other) noexcept : handle_(other.Release()) {}
  ScopedVFSHandle& operator=(ScopedVFSHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.Release();
    }
    return *this;
  }

  HANDLE Get() const { return handle_; }
  bool IsValid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  // Keeps the caller's last error.
  void Close() {
    if (!IsValid()) return;
    DWORD error = GetLastError();
    VFSCloseHandle(&handle_);
    SetLastError(error);
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};
