// Processor variants of the vector primitives: every slot the host runs gives
// the generic result on exactly sized buffers (so that AddressSanitizer sees
// any read or write past either end), at every element offset and length up
// to 70, and on the worked values of the kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/vector/vector_ops.h"
#include "codec/g729/vector/vector_ops_variants.h"

namespace g729 {
namespace {

// A heap block of exactly `offset + n` elements; data() points at the offset,
// so the last element is the last byte of the allocation.
class ExactBuffer {
 public:
  // The block is left uninitialised, including the `offset` elements in front of data(), so Fill
  // must run before the samples are read. Each unit of offset moves data() 2 bytes further from
  // the start of the allocation, which is how the tests vary alignment.
  ExactBuffer(int32_t n, int32_t offset)
      : storage_(new int16_t[static_cast<size_t>(n + offset)]), n_(n), offset_(offset) {}
  int16_t* data() { return storage_.get() + offset_; }
  int32_t size() const { return n_; }
  // Copies only the n_ elements from the offset on; the leading offset elements are never read, as
  // nothing initialises them.
  std::vector<int16_t> Contents() const {
    return std::vector<int16_t>(storage_.get() + offset_, storage_.get() + offset_ + n_);
  }
  // `v` must hold at least n_ elements, since the loop runs to n_ and does not look at v.size().
  void Fill(const std::vector<int16_t>& v) {
    for (int32_t i = 0; i < n_; ++i) data()[i] = v[static_cast<size_t>(i)];
  }

 private:
  std::unique_ptr<int16_t[]> storage_;
  int32_t n_;
  int32_t offset_;
};

// Makes n samples of one kind: 0 takes whatever Sample() gives, 1 mixes the two 16-bit extremes at
// random, 2 is constant and draws nothing from `r`, and any other kind gives small values around
// zero, where signs and rounding matter most. The generator is shared by the caller, so adding or
// dropping a call changes the data of every later one that draws from it.
std::vector<int16_t> Values(testing::Random& r, int32_t n, int kind) {
  std::vector<int16_t> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0: v[i] = r.Sample(); break;
      case 1: v[i] = (r.Next() & 1) ? 32767 : -32768; break;
      // -32768 is the one 16-bit value whose negation does not fit, and its square, 2^30, is the
      // largest product of two samples.
      case 2: v[i] = -32768; break;
      default: v[i] = static_cast<int16_t>(r.Range(-3, 3)); break;
    }
  }
  return v;
}

// Runs `call` (which fills a result record for one slot) for the generic slot
// and every supported slot, on exact buffers at every offset and length.
using SlotRun = std::function<std::vector<int64_t>(int32_t slot, int32_t n, int32_t offset,
                                                   const std::vector<int16_t>& a,
                                                   const std::vector<int16_t>& b, int32_t arg)>;

// Compares status and output of each slot from 1 up to the highest the host supports with the
// generic slot, for four data kinds, lengths 1..70, offsets 0..7 and each value in `args`. The
// ASSERT leaves only this function at the first mismatch, so the calling test still goes on to its
// next primitive.
void ExpectAllSlotsAgree(const char* name, const std::vector<int32_t>& args, const SlotRun& run) {
  const int32_t maxSlot = HostMaxDispatchIndex();
  testing::Random r(0x5157ull);
  for (int kind = 0; kind < 4; ++kind) {
    for (int32_t n = 1; n <= 70; ++n) {
      for (int32_t offset = 0; offset < 8; ++offset) {
        const std::vector<int16_t> a = Values(r, n, kind);
        // The second operand takes the next kind, so 0, 1, 2, 3 pair with 1, 2, 2, 0. Kind 2 is
        // kept paired with itself so that both operands are all -32768, which gives the largest
        // sums of products: 70 * 2^30 at n = 70.
        const std::vector<int16_t> b = Values(r, n, kind == 2 ? 2 : (kind + 1) % 4);
        for (int32_t arg : args) {
          // Each run builds and fills its own buffers from `a` and `b`, so a primitive that works
          // in place cannot pass altered input on to the next slot.
          const std::vector<int64_t> want = run(kSlotGeneric, n, offset, a, b, arg);
          for (int32_t slot = 1; slot <= maxSlot; ++slot) {
            ASSERT_EQ(run(slot, n, offset, a, b, arg), want)
                << name << " slot " << DispatchSlotName(slot) << " n " << n << " offset "
                << offset << " kind " << kind << " arg " << arg;
          }
        }
      }
    }
  }
}

// Call as Record(status, buffer.Contents()) only with the status already in a
// variable: the order in which arguments are evaluated is unspecified.
std::vector<int64_t> Record(int32_t status, const std::vector<int16_t>& v) {
  // The status goes first and the samples after it, so one vector comparison covers both, and a
  // variant that returns the right status with wrong data still fails.
  std::vector<int64_t> out{static_cast<int64_t>(status)};
  out.insert(out.end(), v.begin(), v.end());
  return out;
}

// The shift kernels take only 1..15, so 1, 5 and 15 can reach them, while -1, 0, 16 and 40 have to
// be settled before a kernel is called.
const std::vector<int32_t> kShifts = {-1, 0, 1, 5, 15, 16, 40};
// One dummy value makes the argument loop run once; with an empty list nothing would be compared.
const std::vector<int32_t> kNoArg = {0};

