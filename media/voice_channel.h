// The call media on the voice engine: the process-wide engine holder and
// one engine channel per call, started from the codec a call negotiated and
// the remote side's RTP address, stopped when the call ends.
//
// Ownership: the host owns the engine and its interfaces for the life of the
// process (or of a host made for one container); a channel belongs to the
// call that started it and is deleted by VoiceChannelStop.
// Threads: any; the engine serialises its own work, the host's start-up has
// a lock of its own.
#pragma once

#include <cstdint>

#include "media/voice_engine.h"
#include "runtime/scoped_handle.h"

namespace webrtc::voe {
struct ChannelStats;
}

// What a call's channel is started with.
struct VoiceChannelSetup {
  webrtc::CodecInst codec;   // the negotiated speech codec (its payload type as agreed)
  int dtmfPayload = 101;     // telephone-event payload type, -1 for none
  int localPort = 0;         // RTP port to receive on (even; RTCP on port + 1)
  char remoteAddress[64] = {};
  int remotePort = 0;
};

// Receive sockets bound already for a channel (RTP, and RTCP on the next
// port): the channel takes them instead of binding its port itself.
struct VoiceChannelSockets {
  ScopedSocket rtp;
  ScopedSocket rtcp;
};

// The voice engine's trace lines in the process log, as "VE - <line>":
// every line while no call has its media set up, only error and critical
// lines while one has. Written without blocking (the engine's threads call
// it).
class VoiceEngineTraceSink final : public webrtc::TraceCallback {
 public:
  void Print(webrtc::TraceLevel level, const char* message, int length) override;
  // The process's sink.
  static VoiceEngineTraceSink& Process();
};

// The calls whose media are set up, counted from the set-up of a call's
// media to their teardown: the trace sink holds state lines back while there
// is one, and the process's working set is not trimmed (each call counts as
// a running media stream).
void VoiceEngineMediaCallStarted();
void VoiceEngineMediaCallEnded();
LONG VoiceEngineMediaCalls();

class VoiceEngineHost {
 public:
  // The process's host, made and initialised on first use (with the silent
  // null audio device where the machine has no sound hardware).
  static VoiceEngineHost& Process();
  // Stops the process's engine and its threads (when it was made), before
  // the process ends; later calls on it fail. Also run at exit.
  static void StopProcessEngine();

  // The program's "audio.layer" setting ("wave", "core" in any case, or
  // anything else for the default layer), taken by hosts made from now on;
  // start-up sets it before the process's host is made.
  static void SetAudioLayerSetting(const char* text);
  // The engine layer a setting chooses.
  static webrtc::AudioLayers AudioLayerOf(const char* text);

  VoiceEngineHost();
  ~VoiceEngineHost();
  // The engine's audio layer (the default one without an engine).
  webrtc::AudioLayers AudioLayer();
  VoiceEngineHost(const VoiceEngineHost&) = delete;
  VoiceEngineHost& operator=(const VoiceEngineHost&) = delete;

  bool IsReady() const { return ready_; }
  webrtc::VoiceEngine* engine() { return engine_; }

