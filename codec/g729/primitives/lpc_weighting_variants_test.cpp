// Processor variants of the bandwidth expansion, the lag window, the 16-bit
// autocorrelation, the self-scaling dot product and the weighting filter:
// which slots share a body, and every slot the host runs against the generic
// slot on the inputs where a vector form could slip (full-scale products,
// sums reaching 2^31, in-place calls, argument errors, every length).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codec/g729/basic_ops.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

// Slot groups of a row: slots with the same group number hold one body,
// slots of different groups different bodies.
TEST(LpcWeightingVariants, SlotsShareBodiesAsTheRowsSay) {
  // Slots run 0 generic, 1 SSE2, 2 SSE3, 3 SSSE3, 4 SSE4.1, 5 AVX, and each group is numbered
  // after its first slot. So 3, 3, 3 means SSE4.1 and AVX reuse the SSSE3 body. Giving a level its
  // own body, or removing one, means changing its row here.
  testing::ExpectRowSharing(G729WeightLpc_Dispatch, {0, 1, 2, 3, 3, 3});
  testing::ExpectRowSharing(G729DotProductAutoScale_Dispatch, {0, 1, 1, 3, 3, 3});
  testing::ExpectRowSharing(G729LagWindow_Dispatch, {0, 1, 2, 3, 4, 5});
  testing::ExpectRowSharing(G729AutocorrelationNorm16_Dispatch, {0, 1, 2, 3, 4, 5});
  testing::ExpectRowSharing(G729WeightingFilter_Dispatch, {0, 1, 2, 3, 4, 5});
}

// One call of the bandwidth expansion. A nonzero fill is written to every coefficient, which pins
// the products to chosen values. The count and shift may be out of range on purpose, since the
// status is compared as well as the data.
struct WeightLpcCase {
  int16_t fill;     // 0: random coefficients
  int16_t gamma;
  int32_t count;
  int32_t shift;
  bool inPlace;
};

TEST(LpcWeightingVariants, WeightLpcMatchesGenericInEverySlot) {
  // The full-scale rows aim at the edge of 16 bits: -32768 * -32768 is 2^30, and shifted right by
  // 15 that is 32768, one more than int16_t holds. In the rounding rows 16384 * 1 is exactly half
  // of 2^15. Shifts other than 15 are there because a rounded high multiply fits only a shift of
  // 15.
  const WeightLpcCase cases[] = {
      {0, 24576, 11, 15, false},      {0, 32113, 31, 15, true},   {-32768, -32768, 17, 15, false},
      {32767, 32767, 9, 15, false},   {-32768, 32767, 24, 15, true}, {0, 16384, 1, 15, false},
      {0, 24576, 11, 14, false},      {0, 300, 11, 0, false},     {0, 24576, 11, 31, false},
      {0, 24576, 0, 15, false},       {0, 24576, 11, -1, false},
      // Products whose low 15 bits are exactly one half: the rounding decides.
      {16384, 1, 11, 15, false},      {-16384, 1, 11, 15, false}, {16384, -1, 9, 15, true},
  };
  testing::Random r(11);
  for (const auto& c : cases) {
    // At least one element is kept even for count 0, because data() of an empty vector may be null
    // and the call could then be answered as a null pointer instead of an empty count.
    std::vector<int16_t> a(static_cast<size_t>(c.count > 0 ? c.count : 1));
    for (auto& v : a) v = c.fill ? c.fill : r.Sample();
    // An in-place call writes into want, any other call into wantOut. Both are compared
    // afterwards, so a slot that changes its input, or writes output elements the generic body
    // leaves at 0x5A5A, is caught too.
    std::vector<int16_t> want = a, wantOut(a.size(), 0x5A5A);
    const int32_t wantStatus = G729WeightLpc(want.data(), c.gamma,
                                             c.inPlace ? want.data() : wantOut.data(), c.count,
                                             c.shift);
    // Slot 0 is left out because the generic result is the reference. The upper bound keeps the
    // loop to slots this processor can execute; a higher one could stop on an illegal instruction.
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      std::vector<int16_t> got = a, gotOut(a.size(), 0x5A5A);
      EXPECT_EQ(G729WeightLpc_Dispatch.CallSlot(slot, got.data(), c.gamma,
                                                c.inPlace ? got.data() : gotOut.data(), c.count,
                                                c.shift),
                wantStatus)
          << DispatchSlotName(slot) << " count " << c.count << " shift " << c.shift;
      EXPECT_EQ(got, want) << DispatchSlotName(slot);
      EXPECT_EQ(gotOut, wantOut) << DispatchSlotName(slot) << " count " << c.count;
    }
  }
  int16_t a[11] = {4096};
  // Argument errors are checked against fixed statuses and not against a reference run, so here
  // the loop covers slot 0 as well.
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    EXPECT_EQ(G729WeightLpc_Dispatch.CallSlot(slot, nullptr, 1, a, 11, 15), StatusNullPointer);
    EXPECT_EQ(G729WeightLpc_Dispatch.CallSlot(slot, a, 1, nullptr, 11, 15), StatusNullPointer);
    // With count 0 there is nothing to compute, yet the bad shift must still be reported: an early
    // return for an empty vector may not come before the shift check.
    EXPECT_EQ(G729WeightLpc_Dispatch.CallSlot(slot, a, 1, a, 0, -1), StatusScaleRange);
  }
}