// Where a primitive has several buffers, their offsets are derived from `off` by different rules,
// so a variant meets operands that are aligned differently from one another as well as from a
// block boundary.
TEST(VectorVariants, ElementWiseOnExactBuffers) {
  ExpectAllSlotsAgree("VecZero16", kNoArg, [](int32_t slot, int32_t n, int32_t off, auto& a, auto&, int32_t) {
    ExactBuffer d(n, off);
    d.Fill(a);
    const int32_t st = VecZero16_Dispatch.CallSlot(slot, d.data(), n);
    return Record(st, d.Contents());
  });
  ExpectAllSlotsAgree("VecCopy16", kNoArg, [](int32_t slot, int32_t n, int32_t off, auto& a, auto& b, int32_t) {
    // off and 7 - off are never equal (0 with 7, 3 with 4), so source and destination are never at
    // the same offset here.
    ExactBuffer s(n, off), d(n, 7 - off);
    s.Fill(a);
    // The destination starts with known data that is the same for every slot, so an element a
    // variant fails to write keeps its value from `b` and differs from the generic output wherever
    // the two inputs differ.
    d.Fill(b);
    const int32_t st = VecCopy16_Dispatch.CallSlot(slot, s.data(), d.data(), n);
    return Record(st, d.Contents());
  });
  ExpectAllSlotsAgree("VecAdd16", kNoArg, [](int32_t slot, int32_t n, int32_t off, auto& a, auto& b, int32_t) {
    ExactBuffer x(n, off), y(n, (off + 3) % 8), d(n, 7 - off);
    x.Fill(a);
    y.Fill(b);
    const int32_t st = VecAdd16_Dispatch.CallSlot(slot, x.data(), y.data(), d.data(), n);
    return Record(st, d.Contents());
  });
  ExpectAllSlotsAgree("VecSub16", kNoArg, [](int32_t slot, int32_t n, int32_t off, auto& a, auto& b, int32_t) {
    // Here the destination shares the offset of the first operand while the second is 5 elements
    // away modulo 8, a pairing the VecAdd16 case above does not have.
    ExactBuffer x(n, off), y(n, (off + 5) % 8), d(n, off);
    x.Fill(a);
    y.Fill(b);
    const int32_t st = VecSub16_Dispatch.CallSlot(slot, x.data(), y.data(), d.data(), n);
    return Record(st, d.Contents());
  });
  ExpectAllSlotsAgree("VecSub16InPlace", kNoArg, [](int32_t slot, int32_t n, int32_t off, auto& a, auto& b, int32_t) {
    ExactBuffer x(n, off), y(n, (off + 1) % 8);
    x.Fill(a);
    y.Fill(b);
    const int32_t st = VecSub16InPlace_Dispatch.CallSlot(slot, x.data(), y.data(), n);
    // The second buffer is both operand and destination, so it is the one recorded.
    return Record(st, y.Contents());
  });
  ExpectAllSlotsAgree("VecAbs16InPlace", kNoArg, [](int32_t slot, int32_t n, int32_t off, auto& a, auto&, int32_t) {
    ExactBuffer x(n, off);
    x.Fill(a);
    const int32_t st = VecAbs16InPlace_Dispatch.CallSlot(slot, x.data(), n);
    return Record(st, x.Contents());
  });
  // 65535 and 0x10005 do not fit in 16 bits; their low halves are -1 and 5. They show whether a
  // variant reduces the int32_t constant in the same way as the generic body.
  ExpectAllSlotsAgree("VecAddConst16InPlace", {0, 1, -1, 65535, 32767, -32768, 0x10005},
                      [](int32_t slot, int32_t n, int32_t off, auto& a, auto&, int32_t v) {
    ExactBuffer x(n, off);
    x.Fill(a);
    const int32_t st = VecAddConst16InPlace_Dispatch.CallSlot(slot, v, x.data(), n);
    return Record(st, x.Contents());
  });
  // A positive scale divides the sum by 2^scale and a negative one multiplies it. At 17 even the
  // largest magnitude, 65536, becomes 0.5 and rounds to 0, while at 16 it is still 1. At -15 a sum
  // of -1 gives exactly -32768 and a sum of 1 already saturates, so the list has values on both
  // sides of these limits.
  ExpectAllSlotsAgree("VecAddScaled16InPlace", {-40, -16, -15, -7, -1, 0, 1, 2, 3, 15, 16, 17},
                      [](int32_t slot, int32_t n, int32_t off, auto& a, auto& b, int32_t scale) {
    ExactBuffer x(n, off), y(n, 7 - off);
    x.Fill(a);
    y.Fill(b);
    const int32_t st = VecAddScaled16InPlace_Dispatch.CallSlot(slot, x.data(), y.data(), n, scale);
    return Record(st, y.Contents());
  });
}

// The in-place forms take the shift before the buffer and the two-buffer forms take it between
// source and destination, so the CallSlot arguments below differ in order.
TEST(VectorVariants, ShiftsOnExactBuffers) {
  ExpectAllSlotsAgree("VecShiftRight16InPlace", kShifts, [](int32_t slot, int32_t n, int32_t off, auto& a, auto&, int32_t s) {
    ExactBuffer x(n, off);
    x.Fill(a);
    const int32_t st = VecShiftRight16InPlace_Dispatch.CallSlot(slot, s, x.data(), n);
    return Record(st, x.Contents());
  });
  ExpectAllSlotsAgree("VecShiftLeft16InPlace", kShifts, [](int32_t slot, int32_t n, int32_t off, auto& a, auto&, int32_t s) {
    ExactBuffer x(n, off);
    x.Fill(a);
    const int32_t st = VecShiftLeft16InPlace_Dispatch.CallSlot(slot, s, x.data(), n);
    return Record(st, x.Contents());
  });
  ExpectAllSlotsAgree("VecShiftRight16", kShifts, [](int32_t slot, int32_t n, int32_t off, auto& a, auto& b, int32_t s) {
    ExactBuffer x(n, off), d(n, 7 - off);
    x.Fill(a);
    d.Fill(b);
    const int32_t st = VecShiftRight16_Dispatch.CallSlot(slot, x.data(), s, d.data(), n);
    return Record(st, d.Contents());
  });
  ExpectAllSlotsAgree("VecShiftLeft16", kShifts, [](int32_t slot, int32_t n, int32_t off, auto& a, auto& b, int32_t s) {
    ExactBuffer x(n, off), d(n, (off + 2) % 8);
    x.Fill(a);
    d.Fill(b);
    const int32_t st = VecShiftLeft16_Dispatch.CallSlot(slot, x.data(), s, d.data(), n);
    return Record(st, d.Contents());
  });
}

