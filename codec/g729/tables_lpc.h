// Constant tables of the linear-prediction analysis (ITU-T G.729 / Annex A).
//
// Read-only data; safe to read from any thread.
#ifndef CODEC_G729_TABLES_LPC_H_
#define CODEC_G729_TABLES_LPC_H_

#include <cstdint>

namespace g729 {

// Asymmetric LPC analysis window, Q15 (hamwindow): a Hamming half of 200
// samples, 0.54 - 0.46*cos(2*pi*n/399), then a quarter cosine of 40 samples,
// cos(2*pi*(n-200)/159), both scaled by 32767 and rounded. Applied to the
// 240-sample analysis buffer with G729MulRound at shift 15.
inline constexpr int kAnalysisWindowSize = 240;
extern const int16_t G729AnalysisWindow[kAnalysisWindowSize];

// Lag window for lags 1..12, Q31 factors stored as hi*65536 + lo*2 (the
// double-precision pair of Mpy32). Lags 1..10 are the 60 Hz Gaussian window of
// G.729; lags 11 and 12 extend it for order-12 analysis.
inline constexpr int kLagWindowSize = 12;
extern const int32_t G729LagWindowTable[kLagWindowSize];

}  // namespace g729

#endif  // CODEC_G729_TABLES_LPC_H_
