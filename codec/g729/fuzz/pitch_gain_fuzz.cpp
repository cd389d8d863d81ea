// Fuzz target over the pitch, algebraic-codebook and gain primitives:
// arbitrary lags, fractions, subframe numbers, indices, flags, matrices and
// samples must never reach outside the caller's buffers (all exactly sized
// on the heap), a negative status must leave every output untouched, and
// every slot the host supports must give the generic slot's result.
//
// Input layout: byte 0 picks the primitive, byte 1 flags null pointers,
// bytes 2..9 two 32-bit arguments, the rest fills the sample buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/adaptive_codebook.h"
#include "codec/g729/primitives/codebook_correlation.h"
#include "codec/g729/primitives/fixed_codebook_search.h"
#include "codec/g729/primitives/gain_decoder.h"
#include "codec/g729/primitives/gain_quantizer.h"
#include "codec/g729/primitives/pitch_search.h"

namespace {

using namespace g729;

struct State {
  std::vector<int16_t> frame = std::vector<int16_t>(223);
  std::vector<int16_t> exc = std::vector<int16_t>(kG729ExcitationBufferLength);
  std::vector<int16_t> x = std::vector<int16_t>(40), h = std::vector<int16_t>(40);
  std::vector<int16_t> v = std::vector<int16_t>(40), y = std::vector<int16_t>(40);
  std::vector<int16_t> code = std::vector<int16_t>(40), a = std::vector<int16_t>(11);
  std::vector<int32_t> matrix = std::vector<int32_t>(kG729CorrelationMatrixSize);
  std::vector<int16_t> pair = std::vector<int16_t>(2), gains = std::vector<int16_t>(2);
  std::vector<int16_t> small = std::vector<int16_t>(8);  // lag, delay, budget, indices
  std::vector<int16_t> memory = std::vector<int16_t>(4);

  bool operator==(const State& o) const {
    return frame == o.frame && exc == o.exc && x == o.x && h == o.h && v == o.v && y == o.y &&
           code == o.code && a == o.a && matrix == o.matrix && pair == o.pair && gains == o.gains &&
           small == o.small && memory == o.memory;
  }
};

int32_t ReadI32(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}

int32_t Run(int op, int32_t slot, State& s, uint8_t nulls, int32_t arg0, int32_t arg1) {
  // Most inputs use lags, fractions, subframes and flags near their valid
  // ranges; one in four keeps the raw values.
  const bool raw = (arg1 & 0x30000000) == 0;
  const int16_t lag = static_cast<int16_t>(raw ? arg0 : 16 + static_cast<int32_t>(static_cast<uint32_t>(arg0) % 132));
  const int16_t frac = static_cast<int16_t>(raw ? arg1 : static_cast<int32_t>(static_cast<uint32_t>(arg1) % 5) - 2);
  const int16_t sub = static_cast<int16_t>(raw ? arg1 : static_cast<int32_t>(static_cast<uint32_t>(arg1 >> 4) % 3));
  const int32_t flag = raw ? arg0 : (arg0 & 1);
  const auto maybe = [nulls](int bit, auto* p) { return (nulls >> bit) & 1 ? nullptr : p; };
  G729PitchDelay delay{s.small[1], s.small[2]};
  G729GainPredictorMemory mem{{s.memory[0], s.memory[1], s.memory[2], s.memory[3]}};
  G729CorrelationMatrix rr;
  std::memcpy(rr.value, s.matrix.data(), sizeof rr.value);
  G729CodebookIndices idx{s.small[5], s.small[6]};
  int32_t st = 0;
  switch (op) {
    case 0: {
      const G729PitchDelay d{lag, frac};
      st = G729DecodeAdaptiveVector_Dispatch.CallSlot(slot, maybe(0, &d), maybe(1, s.exc.data()));
      break;
    }
    case 1:
      st = G729ClosedLoopPitch_Dispatch.CallSlot(slot, lag, maybe(0, s.x.data()), maybe(1, s.h.data()),
                                                 maybe(2, s.exc.data()), maybe(3, &delay),
                                                 maybe(4, s.v.data()), sub);
      break;
    case 2:
      st = G729ClosedLoopPitchRange_Dispatch.CallSlot(slot, lag, maybe(0, s.x.data()), maybe(1, s.h.data()),
                                                      maybe(2, s.exc.data()), sub, maybe(3, &delay));
      break;
    case 3:
      st = G729ClosedLoopPitchReduced_Dispatch.CallSlot(
          slot, lag, maybe(0, s.x.data()), maybe(1, s.h.data()), maybe(2, s.exc.data()),
          maybe(3, &delay), maybe(4, s.v.data()), sub);
      break;
    case 4:
      st = G729OpenLoopPitch_Dispatch.CallSlot(slot, maybe(0, s.frame.data() + 143), maybe(1, &s.small[0]));
      break;
    case 5:
      st = G729OpenLoopPitchReduced_Dispatch.CallSlot(slot, maybe(0, s.frame.data() + 143),
                                                      maybe(1, &s.small[0]));
      break;
    case 6: {
      // The caller's contract: v[-lag .. count-1-lag] readable (the lag is
      // not checked), so a negative lag shortens the count.
      const int32_t lag = arg0 % 41;
      const int32_t start = lag < 0 ? 0 : lag;
      const int32_t room = lag < 0 ? 40 + lag : 40 - start;
      const int32_t count = arg1 <= 0 ? arg1 : arg1 % (room + 1);
      st = G729PitchSharpen_Dispatch.CallSlot(slot, static_cast<int16_t>(arg0 >> 8), lag,
                                              maybe(0, s.v.data() + start), count);
      break;
    }
    case 7:
      st = G729UpdateTarget_Dispatch.CallSlot(slot, static_cast<int16_t>(arg0), maybe(0, s.y.data()),
                                              maybe(1, s.x.data()), maybe(2, (arg1 & 1) ? s.x.data() : s.v.data()));
      break;
    case 8:
      st = G729PitchGainConv_Dispatch.CallSlot(slot, maybe(0, s.x.data()), maybe(1, s.h.data()),
                                               maybe(2, s.v.data()), maybe(3, s.y.data()),
                                               maybe(4, &s.small[0]));
      break;
    case 9:
      st = G729PitchGainSyn_Dispatch.CallSlot(slot, maybe(0, s.x.data()), maybe(1, s.a.data()),
                                              maybe(2, s.v.data()), maybe(3, s.y.data()),
                                              maybe(4, &s.small[0]));
      break;
    case 10: {
      const int32_t len = arg0 <= 0 ? arg0 : arg0 % 40 + 1;
      st = G729CorrelateTarget_Dispatch.CallSlot(slot, maybe(0, s.h.data()), maybe(1, s.x.data()), len,
                                                 maybe(2, s.y.data()));
      break;
    }
    case 11:
      st = G729CodebookCorrMatrix_Dispatch.CallSlot(slot, maybe(0, s.h.data()), maybe(1, &rr));
      break;
    case 12:
      st = G729FixedCodebookSearch_Dispatch.CallSlot(slot, maybe(0, s.x.data()), maybe(1, &rr),
                                                     maybe(2, s.code.data()), maybe(3, &idx),
                                                     maybe(4, &s.small[3]), raw ? arg0 : 40 * flag);
      break;
    case 13:
      st = G729FixedCodebookSearchReduced_Dispatch.CallSlot(slot, maybe(0, s.x.data()), maybe(1, &rr),
                                                            maybe(2, s.code.data()), maybe(3, &idx));
      break;
    case 14:
      st = G729QuantizeGain_Dispatch.CallSlot(slot, maybe(0, s.x.data()), maybe(1, s.y.data()),
                                              maybe(2, s.code.data()), maybe(3, s.v.data()),
                                              maybe(4, &mem), maybe(5, s.gains.data()),
                                              maybe(6, s.pair.data()), flag);
      break;
    case 15:
      st = G729DecodeGain_Dispatch.CallSlot(slot, arg0, maybe(0, &mem), maybe(1, s.pair.data()),
                                            maybe(2, s.gains.data()));
      break;
    case 16:
    {
      // Mostly in-range indices (0..7); raw inputs exercise the refusal.
      const int16_t indices[2] = {static_cast<int16_t>(raw ? s.pair[0] : s.pair[0] & 7),
                                  static_cast<int16_t>(raw ? s.pair[1] : s.pair[1] & 7)};
      st = G729DecodeGain2_Dispatch.CallSlot(slot, arg0, arg1, maybe(0, &mem), maybe(1, indices),
                                             maybe(2, s.gains.data()));
    }
      break;
    default:
      break;
  }
  s.small[1] = delay.lag;
  s.small[2] = delay.frac;
  s.small[5] = idx.signs;
  s.small[6] = idx.positions;
  for (int i = 0; i < 4; ++i) s.memory[i] = mem.value[i];
  std::memcpy(s.matrix.data(), rr.value, sizeof rr.value);
  return st;
}
constexpr int kOps = 17;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  const int op = data[0] % kOps;
  const uint8_t nulls = (data[1] & 0x80) ? data[1] : 0;  // mostly valid pointers
  const int32_t arg0 = ReadI32(data + 2);
  const int32_t arg1 = ReadI32(data + 6);
  const uint8_t* bytes = data + 10;
  const size_t count = (size - 10) / 2;