TEST(VectorVariants, ReductionsOnExactBuffers) {
  // With n = 70 and all samples -32768 the exact sum is 70 * 2^30 = 75161927680, far beyond 32
  // bits. Scale 31 brings it down to 35, and small or negative scales drive it into saturation.
  ExpectAllSlotsAgree("VecDotProduct16", {-40, -31, -3, 0, 1, 2, 15, 31, 40},
                      [](int32_t slot, int32_t n, int32_t off, auto& a, auto& b, int32_t scale) {
    ExactBuffer x(n, off), y(n, (off + 3) % 8);
    x.Fill(a);
    y.Fill(b);
    // The recorded result starts from a fixed pattern, so a variant that reports success without
    // storing anything yields the pattern instead of the generic value.
    int32_t r = 0x5A5A5A5A;
    const int32_t st = VecDotProduct16_Dispatch.CallSlot(slot, x.data(), y.data(), n, &r, scale);
    return std::vector<int64_t>{st, r};
  });
  // At most 2^31 - 1 samples of magnitude 2^15 can be summed, which stays below 2^46, so from
  // scale 47 up every quotient is under one half and rounds to 0. At -31 a sum of -1 lands exactly
  // on -2^31 while a sum of 1 saturates; at -32 both saturate.
  ExpectAllSlotsAgree("VecSum16", {-40, -32, -31, -1, 0, 1, 2, 47, 48, 49, 60},
                      [](int32_t slot, int32_t n, int32_t off, auto& a, auto&, int32_t scale) {
    ExactBuffer x(n, off);
    x.Fill(a);
    int32_t r = 0x5A5A5A5A;
    const int32_t st = VecSum16_Dispatch.CallSlot(slot, x.data(), n, &r, scale);
    return std::vector<int64_t>{st, r};
  });
  ExpectAllSlotsAgree("VecMin16", kNoArg, [](int32_t slot, int32_t n, int32_t off, auto& a, auto&, int32_t) {
    ExactBuffer x(n, off);
    x.Fill(a);
    int16_t m = 0x5A5A;
    const int32_t st = VecMin16_Dispatch.CallSlot(slot, x.data(), n, &m);
    return std::vector<int64_t>{st, m};
  });
  ExpectAllSlotsAgree("VecMax16", kNoArg, [](int32_t slot, int32_t n, int32_t off, auto& a, auto&, int32_t) {
    ExactBuffer x(n, off);
    x.Fill(a);
    int16_t m = 0x5A5A;
    const int32_t st = VecMax16_Dispatch.CallSlot(slot, x.data(), n, &m);
    return std::vector<int64_t>{st, m};
  });
}

// Minimum and maximum at every position, for lengths 1..40.
TEST(VectorVariants, MinMaxFoundAtEveryPosition) {
  const int32_t maxSlot = HostMaxDispatchIndex();
  for (int32_t n = 1; n <= 40; ++n) {
    for (int32_t at = 0; at < n; ++at) {
      // Besides full scale, -5 is tried because it lies close to the background values, so a
      // search must really compare and cannot succeed by spotting an extreme bit pattern. Both are
      // below the background of 100 and up, so the minimum is unique.
      for (int16_t extreme : {int16_t{-32768}, int16_t{-5}}) {
        ExactBuffer x(n, 1);
        for (int32_t i = 0; i < n; ++i) x.data()[i] = static_cast<int16_t>(100 + i);
        x.data()[at] = extreme;
        for (int32_t slot = 0; slot <= maxSlot; ++slot) {
          // 0 is neither expected minimum, so a call that stores nothing fails. The maximum below
          // reuses `m`, which then holds a negative minimum and again cannot match by accident.
          int16_t m = 0;
          ASSERT_EQ(VecMin16_Dispatch.CallSlot(slot, x.data(), n, &m), StatusOk);
          EXPECT_EQ(m, extreme) << "slot " << slot << " n " << n << " at " << at;
          // The background is turned negative, at most -100, so that 32767 or 4 placed at `at`
          // becomes the only maximum. The same buffer serves both searches.
          for (int32_t i = 0; i < n; ++i) x.data()[i] = static_cast<int16_t>(-(100 + i));
          x.data()[at] = static_cast<int16_t>(-extreme - 1);  // 32767 or 4
          ASSERT_EQ(VecMax16_Dispatch.CallSlot(slot, x.data(), n, &m), StatusOk);
          EXPECT_EQ(m, static_cast<int16_t>(-extreme - 1)) << "slot " << slot << " n " << n;
          // Puts the minimum pattern back, since the next slot starts with VecMin16 on this
          // buffer.
          for (int32_t i = 0; i < n; ++i) x.data()[i] = static_cast<int16_t>(100 + i);
          x.data()[at] = extreme;
        }
      }
    }
  }
}

