// Fuzz target of the decoder: random payloads, lengths and frame types, fed
// through the codec module and through the voice engine's adapter. Every
// call must stay inside its buffers (the payloads are exactly sized heap
// copies), the module must accept every frame whose bytes are present, and
// every decoded frame must be 80 samples.
//
// Input layout: a sequence of records [type byte][length byte][payload...].
// Type byte: low 3 bits pick the frame type (-1, 0, 1, 2, 3, 4, 5 or an
// unknown type), bit 3 routes the record through the adapter instead of the
// module, bit 4 decodes with no bitstream record at all, bit 5 picks the
// full-complexity module's decoder instead of the Annex A one (each keeps its
// own state across the records).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "codec/g729/adapter.h"
#include "codec/g729/bitstream.h"
#include "codec/g729/codec_module.h"
#include "codec/g729/vector/aligned_alloc.h"

namespace {

using namespace g729;

void Check(bool ok) {
  if (!ok) std::abort();
}

struct ModuleDecoder {
  explicit ModuleDecoder(const CodecModuleFunctions& module) : m(module) {
    G729CodecInfo info{};
    m.GetInfo(nullptr, &info);
    info.options.direction = kDirectionDecode;
    info.options.mode.vad = 0;
    m.BankSizes(&info.options, banks);
    for (auto& b : banks) b.pointer = AlignedAlloc(b.size);
    Check(m.Init(&info.options, banks, &handle) == 0);
  }
  ~ModuleDecoder() {
    for (auto& b : banks) AlignedFree(b.pointer);
  }
  const CodecModuleFunctions& m;
  G729MemoryBank banks[2]{};
  void* handle = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int32_t kTypes[8] = {-1, 0, 1, 2, 3, 4, 5, 9};
  ModuleDecoder annexA(G729AnnexAModule());
  ModuleDecoder full(G729FullComplexityModule());
  G729Adapter* adapter = nullptr;
  Check(G729_CreateDecoder(&adapter) == 0);
  Check(G729_InitDecoder(adapter) == 0);

  size_t pos = 0;
  int records = 0;
  while (pos + 2 <= size && records++ < 48) {  // bounded work per input
    const uint8_t control = data[pos];
    size_t length = data[pos + 1];
    pos += 2;
    if (length > size - pos) length = size - pos;
    // An exactly sized copy: a read past the payload is a sanitizer report.
    auto payload = std::make_unique<uint8_t[]>(length == 0 ? 1 : length);
    if (length > 0) std::memcpy(payload.get(), data + pos, length);
    pos += length;

    if (control & 0x08) {
      int16_t pcm[80 * 26];
      const int32_t n = G729_Decode(adapter, length > 0 ? payload.get() : nullptr,
                                    static_cast<int16_t>(length), pcm);
      const int32_t expect = static_cast<int32_t>(length / 10 + (length % 10 == 2 ? 1 : 0)) * 80;
      Check(n == expect);
      continue;
    }
    const int32_t type = kTypes[control & 7];
    int16_t pcm[80];
    for (int16_t& v : pcm) v = 0x5A5A;
    G729PcmStream out{pcm, 0, 0, 0, 0, 0};
    G729BitStream bits{length > 0 ? payload.get() : nullptr, static_cast<int32_t>(length), type,
                       8000};
    ModuleDecoder& module = (control & 0x20) ? full : annexA;
    const int32_t status =
        module.m.Decode(module.handle, (control & 0x10) ? nullptr : &bits, &out);
    const int32_t need = type == kFrame8k ? 10 : ((type == kFrameSid || type == 5) ? 2 : 0);
    if (status == 0) {
      Check(out.bytes == 160);
    } else {
      Check(status == kModuleRefused && bits.data != nullptr && static_cast<int32_t>(length) < need);
    }
  }
  G729_Free(adapter);
  return 0;
}
