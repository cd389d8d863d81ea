// Decodes the Annex A bitstream of a reference vector with the decoder's
// algorithm carried out in double precision instead of the codec's 16/32-bit
// fixed-point arithmetic, and compares the result with the recorded output
// the same way g729_conformance_diff does. The codec itself never runs this:
// the tool tells how far the recorded outputs follow a floating-point or a
// fixed-point computation.
//   g729_float_decode_check <vector folder> <name>
// reads <name>.a.bit and <name>.a.out.pcm. Only speech frames (no erasures)
// are decoded. The LSF vector is decoded with the codec's own integer routine;
// everything after it (cosines, filter coefficients, excitation, gains,
// synthesis, post-filter, high-pass filter) is double precision, at the full
// signal scale, with fixed-codebook pulses of +-1 and a mean energy of 36 dB.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/g729/bitstream.h"
#include "codec/g729/tools/read_file.h"
#include "codec/g729/primitives/fixed_codebook_search.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/tables_gain.h"
#include "codec/g729/primitives/tables_pitch.h"

namespace {

using namespace g729;

constexpr int kFrame = 80;
constexpr int kSub = 40;
// Covers the deepest read of the adaptive vector: a lag of 143, one more for the fraction and nine
// filter taps reach 153 samples back.
constexpr int kHistory = 154;

// A(z) from ten LSP cosines: the products over the even and the odd pairs,
// times (1 + z^-1) and (1 - z^-1), halved.
void LspToLpc(const double* q, double* a) {
  double f[2][6];
  for (int s = 0; s < 2; ++s) {
    double p[11] = {1};
    int n = 0;
    for (int i = s; i < 10; i += 2) {
      // Multiplies p by 1 - 2 q[i] z^-1 + z^-2, which raises its degree n by two; five rounds
      // reach degree 10.
      double np[11] = {0};
      for (int k = 0; k <= n; ++k) {
        np[k] += p[k];
        np[k + 1] -= 2 * q[i] * p[k];
        np[k + 2] += p[k];
      }
      n += 2;
      std::memcpy(p, np, sizeof(p));
    }
    // Six coefficients are enough because the product is symmetric; a[11 - i] below uses the
    // mirror half.
    std::memcpy(f[s], p, sizeof(f[s]));
  }
  // Runs downwards so that each step combines with a lower neighbour that is still unchanged.
  for (int k = 5; k >= 1; --k) {
    f[0][k] += f[0][k - 1];
    f[1][k] -= f[1][k - 1];
  }
  a[0] = 1;
  for (int i = 1; i <= 5; ++i) {
    a[i] = (f[0][i] + f[1][i]) / 2;
    a[11 - i] = (f[0][i] - f[1][i]) / 2;
  }
}

// Multiplies coefficient i by g to the power i, which turns A(z) into A(z/g).
void Weight(const double* a, double g, double* out) {
  double f = 1;
  for (int i = 0; i <= 10; ++i, f *= g) out[i] = a[i] * f;
}

// y[n] = x[n] - sum a[k] y[n-k]; mem holds the last ten outputs, oldest first.
void Synthesis(const double* a, const double* x, double* y, int len, double* mem) {
  // Limits len to 64; the calls here pass 40 and 22.
  double buf[10 + 64];
  std::memcpy(buf, mem, 10 * sizeof(double));
  for (int n = 0; n < len; ++n) {
    double v = x[n];
    for (int k = 1; k <= 10; ++k) v -= a[k] * buf[10 + n - k];
    buf[10 + n] = v;
    y[n] = v;
  }
  std::memcpy(mem, buf + len, 10 * sizeof(double));
}

// Holds the state carried between frames, so one object has to take the frames of a stream in
// order.
struct Decoder {
  G729LsfPredictorMemory lsfMemory{};
  double prevLsp[10];
  double exc[kHistory + kFrame] = {};
  double synMem[10] = {};
  double synth[10 + kFrame] = {};  // ten past samples, then the frame
  double pastEnergy[4] = {-14, -14, -14, -14};
  double sharp = 0.2;
  int prevT0 = 60;
  // post-filter
  double res2[143 + kSub] = {};
  double pstMem[10] = {};
  double preMem = 0;
  double agcGain = 1;
  // high-pass
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  Decoder() {
    G729LsfPredictorMemoryReset(&lsfMemory);
    const double start[10] = {30000, 26000, 21000, 15000, 8000, 0, -8000, -15000, -21000, -26000};
    for (int i = 0; i < 10; ++i) prevLsp[i] = start[i] / 32768.0;
  }

