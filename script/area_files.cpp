// The VYNCC object's files area.
#include "script/area_files.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "package/load_cache.h"
#include "package/vfs.h"
#include "runtime/base64.h"
#include "runtime/blowfish.h"
#include "runtime/charset.h"
#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/hook_slot.h"
#include "runtime/path_resolve.h"
#include "runtime/paths.h"
#include "runtime/special_folders.h"
#include "runtime/text.h"
#include "script/area_system_text.h"
#include "script/class_support.h"
#include "script/handle_object.h"
#include "script/system_area.h"
#include "script/text_encoding.h"
#include "ui/page_text.h"

namespace {

// Answered by ReadStream when the read itself worked but gave no bytes. A page can thus tell the
// end of a stream from a failed read, which is answered with the general failure status.
constexpr LONG kStatusOutOfRange = 107;
// Each chunk goes to the cipher in a call of its own with no chaining state passed along, so
// enciphering and deciphering must cut a file at the same places. The size is a multiple of 4, so
// a full chunk of unbroken Base64 text holds whole groups, and of Blowfish's 8-byte block, so only
// a short chunk needs padding.
constexpr DWORD kChunkSize = 65536;
// A chunk plus room for the padding of its last block.
constexpr DWORD kWorkBufferSize = kChunkSize + 9;

// --- Arguments and results ---------------------------------------------------

// The resolved, normalised path of an argument ("" when it holds no text).
// The resolved path of an argument. The thread's last error is cleared, so
// that an operation refused without a system call (an empty path) leaves
// no code of an earlier call behind.
std::string PathArg(SystemAreaCall* call, UINT position, int spare = MAX_PATH) {
  // The resolver's buffer belongs to this function: it is copied and freed here, and a null result
  // becomes "". The error code is cleared last, after resolving and freeing, since either could
  // set one.
  char* path = VariantToResolvedPath(call->Arg(position), spare, TRUE);
  std::string out(path ? path : "");
  MemFree(path);
  SetLastError(ERROR_SUCCESS);
  return out;
}

// Keeps [2] and appends the thread's last error when a system call set one.
void FailWithError(SystemAreaCall* call) {
  // Read before Fail runs, so that nothing Fail does can replace the code of the operation that
  // went wrong.
  DWORD error = GetLastError();
  call->Fail(kStatusGeneralFailure);
  if (error != ERROR_SUCCESS) call->AddUInt(error);
}

// [0] on success, [2, error] otherwise.
void ListResult(SystemAreaCall* call, BOOL ok) {
  // Callers pass the operation itself as the argument, so no other system call comes between its
  // failure and the reading of the thread's last error.
  if (ok) {
    call->Succeed();
  } else {
    FailWithError(call);
  }
}

// The plain-number answer: 0 when yes, else `no`.
void NumberResult(SystemAreaCall* call, bool yes, LONG no) {
  // Switches the answer from the list to a single number. The members that test something use
  // this, and there 0 means yes.
  call->answersList = false;
  call->status = yes ? kStatusNoError : no;
}

void AddDouble(SystemAreaCall* call, double value) {
  JSArrayInsertDouble(&call->list, kListAppend, value);
}

void AddFileTime(SystemAreaCall* call, const FILETIME& time, bool local) {
  char text[kFileTimeTextSize] = {};
  FormatFileTime(local ? 1 : 0, time, text);
  call->AddText(text);
}

// A signed 64-bit number as script sees it: a 32-bit number when it fits.
void AddSize(SystemAreaCall* call, LONGLONG value) {
  // 2147483647 still goes out as an integer, 2147483648 as a double. A double holds whole numbers
  // exactly up to 2^53, far beyond usual file sizes.
  if (value >= LONG_MIN && value <= LONG_MAX) {
    call->AddInt(static_cast<LONG>(value));
  } else {
    AddDouble(call, static_cast<double>(value));
  }
}

// --- 64-bit file access over plain and package handles -----------------------

bool FileSize64(HANDLE file, ULONGLONG* size) {
  if (IsVFSHandle(file)) {
    // A package entry's size is one 32-bit word, and 0xFFFFFFFF is both a possible size and the
    // failure mark, so the last error has to decide between them.
    DWORD low = VFSGetFileSize(file);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    *size = low;
    return true;
  }
  LARGE_INTEGER value;
  if (!GetFileSizeEx(file, &value)) return false;
  *size = static_cast<ULONGLONG>(value.QuadPart);
  return true;
}

bool SetPointer64(HANDLE file, LONGLONG distance, DWORD method, LONGLONG* position) {
  if (IsVFSHandle(file)) {
    // Checked before the distance is narrowed to 32 bits: without this, a move by 4294967296 would
    // be cut to 0 and reported as a success.
    if (distance < LONG_MIN || distance > LONG_MAX) {
      SetLastError(ERROR_NEGATIVE_SEEK);
      return false;
    }
    DWORD moved = VFSSetFilePointer(file, method, static_cast<LONG>(distance));
    if (moved == INVALID_SET_FILE_POINTER) return false;
    // An entry's position is a 32-bit word that a move can take below 0: it
    // is answered as the signed number it is.
    if (position) *position = static_cast<LONG>(moved);
    return true;
  }
  LARGE_INTEGER move;
  LARGE_INTEGER now;
  move.QuadPart = distance;
  if (!SetFilePointerEx(file, move, &now, method)) return false;
  // The new position is optional; callers that merely rewind or cut a file pass null.
  if (position) *position = now.QuadPart;
  return true;
}

bool ReadChunk(HANDLE file, void* buffer, DWORD count, DWORD* read) {
  *read = 0;
  // Success with *read at 0 means the end of the file. The chunk loops below end on that, and not
  // on a chunk shorter than asked for.
  return VFSReadFile(file, buffer, count, read) != 0;
}

bool WriteAll(HANDLE file, const void* data, DWORD count) {
  DWORD written = 0;
  // A short write counts as a failure even when the call itself reports success, so callers need
  // not compare lengths.
  return VFSWriteFile(file, data, count, &written) && written == count;
}

// Source and target of a whole-file conversion: the source read-only once,
// the target created (with retries), rewound and cut to length 0.
struct ConversionFiles {
  ScopedVFSHandle source;
  ScopedVFSHandle target;

