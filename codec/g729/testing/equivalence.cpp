// Equivalence harness (see equivalence.h).
#include "codec/g729/testing/equivalence.h"

#include <cstdio>

namespace g729::testing {

namespace {

// The list is a function-local static, built on first use, so cases can be registered during
// static initialisation of other source files whatever their order.
std::vector<EquivalenceCase>& Registry() {
  static std::vector<EquivalenceCase> cases;
  return cases;
}

// Offsets in elements, not bytes: callers multiply by the element size, so 3 means 6 bytes for
// 16-bit and 12 bytes for 32-bit buffers.
constexpr int32_t kMisalignments[] = {0, 1, 3};

int16_t PatternSample(InputPattern p, Random& r, int32_t i) {
  switch (p) {
    case InputPattern::kRandom: return r.Sample();
    case InputPattern::kMaxRun: return 32767;
    case InputPattern::kMinRun: return -32768;
    case InputPattern::kAlternating: return (i & 1) ? -32768 : 32767;
    case InputPattern::kImpulse: {
      const uint64_t v = r.Next();
      // About one sample in 16 is an impulse; bit 4 of the same draw picks its sign, so each
      // sample costs exactly one draw.
      if ((v & 15) != 0) return 0;
      return (v & 16) ? 32767 : -32768;
    }
    case InputPattern::kZeros: return 0;
    case InputPattern::kSmallRandom: return static_cast<int16_t>(r.Range(-256, 255));
    default: return 0;
  }
}

}  // namespace

const char* InputPatternName(InputPattern p) {
  switch (p) {
    case InputPattern::kRandom: return "random";
    case InputPattern::kMaxRun: return "run-of-32767";
    case InputPattern::kMinRun: return "run-of-minus-32768";
    case InputPattern::kAlternating: return "alternating-full-scale";
    case InputPattern::kImpulse: return "impulses";
    case InputPattern::kZeros: return "zeros";
    case InputPattern::kSmallRandom: return "small-random";
    default: return "?";
  }
}

CaseContext::CaseContext(int32_t slot, InputPattern pattern, int32_t misalign, uint64_t seed)
    : slot_(slot), pattern_(pattern), misalign_(misalign), random_(seed) {}

CaseContext::~CaseContext() = default;

// Returns a pointer exactly offset bytes past an alignment boundary. The block stays owned by
// blocks_, so the pointer is valid until the context is destroyed.
void* CaseContext::Allocate(size_t bytes, size_t alignment, size_t offset) {
  const size_t total = bytes + alignment + offset + 64;
  blocks_.emplace_back(new unsigned char[total]);
  unsigned char* base = blocks_.back().get();
  const uintptr_t addr = reinterpret_cast<uintptr_t>(base);
  // For an address 16 past a 64-byte boundary the pad is 48; the outer modulo turns a full 64 into
  // 0 when the base is already aligned. The pad is below the alignment, so over 64 spare bytes
  // remain behind the buffer.
  const size_t pad = (alignment - addr % alignment) % alignment;
  unsigned char* p = base + pad + offset;
  // A fixed fill gives the margins the same contents in every slot, instead of whatever the heap
  // held.
  std::memset(base, 0xA5, total);
  return p;
}

// Five picks of eight keep the typical length; the others try short lengths, a single element, or
// anything up to about twice the typical one, to reach the leftover handling of block-wise loops.
int32_t CaseContext::Length(int32_t typical) {
  const int64_t pick = random_.Range(0, 7);
  if (pick < 5) return typical;
  if (pick == 5) return static_cast<int32_t>(random_.Range(1, 17));
  if (pick == 6) return 1;
  return static_cast<int32_t>(random_.Range(1, 2 * static_cast<int64_t>(typical) + 7));
}

int16_t* CaseContext::Input(int32_t n) {
  auto* p = static_cast<int16_t*>(Allocate(static_cast<size_t>(n) * 2, 64, misalign_ * 2u));
  for (int32_t i = 0; i < n; ++i) p[i] = PatternSample(pattern_, random_, i);
  return p;
}

int16_t* CaseContext::InputRange(int32_t n, int16_t lo, int16_t hi) {
  auto* p = static_cast<int16_t*>(Allocate(static_cast<size_t>(n) * 2, 64, misalign_ * 2u));
  for (int32_t i = 0; i < n; ++i) p[i] = static_cast<int16_t>(random_.Range(lo, hi));
  return p;
}

// The pattern sample forms the high half and random bits the low half, so a sample of 32767 gives
// values from 0x7FFF0000 to 0x7FFFFFFF. A zero sample stays a full 32-bit zero, which keeps the
// zeros pattern all zero.
int32_t* CaseContext::Input32(int32_t n) {
  auto* p = static_cast<int32_t*>(Allocate(static_cast<size_t>(n) * 4, 64, misalign_ * 4u));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = PatternSample(pattern_, random_, i);
    const uint32_t low = static_cast<uint32_t>(random_.Next() >> 48);
    p[i] = static_cast<int32_t>((static_cast<uint32_t>(s) << 16) | (s == 0 ? 0u : low));
  }
  return p;
}

