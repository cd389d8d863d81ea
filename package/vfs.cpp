#include "package/vfs.h"

#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "runtime/file_ext.h"
#include "runtime/keyed_list.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"

char VFSRootPath[MAX_PATH + 1] = {};

namespace {

// Entries keep their byte count in the node's second user word and their
// serial in the fourth (user words survive a replacement, so every store
// sets both again).
void SetEntrySize(LLITEM* node, DWORD size) { node->user2 = size; }

// Times the table was emptied, and the last serial given to a stored entry.
// Both change only under the table's lock.
volatile DWORD g_tableGeneration = 1;
uintptr_t g_lastSerial = 0;

// The handle's entry when it is still the one the handle was opened on.
// Call under the table's lock (no clear or replacement can run meanwhile).
LLITEM* LiveEntry(const VYNCCVFSHANDLE* handle) {
  if (handle->tableGeneration != g_tableGeneration) return nullptr;
  if (handle->entry->user4 != handle->entrySerial) return nullptr;
  return handle->entry;
}

// The table, made before main runs and emptied when the process exits.
struct FileTableOwner {
  KeyedList* list = KeyedList::Create();
  ~FileTableOwner() {
    KeyedList::Delete(list);
    list = nullptr;
  }
};

FileTableOwner& TableOwner() {
  static FileTableOwner owner;
  return owner;
}

typedef HRESULT(WINAPI* URLDownloadToCacheFileAFunction)(IUnknown*, LPCSTR, LPSTR, DWORD, DWORD,
                                                           IUnknown*);
// Bound on first use and kept for the life of the process (the library is
// never freed). A race binds the same pointer twice.
URLDownloadToCacheFileAFunction g_urlDownloadToCacheFile = nullptr;

URLDownloadToCacheFileAFunction BindURLDownload() {
  if (!g_urlDownloadToCacheFile) {
    HMODULE library = LoadLibraryA("URLMON.DLL");
    if (library) {
      g_urlDownloadToCacheFile = reinterpret_cast<URLDownloadToCacheFileAFunction>(
          GetProcAddress(library, "URLDownloadToCacheFileA"));
    }
  }
  return g_urlDownloadToCacheFile;
}

// The path in the form the table is keyed by: canonical, without "vyn:", in
// file-system (else URL) form. Empty when it cannot be made.
std::string LookupForm(const char* path) {
  char* canonical = CanonicalizePathCopy(path);
  if (!canonical) return std::string();
  std::string result;
  size_t length = strlen(canonical);
  // Room for the normalisers that may lengthen the text.
  char* work = static_cast<char*>(MemAlloc(length + kPathSpareRoom + 1));
  memcpy(work, canonical, length);
  MemFree(canonical);
  IsVYNPath(work, TRUE);
  if (!NormalizePathToFSFormat(work)) NormalizePathToURLFormat(work, length + kPathSpareRoom + 1);
  result = work;
  MemFree(work);
  return result;
}

// True when the text (behind "vyn:", slashes as backslashes) begins with
// the VFS root: a path that names the virtual folder, whether or not it
// stays inside it after its ".." segments.
bool NamesVFSRoot(const char* path) {
  size_t rootLength = strlen(VFSRootPath);
  if (!rootLength || !path) return false;
  std::string text = SkipVYNPrefix(path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  if (text.size() < rootLength || _strnicmp(text.c_str(), VFSRootPath, rootLength) != 0) return false;
  return text.size() == rootLength || text[rootLength] == '\\';
}

bool IsInsideVFSRoot(const std::string& canonical) {
  size_t rootLength = strlen(VFSRootPath);
  if (!rootLength || canonical.size() <= rootLength) return false;
  return _strnicmp(canonical.c_str(), VFSRootPath, rootLength) == 0 && canonical[rootLength] == '\\';
}

VYNCCVFSHANDLE* AsVFSHandle(HANDLE handle) {
  return IsVFSHandle(handle) ? static_cast<VYNCCVFSHANDLE*>(handle) : nullptr;
}

BOOL EntryExistsHook(void*, const char* path) { return VFSEntryExists(path); }

void InstallHooks() {
  if (GetVirtualFileHooks().entry_exists == EntryExistsHook) return;
  VirtualFileHooks hooks;
  hooks.entry_exists = EntryExistsHook;
  hooks.names_virtual_root = [](void*, const char* path) -> BOOL { return NamesVFSRoot(path) ? TRUE : FALSE; };
  hooks.create_file = [](void*, const char* path, DWORD access, DWORD share, DWORD disposition,
                         DWORD flags_and_attributes, DWORD options) -> HANDLE {
    return CreateFileExt(path, access, share, disposition, flags_and_attributes, options);
  };
  hooks.close_handle = [](void*, HANDLE* handle) -> BOOL { return VFSCloseHandle(handle); };
  hooks.is_package_handle = [](void*, HANDLE handle) -> BOOL { return IsVFSHandle(handle); };
  hooks.read_file = [](void*, HANDLE file, void* buffer, DWORD size, DWORD* read) -> BOOL {
    return VFSReadFile(file, buffer, size, read);
  };
  SetVirtualFileHooks(hooks);
}

// The file functions of the runtime know the package through these hooks
// from the start of the process.
struct HookInstaller {
  HookInstaller() {
    TableOwner();
    InstallHooks();
  }
} g_hookInstaller;

}  // namespace

int InitVFSRootPath(char* buffer) {
  if (!buffer || buffer[0]) return 1;
  char windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  windows[3] = 0;  // "C:\"
  snprintf(buffer, MAX_PATH + 1, "%sVYNCVFS\\PID.%lX", windows,
           static_cast<unsigned long>(GetCurrentProcessId()));
  return 1;
}

KeyedList* VFSFileTable() { return TableOwner().list; }

LLITEM* VFSAddEntry(const char* path, const void* data, DWORD size) {
  if (!path || !*path) return nullptr;
  InstallHooks();
  std::string key = LookupForm(path);
  if (key.empty()) return nullptr;
  char* copy = static_cast<char*>(MemAlloc(size));
  if (size && data) memcpy(copy, data, size);
  KeyedList* table = VFSFileTable();
  KeyedListLock lock(table);
  LLITEM* node = table->SetString(key.c_str(), LLF_DATA_HEAP, copy, nullptr, 0);
  if (node) {
    SetEntrySize(node, size);
    node->user4 = ++g_lastSerial;
  } else {
    MemFree(copy);
  }
  return node;
}

void VFSClearTable() {
  KeyedList* table = VFSFileTable();
  KeyedListLock lock(table);
  table->Clear(false);
  g_tableGeneration = g_tableGeneration + 1;
}

LONG VFSEntryCount() { return VFSFileTable()->Count(); }

DWORD VFSEntrySize(const LLITEM* entry) { return entry ? static_cast<DWORD>(entry->user2) : 0; }

LLITEM* VFSFindEntry(const char* path) {
  if (!path || !*path) return nullptr;
  std::string key = LookupForm(path);
  if (key.empty()) return nullptr;
  // A path written under the root must stay under it once its ".." segments
  // are resolved; it never names anything outside the package.
  if (NamesVFSRoot(path) && !IsInsideVFSRoot(key)) return nullptr;
  KeyedList* table = VFSFileTable();
  KeyedListLock lock(table);
  LONG position = table->FindString(key.c_str(), 0);
  return position < 0 ? nullptr : table->GetNodeAt(position);
}

BOOL VFSEntryExists(const char* path) {
  if (!path || !*path) return FALSE;
  return VFSFindEntry(path) != nullptr;
}

int VFSReadEntryData(const char* path, char** data, DWORD* count) {
  if (data) *data = nullptr;
  if (!path || !*path || !data) return 0;
  KeyedList* table = VFSFileTable();
  KeyedListLock lock(table);  // from the lookup to the end of the copy
  LLITEM* node = VFSFindEntry(path);
  if (!node || !LLITEM::IsValid(node)) return 0;
  DWORD size = VFSEntrySize(node);
  DWORD wanted = (count && *count) ? *count : size;
  if (wanted > size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  char* copy = static_cast<char*>(MemAlloc(static_cast<size_t>(wanted) + 2));
  if (wanted) memcpy(copy, node->data, wanted);
  *data = copy;
  if (count) *count = wanted;
  return 1;
}

BOOL IsVFSHandle(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE) return FALSE;
  return IsValidRecordOf<VYNCCVFSHANDLE>(handle, kVFSHandleTag) ? TRUE : FALSE;
}

HANDLE CreateFileExt(const char* path, DWORD desiredAccess, DWORD shareMode,
                     DWORD creationDisposition, DWORD flagsAndAttributes, DWORD options) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string current = path;