  bool Open(const char* sourcePath, const char* targetPath) {
    // The source is opened first, so a missing source leaves an existing target as it was.
    // Creating the target empties it, and a conversion that fails after that leaves an empty or
    // partly written file.
    source = ScopedVFSHandle(
        CreateFileExt(sourcePath, GENERIC_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0));
    if (!source.IsValid()) return false;
    target = ScopedVFSHandle(CreateFileExt(targetPath, GENERIC_WRITE, 0, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, 1));
    if (!target.IsValid()) return false;
    SetPointer64(source.Get(), 0, FILE_BEGIN, nullptr);
    SetPointer64(target.Get(), 0, FILE_BEGIN, nullptr);
    // The end of the file is set at the current position, so this has to follow the rewind of the
    // target.
    return VFSSetEndOfFile(target.Get()) != 0;
  }
};

// The key text of a conversion, wiped when it goes.
struct CipherKey {
  std::string text;
  ~CipherKey() {
    // SecureZeroMemory is used because a compiler may drop a plain memset on memory that is about
    // to be freed.
    if (!text.empty()) SecureZeroMemory(&text[0], text.size());
  }
};

// --- Paths and files ---------------------------------------------------------

void IsFSFile(SystemAreaCall* call) {
  std::string path = PathArg(call, 0);
  // The empty path is refused before the file system is asked, and gets the same answer as a path
  // that does not exist.
  NumberResult(call, !path.empty() && FileExistsExt(path.c_str()), kStatusNotFound);
}

void IsFSDirectory(SystemAreaCall* call) {
  std::string path = PathArg(call, 0);
  NumberResult(call, !path.empty() && DirectoryExistsExt(path.c_str()), kStatusNotFound);
}

bool IsValidFileName(const std::string& name) {
  return name.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

bool IsValidPathName(const std::string& path) {
  if (!IsAbsolutePath(path.c_str())) return false;
  size_t colon = path.find(':');
  // A colon is accepted where a drive letter puts it, at index 1 as in "C:\data". In "\\srv\a:b"
  // the first colon stands at index 7, so the path is refused. A network path without a colon
  // passes this step.
  if (colon != std::string::npos && colon != 1) return false;
  return path.find_first_of("*?\"<>|") == std::string::npos;
}

void ValidateFileName(SystemAreaCall* call) {
  NumberResult(call, IsValidFileName(PathArg(call, 0)), kStatusGeneralFailure);
}

void ValidatePathName(SystemAreaCall* call) {
  NumberResult(call, IsValidPathName(PathArg(call, 0)), kStatusGeneralFailure);
}

void IsSameFullPath(SystemAreaCall* call) {
  std::string first = PathArg(call, 0);
  std::string second = PathArg(call, 1);
  NumberResult(call, PathsEqual(first.c_str(), second.c_str()) != 0, kStatusGeneralFailure);
}

void CheckAccess(SystemAreaCall* call) {
  std::string path = PathArg(call, 0);
  // CheckFileAccess answers 0 when the access is granted, the reverse of the tests around it,
  // hence the comparison.
  NumberResult(call, CheckFileAccess(path.c_str(), call->Int(1)) == 0, kStatusGeneralFailure);
}

void DeleteFSFile(SystemAreaCall* call) {
  std::string path = PathArg(call, 0);
  ListResult(call, DeleteFileExt(path.c_str()));
}

void CopyFSFile(SystemAreaCall* call) {
  std::string source = PathArg(call, 0);
  std::string target = PathArg(call, 1);
  // The Ext functions for copying and moving take the target first, the reverse of both the page's
  // argument order and the Win32 functions. Swapping the two would overwrite the source.
  ListResult(call, CopyFileExt(target.c_str(), source.c_str()));
}

void MoveFSFile(SystemAreaCall* call) {
  std::string source = PathArg(call, 0);
  std::string target = PathArg(call, 1);
  ListResult(call, MoveFileExt(target.c_str(), source.c_str()));
}

void GetAttributes(SystemAreaCall* call) {
  std::string path = PathArg(call, 0);
  SetLastError(NO_ERROR);
  DWORD attributes = GetFileAttributesExt(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A failure that left no code is reported as a missing path, so the page finds an error code
    // behind the status here in any case.
    if (GetLastError() == NO_ERROR) SetLastError(ERROR_PATH_NOT_FOUND);
    FailWithError(call);
    return;
  }
  call->Succeed();
  call->AddUInt(FileAttributesToScript(attributes));
}

void SetAttributes(SystemAreaCall* call) {
  std::string path = PathArg(call, 0);
  // The page's bits are not Win32 values: kAttributes translates them, and its eight rows fill
  // exactly the low byte. 0x0C, for example, becomes read-only plus hidden, which is 3.
  DWORD attributes = ScriptToFileAttributes(static_cast<DWORD>(call->Int(1)) & 0xFF);
  // With an empty path the system call is skipped. The error code is still the 0 left by PathArg,
  // so the answer is [2] without a second element.
  ListResult(call, !path.empty() && SetFileAttributesA(path.c_str(), attributes));
}

// Both name makers fill a buffer of kSpecialFolderPathSize bytes and answer 0 on failure, so one
// body can serve the two members.
void TemporaryName(SystemAreaCall* call, int (*make)(char*)) {
  char name[kSpecialFolderPathSize] = {};
  if (!make(name)) {
    FailWithError(call);
    return;
  }
  call->Succeed();
  call->AddText(name);
}

void TemporaryFileName(SystemAreaCall* call) { TemporaryName(call, GetTempFileName); }
void TemporaryFolderName(SystemAreaCall* call) { TemporaryName(call, GetTemporaryFolderName); }

void PathCanonicalize(SystemAreaCall* call) {
  // The raw text is used, not PathArg, so the page gets the canonical form of what it passed and
  // not of a resolved path. A null or empty result leaves the starting [2].
  std::string text = call->Text(0);
  char* canonical = CanonicalizePathCopy(text.c_str());
  if (canonical && *canonical) {
    call->Succeed();
    call->AddText(canonical);
  }
  MemFree(canonical);
}

// --- Folders -----------------------------------------------------------------

void CreateFolder(SystemAreaCall* call) {
  std::string path = PathArg(call, 0);
  // Returning without touching the call leaves the answer it started with, [2] and no error code.
  // Other members here refuse empty or unusable arguments in the same way.
  if (path.empty()) return;
  ListResult(call, CreateDirectoryExt(path.c_str()));
}

void CreateParentFolder(SystemAreaCall* call) {
  std::string path = PathArg(call, 0);
  ListResult(call, CreateParentDirectory(path.c_str()));
}

void MoveFolder(SystemAreaCall* call) {
  std::string source = PathArg(call, 0);
  std::string target = PathArg(call, 1);
  if (source.empty()) return;
  ListResult(call, MoveDirectoryExt(target.c_str(), source.c_str()));
}

void DeleteFolder(SystemAreaCall* call) {
  std::string path = PathArg(call, 0);
  std::string filter = call->Text(1);
  if (path.empty()) return;
  // The contents go first, as far as the filter selects them, and then the folder itself. A
  // failure in the tree ends the call before the folder is tried, and what was deleted by then
  // stays deleted.
  if (!RemoveDirectoryTreeWorker(path.c_str(), filter.c_str())) {
    FailWithError(call);
    return;
  }
  DWORD error = 0;
  ListResult(call, RemoveDirectoryExt(&error, path.c_str()));
}

// One entry of a folder listing (names beginning with "." are left out).
template <typename Visit>
bool ForEachEntry(const std::string& folder, Visit&& visit) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  // False has two meanings: the folder could not be opened, or a visit stopped the walk. A folder
  // that holds nothing but skipped names answers true.
  if (find == INVALID_HANDLE_VALUE) return false;
  bool keepGoing = true;
  do {
    // This skips "." and "..", which would send the recursive visitors round in circles, along
    // with other names that start with a dot. In a do-while, continue jumps to the condition, so
    // FindNextFileA still moves on.
    if (data.cFileName[0] == '.') continue;
    keepGoing = visit(data);
  } while (keepGoing && FindNextFileA(find, &data));
  // Saved around FindClose, which could overwrite it: when a visit stopped the walk because a copy
  // failed, this is the code the page gets. After a full walk it is ERROR_NO_MORE_FILES, so
  // callers must go by the return value.
  DWORD error = GetLastError();
  FindClose(find);
  SetLastError(error);
  return keepGoing;
}

bool IsFolder(const WIN32_FIND_DATAA& data) {
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

ULONGLONG SizeOf(const WIN32_FIND_DATAA& data) {
  // The high word is widened before the shift; shifting a 32-bit value by 32 is undefined. High 1
  // and low 0 give 4294967296.
  return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool CopyFolderTree(const std::string& source, const std::string& target,
                    const std::string& filter) {
  // The target folder is made before its entries, level by level. The filter applies to files
  // alone, so folders are recreated even when nothing in them matches.
  if (!CreateDirectoryExt(target.c_str())) return false;
  return ForEachEntry(source, [&](const WIN32_FIND_DATAA& data) {
    std::string from = source + "\\" + data.cFileName;
    std::string to = target + "\\" + data.cFileName;
    // The false of a nested copy is passed on as the visit's answer, so the first failure ends the
    // walk at each level above it. Files copied before that stay in place.
    if (IsFolder(data)) return CopyFolderTree(from, to, filter);
    // A file the filter rejects answers true: it is passed over, and the walk goes on.
    if (!MatchNameFilter(filter.c_str(), from.c_str(), 0)) return true;
    return CreateParentDirectory(to.c_str()) && CopyFileExt(to.c_str(), from.c_str());
  });
}

void CopyFolder(SystemAreaCall* call) {
  std::string source = PathArg(call, 0);
  std::string target = PathArg(call, 1);
  std::string filter = call->Text(2);
  if (source.empty() || target.empty()) return;
  ListResult(call, CopyFolderTree(source, target, filter));
}

// Adds the entries of a folder (depth first with recursion); false when the
// folder could not be listed.
bool ListChildren(const std::string& folder, bool recursive, SystemAreaCall* call) {
  // The visit never stops the walk: a false answer is a folder not listed.
  return ForEachEntry(folder, [&](const WIN32_FIND_DATAA& data) {
    std::string child = folder + "\\" + data.cFileName;
    call->AddText((IsFolder(data) ? "folder://" : "file://") + child);
    // The result is dropped on purpose: a subfolder that cannot be listed keeps its own entry and
    // simply shows no children.
    if (recursive && IsFolder(data)) ListChildren(child, true, call);
    return true;
  });
}

// The folder is taken as given (a trailing "\" stays in the entries' texts);
// [2] when it cannot be listed.
void EnumChildren(SystemAreaCall* call) {
  std::string folder = PathArg(call, 0);
  if (folder.empty()) return;
  // Set before the walk because the entries are appended behind the status. Fail is reached only
  // when the top folder could not be opened, and then no entry has been added yet.
  call->Succeed();
  if (!ListChildren(folder, (call->Int(1) & 1) != 0, call)) call->Fail(kStatusGeneralFailure);
}

struct FoundFile {
  std::string path;
  FILETIME created = {};
  // Says whether `created` means anything yet. The zeroed time it starts with must not be
  // compared, or it would count as older than real files.
  bool found = false;
};

// The same `best` is passed down through the recursion, so files in subfolders compete with those
// already seen further up.
void FindFileByAge(const std::string& folder, const std::string& filter, LONG flags,
                   FoundFile* best) {
  ForEachEntry(folder, [&](const WIN32_FIND_DATAA& data) {
    std::string path = folder + "\\" + data.cFileName;
    if (IsFolder(data)) {
      if (flags & 1) FindFileByAge(path, filter, flags, best);
      return true;
    }
    if (!MatchNameFilter(filter.c_str(), path.c_str(), 0)) return true;
    LONG order = best->found ? CompareFileTime(&data.ftCreationTime, &best->created) : 0;
    // Bit 2 keeps the oldest file, bit 4 the newest, and bit 2 wins when both are set. With
    // neither, the first match stays. Flags 5, for example, look for the newest file in the whole
    // tree. Files of equal age keep the one found first.
    bool take = !best->found || ((flags & 2) ? order < 0 : ((flags & 4) && order > 0));
    if (take) {
      best->path = path;
      best->created = data.ftCreationTime;
      best->found = true;
    }
    return true;
  });
}

void GetFileByAge(SystemAreaCall* call) {
  // Trailing backslashes are cut off below because the walk joins names with its own "\", and the
  // joined path is handed to the page.
  std::string folder = PathArg(call, 0);
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  FoundFile best;
  FindFileByAge(folder, call->Text(1), call->Int(2), &best);
  // The file is checked once more because it can vanish while the rest of the tree is being
  // walked. In that case, as without a match, the answer stays [2].
  if (!best.found || !FileExistsExt(best.path.c_str())) return;
  call->Succeed();
  call->AddText(best.path);
  AddFileTime(call, best.created, true);
}

struct FolderStatistics {
  ULONGLONG size = 0;
  ULONG folders = 0;
  ULONG files = 0;
};

// Totals are added up in one record for the whole recursion. Without it, just the direct children
// count. A subfolder that cannot be listed is itself counted but adds nothing from inside, and
// names starting with a dot are left out.
void CountFolder(const std::string& folder, bool recursive, FolderStatistics* stats) {
  ForEachEntry(folder, [&](const WIN32_FIND_DATAA& data) {
    stats->size += SizeOf(data);
    if (IsFolder(data)) {
      ++stats->folders;
      if (recursive) CountFolder(folder + "\\" + data.cFileName, true, stats);
    } else {
      ++stats->files;
    }
    return true;
  });
}

void GetFileInfo(SystemAreaCall* call) {
  std::string path = PathArg(call, 0, MAX_PATH);
  // Bit 1 counts the whole tree instead of the direct children. Bit 2 asks for times that are not
  // converted to local time.
  LONG options = call->Int(1);
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  WIN32_FIND_DATAA data;
  // The loop above stops at three characters so that "C:\" is not shortened to "C:", which would
  // mean the current folder of that drive.
  HANDLE find = path.empty() ? INVALID_HANDLE_VALUE : FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    // No system call was made for an empty path and PathArg cleared the error, so a code is set by
    // hand for the page.
    if (path.empty()) SetLastError(ERROR_INVALID_NAME);
    FailWithError(call);
    return;
  }
  FindClose(find);
  FolderStatistics stats;
  bool folder = IsFolder(data);
  if (folder) {
    CountFolder(path, (options & 1) != 0, &stats);
  } else {
    stats.size = SizeOf(data);
  }
  // Pages read this list by index, so its order must not change: status, folder flag, size, folder
  // count, file count, attributes, the created, accessed and written times, short path, long path.
  // The size goes out as a double even when small.
  call->Succeed();
  JSArrayInsertBool(&call->list, folder ? 1 : 0, kListAppend);
  AddDouble(call, static_cast<double>(stats.size));
  call->AddUInt(stats.folders);
  call->AddUInt(stats.files);
  call->AddUInt(FileAttributesToScript(data.dwFileAttributes));
  bool local = (options & 2) == 0;
  AddFileTime(call, data.ftCreationTime, local);
  AddFileTime(call, data.ftLastAccessTime, local);
  AddFileTime(call, data.ftLastWriteTime, local);
  std::vector<char> name(MAX_PATH * 2 + 2, '\0');
  // A failed lookup becomes "" and is still added, so the element behind it keeps its index.
  if (!GetShortPathNameExt(path.c_str(), name.data(), static_cast<DWORD>(name.size()))) name[0] = 0;
  call->AddText(name.data());
  // The buffer serves both names, so it is cleared to keep the short path from showing through in
  // the long one.
  std::fill(name.begin(), name.end(), '\0');
  if (!GetLongPathNameA(path.c_str(), name.data(), static_cast<DWORD>(name.size()))) name[0] = 0;
  call->AddText(name.data());
}

// --- Streams -----------------------------------------------------------------

// The file handle of a stream argument, or null.
HANDLE StreamOf(SystemAreaCall* call, UINT position, HandlePointer* record) {
  VYNGetHandleObject(call->Arg(position), record);
  // Handle objects come in several kinds, and the stored value means a file handle for this kind
  // alone. Null covers a missing object, a wrong kind and an invalid handle, on which callers
  // leave their starting answer.
  if (!record->IsSet() || record->Get()->kind != kHandleKindFile) return nullptr;
  HANDLE file = reinterpret_cast<HANDLE>(record->Get()->value);
  return IsValidHandle(file) ? file : nullptr;
}

void AddStream(SystemAreaCall* call, HANDLE file) {
  CVYNDispatchEx* stream = VYNCreateHandleObject(
      nullptr, call->object->OwnerWindow(), kHandleKindFile, reinterpret_cast<uintptr_t>(file),
      reinterpret_cast<uintptr_t>(file), MemberGroupPointer());
  JSArrayInsertDispatch(&call->list, static_cast<IDispatchEx*>(stream), kListAppend);
  // Drops the reference that came with the creation; from here on the stream object lives by the
  // reference held in the list.
  stream->Release();
}

// A new, empty file opened for reading and writing; invalid with the
// thread's last error.
HANDLE CreateStreamFile(const std::string& name) {
  HANDLE file = CreateFileExt(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, 1);
  // Failure leaves in one form, whatever CreateFileExt gave. On success the caller owns the
  // handle.
  if (!IsValidHandle(file)) return INVALID_HANDLE_VALUE;
  SetPointer64(file, 0, FILE_BEGIN, nullptr);
  VFSSetEndOfFile(file);
  return file;
}

void CreateEmptyStream(SystemAreaCall* call) {
  std::string name;
  // A temporary file is used only when no argument was passed at all. An argument that resolves to
  // nothing is refused further down, and does not fall back to a temporary file.
  if (call->Count() > 0) {
    name = PathArg(call, 0);
  } else {
    char temporary[kSpecialFolderPathSize] = {};
    if (GetTempFileName(temporary)) name = temporary;
  }
  if (name.empty()) return;
  HANDLE file = CreateStreamFile(name);
  if (!IsValidHandle(file)) {
    FailWithError(call);
    return;
  }
  call->Succeed();
  AddStream(call, file);
}

void CreateStreamByContents(SystemAreaCall* call) {
  std::string content = call->Text(0);
  char name[kSpecialFolderPathSize] = {};
  if (!GetTempFileName(name)) {
    FailWithError(call);
    return;
  }
  // The scoped handle closes the file on the failure path. Once the text is written, Release hands
  // ownership to the stream object, so the handle is not closed twice.
  ScopedVFSHandle file(CreateStreamFile(name));
  if (!file.IsValid() || !WriteAll(file.Get(), content.data(), static_cast<DWORD>(content.size()))) {
    FailWithError(call);
    return;
  }
  call->Succeed();
  // The stream's pointer stands behind the text just written, so a page must move it back before
  // it can read the contents. The file's name follows as the third element.
  AddStream(call, file.Release());
  call->AddText(name);
}

void OpenStream(SystemAreaCall* call) {
  std::string path = PathArg(call, 0);
  LONG mode = call->Int(1);
  // Bits 1 and 4 ask for reading and writing, bits 2 and 8 let others read and write meanwhile.
  // Mode 3 reads and lets others read; mode 5 reads and writes with sharing refused.
  DWORD access = ((mode & 1) ? GENERIC_READ : 0) | ((mode & 4) ? GENERIC_WRITE : 0);
  DWORD share = ((mode & 2) ? FILE_SHARE_READ : 0) | ((mode & 8) ? FILE_SHARE_WRITE : 0);
  HANDLE file = CreateFileExt(path.c_str(), access, share, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (!IsValidHandle(file)) {
    FailWithError(call);
    return;
  }
  call->Succeed();
  AddStream(call, file);
}

void CloseStream(SystemAreaCall* call) {
  HandlePointer record;
  // StreamOf must run first, since it fills the record that is then closed. A value that is not a
  // file stream therefore never reaches the close call.
  bool closed = StreamOf(call, 0, &record) && VYNCloseHandleObject(false, record);
  NumberResult(call, closed, kStatusGeneralFailure);
}

void SetStreamPointer(SystemAreaCall* call) {
  HandlePointer record;
  HANDLE file = StreamOf(call, 0, &record);
  if (!file) return;
  LONG method = call->Int(2);
  // 0 counts from the start and 2 from the end; other values, not just 1, count from the current
  // position.
  DWORD move = method == 0 ? FILE_BEGIN : (method == 2 ? FILE_END : FILE_CURRENT);
  LONGLONG position = 0;
  // The distance is taken as a double, so that a page can move beyond the 32-bit range in a large
  // file. SetPointer64 refuses such a distance for a package entry.
  if (!SetPointer64(file, static_cast<LONGLONG>(call->Double(1)), move, &position)) {
    FailWithError(call);
    return;
  }
  call->Succeed();
  AddSize(call, position);
}

void ReadStream(SystemAreaCall* call) {
  HandlePointer record;
  HANDLE file = StreamOf(call, 0, &record);
  if (!file) return;
  double wanted = call->Double(1);
  ULONGLONG size = 0;
  if (!FileSize64(file, &size)) {
    FailWithError(call);
    return;
  }
  // Never more than the stream holds, so a large count costs no memory.
  ULONGLONG count = wanted < 0 ? size : static_cast<ULONGLONG>(wanted);
  if (count > size) count = size;
  // Keeps the count within the DWORD that ReadChunk takes and leaves space for the 16 spare bytes.
  // Those stay zero and end the text handed to AddText, which also ends at an earlier zero byte in
  // the data.
  if (count > 0x7FFFFFF0ull) count = 0x7FFFFFF0ull;
  std::string buffer(static_cast<size_t>(count) + 16, '\0');
  DWORD read = 0;
  if (count && !ReadChunk(file, &buffer[0], static_cast<DWORD>(count), &read)) {
    FailWithError(call);
    return;
  }
  // Reached at the end of the stream, and also for an empty stream or a count of 0, where no read
  // takes place.
  if (read == 0) {
    call->Fail(kStatusOutOfRange);
    return;
  }
  call->Succeed();
  call->AddText(buffer.c_str());
}

void WriteStream(SystemAreaCall* call) {
  HandlePointer record;
  HANDLE file = StreamOf(call, 0, &record);
  if (!file) return;
  std::string text = call->Text(1);
  ListResult(call, WriteAll(file, text.data(), static_cast<DWORD>(text.size())));
}

void SetEndOfStream(SystemAreaCall* call) {
  HandlePointer record;
  HANDLE file = StreamOf(call, 0, &record);
  // The stream is cut, or extended, at its current pointer, so a page sets the pointer first.
  if (file) ListResult(call, VFSSetEndOfFile(file));
}

void FlushStream(SystemAreaCall* call) {
  HandlePointer record;
  HANDLE file = StreamOf(call, 0, &record);
  if (file) ListResult(call, VFSFlushFileBuffers(file));
}

// --- Text files --------------------------------------------------------------

// UTF-16 of a buffer read as VYNReadTextFile's flag 4 decodes it.
std::wstring DecodeTextToWide(const char* data, size_t size, DWORD* code) {
  // Byte order marks are tested before the guess because they are certain while the statistics are
  // not. `code` reports which way was taken.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  auto wide = [](const char* from, size_t count) {
    // The length is halved because wchar_t has two bytes on Windows; an odd last byte is dropped.
    return std::wstring(reinterpret_cast<const wchar_t*>(from), count / 2);
  };
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    *code = kEncodingUtf8Mark;
    return Utf8ToWide(std::string(data + 3, size - 3));
  }
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    *code = kEncodingUtf16Mark;
    return wide(data + 2, size - 2);
  }
  *code = kEncodingOther;
  // Big-endian text is handed on unit by unit without swapping and with its mark, which then reads
  // as 0xFFFE. The code stays kEncodingOther.
  if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return wide(data, size);
  // IsTextUnicode takes the tests to run through this variable and writes back those that passed,
  // so it must be set before the call.
  int tests = IS_TEXT_UNICODE_UNICODE_MASK;
  if (size >= 2 && IsTextUnicode(data, static_cast<int>(size), &tests)) {
    *code = kEncodingUtf16Guessed;
    return wide(data, size);
  }
  return AnsiToWide(std::string(data, size));
}

