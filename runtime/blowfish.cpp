/*
 * Enciphers and deciphers 8-byte blocks and whole buffers with Blowfish, and keeps the package
 * password. BlowfishInit turns key bytes into the p and s tables of a caller's context, which has
 * to happen before a block or chained call uses that context. The buffer calls go through
 * BufferOperation, which builds a context on its stack, runs the chained loop once and wipes the
 * context. EncryptToBase64 sits on top of that path and adds padding and text encoding. The
 * configured password is the only mutable global, and the cipher functions do not touch it.
 */
#include "runtime/blowfish.h"

#include "builtin_package_key.h"

#include <windows.h>

#include <cstring>

#include "runtime/base64.h"
#include "runtime/heap.h"

namespace {

constexpr int kRounds = 16;

// The four bytes of x, highest first, index the four boxes: 0x01020304 picks s[0][1], s[1][2],
// s[2][3] and s[3][4]. The sums wrap modulo 2^32, as the cipher requires.
inline uint32_t F(const BlowfishContext* c, uint32_t x) {
  uint32_t h = c->s[0][x >> 24] + c->s[1][(x >> 16) & 0xFF];
  return (h ^ c->s[2][(x >> 8) & 0xFF]) + c->s[3][x & 0xFF];
}

void Encipher(const BlowfishContext* c, uint32_t* left, uint32_t* right) {
  uint32_t l = *left, r = *right;
  for (int i = 0; i < kRounds; i++) {
    l ^= c->p[i];
    r ^= F(c, l);
    uint32_t t = l;
    l = r;
    r = t;
  }
  // The loop swaps after every round, but the cipher has no swap after the last one, so it is
  // undone before the two remaining subkeys, p[16] and p[17], go in.
  uint32_t t = l;
  l = r;
  r = t;
  r ^= c->p[kRounds];
  l ^= c->p[kRounds + 1];
  *left = l;
  *right = r;
}

void Decipher(const BlowfishContext* c, uint32_t* left, uint32_t* right) {
  uint32_t l = *left, r = *right;
  // Runs the rounds with p taken backwards, p[17] down to p[2], and leaves p[1] and p[0] for the
  // end. F needs no inverse, since the same xor cancels it.
  for (int i = kRounds + 1; i > 1; i--) {
    l ^= c->p[i];
    r ^= F(c, l);
    uint32_t t = l;
    l = r;
    r = t;
  }
  uint32_t t = l;
  l = r;
  r = t;
  r ^= c->p[1];
  l ^= c->p[0];
  *left = l;
  *right = r;
}

inline uint32_t LoadBig(const uint8_t* b) {
  // The casts keep the shift unsigned; a byte of 0x80 or more shifted by 24 would overflow int.
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

inline void StoreBig(uint8_t* b, uint32_t v) {
  b[0] = static_cast<uint8_t>(v >> 24);
  b[1] = static_cast<uint8_t>(v >> 16);
  b[2] = static_cast<uint8_t>(v >> 8);
  b[3] = static_cast<uint8_t>(v);
}

// The built-in default package password is made at build time (see
// runtime/CMakeLists.txt) and kept masked so that it does not stand in the
// executable as plain text; it is unmasked into the caller's buffer only.
const uint8_t* const kDefaultPasswordMasked = kBuiltinKeyMasked;
const uint8_t* const kDefaultPasswordMask = kBuiltinKeyMask;
static_assert(sizeof(kBuiltinKeyMasked) == kDefaultPackagePasswordLength, "the built-in key has 48 characters");

// The configured password; empty when none is configured. Written once at
// start-up.
char g_configuredPassword[kPackagePasswordSize];

// Chained operation over a whole buffer with a fresh key schedule.
int BufferOperation(bool encrypt, size_t keyLength, size_t dataLength, const void* key,
                    const void* input, void* output, int mode) {
  // Length 0 has to be refused here, because the chained functions accept it and return 1. A key
  // length of 0 is left to BlowfishInit.
  if (dataLength == 0 || !key || !input || !output) return 0;
  int result = 0;
  // On the stack: nothing in here allocates, so nothing can raise.
  BlowfishContext context;
  try {
    if (BlowfishInit(key, &context, keyLength, nullptr)) {
      result = encrypt ? BlowfishEncryptChained(dataLength, output, mode, &context, input)
                       : BlowfishDecryptChained(dataLength, output, mode, &context, input);
    }
  } catch (...) {
    result = 0;
  }
  // Reached on success, refusal and exception alike. SecureZeroMemory is used because a plain
  // memset of a dying local may be optimized away.
  SecureZeroMemory(&context, sizeof(context));
  return result;
}

}  // namespace

int BlowfishInit(const void* key, BlowfishContext* context, size_t keyLength,
                 const uint8_t* initialVector) {
  if (!key || !context || keyLength == 0) return 0;
  if (keyLength > kBlowfishMaxKeyLength) keyLength = kBlowfishMaxKeyLength;
  const uint8_t* k = static_cast<const uint8_t*>(key);

  std::memset(context, 0, sizeof(*context));
  if (initialVector) {
    context->iv[0] = LoadBig(initialVector);
    context->iv[1] = LoadBig(initialVector + 4);
  }
  context->ivCopy[0] = context->iv[0];
  context->ivCopy[1] = context->iv[1];
  std::memcpy(context->s, kBlowfishInitialS, sizeof(context->s));

  // The key bytes are repeated cyclically over the 72 bytes of p. A 3-byte key k0 k1 k2 gives the
  // words k0k1k2k0, then k1k2k0k1, and so on.
  size_t j = 0;
  for (int i = 0; i < kRounds + 2; i++) {
    uint32_t word = 0;
    for (int b = 0; b < 4; b++) {
      word = (word << 8) | k[j];
      if (++j >= keyLength) j = 0;
    }
    context->p[i] = kBlowfishInitialP[i] ^ word;
  }

  // One running block, starting at zero, is enciphered again and again, and each result replaces
  // the next two table words. Later steps use the words already replaced, so the order, p first
  // and then the boxes, must stay: 9 + 4 * 128 = 521 encipherments.
  uint32_t l = 0, r = 0;
  for (int i = 0; i < kRounds + 2; i += 2) {
    Encipher(context, &l, &r);
    context->p[i] = l;
    context->p[i + 1] = r;
  }
  for (int box = 0; box < 4; box++) {
    for (int i = 0; i < 256; i += 2) {
      Encipher(context, &l, &r);
      context->s[box][i] = l;
      context->s[box][i + 1] = r;
    }
  }
  context->chain[0] = context->iv[0];
  context->chain[1] = context->iv[1];
  return 1;
}

void BlowfishEncryptBlock(BlowfishContext* context, uint32_t block[2]) {
  Encipher(context, &block[0], &block[1]);
}

void BlowfishDecryptBlock(BlowfishContext* context, uint32_t block[2]) {
  Decipher(context, &block[0], &block[1]);
}

int BlowfishEncryptChained(size_t length, void* output, int mode, BlowfishContext* context,
                           const void* input) {
  if (length % kBlowfishBlockSize != 0) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(input);
  uint8_t* out = static_cast<uint8_t*>(output);
  for (size_t pos = 0; pos < length; pos += kBlowfishBlockSize) {
    // The block is read into locals before anything is stored, which is what lets input and output
    // be the same buffer.
    uint32_t b[2] = {LoadBig(in + pos), LoadBig(in + pos + 4)};
    context->block[0] = b[0];
    context->block[1] = b[1];
    if (mode == kBlowfishCBC) {
      b[0] ^= context->chain[0];
      b[1] ^= context->chain[1];
      Encipher(context, &b[0], &b[1]);
      context->chain[0] = b[0];
      context->chain[1] = b[1];
    } else if (mode == kBlowfishCFB) {
      // CFB enciphers a copy of the chaining value and xors the result into the text; the cipher
      // block then becomes the next chaining value.
      uint32_t k[2] = {context->chain[0], context->chain[1]};
      Encipher(context, &k[0], &k[1]);
      b[0] ^= k[0];
      b[1] ^= k[1];
      context->chain[0] = b[0];
      context->chain[1] = b[1];
    } else {
      Encipher(context, &b[0], &b[1]);
    }
    StoreBig(out + pos, b[0]);
    StoreBig(out + pos + 4, b[1]);
  }
  return 1;
}

int BlowfishDecryptChained(size_t length, void* output, int mode, BlowfishContext* context,
                           const void* input) {
  if (length % kBlowfishBlockSize != 0) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(input);
  uint8_t* out = static_cast<uint8_t*>(output);
  for (size_t pos = 0; pos < length; pos += kBlowfishBlockSize) {
    uint32_t b[2] = {LoadBig(in + pos), LoadBig(in + pos + 4)};
    // Keeps the cipher block, because b is overwritten by the plain text and, in place, so is the
    // input. It is the chaining value for the next block.
    context->saved[0] = b[0];
    context->saved[1] = b[1];
    if (mode == kBlowfishCBC) {
      Decipher(context, &b[0], &b[1]);
      b[0] ^= context->chain[0];
      b[1] ^= context->chain[1];
      context->chain[0] = context->saved[0];
      context->chain[1] = context->saved[1];
    } else if (mode == kBlowfishCFB) {
      uint32_t k[2] = {context->chain[0], context->chain[1]};
      // CFB uses Encipher in this direction too: the same key stream xored in a second time
      // restores the text.
      Encipher(context, &k[0], &k[1]);
      b[0] ^= k[0];
      b[1] ^= k[1];
      context->chain[0] = context->saved[0];
      context->chain[1] = context->saved[1];
    } else {
      Decipher(context, &b[0], &b[1]);
    }
    context->block[0] = b[0];
    context->block[1] = b[1];
    StoreBig(out + pos, b[0]);
    StoreBig(out + pos + 4, b[1]);
  }
  return 1;
}

int BlowfishEncryptBuffer(size_t keyLength, size_t dataLength, const void* key, const void* input,
                          void* output, int mode) {
  return BufferOperation(true, keyLength, dataLength, key, input, output, mode);
}

int BlowfishDecryptBuffer(size_t keyLength, size_t dataLength, const void* key, const void* input,
                          void* output, int mode) {
  return BufferOperation(false, keyLength, dataLength, key, input, output, mode);
}

char* EncryptToBase64(const char* text, const char* key) {
  if (!text || !key || !*key) return nullptr;
  size_t length = std::strlen(text);
  // Always 1 to 8 zero bytes of padding.
  size_t padded = (length / kBlowfishBlockSize + 1) * kBlowfishBlockSize;
  // Only the text bytes are copied in, so the zero padding depends on MemAlloc returning zeroed
  // memory. A 7-character text takes 8 bytes, an 8-character text 16.
  uint8_t* work = static_cast<uint8_t*>(MemAlloc(padded));
  std::memcpy(work, text, length);
  char* result = nullptr;
  if (BlowfishEncryptBuffer(std::strlen(key), padded, key, work, work, kBlowfishCBC)) {
    size_t encoded = Base64EncodedSize(padded, 0);
    result = static_cast<char*>(MemAlloc(encoded + 3));
    Base64EncodeState state = {};
    Base64Encode(result, work, &state, padded, 0);
  }
  // If the encryption failed, work may still hold the plain text, so it is wiped on both paths.
  SecureZeroMemory(work, padded);
  MemFree(work);
  return result;
}

char* GetPackagePassword(char* buffer, int defaultOnly) {
  if (!buffer) return buffer;
  if (!defaultOnly && g_configuredPassword[0]) {
    // Copies all 65 bytes however short the password is, so the buffer needs the full size.
    std::memcpy(buffer, g_configuredPassword, kPackagePasswordSize);
    return buffer;
  }
  for (size_t i = 0; i < kDefaultPackagePasswordLength; i++) {
    buffer[i] = static_cast<char>(kDefaultPasswordMasked[i] ^ kDefaultPasswordMask[i]);
  }
  buffer[kDefaultPackagePasswordLength] = 0;
  return buffer;
}

void SetPackagePassword(const char* password) {
  // Clearing the whole array first removes the tail of a longer earlier password and supplies the
  // terminator, as the copy below never reaches the last byte.
  SecureZeroMemory(g_configuredPassword, sizeof(g_configuredPassword));
  if (!password) return;
  size_t length = std::strlen(password);
  if (length > kPackagePasswordSize - 1) length = kPackagePasswordSize - 1;
  std::memcpy(g_configuredPassword, password, length);
}

// Reads only the last byte: with length 8 and a last byte of 3 the result is 5. A last byte of 0,
// as the zero padding of EncryptToBase64 leaves, removes nothing.
size_t PaddedLength(size_t length, const void* data) {
  if (!data || length == 0) return length;
  size_t pad = static_cast<const uint8_t*>(data)[length - 1];
  return pad > length ? length : length - pad;
}
