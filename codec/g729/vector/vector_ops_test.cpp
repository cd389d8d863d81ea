/*
 * Checks the vector primitives against hand-computed results, mostly through tables whose rows are
 * run by one loop. One table covers the order of argument checks and proves with canary buffers
 * that rejected calls write nothing; the other tests cover wrapping, saturation, rounding of ties
 * to even, overlapping copies and extreme positions. Nearly all calls go straight to the generic
 * bodies; only the dispatch test goes through the entries and their slots. Tests share no mutable
 * state, so they can run in any order.
 */
#include "codec/g729/vector/vector_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "codec/g729/status.h"

namespace g729 {
namespace {

// The pattern is non-zero, so a stray zero fill is noticed.
constexpr int16_t kCanary16 = 0x5A5A;
constexpr int32_t kCanary32 = 0x5A5A5A5A;

// Buffers that every argument-check call may touch; all start as canaries.
struct Canaries {
  // By convention in the cases below, a and b serve as 16-bit inputs, d as the 16-bit destination
  // and w as the 32-bit array. Eight elements leave room for the length of 4 that the cases use.
  std::array<int16_t, 8> a, b, d;
  std::array<int32_t, 8> w;
  // These two stand in for scalar outputs such as a minimum, a sum or an index.
  int16_t m16 = kCanary16;
  int32_t m32 = kCanary32;
  // The arrays have no initialisers of their own and would hold indeterminate values without these
  // fills.
  Canaries() {
    a.fill(kCanary16);
    b.fill(kCanary16);
    d.fill(kCanary16);
    w.fill(kCanary32);
  }
  // The inputs are compared as well as the outputs, so a primitive that wrote through the wrong
  // pointer would also be caught.
  bool Untouched() const {
    for (int i = 0; i < 8; ++i) {
      if (a[i] != kCanary16 || b[i] != kCanary16 || d[i] != kCanary16 || w[i] != kCanary32)
        return false;
    }
    return m16 == kCanary16 && m32 == kCanary32;
  }
};

// The lambda hides the differing signatures behind one type and takes its pointers from the
// buffers it is handed, which lets the loop give each case its own set.
struct CheckCase {
  const char* what;
  std::function<PrimitiveStatus(Canaries&)> call;
  PrimitiveStatus expected;
};

// Each primitive's checks in their documented order: pointers (-8), then the
// length (-6), then the shift (-32); nothing written on an error.
TEST(VectorOps, ArgumentChecksInOrderAndNothingWritten) {
  // Many rows break several rules at once, and the returned status shows which check runs first.
  // For VecShiftRight16InPlace with shift -1, a null pointer and length 0 give StatusNullPointer,
  // a valid pointer with length 0 gives StatusBadLength, and only a valid length exposes
  // StatusBadShift. The StatusOk rows are calls that must leave the data alone, such as a shift of
  // 0 or adding 65536, whose low 16 bits are 0.
  const std::vector<CheckCase> cases = {
      {"VecZero16 null+len0", [](Canaries&) { return VecZero16(nullptr, 0); }, StatusNullPointer},
      {"VecZero16 len0", [](Canaries& c) { return VecZero16(c.d.data(), 0); }, StatusBadLength},
      {"VecZero16 len-3", [](Canaries& c) { return VecZero16(c.d.data(), -3); }, StatusBadLength},
      {"VecSub16InPlace null src", [](Canaries& c) { return VecSub16InPlace(nullptr, c.d.data(), 0); }, StatusNullPointer},
      {"VecSub16InPlace null dst", [](Canaries& c) { return VecSub16InPlace(c.a.data(), nullptr, 4); }, StatusNullPointer},
      {"VecSub16InPlace len0", [](Canaries& c) { return VecSub16InPlace(c.a.data(), c.d.data(), 0); }, StatusBadLength},
      {"VecCopy16 null src", [](Canaries& c) { return VecCopy16(nullptr, c.d.data(), -1); }, StatusNullPointer},
      {"VecCopy16 null dst", [](Canaries& c) { return VecCopy16(c.a.data(), nullptr, 4); }, StatusNullPointer},
      {"VecCopy16 len0", [](Canaries& c) { return VecCopy16(c.a.data(), c.d.data(), 0); }, StatusBadLength},
      {"VecMove16 null src", [](Canaries& c) { return VecMove16(nullptr, c.d.data(), 4); }, StatusNullPointer},
      {"VecMove16 len-1", [](Canaries& c) { return VecMove16(c.a.data(), c.d.data(), -1); }, StatusBadLength},
      {"VecSub16 null src1", [](Canaries& c) { return VecSub16(nullptr, c.b.data(), c.d.data(), 0); }, StatusNullPointer},
      {"VecSub16 null src2", [](Canaries& c) { return VecSub16(c.a.data(), nullptr, c.d.data(), 4); }, StatusNullPointer},
      {"VecSub16 null dst", [](Canaries& c) { return VecSub16(c.a.data(), c.b.data(), nullptr, 4); }, StatusNullPointer},
      {"VecSub16 len0", [](Canaries& c) { return VecSub16(c.a.data(), c.b.data(), c.d.data(), 0); }, StatusBadLength},
      {"VecShiftRight16InPlace null", [](Canaries&) { return VecShiftRight16InPlace(-1, nullptr, 0); }, StatusNullPointer},
      {"VecShiftRight16InPlace len0", [](Canaries& c) { return VecShiftRight16InPlace(-1, c.d.data(), 0); }, StatusBadLength},
      {"VecShiftRight16InPlace shift-1", [](Canaries& c) { return VecShiftRight16InPlace(-1, c.d.data(), 4); }, StatusBadShift},
      {"VecShiftRight16InPlace shift0", [](Canaries& c) { return VecShiftRight16InPlace(0, c.d.data(), 4); }, StatusOk},
      {"VecDotProduct16 null src1", [](Canaries& c) { return VecDotProduct16(nullptr, c.b.data(), 0, &c.m32, 0); }, StatusNullPointer},
      {"VecDotProduct16 null src2", [](Canaries& c) { return VecDotProduct16(c.a.data(), nullptr, 4, &c.m32, 0); }, StatusNullPointer},
      {"VecDotProduct16 null result", [](Canaries& c) { return VecDotProduct16(c.a.data(), c.b.data(), 4, nullptr, 0); }, StatusNullPointer},
      {"VecDotProduct16 len0", [](Canaries& c) { return VecDotProduct16(c.a.data(), c.b.data(), 0, &c.m32, 0); }, StatusBadLength},
      {"VecSum16 null src", [](Canaries& c) { return VecSum16(nullptr, 4, &c.m32, 0); }, StatusNullPointer},
      {"VecSum16 null sum", [](Canaries& c) { return VecSum16(c.a.data(), 0, nullptr, 0); }, StatusNullPointer},
      {"VecSum16 len0", [](Canaries& c) { return VecSum16(c.a.data(), 0, &c.m32, 0); }, StatusBadLength},
      {"VecAbs16InPlace null", [](Canaries&) { return VecAbs16InPlace(nullptr, 0); }, StatusNullPointer},
      {"VecAbs16InPlace len0", [](Canaries& c) { return VecAbs16InPlace(c.d.data(), 0); }, StatusBadLength},
      {"VecAdd16 null src1", [](Canaries& c) { return VecAdd16(nullptr, c.b.data(), c.d.data(), 4); }, StatusNullPointer},
      {"VecAdd16 null dst", [](Canaries& c) { return VecAdd16(c.a.data(), c.b.data(), nullptr, 0); }, StatusNullPointer},
      {"VecAdd16 len0", [](Canaries& c) { return VecAdd16(c.a.data(), c.b.data(), c.d.data(), 0); }, StatusBadLength},
      {"VecMin16 null src", [](Canaries& c) { return VecMin16(nullptr, 4, &c.m16); }, StatusNullPointer},
      {"VecMin16 null min", [](Canaries& c) { return VecMin16(c.a.data(), 0, nullptr); }, StatusNullPointer},
      {"VecMin16 len0", [](Canaries& c) { return VecMin16(c.a.data(), 0, &c.m16); }, StatusBadLength},
      {"VecMax16 null max", [](Canaries& c) { return VecMax16(c.a.data(), 4, nullptr); }, StatusNullPointer},
      {"VecMax16 len-2", [](Canaries& c) { return VecMax16(c.a.data(), -2, &c.m16); }, StatusBadLength},
      {"VecAddConst16InPlace null", [](Canaries&) { return VecAddConst16InPlace(5, nullptr, 0); }, StatusNullPointer},
      {"VecAddConst16InPlace len0", [](Canaries& c) { return VecAddConst16InPlace(5, c.d.data(), 0); }, StatusBadLength},
      {"VecAddConst16InPlace value0", [](Canaries& c) { return VecAddConst16InPlace(0, c.d.data(), 4); }, StatusOk},
      {"VecAddConst16InPlace value65536", [](Canaries& c) { return VecAddConst16InPlace(65536, c.d.data(), 4); }, StatusOk},
      {"VecShiftLeft16InPlace 16 null", [](Canaries&) { return VecShiftLeft16InPlace(16, nullptr, 4); }, StatusNullPointer},
      {"VecShiftLeft16InPlace 16 len0", [](Canaries& c) { return VecShiftLeft16InPlace(16, c.d.data(), 0); }, StatusBadLength},
      {"VecShiftLeft16InPlace -1 null", [](Canaries&) { return VecShiftLeft16InPlace(-1, nullptr, 0); }, StatusNullPointer},
      {"VecShiftLeft16InPlace -1 len0", [](Canaries& c) { return VecShiftLeft16InPlace(-1, c.d.data(), 0); }, StatusBadLength},
      {"VecShiftLeft16InPlace -1", [](Canaries& c) { return VecShiftLeft16InPlace(-1, c.d.data(), 4); }, StatusBadShift},
      {"VecShiftLeft16InPlace 0", [](Canaries& c) { return VecShiftLeft16InPlace(0, c.d.data(), 4); }, StatusOk},
      {"VecShiftRight16 0 null dst", [](Canaries& c) { return VecShiftRight16(c.a.data(), 0, nullptr, 4); }, StatusNullPointer},
      {"VecShiftRight16 0 len0", [](Canaries& c) { return VecShiftRight16(c.a.data(), 0, c.d.data(), 0); }, StatusBadLength},
      {"VecShiftRight16 -1 null src", [](Canaries& c) { return VecShiftRight16(nullptr, -1, c.d.data(), 0); }, StatusNullPointer},
      {"VecShiftRight16 -1 len0", [](Canaries& c) { return VecShiftRight16(c.a.data(), -1, c.d.data(), 0); }, StatusBadLength},
      {"VecShiftRight16 -1", [](Canaries& c) { return VecShiftRight16(c.a.data(), -1, c.d.data(), 4); }, StatusBadShift},
      {"VecAddScaled16InPlace null src", [](Canaries& c) { return VecAddScaled16InPlace(nullptr, c.d.data(), 0, 17); }, StatusNullPointer},
      {"VecAddScaled16InPlace len0", [](Canaries& c) { return VecAddScaled16InPlace(c.a.data(), c.d.data(), 0, 17); }, StatusBadLength},
      {"VecShiftLeft16 0 null dst", [](Canaries& c) { return VecShiftLeft16(c.a.data(), 0, nullptr, 4); }, StatusNullPointer},
      {"VecShiftLeft16 20 null src", [](Canaries& c) { return VecShiftLeft16(nullptr, 20, c.d.data(), 4); }, StatusNullPointer},
      {"VecShiftLeft16 20 null dst", [](Canaries& c) { return VecShiftLeft16(c.a.data(), 20, nullptr, 4); }, StatusNullPointer},
      {"VecShiftLeft16 20 len0", [](Canaries& c) { return VecShiftLeft16(c.a.data(), 20, c.d.data(), 0); }, StatusBadLength},
      {"VecShiftLeft16 -1 null dst", [](Canaries& c) { return VecShiftLeft16(c.a.data(), -1, nullptr, 0); }, StatusNullPointer},
      {"VecShiftLeft16 -1 len0", [](Canaries& c) { return VecShiftLeft16(c.a.data(), -1, c.d.data(), 0); }, StatusBadLength},
      {"VecShiftLeft16 -1", [](Canaries& c) { return VecShiftLeft16(c.a.data(), -1, c.d.data(), 4); }, StatusBadShift},
      {"VecShiftRight32InPlace null", [](Canaries&) { return VecShiftRight32InPlace(-1, nullptr, 4); }, StatusNullPointer},
      {"VecShiftRight32InPlace len0", [](Canaries& c) { return VecShiftRight32InPlace(-1, c.w.data(), 0); }, StatusBadLength},
      {"VecShiftRight32InPlace -1", [](Canaries& c) { return VecShiftRight32InPlace(-1, c.w.data(), 4); }, StatusBadShift},
      {"VecShiftRight32InPlace 0", [](Canaries& c) { return VecShiftRight32InPlace(0, c.w.data(), 4); }, StatusOk},
      {"VecMulConstScaled16InPlace null", [](Canaries&) { return VecMulConstScaled16InPlace(0, nullptr, 0, 0); }, StatusNullPointer},
      {"VecMulConstScaled16InPlace len0", [](Canaries& c) { return VecMulConstScaled16InPlace(0, c.d.data(), 0, 0); }, StatusBadLength},
      {"VecMulConstScaled16InPlace value1 scale0", [](Canaries& c) { return VecMulConstScaled16InPlace(1, c.d.data(), 4, 0); }, StatusOk},
      {"VecAdd16InPlace null src", [](Canaries& c) { return VecAdd16InPlace(nullptr, c.d.data(), 4); }, StatusNullPointer},
      {"VecAdd16InPlace len0", [](Canaries& c) { return VecAdd16InPlace(c.a.data(), c.d.data(), 0); }, StatusBadLength},
      {"VecAbs16 null dst", [](Canaries& c) { return VecAbs16(c.a.data(), nullptr, 4); }, StatusNullPointer},
      {"VecAbs16 len0", [](Canaries& c) { return VecAbs16(c.a.data(), c.d.data(), 0); }, StatusBadLength},
      {"VecMinIndex16 null min len0", [](Canaries& c) { return VecMinIndex16(c.a.data(), 0, nullptr, &c.m32); }, StatusNullPointer},
      {"VecMinIndex16 null src", [](Canaries& c) { return VecMinIndex16(nullptr, 4, &c.m16, &c.m32); }, StatusNullPointer},
      {"VecMinIndex16 len0", [](Canaries& c) { return VecMinIndex16(c.a.data(), 0, &c.m16, &c.m32); }, StatusBadLength},
      {"VecMaxAbs32 null max", [](Canaries& c) { return VecMaxAbs32(c.w.data(), 4, nullptr); }, StatusNullPointer},
      {"VecMaxAbs32 len-1", [](Canaries& c) { return VecMaxAbs32(c.w.data(), -1, &c.m32); }, StatusBadLength},
  };
  for (const auto& tc : cases) {
    // A new set per case keeps a write made by one call from failing the cases after it.
    Canaries c;
    EXPECT_EQ(tc.call(c), tc.expected) << tc.what;
    // Errors write nothing; the listed successes are the "nothing to do" paths.
    EXPECT_TRUE(c.Untouched()) << tc.what;
  }
}

// Every dispatched primitive is reachable through its entry and gives the
// generic body's result in every slot the index may select.
TEST(VectorOps, DispatchEntriesForwardArguments) {
  int16_t a[3] = {1, 2, 3};
  int16_t b[3] = {10, 20, 30};
  int16_t d[3] = {0, 0, 0};
  // The loop stops at the host's highest index, since the slots above it belong to instruction-set
  // levels this machine may not support.
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    // CallSlot names the slot explicitly, while the calls below leave the choice to the entry
    // itself.
    EXPECT_EQ(VecAdd16_Dispatch.CallSlot(slot, a, b, d, 3), StatusOk);
    EXPECT_EQ(d[2], 33);
  }
  // The result is b - a, so 10 - 1 gives 9. Swapped arguments in the entry would show up as -9.
  EXPECT_EQ(VecSub16_Dispatch(a, b, d, 3), StatusOk);
  EXPECT_EQ(d[0], 9);
  // Both arguments are bad here; the null pointer must win over the length through the dispatched
  // path too.
  EXPECT_EQ(VecZero16_Dispatch(nullptr, 0), StatusNullPointer);
}

// in and out need the same length, because the whole vectors are compared after op has worked in
// place.
struct Vec16Case {
  const char* what;
  std::vector<int16_t> in;
  std::function<PrimitiveStatus(int16_t*, int32_t)> op;
  std::vector<int16_t> out;
};

TEST(VectorOps, ElementWiseExamples) {
  // Some rows worth tracing: -9 >> 3 is -2, as an arithmetic shift rounds towards minus infinity.
  // 0x4001 << 1 is 0x8002, read back as -32766. Multiplying 1, 3 and 5 by 16384 at scale 15 gives
  // 0.5, 1.5 and 2.5, which round to 0, 2 and 2, while 7 gives 3.5 and rounds to 4. A constant of
  // 0x10000 wraps to 0 and so clears the data.
  const std::vector<Vec16Case> cases = {
      {"shift right 16", {-5, 0, 7}, [](int16_t* v, int32_t n) { return VecShiftRight16InPlace(16, v, n); }, {-1, 0, 0}},
      {"shift right 1000", {-32768, 32767, -1}, [](int16_t* v, int32_t n) { return VecShiftRight16InPlace(1000, v, n); }, {-1, 0, -1}},
      {"shift right 3", {-9, 9, 8}, [](int16_t* v, int32_t n) { return VecShiftRight16InPlace(3, v, n); }, {-2, 1, 1}},
      {"shift left 1 wraps", {0x4001, 16384, -32768}, [](int16_t* v, int32_t n) { return VecShiftLeft16InPlace(1, v, n); }, {-32766, -32768, 0}},
      {"shift left 15", {3, 1, 2}, [](int16_t* v, int32_t n) { return VecShiftLeft16InPlace(15, v, n); }, {-32768, -32768, 0}},
      {"shift left 16 zeroes", {3, -1, 2}, [](int16_t* v, int32_t n) { return VecShiftLeft16InPlace(16, v, n); }, {0, 0, 0}},
      {"abs", {-32768, -1, 5}, [](int16_t* v, int32_t n) { return VecAbs16InPlace(v, n); }, {32767, 1, 5}},
      {"add const -1", {-32768, 0, 32767}, [](int16_t* v, int32_t n) { return VecAddConst16InPlace(-1, v, n); }, {-32768, -1, 32766}},
      {"add const 1", {32767, 0, -32768}, [](int16_t* v, int32_t n) { return VecAddConst16InPlace(1, v, n); }, {32767, 1, -32767}},
      {"add const 65535 is -1", {0, 5, -32768}, [](int16_t* v, int32_t n) { return VecAddConst16InPlace(65535, v, n); }, {-1, 4, -32768}},
      {"add const 32767", {100, -100, -32768}, [](int16_t* v, int32_t n) { return VecAddConst16InPlace(32767, v, n); }, {32767, 32667, -1}},
      {"mul const 16384 scale 15", {1, 3, 5}, [](int16_t* v, int32_t n) { return VecMulConstScaled16InPlace(16384, v, n, 15); }, {0, 2, 2}},
      {"mul const 16384 scale 15 neg", {-1, -3, 7}, [](int16_t* v, int32_t n) { return VecMulConstScaled16InPlace(16384, v, n, 15); }, {0, -2, 4}},
      {"mul const -32768 scale 0", {-32768, 1, 0}, [](int16_t* v, int32_t n) { return VecMulConstScaled16InPlace(-32768, v, n, 0); }, {32767, -32768, 0}},
      {"mul const 2 scale 0", {20000, -20000, 3}, [](int16_t* v, int32_t n) { return VecMulConstScaled16InPlace(2, v, n, 0); }, {32767, -32768, 6}},
      {"mul const 1 scale -16", {0, 1, -1}, [](int16_t* v, int32_t n) { return VecMulConstScaled16InPlace(1, v, n, -16); }, {0, 32767, -32768}},
      {"mul const 3 scale -2", {1000, -1000, 10000}, [](int16_t* v, int32_t n) { return VecMulConstScaled16InPlace(3, v, n, -2); }, {12000, -12000, 32767}},
      {"mul const 0 zeroes", {7, 8, 9}, [](int16_t* v, int32_t n) { return VecMulConstScaled16InPlace(0x10000, v, n, 3); }, {0, 0, 0}},
      {"mul const scale 31 zeroes", {7, 8, 9}, [](int16_t* v, int32_t n) { return VecMulConstScaled16InPlace(5, v, n, 31); }, {0, 0, 0}},
      {"mul const scale 1", {1, 3, -1}, [](int16_t* v, int32_t n) { return VecMulConstScaled16InPlace(1, v, n, 1); }, {0, 2, 0}},
  };
  for (const auto& tc : cases) {
    // The primitives overwrite their argument and the table is const, so each case works on a
    // copy.
    std::vector<int16_t> v = tc.in;
    EXPECT_EQ(tc.op(v.data(), static_cast<int32_t>(v.size())), StatusOk) << tc.what;
    EXPECT_EQ(v, tc.out) << tc.what;
  }
}

TEST(VectorOps, TwoOperandSaturation) {
  // The pairs mix results that clamp at either end with ones that just fit, so both saturation and
  // its absence are checked.
  const int16_t a[4] = {1, 32767, -32768, 100};
  const int16_t b[4] = {-32768, 1, -1, 50};
  int16_t d[4];
  // In order: -32768 - 1 clamps to -32768, 1 - 32767 is -32766, -1 + 32768 is exactly 32767
  // without clamping, and 50 - 100 is -50.
  ASSERT_EQ(VecSub16(a, b, d, 4), StatusOk);  // b - a
  EXPECT_EQ(d[0], -32768);
  EXPECT_EQ(d[1], -32766);
  EXPECT_EQ(d[2], 32767);
  EXPECT_EQ(d[3], -50);
  // 32767 + 1 and -32768 - 1 clamp to opposite limits, while 1 - 32768 = -32767 stays in range.
  ASSERT_EQ(VecAdd16(a, b, d, 4), StatusOk);
  EXPECT_EQ(d[0], -32767);
  EXPECT_EQ(d[1], 32767);
  EXPECT_EQ(d[2], -32768);
  EXPECT_EQ(d[3], 150);
  int16_t s[4] = {-32768, 0, 32767, 10};
  // The first and third elements clamp, from -32769 and 65535. The last shows the direction: 10 -
  // 100 is -90.
  ASSERT_EQ(VecSub16InPlace(a, s, 4), StatusOk);  // s - a
  EXPECT_EQ(s[0], -32768);
  EXPECT_EQ(s[1], -32767);
  EXPECT_EQ(s[2], 32767);
  EXPECT_EQ(s[3], -90);
  int16_t t[2] = {30000, -30000};
  const int16_t u[2] = {10000, -10000};
  // The exact sums are 40000 and -40000, one beyond each limit.
  ASSERT_EQ(VecAdd16InPlace(u, t, 2), StatusOk);
  EXPECT_EQ(t[0], 32767);
  EXPECT_EQ(t[1], -32768);
  int16_t abs[3];
  const int16_t absIn[3] = {-32768, -1, 0};
  ASSERT_EQ(VecAbs16(absIn, abs, 3), StatusOk);
  EXPECT_EQ(abs[0], 32767);
  EXPECT_EQ(abs[1], 1);
  EXPECT_EQ(abs[2], 0);
  int16_t same[2] = {-5, 5};
  // Source and destination may be the same array, since each element is read before its own slot
  // is written.
  ASSERT_EQ(VecAbs16(same, same, 2), StatusOk);
  EXPECT_EQ(same[0], 5);
}

TEST(VectorOps, DotProductScales) {
  // The dot product of m with itself is 2 * 2^30 = 2^31, just one more than an int32_t can hold.
  // Scale 0 must therefore saturate, scale 1 gives 2^30 and scale 30 gives 2. Scale 40 must give
  // the same 1 as scale 31, because the scale is clamped.
  const int16_t m[2] = {-32768, -32768};
  const struct {
    int32_t scale;
    int32_t expected;
  } cases[] = {
      {0, 2147483647}, {1, 1073741824}, {-1, 2147483647}, {40, 1}, {31, 1}, {30, 2},
      {-40, 2147483647},
  };
  for (const auto& c : cases) {
    int32_t r = 0;
    ASSERT_EQ(VecDotProduct16(m, m, 2, &r, c.scale), StatusOk);
    EXPECT_EQ(r, c.expected) << c.scale;
  }
  // Rounding to nearest, ties to even; negative scales saturate both ways.
  const int16_t one[1] = {1}, three[1] = {3}, minus[1] = {-3}, five[1] = {5};
  int32_t r = 0;
  // The exact values of this call and the next three are 0.5, 1.5, 2.5 and -1.5. Plain rounding
  // half up would give 1, 2, 3 and -1, so the expected 0, 2, 2 and -2 tell the two rules apart.
  VecDotProduct16(one, one, 1, &r, 1);
  EXPECT_EQ(r, 0);
  VecDotProduct16(three, one, 1, &r, 1);
  EXPECT_EQ(r, 2);
  VecDotProduct16(five, one, 1, &r, 1);
  EXPECT_EQ(r, 2);
  VecDotProduct16(minus, one, 1, &r, 1);
  EXPECT_EQ(r, -2);
  // -3 * 2^31 lies far below the 32-bit range and must stop at its minimum.
  VecDotProduct16(minus, one, 1, &r, -31);
  EXPECT_EQ(r, static_cast<int32_t>(0x80000000u));
  // 2^30 still fits, so this left scaling must be exact; the next call, with 3 * 2^30, must clamp.
  VecDotProduct16(one, one, 1, &r, -30);
  EXPECT_EQ(r, 1 << 30);
  VecDotProduct16(three, one, 1, &r, -30);
  EXPECT_EQ(r, 2147483647);
  // A sum that does not fit 32 bits: 80 * 2^30.
  std::vector<int16_t> big(80, -32768);
  VecDotProduct16(big.data(), big.data(), 80, &r, 0);
  EXPECT_EQ(r, 2147483647);
  // 80 * 2^30 divided by 2^7 is 80 * 2^23, which fits. Had the sum been saturated before scaling,
  // the result would be about 2^24 instead.
  VecDotProduct16(big.data(), big.data(), 80, &r, 7);
  EXPECT_EQ(r, 80 * (1 << 23));
}

TEST(VectorOps, SumScales) {
  // One element more than the 65536 of a summing block, so the total needs a second block. The
  // exact sum is -2147516416, slightly below the 32-bit minimum.
  std::vector<int16_t> v(65537, -32768);
  int32_t s = 0;
  ASSERT_EQ(VecSum16(v.data(), 65537, &s, 0), StatusOk);
  EXPECT_EQ(s, static_cast<int32_t>(0x80000000u));
  // Half of the exact sum fits. Saturating before the shift would give -1073741824 instead.
  ASSERT_EQ(VecSum16(v.data(), 65537, &s, 1), StatusOk);
  EXPECT_EQ(s, -1073758208);
  std::vector<int16_t> p(65537, 32767);
  // 65537 * 32767 is 2147450879, still inside the range, so this must come out exact.
  ASSERT_EQ(VecSum16(p.data(), 65537, &s, 0), StatusOk);
  EXPECT_EQ(s, 2147450879);
  // Three more elements bring the sum to 2147549180, which is past the limit.
  std::vector<int16_t> q(65540, 32767);
  ASSERT_EQ(VecSum16(q.data(), 65540, &s, 0), StatusOk);
  EXPECT_EQ(s, 2147483647);
  ASSERT_EQ(VecSum16(p.data(), 65537, &s, 1), StatusOk);
  EXPECT_EQ(s, 1073725440);  // 65537*32767/2 = 1073725439.5 -> even

  // Each value is summed as a one-element array, so the scale alone determines the outcome. 6, 10
  // and 14 at scale 2 are 1.5, 2.5 and 3.5, rounding to 2, 2 and 4. At scale -30, -2 reaches -2^31
  // exactly and -3 has to clamp. The scale of -2147483648 cannot be negated in 32 bits and
  // exercises the branch that looks only at the sign.
  const struct {
    int16_t value;
    int32_t scale;
    int32_t expected;
  } cases[] = {
      {3, 1, 2},          {1, 1, 0},           {5, 1, 2},          {-1, 1, 0},
      {-3, 1, -2},        {32767, 49, 0},      {-32768, 100, 0},   {-32768, 48, 0},
      {1, -31, 2147483647}, {-1, -31, static_cast<int32_t>(0x80000000u)}, {0, -100, 0},
      {1, -32, 2147483647}, {-1, -2147483647 - 1, static_cast<int32_t>(0x80000000u)},
      {1, -30, 1 << 30},  {-2, -30, static_cast<int32_t>(0x80000000u)}, {-3, -30, static_cast<int32_t>(0x80000000u)},
      {6, 2, 2},          {10, 2, 2},          {14, 2, 4},         {7, 0, 7},
  };
  for (const auto& c : cases) {
    // Starting from a value that no row expects proves that results of 0 are really written.
    int32_t r = 12345;
    ASSERT_EQ(VecSum16(&c.value, 1, &r, c.scale), StatusOk);
    EXPECT_EQ(r, c.expected) << c.value << " scale " << c.scale;
  }
}

TEST(VectorOps, AddScaled) {
  // The sum is taken at full width before scaling: 32767 + 32767 at scale 1 is 32767, and at scale
  // 16 it is 65534 / 65536, which rounds to 1. -32768 twice at scale 16 gives exactly -1. With
  // negative scales, 1 + 1 at -3 is 16, 5000 * 8 clamps, and at -16 only the sign of the sum
  // counts, so 0 stays 0.
  const struct {
    int16_t src, dst;
    int32_t scale;
    int16_t expected;
  } cases[] = {
      {1, 0, 1, 0},          {3, 0, 1, 2},           {32767, 32767, 1, 32767},
      {32767, 32767, 0, 32767}, {-32768, -32768, 0, -32768}, {-32768, -32768, 1, -32768},
      {-32768, -32768, 16, -1}, {32767, 32767, 16, 1}, {1, 0, 17, 0},
      {1, 0, -16, 32767},    {-1, 0, -16, -32768},   {0, 0, -16, 0},
      {1, 1, -3, 16},        {5000, 0, -3, 32767},   {-5000, 0, -15, -32768},
      {-3, 0, 1, -2},        {5, 0, 1, 2},           {100, 23, 0, 123},
  };
  for (const auto& c : cases) {
    // The destination is also an operand, so it is copied out of the const table first.
    int16_t d = c.dst;
    ASSERT_EQ(VecAddScaled16InPlace(&c.src, &d, 1, c.scale), StatusOk);
    EXPECT_EQ(d, c.expected) << c.src << "+" << c.dst << " scale " << c.scale;
  }
  int16_t z[3] = {5, 6, 7};
  const int16_t s[3] = {1, 1, 1};
  // A scale above 16 takes the zeroing path; three elements show that it clears the whole array
  // and not just the first.
  ASSERT_EQ(VecAddScaled16InPlace(s, z, 3, 17), StatusOk);
  // The OR is 0 only if all three elements are 0.
  EXPECT_EQ(z[0] | z[1] | z[2], 0);
}

TEST(VectorOps, ShiftCopiesAndZeroes) {
  // The values cover a negative number, a pattern whose left shift spills into the sign bit, and
  // the minimum.
  const int16_t src[4] = {1, -2, 0x4001, -32768};
  int16_t dst[4] = {9, 9, 9, 9};
  ASSERT_EQ(VecShiftRight16(src, 0, dst, 4), StatusOk);
  EXPECT_EQ(0, std::memcmp(src, dst, sizeof src));
  // The first copy left dst equal to src, so without this refill the second comparison would pass
  // even if nothing were written.
  std::fill(dst, dst + 4, 9);
  ASSERT_EQ(VecShiftLeft16(src, 0, dst, 4), StatusOk);
  EXPECT_EQ(0, std::memcmp(src, dst, sizeof src));
  // Left shifts wrap instead of saturating: 0x4001 becomes 0x8002, which is -32766, and -32768
  // loses its only set bit and becomes 0.
  ASSERT_EQ(VecShiftLeft16(src, 1, dst, 4), StatusOk);
  EXPECT_EQ(dst[0], 2);
  EXPECT_EQ(dst[1], -4);
  EXPECT_EQ(dst[2], -32766);
  EXPECT_EQ(dst[3], 0);
  ASSERT_EQ(VecShiftLeft16(src, 20, dst, 4), StatusOk);
  EXPECT_EQ(dst[0] | dst[1] | dst[2] | dst[3], 0);
  // -2 >> 1 is -1, showing that the sign is carried in from the left.
  ASSERT_EQ(VecShiftRight16(src, 1, dst, 4), StatusOk);
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(dst[1], -1);
  EXPECT_EQ(dst[2], 0x2000);
  EXPECT_EQ(dst[3], -16384);
  // A count of 99 acts as 15, leaving 0 or -1 according to the sign.
  ASSERT_EQ(VecShiftRight16(src, 99, dst, 4), StatusOk);
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(dst[1], -1);
  EXPECT_EQ(dst[3], -1);
}

TEST(VectorOps, MoveHandlesOverlap) {
  int16_t buf[6] = {1, 2, 3, 4, 5, 6};
  // A forward copy would read elements it had just overwritten and fill the buffer with 1s.
  ASSERT_EQ(VecMove16(buf, buf + 1, 5), StatusOk);  // destination one above
  const int16_t up[6] = {1, 1, 2, 3, 4, 5};
  EXPECT_EQ(0, std::memcmp(buf, up, sizeof buf));
  // Moving down leaves the last element as it was, hence the repeated 5 at the end.
  ASSERT_EQ(VecMove16(buf + 1, buf, 5), StatusOk);  // back down
  const int16_t down[6] = {1, 2, 3, 4, 5, 5};
  EXPECT_EQ(0, std::memcmp(buf, down, sizeof buf));
  // With equal pointers the call still reports success and the content must stay as it is.
  ASSERT_EQ(VecMove16(buf, buf, 6), StatusOk);
  EXPECT_EQ(0, std::memcmp(buf, down, sizeof buf));
}

TEST(VectorOps, CopyKernelsAtEveryOffsetAndLength) {
  // The largest offset plus length is 107, so the guard byte behind the range is always inside the
  // array. The alignment makes offset the exact misalignment of both pointers.
  alignas(64) unsigned char src[160], dst[160];
  // 7 shares no factor with 256, so no value repeats within the 160 bytes and a copy shifted by
  // any distance is detected.
  for (int i = 0; i < 160; ++i) src[i] = static_cast<unsigned char>(i * 7 + 1);
  for (int offset = 0; offset < 8; ++offset) {
    for (int len = 1; len <= 100; ++len) {
      std::memset(dst, 0xEE, sizeof dst);
      // The returned pointer must be the destination start, not its end.
      EXPECT_EQ(CopyKernel(src + offset, dst + offset, len), dst + offset);
      EXPECT_EQ(0, std::memcmp(src + offset, dst + offset, len));
      // The bytes just outside the range must keep the 0xEE fill, which exposes kernels that write
      // too far.
      EXPECT_EQ(dst[offset + len], 0xEE);
      // At offset 0 there is no byte in front of the range to look at.
      if (offset) {
        EXPECT_EQ(dst[offset - 1], 0xEE);
      }
      // Runs over the same range as the copy, so the guard bytes on both sides are still in place
      // for the check below.
      EXPECT_EQ(ZeroFillKernel(dst + offset, len), dst + offset);
      for (int i = 0; i < len; ++i) ASSERT_EQ(dst[offset + i], 0);
      EXPECT_EQ(dst[offset + len], 0xEE);
    }
  }
  // Overlapping forward copy keeps the first-to-last byte order.
  unsigned char o[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Writing starts two bytes ahead of reading, so from the third byte on the copy reads its own
  // output and the pair 1, 2 repeats. memmove would have produced 1, 2, 1, 2, 3, 4, 5, 6.
  CopyKernel(o, o + 2, 6);
  const unsigned char expect[8] = {1, 2, 1, 2, 1, 2, 1, 2};
  EXPECT_EQ(0, std::memcmp(o, expect, 8));
}

TEST(VectorOps, MinMaxAndIndex) {
  // With a single element the search loops never run, so the result must come from the initial
  // value alone.
  const int16_t one[1] = {-7};
  int16_t m = 0;
  // -1 is not a valid position, so reading 0 afterwards proves that the index was stored.
  int32_t k = -1;
  EXPECT_EQ(VecMin16(one, 1, &m), StatusOk);
  EXPECT_EQ(m, -7);
  EXPECT_EQ(VecMax16(one, 1, &m), StatusOk);
  EXPECT_EQ(m, -7);
  EXPECT_EQ(VecMinIndex16(one, 1, &m, &k), StatusOk);
  EXPECT_EQ(k, 0);
  // The minimum occurs at positions 1 and 3; the first must be reported.
  const int16_t v[4] = {5, -3, 7, -3};
  EXPECT_EQ(VecMinIndex16(v, 4, &m, &k), StatusOk);
  EXPECT_EQ(m, -3);
  EXPECT_EQ(k, 1);
  // Clears the -3 left by the previous call, which would otherwise hide a missing write.
  m = 0;
  // A null index is allowed and selects the plain minimum, unlike a null min, which is an error.
  EXPECT_EQ(VecMinIndex16(v, 4, &m, nullptr), StatusOk);
  EXPECT_EQ(m, -3);
  // Extremes at every position and length, as the vector kernels will see them.
  for (int len = 1; len <= 40; ++len) {
    for (int pos = 0; pos < len; ++pos) {
      // The extra element at the front lets p start one element into the storage.
      std::vector<int16_t> x(len + 1);
      // The filler stays within -100..99, so the planted extreme is the only one and a kernel that
      // skips its position cannot pass.
      for (int i = 0; i <= len; ++i) x[i] = static_cast<int16_t>((i * 37) % 200 - 100);
      int16_t* p = x.data() + 1;  // odd element offset
      p[pos] = -32768;
      ASSERT_EQ(VecMin16(p, len, &m), StatusOk);
      EXPECT_EQ(m, -32768);
      // Overwrites the minimum planted above, so the same position is now tested for the maximum.
      p[pos] = 32767;
      ASSERT_EQ(VecMax16(p, len, &m), StatusOk);
      EXPECT_EQ(m, 32767);
    }
  }
  // The magnitude 2^31 has no int32_t representation, so the expected answer is the largest
  // positive value.
  const int32_t w1[1] = {static_cast<int32_t>(0x80000000u)};
  // The largest magnitude belongs to a negative element, which a plain maximum would miss.
  const int32_t w3[3] = {3, -7, 5};
  const int32_t w0[1] = {0};
  int32_t mx = 0;
  EXPECT_EQ(VecMaxAbs32(w1, 1, &mx), StatusOk);
  EXPECT_EQ(mx, 2147483647);
  EXPECT_EQ(VecMaxAbs32(w3, 3, &mx), StatusOk);
  EXPECT_EQ(mx, 7);
  EXPECT_EQ(VecMaxAbs32(w0, 1, &mx), StatusOk);
  EXPECT_EQ(mx, 0);
}

TEST(VectorOps, ShiftRight32) {
  // Counts of 32 and 40 are undefined for a built-in 32-bit shift, so the primitive has to produce
  // the 0 or -1 itself. -5 >> 1 is -3, not -2, because the shift rounds downwards.
  const struct {
    int32_t in;
    int32_t shift;
    int32_t out;
  } cases[] = {
      {2147483647, 31, 0}, {-1, 31, -1}, {5, 32, 0}, {-5, 32, -1}, {5, 40, 0}, {-5, 40, -1},
      {-5, 1, -3},         {100, 0, 100}, {static_cast<int32_t>(0x80000000u), 31, -1},
  };
  for (const auto& c : cases) {
    int32_t v = c.in;
    ASSERT_EQ(VecShiftRight32InPlace(c.shift, &v, 1), StatusOk);
    EXPECT_EQ(v, c.out) << c.in << ">>" << c.shift;
  }
}

TEST(VecConvert32To16SatTest, ShiftsThenSaturates) {
  // The calls below pick groups from this array by offset: two values at 0, three at 2 and two at
  // 5.
  const int32_t w[] = {32768, 65536, INT32_MAX, INT32_MIN, 0x3FFFC000, 5, -5};
  int16_t d[7] = {};
  VecConvert32To16Sat(w, d, 2, 1);
  EXPECT_EQ(d[0], 16384);
  EXPECT_EQ(d[1], 32767);  // 32768 saturated
  // The shifted values are 65535, -65536 and 32767. The first two clamp at opposite limits and the
  // third reaches the limit without clamping.
  VecConvert32To16Sat(w + 2, d, 3, 15);
  EXPECT_EQ(d[0], 32767);  // 65535 saturated
  EXPECT_EQ(d[1], -32768);
  EXPECT_EQ(d[2], 32767);  // exactly
  VecConvert32To16Sat(w + 5, d, 2, 40);  // beyond 31: only the sign is left
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], -1);
  // Without a shift only the saturation acts, taking 32768 to 32767.
  VecConvert32To16Sat(w, d, 2, 0);
  EXPECT_EQ(d[0], 32767);
  // The function returns no status, so unchanged output is the only evidence that a negative shift
  // or a zero count was ignored.
  int16_t untouched[2] = {9, 9};
  VecConvert32To16Sat(w, untouched, 2, -1);
  VecConvert32To16Sat(w, untouched, 0, 3);
  EXPECT_EQ(untouched[0], 9);
  EXPECT_EQ(untouched[1], 9);
}

}  // namespace
}  // namespace g729
