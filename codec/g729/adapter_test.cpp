/*
 * Exercises the adapter through its public functions, with real encoder output fed to the decoder.
 * The cases pin down returned sizes, writes past the expected end, rejected arguments and calls in
 * the wrong direction or before initialisation. A scoped counter wraps the allocation hooks to
 * check that memory is taken at initialisation, returned on release and left alone while frames
 * are processed.
 */
#include "codec/g729/adapter.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/vector/aligned_alloc.h"

namespace g729 {
namespace {

// Counts the allocation hooks' blocks while alive.
class HookCounter {
 public:
  // Saves the current hooks before installing its own, since the replacements forward to the saved
  // ones. The lambdas capture nothing and reach the object through the static counter_, so only
  // one HookCounter may be alive at a time.
  HookCounter() {
    counter_ = this;
    AllocationHooks hooks = AllocationHookTable();
    real_ = hooks;
    hooks.allocate = [](size_t n) {
      ++counter_->allocs_;
      return counter_->real_.allocate(n);
    };
    hooks.free = [](void* p) {
      // Null is not counted, so releasing an empty slot cannot upset the balance between
      // allocations and frees.
      if (p != nullptr) ++counter_->frees_;
      counter_->real_.free(p);
    };
    previous_ = SetAllocationHooksForTesting(hooks);
  }
  ~HookCounter() {
    SetAllocationHooksForTesting(previous_);
    counter_ = nullptr;
  }
  int allocs() const { return allocs_; }
  int frees() const { return frees_; }

