// Per-processor dispatch of the signal-processing primitives.
//
// HOW A PRIMITIVE ADDS ITS DISPATCH ROW
//   Every primitive has six variants, in slot order: generic, SSE2, SSE3,
//   SSSE3, SSE4.1, AVX. Its dispatch entry `<Name>_Dispatch` is a constant
//   table of those six bodies that forwards a call to the slot chosen by
//   `CpuDispatchIndex` (one relaxed load and one indirect call).
//
//   1. In the primitive's header, after the function's declaration:
//        G729_DECLARE_DISPATCH(G729HighPassFilter);
//   2. In the primitive's .cpp, inside namespace g729, one row:
//        G729_DISPATCH_ROW(G729HighPassFilter, G729HighPassFilter, G729HighPassFilter,
//                          G729HighPassFilter, G729HighPassFilter, G729HighPassFilter,
//                          G729HighPassFilter);
//      (name, then the bodies for slots 0..5; a slot without a processor
//      body of its own repeats the generic one, or the lower level's body it
//      shares). The name must be one of `DispatchId` below, which lists all
//      entries in table order. Processor bodies live in x86/, in files named
//      *_sse2.cpp ... *_avx.cpp (built with that instruction set; see
//      x86/vector_ops_simd_body.h for the traps such a file must avoid).
//   3. Callers write `G729HighPassFilter_Dispatch(args...)`.
//   4. In a test file, add an equivalence case (codec/g729/testing/equivalence.h)
//      so every slot is compared bit for bit with the generic slot.
//   A primitive whose one body serves all six slots for good (state sizes,
//   initialisers) may write G729_DISPATCH_ROW_SAME(name, body).
//   Where the entry's name differs from the generic function's name (the
//   allocation entries), declare with G729_DECLARE_DISPATCH_AS(name, function).
//
// Threads: the index is written only by InitCpuDispatch (always the same value
// for a given processor) and by the test setter; entries read it without a lock.
#ifndef CODEC_G729_DISPATCH_H_
#define CODEC_G729_DISPATCH_H_

#include <atomic>
#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

inline constexpr int kDispatchSlots = 6;

// Slot order of every dispatch table (the values of CpuDispatchIndex).
enum DispatchSlot : int32_t {
  kSlotGeneric = 0,
  kSlotSse2 = 1,
  kSlotSse3 = 2,
  kSlotSsse3 = 3,
  kSlotSse41 = 4,
  kSlotAvx = 5,
};

// Name of a slot for test and benchmark output ("generic", "sse2", ...).
const char* DispatchSlotName(int32_t slot);

// Every dispatch entry, in table order.
enum class DispatchId : int32_t {
  AlignedAlloc, AlignedFree, VecZero16, VecSub16InPlace, VecCopy16, VecMove16, VecSub16,
  VecShiftRight16InPlace, VecDotProduct16, VecSum16, VecAbs16InPlace, VecAdd16, VecMin16,
  VecAddConst16InPlace, VecShiftLeft16InPlace, VecShiftRight16, VecMax16, VecAddScaled16InPlace,
  VecShiftLeft16, G729HighPassStateSize, G729SynthesisFilterInPlace, G729SynthesisFilter,
  G729ResidualFilter, G729PreEmphasis, G729MulRound, G729SynthesisFilterOverflow, G729WeightLpc,
  G729WeightedSum, G729WeightedSumRound, G729QuantizeGain, G729FixedCodebookSearch,
  G729CodebookCorrMatrix, G729CorrelateTarget, G729UpdateTarget, G729PitchSharpen,
  G729PitchGainConv, G729ClosedLoopPitch, G729OpenLoopPitch, G729WeightingFilter,
  G729LspToLsfNormalized, G729LspToLpc, G729InterpolateLsp, G729QuantizeLsp, G729LpcToLsp,
  G729LevinsonDurbin10, G729LagWindow, G729Autocorrelation, G729HighPassFilter,
  G729WindowedAutocorrelationInit, G729WindowedAutocorrelationStateSize, G729HighPassInit,
  G729InvSqrt32, G729ComfortNoiseExcitation, G729DecodeAdaptiveVector, G729LsfToLsp,
  G729QuantizeSidLsf, G729LspToLsf, G729LpcToLspReduced, G729AutocorrelationNorm16,
  G729DotProductAutoScale, G729QuantizeGain2, G729FixedCodebookSearchMatrix,
  G729FixedCodebookSearchTracks, G729ClosedLoopPitchRange, G729ResidualFilterOrder,
  G729SynthesisFilterOrderOverflow, G729SynthesisFilterOrder, G729QuantizeLspWithState,
  G729WindowedAutocorrelation, G729LevinsonDurbin, G729FixedCodebookSearchReduced,
  G729PitchGainSyn, G729ClosedLoopPitchReduced, G729SynthesisFilterNoMem,
  G729OpenLoopPitchReduced, G729PhaseDispersionStateSize, G729PostFilterAgc,
  G729TiltCompensation, G729MulConstInPlace, G729LongTermPostFilter, G729TiltFromImpulse,
  G729ShortTermPostFilterNorm, G729PostFilterAgcEnergy, G729ShortTermPostFilterReduced,
  G729LongTermPostFilterReduced, G729DecodeGain, G729LspResidual, G729DecodeLsf,
  G729DecodeSidLsf, G729PhaseDispersionInit, G729PhaseDispersion, G729DecodeGain2,
  G729UpdateGainHistory, G729MulConst,
  kCount
};
inline constexpr int32_t kDispatchEntryCount = static_cast<int32_t>(DispatchId::kCount);
static_assert(kDispatchEntryCount == 94, "the dispatch table has 94 entries");

