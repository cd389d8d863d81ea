/*
 * Formats printf-style trace lines and hands them to one registered sink if their level is in the
 * filter. Sink and filter share a single state and lock, so either can be changed while other
 * threads trace.
 */
#include "media/voice_engine_trace.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include "runtime/locks.h"

namespace webrtc::voe {

namespace {

struct TraceState {
  CriticalSection lock;
  unsigned int filter = kTraceStateInfo | kTraceWarning | kTraceError | kTraceCritical;
  TraceCallback* callback = nullptr;
  TraceState() = default;
};

TraceState& State() {
  static TraceState state;  // lives for the process
  return state;
}

}  // namespace

void Trace(TraceLevel level, const char* format, ...) {
  TraceState& s = State();
  // Held through Print, so once SetTraceSink returns, no call to the previous sink is still
  // running.
  SectionLock lock(s.lock.get());
  if (s.callback && (s.filter & level) != 0) {
    char text[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (n < 0) n = 0;
    // vsnprintf returns the untruncated length: a 600-character line gives 600, cut to the 511
    // characters that fit before the terminator.
    if (n >= static_cast<int>(sizeof(text))) n = sizeof(text) - 1;
    s.callback->Print(level, text, n);
  }
  lock.Unlock();
}

void SetTraceFilterBits(unsigned int filter) {
  TraceState& s = State();
  SectionLock lock(s.lock.get());
  s.filter = filter;
  lock.Unlock();
}

void SetTraceSink(TraceCallback* callback) {
  TraceState& s = State();
  SectionLock lock(s.lock.get());
  s.callback = callback;
  lock.Unlock();
}

}  // namespace webrtc::voe
