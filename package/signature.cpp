/*
 * Stores a signature in an executable's resources, reads it back and turns it into the state of
 * the running process. VYNCCSign lays out the resource as optional padded content, a sealed block
 * and the descriptor last, so readers start from the end and work backwards. The start-up check
 * takes that layout apart, fills the shared identity, signed flag and package password, and then
 * mounts an attached package or registers an attached page. A guard puts the shared state back
 * when the check refuses. Version, manifest and icon edits go through the same Windows resource
 * updates, repeated after a wait when a step fails.
 */
#include "package/signature.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "package/memory_pages.h"
#include "package/package.h"
#include "package/vfs.h"
#include "runtime/blowfish.h"
#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/heap_buffer.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "runtime/text.h"

namespace {

// Shared by the retry loops below. They sleep only between attempts, so five failures at the
// default 1000 ms cost four seconds of waiting, plus any waits inside EndUpdateResourceExt.
constexpr int kResourceAttempts = 5;
// The wait before a whole update is tried again; g_commitDelayMs is the shorter wait between
// commits of one handle.
DWORD g_attemptDelayMs = 1000;
DWORD g_commitDelayMs = 500;

// Written by VYNCCCheckSignatureResource and handed out by address through ProcessIdentity, so
// holders of that pointer see a later check change it in place.
ApplicationIdentity g_identity;
BOOL g_signed = FALSE;
// Null until the first AddTrustedPageFile, which is why the lookup tests the pointer first.
KeyedList* g_trustedFiles = nullptr;

// The signature key: the built-in default package password, in a buffer
// wiped when it goes.
class SignatureKey {
 public:
  SignatureKey() { GetPackagePassword(text_, 1); }
  ~SignatureKey() { SecureZeroBytes(text_, sizeof(text_)); }
  const char* Get() const { return text_; }

 private:
  char text_[129] = {};
};

// Holds a derived package key for one scope and wipes it at the end. It is filled either from an
// identity or, after the default constructor, by the caller writing through Get().
class PackageKey {
 public:
  explicit PackageKey(const ApplicationIdentity* identity) { MakeSignaturePackageKey(text_, identity); }
  PackageKey() = default;
  ~PackageKey() { SecureZeroBytes(text_, sizeof(text_)); }
  char* Get() { return text_; }

