// Linear prediction and line spectral pairs: the LPC synthesis, residual,
// pre-emphasis and weighting filters, autocorrelation and lag window,
// Levinson-Durbin and bandwidth expansion, LPC to LSP by root search, the
// LSP/LSF/LPC conversions and interpolation, the LSP quantiser, LSF decoding
// and the comfort-noise (SID) LSF quantiser and decoder.
//
// Conventions of every primitive here:
//  - Fixed-point formats: LPC coefficients Q12 (a[0] = 4096), LSP Q15 cosines
//    in decreasing order, LSF Q13 radians (0..pi is 0..25736) unless a line
//    says "normalised" (Q15 fraction of the sampling rate).
//  - Arguments are checked pointers first (-8), then lengths/counts (-6, or
//    -7 above a limit), then ranges (-7, -11, -12, -13); on a negative status
//    nothing is written. 12 is a warning (see each primitive); 13/14/15 are the
//    warnings of the LSF stability pass.
//  - No primitive keeps state, allocates or locks: filter and predictor
//    memories belong to the caller's encoder or decoder state, which one thread
//    uses at a time. Distinct arrays may be processed on any threads at once.
//  - Codec code calls the `_Dispatch` entries; the plain names are the generic
//    bodies.
#ifndef CODEC_G729_PRIMITIVES_LPC_LSP_H_
#define CODEC_G729_PRIMITIVES_LPC_LSP_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/status.h"
#include "codec/g729/tables_lsp.h"

