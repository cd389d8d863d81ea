// One processor level of the two-pulse codebook search of the 6.4 kbit/s
// mode: the search of kernels/matrix_search_core.h over vector steps. The
// sign weighting takes the entries four at a time (after the shift by 15 an
// entry and its weight multiply exactly in 32 bits); the eight pairs of a row
// get their squares and energies in 32-bit lanes, the magnitude sums and the
// energies saturated to 16 bits, and each pair is weighed by the test of the
// processor pair searches (G729PairImproves). The track-pair search of the five-track
// codebook is kernels/track_search_core.h over this level's steps. Included
// once by each
// matrix_search_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX and is compiled with that level's flag.
#include <cstdint>
#include <cstring>

#include "codec/g729/build_trace.h"
#include "codec/g729/kernels/energy_dot_variants.h"
#include "codec/g729/kernels/matrix_search_core.h"
#include "codec/g729/kernels/spare_kernels.h"
#include "codec/g729/kernels/track_search_core.h"
#include "codec/g729/kernels/track_sums.h"
#include "codec/g729/primitives/comfort_noise_variants.h"
#include "codec/g729/primitives/multirate_codebook_search.h"
#include "codec/g729/primitives/multirate_search_variants.h"
#include "codec/g729/vector/vector_ops_variants.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

inline __m128i Low16(__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); }

// Each 32-bit lane clamped to -32768 .. 32767.
inline __m128i Sat16Lanes(__m128i v) {
  const __m128i packed = _mm_packs_epi32(v, v);
  return _mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16);
}

// The pair test of the processor searches: energyBest sq + energy (-sqBest)
// > 0 in 32 bits, -sqBest formed in 16 bits (-32768 stays -32768).
inline bool PairImproves(int32_t sq, int32_t energy, int32_t sqBest, int32_t energyBest) {
  return G729PairImproves(static_cast<int16_t>(sq), static_cast<int16_t>(energy),
                          static_cast<int16_t>(sqBest), static_cast<int16_t>(energyBest));
}

}  // namespace

// The response scaled by its energy as the generic code does (with this
// level's energy and shifts), then the running sums of eight distances at a
// time: each term adds h[n] times the eight samples from h[n + dist] (a
// zero-padded copy) to 32-bit lanes that wrap as the generic sums do, and
// every sum still inside the response goes to its entries.
G729_SIMD_ENTRY int32_t G729_V(G729PulsePairCorrMatrix)(const int16_t* h, int32_t* rr) {
  constexpr int32_t kLength = 40;
  alignas(16) int16_t hs[kLength + 8] = {};
  int32_t energy = 0;
  G729_V(VecEnergy16)(h, kLength, 0, &energy);
  if ((energy >> 15) > 32000) {
    G729_V(VecShiftRight16)(h, 1, hs, kLength);
  } else if ((energy >> 15) != 0) {
    G729_V(VecShiftLeft16)(h, (Norm32(energy) - 1) >> 1, hs, kLength);
  }
  for (int32_t dist = 0; dist < kLength; dist += 8) {
    __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
    for (int32_t n = 0; n + dist < kLength; ++n) {
      const __m128i x = _mm_set1_epi16(hs[n]);
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hs + n + dist));
      const __m128i l = _mm_mullo_epi16(x, y), m = _mm_mulhi_epi16(x, y);
      lo = _mm_add_epi32(lo, _mm_unpacklo_epi16(l, m));
      hi = _mm_add_epi32(hi, _mm_unpackhi_epi16(l, m));
      alignas(16) int32_t sums[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(sums), lo);
      _mm_store_si128(reinterpret_cast<__m128i*>(sums + 4), hi);
      for (int32_t j = 0; j < 8 && n + dist + j < kLength; ++j) {
        G729SearchMatrixStore(rr, dist + j, n, sums[j]);
      }
    }
  }
  return 0;
}