void ReadTextFile(SystemAreaCall* call) {
  std::string path = PathArg(call, 0);
  char* buffer = nullptr;
  DWORD count = 0;
  if (!ReadFileToBuffer(path.c_str(), &buffer, &count) || !buffer) {
    // Sees to it that the page gets an error code even when the reader gave neither a buffer nor a
    // code.
    if (buffer == nullptr && GetLastError() == NO_ERROR) SetLastError(ERROR_READ_FAULT);
    FailWithError(call);
    MemFree(buffer);
    return;
  }
  // The flags are tried in order and the first match decides: 1, then 2, then 4 unless 8 is also
  // set, else the bytes as they are. Flags 5 thus act like 1. The encoding code is appended in
  // each case.
  LONG flags = call->Int(1);
  DWORD code = kEncodingOther;
  if (flags & 1) {
    std::string text = NormalizeTextEncoding(buffer, count, &code);
    call->Succeed();
    call->AddText(text.c_str());
  } else if (flags & 2) {
    int length = static_cast<int>(count);
    // The buffer is passed by address and may be a different one, or null, afterwards. That is why
    // the text is taken from it only after the call, and why the closing MemFree uses the variable
    // again.
    code = DecodeTextBuffer(&buffer, &length);
    call->Succeed();
    call->AddText(buffer ? buffer : "");
  } else if ((flags & 8) == 0 && (flags & 4)) {
    std::wstring text = DecodeTextToWide(buffer, count, &code);
    call->Succeed();
    call->AddWide(text);
  } else {
    call->Succeed();
    call->AddText(buffer);
  }
  call->AddUInt(code);
  MemFree(buffer);
}

