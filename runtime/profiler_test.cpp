/*
 * Checks the tick subtraction, the moving average and the Profiler readings. The exact timing
 * tests replace the system clocks with FakeClock, whose counter and tick count move only through
 * Advance, so the two can be made to disagree by a chosen amount. These values are static, so such
 * a test sets both before it builds its Profiler, whose constructor already reads them. Tests on
 * the real clocks check only bounds.
 */
#include "runtime/locks.h"
#include "runtime/profiler.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A hand-driven clock: counter at 1 MHz, tick count and multimedia time in
// milliseconds.
struct FakeClock {
  // Static because ProfilerClock holds plain function pointers, which carry no object.
  static LONGLONG counter;
  static DWORD ticks;
  static LONGLONG Counter() { return counter; }
  static LONGLONG Frequency() { return 1000000; }
  static DWORD Ticks() { return ticks; }
  static DWORD MmTime() { return static_cast<DWORD>(counter / 1000); }
  static void Advance(LONGLONG counterUs, DWORD tickMs) {
    counter += counterUs;
    ticks += tickMs;
  }
};
LONGLONG FakeClock::counter = 0;
DWORD FakeClock::ticks = 0;
const ProfilerClock kFake = {FakeClock::Counter, FakeClock::Frequency, FakeClock::Ticks,
                             FakeClock::MmTime};