 private:
  char text_[kPackageKeySize] = {};
};

// Owns a module loaded as a data file.
class DataModule {
 public:
  // Mapping as a data file gives access to the resources without running the module's code.
  // Resource pointers die with this object, so whatever must outlive it has to be copied.
  explicit DataModule(const char* path)
      : module_(LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~DataModule() {
    if (module_) FreeLibrary(module_);
  }
  HMODULE Get() const { return module_; }

 private:
  HMODULE module_;
};

// Ciphers the whole identity in place. The key is the built-in password and not the configured
// one, so a descriptor can be read before the application's own password, which lies inside it, is
// known.
bool CipherIdentity(ApplicationIdentity* identity, bool encipher) {
  SignatureKey key;
  size_t keyLength = strlen(key.Get());
  return encipher ? BlowfishEncryptBuffer(keyLength, sizeof(*identity), key.Get(), identity, identity,
                                          kBlowfishCBC) != 0
                  : BlowfishDecryptBuffer(keyLength, sizeof(*identity), key.Get(), identity, identity,
                                          kBlowfishCBC) != 0;
}

// Compares the two texts, so a configured password equal to the built-in one counts as not
// configured. Both copies are wiped before the answer is returned.
bool IsPackagePasswordConfigured() {
  char configured[kPackagePasswordSize + 1] = {};
  char builtIn[kPackagePasswordSize + 1] = {};
  GetPackagePassword(configured, 0);
  GetPackagePassword(builtIn, 1);
  bool differs = strcmp(configured, builtIn) != 0;
  SecureZeroBytes(configured, sizeof(configured));
  SecureZeroBytes(builtIn, sizeof(builtIn));
  return differs;
}

// Finds the attached content of a whole resource: its place, deciphered
// when the descriptor says so, the padding dropped. A new MemAlloc block.
uint8_t* TakeAttachedContent(const uint8_t* resource, DWORD resourceSize,
                             const SignatureDescriptor& descriptor, char* key, DWORD* length) {
  *length = 0;
  // The place is counted back from the end: descriptor, then the sealed block if flagged, then the
  // content. The 64-bit sums keep a huge attachedLength from wrapping round and passing the size
  // test.
  uint64_t fixed = kSignatureDescriptorSize + ((descriptor.flags & kSignatureSealed) ? kSealedBlockSize : 0);
  uint64_t padded = descriptor.attachedLength;
  // The writer pads to whole 8-byte cipher blocks and adds at least one byte, so zero or an uneven
  // length cannot come from it.
  if (padded == 0 || padded % 8 != 0 || padded + fixed > resourceSize) return nullptr;
  DWORD offset = static_cast<DWORD>(resourceSize - padded - fixed);
  uint8_t* content = static_cast<uint8_t*>(MemAlloc(padded));
  memcpy(content, resource + offset, padded);
  // The flag decides, not the content: VYNCCSign clears it for packages that are already
  // encrypted, and those bytes are taken as they are.
  if ((descriptor.flags & kSignatureAttachedEnciphered) &&
      !BlowfishDecryptBuffer(strlen(key), padded, key, content, content, kBlowfishCBC)) {
    MemFree(content);
    return nullptr;
  }
  // The last byte tells how many padding bytes follow the content. With 16 stored bytes ending in
  // 3, the length is 13; with 8, a whole block is dropped. Other values mean damage or a wrong
  // key, and the block is wiped before it is freed.
  uint8_t pad = content[padded - 1];
  if (pad < 1 || pad > 8) {
    SecureZeroBytes(content, padded);
    MemFree(content);
    return nullptr;
  }
  *length = static_cast<DWORD>(padded - pad);
  return content;
}

// Serves as a test that the identity deciphered properly: callers refuse the signature when the
// loader text is not plain. The field's last byte, kept for the terminator, is left out.
bool LoaderIsPlain(const SignatureDescriptor& descriptor) {
  return IsPlainTextBlock(descriptor.identity.loader, sizeof(descriptor.identity.loader) - 1);
}

}  // namespace

// Applies to every wait that starts afterwards. Zero for both makes the retries follow each other
// without a pause.
void SetResourceUpdateDelays(DWORD attemptDelayMs, DWORD commitDelayMs) {
  g_attemptDelayMs = attemptDelayMs;
  g_commitDelayMs = commitDelayMs;
}

// The marker is what VYNCCReadSignatureResource compares first, so a descriptor without it is not
// recognised; all other fields start at zero.
void InitSignatureDescriptor(SignatureDescriptor* descriptor) {
  memset(descriptor, 0, sizeof(*descriptor));
  memcpy(descriptor->marker, kSignatureMarker, kSignatureMarkerLength);
}

// Wipes only the password and the reserved field; the remaining texts stay readable. Null is
// accepted, and no memory is freed, since the caller owns the descriptor.
void ReleaseSignatureDescriptor(SignatureDescriptor* descriptor) {
  if (!descriptor) return;
  SecureZeroBytes(descriptor->identity.packagePassword, sizeof(descriptor->identity.packagePassword));
  SecureZeroBytes(&descriptor->identity.reserved, sizeof(descriptor->identity.reserved));
}

// Gives the live global, not a copy.
ApplicationIdentity* ProcessIdentity() { return &g_identity; }
BOOL IsProcessSigned() { return g_signed; }

// The local copy is one byte longer than the field and starts zeroed, so the text handed to
// MakePackageKey has an end. A null identity gives the key for an empty password. Signing and
// checking both derive their key here, which is what makes the attached content readable again.
void MakeSignaturePackageKey(char key[kPackageKeySize], const ApplicationIdentity* identity) {
  char password[sizeof(identity->packagePassword) + 1] = {};
  if (identity) StrCopyBounded(kPackagePasswordSize - 1, password, identity->packagePassword);
  MakePackageKey(key, password, 0);
  SecureZeroBytes(password, sizeof(password));
}

// Commits the pending changes of an update handle, trying the same handle again after a failure.
// Returns 1 on success and 0 once the attempts are used up or the error is one that ends them
// early.
int EndUpdateResourceExt(HANDLE update) {
  bool failedBefore = false;
  for (int attempt = 1; attempt <= kResourceAttempts; attempt++) {
    if (attempt > 1) Sleep(g_commitDelayMs);
    if (EndUpdateResourceA(update, FALSE)) {
      // Success is logged only after an earlier failure, to close the messages that failure left
      // in the log.
      if (failedBefore) LogPrintf("EndUpdateResourceExt: Result: OK!");
      return 1;
    }
    DWORD error = GetLastError();
    failedBefore = true;
    LogPrintf("EndUpdateResourceExt: Failed (%d)", static_cast<int>(error));
    // With these two errors another wait on the same handle is not tried. UpdateWithRetries and
    // VYNCCChangeVersion can still start over with a new handle when they own the update.
    if (error == ERROR_OPEN_FAILED || error == ERROR_INVALID_HANDLE) break;
  }
  LogPrintf("EndUpdateResourceExt: Result: FAILED!");
  return 0;
}

namespace {

// Looks no further than the field, so a text without a terminator cannot lead the search into the
// next one.
bool IsTerminated(const char* text, size_t size) { return memchr(text, 0, size) != nullptr; }

// Every text of an identity ends inside its field (the password within its
// 64 characters); a descriptor whose texts run on is damaged.
bool IdentityTextsAreTerminated(const ApplicationIdentity& identity) {
  return IsTerminated(identity.loader, sizeof(identity.loader)) && IsTerminated(identity.name, sizeof(identity.name)) &&
         IsTerminated(identity.icon, sizeof(identity.icon)) &&
         IsTerminated(identity.version, sizeof(identity.version)) &&
         IsTerminated(identity.publisherName, sizeof(identity.publisherName)) &&
         IsTerminated(identity.publisherAlias, sizeof(identity.publisherAlias)) &&
         IsTerminated(identity.publisherDescription, sizeof(identity.publisherDescription)) &&
         IsTerminated(identity.packagePassword, kPackagePasswordSize);
}

}  // namespace

// Reads the descriptor from the last bytes of a resource and leaves its identity in clear text.
// The caller must call ReleaseSignatureDescriptor after a success, because the password is then
// readable in it.
int VYNCCReadSignatureResource(const uint8_t* bytes, DWORD size, SignatureDescriptor* descriptor) {
  if (!bytes || !descriptor || size < kSignatureDescriptorSize) return 0;
  // Copying out first means the resource needs no particular alignment and is not changed by the
  // deciphering.
  memcpy(descriptor, bytes + size - kSignatureDescriptorSize, kSignatureDescriptorSize);
  // The marker is stored in clear, so data that is no signature is turned away before any
  // deciphering.
  if (memcmp(descriptor->marker, kSignatureMarker, kSignatureMarkerLength) != 0) return 0;
  if (!CipherIdentity(&descriptor->identity, false)) return 0;
  // Later code treats these fields as C strings, so the check has to come before any of them is
  // used. The deciphered password is wiped on refusal.
  if (!IdentityTextsAreTerminated(descriptor->identity)) {
    ReleaseSignatureDescriptor(descriptor);
    return 0;
  }
  return 1;
}

// Loads the executable as data, finds its signature and fills the descriptor. On request it also
// hands over a copy of the whole resource, which the caller must free. Both outputs are null or
// zero after any failure.
int VYNCCGetSignature(const char* executable, SignatureDescriptor* descriptor, uint8_t** resource,
                      DWORD* resourceSize) {
  if (resource) *resource = nullptr;
  if (resourceSize) *resourceSize = 0;
  if (!executable || !descriptor) return 0;
  DataModule module(executable);
  if (!module.Get()) {
    LogPrintf("VYNCCGetSignature: Unable to Open \"%s\"", executable);
    return 0;
  }
  HRSRC found = FindResourceA(module.Get(), kSignatureResourceName, kSignatureResourceType);
  // An executable with no signature resource is an ordinary case, so it is not logged.
  if (!found) return 0;
  DWORD size = SizeofResource(module.Get(), found);
  HGLOBAL loaded = LoadResource(module.Get(), found);
  const uint8_t* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  // A resource too short for a descriptor counts as no signature, again without a message.
  if (!bytes || size < kSignatureDescriptorSize) return 0;
  if (!VYNCCReadSignatureResource(bytes, size, descriptor)) {
    LogPrintf("VYNCCGetSignature: Signature not found \"%s\"", executable);
    return 0;
  }
  // The bytes lie in the mapped module, which is unloaded on return, so the caller needs its own
  // block.
  if (resource) {
    *resource = static_cast<uint8_t*>(MemAlloc(size));
    memcpy(*resource, bytes, size);
  }
  if (resourceSize) *resourceSize = size;
  return 1;
}

namespace {

// One resource write: begin (unless the caller's handle), update, commit
// (when the handle is ours), retried as the resource operations are.
// `name` / `type` are resource ids (MAKEINTRESOURCE or text).
int UpdateWithRetries(const char* operation, const char* executable, HANDLE given, const char* type,
                      const char* name, const void* data, DWORD size) {
  // Without a caller's handle each attempt opens a fresh update, because the previous one was
  // discarded or its commit failed. A caller's handle is used again each time.
  for (int attempt = 1; attempt <= kResourceAttempts; attempt++) {
    if (attempt > 1) Sleep(g_attemptDelayMs);
    HANDLE update = given ? given : BeginUpdateResourceA(executable, FALSE);
    if (!update) {
      LogPrintf("%s: BeginUpdateResource - Error: %d, VYNCC: \"%s\"", operation,
                static_cast<int>(GetLastError()), executable);
    } else if (!UpdateResourceA(update, type, name, 0, const_cast<void*>(data), size)) {
      LogPrintf("%s: UpdateResource - Error: %d, VYNCC: \"%s\"", operation, static_cast<int>(GetLastError()),
                executable);
      // TRUE discards the update, which also closes the handle. A caller's handle is left open,
      // since other changes may be waiting in it.
      if (!given) EndUpdateResourceA(update, TRUE);
    } else if (given) {
      // Success here means only that the change is queued; nothing reaches the file until the
      // caller commits.
      return 1;
    } else if (EndUpdateResourceExt(update)) {
      return 1;
    } else {
      LogPrintf("%s: EndUpdateResource - Error: %d, VYNCC: \"%s\"", operation,
                static_cast<int>(GetLastError()), executable);
    }
    LogPrintf("%s: Failed - Retrying in %d ms", operation, static_cast<int>(g_attemptDelayMs));
  }
  return 0;
}

}  // namespace

// Overwrites the signature resource with a fixed placeholder instead of deleting it. With a null
// handle the change is committed at once; otherwise it waits for the caller's commit.
int VYNCCDropSignature(const char* executable, HANDLE update) {
  if (!executable) return 0;
  return UpdateWithRetries("VYNCCDropSignature", executable, update, kSignatureResourceType,
                           kSignatureResourceName, kDroppedSignature, kDroppedSignatureLength);
}

int VYNCCAddSignature(HANDLE update, const char* executable, const void* data, DWORD size) {
  if (!executable || !data) return 0;
  // The result is ignored because the write that follows decides the outcome. With no handle
  // given, this step commits by itself, so if the next write fails the target holds the
  // placeholder and no longer its earlier signature.
  VYNCCDropSignature(executable, update);
  return UpdateWithRetries("VYNCCAddSignature", executable, update, kSignatureResourceType,
                           kSignatureResourceName, data, size);
}

// Signs `target`, in this order: optional copy of the running program, choice of descriptor,
// version block, resource layout, write. `attached` has two meanings: with a nonzero attachedSize
// it is a block of bytes, with zero it is the path of a file. A given `update` handle stays
// uncommitted.
int VYNCCSign(const char* target, HANDLE update, const SignatureDescriptor* given, const void* attached,
              DWORD attachedSize, DWORD flags) {
  if (!target) return 0;
  if (flags & kSignAutoCopy) {
    char self[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // The destination comes first: the running program is copied over `target`, which is then
    // signed.
    if (!CopyFileExt(target, self)) {
      LogPrintf("VYNCCSign: AutoCopy failed - \"%s\"", target);
      return 0;
    }
  }
  SignatureDescriptor descriptor;
  // Inheriting wins over a descriptor passed by the caller, which is then not looked at.
  if (flags & kSignInheritDescriptor) {
    if (!VYNCCGetSignature(target, &descriptor, nullptr, nullptr)) {
      LogPrintf("VYNCCSign: Inherit Signature failed - \"%s\"", target);
      return 0;
    }
  } else if (given) {
    descriptor = *given;
    // The marker is set here whatever the caller left in the field, since a resource without it
    // could not be read back.
    memcpy(descriptor.marker, kSignatureMarker, kSignatureMarkerLength);
  } else {
    LogPrintf("VYNCCSign: Invalid descriptor - \"%s\"", target);
    return 0;
  }
  // An inherited or reused descriptor may describe an earlier attachment. These fields are counted
  // anew below, while the flags, including the wish to encipher, are kept.
  descriptor.attachmentCount = 0;
  descriptor.attachedLength = 0;
  descriptor.attachedType = 0;
  // From here on every return wipes the password in the local descriptor.
  struct Release {
    SignatureDescriptor* d;
    ~Release() { ReleaseSignatureDescriptor(d); }
  } release{&descriptor};

  PackageKey key(&descriptor.identity);
  // Without a caller's handle this commits an update of its own before the signature is built, so
  // a later failure leaves the new version texts in the target.
  if (!VYNCCChangeVersion(target, &descriptor.identity, update)) {
    LogPrintf("VYNCCSign: Change Version failed - \"%s\"", target);
    return 0;
  }

  std::vector<uint8_t> resource;
  // Null, or an empty path with size zero, means a signature without an attachment.
  if (attached && (attachedSize || *static_cast<const char*>(attached))) {
    HeapBuffer fromFile;
    const uint8_t* bytes = static_cast<const uint8_t*>(attached);
    DWORD length = attachedSize;
    const char* path = attachedSize ? "" : static_cast<const char*>(attached);
    if (!attachedSize) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      // The size read below has only 32 bits, so a file of 4 GB or more is recognised by its high
      // part here.
      if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) || data.nFileSizeHigh) {
        LogPrintf("VYNCCSign: Attach file Invalid size - \"%s\", \"%s\"", target, path);
        return 0;
      }
      ScopedVFSHandle file(CreateFileExt(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0, 0));
      if (!file.IsValid()) {
        LogPrintf("VYNCCSign: Attach file Open failed - \"%s\", \"%s\"", target, path);
        return 0;
      }
      length = VFSGetFileSize(file.Get());
      // The limit leaves room for the padding to be added in 32-bit arithmetic without wrapping.
      if (length == INVALID_FILE_SIZE || length > 0x7FFFFF00u) {
        LogPrintf("VYNCCSign: Attach file Invalid size - \"%s\", \"%s\"", target, path);
        return 0;
      }
      fromFile.Attach(static_cast<char*>(MemAlloc(length)));
      DWORD got = 0;
      if (!VFSReadFile(file.Get(), fromFile.Get(), length, &got) || got != length) {
        LogPrintf("VYNCCSign: Attach file Read failed - \"%s\", \"%s\"", target, path);
        return 0;
      }
      bytes = reinterpret_cast<const uint8_t*>(fromFile.Get());
    }
    // Content is judged before the name, so a package is recognised under any extension. An
    // attachment given as bytes has an empty path and can therefore only be a package.
    if (HasPackageMagic(bytes, length) && length >= kPackageHeaderSize) {
      descriptor.attachedType = kAttachedPackage;
      const PackageHeader* header = reinterpret_cast<const PackageHeader*>(bytes);
      // A package that is already encrypted is not enciphered again. The flag is stored with the
      // descriptor, so the reader skips that step too.
      if (header->flags & VYNPKG_ENCRYPT) descriptor.flags &= ~kSignatureAttachedEnciphered;
    } else if (*path && (HasFileExtension(path, "js") || HasFileExtension(path, "vyn"))) {
      descriptor.attachedType = kAttachedLoaderScript;
    } else if (*path && (HasFileExtension(path, "htm") || HasFileExtension(path, "html"))) {
      descriptor.attachedType = kAttachedLoaderPage;
    } else {
      LogPrintf("VYNCCSign: Type is invalid - \"%s\", \"%s\"", target, path);
      return 0;
    }
    // Gives 1 to 8, not 0 to 7: 13 bytes get 3 and become 16, while 16 bytes get 8 and become 24.
    // The last byte thus is a count even when the length was already a multiple of eight.
    uint32_t pad = 8 - (length % 8);
    uint32_t padded = length + pad;
    resource.resize(padded);
    memcpy(resource.data(), bytes, length);
    // Each padding byte holds the count; TakeAttachedContent reads the last one to find the true
    // length.
    memset(resource.data() + length, static_cast<int>(pad), pad);
    if ((descriptor.flags & kSignatureAttachedEnciphered) &&
        !BlowfishEncryptBuffer(strlen(key.Get()), padded, key.Get(), resource.data(), resource.data(),
                               kBlowfishCBC)) {
      return 0;
    }
    descriptor.attachmentCount += 1;
    // Counts the padding too, since the reader uses this value to find the start of the content.
    descriptor.attachedLength += padded;
  }

  // The sealed block follows the content, or stands first when there is none. It holds the marker
  // and zeros, with its first kSealedBlockCipher bytes enciphered under the package key.
  size_t sealedAt = resource.size();
  resource.resize(sealedAt + kSealedBlockSize, 0);
  memcpy(resource.data() + sealedAt, kSignatureMarker, kSignatureMarkerLength);
  if (!BlowfishEncryptBuffer(strlen(key.Get()), kSealedBlockCipher, key.Get(), resource.data() + sealedAt,
                             resource.data() + sealedAt, kBlowfishCBC)) {
    return 0;
  }
  // Must be set before the descriptor is copied for storing: without the flag a reader would leave
  // this block out of its count and take the content from the wrong place.
  descriptor.flags |= kSignatureSealed;

  // The identity is enciphered in a copy, so `descriptor` keeps its clear values. The second guard
  // covers the copy, whose password is in clear until CipherIdentity has run.
  SignatureDescriptor stored = descriptor;
  struct ReleaseStored {
    SignatureDescriptor* d;
    ~ReleaseStored() { ReleaseSignatureDescriptor(d); }
  } releaseStored{&stored};
  if (!CipherIdentity(&stored.identity, true)) return 0;
  size_t descriptorAt = resource.size();
  resource.resize(descriptorAt + kSignatureDescriptorSize);
  // The descriptor has to be the last part, because VYNCCReadSignatureResource takes it from the
  // end of the resource.
  memcpy(resource.data() + descriptorAt, &stored, kSignatureDescriptorSize);
  int result = VYNCCAddSignature(update, target, resource.data(), static_cast<DWORD>(resource.size()));
  // The buffer may hold the attachment in clear, so it is wiped before the vector frees it.
  SecureZeroBytes(resource.data(), resource.size());
  return result;
}

