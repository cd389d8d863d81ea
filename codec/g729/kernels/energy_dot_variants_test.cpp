// Processor builds of the energy and dot-product kernels: every build the host
// runs gives the generic result and status on exactly sized buffers, at every
// element offset and length up to 90 (block counts up to 4 for the 60-sample
// block energies), including the inputs where a narrower accumulation would
// wrap (runs of -32768).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/kernels/energy_dot_variants.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

// n elements placed at the end of a heap block of offset + n elements.
std::unique_ptr<int16_t[]> Place(const std::vector<int16_t>& v, int32_t offset, int16_t** at) {
  std::unique_ptr<int16_t[]> block(new int16_t[v.size() + static_cast<size_t>(offset)]);
  *at = block.get() + offset;
  for (size_t i = 0; i < v.size(); ++i) (*at)[i] = v[i];
  return block;
}

std::vector<int16_t> Values(testing::Random& r, int32_t n, int kind) {
  std::vector<int16_t> v(static_cast<size_t>(n));
  for (auto& x : v) {
    switch (kind) {
      case 0: x = r.Sample(); break;
      case 1: x = -32768; break;
      case 2: x = (r.Next() & 1) ? 32767 : -32768; break;
      default: x = static_cast<int16_t>(r.Range(-300, 300)); break;
    }
  }
  return v;
}

TEST(EnergyDotVariants, EveryBuildMatchesGenericOnExactBuffers) {
  const int32_t maxSlot = HostMaxDispatchIndex();
  testing::Random r(4242);
  for (int kind = 0; kind < 4; ++kind) {
    for (int32_t n = 1; n <= 90; ++n) {
      for (int32_t offset = 0; offset < 8; ++offset) {
        const std::vector<int16_t> a = Values(r, n, kind), b = Values(r, n, (kind + 2) % 4);
        int16_t* x = nullptr;
        int16_t* y = nullptr;
        auto bx = Place(a, offset, &x);
        auto by = Place(b, 7 - offset, &y);
        for (int32_t shift : {0, 1, 2, 15, 16, 31, 32, -1}) {
          int32_t want = 0;
          const PrimitiveStatus wantStatus = VecEnergy16(x, n, shift, &want);
          for (int32_t slot = 1; slot <= maxSlot; ++slot) {
            int32_t got = 0x5A5A5A5A;
            ASSERT_EQ(kVecEnergy16Builds[slot](x, n, shift, &got), wantStatus)
                << "slot " << slot << " n " << n << " shift " << shift << " kind " << kind;
            ASSERT_EQ(got, want) << "slot " << slot << " n " << n << " shift " << shift;
          }
        }
        int32_t want = 0;
        VecDot16(x, y, n, &want);
        for (int32_t slot = 1; slot <= maxSlot; ++slot) {
          int32_t got = 0x5A5A5A5A;
          kVecDot16Builds[slot](x, y, n, &got);
          ASSERT_EQ(got, want) << "slot " << slot << " n " << n << " offset " << offset;
        }
      }
    }
  }
}

TEST(EnergyDotVariants, BlockEnergy60MatchesGenericOnExactBuffers) {
  const int32_t maxSlot = HostMaxDispatchIndex();
  testing::Random r(6060);
  for (int kind = 0; kind < 4; ++kind) {
    for (int32_t count = 1; count <= 4; ++count) {
      for (int32_t offset = 0; offset < 8; ++offset) {
        int16_t* x = nullptr;
        auto bx = Place(Values(r, 60 * count, kind), offset, &x);
        std::vector<int32_t> want(static_cast<size_t>(count));
        VecBlockEnergy60(x, want.data(), count);
        for (int32_t slot = 1; slot <= maxSlot; ++slot) {
          // Exactly count outputs: a store past the last block is a heap overflow.
          std::unique_ptr<int32_t[]> got(new int32_t[static_cast<size_t>(count)]);
          kVecBlockEnergy60Builds[slot](x, got.get(), count);
          for (int32_t b = 0; b < count; ++b) {
            ASSERT_EQ(got[static_cast<size_t>(b)], want[static_cast<size_t>(b)])
                << "slot " << slot << " count " << count << " block " << b << " offset "
                << offset << " kind " << kind;
          }
        }
      }
    }
  }
}