  // A bare engine channel (nothing started on it), or -1; and its removal
  // (channels below 0 are ignored).
  int CreateChannel();
  void DeleteChannel(int channel);
  // A started channel (receiving, playing and sending), or -1. With bound
  // sockets the channel receives on them (it owns them from then on, also
  // when it fails); without, it binds setup.localPort on all interfaces.
  int StartChannel(const VoiceChannelSetup& setup, VoiceChannelSockets* bound = nullptr);
  void StopChannel(int channel);
  // Held: the channel stops sending and playing (and keeps draining the
  // socket); with kHoldSendOnly it stops sending only, with kHoldPlayOnly
  // playing only. 0, or -1.
  int SetHold(int channel, bool hold, webrtc::OnHoldModes mode = webrtc::kHoldSendAndPlay);
  // A started channel follows a new negotiation: the destination, the codec
  // (sent and received under its payload number) and the telephone-event
  // payload of the setup (its local port stays). 0, or -1 when a part was
  // refused (what was taken before it stays).
  int UpdateChannel(int channel, const VoiceChannelSetup& setup);
  // An RFC 4733 event (0-15) on a sending channel: 0, or -1. In band: the
  // tone pair mixed into the next frames of microphone audio instead.
  int SendTelephoneEvent(int channel, int event, int durationMs = 160, bool outOfBand = true);
  // The engine's codec named name (letters in any case) at the clock rate:
  // true with its record.
  bool FindCodec(const char* name, int rate, webrtc::CodecInst* out);
  // Speaker volume on the script's scale (0-128 the engine's 0-255, more
  // raises a playout gain of up to 10), and the volume last set (the
  // engine's when none was): 0, or -1.
  int SetSpeakerVolume(unsigned volume);
  int GetSpeakerVolume(unsigned* volume);
  float PlayoutGain() const { return playoutGain_; }
  // Microphone volume, 0-255: 0, or -1.
  int SetMicrophoneVolume(unsigned volume);
  int GetMicrophoneVolume(unsigned* volume);
  // The engine's audio processing for a conference (true) or a single call:
  // noise suppression, echo control and gain control. 1, or 0 without
  // an engine.
  int SetConferenceMode(bool conference);
  // Devices by index (-1 the default one): 0, or -1.
  int SetRecordingDevice(int index);
  int SetPlayoutDevice(int index);
  // The call's hooks on a channel: microphone frames before encoding and
  // received frames before playout. Both registered: 0; else -1 with
  // neither left registered. The hooks must live until ClearMediaHooks.
  int SetMediaHooks(int channel, webrtc::VoEMediaProcess* microphone, webrtc::VoEMediaProcess* speaker);
  // Removes both; returns once neither runs.
  void ClearMediaHooks(int channel);
  // The speech levels (0-9) of the microphone and of a channel's received
  // audio: the peak of about the last 100 ms; -1 without an engine or for
  // an unknown channel.
  int GetSpeechInputLevel();
  int GetSpeechOutputLevel(int channel);
  // The gain (1.0-10.0) of a channel's played audio: 0, or -1.
  int SetOutputScaling(int channel, float scaling);
  // The channel's counters (tests); false when the channel is unknown.
  bool Stats(int channel, webrtc::voe::ChannelStats* out);

 private:
  bool SetTelephoneEvents(int channel, int payload);

  webrtc::VoiceEngine* engine_ = nullptr;
  webrtc::VoEBase* base_ = nullptr;
  webrtc::VoECodec* codec_ = nullptr;
  webrtc::VoEDtmf* dtmf_ = nullptr;
  webrtc::VoEVolumeControl* volume_ = nullptr;
  webrtc::VoEHardware* hardware_ = nullptr;
  webrtc::VoEAudioProcessing* processing_ = nullptr;
  webrtc::VoEExternalMedia* media_ = nullptr;
  bool ready_ = false;
  int scriptVolume_ = -1;     // the speaker volume the script set, -1 none
  float playoutGain_ = 1.0f;  // the extra playout gain above the engine's range
};

// The engine-channel record of a call: the host whose engine owns the
// channel (the process's host unless the record was given one of its own,
// which the record then owns), whether a channel was asked for and its
// number. Releasing the record deletes the channel before a host of its own
// is terminated; the process's host is never touched.
struct VoiceChannelRecord {
  explicit VoiceChannelRecord(VoiceEngineHost* ownHost = nullptr)
      : host(ownHost ? ownHost : &VoiceEngineHost::Process()) {}
  ~VoiceChannelRecord() { Release(); }
  VoiceChannelRecord(const VoiceChannelRecord&) = delete;
  VoiceChannelRecord& operator=(const VoiceChannelRecord&) = delete;

  // Asks the host's engine for a channel: true with channel set; the mark
  // stays set (channel -1) when the engine refused one.
  bool Create();
  // Deletes the channel (when one was made) and frees a host of the
  // record's own; safe to call more than once.
  void Release();

  VoiceEngineHost* host;
  long channelCreated = 0;
  int32_t channel = -1;
};
