// Status values shared by every primitive of the G.729 signal-processing
// library (vector primitives and G.729 primitives alike).
//
// 0 is success, negative values are errors (nothing was written), positive
// values are warnings (the primitive ran as far as its contract says).
// The codec module and the adapter use codes of their own.
#ifndef CODEC_G729_STATUS_H_
#define CODEC_G729_STATUS_H_

#include <cstdint>

namespace g729 {

using PrimitiveStatus = int32_t;

inline constexpr PrimitiveStatus StatusOk = 0;
// Warnings.
inline constexpr PrimitiveStatus StatusOverflow = 12;      // saturated, or input too small to go on
inline constexpr PrimitiveStatus StatusClampedLow = 13;    // raised to the lower limit
inline constexpr PrimitiveStatus StatusClampedHigh = 14;   // lowered to the upper limit
inline constexpr PrimitiveStatus StatusClampedBoth = 15;   // both limits applied
// Errors.
inline constexpr PrimitiveStatus StatusBadArgument = -5;   // must not be negative
inline constexpr PrimitiveStatus StatusBadLength = -6;     // length or count 0 or less
inline constexpr PrimitiveStatus StatusRangeError = -7;    // argument outside accepted range
inline constexpr PrimitiveStatus StatusNullPointer = -8;   // required pointer is null
inline constexpr PrimitiveStatus StatusOutOfRange = -11;   // index/lag (or value read through a pointer) out of range
inline constexpr PrimitiveStatus StatusDomainError = -12;  // input outside the function's domain
inline constexpr PrimitiveStatus StatusScaleRange = -13;   // scale factor outside accepted range
inline constexpr PrimitiveStatus StatusBadShift = -32;     // negative shift count

}  // namespace g729

#endif  // CODEC_G729_STATUS_H_
