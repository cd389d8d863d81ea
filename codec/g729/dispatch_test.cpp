/*
 * Checks that the right set of primitive bodies is picked for a processor and that every pick
 * gives the same results. The first tests turn feature words into slot indices and cover
 * initialisation, its status, the cached feature word and the test setter; the next call a small
 * table through the shared CpuDispatchIndex. The last two run the equivalence cases against the
 * generic slot and require a case for each table entry. The index is process-wide, so a test that
 * forces it holds a ScopedDispatchIndex, which puts the old value back.
 */
#include "codec/g729/dispatch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

// Restores the process-wide index after a test that forces it.
class ScopedDispatchIndex {
 public:
  // The setter returns the index it replaces, so one call both forces the new value and saves the
  // old one.
  explicit ScopedDispatchIndex(int32_t index) : previous_(SetCpuDispatchIndexForTesting(index)) {}
  ~ScopedDispatchIndex() { SetCpuDispatchIndexForTesting(previous_); }

 private:
  int32_t previous_;
};

TEST(CpuDispatch, SelectsIndexFromFeatureWord) {
  // Each mask adds one level to the one before, so a row with a missing bit shows where the climb
  // stops: SSE3, SSE4.1, AVX and YMM state without SSSE3 must give 2, not 4 or 5.
  constexpr uint32_t kSse2 = kCpuMmx | kCpuSse | kCpuSse2;
  constexpr uint32_t kSse3 = kSse2 | kCpuSse3;
  constexpr uint32_t kSsse3 = kSse3 | kCpuSsse3;
  constexpr uint32_t kSse41 = kSsse3 | kCpuSse41;
  constexpr uint32_t kAvx = kSse41 | kCpuSse42 | kCpuAvx | kCpuOsYmmState;
  const struct {
    uint64_t word;
    int32_t index;
  } cases[] = {
      {0, 0},
      {kCpuMmx | kCpuSse, 0},
      {kCpuSse2, 1},
      {kSse2, 1},
      {kSse3, 2},
      {kSsse3, 3},
      {kSse41, 4},
      {kSse41 | kCpuSse42 | kCpuMovbe | kCpuAes | kCpuPclmulqdq, 4},
      {kAvx, 5},
      // AVX without the operating system's YMM support stays at SSE4.1.
      {kSse41 | kCpuAvx, 4},
      {kSse41 | kCpuOsYmmState, 4},
      // A level is taken only with every lower level present.
      {kCpuAvx | kCpuOsYmmState, 0},
      {kSse3 | kCpuSse41 | kCpuAvx | kCpuOsYmmState, 2},
      {kSsse3 | kCpuAvx | kCpuOsYmmState, 3},
      {kCpuSse41, 0},
      {kCpuSse3 | kCpuSsse3, 0},
      {kSse2 | kCpuSsse3, 1},
      // The high half of the word is ignored.
      {(uint64_t{0xFFFFFFFF} << 32) | kSse3, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SelectDispatchIndex(c.word), c.index) << std::hex << c.word;
  }
}

TEST(CpuDispatch, InitSetsHostIndexAndIsRepeatable) {
  // InitCpuDispatch writes the process-wide index, so the guard is needed here even though the
  // test forces no slot of its own.
  ScopedDispatchIndex keep(0);
  const int32_t status = InitCpuDispatch();
  const int32_t first = CpuDispatchIndex.load();
  EXPECT_EQ(first, HostMaxDispatchIndex());
  EXPECT_GE(first, 0);
  EXPECT_LT(first, kDispatchSlots);
  EXPECT_EQ(InitCpuDispatch(), status);
  EXPECT_EQ(CpuDispatchIndex.load(), first);
  EXPECT_TRUE(status == 0 || status == kCpuDispatchNotIntel);
  EXPECT_EQ(status == 0, CpuidSupported() && IsGenuineIntel());
}

TEST(CpuDispatch, StatusDependsOnCpuidAndVendorOnly) {
  ScopedDispatchIndex keep(0);
  const uint32_t sse41[2] = {kCpuSse2 | kCpuSse3 | kCpuSsse3 | kCpuSse41, 0};
  const uint32_t avxNoOs[2] = {sse41[0] | kCpuAvx, 0};
  const struct {
    const uint32_t* word;
    int32_t intel;
    int32_t index;
    int32_t status;
  } cases[] = {
      {sse41, 1, 4, 0},
      {sse41, 0, 4, kCpuDispatchNotIntel},  // another vendor keeps its index
      {avxNoOs, 1, 4, 0},
      {nullptr, 0, 0, kCpuDispatchNotIntel},  // no cpuid
      {nullptr, 1, 0, kCpuDispatchNotIntel},
  };
  for (const auto& c : cases) {
    // No row expects 3, so a call that returned the right status but left the index alone would
    // fail the next check.
    SetCpuDispatchIndexForTesting(3);
    EXPECT_EQ(InitCpuDispatchWith(c.word, c.intel), c.status);
    EXPECT_EQ(CpuDispatchIndex.load(), c.index);
  }
}

