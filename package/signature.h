// The signature resource of an executable and the other resources the
// packager writes into one (version block, manifest, main icon).
//
// An executable becomes a particular application by carrying the resource
// "IDR_VYNCCBASE" of type "VYNSIGNATURE" (language 0): the attached content
// (a package, a loader script or a loader page, padded and possibly
// enciphered), an optional sealed block, and the 16552-byte signature
// descriptor, whose application identity block is enciphered under the
// built-in default package password.
//
// Resource updates make five attempts 1000 ms apart and commit with five
// attempts 500 ms apart; a handle given by a caller is never committed by
// the callee. These run on the calling thread and sleep there.
#pragma once

#include <windows.h>

#include <cstdint>

#include "package/package_format.h"

struct VYNPACKAGE;

constexpr char kSignatureResourceType[] = "VYNSIGNATURE";
constexpr char kSignatureResourceName[] = "IDR_VYNCCBASE";
constexpr char kSignatureMarker[] = "VYNCC.{59877CC3-064B-4bf9-BCFB-725899B35512}";  // 44 characters
constexpr size_t kSignatureMarkerLength = 44;
constexpr char kDroppedSignature[] = "<{59877CC3-064B-4bf9-BCFB-725899B35512}>";     // 40 bytes, no NUL
constexpr size_t kDroppedSignatureLength = 40;
constexpr size_t kSealedBlockSize = 65537;
constexpr size_t kSealedBlockCipher = 65536;
constexpr char kMainIconName[] = "VYNCC_MAIN";

// Attached types.
constexpr uint32_t kAttachedPackage = 1;
constexpr uint32_t kAttachedLoaderScript = 2;
constexpr uint32_t kAttachedLoaderPage = 3;
// Descriptor flags.
constexpr uint32_t kSignatureSealed = 0x1;
constexpr uint32_t kSignatureAttachedEnciphered = 0x2;
// VYNCCSign flags.
constexpr DWORD kSignAutoCopy = 0x1;
constexpr DWORD kSignInheritDescriptor = 0x2;

#pragma pack(push, 1)
// The application's identity; the process holds one (ProcessIdentity), and
// a descriptor carries one. Texts are zero-terminated and zero-filled.
struct ApplicationIdentity {
  uint32_t reserved;
  uint32_t applicationId;
  uint32_t platformId;
  uint32_t imageId;
  char loader[4097];
  char name[1025];
  char icon[1025];
  char version[513];  // "x.x.x.x"
  uint32_t publisherId;
  char publisherName[1025];
  char publisherAlias[513];
  char publisherDescription[8193];
  char packagePassword[68];  // at most 64 characters
  uint8_t reserved2;
  uint32_t compress;
  uint32_t encrypt;
};

struct SignatureDescriptor {
  char marker[kSignatureMarkerLength];
  uint8_t zero[4];
  uint32_t attachmentCount;
  uint32_t attachedLength;  // after padding
  uint32_t attachedType;
  uint32_t flags;
  ApplicationIdentity identity;  // stored enciphered under the signature key
};
#pragma pack(pop)

constexpr size_t kSignatureDescriptorSize = 16552;
static_assert(sizeof(SignatureDescriptor) == kSignatureDescriptorSize, "descriptor is 16552 bytes");
static_assert(offsetof(SignatureDescriptor, identity) == 64, "identity at 64");
static_assert(offsetof(SignatureDescriptor, identity.loader) == 80, "loader at 80");
static_assert(offsetof(SignatureDescriptor, identity.packagePassword) == 16475, "password at 16475");
static_assert(offsetof(SignatureDescriptor, identity.encrypt) == 16548, "encrypt at 16548");

// A descriptor with the marker set and everything else zero.
void InitSignatureDescriptor(SignatureDescriptor* descriptor);
// Wipes the package password field and the reserved word (every descriptor
// is released this way).
void ReleaseSignatureDescriptor(SignatureDescriptor* descriptor);

