// The whole codec in every processor slot the host runs: encoding and
// decoding a recorded phrase through the adapter gives the generic slot's
// bytes and samples exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/g729/adapter.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/testing/forced_slot.h"
#include "codec/g729/testing/speech_fixture.h"

namespace g729 {
namespace {

struct RunResult {
  std::vector<uint8_t> stream;
  std::vector<int16_t> decoded;
};

// Creating the encoder selects the host's slot; the slot is forced after it.
RunResult RunCodec(const std::vector<int16_t>& speech, int32_t slot) {
  RunResult r;
  G729Adapter* enc = nullptr;
  G729Adapter* dec = nullptr;
  EXPECT_EQ(G729_CreateEncoder(&enc), 0);
  EXPECT_EQ(G729_CreateDecoder(&dec), 0);
  EXPECT_EQ(G729_InitEncoder(enc, 0), 0);
  EXPECT_EQ(G729_InitDecoder(dec), 0);
  SetCpuDispatchIndexForTesting(slot);
  for (size_t f = 0; f < speech.size() / 80; ++f) {
    uint8_t bytes[10] = {};
    const int32_t n = G729_Encode(enc, speech.data() + 80 * f, 80, bytes);
    EXPECT_GE(n, 0);
    const int16_t length = static_cast<int16_t>(n < 0 ? 0 : n);
    r.stream.push_back(static_cast<uint8_t>(length));
    r.stream.insert(r.stream.end(), bytes, bytes + length);
    int16_t out[80] = {};
    G729_Decode(dec, bytes, length, out);
    r.decoded.insert(r.decoded.end(), out, out + 80);
  }
  G729_Free(enc);
  G729_Free(dec);
  return r;
}

TEST(ProcessorSlots, CodecOutputIsTheSameInEverySlot) {
  const std::vector<int16_t> speech = LoadRecordedPhrase(250);
  ASSERT_GE(speech.size(), 8000u) << "speech fixture missing";
  ForcedSlot restore;
  const RunResult generic = RunCodec(speech, kSlotGeneric);
  for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
    const RunResult other = RunCodec(speech, slot);
    EXPECT_EQ(other.stream, generic.stream) << "slot " << DispatchSlotName(slot);
    EXPECT_EQ(other.decoded, generic.decoded) << "slot " << DispatchSlotName(slot);
  }
}

}  // namespace
}  // namespace g729
