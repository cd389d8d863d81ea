/*
 * Holds the installed trace record and counts kernel builds into it, ignoring calls with no record
 * or an out-of-range family or level.
 */
#include "codec/g729/build_trace.h"

namespace g729 {

BuildTrace* InstalledBuildTrace = nullptr;

void NoteBuildCall(TracedBuild build, int32_t level) {
  BuildTrace* trace = InstalledBuildTrace;
  const int32_t family = static_cast<int32_t>(build);
  if (trace == nullptr || family < 0 || family >= kTracedBuildCount || level < 0 ||
      level >= kDispatchSlots) {
    return;
  }
  ++trace->calls[family][level];
}

}  // namespace g729
