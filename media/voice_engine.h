// The voice-engine interfaces the call, sound and meter code is written
// against: a factory, a base interface with channels and UDP transport, codecs,
// DTMF, external media hooks, volume and levels, hardware and audio
// processing. This is the project's own small stand-in for a media engine of
// this shape; it offers only what the calling code uses.
//
// Conventions: every member answers 0 on success and -1 on failure, and sets
// the engine's last error (VoEBase::LastError) to 0 or to one of the codes in
// voice_engine_errors.h. Sub-interfaces are taken with GetInterface (one more
// reference on the engine) and given back with Release; VoiceEngine::Delete
// refuses while references remain.
//
// Threads: every member may be called from any thread. Each engine runs one
// capture thread, one playout thread and one receive thread between Init and
// Terminate; the trace callback and the media hooks are called on those.
#pragma once

#include <cstdint>

namespace webrtc {

// "Use the default" for ports given to the base interface.
constexpr int kVoEDefault = -1;

enum TraceLevel {
  kTraceNone = 0x0000,
  kTraceStateInfo = 0x0001,
  kTraceWarning = 0x0002,
  kTraceError = 0x0004,
  kTraceCritical = 0x0008,
  kTraceApiCall = 0x0010,
  kTraceAll = 0xffff,
};

// The program's sink for the engine's trace lines. Print is called on the
// engine's threads (and on the caller's thread for API errors); text is
// NUL-terminated, length excludes the NUL.
class TraceCallback {
 public:
  virtual void Print(TraceLevel level, const char* message, int length) = 0;
  virtual ~TraceCallback() {}
};

// A codec description. plname is NUL-terminated.
struct CodecInst {
  int pltype;        // RTP payload type
  char plname[32];   // "PCMU", "PCMA", "G729", "telephone-event"
  int plfreq;        // RTP clock rate, Hz
  int pacsize;       // samples per packet
  int channels;
  int rate;          // bit rate, bit/s
};

enum ProcessingTypes {
  kPlaybackPerChannel = 0,
  kPlaybackAllChannelsMixed = 1,
  kRecordingPerChannel = 2,
  kRecordingAllChannelsMixed = 3,
};

enum AudioLayers {
  kAudioPlatformDefault = 0,
  kAudioWindowsWave = 1,
  kAudioWindowsCore = 2,
};

enum StereoChannel { kStereoLeft = 0, kStereoRight = 1, kStereoBoth = 2 };

enum NsModes {
  kNsUnchanged = 0, kNsDefault, kNsConference, kNsLowSuppression, kNsModerateSuppression,
  kNsHighSuppression, kNsVeryHighSuppression,
};
enum EcModes { kEcUnchanged = 0, kEcDefault, kEcConference, kEcAec, kEcAecm };
enum AgcModes {
  kAgcUnchanged = 0, kAgcDefault, kAgcAdaptiveAnalog, kAgcAdaptiveDigital, kAgcFixedDigital,
};
enum NetEqModes { kNetEqDefault = 0, kNetEqStreaming = 1, kNetEqFax = 2 };
enum NetEqBgnModes { kBgnOn = 0, kBgnFade = 1, kBgnOff = 2 };
enum OnHoldModes { kHoldSendAndPlay = 0, kHoldSendOnly = 1, kHoldPlayOnly = 2 };

// The program's hook for 10-ms frames of one channel. audio10ms holds
// length mono samples at samplingFreq (the codec's rate); edits made in place
// are what the engine goes on with. Called on the capture thread (recording
// types) or the playout thread (playback types).
class VoEMediaProcess {
 public:
  virtual void Process(int channel, ProcessingTypes type, int16_t audio10ms[], int length,
                       int samplingFreq, bool isStereo) = 0;
  virtual ~VoEMediaProcess() {}
};

class VoiceEngine {
 public:
  // A new engine, or null when it cannot be made.
  static VoiceEngine* Create();
  // Terminates and frees the engine and nulls the pointer; false (engine
  // kept) while sub-interface references remain or for a null engine.
  static bool Delete(VoiceEngine*& voiceEngine);
  // Process-wide: the TraceLevel bits that reach the callback.
  static int SetTraceFilter(unsigned int filter);
  // Process-wide; null stops tracing. The callback must outlive its use.
  static int SetTraceCallback(TraceCallback* callback);

