// The audio scope's analyser and spectrum bars (see audio_scope.h).
#include "ui/audio_scope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/audio_levels.h"
#include "runtime/scoped_handle.h"
#include "ui/skin_draw.h"
#include "ui/skin_image.h"

namespace {

// The bar value that stands for full height: the painter caps values here and divides by it when
// scaling to pixels.
constexpr LONG kBarLimit = 12287;  // 0x2FFF
constexpr LONG kMaxSampleRate = 384000;
constexpr LONG kMaxSampleWidth = 1 << 20;
// Bounds each per-bar array to 8192 x 2 channels = 16384 values.
constexpr LONG kMaxBars = 8192;

LONG AtLeastOne(LONG value) { return value < 1 ? 1 : value; }

// A loaded bitmap of a holder, or null.
HBITMAP BitmapOf(const LockedSharedPointer<GdiObjectRecord>& image) {
  return image.IsSet() && image->handle && image->width > 0 && image->height > 0
             ? static_cast<HBITMAP>(image->handle)
             : nullptr;
}

// Copies a part of a bitmap to the DC (SRCCOPY).
void CopyFromBitmap(HDC dc, LONG x, LONG y, LONG width, LONG height, HBITMAP bitmap, LONG sourceX,
                    LONG sourceY) {
  if (width <= 0 || height <= 0) return;
  ScopedBitmapDC memory(dc, bitmap);
  if (!memory) return;
  BitBlt(dc, x, y, width, height, memory.get(), sourceX, sourceY, SRCCOPY);
}

void LoadScopeBitmap(const std::string& path, std::string* loadedPath,
                     LockedSharedPointer<GdiObjectRecord>* image) {
  if (path.empty()) {
    loadedPath->clear();
    image->Release();
    return;
  }
  // The path is recorded before loading, so a load that failed leaves the path without a bitmap.
  // Testing for both makes the next call try again.
  if (path == *loadedPath && BitmapOf(*image)) return;
  *loadedPath = path;
  image->Release();
  SKINLoadImage(path.c_str(), image, 32, nullptr, nullptr);
}

}  // namespace

// Set-up and painting call this while they already hold the lock, so the lock has to let its
// owning thread enter again. The band table is left alone, as it depends on settings and not on
// samples. Peaks are rows counted from the top, so 0 puts them at the top edge, from where they
// fall.
void VYNAudioAnalyserReset(AudioSpectrumData* a) {
  if (!a) return;
  SectionLock guard(a->lock);
  std::fill(a->samples.begin(), a->samples.end(), 0);
  std::fill(a->barValues.begin(), a->barValues.end(), 0);
  std::fill(a->storedHeights.begin(), a->storedHeights.end(), 0);
  std::fill(a->peaks.begin(), a->peaks.end(), 0);
  if (a->fft) a->fft->Clear();
}

int AudioScopeLoadBitmaps(AudioSpectrumData* analyser, const std::string& back, const std::string& power,
                          const std::string& peak) {
  if (!analyser) return 0;
  SectionLock guard(analyser->lock);
  LoadScopeBitmap(back, &analyser->backPath, &analyser->backImage);
  LoadScopeBitmap(power, &analyser->powerPath, &analyser->powerImage);
  LoadScopeBitmap(peak, &analyser->peakPath, &analyser->peakImage);
  // The bitmap's size replaces the bar size, so AudioScopeDefaults must run before this; run
  // later, it would overwrite both values.
  if (BitmapOf(analyser->powerImage)) {
    analyser->barWidth = analyser->powerImage->width;
    analyser->barHeight = analyser->powerImage->height;
  }
  return 1;
}

