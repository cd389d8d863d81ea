/*
 * Builds, reads, changes and saves packages: a fixed-size header followed by content that may be
 * compressed and then enciphered. A VYNPACKAGE holds plain content in memory or works straight on
 * an open file, and one set of stream calls (read, write, seek, truncate, skip) serves both, with
 * entries built on top of it. Opening checks the header and undoes the transforms, adding appends
 * entries and rolls back on failure, and closing applies the transforms and writes the result. The
 * key has to be set before a header is checked or content is deciphered. Hold, let go and retire
 * share one mount lock and decide together when a package is freed.
 */
#include "package/package.h"

#include <cstring>
#include <string>

#include "package/signature.h"
#include "package/vfs.h"
#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/heap_buffer.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/macro_table.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"

namespace {

// The mounted package; set by the mount on the main thread.
VYNPACKAGE* g_mounted = nullptr;

// The bound is one less than the buffer, which leaves the last byte for the terminating zero; a
// null text gives an empty name.
void CopyName(char* out, size_t size, const char* text) {
  StrCopyBounded(size - 1, out, text ? text : "");
}

// Grows the content block so that it holds `needed` bytes (plus the two
// spare zero bytes every MemAlloc block carries).
void EnsureCapacity(PackageStream* stream, DWORD needed) {
  // A stream without a block gets one even for `needed` 0, because the writer puts two zero bytes
  // after the content in any case.
  if (stream->content && needed <= stream->capacity) return;
  DWORD capacity = stream->capacity ? stream->capacity : 4096;
  // Doubles until it fits: for 10000 bytes 4096 becomes 8192 and then 16384. Above 0x7FFFFFFF
  // doubling would wrap a DWORD, so the step goes to 0xFFFFFFF0, which is also the largest size
  // VYNPackageWriteBuffer lets through; the loop therefore ends.
  while (capacity < needed) {
    capacity = capacity > 0x7FFFFFFF ? 0xFFFFFFF0 : capacity * 2;
  }
  stream->content = static_cast<uint8_t*>(MemReAlloc(capacity, stream->content));
  stream->capacity = capacity;
}

// Leaves an empty stream that can be filled again or freed a second time. The file handle of the
// stream is not touched.
void FreeContent(PackageStream* stream) {
  if (stream->content) {
    // Wipes the used bytes, since the content in memory is plain even when the package is stored
    // enciphered. Truncating and cutting clear the bytes they drop themselves, as those lie beyond
    // `size` by now.
    SecureZeroBytes(stream->content, stream->size);
    MemFree(stream->content);
  }
  stream->content = nullptr;
  stream->size = 0;
  stream->capacity = 0;
  stream->position = 0;
}

using HeapBytes = HeapUniquePtr<uint8_t>;

HeapBytes AllocateBytes(size_t size) { return HeapBytes(static_cast<uint8_t*>(MemAlloc(size))); }

// Runs one of the in-place transforms (they replace the block, or free it
// and clear the pointer on failure) on an owned block.
template <typename Transform>
bool TransformOwned(HeapBytes* block, Transform transform) {
  // Ownership is given up for the duration of the call, because the transform may free the block.
  // Whatever pointer it leaves, null included, is taken back, so the block is not freed twice.
  uint8_t* raw = block->release();
  bool ok = transform(&raw);
  block->reset(raw);
  return ok;
}

// A new block of the header followed by size bytes of content.
HeapBytes JoinHeaderAndContent(const PackageHeader& header, const uint8_t* content, DWORD size) {
  // The size is widened before the addition, so that in a 64-bit build a length near the DWORD
  // limit does not wrap.
  HeapBytes out = AllocateBytes(static_cast<size_t>(size) + kPackageHeaderSize);
  memcpy(out.get(), &header, kPackageHeaderSize);
  if (size) memcpy(out.get() + kPackageHeaderSize, content, size);
  return out;
}

// Takes over a MemAlloc block as the content.
void AdoptContent(PackageStream* stream, uint8_t* block, DWORD size) {
  // The old content is wiped and freed first, so `block` must not be the block the stream already
  // holds. Capacity equals size afterwards, and the next insertion has to grow it.
  FreeContent(stream);
  stream->content = block;
  stream->size = size;
  stream->capacity = size;
  stream->position = 0;
}

// A write that succeeds with fewer bytes than asked for counts as failed, so callers need to look
// only at `ok`.
void WriteAllToFile(HANDLE file, const void* bytes, DWORD length, BOOL* ok) {
  DWORD written = 0;
  *ok = VFSWriteFile(file, bytes, length, &written) && written == length;
}

// Reads the four bytes as they lie in memory, the same way the adds write their lengths.
bool ReadU32(VYNPACKAGE* package, uint32_t* value) {
  DWORD read = 0;
  return VYNPackageReadFile(value, &read, package, 4) != 0;
}

// A tag that does not match has still been consumed; the caller gives up its walk then and does
// not try to read on from there.
bool ReadTag(VYNPACKAGE* package, const char* tag) {
  char bytes[kPackageTagSize];
  DWORD read = 0;
  return VYNPackageReadFile(bytes, &read, package, kPackageTagSize) &&
         memcmp(bytes, tag, kPackageTagSize) == 0;
}

bool WriteTag(VYNPACKAGE* package, const char* tag) {
  return VYNPackageWriteBuffer(kPackageTagSize, package, tag) != 0;
}

// The stored header for a write: low 16 bits of the flags (0x10 cleared),
// kind 0 fix-ups, the custom text (enciphered with flag 4).
bool MakeStoredHeader(VYNPACKAGE* package, DWORD contentLength, const char* key, uint32_t flags,
                      PackageHeader* out) {
  *out = package->header;
  out->flags = flags & kPackageStoredFlagsMask & ~kPackageFlagCleared;
  // A package of the single kind is one block of data without an entry list, so there are no tags
  // to announce and the count is fixed at 1. The total is the length handed in, which callers here
  // give as the length before compression.
  if (out->kind == VYNPKG_TYPE_SINGLE) {
    out->flags &= ~VYNPKG_TAGGED;
    out->entryCount = 1;
    out->totalBytes = contentLength;
  }
  // Cleared first, so that nothing of the header's earlier text, which may still be the enciphered
  // form, remains behind a shorter new one.
  memset(out->customText, 0, sizeof(out->customText));
  StrCopyBounded(kPackageCustomTextCipher, out->customText, package->customText);
  out->customText[kPackageCustomTextCipher] = 0;
  if (out->flags & VYNPKG_ENCRYPT) return EncipherCustomText(out, key);
  return true;
}

// The transformed copy of the content (flag 2 compress, then flag 4
// encipher).
bool TransformContent(VYNPACKAGE* package, HeapBytes* out, DWORD* outSize) {
  DWORD size = package->stream.size;
  // The transforms run on a copy: the package keeps its plain content and can be changed and saved
  // again after this.
  HeapBytes copy = AllocateBytes(size);
  if (size) memcpy(copy.get(), package->stream.content, size);
  uint32_t flags = package->Flags();
  // Compression has to come first, since enciphered bytes hardly shrink. VYNPackagePrepareContents
  // undoes the two steps in the opposite order, so neither side can be reordered alone. `size`
  // follows each step.
  if ((flags & VYNPKG_COMPRESS) &&
      !TransformOwned(&copy, [&](uint8_t** block) { return PackageCompress(block, &size); })) {
    LogPrintf("VYNPackageCompressData: [FAILED] \"%s\" - Unable to compress", package->name);
    return false;
  }
  if ((flags & VYNPKG_ENCRYPT) && !TransformOwned(&copy, [&](uint8_t** block) {
        return PackageEncipher(block, &size, package->key);
      })) {
    LogPrintf("VYNPackageEncryptData: [FAILED] \"%s\" - Unable to encrypt", package->name);
    return false;
  }
  *out = std::move(copy);
  *outSize = size;
  return true;
}

// The extension alone decides whether open and close treat the package as one embedded in a
// program file.
bool IsExecutableName(const char* name) { return HasFileExtension(name, "exe") != FALSE; }

// Removes from disk the files and folders noted in the package's provisional list.
void DeleteProvisional(VYNPACKAGE* package) {
  KeyedList* list = package->provisional;
  if (!list) return;
  KeyedListLock lock(list);
  // Newest first: files written into a provisional folder go before it.
  for (LONG i = list->Count() - 1; i >= 0; i--) {
    const char* path = static_cast<const char*>(list->GetAt(i, false));
    if (!path || !*path) continue;
    const char* plain = SkipVYNPrefix(path);
    DWORD attributes = GetFileAttributesA(plain);
    // A path whose attributes cannot be read is not taken for a folder and goes to the file
    // deletion.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      RemoveDirectoryExt(nullptr, plain);
    } else {
      DeleteFileExt(plain);
    }
  }
  // The list is emptied whether or not the deletions succeeded, so a second close does not try the
  // same paths again.
  list->Clear(false);
}

}  // namespace

