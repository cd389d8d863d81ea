// Fuzz target over the linear-prediction and LSP primitives: arbitrary
// coefficients, autocorrelations, frequencies, predictor memories, indices,
// orders, lengths and scales must never reach outside the caller's buffers
// (all exactly sized on the heap), a negative status must leave every output
// untouched, and every slot the host supports must give the generic slot's
// result.
//
// Input layout: byte 0 picks the primitive, byte 1 flags null pointers,
// bytes 2..9 two 32-bit arguments, the rest fills the buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/lpc_lsp.h"

namespace {

using namespace g729;

// The 240 samples after the history match kOut, so a call starting at sample 40 with the largest
// length ends exactly at the end of the vector. Change the two constants together.
constexpr int32_t kSignal = 280;  // 40 samples of history + 240
constexpr int32_t kOut = 240;
// A filter of order n has n + 1 coefficients, which is why the coefficient and autocorrelation
// buffers hold kMaxOrder + 1 values while the filter memory holds kMaxOrder.
constexpr int32_t kMaxOrder = 30;

// Holds everything a primitive may read or write in one run. Each buffer is its own heap
// allocation, so a heap checker can catch an access past its end, and the whole set can be copied
// to give every slot the same input.
struct State {
  std::vector<int16_t> coeffs = std::vector<int16_t>(kMaxOrder + 1);
  std::vector<int16_t> signal = std::vector<int16_t>(kSignal);
  std::vector<int16_t> out = std::vector<int16_t>(kOut);
  std::vector<int16_t> mem = std::vector<int16_t>(kMaxOrder);
  std::vector<int32_t> r = std::vector<int32_t>(kMaxOrder + 1);
  std::vector<int16_t> lsp = std::vector<int16_t>(10), lsf = std::vector<int16_t>(10);
  std::vector<int16_t> lspq = std::vector<int16_t>(10), residual = std::vector<int16_t>(10);
  std::vector<int16_t> packed = std::vector<int16_t>(2), rc2 = std::vector<int16_t>(2);
  std::vector<int16_t> err = std::vector<int16_t>(1);
  std::vector<int32_t> small = std::vector<int32_t>(2);
  // The structures live in one-element vectors rather than as plain members, so an overrun leaves
  // a heap block instead of landing in a neighbouring member.
  std::vector<G729LsfPredictorMemory> memory = std::vector<G729LsfPredictorMemory>(1);
  std::vector<G729LspIndices> indices = std::vector<G729LspIndices>(1);
  std::vector<G729SidLsfIndices> sid = std::vector<G729SidLsfIndices>(1);