// The bytes of a script array: the low byte of each element's value.
std::string ArrayBytes(const VARIANT* value) {
  std::string bytes;
  // Relies on WriteTextFile having checked that this is an array of VARIANTs: SafeArrayGetElement
  // below writes a whole element into `item`.
  SAFEARRAY* array = (V_VT(value) & VT_BYREF) ? *V_ARRAYREF(value) : V_ARRAY(value);
  if (!array || SafeArrayGetDim(array) != 1) return bytes;
  LONG low = 0;
  // Starting at -1 keeps the loop empty should the bounds not be readable.
  LONG high = -1;
  SafeArrayGetLBound(array, 1, &low);
  SafeArrayGetUBound(array, 1, &high);
  for (LONG i = low; i <= high; ++i) {
    VARIANT item;
    VariantInit(&item);
    if (FAILED(SafeArrayGetElement(array, &i, &item))) continue;
    VARIANT number;
    VariantInit(&number);
    // A string gives the low byte of its first character, not its numeric value: "65" gives 0x36,
    // the character 6. The number 321 gives 0x41, and -1 gives 0xFF.
    if (V_VT(&item) == VT_BSTR) {
      bytes.push_back(V_BSTR(&item) && SysStringLen(V_BSTR(&item)) ? static_cast<char>(V_BSTR(&item)[0]) : 0);
    } else if (SUCCEEDED(VariantChangeType(&number, &item, 0, VT_I4))) {
      bytes.push_back(static_cast<char>(V_I4(&number) & 0xFF));
    } else {
      // An element without a numeric value still takes up one byte, so the bytes behind it keep
      // their positions.
      bytes.push_back(0);
    }
    VariantClear(&number);
    VariantClear(&item);
  }
  return bytes;
}