 protected:
  VoiceEngine() {}
  virtual ~VoiceEngine() {}
};

class VoEBase {
 public:
  static VoEBase* GetInterface(VoiceEngine* engine);
  // Gives back one reference; answers the references left, -1 when none was
  // held.
  virtual int Release() = 0;

  // Opens the device layer and starts the audio threads. The external device
  // module is not supported: non-null fails.
  virtual int Init(void* externalAudioDeviceModule = nullptr) = 0;
  // Deletes every channel and stops the threads.
  virtual int Terminate() = 0;
  virtual int LastError() = 0;

  // Answers the new channel's number (0 or more), or -1.
  virtual int CreateChannel() = 0;
  virtual int DeleteChannel(int channel) = 0;

  // Binds RTP on port and RTCP on RTCPport (port + 1 by default), on ipAddr
  // when given, else on all interfaces.
  virtual int SetLocalReceiver(int channel, int port, int RTCPport = kVoEDefault,
                               const char ipAddr[64] = nullptr,
                               const char multiCastAddr[64] = nullptr) = 0;
  virtual int GetLocalReceiver(int channel, int& port, int& RTCPport, char ipAddr[64]) = 0;
  // Where RTP (and RTCP, port + 1 by default) goes; sent from sourcePort,
  // the local receive port by default (symmetric RTP).
  virtual int SetSendDestination(int channel, int port, const char ipAddr[64],
                                 int sourcePort = kVoEDefault, int RTCPport = kVoEDefault) = 0;
  virtual int GetSendDestination(int channel, int& port, char ipAddr[64], int& sourcePort,
                                 int& RTCPport) = 0;

  virtual int StartReceive(int channel) = 0;
  virtual int StopReceive(int channel) = 0;
  virtual int StartPlayout(int channel) = 0;
  virtual int StopPlayout(int channel) = 0;
  // Needs a send codec and a destination.
  virtual int StartSend(int channel) = 0;
  virtual int StopSend(int channel) = 0;

  virtual int SetOnHoldStatus(int channel, bool enable, OnHoldModes mode = kHoldSendAndPlay) = 0;
  virtual int SetNetEQPlayoutMode(int channel, NetEqModes mode) = 0;
  virtual int SetNetEQBGNMode(int channel, NetEqBgnModes mode) = 0;

 protected:
  virtual ~VoEBase() {}
};

class VoECodec {
 public:
  static VoECodec* GetInterface(VoiceEngine* engine);
  virtual int Release() = 0;

  virtual int NumOfCodecs() = 0;
  virtual int GetCodec(int index, CodecInst& codec) = 0;
  virtual int SetSendCodec(int channel, const CodecInst& codec) = 0;
  // Maps codec.pltype to the codec named by plname/plfreq on receive;
  // pltype -1 removes that codec's mapping.
  virtual int SetRecPayloadType(int channel, const CodecInst& codec) = 0;

 protected:
  virtual ~VoECodec() {}
};

class VoEDtmf {
 public:
  static VoEDtmf* GetInterface(VoiceEngine* engine);
  virtual int Release() = 0;

  // eventCode 0-15 (0-9, *, #, A-D); lengthMs 100-60000; attenuationDb 0-36.
  virtual int SendTelephoneEvent(int channel, int eventCode, bool outOfBand = true,
                                 int lengthMs = 160, int attenuationDb = 10) = 0;
  virtual int SetSendTelephoneEventPayloadType(int channel, unsigned char type) = 0;
  virtual int SetDtmfPlayoutStatus(int channel, bool enable) = 0;

