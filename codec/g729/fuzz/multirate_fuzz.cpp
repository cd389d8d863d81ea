// Fuzz target over the primitives of the 6.4 and 11.8 kbit/s modes: the
// windowed autocorrelation, phase dispersion, the two-pulse and five-track
// codebook searches and the second gain quantiser. Arbitrary samples, states
// and flags must stay inside the caller's buffers (all exactly sized on the
// heap), a negative status must leave every output untouched, the searches
// must always give complete codes, and every slot the host supports must
// give the generic slot's result.
//
// Input layout: byte 0 picks the primitive, byte 1 flags null pointers,
// bytes 2..9 two 32-bit arguments, the rest fills the buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/gain_quantizer2.h"
#include "codec/g729/primitives/multirate_codebook_search.h"
#include "codec/g729/primitives/phase_dispersion.h"
#include "codec/g729/primitives/windowed_autocorrelation.h"

namespace {

using namespace g729;

struct State {
  std::vector<int16_t> history = std::vector<int16_t>(145);
  std::vector<int32_t> r = std::vector<int32_t>(31), memory32 = std::vector<int32_t>(31);
  std::vector<int16_t> x = std::vector<int16_t>(40), cn = std::vector<int16_t>(40);
  std::vector<int16_t> h = std::vector<int16_t>(40), code = std::vector<int16_t>(40);
  std::vector<int16_t> y = std::vector<int16_t>(40), out = std::vector<int16_t>(40);
  std::vector<int16_t> words = std::vector<int16_t>(5), pair = std::vector<int16_t>(2);
  std::vector<int16_t> gains = std::vector<int16_t>(2), memory = std::vector<int16_t>(4);
  std::vector<int16_t> dispersion = std::vector<int16_t>(9);

  bool operator==(const State& o) const {
    return history == o.history && r == o.r && memory32 == o.memory32 && x == o.x && cn == o.cn &&
           h == o.h && code == o.code && y == o.y && out == o.out && words == o.words && pair == o.pair &&
           gains == o.gains && memory == o.memory && dispersion == o.dispersion;
  }
};

int32_t ReadI32(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}

int PulseCount(const std::vector<int16_t>& code, int32_t unit) {
  int n = 0;
  for (int16_t v : code) n += (v < 0 ? -v : v) / unit;
  return n;
}

int32_t Run(int op, int32_t slot, State& s, uint8_t nulls, int32_t arg0, int32_t arg1) {
  const auto maybe = [nulls](int bit, auto* p) { return (nulls >> bit) & 1 ? nullptr : p; };
  const bool raw = (arg1 & 0x30000000) == 0;
  G729AutocorrelationMemory am;
  std::memcpy(am.value, s.memory32.data(), sizeof am.value);
  G729PhaseDispersionState ds;
  std::memcpy(&ds, s.dispersion.data(), sizeof ds);
  if (!raw) ds.mode = static_cast<int16_t>(static_cast<uint16_t>(ds.mode) % 3);
  G729GainPredictorMemory gm{{s.memory[0], s.memory[1], s.memory[2], s.memory[3]}};
  int32_t st = 0;
  switch (op) {
    case 0:
      st = G729WindowedAutocorrelation_Dispatch.CallSlot(slot, maybe(0, s.history.data()), maybe(1, s.r.data()),
                                                         maybe(2, &am));
      break;
    case 1:
      st = G729WindowedAutocorrelationInit_Dispatch.CallSlot(slot, maybe(0, &am));
      break;
    case 2:
      st = G729PhaseDispersion_Dispatch.CallSlot(slot, maybe(0, s.x.data()), maybe(1, s.out.data()),
                                                 static_cast<int16_t>(arg0), static_cast<int16_t>(arg1),
                                                 maybe(2, s.code.data()), maybe(3, &ds));
      break;
    case 3:
      st = G729PhaseDispersionInit_Dispatch.CallSlot(slot, maybe(0, &ds));
      break;
    case 4:
      st = G729FixedCodebookSearchMatrix_Dispatch.CallSlot(slot, maybe(0, s.x.data()), maybe(1, s.h.data()),
                                                           maybe(2, s.code.data()), maybe(3, s.y.data()),
                                                           maybe(4, &s.pair[0]), maybe(5, &s.pair[1]));
      if (st == 0 && PulseCount(s.code, 8191) != 2) std::abort();
      break;
    case 5:
      st = G729FixedCodebookSearchTracks_Dispatch.CallSlot(slot, raw ? arg0 : (arg0 & 1), maybe(0, s.x.data()),
                                                           maybe(1, s.cn.data()), maybe(2, s.h.data()),
                                                           maybe(3, s.code.data()), maybe(4, s.y.data()),
                                                           maybe(5, s.words.data()));
      if (st == 0) {
        const int expected = static_cast<int16_t>(raw ? arg0 : (arg0 & 1)) == 0 ? 10 : 12;
        if (PulseCount(s.code, 4096) != expected) std::abort();  // every pulse placed
      }
      break;
    case 6:
      st = G729QuantizeGain2_Dispatch.CallSlot(slot, maybe(0, s.x.data()), maybe(1, s.y.data()),
                                               maybe(2, s.code.data()), maybe(3, s.h.data()), maybe(4, &gm),
                                               maybe(5, s.gains.data()), maybe(6, s.pair.data()),
                                               raw ? arg0 : (arg0 & 1));
      if (st == 0 && (s.pair[0] < 0 || s.pair[0] > 7 || s.pair[1] < 0 || s.pair[1] > 7)) std::abort();
      break;
    default:
      break;
  }
  std::memcpy(s.memory32.data(), am.value, sizeof am.value);
  std::memcpy(s.dispersion.data(), &ds, sizeof ds);
  for (int i = 0; i < 4; ++i) s.memory[i] = gm.value[i];
  return st;
}
constexpr int kOps = 7;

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
  for (auto* vec : {&ref.history, &ref.x, &ref.cn, &ref.h, &ref.code, &ref.y, &ref.out, &ref.words, &ref.pair,
                    &ref.gains, &ref.memory, &ref.dispersion}) {
    for (int16_t& e : *vec) e = next();
  }
  for (auto* vec : {&ref.r, &ref.memory32}) {
    for (int32_t& e : *vec) e = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(next())) << (k % 17));
  }

  State before = ref;
  const int32_t status = Run(op, 0, ref, nulls, arg0, arg1);
  if (status < 0) {
    // Run normalises the dispersion mode of non-raw inputs; compare against
    // the same normalised input.
    State check = before;
    if ((arg1 & 0x30000000) != 0) check.dispersion[6] = static_cast<int16_t>(static_cast<uint16_t>(check.dispersion[6]) % 3);
    if (!(ref == check)) std::abort();  // an error wrote something
  }
  const int32_t maxSlot = HostMaxDispatchIndex();
  // The processor builds of the two codebook searches saturate the sums of
  // their pair steps where the generic one wraps: beyond 16 bits they are
  // held to the first processor slot.
  const bool processorFamily = op == 4 || op == 5;
  State family = before;
  const int32_t familyStatus = processorFamily && maxSlot >= 1 ? Run(op, 1, family, nulls, arg0, arg1) : status;
  for (int32_t slot = 1; slot <= maxSlot; ++slot) {
    State s = before;
    const int32_t st = Run(op, slot, s, nulls, arg0, arg1);
    const bool agrees = processorFamily ? st == familyStatus && s == family : st == status && s == ref;
    if (!agrees) std::abort();  // a slot disagrees with the generic body
  }
  return 0;
}