  if ((desiredAccess & GENERIC_WRITE) && FileExistsExt(current.c_str())) {
    DWORD attributes = GetFileAttributesExt(current.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      SetFileAttributesA(SkipVYNPrefix(current.c_str()), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
  }

  static const FileRetryLines kLines = {
      "CreateFileExt: \"%s\" - Failed (%d)",
      "CreateFileExt: \"%s\" - Failed (%d) - Retrying in %d ms",
      nullptr,
  };
  HANDLE result = INVALID_HANDLE_VALUE;
  auto attempt = [&]() -> FileAttempt {
    {
      KeyedListLock lock(VFSFileTable());
      LLITEM* node = VFSFindEntry(current.c_str());
      if (node && LLITEM::IsValid(node)) {
        void* block = MemAlloc(sizeof(VYNCCVFSHANDLE));
        VYNCCVFSHANDLE* handle = new (block) VYNCCVFSHANDLE();
        handle->entry = node;
        handle->tableGeneration = g_tableGeneration;
        handle->entrySerial = node->user4;
        result = handle;
        SetLastError(ERROR_SUCCESS);
        return FileAttempt::kSucceeded;
      }
    }
    if (NamesVFSRoot(current.c_str())) {
      // The virtual folder exists on no disk: never fall through to it.
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FileAttempt::kFailed;
    }
    const char* plain = SkipVYNPrefix(current.c_str());
    if (IsURLPath(plain)) {
      URLDownloadToCacheFileAFunction download = BindURLDownload();
      char cacheFile[MAX_PATH + 1] = {};
      // URL monikers need COM on the calling thread; a thread that has none
      // (a worker, the timer thread) gets it for the download's duration.
      HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      HRESULT downloaded =
          download ? download(nullptr, plain, cacheFile, MAX_PATH, 0, nullptr) : E_NOTIMPL;
      if (SUCCEEDED(com)) CoUninitialize();
      if (downloaded != S_OK || !cacheFile[0]) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FileAttempt::kFailed;
      }
      current = cacheFile;
      plain = current.c_str();
    }
    HANDLE file = CreateFileA(plain, desiredAccess, shareMode, nullptr, creationDisposition,
                              flagsAndAttributes, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      result = file;
      return FileAttempt::kSucceeded;
    }
    return FileAttempt::kFailed;
  };
  int attempts = (options & 1) ? kFileRetryAttempts : 1;
  if (!RunFileAttempts(kLines, path, nullptr, attempts, attempt)) {
    return INVALID_HANDLE_VALUE;
  }
  return result;
}

DWORD VFSGetFileSize(HANDLE handle) {
  if (VYNCCVFSHANDLE* vfs = AsVFSHandle(handle)) {
    KeyedListLock lock(VFSFileTable());
    LLITEM* entry = LiveEntry(vfs);
    if (!entry) {
      SetLastError(ERROR_INVALID_HANDLE);
      return INVALID_FILE_SIZE;
    }
    SetLastError(ERROR_SUCCESS);
    return VFSEntrySize(entry);
  }
  return GetFileSize(handle, nullptr);
}

DWORD VFSSetFilePointer(HANDLE handle, DWORD moveMethod, LONG distance) {
  if (VYNCCVFSHANDLE* vfs = AsVFSHandle(handle)) {
    DWORD step = static_cast<DWORD>(distance);
    switch (moveMethod) {
      case FILE_BEGIN: vfs->position = step; break;
      case FILE_CURRENT: vfs->position += step; break;
      case FILE_END: {
        KeyedListLock lock(VFSFileTable());
        LLITEM* entry = LiveEntry(vfs);
        vfs->position = (entry ? VFSEntrySize(entry) : 0) + step;
        break;
      }
      default: break;
    }
    SetLastError(ERROR_SUCCESS);
    return vfs->position;
  }
  return SetFilePointer(handle, distance, nullptr, moveMethod);
}

BOOL VFSReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* read) {
  if (VYNCCVFSHANDLE* vfs = AsVFSHandle(handle)) {
    KeyedListLock lock(VFSFileTable());
    LLITEM* entry = LiveEntry(vfs);
    if (!entry) {
      if (read) *read = 0;
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    DWORD done = 0;
    DWORD size = VFSEntrySize(entry);
    if (vfs->position < size && buffer) {
      done = count;
      if (done > size - vfs->position) done = size - vfs->position;
      memcpy(buffer, static_cast<const char*>(entry->data) + vfs->position, done);
      vfs->position += done;
    }
    lock.Unlock();
    if (read) *read = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  DWORD done = 0;
  BOOL ok = ReadFile(handle, buffer, count, &done, nullptr);
  if (read) *read = done;
  return ok;
}

BOOL VFSWriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* written) {
  if (AsVFSHandle(handle)) {
    if (written) *written = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD done = 0;
  BOOL ok = WriteFile(handle, buffer, count, &done, nullptr);
  if (written) *written = done;
  return ok;
}

BOOL VFSSetEndOfFile(HANDLE handle) {
  if (AsVFSHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return SetEndOfFile(handle);
}

BOOL VFSFlushFileBuffers(HANDLE handle) {
  if (AsVFSHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return FlushFileBuffers(handle);
}

BOOL VFSCloseHandle(HANDLE* handle) {
  if (!handle || !*handle || *handle == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE value = *handle;
  *handle = INVALID_HANDLE_VALUE;
  if (VYNCCVFSHANDLE* vfs = AsVFSHandle(value)) {
    vfs->MarkDying();
    vfs->~VYNCCVFSHANDLE();
    MemFree(vfs);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  return CloseKernelHandle(value);
}