TEST(LpcWeightingVariants, LagWindowMatchesGenericInEverySlot) {
  const int32_t fills[] = {0, kMax32, kMin32, -1, 1, 0x12345678};
  for (int32_t fill : fills) {
    // Runs from a negative count through zero to the full buffer, so every remainder after groups
    // of four 32-bit lanes occurs.
    for (int32_t count = -1; count <= 13; ++count) {
      std::vector<int32_t> want(13);
      // A fill of 0 selects a varied pattern instead of zeros. The product is unsigned so that it
      // wraps without undefined behaviour: i = 0 gives 0x9E3779B9, negative as int32_t, and i = 1
      // gives 0x3C6EF372, positive.
      for (int32_t i = 0; i < 13; ++i) want[i] = fill ? fill : static_cast<int32_t>(0x9E3779B9u * (i + 1));
      // The window works in place, so the input is saved before the generic call overwrites it.
      // All 13 elements are compared later, which also covers those past count.
      const std::vector<int32_t> input = want;
      const int32_t wantStatus = G729LagWindow(want.data(), count);
      for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
        std::vector<int32_t> got = input;
        EXPECT_EQ(G729LagWindow_Dispatch.CallSlot(slot, got.data(), count), wantStatus)
            << DispatchSlotName(slot) << " count " << count;
        EXPECT_EQ(got, want) << DispatchSlotName(slot) << " count " << count << " fill " << fill;
      }
    }
  }
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    EXPECT_EQ(G729LagWindow_Dispatch.CallSlot(slot, nullptr, 12), StatusNullPointer);
  }
}

// Full-scale and random vectors of every length up to 70: lag sums beyond 32
// bits (saturated after the shift), pairs of -32768 products, short tails.
TEST(LpcWeightingVariants, AutocorrelationNorm16MatchesGenericInEverySlot) {
  testing::Random r(5);
  for (int kind = 0; kind < 4; ++kind) {
    for (int32_t n = 1; n <= 70; ++n) {
      std::vector<int16_t> x(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) {
        // Kind 1 makes each product 2^30, so two neighbours add up to 2^31, which a 32-bit lane
        // holding pair sums wraps to a negative value. Kind 2 alternates the signs, so odd lags
        // sum only negative products and even lags only positive ones. Kind 3 gives small sums.
        x[i] = kind == 0   ? r.Sample()
               : kind == 1 ? int16_t{-32768}
               : kind == 2 ? static_cast<int16_t>(i % 2 ? 32767 : -32768)
                           : static_cast<int16_t>(r.Range(-3, 3));
      }
      // 72 exceeds every n used, so it asks for lags at which the vector has no overlap with
      // itself; the small counts do the same for the shortest vectors.
      for (int32_t count : {1, 2, 11, 13, 72}) {
        std::vector<int16_t> want(static_cast<size_t>(count), 0x5A5A);
        // Starting from -1 on both sides makes a norm written by only one of the two bodies show
        // up as a difference, unless it happens to be -1.
        int32_t wantNorm = -1;
        const int32_t wantStatus = G729AutocorrelationNorm16(x.data(), n, want.data(), count, &wantNorm);
        for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
          std::vector<int16_t> got(static_cast<size_t>(count), 0x5A5A);
          int32_t gotNorm = -1;
          EXPECT_EQ(G729AutocorrelationNorm16_Dispatch.CallSlot(slot, x.data(), n, got.data(), count,
                                                                &gotNorm),
                    wantStatus);
          EXPECT_EQ(got, want) << DispatchSlotName(slot) << " kind " << kind << " n " << n
                               << " count " << count;
          EXPECT_EQ(gotNorm, wantNorm) << DispatchSlotName(slot);
        }
      }
    }
  }
  int16_t x[4] = {1, 2, 3, 4}, out[4];
  int32_t norm = 0;
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    EXPECT_EQ(G729AutocorrelationNorm16_Dispatch.CallSlot(slot, nullptr, 4, out, 4, &norm),
              StatusNullPointer);
    EXPECT_EQ(G729AutocorrelationNorm16_Dispatch.CallSlot(slot, x, 4, out, 4, nullptr),
              StatusNullPointer);
    EXPECT_EQ(G729AutocorrelationNorm16_Dispatch.CallSlot(slot, x, 0, out, 4, &norm),
              StatusBadLength);
    EXPECT_EQ(G729AutocorrelationNorm16_Dispatch.CallSlot(slot, x, 4, out, 0, &norm),
              StatusBadLength);
  }
}

