// Spectrum transform of the audio scope (see fft.h).
#include "ui/fft.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstring>

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr double kTableStep = 0.0006544984877109528;

// A zero-filled block of count elements from the process heap; a size that
// would overflow gives a one-byte block.
template <typename T>
T* ZeroBlock(size_t count) {
  size_t bytes = count * sizeof(T);
  if (count != 0 && bytes / count != sizeof(T)) bytes = 1;
  if (bytes == 0) bytes = 1;
  return static_cast<T*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
}

void FreeBlock(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

// Each pass moves the lowest bit of value onto the low end of result, so the first bit out ends up
// highest: 6 in 5 bits, 00110, becomes 01100, or 12.
uint32_t ReverseBits(uint32_t value, int bits) {
  uint32_t result = 0;
  for (int i = 0; i < bits; ++i) {
    result = (result << 1) | (value & 1);
    value >>= 1;
  }
  return result;
}

}  // namespace

void SpectrumFFT::Clear() {
  for (float* values : {realIn_, imagIn_, realOut_, imagOut_}) {
    if (values) std::fill(values, values + halfCapacity_, 0.0f);
  }
  if (magnitudes_ && capacity_ > 0) std::fill(magnitudes_, magnitudes_ + capacity_, 0.0f);
}

SpectrumFFT::SpectrumFFT(LONG capacity, LONG frames) : capacity_(capacity), frames_(frames) {
  // A negative capacity becomes 0 before the unsigned cast, which would otherwise turn it into a
  // huge count.
  size_t capacityCount = capacity > 0 ? static_cast<size_t>(capacity) : 0;
  halfCapacity_ = capacityCount / 2;
  realIn_ = ZeroBlock<float>(halfCapacity_);
  imagIn_ = ZeroBlock<float>(halfCapacity_);
  realOut_ = ZeroBlock<float>(halfCapacity_);
  imagOut_ = ZeroBlock<float>(halfCapacity_);
  magnitudes_ = ZeroBlock<float>(capacityCount);
  BuildTables();
  LONG half = frames / 2;
  bitCount_ = -1;
  if (half > 1) {
    // Takes the lowest set bit, which equals the base-2 logarithm only for a power of two: 64
    // frames give half 32 and bit 5. 96 frames give half 48 and bit 4, and since 1 << 4 is not 48,
    // Transform later refuses the count.
    for (int bit = 0; bit < 31; ++bit) {
      if (half & (1L << bit)) {
        bitCount_ = bit;
        break;
      }
    }
  }
}

SpectrumFFT::~SpectrumFFT() {
  for (uint32_t*& table : reversal_) {
    FreeBlock(table);
    table = nullptr;
  }
  FreeBlock(realIn_);
  FreeBlock(imagIn_);
  FreeBlock(realOut_);
  FreeBlock(imagOut_);
  FreeBlock(magnitudes_);
}

void SpectrumFFT::BuildTables() {
  for (int n = 1; n <= kReversalTables; ++n) {
    uint32_t count = 1u << n;
    uint32_t* table = ZeroBlock<uint32_t>(count);
    reversal_[n - 1] = table;
    // A table that could not be allocated stays null, and Transform then computes those indices
    // with ReverseBits.
    if (!table) continue;
    for (uint32_t j = 0; j < count; ++j) table[j] = ReverseBits(j, n);
  }
  double angle = 0;
  for (int k = 0; k < kTableSize; ++k) {
    // Negated because Transform starts its recurrence one and two steps before angle 0.
    table_[k] = static_cast<float>(std::sin(-angle));
    table_[kTableSize + k] = static_cast<float>(std::cos(-angle));
    angle += kTableStep;
  }
}

// Wraps the angle into one turn and truncates to a table entry. For block 2, twice delta is
// exactly kTwoPi and wraps to index 0; for block 8, delta gives 9600 / 8 = 1200.
int SpectrumFFT::TableIndex(float angle) const {
  while (angle >= kTwoPi) angle -= kTwoPi;
  if (angle < 0) angle = 0;
  int index = static_cast<int>(static_cast<float>(kTableSize) * angle / kTwoPi);
  // Rounding may reach the end of the table for an angle just below 2 pi.
  if (index >= kTableSize) index = kTableSize - 1;
  return index;
}

