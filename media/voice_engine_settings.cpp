// The voice engine's setting interfaces: codecs, DTMF, external media,
// volume, hardware and audio processing.
#include "media/voice_engine_impl.h"

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/rtp_packet.h"
#include "media/voice_engine_errors.h"
#include "media/voice_engine_internal.h"
#include "media/voice_engine_trace.h"
#include "runtime/locks.h"

namespace webrtc::voe {

using namespace internal;

// ----------------------------------------------------------------- VoECodec

int VoiceEngineImpl::NumOfCodecs() {
  // The return value is the codec count, so this cannot end in Ok() as its neighbours do and
  // clears the last error itself.
  lastError_ = 0;
  return CodecCount();
}

int VoiceEngineImpl::GetCodec(int index, CodecInst& codec) {
  const CodecInst* entry = CodecAt(index);
  // On a bad index the caller's codec is left as it was; valid indices run from 0 to NumOfCodecs()
  // - 1.
  if (!entry) return Fail(kVoeInvalidArgument, "GetCodec");
  codec = *entry;
  return Ok();
}

// The checking half of a codec change. It writes only to out, so a refused codec leaves the
// channel as it was, and ApplySendCodec later commits the result under the channel's lock.
// out->encoder stays empty when the channel already has an encoder of this kind.
bool VoiceEngineImpl::PrepareSendCodec(EngineChannel* ch, const CodecInst& codec, NewSendCodec* out) {
  out->codec = codec;
  char* name = out->codec.plname;
  // The caller's name may fill the whole array; the lookup here and the trace line in SetSendCodec
  // need a terminated string.
  name[sizeof(out->codec.plname) - 1] = 0;
  int index = FindCodecIndex(name, codec.plfreq);
  // The payload type need not be the table's, so G729 sent as 120 passes, but it must fit the 7
  // bits of the RTP header. PCMU with 100 samples fails on the packet size.
  if (index < 0 || KindOf(index) == CodecKind::kTelephoneEvent || codec.channels != 1 ||
      !IsValidPacketSize(index, codec.pacsize) || codec.pltype < 0 || codec.pltype > 127) {
    Fail(kVoeCodecNotSupported, "SetSendCodec");
    return false;
  }
  out->index = index;
  SectionLock lock(ch->lock.get());
  bool sameKind = ch->haveSendCodec && ch->sendIndex == index && ch->encoder;
  // The encoder is made with the lock released, so other users of the channel do not wait for it.
  // The answer in sameKind can therefore be outdated by the time the codec is applied.
  lock.Unlock();
  if (!sameKind) {
    out->encoder = MakeEncoder(KindOf(index));
    if (!out->encoder) {
      Fail(kVoeCodecNotSupported, "SetSendCodec");
      return false;
    }
  }
  return true;
}

// Runs under the channel's lock.
void VoiceEngineImpl::ApplySendCodec(EngineChannel* ch, NewSendCodec* c) {
  ch->sendCodec = c->codec;
  // Another SetSendCodec may have put a codec of another kind in force
  // since the check: the encoder always matches the codec.
  if (c->encoder || ch->sendIndex != c->index) {
    // Example: the channel sends PCMU and a call for PCMU again prepares no encoder. If a call for
    // G729 is applied in between, sendIndex no longer matches, and a PCMU encoder has to be made
    // here. Without such a race the existing encoder stays in use with its state.
    if (!c->encoder) c->encoder = MakeEncoder(KindOf(c->index));
    ch->encoder = std::move(c->encoder);
  }
  ch->sendIndex = c->index;
  ch->haveSendCodec = true;
  // This happens even when the same codec is set again: pending is emptied and the resampler
  // starts afresh, with the new codec's plfreq as its output rate.
  ch->pending.clear();
  ch->captureResampler.Reset(NullAudioDevice::kRate, c->codec.plfreq, kResamplerSynchronous);
}

int VoiceEngineImpl::SetSendCodec(int channel, const CodecInst& codec) {
  auto ch = Find(channel);
  if (!ch) return -1;
  NewSendCodec sendCodec;
  if (!PrepareSendCodec(ch.get(), codec, &sendCodec)) return -1;
  SectionLock lock(ch->lock.get());
  ApplySendCodec(ch.get(), &sendCodec);
  lock.Unlock();
  // The lock is already released, so the channel is not held while the line is written. The name
  // comes from the terminated copy, not from the caller's struct.
  Trace(kTraceStateInfo, "SetSendCodec: channel %d, %s/%d, payload %d, %d samples", channel,
        sendCodec.codec.plname, codec.plfreq, codec.pltype, codec.pacsize);
  return Ok();
}

// Maps an incoming payload type to a codec; a pltype of -1 only removes the codec's mapping.
// Unlike for sending, telephone-event is accepted, and packet size and channel count are not
// looked at.
int VoiceEngineImpl::SetRecPayloadType(int channel, const CodecInst& codec) {
  auto ch = Find(channel);
  if (!ch) return -1;
  char name[32];
  memcpy(name, codec.plname, sizeof(name));
  name[31] = 0;
  int index = FindCodecIndex(name, codec.plfreq);
  if (index < 0 || codec.pltype < -1 || codec.pltype > 127) {
    return Fail(kVoeCodecNotSupported, "SetRecPayloadType");
  }
  SectionLock lock(ch->lock.get());
  // One payload type per codec: a new mapping replaces the codec's old one.
  for (auto it = ch->receivePayloads.begin(); it != ch->receivePayloads.end();) {
    // erase returns the next entry, so the iterator advances only in the other branch; stepping on
    // from an erased entry would be undefined.
    if (it->second == index) it = ch->receivePayloads.erase(it);
    else ++it;
  }
  // With PCMU mapped to 0, a call with 96 has just erased 0 and now stores 96. If another codec
  // held 96, it loses that type, since a payload type names one codec.
  if (codec.pltype >= 0) ch->receivePayloads[codec.pltype] = index;
  lock.Unlock();
  return Ok();
}

// ------------------------------------------------------------------ VoEDtmf

int VoiceEngineImpl::SendTelephoneEvent(int channel, int eventCode, bool outOfBand, int lengthMs,
                                        int attenuationDb) {
  auto ch = Find(channel);
  if (!ch) return -1;
  // The event bound matches the 16 entries of the row and column tables in DtmfFrequencies, which
  // does no check of its own.
  if (eventCode < 0 || eventCode > 15 || lengthMs < 100 || lengthMs > 60000 || attenuationDb < 0 ||
      attenuationDb > 36) {
    return Fail(kVoeInvalidArgument, "SendTelephoneEvent");
  }
  SectionLock lock(ch->lock.get());
  bool sending = ch->sending;
  bool full = ch->events.size() >= kMaxQueuedEvents;
  // The checks and the push share one hold of the lock, so the queue cannot grow past
  // kMaxQueuedEvents, nor can sending stop in between. With 64 events waiting, the next is
  // refused. Errors are reported after the unlock.
  if (sending && !full) ch->events.push_back({eventCode, lengthMs, attenuationDb, outOfBand});
  lock.Unlock();
  if (!sending) return Fail(kVoeNotSending, "SendTelephoneEvent");
  if (full) return Fail(kVoeInvalidArgument, "SendTelephoneEvent: too many events queued");
  Trace(kTraceStateInfo, "SendTelephoneEvent: channel %d, event %d, %s, %d ms", channel, eventCode,
        outOfBand ? "out of band" : "in band", lengthMs);
  return Ok();
}

int VoiceEngineImpl::SetSendTelephoneEventPayloadType(int channel, unsigned char type) {
  auto ch = Find(channel);
  if (!ch) return -1;
  if (type > 127) return Fail(kVoeInvalidArgument, "SetSendTelephoneEventPayloadType");
  SectionLock lock(ch->lock.get());
  // The tests also expect arriving packets of this type to be taken as events, so the setting
  // affects both directions.
  ch->sendEventPayload = type;
  lock.Unlock();
  return Ok();
}

int VoiceEngineImpl::SetDtmfPlayoutStatus(int channel, bool enable) {
  auto ch = Find(channel);
  if (!ch) return -1;
  SectionLock lock(ch->lock.get());
  ch->dtmfPlayout = enable;
  lock.Unlock();
  return Ok();
}

// --------------------------------------------------------- VoEExternalMedia

int VoiceEngineImpl::RegisterExternalMediaProcessing(int channel, ProcessingTypes type,
                                                     VoEMediaProcess& processObject) {
  // Only the two per-channel hooks exist; the mixed types are refused before the channel is even
  // looked up.
  if (type != kPlaybackPerChannel && type != kRecordingPerChannel) {
    return Fail(kVoeFunctionNotSupported, "RegisterExternalMediaProcessing");
  }
  auto ch = Find(channel);
  if (!ch) return -1;
  SectionLock lock(ch->hookLock.get());
  // A reference to the channel's own pointer, so the assignment below changes the channel. Each
  // direction has one slot, and a second hook is refused rather than replacing the first.
  VoEMediaProcess*& slot = type == kRecordingPerChannel ? ch->recordingHook : ch->playbackHook;
  bool taken = slot != nullptr;
  // Only the address is kept: the object must outlive its registration.
  if (!taken) slot = &processObject;
  lock.Unlock();
  return taken ? Fail(kVoeAlreadyRegistered, "RegisterExternalMediaProcessing") : Ok();
}

int VoiceEngineImpl::DeRegisterExternalMediaProcessing(int channel, ProcessingTypes type) {
  if (type != kPlaybackPerChannel && type != kRecordingPerChannel) {
    return Fail(kVoeFunctionNotSupported, "DeRegisterExternalMediaProcessing");
  }
  auto ch = Find(channel);
  if (!ch) return -1;
  // Entering the hook lock waits for a Process call that runs now (unless it
  // runs on this very thread: the lock is re-entrant).
  SectionLock lock(ch->hookLock.get());
  VoEMediaProcess*& slot = type == kRecordingPerChannel ? ch->recordingHook : ch->playbackHook;
  bool had = slot != nullptr;
  // After this returns on another thread, the caller may destroy its hook. When a hook removes
  // itself, its own Process call is still running, so the object must live until that call ends.
  slot = nullptr;
  lock.Unlock();
  return had ? Ok() : Fail(kVoeNotRegistered, "DeRegisterExternalMediaProcessing");
}

// --------------------------------------------------------- VoEVolumeControl

int VoiceEngineImpl::SetSpeakerVolume(unsigned int volume) {
  if (volume > 255) return Fail(kVoeInvalidArgument, "SetSpeakerVolume");
  speakerVolume_ = volume;
  return Ok();
}

int VoiceEngineImpl::GetSpeakerVolume(unsigned int& volume) {
  volume = speakerVolume_;
  return Ok();
}

int VoiceEngineImpl::SetMicVolume(unsigned int volume) {
  if (volume > 255) return Fail(kVoeInvalidArgument, "SetMicVolume");
  micVolume_ = volume;
  return Ok();
}

int VoiceEngineImpl::GetMicVolume(unsigned int& volume) {
  volume = micVolume_;
  return Ok();
}

int VoiceEngineImpl::GetSpeechInputLevel(unsigned int& level) {
  // Levels run from 0 to 9. The microphone volume counts: the tests expect 0 for a loud tone at
  // volume 0.
  level = inputLevel_.Level();
  return Ok();
}

int VoiceEngineImpl::GetSpeechOutputLevel(int channel, unsigned int& level) {
  auto ch = Find(channel);
  if (!ch) return -1;
  level = ch->outputLevel.Level();
  return Ok();
}

int VoiceEngineImpl::SetChannelOutputVolumeScaling(int channel, float scaling) {
  auto ch = Find(channel);
  if (!ch) return -1;
  // Written as a negated range so that NaN, which fails every comparison, is refused too. Exactly
  // 0 and 10 are allowed.
  if (!(scaling >= 0.0f && scaling <= 10.0f)) {
    return Fail(kVoeInvalidArgument, "SetChannelOutputVolumeScaling");
  }
  SectionLock lock(ch->lock.get());
  ch->outputScaling = scaling;
  lock.Unlock();
  return Ok();
}

// -------------------------------------------------------------- VoEHardware

int VoiceEngineImpl::SetAudioDeviceLayer(AudioLayers audioLayer) {
  if (audioLayer < kAudioPlatformDefault || audioLayer > kAudioWindowsCore) {
    return Fail(kVoeInvalidArgument, "SetAudioDeviceLayer");
  }
  SectionLock lock(lock_.get());
  bool inited = initialized_;
  // The test and the store happen under one hold of the lock, so the layer cannot change once
  // initialized_ is seen set.
  if (!inited) layer_ = audioLayer;
  lock.Unlock();
  return inited ? Fail(kVoeAlreadyInitialized, "SetAudioDeviceLayer") : Ok();
}

int VoiceEngineImpl::GetAudioDeviceLayer(AudioLayers& audioLayer) {
  SectionLock lock(lock_.get());
  audioLayer = layer_;
  lock.Unlock();
  return Ok();
}

int VoiceEngineImpl::SetRecordingDevice(int index, StereoChannel recordingChannel) {
  // -1 is the default device; where the system has no wave input, 0 names
  // the null device.
  int count = static_cast<int>(waveInGetNumDevs());
  // With two inputs, -1, 0 and 1 are valid; with none, max(count, 1) still admits 0.
  if (index < -1 || index >= std::max(count, 1) || recordingChannel < kStereoLeft ||
      recordingChannel > kStereoBoth) {
    return Fail(kVoeInvalidArgument, "SetRecordingDevice");
  }
  SectionLock lock(lock_.get());
  // The device already open on that index stays open: reopening it would
  // drop the audio queued for every call.
  const bool changed = index != recordingDevice_;
  recordingDevice_ = index;
  recordingChannel_ = recordingChannel;
  // Before Init the choice is only stored. A different recordingChannel on the same index is
  // stored too, without reopening the device.
  bool reopen = changed && initialized_ && wave_ != nullptr && devicesOpen_;
  lock.Unlock();
  // (wave_ only changes in Init and Terminate, which the caller does not run
  // at the same time as device changes.)
  if (reopen && !wave_->OpenCapture(index)) return Fail(kVoeDeviceError, "SetRecordingDevice");
  return Ok();
}

int VoiceEngineImpl::SetPlayoutDevice(int index) {
  int count = static_cast<int>(waveOutGetNumDevs());
  // The same index rule as for recording: -1 is the default, and 0 is accepted even without a wave
  // output.
  if (index < -1 || index >= std::max(count, 1)) return Fail(kVoeInvalidArgument, "SetPlayoutDevice");
  SectionLock lock(lock_.get());
  const bool changed = index != playoutDevice_;
  playoutDevice_ = index;
  bool reopen = changed && initialized_ && wave_ != nullptr && devicesOpen_;
  lock.Unlock();
  if (reopen && !wave_->OpenPlayout(index)) return Fail(kVoeDeviceError, "SetPlayoutDevice");
  return Ok();
}

// ------------------------------------------------------- VoEAudioProcessing

namespace {

// The three processing switches store an on/off flag and, unless the mode
// says "unchanged", a mode within the range of their enumeration.
template <typename Mode>
bool StoreProcessingStatus(CriticalSection* lock, bool enable, Mode mode, Mode unchanged, Mode last,
                           bool* enabled, Mode* stored) {
  // Relies on unchanged being the lowest enumerator and last the highest. The check precedes both
  // stores, so a refused mode does not alter the on/off flag either.
  if (mode < unchanged || mode > last) return false;
  SectionLock guard(lock->get());
  *enabled = enable;
  // Switching off with the unchanged mode keeps the earlier one: after moderate suppression is
  // set, off and then on again with kNsUnchanged brings back moderate.
  if (mode != unchanged) *stored = mode;
  return true;
}

}  // namespace

int VoiceEngineImpl::SetNsStatus(bool enable, NsModes mode) {
  // A mode added after kNsVeryHighSuppression would be refused until this upper bound is moved;
  // the two switches below have the same dependence.
  if (!StoreProcessingStatus(&lock_, enable, mode, kNsUnchanged, kNsVeryHighSuppression, &nsEnabled_,
                             &nsMode_)) {
    return Fail(kVoeInvalidArgument, "SetNsStatus");
  }
  return Ok();
}

int VoiceEngineImpl::SetEcStatus(bool enable, EcModes mode) {
  if (!StoreProcessingStatus(&lock_, enable, mode, kEcUnchanged, kEcAecm, &ecEnabled_, &ecMode_)) {
    return Fail(kVoeInvalidArgument, "SetEcStatus");
  }
  return Ok();
}

int VoiceEngineImpl::SetAgcStatus(bool enable, AgcModes mode) {
  if (!StoreProcessingStatus(&lock_, enable, mode, kAgcUnchanged, kAgcFixedDigital, &agcEnabled_,
                             &agcMode_)) {
    return Fail(kVoeInvalidArgument, "SetAgcStatus");
  }
  return Ok();
}

}  // namespace webrtc::voe