 protected:
  virtual ~VoEDtmf() {}
};

class VoEExternalMedia {
 public:
  static VoEExternalMedia* GetInterface(VoiceEngine* engine);
  virtual int Release() = 0;

  // The hook must stay alive until DeRegister returns. Per-channel types
  // only (kPlaybackPerChannel, kRecordingPerChannel).
  virtual int RegisterExternalMediaProcessing(int channel, ProcessingTypes type,
                                              VoEMediaProcess& processObject) = 0;
  // Returns once no call of the hook is running (a hook may deregister
  // itself from inside its Process).
  virtual int DeRegisterExternalMediaProcessing(int channel, ProcessingTypes type) = 0;

 protected:
  virtual ~VoEExternalMedia() {}
};

class VoEVolumeControl {
 public:
  static VoEVolumeControl* GetInterface(VoiceEngine* engine);
  virtual int Release() = 0;

  virtual int SetSpeakerVolume(unsigned int volume) = 0;  // 0-255
  virtual int GetSpeakerVolume(unsigned int& volume) = 0;
  virtual int SetMicVolume(unsigned int volume) = 0;      // 0-255
  virtual int GetMicVolume(unsigned int& volume) = 0;
  // 0-9: the peak of the last ~100 ms of microphone audio.
  virtual int GetSpeechInputLevel(unsigned int& level) = 0;
  // 0-9: the same for one channel's played audio.
  virtual int GetSpeechOutputLevel(int channel, unsigned int& level) = 0;
  // 0.0-10.0, applied to the channel's played audio with saturation.
  virtual int SetChannelOutputVolumeScaling(int channel, float scaling) = 0;

 protected:
  virtual ~VoEVolumeControl() {}
};

class VoEHardware {
 public:
  static VoEHardware* GetInterface(VoiceEngine* engine);
  virtual int Release() = 0;

  // Before Init only.
  virtual int SetAudioDeviceLayer(AudioLayers audioLayer) = 0;
  virtual int GetAudioDeviceLayer(AudioLayers& audioLayer) = 0;
  // -1 is the default device.
  virtual int SetRecordingDevice(int index, StereoChannel recordingChannel = kStereoBoth) = 0;
  virtual int SetPlayoutDevice(int index) = 0;

 protected:
  virtual ~VoEHardware() {}
};

class VoEAudioProcessing {
 public:
  static VoEAudioProcessing* GetInterface(VoiceEngine* engine);
  virtual int Release() = 0;

  // Stored; the audio is not processed.
  virtual int SetNsStatus(bool enable, NsModes mode = kNsUnchanged) = 0;
  virtual int SetEcStatus(bool enable, EcModes mode = kEcUnchanged) = 0;
  virtual int SetAgcStatus(bool enable, AgcModes mode = kAgcUnchanged) = 0;

 protected:
  virtual ~VoEAudioProcessing() {}
};

// Interfaces the program only takes and gives back.
class VoEEncryption {
 public:
  static VoEEncryption* GetInterface(VoiceEngine* engine);
  virtual int Release() = 0;

 protected:
  virtual ~VoEEncryption() {}
};
class VoEVideoSync {
 public:
  static VoEVideoSync* GetInterface(VoiceEngine* engine);
  virtual int Release() = 0;

 protected:
  virtual ~VoEVideoSync() {}
};
class VoENetwork {
 public:
  static VoENetwork* GetInterface(VoiceEngine* engine);
  virtual int Release() = 0;

 protected:
  virtual ~VoENetwork() {}
};
class VoEFile {
 public:
  static VoEFile* GetInterface(VoiceEngine* engine);
  virtual int Release() = 0;

 protected:
  virtual ~VoEFile() {}
};
class VoERTP_RTCP {
 public:
  static VoERTP_RTCP* GetInterface(VoiceEngine* engine);
  virtual int Release() = 0;

 protected:
  virtual ~VoERTP_RTCP() {}
};

}  // namespace webrtc
