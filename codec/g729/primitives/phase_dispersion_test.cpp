#include "codec/g729/primitives/phase_dispersion.h"

#include <array>
#include <cstring>

#include <gtest/gtest.h>

#include "codec/g729/primitives/tables_multirate.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

using Vec = std::array<int16_t, 40>;

G729PhaseDispersionState Fresh() {
  G729PhaseDispersionState s;
  EXPECT_EQ(G729PhaseDispersionInit_Dispatch(&s), StatusOk);
  return s;
}

// One call; returns the mode it chose.
int Disperse(G729PhaseDispersionState& s, int16_t fixedGain, int16_t pitchGain, Vec& c, Vec* outOpt = nullptr) {
  Vec x{}, out{};
  EXPECT_EQ(G729PhaseDispersion_Dispatch(x.data(), out.data(), fixedGain, pitchGain, c.data(), &s), StatusOk);
  if (outOpt != nullptr) *outOpt = out;
  return s.mode;
}

TEST(PhaseDispersionTest, InitClearsAndSizeIsTwentyBytes) {
  G729PhaseDispersionState s;
  std::memset(&s, 0x5A, sizeof s);
  ASSERT_EQ(G729PhaseDispersionInit_Dispatch(&s), StatusOk);
  for (int16_t g : s.gains) EXPECT_EQ(g, 0);
  EXPECT_EQ(s.mode, 0);
  EXPECT_EQ(s.previousFixedGain, 0);
  EXPECT_EQ(s.onset, 0);
  EXPECT_EQ(G729PhaseDispersionInit_Dispatch(nullptr), StatusNullPointer);
  for (int slot = 0; slot < kDispatchSlots; ++slot) {
    int32_t size = 0;
    EXPECT_EQ(G729PhaseDispersionStateSize_Dispatch.CallSlot(slot, &size), StatusOk);
    EXPECT_EQ(size, 20);
  }
  EXPECT_EQ(G729PhaseDispersionStateSize_Dispatch(nullptr), StatusNullPointer);
}

TEST(PhaseDispersionTest, RefusedCallsChangeNothing) {
  Vec x{}, c{};
  c[3] = 8191;
  x.fill(1000);
  struct Case {
    bool x, out, c, state;
    int16_t mode;
    PrimitiveStatus expected;
  } cases[] = {
      {false, true, true, true, 0, StatusNullPointer},
      {true, false, true, true, 0, StatusNullPointer},
      {true, true, false, true, 0, StatusNullPointer},
      {true, true, true, false, 0, StatusNullPointer},
      {false, true, true, true, 7, StatusNullPointer},  // pointers before the state's mode
      {true, true, true, true, 3, StatusOutOfRange},
      {true, true, true, true, -1, StatusOutOfRange},
  };
  for (const Case& k : cases) {
    G729PhaseDispersionState s = Fresh();
    s.mode = k.mode;
    const G729PhaseDispersionState before = s;
    Vec out;
    out.fill(0x5A5A);
    Vec cc = c;
    EXPECT_EQ(G729PhaseDispersion_Dispatch(k.x ? x.data() : nullptr, k.out ? out.data() : nullptr, 100, 8000,
                                           k.c ? cc.data() : nullptr, k.state ? &s : nullptr),
              k.expected);
    for (int16_t v : out) EXPECT_EQ(v, 0x5A5A);
    EXPECT_EQ(cc, c);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  }
}

TEST(PhaseDispersionTest, ZeroCodeVectorPassesExcitationAndAdvancesState) {
  G729PhaseDispersionState s = Fresh();
  Vec x, out, c{};
  for (int i = 0; i < 40; ++i) x[i] = static_cast<int16_t>(300 * i - 6000);
  ASSERT_EQ(G729PhaseDispersion_Dispatch(x.data(), out.data(), 600, 12000, c.data(), &s), StatusOk);
  EXPECT_EQ(out, x);
  EXPECT_EQ(c, Vec{});
  EXPECT_EQ(s.gains[0], 12000);
  EXPECT_EQ(s.previousFixedGain, 600);
  EXPECT_EQ(s.onset, 2);
  EXPECT_EQ(s.mode, 2);  // proposed 1, raised by the onset
}

TEST(PhaseDispersionTest, ModeDecisions) {
  // First call after init with pitch gain 1.0 and fixed gain 100: the onset
  // fires, so neither the low-gain history nor the one-step limit applies.
  {
    G729PhaseDispersionState s = Fresh();
    Vec c{};
    EXPECT_EQ(Disperse(s, 100, 16384, c), 2);
    EXPECT_EQ(s.onset, 2);
  }
  // Three of the last six gains below 0.6 and no onset: strong dispersion
  // even with a high current gain; two such gains do not force it.
  {
    // Before the call; the call shifts its own gain in and drops gains[5].
    G729PhaseDispersionState s = Fresh();
    s.mode = 2;
    s.previousFixedGain = 1000;
    const int16_t threeLow[6] = {16000, 5000, 5000, 5000, 16000, 16000};
    for (int i = 0; i < 6; ++i) s.gains[i] = threeLow[i];
    Vec c{};
    EXPECT_EQ(Disperse(s, 100, 16000, c), 0);
    G729PhaseDispersionState t = Fresh();
    t.mode = 2;
    t.previousFixedGain = 1000;
    t.gains[0] = 16000;
    t.gains[1] = 5000;
    t.gains[2] = 5000;
    t.gains[3] = 16000;
    t.gains[4] = 16000;
    t.gains[5] = 5000;  // shifted out
    EXPECT_EQ(Disperse(t, 100, 16000, c), 2);
  }
  // A rise from mode 0 to a proposed mode 2 without an onset stops at 1.
  {
    G729PhaseDispersionState s = Fresh();
    s.previousFixedGain = 1000;
    for (int16_t& g : s.gains) g = 16000;
    Vec c{};
    EXPECT_EQ(Disperse(s, 100, 16000, c), 1);
    EXPECT_EQ(Disperse(s, 100, 16000, c), 2);
  }
  // The onset counter falls by one per call and stops at 0.
  {
    G729PhaseDispersionState s = Fresh();
    s.previousFixedGain = 1000;
    s.onset = 2;
    Vec c{};
    Disperse(s, 100, 0, c);
    EXPECT_EQ(s.onset, 1);
    Disperse(s, 100, 0, c);
    EXPECT_EQ(s.onset, 0);
    Disperse(s, 100, 0, c);
    EXPECT_EQ(s.onset, 0);
  }
}

