#include "codec/g729/kernels/energy_dot.h"

#include <gtest/gtest.h>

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

G729_EQUIVALENCE_CASE(VecEnergy16) {
  const int32_t n = ctx.Length(40);
  const int16_t* x = ctx.Input(n);
  static const int32_t kShifts[] = {0, 0, 0, 1, 2, 15, 20};
  int32_t* out = ctx.Output32(1);
  ctx.RecordStatus(kVecEnergy16Builds[ctx.slot()](x, n, kShifts[ctx.Int(0, 6)], out));
  ctx.Record(out, 1);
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