void WriteTextFile(SystemAreaCall* call) {
  std::string path = PathArg(call, 0);
  // The file is created before the content is looked at, so an existing file is emptied even if
  // nothing is written afterwards.
  ScopedVFSHandle file(CreateFileExt(path.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, 1));
  if (!file.IsValid()) {
    FailWithError(call);
    return;
  }
  DWORD flags = static_cast<DWORD>(call->Int(2));
  const VARIANT* content = call->Arg(1);
  std::string bytes;
  // An array is written as raw bytes, whatever the encoding flags say. By-reference arrays are
  // accepted too, and ArrayBytes follows the reference.
  if (content && (V_VT(content) & ~VT_BYREF) == (VT_ARRAY | VT_VARIANT)) {
    bytes = ArrayBytes(content);
  } else if (flags & 1) {
    bytes = WideToAnsi(call->Wide(1));
  } else if (flags & 2) {
    bytes = WideToUtf8(call->Wide(1));
  } else if (flags & 8) {
  } else if (flags & 4) {
    std::wstring wide = call->Wide(1);
    bytes.assign(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
  } else if ((flags & 0x30) == 0) {
    bytes = WideToAnsi(call->Wide(1));
  }
  // Without content the answer stays [2], while the file exists and is empty.
  if (bytes.empty()) return;
  // The top bit asks for a byte order mark: 0x80000002 puts EF BB BF in front of the text,
  // 0x80000004 puts FF FE. Without bits 2 and 4 nothing is added.
  if (flags & 0x80000000u) {
    const char* mark = (flags & 2) ? "\xEF\xBB\xBF" : ((flags & 4) ? "\xFF\xFE" : "");
    bytes.insert(0, mark);
  }
  ListResult(call, WriteAll(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size())));
}

// --- Enciphered and Base64 copies --------------------------------------------

void EncryptFileMember(SystemAreaCall* call) {
  // The paths go on as the page wrote them, without PathArg. This and the three conversions below
  // report no error code: a failure of whatever kind leaves [2].
  if (EncryptFileTo(call->Text(0).c_str(), call->Text(1).c_str(), call->Text(2), call->Int(3)))
    call->Succeed();
}

