// SHA-1 (FIPS 180-4) over bytes, for the WebSocket opening handshake's
// accept key. Plain code without Windows dependencies; a context belongs to
// one caller at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Sha1Context {
  uint32_t state[5];
  uint64_t totalLength;  // bytes fed so far
  uint8_t block[64];
  size_t blockLength;    // bytes waiting in block
};

constexpr size_t kSha1DigestSize = 20;

void Sha1Init(Sha1Context* context);
void Sha1Update(Sha1Context* context, const void* data, size_t length);
// Writes the 20-byte digest; the context must be initialised again before reuse.
void Sha1Final(Sha1Context* context, uint8_t digest[kSha1DigestSize]);

// Digest of a byte string in one call (20 bytes).
std::string Sha1Digest(const std::string& data);
