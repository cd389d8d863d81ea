// The engine behind the interfaces of voice_engine.h: one object that is
// every sub-interface at once, its channels, and its three threads.
//
// Locks, taken only in this order: a channel's hook lock (held while a hook
// runs), the engine lock (the channel table and engine settings), a
// channel's lock (its settings and send state), the jitter buffer's lock.
// Nothing waits for a hook lock while holding one of the others.
#pragma once

#include "media/udp_socket.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/jitter_buffer.h"
#include "media/null_audio_device.h"
#include "media/resampler.h"
#include "media/voice_codecs.h"
#include "media/voice_engine.h"
#include "media/wave_audio_device.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"

namespace webrtc::voe {

// The peak of the last ten 10-ms frames on the engine's 0-9 scale.
class LevelMeter {
 public:
  void Add(const int16_t* samples, int count);
  unsigned int Level() const;
  static unsigned int LevelOfPeak(int peak);

 private:
  std::atomic<int> peaks_[10] = {};
  int next_ = 0;
};

// Counters of one channel that the tests read (GetChannelStats).
struct ChannelStats {
  uint32_t rtpSent = 0;
  uint32_t rtpReceived = 0;          // accepted speech packets
  uint32_t malformedDropped = 0;
  uint32_t unmappedDropped = 0;
  uint32_t telephoneEventsReceived = 0;  // event packets
  int lastTelephoneEvent = -1;
  bool dtmfPlayout = false;  // received events are played as tones
  uint32_t rtcpSent = 0;
  uint32_t rtcpReceived = 0;
  uint32_t jitterLate = 0;
  uint32_t jitterConcealed = 0;
};

struct EngineChannel {
  explicit EngineChannel(int channelId);
  ~EngineChannel();
  EngineChannel(const EngineChannel&) = delete;
  EngineChannel& operator=(const EngineChannel&) = delete;

  const int id;
  CriticalSection lock;      // everything below but the hooks and the meters
  CriticalSection hookLock;  // the hooks; held while one runs
  VoEMediaProcess* recordingHook = nullptr;
  VoEMediaProcess* playbackHook = nullptr;

  // Transport.
  std::shared_ptr<UdpSocket> rtpSocket, rtcpSocket, sendSocket;
  int localPort = -1, localRtcpPort = -1;
  std::string localIp;
  bool haveDestination = false;
  std::string destinationIp;
  int destinationPort = -1, destinationRtcpPort = -1, sourcePort = -1;
  int requestedSourcePort = -1;  // as given to SetSendDestination (-1: the receive port)
  sockaddr_in rtpDestination{}, rtcpDestination{};

  // States.
  bool receiving = false, sending = false, playing = false;
  bool onHold = false;
  OnHoldModes holdMode = kHoldSendAndPlay;
  NetEqModes netEqMode = kNetEqDefault;
  NetEqBgnModes bgnMode = kBgnOn;

  // Sending.
  bool haveSendCodec = false;
  CodecInst sendCodec{};
  int sendIndex = -1;
  std::unique_ptr<SpeechEncoder> encoder;
  Resampler captureResampler;
  uint32_t ssrc = 0;
  uint16_t sequence = 0;
  uint32_t timestamp = 0;      // of the next speech packet's first sample
  bool firstPacket = true;
  std::vector<int16_t> pending;  // samples of the packet being filled
  uint32_t packetsSent = 0, octetsSent = 0;
  uint32_t lastRtpTimestamp = 0;

  // Telephone events.
  int sendEventPayload = 101;
  bool dtmfPlayout = false;  // received events heard as their tone pair
  int playoutTone = -1;      // the received event being heard, -1 none
  uint32_t playoutToneTimestamp = 0;
  int playoutToneLeft = 0;   // samples still to play unless a packet extends it
  double playoutToneAmplitude = 0;
  double playoutPhase1 = 0, playoutPhase2 = 0;
  struct QueuedEvent {
    int code, lengthMs, attenuationDb;
    bool outOfBand;
  };
  std::deque<QueuedEvent> events;
  bool eventActive = false;
  QueuedEvent current{};
  uint32_t eventTimestamp = 0;
  int eventTotal = 0;    // samples
  int eventElapsed = 0;  // samples
  int eventSinceSent = 0;
  bool eventFirst = false;
  double tonePhase1 = 0, tonePhase2 = 0;

  // Receiving.
  std::map<int, int> receivePayloads;  // payload type -> codec table index
  int decoderIndex = -1;
  std::unique_ptr<SpeechDecoder> decoder;
  JitterBuffer jitter;
  int playoutRate = 8000;
  Resampler playoutResampler;
  bool haveRemote = false;
  uint32_t remoteSsrc = 0;
  uint16_t maxSequence = 0;
  uint32_t sequenceCycles = 0;
  uint32_t baseSequence = 0;
  uint32_t expectedPrior = 0, receivedPrior = 0;
  double interarrivalJitter = 0;
  int64_t lastTransit = 0;
  bool haveTransit = false;
  uint32_t lastSenderReport = 0;
  uint64_t lastSenderReportArrivalMs = 0;