// Moves with every overlap in both directions, below and above 64 bytes.
TEST(VectorVariants, MoveAtEveryOverlap) {
  const int32_t maxSlot = HostMaxDispatchIndex();
  for (int32_t n : {1, 7, 8, 9, 31, 32, 33, 70}) {
    // Gap 0 moves a range onto itself, 1 to n - 1 overlap, n makes the ranges adjacent and n + 1
    // leaves one element between them.
    for (int32_t gap = 0; gap <= n + 1; ++gap) {
      for (bool up : {false, true}) {
        std::vector<int16_t> want;
        for (int32_t slot = 0; slot <= maxSlot; ++slot) {
          ExactBuffer buf(n + gap, 0);
          // The values are distinct (at most i = 140, giving 680), so an element that lands in the
          // wrong place or is overwritten before it is read shows up.
          for (int32_t i = 0; i < n + gap; ++i) buf.data()[i] = static_cast<int16_t>(i * 7 - 300);
          // With `up` the destination is above the source, and an ascending copy would overwrite
          // source elements before reading them; in the other direction a descending copy would.
          // Both branches are therefore needed to cover the choice of direction.
          const int16_t* src = up ? buf.data() : buf.data() + gap;
          int16_t* dst = up ? buf.data() + gap : buf.data();
          ASSERT_EQ(VecMove16_Dispatch.CallSlot(slot, src, dst, n), StatusOk);
          if (slot == 0) {
            // Slot 0 has to run first, as its result is the reference for the others. The whole
            // buffer is kept, not just the destination, so changes to source elements outside the
            // destination are compared too.
            want = buf.Contents();
          } else {
            EXPECT_EQ(buf.Contents(), want) << "slot " << slot << " n " << n << " gap " << gap;
          }
        }
      }
    }
  }
}

// The generic copy of overlapping ranges is a forward element copy; every
// variant keeps that result.
TEST(VectorVariants, CopyOfOverlappingRangesMatchesGeneric) {
  const int32_t maxSlot = HostMaxDispatchIndex();
  for (int32_t n : {5, 8, 20, 40}) {
    // Gaps 1 and 3 are shorter than an eight-sample block and gap 8 is exactly one block. With a
    // forward element copy, n = 5 and gap 3 turn 0..7 into 0,1,2,0,1,2,0,1, because later reads
    // see samples already written. Loading a whole block before storing it would lose that
    // repetition.
    for (int32_t gap : {1, 3, 8}) {
      std::vector<int16_t> want;
      for (int32_t slot = 0; slot <= maxSlot; ++slot) {
        ExactBuffer buf(n + gap, 0);
        for (int32_t i = 0; i < n + gap; ++i) buf.data()[i] = static_cast<int16_t>(i);
        ASSERT_EQ(VecCopy16_Dispatch.CallSlot(slot, buf.data(), buf.data() + gap, n), StatusOk);
        if (slot == 0) want = buf.Contents();
        else EXPECT_EQ(buf.Contents(), want) << "slot " << slot;
      }
    }
  }
}

// Ties the kernels of one level to its dispatch slot. The kernels are called by address rather
// than through a dispatch row, so the slot is what tells whether the host can run them.
struct LevelKernels {
  int32_t slot;
  void (*dot)(const int16_t*, const int16_t*, int32_t, int64_t*);
  int32_t (*sum)(const int16_t*, int32_t, int32_t);
};
const LevelKernels kLevels[] = {
    {kSlotSse2, &VecDotProduct16Kernel_SSE2, &VecSum16Kernel_SSE2},
    {kSlotSse3, &VecDotProduct16Kernel_SSE3, &VecSum16Kernel_SSE3},
    {kSlotSsse3, &VecDotProduct16Kernel_SSSE3, &VecSum16Kernel_SSSE3},
    {kSlotSse41, &VecDotProduct16Kernel_SSE41, &VecSum16Kernel_SSE41},
    {kSlotAvx, &VecDotProduct16Kernel_AVX, &VecSum16Kernel_AVX},
};

TEST(VectorVariants, DotProductKernelWorkedValues) {
  for (const LevelKernels& k : kLevels) {
    // Slots are numbered in rising order of level, so a slot above the host maximum means
    // instructions the processor may not have, and calling such a kernel could stop the test
    // program.
    if (k.slot > HostMaxDispatchIndex()) continue;
    for (int32_t off = 0; off < 8; ++off) {
      ExactBuffer a(16, off), b(16, 7 - off);
      for (int32_t i = 0; i < 16; ++i) a.data()[i] = b.data()[i] = -32768;
      int64_t acc = 0;
      k.dot(a.data(), b.data(), 16, &acc);
      // 16 products of 2^30 give 2^34. Already two of them make 2^31, one more than a signed
      // 32-bit value holds, so pairwise sums must not be taken as signed 32-bit numbers.
      EXPECT_EQ(acc, int64_t{1} << 34) << "slot " << k.slot << " offset " << off;
    }
    // The two ranges start 1 and 2 elements in, so they differ in alignment, and the last index
    // read is 65537 of 65538. 65536 products of 2^30 add up to 2^46.
    std::vector<int16_t> big(65536 + 3, -32768);
    int64_t acc = 0;
    k.dot(big.data() + 1, big.data() + 2, 65536, &acc);
    EXPECT_EQ(acc, int64_t{1} << 46);
    const int16_t m1 = -1, p1 = 1;
    // `acc` still holds 2^46 here, so getting -1 shows that the kernel stores its sum and does not
    // add to the old value. A single element also takes the path shorter than a block, and its
    // negative product must be sign-extended to 64 bits.
    k.dot(&m1, &p1, 1, &acc);
    EXPECT_EQ(acc, -1);
  }
}