 private:
  static inline HookCounter* counter_ = nullptr;
  AllocationHooks real_{};
  AllocationHooks previous_{};
  int allocs_ = 0;
  int frees_ = 0;
};

struct AdapterDeleter {
  void operator()(G729Adapter* a) const { G729_Free(a); }
};
using AdapterPtr = std::unique_ptr<G729Adapter, AdapterDeleter>;

// Uses EXPECT because the fatal ASSERT macros need a function returning void; a failed step is
// reported and the test carries on with the adapter it got.
AdapterPtr MakeEncoder() {
  G729Adapter* a = nullptr;
  EXPECT_EQ(G729_CreateEncoder(&a), 0);
  EXPECT_EQ(G729_InitEncoder(a, 0), 0);
  return AdapterPtr(a);
}
AdapterPtr MakeDecoder() {
  G729Adapter* a = nullptr;
  EXPECT_EQ(G729_CreateDecoder(&a), 0);
  EXPECT_EQ(G729_InitDecoder(a), 0);
  return AdapterPtr(a);
}

// The two sines add up to at most 4500 in magnitude, well inside the 16-bit range.
std::vector<int16_t> Tone(size_t n) {
  std::vector<int16_t> x(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = static_cast<int16_t>(3000 * std::sin(0.07 * i) + 1500 * std::sin(0.31 * i));
  }
  return x;
}

TEST(Adapter, EncodeSizes) {
  AdapterPtr enc = MakeEncoder();
  const std::vector<int16_t> x = Tone(240);
  std::vector<uint8_t> out(40, 0xEE);
  EXPECT_EQ(G729_Encode(enc.get(), x.data(), 80, out.data()), 10);
  // The 0xEE fill acts as a guard: the byte just after the expected output must be untouched.
  EXPECT_EQ(out[10], 0xEE);
  EXPECT_EQ(G729_Encode(enc.get(), x.data(), 160, out.data()), 20);
  EXPECT_EQ(out[20], 0xEE);
  EXPECT_EQ(G729_Encode(enc.get(), x.data(), 0, out.data()), 0);
  // A remainder below one frame is not read.
  EXPECT_EQ(G729_Encode(enc.get(), x.data(), 239, out.data()), 20);
  EXPECT_EQ(G729_Encode(enc.get(), x.data(), -5, out.data()), -1);
  EXPECT_EQ(G729_Encode(nullptr, x.data(), 80, out.data()), -1);
}

TEST(Adapter, DtxRequestIsAcceptedButFramesStaySpeech) {
  const std::vector<int16_t> x = Tone(80 * 20);
  // Forty silent frames after twenty of tone give an encoder that honoured the request a reason to
  // send less than 10 bytes.
  std::vector<int16_t> silence(80 * 40, 0);
  std::vector<int16_t> input = x;
  input.insert(input.end(), silence.begin(), silence.end());
  // Each frame turns 80 samples into 10 bytes, so 4800 samples need 4800 / 8 = 600 bytes.
  std::vector<uint8_t> a(input.size() / 8), b(input.size() / 8);
  G729Adapter* e0 = nullptr;
  G729Adapter* e1 = nullptr;
  ASSERT_EQ(G729_CreateEncoder(&e0), 0);
  ASSERT_EQ(G729_CreateEncoder(&e1), 0);
  ASSERT_EQ(G729_InitEncoder(e0, 0), 0);
  ASSERT_EQ(G729_InitEncoder(e1, 1), 0);
  for (size_t f = 0; f < input.size() / 80; ++f) {
    EXPECT_EQ(G729_Encode(e0, input.data() + 80 * f, 80, a.data() + 10 * f), 10);
    EXPECT_EQ(G729_Encode(e1, input.data() + 80 * f, 80, b.data() + 10 * f), 10);
  }
  // Equal bytes over all 60 frames show that the dtx argument changes nothing in the output.
  EXPECT_EQ(a, b);
  G729_Free(e0);
  G729_Free(e1);
}

TEST(Adapter, DecodeSizesAndTrailingSid) {
  AdapterPtr enc = MakeEncoder();
  AdapterPtr dec = MakeDecoder();
  const std::vector<int16_t> x = Tone(160);
  uint8_t frames[20];
  ASSERT_EQ(G729_Encode(enc.get(), x.data(), 160, frames), 20);

  // 400 samples leave room for the largest result here, 240, plus guard values behind it.
  std::vector<int16_t> pcm(400, 0x5A5A);
  EXPECT_EQ(G729_Decode(dec.get(), frames, 20, pcm.data()), 160);
  EXPECT_EQ(pcm[160], 0x5A5A);
  EXPECT_EQ(G729_Decode(dec.get(), frames, 0, pcm.data()), 0);

  // Payloads of exactly their size on the heap: any read past the end is
  // caught by the sanitizers.
  auto payload = std::make_unique<uint8_t[]>(22);
  std::memcpy(payload.get(), frames, 20);
  payload[20] = 0x81;
  payload[21] = 0x24;
  EXPECT_EQ(G729_Decode(dec.get(), payload.get(), 22, pcm.data()), 240);  // two frames + SID
  EXPECT_EQ(pcm[240], 0x5A5A);
  auto odd = std::make_unique<uint8_t[]>(13);
  std::memcpy(odd.get(), frames, 13);
  EXPECT_EQ(G729_Decode(dec.get(), odd.get(), 13, pcm.data()), 80);  // 3 stray bytes ignored
  auto sidOnly = std::make_unique<uint8_t[]>(2);
  sidOnly[0] = 0x12;
  sidOnly[1] = 0x34;
  EXPECT_EQ(G729_Decode(dec.get(), sidOnly.get(), 2, pcm.data()), 80);
  auto one = std::make_unique<uint8_t[]>(1);
  one[0] = 0xFF;
  // One byte is neither a full frame nor a SID, so nothing is decoded and the result is 0 rather
  // than an error.
  EXPECT_EQ(G729_Decode(dec.get(), one.get(), 1, pcm.data()), 0);
  EXPECT_EQ(G729_Decode(dec.get(), frames, -1, pcm.data()), -1);
}

TEST(Adapter, WrongDirectionFails) {
  AdapterPtr enc = MakeEncoder();
  AdapterPtr dec = MakeDecoder();
  uint8_t frames[10] = {};
  int16_t pcm[80];
  // Both adapters are initialised and the arguments are valid, so the -1 comes from the module
  // call and not from the adapter's own checks.
  EXPECT_EQ(G729_Decode(enc.get(), frames, 10, pcm), -1);
  const std::vector<int16_t> x = Tone(80);
  EXPECT_EQ(G729_Encode(dec.get(), x.data(), 80, frames), -1);
}

TEST(Adapter, UninitialisedAdapterFailsAndFreesOnlyTheRecord) {
  HookCounter hooks;
  G729Adapter* a = nullptr;
  ASSERT_EQ(G729_CreateDecoder(&a), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->info, nullptr);
  EXPECT_EQ(a->banks, nullptr);
  uint8_t frames[10] = {};
  int16_t pcm[80];
  EXPECT_EQ(G729_Decode(a, frames, 10, pcm), -1);
  EXPECT_EQ(G729_Free(a), 0);
  // The record itself comes from malloc, outside the hooks, so creating and freeing it leaves both
  // counts at 0.
  EXPECT_EQ(hooks.allocs(), 0);
  EXPECT_EQ(hooks.frees(), 0);
  EXPECT_EQ(G729_Free(nullptr), 0);
  EXPECT_EQ(G729_CreateEncoder(nullptr), -1);
}

TEST(Adapter, ReinitialisingReleasesEverything) {
  HookCounter hooks;
  G729Adapter* a = nullptr;
  ASSERT_EQ(G729_CreateEncoder(&a), 0);
  ASSERT_EQ(G729_InitEncoder(a, 0), 0);
  const int first = hooks.allocs();
  EXPECT_EQ(first, 4);  // info block, descriptors, two banks
  ASSERT_EQ(G729_InitEncoder(a, 1), 0);
  // The second round allocates 4 more blocks (8 in all) after freeing the first 4; G729_Free then
  // returns the other 4.
  EXPECT_EQ(hooks.allocs(), 2 * first);
  EXPECT_EQ(hooks.frees(), first);
  EXPECT_EQ(G729_Free(a), 0);
  EXPECT_EQ(hooks.frees(), hooks.allocs());
}

TEST(Adapter, NoAllocationPerFrame) {
  // Declared before the adapters so that it is destroyed after them, and their release still goes
  // through live hooks.
  HookCounter hooks;
  AdapterPtr enc = MakeEncoder();
  AdapterPtr dec = MakeDecoder();
  const int afterInit = hooks.allocs();
  const std::vector<int16_t> x = Tone(80 * 50);
  for (size_t f = 0; f < 50; ++f) {
    uint8_t bytes[10];
    int16_t pcm[80];
    ASSERT_EQ(G729_Encode(enc.get(), x.data() + 80 * f, 80, bytes), 10);
    ASSERT_EQ(G729_Decode(dec.get(), bytes, 10, pcm), 80);
  }
  EXPECT_EQ(hooks.allocs(), afterInit);
  // Checked while both adapters are alive; their deleters run only when the test's scope ends.
  EXPECT_EQ(hooks.frees(), 0);
}

}  // namespace
}  // namespace g729