int16_t* CaseContext::Output(int32_t n) {
  auto* p = static_cast<int16_t*>(Allocate(static_cast<size_t>(n) * 2, 64, misalign_ * 2u));
  // A known prefill makes elements the body leaves unwritten compare equal between slots, while
  // one written by only one slot shows up once recorded, unless it happens to equal the fill.
  for (int32_t i = 0; i < n; ++i) p[i] = 0x5A5A;
  return p;
}

int32_t* CaseContext::Output32(int32_t n) {
  auto* p = static_cast<int32_t*>(Allocate(static_cast<size_t>(n) * 4, 64, misalign_ * 4u));
  for (int32_t i = 0; i < n; ++i) p[i] = 0x5A5A5A5A;
  return p;
}

void* CaseContext::Scratch(size_t bytes) {
  void* p = Allocate(bytes, 32, misalign_ * 8u);
  std::memset(p, 0x5A, bytes);
  return p;
}

// Only bytes passed here are compared, so a body must record each result that matters, such as
// outputs and return values.
void CaseContext::RecordBytes(const void* data, size_t bytes) {
  const auto* b = static_cast<const uint8_t*>(data);
  recording_.insert(recording_.end(), b, b + bytes);
}

// The name is kept as a pointer and must outlive the registry. The constant result lets a call
// serve as a variable's initialiser.
bool RegisterEquivalenceCase(const char* name, EquivalenceBody body, int iterations) {
  Registry().push_back(EquivalenceCase{name, body, iterations});
  return true;
}

const std::vector<EquivalenceCase>& EquivalenceCases() { return Registry(); }

// Slot 0 is the reference, and each higher slot up to maxSlot replays the body from the same seed.
// Inputs therefore match only if the body makes the same draws in the same order in each slot. The
// first mismatch ends the run; an empty string means none was found, which is also the result when
// maxSlot is below 1.
std::string RunEquivalenceCase(const EquivalenceCase& c, int32_t maxSlot) {
  uint64_t nameHash = 1469598103934665603ull;
  for (const char* s = c.name; *s; ++s) nameHash = (nameHash ^ static_cast<uint8_t>(*s)) * 1099511628211ull;
  for (int p = 0; p < static_cast<int>(InputPattern::kCount); ++p) {
    const auto pattern = static_cast<InputPattern>(p);
    for (int32_t misalign : kMisalignments) {
      for (int it = 0; it < c.iterations; ++it) {
        // Pattern, misalignment and iteration occupy separate bit ranges: pattern 2, misalignment
        // 3, iteration 5 XOR 0x20300000005 into the name hash. Seeds repeat from run to run, so a
        // reported failure can be reproduced.
        const uint64_t seed = nameHash ^ (static_cast<uint64_t>(p) << 40) ^
                              (static_cast<uint64_t>(misalign) << 32) ^ static_cast<uint64_t>(it);
        CaseContext reference(0, pattern, misalign, seed);
        c.body(reference);
        for (int32_t slot = 1; slot <= maxSlot; ++slot) {
          CaseContext other(slot, pattern, misalign, seed);
          c.body(other);
          if (other.recording() != reference.recording()) {
            const auto& a = reference.recording();
            const auto& b = other.recording();
            // If one recording is a prefix of the other, the scan stops at the shorter size: for
            // sizes 80 and 82 it reports byte 80.
            size_t at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
            char msg[256];
            std::snprintf(msg, sizeof msg,
                          "%s: slot %d differs from generic (pattern %s, misalign %d, "
                          "iteration %d): first differing byte %zu of %zu/%zu",
                          c.name, static_cast<int>(slot), InputPatternName(pattern),
                          static_cast<int>(misalign), it, at, a.size(), b.size());
            return msg;
          }
        }
      }
    }
  }
  return std::string();
}

}  // namespace g729::testing