TEST(VectorVariants, DotProductOfFullScaleVectors) {
  std::vector<int16_t> v(1000, -32768);
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    int32_t r = 0;
    // 1000 * 2^30 divided by 2^10 is 1000 * 2^20 = 1048576000, which fits. With scale 8 it is
    // 4194304000, above 2^31 - 1, so the result saturates.
    ASSERT_EQ(VecDotProduct16_Dispatch.CallSlot(slot, v.data(), v.data(), 1000, &r, 10), StatusOk);
    EXPECT_EQ(r, 1048576000) << "slot " << slot;
    ASSERT_EQ(VecDotProduct16_Dispatch.CallSlot(slot, v.data(), v.data(), 1000, &r, 8), StatusOk);
    EXPECT_EQ(r, 2147483647) << "slot " << slot;
  }
}

TEST(VectorVariants, SumKernelWorkedValues) {
  struct Case {
    int32_t len;
    int16_t fill;
    int32_t scale;
    int32_t want;
  };
  // 65536 samples of -32768 sum to exactly -2^31, and one more saturates. With scale 1, sums 3 and
  // 5 are 1.5 and 2.5 and both round to the even 2; -1 and -3 are -0.5 and -1.5 and give 0 and -2.
  // 32770 samples of 32767 sum to 1073774590, which fits until scale -1 doubles it to 2147549180.
  // Scale 100 is wider than any integer shift, yet must still give 0.
  const Case kCases[] = {
      {65536, -32768, 0, -2147483647 - 1}, {65537, -32768, 0, -2147483647 - 1},
      {65536, 32767, 0, 2147418112},       {3, 1, 1, 2},
      {5, 1, 1, 2},                        {1, -1, 1, 0},
      {3, -1, 1, -2},                      {7, 5, 100, 0},
      {1, 1, -40, 2147483647},             {1, -1, -40, -2147483647 - 1},
      {1, 0, -40, 0},                      {32770, 32767, -1, 2147483647},
      {65536, 32767, 47, 0},               {65536, -32768, 31, -1},
  };
  for (const LevelKernels& k : kLevels) {
    if (k.slot > HostMaxDispatchIndex()) continue;
    for (const Case& c : kCases) {
      std::vector<int16_t> v(static_cast<size_t>(c.len), c.fill);
      EXPECT_EQ(k.sum(v.data(), c.len, c.scale), c.want)
          << "slot " << k.slot << " len " << c.len << " scale " << c.scale;
      int32_t generic = 0;
      // The generic function is held to the same table, so a value shared by all kernels but wrong
      // cannot pass.
      ASSERT_EQ(VecSum16(v.data(), c.len, &generic, c.scale), StatusOk);
      EXPECT_EQ(generic, c.want);
    }
  }
}

// The sums are integer throughout: the floating-point rounding mode changes nothing.
TEST(VectorVariants, SumIgnoresRoundingMode) {
  std::vector<int16_t> v(101);
  // The samples run from -16000 to 16100 and sum to 5050. At scale 2 that is 1262.5, which goes to
  // the even 1262, where rounding upward would give 1263; at scale 4 it is 315.625, giving 316,
  // where rounding downward would give 315. The early terms wrap as size_t and become negative
  // through the cast.
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(i * 321 - 16000);
  const int previous = std::fegetround();
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    for (int32_t scale = -40; scale <= 60; ++scale) {
      int32_t want = 0;
      VecSum16(v.data(), 101, &want, scale);
      for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
        int32_t got = 0;
        VecSum16_Dispatch.CallSlot(slot, v.data(), 101, &got, scale);
        // This must stay an EXPECT: an ASSERT would return at once and skip the call that restores
        // the rounding mode.
        EXPECT_EQ(got, want) << "slot " << slot << " scale " << scale;
      }
    }
  }
  // The rounding mode belongs to the thread and outlasts the test, so it has to be put back for
  // whatever runs next.
  std::fesetround(previous);
}

TEST(VectorVariants, ScaledAddWorkedValues) {
  struct Case {
    int16_t a, b;
    int32_t scale;
    int16_t want;
  };
  // The sum is formed at full width and scaled before it is saturated: 32767 + 32767 at scale 1 is
  // 65534 / 2 = 32767, while saturating first would give 16384. Halves go to even, so 6 / 4 and 10
  // / 4 both give 2 and 2 / 4 gives 0. At scale -16 any nonzero sum saturates by its sign, but 5 -
  // 5 stays 0.
  const Case kCases[] = {
      {1, 0, 1, 0},         {3, 0, 1, 2},          {5, 0, 1, 2},          {-1, 0, 1, 0},
      {-3, 0, 1, -2},       {-5, 0, 1, -2},        {32767, 32767, 1, 32767},
      {-32768, -32768, 1, -32768},                 {6, 0, 2, 2},          {10, 0, 2, 2},
      {2, 0, 2, 0},         {-2, 0, 2, 0},         {-6, 0, 2, -2},        {32767, 32767, 16, 1},
      {-32768, -32768, 16, -1},                    {32767, 1, 16, 0},     {16383, 0, -1, 32766},
      {16384, 0, -1, 32767}, {32767, 32767, -1, 32767},                   {1, 0, -15, 32767},
      {-1, 0, -15, -32768}, {-32768, -32768, -15, -32768},                {5, -5, -16, 0},
      {1, 0, -16, 32767},   {-32768, 32767, -16, -32768},                 {30000, 10000, 0, 32767},
      {-30000, -10000, 0, -32768},
  };
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    for (const Case& c : kCases) {
      // 17 copies: the block path and the single-element tail both run.
      std::vector<int16_t> a(17, c.a), b(17, c.b);
      ASSERT_EQ(VecAddScaled16InPlace_Dispatch.CallSlot(slot, a.data(), b.data(), 17, c.scale),
                StatusOk);
      for (int16_t v : b) {
        ASSERT_EQ(v, c.want) << "slot " << slot << " " << c.a << "+" << c.b << " scale " << c.scale;
      }
    }
  }
}

