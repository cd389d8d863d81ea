/*
 * Pins the energy and dot-product kernels to hand-worked results at the edges of 32 bits, where
 * the energy saturates with a status while the dot product and block energies wrap. The
 * VecEnergy16 and VecDot16 tests call the generic functions directly; the block test takes its
 * functions from the build table, for each slot up to the host's highest. The equivalence cases at
 * the end take slot, inputs and output buffers from ctx, run that slot's build and record what it
 * wrote.
 */
#include "codec/g729/kernels/energy_dot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

struct EnergyCase {
  const char* what;
  std::vector<int16_t> x;
  int32_t shift;
  int32_t energy;
  PrimitiveStatus status;
};

TEST(VecEnergy16, Values) {
  // The shift acts on each sample before squaring and rounds toward minus infinity, so 7, -7 at
  // shift 2 become 1, -2 and give 1 + 4 = 5. At shift 20 a negative sample becomes -1 and others
  // 0, so the energy counts the three negatives. The boundary row sums 1073741824 + 1073676289 +
  // 65025 + 484 + 25 = 2^31 - 1; one more sample of 1 tips it into overflow.
  const std::vector<EnergyCase> cases = {
      {"two -32768 overflow", {-32768, -32768}, 0, 2147483647, StatusOverflow},
      {"two -32768 shift 2", {-32768, -32768}, 2, 134217728, StatusOk},
      {"40 x 32767", std::vector<int16_t>(40, 32767), 0, 2147483647, StatusOverflow},
      {"40 x 32767 shift 2", std::vector<int16_t>(40, 32767), 2, 2147483647, StatusOverflow},
      {"40 x -32768", std::vector<int16_t>(40, -32768), 0, 2147483647, StatusOverflow},
      {"40 x 100", std::vector<int16_t>(40, 100), 0, 400000, StatusOk},
      {"40 x 10000", std::vector<int16_t>(40, 10000), 0, 2147483647, StatusOverflow},
      {"41 x 10000", std::vector<int16_t>(41, 10000), 0, 2147483647, StatusOverflow},
      {"7, -7 shift 2", {7, -7}, 2, 5, StatusOk},
      {"-3, 3 shift 1", {-3, 3}, 1, 5, StatusOk},
      {"shift 20 counts negatives", {-5, 5, -1, 0, -32768}, 20, 3, StatusOk},
      {"exactly 2^31 - 1 fits", {-32768, 32767, 255, 22, 5}, 0, 2147483647, StatusOk},
      {"2^31 overflows", {-32768, 32767, 255, 22, 5, 1}, 0, 2147483647, StatusOverflow},
      {"negative shift ignored", {3, 4}, -1, 25, StatusOk},
  };
  for (const auto& c : cases) {
    int32_t out = 0x5A5A5A5A;
    EXPECT_EQ(VecEnergy16(c.x.data(), static_cast<int32_t>(c.x.size()), c.shift, &out), c.status)
        << c.what;
    if (c.status == StatusOk) {
      EXPECT_EQ(out, c.energy) << c.what;
    } else {
      EXPECT_EQ(out, 2147483647) << c.what;
    }
  }
  // With n of 0 or less the input is not read, so null is allowed, but the output must still be
  // overwritten with 0.
  int32_t out = 99;
  EXPECT_EQ(VecEnergy16(nullptr, 0, 0, &out), StatusOk);
  EXPECT_EQ(out, 0);
  out = 99;
  EXPECT_EQ(VecEnergy16(nullptr, -4, 0, &out), StatusOk);
  EXPECT_EQ(out, 0);
}

TEST(VecDot16, WrapsModulo32Bits) {
  int32_t out = 0;
  const int16_t m[2] = {-32768, -32768};
  VecDot16(m, m, 2, &out);
  EXPECT_EQ(out, static_cast<int32_t>(0x80000000u));
  const int16_t a = 32767, b = -32768;
  VecDot16(&a, &b, 1, &out);
  EXPECT_EQ(out, -1073709056);
  // Exact sum 4 * 2^30 + 5 = 2^32 + 5 stores 5.
  const int16_t x[5] = {-32768, -32768, -32768, -32768, 5};
  const int16_t y[5] = {-32768, -32768, -32768, -32768, 1};
  VecDot16(x, y, 5, &out);
  EXPECT_EQ(out, 5);
  out = 7;
  VecDot16(nullptr, nullptr, 0, &out);
  EXPECT_EQ(out, 0);
  // Odd element offsets and every length up to 40 agree with a plain sum.
  std::vector<int16_t> buf(90);
  // The generated samples spread over the 16-bit range and are the same on every run. The first
  // operand ends by index 41 (offset 2, length 40) and the second starts at 45, so the two never
  // overlap.
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<int16_t>((i * 7919) % 65536 - 32768);
  for (int32_t n = 1; n <= 40; ++n) {
    for (int off = 0; off < 3; ++off) {
      uint32_t expect = 0;
      for (int32_t i = 0; i < n; ++i)
        expect += static_cast<uint32_t>(buf[off + i] * static_cast<int32_t>(buf[45 + i]));
      VecDot16(buf.data() + off, buf.data() + 45, n, &out);
      EXPECT_EQ(out, static_cast<int32_t>(expect)) << n << " " << off;
    }
  }
}