void AudioScopeDefaults(AudioSpectrumData* analyser, LONG width, LONG height) {
  if (!analyser) return;
  analyser->width = width;
  analyser->sensibility = width / 2;
  analyser->powerDecay = height / 10;
  analyser->peakHeight = AtLeastOne(height / 50);
  analyser->peakSeparation = AtLeastOne(height / 10);
  analyser->peakSensibility = AtLeastOne(height / 5);
  analyser->barWidth = AtLeastOne(height / 10);
  analyser->barHeight = AtLeastOne(height);
  analyser->barSeparation = AtLeastOne(height / 50);
  analyser->barGridHeight = AtLeastOne(height / 50);
  analyser->barGridSeparation = AtLeastOne(height / 50);
  // One hundredth of a second's worth of the rate: 8000 gives 80, which set-up then rounds up to
  // 128. The sample rate must therefore be set before the defaults are taken.
  analyser->sampleWidth = analyser->sampleRate / 100;
}

int AudioScopeSetup(AudioSpectrumData* analyser) {
  if (!analyser) return 0;
  SectionLock guard(analyser->lock);
  // Page settings are bounded, so that no setting asks for a huge buffer.
  auto clamp = [](LONG value, LONG low, LONG high) { return value < low ? low : value > high ? high : value; };
  analyser->sampleRate = clamp(analyser->sampleRate, 1, kMaxSampleRate);
  analyser->sampleWidth = clamp(analyser->sampleWidth, 0, kMaxSampleWidth);
  analyser->sampleWidthToProcess = clamp(analyser->sampleWidthToProcess, 0, kMaxSampleWidth);
  analyser->width = clamp(analyser->width, 0, kMaxBars);
  analyser->sampleWidth = static_cast<LONG>(NextPowerOfTwo(static_cast<uint32_t>(analyser->sampleWidth > 0 ? analyser->sampleWidth : 0)));
  analyser->sampleWidthToProcess = static_cast<LONG>(
      NextPowerOfTwo(static_cast<uint32_t>(analyser->sampleWidthToProcess > 0 ? analyser->sampleWidthToProcess : 0)));
  if (analyser->channels < 1) analyser->channels = 1;
  if (analyser->channels > 2) analyser->channels = 2;
  if (analyser->bitsPerSample != 8) analyser->bitsPerSample = 16;
  // Buffers are sized only now, after the bar count, channels and window have been bounded and
  // rounded.
  analyser->samples.assign(static_cast<size_t>(analyser->sampleWidth), 0);
  size_t bars = static_cast<size_t>(analyser->width) * analyser->channels;
  analyser->barValues.assign(bars, 0);
  analyser->storedHeights.assign(bars, 0);
  analyser->peaks.assign(bars, 0);
  // 16-bit stereo takes 4 bytes a frame, so a window of 128 bytes gives the transform 32 frames.
  LONG frameBytes = analyser->bitsPerSample / 8 * analyser->channels;
  LONG frames = analyser->sampleWidthToProcess / (frameBytes > 0 ? frameBytes : 1);
  analyser->fft.reset(new SpectrumFFT(analyser->sampleRate, frames));
  // Marks the band table as stale. Painting otherwise rebuilds it only when the number of bins
  // changes, so a new sensibility takes effect through here.
  analyser->binCount = -1;
  VYNAudioAnalyserReset(analyser);
  return 1;
}

void AudioScopeFeed(AudioSpectrumData* analyser, const BYTE* data, size_t size) {
  if (!analyser) return;
  SectionLock guard(analyser->lock);
  // Clearing first means a null window leaves pure silence and a short one has no old samples
  // behind it. Bytes beyond the buffer are dropped: of 200 bytes, a 128-byte buffer keeps the
  // first 128.
  std::fill(analyser->samples.begin(), analyser->samples.end(), 0);
  if (!data) return;
  size_t count = size < analyser->samples.size() ? size : analyser->samples.size();
  if (count) std::memcpy(analyser->samples.data(), data, count);
}

