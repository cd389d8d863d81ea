/*
 * Checks the second-codebook gain quantiser from four sides: fixed results for a worked subframe,
 * rejection of bad arguments without side effects, properties that must hold for random subframes,
 * and the order of the tables it relies on. A last case runs a chosen dispatch slot on generated
 * input and records everything the call can change. The worked and random tests share one
 * predictor start state, built afresh for each call so that no result depends on an earlier one.
 */
#include "codec/g729/primitives/gain_quantizer2.h"

#include <array>

#include <gtest/gtest.h>

#include "codec/g729/primitives/tables_gain.h"
#include "codec/g729/primitives/tables_multirate.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

struct Subframe {
  std::array<int16_t, 40> xn, y1, code, y2;
};

// The subframe of the first gain quantiser's worked example: a sawtooth
// target, a correlated adaptive vector, four pulses and a pseudo-random
// filtered code vector.
Subframe WorkedSubframe() {
  // Zero-initialised because only four samples of code are set below; the other 36 must be zero
  // for the pulse energy to be right.
  Subframe s{};
  for (int i = 0; i < 40; ++i) {
    // Runs from -1750 to 1750 in steps of 500 and repeats every 8 samples.
    s.xn[i] = static_cast<int16_t>(500 * (i % 8) - 1750);
    s.y1[i] = static_cast<int16_t>(s.xn[i] / 2 + 100 * (i % 3));
    s.y2[i] = static_cast<int16_t>(400 * ((37 * i % 19) - 9));
  }
  // The code vector is Q13, so 8192 is a pulse of 1.0.
  s.code[1] = 8192;
  s.code[23] = 8192;
  s.code[12] = -8192;
  s.code[34] = -8192;
  return s;
}

// -14336 is -14 * 1024, the predictor's start value of -14 dB in Q10.
G729GainPredictorMemory StartMemory() { return G729GainPredictorMemory{{-14336, -14336, -14336, -14336}}; }

// Untamed, the best pair has a pitch gain of 25848, about 1.58 in Q14. Taming rules that pair out
// and the search settles on 16359, just below the limit of 16383, with different rows in both
// stages and so a different memory entry.
TEST(QuantizeGain2Test, WorkedExampleWithAndWithoutTaming) {
  struct Case {
    int32_t taming;
    int16_t gains[2];
    int16_t indices[2];
    int16_t newest;
  } cases[] = {
      {0, {25848, 12}, {2, 7}, 1057},
      {1, {16359, 11}, {3, 4}, 574},
      {65537, {16359, 11}, {3, 4}, 574},  // only the low 16 bits count
  };
  const Subframe s = WorkedSubframe();
  for (const Case& c : cases) {
    // The memory is rebuilt for every case because a successful call changes it.
    G729GainPredictorMemory mem = StartMemory();
    int16_t gains[2] = {-1, -1};
    int16_t indices[2] = {-1, -1};
    ASSERT_EQ(G729QuantizeGain2_Dispatch(s.xn.data(), s.y1.data(), s.code.data(), s.y2.data(), &mem, gains,
                                         indices, c.taming),
              StatusOk);
    EXPECT_EQ(gains[0], c.gains[0]) << c.taming;
    EXPECT_EQ(gains[1], c.gains[1]) << c.taming;
    EXPECT_EQ(indices[0], c.indices[0]) << c.taming;
    EXPECT_EQ(indices[1], c.indices[1]) << c.taming;
    // The new energy goes to index 0; the three entries behind it must still hold the start value.
    EXPECT_EQ(mem.value[0], c.newest) << c.taming;
    EXPECT_EQ(mem.value[1], -14336);
    EXPECT_EQ(mem.value[2], -14336);
    EXPECT_EQ(mem.value[3], -14336);
  }
}

// Each row of flags says which pointers are passed as real ones. The row with both a null code and
// taming 2 fixes the order of the checks, and -1 is rejected because its low 16 bits read as a
// negative flag.
TEST(QuantizeGain2Test, ArgumentChecksInOrderWriteNothing) {
  const Subframe s = WorkedSubframe();
  const int16_t* xn = s.xn.data();
  const int16_t* y1 = s.y1.data();
  const int16_t* code = s.code.data();
  const int16_t* y2 = s.y2.data();
  struct Case {
    bool xn, y1, code, y2, mem, gains, indices;
    int32_t taming;
    PrimitiveStatus expected;
  } cases[] = {
      {false, true, true, true, true, true, true, 0, StatusNullPointer},
      {true, false, true, true, true, true, true, 0, StatusNullPointer},
      {true, true, true, false, true, true, true, 0, StatusNullPointer},
      {true, true, true, true, false, true, true, 0, StatusNullPointer},
      {true, true, true, true, true, false, true, 0, StatusNullPointer},
      {true, true, true, true, true, true, false, 0, StatusNullPointer},
      {true, true, false, true, true, true, true, 0, StatusNullPointer},
      {true, true, false, true, true, true, true, 2, StatusNullPointer},  // pointers before the flag
      {true, true, true, true, true, true, true, 2, StatusRangeError},
      {true, true, true, true, true, true, true, -1, StatusRangeError},
  };
  for (const Case& c : cases) {
    // The fill pattern makes a write to the memory, gains or indices visible after a failed call.
    G729GainPredictorMemory mem = {{0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A}};
    int16_t gains[2] = {0x5A5A, 0x5A5A};
    int16_t indices[2] = {0x5A5A, 0x5A5A};
    EXPECT_EQ(G729QuantizeGain2_Dispatch(c.xn ? xn : nullptr, c.y1 ? y1 : nullptr, c.code ? code : nullptr,
                                         c.y2 ? y2 : nullptr, c.mem ? &mem : nullptr,
                                         c.gains ? gains : nullptr, c.indices ? indices : nullptr, c.taming),
              c.expected);
    for (int16_t v : mem.value) EXPECT_EQ(v, 0x5A5A);
    EXPECT_EQ(gains[0], 0x5A5A);
    EXPECT_EQ(gains[1], 0x5A5A);
    EXPECT_EQ(indices[0], 0x5A5A);
    EXPECT_EQ(indices[1], 0x5A5A);
  }
}

