// Fuzz target of the encoder: arbitrary sample data (loud, silent, clipped,
// alternating) with the voice-activity detection on or off, encoded frame by
// frame and decoded again. Every frame must come out as a speech frame
// (10 bytes), a SID frame (2 bytes) or nothing, and decode to 80 samples.
//
// Input layout: byte 0 bit 0 switches the VAD on, bit 1 toggles it through
// Control halfway, bit 2 encodes with the full-complexity module and bit 3
// decodes with it (the frames are the same format either way); the rest is
// little-endian 16-bit samples.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/g729/bitstream.h"
#include "codec/g729/codec_module.h"
#include "codec/g729/vector/aligned_alloc.h"

namespace {

using namespace g729;

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Instance {
  Instance(int32_t direction, int32_t vad, bool full)
      : m(full ? G729FullComplexityModule() : G729AnnexAModule()) {
    G729CodecInfo info{};
    m.GetInfo(nullptr, &info);
    info.options.direction = direction;
    info.options.mode.vad = vad;
    m.BankSizes(&info.options, banks);
    for (auto& b : banks) b.pointer = AlignedAlloc(b.size);
    Check(m.Init(&info.options, banks, &handle) == 0);
  }
  ~Instance() {
    for (auto& b : banks) AlignedFree(b.pointer);
  }
  const CodecModuleFunctions& m;
  G729MemoryBank banks[2]{};
  void* handle = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t vad = data[0] & 1;
  const bool toggle = (data[0] & 2) != 0;
  const size_t count = (size - 1) / 2;
  std::vector<int16_t> samples(count);
  if (count > 0) std::memcpy(samples.data(), data + 1, count * 2);
  // Short inputs repeat so that the analysis buffers fill with them; long
  // ones are cut to keep each run short.
  size_t frames = count == 0 ? 4 : (count + 79) / 80 + 2;
  if (frames > 5) frames = 5;
  Instance enc(kDirectionEncode, vad, (data[0] & 4) != 0);
  Instance dec(kDirectionDecode, 0, (data[0] & 8) != 0);
  for (size_t f = 0; f < frames; ++f) {
    if (toggle && f == frames / 2) {
      G729ModeRecord modes{8000, 0, 1 - vad, {0, 0, 0}};
      Check(enc.m.Control(&modes, enc.handle) == 0);
    }
    int16_t frame[80];
    for (int i = 0; i < 80; ++i) {
      frame[i] = count == 0 ? 0 : samples[(f * 80 + static_cast<size_t>(i)) % count];
    }
    uint8_t bytes[16];
    std::memset(bytes, 0xA5, sizeof bytes);
    G729PcmStream pcm{frame, 160, 8000, 16, 1, 8000};
    G729BitStream bits{bytes, 0, -9, 0};
    Check(enc.m.Encode(enc.handle, &pcm, &bits) == 0);
    Check(bits.frameType == kFrame8k || bits.frameType == kFrameSid ||
          bits.frameType == kFrameNoTransmission);
    Check(bits.bytes == G729FrameTypeBytes(bits.frameType));
    for (int i = bits.bytes; i < 16; ++i) Check(bytes[i] == 0xA5);  // nothing written past the frame
    if (vad == 0 && !toggle) Check(bits.frameType == kFrame8k);
    int16_t out[80];
    G729PcmStream pcmOut{out, 0, 0, 0, 0, 0};
    bits.bitRate = 8000;
    Check(dec.m.Decode(dec.handle, &bits, &pcmOut) == 0);
    Check(pcmOut.bytes == 160);
  }
  return 0;
}
