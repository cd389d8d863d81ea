// The device layer under the voice engine: one capture and one playout
// stream of 16-bit mono samples at the device's rate, moved in 10-ms blocks
// by the engine's audio clock. Capture is called on the capture thread only,
// Play on the playout thread only.
#pragma once

#include <cstdint>

namespace webrtc::voe {

class AudioDevice {
 public:
  virtual ~AudioDevice() {}
  virtual int SampleRate() const = 0;
  // count samples of microphone audio into out.
  virtual void Capture(int16_t* out, int count) = 0;
  // count samples of speaker audio.
  virtual void Play(const int16_t* samples, int count) = 0;
};

}  // namespace webrtc::voe