// Random subframes: the outputs are always table rows, taming never picks a
// pitch gain of 16383 or more (so never row 7 of the second stage), and the
// two gains follow from the two rows and the prediction.
TEST(QuantizeGain2Test, OutputsAreTableRowsAndTamingKeepsPitchGainBelowOne) {
  // The fixed seed makes a failing iteration repeatable.
  testing::Random rnd(0x6A1E2);
  for (int iter = 0; iter < 400; ++iter) {
    Subframe s{};
    // The shift varies the signal level: 1 leaves samples from -16384 to 16383, 12 leaves only -8
    // to 7, which exercises very different exponents in the error terms.
    const int scale = static_cast<int>(rnd.Range(1, 12));
    for (int i = 0; i < 40; ++i) {
      s.xn[i] = static_cast<int16_t>(rnd.Range(-32768, 32767) >> scale);
      s.y1[i] = static_cast<int16_t>(rnd.Range(-32768, 32767) >> scale);
      s.y2[i] = static_cast<int16_t>(rnd.Range(-32768, 32767) >> scale);
    }
    // Both pulses may land on the same position; the second then replaces the first, so the code
    // vector has one or two pulses but is never all zero.
    for (int k = 0; k < 2; ++k) s.code[rnd.Range(0, 39)] = static_cast<int16_t>(rnd.Range(0, 1) ? 8191 : -8192);
    const int32_t taming = static_cast<int32_t>(rnd.Range(0, 1));
    G729GainPredictorMemory mem = StartMemory();
    int16_t gains[2], indices[2];
    ASSERT_EQ(G729QuantizeGain2(s.xn.data(), s.y1.data(), s.code.data(), s.y2.data(), &mem, gains, indices,
                                taming),
              StatusOk);
    ASSERT_GE(indices[0], 0);
    ASSERT_LE(indices[0], 7);
    ASSERT_GE(indices[1], 0);
    ASSERT_LE(indices[1], 7);
    EXPECT_EQ(gains[0], G729GainCodebookA2[indices[0]][0] + G729GainCodebookB2[indices[1]][0]);
    // The upper bound of 25848 is the pitch gain of rows 2 and 7 in the worked example.
    EXPECT_GE(gains[0], 2929);
    EXPECT_LE(gains[0], 25848);
    EXPECT_GE(gains[1], 0);
    if (taming == 1) {
      EXPECT_LT(gains[0], 16383);
      EXPECT_NE(indices[1], 7);
    }
  }
}

// The window is a run of neighbouring rows whose start rises with the thresholds passed, so the
// first table must ascend in its code-gain column and the second in its pitch-gain column.
// Reordering rows would also change the transmitted indices.
TEST(QuantizeGain2Test, TablesMatchTheirStatedOrderAndThresholds) {
  for (int r = 1; r < 8; ++r) {
    EXPECT_GT(G729GainCodebookA2[r][1], G729GainCodebookA2[r - 1][1]) << r;
    EXPECT_GT(G729GainCodebookB2[r][0], G729GainCodebookB2[r - 1][0]) << r;
  }
  EXPECT_EQ(G729GainThresholdsA2[0], 9919);
  EXPECT_EQ(G729GainThresholdsA2[1], 19675);
  EXPECT_EQ(G729GainThresholdsB2[0], 17233);
  EXPECT_EQ(G729GainThresholdsB2[1], 25144);
  // Row 0 of the first stage with row 1 of the second has no correction.
  EXPECT_EQ(G729GainCodebookA2[0][1] + G729GainCodebookB2[1][1], 0);
}

G729_EQUIVALENCE_CASE_N(G729QuantizeGain2, 8) {
  int16_t* xn = ctx.Input(40);
  int16_t* y1 = ctx.Input(40);
  int16_t* y2 = ctx.Input(40);
  int16_t* code = ctx.Input(40);
  G729GainPredictorMemory mem{};
  for (int16_t& v : mem.value) v = static_cast<int16_t>(ctx.Int(-14336, 14000));
  int16_t* gains = ctx.Output(2);
  int16_t* indices = ctx.Output(2);
  // The range includes -1 and 2, so the rejected values are exercised along with both valid flags.
  const int32_t taming = static_cast<int32_t>(ctx.Int(-1, 2));
  ctx.RecordStatus(G729QuantizeGain2_Dispatch.CallSlot(ctx.slot(), xn, y1, code, y2, &mem, gains, indices,
                                                       taming));
  ctx.Record(gains, 2);
  ctx.Record(indices, 2);
  // The memory is recorded too, since it carries over into the prediction of the next subframe.
  ctx.RecordValue(mem);
}

}  // namespace
}  // namespace g729
