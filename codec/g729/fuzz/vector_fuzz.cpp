// Fuzz target over the vector primitives and the foundation's G.729
// primitives: arbitrary arguments (pointers null or not, any length up to the
// buffer, any shift or scale) must never touch memory outside the buffers,
// must write nothing on a negative status, and every slot the host supports
// must give the generic slot's result bit for bit.
//
// Input layout: byte 0 picks the operation, byte 1 flags null pointers,
// bytes 2..5 the length, 6..9 a shift/scale/value argument, the rest samples.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/primitives/comfort_noise.h"
#include "codec/g729/primitives/high_pass_filter.h"
#include "codec/g729/primitives/weighted_sums.h"
#include "codec/g729/vector/vector_ops.h"

namespace {

using namespace g729;

constexpr int16_t kCanary = 0x5A5A;

struct Buffers {
  // Exactly sized heap vectors, so AddressSanitizer sees any overrun.
  std::vector<int16_t> a, b, out;
  std::vector<int32_t> w;
  int16_t m16 = kCanary;
  int32_t m32 = 0x5A5A5A5A;
  G729HighPassState hp{};
};

int32_t ReadI32(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}

// Runs operation `op` in `slot`; returns the status.
int32_t RunOp(int op, int32_t slot, Buffers& b, uint8_t nulls, int32_t len, int32_t arg) {
  int16_t* a = (nulls & 1) ? nullptr : b.a.data();
  int16_t* c = (nulls & 2) ? nullptr : b.b.data();
  int16_t* o = (nulls & 4) ? nullptr : b.out.data();
  int32_t* w = (nulls & 4) ? nullptr : b.w.data();
  int16_t* m16 = (nulls & 8) ? nullptr : &b.m16;
  int32_t* m32 = (nulls & 8) ? nullptr : &b.m32;
  switch (op) {
    case 0: return VecZero16_Dispatch.CallSlot(slot, o, len);
    case 1: return VecSub16InPlace_Dispatch.CallSlot(slot, a, o, len);
    case 2: return VecCopy16_Dispatch.CallSlot(slot, a, o, len);
    case 3: {
      // Overlapping move by one element in either direction, or onto itself.
      const bool shifted = len > 1 && (arg & 1);
      int16_t* base = b.out.data();
      const int16_t* src = (nulls & 1) ? nullptr : ((arg & 2) ? base + (shifted ? 1 : 0) : base);
      int16_t* dst = (nulls & 4) ? nullptr : ((arg & 2) ? base : base + (shifted ? 1 : 0));
      return VecMove16_Dispatch.CallSlot(slot, src, dst, shifted ? len - 1 : len);
    }
    case 4: return VecSub16_Dispatch.CallSlot(slot, a, c, o, len);
    case 5: return VecShiftRight16InPlace_Dispatch.CallSlot(slot, arg, o, len);
    case 6: return VecDotProduct16_Dispatch.CallSlot(slot, a, c, len, m32, arg);
    case 7: return VecSum16_Dispatch.CallSlot(slot, a, len, m32, arg);
    case 8: return VecAbs16InPlace_Dispatch.CallSlot(slot, o, len);
    case 9: return VecAdd16_Dispatch.CallSlot(slot, a, c, o, len);
    case 10: return VecMin16_Dispatch.CallSlot(slot, a, len, m16);
    case 11: return VecAddConst16InPlace_Dispatch.CallSlot(slot, arg, o, len);
    case 12: return VecShiftLeft16InPlace_Dispatch.CallSlot(slot, arg, o, len);
    case 13: return VecShiftRight16_Dispatch.CallSlot(slot, a, arg, o, len);
    case 14: return VecMax16_Dispatch.CallSlot(slot, a, len, m16);
    case 15: return VecAddScaled16InPlace_Dispatch.CallSlot(slot, a, o, len, arg);
    case 16: return VecShiftLeft16_Dispatch.CallSlot(slot, a, arg, o, len);
    case 17: return VecShiftRight32InPlace(arg, w, len);
    case 18: return VecMulConstScaled16InPlace(arg & 0xFFFF, o, len, arg >> 16);
    case 19: return VecAdd16InPlace(a, o, len);
    case 20: return VecAbs16(a, o, len);
    case 21: return VecMinIndex16(a, len, m16, (nulls & 16) ? nullptr : m32);
    case 22: return VecMaxAbs32((nulls & 1) ? nullptr : b.w.data(), len, m32);
    case 23: {
      if (a == nullptr || m32 == nullptr || len < 0) return 0;  // kernel: callers check
      return kVecEnergy16Builds[slot](a, len, arg & 31, m32);
    }
    case 24: {
      if (a == nullptr || c == nullptr || m32 == nullptr || len < 0) return 0;
      kVecDot16Builds[slot](a, c, len, m32);
      return 0;
    }
    case 25: {
      G729HighPassState* s = (nulls & 8) ? nullptr : &b.hp;
      return G729HighPassFilter_Dispatch.CallSlot(slot, o, len, 12 + (arg & 3), s);
    }
    case 26: return G729MulRound_Dispatch.CallSlot(slot, a, c, o, len, arg);
    case 27: return G729MulConst_Dispatch.CallSlot(slot, a, arg, o, len, arg >> 16);
    case 28: return G729MulConstInPlace_Dispatch.CallSlot(slot, arg, o, len, arg >> 20);
    case 29: return G729WeightedSum_Dispatch.CallSlot(slot, a, arg, c, arg >> 8, o, len, arg >> 24);
    case 30: return G729WeightedSumRound_Dispatch.CallSlot(slot, a, arg, c, arg >> 8, o, len, arg >> 24);
    case 31: return G729ComfortNoiseExcitation_Dispatch.CallSlot(slot, m16, o, len);
    case 32: return G729InvSqrt32_Dispatch.CallSlot(slot, w, len);
    default: return 0;
  }
}
constexpr int kOps = 33;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  const int op = data[0] % kOps;
  const uint8_t nulls = data[1];
  const int32_t rawLen = ReadI32(data + 2);
  const int32_t arg = ReadI32(data + 6);
  const uint8_t* samples = data + 10;
  const size_t sampleBytes = size - 10;
  const size_t n = sampleBytes / 2 > 0 ? sampleBytes / 2 : 1;
  // Lengths beyond the buffers are kept only when non-positive (to exercise
  // the length checks); positive ones are folded into the buffer size.
  const int32_t len = rawLen <= 0 ? ((nulls & 0x20) ? rawLen : 0)
                                  : static_cast<int32_t>(static_cast<uint32_t>(rawLen) % n + 1);

