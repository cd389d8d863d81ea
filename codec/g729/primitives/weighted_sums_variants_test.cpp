// Processor variants of the element-wise products and the weighted sum on
// exactly sized buffers (AddressSanitizer sees any access past either end),
// at every length up to 41, including in place and the full-scale products
// whose doubled sum leaves 32 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/weighted_sums.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

std::unique_ptr<int16_t[]> Exact(const std::vector<int16_t>& v) {
  std::unique_ptr<int16_t[]> p(new int16_t[v.size()]);
  for (size_t i = 0; i < v.size(); ++i) p[i] = v[i];
  return p;
}

std::vector<int16_t> Contents(const int16_t* p, int32_t n) { return std::vector<int16_t>(p, p + n); }

TEST(WeightedSumVariants, ExactBuffersMatchGeneric) {
  testing::Random r(31);
  const int32_t maxSlot = HostMaxDispatchIndex();
  for (int kind = 0; kind < 2; ++kind) {
    for (int32_t n = 1; n <= 41; ++n) {
      std::vector<int16_t> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) {
        a[i] = kind ? int16_t{-32768} : r.Sample();
        b[i] = kind ? int16_t{-32768} : r.Sample();
      }
      for (int32_t shift : {0, 1, 15, 31, 32}) {
        for (int32_t w : {-32768, 32767, 12345}) {
          auto x = Exact(a), y = Exact(b);
          auto o0 = Exact(b), i0 = Exact(a);
          const int32_t s0 = G729MulRound_Dispatch.CallSlot(0, x.get(), y.get(), o0.get(), n, shift);
          const int32_t c0 = G729MulConstInPlace_Dispatch.CallSlot(0, w, i0.get(), n, shift);
          auto w0 = Exact(b);
          const int32_t ws0 =
              G729WeightedSum_Dispatch.CallSlot(0, x.get(), w, y.get(), w, w0.get(), n, shift);
          for (int32_t slot = 1; slot <= maxSlot; ++slot) {
            auto o = Exact(b), in = Exact(a), ow = Exact(a);
            EXPECT_EQ(G729MulRound_Dispatch.CallSlot(slot, x.get(), y.get(), o.get(), n, shift), s0);
            EXPECT_EQ(Contents(o.get(), n), Contents(o0.get(), n)) << "mul slot " << slot << " n " << n;
            EXPECT_EQ(G729MulConstInPlace_Dispatch.CallSlot(slot, w, in.get(), n, shift), c0);
            EXPECT_EQ(Contents(in.get(), n), Contents(i0.get(), n)) << "const slot " << slot;
            // In place over x.
            std::copy(a.begin(), a.end(), ow.get());
            EXPECT_EQ(G729WeightedSum_Dispatch.CallSlot(slot, ow.get(), w, y.get(), w, ow.get(), n, shift),
                      ws0);
            EXPECT_EQ(Contents(ow.get(), n), Contents(w0.get(), n))
                << "sum slot " << slot << " n " << n << " shift " << shift << " w " << w;
          }
        }
      }
    }
  }
}

// The rounded weighted sum (the excitation x gp + code gc of the decoders):
// random and full-scale samples, weight pairs that keep the sum inside 32
// bits and the one pair that does not, shifts on both sides of the 32-bit
// range, in place over either input and apart from both.
TEST(WeightedSumVariants, RoundedSumMatchesGeneric) {
  testing::Random r(47);
  const int32_t maxSlot = HostMaxDispatchIndex();
  const std::pair<int32_t, int32_t> weights[] = {
      {-32768, -32768}, {-32768, 32767}, {32767, 32767}, {16384, 8191}, {-12345, 23456}, {0, 1},
      {0x18000, -1}};
  for (int kind = 0; kind < 3; ++kind) {
    for (int32_t n = 1; n <= 41; ++n) {
      std::vector<int16_t> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) {
        a[i] = kind == 0 ? r.Sample() : (kind == 1 ? int16_t{-32768} : int16_t{32767});
        b[i] = kind == 0 ? r.Sample() : int16_t{-32768};
      }
      for (int32_t shift : {0, 1, 2, 13, 14, 15, 30, 31, 32, 33, 45}) {
        for (const auto& w : weights) {
          auto x = Exact(a), y = Exact(b), o0 = Exact(b);
          const int32_t s0 = G729WeightedSumRound_Dispatch.CallSlot(0, x.get(), w.first, y.get(),
                                                                     w.second, o0.get(), n, shift);
          for (int32_t slot = 1; slot <= maxSlot; ++slot) {
            auto apart = Exact(b);
            EXPECT_EQ(G729WeightedSumRound_Dispatch.CallSlot(slot, x.get(), w.first, y.get(),
                                                             w.second, apart.get(), n, shift),
                      s0);
            EXPECT_EQ(Contents(apart.get(), n), Contents(o0.get(), n))
                << "slot " << slot << " n " << n << " shift " << shift << " w " << w.first << ","
                << w.second;
            auto over = Exact(a);
            EXPECT_EQ(G729WeightedSumRound_Dispatch.CallSlot(slot, over.get(), w.first, y.get(),
                                                             w.second, over.get(), n, shift),
                      s0);
            EXPECT_EQ(Contents(over.get(), n), Contents(o0.get(), n)) << "in place, slot " << slot;
          }
        }
      }
    }
  }
}