// Sums that fit at once, after one shift, after many; the longest allowed
// vector of -32768 and one term more.
TEST(LpcWeightingVariants, DotProductAutoScaleMatchesGenericInEverySlot) {
  testing::Random r(9);
  struct Case {
    int32_t count;
    int kind;  // 0 random, 1 all -32768, 2 x = -32768 against y = 32767, 3 small
  };
  // With kind 1 each term is 2^30: one term fits 32 bits, while 11 terms need at least 3 bits of
  // scaling, as 11 * 2^30 / 4 is still above 2^31. Counts 7, 8 and 9 lie around one register of
  // eight samples. At 32767 terms the sum is near 2^45, far beyond a 32-bit accumulator.
  const Case cases[] = {{1, 1}, {11, 0}, {11, 1}, {11, 2}, {11, 3}, {40, 0},  {40, 1},
                        {41, 2}, {7, 1}, {8, 1},  {9, 1},  {300, 0}, {32767, 1}, {32768, 1},
                        {0, 0}};
  for (const auto& c : cases) {
    const size_t size = static_cast<size_t>(c.count > 0 ? c.count : 1);
    std::vector<int16_t> x(size), y(size);
    for (size_t i = 0; i < size; ++i) {
      x[i] = c.kind == 0 ? r.Sample() : c.kind == 3 ? static_cast<int16_t>(r.Range(-9, 9)) : int16_t{-32768};
      y[i] = c.kind == 0 ? r.Sample()
             : c.kind == 2 ? int16_t{32767}
             : c.kind == 3 ? static_cast<int16_t>(r.Range(-9, 9))
                           : int16_t{-32768};
    }
    // Both outputs start at -1 in the reference and in every slot, so for the rejected counts the
    // comparison also tells whether a slot treats its outputs as the generic body does.
    int32_t wantValue = -1, wantShift = -1;
    const int32_t wantStatus = G729DotProductAutoScale(x.data(), y.data(), c.count, &wantValue, &wantShift);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int32_t value = -1, shift = -1;
      EXPECT_EQ(G729DotProductAutoScale_Dispatch.CallSlot(slot, x.data(), y.data(), c.count, &value,
                                                          &shift),
                wantStatus)
          << DispatchSlotName(slot) << " count " << c.count;
      EXPECT_EQ(value, wantValue) << DispatchSlotName(slot) << " count " << c.count << " kind " << c.kind;
      EXPECT_EQ(shift, wantShift) << DispatchSlotName(slot) << " count " << c.count;
    }
  }
  // Sums at the very ends of the 32-bit range fit without a shift.
  const int16_t edges[2][2][2] = {{{-32768, -32768}, {2, 32767}}, {{257, -32768}, {255, -32767}}};
  // The first pair gives -65536 - 1073709056 = -1073774592, the second 65535 + 1073709056 =
  // 1073774591. Both fit int32_t, so the shift is required to be 0 outright, for the generic body
  // too.
  for (const auto& e : edges) {
    int32_t wantValue = -1, wantShift = -1;
    ASSERT_EQ(G729DotProductAutoScale(e[0], e[1], 2, &wantValue, &wantShift), StatusOk);
    EXPECT_EQ(wantShift, 0);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int32_t value = -1, shift = -1;
      EXPECT_EQ(G729DotProductAutoScale_Dispatch.CallSlot(slot, e[0], e[1], 2, &value, &shift),
                StatusOk);
      EXPECT_EQ(value, wantValue) << DispatchSlotName(slot);
      EXPECT_EQ(shift, 0) << DispatchSlotName(slot);
    }
  }
  int16_t v[2] = {1, 1};
  int32_t value = 0, shift = 0;
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    EXPECT_EQ(G729DotProductAutoScale_Dispatch.CallSlot(slot, v, nullptr, 2, &value, &shift),
              StatusNullPointer);
    EXPECT_EQ(G729DotProductAutoScale_Dispatch.CallSlot(slot, v, v, 2, &value, nullptr),
              StatusNullPointer);
  }
}

