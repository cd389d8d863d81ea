// Test seam: which processor level's build of a kernel ran. The builds of
// every level give the same values, so a slot that called another level's
// build shows nowhere in its output; each traced build notes its level here.
//
// Outside the tests nothing is installed and a traced build costs one load
// and a branch not taken. A test installs a record with BuildTraceScope, on
// a process where no other thread runs the codec meanwhile.
//
// G729_NOTE_BUILD is a macro, not an inline function, so that the bodies
// built for a processor level expand it in place (an inline function of a
// shared header compiled with a level's instructions could be the copy the
// linker keeps for generic code).
#ifndef CODEC_G729_BUILD_TRACE_H_
#define CODEC_G729_BUILD_TRACE_H_

#include <cstdint>

#include "codec/g729/dispatch.h"

namespace g729 {

// The traced kernel families.
enum class TracedBuild : int32_t {
  LspMaPredict,    // predictor target of the LSF quantisers
  ComposeLsf,      // composition of the quantised LSF
  DecodeLsf,       // LSF decoding
  LspExpand,       // spacing passes of the codebook vector
  InvSqrt32,       // inverse square root
  SignSplit,       // signs and magnitudes of the two-pulse search
  LspPolynomials,  // polynomials of the LSP root search
  Convert32To16,   // saturating 32-to-16 conversion (the rounding of the track matrix)
  kCount
};
inline constexpr int32_t kTracedBuildCount = static_cast<int32_t>(TracedBuild::kCount);

// Calls per family and processor level (0 generic ... 5 AVX).
struct BuildTrace {
  int32_t calls[kTracedBuildCount][kDispatchSlots] = {};

  int32_t Of(TracedBuild build, int32_t level) const {
    return calls[static_cast<int32_t>(build)][level];
  }
};

// The installed record, or null.
extern BuildTrace* InstalledBuildTrace;

// Counts one call of `build` at `level` into the installed record.
void NoteBuildCall(TracedBuild build, int32_t level);

// Installs a record for its lifetime and puts the earlier one back.
class BuildTraceScope {
 public:
  explicit BuildTraceScope(BuildTrace* trace) : previous_(InstalledBuildTrace) {
    InstalledBuildTrace = trace;
  }
  ~BuildTraceScope() { InstalledBuildTrace = previous_; }
  BuildTraceScope(const BuildTraceScope&) = delete;
  BuildTraceScope& operator=(const BuildTraceScope&) = delete;

 private:
  BuildTrace* previous_;
};

}  // namespace g729

#define G729_NOTE_BUILD(build, level)                                          \
  do {                                                                         \
    if (::g729::InstalledBuildTrace != nullptr) {                              \
      ::g729::NoteBuildCall(::g729::TracedBuild::build, (level));              \
    }                                                                          \
  } while (0)

#endif  // CODEC_G729_BUILD_TRACE_H_
