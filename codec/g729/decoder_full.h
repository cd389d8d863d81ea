// The post-filter of the full-complexity 8 kbit/s decoder (codec mode 0):
// the long-term post-filter with a delay searched in eighths of a sample,
// the formant post-filter A(z/0.55)/A(z/0.7) with a tilt compensation taken
// from the response of that pair, and the gain control on sums of
// magnitudes. Internal to the decoder.
#ifndef CODEC_G729_DECODER_FULL_H_
#define CODEC_G729_DECODER_FULL_H_

#include <cstdint>

#include "codec/g729/decoder.h"

namespace g729 {

// Start value of the gain control's memory in this mode (1.0 in Q14).
inline constexpr int16_t kFullPostFilterGainStart = 16384;

// Filters subframe k (0 or 1) of the frame synthesised in st->synth into
// out[40 k ..]: aq the subframe's decoded filter (11), t0 its integer pitch
// delay. Moves the post-filter's residual history and memories forward.
void G729PostFilterFull(G729DecoderState* st, const int16_t* aq, int16_t t0, int32_t k,
                        int16_t* out);

}  // namespace g729

#endif  // CODEC_G729_DECODER_FULL_H_
