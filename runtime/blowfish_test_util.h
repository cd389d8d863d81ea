// Test support: reads back a text that EncryptToBase64 enciphered.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/base64.h"
#include "runtime/blowfish.h"

// The text of the Base64 cipher bytes deciphered under the key (CBC, a zero
// initial vector), up to its first zero byte (the padding); "" when the
// bytes are not whole blocks or cannot be deciphered.
inline std::string DecryptFromBase64(const char* text, const char* key) {
  std::vector<uint8_t> bytes(Base64DecodedSize(text) + 1);
  Base64DecodeState state = {};
  const size_t n = Base64Decode(&state, text, bytes.data(), bytes.size());
  if (n == 0 || n % 8 != 0) return std::string();
  if (BlowfishDecryptBuffer(std::strlen(key), n, key, bytes.data(), bytes.data(), kBlowfishCBC) != 1) {
    return std::string();
  }
  bytes[n] = 0;
  return std::string(reinterpret_cast<char*>(bytes.data()));
}
