// The device layer over the system's wave API (waveIn / waveOut), used where
// the machine has wave devices: 16-bit mono at 16000 Hz in 10-ms buffers.
// Capture polls the finished input buffers into a ring that the engine's
// clock drains; Play queues one output buffer per call. A device that runs a
// little faster or slower than the engine's clock costs a dropped or a silent
// frame now and then, never a growing delay.
//
// Threads: Capture on the capture thread, Play on the playout thread; the
// device setters from any thread (the device's lock serialises them).
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <vector>

#include "media/audio_device.h"
#include "runtime/locks.h"

namespace webrtc::voe {

class WaveAudioDevice : public AudioDevice {
 public:
  static constexpr int kRate = 16000;
  static constexpr int kFrame = kRate / 100;
  static constexpr int kBuffers = 10;

  WaveAudioDevice();
  ~WaveAudioDevice() override;
  WaveAudioDevice(const WaveAudioDevice&) = delete;
  WaveAudioDevice& operator=(const WaveAudioDevice&) = delete;

  // Whether the system lists any wave input or output device.
  static bool Present();

  // Opens (or reopens) a direction on a device index, -1 for the system's
  // default; false when it cannot be opened (that direction then gives
  // silence or discards).
  bool OpenCapture(int index);
  bool OpenPlayout(int index);
  void Close();

  int SampleRate() const override { return kRate; }
  void Capture(int16_t* out, int count) override;
  void Play(const int16_t* samples, int count) override;

 private:
  struct Buffer {
    WAVEHDR header{};
    int16_t samples[kFrame] = {};
  };
  void CloseCaptureLocked();
  void ClosePlayoutLocked();

  CriticalSection lock_;
  HWAVEIN waveIn_ = nullptr;
  HWAVEOUT waveOut_ = nullptr;
  std::vector<Buffer> inBuffers_;
  std::vector<Buffer> outBuffers_;
  std::vector<int16_t> captured_;  // samples read from finished input buffers
  int nextIn_ = 0;   // the input buffer that finishes next
  int nextOut_ = 0;  // the output buffer written next
};

}  // namespace webrtc::voe
