// Processor variants (SSE2 ... AVX) of the element-wise products and the
// weighted sum, one set per source file weighted_sums_<level>.cpp. Same
// checks, check order, statuses and outputs as the generic bodies in
// weighted_sums.h, bit for bit.
#ifndef CODEC_G729_PRIMITIVES_WEIGHTED_SUMS_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_WEIGHTED_SUMS_VARIANTS_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

// Pastes the suffix S onto seven function names, so one use declares a full set for one processor
// level. The parameter lists must stay equal to those of the generic functions, since
// weighted_sums.cpp puts both into the same tables of function pointers. The last declaration has
// no semicolon; the line that uses the macro supplies it. The pulse and tail functions return void
// and so report no status.
#define G729_DECLARE_WEIGHTED_SUM_VARIANTS(S)                                                     \
  PrimitiveStatus G729MulRound##S(const int16_t* a, const int16_t* b, int16_t* out,               \
                                  int32_t length, int32_t shift);                                 \
  PrimitiveStatus G729MulConst##S(const int16_t* x, int32_t value, int16_t* out, int32_t length,  \
                                  int32_t shift);                                                 \
  PrimitiveStatus G729MulConstInPlace##S(int32_t value, int16_t* signal, int32_t length,          \
                                         int32_t shift);                                          \
  PrimitiveStatus G729WeightedSum##S(const int16_t* x, int32_t wx, const int16_t* y, int32_t wy, \
                                     int16_t* out, int32_t length, int32_t shift);                \
  PrimitiveStatus G729WeightedSumRound##S(const int16_t* x, int32_t wx, const int16_t* y,         \
                                          int32_t wy, int16_t* out, int32_t length,               \
                                          int32_t shift);                                         \
  void G729PulseResponseSum##S(const int32_t pos[4], const int16_t* code, const int16_t* h,      \
                               int16_t* y);                                                      \
  void G729TargetTail##S(const int16_t* x, const int16_t* y1, const int16_t* y2, int16_t gp,     \
                         int16_t gc, int16_t* memory)

// The suffix carries its own underscore: this line declares G729MulRound_SSE2 and its companions.
G729_DECLARE_WEIGHTED_SUM_VARIANTS(_SSE2);
G729_DECLARE_WEIGHTED_SUM_VARIANTS(_SSE3);
G729_DECLARE_WEIGHTED_SUM_VARIANTS(_SSSE3);
G729_DECLARE_WEIGHTED_SUM_VARIANTS(_SSE41);
// The tables in weighted_sums.cpp list this set last, after SSE41, so a further level needs a
// declaration here and an entry in each table.
G729_DECLARE_WEIGHTED_SUM_VARIANTS(_AVX);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_WEIGHTED_SUMS_VARIANTS_H_
