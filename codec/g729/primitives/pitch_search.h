// Pitch searches of the G.729 encoders.
//
// Open loop (once per 80-sample frame, on the weighted speech): the full
// search of the 8 kbit/s coder and the reduced search of the Annex A coder.
// Closed loop (once per 40-sample subframe, against the past excitation):
// the full search with one-third-sample resolution, its 6.4 kbit/s form with
// the restricted fraction set, and the reduced search of the Annex A coder.
//
// Pure functions of their arguments apart from the excitation buffer that the
// vector-producing closed-loop searches write; re-entrant on distinct
// buffers. Codec code calls the `_Dispatch` entries. On a negative status
// nothing is written.
#ifndef CODEC_G729_PRIMITIVES_PITCH_SEARCH_H_
#define CODEC_G729_PRIMITIVES_PITCH_SEARCH_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/status.h"

namespace g729 {

// Open-loop lag (20..143) of the frame x[0..79]; x[-143..-1] must be readable
// (the end of the previous frames). Statuses: -8 (x or lag null), else 0.
PrimitiveStatus G729OpenLoopPitch(const int16_t* x, int16_t* lag);
PrimitiveStatus G729OpenLoopPitchReduced(const int16_t* x, int16_t* lag);

// Closed-loop search around T (the open-loop lag in the first subframe, the
// first subframe's integer lag in the second). x: target (40), h: impulse
// response (40, Q12), exc: the 194-sample excitation buffer whose current
// subframe exc[154..193] continues the past excitation (it is read for
// delays below 40). subframe: 0 or 1.
// The full and reduced forms overwrite exc[154..193] with the adaptive
// vector of the chosen delay and copy it to v; the range form writes only
// *delay.
// Statuses, in this order: -8 (x or h null), -8 (exc or delay null),
// -8 (v null), -7 (T outside 18..145), -7 (subframe not 0 or 1), else 0.
PrimitiveStatus G729ClosedLoopPitch(int16_t T, const int16_t* x, const int16_t* h, int16_t* exc,
                                    G729PitchDelay* delay, int16_t* v, int16_t subframe);
PrimitiveStatus G729ClosedLoopPitchRange(int16_t T, const int16_t* x, const int16_t* h,
                                         const int16_t* exc, int16_t subframe,
                                         G729PitchDelay* delay);
PrimitiveStatus G729ClosedLoopPitchReduced(int16_t T, const int16_t* x, const int16_t* h,
                                           int16_t* exc, G729PitchDelay* delay, int16_t* v,
                                           int16_t subframe);

G729_DECLARE_DISPATCH(G729OpenLoopPitch);
G729_DECLARE_DISPATCH(G729OpenLoopPitchReduced);
G729_DECLARE_DISPATCH(G729ClosedLoopPitch);
G729_DECLARE_DISPATCH(G729ClosedLoopPitchRange);
G729_DECLARE_DISPATCH(G729ClosedLoopPitchReduced);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_PITCH_SEARCH_H_
