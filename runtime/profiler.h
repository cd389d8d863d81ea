// Profilers (named stopwatches with running totals) and the fixed-window
// moving average they feed; GetElapsedTicks, the tick-count interval used by
// threads and loops everywhere.
//
// Every Profiler and MovingAverage operation takes the object's own lock, so
// one object may be read and restarted from several threads.
#pragma once

#include <windows.h>

#include <cstddef>

#include "runtime/heap.h"
#include "runtime/locks.h"

// Milliseconds since a GetTickCount value, across the 32-bit wrap.
DWORD GetElapsedTicks(DWORD startTick);
// The same against a given "now" (the rule GetElapsedTicks applies).
DWORD ElapsedTicksBetween(DWORD startTick, DWORD now);

// Average of the last N samples.
class MovingAverage {
 public:
  explicit MovingAverage(int window);
  ~MovingAverage();
  MovingAverage(const MovingAverage&) = delete;
  MovingAverage& operator=(const MovingAverage&) = delete;

  // Every sample 0, average 0; filled count N with fill-on-reset, else 0.
  void Reset();
  // Stores the sample over the oldest one and answers the new average.
  double Add(double value);
  // Mean of the filled samples (0 when none or when their sum is 0); also
  // stored as the average.
  double Average();

  int Capacity() const { return capacity_; }
  int Filled() const { return filled_; }
  double Replaced() const { return replaced_; }
  void SetFillOnReset(bool fill) { fillOnReset_ = fill ? 1 : 0; }

 private:
  double AverageLocked();

  CriticalSection lock_{4000};
  double average_ = 0;
  double replaced_ = 0;
  int filled_ = 0;
  int fillOnReset_ = 0;
  int position_ = 0;
  int capacity_;
  double* samples_;
};

// The clocks a profiler reads; replaceable for tests.
struct ProfilerClock {
  LONGLONG (*counter)();    // QueryPerformanceCounter
  LONGLONG (*frequency)();  // QueryPerformanceFrequency
  DWORD (*ticks)();         // GetTickCount
  DWORD (*mmTime)();        // timeGetTime
};
const ProfilerClock* SystemProfilerClock();

constexpr size_t kProfilerNameSize = 516;
constexpr int kProfilerAverageWindow = 25;
// A sample is kept only when the counter and the tick count agree within
// this many milliseconds.
constexpr DWORD kProfilerClockTolerance = 500;

class Profiler {
 public:
  // Copies the name (at most 515 characters), selects the high-resolution
  // counter and resets.
  explicit Profiler(const char* name, const ProfilerClock* clock = nullptr);
  ~Profiler();
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;

  // A new profiler from the process heap; Delete destroys and frees it.
  static Profiler* Create(const char* name) { return new Profiler(name); }
  static void Delete(Profiler* profiler) { delete profiler; }

  // Restarts the clock and clears the totals and the moving average.
  void Reset();
  // Seconds since the start. The interval is recorded (count, total,
  // moving average, last) only when the tick count agrees with it within
  // 500 ms. With restart the clock starts again from this reading.
  double GetElapsed(bool restart);
  // The clock now in seconds.
  double GetTime();
  // Does a pending reset (auto-reset mode) and clears it.
  void ApplyPendingReset();

  const char* Name() const { return name_; }
  double Last();
  double Count();
  double Total();
  double Average();
  void SetAutoReset(bool on);
  void SetHighResolution(bool on);

 private:
  void ResetLocked();

  char name_[kProfilerNameSize];
  int autoReset_ = 0;
  int resetPending_ = 0;
  int highResolution_ = 1;
  LONGLONG start_ = 0;
  LONGLONG frequency_ = 0;
  double last_ = 0;
  double count_ = 0;
  double total_ = 0;
  MovingAverage* average_;
  DWORD tickStart_ = 0;
  DWORD tickReset_ = 0;
  CriticalSection lock_{4000};
  const ProfilerClock* clock_;
};

// GetElapsed in the form the script area calls (lap: restart).
inline double ProfilerGetElapsed(Profiler* profiler, bool lap) {
  return profiler ? profiler->GetElapsed(lap) : 0.0;
}

// The process-wide lock of the named profilers ("VYNCCPROFIERS"), held by
// the script area from a profiler's name look-up until its handle exists.
// Made on first use; never freed.
LockBlock* GetProfilersLock();

// Writes "*** <name> initialized in <seconds> seconds" to the process log
// with the start-up profiler's elapsed time (no restart), then calls the
// working-set trimmer when one is given. Returns 1.
int ReportInitialized(const char* applicationName, Profiler* startupProfiler,
                      int (*trimWorkingSet)() = nullptr);

// The process's start-up profiler (started with the process; owned by its
// script handle), or null before start-up made it and after it is gone.
void SetStartupProfiler(Profiler* profiler);
Profiler* StartupProfiler();