// Where the pair sums reach 2^31 the builds still give the generic answers.
TEST(EnergyDotVariants, FullScaleValues) {
  struct Case {
    int32_t n;
    int16_t fill;
    int32_t energy;
    PrimitiveStatus status;
  };
  const Case kCases[] = {
      {40, 100, 400000, StatusOk},
      {40, -32768, 2147483647, StatusOverflow},  // 40 * 2^30: a 32-bit sum would read 0
      {40, 10000, 2147483647, StatusOverflow},
      {41, 10000, 2147483647, StatusOverflow},
      {2, -32768, 2147483647, StatusOverflow},
      {1, -32768, 1073741824, StatusOk},
  };
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    for (const Case& c : kCases) {
      std::vector<int16_t> v(static_cast<size_t>(c.n), c.fill);
      int32_t e = 0;
      EXPECT_EQ(kVecEnergy16Builds[slot](v.data(), c.n, 0, &e), c.status) << slot << " " << c.n;
      EXPECT_EQ(e, c.energy) << "slot " << slot << " n " << c.n << " fill " << c.fill;
    }
    const int16_t m[2] = {-32768, -32768};
    int32_t d = 0;
    kVecDot16Builds[slot](m, m, 2, &d);
    EXPECT_EQ(d, static_cast<int32_t>(0x80000000u)) << slot;
    int32_t z = 7;
    EXPECT_EQ(kVecEnergy16Builds[slot](nullptr, 0, 0, &z), StatusOk);
    EXPECT_EQ(z, 0);
  }
}

// The exact-energy builds by slot (the generic build has none).
const struct {
  int32_t slot;
  uint64_t (*wide)(const int16_t*, int32_t, int32_t);
} kWideEnergyBuilds[] = {{kSlotSse2, &VecEnergy16Wide_SSE2},   {kSlotSse3, &VecEnergy16Wide_SSE3},
                         {kSlotSsse3, &VecEnergy16Wide_SSSE3}, {kSlotSse41, &VecEnergy16Wide_SSE41},
                         {kSlotAvx, &VecEnergy16Wide_AVX}};

TEST(EnergyDotVariants, WideEnergyIsExact) {
  std::vector<int16_t> v(100, -32768);
  for (const auto& b : kWideEnergyBuilds) {
    if (b.slot > HostMaxDispatchIndex()) continue;
    EXPECT_EQ(b.wide(v.data(), 100, 0), uint64_t{100} << 30);
    EXPECT_EQ(b.wide(v.data() + 1, 99, 20), 99u);  // sign fill: every element -1
  }
}

// A shift of 0 or less leaves the samples as they are, and any count from 16
// up gives the sign fill, through the vector loop and the scalar tail alike.
TEST(EnergyDotVariants, WideEnergyShiftOutsideZeroToFifteen) {
  std::vector<int16_t> v(27);
  uint64_t exact = 0, negatives = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    v[i] = static_cast<int16_t>((i % 3 == 0 ? -1 : 1) * static_cast<int32_t>(1000 + 37 * i));
    exact += static_cast<uint64_t>(int64_t{v[i]} * v[i]);
    negatives += v[i] < 0;
  }
  const int32_t n = static_cast<int32_t>(v.size());
  for (const auto& b : kWideEnergyBuilds) {
    if (b.slot > HostMaxDispatchIndex()) continue;
    for (int32_t shift : {0, -1, -40, INT32_MIN}) EXPECT_EQ(b.wide(v.data(), n, shift), exact) << b.slot << " " << shift;
    for (int32_t shift : {16, 31, 32, 40, INT32_MAX}) {
      EXPECT_EQ(b.wide(v.data(), n, shift), negatives) << b.slot << " " << shift;
    }
  }
}

}  // namespace
}  // namespace g729
