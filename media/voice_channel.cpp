/*
 * Runs call audio on a WebRTC voice engine. A host creates the engine, fetches its interfaces and
 * initialises it once; ready_ records whether that worked and gates most later calls. A call's
 * channel is created, given its receiver, destination, codec and digit payload, then started, and
 * any failed step deletes it again. VoiceChannelRecord is the barer route: it only asks for a
 * channel and gives it back. The count of running calls is shared with the trace sink, which logs
 * less while it is above zero.
 */
#include "media/voice_channel.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "media/null_audio_device.h"
#include "media/voice_engine_impl.h"
#include "runtime/process_log.h"
#include "runtime/process_status.h"

using webrtc::CodecInst;

namespace {

// Set once the process's host is fully constructed, so StopProcessEngine can look for it without
// creating it.
VoiceEngineHost* volatile g_processHost = nullptr;

}  // namespace

namespace {

volatile LONG g_mediaCalls = 0;

}  // namespace

// Pair each call with one VoiceEngineMediaCallEnded, which undoes the two steps in reverse: the
// count covers the whole time the media stream is marked as running.
void VoiceEngineMediaCallStarted() {
  InterlockedIncrement(&g_mediaCalls);
  MediaStreamStarted();
}

void VoiceEngineMediaCallEnded() {
  MediaStreamEnded();
  InterlockedDecrement(&g_mediaCalls);
}
LONG VoiceEngineMediaCalls() { return g_mediaCalls; }

void VoiceEngineTraceSink::Print(webrtc::TraceLevel level, const char* message, int length) {
  (void)length;
  // The level is a bit mask, so a line carrying either the error or the critical bit passes during
  // a call; with no call every line passes.
  if (VoiceEngineMediaCalls() > 0 && !(level & (webrtc::kTraceError | webrtc::kTraceCritical))) return;
  LogWriteAsync(GetProcessLog(), "VE - %s", message ? message : "");
}

VoiceEngineTraceSink& VoiceEngineTraceSink::Process() {
  static VoiceEngineTraceSink sink;  // lives for the process
  return sink;
}

VoiceEngineHost& VoiceEngineHost::Process() {
  // Never destroyed: calls may end while the process shuts down. Its engine's
  // threads are stopped before the C runtime's own clean-up at exit, which
  // must not run beside them (it can wait for ever on a lock one of them holds).
  static VoiceEngineHost* host = [] {
    VoiceEngineHost* made = new VoiceEngineHost();
    // The pointer is stored before the exit handler is registered, so the handler finds the host.
    g_processHost = made;
    atexit(StopProcessEngine);
    return made;
  }();
  return *host;
}

void VoiceEngineHost::StopProcessEngine() {
  VoiceEngineHost* host = g_processHost;
  // No host, or one whose engine could not be created, leaves nothing to stop. ready_ stays true
  // afterwards, so later calls still reach the engine and are refused there.
  if (!host || !host->base_) return;
  // Calls made afterwards fail as on an engine not initialised.
  host->base_->Terminate();
}

namespace {

char g_audioLayer[261];

}  // namespace

void VoiceEngineHost::SetAudioLayerSetting(const char* text) {
  // Copies at most 260 characters plus the terminator. Null is stored as an empty string, which
  // AudioLayerOf maps to the default layer.
  lstrcpynA(g_audioLayer, text ? text : "", sizeof(g_audioLayer));
}

webrtc::AudioLayers VoiceEngineHost::AudioLayerOf(const char* text) {
  if (text && _stricmp(text, "wave") == 0) return webrtc::kAudioWindowsWave;
  if (text && _stricmp(text, "core") == 0) return webrtc::kAudioWindowsCore;
  return webrtc::kAudioPlatformDefault;
}