// ---------------------------------------------------------------------------
// Version block.

namespace {

// One parsed node of a version block. Offsets count from the start of the block, and `key` points
// into it, so the block must not be moved or resized while nodes are in use.
struct VersionNode {
  size_t offset;
  size_t length;
  size_t valueLength;  // WORD count for text values, bytes for binary ones
  // 1 marks a text value, whose length counts characters; other values are measured in bytes.
  int type;
  const wchar_t* key;
  size_t valueOffset;
  size_t childrenOffset;
};

// Rounds up to a multiple of four: 13 becomes 16, and 16 stays. Version nodes place their values
// and children on such boundaries.
size_t Align4(size_t value) { return (value + 3) & ~static_cast<size_t>(3); }

// Reads the node at `offset`; false when it does not fit `limit`.
bool ReadVersionNode(const uint8_t* block, size_t offset, size_t limit, VersionNode* node) {
  // The header is three WORDs: length, value length and type. It must fit before it is read.
  if (offset + 6 > limit) return false;
  WORD words[3];
  memcpy(words, block + offset, 6);
  node->offset = offset;
  node->length = words[0];
  node->valueLength = words[1];
  node->type = words[2];
  // A length below the header size is refused, which also ensures that the walks in
  // VYNCCChangeVersion move forward with each node.
  if (node->length < 6 || offset + node->length > limit) return false;
  size_t end = offset + node->length;
  size_t keyOffset = offset + 6;
  size_t p = keyOffset;
  while (p + 2 <= end && (block[p] || block[p + 1])) p += 2;
  // The key has to end inside its own node, because callers compare it as a terminated wide
  // string.
  if (p + 2 > end) return false;
  node->key = reinterpret_cast<const wchar_t*>(block + keyOffset);
  // For a root whose key is VS_VERSION_INFO, the 15 characters end at 36, the terminator ends at
  // 38, and the value starts at 40. With a 52-byte fixed part the children then start at 92.
  node->valueOffset = Align4(p + 2);
  size_t valueBytes = node->type == 1 ? node->valueLength * 2 : node->valueLength;
  node->childrenOffset = Align4(node->valueOffset + valueBytes);
  if (node->valueOffset + valueBytes > end) return false;
  return true;
}

// Overwrites a text value where it stands. No length in the block changes, so parent nodes and the
// nodes that follow keep their places.
void ReplaceStringValue(uint8_t* block, const VersionNode& node, const char* ansiText) {
  // An empty value has no room to write in, and letting it through would also make `room - 1`
  // wrap.
  if (node.type != 1 || node.valueLength == 0) return;
  wchar_t* value = reinterpret_cast<wchar_t*>(block + node.valueOffset);
  size_t room = node.valueLength;  // characters, terminator included
  std::vector<wchar_t> wide(strlen(ansiText) + 1, 0);
  MultiByteToWideChar(CP_ACP, 0, ansiText, -1, wide.data(), static_cast<int>(wide.size()));
  size_t length = wcslen(wide.data());
  // A text longer than the old value is cut: the block's lengths stay.
  if (length > room - 1) length = room - 1;
  memcpy(value, wide.data(), length * sizeof(wchar_t));
  value[length] = 0;
}

}  // namespace

