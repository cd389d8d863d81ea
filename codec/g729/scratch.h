// Per-frame working memory of the encoder and decoder: a bump allocator over
// the instance's scratch bank (bank 1). A frame takes its work arrays one
// after another, each on a 32-byte boundary, and gives everything back when
// it ends. Nothing is allocated from the heap.
#ifndef CODEC_G729_SCRATCH_H_
#define CODEC_G729_SCRATCH_H_

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace g729 {

struct G729Scratch {
  uint8_t* start = nullptr;
  uint8_t* position = nullptr;
  uint8_t* end = nullptr;
};

// Common head of the encoder and decoder states.
struct G729StateHeader {
  int32_t stateSize;
  int32_t marker;
  int32_t word2;  // encoder: VAD flag; decoder: codec mode
  int32_t word3;  // codec mode
  G729Scratch scratch;
};

// Binds bank 1 (size bytes) as the state's scratch.
inline void G729BindScratch(G729StateHeader* header, void* bank, int32_t size) {
  auto* p = static_cast<uint8_t*>(bank);
  header->scratch.start = p;
  header->scratch.position = p;
  header->scratch.end = p == nullptr || size <= 0 ? p : p + size;
}

// Takes one zero-initialised T from the scratch; null when it does not fit.
template <typename T>
T* ScratchTake(G729Scratch* s) {
  static_assert(std::is_trivially_destructible_v<T>);
  if (s->position == nullptr) return nullptr;
  const uintptr_t at = (reinterpret_cast<uintptr_t>(s->position) + 31) & ~uintptr_t{31};
  const uintptr_t end = reinterpret_cast<uintptr_t>(s->end);
  if (at > end || end - at < sizeof(T)) return nullptr;
  s->position = reinterpret_cast<uint8_t*>(at + sizeof(T));
  return new (reinterpret_cast<void*>(at)) T{};
}

inline void ScratchReset(G729Scratch* s) { s->position = s->start; }

}  // namespace g729

#endif  // CODEC_G729_SCRATCH_H_
