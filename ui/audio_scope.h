// The audio scope's analyser: its settings, the window of samples it was
// given, the spectrum work record, the per-bar heights and falling peaks,
// and the painting of spectrum bars.
//
// The analyser's lock guards every field: audio threads fill the sample
// window, the page's thread paints. Settings change only while the scope is
// set up (AudioScopeSetup) on the page's thread.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/locks.h"
#include "runtime/records.h"
#include "ui/fft.h"

struct AudioSpectrumData {
  CriticalSection lock;
  LONG runCount = 0;
  // Settings (the scope's "AS" properties).
  LONG mode = 0;           // 0 spectrum bars, 1 oscilloscope
  LONG sampleRate = 8000;
  LONG bitsPerSample = 16;
  LONG channels = 1;
  LONG refreshInterval = 40;
  LONG sampleWidth = 128;            // bytes per tick, a power of two
  LONG sampleWidthToProcess = 128;   // a power of two
  LONG width = 0;                    // bars
  LONG sensibility = 0;
  float freqDivisor = 1.0f;
  float signalDivisor = 1.0f;
  double gain = 0.0;
  LONG powerDecay = 0;
  LONG peakHeight = 1;
  LONG peakSeparation = 1;
  LONG peakSensibility = 1;
  LONG barWidth = 1;
  LONG barHeight = 1;
  LONG barSeparation = 1;
  LONG barGridHeight = 1;
  LONG barGridSeparation = 1;
  LONG usesBlend = 0;
  LONG paintPeaks = 1;
  LONG onlyPaintPeaks = 0;
  LONG flip = 0;
  DWORD barColor = 0xFFFFFFFF;
  DWORD peakColor = 0xFFFFFFFF;
  // Oscilloscope (mode 1): line colour and width, the mirror sub-mode, and
  // the horizontal scale, centre line and vertical gain (0 until the first
  // trace sets them from the element's size; a trace too tall for the
  // element lowers the gain).
  DWORD lineColor = 0xFFFFFFFF;
  LONG lineSize = 1;
  LONG subMode = 0;
  double traceScale = 0;
  double traceCentre = 0;
  double traceGain = 0;
  // Bitmaps (32-bit): the background tiled under the bars, the power bitmap
  // whose columns are the bars, the peak bitmap of the peaks; each with the
  // path it was loaded from (empty holders when none).
  std::string backPath, powerPath, peakPath;
  LockedSharedPointer<GdiObjectRecord> backImage, powerImage, peakImage;
  // Buffers (made by AudioScopeSetup).
  std::vector<BYTE> samples;      // sampleWidth bytes
  std::unique_ptr<SpectrumFFT> fft;
  std::vector<LONG> barValues;    // width x channels
  std::vector<LONG> storedHeights;
  std::vector<LONG> peaks;
  // Band table: position and weight of each bin, for binCount bins.
  std::vector<float> bandPositions;
  std::vector<float> bandWeights;
  LONG binCount = -1;
  // When the scope last painted (tick count; 0 before its first paint): a
  // scope that has not painted for more than ten refresh intervals starts
  // again from cleared buffers.
  DWORD lastPaint = 0;
};

// Under the lock: the sample window, the bar values, stored heights and
// peaks and the transform's arrays to 0; sizes and buffers kept.
void VYNAudioAnalyserReset(AudioSpectrumData* analyser);

// Loads the scope's bitmaps from the paths (each only when its path is not
// empty and differs from the one loaded): the background, the power bitmap
// (whose width and height become the bar width and height) and the peak
// bitmap. An empty path lets its bitmap go. 1.
int AudioScopeLoadBitmaps(AudioSpectrumData* analyser, const std::string& back,
                          const std::string& power, const std::string& peak);
// Rounds sizes to powers of two and (re)makes every buffer for the
// settings; levels, peaks and the band table start cleared. 1.
int AudioScopeSetup(AudioSpectrumData* analyser);
// Defaults of the settings that depend on the element's size.
void AudioScopeDefaults(AudioSpectrumData* analyser, LONG width, LONG height);
// Copies a window of PCM bytes into the sample buffer (the rest silent).
void AudioScopeFeed(AudioSpectrumData* analyser, const BYTE* data, size_t size);
// Runs the transform over the sample buffer and paints the spectrum bars
// and peaks of every channel into the element rectangle (element
// coordinates), or in mode 1 the oscilloscope trace. Nothing while the
// scope does not run. 0.
int AudioScopePaint(AudioSpectrumData* analyser, HDC dc, const RECT& element);
// The oscilloscope trace of the sample window (16-bit samples; channel 2 to
// the right of channel 1), mirrored about the centre line in sub-mode 1.
// The caller holds the analyser's lock. 1 when drawn.
int AudioScopePaintTrace(AudioSpectrumData* analyser, HDC dc, const RECT& element);