// Does nothing and answers 1. It is the callback of a package for which no other was given, which
// lets the adds call `progress` without a null test.
int VYNPackageDefaultProgress(VYNPACKAGE*, const char*, uintptr_t, uintptr_t) { return 1; }

// Gives a new package a complete header with a fresh id and the writer's version. The two open
// functions read the stored header over this one, so there only the other fields of the new object
// matter.
VYNPACKAGE::VYNPACKAGE(uint32_t kind, uint32_t flags) {
  memset(&header, 0, sizeof(header));
  memcpy(header.magic, kPackageMagic, kPackageMagicSize);
  CreateGuidString(header.id);
  header.versionMajor = kPackageWriterMajor;
  header.versionMinor = kPackageWriterMinor;
  header.build = kPackageWriterBuild;
  header.kind = kind;
  header.flags = flags;
  provisional = KeyedList::Create();
}

// Frees without saving: changes not written by VYNPackageClose are lost. Extracted data, content
// and key are wiped because they may be plain or secret, an open file is closed, and the mounted
// pointer is cleared if it points here, so it cannot outlive the object.
VYNPACKAGE::~VYNPACKAGE() {
  KeyedList::Delete(provisional);
  if (extractedData) {
    SecureZeroBytes(extractedData, extractedSize);
    MemFree(extractedData);
  }
  FreeContent(&stream);
  if (IsFileBacked()) VFSCloseHandle(&stream.file);
  SecureZeroBytes(key, sizeof(key));
  if (g_mounted == this) g_mounted = nullptr;
}

void VYNPackageDelete(VYNPACKAGE* package) { delete package; }

VYNPACKAGE* VYNPackageMounted() { return g_mounted; }
// Only stores the pointer; the hold count does not change, and a package mounted before is not
// freed.
void VYNPackageSetMounted(VYNPACKAGE* package) { g_mounted = package; }

// Hold, let go and retire test and change the mounted pointer and the count under this lock.
// Without it a package could be freed between being looked up and being held.
CriticalSection& VYNPackageMountLock() {
  static CriticalSection lock;
  return lock;
}

namespace {
void (*g_ownershipProbe)() = nullptr;
// Runs with the mount lock held, between looking at the ownership state and changing it, so a
// probe can observe exactly that moment.
void ProbeOwnership() {
  if (g_ownershipProbe) g_ownershipProbe();
}
}  // namespace

void VYNPackageSetOwnershipProbe(void (*probe)()) { g_ownershipProbe = probe; }

// Looks up and counts in one locked step. A non-null answer must be paired with one
// VYNPackageLetGo; null means nothing is mounted and nothing was counted.
VYNPACKAGE* VYNPackageHoldMounted() {
  SectionLock lock(VYNPackageMountLock());
  VYNPACKAGE* package = g_mounted;
  if (!package) return nullptr;
  ProbeOwnership();
  InterlockedIncrement(&package->holders);
  return package;
}

// The caller must already be sure that the package exists, for instance through a hold of its own,
// because a bare pointer cannot be checked here.
void VYNPackageHold(VYNPACKAGE* package) {
  if (!package) return;
  SectionLock lock(VYNPackageMountLock());
  InterlockedIncrement(&package->holders);
}

void VYNPackageLetGo(VYNPACKAGE* package) {
  if (!package) return;
  SectionLock lock(VYNPackageMountLock());
  // A let go without a matching hold is ignored, which keeps the count from going below zero.
  if (package->holders <= 0) return;
  ProbeOwnership();
  // The last holder frees the package unless it is still mounted. With two holders a retire only
  // unmounts it; the first let go brings the count to 1, the second to 0 and deletes it.
  if (InterlockedDecrement(&package->holders) == 0 && package != g_mounted) delete package;
}

namespace {
// Under the mount lock.
void RetireLocked(VYNPACKAGE* package) {
  ProbeOwnership();
  // Unmounting comes first even when holders remain: the last VYNPackageLetGo deletes the package
  // only if it is no longer the mounted one.
  if (package == g_mounted) g_mounted = nullptr;
  if (package->holders == 0) delete package;
}
}  // namespace

// Works for a mounted or an unmounted package. The caller must not use the pointer afterwards
// unless it has a hold.
void VYNPackageRetire(VYNPACKAGE* package) {
  if (!package) return;
  SectionLock lock(VYNPackageMountLock());
  RetireLocked(package);
}

// The mounted pointer is read under the lock, so of two threads calling this at once only one
// retires the package and the other finds null.
void VYNPackageRetireMounted() {
  SectionLock lock(VYNPackageMountLock());
  if (g_mounted) RetireLocked(g_mounted);
}

void VYNPackageSetKey(VYNPACKAGE* package, const char* password, LONG keyMode) {
  if (package) MakePackageKey(package->key, password, keyMode);
}

