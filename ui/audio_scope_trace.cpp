// The oscilloscope mode of the audio scope (see audio_scope.h).
#include <windows.h>

#include <vector>

#include "runtime/scoped_handle.h"
#include "ui/audio_scope.h"
#include "ui/skin_draw.h"

namespace {

// A pen of an ARGB colour (alpha dropped); the null pen for width or colour 0.
HPEN CreateColorPen(DWORD color, LONG width) {
  return CreatePen(width == 0 || color == 0 ? PS_NULL : PS_SOLID, width, SkinColorToColorRef(color));
}

}  // namespace

int AudioScopePaintTrace(AudioSpectrumData* a, HDC dc, const RECT& element) {
  if (!a || !dc) return 0;
  const LONG width = element.right - element.left, height = element.bottom - element.top;
  if (width <= 0 || height <= 0) return 0;
  LONG processed = a->sampleWidth < a->sampleWidthToProcess ? a->sampleWidth : a->sampleWidthToProcess;
  if (processed > static_cast<LONG>(a->samples.size())) processed = static_cast<LONG>(a->samples.size());
  const LONG half = processed / 2;  // 16-bit samples in the window
  const LONG channels = a->channels == 2 ? 2 : 1;
  const LONG perChannel = half / channels;
  if (perChannel < 2) return 0;
  if (a->traceScale <= 0) a->traceScale = static_cast<double>(width) / channels;
  if (a->traceCentre <= 0) a->traceCentre = height / 2.0;
  if (a->traceGain <= 0) {
    float divisor = a->freqDivisor > 0 ? a->freqDivisor : 1.0f;
    a->traceGain = width / divisor / 32767.0;
  }
  const double step = a->traceScale / perChannel;
  const int16_t* samples = reinterpret_cast<const int16_t*>(a->samples.data());
  std::vector<POINT> first, second;
  LONG index = 0;
  for (LONG i = 0; i + channels - 1 < half; i += channels, ++index) {
    const double x = step * index;
    for (LONG c = 0; c < channels; ++c) {
      LONG y = static_cast<LONG>(samples[i + c] * a->traceGain + a->traceCentre);
      // A trace taller than the element turns its gain down.
      if (y > height) a->traceGain -= 0.00001;
      if (index == 0) continue;
      std::vector<POINT>& line = c == 0 ? first : second;
      const LONG px = static_cast<LONG>(c == 0 ? x : x + a->traceScale);
      line.push_back({px, y});
      if (a->subMode) {
        line.push_back({px, static_cast<LONG>(2 * a->traceCentre) - y});
        line.push_back({px, static_cast<LONG>(a->traceCentre)});
      }
    }
  }
  ScopedGdiObject pen(CreateColorPen(a->lineColor, a->lineSize));
  ScopedSelectObject chosen(dc, pen.get());
  if (first.size() > 1) Polyline(dc, first.data(), static_cast<int>(first.size()));
  if (second.size() > 1) Polyline(dc, second.data(), static_cast<int>(second.size()));
  return 1;
}