namespace g729 {

// ---- Shared records ------------------------------------------------------------

// Quantised LSF prediction residuals of the last four frames, Q13, row 0 the
// newest. One per encoder (shared by the speech and SID quantisers) and one per
// decoder (shared by speech and SID decoding). Every row starts as
// G729LsfStartVector (see G729LsfPredictorMemoryReset).
struct G729LsfPredictorMemory {
  int16_t rows[kLspMaOrder][kLpcOrder];
};

// Fills every row with the start vector.
void G729LsfPredictorMemoryReset(G729LsfPredictorMemory* memory);

// Indices of the 18-bit LSP quantiser. Transmitted as two words:
// word 0 = predictor * 128 + first, word 1 = lower * 32 + upper.
struct G729LspIndices {
  int16_t predictor;  // MA predictor set, 0 or 1
  int16_t first;      // first-stage row, 0..127
  int16_t lower;      // second-stage row for elements 0..4, 0..31
  int16_t upper;      // second-stage row for elements 5..9, 0..31
};

// The indices carried by the two LSP words of a speech frame (the first two
// of G729UnpackSpeech's parameters: switch bit and 7-bit first stage, then
// the two 5-bit second-stage rows).
inline G729LspIndices G729LspIndicesFromWords(const int16_t* words) {
  return {static_cast<int16_t>((words[0] >> 7) & 1), static_cast<int16_t>(words[0] & 127),
          static_cast<int16_t>((words[1] >> 5) & 31), static_cast<int16_t>(words[1] & 31)};
}

// Indices of the 10-bit SID LSF quantiser.
struct G729SidLsfIndices {
  int16_t predictor;  // 0 or 1
  int16_t first;      // position in G729SidCodebook1Map, 0..31
  int16_t second;     // position in G729SidCodebook2Map, 0..15
};

// ---- LPC synthesis filters 1/A(z) -------------------------------------------
// y[n] = (a[0]x[n] + 2^(scale-1) - sum a[k]y[n-k]) >> scale in wrapping 32-bit
// arithmetic. `memory` holds the M outputs before the block, oldest first
// (memory[M-1] is y[-1]); it is only read. A null memory means zero history.
// With a memory the saturating forms clamp each output to 16 bits (the clamped
// value feeds back) and return 12 when any output was clamped (the whole block
// is still written); without a memory every form keeps the low 16 bits, status 0.

// Order 10, scale 12 or 13 (-13 otherwise). Separate input and output; the
// output may also be the input array itself.
PrimitiveStatus G729SynthesisFilter(const int16_t* a, const int16_t* x, int16_t* y, int32_t len,
                                    int32_t scale, const int16_t* memory);
// As above, in place on `signal`.
PrimitiveStatus G729SynthesisFilterOverflow(const int16_t* a, int16_t* signal, int32_t len,
                                            int32_t scale, const int16_t* memory);
// In place, never saturates (status 0 always).
PrimitiveStatus G729SynthesisFilterInPlace(const int16_t* a, int16_t* signal, int32_t len,
                                           int32_t scale, const int16_t* memory);
// General order (low 16 bits of `order`, signed; 1..32767), scale 12, memory
// of `order` samples. The length may be smaller than the order.
PrimitiveStatus G729SynthesisFilterOrder(const int16_t* a, int32_t order, const int16_t* x,
                                         int16_t* y, int32_t len, const int16_t* memory);
PrimitiveStatus G729SynthesisFilterOrderOverflow(const int16_t* a, int32_t order, int16_t* signal,
                                                 int32_t len, const int16_t* memory);
// First len samples of the impulse response of 1/A(z) (order 10) from rest:
// y[0] = a[0], then the recursion with zero input, wrapping.
PrimitiveStatus G729SynthesisFilterNoMem(const int16_t* a, int16_t* y, int32_t len, int32_t scale);

// ---- FIR filters --------------------------------------------------------------

// Residual of A(z) (order 10) over 40 samples: y[n] = (sum a[k]x[n-k] + 2048)
// >> 12, the sum of doubled products saturating at every step and the result
// saturated to 16 bits. x points at the block; x[-10..-1] are read as history.
// y must not overlap x[-10..39].
PrimitiveStatus G729ResidualFilter(const int16_t* x, const int16_t* a, int16_t* y);
// Same for any order (its low 16 bits, signed) and len >= order; x[-order..-1]
// read.
PrimitiveStatus G729ResidualFilterOrder(const int16_t* a, int32_t order, const int16_t* x,
                                        int16_t* y, int32_t len);
// y[n] = sat16(x[n] - ((g * x[n-1]) >> 15)), x[-1] = *memory; then *memory =
// x[len-1]. g's low 16 bits count. y may equal x.
PrimitiveStatus G729PreEmphasis(int32_t g, const int16_t* x, int16_t* y, int32_t len,
                                int16_t* memory);
// Pole-zero weighting A(z/g1)/A(z/g2) over 40 samples. coefficients: b[0..10]
// then c[0..10]; x: 50 samples, the first 10 being history; memory: the 10
// last outputs, oldest first, read and replaced by y[30..39].
PrimitiveStatus G729WeightingFilter(const int16_t* coefficients, const int16_t* x, int16_t* y,
                                     int16_t* memory);

// ---- Autocorrelation and lag window --------------------------------------------

// Normalised autocorrelation: r[0] = 2E << norm with E = sum x^2 (1 << 30 for
// a silent signal), r[k] the lag-k sums shifted by norm+1. Returns 12 and
// writes nothing when E exceeds 0x3FFFFFFF (the caller scales its signal down
// and calls again).
PrimitiveStatus G729Autocorrelation(const int16_t* x, int32_t len, int32_t* r, int32_t count,
                                    int32_t* norm);
// r[i] *= lag window of lag i+1 (pass &r[1]); count 1..12 (-7 above 12).
PrimitiveStatus G729LagWindow(int32_t* r, int32_t count);
// Normalised autocorrelation rounded to 16 bits (overflow saturates).
PrimitiveStatus G729AutocorrelationNorm16(const int16_t* x, int32_t len, int16_t* r,
                                          int32_t count, int32_t* norm);
// x[0]y[0] + 2*sum(i>=1) x[i]y[i], with x and y shifted right in turn until the
// sum fits 32 bits; *shift is the total shift applied. count 1..32767 (-7 above).
PrimitiveStatus G729DotProductAutoScale(const int16_t* x, const int16_t* y, int32_t count,
                                        int32_t* value, int32_t* shift);

// ---- Levinson-Durbin and bandwidth expansion ---------------------------------

// Order 1..30 (-7 otherwise). A: order+1 Q12, rc: order Q15, err: one value.
// Status 12 (nothing written) for a too small r[0] or prediction error, or a
// reflection coefficient beyond +-32750 (unstable).
PrimitiveStatus G729LevinsonDurbin(const int32_t* r, int32_t order, int16_t* A, int16_t* rc,
                                   int16_t* err);
// Order 10; rc2 receives the first two reflection coefficients (only
// meaningful on status 0).
PrimitiveStatus G729LevinsonDurbin10(const int32_t* r, int16_t* A, int16_t* rc2, int16_t* err);
// ap[i] = a[i] * gamma^i with gamma in Q(shift); ap may equal a.
PrimitiveStatus G729WeightLpc(const int16_t* a, int16_t gamma, int16_t* ap, int32_t count,
                              int32_t shift);

// ---- LPC to LSP -------------------------------------------------------------------

// Roots of the sum and difference polynomials of A (11 Q12 values) on the
// 60-interval grid with 4 bisections; when fewer than 10 are found, lsp is a
// copy of oldLsp. Status 0 either way.
PrimitiveStatus G729LpcToLsp(const int16_t* A, const int16_t* oldLsp, int16_t* lsp);
// The same on the 50-interval grid with 2 bisections (reduced complexity).
PrimitiveStatus G729LpcToLspReduced(const int16_t* A, const int16_t* oldLsp, int16_t* lsp);

// ---- LSP / LSF / LPC conversions ---------------------------------------------

// A (11 values, Q12) from 10 LSPs.
PrimitiveStatus G729LspToLpc(const int16_t* lsp, int16_t* A);
// out[i] = (a[i] >> 1) + (b[i] >> 1); out may equal a or b.
PrimitiveStatus G729InterpolateLsp(const int16_t* a, const int16_t* b, int16_t* out,
                                   int32_t count);
// LSF as a normalised frequency (Q15, 16384 is pi).
PrimitiveStatus G729LspToLsfNormalized(const int16_t* lsp, int16_t* lsf);
// LSF in Q13 radians.
PrimitiveStatus G729LspToLsf(const int16_t* lsp, int16_t* lsf);
// LSP from Q13 radians; -12 at the first negative frequency (the elements
// before it are written).
PrimitiveStatus G729LsfToLsp(const int16_t* lsf, int16_t* lsp);

// The same conversion with the cosine rounded to the nearest Q15 step (every
// result equals round(32768 * cos(lsf / 8192)), at most 32767), computed in
// 64-bit integers so that every processor and compiler gives the same
// values. The decoder and the encoder's quantiser build their filters from
// these: the table of
// `G729LsfToLsp` misses the cosine by up to about 20 steps near the band
// edges, and the decoded speech of the reference vectors follows the exact
// cosine (about 6 dB closer on speech). Stops at the first negative
// frequency with StatusDomainError, the pairs before it converted.
PrimitiveStatus G729LsfToLspRounded(const int16_t* lsf, int16_t* lsp);
// Its bodies in slot order (generic, SSE2 ... AVX, as the dispatch tables):
// the same outputs and status from every one.
using G729LsfToLspRoundedBody = PrimitiveStatus (*)(const int16_t* lsf, int16_t* lsp);
extern const G729LsfToLspRoundedBody kG729LsfToLspRoundedSlots[6];
// The conversion in the processor slot the codec runs in (CpuDispatchIndex).
PrimitiveStatus G729LsfToLspRoundedInSlot(const int16_t* lsf, int16_t* lsp);

// ---- LSP quantiser (encoder) and LSF decoding ----------------------------------

// Quantises lsp, advances the predictor memory exactly as the decoder will,
// writes the quantised LSP (G729LsfToLspRounded, the decoder's conversion)
// and the two packed index words. Returns the status of that conversion (0
// unless a value came out negative).
PrimitiveStatus G729QuantizeLsp(const int16_t* lsp, G729LsfPredictorMemory* memory,
                                int16_t* lspq, int16_t* packed);
// Same search without touching the memory; residual receives the row that
// G729QuantizeLsp would have pushed into it.
PrimitiveStatus G729QuantizeLspWithState(const int16_t* lsp, const G729LsfPredictorMemory* memory,
                                         int16_t* residual, int16_t* lspq, int16_t* packed);
// Erased frame: pushes into the memory the residual that `lsf` implies under
// predictor set `predictor` (low 16 bits, signed; 0 or 1, else -11).
PrimitiveStatus G729LspResidual(int32_t predictor, G729LsfPredictorMemory* memory,
                                const int16_t* lsf);
// Quantised LSF from the indices; advances the memory. Returns the stability
// pass's 0/13/14/15, -8, or -11 for any index outside its table.
PrimitiveStatus G729DecodeLsf(const G729LspIndices* indices, G729LsfPredictorMemory* memory,
                              int16_t* lsf);

// Codebook vector lspcb1[first] + lspcb2[lower|upper] with the two spacing
// passes (gaps 10 and 5). -8 for a null out, -11 for a row outside a table.
// The spacing passes are the build of processor level `level` (the slot of
// the primitive that asks: 0 generic ... 5 AVX; the same vector from every
// level).
PrimitiveStatus G729LspCodebookVector(int32_t first, int32_t lower, int32_t upper, int16_t* out,
                                      int32_t level = kSlotGeneric);
// Ordering and spacing guard of a decoded LSF vector; returns 0, 13 (raised
// to the floor), 14 (cut at the ceiling) or 15 (both). v is always written.
PrimitiveStatus G729LsfStability(int16_t* v);

// ---- Comfort-noise (SID) LSF ----------------------------------------------------

// Chooses the SID indices for lsf and reconstructs lsfq exactly as the
// decoder will (advancing the memory). Returns 0/13/14/15 or -8.
PrimitiveStatus G729QuantizeSidLsf(const int16_t* lsf, G729LsfPredictorMemory* memory,
                                   int16_t* lsfq, G729SidLsfIndices* indices);
// Receiver side; -11 for an index outside its table.
PrimitiveStatus G729DecodeSidLsf(const G729SidLsfIndices* indices, G729LsfPredictorMemory* memory,
                                 int16_t* lsfq);

G729_DECLARE_DISPATCH(G729SynthesisFilter);
G729_DECLARE_DISPATCH(G729SynthesisFilterOverflow);
G729_DECLARE_DISPATCH(G729SynthesisFilterInPlace);
G729_DECLARE_DISPATCH(G729SynthesisFilterOrder);
G729_DECLARE_DISPATCH(G729SynthesisFilterOrderOverflow);
G729_DECLARE_DISPATCH(G729SynthesisFilterNoMem);
G729_DECLARE_DISPATCH(G729ResidualFilter);
G729_DECLARE_DISPATCH(G729ResidualFilterOrder);
G729_DECLARE_DISPATCH(G729PreEmphasis);
G729_DECLARE_DISPATCH(G729WeightingFilter);
G729_DECLARE_DISPATCH(G729Autocorrelation);
G729_DECLARE_DISPATCH(G729LagWindow);
G729_DECLARE_DISPATCH(G729AutocorrelationNorm16);
G729_DECLARE_DISPATCH(G729DotProductAutoScale);
G729_DECLARE_DISPATCH(G729LevinsonDurbin);
G729_DECLARE_DISPATCH(G729LevinsonDurbin10);
G729_DECLARE_DISPATCH(G729WeightLpc);
G729_DECLARE_DISPATCH(G729LpcToLsp);
G729_DECLARE_DISPATCH(G729LpcToLspReduced);
G729_DECLARE_DISPATCH(G729LspToLpc);
G729_DECLARE_DISPATCH(G729InterpolateLsp);
G729_DECLARE_DISPATCH(G729LspToLsfNormalized);
G729_DECLARE_DISPATCH(G729LspToLsf);
G729_DECLARE_DISPATCH(G729LsfToLsp);
G729_DECLARE_DISPATCH(G729QuantizeLsp);
G729_DECLARE_DISPATCH(G729QuantizeLspWithState);
G729_DECLARE_DISPATCH(G729LspResidual);
G729_DECLARE_DISPATCH(G729DecodeLsf);
G729_DECLARE_DISPATCH(G729QuantizeSidLsf);
G729_DECLARE_DISPATCH(G729DecodeSidLsf);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_LPC_LSP_H_
