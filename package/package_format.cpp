/*
 * Converts package content between its plain, compressed and enciphered forms, and handles the
 * key, the custom text and the entry names that go with it. A writer compresses first and
 * enciphers second, so a reader has to run PackageDecipher before PackageInflate. Both writing
 * steps put a 4-byte length in front of their output, so the length word of the compressed form is
 * itself enciphered. The four transforms swap the caller's heap block for a new one and share Fail
 * for giving up both blocks.
 */
#include "package/package_format.h"

#include <zlib.h>

#include <cstring>

#include "runtime/blowfish.h"
#include "runtime/heap.h"
#include "runtime/heap_buffer.h"
#include "runtime/md5.h"

bool HasPackageMagic(const void* bytes, size_t size) {
  return bytes && size >= kPackageMagicSize && memcmp(bytes, kPackageMagic, kPackageMagicSize) == 0;
}

const char* const kPackageDirectiveKeywords[4] = {":file(", ":exec(", ":ref(", ":opt("};

const char* FindPackageDirective(const char* path) {
  if (!path) return nullptr;
  const char* first = nullptr;
  for (const char* keyword : kPackageDirectiveKeywords) {
    const char* at = strstr(path, keyword);
    // The table order does not decide: in "\a.txt:opt(x):ref(y)" the search for :ref( hits first,
    // and :opt( then replaces it because it stands earlier in the path.
    if (at && (!first || at < first)) first = at;
  }
  return first;
}

bool IsValidPackageEntryName(const char* path) {
  if (!path) return false;
  const char* end = FindPackageDirective(path);
  if (!end) end = path + strlen(path);
  const char* lastSeparator = nullptr;
  for (const char* p = path; p < end; p++) {
    if (*p == '\\') lastSeparator = p;
  }
  if (!lastSeparator || lastSeparator + 1 == end) return true;
  for (const char* p = lastSeparator + 1; p < end; p++) {
    if (strchr("\\/:*?\"<>|", *p)) return false;
  }
  return true;
}

void MakePackageKey(char key[kPackageKeySize], const char* password, LONG keyMode) {
  SecureZeroBytes(key, kPackageKeySize);
  if (!password) return;
  if (keyMode < 0) {
    size_t length = strlen(password);
    // A longer text is cut to 64 characters; the byte left over is still zero from the clearing
    // above and ends the key.
    if (length > kPackageKeySize - 1) length = kPackageKeySize - 1;
    memcpy(key, password, length);
    return;
  }
  if (!*password) {
    GetPackagePassword(key, 0);
    return;
  }
  MD5BufferToHex(strlen(password), password, key);
}

bool IsPlainTextBlock(const void* bytes, size_t size) {
  static const uint8_t kAllowed[] = {0xA9, 0xAE, 0xC1, 0xC3, 0xC9, 0xCA, 0xCD, 0xD3,
                                     0xD4, 0xDA, 0xE0, 0xE1, 0xE2, 0xE3, 0xE7, 0xE9,
                                     0xEA, 0xED, 0xF3, 0xF4, 0xF5, 0xFA};
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  if (!p) return false;
  // A NUL passes as a byte below 0x80, so a zero-padded text is accepted, and so is a block of
  // size 0.
  for (size_t i = 0; i < size; i++) {
    if (p[i] < 0x80) continue;
    if (!memchr(kAllowed, p[i], sizeof(kAllowed))) return false;
  }
  return true;
}

// Ciphers 64 bytes, which is eight whole Blowfish blocks, so the text needs no padding; the 65th
// byte stays outside and keeps the field's closing NUL.
static bool TransformCustomText(PackageHeader* header, const char* key, bool encipher) {
  if (!header || !key || !*key) return false;
  size_t keyLength = strlen(key);
  void* block = header->customText;
  int ok = encipher
               ? BlowfishEncryptBuffer(keyLength, kPackageCustomTextCipher, key, block, block, kBlowfishCBC)
               : BlowfishDecryptBuffer(keyLength, kPackageCustomTextCipher, key, block, block, kBlowfishCBC);
  return ok != 0;
}

bool EncipherCustomText(PackageHeader* header, const char* key) {
  return TransformCustomText(header, key, true);
}

bool DecipherCustomText(PackageHeader* header, const char* key) {
  return TransformCustomText(header, key, false);
}

