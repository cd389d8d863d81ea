// Gain-quantiser tables of the G.729 coder (read-only, shared by the gain
// quantisers, their search kernels and the gain decoders).
//
// Rows are (pitch part in Q14, correction part). The correction part of the
// first set (A, B) is in Q13 and multiplies the predicted fixed-codebook gain;
// that of the second set (A2, B2, the 6.4 kbit/s codebooks) is in Q14.
#ifndef CODEC_G729_PRIMITIVES_TABLES_GAIN_H_
#define CODEC_G729_PRIMITIVES_TABLES_GAIN_H_

#include <cstdint>

namespace g729 {

// 3-bit first stage, rows in ascending order of the correction part.
extern const int16_t G729GainCodebookA[8][2];
// 4-bit second stage, rows in ascending order of the pitch part.
extern const int16_t G729GainCodebookB[16][2];
// Pre-selection thresholds: first stage Q14, second stage Q15.
extern const int16_t G729GainThresholdsA[4];
extern const int16_t G729GainThresholdsB[8];
// Codebook row for a transmitted index.
extern const int16_t G729GainIndexMapA[8];
extern const int16_t G729GainIndexMapB[16];
// Transmitted index for a codebook row (the inverse of the maps above).
extern const int16_t G729GainIndexUnmapA[8];
extern const int16_t G729GainIndexUnmapB[16];

// The 3 + 3-bit codebooks of the 6.4 kbit/s mode (correction part Q14).
extern const int16_t G729GainCodebookA2[8][2];
extern const int16_t G729GainCodebookB2[8][2];
extern const int16_t G729GainIndexMapA2[8];
extern const int16_t G729GainIndexMapB2[8];

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_TABLES_GAIN_H_