TEST(VectorVariants, AbsAndAddConstWorkedValues) {
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    // Nine samples are one block of eight and a single tail element. The magnitude of -32768 does
    // not fit, so it becomes 32767.
    std::vector<int16_t> v = {-32768, -1, 32767, 0, 5, -32767, -32768, 1, -2};
    ASSERT_EQ(VecAbs16InPlace_Dispatch.CallSlot(slot, v.data(), 9), StatusOk);
    EXPECT_EQ(v, (std::vector<int16_t>{32767, 1, 32767, 0, 5, 32767, 32767, 1, 2})) << slot;
    std::vector<int16_t> w(9, 32767);
    VecAddConst16InPlace_Dispatch.CallSlot(slot, 1, w.data(), 9);
    EXPECT_EQ(w[8], 32767);
    w.assign(9, -32768);
    VecAddConst16InPlace_Dispatch.CallSlot(slot, -1, w.data(), 9);
    EXPECT_EQ(w[0], -32768);
    w.assign(9, 0);
    VecAddConst16InPlace_Dispatch.CallSlot(slot, 65535, w.data(), 9);
    // 65535 acts as its low 16 bits, -1; taken as a 32-bit number it would have saturated the
    // result to 32767.
    EXPECT_EQ(w[4], -1);
  }
}

// Directly called primitives have variants too (no dispatch row): compare them here.
TEST(VectorVariants, DirectPrimitivesMatchGeneric) {
  using Add = PrimitiveStatus (*)(const int16_t*, int16_t*, int32_t);
  using Abs = PrimitiveStatus (*)(const int16_t*, int16_t*, int32_t);
  using Shr32 = PrimitiveStatus (*)(int32_t, int32_t*, int32_t);
  struct Level {
    int32_t slot;
    Add add;
    Abs abs;
    Shr32 shr32;
  };
  const Level kDirect[] = {
      {kSlotSse2, &VecAdd16InPlace_SSE2, &VecAbs16_SSE2, &VecShiftRight32InPlace_SSE2},
      {kSlotSse3, &VecAdd16InPlace_SSE3, &VecAbs16_SSE3, &VecShiftRight32InPlace_SSE3},
      {kSlotSsse3, &VecAdd16InPlace_SSSE3, &VecAbs16_SSSE3, &VecShiftRight32InPlace_SSSE3},
      {kSlotSse41, &VecAdd16InPlace_SSE41, &VecAbs16_SSE41, &VecShiftRight32InPlace_SSE41},
      {kSlotAvx, &VecAdd16InPlace_AVX, &VecAbs16_AVX, &VecShiftRight32InPlace_AVX},
  };
  testing::Random r(77);
  for (const Level& l : kDirect) {
    if (l.slot > HostMaxDispatchIndex()) continue;
    for (int32_t n = 1; n <= 41; ++n) {
      for (int kind = 0; kind < 3; ++kind) {
        const std::vector<int16_t> a = Values(r, n, kind), b = Values(r, n, (kind + 1) % 3);
        // The generic call writes to offset 0 and the variant to offset 3, so equal contents also
        // mean that destination alignment has no influence on the result.
        ExactBuffer s(n, n % 8), d1(n, 0), d2(n, 3);
        s.Fill(a);
        d1.Fill(b);
        // Both destinations need the same start data because the in-place add reads them as an
        // operand.
        d2.Fill(b);
        EXPECT_EQ(VecAdd16InPlace(s.data(), d1.data(), n), l.add(s.data(), d2.data(), n));
        EXPECT_EQ(d1.Contents(), d2.Contents()) << "add slot " << l.slot << " n " << n;
        EXPECT_EQ(VecAbs16(s.data(), d1.data(), n), l.abs(s.data(), d2.data(), n));
        EXPECT_EQ(d1.Contents(), d2.Contents()) << "abs slot " << l.slot << " n " << n;
        // The 32-bit shift kernel takes 1..31, so -1, 0, 32 and 99 have to be handled ahead of it.
        for (int32_t shift : {-1, 0, 1, 17, 31, 32, 99}) {
          std::vector<int32_t> w1(static_cast<size_t>(n)), w2;
          for (int32_t i = 0; i < n; ++i) w1[i] = static_cast<int32_t>(r.Next());
          w2 = w1;
          EXPECT_EQ(VecShiftRight32InPlace(shift, w1.data(), n), l.shr32(shift, w2.data(), n));
          EXPECT_EQ(w1, w2) << "shr32 slot " << l.slot << " shift " << shift;
        }
      }
    }
    EXPECT_EQ(l.add(nullptr, nullptr, 1), StatusNullPointer);
    int16_t x = 0;
    EXPECT_EQ(l.abs(&x, &x, 0), StatusBadLength);
  }
}

