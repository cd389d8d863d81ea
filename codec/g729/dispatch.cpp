// Dispatch index and processor detection.
#include "codec/g729/dispatch.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
// Where this is 0, CpuidSupported returns 0, no feature word is produced and selection stays at
// the generic slot.
#define G729_HAVE_CPUID 1
#else
#define G729_HAVE_CPUID 0
#endif

namespace g729 {

// Starts at slot 0, so calls made before InitCpuDispatch get the generic slot. Relaxed access is
// enough because the index publishes no other data.
std::atomic<int32_t> CpuDispatchIndex{0};

namespace {

// Indexed by slot number, so the order must match kSlotFeatures.
const char* const kSlotNames[kDispatchSlots] = {"generic", "sse2", "sse3", "ssse3", "sse41", "avx"};

// Indexed by the value of DispatchId, so a new entry must go in at the same place in both. A name
// left out would shift the later ones and leave a null pointer at the end.
const char* const kEntryNames[kDispatchEntryCount] = {
    "AlignedAlloc", "AlignedFree", "VecZero16", "VecSub16InPlace", "VecCopy16", "VecMove16",
    "VecSub16", "VecShiftRight16InPlace", "VecDotProduct16", "VecSum16", "VecAbs16InPlace",
    "VecAdd16", "VecMin16", "VecAddConst16InPlace", "VecShiftLeft16InPlace", "VecShiftRight16",
    "VecMax16", "VecAddScaled16InPlace", "VecShiftLeft16", "G729HighPassStateSize",
    "G729SynthesisFilterInPlace", "G729SynthesisFilter", "G729ResidualFilter", "G729PreEmphasis",
    "G729MulRound", "G729SynthesisFilterOverflow", "G729WeightLpc", "G729WeightedSum",
    "G729WeightedSumRound", "G729QuantizeGain", "G729FixedCodebookSearch",
    "G729CodebookCorrMatrix", "G729CorrelateTarget", "G729UpdateTarget", "G729PitchSharpen",
    "G729PitchGainConv", "G729ClosedLoopPitch", "G729OpenLoopPitch", "G729WeightingFilter",
    "G729LspToLsfNormalized", "G729LspToLpc", "G729InterpolateLsp", "G729QuantizeLsp",
    "G729LpcToLsp", "G729LevinsonDurbin10", "G729LagWindow", "G729Autocorrelation",
    "G729HighPassFilter", "G729WindowedAutocorrelationInit",
    "G729WindowedAutocorrelationStateSize", "G729HighPassInit", "G729InvSqrt32",
    "G729ComfortNoiseExcitation", "G729DecodeAdaptiveVector", "G729LsfToLsp", "G729QuantizeSidLsf",
    "G729LspToLsf", "G729LpcToLspReduced", "G729AutocorrelationNorm16", "G729DotProductAutoScale",
    "G729QuantizeGain2", "G729FixedCodebookSearchMatrix", "G729FixedCodebookSearchTracks",
    "G729ClosedLoopPitchRange", "G729ResidualFilterOrder", "G729SynthesisFilterOrderOverflow",
    "G729SynthesisFilterOrder", "G729QuantizeLspWithState", "G729WindowedAutocorrelation",
    "G729LevinsonDurbin", "G729FixedCodebookSearchReduced", "G729PitchGainSyn",
    "G729ClosedLoopPitchReduced", "G729SynthesisFilterNoMem", "G729OpenLoopPitchReduced",
    "G729PhaseDispersionStateSize", "G729PostFilterAgc", "G729TiltCompensation",
    "G729MulConstInPlace", "G729LongTermPostFilter", "G729TiltFromImpulse",
    "G729ShortTermPostFilterNorm", "G729PostFilterAgcEnergy", "G729ShortTermPostFilterReduced",
    "G729LongTermPostFilterReduced", "G729DecodeGain", "G729LspResidual", "G729DecodeLsf",
    "G729DecodeSidLsf", "G729PhaseDispersionInit", "G729PhaseDispersion", "G729DecodeGain2",
    "G729UpdateGainHistory", "G729MulConst",
};

// Features each slot needs, cumulative: a slot is usable only when every
// lower slot is usable too.
const uint32_t kSlotFeatures[kDispatchSlots] = {
    0,
    kCpuSse2,
    kCpuSse3,
    kCpuSsse3,
    kCpuSse41,
    kCpuAvx | kCpuOsYmmState,
};

// Feature-word cache: the word is stored before the flag (release), so a
// reader that sees the flag (acquire) sees the whole word.
std::atomic<uint32_t> g_cachedWord{0};
// A separate flag is needed because a word of 0 is a valid result. Threads that both find the
// cache empty compute and store the same word.
std::atomic<int32_t> g_cacheFilled{0};

#if G729_HAVE_CPUID
// Reads the register that tells which vector states the operating system saves. The instruction
// faults unless OSXSAVE is set, so the caller must test that bit first. Writing it as bytes avoids
// the need for a compiler option.
uint64_t ReadXcr0() {
  uint32_t eax = 0, edx = 0;
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(eax), "=d"(edx) : "c"(0));  // xgetbv
  return (static_cast<uint64_t>(edx) << 32) | eax;
}
#endif

}  // namespace

const char* DispatchSlotName(int32_t slot) {
  return (slot >= 0 && slot < kDispatchSlots) ? kSlotNames[slot] : "?";
}

const char* DispatchEntryName(DispatchId id) {
  const int32_t i = static_cast<int32_t>(id);
  return (i >= 0 && i < kDispatchEntryCount) ? kEntryNames[i] : "?";
}