// Writes the identity's texts and version into the target's existing version block. It does not
// create one, so a target without version information fails every attempt. A caller's handle only
// receives the change, and the caller commits it.
int VYNCCChangeVersion(const char* executable, const ApplicationIdentity* identity, HANDLE given) {
  if (!executable || !identity) return 0;
  unsigned parts[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  int read = sscanf(identity->version, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
  // One to three numbers, such as "1.2", are refused. A text with no leading number, an empty one
  // included, goes on: the string values are replaced, but the binary version fields keep what
  // they had.
  if (read > 0 && read < 4) {
    LogPrintf("VYNCCChangeVersion: [FAILED] Incomplete version info \"%s\" - Version info MUST be in format "
              "\"x.x.x.x\"",
              identity->version);
    return 0;
  }
  char internalName[128];
  snprintf(internalName, sizeof(internalName), "VYN Client Container %u.%u.%u %s", kPackageWriterMajor,
           kPackageWriterMinor, kPackageWriterBuild, "RELEASE");
  // Pairs the keys of the version strings with their new texts; the name and the version each
  // serve two keys. Strings under other keys stay as they are.
  struct Replacement {
    const wchar_t* key;
    const char* value;
  } const replacements[] = {
      {L"CompanyName", identity->publisherName},     {L"CompanyDescription", identity->publisherDescription},
      {L"ProductName", identity->name},              {L"FileDescription", identity->name},
      {L"ProductVersion", identity->version},        {L"FileVersion", identity->version},
      {L"InternalName", internalName},
  };

  for (int attempt = 1; attempt <= kResourceAttempts; attempt++) {
    if (attempt > 1) {
      Sleep(g_attemptDelayMs);
    }
    HANDLE update = given ? given : BeginUpdateResourceA(executable, FALSE);
    bool ok = false;
    if (update) {
      DWORD unused = 0;
      // Read from the file at each attempt, so a retry starts from what is stored there and not
      // from a half-edited block.
      DWORD size = GetFileVersionInfoSizeA(executable, &unused);
      std::vector<uint8_t> block(size + 8, 0);
      VersionNode root;
      if (size && GetFileVersionInfoA(executable, 0, size, block.data()) &&
          ReadVersionNode(block.data(), 0, size, &root) && root.length <= size) {
        // The fixed part is touched only when four numbers were read and the root's value is large
        // enough to hold the structure; its signature is tested next.
        if (read == 4 && root.valueLength >= sizeof(VS_FIXEDFILEINFO)) {
          VS_FIXEDFILEINFO* fixed = reinterpret_cast<VS_FIXEDFILEINFO*>(block.data() + root.valueOffset);
          if (fixed->dwSignature == 0xFEEF04BD) {
            fixed->dwFileVersionMS = fixed->dwProductVersionMS = (parts[0] << 16) | (parts[1] & 0xFFFF);
            fixed->dwFileVersionLS = fixed->dwProductVersionLS = (parts[2] << 16) | (parts[3] & 0xFFFF);
          }
        }
        size_t end = root.offset + root.length;
        // Walks three levels: the root's children, the string tables in StringFileInfo, and the
        // strings in each table. Every table is updated, so all languages get the same texts.
        for (size_t child = root.childrenOffset; child < end;) {
          VersionNode info;
          // A child that does not fit ends the walk at this level only; replacements made so far
          // are kept and written.
          if (!ReadVersionNode(block.data(), child, end, &info)) break;
          if (wcscmp(info.key, L"StringFileInfo") == 0) {
            size_t infoEnd = info.offset + info.length;
            for (size_t table = info.childrenOffset; table < infoEnd;) {
              VersionNode strings;
              if (!ReadVersionNode(block.data(), table, infoEnd, &strings)) break;
              size_t stringsEnd = strings.offset + strings.length;
              for (size_t entry = strings.childrenOffset; entry < stringsEnd;) {
                VersionNode text;
                if (!ReadVersionNode(block.data(), entry, stringsEnd, &text)) break;
                for (const Replacement& r : replacements) {
                  if (wcscmp(text.key, r.key) == 0) ReplaceStringValue(block.data(), text, r.value);
                }
                // The next node starts on a four-byte boundary, while a node's own length does not
                // count the gap after it.
                entry = Align4(text.offset + text.length);
              }
              table = Align4(strings.offset + strings.length);
            }
          }
          child = Align4(info.offset + info.length);
        }
        // Writes the root node only, by its own length, as the version resource with id 1 and
        // neutral language.
        ok = UpdateResourceA(update, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), 0, block.data(),
                             static_cast<DWORD>(root.length)) != 0;
      }
      if (given) {
        if (ok) return 1;
      } else if (ok) {
        // A failed commit falls through to the next attempt, which opens a new handle.
        if (EndUpdateResourceExt(update)) return 1;
      } else {
        EndUpdateResourceA(update, TRUE);
      }
    }
    LogPrintf("VYNCCChangeVersion: Failed - Retrying in %d ms", static_cast<int>(g_attemptDelayMs));
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Manifest and icon.

int VYNCCEmbedManifest(const char* executable, const char* manifest, DWORD length) {
  if (!executable) return 0;
  // A zero length means that `manifest` is terminated text; otherwise it may be a block without a
  // terminator.
  if (manifest && !length) length = static_cast<DWORD>(strlen(manifest));
  // Reads the last error itself, so it has to be called directly after the failing step and before
  // the update is discarded.
  auto failStep = [&](int update, const char* step) {
    LogPrintf("VYNCCEmbedManifest: #%d %s - Error: %d, VYNCC: \"%s\"", update, step,
              static_cast<int>(GetLastError()), executable);
  };
  for (int attempt = 1; attempt <= kResourceAttempts; attempt++) {
    if (attempt > 1) Sleep(g_attemptDelayMs);
    int result = 0;
    // The work takes two updates, each committed on its own: the first removes the old manifest,
    // the second adds the new one. If the second fails, the next attempt begins again with the
    // removal.
    HANDLE update = BeginUpdateResourceA(executable, FALSE);
    if (!update) {
      failStep(1, "BeginUpdateResource");
    } else if (!UpdateResourceA(update, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), 0, nullptr, 0)) {
      failStep(1, "UpdateResource");
      EndUpdateResourceA(update, TRUE);
    } else if (!EndUpdateResourceExt(update)) {
      failStep(1, "EndUpdateResource");
    } else {
      result = 1;
    }
    if (result) {
      // With nothing to embed, the removal alone is the whole job and counts as success.
      if (!manifest || !length) {
        LogPrintf("VYNCCEmbedManifest: #2 - Contents is Empty");
        return result;
      }
      // The log format needs terminated text, which a block given by length may not be.
      std::string text(manifest, length);
      LogPrintf("VYNCCEmbedManifest: #2 - Contents: \"%s\"", text.c_str());
      update = BeginUpdateResourceA(executable, FALSE);
      if (!update) {
        failStep(2, "BeginUpdateResource");
      } else if (!UpdateResourceA(update, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), 0,
                                  const_cast<char*>(manifest), length)) {
        failStep(2, "UpdateResource");
        EndUpdateResourceA(update, TRUE);
      } else if (!EndUpdateResourceExt(update)) {
        failStep(2, "EndUpdateResource");
      } else {
        return 1;
      }
    }
    LogPrintf("VYNCCEmbedManifest: Failed - Retrying in %d ms", static_cast<int>(g_attemptDelayMs));
  }
  return 0;
}

namespace {

#pragma pack(push, 1)
// The first 12 bytes match GroupIconEntry. Only the end differs: a file entry gives a 4-byte
// offset to the image, a resource entry a 2-byte id. Packing keeps both at the sizes used on disk.
struct IconDirEntry {  // one entry of an .ico file
  BYTE width, height, colorCount, reserved;
  WORD planes, bitCount;
  DWORD bytesInResource, imageOffset;
};
struct GroupIconEntry {  // one entry of an RT_GROUP_ICON resource
  BYTE width, height, colorCount, reserved;
  WORD planes, bitCount;
  DWORD bytesInResource;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconEntry) == 14, "group entry is 14 bytes");

// An icon group with its images, from either source: images[i] belongs to Entry(i), and the order
// must stay the same in both.
struct IconSet {
  std::vector<uint8_t> group;               // 6-byte header + 14 bytes per image
  std::vector<std::vector<uint8_t>> images;  // in group order
  // The count is the third WORD of the header; a group too short to have one gives 0.
  WORD Count() const { return group.size() >= 6 ? *reinterpret_cast<const WORD*>(&group[4]) : 0; }
  // Does not check the index: it must be below Count(), and the group must be long enough for that
  // many entries.
  const GroupIconEntry* Entry(size_t i) const {
    return reinterpret_cast<const GroupIconEntry*>(group.data() + 6 + i * sizeof(GroupIconEntry));
  }
};

// Turns an .ico file into the form resources use: file offsets are replaced by ids, and each image
// becomes a block of its own. On false the set may be partly filled and must not be used.
bool ReadIconFile(const char* path, IconSet* set) {
  ScopedVFSHandle file(CreateFileExt(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0));
  if (!file.IsValid()) return false;
  WORD header[3];
  DWORD got = 0;
  if (!VFSReadFile(file.Get(), header, sizeof(header), &got) || got != sizeof(header)) return false;
  WORD count = header[2];
  if (count == 0) return false;
  std::vector<IconDirEntry> entries(count);
  DWORD bytes = count * sizeof(IconDirEntry);
  if (!VFSReadFile(file.Get(), entries.data(), bytes, &got) || got != bytes) return false;
  DWORD fileSize = VFSGetFileSize(file.Get());
  set->group.assign(6 + count * sizeof(GroupIconEntry), 0);
  WORD groupHeader[3] = {0, 1, count};
  memcpy(set->group.data(), groupHeader, 6);
  for (WORD i = 0; i < count; i++) {
    const IconDirEntry& e = entries[i];
    // Subtracting avoids a sum that could wrap. In a file of 1000 bytes, an image at 900 may have
    // at most 100 bytes, so 200 is refused.
    if (e.imageOffset > fileSize || e.bytesInResource > fileSize - e.imageOffset) return false;
    GroupIconEntry g;
    // Copies the shared 12 bytes; the file offset that follows is replaced by an id counted from
    // 1.
    memcpy(&g, &e, 12);
    g.id = static_cast<WORD>(i + 1);
    memcpy(set->group.data() + 6 + i * sizeof(g), &g, sizeof(g));
    std::vector<uint8_t> image(e.bytesInResource);
    VFSSetFilePointer(file.Get(), FILE_BEGIN, static_cast<LONG>(e.imageOffset));
    if (!VFSReadFile(file.Get(), image.data(), e.bytesInResource, &got) || got != e.bytesInResource) return false;
    set->images.push_back(std::move(image));
  }
  return true;
}

// Copies the main icon group and its images from another executable. Unlike an .ico file, the
// images keep the ids they had in the source.
bool ReadExecutableIconGroup(const char* path, IconSet* set) {
  DataModule module(path);
  if (!module.Get()) return false;
  HRSRC group = FindResourceA(module.Get(), kMainIconName, MAKEINTRESOURCEA(14));
  if (!group) return false;
  DWORD size = SizeofResource(module.Get(), group);
  const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module.Get(), group)));
  if (!bytes || size < 6) return false;
  set->group.assign(bytes, bytes + size);
  WORD count = set->Count();
  // All entries the header promises must lie inside the copied group before Entry() is used on
  // them.
  if (6 + static_cast<size_t>(count) * sizeof(GroupIconEntry) > size) return false;
  for (WORD i = 0; i < count; i++) {
    // The group only names its images; each is a separate icon resource found by its id. One
    // missing image fails the whole set.
    HRSRC icon = FindResourceA(module.Get(), MAKEINTRESOURCEA(set->Entry(i)->id), MAKEINTRESOURCEA(3));
    if (!icon) return false;
    DWORD iconSize = SizeofResource(module.Get(), icon);
    const uint8_t* iconBytes = static_cast<const uint8_t*>(LockResource(LoadResource(module.Get(), icon)));
    if (!iconBytes) return false;
    // A copy is needed because the module is unloaded on return.
    set->images.emplace_back(iconBytes, iconBytes + iconSize);
  }
  return true;
}

}  // namespace