bool SpectrumFFT::Transform(LONG count, const float* realIn, const float* imagIn, float* realOut,
                            float* imagOut) const {
  if (count < 2 || bitCount_ < 0 || count != (1L << bitCount_) || !realIn || !realOut || !imagOut) {
    return false;
  }
  const uint32_t* reversal = bitCount_ <= kReversalTables && bitCount_ > 0 ? reversal_[bitCount_ - 1] : nullptr;
  // Scatters the input into bit-reversed order so that the passes below can work in place. The
  // outputs must not overlap the inputs, or values would be overwritten before they are read.
  for (LONG i = 0; i < count; ++i) {
    uint32_t r = reversal ? reversal[i] : ReverseBits(static_cast<uint32_t>(i), bitCount_);
    realOut[r] = realIn[i];
    imagOut[r] = imagIn ? imagIn[i] : 0.0f;
  }
  for (LONG block = 2; block <= count; block <<= 1) {
    float delta = kTwoPi / static_cast<float>(block);
    int index2 = TableIndex(2.0f * delta);
    int index1 = TableIndex(delta);
    float sm2 = Sine(index2), cm2 = Cosine(index2);
    float sm1 = Sine(index1), cm1 = Cosine(index1);
    float w = 2.0f * cm1;
    LONG half = block / 2;
    for (LONG start = 0; start < count; start += block) {
      float a2 = cm2, a1 = cm1, i2 = sm2, i1 = sm1;
      for (LONG j = start; j < start + half; ++j) {
        // Uses cos(x + d) = 2 cos(d) cos(x) - cos(x - d), and the same for the sine, to step the
        // twiddle without a table lookup. The first step gives a0 = 1 and i0 = 0; in a block of 8
        // the second gives about 0.7071 for both.
        float a0 = w * a1 - a2;
        a2 = a1;
        a1 = a0;
        float i0 = w * i1 - i2;
        i2 = i1;
        i1 = i0;
        LONG k = j + half;
        float tr = a0 * realOut[k] - i0 * imagOut[k];
        float ti = a0 * imagOut[k] + i0 * realOut[k];
        realOut[k] = realOut[j] - tr;
        imagOut[k] = imagOut[j] - ti;
        realOut[j] += tr;
        imagOut[j] += ti;
      }
    }
  }
  return true;
}

float SpectrumFFT::Magnitude(float x, float y) {
  float s = x * x + y * y;
  uint32_t bits;
  std::memcpy(&bits, &s, sizeof(bits));
  bits = 0x5F375A84u - (bits >> 1);
  float estimate;
  std::memcpy(&estimate, &bits, sizeof(estimate));
  estimate = estimate * (1.5f - estimate * estimate * s * 0.5f);
  // The estimate is 1/sqrt(s), so its reciprocal is the length. For s = 0 the estimate stays
  // finite, about 2e19, and the result is a tiny positive number.
  return 1.0f / estimate;
}

bool SpectrumFFT::ComputeSpectrum(const SpectrumSampleReader& reader) {
  LONG n = frames_;
  LONG m = n / 2;
  if (m < 2 || static_cast<size_t>(m) > halfCapacity_ || static_cast<size_t>(n) > halfCapacity_ * 2 ||
      !realIn_ || !magnitudes_) {
    return false;
  }
  for (LONG j = 0; j < m; ++j) {
    // Even samples become real parts and odd ones imaginary parts, so 64 samples need only a
    // 32-point transform.
    realIn_[j] = static_cast<float>(reader.Sample(2 * j));
    imagIn_[j] = static_cast<float>(reader.Sample(2 * j + 1));
  }
  if (!Transform(m, realIn_, imagIn_, realOut_, imagOut_)) return false;
  const float* re = realOut_;
  const float* im = imagOut_;
  double theta = 3.141592653589793 / m;
  // Equals cos(theta) - 1, written without subtracting two nearly equal numbers.
  float wpr = static_cast<float>(-2.0 * std::sin(theta / 2) * std::sin(theta / 2));
  float wpi = static_cast<float>(std::sin(theta));
  float wr = 1.0f + wpr;
  float wi = wpi;
  LONG quarter = n / 4;
  for (LONG j = 1; j < quarter; ++j) {
    // Bins j and m - j come from the same mirrored pair: with N = 64, 1 goes with 31 and 15 with
    // 17, which leaves 16 for after the loop.
    LONG i = m - j;
    float h1r = (re[j] + re[i]) / 2;
    float h1i = (im[j] - im[i]) / 2;
    float h2r = (im[j] + im[i]) / 2;
    float h2i = -(re[j] - re[i]) / 2;
    magnitudes_[j] = Magnitude(h1r + wr * h2r - wi * h2i, h1i + wr * h2i + wi * h2r);
    magnitudes_[i] = Magnitude(h1r - wr * h2r + wi * h2i, -h1i + wr * h2i + wi * h2r);
    float next = wr;
    wr = wr + wr * wpr - wi * wpi;
    wi = wi + wi * wpr + next * wpi;
  }
  // Point 0 is its own mirror: the sum is the zero-frequency term and the difference the term at
  // half the sample rate, so bin 0 combines both.
  magnitudes_[0] = Magnitude(re[0] + im[0], re[0] - im[0]);
  magnitudes_[quarter] = Magnitude(re[quarter], im[quarter]);
  return true;
}
