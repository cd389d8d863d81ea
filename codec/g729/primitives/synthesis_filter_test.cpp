/*
 * Checks the synthesis filters in their separate, in-place, general-order and impulse-response
 * forms. Worked cases pin rounding, clamping against wrapping, the layout of the history and the
 * order of the argument checks. Other tests compare forms that must agree, such as order 10
 * against the fixed filter, or the dispatched builds against the generic loop. The equivalence
 * cases at the end draw coefficients, input and history, call one dispatch slot and record its
 * status and output; what they draw decides which paths of the filters are reached.
 */
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/forced_slot.h"

namespace g729 {
namespace {

using Coeffs = std::array<int16_t, 11>;

// With a[0] alone set there is no feedback: the filter is a plain gain of a0 / 2^scale, so 4096 is
// 1.0 at scale 12 and 0.5 at scale 13.
Coeffs Unit(int16_t a0) {
  Coeffs a{};
  a[0] = a0;
  return a;
}

TEST(SynthesisFilter, IdentityRoundingAndSaturation) {
  const int16_t mem[10] = {};
  struct Case {
    const char* name;
    int16_t a0;
    int32_t scale;
    int16_t in;
    bool withMemory;
    int16_t out;
    PrimitiveStatus status;
  };
  // 32767 * 30000 + 2048 shifted by 12 is 239993. With a memory it is clamped to 32767; without
  // one its low 16 bits are kept, 239993 - 4 * 65536 = -22151. The memory is all zero, so it
  // changes only the overflow rule.
  const Case cases[] = {
      {"identity", 4096, 12, 1234, true, 1234, StatusOk},
      {"scale 13 rounds halves up", 4096, 13, 3, true, 2, StatusOk},
      {"scale 13 negative", 4096, 13, -3, true, -1, StatusOk},
      {"saturates with memory", 32767, 12, 30000, true, 32767, StatusOverflow},
      {"wraps without memory", 32767, 12, 30000, false, -22151, StatusOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Coeffs a = Unit(c.a0);
    int16_t y = 0;
    EXPECT_EQ(G729SynthesisFilter_Dispatch(a.data(), &c.in, &y, 1, c.scale, c.withMemory ? mem : nullptr),
              c.status);
    EXPECT_EQ(y, c.out);
    // The in-place form works on its own copy, as it overwrites its input.
    int16_t s = c.in;
    EXPECT_EQ(G729SynthesisFilterOverflow_Dispatch(a.data(), &s, 1, c.scale, c.withMemory ? mem : nullptr),
              c.status);
    EXPECT_EQ(s, c.out);
  }
  // The in-place form never saturates.
  const Coeffs a = Unit(32767);
  // The same wrapped result is expected with and without a history, unlike in the two forms above.
  for (const int16_t* m : {mem, static_cast<const int16_t*>(nullptr)}) {
    int16_t s = 30000;
    EXPECT_EQ(G729SynthesisFilterInPlace_Dispatch(a.data(), &s, 1, 12, m), StatusOk);
    EXPECT_EQ(s, -22151);
  }
}

TEST(SynthesisFilter, SaturatedSampleFeedsBack) {
  // A(z) = 1 - z^-1: an integrator.
  Coeffs a = Unit(4096);
  a[1] = -4096;
  const int16_t x[3] = {30000, 30000, -1000};
  const int16_t mem[10] = {};
  int16_t y[3];
  // The second sum is 30000 + 30000 = 60000, clamped to 32767. The third starts from the stored
  // 32767 and not from 60000, giving 31767.
  EXPECT_EQ(G729SynthesisFilter(a.data(), x, y, 3, 12, mem), StatusOverflow);
  EXPECT_EQ(y[0], 30000);
  EXPECT_EQ(y[1], 32767);
  EXPECT_EQ(y[2], 31767);  // continues from the clamped value
  // Without a memory the sum wraps and keeps going.
  EXPECT_EQ(G729SynthesisFilter(a.data(), x, y, 3, 12, nullptr), StatusOk);
  // 60000 - 65536 = -5536.
  EXPECT_EQ(y[1], -5536);
}

TEST(SynthesisFilter, WithMemoryTheSumWrapsAndOnlyTheOutputIsClamped) {
  struct Case {
    const char* name;
    std::array<int16_t, 3> a;    // a[0], a[1], a[2]
    std::array<int16_t, 2> past;  // y[n-2], y[n-1]
    int16_t in;
    int16_t out;
    PrimitiveStatus status;
  };
  const Case cases[] = {
      // 4096 * -32768 + 2048 - 1 shifted by 12 is -32768 itself: in range,
      // so the call is not marked.
      {"just below the lowest sample", {4096, 1, 0}, {0, 1}, -32768, -32768, StatusOk},
      {"the lowest sample itself", {4096, 0, 0}, {0, 0}, -32768, -32768, StatusOk},
      // Three products of 32767 * 32767 and the rounding constant pass 2^31
      // and wrap to -1073936381; shifted, -262192, clamped to -32768 and
      // marked (the exact sum would have given +32767).
      {"a sum past 2^31 wraps", {32767, -32767, -32767}, {32767, 32767}, 32767, -32768,
       StatusOverflow},
      // 32767 * 32767 + 2048 shifted by 12 is 262128: clamped and marked.
      {"an output past 16 bits", {32767, -32767, 32767}, {32767, 32767}, 32767, 32767,
       StatusOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Coeffs a{};
    for (int i = 0; i < 3; ++i) a[i] = c.a[i];
    int16_t mem[10] = {};
    // The newest sample is last: mem[9] is y[-1] and meets a[1], mem[8] is y[-2] and meets a[2].
    mem[8] = c.past[0];
    mem[9] = c.past[1];
    // CallSlot runs a given build directly, so one pass covers the generic form and each level
    // that the host supports.
    for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t y = 0;
      int16_t x = c.in;
      EXPECT_EQ(G729SynthesisFilter_Dispatch.CallSlot(slot, a.data(), &x, &y, 1, 12, mem), c.status);
      EXPECT_EQ(y, c.out) << "slot " << slot;
    }
  }
}

TEST(SynthesisFilter, MemoryIsOldestFirstAndOnlyRead) {
  Coeffs a = Unit(4096);
  a[1] = -4096;  // y[n] = x[n] + y[n-1]
  a[10] = 2048;  // - 0.5 y[n-10]
  // 100 is y[-10], the oldest sample, and 7 is y[-1], the newest. Swapped ends would change the
  // first output.
  int16_t mem[10] = {100, 0, 0, 0, 0, 0, 0, 0, 0, 7};
  const int16_t x[2] = {1, 1};
  int16_t y[2];
  EXPECT_EQ(G729SynthesisFilter(a.data(), x, y, 2, 12, mem), StatusOk);
  // a[10] takes away 2048 * 100 / 4096 = 50, so the result is -42.
  EXPECT_EQ(y[0], 1 + 7 - 50);
  // For the second sample y[-9] = mem[1] = 0 stands ten back, so the 100 no longer counts and only
  // y[0] is added.
  EXPECT_EQ(y[1], 1 + y[0]);
  // The filter does not advance the history; a caller that filters block after block has to carry
  // the last ten outputs over itself.
  EXPECT_EQ(mem[0], 100);
  EXPECT_EQ(mem[9], 7);
}

TEST(SynthesisFilter, ArgumentChecksInOrder) {
  const Coeffs a = Unit(4096);
  int16_t x[4] = {1, 2, 3, 4};
  int16_t y[4] = {9, 9, 9, 9};
  // Calls with two faults fix the order of the checks: null pointer first, then length, then
  // scale. Here the scale of 11 is wrong too, yet the null pointer is reported.
  EXPECT_EQ(G729SynthesisFilter(nullptr, x, y, 4, 11, nullptr), StatusNullPointer);
  EXPECT_EQ(G729SynthesisFilter(a.data(), nullptr, y, 4, 12, nullptr), StatusNullPointer);
  EXPECT_EQ(G729SynthesisFilter(a.data(), x, nullptr, 0, 12, nullptr), StatusNullPointer);
  // Length 0 together with scale 11: the length is reported.
  EXPECT_EQ(G729SynthesisFilter(a.data(), x, y, 0, 11, nullptr), StatusBadLength);
  EXPECT_EQ(G729SynthesisFilter(a.data(), x, y, 4, 11, nullptr), StatusScaleRange);
  EXPECT_EQ(G729SynthesisFilter(a.data(), x, y, 4, 14, nullptr), StatusScaleRange);
  EXPECT_EQ(G729SynthesisFilterOverflow(a.data(), x, -1, 12, nullptr), StatusBadLength);
  EXPECT_EQ(G729SynthesisFilterInPlace(a.data(), x, 4, 14, nullptr), StatusScaleRange);
  EXPECT_EQ(G729SynthesisFilterNoMem(a.data(), y, 4, 11), StatusScaleRange);
  EXPECT_EQ(G729SynthesisFilterNoMem(a.data(), nullptr, 4, 12), StatusNullPointer);
  EXPECT_EQ(G729SynthesisFilterNoMem(a.data(), y, 0, 12), StatusBadLength);
  // Refused calls must leave the output, and the signal of the in-place forms, as they were.
  for (int16_t v : y) EXPECT_EQ(v, 9);
  EXPECT_EQ(x[0], 1);
}

// The lowest first sample in every slot: a0 x of exactly -2^(15 + scale)
// gives -32768 and is not marked; one step of a0 further shifts to below
// -32768, which is clamped and marked (status 12); a product of +-1 from the
// newest memory sample keeps the output at -32768 without a mark.
TEST(SynthesisFilter, LowestOutputInEverySlot) {
  // The second output has no input of its own, only feedback of -32768 through a1. For a1 = 1 at
  // scale 12 that is (32768 + 2048) >> 12 = 8; for a1 = -1 it is (-32768 + 2048) >> 12 = -8, as
  // the shift rounds down. Scale 13 halves both.
  const struct {
    int16_t a0;
    int16_t a1;
    int32_t scale;
    int32_t status;
    int16_t second;
  } cases[] = {{4096, 0, 12, 0, 0},   {4097, 0, 12, 12, 0},  {8192, 0, 13, 0, 0},
               {8193, 0, 13, 12, 0},  {4096, 1, 12, 0, 8},   {8192, 1, 13, 0, 4},
               {4096, -1, 12, 0, -8}, {8192, -1, 13, 0, -4}};
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    for (const auto& c : cases) {
      int16_t a[11] = {c.a0, c.a1};
      int16_t memory[10] = {};
      // The newest history sample, so that a1 adds or takes away exactly 1 in the first sum.
      memory[9] = 1;
      int16_t x[16] = {-32768};
      int16_t y[16];
      EXPECT_EQ(G729SynthesisFilter_Dispatch.CallSlot(slot, a, x, y, 16, c.scale, memory), c.status)
          << DispatchSlotName(slot) << " a0 " << c.a0 << " a1 " << c.a1;
      EXPECT_EQ(y[0], -32768) << DispatchSlotName(slot);
      EXPECT_EQ(y[1], c.second) << DispatchSlotName(slot) << " a0 " << c.a0 << " a1 " << c.a1;
    }
  }
}

// Runs random filters with and without history, so both the clamping and the wrapping rule are
// compared, status included.
TEST(SynthesisFilterOrder, OrderTenEqualsTheFixedForm) {
  testing::Random rnd(11);
  for (int trial = 0; trial < 50; ++trial) {
    Coeffs a{};
    a[0] = 4096;
    for (int k = 1; k <= 10; ++k) a[k] = static_cast<int16_t>(rnd.Range(-3000, 3000));
    int16_t mem[10], x[40];
    // History over the full 16-bit range, far louder than the input, to push the first outputs
    // towards the limits.
    for (auto& v : mem) v = rnd.Sample();
    for (auto& v : x) v = static_cast<int16_t>(rnd.Range(-4000, 4000));
    for (const int16_t* m : {static_cast<const int16_t*>(mem), static_cast<const int16_t*>(nullptr)}) {
      int16_t y1[40], y2[40];
      const PrimitiveStatus s1 = G729SynthesisFilter(a.data(), x, y1, 40, 12, m);
      const PrimitiveStatus s2 = G729SynthesisFilterOrder_Dispatch(a.data(), 10, x, y2, 40, m);
      ASSERT_EQ(s1, s2);
      ASSERT_EQ(0, std::memcmp(y1, y2, sizeof y1));
      int16_t sig1[40], sig2[40];
      // Separate copies, because the in-place forms destroy their input and x is needed again for
      // the second history.
      std::memcpy(sig1, x, sizeof x);
      std::memcpy(sig2, x, sizeof x);
      ASSERT_EQ(G729SynthesisFilterOverflow(a.data(), sig1, 40, 12, m),
                G729SynthesisFilterOrderOverflow_Dispatch(a.data(), 10, sig2, 40, m));
      ASSERT_EQ(0, std::memcmp(sig1, sig2, sizeof sig1));
      ASSERT_EQ(0, std::memcmp(sig1, y1, sizeof y1));  // in place equals separate output
    }
  }
}

TEST(SynthesisFilterOrder, OrderArgumentAndShortBlocks) {
  std::vector<int16_t> a(31, 0);
  a[0] = 4096;
  // The only feedback reaches 30 samples back. The block has just two samples, so the past values
  // come from the memory and none from y.
  a[30] = -2048;  // y[n] = x[n] + 0.5 y[n-30]
  std::vector<int16_t> mem(30, 0);
  mem[0] = 1000;  // y[-30]
  const int16_t x[2] = {10, 20};
  int16_t y[2];
  EXPECT_EQ(G729SynthesisFilterOrder(a.data(), 30, x, y, 2, mem.data()), StatusOk);
  // 10 + 1000 / 2 = 510; the next sample meets mem[1] = 0 and stays 20.
  EXPECT_EQ(y[0], 510);
  EXPECT_EQ(y[1], 20);
  EXPECT_EQ(G729SynthesisFilterOrder(a.data(), 0, x, y, 2, nullptr), StatusBadLength);
  EXPECT_EQ(G729SynthesisFilterOrder(a.data(), 0x18000, x, y, 2, nullptr), StatusBadLength);  // low 16 bits negative
  EXPECT_EQ(G729SynthesisFilterOrderOverflow(a.data(), -3, y, 2, nullptr), StatusBadLength);
  // Only the low 16 bits count, 0x001E = 30, so the result matches the first call.
  EXPECT_EQ(G729SynthesisFilterOrder(a.data(), 0x1001E, x, y, 2, mem.data()), StatusOk);  // counts as 30
  EXPECT_EQ(y[0], 510);
}

// Orders 8 and 16 with a memory: worked cases, and every slot against the
// generic loop over the lengths the processor forms take whole (order to 64)
// and just outside them, in place and apart, the memory left as it was.
TEST(SynthesisFilterOrder, OrdersEightAndSixteenInEverySlot) {
  struct Case {
    const char* name;
    int32_t order;
    std::vector<int16_t> a;    // a[0..order], the rest 0
    int16_t past;              // y[-1], the rest of the memory 0
    int16_t x0;                // x[0], the other inputs 0
    std::vector<int16_t> out;  // first outputs
    PrimitiveStatus status;
  };
  // At scale 12, 12288 is a gain of 3.0: 3 * 32767 + 2 is clamped, and a[1] = -4096 then repeats
  // 32767. With a[1] = -32768 each output adds 8 times the last: -20000 + 8 * 3000 = 4000, then
  // 32000, then 256000, which is clamped. In the plain case 100 + 1000 / 2 = 600 halves at every
  // step.
  const Case cases[] = {
      {"order 16 clips its first output", 16, {12288, -4096}, 2, 32767, {32767, 32767, 32767},
       StatusOverflow},
      {"order 8, -32768 feeds back +1.0 x 8", 8, {4096, -32768}, 3000, -20000, {4000, 32000, 32767},
       StatusOverflow},
      {"order 8 plain", 8, {4096, -2048}, 1000, 100, {600, 300, 150}, StatusOk},
      // The sum a[0] x - a[1] y[-1] lies one below -2^27: the output rounds
      // to -32768 itself, in range, so the call is not marked.
      {"order 8 just below -2^27", 8, {4096, 1}, 1, -32768, {-32768}, StatusOk},
      {"order 16 at -2^27", 16, {4096}, 0, -32768, {-32768, 0}, StatusOk},
  };
  // Declared outside the loop, so that it lives until all the slot changes below are done.
  ForcedSlot restore;
  for (int32_t slot = kSlotGeneric; slot <= HostMaxDispatchIndex(); ++slot) {
    // From here on the plain _Dispatch calls go to this slot, so the path that ordinary callers
    // take is tested, not CallSlot.
    SetCpuDispatchIndexForTesting(slot);
    for (const Case& c : cases) {
      // The buffers have exactly the size the call may use: order + 1 coefficients, order history
      // samples and a block of order samples.
      std::vector<int16_t> a(c.order + 1, 0), mem(c.order, 0), x(c.order, 0), y(c.order, 0);
      std::copy(c.a.begin(), c.a.end(), a.begin());
      mem[c.order - 1] = c.past;
      x[0] = c.x0;
      EXPECT_EQ(G729SynthesisFilterOrder_Dispatch(a.data(), c.order, x.data(), y.data(), c.order,
                                                  mem.data()),
                c.status)
          << c.name << " slot " << slot;
      for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(y[i], c.out[i]) << c.name << " " << i;
      // x still holds the input here, because the call above wrote to y; afterwards it must equal
      // y.
      EXPECT_EQ(G729SynthesisFilterOrderOverflow_Dispatch(a.data(), c.order, x.data(), c.order,
                                                          mem.data()),
                c.status)
          << c.name << " in place, slot " << slot;
      EXPECT_EQ(x, y) << c.name << " in place, slot " << slot;
    }
    // Seeded anew for each slot, so that all slots see the same filters and signals.
    testing::Random rnd(29);
    for (int32_t order : {8, 16}) {
      for (int32_t len : {order - 1, order, order + 1, order + 2, order + 3, 40, 63, 64, 65}) {
        // With 1500 the magnitudes sum to at most 4096 + 16 * 1500 = 28096. With 4000 even order 8
        // can reach 4096 + 8 * 4000 = 36096, past 2^15.
        for (int32_t spread : {1500, 4000}) {  // coefficient sums below and above 2^15
          for (int32_t level : {300, 32767}) {
            std::vector<int16_t> a(order + 1), mem(order), x(len), want(len), got(len);
            a[0] = 4096;
            for (int32_t k = 1; k <= order; ++k) a[k] = static_cast<int16_t>(rnd.Range(-spread, spread));
            for (auto& v : mem) v = static_cast<int16_t>(rnd.Range(-level, level));
            // One lower than for the history, so that at full level the input can reach -32768.
            for (auto& v : x) v = static_cast<int16_t>(rnd.Range(-level - 1, level));
            const std::vector<int16_t> memBefore = mem;
            // The direct call is the generic function whatever slot is set, and serves as the
            // reference.
            const PrimitiveStatus expected =
                G729SynthesisFilterOrder(a.data(), order, x.data(), want.data(), len, mem.data());
            EXPECT_EQ(G729SynthesisFilterOrder_Dispatch(a.data(), order, x.data(), got.data(), len,
                                                        mem.data()),
                      expected)
                << "slot " << slot << " order " << order << " len " << len;
            EXPECT_EQ(got, want) << "slot " << slot << " order " << order << " len " << len;
            EXPECT_EQ(G729SynthesisFilterOrderOverflow_Dispatch(a.data(), order, x.data(), len,
                                                                mem.data()),
                      expected);
            EXPECT_EQ(x, want) << "in place, slot " << slot << " order " << order << " len " << len;
            EXPECT_EQ(mem, memBefore);
          }
        }
      }
    }
  }
}

TEST(SynthesisFilterNoMem, ImpulseResponses) {
  Coeffs a = Unit(4096);
  a[1] = -4096;
  int16_t h[8];
  // A feedback of +1.0 holds the impulse of 4096 for ever.
  EXPECT_EQ(G729SynthesisFilterNoMem_Dispatch(a.data(), h, 8, 12), StatusOk);
  for (int16_t v : h) EXPECT_EQ(v, 4096);

  a[1] = -8192;
  int16_t g[6];
  G729SynthesisNoMemKernel(a.data(), g, 6, 12);
  // At scale 12, -8192 doubles each output: 4096, 8192, 16384, then 32768, which wraps to -32768.
  // Doubling that gives -65536, whose low 16 bits are 0, and the response stays there.
  const int16_t wrapping[6] = {4096, 8192, 16384, -32768, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g[i], wrapping[i]) << i;
  // At scale 13 the same -8192 is only 1.0, so the response is constant again.
  G729SynthesisNoMemKernel(a.data(), g, 6, 13);
  for (int16_t v : g) EXPECT_EQ(v, 4096);

  const Coeffs flat = Unit(4096);
  int16_t one[1] = {0};
  // A single sample, shorter than the filter order: only the impulse itself is produced.
  G729SynthesisNoMemKernel(flat.data(), one, 1, 12);
  EXPECT_EQ(one[0], 4096);
  G729SynthesisNoMemKernel(flat.data(), h, 8, 12);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(h[i], 0);
}

TEST(SynthesisFilterNoMem, EqualsFilteringAnImpulse) {
  testing::Random rnd(3);
  for (int trial = 0; trial < 40; ++trial) {
    Coeffs a{};
    a[0] = 4096;
    // Coefficients this large can make the response grow, so the two forms must also agree on how
    // it wraps.
    for (int k = 1; k <= 10; ++k) a[k] = static_cast<int16_t>(rnd.Range(-6000, 6000));
    int16_t h[40], y[40], x[40] = {4096};
    ASSERT_EQ(G729SynthesisFilterNoMem(a.data(), h, 40, 12), StatusOk);
    // Without a memory, because the impulse form wraps too; the clamping form would differ once
    // the response leaves 16 bits.
    ASSERT_EQ(G729SynthesisFilter(a.data(), x, y, 40, 12, nullptr), StatusOk);
    ASSERT_EQ(0, std::memcmp(h, y, sizeof h));
  }
}

// Heap blocks of exactly 11 coefficients, 10 history samples and 40 outputs let a memory checker
// catch access outside them. Only the status is tested, and a clamped block passes as well, since
// StatusOverflow is positive.
TEST(SynthesisFilter, ExactBufferSizes) {
  auto a = std::make_unique<int16_t[]>(11);
  a[0] = 4096;
  a[3] = 1000;
  auto x = std::make_unique<int16_t[]>(40);
  auto y = std::make_unique<int16_t[]>(40);
  auto mem = std::make_unique<int16_t[]>(10);
  for (int i = 0; i < 40; ++i) x[i] = static_cast<int16_t>(i * 97);
  EXPECT_GE(G729SynthesisFilter(a.get(), x.get(), y.get(), 40, 12, mem.get()), 0);
  EXPECT_GE(G729SynthesisFilterOverflow(a.get(), y.get(), 40, 12, mem.get()), 0);
  EXPECT_GE(G729SynthesisFilterInPlace(a.get(), y.get(), 40, 13, mem.get()), 0);
  EXPECT_GE(G729SynthesisFilterOrder(a.get(), 10, x.get(), y.get(), 40, mem.get()), 0);
  EXPECT_GE(G729SynthesisFilterOrderOverflow(a.get(), 10, y.get(), 40, mem.get()), 0);
  EXPECT_GE(G729SynthesisFilterNoMem(a.get(), y.get(), 40, 12), 0);
  // The shortest block, where a write of a whole vector would run past the end.
  auto one = std::make_unique<int16_t[]>(1);
  EXPECT_GE(G729SynthesisFilterNoMem(a.get(), one.get(), 1, 12), 0);
}

// ---- Equivalence cases -------------------------------------------------------------

// Mostly filter-like sets (some whose magnitudes sum past 2^15, where the
// saturating forms clip partial sums); now and then full-scale sets with a
// -32768 among them.
int16_t* Coefficients(testing::CaseContext& ctx, int32_t order) {
  // About one draw in six takes the full-scale set.
  if (ctx.Int(0, 5) == 0) {
    int16_t* a = ctx.InputRange(order + 1, -32768, 32767);
    // The position starts at 1, so the extreme value falls on a feedback coefficient and not on
    // the gain a[0].
    a[ctx.Int(1, order)] = -32768;
    return a;
  }
  int16_t* a = ctx.InputRange(order + 1, -6000, 6000);
  // Gain 1.0 at scale 12, as in a usual LPC set.
  a[0] = 4096;
  return a;
}

G729_EQUIVALENCE_CASE(G729SynthesisFilter) {
  const int32_t n = ctx.Length(40);
  const int16_t* a = Coefficients(ctx, 10);
  const int16_t* x = ctx.Input(n);
  // Half the draws have no history, which switches the filter from clamping to wrapping.
  const int16_t* mem = ctx.Int(0, 1) ? ctx.Input(10) : nullptr;
  // 11 and 14 are refused, so the slots must agree on the refusal too.
  const int32_t scale = static_cast<int32_t>(ctx.Int(11, 14));
  int16_t* y = ctx.Output(n);
  ctx.RecordStatus(G729SynthesisFilter_Dispatch.CallSlot(ctx.slot(), a, x, y, n, scale, mem));
  ctx.Record(y, n);
}

G729_EQUIVALENCE_CASE(G729SynthesisFilterOverflow) {
  const int32_t n = ctx.Length(40);
  const int16_t* a = Coefficients(ctx, 10);
  // Input and output are the same buffer, so the recorded samples are the filtered ones.
  int16_t* s = ctx.Input(n);
  const int16_t* mem = ctx.Int(0, 1) ? ctx.Input(10) : nullptr;
  ctx.RecordStatus(G729SynthesisFilterOverflow_Dispatch.CallSlot(ctx.slot(), a, s, n, 12, mem));
  ctx.Record(s, n);
}

G729_EQUIVALENCE_CASE(G729SynthesisFilterInPlace) {
  const int32_t n = ctx.Length(40);
  const int16_t* a = Coefficients(ctx, 10);
  int16_t* s = ctx.Input(n);
  const int16_t* mem = ctx.Int(0, 1) ? ctx.Input(10) : nullptr;
  // Scale 13 here and 12 in the case above, so the two in-place forms cover both shifts between
  // them.
  ctx.RecordStatus(G729SynthesisFilterInPlace_Dispatch.CallSlot(ctx.slot(), a, s, n, 13, mem));
  ctx.Record(s, n);
}

G729_EQUIVALENCE_CASE(G729SynthesisFilterOrder) {
  const int32_t n = ctx.Length(40);
  // Orders on both sides of 10. The coefficient set grows to order + 1 values and the history to
  // order samples.
  const int32_t order = static_cast<int32_t>(ctx.Int(1, 30));
  const int16_t* a = Coefficients(ctx, order);
  const int16_t* x = ctx.Input(n);
  const int16_t* mem = ctx.Int(0, 1) ? ctx.Input(order) : nullptr;
  int16_t* y = ctx.Output(n);
  ctx.RecordStatus(G729SynthesisFilterOrder_Dispatch.CallSlot(ctx.slot(), a, order, x, y, n, mem));
  ctx.Record(y, n);
}

G729_EQUIVALENCE_CASE(G729SynthesisFilterOrderOverflow) {
  const int32_t n = ctx.Length(40);
  const int32_t order = static_cast<int32_t>(ctx.Int(1, 30));
  const int16_t* a = Coefficients(ctx, order);
  int16_t* s = ctx.Input(n);
  const int16_t* mem = ctx.Int(0, 1) ? ctx.Input(order) : nullptr;
  ctx.RecordStatus(G729SynthesisFilterOrderOverflow_Dispatch.CallSlot(ctx.slot(), a, order, s, n, mem));
  ctx.Record(s, n);
}

// Filters whose coefficient magnitudes mostly sum below a0's 1.0 (stable)
// over calls of up to four 64-sample stretches, the input's level rising along
// the call: the early stretches run as plain sums, later ones clip or grow
// past the bound where no partial sum can clip. Both saturating forms, the
// output apart from or over the input.
G729_EQUIVALENCE_CASE(G729SynthesisFilterRisingLevel) {
  const int32_t n = static_cast<int32_t>(ctx.Int(1, 256));
  // With 400 the ten feedback magnitudes sum to at most 4000, just under the 4096 of a[0], so the
  // filter is stable. With 2000, one draw in four, they may go far beyond it.
  const int16_t spread = static_cast<int16_t>(ctx.Int(0, 3) == 0 ? 2000 : 400);
  int16_t* a = ctx.InputRange(11, static_cast<int16_t>(-spread), spread);
  a[0] = static_cast<int16_t>(ctx.Int(0, 4) == 0 ? ctx.Int(-32768, 32767) : 4096);
  int16_t* x = ctx.Input(n);
  const int64_t top = ctx.Int(1, 4096);
  // The factor starts at 1/4096 and rises to no more than top/4096: an input of 32767 becomes 7 at
  // i = 0. As the factor never passes 1, the result always fits in 16 bits.
  for (int32_t i = 0; i < n; ++i) x[i] = static_cast<int16_t>(x[i] * (1 + top * i / n) / 4096);
  const int16_t* mem = ctx.Int(0, 3) ? ctx.InputRange(10, -4000, 4000) : nullptr;
  const int32_t scale = static_cast<int32_t>(ctx.Int(12, 13));
  if (ctx.Int(0, 1)) {
    // Output apart from the input; the other branch filters over it.
    int16_t* y = ctx.Output(n);
    ctx.RecordStatus(G729SynthesisFilter_Dispatch.CallSlot(ctx.slot(), a, x, y, n, scale, mem));
    ctx.Record(y, n);
  } else {
    ctx.RecordStatus(G729SynthesisFilterOverflow_Dispatch.CallSlot(ctx.slot(), a, x, n, scale, mem));
    ctx.Record(x, n);
  }
}

// Orders 8 and 16 with a memory over lengths around the processor forms'
// block (order to 64), coefficients mostly small enough for the plain sum,
// inputs from quiet to full scale; apart or in place.
G729_EQUIVALENCE_CASE(G729SynthesisFilterOrder8Or16) {
  const int32_t order = ctx.Int(0, 1) ? 16 : 8;
  // From one sample below the order to two past 64, so both edges of the block range are crossed.
  const int32_t n = static_cast<int32_t>(ctx.Int(order - 1, 66));
  // 32000 / (order + 2) is 3200 for order 8 and 1777 for order 16. With a[0] = 4096 the magnitudes
  // then sum to at most 29696 and 32528, both below 2^15; 6000 can exceed that.
  const int16_t spread = static_cast<int16_t>(ctx.Int(0, 3) == 0 ? 6000 : 32000 / (order + 2));
  int16_t* a = ctx.InputRange(order + 1, static_cast<int16_t>(-spread), spread);
  if (ctx.Int(0, 3) != 0) a[0] = 4096;
  const int16_t* mem = ctx.Input(order);
  int16_t* x = ctx.Input(n);
  if (ctx.Int(0, 1)) {
    int16_t* y = ctx.Output(n);
    ctx.RecordStatus(G729SynthesisFilterOrder_Dispatch.CallSlot(ctx.slot(), a, order, x, y, n, mem));
    ctx.Record(y, n);
  } else {
    ctx.RecordStatus(
        G729SynthesisFilterOrderOverflow_Dispatch.CallSlot(ctx.slot(), a, order, x, n, mem));
    ctx.Record(x, n);
  }
  // The history is recorded as well, so a build that wrote to it would differ.
  ctx.Record(mem, order);
}

G729_EQUIVALENCE_CASE(G729SynthesisFilterNoMem) {
  const int32_t n = ctx.Length(40);
  // Coefficients are not limited to filter-like sets here, a[0] included, so the response may wrap
  // at almost any sample.
  const int16_t* a = ctx.Input(11);
  int16_t* y = ctx.Output(n);
  const int32_t scale = static_cast<int32_t>(ctx.Int(12, 13));
  ctx.RecordStatus(G729SynthesisFilterNoMem_Dispatch.CallSlot(ctx.slot(), a, y, n, scale));
  ctx.Record(y, n);
}

}  // namespace
}  // namespace g729