// Climbs from slot 1 and stops at the first slot whose features are incomplete. A processor with
// SSE2, SSE3 and SSE4.1 but no SSSE3 therefore gets slot 2, not 4. Only the low 32 bits are
// examined.
int32_t SelectDispatchIndex(uint64_t featureWord) {
  const uint32_t low = static_cast<uint32_t>(featureWord);
  int32_t index = 0;
  for (int32_t slot = 1; slot < kDispatchSlots; ++slot) {
    // Compared with the whole mask because the AVX slot needs two bits: the processor feature and
    // the system's support for YMM state.
    if ((low & kSlotFeatures[slot]) != kSlotFeatures[slot]) break;
    index = slot;
  }
  return index;
}

int32_t CpuidSupported() {
#if G729_HAVE_CPUID
  // On 32-bit x86 this toggles the ID bit of EFLAGS; on x86-64 cpuid always exists.
  return __get_cpuid_max(0, nullptr) != 0 ? 1 : 0;
#else
  return 0;
#endif
}

// Fills out in the order EAX, EBX, ECX, EDX, with zeros where cpuid is unavailable.
void CpuidQuery(uint32_t out[4], uint32_t leaf, uint32_t subleaf) {
  uint32_t a = 0, b = 0, c = 0, d = 0;
#if G729_HAVE_CPUID
  if (CpuidSupported()) __cpuid_count(leaf, subleaf, a, b, c, d);
#else
  (void)leaf;
  (void)subleaf;
#endif
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
}

// Compares the vendor string as little-endian words: 0x756e6547 is stored as the bytes 47 65 6e
// 75, "Genu".
int32_t IsGenuineIntel() {
  if (!CpuidSupported()) return 0;
  uint32_t r[4];
  CpuidQuery(r, 0, 0);
  // "Genu" "ineI" "ntel" in EBX, EDX, ECX.
  return (r[1] == 0x756e6547u && r[3] == 0x49656e69u && r[2] == 0x6c65746eu) ? 1 : 0;
}

// Returns 1 with the features in out[0] and 0 in out[1], or 0 with out untouched when there is no
// cpuid; callers should therefore clear the array or test the result.
int32_t CpuFeatureWord(uint32_t out[2]) {
  if (g_cacheFilled.load(std::memory_order_acquire)) {
    out[0] = g_cachedWord.load(std::memory_order_relaxed);
    out[1] = 0;
    return 1;
  }
  if (!CpuidSupported()) return 0;
  uint32_t r[4];
  CpuidQuery(r, 1, 0);
  const uint32_t ecx = r[2], edx = r[3];
  uint32_t word = 0;
  if (edx & (1u << 23)) word |= kCpuMmx;
  if (edx & (1u << 25)) word |= kCpuSse;
  if (edx & (1u << 26)) word |= kCpuSse2;
  if (ecx & (1u << 0)) word |= kCpuSse3;
  if (ecx & (1u << 9)) word |= kCpuSsse3;
  if (ecx & (1u << 22)) word |= kCpuMovbe;
  if (ecx & (1u << 19)) word |= kCpuSse41;
  if (ecx & (1u << 20)) word |= kCpuSse42;
  if (ecx & (1u << 28)) word |= kCpuAvx;
  if (ecx & (1u << 25)) word |= kCpuAes;
  if (ecx & (1u << 1)) word |= kCpuPclmulqdq;
#if G729_HAVE_CPUID
  if ((ecx & (1u << 27)) && (ecx & (1u << 28))) {  // OSXSAVE and AVX
    // Bits 1 and 2 stand for the XMM and YMM state. Both must be enabled, or the upper register
    // halves would be lost on a context switch.
    if ((ReadXcr0() & 0x6) == 0x6) word |= kCpuOsYmmState;
  }
#endif
  g_cachedWord.store(word, std::memory_order_relaxed);
  g_cacheFilled.store(1, std::memory_order_release);
  out[0] = word;
  out[1] = 0;
  return 1;
}

// Highest slot this host can run; it leaves the active index alone.
int32_t HostMaxDispatchIndex() {
  uint32_t word[2] = {0, 0};
  if (!CpuFeatureWord(word)) return 0;
  return SelectDispatchIndex(word[0]);
}

// The slot depends on features alone, and the vendor affects only the status. A processor of
// another vendor with every feature still gets the AVX slot, along with kCpuDispatchNotIntel.
int32_t InitCpuDispatchWith(const uint32_t* featureWord, int32_t genuineIntel) {
  const int32_t index = featureWord != nullptr ? SelectDispatchIndex(featureWord[0]) : 0;
  CpuDispatchIndex.store(index, std::memory_order_relaxed);
  return (featureWord != nullptr && genuineIntel) ? 0 : kCpuDispatchNotIntel;
}

int32_t InitCpuDispatch() {
  uint32_t word[2] = {0, 0};
  const bool haveWord = CpuFeatureWord(word) != 0;
  // Without a feature word the null pointer selects slot 0 and gives the not-Intel status.
  return InitCpuDispatchWith(haveWord ? word : nullptr, haveWord ? IsGenuineIntel() : 0);
}

// Returns the previous index so that a test can restore it. An index out of range changes nothing,
// so -1 merely reads the current one. The host's features are not consulted; compare with
// HostMaxDispatchIndex before choosing a slot.
int32_t SetCpuDispatchIndexForTesting(int32_t index) {
  const int32_t previous = CpuDispatchIndex.load(std::memory_order_relaxed);
  if (index >= 0 && index < kDispatchSlots) CpuDispatchIndex.store(index, std::memory_order_relaxed);
  return previous;
}

}  // namespace g729
