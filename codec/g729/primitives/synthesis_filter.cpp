// LPC synthesis filters 1/A(z): fixed order 10 (scale 12 or 13) and general
// order (scale 12), with and without saturation of the output.
#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/recursive_filter_variants.h"

namespace g729 {

namespace {

// Runs the recursion over len samples. x may equal y (each x[n] is read before
// y[n] is written). The products are exact and their sum with the rounding
// constant wraps in 32 bits; only the shifted output is clamped (saturate)
// or kept to its low 16 bits, and the stored output is what later samples
// read. Returns true when an output was clamped (saturate only).
bool Synthesize(const int16_t* a, int32_t order, const int16_t* x, int16_t* y, int32_t len,
                int32_t scale, const int16_t* memory, bool saturate) {
  // Half an output step, so exact halves round up. At scale 13, a[0] = 4096 and x = 3 give 12288 +
  // 4096 = 16384, shifted to 2; x = -3 gives -8192, shifted to -1.
  const uint32_t rounding = uint32_t{1} << (scale - 1);
  bool clamped = false;
  for (int32_t n = 0; n < len; ++n) {
    // One product is at most 2^30 and fits in int32_t; the sum is unsigned because it may pass
    // 2^31, where signed overflow would be undefined.
    uint32_t acc = static_cast<uint32_t>(static_cast<int32_t>(a[0]) * x[n]) + rounding;
    for (int32_t k = 1; k <= order; ++k) {
      const int32_t m = n - k;
      int32_t past;
      if (m >= 0) {
        // Earlier output as stored, already clamped or wrapped, so the loop has to run in sample
        // order.
        past = y[m];
      } else if (memory != nullptr) {
        // History is oldest first: m = -1 reads memory[order - 1] and m = -order reads memory[0].
        // As k never exceeds order, the index stays inside the order samples.
        past = memory[order + m];
      } else {
        past = 0;
      }
      // The coefficients are those of A(z), so the feedback is subtracted: a[1] = -4096 at scale
      // 12 adds the whole previous output.
      acc -= static_cast<uint32_t>(static_cast<int32_t>(a[k]) * past);
    }
    // Back to signed before the shift, so that a negative sum keeps its sign.
    const int32_t v = static_cast<int32_t>(acc) >> scale;
    if (saturate) {
      // Tested before clamping, since a stored 32767 could also be an exact result. The mark stays
      // set for the rest of the block.
      if (v > kMax16 || v < kMin16) clamped = true;
      y[n] = Sat16(v);
    } else {
      y[n] = Wrap16(v);
    }
  }
  return clamped;
}

bool ScaleOk(int32_t scale) { return scale == 12 || scale == 13; }

// Order argument: its low 16 bits, read as a signed value.
int32_t OrderOf(int32_t order) { return Wrap16(order); }

}  // namespace

// The history pointer also picks the overflow rule: with a memory the output is clamped and
// reported, without one it wraps and the status is StatusOk. StatusOverflow still comes with a
// complete output block. Arguments are checked before anything is written.
PrimitiveStatus G729SynthesisFilter(const int16_t* a, const int16_t* x, int16_t* y, int32_t len,
                                    int32_t scale, const int16_t* memory) {
  if (a == nullptr || x == nullptr || y == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (!ScaleOk(scale)) return StatusScaleRange;
  const bool saturate = memory != nullptr;
  return Synthesize(a, kLpcOrder, x, y, len, scale, memory, saturate) ? StatusOverflow : StatusOk;
}

// The same filter with signal as input and output, and the same link between memory and clamping.
PrimitiveStatus G729SynthesisFilterOverflow(const int16_t* a, int16_t* signal, int32_t len,
                                            int32_t scale, const int16_t* memory) {
  if (a == nullptr || signal == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (!ScaleOk(scale)) return StatusScaleRange;
  const bool saturate = memory != nullptr;
  return Synthesize(a, kLpcOrder, signal, signal, len, scale, memory, saturate) ? StatusOverflow
                                                                                : StatusOk;
}

// Here a memory supplies only the past samples: the output wraps with or without it, and no
// overflow is reported.
PrimitiveStatus G729SynthesisFilterInPlace(const int16_t* a, int16_t* signal, int32_t len,
                                           int32_t scale, const int16_t* memory) {
  if (a == nullptr || signal == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (!ScaleOk(scale)) return StatusScaleRange;
  Synthesize(a, kLpcOrder, signal, signal, len, scale, memory, false);
  return StatusOk;
}

// a must hold order + 1 values and memory, when given, order samples, after the order is cut to 16
// bits: 0x1001E counts as 30, while 0x18000 becomes negative and is refused as a bad length.
PrimitiveStatus G729SynthesisFilterOrder(const int16_t* a, int32_t order, const int16_t* x,
                                         int16_t* y, int32_t len, const int16_t* memory) {
  if (a == nullptr || x == nullptr || y == nullptr) return StatusNullPointer;
  const int32_t m = OrderOf(order);
  if (len <= 0 || m <= 0) return StatusBadLength;
  const bool saturate = memory != nullptr;
  return Synthesize(a, m, x, y, len, 12, memory, saturate) ? StatusOverflow : StatusOk;
}

PrimitiveStatus G729SynthesisFilterOrderOverflow(const int16_t* a, int32_t order, int16_t* signal,
                                                 int32_t len, const int16_t* memory) {
  if (a == nullptr || signal == nullptr) return StatusNullPointer;
  const int32_t m = OrderOf(order);
  if (len <= 0 || m <= 0) return StatusBadLength;
  const bool saturate = memory != nullptr;
  return Synthesize(a, m, signal, signal, len, 12, memory, saturate) ? StatusOverflow : StatusOk;
}

// Impulse response with zero history: at scale 12 it equals G729SynthesisFilter without memory on
// the input 4096, 0, 0 and so on, but it needs no input buffer.
PrimitiveStatus G729SynthesisFilterNoMem(const int16_t* a, int16_t* y, int32_t len,
                                         int32_t scale) {
  if (a == nullptr || y == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (!ScaleOk(scale)) return StatusScaleRange;
  G729SynthesisNoMemKernel(a, y, len, scale);
  return StatusOk;
}

// Each row lists the generic function first, then the builds from SSE2 to AVX. The position is the
// slot number, so the order must be the same in every row.
G729_DISPATCH_ROW(G729SynthesisFilter, G729SynthesisFilter, G729SynthesisFilter_SSE2, G729SynthesisFilter_SSE3, G729SynthesisFilter_SSSE3,
                  G729SynthesisFilter_SSE41, G729SynthesisFilter_AVX);
G729_DISPATCH_ROW(G729SynthesisFilterOverflow, G729SynthesisFilterOverflow, G729SynthesisFilterOverflow_SSE2, G729SynthesisFilterOverflow_SSE3, G729SynthesisFilterOverflow_SSSE3,
                  G729SynthesisFilterOverflow_SSE41, G729SynthesisFilterOverflow_AVX);
G729_DISPATCH_ROW(G729SynthesisFilterInPlace, G729SynthesisFilterInPlace, G729SynthesisFilterInPlace_SSE2, G729SynthesisFilterInPlace_SSE3, G729SynthesisFilterInPlace_SSSE3,
                  G729SynthesisFilterInPlace_SSE41, G729SynthesisFilterInPlace_AVX);
G729_DISPATCH_ROW(G729SynthesisFilterOrder, G729SynthesisFilterOrder, G729SynthesisFilterOrder_SSE2, G729SynthesisFilterOrder_SSE3, G729SynthesisFilterOrder_SSSE3,
                  G729SynthesisFilterOrder_SSE41, G729SynthesisFilterOrder_AVX);
G729_DISPATCH_ROW(G729SynthesisFilterOrderOverflow, G729SynthesisFilterOrderOverflow, G729SynthesisFilterOrderOverflow_SSE2, G729SynthesisFilterOrderOverflow_SSE3, G729SynthesisFilterOrderOverflow_SSSE3,
                  G729SynthesisFilterOrderOverflow_SSE41, G729SynthesisFilterOrderOverflow_AVX);
G729_DISPATCH_ROW(G729SynthesisFilterNoMem, G729SynthesisFilterNoMem, G729SynthesisFilterNoMem_SSE2, G729SynthesisFilterNoMem_SSE3, G729SynthesisFilterNoMem_SSSE3,
                  G729SynthesisFilterNoMem_SSE41, G729SynthesisFilterNoMem_AVX);

}  // namespace g729
