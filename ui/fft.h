// The spectrum transform of the audio scope: an in-place radix-2 complex FFT
// over single-precision floats whose twiddle factors come from a fixed table
// of 9600 sines and cosines, and the real-input step that packs N real
// samples into N/2 complex points.
//
// A SpectrumFFT is a work record owned by its analyser; it is used on one
// thread at a time (the analyser's lock). Magnitudes are raw (not divided by
// N); bin k stands for the frequency k x sample rate / N.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/pcm_samples.h"

class SpectrumFFT {
 public:
  static constexpr int kTableSize = 9600;
  static constexpr int kReversalTables = 16;

  // capacity: floats the sample arrays are made for (the sample rate);
  // frames: N, a power of two.
  SpectrumFFT(LONG capacity, LONG frames);
  ~SpectrumFFT();
  SpectrumFFT(const SpectrumFFT&) = delete;
  SpectrumFFT& operator=(const SpectrumFFT&) = delete;

  // Forward complex transform of count points (2 to the bit count); the
  // imaginary input may be null. Output arrays hold count entries. False
  // when count does not fit the record.
  bool Transform(LONG count, const float* realIn, const float* imagIn, float* realOut,
                 float* imagOut) const;
  // Fills the magnitude array with N / 2 values from N frames of the reader.
  // False when the record cannot hold N frames.
  bool ComputeSpectrum(const SpectrumSampleReader& reader);
  // Zeroes the transform's inputs, outputs and magnitudes (sizes kept).
  void Clear();

  LONG capacity() const { return capacity_; }
  LONG frames() const { return frames_; }
  LONG bitCount() const { return bitCount_; }
  const float* magnitudes() const { return magnitudes_; }
  float Sine(int index) const { return table_[index]; }
  float Cosine(int index) const { return table_[kTableSize + index]; }
  // The 1/sqrt estimate the magnitudes use (one Newton step).
  static float Magnitude(float x, float y);

 private:
  void BuildTables();
  int TableIndex(float angle) const;

  LONG capacity_ = 0;
  LONG frames_ = 0;
  uint32_t* reversal_[kReversalTables] = {};
  LONG bitCount_ = -1;
  float* realIn_ = nullptr;
  float* imagIn_ = nullptr;
  float* realOut_ = nullptr;
  float* imagOut_ = nullptr;
  float* magnitudes_ = nullptr;
  size_t halfCapacity_ = 0;
  float table_[2 * kTableSize];
};
