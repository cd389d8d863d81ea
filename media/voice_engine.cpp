// The engine's factory and the interface accessors.
#include "media/voice_engine.h"

#include "media/voice_engine_errors.h"
#include "media/voice_engine_impl.h"
#include "media/voice_engine_trace.h"

namespace webrtc {

using voe::VoiceEngineImpl;

VoiceEngine* VoiceEngine::Create() {
  // The nothrow form yields null when memory runs out, which callers must check for; the trace
  // line is written just for an engine that exists.
  VoiceEngine* engine = new (std::nothrow) VoiceEngineImpl();
  if (engine) voe::Trace(kTraceStateInfo, "VoiceEngine::Create");
  return engine;
}

bool VoiceEngine::Delete(VoiceEngine*& voiceEngine) {
  if (!voiceEngine) return false;
  auto* impl = static_cast<VoiceEngineImpl*>(voiceEngine);
  // References from every interface type share one count, so a single unreleased interface keeps
  // the whole engine alive and the caller's pointer unchanged.
  if (impl->References() != 0) {
    voe::Trace(kTraceWarning, "VoiceEngine::Delete: %d interface references remain",
               impl->References());
    return false;
  }
  // Deletion goes through the implementation type because VoiceEngine's destructor is protected.
  delete impl;  // terminates first
  voiceEngine = nullptr;
  return true;
}

int VoiceEngine::SetTraceFilter(unsigned int filter) {
  voe::SetTraceFilterBits(filter);
  return 0;
}

int VoiceEngine::SetTraceCallback(TraceCallback* callback) {
  voe::SetTraceSink(callback);
  return 0;
}

namespace {
// Shared body of the GetInterface functions. Each successful call adds one reference that the
// caller must give back with Release, or Delete will keep refusing. A null engine gives null and
// counts nothing.
template <typename Interface>
Interface* Take(VoiceEngine* engine) {
  if (!engine) return nullptr;
  auto* impl = static_cast<VoiceEngineImpl*>(engine);
  impl->AddReference();
  // The implicit conversion to the base class adjusts the address where needed, so the result may
  // differ numerically from the engine pointer and must not be cast back by reinterpretation.
  return impl;
}
}  // namespace

VoEBase* VoEBase::GetInterface(VoiceEngine* engine) { return Take<VoEBase>(engine); }
VoECodec* VoECodec::GetInterface(VoiceEngine* engine) { return Take<VoECodec>(engine); }
VoEDtmf* VoEDtmf::GetInterface(VoiceEngine* engine) { return Take<VoEDtmf>(engine); }
VoEExternalMedia* VoEExternalMedia::GetInterface(VoiceEngine* engine) {
  return Take<VoEExternalMedia>(engine);
}
VoEVolumeControl* VoEVolumeControl::GetInterface(VoiceEngine* engine) {
  return Take<VoEVolumeControl>(engine);
}
VoEHardware* VoEHardware::GetInterface(VoiceEngine* engine) { return Take<VoEHardware>(engine); }
VoEAudioProcessing* VoEAudioProcessing::GetInterface(VoiceEngine* engine) {
  return Take<VoEAudioProcessing>(engine);
}
VoEEncryption* VoEEncryption::GetInterface(VoiceEngine* engine) {
  return Take<VoEEncryption>(engine);
}
VoEVideoSync* VoEVideoSync::GetInterface(VoiceEngine* engine) { return Take<VoEVideoSync>(engine); }
VoENetwork* VoENetwork::GetInterface(VoiceEngine* engine) { return Take<VoENetwork>(engine); }
VoEFile* VoEFile::GetInterface(VoiceEngine* engine) { return Take<VoEFile>(engine); }
VoERTP_RTCP* VoERTP_RTCP::GetInterface(VoiceEngine* engine) { return Take<VoERTP_RTCP>(engine); }

namespace voe {
// Unlike GetInterface, this takes no reference, so holding the returned pointer does not stop
// Delete from freeing the engine.
NullAudioDevice* GetNullAudioDevice(VoiceEngine* engine) {
  return engine ? static_cast<VoiceEngineImpl*>(engine)->nullDevice() : nullptr;
}
void UseNullAudioDevice(VoiceEngine* engine) {
  if (engine) static_cast<VoiceEngineImpl*>(engine)->ForceNullDevice();
}
}  // namespace voe

}  // namespace webrtc
