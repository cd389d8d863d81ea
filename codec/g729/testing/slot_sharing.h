// Checks of which processor slots run one body: a dispatch row, or a table
// of per-slot builds of an internal kernel, shares a body between slots a and
// b exactly when group[a] == group[b]. Without a group every slot has a body
// of its own.
#ifndef CODEC_G729_TESTING_SLOT_SHARING_H_
#define CODEC_G729_TESTING_SLOT_SHARING_H_

#include <gtest/gtest.h>

#include <string>

#include "codec/g729/dispatch.h"

namespace g729::testing {

inline constexpr int kEverySlotItsOwn[kDispatchSlots] = {0, 1, 2, 3, 4, 5};

template <typename Slots>
void ExpectSlotSharing(const Slots& slots, const std::string& what,
                       const int (&group)[kDispatchSlots] = kEverySlotItsOwn) {
  for (int a = 0; a < kDispatchSlots; ++a) {
    for (int b = a + 1; b < kDispatchSlots; ++b) {
      EXPECT_EQ(group[a] == group[b], slots[a] == slots[b]) << what << " slots " << a << " and " << b;
    }
  }
}

template <typename Entry>
void ExpectRowSharing(const Entry& entry, const int (&group)[kDispatchSlots] = kEverySlotItsOwn) {
  ExpectSlotSharing(entry.slots, DispatchEntryName(entry.id), group);
}

}  // namespace g729::testing

#endif  // CODEC_G729_TESTING_SLOT_SHARING_H_