  // Reads syn[-10] onwards, so ten past samples must precede syn. Subframes must come in order
  // because res2, pstMem, preMem and agcGain carry over.
  void PostFilter(const double* a, int t0, double* syn, double* out) {
    double an[11], ad[11];
    Weight(a, 0.55, an);
    Weight(a, 0.7, ad);
    double* res = res2 + 143;
    for (int n = 0; n < kSub; ++n) {
      double v = 0;
      for (int k = 0; k <= 10; ++k) v += an[k] * syn[n - k];
      res[n] = v;
    }
    // Tries seven lags around t0, moved down at the top because res2 keeps 143 past samples: t0 =
    // 142 gives 137..143 instead of 139..145.
    int lo = t0 - 3, hi = lo + 6;
    if (hi > 143) {
      hi = 143;
      lo = hi - 6;
    }
    double best = -1e300;
    int lag = lo;
    // Going down with >= lets the smaller lag win a tie.
    for (int l = hi; l >= lo; --l) {
      double c = 0;
      for (int n = 0; n < kSub; ++n) c += res[n] * res[n - l];
      if (c >= best) {
        best = c;
        lag = l;
      }
    }
    double ener = 0, ener0 = 0;
    for (int n = 0; n < kSub; ++n) {
      ener += res[n - lag] * res[n - lag];
      ener0 += res[n] * res[n];
    }
    if (best < 0) best = 0;
    double ltp[kSub];
    // With a squared correlation under half the product of the two energies, the residual passes
    // on unchanged.
    if (best * best < 0.5 * ener * ener0) {
      for (int n = 0; n < kSub; ++n) ltp[n] = res[n];
    } else {
      double g0, g1;
      if (best > ener) {
        g0 = 1 / 1.5;
        g1 = 0.5 / 1.5;
      } else {
        // The gains add up to 1: best = 80 and ener = 100 give c = 40, g1 = 40/140 = 0.286 and g0
        // = 0.714. At best = ener, g1 reaches the 1/3 used above.
        const double c = 0.5 * best;
        g1 = c / (c + ener);
        g0 = 1 - g1;
      }
      for (int n = 0; n < kSub; ++n) ltp[n] = g0 * res[n] + g1 * res[n - lag];
    }
    // Has to follow the mixing loop, which still reads the old history through res[n - lag].
    std::memmove(res2, res2 + kSub, 143 * sizeof(double));
    // Tilt: 0.8 r1/r0 of the response of A(z/0.55)/A(z/0.7).
    double h[22] = {}, zero[10] = {};
    double u[22] = {};
    for (int i = 0; i <= 10; ++i) u[i] = an[i];
    // Uses a zero memory of its own so that pstMem stays untouched. h[0] is 1, so r0 cannot be
    // zero in the division below.
    Synthesis(ad, u, h, 22, zero);
    double r0 = 0, r1 = 0;
    for (int i = 0; i < 22; ++i) r0 += h[i] * h[i];
    for (int i = 0; i < 21; ++i) r1 += h[i] * h[i + 1];
    const double k = r1 <= 0 ? 0 : 0.8 * r1 / r0;
    const double last = ltp[kSub - 1];
    // Runs backwards so that ltp[n - 1] is still unfiltered; last was saved because the next
    // subframe needs the unfiltered value too.
    for (int n = kSub - 1; n >= 1; --n) ltp[n] -= k * ltp[n - 1];
    ltp[0] -= k * preMem;
    preMem = last;
    Synthesis(ad, ltp, out, kSub, pstMem);
    // Gain control.
    double eo = 0, ei = 0;
    for (int n = 0; n < kSub; ++n) {
      eo += out[n] * out[n];
      ei += syn[n] * syn[n];
    }
    // Avoids dividing by zero; the gain then climbs again from 0.
    if (eo == 0) {
      agcGain = 0;
      return;
    }
    const double g0 = ei == 0 ? 0 : std::sqrt(ei / eo) * 0.1;
    for (int n = 0; n < kSub; ++n) {
      // Moves a tenth of the way to the target per sample: from gain 1 with target 2, g0 is 0.2
      // and the gain goes 1.1, 1.19 and so on.
      agcGain = 0.9 * agcGain + g0;
      out[n] *= agcGain;
    }
  }