// Signs and magnitudes of the 40 correlations. From SSSE3 on: eight values a
// step, the sign -1 or +1 from a comparison with zero and the magnitude by
// the absolute-value instruction (-32768 stays -32768), stored aligned.
// Below: four values a step, the sign bits of their comparison with zero as
// an 8-bit mask (two bits a value) that reads the four signs from a table,
// the magnitude as the larger of the value and its 16-bit negation.
#if G729_SIMD_LEVEL >= 3
G729_SIMD_ENTRY void G729_V(G729SignSplitKernel)(const int16_t* d, int16_t* signs,
                                                 int16_t* magnitudes) {
  G729_NOTE_BUILD(SignSplit, G729_SIMD_LEVEL);
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  for (int32_t i = 0; i < 40; i += 8) {
    const __m128i v = Load(d + i);
    _mm_store_si128(reinterpret_cast<__m128i*>(signs + i), _mm_or_si128(_mm_cmpgt_epi16(zero, v), one));
    _mm_store_si128(reinterpret_cast<__m128i*>(magnitudes + i), _mm_abs_epi16(v));
  }
}
#else
namespace {

struct SignTable {
  int16_t rows[256][4];
};

constexpr SignTable MakeSignTable() {
  SignTable t{};
  for (int32_t mask = 0; mask < 256; ++mask) {
    for (int32_t k = 0; k < 4; ++k) {
      t.rows[mask][k] = static_cast<int16_t>(((mask >> (2 * k)) & 3) == 3 ? -1 : 1);
    }
  }
  return t;
}

alignas(16) constexpr SignTable kSignTable = MakeSignTable();

}  // namespace

G729_SIMD_ENTRY void G729_V(G729SignSplitKernel)(const int16_t* d, int16_t* signs,
                                                 int16_t* magnitudes) {
  G729_NOTE_BUILD(SignSplit, G729_SIMD_LEVEL);
  const __m128i zero = _mm_setzero_si128();
  for (int32_t i = 0; i < 40; i += 4) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + i));
    const int32_t mask = _mm_movemask_epi8(_mm_cmpgt_epi16(zero, v)) & 0xFF;
    std::memcpy(signs + i, kSignTable.rows[mask], sizeof kSignTable.rows[mask]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(magnitudes + i),
                     _mm_max_epi16(v, _mm_sub_epi16(zero, v)));
  }
}
#endif