// Coefficients at -32768 (the recursion must use them exactly), unstable
// denominators with full-scale inputs (outputs and memory wrap), silence.
TEST(LpcWeightingVariants, WeightingFilterMatchesGenericInEverySlot) {
  testing::Random r(13);
  // Kind 0 uses moderate random coefficients, 1 puts a single -32768 in the denominator, 2 fills
  // the denominator with extremes, 3 randomizes everything and 4 is silence.
  for (int kind = 0; kind < 5; ++kind) {
    for (int round = 0; round < 8; ++round) {
      // The 22 coefficients are two sets of 11, the second starting at c[11] and feeding the
      // recursion. The input has 10 samples more than the 40 outputs, and the memory holds 10
      // values.
      int16_t c[22], x[50], mem[10];
      for (auto& v : c) v = kind == 4 ? int16_t{0} : static_cast<int16_t>(r.Range(-6000, 6000));
      c[0] = 4096;
      c[11] = 4096;
      // The position moves with the round, from c[12] in round 0 to c[19] in round 7. -32768 has
      // no 16-bit negative, so a body that negates coefficients in 16 bits to subtract the
      // feedback would get the wrong sign.
      if (kind == 1) c[11 + 1 + round % 10] = -32768;
      if (kind == 2) {
        for (int k = 1; k <= 10; ++k) c[11 + k] = static_cast<int16_t>(k % 2 ? -32768 : 32767);
      }
      if (kind == 3) {
        // This also overwrites the leading 4096 of both sets, so a body that handles those two
        // entries differently from the generic one would stand out.
        for (auto& v : c) v = r.Sample();
      }
      for (auto& v : x) v = kind == 4 ? int16_t{0} : r.Sample();
      for (auto& v : mem) v = kind == 4 ? int16_t{0} : r.Sample();
      int16_t wantY[40], wantMem[10];
      // The filter updates its memory in place, so the starting state in mem stays untouched and
      // each call gets its own copy. Otherwise one slot would start from the state left by
      // another.
      std::copy(mem, mem + 10, wantMem);
      ASSERT_EQ(G729WeightingFilter(c, x, wantY, wantMem), StatusOk);
      if (kind == 4) {
        // Silence is checked against zero itself, not just against the generic output, so an error
        // common to all bodies would not pass.
        for (int16_t v : wantY) EXPECT_EQ(v, 0);
      }
      for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
        int16_t y[40], m[10];
        std::copy(mem, mem + 10, m);
        const int16_t xBefore0 = x[0];
        ASSERT_EQ(G729WeightingFilter_Dispatch.CallSlot(slot, c, x, y, m), StatusOk);
        EXPECT_EQ(std::vector<int16_t>(y, y + 40), std::vector<int16_t>(wantY, wantY + 40))
            << DispatchSlotName(slot) << " kind " << kind;
        EXPECT_EQ(std::vector<int16_t>(m, m + 10), std::vector<int16_t>(wantMem, wantMem + 10))
            << DispatchSlotName(slot) << " kind " << kind;
        EXPECT_EQ(x[0], xBefore0);
      }
    }
  }
  int16_t c[22] = {}, x[50] = {}, y[40], m[10] = {};
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    // The first and the last pointer are nulled in turn while the others stay valid, so each
    // status can come only from that argument.
    EXPECT_EQ(G729WeightingFilter_Dispatch.CallSlot(slot, nullptr, x, y, m), StatusNullPointer);
    EXPECT_EQ(G729WeightingFilter_Dispatch.CallSlot(slot, c, x, y, nullptr), StatusNullPointer);
  }
}

}  // namespace
}  // namespace g729