  // Decodes one speech frame into 80 samples. Both subframes are synthesised first, then
  // post-filtered, then high-pass filtered.
  void Frame(const uint8_t* bits, int16_t* pcm) {
    int16_t p[kSpeechParamCount];
    G729UnpackSpeech(bits, p);
    const int badPitch = (G729PitchParity(p[2]) + p[3]) & 1;
    const G729LspIndices indices = G729LspIndicesFromWords(p);
    int16_t lsf[10];
    G729DecodeLsf(&indices, &lsfMemory, lsf);
    double lsp[10], mid[10], a[2][11];
    for (int i = 0; i < 10; ++i) {
      lsp[i] = std::cos(lsf[i] / 8192.0);
      // Needs the previous frame's prevLsp, so it comes before the update. The first subframe uses
      // this mean, the second the new values.
      mid[i] = 0.5 * (prevLsp[i] + lsp[i]);
      prevLsp[i] = lsp[i];
    }
    LspToLpc(mid, a[0]);
    LspToLpc(lsp, a[1]);
    int t0 = prevT0, t2[2];
    for (int k = 0; k < 2; ++k) {
      // The first subframe has a parity word after its lag, so its later words sit one place
      // further on than in the second.
      const int16_t* q = p + (k == 0 ? 2 : 7);
      int32_t lag = t0, frac = 0;
      if (k == 0 && badPitch == 0) {
        G729DecodePitchIndexFirst(q[0], &lag, &frac);
        prevT0 = lag;
      } else if (k == 0) {
        // On a parity mismatch the previous lag is reused with fraction 0, and the second
        // subframe's index is decoded around it.
        lag = prevT0;
        prevT0 = prevT0 + 1 > 143 ? 143 : prevT0 + 1;
      } else {
        G729DecodePitchIndexSecond(q[0], t0, &lag, &frac);
        prevT0 = lag;
      }
      t0 = lag;
      t2[k] = lag;
      // Adaptive vector.
      double* e = exc + kHistory + k * kSub;
      int f = -frac, base = -lag;
      // Keeps the filter phase in 0..2: lag 50 with frac 1 gives f = 2 and base = -51, a point 50
      // 1/3 samples back.
      if (f < 0) {
        f += 3;
        base -= 1;
      }
      // Must run upwards: with a short lag it reads samples it has just written, as e[30] at lag
      // 30 reads up to e[10].
      for (int j = 0; j < kSub; ++j) {
        double s = 0;
        for (int i = 0; i < 10; ++i) {
          s += e[base + j - i] * (G729InterpolationFilterExcitation[f + 3 * i] / 32768.0);
          s += e[base + j + 1 + i] * (G729InterpolationFilterExcitation[3 - f + 3 * i] / 32768.0);
        }
        e[j] = s;
      }
      // Fixed code.
      int32_t pos[4];
      G729DecodePulsePositions(q[k == 0 ? 2 : 1], pos);
      const int signs = q[k == 0 ? 3 : 2];
      double code[kSub] = {};
      for (int i = 0; i < 4; ++i) code[pos[i]] = ((signs >> i) & 1) ? 1.0 : -1.0;
      if (lag < kSub) {
        // Uses sharp from the previous subframe's pitch gain; it is updated only after the gains
        // are decoded.
        for (int n = lag; n < kSub; ++n) code[n] += sharp * code[n - lag];
      }
      // Gains.
      const int gi = q[k == 0 ? 4 : 3];
      // The upper three bits pick the row of codebook A and the lower four that of B, each through
      // its index map: 0x35 gives entries 3 and 5.
      const int ra = G729GainIndexMapA[(gi >> 4) & 7], rb = G729GainIndexMapB[gi & 15];
      const double gp = (G729GainCodebookA[ra][0] + G729GainCodebookB[rb][0]) / 16384.0;
      const double g = (G729GainCodebookA[ra][1] + G729GainCodebookB[rb][1]) / 8192.0;
      // The small start value keeps the logarithm finite.
      double energy = 0.01;
      for (int n = 0; n < kSub; ++n) energy += code[n] * code[n];
      const double pred[4] = {0.68, 0.58, 0.34, 0.19};
      double db = 36.0 - 10 * std::log10(energy / kSub);
      // At the start, four separate unit pulses without sharpening give 36 + 9.99 - 1.79 * 14 =
      // 20.93 dB, so gc is about 11.1 times g.
      for (int i = 0; i < 4; ++i) db += pred[i] * pastEnergy[i];
      const double gc = g * std::pow(10.0, db / 20);
      for (int i = 3; i > 0; --i) pastEnergy[i] = pastEnergy[i - 1];
      pastEnergy[0] = 20 * std::log10(g);
      sharp = gp > 0.7945 ? 0.7945 : (gp < 0.2 ? 0.2 : gp);
      // Replaces the adaptive vector by the full excitation, which later subframes read as their
      // past.
      for (int n = 0; n < kSub; ++n) e[n] = gp * e[n] + gc * code[n];
      Synthesis(a[k], e, synth + 10 + k * kSub, kSub, synMem);
    }
    std::memmove(exc, exc + kFrame, kHistory * sizeof(double));
    double out[kFrame];
    PostFilter(a[0], t2[0], synth + 10, out);
    PostFilter(a[1], t2[1], synth + 10 + kSub, out + kSub);
    // Waits until both post-filter calls have read the old samples in front of the frame.
    std::memmove(synth, synth + kFrame, 10 * sizeof(double));
    for (int n = 0; n < kFrame; ++n) {
      const double x0 = out[n];
      // The three input coefficients add up to nearly zero, which removes a constant offset. The
      // memories keep unrounded values; rounding affects pcm alone.
      const double y = 0.93980581 * x0 - 1.8795834 * x1 + 0.93980581 * x2 + 1.9330735 * y1 - 0.93589199 * y2;
      x2 = x1;
      x1 = x0;
      y2 = y1;
      y1 = y;
      const double r = std::round(y);
      // Clips before the cast, since converting an out-of-range double to int16_t is undefined.
      pcm[n] = static_cast<int16_t>(r > 32767 ? 32767 : (r < -32768 ? -32768 : r));
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <vector folder> <name>\n", argv[0]);
    return 2;
  }
  const std::string base = std::string(argv[1]) + "/" + argv[2];
  const std::vector<uint8_t> stream = ReadWholeFile(base + ".a.bit");
  const std::vector<uint8_t> decoded = ReadWholeFile(base + ".a.out.pcm");
  // Frames lie back to back without length bytes; an incomplete last frame is dropped.
  const size_t frames = stream.size() / kSpeechFrameBytes;
  if (frames == 0 || decoded.size() < frames * kFrame * 2) {
    std::fprintf(stderr, "cannot read the vector %s\n", base.c_str());
    return 1;
  }
  Decoder decoder;
  double signal = 0, noise = 0;
  size_t same = 0, samples = 0, sameSamples = 0;
  for (size_t f = 0; f < frames; ++f) {
    int16_t pcm[kFrame];
    decoder.Frame(stream.data() + f * kSpeechFrameBytes, pcm);
    bool equal = true;
    for (int n = 0; n < kFrame; ++n) {
      const size_t at = 2 * (f * kFrame + n);
      const int16_t want = static_cast<int16_t>(decoded[at] | (decoded[at + 1] << 8));
      const double d = static_cast<double>(pcm[n]) - want;
      signal += static_cast<double>(want) * want;
      noise += d * d;
      equal = equal && d == 0;
      sameSamples += d == 0;
      ++samples;
    }
    same += equal;
  }
  // An exact match has zero noise, so 999 is printed in place of an infinite ratio.
  std::printf("%s.a in double precision: %zu of %zu frames and %zu of %zu samples alike, SNR %.2f dB\n",
              argv[2], same, frames, sameSamples, samples,
              noise > 0 ? 10.0 * std::log10(signal / noise) : 999.0);
  return 0;
}
