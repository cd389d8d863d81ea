/*
 * Times intervals and keeps running figures about them. A Profiler notes a start on its main clock
 * and on the tick count; GetElapsed turns the distance from that start into seconds and feeds the
 * totals and the MovingAverage only when both clocks agree. Each object has its own lock, and the
 * Locked helpers expect the caller to hold it. A Profiler calls its average while holding its own
 * lock, so the locks are taken in that order.
 */
#include "runtime/profiler.h"

#include <mmsystem.h>

#include <cstring>

#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/text.h"

namespace {

LONGLONG SystemCounter() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return value.QuadPart;
}

LONGLONG SystemFrequency() {
  LARGE_INTEGER value;
  QueryPerformanceFrequency(&value);
  return value.QuadPart;
}

DWORD SystemTicks() { return GetTickCount(); }
DWORD SystemMmTime() { return timeGetTime(); }

const ProfilerClock kSystemClock = {SystemCounter, SystemFrequency, SystemTicks, SystemMmTime};

using Guard = SectionLock;

}  // namespace

// Unsigned subtraction counts the ticks across the counter's wrap as well:
// from 0xFFFFFFFF to 0 is one tick.
DWORD ElapsedTicksBetween(DWORD startTick, DWORD now) { return now - startTick; }

DWORD GetElapsedTicks(DWORD startTick) { return ElapsedTicksBetween(startTick, GetTickCount()); }

// ---------------------------------------------------------------------------

MovingAverage::MovingAverage(int window)
    : capacity_(window > 0 ? window : 1), samples_(new double[capacity_]()) {
  Reset();
}

MovingAverage::~MovingAverage() {
  delete[] samples_;
}

void MovingAverage::Reset() {
  Guard guard(lock_);
  for (int i = 0; i < capacity_; i++) samples_[i] = 0;
  average_ = 0;
  replaced_ = 0;
  position_ = 0;
  // With fill-on-reset the zeroed slots count as samples: a first value of 25 in a window of 25
  // then averages 1, not 25.
  filled_ = fillOnReset_ ? capacity_ : 0;
}

double MovingAverage::Add(double value) {
  Guard guard(lock_);
  // position_ is the oldest slot once the ring is full; before that it still holds the 0 from
  // Reset, so replaced_ is 0.
  replaced_ = samples_[position_];
  samples_[position_] = value;
  if (++position_ >= capacity_) position_ = 0;
  if (filled_ < capacity_) filled_++;
  return AverageLocked();
}

double MovingAverage::Average() {
  Guard guard(lock_);
  return AverageLocked();
}

// Needs lock_ held. Slots fill from index 0, so the first filled_ entries are the valid ones, even
// after position_ has gone round.
double MovingAverage::AverageLocked() {
  double sum = 0;
  for (int i = 0; i < filled_; i++) sum += samples_[i];
  average_ = (filled_ == 0 || sum == 0) ? 0 : sum / filled_;
  return average_;
}

// ---------------------------------------------------------------------------

const ProfilerClock* SystemProfilerClock() { return &kSystemClock; }

Profiler::Profiler(const char* name, const ProfilerClock* clock)
    : average_(new MovingAverage(kProfilerAverageWindow)),
      clock_(clock ? clock : &kSystemClock) {
  StrCopyBounded(kProfilerNameSize - 1, name_, name ? name : "");
  Reset();
}

Profiler::~Profiler() {
  delete average_;
}

void Profiler::Reset() {
  Guard guard(lock_);
  ResetLocked();
}

void Profiler::ResetLocked() {
  start_ = highResolution_ ? clock_->counter() : static_cast<LONGLONG>(clock_->mmTime());
  tickStart_ = clock_->ticks();
  average_->Reset();
  last_ = 0;
  count_ = 0;
  total_ = 0;
  // With auto-reset on, a reset arms the next one. Code that carries out a pending reset must
  // therefore clear the flag after ResetLocked, or every reading would start from zero again.
  resetPending_ = autoReset_;
  tickReset_ = clock_->ticks();
}

