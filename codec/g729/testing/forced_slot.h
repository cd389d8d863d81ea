// Test support: forces the process-wide dispatch index for a test and puts
// the earlier index back when the object goes out of scope. Tests that use it
// must not run in parallel threads with other dispatching code.
#ifndef CODEC_G729_TESTING_FORCED_SLOT_H_
#define CODEC_G729_TESTING_FORCED_SLOT_H_

#include <cstdint>

#include "codec/g729/dispatch.h"

namespace g729 {

class ForcedSlot {
 public:
  ForcedSlot() : previous_(CpuDispatchIndex.load()) {}
  ~ForcedSlot() { SetCpuDispatchIndexForTesting(previous_); }
  ForcedSlot(const ForcedSlot&) = delete;
  ForcedSlot& operator=(const ForcedSlot&) = delete;

 private:
  int32_t previous_;
};

}  // namespace g729

#endif  // CODEC_G729_TESTING_FORCED_SLOT_H_