VoiceEngineHost::VoiceEngineHost() {
  engine_ = webrtc::VoiceEngine::Create();
  if (!engine_) return;
  // State information, errors and critical lines.
  webrtc::VoiceEngine::SetTraceFilter(webrtc::kTraceStateInfo | webrtc::kTraceError | webrtc::kTraceCritical);
  webrtc::VoiceEngine::SetTraceCallback(&VoiceEngineTraceSink::Process());
  base_ = webrtc::VoEBase::GetInterface(engine_);
  codec_ = webrtc::VoECodec::GetInterface(engine_);
  dtmf_ = webrtc::VoEDtmf::GetInterface(engine_);
  volume_ = webrtc::VoEVolumeControl::GetInterface(engine_);
  hardware_ = webrtc::VoEHardware::GetInterface(engine_);
  processing_ = webrtc::VoEAudioProcessing::GetInterface(engine_);
  media_ = webrtc::VoEExternalMedia::GetInterface(engine_);
  if (hardware_) {
    webrtc::AudioLayers layer = AudioLayerOf(g_audioLayer);
    // Indexed by the layer's enum value, so the order must follow the enumerators.
    static const char* const kNames[] = {"DEFAULT", "WAVE", "WINDOWS CORE"};
    // The layer has to be chosen before Init below, which brings up the audio device.
    if (layer != webrtc::kAudioPlatformDefault) hardware_->SetAudioDeviceLayer(layer);
    LogPrintf("VOICEENGINE: Audio Layer: %s", kNames[layer]);
  }
  // Init runs only when every listed interface was obtained. processing_ is left out on purpose of
  // the test: a host without it is still ready, and SetConferenceMode checks for it itself.
  ready_ = base_ && codec_ && dtmf_ && volume_ && hardware_ && media_ && base_->Init() == 0;
  if (base_ && base_->LastError() != 0) LogPrintf("VOICEENGINE: FAILED to Initialize: %d", base_->LastError());
  LogPrintf("VoiceEngineHost: engine %s", ready_ ? "ready" : "[FAILED]");
}

// Terminate comes first, while base_ is still held; then each interface reference is given back
// before the engine they belong to is deleted.
VoiceEngineHost::~VoiceEngineHost() {
  if (base_) {
    if (base_->Terminate() != 0) LogPrintf("VOICEENGINE: FAILED to Terminate: %d", base_->LastError());
    base_->Release();
  }
  if (codec_) codec_->Release();
  if (dtmf_) dtmf_->Release();
  if (volume_) volume_->Release();
  if (hardware_) hardware_->Release();
  if (processing_) processing_->Release();
  if (media_) media_->Release();
  if (engine_ && !webrtc::VoiceEngine::Delete(engine_)) LogPrintf("VOICEENGINE: FAILED to Clean up");
}

webrtc::AudioLayers VoiceEngineHost::AudioLayer() {
  webrtc::AudioLayers layer = webrtc::kAudioPlatformDefault;
  if (hardware_) hardware_->GetAudioDeviceLayer(layer);
  return layer;
}

int VoiceEngineHost::CreateChannel() { return base_ ? base_->CreateChannel() : -1; }

void VoiceEngineHost::DeleteChannel(int channel) {
  if (base_ && channel >= 0) base_->DeleteChannel(channel);
}

// The mark is set before asking, so it records the attempt and not the outcome. After Release the
// host is null and this returns false.
bool VoiceChannelRecord::Create() {
  channelCreated = 1;
  channel = host ? host->CreateChannel() : -1;
  return channel >= 0;
}

void VoiceChannelRecord::Release() {
  if (!host) return;
  // The channel goes while its engine still exists, since deleting an own host below takes the
  // engine with it. After a refused Create the channel is -1, which DeleteChannel ignores.
  if (host->engine() && channelCreated) {
    host->DeleteChannel(channel);
    channel = -1;
    channelCreated = 0;
  }
  if (host != &VoiceEngineHost::Process()) delete host;
  // A null host turns a second Release, such as the destructor's, into a no-op.
  host = nullptr;
}

