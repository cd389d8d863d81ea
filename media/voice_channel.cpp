#include "media/voice_channel.h"

#include <cstring>

#include "media/null_audio_device.h"
#include "media/voice_engine_impl.h"
#include "runtime/process_log.h"

using webrtc::CodecInst;

VoiceEngineHost& VoiceEngineHost::Process() {
  // Never destroyed: calls may end while the process shuts down.
  static VoiceEngineHost* host = new VoiceEngineHost();
  return *host;
}

VoiceEngineHost::VoiceEngineHost() {
  engine_ = webrtc::VoiceEngine::Create();
  if (!engine_) return;
  base_ = webrtc::VoEBase::GetInterface(engine_);
  codec_ = webrtc::VoECodec::GetInterface(engine_);
  dtmf_ = webrtc::VoEDtmf::GetInterface(engine_);
  ready_ = base_ && codec_ && dtmf_ && base_->Init() == 0;
  LogPrintf("VoiceEngineHost: engine %s", ready_ ? "ready" : "[FAILED]");
}

VoiceEngineHost::~VoiceEngineHost() {
  if (base_) {
    base_->Terminate();
    base_->Release();
  }
  if (codec_) codec_->Release();
  if (dtmf_) dtmf_->Release();
  if (engine_) webrtc::VoiceEngine::Delete(engine_);
}

int VoiceEngineHost::StartChannel(const VoiceChannelSetup& setup) {
  if (!ready_) return -1;
  int channel = base_->CreateChannel();
  if (channel < 0) return -1;
  CodecInst events = {setup.dtmfPayload, "telephone-event", 8000, 160, 1, 0};
  bool ok = base_->SetLocalReceiver(channel, setup.localPort) == 0 &&
            base_->SetSendDestination(channel, setup.remotePort, setup.remoteAddress) == 0 &&
            codec_->SetSendCodec(channel, setup.codec) == 0 &&
            codec_->SetRecPayloadType(channel, setup.codec) == 0;
  if (ok && setup.dtmfPayload >= 0) {
    ok = codec_->SetRecPayloadType(channel, events) == 0 &&
         dtmf_->SetSendTelephoneEventPayloadType(channel,
                                                 static_cast<unsigned char>(setup.dtmfPayload)) == 0;
  }
  ok = ok && base_->StartReceive(channel) == 0 && base_->StartPlayout(channel) == 0 &&
       base_->StartSend(channel) == 0;
  LogPrintf("VoiceEngineHost: channel %d %s %s/%d, port %d to %s:%d", channel,
            ok ? "started" : "[FAILED]", setup.codec.plname, setup.codec.pltype, setup.localPort,
            setup.remoteAddress, setup.remotePort);
  if (!ok) {
    base_->DeleteChannel(channel);
    return -1;
  }
  return channel;
}

void VoiceEngineHost::StopChannel(int channel) {
  if (!ready_ || channel < 0) return;
  base_->StopSend(channel);
  base_->StopPlayout(channel);
  base_->StopReceive(channel);
  base_->DeleteChannel(channel);
  LogPrintf("VoiceEngineHost: channel %d stopped", channel);
}

int VoiceEngineHost::SetHold(int channel, bool hold) {
  if (!ready_ || channel < 0) return -1;
  return base_->SetOnHoldStatus(channel, hold);
}

int VoiceEngineHost::SendTelephoneEvent(int channel, int event, int durationMs) {
  if (!ready_ || channel < 0 || event < 0 || event > 15) return -1;
  return dtmf_->SendTelephoneEvent(channel, event, true, durationMs);
}

bool VoiceEngineHost::Stats(int channel, webrtc::voe::ChannelStats* out) {
  if (!engine_) return false;
  return static_cast<webrtc::voe::VoiceEngineImpl*>(engine_)->GetChannelStats(channel, out) == 0;
}
