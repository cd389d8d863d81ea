/*
 * Checks exact duration and date texts, symmetric differences and local conversion, comparing with
 * the system's own result so that any time zone passes.
 */
#include "runtime/time_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TimeTextTest, DurationAndFileTimeTexts) {
  struct Case {
    uint32_t seconds;
    const char* text;
  } cases[] = {
      {0, ""},
      {3660, "01 hr 01 min"},
      {3661, "01 hr 01 min 01 seg"},
      {3601, "01 hr 01 seg"},
      {7200, "02 hr"},
      {61, "01 min 01 seg"},
      {120, "02 min"},
      {9, "09 seg"},
  };
  for (const Case& c : cases) {
    char text[kDurationTextBytes];
    // Only the 0-second case has an empty text, so only there must the result be false.
    EXPECT_EQ(c.text[0] != 0, DurationText(c.seconds, text)) << c.seconds;
    EXPECT_STREQ(c.text, text);
  }
  // 19 characters and the terminating null.
  char text[20];
  EXPECT_EQ(1, FileTimeText(text, FALSE, FILETIME{0, 0}));
  EXPECT_STREQ("00/00/0000 00:00:00", text);
  // The third field is the day of the week, which SystemTimeToFileTime ignores; the day is 15.
  SYSTEMTIME st = {2024, 3, 0, 15, 13, 45, 30, 0};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  FileTimeText(text, FALSE, ft);
  EXPECT_STREQ("03/15/2024 13:45:30", text);
}


TEST(TimeTextTest, TimeDifferencesAndLocalConversions) {
  SYSTEMTIME a = {2024, 1, 0, 1, 0, 0, 0, 0};
  // 1 h, 2 s and 500 ms after a: 3600000 + 2000 + 500 = 3602500 ms.
  SYSTEMTIME b = {2024, 1, 0, 1, 1, 0, 2, 500};
  EXPECT_DOUBLE_EQ(3602500.0, SystemTimeDiffMs(a, b));
  EXPECT_DOUBLE_EQ(3602500.0, SystemTimeDiffMs(b, a));
  EXPECT_DOUBLE_EQ(0.0, SystemTimeDiffMs(a, a));

  FILETIME utc;
  ASSERT_TRUE(SystemTimeToFileTime(&b, &utc));
  FILETIME expectedLocal;
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &expectedLocal));
  FILETIME inPlace = utc;
  EXPECT_EQ(&inPlace, FileTimeToLocalInPlace(&inPlace));
  EXPECT_EQ(0, std::memcmp(&expectedLocal, &inPlace, sizeof(FILETIME)));
  // Starts again from utc, since inPlace is already local and would be shifted twice.
  FILETIME both = utc;
  SYSTEMTIME local;
  EXPECT_TRUE(FileTimeToLocalSystemTime(&both, &local));
  EXPECT_EQ(0, std::memcmp(&expectedLocal, &both, sizeof(FILETIME)));
  EXPECT_EQ(FileTimeToLocalInPlace(nullptr), nullptr);
}

}  // namespace