// The process's identity, filled at start-up (definition file or signature).
ApplicationIdentity* ProcessIdentity();
// Whether the running executable counts as signed (VYNCCCheckSignature).
BOOL IsProcessSigned();

// Package key of a signature: the MD5 hex of the identity's password, or
// the process package password when it is empty.
void MakeSignaturePackageKey(char key[kPackageKeySize], const ApplicationIdentity* identity);

// Commits an update: up to 5 attempts 500 ms apart; stops at once on
// ERROR_OPEN_FAILED or ERROR_INVALID_HANDLE. 1 or 0.
int EndUpdateResourceExt(HANDLE update);

// Reads the signature descriptor (identity deciphered) and, when asked, a
// copy of the whole resource (MemAlloc; the caller frees it). 1 when found
// and deciphered, 0 otherwise (no resource, dropped form, wrong marker).
int VYNCCGetSignature(const char* executable, SignatureDescriptor* descriptor, uint8_t** resource,
                      DWORD* resourceSize);
// The same from the bytes of a signature resource already in memory (the
// descriptor is its last kSignatureDescriptorSize bytes). 1 or 0 (also for
// an identity whose texts do not end inside their fields); logs nothing.
int VYNCCReadSignatureResource(const uint8_t* bytes, DWORD size, SignatureDescriptor* descriptor);
// The package attached to a signature resource read by the above, keyed
// from the password; `name` names the record. Null when the descriptor
// attaches no package or the attached bytes are not a readable package.
VYNPACKAGE* VYNCCOpenSignedPackage(const uint8_t* resource, DWORD size, const SignatureDescriptor& descriptor,
                                   const char* password, const char* name);
// Replaces the signature with the 40-byte dropped form.
int VYNCCDropSignature(const char* executable, HANDLE update);
// Drops the signature, then writes the resource data as the signature.
int VYNCCAddSignature(HANDLE update, const char* executable, const void* data, DWORD size);
// Signs a target: descriptor (given, or inherited from the target with
// kSignInheritDescriptor), version block, attached content (bytes when
// attachedSize is nonzero, else a file path, or nothing), sealed block.
int VYNCCSign(const char* target, HANDLE update, const SignatureDescriptor* descriptor,
              const void* attached, DWORD attachedSize, DWORD flags);
// Rewrites the target's version block from the identity.
int VYNCCChangeVersion(const char* executable, const ApplicationIdentity* identity, HANDLE update);
// Replaces the RT_MANIFEST resource 1 (an empty text only deletes it).
int VYNCCEmbedManifest(const char* executable, const char* manifest, DWORD length);
// Replaces the target's "VYNCC_MAIN" icon group with the icons of an .ico
// or .exe file. The target must already hold that group.
int VYNCCReplaceIcon(const char* iconSource, const char* executable);
// The package carried by an executable, keyed from the password. Null when
// there is none or it cannot be read.
VYNPACKAGE* VYNCCGetEmbededPackage(const char* executable, const char* password);

// Start-up check of the running executable's own signature. `naked` is the
// start-up option of that name. Fills the process identity and, for an
// attached package, sets it as the mounted package record. 1 on success
// (signed or unsigned), 0 when the signature is refused.
// A refused signature (0) leaves the identity, the package password, the
// signed flag and the mounted package as they were.
int VYNCCCheckSignature(const char* executable, BOOL naked);
// The same check over a signature resource already in memory (the
// executable only names the mounted package). 0 also for a resource that
// holds no readable descriptor.
int VYNCCCheckSignatureResource(const char* executable, const uint8_t* resource, DWORD size, BOOL naked);

// Whether a loader page may be used: a package entry, a listed file, a
// program without a configured package password, or an enciphered package.
BOOL VYNCCIsTrustedPageSource(const char* path, const VYNPACKAGE* package);
// The process's list of files allowed as loader pages.
void AddTrustedPageFile(const char* path);

// Delays between attempts (tests shorten them).
void SetResourceUpdateDelays(DWORD attemptDelayMs, DWORD commitDelayMs);
