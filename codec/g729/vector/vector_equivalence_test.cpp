// Equivalence cases of the vector primitives: every slot against the generic one.
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/vector/aligned_alloc.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {
namespace {

// Shift counts around every boundary the primitives treat specially.
int32_t PickShift(testing::CaseContext& ctx) {
  static const int32_t kShifts[] = {-1, 0, 1, 2, 7, 14, 15, 16, 17, 31, 32, 100};
  return kShifts[ctx.Int(0, sizeof kShifts / sizeof kShifts[0] - 1)];
}
// Covers both signs and counts past the 32-bit width, where a plain C++ shift would be undefined
// and slots could differ.
int32_t PickScale(testing::CaseContext& ctx) {
  static const int32_t kScales[] = {-100, -32, -31, -30, -16, -15, -1, 0, 1, 2,
                                    15,   16,  17,  30,  31,  32,  40, 48, 49, 60};
  return kScales[ctx.Int(0, sizeof kScales / sizeof kScales[0] - 1)];
}

G729_EQUIVALENCE_CASE(VecZero16) {
  const int32_t n = ctx.Length(80);
  int16_t* d = ctx.Output(n);
  ctx.RecordStatus(VecZero16_Dispatch.CallSlot(ctx.slot(), d, n));
  ctx.Record(d, n);
}

G729_EQUIVALENCE_CASE(VecSub16InPlace) {
  // The second buffer is both operand and result, so it is the one recorded.
  const int32_t n = ctx.Length(80);
  const int16_t* a = ctx.Input(n);
  int16_t* b = ctx.Input(n);
  ctx.RecordStatus(VecSub16InPlace_Dispatch.CallSlot(ctx.slot(), a, b, n));
  ctx.Record(b, n);
}

G729_EQUIVALENCE_CASE(VecCopy16) {
  const int32_t n = ctx.Length(80);
  const int16_t* a = ctx.Input(n);
  int16_t* d = ctx.Output(n);
  ctx.RecordStatus(VecCopy16_Dispatch.CallSlot(ctx.slot(), a, d, n));
  ctx.Record(d, n);
}

G729_EQUIVALENCE_CASE(VecMove16) {
  const int32_t n = ctx.Length(80);
  // Source and destination share one buffer, offset by gap in either direction. With n = 20, gap =
  // 3 and up set, elements 0 to 19 move to 3 to 22, so a plain forward copy would overwrite
  // elements 3 to 19 before reading them. A gap of 0 moves the block onto itself.
  const int32_t gap = static_cast<int32_t>(ctx.Int(0, 9));
  int16_t* buf = ctx.Input(n + gap);
  const bool up = ctx.Int(0, 1) != 0;
  const int16_t* src = up ? buf : buf + gap;
  int16_t* dst = up ? buf + gap : buf;
  ctx.RecordStatus(VecMove16_Dispatch.CallSlot(ctx.slot(), src, dst, n));
  // Records the whole buffer, not just the destination, so a stray write into the remaining source
  // elements shows too.
  ctx.Record(buf, n + gap);
}

G729_EQUIVALENCE_CASE(VecSub16) {
  const int32_t n = ctx.Length(80);
  const int16_t* a = ctx.Input(n);
  const int16_t* b = ctx.Input(n);
  int16_t* d = ctx.Output(n);
  ctx.RecordStatus(VecSub16_Dispatch.CallSlot(ctx.slot(), a, b, d, n));
  ctx.Record(d, n);
}

G729_EQUIVALENCE_CASE(VecShiftRight16InPlace) {
  const int32_t n = ctx.Length(80);
  int16_t* a = ctx.Input(n);
  ctx.RecordStatus(VecShiftRight16InPlace_Dispatch.CallSlot(ctx.slot(), PickShift(ctx), a, n));
  ctx.Record(a, n);
}

G729_EQUIVALENCE_CASE(VecDotProduct16) {
  const int32_t n = ctx.Length(240);
  const int16_t* a = ctx.Input(n);
  // One draw value in four passes the same buffer twice, which gives the energy of a single vector
  // and exercises aliased inputs.
  const int16_t* b = ctx.Int(0, 3) == 0 ? a : ctx.Input(n);
  int32_t* r = ctx.Output32(1);
  ctx.RecordStatus(VecDotProduct16_Dispatch.CallSlot(ctx.slot(), a, b, n, r, PickScale(ctx)));
  ctx.Record(r, 1);
}

G729_EQUIVALENCE_CASE(VecSum16) {
  // 65537 is the shortest length whose sum can leave the 32-bit range: 65536 * -32768 is exactly
  // -2^31 and still fits, one more such element does not. A slot that accumulates in 32 bits could
  // then differ from one with a wider sum.
  const int32_t n = ctx.Int(0, 7) == 0 ? 65537 : ctx.Length(80);
  const int16_t* a = ctx.Input(n);
  int32_t* r = ctx.Output32(1);
  ctx.RecordStatus(VecSum16_Dispatch.CallSlot(ctx.slot(), a, n, r, PickScale(ctx)));
  ctx.Record(r, 1);
}

G729_EQUIVALENCE_CASE(VecAbs16InPlace) {
  const int32_t n = ctx.Length(80);
  int16_t* a = ctx.Input(n);
  ctx.RecordStatus(VecAbs16InPlace_Dispatch.CallSlot(ctx.slot(), a, n));
  ctx.Record(a, n);
}

G729_EQUIVALENCE_CASE(VecAdd16) {
  const int32_t n = ctx.Length(80);
  const int16_t* a = ctx.Input(n);
  const int16_t* b = ctx.Input(n);
  int16_t* d = ctx.Output(n);
  ctx.RecordStatus(VecAdd16_Dispatch.CallSlot(ctx.slot(), a, b, d, n));
  ctx.Record(d, n);
}

G729_EQUIVALENCE_CASE(VecMin16) {
  const int32_t n = ctx.Length(40);
  const int16_t* a = ctx.Input(n);
  int16_t* m = ctx.Output(1);
  ctx.RecordStatus(VecMin16_Dispatch.CallSlot(ctx.slot(), a, n, m));
  ctx.Record(m, 1);
}

G729_EQUIVALENCE_CASE(VecAddConst16InPlace) {
  const int32_t n = ctx.Length(80);
  int16_t* a = ctx.Input(n);
  // Several constants do not fit in 16 bits. Cut to the low half, 65535 becomes -1, 65536 becomes
  // 0 and 0x12345 becomes 0x2345, whereas saturation would make each 32767; the slots have to
  // agree on one treatment.
  static const int32_t kValues[] = {0, 1, -1, 32767, -32768, 65535, 65536, 0x12345, 100};
  const int32_t v = kValues[ctx.Int(0, 8)];
  ctx.RecordStatus(VecAddConst16InPlace_Dispatch.CallSlot(ctx.slot(), v, a, n));
  ctx.Record(a, n);
}

G729_EQUIVALENCE_CASE(VecShiftLeft16InPlace) {
  const int32_t n = ctx.Length(80);
  int16_t* a = ctx.Input(n);
  ctx.RecordStatus(VecShiftLeft16InPlace_Dispatch.CallSlot(ctx.slot(), PickShift(ctx), a, n));
  ctx.Record(a, n);
}

G729_EQUIVALENCE_CASE(VecShiftRight16) {
  const int32_t n = ctx.Length(80);
  const int16_t* a = ctx.Input(n);
  int16_t* d = ctx.Output(n);
  ctx.RecordStatus(VecShiftRight16_Dispatch.CallSlot(ctx.slot(), a, PickShift(ctx), d, n));
  ctx.Record(d, n);
}

G729_EQUIVALENCE_CASE(VecMax16) {
  const int32_t n = ctx.Length(40);
  const int16_t* a = ctx.Input(n);
  int16_t* m = ctx.Output(1);
  ctx.RecordStatus(VecMax16_Dispatch.CallSlot(ctx.slot(), a, n, m));
  ctx.Record(m, 1);
}

G729_EQUIVALENCE_CASE(VecAddScaled16InPlace) {
  const int32_t n = ctx.Length(80);
  const int16_t* a = ctx.Input(n);
  int16_t* b = ctx.Input(n);
  // The bound 11 in the call below is the last index of this table, so it has to change with the
  // number of entries.
  static const int32_t kScales[] = {-40, -16, -15, -3, -1, 0, 1, 2, 15, 16, 17, 40};
  ctx.RecordStatus(
      VecAddScaled16InPlace_Dispatch.CallSlot(ctx.slot(), a, b, n, kScales[ctx.Int(0, 11)]));
  ctx.Record(b, n);
}

G729_EQUIVALENCE_CASE(VecShiftLeft16) {
  const int32_t n = ctx.Length(80);
  const int16_t* a = ctx.Input(n);
  int16_t* d = ctx.Output(n);
  ctx.RecordStatus(VecShiftLeft16_Dispatch.CallSlot(ctx.slot(), a, PickShift(ctx), d, n));
  ctx.Record(d, n);
}

G729_EQUIVALENCE_CASE(AlignedAlloc) {
  // The range takes in -2, -1 and 0, so the null result for sizes that are not positive is
  // compared as well.
  const int32_t size = static_cast<int32_t>(ctx.Int(-2, 4096));
  void* p = AlignedAlloc_Dispatch.CallSlot(ctx.slot(), size);
  // The address itself may differ from call to call, so only two facts are recorded: whether the
  // result is null, and whether a block that was given is aligned.
  const bool aligned = p != nullptr && reinterpret_cast<uintptr_t>(p) % 32 == 0;
  ctx.RecordValue(p == nullptr);
  ctx.RecordValue(aligned || p == nullptr);
  // Also reached with null when the size was refused, which the free entry accepts.
  AlignedFree_Dispatch.CallSlot(ctx.slot(), p);
}

// Freeing: a block of each slot's allocator, and nothing.
G729_EQUIVALENCE_CASE(AlignedFree) {
  // Sizes start at 1, so unlike the case above a null here can only come from a failed allocation.
  void* p = AlignedAlloc_Dispatch.CallSlot(ctx.slot(), static_cast<int32_t>(ctx.Int(1, 512)));
  ctx.RecordValue(p == nullptr);
  AlignedFree_Dispatch.CallSlot(ctx.slot(), p);
  AlignedFree_Dispatch.CallSlot(ctx.slot(), nullptr);
}

}  // namespace
}  // namespace g729