  // RTCP.
  uint64_t nextRtcpMs = 0;

  float outputScaling = 1.0f;
  LevelMeter outputLevel;
  ChannelStats stats;
};

class VoiceEngineImpl : public VoiceEngine,
                        public VoEBase,
                        public VoECodec,
                        public VoEDtmf,
                        public VoEExternalMedia,
                        public VoEVolumeControl,
                        public VoEHardware,
                        public VoEAudioProcessing,
                        public VoEEncryption,
                        public VoEVideoSync,
                        public VoENetwork,
                        public VoEFile,
                        public VoERTP_RTCP {
 public:
  VoiceEngineImpl();
  ~VoiceEngineImpl() override;

  // One more interface reference (GetInterface).
  void AddReference() { references_.fetch_add(1); }
  int References() const { return references_.load(); }
  NullAudioDevice* nullDevice() { return &nullDevice_; }
  // Keeps the null device even where wave devices exist (before Init).
  void ForceNullDevice() { forceNull_ = true; }
  int GetChannelStats(int channel, ChannelStats* stats);
  // Like SetLocalReceiver, with RTP and RTCP sockets the caller bound
  // already (the channel owns them from now on, also on failure): a port
  // that was never let go cannot be taken by another program meanwhile.
  int AdoptLocalReceiver(int channel, ScopedSocket rtp, ScopedSocket rtcp);
  // SetSendDestination (sent from the receive port, RTCP to the next port)
  // and SetSendCodec in one step: no packet leaves between the two, so none
  // in the old codec reaches the new destination and none in the new codec
  // the old one. Nothing changes when either is refused.
  int MoveSending(int channel, int port, const char ipAddr[64], const CodecInst& codec);

  // Shared by every interface.
  int Release() override;

  // VoEBase
  int Init(void* externalAudioDeviceModule) override;
  int Terminate() override;
  int LastError() override { return lastError_.load(); }
  int CreateChannel() override;
  int DeleteChannel(int channel) override;
  int SetLocalReceiver(int channel, int port, int RTCPport, const char ipAddr[64],
                       const char multiCastAddr[64]) override;
  int GetLocalReceiver(int channel, int& port, int& RTCPport, char ipAddr[64]) override;
  int SetSendDestination(int channel, int port, const char ipAddr[64], int sourcePort,
                         int RTCPport) override;
  int GetSendDestination(int channel, int& port, char ipAddr[64], int& sourcePort,
                         int& RTCPport) override;
  int StartReceive(int channel) override;
  int StopReceive(int channel) override;
  int StartPlayout(int channel) override;
  int StopPlayout(int channel) override;
  int StartSend(int channel) override;
  int StopSend(int channel) override;
  int SetOnHoldStatus(int channel, bool enable, OnHoldModes mode) override;
  int SetNetEQPlayoutMode(int channel, NetEqModes mode) override;
  int SetNetEQBGNMode(int channel, NetEqBgnModes mode) override;

  // VoECodec
  int NumOfCodecs() override;
  int GetCodec(int index, CodecInst& codec) override;
  int SetSendCodec(int channel, const CodecInst& codec) override;
  int SetRecPayloadType(int channel, const CodecInst& codec) override;

  // VoEDtmf
  int SendTelephoneEvent(int channel, int eventCode, bool outOfBand, int lengthMs,
                         int attenuationDb) override;
  int SetSendTelephoneEventPayloadType(int channel, unsigned char type) override;
  int SetDtmfPlayoutStatus(int channel, bool enable) override;

  // VoEExternalMedia
  int RegisterExternalMediaProcessing(int channel, ProcessingTypes type,
                                      VoEMediaProcess& processObject) override;
  int DeRegisterExternalMediaProcessing(int channel, ProcessingTypes type) override;

  // VoEVolumeControl
  int SetSpeakerVolume(unsigned int volume) override;
  int GetSpeakerVolume(unsigned int& volume) override;
  int SetMicVolume(unsigned int volume) override;
  int GetMicVolume(unsigned int& volume) override;
  int GetSpeechInputLevel(unsigned int& level) override;
  int GetSpeechOutputLevel(int channel, unsigned int& level) override;
  int SetChannelOutputVolumeScaling(int channel, float scaling) override;

  // VoEHardware
  int SetAudioDeviceLayer(AudioLayers audioLayer) override;
  int GetAudioDeviceLayer(AudioLayers& audioLayer) override;
  int SetRecordingDevice(int index, StereoChannel recordingChannel) override;
  int SetPlayoutDevice(int index) override;

  // VoEAudioProcessing
  int SetNsStatus(bool enable, NsModes mode) override;
  int SetEcStatus(bool enable, EcModes mode) override;
  int SetAgcStatus(bool enable, AgcModes mode) override;

 private:
  int Fail(int error, const char* what);
  int Ok() {
    lastError_ = 0;
    return 0;
  }
  // The channel, or null (LastError set) when not initialised or unknown.
  std::shared_ptr<EngineChannel> Find(int channel);
  std::vector<std::shared_ptr<EngineChannel>> Snapshot();
  void StopChannel(EngineChannel* ch);
  // Waits until the receive thread has started a new pass (so it holds no
  // socket it copied before).
  void WaitReceivePass();
  // Lets the channel's receive sockets go (waiting for the receive thread
  // to drop its copies); false, changing nothing, while it receives or
  // sends.
  bool GiveBackReceiver(EngineChannel* ch);
  // The new receive sockets of the channel (ip: the address they are bound
  // to, for GetLocalReceiver).
  void InstallReceiver(EngineChannel* ch, std::shared_ptr<UdpSocket> rtp, std::shared_ptr<UdpSocket> rtcp,
                       const std::string& ip);
  // A destination and a send codec are checked (and their socket and
  // encoder made) outside the channel's lock, then put in force under it.
  struct NewDestination {
    std::string ip;
    uint32_t address = 0;
    int port = 0, rtcpPort = 0, sourcePort = kVoEDefault;
    std::shared_ptr<UdpSocket> sendSocket;  // null: sent from the receive socket
  };
  struct NewSendCodec {
    CodecInst codec{};
    int index = -1;
    std::unique_ptr<SpeechEncoder> encoder;  // null: the channel's own serves
  };
  bool PrepareDestination(EngineChannel* ch, int port, const char ipAddr[64], int sourcePort, int RTCPport,
                          NewDestination* out);
  void ApplyDestination(EngineChannel* ch, NewDestination* destination);
  bool PrepareSendCodec(EngineChannel* ch, const CodecInst& codec, NewSendCodec* out);
  void ApplySendCodec(EngineChannel* ch, NewSendCodec* codec);

  void CaptureLoop();
  void PlayoutLoop();
  void ReceiveLoop();
  // The engine's threads sleep while it has no channel: true (after a
  // wait, or at once) when there is work or the engine stops.
  void WaitForChannels();
  // Under lock_, after channels_ changed: lets the threads run while there
  // are channels (with the system timer at 1 ms), and sleep once none is left.
  void ChannelsChangedLocked();
  void CaptureChannel(EngineChannel* ch, const int16_t* device, int deviceCount);
  void SendSpeechFrame(EngineChannel* ch, const int16_t* frame, int count);
  void SendEventTick(EngineChannel* ch, int count);
  void SendRtp(EngineChannel* ch, const uint8_t* packet, size_t length);
  void HandleRtp(EngineChannel* ch, const uint8_t* data, size_t length);
  void HandleRtcp(EngineChannel* ch, const uint8_t* data, size_t length);
  void MaybeSendRtcp(EngineChannel* ch, uint64_t nowMs);
  uint64_t NowMs() const;

  WinsockScope winsock_;
  std::atomic<int> references_{0};
  std::atomic<int> lastError_{0};
  CriticalSection lock_;
  bool initialized_ = false;
  std::map<int, std::shared_ptr<EngineChannel>> channels_;
  AudioLayers layer_ = kAudioPlatformDefault;
  int recordingDevice_ = -1, playoutDevice_ = -1;
  StereoChannel recordingChannel_ = kStereoBoth;
  std::atomic<unsigned int> speakerVolume_{255};
  std::atomic<unsigned int> micVolume_{255};
  bool nsEnabled_ = false, ecEnabled_ = false, agcEnabled_ = false;
  NsModes nsMode_ = kNsDefault;
  EcModes ecMode_ = kEcDefault;
  AgcModes agcMode_ = kAgcDefault;

  NullAudioDevice nullDevice_;
  std::unique_ptr<WaveAudioDevice> wave_;  // between Init and Terminate, where devices exist
  bool devicesOpen_ = false;               // wave_'s devices are open (while there are channels); under lock_
  bool forceNull_ = false;
  AudioDevice* device_ = &nullDevice_;
  LevelMeter inputLevel_;

  std::atomic<bool> stop_{false};
  std::thread captureThread_, playoutThread_, receiveThread_;
  std::atomic<uint64_t> receivePasses_{0};
  // Set while the receive thread sleeps for want of channels (it holds no
  // socket then).
  std::atomic<bool> receiveIdle_{false};
  // Manual reset: set while there are channels or the engine stops.
  ScopedHandle work_{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  LARGE_INTEGER frequency_{};
  bool timerPeriodSet_ = false;
};

}  // namespace webrtc::voe