// The two search primitives (no dispatch row either): minimum with its first
// position, and largest 32-bit magnitude, over lengths around the 16-sample
// blocks, with repeated minima, full-scale values and -2^31.
TEST(VectorVariants, SearchPrimitivesMatchGeneric) {
  using MinIndex = PrimitiveStatus (*)(const int16_t*, int32_t, int16_t*, int32_t*);
  using MaxAbs = PrimitiveStatus (*)(const int32_t*, int32_t, int32_t*);
  struct Level {
    int32_t slot;
    MinIndex minIndex;
    MaxAbs maxAbs;
  };
  const Level kSearch[] = {
      {kSlotSse2, &VecMinIndex16_SSE2, &VecMaxAbs32_SSE2},
      {kSlotSse3, &VecMinIndex16_SSE3, &VecMaxAbs32_SSE3},
      {kSlotSsse3, &VecMinIndex16_SSSE3, &VecMaxAbs32_SSSE3},
      {kSlotSse41, &VecMinIndex16_SSE41, &VecMaxAbs32_SSE41},
      {kSlotAvx, &VecMinIndex16_AVX, &VecMaxAbs32_AVX},
  };
  testing::Random r(91);
  for (const Level& l : kSearch) {
    if (l.slot > HostMaxDispatchIndex()) continue;
    for (int32_t n = 1; n <= 70; ++n) {
      for (int kind = 0; kind < 4; ++kind) {
        // Kind 3 is all 7, so every position holds the minimum and the index must be 0.
        std::vector<int16_t> a = kind < 3 ? Values(r, n, kind) : std::vector<int16_t>(n, 7);
        // A few repeats of one value placed at random: the first must win.
        if (kind == 1 && n > 2) a[r.Next() % n] = a[r.Next() % n];
        // The two sides start from different values, so if neither call stored its outputs the
        // comparisons below would fail instead of agreeing.
        int16_t m1 = 1, m2 = 2;
        int32_t k1 = -1, k2 = -2;
        EXPECT_EQ(VecMinIndex16(a.data(), n, &m1, &k1), l.minIndex(a.data(), n, &m2, &k2));
        EXPECT_EQ(m1, m2) << "min slot " << l.slot << " n " << n << " kind " << kind;
        EXPECT_EQ(k1, k2) << "index slot " << l.slot << " n " << n << " kind " << kind;
        // The index pointer may be null when only the minimum is wanted; the minimum pointer may
        // not, as the null check further down shows.
        EXPECT_EQ(l.minIndex(a.data(), n, &m2, nullptr), StatusOk);
        EXPECT_EQ(m1, m2);

        std::vector<int32_t> w(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) w[i] = static_cast<int32_t>(r.Next());
        // The magnitude of INT32_MIN is 2^31, which does not fit, so it has to be reported as
        // INT32_MAX.
        if (kind == 1) w[r.Next() % n] = INT32_MIN;
        if (kind == 2) w[r.Next() % n] = INT32_MAX;
        if (kind == 3) std::fill(w.begin(), w.end(), -5);
        int32_t x1 = 1, x2 = 2;
        EXPECT_EQ(VecMaxAbs32(w.data(), n, &x1), l.maxAbs(w.data(), n, &x2));
        EXPECT_EQ(x1, x2) << "maxabs slot " << l.slot << " n " << n << " kind " << kind;
      }
    }
    const int16_t v[4] = {5, -3, 7, -3};
    int16_t m = 0;
    int32_t k = -1;
    EXPECT_EQ(l.minIndex(v, 4, &m, &k), StatusOk);
    EXPECT_EQ(m, -3);
    // -3 stands at positions 1 and 3, and the first one counts.
    EXPECT_EQ(k, 1);
    // Both the pointer and the length are wrong here; the null pointer is reported, so that check
    // precedes the length check.
    EXPECT_EQ(l.minIndex(v, 0, nullptr, &k), StatusNullPointer);
    EXPECT_EQ(l.minIndex(v, 0, &m, &k), StatusBadLength);
    const int32_t lowest[1] = {INT32_MIN};
    int32_t mx = 9;
    EXPECT_EQ(l.maxAbs(lowest, 1, &mx), StatusOk);
    EXPECT_EQ(mx, INT32_MAX);
    mx = 9;
    EXPECT_EQ(l.maxAbs(lowest, -1, &mx), StatusBadLength);
    EXPECT_EQ(mx, 9);
  }
}

// The saturating 32-to-16-bit conversion (no dispatch row): every form gives
// the generic values over lengths around its eight-value steps, for shifts
// from none to beyond 31, and writes nothing past n or for a negative shift.
TEST(VectorVariants, SaturatingConversionMatchesGeneric) {
  using Convert = void (*)(const int32_t*, int16_t*, int32_t, int32_t);
  const std::pair<int32_t, Convert> kForms[] = {
      {kSlotSse2, &VecConvert32To16Sat_SSE2},   {kSlotSse3, &VecConvert32To16Sat_SSE3},
      {kSlotSsse3, &VecConvert32To16Sat_SSSE3}, {kSlotSse41, &VecConvert32To16Sat_SSE41},
      {kSlotAvx, &VecConvert32To16Sat_AVX},
  };
  testing::Random r(17);
  for (const auto& [slot, convert] : kForms) {
    if (slot > HostMaxDispatchIndex()) continue;
    // Length 0 is allowed here: the conversion returns no status and simply writes nothing. The
    // vectors get one element more, which keeps data() usable and gives the output a guard at
    // index n.
    for (int32_t n = 0; n <= 21; ++n) {
      for (int32_t shift : {-1, 0, 1, 7, 15, 16, 31, 32, 40}) {
        std::vector<int32_t> w(static_cast<size_t>(n) + 1);
        // The random extra shift of 0 to 23 bits spreads the magnitudes, so with small conversion
        // shifts some values saturate and others pass through unchanged.
        for (int32_t& v : w) v = static_cast<int32_t>(r.Next()) >> (r.Next() % 24);
        if (n > 2) {
          w[0] = INT32_MIN;
          w[1] = INT32_MAX;
        }
        std::vector<int16_t> a(static_cast<size_t>(n) + 1, 77), b(static_cast<size_t>(n) + 1, 77);
        VecConvert32To16Sat(w.data(), a.data(), n, shift);
        convert(w.data(), b.data(), n, shift);
        // For shift -1 both outputs must still hold the fill value 77 throughout, so the equality
        // covers the call that writes nothing as well.
        EXPECT_EQ(a, b) << "slot " << slot << " n " << n << " shift " << shift;
        EXPECT_EQ(b[n], 77) << "slot " << slot << " wrote past n";
      }
    }
  }
}