namespace {

struct MatrixSearchVectorOps {
  static void SignSplit(const int16_t* d, int16_t* signs, int16_t* magnitudes) {
    G729_V(G729SignSplitKernel)(d, signs, magnitudes);
  }
  static void PairMatrix(const int16_t* h, int32_t* rr) { G729_V(G729PulsePairCorrMatrix)(h, rr); }
  static void ShiftRight32(int32_t* rr, int32_t n) { G729_V(VecShiftRight32InPlace)(15, rr, n); }
  static void Zero(int16_t* x, int32_t n) { G729_V(VecZero16)(x, n); }
  static void AddInPlace(const int16_t* src, int16_t* dst, int32_t n) {
    G729_V(VecAdd16InPlace)(src, dst, n);
  }
  static void SubInPlace(const int16_t* src, int16_t* dst, int32_t n) {
    // One body serves the SSSE3 level and up.
#if G729_SIMD_LEVEL >= 3
    VecSub16InPlace_SSSE3(src, dst, n);
#else
    G729_V(VecSub16InPlace)(src, dst, n);
#endif
  }
  static void WeightSigns(const bool* positive, int32_t* rr) {
    using namespace matrix_search;
    for (int32_t b = 0; b < 8; ++b) {
      // The weights of a row whose position is positive, and negative.
      alignas(16) int32_t up[8], down[8];
      for (int32_t j = 0; j < 8; ++j) {
        const bool pb = positive[5 * j + kBlocks[b].inner];
        up[j] = SignWeight(true, pb);
        down[j] = SignWeight(false, pb);
      }
      for (int32_t i = 0; i < 8; ++i) {
        const int32_t* w = positive[5 * i + kBlocks[b].outer] ? up : down;
        int32_t* row = rr + 40 + 64 * b + 8 * i;
        for (int32_t h = 0; h < 8; h += 4) {
          const __m128i weight = _mm_load_si128(reinterpret_cast<const __m128i*>(w + h));
          Store(row + h, _mm_srai_epi32(MulLow32(Load(row + h), weight), 15));
        }
      }
    }
  }
  static bool Improves(int32_t sq, int32_t energy, int32_t sqBest, int32_t energyBest) {
    return PairImproves(sq, energy, sqBest, energyBest);
  }
  // The sum of the two magnitudes and the energy saturated to 16 bits.
  static void PairScores(const int32_t (*magnitudes)[8], int32_t outer, int32_t inner, int32_t i,
                         int32_t diagOuter, const int32_t* diagInner, const int32_t* row,
                         int32_t* sq, int32_t* energy) {
    const __m128i magnitude = _mm_set1_epi32(magnitudes[outer][i]);
    const __m128i diagonal = _mm_set1_epi32(diagOuter);
    for (int32_t h = 0; h < 8; h += 4) {
      const __m128i ps = Sat16Lanes(_mm_add_epi32(magnitude, Load(magnitudes[inner] + h)));
      Store(sq + h, Low16(_mm_srai_epi32(MulLow32(ps, ps), 15)));
      const __m128i sum = _mm_add_epi32(_mm_add_epi32(diagonal, Load(diagInner + h)),
                                        _mm_slli_epi32(Load(row + h), 1));
      Store(energy + h, Sat16Lanes(_mm_srai_epi32(sum, 4)));
    }
  }
};

// The steps of the track-pair search at this level: the level's energy,
// inverse square root, zeroing and saturating addition, and the eight pair
// scores of a stage row in 16-bit lanes (every sum saturating, the y
// correlation and pair correlation included, the squares from exact 32-bit
// products).
struct TrackSearchVectorOps {
  static void Energy(const int16_t* x, int32_t n, int32_t* e) { G729_V(VecEnergy16)(x, n, 0, e); }
  static void InvSqrt(int32_t* v, int32_t n) { G729_V(G729InvSqrt32)(v, n); }
  static void Zero(int16_t* x, int32_t n) { G729_V(VecZero16)(x, n); }
  static void AddInPlace(const int16_t* src, int16_t* dst, int32_t n) {
    G729_V(VecAdd16InPlace)(src, dst, n);
  }
  static void SubInPlace(const int16_t* src, int16_t* dst, int32_t n) {
#if G729_SIMD_LEVEL >= 3
    VecSub16InPlace_SSSE3(src, dst, n);  // the SSSE3 body serves the levels above it
#else
    G729_V(VecSub16InPlace)(src, dst, n);
#endif
  }
  static void ShiftLeft(const int16_t* src, int32_t shift, int16_t* dst, int32_t n) {
    G729_V(VecShiftLeft16)(src, shift, dst, n);
  }
  static void ShiftRight(const int16_t* src, int32_t shift, int16_t* dst, int32_t n) {
    G729_V(VecShiftRight16)(src, shift, dst, n);
  }
  // The level's matrix body from SSSE3 up; below it the shared running sums
  // over products four words a step (a word's high half is 0, so the
  // multiply-add of two words is the exact product of their samples).
  static void CorrSums(const int32_t* words, int16_t* diag, int32_t* sums) {
#if G729_SIMD_LEVEL >= 3
    G729_V(G729TrackCorrSums)(words, diag, sums);
#else
    TrackCorrSumsWith(words, diag, sums, [](const int32_t* a, const int32_t* b, int32_t n, uint32_t* out) {
      const int32_t whole = n & ~3;
      for (int32_t i = 0; i < whole; i += 4) Store(out + i, _mm_madd_epi16(Load(a + i), Load(b + i)));
      for (int32_t i = whole; i < n; ++i) {
        out[i] = static_cast<uint32_t>(static_cast<int16_t>(a[i]) * static_cast<int16_t>(b[i]));
      }
    });
#endif
  }
  static void Convert(const int32_t* src, int16_t* dst, int32_t n, int32_t shift) {
    G729_V(VecConvert32To16Sat)(src, dst, n, shift);
  }
  static void Normalize(const int16_t* h, const int16_t* sign, const int16_t* signNeg, int16_t* hs,
                        int16_t* hsNeg, int16_t* diag, int16_t* cross);
  static void ApplySigns(int16_t* cross, const int16_t* sign, const int16_t* signNeg);
  static void Strided(const int16_t* x, const int16_t* y, int32_t n, int16_t* out);
  static void BuildCodevector(const int16_t* positions, const int16_t* sign, const int16_t* hr,
                              int16_t* code, int16_t* y, int16_t* words);
  static bool Improves(int32_t sq, int32_t alp, int32_t sqBest, int32_t alpBest) {
    return PairImproves(sq, alp, sqBest, alpBest);
  }
  static void PairScores(int16_t ps1, int16_t alp1, const int16_t* dy, const int16_t* ycor,
                         const int16_t* crossRow, int32_t* sq, int32_t* alp2) {
    const __m128i ps2 = _mm_adds_epi16(_mm_set1_epi16(ps1), Load(dy));
    const __m128i energy =
        _mm_adds_epi16(_mm_set1_epi16(alp1), _mm_adds_epi16(Load(ycor), Load(crossRow)));
    const __m128i lo = _mm_mullo_epi16(ps2, ps2), hi = _mm_mulhi_epi16(ps2, ps2);
    Store(sq, Low16(_mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 15)));
    Store(sq + 4, Low16(_mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 15)));
    Store(alp2, _mm_srai_epi32(_mm_unpacklo_epi16(energy, energy), 16));
    Store(alp2 + 4, _mm_srai_epi32(_mm_unpackhi_epi16(energy, energy), 16));
  }
};