// Every block wraps on its own, in every build the host runs; a count of 0
// or less writes nothing (and reads nothing: the input is null then).
TEST(VecBlockEnergy60, BlockEnergiesModulo32Bits) {
  struct Case {
    const char* what;
    int16_t value;  // block 0 holds it at [from, to), zeros elsewhere
    int32_t from, to;
    int32_t energy;  // of block 0
  };
  // Energies are the exact sum reduced modulo 2^32 and read as signed: three samples of -32768
  // give 3 * 2^30 = 3221225472, less 2^32 is -1073741824. The rows touching only the first or last
  // samples show that both ends of the block are counted.
  const Case kCases[] = {
      {"60 x 100", 100, 0, 60, 600000},
      {"60 x -32768: 15 * 2^32 wraps to 0", -32768, 0, 60, 0},
      {"60 x 32767: 64420577340 mod 2^32", 32767, 0, 60, -3932100},
      {"one pair of -32768 gives 2^31", -32768, 0, 2, INT32_MIN},
      {"three -32768 in the last four samples", -32768, 57, 60, -1073741824},
      {"the last sample alone", -7, 59, 60, 49},
  };
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    const VecBlockEnergy60Fn energies = kVecBlockEnergy60Builds[slot];
    for (const Case& c : kCases) {
      std::vector<int16_t> v(120, -3);  // block 1: 60 x 9 = 540
      std::fill(v.begin(), v.begin() + 60, int16_t{0});
      std::fill(v.begin() + c.from, v.begin() + c.to, c.value);
      // Two blocks are requested but three outputs exist, so a store past the last block changes
      // out[2]. The steady 540 of block 1 shows that no wrapped sum carries over from block 0.
      int32_t out[3] = {0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A};
      energies(v.data(), out, 2);
      EXPECT_EQ(out[0], c.energy) << "slot " << slot << ": " << c.what;
      EXPECT_EQ(out[1], 540) << "slot " << slot << ": " << c.what;
      EXPECT_EQ(out[2], 0x5A5A5A5A) << "slot " << slot << ": " << c.what;
      int32_t one[2] = {0x5A5A5A5A, 0x5A5A5A5A};
      energies(v.data(), one, 1);
      EXPECT_EQ(one[0], c.energy) << "slot " << slot << ": " << c.what;
      EXPECT_EQ(one[1], 0x5A5A5A5A) << "slot " << slot << ": " << c.what;
      for (int32_t count : {0, -1, INT32_MIN}) {
        int32_t none[1] = {0x5A5A5A5A};
        energies(nullptr, none, count);
        EXPECT_EQ(none[0], 0x5A5A5A5A) << "slot " << slot << " count " << count << ": " << c.what;
      }
    }
  }
}

G729_EQUIVALENCE_CASE(VecEnergy16) {
  const int32_t n = ctx.Length(40);
  const int16_t* x = ctx.Input(n);
  // Zero fills three of the seven entries, which favours the unshifted sum. Shifts 15 and 20 both
  // reduce a sample to its sign, 0 or -1.
  static const int32_t kShifts[] = {0, 0, 0, 1, 2, 15, 20};
  int32_t* out = ctx.Output32(1);
  ctx.RecordStatus(kVecEnergy16Builds[ctx.slot()](x, n, kShifts[ctx.Int(0, 6)], out));
  ctx.Record(out, 1);
}

G729_EQUIVALENCE_CASE(VecBlockEnergy60) {
  const int32_t count = static_cast<int32_t>(ctx.Int(1, 4));
  const int16_t* x = ctx.Input(60 * count);
  int32_t* out = ctx.Output32(count + 1);  // the canary after the last block stays
  // Recording count + 1 values puts the element after the last block into the comparison as well.
  kVecBlockEnergy60Builds[ctx.slot()](x, out, count);
  ctx.Record(out, count + 1);
}

G729_EQUIVALENCE_CASE(VecDot16) {
  const int32_t n = ctx.Length(40);
  const int16_t* x = ctx.Input(n);
  const int16_t* y = ctx.Input(n);
  int32_t* out = ctx.Output32(1);
  kVecDot16Builds[ctx.slot()](x, y, n, out);
  ctx.Record(out, 1);
}

}  // namespace
}  // namespace g729
