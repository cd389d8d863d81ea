// Sample-rate conversion of 16-bit mono audio between 8000, 11025, 16000,
// 22050, 32000, 44100 and 48000 Hz, in blocks of whole 10-ms frames (rate /
// 100 samples; 11025 and 22050 give 110 and 220). A block of n frames always
// gives n frames at the output rate, so a stream of blocks stays in step; the
// filter keeps its history across blocks. Deterministic: the same input
// after the same reset gives the same output, on every machine.
//
// One object per stream; not shared between threads without a lock.
#pragma once

#include <cstdint>
#include <vector>

namespace webrtc {

enum ResamplerType {
  kResamplerSynchronous = 0x10,
};

class Resampler {
 public:
  Resampler();
  Resampler(int inFreq, int outFreq, ResamplerType type);

  // Resets only when the rates or the type differ from the current ones.
  int ResetIfNeeded(int inFreq, int outFreq, ResamplerType type);
  // Sets the rates and clears the history. -1 for an unlisted rate or type.
  int Reset(int inFreq, int outFreq, ResamplerType type);

  // lengthIn must be a multiple of inFreq / 100 and the output must fit in
  // maxLen; outLen gets the samples written. -1 (outLen 0) otherwise or
  // before a successful Reset.
  int Push(const int16_t* samplesIn, int lengthIn, int16_t* samplesOut, int maxLen, int& outLen);

 private:
  int inFreq_ = 0;
  int outFreq_ = 0;
  int inBlock_ = 0;    // samples per 10 ms in
  int outBlock_ = 0;   // samples per 10 ms out
  int halfTaps_ = 0;   // input samples on each side of an output point
  int phases_ = 0;     // distinct fractional positions
  int phaseStep_ = 1;  // gcd(inBlock, outBlock)
  std::vector<float> coefficients_;  // phases_ rows of 2 * halfTaps_
  std::vector<float> history_;       // the last 2 * halfTaps_ input samples
  std::vector<float> work_;          // history and input of the running push
  int64_t outPosition_ = 0;          // output samples made since the reset, mod outBlock
};

}  // namespace webrtc