namespace {

// Positions and weights of the bins on the bars' logarithmic scale.
void BuildBandTable(AudioSpectrumData* a, LONG bins) {
  a->bandPositions.assign(static_cast<size_t>(bins), 0.0f);
  a->bandWeights.assign(static_cast<size_t>(bins), 0.0f);
  a->binCount = bins;
  // Bin i of an N-frame window stands for i x rate / N.
  float step = static_cast<float>(a->fft->capacity()) / static_cast<float>(a->fft->frames());
  float top = step * static_cast<float>(bins);
  // Spreads 20 Hz up to the top frequency over positions 0 to sensibility. With a step of 250, 16
  // bins and a sensibility of 100, top is 4000 and scale about 43.5, so bin 1 (250 Hz) lands near
  // 47.7.
  float scale = static_cast<float>(a->sensibility) / (std::log10(top) - std::log10(20.0f));
  for (LONG i = 0; i < bins; ++i) {
    float frequency = step * static_cast<float>(i);
    // Frequencies below 20 Hz get negative positions, and bin 0 gets minus infinity, which the
    // painter skips.
    float position = (std::log10(frequency) - std::log10(20.0f)) * scale;
    a->bandPositions[i] = position;
    // Position and its sinh share their sign, so the product is not negative and a finite weight
    // is at least 0.01, growing with the distance from 20 Hz.
    a->bandWeights[i] = std::sinh(position * 6.2831855f / top) * position + 0.01f;
  }
}

}  // namespace