TEST(CpuDispatch, FeatureWordIsCachedAndHighHalfZero) {
  // The arrays start with different junk, so they can only agree if both calls, the detecting one
  // and the cached one, write their output.
  uint32_t a[2] = {1, 1}, b[2] = {2, 2};
  const int32_t ok = CpuFeatureWord(a);
  EXPECT_EQ(ok, CpuidSupported());
  if (ok) {
    EXPECT_EQ(CpuFeatureWord(b), 1);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], 0u);
    EXPECT_EQ(b[1], 0u);
#if defined(__x86_64__)
    EXPECT_NE(a[0] & kCpuSse2, 0u);  // every x86-64 processor has SSE2
#endif
  }
}

#if defined(__x86_64__)
// Detection that quietly found nothing would leave every slot test with the
// generic slot alone: every x86-64 processor has at least SSE2.
TEST(CpuDispatch, AnX86_64HostReachesTheSse2Slot) { EXPECT_GE(HostMaxDispatchIndex(), kSlotSse2); }
#endif

TEST(CpuDispatch, TestSetterIgnoresOutOfRange) {
  ScopedDispatchIndex keep(3);
  // A rejected value still returns the current index, 3 here, so the return value alone does not
  // tell whether the setter took effect.
  EXPECT_EQ(SetCpuDispatchIndexForTesting(6), 3);
  EXPECT_EQ(CpuDispatchIndex.load(), 3);
  EXPECT_EQ(SetCpuDispatchIndexForTesting(-1), 3);
  EXPECT_EQ(CpuDispatchIndex.load(), 3);
}

int32_t SlotBody0(int32_t x) { return x * 10 + 0; }
int32_t SlotBody1(int32_t x) { return x * 10 + 1; }
int32_t SlotBody2(int32_t x) { return x * 10 + 2; }
int32_t SlotBody3(int32_t x) { return x * 10 + 3; }
int32_t SlotBody4(int32_t x) { return x * 10 + 4; }
int32_t SlotBody5(int32_t x) { return x * 10 + 5; }

TEST(CpuDispatch, EntryFollowsTheIndexOnEveryCall) {
  // Slot n returns 10x + n, so the last digit names the body that ran: entry(7) gives 73 with
  // index 3. The id is only a placeholder, as a call never reads it.
  const DispatchEntry<int32_t (*)(int32_t)> entry{
      DispatchId::VecZero16, {&SlotBody0, &SlotBody1, &SlotBody2, &SlotBody3, &SlotBody4, &SlotBody5}};
  ScopedDispatchIndex keep(0);
  EXPECT_EQ(entry(7), 70);
  for (int32_t slot = 0; slot < kDispatchSlots; ++slot) {
    SetCpuDispatchIndexForTesting(slot);
    EXPECT_EQ(entry(7), 70 + slot);
    // CallSlot must ignore the index: slot 2 with argument 1 gives 12 on each pass.
    EXPECT_EQ(entry.CallSlot(2, 1), 12);
  }
}

TEST(CpuDispatch, EntryNamesAreUniqueAndInTableOrder) {
  std::set<std::string> names;
  for (int32_t i = 0; i < kDispatchEntryCount; ++i) {
    const std::string name = DispatchEntryName(static_cast<DispatchId>(i));
    EXPECT_NE(name, "?");
    // The insertion reports false for a name already in the set, which catches two ids sharing one
    // name.
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  EXPECT_EQ(names.size(), 94u);
  // Uniqueness says nothing about order, so names at positions 0, 18, 19 and 93 are pinned; a name
  // list shifted by one entry would fail here.
  EXPECT_STREQ(DispatchEntryName(DispatchId::AlignedAlloc), "AlignedAlloc");
  EXPECT_STREQ(DispatchEntryName(DispatchId::VecShiftLeft16), "VecShiftLeft16");
  EXPECT_STREQ(DispatchEntryName(DispatchId::G729HighPassStateSize), "G729HighPassStateSize");
  EXPECT_STREQ(DispatchEntryName(DispatchId::G729MulConst), "G729MulConst");
  EXPECT_STREQ(DispatchSlotName(kSlotAvx), "avx");
}

// Every registered primitive: each slot the host can run agrees with slot 0.
TEST(DispatchEquivalence, EverySupportedSlotMatchesGeneric) {
  // Slots above this one may use instructions the host lacks, so they are not run; a full
  // comparison needs a host that reaches slot 5.
  const int32_t maxSlot = HostMaxDispatchIndex();
  // With no cases registered the loop below would pass without comparing anything.
  ASSERT_FALSE(testing::EquivalenceCases().empty());
  for (const auto& c : testing::EquivalenceCases()) {
    const std::string diff = testing::RunEquivalenceCase(c, maxSlot);
    EXPECT_TRUE(diff.empty()) << diff;
  }
}

// Every dispatch entry has an equivalence case under its own name, so every
// row is compared in every slot.
TEST(DispatchEquivalence, EveryEntryHasACase) {
  std::set<std::string> cases;
  for (const auto& c : testing::EquivalenceCases()) cases.insert(c.name);
  // Adding a DispatchId without a case of the same name fails here. The set merges repeated names,
  // and cases whose name matches no entry go unnoticed.
  for (int32_t i = 0; i < kDispatchEntryCount; ++i) {
    const std::string name = DispatchEntryName(static_cast<DispatchId>(i));
    EXPECT_TRUE(cases.count(name) == 1) << name << " has no equivalence case";
  }
}

}  // namespace
}  // namespace g729
