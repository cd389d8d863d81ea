// Audio analyser buffers and their reset.
#include "ui/audio_analyser.h"

#include <cstring>

#include "runtime/heap.h"
#include "runtime/locks.h"

namespace {

// Integer division gives 513 bins for a size of 1024 and 3 for a size of 5. Creation and reset
// both take the count from here, so the length cleared stays equal to the length allocated.
size_t Bins(const AudioAnalyser* a) { return static_cast<size_t>(a->size) / 2 + 1; }

}  // namespace

AudioAnalyser* AudioAnalyserCreate(LONG bands, LONG channels, LONG size) {
  // The upper bounds also keep the products below small: at most 4096 x 64 = 262144 cells and
  // 65536 x 64 = 4194304 samples.
  if (bands <= 0 || channels <= 0 || size <= 0 || size > 65536 || bands > 4096 || channels > 64) {
    return nullptr;
  }
  AudioAnalyser* a = new AudioAnalyser();
  a->bands = bands;
  a->channels = channels;
  a->size = size;
  size_t cells = static_cast<size_t>(bands) * channels;
  a->levels = MemAllocArray<LONG>(cells);
  a->peakLevels = MemAllocArray<LONG>(cells);
  a->channelPeaks = MemAllocArray<LONG>(channels);
  a->samples = MemAllocArray<int16_t>(static_cast<size_t>(size) * channels);
  for (double*& w : a->work) w = MemAllocArray<double>(size);
  for (AudioSpectrumBin*& s : a->spectrum) s = MemAllocArray<AudioSpectrumBin>(Bins(a));
  return a;
}

AudioAnalyser::~AudioAnalyser() {
  MemFree(levels);
  MemFree(peakLevels);
  MemFree(channelPeaks);
  MemFree(samples);
  for (double* w : work) MemFree(w);
  for (AudioSpectrumBin* s : spectrum) MemFree(s);
}

// Takes no lock, so the caller must make sure that no other thread still feeds or reads the
// analyser. Null is accepted, since delete ignores it.
void AudioAnalyserDelete(AudioAnalyser* a) { delete a; }

void VYNAudioAnalyserReset(AudioAnalyser* a) {
  if (!a) return;
  SectionLock lock(a->lock);
  size_t cells = static_cast<size_t>(a->bands) * a->channels;
  // Each buffer is tested on its own, so an absent one is skipped and the others are still
  // cleared.
  if (a->levels) memset(a->levels, 0, cells * sizeof(LONG));
  if (a->peakLevels) memset(a->peakLevels, 0, cells * sizeof(LONG));
  if (a->channelPeaks) memset(a->channelPeaks, 0, a->channels * sizeof(LONG));
  if (a->samples) memset(a->samples, 0, static_cast<size_t>(a->size) * a->channels * sizeof(int16_t));
  for (double* w : a->work) {
    if (w) memset(w, 0, static_cast<size_t>(a->size) * sizeof(double));
  }
  for (AudioSpectrumBin* s : a->spectrum) {
    if (s) memset(s, 0, Bins(a) * sizeof(AudioSpectrumBin));
  }
  a->samplesWritten = 0;
  a->framesAnalysed = 0;
  a->flags = 0;
}