int AudioScopePaint(AudioSpectrumData* a, HDC dc, const RECT& element) {
  if (!a || !dc) return 0;
  SectionLock guard(a->lock);
  // A scope that was not painted for a while (hidden, covered) does not go
  // on from the bars and peaks it had then. (Before its first paint the
  // set-up has cleared them.)
  const DWORD now = GetTickCount();
  const LONG interval = a->refreshInterval > 0 ? a->refreshInterval : 40;
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms. At an interval of 40 the buffers are cleared after more than 400 ms.
  if (a->lastPaint && now - a->lastPaint > 10 * static_cast<DWORD>(interval)) VYNAudioAnalyserReset(a);
  a->lastPaint = now;
  // Comes before the run check, so a stopped scope still shows its background.
  SKINTileImage(dc, RECT{0, 0, element.right - element.left, element.bottom - element.top}, a->backImage);
  if (a->runCount > 0 && a->mode == 1) {
    AudioScopePaintTrace(a, dc, element);
    return 0;
  }
  if (a->runCount <= 0 || a->mode != 0 || !a->fft || a->width <= 0) return 0;
  LONG height = element.bottom - element.top;
  LONG stereo = a->channels == 2;
  LONG bytes = a->bitsPerSample / 8;
  // Level divisor, reduced by the gain percentage.
  float divisor = a->signalDivisor;
  // A gain of 50 halves the divisor and so doubles the bars. From 100 on it would reach zero or
  // less, and 1 takes its place.
  if (a->gain > 0) divisor -= static_cast<float>(divisor * a->gain / 100.0);
  if (divisor <= 0) divisor = 1.0f;
  ScopedGdiObject barBrush(SKINCreateBrush(dc, a->barColor));
  ScopedGdiObject peakBrush(SKINCreateBrush(dc, a->peakColor));
  LONG channelStep = a->barWidth * a->width;
  for (LONG channel = 0; channel < a->channels; ++channel) {
    SpectrumSampleReader reader;
    const bool ready = reader.Init(stereo, a->samples.data(), bytes, 0);
    reader.size = a->samples.size();
    if (channel == 1) reader.channelMode = 1;  // the second channel of each pair
    LONG* values = a->barValues.data() + channel * a->width;
    // Bars that the bins do not reach stay at 0.
    std::fill(values, values + a->width, 0);
    if (!ready || !a->fft->ComputeSpectrum(reader)) continue;
    LONG readerFrames = a->fft->frames();
    // A frequency divisor of 2 keeps the lower half of the spectrum: 32 frames give 8 bins instead
    // of 16. The cap below holds for divisors under 1, which would read past the half spectrum.
    LONG bins = static_cast<LONG>(static_cast<float>(readerFrames / 2) / a->freqDivisor);
    if (bins > readerFrames / 2) bins = readerFrames / 2;
    if (bins != a->binCount) BuildBandTable(a, bins);
    LONG bar = 0;
    LONG largest = 0;
    for (LONG i = 0; i < bins; ++i) {
      float position = a->bandPositions[i];
      // Bin 0 (no frequency) has no place on the scale.
      if (!std::isfinite(position) || !std::isfinite(a->bandWeights[i])) continue;
      float value = a->fft->magnitudes()[i] * a->bandWeights[i];
      if (value > 0) value /= divisor;
      if (value > static_cast<float>(largest)) largest = static_cast<LONG>(value);
      // A bin whose position lies beyond the current bar closes that bar with the largest value so
      // far, its own included. Each bin closes at most one bar, so widely spaced low bins fill one
      // bar each (position 47.7 closes only bar 0), and later bins merge once positions fall
      // behind the bar number.
      if (bar < a->width && std::fabs(std::trunc(position)) > static_cast<float>(bar)) {
        values[bar] = largest < kBarLimit ? largest : kBarLimit;
        largest = 0;
        ++bar;
      }
    }
    // Bins left over after the last closed bar share the next one, if there is room.
    if (bar < a->width) values[bar] = largest;
    LONG* stored = a->storedHeights.data() + channel * a->width;
    LONG* peaks = a->peaks.data() + channel * a->width;
    LONG base = channel * channelStep;
    for (LONG i = 0; i < a->width; ++i) {
      // Bars rise at once but sink by a fixed step per paint: a decay of 10 takes off 1100, so a
      // full bar of 12287 needs 12 silent paints to reach 0.
      if (values[i] < stored[i]) {
        stored[i] -= 110 * a->powerDecay;
        if (stored[i] < 0) stored[i] = 0;
      } else {
        stored[i] = values[i];
      }
      // Widened to 64 bits so the product cannot overflow. A value of 6144 with a bar height of
      // 100 gives 50.
      LONG barHeight = static_cast<LONG>(static_cast<long long>(stored[i]) * a->barHeight / kBarLimit);
      // The leftover bar is stored without the cap, so the height is limited here and y cannot
      // become negative.
      if (barHeight > a->barHeight) barHeight = a->barHeight;
      LONG y = a->barHeight - barHeight;
      LONG x = base + a->barWidth * i;
      LONG right = x + a->barWidth - a->barSeparation;
      HBITMAP power = BitmapOf(a->powerImage);
      if (!a->onlyPaintPeaks && power) {
        // The source row equals the target row, so a rising bar uncovers the bitmap from the
        // bottom up instead of shifting it.
        CopyFromBitmap(dc, x, y, a->barWidth, height, power, 0, y);
      } else if (!a->onlyPaintPeaks) {
        // Flipped bars hang from the top: with height 100 and y 75 the box covers rows 0 to 25
        // instead of 75 to 100.
        RECT box = a->flip ? RECT{x, 0, right, height - y} : RECT{x, y, right, height};
        FillRect(dc, &box, static_cast<HBRUSH>(barBrush.get()));
      }
      if (a->paintPeaks) {
        // A reference into the stored peaks, so the row carries over to the next paint and the
        // mark falls step by step.
        LONG& p = peaks[i];
        if (a->onlyPaintPeaks) {
          p = y;
        } else if (y < p) {
          p = y;
          // Rows grow downwards, so a smaller y lifts the mark. For a bar almost at the bottom the
          // separation is cancelled out: with height 100, peak height 2 and separation 10, y 99
          // gives p 108, and the mark is drawn at 98, on the last two rows.
          if (y > height - a->peakHeight) p = a->peakSeparation - a->peakHeight + height;
        } else if (y > p) {
          p += a->peakSensibility;
          if (p > height) p = height;
        }
        LONG top = p - a->peakSeparation;
        if (top < 0) top = 0;
        if (HBITMAP peakBitmap = BitmapOf(a->peakImage)) {
          CopyFromBitmap(dc, x, top, a->peakImage->width, a->peakHeight, peakBitmap, 0, top);
          continue;
        }
        // Flipping mirrors the mark within the bar height: top 98 with peak height 2 and bar
        // height 100 gives rows 0 to 2.
        RECT box = a->flip ? RECT{x, a->barHeight - top - a->peakHeight, right, a->barHeight - top}
                           : RECT{x, top, right, top + a->peakHeight};
        FillRect(dc, &box, static_cast<HBRUSH>(peakBrush.get()));
      }
    }
  }
  return 0;
}