  State ref;
  size_t k = 0;
  const auto next = [&]() {
    int16_t v = 0;
    std::memcpy(&v, bytes + 2 * (k % count), 2);
    ++k;
    return v;
  };
  for (auto* vec : {&ref.frame, &ref.exc, &ref.x, &ref.h, &ref.v, &ref.y, &ref.code, &ref.a,
                    &ref.pair, &ref.gains, &ref.small, &ref.memory}) {
    for (int16_t& e : *vec) e = next();
  }
  for (int32_t& e : ref.matrix) e = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(next())) << (k % 17));

  const State before = ref;
  const int32_t status = Run(op, 0, ref, nulls, arg0, arg1);
  if (status < 0 && !(ref == before)) std::abort();  // an error wrote something
  const int32_t maxSlot = HostMaxDispatchIndex();
  // Where the processor kernels store out-of-range values otherwise, a slot
  // is held to the first slot of its family: the target correlation (SSE2 to
  // SSSE3, SSE4.1 and AVX) and the full-rate search (SSE2 and SSE3, SSSE3
  // and up).
  const auto familySlot = [op](int32_t slot) {
    if (op == 10) return slot < kSlotSse41 ? kSlotSse2 : kSlotSse41;
    if (op == 12) return slot < kSlotSsse3 ? kSlotSse2 : kSlotSsse3;
    return kSlotGeneric;
  };
  for (int32_t slot = 1; slot <= maxSlot; ++slot) {
    State s = before;
    const int32_t st = Run(op, slot, s, nulls, arg0, arg1);
    const int32_t family = familySlot(slot);
    if (family == kSlotGeneric) {
      if (st != status || !(s == ref)) std::abort();  // a slot disagrees with the generic body
    } else if (family != slot) {
      State f = before;
      const int32_t fs = Run(op, family, f, nulls, arg0, arg1);
      if (st != fs || !(s == f)) std::abort();  // a slot disagrees with its family
    }
  }
  return 0;
}
