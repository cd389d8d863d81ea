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

class VoiceEngineHost {
 public:
  // The process's host, made and initialised on first use (with the silent
  // null audio device where the machine has no sound hardware).
  static VoiceEngineHost& Process();

  VoiceEngineHost();
  ~VoiceEngineHost();
  VoiceEngineHost(const VoiceEngineHost&) = delete;
  VoiceEngineHost& operator=(const VoiceEngineHost&) = delete;

  bool IsReady() const { return ready_; }
  webrtc::VoiceEngine* engine() { return engine_; }

  // A started channel (receiving, playing and sending), or -1.
  int StartChannel(const VoiceChannelSetup& setup);
  void StopChannel(int channel);
  // Held: the channel stops sending and playing (and keeps draining the
  // socket). 0, or -1.
  int SetHold(int channel, bool hold);
  // An RFC 4733 event (0-15) on a sending channel: 0, or -1.
  int SendTelephoneEvent(int channel, int event, int durationMs = 160);
  // The channel's counters (tests); false when the channel is unknown.
  bool Stats(int channel, webrtc::voe::ChannelStats* out);

 private:
  webrtc::VoiceEngine* engine_ = nullptr;
  webrtc::VoEBase* base_ = nullptr;
  webrtc::VoECodec* codec_ = nullptr;
  webrtc::VoEDtmf* dtmf_ = nullptr;
  bool ready_ = false;
};