static uint32_t ReadU32(const uint8_t* p) {
  uint32_t value;
  memcpy(&value, p, 4);
  return value;
}

static void WriteU32(uint8_t* p, uint32_t value) { memcpy(p, &value, 4); }

// Gives up both blocks in one step; *size keeps its old value, so callers must go by the result or
// the null pointer.
static bool Fail(uint8_t** buffer, uint8_t* other) {
  MemFree(*buffer);
  MemFree(other);
  *buffer = nullptr;
  return false;
}

bool PackageCompress(uint8_t** buffer, DWORD* size) {
  if (!buffer || !size) return false;
  uLong length = *size;
  uLongf bound = length + length / 100 + 12;
  uint8_t* out = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(bound) + 4));
  uLongf written = bound;
  static const uint8_t kEmpty = 0;
  // zlib gets a readable address even when an empty content has no block.
  const uint8_t* in = *buffer ? *buffer : &kEmpty;
  if (compress2(out + 4, &written, in, length, 8) != Z_OK) return Fail(buffer, out);
  WriteU32(out, static_cast<uint32_t>(length));
  MemFree(*buffer);
  *buffer = out;
  *size = static_cast<DWORD>(written + 4);
  return true;
}

bool PackageEncipher(uint8_t** buffer, DWORD* size, const char* key) {
  if (!buffer || !size || !key || !*key) {
    if (buffer) Fail(buffer, nullptr);
    return false;
  }
  DWORD length = *size;
  // Padding and length word add at most 12 bytes, so this limit keeps padded + 4 from wrapping
  // around.
  if (length > 0xFFFFFFFFu - 16) return Fail(buffer, nullptr);
  // Content that already fills whole blocks gets one more: 16 bytes pad to 24, 15 to 16 and 0 to
  // 8.
  DWORD padded = (length & ~7u) + 8;
  uint8_t* out = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(padded) + 4));
  WriteU32(out, length);
  if (length) memcpy(out + 4, *buffer, length);
  if (!BlowfishEncryptBuffer(strlen(key), padded, key, out + 4, out + 4, kBlowfishCBC)) {
    return Fail(buffer, out);
  }
  MemFree(*buffer);
  *buffer = out;
  *size = padded + 4;
  return true;
}

bool PackageDecipher(uint8_t** buffer, DWORD* size, const char* key) {
  if (!buffer || !size) return false;
  if (!*buffer || *size < 4 || !key || !*key) return Fail(buffer, nullptr);
  DWORD rest = *size - 4;
  uint32_t length = ReadU32(*buffer);
  // The enciphered blocks are exactly what the stored length pads to; any
  // other length lies about the content.
  if (rest == 0 || rest % 8 != 0 || length > rest || rest != (length & ~7u) + 8) return Fail(buffer, nullptr);
  // A rest of 24 accepts stored lengths from 16 to 23, so at least one padding byte follows the
  // content in this block.
  uint8_t* out = static_cast<uint8_t*>(MemAlloc(rest));
  if (!BlowfishDecryptBuffer(strlen(key), rest, key, *buffer + 4, out, kBlowfishCBC)) {
    SecureZeroBytes(out, rest);
    return Fail(buffer, out);
  }
  // Only the stored length counts; the padding after it is cleared so that
  // the block ends in zero bytes.
  memset(out + length, 0, rest - length);
  MemFree(*buffer);
  *buffer = out;
  *size = length;
  return true;
}

bool PackageInflate(uint8_t** buffer, DWORD* size) {
  if (!buffer || !size) return false;
  if (!*buffer || *size < 4) return Fail(buffer, nullptr);
  uint32_t stored = ReadU32(*buffer);
  uint64_t streamLength = *size - 4;
  // The product is taken in 64 bits so that it cannot wrap; a stream of 8 bytes allows a stored
  // length up to 8 * 1032 + 64 = 8320.
  if (stored > streamLength * kZlibMaxRatio + 64) return Fail(buffer, nullptr);
  uint8_t* out = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(stored) + 3));
  uLongf written = stored;
  int result = uncompress(out, &written, *buffer + 4, static_cast<uLong>(streamLength));
  // The stream must give exactly the stored length, not less.
  if (result != Z_OK || written != stored) return Fail(buffer, out);
  MemFree(*buffer);
  *buffer = out;
  *size = static_cast<DWORD>(written);
  return true;
}