TEST(PhaseDispersionTest, CircularConvolutionWithEachResponse) {
  struct Case {
    int16_t mode;       // previous mode (kept by the decisions below)
    int16_t pitchGain;  // proposes the same mode
    int position;
    int16_t amplitude;
  } cases[] = {
      {0, 0, 39, 8192},     // strong: wraps onto 0..38
      {1, 12000, 5, -8192}, // medium
      {2, 16000, 17, 8191}, // none: (a * 32767) >> 15
  };
  for (const Case& k : cases) {
    G729PhaseDispersionState s = Fresh();
    s.mode = k.mode;
    s.previousFixedGain = 32767;  // no onset
    for (int16_t& g : s.gains) g = k.pitchGain;
    Vec c{};
    c[k.position] = k.amplitude;
    Vec out;
    ASSERT_EQ(Disperse(s, 0, k.pitchGain, c, &out), k.mode);
    const int16_t* h = G729DispersionResponse[k.mode];
    for (int l = 0; l < 40; ++l) {
      const int32_t tap = h[(l - k.position + 40) % 40];
      EXPECT_EQ(c[l], static_cast<int16_t>((k.amplitude * tap) >> 15)) << k.mode << " " << l;
    }
  }
  // Mode 2 leaves a positive pulse one unit smaller.
  G729PhaseDispersionState s = Fresh();
  s.mode = 2;
  s.previousFixedGain = 32767;
  for (int16_t& g : s.gains) g = 16000;
  Vec c{};
  c[17] = 8191;
  Disperse(s, 0, 16000, c);
  EXPECT_EQ(c[17], 8190);
}

TEST(PhaseDispersionTest, OutputReplacesTheCodebookPart) {
  G729PhaseDispersionState s = Fresh();
  Vec x, out, c{};
  for (int i = 0; i < 40; ++i) x[i] = static_cast<int16_t>(100 * (i % 7));
  c[0] = 8191;
  c[20] = -8192;
  const int16_t gc = 3000;
  const Vec original = c;
  ASSERT_EQ(G729PhaseDispersion_Dispatch(x.data(), out.data(), gc, 2000, c.data(), &s), StatusOk);
  EXPECT_EQ(s.mode, 1);  // proposed 0, onset raises it
  for (int i = 0; i < 40; ++i) {
    const int32_t before = (original[i] * gc + 8192) >> 14;
    const int32_t after = (c[i] * gc + 8192) >> 14;
    EXPECT_EQ(out[i], x[i] - before + after) << i;
  }
}

G729_EQUIVALENCE_CASE(G729PhaseDispersion) {
  int16_t* x = ctx.Input(40);
  int16_t* out = ctx.Output(40);
  int16_t* c = ctx.Input(40);
  G729PhaseDispersionState s{};
  for (int16_t& g : s.gains) g = static_cast<int16_t>(ctx.Int(0, 20000));
  s.mode = static_cast<int16_t>(ctx.Int(-1, 3));
  s.previousFixedGain = static_cast<int16_t>(ctx.Int(-32768, 32767));
  s.onset = static_cast<int16_t>(ctx.Int(0, 2));
  const int16_t gc = static_cast<int16_t>(ctx.Int(-32768, 32767));
  const int16_t gp = static_cast<int16_t>(ctx.Int(0, 20000));
  ctx.RecordStatus(G729PhaseDispersion_Dispatch.CallSlot(ctx.slot(), x, out, gc, gp, c, &s));
  ctx.Record(out, 40);
  ctx.Record(c, 40);
  ctx.RecordValue(s);
}

// The size query (with a missing pointer too) and the initialiser over a
// state full of pattern bytes.
G729_EQUIVALENCE_CASE(G729PhaseDispersionStateSize) {
  int32_t size = -1;
  ctx.RecordStatus(G729PhaseDispersionStateSize_Dispatch.CallSlot(ctx.slot(), &size));
  ctx.RecordValue(size);
  ctx.RecordStatus(G729PhaseDispersionStateSize_Dispatch.CallSlot(ctx.slot(), nullptr));
}

G729_EQUIVALENCE_CASE(G729PhaseDispersionInit) {
  G729PhaseDispersionState s;
  std::memcpy(&s, ctx.Input(sizeof s / 2 + 1), sizeof s);
  ctx.RecordStatus(G729PhaseDispersionInit_Dispatch.CallSlot(ctx.slot(), &s));
  ctx.RecordValue(s);
  ctx.RecordStatus(G729PhaseDispersionInit_Dispatch.CallSlot(ctx.slot(), nullptr));
}

}  // namespace
}  // namespace g729
