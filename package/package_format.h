// The package format: the 176-byte header, the entry records, the content
// transforms (zlib compression, Blowfish encipherment) and the package key.
//
// All integers are little-endian. A package is its header followed by its
// content; the content is a run of entry records (an entry package) or one
// opaque block (a single-content package), compressed and then enciphered
// as the header's flags say. Only the custom-text block of the header is
// ever enciphered.
//
// Everything here works on caller-owned buffers and keeps no state; any
// thread may call it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// --- Header -------------------------------------------------------------

constexpr char kPackageMagic[] = "VYNPACKAGE";  // 10 characters and a NUL
constexpr size_t kPackageMagicSize = 11;
constexpr size_t kPackageHeaderSize = 176;
constexpr size_t kPackageIdSize = 64;
constexpr size_t kPackageCustomTextSize = 65;     // 64 characters and a NUL
constexpr size_t kPackageCustomTextCipher = 64;   // bytes enciphered
constexpr size_t kPackageCustomTextOffset = 75;

constexpr uint32_t kPackageWriterMajor = 3;
constexpr uint32_t kPackageWriterMinor = 1;
constexpr uint32_t kPackageWriterBuild = 707;

// Kinds.
constexpr uint32_t VYNPKG_TYPE_SINGLE = 0;
constexpr uint32_t VYNPKG_TYPE_MULTIPLE = 1;

// Flags. Only the low 16 bits are ever stored; the header writer also
// clears 0x10.
constexpr uint32_t VYNPKG_COMPRESS = 0x2;
constexpr uint32_t VYNPKG_ENCRYPT = 0x4;
constexpr uint32_t VYNPKG_TAGGED = 0x8;
constexpr uint32_t kPackageFlagCleared = 0x10;
constexpr uint32_t VYNPKG_ENSUREVYNRULES = 0x20000000;
constexpr uint32_t kPackageFileBacked = 0x40000000;
constexpr uint32_t kPackageKeyGiven = 0x80000000;
constexpr uint32_t kPackageStoredFlagsMask = 0xFFFF;

#pragma pack(push, 1)
struct PackageHeader {
  char magic[kPackageMagicSize];
  char id[kPackageIdSize];
  char customText[kPackageCustomTextSize];
  uint8_t reserved[4];
  uint32_t versionMajor;
  uint32_t versionMinor;
  uint32_t build;
  uint32_t kind;
  uint32_t flags;
  uint32_t entryCount;
  double totalBytes;
};
#pragma pack(pop)
static_assert(sizeof(PackageHeader) == kPackageHeaderSize, "the header is 176 bytes");
static_assert(offsetof(PackageHeader, customText) == kPackageCustomTextOffset, "custom text at 75");
static_assert(offsetof(PackageHeader, versionMajor) == 144, "writer version at 144");
static_assert(offsetof(PackageHeader, totalBytes) == 168, "total at 168");

// True when the bytes begin with the 11-byte magic (the caller guarantees
// at least `size` readable bytes; fewer than 11 is never a package).
bool HasPackageMagic(const void* bytes, size_t size);

// --- Entry records --------------------------------------------------------

constexpr char kPackageTagOpen[] = "//{";
constexpr char kPackageTagContentOpen[] = "//(";
constexpr char kPackageTagContentClose[] = ")//";
constexpr char kPackageTagClose[] = "}//";
constexpr size_t kPackageTagSize = 3;

constexpr char VYNPKG_CONTENT_TYPE_FILE = '1';
constexpr char VYNPKG_CONTENT_TYPE_FOLDER = '0';

// The directives a file entry's path may carry after its name.
extern const char* const kPackageDirectiveKeywords[4];  // ":file(", ":exec(", ":ref(", ":opt("

// Position of the first directive keyword in the path, or null.
const char* FindPackageDirective(const char* path);

// The writer's file-name test: the last path component (after the last
// backslash, up to the first directive) holds none of \ / : * ? " < > |.
// A path without a backslash, or one ending in one, is not tested.
bool IsValidPackageEntryName(const char* path);

// --- Keys -----------------------------------------------------------------

constexpr size_t kPackageKeySize = 65;

// Key modes: a negative mode takes the password text as the key itself.
// Any other mode derives it: the 32-character lower-case MD5 hex text of a
// non-empty password, the process package password (GetPackagePassword)
// for an empty one. A null password leaves the key empty.
void MakePackageKey(char key[kPackageKeySize], const char* password, LONG keyMode);

// The plain-text test of a deciphered block: every byte is below 0x80 or
// one of the 22 accented letters and signs of code page 1252 that the
// system's texts use.
bool IsPlainTextBlock(const void* bytes, size_t size);

// Enciphers / deciphers the 64-byte custom-text block of a header in place
// under the key (Blowfish, chained mode). False for an empty key.
bool EncipherCustomText(PackageHeader* header, const char* key);
bool DecipherCustomText(PackageHeader* header, const char* key);

// --- Content transforms ---------------------------------------------------
// Each takes a heap block (MemAlloc) and its size, and on success replaces
// them with a new block (the input is freed). On failure both blocks are
// freed and *buffer becomes null. The new block always has at least 2 zero
// bytes after its size.

// u32 plain length + compress2 (level 8) stream; the stream must fit
// length + length / 100 + 12 bytes.
bool PackageCompress(uint8_t** buffer, DWORD* size);
// u32 length + the content zero-padded to (length & ~7) + 8, enciphered.
bool PackageEncipher(uint8_t** buffer, DWORD* size, const char* key);
// Undoes PackageEncipher. Fails when the rest after the u32 is not the
// (length & ~7) + 8 bytes the stored length pads to.
bool PackageDecipher(uint8_t** buffer, DWORD* size, const char* key);
// Undoes PackageCompress. The stored length is the output size: a stream
// that gives fewer bytes is refused, and a stored length that no zlib
// stream of this size can give is refused before any allocation.
bool PackageInflate(uint8_t** buffer, DWORD* size);

// Largest expansion of a zlib stream (deflate never does better than about
// 1032:1); stored lengths beyond it are corrupt.
constexpr uint64_t kZlibMaxRatio = 1032;
