// Backward-adaptive windowed autocorrelation of the multi-rate coder: the
// 31 autocorrelation values (lags 0..30) of a hybrid window over the coder's
// 145-sample history, whose recursive part lives in a memory of 31 values
// owned by the caller (inside its coder state; one thread at a time).
// Codec code calls the `_Dispatch` entries.
#ifndef CODEC_G729_PRIMITIVES_WINDOWED_AUTOCORRELATION_H_
#define CODEC_G729_PRIMITIVES_WINDOWED_AUTOCORRELATION_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/status.h"

namespace g729 {

inline constexpr int32_t kG729WindowedAutocorrelationLags = 31;
inline constexpr int32_t kG729WindowedAutocorrelationInput = 145;

// Recursive part of the windowed autocorrelation, one value per lag.
struct G729AutocorrelationMemory {
  int32_t value[kG729WindowedAutocorrelationLags];
};
static_assert(sizeof(G729AutocorrelationMemory) == 124);

// x: 145 samples, oldest first (30 of history, 80 for the recursive part, the
// 35 newest for the non-recursive part). r: 31 values, each at most
// 0x3FFFFFFF. The memory is decayed by 0.31640625 and this frame's recursive
// part added. Checks: x, r or memory null -8.
PrimitiveStatus G729WindowedAutocorrelation(const int16_t* x, int32_t* r,
                                            G729AutocorrelationMemory* memory);
// Clears the memory. Checks: null -8.
PrimitiveStatus G729WindowedAutocorrelationInit(G729AutocorrelationMemory* memory);
// Writes the size of the memory in bytes (124). Checks: null -8.
PrimitiveStatus G729WindowedAutocorrelationStateSize(int32_t* size);

G729_DECLARE_DISPATCH(G729WindowedAutocorrelation);
G729_DECLARE_DISPATCH(G729WindowedAutocorrelationInit);
G729_DECLARE_DISPATCH(G729WindowedAutocorrelationStateSize);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_WINDOWED_AUTOCORRELATION_H_
