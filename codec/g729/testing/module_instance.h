// Test support: one module instance with its two banks, driven
// frame by frame with explicit frame types. One thread; the banks live as
// long as the object.
#ifndef CODEC_G729_TESTING_MODULE_INSTANCE_H_
#define CODEC_G729_TESTING_MODULE_INSTANCE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/g729/codec_module.h"
#include "codec/g729/testing/module_banks.h"

namespace g729 {

// One module instance with its banks, for direct frame-type control; the
// frame calls expect success.
class ModuleInstance : public ModuleBanks {
 public:
  ModuleInstance(int32_t direction, int32_t vad,
                 const CodecModuleFunctions& module = G729AnnexAModule())
      : ModuleBanks(direction, vad, module) {}

  // Encodes one frame; returns its type and appends its bytes.
  int32_t Encode(const int16_t* frame, std::vector<uint8_t>* out) {
    uint8_t bytes[16] = {};
    G729PcmStream pcm{const_cast<int16_t*>(frame), 160, 8000, 16, 1, 8000};
    G729BitStream bits{bytes, 0, -9, 0};
    EXPECT_EQ(module().Encode(handle(), &pcm, &bits), 0);
    out->insert(out->end(), bytes, bytes + bits.bytes);
    return bits.frameType;
  }
  // Decodes one frame of the given type (null data: erasure).
  std::vector<int16_t> Decode(const uint8_t* data, int32_t bytes, int32_t type) {
    std::vector<int16_t> pcmOut(80, 12345);
    G729BitStream bits{const_cast<uint8_t*>(data), bytes, type, 8000};
    G729PcmStream pcm{pcmOut.data(), 0, 0, 0, 0, 0};
    EXPECT_EQ(module().Decode(handle(), data ? &bits : nullptr, &pcm), 0);
    EXPECT_EQ(pcm.bytes, 160);
    return pcmOut;
  }
};

}  // namespace g729

#endif  // CODEC_G729_TESTING_MODULE_INSTANCE_H_
