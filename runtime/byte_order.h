// Little-endian words in byte buffers (file headers, wire formats).
#pragma once

#include <cstdint>

inline uint32_t Le32(const uint8_t* p) {
  // Only the top byte needs the cast: shifted by 24 it could overflow int, the others cannot.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void PutLe32(uint8_t* p, uint32_t v) {
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