void DecryptFileMember(SystemAreaCall* call) {
  if (DecryptFileTo(call->Text(0).c_str(), call->Text(1).c_str(), call->Text(2), call->Int(3)))
    call->Succeed();
}

void ToBase64Member(SystemAreaCall* call) {
  if (ConvertFileToBase64(call->Text(0).c_str(), call->Text(1).c_str(), call->Int(2)))
    call->Succeed();
}

void FromBase64Member(SystemAreaCall* call) {
  if (ConvertFileFromBase64(call->Text(0).c_str(), call->Text(1).c_str())) call->Succeed();
}

// --- Shortcuts ---------------------------------------------------------------

HookSlot<ShortcutHooks> g_shortcutHooks;

// The shell link object (IShellLinkA) inside an OLE session of the call.
class ShellLink {
 public:
  ShellLink() {
    // Remembers whether this call has a session to end. S_FALSE, for a thread already set up,
    // counts as success and must be balanced too. If the thread runs in another COM mode this
    // fails, yet the object can still be created.
    initialized_ = SUCCEEDED(OleInitialize(nullptr));
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link_)))) {
      link_ = nullptr;
      return;
    }
    if (FAILED(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_))))
      file_ = nullptr;
  }
  ~ShellLink() {
    // Both interfaces must be released before the session ends, since COM may unload the object's
    // library after that.
    if (file_) file_->Release();
    if (link_) link_->Release();
    if (initialized_) OleUninitialize();
  }
  ShellLink(const ShellLink&) = delete;
  ShellLink& operator=(const ShellLink&) = delete;
  // Null unless both interfaces are there, so a caller that has tested Link() can use File()
  // without a test of its own.
  IShellLinkA* Link() const { return file_ ? link_ : nullptr; }
  IPersistFile* File() const { return file_; }

 private:
  bool initialized_ = false;
  IShellLinkA* link_ = nullptr;
  IPersistFile* file_ = nullptr;
};

void CreateShortcut(SystemAreaCall* call) {
  std::string shortcut = PathArg(call, 0);
  std::string target = call->Text(1).substr(0, 512);
  std::string description = call->Text(2).substr(0, 512);
  std::string arguments = call->Text(3).substr(0, 512);
  std::string iconFile = call->Text(4).substr(0, 512);
  LONG iconIndex = call->Int(5);
  std::vector<char> path(target.begin(), target.end());
  // SmartNormalizePath works in place and may lengthen the text, so the buffer gets MAX_PATH + 2
  // characters beyond the target's own length.
  path.resize(path.size() + MAX_PATH + 2, '\0');
  SmartNormalizePath(path.data(), path.size());
  std::vector<char> shortPath(MAX_PATH * 2 + 2, '\0');
  // The short form is stored when there is one; otherwise, as for a target that does not exist,
  // the normalised path is used.
  if (GetShortPathNameExt(path.data(), shortPath.data(), static_cast<DWORD>(shortPath.size())))
    target = shortPath.data();
  else
    target = path.data();
  ShellLink link;
  if (!link.Link()) {
    FailWithError(call);
    return;
  }
  IShellLinkA* shell = link.Link();
  if (!target.empty()) shell->SetPath(target.c_str());
  if (!description.empty()) shell->SetDescription(description.c_str());
  if (!arguments.empty()) shell->SetArguments(arguments.c_str());
  if (!iconFile.empty()) shell->SetIconLocation(iconFile.c_str(), iconIndex);
  shell->SetShowCmd(SW_SHOWNORMAL);
  // The setters above change only the object in memory, and their results are not looked at.
  // Whether the member succeeds is decided here, where the link file is written.
  HRESULT saved = link.File()->Save(AnsiToWide(shortcut.substr(0, 512)).c_str(), TRUE);
  if (FAILED(saved)) {
    // FailWithError reads the thread's last error, so the HRESULT is brought into that form by its
    // low 16 bits: 0x80070005 becomes 5, access denied.
    SetLastError(HRESULT_CODE(saved));
    FailWithError(call);
    return;
  }
  call->Succeed();
}

void GetShortcutInfo(SystemAreaCall* call) {
  std::string shortcut = PathArg(call, 0);
  ShellLink link;
  if (!link.Link()) {
    FailWithError(call);
    return;
  }
  HRESULT loaded = link.File()->Load(AnsiToWide(shortcut).c_str(), STGM_READ);
  if (FAILED(loaded)) {
    // A result whose low 16 bits are 0 would leave the page without a code, so it is reported as a
    // missing file.
    SetLastError(HRESULT_CODE(loaded) ? HRESULT_CODE(loaded) : ERROR_FILE_NOT_FOUND);
    FailWithError(call);
    return;
  }
  IShellLinkA* shell = link.Link();
  // A link whose target cannot be found (resolving fails) still answers the
  // fields it holds: they are what the page asks for.
  ShortcutHooks hooks = g_shortcutHooks.Get();
  // Works on the local copy of the hooks, so the test and the call see the same function. Without
  // a hook the shell resolves the link, and SLR_NO_UI keeps it from showing a dialog about a
  // missing target.
  if (hooks.resolve) {
    hooks.resolve(hooks.context, shell);
  } else {
    shell->Resolve(nullptr, SLR_NO_UI);
  }
  // The buffers start out zeroed and are larger than the size passed to the getters. A getter that
  // fails leaves "" or 0, and the fields behind it keep their index.
  char target[MAX_PATH + 1] = {};
  char description[513] = {};
  char icon[MAX_PATH + 1] = {};
  char arguments[516] = {};
  char folder[MAX_PATH + 1] = {};
  int iconIndex = 0;
  int show = 0;
  WORD hotkey = 0;
  shell->GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY);
  shell->GetDescription(description, 512);
  shell->GetIconLocation(icon, MAX_PATH, &iconIndex);
  shell->GetArguments(arguments, 512);
  shell->GetWorkingDirectory(folder, MAX_PATH);
  shell->GetShowCmd(&show);
  shell->GetHotkey(&hotkey);
  call->Succeed();
  // The order is part of the interface and differs from CreateShortcut's arguments: here the
  // description comes before the target, and the working folder stands between arguments and icon.
  call->AddText(description);
  call->AddText(target);
  call->AddText(arguments);
  call->AddText(folder);
  call->AddText(icon);
  call->AddInt(iconIndex);
  call->AddInt(show);
  call->AddInt(hotkey);
}

void VolumeDeviceToDrive(SystemAreaCall* call) {
  std::string device = call->Text(0);
  DWORD drives = GetLogicalDrives();
  for (int letter = 0; letter < 26; ++letter) {
    // Bit 0 stands for A, bit 2 for C and so on, so letters without a drive are passed over
    // without a query.
    if (!(drives & (1u << letter))) continue;
    char name[3] = {static_cast<char>('A' + letter), ':', 0};
    char targets[1024] = {};
    if (!QueryDosDeviceA(name, targets, sizeof(targets))) continue;
    // QueryDosDeviceA can return several names, each ended by a zero; the comparison sees the
    // first, which is the mapping in force. It ignores case but wants the whole name, so a
    // trailing "\" prevents a match. With no match the answer stays [2].
    if (lstrcmpiA(targets, device.c_str()) == 0) {
      call->Succeed();
      call->AddText(name);
      return;
    }
  }
}

