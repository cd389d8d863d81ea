// Generic forms of the kernels no frame function calls.
#include "codec/g729/kernels/spare_kernels.h"

#include "codec/g729/basic_ops.h"

namespace g729 {

const int16_t G729InterpFilterSixth[7][10] = {
    {29443, 3143, -2783, 2259, -1666, 1099, -634, 308, -120, 34},
    {28346, -1352, -672, 1170, -1147, 904, -602, 340, -163, 73},
    {25207, -4402, 1211, 0, -464, 550, -451, 296, -165, 91},
    {20449, -5865, 2536, -1001, 218, 135, -231, 198, -132, 89},
    {14701, -5850, 3130, -1652, 756, -245, 0, 78, -79, 70},
    {8693, -4673, 2991, -1868, 1060, -514, 191, -36, -19, 38},
    {3143, -2783, 2259, -1666, 1099, -634, 308, -120, 34, 0}};

namespace {

inline uint32_t Product(int32_t a, int32_t b) { return static_cast<uint32_t>(a) * static_cast<uint32_t>(b); }

void ForwardCorrelation(const int16_t* x, const int16_t* y, int32_t* r, int32_t count, int32_t len) {
  const int32_t pairs = count / 2 < 1 ? 1 : count / 2;
  for (int32_t k = 0; k < 2 * pairs; ++k) {
    uint32_t s = 0;
    for (int32_t i = 0; i < len; ++i) s += Product(x[i], y[i + k]);
    r[k] = static_cast<int32_t>(2u * s);
  }
}

int32_t Sat32(int64_t v) {
  return v > kMax32 ? kMax32 : (v < kMin32 ? kMin32 : static_cast<int32_t>(v));
}

// sat32 of the two wrapping half sums of a block.
int32_t BlockDotSat(const int16_t* a, const int16_t* b, int32_t len, int32_t period) {
  uint32_t lo = 0, hi = 0;
  for (int32_t i = 0; i < len; ++i) {
    if (i % period < period / 2) {
      lo += Product(a[i], b[i]);
    } else {
      hi += Product(a[i], b[i]);
    }
  }
  return Sat32(static_cast<int64_t>(static_cast<int32_t>(lo)) + static_cast<int32_t>(hi));
}

}  // namespace

void G729FractionalDelay6(int16_t* exc, int16_t t0, int16_t frac, int16_t thirds, int32_t len) {
  int32_t p = thirds != 0 ? -2 * frac : -frac;
  int32_t base = -t0;
  if (p < 0) {
    p += 6;
    base -= 1;
  }
  const int16_t* back = G729InterpFilterSixth[p];
  const int16_t* ahead = G729InterpFilterSixth[6 - p];
  for (int32_t j = 0; j < len; ++j) {
    uint32_t sum = 0;
    for (int32_t i = 0; i < 10; ++i) {
      sum += Product(exc[j + base - i], back[i]);
      sum += Product(exc[j + base + 1 + i], ahead[i]);
    }
    exc[j] = Wrap16(static_cast<int32_t>(sum + 16384u) >> 15);
  }
}

void G729ForwardCorrelation80(const int16_t* x, const int16_t* y, int32_t* r, int32_t count) {
  ForwardCorrelation(x, y, r, count, 80);
}

void G729ForwardCorrelation160(const int16_t* x, const int16_t* y, int32_t* r, int32_t count) {
  ForwardCorrelation(x, y, r, count, 160);
}

void VecBlockEnergy64(const int16_t* src, int32_t* out, int32_t n) {
  const int32_t blocks = n < 1 ? 1 : n;
  for (int32_t k = 0; k < blocks; ++k) {
    uint32_t s = 0;
    for (int32_t i = 0; i < 64; ++i) s += Product(src[64 * k + i], src[64 * k + i]);
    out[k] = static_cast<int32_t>(s);
  }
}

void VecBlockDot64Sat(const int16_t* a, const int16_t* b, int32_t* out, int32_t n) {
  const int32_t blocks = n < 1 ? 1 : n;
  for (int32_t k = 0; k < blocks; ++k) out[k] = BlockDotSat(a, b + 64 * k, 64, 8);
}

void VecBlockDot20Sat(const int16_t* a, const int16_t* b, int32_t* out, int32_t n) {
  const int32_t blocks = n < 1 ? 1 : n;
  for (int32_t k = 0; k < blocks; ++k) out[k] = BlockDotSat(a, b + 20 * k, 20, 4);
}

void VecNormalize32To16(const int32_t* src, int16_t* dst, int32_t n) {
  int32_t m = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (src[i] != kMin32) {
      const int32_t a = src[i] < 0 ? -src[i] : src[i];
      if (a > m) m = a;
    }
  }
  const int32_t s = (m == 0 || m >= (1 << 30)) ? 0 : Norm32(m);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = src[i];
    if (s == 0) {
      dst[i] = static_cast<int16_t>(((v > 0x7FFF7FFF ? 0x7FFF7FFF : v) + 32768) >> 16);
    } else if (s >= 16) {
      dst[i] = Wrap16(static_cast<int32_t>(static_cast<uint32_t>(v) << (s - 16)));
    } else {
      const int32_t r = 16 - s;
      dst[i] = Sat16(static_cast<int32_t>(static_cast<uint32_t>(v) + (1u << (r - 1))) >> r);
    }
  }
}

PrimitiveStatus G729AutocorrelationNormalized(const int16_t* x, int32_t n, int32_t* r, int32_t m,
                                              int32_t* normOut) {
  int64_t e = 0;
  for (int32_t i = 0; i < n; ++i) e += static_cast<int64_t>(x[i]) * x[i];
  if (e >= (int64_t{1} << 30)) return StatusOverflow;
  const int32_t r0 = static_cast<int32_t>(2 * e + 1);
  const int32_t norm = Norm32(r0);
  *normOut = norm;
  r[0] = r0 << norm;
  for (int32_t k = 1; k < m; ++k) {
    uint32_t s = 0;
    for (int32_t j = 0; j + k < n; ++j) s += Product(x[j], x[j + k]);
    r[k] = static_cast<int32_t>((2u * s) << norm);
  }
  return StatusOk;
}

void VecDouble32Sat(int32_t* x, int32_t n) {
  for (int32_t i = 0; i < n; ++i) x[i] = ShlSat32(x[i], 1);
}

}  // namespace g729
