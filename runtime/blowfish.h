// Blowfish (16 rounds, standard pi tables and key schedule) in ECB, CBC and
// 64-bit CFB chaining, the Base64 form of an enciphered text, and the package
// password that packages and enciphered log spans use when no other key is
// given.
//
// Contexts are caller-owned; the only shared state is the configured package
// password, which start-up sets once before other threads run.
#pragma once

#include <cstddef>
#include <cstdint>

// Chaining modes of the chained and buffer operations; any other value is
// ECB (each block alone).
constexpr int kBlowfishECB = 0;
constexpr int kBlowfishCBC = 1;
constexpr int kBlowfishCFB = 2;

constexpr size_t kBlowfishMaxKeyLength = 56;
constexpr size_t kBlowfishBlockSize = 8;

// A block is two 32-bit words; the first 4 bytes of a block form the left
// word, most significant byte first.
struct BlowfishContext {
  uint32_t iv[2];
  uint32_t ivCopy[2];
  uint32_t p[18];
  uint32_t s[4][256];
  uint32_t block[2];
  uint32_t chain[2];
  uint32_t saved[2];
};

extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

// Key schedule. A key longer than 56 bytes is cut to 56; the chaining value
// starts as the 8-byte initial vector (null: all zero). Returns 1, or 0 for
// a null key or a key length of 0 (the context is then left untouched).
int BlowfishInit(const void* key, BlowfishContext* context, size_t keyLength,
                 const uint8_t* initialVector = nullptr);

// One block in place: block[0] is the left word, block[1] the right word.
void BlowfishEncryptBlock(BlowfishContext* context, uint32_t block[2]);
void BlowfishDecryptBlock(BlowfishContext* context, uint32_t block[2]);

// Process length / 8 blocks from input to output (they may be the same
// buffer) in the given mode; the chaining value runs on across calls. Return
// 0 and do nothing when the length is not a multiple of 8, else 1.
int BlowfishEncryptChained(size_t length, void* output, int mode,
                           BlowfishContext* context, const void* input);
int BlowfishDecryptChained(size_t length, void* output, int mode,
                           BlowfishContext* context, const void* input);

// BlowfishInit with a zero initial vector, then the chained operation; the
// key schedule is wiped afterwards. Return 0 when the data length is 0, when
// the key is unusable, when the chained operation refuses or when a pointer
// is null; else 1. Never raise.
int BlowfishEncryptBuffer(size_t keyLength, size_t dataLength, const void* key,
                          const void* input, void* output, int mode);
int BlowfishDecryptBuffer(size_t keyLength, size_t dataLength, const void* key,
                          const void* input, void* output, int mode);

// Enciphers the text (its bytes padded with 1 to 8 zero bytes to the next
// multiple of 8) in CBC mode with a zero initial vector under the key text,
// and returns the Base64 text of the cipher bytes in a new heap block
// (MemAlloc, encoded length + 3 zero bytes; the caller frees it with
// MemFree). The caller's text is not changed. Null when the text or the key
// is null or the key is empty.
char* EncryptToBase64(const char* text, const char* key);

// The package password in force. Capacity of a password buffer, terminator
// included.
constexpr size_t kPackagePasswordSize = 65;
constexpr size_t kDefaultPackagePasswordLength = 48;

// Copies the configured package password into the buffer (at least 65
// bytes) when one is configured and defaultOnly is 0; otherwise writes the
// built-in default (48 characters and a terminating 0). Returns the buffer.
char* GetPackagePassword(char* buffer, int defaultOnly);

// Sets the configured package password (the definition key "password" of
// section "package"); at most 64 characters are kept, null or "" clears it.
// Called once by start-up before other threads run.
void SetPackagePassword(const char* password);

// Length minus the value of the data's last byte (the padding whose last
// byte gives its length). When that value exceeds the length, or for a null
// buffer or length 0, nothing is removed and the length is returned.
size_t PaddedLength(size_t length, const void* data);