  Buffers ref;
  ref.a.assign(n, 0);
  for (size_t i = 0; i < sampleBytes / 2; ++i) std::memcpy(&ref.a[i], samples + 2 * i, 2);
  ref.b.assign(ref.a.rbegin(), ref.a.rend());
  ref.out = ref.a;
  ref.w.resize(n);
  for (size_t i = 0; i < n; ++i) {
    ref.w[i] = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(ref.a[i])) << 16) |
                                    static_cast<uint16_t>(ref.b[i]));
  }
  ref.m16 = n > 1 ? ref.a[1] : kCanary;
  G729HighPassInit(kG729PreProcessCoefficients, &ref.hp);
  ref.hp.y1 = arg;
  ref.hp.y2 = rawLen;

  const Buffers before = ref;
  Buffers other = ref;
  const int32_t status = RunOp(op, 0, ref, nulls, len, arg);
  if (status < 0) {
    if (ref.out != before.out || ref.w != before.w || ref.m16 != before.m16 ||
        ref.m32 != before.m32 || std::memcmp(&ref.hp, &before.hp, sizeof ref.hp) != 0) {
      std::abort();  // an error status must leave every output untouched
    }
  }
  const int32_t maxSlot = HostMaxDispatchIndex();
  for (int32_t slot = 1; slot <= maxSlot; ++slot) {
    Buffers s = other;
    const int32_t st = RunOp(op, slot, s, nulls, len, arg);
    if (st != status || s.out != ref.out || s.w != ref.w || s.m16 != ref.m16 || s.m32 != ref.m32 ||
        std::memcmp(&s.hp, &ref.hp, sizeof s.hp) != 0) {
      std::abort();  // a slot disagrees with the generic body
    }
  }
  return 0;
}
