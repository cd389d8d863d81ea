// The engine's trace output: lines go to the process-wide callback when their
// level is in the process-wide filter (VoiceEngine::SetTraceFilter and
// SetTraceCallback). Any thread; the callback is called under a lock, so it
// must not set the callback itself.
#pragma once

#include "media/voice_engine.h"

namespace webrtc::voe {

void Trace(TraceLevel level, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
void SetTraceFilterBits(unsigned int filter);
void SetTraceSink(TraceCallback* callback);

}  // namespace webrtc::voe