// The shifted conversion aligns its destination before its eight-value steps:
// destinations at every 2-byte offset from an 8-byte boundary give the
// generic values and write only n values.
TEST(VectorVariants, ShiftedConversionAtEveryDestinationOffset) {
  using Convert = void (*)(const int32_t*, int16_t*, int32_t, int32_t);
  const std::pair<int32_t, Convert> kForms[] = {
      {kSlotSse2, &VecShiftConvert32To16_SSE2},   {kSlotSse3, &VecShiftConvert32To16_SSE3},
      {kSlotSsse3, &VecShiftConvert32To16_SSSE3}, {kSlotSse41, &VecShiftConvert32To16_SSE41},
      {kSlotAvx, &VecShiftConvert32To16_AVX},
  };
  testing::Random r(23);
  for (const auto& [slot, convert] : kForms) {
    if (slot > HostMaxDispatchIndex()) continue;
    for (int32_t n : {1, 3, 7, 8, 9, 20, 41}) {
      for (int32_t shift : {1, 15, 31, 32, 40}) {
        for (size_t byteOffset : {0, 2, 4, 6}) {
          std::vector<int32_t> w(static_cast<size_t>(n));
          for (int32_t& v : w) v = static_cast<int32_t>(r.Next());
          // Keeps a full-scale value in every run: at shift 1 both extremes lie outside 16 bits
          // and have to saturate.
          w[0] = n > 1 ? INT32_MAX : INT32_MIN;
          std::vector<int16_t> want(static_cast<size_t>(n));
          // The reference comes from the generic saturating conversion, since both conversions
          // must agree for shifts of 1 and more, the only ones used here.
          VecConvert32To16Sat(w.data(), want.data(), n, shift);
          // 112 bytes hold the largest case, offset 6 plus 41 values or 88 bytes, and leave guard
          // bytes after it. The 16-byte alignment makes byteOffset the true distance from a
          // boundary.
          alignas(16) unsigned char raw[2 * 48 + 16];
          std::memset(raw, 0x5A, sizeof raw);
          convert(w.data(), reinterpret_cast<int16_t*>(raw + byteOffset), n, shift);
          std::vector<int16_t> got(static_cast<size_t>(n));
          std::memcpy(got.data(), raw + byteOffset, 2 * static_cast<size_t>(n));
          EXPECT_EQ(got, want) << "slot " << slot << " n " << n << " shift " << shift << " offset "
                               << byteOffset;
          // Every byte outside the n values must keep the fill pattern, which catches block stores
          // reaching past either end.
          for (size_t b = 0; b < sizeof raw; ++b) {
            if (b < byteOffset || b >= byteOffset + 2 * static_cast<size_t>(n)) {
              ASSERT_EQ(raw[b], 0x5A) << "slot " << slot << " wrote byte " << b;
            }
          }
        }
      }
    }
  }
  // Worked values: shift 15 saturates 2^31 - 1 and keeps 0x3FFFC000 exactly.
  const int32_t src[3] = {INT32_MAX, 0x3FFFC000, -5};
  for (const auto& [slot, convert] : kForms) {
    if (slot > HostMaxDispatchIndex()) continue;
    int16_t out[3];
    convert(src, out, 3, 15);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 32767);
    EXPECT_EQ(out[2], -1);
    convert(src, out, 3, 40);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], -1);
  }
}

// Errors come first and in the generic order, and nothing is written.
TEST(VectorVariants, ErrorsMatchGenericAndWriteNothing) {
  for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
    int16_t buf[4] = {1, 2, 3, 4};
    int16_t out[4] = {9, 9, 9, 9};
    // A shift of 0 leaves nothing to shift, yet the null destination must still be reported, so
    // the pointer checks come before any special case.
    EXPECT_EQ(VecShiftLeft16_Dispatch.CallSlot(slot, buf, 0, nullptr, 4), StatusNullPointer);
    EXPECT_EQ(VecShiftLeft16_Dispatch.CallSlot(slot, nullptr, 20, out, 4), StatusNullPointer);
    // A shift of 20 exceeds the sample width and has a special result, but the length is checked
    // first.
    EXPECT_EQ(VecShiftLeft16_Dispatch.CallSlot(slot, buf, 20, out, 0), StatusBadLength);
    EXPECT_EQ(VecShiftLeft16_Dispatch.CallSlot(slot, buf, -1, out, 4), StatusBadShift);
    EXPECT_EQ(VecShiftLeft16InPlace_Dispatch.CallSlot(slot, 16, nullptr, 4), StatusNullPointer);
    EXPECT_EQ(VecShiftLeft16InPlace_Dispatch.CallSlot(slot, -1, buf, 4), StatusBadShift);
    // Both shift and length are invalid, and the length is the one reported: the order is
    // pointers, length, shift.
    EXPECT_EQ(VecShiftRight16InPlace_Dispatch.CallSlot(slot, -1, buf, 0), StatusBadLength);
    EXPECT_EQ(VecAddScaled16InPlace_Dispatch.CallSlot(slot, buf, out, 0, 20), StatusBadLength);
    EXPECT_EQ(VecDotProduct16_Dispatch.CallSlot(slot, buf, buf, 4, nullptr, 0), StatusNullPointer);
    int32_t sum = 9;
    EXPECT_EQ(VecSum16_Dispatch.CallSlot(slot, buf, -3, &sum, 0), StatusBadLength);
    EXPECT_EQ(sum, 9);
    // `buf` was passed as the in-place operand of failing calls and `out` as a destination, so
    // their unchanged values show that a rejected call returns before its first store.
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[3], 9);
  }
}

}  // namespace
}  // namespace g729