// Name of an entry without the "_Dispatch" suffix, e.g. "VecZero16".
const char* DispatchEntryName(DispatchId id);

// Process-wide index of the variant in use (0..5). 0 until InitCpuDispatch.
extern std::atomic<int32_t> CpuDispatchIndex;

// One dispatch entry: six bodies of the same signature.
template <typename Fn>
struct DispatchEntry;

template <typename R, typename... Args>
struct DispatchEntry<R (*)(Args...)> {
  using Function = R (*)(Args...);
  DispatchId id;
  Function slots[kDispatchSlots];

  R operator()(Args... args) const {
    return slots[CpuDispatchIndex.load(std::memory_order_relaxed)](args...);
  }
  // Runs one given slot (tests and benchmarks).
  R CallSlot(int32_t slot, Args... args) const { return slots[slot](args...); }
};

#define G729_DECLARE_DISPATCH(name) \
  extern const ::g729::DispatchEntry<decltype(&name)> name##_Dispatch
#define G729_DECLARE_DISPATCH_AS(name, function) \
  extern const ::g729::DispatchEntry<decltype(&function)> name##_Dispatch
#define G729_DISPATCH_ROW(name, s0, s1, s2, s3, s4, s5)                         \
  const ::g729::DispatchEntry<decltype(&s0)> name##_Dispatch {                   \
    ::g729::DispatchId::name, { &s0, &s1, &s2, &s3, &s4, &s5 }                   \
  }

// One body in all six slots.
#define G729_DISPATCH_ROW_SAME(name, body) G729_DISPATCH_ROW(name, body, body, body, body, body, body)

// ---- Processor detection -----------------------------------------------------

// Bits of the low half of the feature word.
enum CpuFeature : uint32_t {
  kCpuMmx = 0x1,
  kCpuSse = 0x2,
  kCpuSse2 = 0x4,
  kCpuSse3 = 0x8,
  kCpuSsse3 = 0x10,
  kCpuMovbe = 0x20,
  kCpuSse41 = 0x40,
  kCpuSse42 = 0x80,
  kCpuAvx = 0x100,
  kCpuOsYmmState = 0x200,  // the operating system saves XMM and YMM state
  kCpuAes = 0x400,
  kCpuPclmulqdq = 0x800,
};

// Status of InitCpuDispatch when the processor is not a GenuineIntel with cpuid.
inline constexpr int32_t kCpuDispatchNotIntel = 20;

// Index for a feature word. A level is chosen only when every lower level the
// variants build on is reported too (AVX also needs the OS's YMM support).
int32_t SelectDispatchIndex(uint64_t featureWord);

// Sets CpuDispatchIndex for the running processor; returns 0 for a
// GenuineIntel processor with cpuid, 20 otherwise (the index is set either way).
int32_t InitCpuDispatch();

// The decision InitCpuDispatch makes, from what detection found: the feature
// word (null when the processor has no cpuid) and whether the vendor is
// GenuineIntel. Sets CpuDispatchIndex and returns the status.
int32_t InitCpuDispatchWith(const uint32_t* featureWord, int32_t genuineIntel);

// Forces the index (tests only). Out-of-range values are ignored; returns the
// previous index.
int32_t SetCpuDispatchIndexForTesting(int32_t index);

// Feature word of the running processor (cached after the first success);
// 1 when available, 0 without cpuid. out[0] is the low half, out[1] is 0.
int32_t CpuFeatureWord(uint32_t out[2]);
int32_t CpuidSupported();
// Runs cpuid; stores EAX, EBX, ECX, EDX. Zeroes when cpuid is unavailable.
void CpuidQuery(uint32_t out[4], uint32_t leaf, uint32_t subleaf);
int32_t IsGenuineIntel();

// Highest slot the running processor can execute (SelectDispatchIndex of its
// feature word, 0 without cpuid).
int32_t HostMaxDispatchIndex();

}  // namespace g729

#endif  // CODEC_G729_DISPATCH_H_