TEST(ElapsedTicksTest, AcrossTheWrap) {
  // From 0xFFFFFFF0 it is 16 ticks to the wrap and 16 more to 0x10, so 0x20. In the last case a
  // "now" one tick before the start counts as almost the whole range.
  struct Case {
    DWORD start, now, elapsed;
  } cases[] = {
      {0xFFFFFFF0, 0x10, 0x20},
      {100, 350, 250},
      {5, 5, 0},
      {0xFFFFFFFF, 0, 1},
      {0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(c.elapsed, ElapsedTicksBetween(c.start, c.now));
  EXPECT_LT(GetElapsedTicks(GetTickCount()), 1000u);
}

TEST(MovingAverageTest, AveragesTheLastSamples) {
  MovingAverage average(25);
  for (int i = 1; i <= 3; i++) average.Add(i);
  EXPECT_DOUBLE_EQ(2.0, average.Average());
  average.Reset();
  double last = 0;
  // Samples 26 to 30 overwrite 1 to 5, so the sum is 450 over 25 slots, 18, and the last value
  // replaced is 5.
  for (int i = 1; i <= 30; i++) last = average.Add(i);
  // The last 25 samples are 6..30.
  EXPECT_DOUBLE_EQ(18.0, last);
  EXPECT_EQ(25, average.Filled());
  EXPECT_DOUBLE_EQ(5.0, average.Replaced());
  average.Reset();
  EXPECT_DOUBLE_EQ(0.0, average.Average());
  EXPECT_EQ(0, average.Filled());
  // A sum of 0 averages 0; fill-on-reset counts every slot.
  average.Add(0);
  EXPECT_DOUBLE_EQ(0.0, average.Average());
  average.SetFillOnReset(true);
  average.Reset();
  EXPECT_EQ(25, average.Filled());
  // One sample of 25 is shared among 25 slots, 24 of them zero.
  EXPECT_DOUBLE_EQ(1.0, average.Add(25));
}

TEST(ProfilerTest, RecordsIntervalsWhenTheClocksAgree) {
  FakeClock::counter = 5000000;
  // 256 ticks before the wrap, so the first advance of 1500 crosses it.
  FakeClock::ticks = 0xFFFFFF00;  // the tick count wraps during the test
  Profiler profiler("VYNCCLOG Profiler", &kFake);
  EXPECT_STREQ("VYNCCLOG Profiler", profiler.Name());

  FakeClock::Advance(1500000, 1500);  // 1.5 s on both clocks
  EXPECT_DOUBLE_EQ(1.5, profiler.GetElapsed(true));
  EXPECT_DOUBLE_EQ(1.0, profiler.Count());
  EXPECT_DOUBLE_EQ(1.5, profiler.Last());

  FakeClock::Advance(500000, 900);  // the clocks differ by 400 ms: kept
  EXPECT_DOUBLE_EQ(0.5, profiler.GetElapsed(true));
  EXPECT_DOUBLE_EQ(2.0, profiler.Count());
  EXPECT_DOUBLE_EQ(2.0, profiler.Total());
  EXPECT_DOUBLE_EQ(1.0, profiler.Average());

  FakeClock::Advance(200000, 800);  // 600 ms apart: returned, not recorded
  EXPECT_DOUBLE_EQ(0.2, profiler.GetElapsed(false));
  EXPECT_DOUBLE_EQ(2.0, profiler.Count());
  EXPECT_DOUBLE_EQ(2.0, profiler.Total());
  EXPECT_DOUBLE_EQ(0.5, profiler.Last());

  // Without restart the next reading measures from the same start.
  FakeClock::Advance(0, 0);
  // The reading before did not restart, and the clocks are still 600 ms apart, so this one is
  // again returned without being recorded.
  EXPECT_DOUBLE_EQ(0.2, profiler.GetElapsed(true));

  profiler.Reset();
  EXPECT_DOUBLE_EQ(0.0, profiler.Count());
  EXPECT_DOUBLE_EQ(0.0, profiler.Total());
  EXPECT_DOUBLE_EQ(0.0, profiler.Average());
  // The advances bring the counter to 7200000, so 7.2 s: the clock's own time, which Reset does
  // not set back.
  EXPECT_DOUBLE_EQ(FakeClock::counter / 1e6, profiler.GetTime());
}

TEST(ProfilerTest, AutoResetRestartsBeforeTheNextReading) {
  FakeClock::counter = 0;
  FakeClock::ticks = 0;
  Profiler profiler("auto", &kFake);
  // Only a reset arms the pending one, so the explicit Reset below is needed. The 3 s that follow
  // are then discarded, and the reading after that measures 1 s.
  profiler.SetAutoReset(true);
  profiler.Reset();  // leaves a reset pending
  FakeClock::Advance(3000000, 3000);
  // The pending reset restarts the clock first.
  EXPECT_DOUBLE_EQ(0.0, profiler.GetElapsed(false));
  FakeClock::Advance(1000000, 1000);
  EXPECT_DOUBLE_EQ(1.0, profiler.GetElapsed(false));
}

TEST(ProfilerTest, MultimediaTimerMode) {
  FakeClock::counter = 0;
  FakeClock::ticks = 0;
  Profiler profiler("mm", &kFake);
  profiler.SetHighResolution(false);
  FakeClock::Advance(250000, 250);
  EXPECT_DOUBLE_EQ(0.25, profiler.GetElapsed(false));
  EXPECT_DOUBLE_EQ(1.0, profiler.Count());
}

TEST(ProfilerTest, SystemClocksAndThreads) {
  Profiler profiler("VYNCC");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&profiler] {
      for (int i = 0; i < 1000; i++) profiler.GetElapsed(true);
    });
  }
  for (auto& t : threads) t.join();
  // How many of the 4000 readings are recorded depends on the real clocks, so only a lower bound
  // is checked.
  EXPECT_GE(profiler.Count(), 1.0);
  EXPECT_GE(profiler.Total(), 0.0);
  EXPECT_GT(profiler.GetTime(), 0.0);
}

TEST(ProfilerTest, CreateDeleteAndTheProfilersLock) {
  Profiler* profiler = Profiler::Create("PROFILER");
  EXPECT_GE(ProfilerGetElapsed(profiler, true), 0.0);
  Profiler::Delete(profiler);
  EXPECT_EQ(0.0, ProfilerGetElapsed(nullptr, false));
  LockBlock* lock = GetProfilersLock();
  ASSERT_NE(nullptr, lock);
  EXPECT_EQ(lock, GetProfilersLock());
  EXPECT_STREQ("VYNCCPROFIERS", lock->name);
  EnterObjectLock(lock);
  LeaveObjectLock(lock);
}

TEST(ProfilerTest, ReportInitialized) {
  // A static needs no capture, and only a lambda without captures converts to the plain function
  // pointer.
  static int trims;
  trims = 0;
  Profiler profiler("VYNCC");
  EXPECT_EQ(1, ReportInitialized("Discador", &profiler, [] { return ++trims; }));
  EXPECT_EQ(1, trims);
  EXPECT_EQ(1, ReportInitialized("Discador", nullptr));
}

}  // namespace
