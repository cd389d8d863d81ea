// Equivalence harness: runs every dispatch slot the host can execute against
// the generic slot on the same inputs and compares everything the call
// produced (statuses, outputs, state) bit for bit.
//
// A primitive adds itself with one case in any *_test.cpp file:
//
//   G729_EQUIVALENCE_CASE(VecAdd16) {
//     const int32_t n = ctx.Length(80);           // 80 most of the time, varied sometimes
//     int16_t* a = ctx.Input(n);                  // pattern-filled, maybe misaligned
//     int16_t* b = ctx.Input(n);
//     int16_t* out = ctx.Output(n);               // filled with a canary
//     ctx.RecordStatus(VecAdd16_Dispatch.CallSlot(ctx.slot(), a, b, out, n));
//     ctx.Record(out, n);
//   }
//
// The harness calls the body once per (pattern, misalignment, iteration) for
// slot 0 and again for every other slot the host supports, with the same
// random stream, and expects identical recordings. Inputs come from the
// patterns in InputPattern: random, runs of 32767, runs of -32768,
// alternating full scale, impulses, zeros. Buffers from Input/Output/Scratch
// start at a misaligned element offset in some runs.
#ifndef CODEC_G729_TESTING_EQUIVALENCE_H_
#define CODEC_G729_TESTING_EQUIVALENCE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace g729::testing {

enum class InputPattern : int {
  kRandom,
  kMaxRun,       // 32767 everywhere
  kMinRun,       // -32768 everywhere
  kAlternating,  // 32767, -32768, 32767, ...
  kImpulse,      // zeros with a few full-scale impulses
  kZeros,
  kSmallRandom,  // random in -256..255 (keeps searches and filters in range)
  kCount
};
const char* InputPatternName(InputPattern p);

// Deterministic generator (xorshift64*).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // Uniform in [lo, hi].
  int64_t Range(int64_t lo, int64_t hi) {
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    return lo + static_cast<int64_t>(span == 0 ? Next() : Next() % span);
  }
  int16_t Sample() { return static_cast<int16_t>(static_cast<uint16_t>(Next() >> 48)); }

 private:
  uint64_t state_;
};

class CaseContext {
 public:
  CaseContext(int32_t slot, InputPattern pattern, int32_t misalign, uint64_t seed);
  ~CaseContext();
  CaseContext(const CaseContext&) = delete;
  CaseContext& operator=(const CaseContext&) = delete;

  int32_t slot() const { return slot_; }
  InputPattern pattern() const { return pattern_; }
  Random& random() { return random_; }

  // `typical` most of the time; sometimes 1, a short or an odd length up to
  // 2*typical+7, so that vector heads and tails are exercised.
  int32_t Length(int32_t typical);
  // Random integer in [lo, hi] (same sequence in every slot).
  int64_t Int(int64_t lo, int64_t hi) { return random_.Range(lo, hi); }

  // Buffers live until the context ends; they are placed at the run's
  // misalignment (in elements) from a 64-byte boundary.
  int16_t* Input(int32_t n);                         // filled per pattern
  int16_t* InputRange(int32_t n, int16_t lo, int16_t hi);  // random in [lo, hi] (pattern ignored)
  int32_t* Input32(int32_t n);                       // 32-bit values per pattern (scaled up)
  int16_t* Output(int32_t n);                        // canary-filled (0x5A5A)
  int32_t* Output32(int32_t n);                      // canary-filled
  void* Scratch(size_t bytes);                       // canary-filled, 32-byte aligned + misalign*2

  void RecordStatus(int32_t status) { RecordBytes(&status, sizeof status); }
  void RecordBytes(const void* data, size_t bytes);
  void Record(const int16_t* v, int32_t n) { RecordBytes(v, static_cast<size_t>(n) * 2); }
  void Record(const int32_t* v, int32_t n) { RecordBytes(v, static_cast<size_t>(n) * 4); }
  template <typename T>
  void RecordValue(const T& v) { RecordBytes(&v, sizeof v); }

  const std::vector<uint8_t>& recording() const { return recording_; }

 private:
  void* Allocate(size_t bytes, size_t alignment, size_t offset);

  int32_t slot_;
  InputPattern pattern_;
  int32_t misalign_;
  Random random_;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  std::vector<uint8_t> recording_;
};

using EquivalenceBody = void (*)(CaseContext& ctx);

struct EquivalenceCase {
  const char* name;
  EquivalenceBody body;
  int iterations;  // per pattern and misalignment
};

bool RegisterEquivalenceCase(const char* name, EquivalenceBody body, int iterations = 24);
const std::vector<EquivalenceCase>& EquivalenceCases();

// Runs one case on slots 1..maxSlot against slot 0. Returns an empty string
// when all agree, else a description of the first difference.
std::string RunEquivalenceCase(const EquivalenceCase& c, int32_t maxSlot);

}  // namespace g729::testing

#define G729_EQUIVALENCE_CASE_N(name, iterations)                                        \
  static void name##_EquivalenceBody(::g729::testing::CaseContext& ctx);                 \
  [[maybe_unused]] static const bool name##_EquivalenceRegistered =                      \
      ::g729::testing::RegisterEquivalenceCase(#name, &name##_EquivalenceBody, iterations); \
  static void name##_EquivalenceBody(::g729::testing::CaseContext& ctx)

#define G729_EQUIVALENCE_CASE(name) G729_EQUIVALENCE_CASE_N(name, 24)

#endif  // CODEC_G729_TESTING_EQUIVALENCE_H_