// Each row gives the member's id, its name for script, the fewest and most arguments, and the
// function. CreateEmptyStream, with 0 and 1, is the one member that takes an optional argument.
const SystemAreaMember kFilesMembers[] = {
    {1073, L"VYNReadTextFile", 2, 2, ReadTextFile},
    {1074, L"VYNWriteTextFile", 3, 3, WriteTextFile},
    {1078, L"VYNGetFileByAge", 3, 3, GetFileByAge},
    {1307, L"VYNVolDevToVolDrv", 1, 1, VolumeDeviceToDrive},
    {1308, L"VYNPathCanonicalize", 1, 1, PathCanonicalize},
    {4504, L"VYNEncryptFile", 4, 4, EncryptFileMember},
    {4505, L"VYNDecryptFile", 4, 4, DecryptFileMember},
    {4506, L"VYNConvertFileToBase64", 3, 3, ToBase64Member},
    {4507, L"VYNConvertFileFromBase64", 3, 3, FromBase64Member},
    {5413, L"VYNValidateFSPathName", 1, 1, ValidatePathName},
    {5414, L"VYNValidateFSFileName", 1, 1, ValidateFileName},
    {5415, L"VYNDeleteFSFile", 1, 1, DeleteFSFile},
    {5416, L"VYNCopyFSFile", 2, 2, CopyFSFile},
    {5417, L"VYNMoveFSFile", 2, 2, MoveFSFile},
    {5418, L"VYNIsSameFSFullPath", 2, 2, IsSameFullPath},
    {5419, L"VYNGetFSTemporaryFileName", 0, 0, TemporaryFileName},
    {5420, L"VYNGetFSTemporaryFolderName", 0, 0, TemporaryFolderName},
    {5421, L"VYNSetFSAttributes", 2, 2, SetAttributes},
    {5422, L"VYNGetFSAttributes", 1, 1, GetAttributes},
    {5423, L"VYNCheckFSFileAccess", 2, 2, CheckAccess},
    {31200, L"VYNCreateEmptyFSStream", 0, 1, CreateEmptyStream},
    {31201, L"VYNOpenFSStream", 2, 2, OpenStream},
    {31202, L"VYNCloseFSStream", 1, 1, CloseStream},
    {31203, L"VYNSetFSStreamPointer", 3, 3, SetStreamPointer},
    {31204, L"VYNReadFSStream", 2, 2, ReadStream},
    {31205, L"VYNWriteFSStream", 2, 2, WriteStream},
    {31206, L"VYNSetEndOfFSStream", 1, 1, SetEndOfStream},
    {31207, L"VYNGetFSInfo", 2, 2, GetFileInfo},
    {31208, L"VYNEnumFSChildren", 2, 2, EnumChildren},
    {31209, L"VYNFlushFSStream", 1, 1, FlushStream},
    {31300, L"VYNCreateFSStreamByContents", 1, 1, CreateStreamByContents},
    {34000, L"VYNCreateDirectory", 1, 1, CreateFolder},
    {34001, L"VYNDeleteDirectory", 3, 3, DeleteFolder},
    {34002, L"VYNCopyDirectory", 3, 3, CopyFolder},
    {34003, L"VYNMoveDirectory", 2, 2, MoveFolder},
    {34010, L"VYNCreateShortcut", 6, 6, CreateShortcut},
    {34011, L"VYNGetShortcutInfo", 1, 1, GetShortcutInfo},
    {34020, L"VYNIsFSFile", 1, 1, IsFSFile},
    {34021, L"VYNIsFSDirectory", 1, 1, IsFSDirectory},
    {34022, L"VYNCreateParentDirectory", 1, 1, CreateParentFolder},
};

struct AttributePair {
  DWORD bit;
  DWORD attribute;
};

// Read in both directions by the two functions below. An attribute without a row, such as the one
// for directories, is dropped, which is one reason why GetFileInfo reports the folder flag
// separately.
const AttributePair kAttributes[] = {
    {0x01, FILE_ATTRIBUTE_NORMAL},  {0x02, FILE_ATTRIBUTE_ARCHIVE},
    {0x04, FILE_ATTRIBUTE_READONLY}, {0x08, FILE_ATTRIBUTE_HIDDEN},
    {0x10, FILE_ATTRIBUTE_SYSTEM},  {0x20, FILE_ATTRIBUTE_OFFLINE},
    {0x40, FILE_ATTRIBUTE_NOT_CONTENT_INDEXED}, {0x80, FILE_ATTRIBUTE_TEMPORARY},
};

// Rounds a chunk up to whole cipher blocks.
DWORD PaddedChunk(DWORD length) {
  // With 8-byte blocks 13 becomes 16, 16 stays 16 and 0 stays 0. A full chunk is already whole
  // blocks, so the result never exceeds the work buffer.
  return (length + kBlowfishBlockSize - 1) / kBlowfishBlockSize * kBlowfishBlockSize;
}

}  // namespace

DWORD ScriptToFileAttributes(DWORD bits) {
  DWORD attributes = 0;
  for (const AttributePair& pair : kAttributes)
    if (bits & pair.bit) attributes |= pair.attribute;
  return attributes;
}

// Read-only with archive, 0x21, becomes 0x06, and ScriptToFileAttributes turns 0x06 back into
// 0x21.
DWORD FileAttributesToScript(DWORD attributes) {
  DWORD bits = 0;
  for (const AttributePair& pair : kAttributes)
    if (attributes & pair.attribute) bits |= pair.bit;
  return bits;
}

namespace {

// Both files, the key and the work buffer of one enciphering run. Each chunk
// of up to 65,536 bytes is padded to whole blocks and handed to `step`
// (which enciphers or deciphers it in place and writes it).
class CipherRun {
 public:
  bool Prepare(const char* source, const char* target, const std::string& password, LONG options) {
    // The files come first, so a password that PrepareCipherKey refuses is noticed only after the
    // target has been emptied.
    if (!files_.Open(source, target) || !PrepareCipherKey(password, options, &key_.text)) return false;
    // Bit 1 of the options selects ECB, otherwise CBC is used. A file must be deciphered with the
    // mode it was enciphered with, since the header does not record it.
    mode_ = (options & 1) ? kBlowfishECB : kBlowfishCBC;
    // The parentheses zero the buffer, which the padding of a short first chunk relies on. A
    // failed allocation gives null instead of an exception and makes Prepare answer false.
    buffer_.reset(new (std::nothrow) unsigned char[kWorkBufferSize]());
    return buffer_ != nullptr;
  }
  HANDLE Source() const { return files_.source.Get(); }
  HANDLE Target() const { return files_.target.Get(); }

  template <typename Step>
  bool EachChunk(Step&& step) {
    for (;;) {
      DWORD read = 0;
      if (!ReadChunk(Source(), buffer_.get(), kChunkSize, &read)) return false;
      if (read == 0) return true;
      // The padding of a last short chunk is what the work buffer holds
      // behind it (zeros for the first chunk, else the previous chunk's
      // bytes): only the stored size tells where the content ends.
      DWORD length = PaddedChunk(read);
      // The step gets both lengths: the bytes really read and those padded to whole blocks.
      // Enciphering writes the padded length, deciphering the read one.
      if (!step(buffer_.get(), read, length)) return false;
    }
  }
  int Encipher(unsigned char* data, DWORD length) const {
    // Source and destination are the same memory, so the caller's chunk is replaced by the result.
    return BlowfishEncryptBuffer(key_.text.size(), length, key_.text.data(), data, data, mode_);
  }
  int Decipher(unsigned char* data, DWORD length) const {
    return BlowfishDecryptBuffer(key_.text.size(), length, key_.text.data(), data, data, mode_);
  }

