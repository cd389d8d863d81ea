#include "media/g711.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace webrtc::voe {
namespace {

TEST(G711Test, KnownCodes) {
  struct Case {
    int16_t sample;
    uint8_t ulaw;
    uint8_t alaw;
  };
  // Values from the G.711 tables: zero, full scale, and the sign.
  const Case cases[] = {
      {0, 0xFF, 0xD5}, {-1, 0x7F, 0x55}, {32767, 0x80, 0xAA}, {-32768, 0x00, 0x2A},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ulaw, LinearToUlaw(c.sample)) << c.sample;
    EXPECT_EQ(c.alaw, LinearToAlaw(c.sample)) << c.sample;
  }
  EXPECT_EQ(0, UlawToLinear(0xFF));
  EXPECT_EQ(8, AlawToLinear(0xD5));
  EXPECT_EQ(32124, UlawToLinear(0x80));
  EXPECT_EQ(32256, AlawToLinear(0xAA));
}

TEST(G711Test, EveryCodeRoundTripsAndErrorStaysWithinTheSegmentStep) {
  for (int code = 0; code < 256; code++) {
    int16_t u = UlawToLinear(static_cast<uint8_t>(code));
    int16_t a = AlawToLinear(static_cast<uint8_t>(code));
    // 0x7F and 0xFF are both zero in mu-law.
    if (code != 0x7F) {
      EXPECT_EQ(code, LinearToUlaw(u)) << code;
    }
    EXPECT_EQ(code, LinearToAlaw(a)) << code;
  }
  for (int v = -32768; v <= 32767; v += 7) {
    int16_t s = static_cast<int16_t>(v);
    int errorU = std::abs(UlawToLinear(LinearToUlaw(s)) - v);
    int errorA = std::abs(AlawToLinear(LinearToAlaw(s)) - v);
    // Relative error of a log quantiser: at most about 1/16 of the magnitude
    // (plus the smallest step near zero).
    EXPECT_LE(errorU, std::abs(v) / 16 + 16) << v;
    EXPECT_LE(errorA, std::abs(v) / 16 + 16) << v;
  }
}

}  // namespace
}  // namespace webrtc::voe