// ---------------------------------------------------------------------------
// Stream primitives.

int VYNPackageReadFile(void* buffer, DWORD* read, VYNPACKAGE* package, DWORD length) {
  // Set before the checks, so a refused call reports no bytes.
  if (read) *read = 0;
  if (!package || (!buffer && length)) return 0;
  PackageStream& s = package->stream;
  if (package->IsFileBacked()) {
    DWORD got = 0;
    if (!VFSReadFile(s.file, buffer, length, &got)) {
      LogPrintf("VYNPackageReadFile: [FAILED] #1");
      return 0;
    }
    if (read) *read = got;
    // A short read fails, but `read` has the true number by then and the file position has moved.
    // In memory a read gives the full length or leaves the position alone.
    if (got != length) {
      LogPrintf("VYNPackageReadFile: [FAILED] #2");
      return 0;
    }
    return 1;
  }
  // The position can lie beyond the end after a seek, so it is tested first to keep the
  // subtraction from wrapping. With size 10 and position 8 two bytes are left, and a read of 4 is
  // refused; adding position and length instead could overflow.
  if (s.position > s.size || length > s.size - s.position) return 0;
  if (length) memcpy(buffer, s.content + s.position, length);
  s.position += length;
  if (read) *read = length;
  return 1;
}

// On a file the bytes overwrite what is at the position; in memory they are inserted and the rest
// moves up: "abef" at position 2 with "cd" becomes "abcdef", position 4. `bytes` must not point
// into the package's own content, since growing may move that block.
int VYNPackageWriteBuffer(DWORD length, VYNPACKAGE* package, const void* bytes) {
  if (!package || (!bytes && length)) return 0;
  package->modified = TRUE;
  PackageStream& s = package->stream;
  if (package->IsFileBacked()) {
    BOOL ok = FALSE;
    WriteAllToFile(s.file, bytes, length, &ok);
    if (!ok) LogPrintf("VYNPackageWriteFile: [FAILED] #1");
    return ok ? 1 : 0;
  }
  // The second test keeps size plus length within 0xFFFFFFF0, so neither the sum nor the growth
  // loop can wrap.
  if (s.position > s.size || length > 0xFFFFFFF0u - s.size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureCapacity(&s, s.size + length);
  // The tail has to move before the new bytes are copied in, and source and target overlap, hence
  // memmove.
  memmove(s.content + s.position + length, s.content + s.position, s.size - s.position);
  if (length) memcpy(s.content + s.position, bytes, length);
  s.size += length;
  s.position += length;
  // Keeps the content readable as a zero-terminated narrow or wide text. The two bytes fit even
  // when size equals capacity, thanks to the spare bytes behind the block.
  s.content[s.size] = 0;
  s.content[s.size + 1] = 0;
  return 1;
}

// Answers the position before the move, not the new one, so a seek by 0 from FILE_CURRENT asks
// where the stream stands.
DWORD VYNPackageSeek(DWORD method, LONG distance, VYNPACKAGE* package) {
  if (!package) return 0;
  PackageStream& s = package->stream;
  if (package->IsFileBacked()) {
    DWORD old = VFSSetFilePointer(s.file, FILE_CURRENT, 0);
    VFSSetFilePointer(s.file, method, distance);
    return old;
  }
  DWORD old = s.position;
  switch (method) {
    // The memory position is not checked against the content. A negative distance works through
    // unsigned wrap-around: 10 with -4 gives 6. Reads and writes refuse a position beyond the end.
    case FILE_BEGIN: s.position = static_cast<DWORD>(distance); break;
    case FILE_CURRENT: s.position += static_cast<DWORD>(distance); break;
    case FILE_END: s.position = s.size + static_cast<DWORD>(distance); break;
    default: break;
  }
  return old;
}

// Cuts at the current position, so callers seek first.
int VYNPackageTruncate(VYNPACKAGE* package) {
  if (!package) return 0;
  PackageStream& s = package->stream;
  if (package->IsFileBacked()) return VFSSetEndOfFile(s.file) ? 1 : 0;
  // Nothing lies behind the position, so there is nothing to cut; this counts as success and does
  // not mark the package as modified.
  if (s.position >= s.size) return 1;
  // Cleared here because FreeContent wipes only up to the new, smaller size.
  memset(s.content + s.position, 0, s.size - s.position);
  s.size = s.position;
  package->modified = TRUE;
  return 1;
}

// Makes no check against the end; VYNPackageChangeEntry compares the distance with the remaining
// bytes before it calls this.
int VYNPackageSkip(VYNPACKAGE* package, DWORD distance) {
  if (!package) return 1;
  PackageStream& s = package->stream;
  if (package->IsFileBacked()) {
    VFSSetFilePointer(s.file, FILE_CURRENT, static_cast<LONG>(distance));
  } else {
    s.position += distance;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Header.

int VYNPackageWriteHeader(VYNPACKAGE* package, DWORD contentLength, const char* key, uint32_t flags) {
  if (!package) return 0;
  PackageHeader stored;
  // The header is built completely before the stream is touched, so a failed encipherment changes
  // nothing.
  if (!MakeStoredHeader(package, contentLength, key, flags, &stored)) return 0;
  VYNPackageSeek(FILE_BEGIN, 0, package);
  return VYNPackageWriteBuffer(kPackageHeaderSize, package, &stored);
}

// Accepts the header and fills the package's plain custom text from it, which must happen before a
// save, as the stored text is made from that copy.
int VYNPackageCheckHeader(const char* key, VYNPACKAGE* package) {
  if (!package) return 0;
  if (!HasPackageMagic(&package->header, kPackageHeaderSize)) {
    LogPrintf("VYNPackageCheckHeader: [FAILED] \"%s\" - Invalid Header", package->name);
    return 0;
  }
  // Deciphers a copy: package->header keeps the text as it was stored.
  PackageHeader copy = package->header;
  if (copy.flags & VYNPKG_ENCRYPT) {
    // The custom text serves as the password check: with a wrong key it does not decipher to plain
    // text. A package without the encrypt flag gets past this with whatever key it has.
    if (!DecipherCustomText(&copy, key) || !IsPlainTextBlock(copy.customText, kPackageCustomTextCipher)) {
      SecureZeroBytes(&copy, sizeof(copy));
      LogPrintf("VYNPackageCheckHeader: [FAILED] \"%s\" - Invalid Password", package->name);
      return 0;
    }
  }
  memset(package->customText, 0, sizeof(package->customText));
  StrCopyBounded(kPackageCustomTextCipher, package->customText, copy.customText);
  package->customText[kPackageCustomTextCipher] = 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Contents.

int VYNPackagePrepareContents(VYNPACKAGE* package, const void* data, uint32_t flags, DWORD length,
                              HANDLE file) {
  if (!package) return 0;
  // The old content goes first, so a failure leaves the package empty, and `data` must not point
  // into that content.
  FreeContent(&package->stream);
  HeapBytes block;
  DWORD size = 0;
  // With a file, `data` and `length` are ignored and the content is what follows the header;
  // otherwise `length` bytes are copied from `data`.
  if (file && file != INVALID_HANDLE_VALUE) {
    DWORD fileSize = VFSGetFileSize(file);
    if (fileSize == INVALID_FILE_SIZE) {
      LogPrintf("VYNPackagePrepareContents: [FAILED] Unable to Read Package Content - Package: \"%s\"",
                package->name);
      return 0;
    }
    // A file with nothing after the header is logged but answered with 1, so a package without
    // content can still be opened.
    if (fileSize <= kPackageHeaderSize) {
      LogPrintf("VYNPackagePrepareContents: [FAILED] Package is empty - Package: \"%s\"", package->name);
      return 1;
    }
    size = fileSize - kPackageHeaderSize;
    block = AllocateBytes(size);
    DWORD got = 0;
    VFSSetFilePointer(file, FILE_BEGIN, kPackageHeaderSize);
    if (!VFSReadFile(file, block.get(), size, &got) || got != size) {
      LogPrintf("VYNPackagePrepareContents: [FAILED] Unable to Read Package Content - Package: \"%s\"",
                package->name);
      return 0;
    }
  } else {
    if (!data) {
      LogPrintf("VYNPackagePrepareContents: [FAILED] No Input Data - Package: \"%s\"", package->name);
      return 0;
    }
    size = length;
    block = AllocateBytes(size);
    if (size) memcpy(block.get(), data, size);
  }
  // Empty content ends here, before the transforms get a chance to reject a block of no bytes.
  if (size == 0) return 1;
  bool ok = true;
  // The reverse of saving: decipher first, then inflate, each step updating `size`.
  if (flags & VYNPKG_ENCRYPT) {
    ok = TransformOwned(&block, [&](uint8_t** bytes) { return PackageDecipher(bytes, &size, package->key); });
    if (!ok) LogPrintf("VYNPackageDecompressData: [FAILED] \"%s\" - Unable to decrypt", package->name);
  }
  if (ok && (flags & VYNPKG_COMPRESS)) {
    ok = TransformOwned(&block, [&](uint8_t** bytes) { return PackageInflate(bytes, &size); });
    if (!ok) LogPrintf("VYNPackageDecompressData: [FAILED] \"%s\" - Unable to decompress", package->name);
  }
  if (!ok) {
    LogPrintf("VYNPackagePrepareContents: [FAILED] Unable to VYNPackagePrepareInputData - Package: \"%s\"",
              package->name);
    return 0;
  }
  AdoptContent(&package->stream, block.release(), size);
  return 1;
}

// ---------------------------------------------------------------------------
// Create and open.

VYNPACKAGE* VYNPackageCreate(uint32_t flags, const char* path, uint32_t kind, const char* password) {
  // Starts a package in memory or, with the file-backed flag, directly on a newly created file. In
  // memory nothing is written to the path before the close.
  VYNPACKAGE* package = new VYNPACKAGE(kind, flags);
  CopyName(package->name, sizeof(package->name), path);
  // The creation flags also serve as the key mode here, while VYNPackageOpen takes the mode from
  // its caller.
  VYNPackageSetKey(package, password, static_cast<LONG>(flags));
  bool ok = true;
  if (flags & kPackageFileBacked) {
    HANDLE file = CreateFileExt(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, 1);
    if (file == INVALID_HANDLE_VALUE) {
      LogPrintf("VYNPackageCreate: [FAILED] Unable to create file \"%s\"", package->name);
      ok = false;
    } else {
      package->stream.file = file;
      package->fileBacked = true;
      BOOL written = FALSE;
      // Puts a provisional header in place so that entries land behind it; the close overwrites it
      // with the final one. For a virtual file handle `written` stays FALSE and the creation
      // fails.
      if (!IsVFSHandle(file)) WriteAllToFile(file, &package->header, kPackageHeaderSize, &written);
      if (!written) {
        LogPrintf("VYNPackageCreate: [FAILED] Unable to allocate package header \"%s\"", package->name);
        ok = false;
      }
    }
  }
  LogPrintf("VYNPackageCreate: %s \"%s\"", ok ? "[OK]" : "[FAILED]", package->name);
  if (!ok) {
    // The destructor also closes the file if it was opened.
    delete package;
    return nullptr;
  }
  return package;
}

VYNPACKAGE* VYNPackageOpen(const char* path, const char* password,
                           VYNPackageProgressCallback progress, LONG keyMode) {
  // An empty path answers the mounted package itself, with no hold taken, so the caller must not
  // delete it like a package it opened.
  if (!path || !*path) return g_mounted;
  // A program file carries its package inside and is read by another routine, which gets the
  // password but not `keyMode`.
  if (IsExecutableName(path)) {
    VYNPACKAGE* embedded = VYNCCGetEmbededPackage(path, password);
    if (!embedded) {
      LogPrintf("VYNPackageOpen: [FAILED] \"%s\" - Unable to retieve embeded package", path);
    } else if (progress) {
      embedded->progress = progress;
    }
    return embedded;
  }
  const char* plain = SkipVYNPrefix(path);
  // The file is read whole and closed before the function returns; the package then lives in
  // memory and does not block the path.
  ScopedVFSHandle file(
      CreateFileExt(plain, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, 0));
  if (!file.IsValid()) {
    LogPrintf("VYNPackageOpen: [FAILED] \"%s\" - Unable to open package", path);
    LogPrintf("VYNPackageOpen: %s \"%s\"", "[FAILED]", path);
    return nullptr;
  }
  VYNPACKAGE* package = new VYNPACKAGE(0, 0);
  CopyName(package->name, sizeof(package->name), path);
  VYNPackageSetKey(package, password, keyMode);
  bool ok = false;
  DWORD got = 0;
  // The steps depend on one another: the header must be complete before its text can test the key,
  // and its flags decide how the content is unpacked. The first failure ends the chain and is
  // logged.
  if (!VFSReadFile(file.Get(), &package->header, kPackageHeaderSize, &got)) {
    LogPrintf("VYNPackageOpen: [FAILED] \"%s\" - Unable to read package header", path);
  } else if (got != kPackageHeaderSize) {
    LogPrintf("VYNPackageOpen: [FAILED] \"%s\" - Unable to read package header (size does not match)", path);
  } else if (!VYNPackageCheckHeader(package->key, package)) {
    LogPrintf("VYNPackageOpen: [FAILED] \"%s\" - Unable to validate package header", path);
  } else if (!VYNPackagePrepareContents(package, nullptr, package->header.flags, 0, file.Get())) {
    LogPrintf("VYNPackageOpen: [FAILED] \"%s\" - Unable to prepare contents", path);
  } else {
    ok = true;
  }
  file.Close();
  LogPrintf("VYNPackageOpen: %s \"%s\"", ok ? "[OK]" : "[FAILED]", path);
  if (!ok) {
    delete package;
    return nullptr;
  }
  package->modified = FALSE;
  if (progress) package->progress = progress;
  return package;
}

// Opens a package that already lies in memory, such as one nested in an entry. `key` is a finished
// key of kPackageKeySize bytes, not a password. The bytes are copied, so the image may be freed
// afterwards; failure gives null.
VYNPACKAGE* VYNPackageOpenImage(const uint8_t* image, DWORD size, const char* name, const char* key) {
  if (!image || size < kPackageHeaderSize || !HasPackageMagic(image, size)) return nullptr;
  VYNPACKAGE* package = new VYNPACKAGE(0, 0);
  CopyName(package->name, sizeof(package->name), name);
  if (key) memcpy(package->key, key, kPackageKeySize);
  memcpy(&package->header, image, kPackageHeaderSize);
  if (!VYNPackageCheckHeader(package->key, package) ||
      !VYNPackagePrepareContents(package, image + kPackageHeaderSize, package->header.flags,
                                 size - kPackageHeaderSize, nullptr)) {
    delete package;
    return nullptr;
  }
  package->modified = FALSE;
  return package;
}

// ---------------------------------------------------------------------------
// Entries.

int VYNPackageAddRelativePath(VYNPACKAGE* package, const char* entryPath, char type) {
  if (!package) return 0;
  if (!entryPath || !*entryPath) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  // Only file names are validated; a folder path just has to be non-empty.
  if (type == VYNPKG_CONTENT_TYPE_FILE && !IsValidPackageEntryName(entryPath)) {
    // The add that called logs the one line of this failure (its system
    // error is ERROR_INVALID_NAME).
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  size_t pathLength = strlen(entryPath);
  if (pathLength >= 0x7FFFFFFF) return 0;
  // The stored length counts the type byte with the text: for "a\b.txt" it is 8, followed by the
  // type and 7 characters without a terminating zero. VYNPackageChangeEntry relies on this layout.
  uint32_t length = static_cast<uint32_t>(pathLength + 1);
  // A failure in one of these writes can leave a partial record; the AddGuard of the calling add
  // removes it.
  if (!VYNPackageWriteBuffer(4, package, &length)) {
    LogPrintf("VYNPackageAddRelativePath: [FAILED] \"%s\" - SystemError: %d", package->name,
              static_cast<int>(GetLastError()));
    return 0;
  }
  if (!VYNPackageWriteBuffer(1, package, &type)) return 0;
  return VYNPackageWriteBuffer(static_cast<DWORD>(pathLength), package, entryPath);
}

namespace {

// Remembers the end of the content, the count and the total, and puts them
// back when an add fails.
class AddGuard {
 public:
  explicit AddGuard(VYNPACKAGE* package)
      : package_(package),
        count_(package->header.entryCount),
        total_(package->header.totalBytes) {
    // Moves to the end, so an add appends wherever the position was. The seek by 0 then reads that
    // end, because a seek answers the position before its move.
    VYNPackageSeek(FILE_END, 0, package);
    end_ = VYNPackageSeek(FILE_CURRENT, 0, package);
  }
  void Commit() { committed_ = true; }
  // Runs on each return without a commit: cuts the content back to the remembered end and restores
  // the counters. The last error is kept across the rollback, since its stream calls may change it
  // and the caller wants the original cause.
  ~AddGuard() {
    if (committed_) return;
    DWORD error = GetLastError();
    VYNPackageSeek(FILE_BEGIN, static_cast<LONG>(end_), package_);
    VYNPackageTruncate(package_);
    package_->header.entryCount = count_;
    package_->header.totalBytes = total_;
    SetLastError(error);
  }

 private:
  VYNPACKAGE* package_;
  uint32_t count_;
  double total_;
  DWORD end_ = 0;
  bool committed_ = false;
};

// The text-like file types that must begin with a UTF-8 mark when the package asks for it.
bool IsVynRulesExtension(const char* path) {
  static const char* const kExtensions[] = {"js", "vyn", "htm", "html", "htc", "css",
                                            "xml", "xsl", "hid", "wsdl", "info", "data"};
  for (const char* extension : kExtensions) {
    if (HasFileExtension(path, extension)) return true;
  }
  return false;
}

}  // namespace

// Writes one record at the end: length, type and path, then for a file its data length and data.
// In a tagged package the record and the data are each framed by an open and a close tag. The
// reader in VYNPackageChangeEntry expects the same order.
int VYNPackageAddData(VYNPACKAGE* package, const char* entryPath, char type, const void* data,
                      DWORD length) {
  if (!package || package->Kind() != VYNPKG_TYPE_MULTIPLE) return 0;
  package->progress(package, entryPath, 0, 0);
  if (type != VYNPKG_CONTENT_TYPE_FILE && type != VYNPKG_CONTENT_TYPE_FOLDER) {
    LogPrintf("VYNPackageAddData: [FAILED] \"%s\" - Invalid Type", package->name);
    return 0;
  }
  // Null data makes an empty file, whatever length the caller gave.
  if (!data) length = 0;
  const bool tagged = package->Flags() & VYNPKG_TAGGED;
  // From here on an early return takes back everything written for this entry.
  AddGuard guard(package);
  auto fail = [&](const char* step) {
    LogPrintf("VYNPackageAddData: [FAILED] \"%s\" - Unable to write %s - SystemError: %d", package->name, step,
              static_cast<int>(GetLastError()));
    return 0;
  };
  if (tagged && !WriteTag(package, kPackageTagOpen)) return fail("TAG #1");
  if (!VYNPackageAddRelativePath(package, entryPath, type)) return fail("Relative Path");
  // A folder has no data part and does not count in entryCount or totalBytes.
  if (type == VYNPKG_CONTENT_TYPE_FILE) {
    if (!VYNPackageWriteBuffer(4, package, &length)) return fail("package info #1");
    if (tagged && !WriteTag(package, kPackageTagContentOpen)) return fail("TAG #2");
    if (!VYNPackageWriteBuffer(length, package, data)) return fail("package info #2");
    if (tagged && !WriteTag(package, kPackageTagContentClose)) return fail("TAG #3");
    package->header.entryCount++;
    package->header.totalBytes += length;
  }
  if (tagged && !WriteTag(package, kPackageTagClose)) return fail("TAG #4");
  guard.Commit();
  return 1;
}

// Writes the same record as VYNPackageAddData, with the data read from a file.
int VYNPackageAddFile(VYNPACKAGE* package, const char* entryPath, const char* sourcePath) {
  if (!package || package->Kind() != VYNPKG_TYPE_MULTIPLE) return 0;
  package->progress(package, sourcePath, 0, 0);
  // Without a source the entry is added as an empty file.
  if (!sourcePath || !*sourcePath) {
    return VYNPackageAddData(package, entryPath, VYNPKG_CONTENT_TYPE_FILE, nullptr, 0);
  }
  auto fail = [&](const char* step) {
    LogPrintf("VYNPackageAddFile: [FAILED] \"%s\" - \"%s\" - %s - SystemError: %d", package->name, sourcePath,
              step, static_cast<int>(GetLastError()));
    return 0;
  };
  const char* plain = SkipVYNPrefix(sourcePath);
  // Opened before the guard and the first write, so a missing source leaves the package untouched.
  ScopedVFSHandle source(
      CreateFileExt(plain, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0, 0));
  if (!source.IsValid()) return fail("Unable to open source");
  const bool tagged = package->Flags() & VYNPKG_TAGGED;
  AddGuard guard(package);
  if (tagged && !WriteTag(package, kPackageTagOpen)) return fail("Unable to write TAG #1");
  if (!VYNPackageAddRelativePath(package, entryPath, VYNPKG_CONTENT_TYPE_FILE)) {
    return fail("Unable to write Relative Path");
  }
  DWORD size = VFSGetFileSize(source.Get());
  // The path is already written at this point; the guard removes it if the size is unreadable or
  // too large.
  if (size == INVALID_FILE_SIZE || size > 0x7FFFFFF0u) return fail("Unable to allocate memory");
  HeapBuffer data;
  data.Attach(static_cast<char*>(MemAlloc(size)));
  DWORD got = 0;
  if (!VFSReadFile(source.Get(), data.Get(), size, &got) || got != size) {
    return fail("Unable to read file data");
  }
  if ((package->Flags() & VYNPKG_ENSUREVYNRULES) && IsVynRulesExtension(plain)) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.Get());
    // Requires the UTF-8 byte order mark EF BB BF. A file of fewer than 3 bytes fails too, the
    // empty one included, and the return lets the guard undo the started entry.
    if (size < 3 || bytes[0] != 0xEF || bytes[1] != 0xBB || bytes[2] != 0xBF) {
      LogPrintf("VYNPackageAddFile: [FAILED] \"%s\" - \"%s\" - Due to VYN Rules - UTF-8 File Code Page Expected",
                package->name, sourcePath);
      return 0;
    }
  }
  if (!VYNPackageWriteBuffer(4, package, &size)) return fail("Unable to write package info #1");
  if (tagged && !WriteTag(package, kPackageTagContentOpen)) return fail("Unable to write TAG #2");
  if (!VYNPackageWriteBuffer(size, package, data.Get())) return fail("Unable to write package info #2");
  if (tagged && !WriteTag(package, kPackageTagContentClose)) return fail("Unable to write TAG #3");
  package->header.entryCount++;
  package->header.totalBytes += size;
  if (tagged && !WriteTag(package, kPackageTagClose)) return fail("Unable to write TAG #4");
  guard.Commit();
  return 1;
}

// ---------------------------------------------------------------------------
// Changing entries.

namespace {

// Removes the bytes [start, end) of the content.
void CutEntry(VYNPACKAGE* package, DWORD start, DWORD end) {
  PackageStream& s = package->stream;
  // Needs start <= end <= size. Cutting 20 to 50 out of 100 bytes moves the last 50 down to 20,
  // clears 70 to 99 and leaves size 70 and position 20.
  memmove(s.content + start, s.content + end, s.size - end);
  memset(s.content + s.size - (end - start), 0, end - start);
  s.size -= end - start;
  s.position = start;
  package->modified = TRUE;
}

}  // namespace

// Walks the entries from the beginning and changes the first match: the entry is cut out and, with
// `newData`, a new one named by the filter is appended at the end, so the order of entries may
// change. Null `newData` just deletes. The answer is 0 on success and also when nothing matched,
// else an error code.
int VYNPackageChangeEntry(VYNPACKAGE* package, const char* nameFilter, const void* newData,
                          DWORD newLength, DWORD flags) {
  if (!package) return 21;
  // The walk needs the content as a block in memory, which a package working on a file does not
  // have.
  if (package->fileBacked) return 21;
  const bool tagged = package->Flags() & VYNPKG_TAGGED;
  PackageStream& s = package->stream;
  DWORD saved = s.position;
  s.position = 0;
  int code = 0;
  auto fail = [&](int result, const char* what) {
    LogPrintf("VYNPackageChangeEntry: [FAILED] %s - Package: \"%s\"", what, package->name);
    code = result;
  };
  while (s.position < s.size) {
    DWORD start = s.position;
    if (tagged && !ReadTag(package, kPackageTagOpen)) {
      fail(1, "Unable to read Open TAG");
      break;
    }
    uint32_t pathLength = 0;
    // Without a usable path length the next record cannot be found, so the walk ends; that is an
    // error only in a recursive change.
    if (!ReadU32(package, &pathLength) || pathLength == 0 || pathLength > s.size - s.position) {
      if (flags & kPackageChangeRecursive) fail(3, "Unable to read relative path");
      break;
    }
    HeapBuffer path;
    // The block holds the type byte and the path. The spare zero bytes of the heap block terminate
    // the text, which is stored without a zero.
    path.Attach(static_cast<char*>(MemAlloc(pathLength)));
    DWORD read = 0;
    VYNPackageReadFile(path.Get(), &read, package, pathLength);
    char type = path.Get()[0];
    // The name as stored, before macros are expanded. A nested package is written back under it,
    // so its macros survive the change.
    std::string storedPath = path.Get() + 1;
    // The expansion may move the block and free the old one: the buffer
    // lets go of it first.
    char* raw = path.Detach();
    path.Attach(ExpandMacros(raw, nullptr, nullptr, kMacroExpandGrow));
    const char* entryPath = path.Get() + 1;
    uint32_t dataLength = 0;
    DWORD dataStart = 0;
    if (type == VYNPKG_CONTENT_TYPE_FILE) {
      if (!ReadU32(package, &dataLength)) {
        fail(6, "Unable to read Content Length");
        break;
      }
      if (tagged && !ReadTag(package, kPackageTagContentOpen)) {
        fail(2, "Unable to read Close TAG");
        break;
      }
      // Must come before the skip, which does not check the distance itself; otherwise a damaged
      // length would carry the position past the end.
      if (dataLength > s.size - s.position) {
        fail(10, "Unable to Skip File Data");
        break;
      }
      dataStart = s.position;
      VYNPackageSkip(package, dataLength);
      if (tagged && !ReadTag(package, kPackageTagContentClose)) {
        fail(2, "Unable to read Close TAG");
        break;
      }
    }
    if (tagged && !ReadTag(package, kPackageTagClose)) {
      fail(2, "Unable to read Close TAG");
      break;
    }
    // For the entry "inner.vyn" and the filter "inner.vyn\a\b.txt" the prefix is 9 and the
    // character there is a backslash, so the change goes into the nested package with the filter
    // "\a\b.txt".
    size_t prefix = strlen(entryPath);
    if ((flags & kPackageChangeRecursive) && type == VYNPKG_CONTENT_TYPE_FILE && prefix && nameFilter &&
        _strnicmp(nameFilter, entryPath, prefix) == 0 && nameFilter[prefix] == '\\') {
      // A nested package named by the beginning of the name: the change is
      // made inside it and the entry is written again with the new image. A
      // nested package that cannot be read is passed over.
      VYNPACKAGE* nested = VYNPackageOpenImage(s.content + dataStart, dataLength, entryPath, package->key);
      // The position already stands behind the whole record, so the walk goes on with the next
      // entry.
      if (!nested) continue;
      int nestedCode = VYNPackageChangeEntry(nested, nameFilter + prefix, newData, newLength, flags);
      uint8_t* image = nullptr;
      DWORD imageSize = 0;
      // Rebuilt only if the nested change succeeded and altered something. The image is a block of
      // its own, so the nested package can be deleted before the outer one is touched.
      bool rebuilt = nestedCode == 0 && nested->modified && VYNPackageBuildImage(nested, &image, &imageSize);
      VYNPackageDelete(nested);
      if (nestedCode != 0) {
        code = nestedCode;
        break;
      }
      // Nothing was changed inside, so later entries still get their chance to match.
      if (!rebuilt) continue;
      // The position is just behind the record, so this range covers it completely, tags included.
      // The counters are lowered with it because the add below raises them again.
      CutEntry(package, start, s.position);
      package->header.entryCount--;
      package->header.totalBytes -= dataLength;
      if (!VYNPackageAddData(package, storedPath.c_str(), VYNPKG_CONTENT_TYPE_FILE, image, imageSize)) {
        fail(6, "Unable to change entry info");
      }
      MemFree(image);
      break;
    }
    if (!MatchNameFilter(nameFilter, entryPath, 0)) continue;
    // Cut the entry out: the bytes from its start to the end of its close
    // tag leave the content.
    CutEntry(package, start, s.position);
    if (type == VYNPKG_CONTENT_TYPE_FILE) {
      package->header.entryCount--;
      package->header.totalBytes -= dataLength;
    }
    if (newData &&
        !VYNPackageAddData(package, nameFilter, VYNPKG_CONTENT_TYPE_FILE, newData, newLength)) {
      fail(6, "Unable to change entry info");
    }
    break;
  }
  // The content may have become shorter than the position the caller had.
  s.position = saved > s.size ? s.size : saved;
  return code;
}

// Changes the key of a finished image without unpacking it: only the outer cipher is replaced and
// compressed content stays compressed. Both keys are finished keys, and a null or empty new key
// stores the image unenciphered. The caller's block is replaced only after every step has
// succeeded, so a failure leaves it as it was.
int VYNPackageChangePassword(const char* newKey, DWORD* imageSize, uint8_t** image, const char* oldKey) {
  if (!imageSize || !image || !*image || !HasPackageMagic(*image, *imageSize) ||
      *imageSize < kPackageHeaderSize) {
    return 0;
  }
  PackageHeader header;
  memcpy(&header, *image, kPackageHeaderSize);
  // The old key must open the header before anything changes: a wrong old
  // key would otherwise re-key garbage and lose the content.
  if (header.flags & VYNPKG_ENCRYPT) {
    // Tried on a copy, which is wiped because it may hold the plain text; the real header is
    // deciphered further down.
    PackageHeader check = header;
    const bool opens = DecipherCustomText(&check, oldKey) && IsPlainTextBlock(check.customText, kPackageCustomTextCipher);
    SecureZeroBytes(&check, sizeof(check));
    if (!opens) {
      LogPrintf("VYNPackageChangePassword: [FAILED] - Invalid Password");
      return 0;
    }
  }
  DWORD size = *imageSize - kPackageHeaderSize;
  HeapBytes content = AllocateBytes(size);
  if (size) memcpy(content.get(), *image + kPackageHeaderSize, size);
  if (header.flags & VYNPKG_ENCRYPT) {
    if (size && !TransformOwned(&content, [&](uint8_t** block) {
          return PackageDecipher(block, &size, oldKey);
        })) {
      return 0;
    }
    if (!DecipherCustomText(&header, oldKey)) return 0;
  }
  if (newKey && *newKey) {
    header.flags |= VYNPKG_ENCRYPT;
    if (!TransformOwned(&content, [&](uint8_t** block) { return PackageEncipher(block, &size, newKey); })) {
      return 0;
    }
    if (!EncipherCustomText(&header, newKey)) return 0;
  } else {
    header.flags &= ~VYNPKG_ENCRYPT;
  }
  HeapBytes out = JoinHeaderAndContent(header, content.get(), size);
  // Without a new key this block is plain content, so it is wiped before it is freed.
  SecureZeroBytes(content.get(), size);
  MemFree(*image);
  *image = out.release();
  *imageSize = size + kPackageHeaderSize;
  return 1;
}

// ---------------------------------------------------------------------------
// Finishing.

int VYNPackageBuildImage(VYNPACKAGE* package, uint8_t** image, DWORD* imageSize) {
  // Produces the stored form (header and transformed content) as a new heap block that the caller
  // frees with MemFree. The package itself stays plain and unchanged.
  if (!package || !image || !imageSize) return 0;
  HeapBytes transformed;
  DWORD size = 0;
  if (!TransformContent(package, &transformed, &size)) return 0;
  PackageHeader stored;
  // The header gets the length before the transforms, whereas the image size counts the bytes as
  // stored. The out parameters are set only after this last step that can fail.
  if (!MakeStoredHeader(package, package->stream.size, package->key, package->Flags(), &stored)) return 0;
  *image = JoinHeaderAndContent(stored, transformed.get(), size).release();
  *imageSize = size + kPackageHeaderSize;
  return 1;
}

static bool WriteImageAt0(HANDLE file, const uint8_t* image, DWORD size) {
  // INVALID_SET_FILE_POINTER can also be a valid low half of a position, so only a last error
  // beside it means failure.
  if (VFSSetFilePointer(file, FILE_BEGIN, 0) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    return false;
  }
  BOOL ok = FALSE;
  WriteAllToFile(file, image, size, &ok);
  // Cuts off what remains of a longer file that was there before.
  return ok && VFSSetEndOfFile(file);
}

// Saves a changed package, or an unchanged one with `force`, to its own file, to `file` or into
// the program file it is named after. The object is not freed; VYNPackageDelete does that.
int VYNPackageClose(VYNPACKAGE* package, HANDLE file, int force) {
  if (!package) return 0;
  // The mounted package is emptied and not saved: its file, content, key and extracted data go,
  // but the object stays because the mounted pointer and holders still refer to it.
  if (package == g_mounted) {
    if (package->IsFileBacked()) VFSCloseHandle(&package->stream.file);
    FreeContent(&package->stream);
    SecureZeroBytes(package->key, sizeof(package->key));
    package->progress = VYNPackageDefaultProgress;
    package->ownerObject = nullptr;
    if (package->extractedData) {
      SecureZeroBytes(package->extractedData, package->extractedSize);
      MemFree(package->extractedData);
    }
    package->extractedData = nullptr;
    package->extractedSize = 0;
    package->modified = FALSE;
    return 1;
  }
  // Happens before the question whether anything must be saved, so an unchanged package also gives
  // up its provisional files.
  DeleteProvisional(package);
  if (package->fileBacked && !package->IsFileBacked()) {
    // The file was closed by an earlier close and the content lives only
    // there: nothing is left to write, and writing the empty record would
    // put a header without entries over the file. A close that failed stays
    // failed.
    if (!package->modified) return 1;
    LogPrintf("VYNPackageClose: [FAILED] \"%s\"", package->name);
    return 0;
  }
  // A file-backed package keeps its file open on this path; the destructor closes it.
  if (!package->modified && !force) return 1;
  bool ok = false;
  if (!IsExecutableName(package->name)) {
    if (package->IsFileBacked()) {
      HANDLE own = package->stream.file;
      DWORD fileSize = VFSGetFileSize(own);
      DWORD contentLength = fileSize > kPackageHeaderSize ? fileSize - kPackageHeaderSize : 0;
      ok = fileSize != INVALID_FILE_SIZE;
      // Without transforms the entries in the file already have their final form, and only the
      // header has to be written again.
      if (ok && contentLength && (package->Flags() & (VYNPKG_COMPRESS | VYNPKG_ENCRYPT))) {
        HeapBytes block = AllocateBytes(contentLength);
        DWORD got = 0;
        VFSSetFilePointer(own, FILE_BEGIN, kPackageHeaderSize);
        ok = VFSReadFile(own, block.get(), contentLength, &got) && got == contentLength;
        HeapBytes transformed;
        DWORD size = 0;
        if (ok) {
          // Transform through the in-memory path so that one routine writes
          // every stored form.
          PackageStream saved = package->stream;
          package->stream.file = INVALID_HANDLE_VALUE;
          package->stream.content = block.get();
          package->stream.size = contentLength;
          // Works on the borrowed block; the real stream is put back right after, before that
          // block is freed, so the stream does not keep a dangling pointer.
          ok = TransformContent(package, &transformed, &size);
          package->stream = saved;
        }
        block.reset();
        if (ok) {
          // The file is cut back to the header first, since the transformed content may be shorter
          // than the plain content it replaces.
          VFSSetFilePointer(own, FILE_BEGIN, kPackageHeaderSize);
          BOOL written = VFSSetEndOfFile(own);
          if (written) WriteAllToFile(own, transformed.get(), size, &written);
          ok = written != FALSE;
        }
      }
      PackageHeader stored;
      // Takes the content length from before the transforms, as VYNPackageBuildImage does.
      if (ok) ok = MakeStoredHeader(package, contentLength, package->key, package->Flags(), &stored);
      if (ok) {
        // The final header goes in last, after the content has been written successfully.
        VFSSetFilePointer(own, FILE_BEGIN, 0);
        BOOL written = FALSE;
        WriteAllToFile(own, &stored, kPackageHeaderSize, &written);
        ok = written != FALSE;
      }
      // From now on `fileBacked` is set while no file is open, the state that a further close
      // recognises above.
      VFSCloseHandle(&package->stream.file);
    } else {
      HANDLE target = file;
      bool created = false;
      // A file given by the caller is used and left open; one created here is closed here.
      if (!target || target == INVALID_HANDLE_VALUE) {
        target = CreateFileExt(package->name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, 1);
        created = target != INVALID_HANDLE_VALUE;
      }
      // A virtual file cannot take the image, so `ok` stays false and the close is reported as
      // failed.
      if (target != INVALID_HANDLE_VALUE && !IsVFSHandle(target)) {
        uint8_t* image = nullptr;
        DWORD size = 0;
        if (VYNPackageBuildImage(package, &image, &size)) {
          ok = WriteImageAt0(target, image, size);
          MemFree(image);
        }
      }
      if (created) VFSCloseHandle(&target);
    }
  } else {
    uint8_t* image = nullptr;
    DWORD size = 0;
    if (VYNPackageBuildImage(package, &image, &size)) {
      // FALSE keeps the program's other resources. The update ends on both paths below: discarded
      // when signing fails, written otherwise.
      HANDLE update = BeginUpdateResourceA(package->name, FALSE);
      if (!update) {
        LogPrintf("VYNPackageClose: [FAILED] \"%s\" - Prepare to embeded Package Failed", package->name);
      } else if (!VYNCCSign(package->name, update, nullptr, image, size, kSignInheritDescriptor)) {
        EndUpdateResourceA(update, TRUE);
        LogPrintf("VYNPackageClose: [FAILED] \"%s\" - Embeded Package Failed", package->name);
      } else if (!EndUpdateResourceExt(update)) {
        LogPrintf("VYNPackageClose: [FAILED] \"%s\" - EndUpdateResourceExt Failed", package->name);
      } else {
        ok = true;
      }
      MemFree(image);
    }
  }
  LogPrintf("VYNPackageClose: %s \"%s\"", ok ? "[OK]" : "[FAILED]", package->name);
  // After a failure the package stays marked as modified, so a later close does not take it for
  // saved.
  if (ok) package->modified = FALSE;
  return ok ? 1 : 0;
}

// Turns a block of data into a complete single-kind package image, writes it to `file` if one is
// given, and replaces the caller's block with it. On failure `data` and `length` stay as they
// were.
int VYNPackageWriteSinglePackage(const char* key, HANDLE file, uint8_t** data, DWORD* length,
                                 uint32_t flags) {
  if (!data || !length || (!*data && *length)) return 0;
  // Only the two transform flags are taken over; others in `flags` are dropped.
  VYNPACKAGE package(VYNPKG_TYPE_SINGLE, flags & (VYNPKG_COMPRESS | VYNPKG_ENCRYPT));
  MakePackageKey(package.key, key ? key : "", -1);
  // The package gets a copy because its destructor wipes and frees its content, while the caller's
  // block must survive a failure.
  uint8_t* copy = static_cast<uint8_t*>(MemAlloc(*length));
  if (*length) memcpy(copy, *data, *length);
  AdoptContent(&package.stream, copy, *length);
  uint8_t* image = nullptr;
  DWORD size = 0;
  if (!VYNPackageBuildImage(&package, &image, &size)) return 0;
  if (file && file != INVALID_HANDLE_VALUE) {
    if (IsVFSHandle(file) || !WriteImageAt0(file, image, size)) {
      MemFree(image);
      return 0;
    }
  }
  // Freed only now that no step can fail any more, so `*data` must be a block from MemAlloc or
  // null.
  MemFree(*data);
  *data = image;
  *length = size;
  return 1;
}
