/*
 * Computes SHA-1 piece by piece: Sha1Init sets the starting state, Sha1Update gathers input into
 * 64-byte blocks and runs ProcessBlock on each full one, and Sha1Final pads, appends the length
 * and writes the digest. The context carries the state and the partial block between calls, so
 * input may be split at any point without changing the result. Sha1Digest runs the whole sequence
 * on one string.
 */
#include "net/sha1.h"

#include <cstring>

namespace {

inline uint32_t RotateLeft(uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

void ProcessBlock(uint32_t state[5], const uint8_t block[64]) {
  uint32_t w[80];
  for (int i = 0; i < 16; i++) {
    w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) |
           (uint32_t(block[4 * i + 2]) << 8) | uint32_t(block[4 * i + 3]);
  }
  // Each later word mixes four earlier ones, so this runs in ascending order after the first 16
  // are loaded big-endian.
  for (int i = 16; i < 80; i++) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; i++) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    uint32_t t = RotateLeft(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

void Sha1Init(Sha1Context* context) {
  context->state[0] = 0x67452301;
  context->state[1] = 0xEFCDAB89;
  context->state[2] = 0x98BADCFE;
  context->state[3] = 0x10325476;
  context->state[4] = 0xC3D2E1F0;
  context->totalLength = 0;
  context->blockLength = 0;
}

void Sha1Update(Sha1Context* context, const void* data, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  context->totalLength += length;
  while (length > 0) {
    size_t take = 64 - context->blockLength;
    if (take > length) take = length;
    std::memcpy(context->block + context->blockLength, bytes, take);
    context->blockLength += take;
    bytes += take;
    length -= take;
    if (context->blockLength == 64) {
      ProcessBlock(context->state, context->block);
      context->blockLength = 0;
    }
  }
}

void Sha1Final(Sha1Context* context, uint8_t digest[kSha1DigestSize]) {
  // Taken before the padding, because Sha1Update adds the padding bytes to totalLength too. For
  // "abc" this is 3 * 8 = 24.
  uint64_t bits = context->totalLength * 8;
  uint8_t pad = 0x80;
  Sha1Update(context, &pad, 1);
  // Zeros go in until 56 bytes wait, which leaves exactly 8 for the length. After "abc" and the
  // 0x80 byte, 52 zeros follow; when more than 56 bytes wait already, the block fills, is
  // processed, and the zeros run on into a new one.
  uint8_t zero = 0;
  while (context->blockLength != 56) Sha1Update(context, &zero, 1);
  uint8_t length[8];
  for (int i = 0; i < 8; i++) length[i] = uint8_t(bits >> (56 - 8 * i));
  Sha1Update(context, length, 8);
  for (int i = 0; i < 5; i++) {
    digest[4 * i] = uint8_t(context->state[i] >> 24);
    digest[4 * i + 1] = uint8_t(context->state[i] >> 16);
    digest[4 * i + 2] = uint8_t(context->state[i] >> 8);
    digest[4 * i + 3] = uint8_t(context->state[i]);
  }
}

std::string Sha1Digest(const std::string& data) {
  Sha1Context context;
  Sha1Init(&context);
  Sha1Update(&context, data.data(), data.size());
  uint8_t digest[kSha1DigestSize];
  Sha1Final(&context, digest);
  return std::string(reinterpret_cast<const char*>(digest), kSha1DigestSize);
}