// Chooses the reader by the source's extension, then writes the group and its images under the
// target's main icon name. Everything is read before the first update opens, so an unusable source
// leaves the target unchanged.
int VYNCCReplaceIcon(const char* iconSource, const char* executable) {
  if (!iconSource || !executable) return 0;
  IconSet set;
  if (HasFileExtension(iconSource, "ico")) {
    if (!ReadIconFile(iconSource, &set)) return 0;
  } else if (HasFileExtension(iconSource, "exe")) {
    if (!ReadExecutableIconGroup(iconSource, &set)) return 0;
  } else {
    return 0;
  }
  {
    // The inner scope unloads the target before the update begins, since a file still mapped could
    // not be rewritten. A target without a main icon group is refused.
    DataModule target(executable);
    if (!target.Get() || !FindResourceA(target.Get(), kMainIconName, MAKEINTRESOURCEA(14))) return 0;
  }
  for (int attempt = 1; attempt <= kResourceAttempts; attempt++) {
    if (attempt > 1) Sleep(g_attemptDelayMs);
    HANDLE update = BeginUpdateResourceA(executable, FALSE);
    if (!update) continue;
    bool ok = UpdateResourceA(update, MAKEINTRESOURCEA(14), kMainIconName, 0, set.group.data(),
                              static_cast<DWORD>(set.group.size())) != 0;
    // The images go into the same update as the group, so one commit brings in both. They are
    // stored under the ids the group names, replacing icons of the same id and language.
    for (size_t i = 0; ok && i < set.images.size(); i++) {
      ok = UpdateResourceA(update, MAKEINTRESOURCEA(3), MAKEINTRESOURCEA(set.Entry(i)->id), 0,
                           set.images[i].data(), static_cast<DWORD>(set.images[i].size())) != 0;
    }
    if (!ok) {
      EndUpdateResourceA(update, TRUE);
      continue;
    }
    if (EndUpdateResourceExt(update)) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Embedded packages and the start-up check.

VYNPACKAGE* VYNCCOpenSignedPackage(const uint8_t* resource, DWORD size, const SignatureDescriptor& descriptor,
                                   const char* password, const char* name) {
  // Tested first because the fields and the attachment are of no use if the identity did not
  // decipher.
  if (!LoaderIsPlain(descriptor)) {
    LogPrintf("VYNCCGetEmbededPackage - VYNCCCheckSignature: Invalid password");
    return nullptr;
  }
  if (descriptor.attachmentCount != 1 || descriptor.attachedType != kAttachedPackage) return nullptr;
  PackageKey key;
  // The key comes from the caller's password, not from the one in the identity. The same key
  // deciphers the attachment and opens the package.
  MakePackageKey(key.Get(), password ? password : "", 0);
  DWORD length = 0;
  uint8_t* content = TakeAttachedContent(resource, size, descriptor, key.Get(), &length);
  if (!content) return nullptr;
  VYNPACKAGE* package = VYNPackageOpenImage(content, length, name, key.Get());
  // The image is wiped and freed whether or not it opened, so the package must not point into it.
  SecureZeroBytes(content, length);
  MemFree(content);
  return package;
}

// Opens the package attached to an executable without mounting it or changing the process's
// identity. Returns null when there is no readable signature or no single attached package that
// opens with this password.
VYNPACKAGE* VYNCCGetEmbededPackage(const char* executable, const char* password) {
  SignatureDescriptor descriptor;
  uint8_t* resource = nullptr;
  DWORD size = 0;
  if (!VYNCCGetSignature(executable, &descriptor, &resource, &size)) return nullptr;
  HeapBuffer owner;
  // The buffer takes over the block from VYNCCGetSignature, so it is released on return.
  owner.Attach(reinterpret_cast<char*>(resource));
  VYNPACKAGE* package = VYNCCOpenSignedPackage(resource, size, descriptor, password, executable);
  ReleaseSignatureDescriptor(&descriptor);
  return package;
}

namespace {

// The process state a start-up check sets: the identity, the package
// password and the signed flag. Restored when the check refuses the
// signature, so that a refusal leaves the process as it was.
class ProcessStateGuard {
 public:
  // Takes the snapshot, so it has to be created before the first change to the shared state.
  ProcessStateGuard() : identity_(g_identity), signed_(g_signed) {
    char builtIn[kPackagePasswordSize + 1] = {};
    GetPackagePassword(password_, 0);
    GetPackagePassword(builtIn, 1);
    // Remembers whether the password differed from the built-in one, so that restoring can pass
    // null instead of setting the built-in text as a configured password.
    configured_ = strcmp(password_, builtIn) != 0;
    SecureZeroBytes(builtIn, sizeof(builtIn));
  }
  // Every return without Commit() puts back the identity, the flag and the password. The guard's
  // own copies are wiped in both cases.
  ~ProcessStateGuard() {
    if (!committed_) {
      g_identity = identity_;
      g_signed = signed_;
      SetPackagePassword(configured_ ? password_ : nullptr);
    }
    SecureZeroBytes(password_, sizeof(password_));
    SecureZeroBytes(&identity_, sizeof(identity_));
  }
  // Two guards with the same snapshot would restore it twice, so copying is ruled out.
  ProcessStateGuard(const ProcessStateGuard&) = delete;
  ProcessStateGuard& operator=(const ProcessStateGuard&) = delete;
  // The check accepted the signature: keep what it set.
  int Commit() {
    committed_ = true;
    return 1;
  }

 private:
  ApplicationIdentity identity_;
  BOOL signed_;
  char password_[kPackagePasswordSize + 1] = {};
  bool configured_ = false;
  bool committed_ = false;
};

}  // namespace

// Looks for a signature in the file and passes its resource on to the full check. The first
// reading only tells whether there is one; the next function reads the descriptor again from the
// copied bytes.
int VYNCCCheckSignature(const char* executable, BOOL naked) {
  LogPrintf("VYNCCCheckSignature: Check Signature for \"%s\"", executable ? executable : "");
  SignatureDescriptor descriptor;
  uint8_t* resource = nullptr;
  DWORD size = 0;
  // No readable signature also gives 1 and leaves the shared state alone, so the result does not
  // tell whether the process is signed; IsProcessSigned does.
  if (!VYNCCGetSignature(executable, &descriptor, &resource, &size)) return 1;
  ReleaseSignatureDescriptor(&descriptor);
  HeapBuffer owner;
  owner.Attach(reinterpret_cast<char*>(resource));
  return VYNCCCheckSignatureResource(executable, resource, size, naked);
}

// Applies a signature resource to the process and returns 1 when it is accepted. The outcomes are
// a bare identity, an external loader named in it, a mounted package, or a page registered in
// memory. `executable` may be null for the log texts.
int VYNCCCheckSignatureResource(const char* executable, const uint8_t* resource, DWORD size, BOOL naked) {
  SignatureDescriptor descriptor;
  if (!VYNCCReadSignatureResource(resource, size, &descriptor)) {
    LogPrintf("VYNCCCheckSignature: [FAILED] - Damaged signature \"%s\"", executable ? executable : "");
    return 0;
  }
  struct Release {
    SignatureDescriptor* d;
    ~Release() { ReleaseSignatureDescriptor(d); }
  } release{&descriptor};
  if (!LoaderIsPlain(descriptor)) {
    LogPrintf("VYNCCCheckSignature: Invalid password");
    return 0;
  }
  // Created after the first refusals, which change nothing, and before the first write to the
  // shared state. Each `return 0` below relies on it to undo that write.
  ProcessStateGuard state;
  // A naked check takes over the identity only: the attachment is not opened, the process password
  // is not set, and the loader becomes "%1".
  if (naked) {
    g_identity = descriptor.identity;
    g_signed = TRUE;
    memset(g_identity.loader, 0, sizeof(g_identity.loader));
    strcpy(g_identity.loader, "%1");
    return state.Commit();
  }
  // Derived from the descriptor's own password, as in VYNCCSign; it undoes the cipher on the
  // attachment.
  PackageKey key(&descriptor.identity);
  g_identity = descriptor.identity;
  // The application's package password becomes the process's.
  if (g_identity.packagePassword[0]) SetPackagePassword(g_identity.packagePassword);
  // Without an attachment the loader text from the identity stands as it is.
  if (descriptor.attachmentCount == 0) {
    LogPrintf("VYNCCCheckSignature: Signed for External Loader \"%s\"", g_identity.loader);
    g_signed = TRUE;
    return state.Commit();
  }
  if (descriptor.attachmentCount != 1) {
    LogPrintf("VYNCCCheckSignature: Signed for unknown type");
    LogPrintf("VYNCCCheckSignature: [FAILED] - ErrorCode: %d", 1);
    return 0;
  }
  DWORD length = 0;
  if (descriptor.attachedType == kAttachedPackage) {
    LogPrintf("VYNCCCheckSignature: Signed for External Packager");
    uint8_t* content = TakeAttachedContent(resource, size, descriptor, key.Get(), &length);
    if (!content) return 0;
    // A second key is used for the package itself. It is made from an empty password text, after
    // the application's password has been set for the process.
    char processKey[kPackageKeySize];
    MakePackageKey(processKey, "", 0);
    VYNPACKAGE* package = VYNPackageOpenImage(content, length, executable, processKey);
    SecureZeroBytes(processKey, sizeof(processKey));
    SecureZeroBytes(content, length);
    MemFree(content);
    if (!package) {
      LogPrintf("VYNCCCheckSignature: [FAILED] - ErrorCode: %d", 2);
      return 0;
    }
    {
      // The swap happens under the mount lock, and the new package is in place before the old one
      // is retired, so code holding the lock does not find a retired package mounted.
      SectionLock mounting(VYNPackageMountLock());
      VYNPACKAGE* old = VYNPackageMounted();
      VYNPackageSetMounted(package);
      if (old && old != package) VYNPackageRetire(old);
    }
    g_signed = TRUE;
    LogPrintf("VYNCCCheckSignature: Signed for External packager \"%s\"", g_identity.loader);
    return state.Commit();
  }
  if (descriptor.attachedType == kAttachedLoaderScript || descriptor.attachedType == kAttachedLoaderPage) {
    LogPrintf("VYNCCCheckSignature: Signed for Internal Loader type %d", static_cast<int>(descriptor.attachedType));
    uint8_t* content = TakeAttachedContent(resource, size, descriptor, key.Get(), &length);
    if (!content) return 0;
    std::string page;
    // A script gets an HTML page built around it, with the application name as its title; an
    // attached page is used as it is.
    if (descriptor.attachedType == kAttachedLoaderScript) {
      // The head holds the whole application name (up to 1,024 characters).
      page = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html><VYN:Initialize />\r\n"
             "<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html;charset=UTF-8\">\r\n<title>";
      // The length is bounded by the field, so the copy stays inside it.
      page.append(g_identity.name, strnlen(g_identity.name, sizeof(g_identity.name)));
      page += "</title>\r\n</head><body onload=\"window.external.VYNCCExit( 0 );\">\r\n";
      page += "<script language=\"javascript\" type=\"text/javascript\">\r\n\r\n";
      page += "VYNLOADER: {\r\n";
      // Added by length because the content block has no terminator.
      page.append(reinterpret_cast<const char*>(content), length);
      page += "\r\n}";
      page += "\r\n\r\n</script>";
      page += "</body></html>";
    } else {
      page.assign(reinterpret_cast<const char*>(content), length);
    }
    MemFree(content);
    char name[MAX_PATH * 2] = {};
    // The page gets a name in memory, and that name replaces the loader text, so the loader leads
    // to the attached content. If registering fails, the guard restores the earlier identity.
    if (!RegisterMemoryPage(page.c_str(), name, sizeof(name), "html")) return 0;
    memset(g_identity.loader, 0, sizeof(g_identity.loader));
    StrCopyBounded(sizeof(g_identity.loader) - 1, g_identity.loader, name);
    g_signed = TRUE;
    return state.Commit();
  }
  LogPrintf("VYNCCCheckSignature: Signed for unknown type");
  LogPrintf("VYNCCCheckSignature: [FAILED] - ErrorCode: %d", 1);
  return 0;
}

// Registers a path that VYNCCIsTrustedPageSource will accept later. Null and empty paths are
// ignored.
void AddTrustedPageFile(const char* path) {
  if (!path || !*path) return;
  // Created on first use, so a process that registers no files has no list.
  if (!g_trustedFiles) g_trustedFiles = KeyedList::Create();
  g_trustedFiles->SetString(path, 0, nullptr, nullptr, 0);
}

// Any one of four grounds gives TRUE: the path is in the virtual file system, it was registered,
// no password of its own is configured, or the package is encrypted. A null or empty path skips
// the first two.
BOOL VYNCCIsTrustedPageSource(const char* path, const VYNPACKAGE* package) {
  if (path && *path) {
    if (VFSEntryExists(path)) return TRUE;
    if (g_trustedFiles && g_trustedFiles->FindString(path, 0) >= 0) return TRUE;
  }
  // With the built-in password still in force, every source is accepted, whatever the path and
  // even without a package.
  if (!IsPackagePasswordConfigured()) return TRUE;
  // Once a password is configured, a path not accepted above depends on the package alone: it must
  // be given, carry the package magic and have the encryption flag set.
  return package && HasPackageMagic(&package->header, kPackageHeaderSize) &&
                 (package->header.flags & VYNPKG_ENCRYPT)
             ? TRUE
             : FALSE;
}