  // Covers every buffer, so a stray write to one the primitive was not meant to touch also counts
  // as a difference. A new member must be added here or changes to it go unnoticed. The structures
  // are compared as raw bytes.
  bool operator==(const State& o) const {
    return coeffs == o.coeffs && signal == o.signal && out == o.out && mem == o.mem && r == o.r &&
           lsp == o.lsp && lsf == o.lsf && lspq == o.lspq && residual == o.residual &&
           packed == o.packed && rc2 == o.rc2 && err == o.err && small == o.small &&
           std::memcmp(memory.data(), o.memory.data(), sizeof(G729LsfPredictorMemory)) == 0 &&
           std::memcmp(indices.data(), o.indices.data(), sizeof(G729LspIndices)) == 0 &&
           std::memcmp(sid.data(), o.sid.data(), sizeof(G729SidLsfIndices)) == 0;
  }
};

// Copies the bytes because the argument offsets in the input need not be aligned for a 32-bit
// load.
int32_t ReadI32(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}

// 1..limit most of the time; the raw value when it is 0 or negative.
int32_t Bounded(int32_t v, int32_t limit) {
  // Taking the remainder before adding one keeps positive values inside 1..limit: with a limit of
  // 240, 239 gives 240 and 240 gives 1. Zero and negative values pass through to exercise the
  // refusals.
  return v <= 0 ? v : 1 + static_cast<int32_t>(static_cast<uint32_t>(v) % static_cast<uint32_t>(limit));
}

// An order argument whose low 16 bits lie in -30..30 (high bits arbitrary).
int32_t OrderArg(int32_t v) {
  // The signed remainder keeps the sign, so 45 becomes 14 and -32 becomes -1.
  const int32_t low = static_cast<int16_t>(v) % (kMaxOrder + 1);
  // The cast to 16 bits stops a negative order from sign-extending over the high half: 0x1234FFE0
  // becomes 0x1234FFFF.
  return static_cast<int32_t>((static_cast<uint32_t>(v) & 0xFFFF0000u) | static_cast<uint16_t>(low));
}

// Makes one call of primitive op through the given slot and returns its status. Apart from slot,
// the call depends only on the state and the input's arguments; keep it so, since the caller
// repeats it for each slot and expects equal results.
int32_t Run(int op, int32_t slot, State& s, uint8_t nulls, int32_t arg0, int32_t arg1) {
  // Bit n of nulls replaces the pointer numbered n in the chosen case, so 0x85 nulls pointers 0
  // and 2.
  const auto maybe = [nulls](int bit, auto* p) { return (nulls >> bit) & 1 ? nullptr : p; };
  // Bits 28 and 29 are both clear in a quarter of all arg1 values; those inputs skip much of the
  // range limiting below.
  const bool raw = (arg1 & 0x30000000) == 0;
  const int32_t scale = raw ? arg1 : 12 + (arg1 & 1);
  // The filter memory has its own null switch, bit 6 of arg1, independent of the null flags.
  const int16_t* memOrNull = (arg1 & 0x40) ? nullptr : s.mem.data();
  int16_t* x = s.signal.data() + 40;  // 40 samples of history before it
  const int32_t len = Bounded(arg0, kOut);
  switch (op) {
    case 0:
      return G729SynthesisFilter_Dispatch.CallSlot(slot, maybe(0, s.coeffs.data()), maybe(1, x),
                                                   maybe(2, s.out.data()), len, scale, memOrNull);
    case 1:
      return G729SynthesisFilterOverflow_Dispatch.CallSlot(slot, maybe(0, s.coeffs.data()),
                                                           maybe(1, s.out.data()), len, scale, memOrNull);
    case 2:
      return G729SynthesisFilterInPlace_Dispatch.CallSlot(slot, maybe(0, s.coeffs.data()),
                                                          maybe(1, s.out.data()), len, scale, memOrNull);
    case 3:
      return G729SynthesisFilterOrder_Dispatch.CallSlot(slot, maybe(0, s.coeffs.data()), OrderArg(arg1),
                                                        maybe(1, x), maybe(2, s.out.data()), len, memOrNull);
    case 4:
      return G729SynthesisFilterOrderOverflow_Dispatch.CallSlot(
          slot, maybe(0, s.coeffs.data()), OrderArg(arg1), maybe(1, s.out.data()), len, memOrNull);
    case 5:
      return G729SynthesisFilterNoMem_Dispatch.CallSlot(slot, maybe(0, s.coeffs.data()),
                                                        maybe(1, s.out.data()), len, scale);
    case 6:
      return G729ResidualFilter_Dispatch.CallSlot(slot, maybe(0, x), maybe(1, s.coeffs.data()),
                                                  maybe(2, s.out.data()));
    case 7:
      return G729ResidualFilterOrder_Dispatch.CallSlot(slot, maybe(0, s.coeffs.data()), OrderArg(arg1),
                                                       maybe(1, x), maybe(2, s.out.data()), len);
    // arg1 is also the first argument, so odd values run in place on x and even ones write to out.
    case 8:
      return G729PreEmphasis_Dispatch.CallSlot(slot, arg1, maybe(0, x), maybe(1, (arg1 & 1) ? x : s.out.data()),
                                               len, maybe(2, s.mem.data()));
    // This call gets the start of the signal buffer, not x, so it has no history in front of it.
    case 9:
      return G729WeightingFilter_Dispatch.CallSlot(slot, maybe(0, s.coeffs.data()), maybe(1, s.signal.data()),
                                                   maybe(2, s.out.data()), maybe(3, s.mem.data()));
    case 10:
      return G729Autocorrelation_Dispatch.CallSlot(slot, maybe(0, x), len, maybe(1, s.r.data()),
                                                   Bounded(arg1, kMaxOrder + 1), maybe(2, &s.small[0]));
    case 11:
      return G729LagWindow_Dispatch.CallSlot(slot, maybe(0, s.r.data()), raw ? arg1 : Bounded(arg1, 13));
    case 12:
      return G729AutocorrelationNorm16_Dispatch.CallSlot(slot, maybe(0, x), len, maybe(1, s.out.data()),
                                                         Bounded(arg1, kMaxOrder + 1), maybe(2, &s.small[0]));
    case 13: {
      // Raw lengths above 32767 go through unchanged to probe values that do not fit 16 bits. All
      // other positive lengths are cut to 1..200, which fits both sample buffers.
      const int32_t n = arg0 > 32767 && raw ? arg0 : Bounded(arg0, 200);
      return G729DotProductAutoScale_Dispatch.CallSlot(slot, maybe(0, x), maybe(1, s.signal.data()), n,
                                                       maybe(2, &s.small[0]), maybe(3, &s.small[1]));
    }
    case 14: {
      // Raw orders outside 1..30 are refused before anything is read.
      const int32_t order = raw ? arg1 : Bounded(arg1, kMaxOrder);
      return G729LevinsonDurbin_Dispatch.CallSlot(slot, maybe(0, s.r.data()), order,
                                                  maybe(1, s.coeffs.data()), maybe(2, s.out.data()),
                                                  maybe(3, s.err.data()));
    }
    case 15:
      return G729LevinsonDurbin10_Dispatch.CallSlot(slot, maybe(0, s.r.data()), maybe(1, s.coeffs.data()),
                                                    maybe(2, s.rc2.data()), maybe(3, s.err.data()));
    case 16:
      // Bit 8 of arg1 selects in-place weighting. The last argument keeps the sign of the high
      // half and lies in -32..32: a high half of 40 gives 7, and -40 gives -7.
      return G729WeightLpc_Dispatch.CallSlot(slot, maybe(0, s.coeffs.data()), static_cast<int16_t>(arg1),
                                             maybe(1, (arg1 & 0x100) ? s.coeffs.data() : s.out.data()),
                                             Bounded(arg0, kMaxOrder + 1), (arg1 >> 16) % 33);
    case 17:
      return G729LpcToLsp_Dispatch.CallSlot(slot, maybe(0, s.coeffs.data()), maybe(1, s.lsp.data()),
                                            maybe(2, s.lspq.data()));
    case 18:
      // Bit 0 of arg1 makes the third pointer alias the second.
      return G729LpcToLspReduced_Dispatch.CallSlot(slot, maybe(0, s.coeffs.data()), maybe(1, s.lsp.data()),
                                                   maybe(2, (arg1 & 1) ? s.lsp.data() : s.lspq.data()));
    case 19:
      return G729LspToLpc_Dispatch.CallSlot(slot, maybe(0, s.lsp.data()), maybe(1, s.coeffs.data()));
    case 20:
      // With bit 0 of arg1 set, the third pointer aliases the first input.
      return G729InterpolateLsp_Dispatch.CallSlot(slot, maybe(0, s.lsp.data()), maybe(1, s.lsf.data()),
                                                  maybe(2, (arg1 & 1) ? s.lsp.data() : s.lspq.data()),
                                                  Bounded(arg0, 10));
    case 21:
      return G729LspToLsfNormalized_Dispatch.CallSlot(slot, maybe(0, s.lsp.data()), maybe(1, s.lsf.data()));
    case 22:
      return G729LspToLsf_Dispatch.CallSlot(slot, maybe(0, s.lsp.data()), maybe(1, s.lsf.data()));
    case 23:
      return G729LsfToLsp_Dispatch.CallSlot(slot, maybe(0, s.lsf.data()), maybe(1, s.lsp.data()));
    case 24:
      return G729QuantizeLsp_Dispatch.CallSlot(slot, maybe(0, s.lsp.data()), maybe(1, s.memory.data()),
                                               maybe(2, s.lspq.data()), maybe(3, s.packed.data()));
    case 25:
      return G729QuantizeLspWithState_Dispatch.CallSlot(slot, maybe(0, s.lsp.data()), maybe(1, s.memory.data()),
                                                        maybe(2, s.residual.data()), maybe(3, s.lspq.data()),
                                                        maybe(4, s.packed.data()));
    case 26:
      return G729LspResidual_Dispatch.CallSlot(slot, raw ? arg1 : (arg1 & 1), maybe(0, s.memory.data()),
                                               maybe(1, s.lsf.data()));
    case 27:
      // Masking makes each field non-negative and in range, for example 200 & 127 = 72. It edits
      // the state itself, so the change survives a refused call and the caller has to allow for
      // it.
      if (!raw) {
        G729LspIndices& i = s.indices[0];
        i = {static_cast<int16_t>(i.predictor & 1), static_cast<int16_t>(i.first & 127),
             static_cast<int16_t>(i.lower & 31), static_cast<int16_t>(i.upper & 31)};
      }
      return G729DecodeLsf_Dispatch.CallSlot(slot, maybe(0, s.indices.data()), maybe(1, s.memory.data()),
                                             maybe(2, s.lsf.data()));
    case 28:
      return G729QuantizeSidLsf_Dispatch.CallSlot(slot, maybe(0, s.lsf.data()), maybe(1, s.memory.data()),
                                                  maybe(2, s.lspq.data()), maybe(3, s.sid.data()));
    case 29:
      // Same in-place masking as for the speech indices, with the narrower SID ranges 0..31 and
      // 0..15.
      if (!raw) {
        G729SidLsfIndices& i = s.sid[0];
        i = {static_cast<int16_t>(i.predictor & 1), static_cast<int16_t>(i.first & 31),
             static_cast<int16_t>(i.second & 15)};
      }
      return G729DecodeSidLsf_Dispatch.CallSlot(slot, maybe(0, s.sid.data()), maybe(1, s.memory.data()),
                                                maybe(2, s.lsf.data()));
    default:
      return 0;
  }
}
// Must stay one above the last case number. A case beyond it is never picked, and a number without
// a case returns 0 and tests nothing.
constexpr int kOps = 30;

}  // namespace

