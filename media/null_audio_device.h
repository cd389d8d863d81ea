// The device the engine uses where the machine has no audio hardware: it runs
// on the engine's real-time clock at 16000 Hz; its capture gives silence, a
// sine tone or a WAV file (looped), and its playout is discarded or written
// to a WAV file. Tests choose the source and the sink through the engine's
// device (GetNullAudioDevice); they may do so before or after Init.
//
// Threads: the setters take the device's lock, so any thread may call them
// while the engine runs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/audio_device.h"
#include "media/voice_engine.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"

namespace webrtc::voe {

class NullAudioDevice : public AudioDevice {
 public:
  static constexpr int kRate = 16000;

  NullAudioDevice();
  ~NullAudioDevice() override;
  NullAudioDevice(const NullAudioDevice&) = delete;
  NullAudioDevice& operator=(const NullAudioDevice&) = delete;

  void SetCaptureSilence();
  // A sine of frequencyHz with the given peak amplitude (0-32767).
  void SetCaptureTone(int frequencyHz, int amplitude);
  // A 16-bit PCM WAV file (mono, or stereo taken as the average) at one of
  // the resampler's rates; played in a loop. false (source unchanged) when it
  // cannot be read.
  bool SetCaptureWav(const char* path);

  // Writes what is played to a new 16-bit mono WAV file at 16000 Hz from now
  // on; false when it cannot be created. ClosePlayoutWav completes the file.
  bool SetPlayoutWav(const char* path);
  void ClosePlayoutWav();
  // Samples played since the device was made (written or discarded).
  uint64_t PlayedSamples();

  int SampleRate() const override { return kRate; }
  void Capture(int16_t* out, int count) override;
  void Play(const int16_t* samples, int count) override;

 private:
  enum class Source { kSilence, kTone, kWav };
  CriticalSection lock_;
  Source source_ = Source::kSilence;
  double phase_ = 0;
  double phaseStep_ = 0;
  int amplitude_ = 0;
  std::vector<int16_t> wav_;
  size_t wavPosition_ = 0;
  ScopedHandle playoutFile_;
  uint32_t playoutBytes_ = 0;
  uint64_t played_ = 0;
};

// The null device of an engine made by VoiceEngine::Create (null for none).
NullAudioDevice* GetNullAudioDevice(VoiceEngine* engine);
// Makes the engine run on its null device even where the system has wave
// devices (for tests); call before Init.
void UseNullAudioDevice(VoiceEngine* engine);

// Reads a 16-bit PCM WAV file: mono samples (stereo averaged) and the rate.
bool ReadWavFile(const char* path, std::vector<int16_t>* samples, int* rate);

}  // namespace webrtc::voe