 private:
  ConversionFiles files_;
  CipherKey key_;
  int mode_ = kBlowfishCBC;
  std::unique_ptr<unsigned char[]> buffer_;
};

}  // namespace

bool EncryptFileTo(const char* source, const char* target, const std::string& password,
                   LONG options) {
  CipherRun run;
  if (!run.Prepare(source, target, password, options)) return false;
  ULONGLONG size = 0;
  // The header holds 32 bits: a larger file could not be restored.
  if (!FileSize64(run.Source(), &size) || size > 0xFFFFFFFFull) return false;
  // The size is stored low byte first: 65541, or 0x10005, becomes 05 00 01 00. Together with one
  // full chunk and a last one padded from 5 to 8 bytes, the target has 65548 bytes.
  unsigned char header[4] = {static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                             static_cast<unsigned char>(size >> 16),
                             static_cast<unsigned char>(size >> 24)};
  if (!WriteAll(run.Target(), header, sizeof(header))) return false;
  return run.EachChunk([&](unsigned char* data, DWORD, DWORD length) {
    return run.Encipher(data, length) && WriteAll(run.Target(), data, length);
  });
}

bool DecryptFileTo(const char* source, const char* target, const std::string& password,
                   LONG options) {
  CipherRun run;
  if (!run.Prepare(source, target, password, options)) return false;
  unsigned char header[4] = {};
  DWORD read = 0;
  // A file shorter than the header is refused. Reading the header also leaves the pointer at byte
  // 4, so the chunks that follow line up with those written by EncryptFileTo.
  if (!ReadChunk(run.Source(), header, sizeof(header), &read) || read != sizeof(header)) return false;
  // The top byte is widened before its shift; as an int, a value of 0x80 or more would run into
  // the sign bit and spoil sizes from 2 GB up.
  ULONGLONG size = header[0] | (header[1] << 8) | (header[2] << 16) |
                   (static_cast<ULONGLONG>(header[3]) << 24);
  ULONGLONG deciphered = 0;
  bool ok = run.EachChunk([&](unsigned char* data, DWORD plain, DWORD length) {
    deciphered += plain;
    return run.Decipher(data, length) && WriteAll(run.Target(), data, plain);
  });
  // The enciphered bytes are the stored size in whole chunks, the last one
  // padded to whole blocks: a file cut short is damaged, never filled up
  // with zeros. Bytes added behind them leave the content before them as it
  // was, and the copy is cut to the stored size.
  ULONGLONG expected = size / kChunkSize * kChunkSize + PaddedChunk(static_cast<DWORD>(size % kChunkSize));
  // For a stored size of 65541 the expected count is 65536 + 8 = 65544, so a file with fewer
  // enciphered bytes behind its header fails.
  if (ok && deciphered < expected) return false;
  // Moving to the stored size and setting the end there removes the padding, 3 bytes in the case
  // of 65541, along with anything that was added behind it.
  return ok && SetPointer64(run.Target(), static_cast<LONGLONG>(size), FILE_BEGIN, nullptr) &&
         VFSSetEndOfFile(run.Target());
}

bool ConvertFileToBase64(const char* source, const char* target, LONG options) {
  ConversionFiles files;
  if (!files.Open(source, target)) return false;
  // Of the page's options only the line break bit gets through; the streaming flag is set here
  // because the file is encoded in pieces.
  int flags = kBase64Stream | (options & kBase64LineBreak);
  std::vector<unsigned char> input(kChunkSize);
  std::vector<char> output(Base64EncodedSize(kChunkSize, flags) + 8);
  // Carries the bytes that do not fill a group of three from one chunk to the next. A full chunk
  // leaves one over, as 65536 = 3 * 21845 + 1, so the same state must serve all calls.
  Base64EncodeState state = {};
  for (;;) {
    DWORD read = 0;
    if (!ReadChunk(files.source.Get(), input.data(), kChunkSize, &read)) return false;
    if (read == 0) break;
    // A chunk shorter than one group is carried to the next one and writes
    // nothing yet.
    size_t written = Base64Encode(output.data(), input.data(), &state, read, flags);
    if (written && !WriteAll(files.target.Get(), output.data(), static_cast<DWORD>(written)))
      return false;
  }
  state.outputLength = 0;
  // Writes what is still held in the state, reusing the output buffer whose earlier content is
  // already in the file. A result of 0 means there was nothing left to write and counts as
  // success.
  size_t last = Base64EncodeFinish(output.data(), &state);
  return last == 0 || WriteAll(files.target.Get(), output.data(), static_cast<DWORD>(last));
}

bool ConvertFileFromBase64(const char* source, const char* target) {
  ConversionFiles files;
  if (!files.Open(source, target)) return false;
  // One byte more than a chunk, for the zero set behind the text below: Base64Decode is given no
  // length for its input.
  std::vector<char> input(kChunkSize + 1);
  // Four characters give three bytes, so a full chunk yields up to 49152. The 8 extra bytes leave
  // space for a group begun in the chunk before.
  std::vector<unsigned char> output(kChunkSize / 4 * 3 + 8);
  Base64DecodeState state = {};
  // A text that holds no whole group is no Base64 text (an empty file is).
  bool sawText = false;
  bool decoded = false;
  for (;;) {
    DWORD read = 0;
    if (!ReadChunk(files.source.Get(), input.data(), kChunkSize, &read)) return false;
    if (read == 0) return decoded || !sawText;
    sawText = true;
    input[read] = 0;
    size_t written = Base64Decode(&state, input.data(), output.data(), output.size());
    // Nothing decoded is no error yet: the chunk may have held less than a whole group, which the
    // state keeps for the next one.
    if (written == 0) continue;
    decoded = true;
    if (!WriteAll(files.target.Get(), output.data(), static_cast<DWORD>(written))) return false;
  }
}

HRESULT ExternalFileDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller) {
  // Files are reached only from a page that still has its container (the
  // registration call, which names the members, needs none).
  if (!IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    ContainerPointer container;
    // Without an object there is no window to ask about, so the container stays unset and the call
    // is answered as an unknown member.
    VYNGetContainerOfWindow(object ? object->OwnerWindow() : nullptr, &container);
    if (!container.IsSet()) return DISP_E_MEMBERNOTFOUND;
  }
  // The row count is worked out from the table, so a new member needs only its row.
  return SystemAreaFamilyDispatch(kFilesMembers, sizeof(kFilesMembers) / sizeof(kFilesMembers[0]), object,
                                  member, locale, flags, params, result, exception, caller);
}

// GetShortcutInfo takes `resolve` and its context from these hooks; with a null `resolve` the
// shell's own Resolve runs.
ShortcutHooks SetShortcutHooks(const ShortcutHooks& hooks) { return g_shortcutHooks.Install(hooks); }