// Runs the generic slot once to get the reference status and state, checks that a refusal left its
// input alone, then replays the same input through the other slots. Any mismatch aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Ten header bytes plus one 16-bit sample: this keeps count at 1 or more, so the remainder in
  // next never divides by zero.
  if (size < 12) return 0;
  const int op = data[0] % kOps;
  // The top bit enables the flags: 0x03 nulls nothing, while 0x83 nulls pointers 0 and 1.
  const uint8_t nulls = (data[1] & 0x80) ? data[1] : 0;  // mostly valid pointers
  const int32_t arg0 = ReadI32(data + 2);
  const int32_t arg1 = ReadI32(data + 6);
  const uint8_t* bytes = data + 10;
  const size_t count = (size - 10) / 2;

  State ref;
  size_t k = 0;
  // Hands out the input's samples in turn and starts over at the end, so even a single sample
  // fills every buffer.
  const auto next = [&]() {
    int16_t v = 0;
    std::memcpy(&v, bytes + 2 * (k % count), 2);
    ++k;
    return v;
  };
  // The order of this list decides which input bytes reach which buffer; changing it gives saved
  // inputs a different meaning.
  for (auto* vec : {&ref.coeffs, &ref.signal, &ref.out, &ref.mem, &ref.lsp, &ref.lsf, &ref.lspq,
                    &ref.residual, &ref.packed, &ref.rc2, &ref.err}) {
    for (int16_t& e : *vec) e = next();
  }
  // Shifts of 0 to 16 spread the values from small to full 32-bit range. Shifting as unsigned
  // keeps a set top bit well defined: 0xFFFF shifted by 16 becomes -65536.
  for (int32_t& e : ref.r) e = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(next())) << (k % 17));
  for (auto& row : ref.memory[0].rows) {
    for (int16_t& e : row) e = next();
  }
  // Braced initialisers are evaluated left to right, so the fields take successive samples in
  // declaration order.
  ref.indices[0] = {next(), next(), next(), next()};
  ref.sid[0] = {next(), next(), next()};

  // Run modifies the state it is given, so this copy is both the baseline for the refusal check
  // and the starting point of every slot.
  const State before = ref;
  const int32_t status = Run(op, 0, ref, nulls, arg0, arg1);
  // A negative frequency stops the LSF-to-LSP conversion with the elements
  // before it written; every other refusal writes nothing.
  if (status < 0 && op != 23 && !(ref == before)) {
    // Only the index clean-up above may have changed a refused call's input.
    State check = before;
    // Takes over the masked indices from the reference run, leaving every other buffer to match
    // the original input.
    if (op == 27 || op == 29) {
      check.indices = ref.indices;
      check.sid = ref.sid;
    }
    if (!(ref == check)) std::abort();  // an error wrote something
  }
  const int32_t maxSlot = HostMaxDispatchIndex();
  // Slot 0 already ran as the reference; on a host limited to it, this loop does nothing.
  for (int32_t slot = 1; slot <= maxSlot; ++slot) {
    State s = before;
    const int32_t st = Run(op, slot, s, nulls, arg0, arg1);
    // The whole state must match bit for bit, including the partial output of a refused LSF-to-LSP
    // conversion.
    if (st != status || !(s == ref)) std::abort();  // a slot disagrees with the generic body
  }
  return 0;
}