void Profiler::ApplyPendingReset() {
  Guard guard(lock_);
  if (resetPending_) {
    ResetLocked();
    resetPending_ = 0;
  }
}

double Profiler::GetElapsed(bool restart) {
  Guard guard(lock_);
  if (resetPending_) {
    ResetLocked();
    resetPending_ = 0;
  }
  LONGLONG now;
  double interval;
  if (highResolution_) {
    now = clock_->counter();
    frequency_ = clock_->frequency();
    interval = frequency_ > 0 ? static_cast<double>(now - start_) / static_cast<double>(frequency_) : 0;
  } else {
    now = static_cast<LONGLONG>(clock_->mmTime());
    // Subtracting as DWORD keeps the interval right across the 32-bit wrap: from 0xFFFFFF00 to
    // 0x100 is 512 ms, so 0.512.
    interval = static_cast<double>(static_cast<DWORD>(now) - static_cast<DWORD>(start_)) / 1000.0;
  }
  // Keep the sample only when the tick count tells the same story.
  DWORD ticks = ElapsedTicksBetween(tickStart_, clock_->ticks());
  LONGLONG counterMs = static_cast<LONGLONG>(interval * 1000.0);
  // The difference is taken signed because either clock may be ahead: 1.5 s against 2000 ticks
  // differ by 500 and are kept, against 2001 they are dropped.
  LONGLONG difference = counterMs - static_cast<LONGLONG>(ticks);
  if (difference < 0) difference = -difference;
  if (difference <= static_cast<LONGLONG>(kProfilerClockTolerance)) {
    count_ += 1;
    total_ += interval;
    average_->Add(interval);
    last_ = interval;
  }
  // Restarts from the reading already taken, so no counter time is lost between laps; a sample
  // that was not recorded restarts the clock too.
  if (restart) {
    start_ = now;
    tickStart_ = clock_->ticks();
  }
  return interval;
}

double Profiler::GetTime() {
  Guard guard(lock_);
  if (resetPending_) {
    ResetLocked();
    resetPending_ = 0;
  }
  if (highResolution_) {
    LONGLONG frequency = clock_->frequency();
    if (frequency <= 0) return 0;
    return static_cast<double>(clock_->counter()) * 1000.0 / static_cast<double>(frequency) / 1000.0;
  }
  return static_cast<double>(clock_->mmTime()) / 1000.0;
}

double Profiler::Last() {
  Guard guard(lock_);
  return last_;
}

double Profiler::Count() {
  Guard guard(lock_);
  return count_;
}

double Profiler::Total() {
  Guard guard(lock_);
  return total_;
}

double Profiler::Average() {
  Guard guard(lock_);
  return average_->Average();
}

void Profiler::SetAutoReset(bool on) {
  Guard guard(lock_);
  // Arms nothing by itself: the setting is read at the next reset, and a reset already pending
  // stays pending.
  autoReset_ = on ? 1 : 0;
}

void Profiler::SetHighResolution(bool on) {
  Guard guard(lock_);
  highResolution_ = on ? 1 : 0;
  // start_ is in the old clock's units, so it can't be compared with the new clock's readings.
  ResetLocked();
}

LockBlock* GetProfilersLock() {
  static LockBlock* lock = new LockBlock("VYNCCPROFIERS");
  return lock;
}

namespace {
Profiler* volatile g_startupProfiler = nullptr;
}  // namespace

void SetStartupProfiler(Profiler* profiler) { g_startupProfiler = profiler; }
Profiler* StartupProfiler() { return g_startupProfiler; }

int ReportInitialized(const char* applicationName, Profiler* startupProfiler, int (*trimWorkingSet)()) {
  double seconds = startupProfiler ? startupProfiler->GetElapsed(false) : 0.0;
  LogPrintf("*** %s initialized in %.03f seconds", applicationName ? applicationName : "", seconds);
  if (trimWorkingSet) trimWorkingSet();
  return 1;
}