// v shifted right arithmetically by shift > 0 (31 or more: the sign), or
// left by -shift with wrapping (32 or more: 0), as ShrArith32 and WrapShl32.
inline __m128i ShiftBy(__m128i v, int32_t shift) {
  if (shift > 0) return _mm_sra_epi32(v, _mm_cvtsi32_si128(shift > 31 ? 31 : shift));
  const int64_t left = -static_cast<int64_t>(shift);
  return _mm_sll_epi32(v, _mm_cvtsi32_si128(left > 32 ? 32 : static_cast<int32_t>(left)));
}

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729BackwardCorrelation)(const int16_t* h, const int16_t* x,
                                                                int32_t len, int32_t* d,
                                                                int32_t shift) {
  if (h == nullptr || x == nullptr || d == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  for (int32_t i = 0; i < len; ++i) {
    // Pair sums and their total wrap at 32 bits, as the generic sum does.
    __m128i acc = _mm_setzero_si128();
    int32_t j = 0;
    for (; j + 8 <= len - i; j += 8) acc = _mm_add_epi32(acc, _mm_madd_epi16(Load(x + i + j), Load(h + j)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    uint32_t sum = static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
    for (; j < len - i; ++j) sum += static_cast<uint32_t>(static_cast<int32_t>(x[i + j]) * h[j]);
    d[i] = _mm_cvtsi128_si32(ShiftBy(_mm_cvtsi32_si128(static_cast<int32_t>(sum)), shift));
  }
  return StatusOk;
}

G729_SIMD_ENTRY void G729_V(G729RoundShift32To16)(const int32_t* src, int16_t* dst, int32_t len,
                                                  int32_t shift) {
  const int32_t rnd = shift > 0 && shift < 32 ? static_cast<int32_t>(uint32_t{1} << (shift - 1)) : 0;
  const __m128i round = _mm_set1_epi32(rnd);
  int32_t i = 0;
  for (; i + 8 <= len; i += 8) {
    const __m128i a = ShiftBy(_mm_add_epi32(Load(src + i), round), shift);
    const __m128i b = ShiftBy(_mm_add_epi32(Load(src + i + 4), round), shift);
    Store(dst + i, _mm_packs_epi32(a, b));
  }
  if (i < len) G729RoundShift32To16(src + i, dst + i, len - i, shift);
}

namespace {

// Correlations of x with y at count positions step apart: eight products a
// step by multiply-adds, every sum wrapping at 32 bits as the generic one.
inline void StridedCorrelationBody(const int16_t* x, const int16_t* y, int32_t n, int32_t step,
                                   int16_t* out, int32_t count, int32_t shift) {
  const uint32_t rnd = shift >= 1 && shift <= 32 ? uint32_t{1} << (shift - 1) : 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t len = n - k * step;
    const int16_t* yk = y + k * step;
    __m128i acc = _mm_setzero_si128();
    int32_t j = 0;
    for (; j + 8 <= len; j += 8) acc = _mm_add_epi32(acc, _mm_madd_epi16(Load(x + j), Load(yk + j)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    uint32_t sum = static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
    for (; j < len; ++j) sum += static_cast<uint32_t>(static_cast<int32_t>(x[j]) * yk[j]);
    out[k] = Wrap16(ShrArith32(static_cast<int32_t>(sum + rnd), shift));
  }
}

void TrackSearchVectorOps::Normalize(const int16_t* h, const int16_t* sign, const int16_t* signNeg,
                                     int16_t* hs, int16_t* hsNeg, int16_t* diag, int16_t* cross) {
  G729TrackNormalizeWith<TrackSearchVectorOps>(h, sign, signNeg, hs, hsNeg, diag, cross);
}
// Each row of a cross block times the signs of its column positions (the
// row's own sign picks sign or signNeg) eight entries a multiply: bits 15 to
// 30 of the exact products, the high halves shifted up by one and the top
// bit of the low halves brought in, as the generic low 16 bits of the
// product shifted right by 15.
void TrackSearchVectorOps::ApplySigns(int16_t* cross, const int16_t* sign, const int16_t* signNeg) {
  for (int32_t k = 0; k < 5; ++k) {
    const int32_t column = (k + 1) % 5;
    const __m128i positive =
        _mm_setr_epi16(sign[column], sign[column + 5], sign[column + 10], sign[column + 15],
                       sign[column + 20], sign[column + 25], sign[column + 30], sign[column + 35]);
    const __m128i negative = _mm_setr_epi16(
        signNeg[column], signNeg[column + 5], signNeg[column + 10], signNeg[column + 15],
        signNeg[column + 20], signNeg[column + 25], signNeg[column + 30], signNeg[column + 35]);
    for (int32_t i = 0; i < 8; ++i) {
      int16_t* row = cross + 64 * k + 8 * i;
      const __m128i s = sign[k + 5 * i] < 0 ? negative : positive;
      const __m128i entries = Load(row);
      const __m128i lo = _mm_mullo_epi16(entries, s), hi = _mm_mulhi_epi16(entries, s);
      Store(row, _mm_or_si128(_mm_slli_epi16(hi, 1), _mm_srli_epi16(lo, 15)));
    }
  }
}
void TrackSearchVectorOps::Strided(const int16_t* x, const int16_t* y, int32_t n, int16_t* out) {
  StridedCorrelationBody(x, y, n, 5, out, 8, 15);
}
void TrackSearchVectorOps::BuildCodevector(const int16_t* positions, const int16_t* sign,
                                           const int16_t* hr, int16_t* code, int16_t* y,
                                           int16_t* words) {
  G729BuildTrackCodevectorWith<TrackSearchVectorOps>(positions, sign, hr, code, y, words);
}

}  // namespace

G729_SIMD_ENTRY void G729_V(G729TrackNormalize)(const int16_t* h, const int16_t* sign,
                                                const int16_t* signNeg, int16_t* hs, int16_t* hsNeg,
                                                int16_t* diag, int16_t* cross) {
  TrackSearchVectorOps::Normalize(h, sign, signNeg, hs, hsNeg, diag, cross);
}

G729_SIMD_ENTRY void G729_V(G729TrackCorrMatrixApplySigns)(int16_t* cross, const int16_t* sign,
                                                            const int16_t* signNeg) {
  TrackSearchVectorOps::ApplySigns(cross, sign, signNeg);
}

G729_SIMD_ENTRY void G729_V(G729StridedCorrelation)(const int16_t* x, const int16_t* y, int32_t n,
                                                    int32_t step, int16_t* out, int32_t count,
                                                    int32_t shift) {
  StridedCorrelationBody(x, y, n, step, out, count, shift);
}

G729_SIMD_ENTRY void G729_V(G729BuildTrackCodevector)(const int16_t* positions, const int16_t* sign,
                                                      const int16_t* hr, int16_t* code, int16_t* y,
                                                      int16_t* words) {
  TrackSearchVectorOps::BuildCodevector(positions, sign, hr, code, y, words);
}

G729_SIMD_ENTRY void G729_V(G729TrackPairSearch10)(int16_t* d, const int16_t* res, const int16_t* h,
                                                   int16_t* code, int16_t* y, int16_t* index) {
  G729TrackPairSearch10With<TrackSearchVectorOps>(d, res, h, code, y, index);
}

G729_SIMD_ENTRY void G729_V(G729TrackPairSearch12)(int16_t* d, const int16_t* res, const int16_t* h,
                                                   int16_t* code, int16_t* y, int16_t* index) {
  G729TrackPairSearch12With<TrackSearchVectorOps>(d, res, h, code, y, index);
}

G729_SIMD_ENTRY void G729_V(G729TrackPairStage)(int32_t pulses, int16_t* d, const int16_t* res,
                                                const int16_t* h, int16_t* best, int16_t* sign,
                                                int16_t* signNeg) {
  G729TrackPairSearchWith<TrackSearchVectorOps>(pulses, d, res, h, best, sign, signNeg);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729FixedCodebookSearchMatrix)(const int16_t* d,
                                                                      const int16_t* h,
                                                                      int16_t* code, int16_t* y,
                                                                      int16_t* sign,
                                                                      int16_t* index) {
  return G729FixedCodebookSearchMatrixWith<MatrixSearchVectorOps>(d, h, code, y, sign, index);
}

#else  // !G729_SIMD_AVAILABLE: the generic body under this level's name.

PrimitiveStatus G729_V(G729BackwardCorrelation)(const int16_t* h, const int16_t* x, int32_t len,
                                                int32_t* d, int32_t shift) {
  return G729BackwardCorrelation(h, x, len, d, shift);
}

void G729_V(G729RoundShift32To16)(const int32_t* src, int16_t* dst, int32_t len, int32_t shift) {
  G729RoundShift32To16(src, dst, len, shift);
}

void G729_V(G729SignSplitKernel)(const int16_t* d, int16_t* signs, int16_t* magnitudes) {
  G729_NOTE_BUILD(SignSplit, G729_SIMD_LEVEL);
  for (int32_t i = 0; i < 40; ++i) {
    signs[i] = static_cast<int16_t>(d[i] < 0 ? -1 : 1);
    magnitudes[i] = static_cast<int16_t>(d[i] < 0 ? -static_cast<int32_t>(d[i]) : d[i]);
  }
}

void G729_V(G729TrackPairStage)(int32_t pulses, int16_t* d, const int16_t* res, const int16_t* h,
                                int16_t* best, int16_t* sign, int16_t* signNeg) {
  G729TrackPairStage(pulses, d, res, h, best, sign, signNeg);
}

void G729_V(G729TrackPairSearch10)(int16_t* d, const int16_t* res, const int16_t* h, int16_t* code,
                                   int16_t* y, int16_t* index) {
  G729TrackPairSearch10(d, res, h, code, y, index);
}

void G729_V(G729TrackPairSearch12)(int16_t* d, const int16_t* res, const int16_t* h, int16_t* code,
                                   int16_t* y, int16_t* index) {
  G729TrackPairSearch12(d, res, h, code, y, index);
}

void G729_V(G729TrackNormalize)(const int16_t* h, const int16_t* sign, const int16_t* signNeg,
                                int16_t* hs, int16_t* hsNeg, int16_t* diag, int16_t* cross) {
  G729TrackNormalize(h, sign, signNeg, hs, hsNeg, diag, cross);
}

void G729_V(G729TrackCorrMatrixApplySigns)(int16_t* cross, const int16_t* sign,
                                            const int16_t* signNeg) {
  G729TrackCorrMatrixApplySigns(cross, sign, signNeg);
}

void G729_V(G729StridedCorrelation)(const int16_t* x, const int16_t* y, int32_t n, int32_t step,
                                    int16_t* out, int32_t count, int32_t shift) {
  G729StridedCorrelation(x, y, n, step, out, count, shift);
}

void G729_V(G729BuildTrackCodevector)(const int16_t* positions, const int16_t* sign,
                                      const int16_t* hr, int16_t* code, int16_t* y,
                                      int16_t* words) {
  G729BuildTrackCodevector(positions, sign, hr, code, y, words);
}

PrimitiveStatus G729_V(G729FixedCodebookSearchMatrix)(const int16_t* d, const int16_t* h,
                                                      int16_t* code, int16_t* y, int16_t* sign,
                                                      int16_t* index) {
  return G729FixedCodebookSearchMatrix(d, h, code, y, sign, index);
}

int32_t G729_V(G729PulsePairCorrMatrix)(const int16_t* h, int32_t* rr) {
  return G729PulsePairCorrMatrix(h, rr);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