int VoiceEngineHost::StartChannel(const VoiceChannelSetup& setup, VoiceChannelSockets* bound) {
  VoiceChannelSockets sockets;
  // Taken before the ready_ check, so the caller's sockets are used up on every path; those not
  // passed on to the engine close when this function returns.
  if (bound) sockets = std::move(*bound);
  if (!ready_) return -1;
  int channel = base_->CreateChannel();
  if (channel < 0) return -1;
  // Adoption needs both sockets. With just one of them the channel binds setup.localPort itself.
  bool received = sockets.rtp && sockets.rtcp
                      ? static_cast<webrtc::voe::VoiceEngineImpl*>(engine_)->AdoptLocalReceiver(
                            channel, std::move(sockets.rtp), std::move(sockets.rtcp)) == 0
                      : base_->SetLocalReceiver(channel, setup.localPort) == 0;
  // Each step runs only if the ones before it succeeded, so the channel is fully configured before
  // receiving, playout and sending start, in that order.
  bool ok = received &&
            base_->SetSendDestination(channel, setup.remotePort, setup.remoteAddress) == 0 &&
            codec_->SetSendCodec(channel, setup.codec) == 0 &&
            codec_->SetRecPayloadType(channel, setup.codec) == 0;
  ok = ok && SetTelephoneEvents(channel, setup.dtmfPayload);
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

// The telephone-event payload the channel receives and sends digits with
// (none for -1); digits received are played as their tones.
bool VoiceEngineHost::SetTelephoneEvents(int channel, int payload) {
  // Having no payload counts as success, so the caller's chain goes on. On an update it also
  // leaves a payload set earlier in place.
  if (payload < 0) return true;
  // An 8000 Hz clock with 160 samples a packet is 20 ms, on one channel.
  CodecInst events = {payload, "telephone-event", 8000, 160, 1, 0};
  return codec_->SetRecPayloadType(channel, events) == 0 && dtmf_->SetDtmfPlayoutStatus(channel, true) == 0 &&
         dtmf_->SetSendTelephoneEventPayloadType(channel, static_cast<unsigned char>(payload)) == 0;
}

void VoiceEngineHost::StopChannel(int channel) {
  if (!ready_ || channel < 0) return;
  base_->StopSend(channel);
  base_->StopPlayout(channel);
  base_->StopReceive(channel);
  base_->DeleteChannel(channel);
  LogPrintf("VoiceEngineHost: channel %d stopped", channel);
}

int VoiceEngineHost::SetHold(int channel, bool hold, webrtc::OnHoldModes mode) {
  if (!ready_ || channel < 0) return -1;
  return base_->SetOnHoldStatus(channel, hold, mode);
}

// Unlike StartChannel, a failure here does not delete the channel; it stays with the caller, who
// must still stop it.
int VoiceEngineHost::UpdateChannel(int channel, const VoiceChannelSetup& setup) {
  if (!ready_ || channel < 0) return -1;
  // The destination and the codec change at once: after the answer that
  // moved them no packet of the old codec goes to the new destination.
  bool ok = static_cast<webrtc::voe::VoiceEngineImpl*>(engine_)->MoveSending(channel, setup.remotePort,
                                                                              setup.remoteAddress, setup.codec) == 0 &&
            codec_->SetRecPayloadType(channel, setup.codec) == 0;
  ok = ok && SetTelephoneEvents(channel, setup.dtmfPayload);
  LogPrintf("VoiceEngineHost: channel %d %s %s/%d to %s:%d", channel, ok ? "now" : "[FAILED] now",
            setup.codec.plname, setup.codec.pltype, setup.remoteAddress, setup.remotePort);
  return ok ? 0 : -1;
}

int VoiceEngineHost::SendTelephoneEvent(int channel, int event, int durationMs, bool outOfBand) {
  if (!ready_ || channel < 0 || event < 0 || event > 15) return -1;
  // The engine takes the out-of-band flag before the duration, the reverse of this method's order;
  // swapped arguments would still compile.
  return dtmf_->SendTelephoneEvent(channel, event, outOfBand, durationMs);
}

bool VoiceEngineHost::FindCodec(const char* name, int rate, CodecInst* out) {
  // Needs only the codec interface, not a ready engine. The first match wins, and *out is
  // untouched when there is none.
  if (!codec_ || !name) return false;
  for (int i = 0; i < codec_->NumOfCodecs(); ++i) {
    CodecInst c = {};
    if (codec_->GetCodec(i, c) == 0 && _stricmp(c.plname, name) == 0 && c.plfreq == rate) {
      *out = c;
      return true;
    }
  }
  return false;
}

// The script's scale reaches above the engine's 0-255: up to 128 it is half
// the engine's; above, the engine stays at 255 and the rest becomes a
// playout gain of up to 10.
int VoiceEngineHost::SetSpeakerVolume(unsigned volume) {
  if (!ready_) return -1;
  // Capped at the largest int so the stored value never turns negative, as -1 means that no volume
  // was set.
  scriptVolume_ = static_cast<int>(volume > 0x7FFFFFFFu ? 0x7FFFFFFFu : volume);
  long long engineVolume;
  if (volume <= 128) {
    engineVolume = 2LL * volume;
  } else {
    // Above 128, each 40 steps add one full engine range. 129 to 167 give less than 1 and are
    // raised to 1.0, so the engine gets 255 and the gain is 1. 208 gives 2.0, thus 510: 255 for
    // the engine, 255 extra, gain 2.0. The gain reaches 10 at 528.
    float f = static_cast<float>(volume - 128) / 40.0f;
    if (static_cast<long long>(f) == 0) f = 1.0f;
    engineVolume = static_cast<long long>(f * 255.0f);
  }
  long long extra = 0;
  if (engineVolume > 255) {
    extra = engineVolume - 255;
    engineVolume = 255;
  }
  float gain = extra == 0 ? 1.0f : static_cast<float>(extra) / 255.0f + 1.0f;
  // Only stored here for PlayoutGain to report; scaling a channel's audio is a separate call,
  // SetOutputScaling.
  playoutGain_ = gain < 1.0f ? 1.0f : (gain > 10.0f ? 10.0f : gain);
  return volume_->SetSpeakerVolume(static_cast<unsigned>(engineVolume));
}

int VoiceEngineHost::GetSpeakerVolume(unsigned* volume) {
  if (!ready_) return -1;
  // The script's own number is returned because the engine's cannot give it back: 208 and 528 both
  // leave the engine at 255.
  if (scriptVolume_ >= 0) {
    *volume = static_cast<unsigned>(scriptVolume_);
    return 0;
  }
  return volume_->GetSpeakerVolume(*volume);
}

int VoiceEngineHost::SetMicrophoneVolume(unsigned volume) {
  return ready_ ? volume_->SetMicVolume(volume) : -1;
}

int VoiceEngineHost::GetMicrophoneVolume(unsigned* volume) {
  return ready_ ? volume_->GetMicVolume(*volume) : -1;
}

int VoiceEngineHost::SetConferenceMode(bool conference) {
  // The return value tells whether the modes were requested, not whether the engine accepted each
  // one.
  if (!ready_ || !processing_) return 0;
  processing_->SetNsStatus(true, conference ? webrtc::kNsConference : webrtc::kNsModerateSuppression);
  processing_->SetEcStatus(true, conference ? webrtc::kEcConference : webrtc::kEcAec);
  processing_->SetAgcStatus(true, webrtc::kAgcAdaptiveAnalog);
  LogPrintf("VoiceEngineHost: %s mode", conference ? "conference" : "single call");
  return 1;
}

int VoiceEngineHost::SetRecordingDevice(int index) {
  return ready_ ? hardware_->SetRecordingDevice(index) : -1;
}

int VoiceEngineHost::SetPlayoutDevice(int index) {
  return ready_ ? hardware_->SetPlayoutDevice(index) : -1;
}

int VoiceEngineHost::SetMediaHooks(int channel, webrtc::VoEMediaProcess* microphone,
                                   webrtc::VoEMediaProcess* speaker) {
  if (!ready_ || channel < 0 || !microphone || !speaker) return -1;
  if (media_->RegisterExternalMediaProcessing(channel, webrtc::kRecordingPerChannel, *microphone) != 0) {
    media_->DeRegisterExternalMediaProcessing(channel, webrtc::kRecordingPerChannel);
    return -1;
  }
  if (media_->RegisterExternalMediaProcessing(channel, webrtc::kPlaybackPerChannel, *speaker) != 0) {
    // The microphone hook is already registered at this point, so both are removed to keep the
    // both-or-neither rule.
    ClearMediaHooks(channel);
    return -1;
  }
  return 0;
}

void VoiceEngineHost::ClearMediaHooks(int channel) {
  if (!ready_ || channel < 0) return;
  media_->DeRegisterExternalMediaProcessing(channel, webrtc::kRecordingPerChannel);
  media_->DeRegisterExternalMediaProcessing(channel, webrtc::kPlaybackPerChannel);
}

int VoiceEngineHost::GetSpeechInputLevel() {
  unsigned level = 0;
  return ready_ && volume_->GetSpeechInputLevel(level) == 0 ? static_cast<int>(level) : -1;
}

int VoiceEngineHost::GetSpeechOutputLevel(int channel) {
  unsigned level = 0;
  if (!ready_ || channel < 0) return -1;
  return volume_->GetSpeechOutputLevel(channel, level) == 0 ? static_cast<int>(level) : -1;
}

int VoiceEngineHost::SetOutputScaling(int channel, float scaling) {
  if (!ready_ || channel < 0) return -1;
  return volume_->SetChannelOutputVolumeScaling(channel, scaling);
}

bool VoiceEngineHost::Stats(int channel, webrtc::voe::ChannelStats* out) {
  // Checks for the engine alone, so an unknown channel is left for the engine to refuse.
  if (!engine_) return false;
  return static_cast<webrtc::voe::VoiceEngineImpl*>(engine_)->GetChannelStats(channel, out) == 0;
}