// The response to four signed pulses on exactly sized buffers: every
// position of each pulse (and positions outside, which are skipped), pulses
// on one position, full-scale responses that saturate both ways (the order
// of the saturating steps shows), and random responses.
TEST(WeightedSumVariants, PulseResponseSumMatchesGeneric) {
  constexpr int32_t kLen = 40;
  testing::Random r(37);
  const int32_t maxSlot = HostMaxDispatchIndex();
  for (int32_t kind = 0; kind < 4; ++kind) {
    for (int32_t round = 0; round < 300; ++round) {
      std::vector<int16_t> hv(kLen), cv(kLen);
      for (int32_t i = 0; i < kLen; ++i) {
        switch (kind) {
          case 0: hv[i] = r.Sample(); break;
          case 1: hv[i] = static_cast<int16_t>(i % 3 == 0 ? -32768 : 32767); break;
          case 2: hv[i] = static_cast<int16_t>(r.Range(-20000, 20000)); break;
          default: hv[i] = static_cast<int16_t>(r.Range(-8, 8)); break;
        }
        cv[i] = static_cast<int16_t>(r.Range(0, 2) == 0 ? -8192 : (r.Range(0, 1) ? 8191 : 0));
      }
      int32_t pos[4];
      for (int k = 0; k < 4; ++k) {
        pos[k] = static_cast<int32_t>(round < 40 ? round : r.Range(-3, 43));
        if (round >= 40 && k == 3 && round % 5 == 0) pos[3] = pos[0];  // two on one position
      }
      auto h = Exact(hv), code = Exact(cv);
      std::unique_ptr<int16_t[]> want(new int16_t[kLen]);
      G729PulseResponseSum(pos, code.get(), h.get(), want.get());
      for (int32_t slot = 1; slot <= maxSlot; ++slot) {
        std::unique_ptr<int16_t[]> got(new int16_t[kLen]);
        std::fill(got.get(), got.get() + kLen, int16_t{7});
        kPulseResponseSumBuilds[slot](pos, code.get(), h.get(), got.get());
        ASSERT_EQ(Contents(got.get(), kLen), Contents(want.get(), kLen))
            << "slot " << slot << " kind " << kind << " round " << round;
      }
    }
  }
}

// The tail of the target on exactly sized buffers: full-scale samples and
// gains (the products and both sums saturate, -32768 squared included),
// gains of either sign, random vectors.
TEST(WeightedSumVariants, TargetTailMatchesGeneric) {
  constexpr int32_t kLen = 40;
  testing::Random r(43);
  const int32_t maxSlot = HostMaxDispatchIndex();
  const int16_t gains[] = {-32768, -1, 0, 1, 8192, 16384, 19661, 32767};
  for (int32_t kind = 0; kind < 3; ++kind) {
    for (int32_t round = 0; round < 64; ++round) {
      std::vector<int16_t> xv(kLen), y1v(kLen), y2v(kLen);
      for (int32_t i = 0; i < kLen; ++i) {
        if (kind == 0) {
          xv[i] = r.Sample();
          y1v[i] = r.Sample();
          y2v[i] = r.Sample();
        } else if (kind == 1) {
          xv[i] = static_cast<int16_t>(i % 2 ? 32767 : -32768);
          y1v[i] = static_cast<int16_t>(i % 3 ? -32768 : 32767);
          y2v[i] = static_cast<int16_t>(i % 4 ? -32768 : 32767);
        } else {
          xv[i] = static_cast<int16_t>(r.Range(-3000, 3000));
          y1v[i] = static_cast<int16_t>(r.Range(-3000, 3000));
          y2v[i] = static_cast<int16_t>(r.Range(-300, 300));
        }
      }
      const int16_t gp = round % 2 ? gains[round / 8] : r.Sample();
      const int16_t gc = round % 2 ? gains[round % 8] : r.Sample();
      auto x = Exact(xv), y1 = Exact(y1v), y2 = Exact(y2v);
      std::unique_ptr<int16_t[]> want(new int16_t[10]);
      G729TargetTail(x.get(), y1.get(), y2.get(), gp, gc, want.get());
      for (int32_t slot = 1; slot <= maxSlot; ++slot) {
        std::unique_ptr<int16_t[]> got(new int16_t[10]);
        std::fill(got.get(), got.get() + 10, int16_t{7});
        kTargetTailBuilds[slot](x.get(), y1.get(), y2.get(), gp, gc, got.get());
        ASSERT_EQ(Contents(got.get(), 10), Contents(want.get(), 10))
            << "slot " << slot << " kind " << kind << " gains " << gp << " " << gc;
      }
    }
  }
}

}  // namespace
}  // namespace g729
