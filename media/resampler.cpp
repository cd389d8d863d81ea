#include "media/resampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace webrtc {

namespace {

bool IsListedRate(int rate) {
  switch (rate) {
    case 8000: case 11025: case 16000: case 22050: case 32000: case 44100: case 48000:
      return true;
    default:
      return false;
  }
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

Resampler::Resampler() = default;

Resampler::Resampler(int inFreq, int outFreq, ResamplerType type) { Reset(inFreq, outFreq, type); }

int Resampler::ResetIfNeeded(int inFreq, int outFreq, ResamplerType type) {
  if (inFreq == inFreq_ && outFreq == outFreq_ && type == kResamplerSynchronous && inBlock_ > 0) {
    return 0;
  }
  return Reset(inFreq, outFreq, type);
}

int Resampler::Reset(int inFreq, int outFreq, ResamplerType type) {
  inFreq_ = outFreq_ = inBlock_ = outBlock_ = 0;
  coefficients_.clear();
  history_.clear();
  outPosition_ = 0;
  if (type != kResamplerSynchronous || !IsListedRate(inFreq) || !IsListedRate(outFreq)) return -1;
  inFreq_ = inFreq;
  outFreq_ = outFreq;
  inBlock_ = inFreq / 100;
  outBlock_ = outFreq / 100;
  if (inBlock_ == outBlock_) return 0;  // copied through

  // A windowed-sinc low-pass at 90% of the lower Nyquist frequency, one row of
  // taps for every fractional input position an output sample can fall on.
  // The output runs halfTaps_ input samples behind the input, so every tap
  // an output point needs has arrived by the end of its block.
  double cutoff = 0.9 * std::min(1.0, static_cast<double>(outBlock_) / inBlock_);
  halfTaps_ = static_cast<int>(std::ceil(8.0 / cutoff));
  phaseStep_ = std::gcd(inBlock_, outBlock_);
  phases_ = outBlock_ / phaseStep_;
  int taps = 2 * halfTaps_;
  coefficients_.assign(static_cast<size_t>(phases_) * taps, 0.0f);
  for (int p = 0; p < phases_; p++) {
    double frac = static_cast<double>(p * phaseStep_) / outBlock_;
    double sum = 0;
    float* row = &coefficients_[static_cast<size_t>(p) * taps];
    for (int k = 0; k < taps; k++) {
      // Tap k weighs input sample (centre - halfTaps_ + 1 + k).
      double x = (k - halfTaps_ + 1) - frac;
      double sinc = x == 0 ? 1.0 : std::sin(kPi * cutoff * x) / (kPi * cutoff * x);
      double w = 0.5 + 0.5 * std::cos(kPi * x / halfTaps_);  // Hann
      if (std::fabs(x) >= halfTaps_) w = 0;
      double c = sinc * w;
      row[k] = static_cast<float>(c);
      sum += c;
    }
    for (int k = 0; k < taps; k++) row[k] = static_cast<float>(row[k] / sum);
  }
  history_.assign(static_cast<size_t>(taps), 0.0f);
  return 0;
}

int Resampler::Push(const int16_t* samplesIn, int lengthIn, int16_t* samplesOut, int maxLen,
                    int& outLen) {
  outLen = 0;
  if (inBlock_ <= 0 || lengthIn < 0 || (lengthIn > 0 && !samplesIn) || lengthIn % inBlock_ != 0) {
    return -1;
  }
  int blocks = lengthIn / inBlock_;
  int produce = blocks * outBlock_;
  if (produce > maxLen || (produce > 0 && !samplesOut)) return -1;
  if (inBlock_ == outBlock_) {
    for (int i = 0; i < lengthIn; i++) samplesOut[i] = samplesIn[i];
    outLen = lengthIn;
    return 0;
  }
  int taps = 2 * halfTaps_;
  // Work buffer: the kept history followed by this push's input.
  // (work_ keeps its capacity, so a steady stream of blocks allocates nothing.)
  std::vector<float>& work = work_;
  work.assign(history_.begin(), history_.end());
  for (int i = 0; i < lengthIn; i++) work.push_back(samplesIn[i]);

  for (int j = 0; j < produce; j++) {
    // Position of output j in this push's input, in units of 1/outBlock_.
    int64_t numerator = (outPosition_ + j) * inBlock_;
    int64_t whole = numerator / outBlock_;  // counted from this push's first block
    int phase = static_cast<int>((numerator % outBlock_) / phaseStep_);
    // The output runs halfTaps_ samples behind the input: its integer centre
    // is work index whole + halfTaps_, and tap k weighs the sample
    // the sample k - halfTaps_ + 1 places from it (see Reset), which puts tap 0
    // at work index whole + 1.
    int64_t first = whole + 1;
    const float* row = &coefficients_[static_cast<size_t>(phase) * taps];
    double acc = 0;
    for (int k = 0; k < taps; k++) acc += row[k] * work[static_cast<size_t>(first + k)];
    long v = std::lround(acc);
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    samplesOut[j] = static_cast<int16_t>(v);
  }
  outPosition_ = (outPosition_ + produce) % outBlock_;
  // Keep the last `taps` input samples for the next push.
  std::copy(work.end() - taps, work.end(), history_.begin());
  outLen = produce;
  return 0;
}

}  // namespace webrtc
