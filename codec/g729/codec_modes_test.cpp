// The coding modes of the encoder and decoder states: the Annex A and the
// full-complexity modes initialise and code; the multi-rate modes, which this
// codec does not build, are refused when the state is initialised (leaving it
// untouched), never frame by frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/g729/bitstream.h"
#include "codec/g729/codec_module.h"
#include "codec/g729/decoder.h"
#include "codec/g729/encoder.h"
#include "codec/g729/vector/aligned_alloc.h"

namespace g729 {
namespace {

// A state record and its scratch bank in aligned memory.
template <typename State>
class StateBanks {
 public:
  StateBanks()
      : state_(static_cast<State*>(AlignedAlloc(sizeof(State)))),
        scratch_(AlignedAlloc(kG729ScratchSize)) {
    std::memset(static_cast<void*>(state_), 0, sizeof(State));
    G729BindScratch(&state_->header, scratch_, kG729ScratchSize);
  }
  ~StateBanks() {
    AlignedFree(state_);
    AlignedFree(scratch_);
  }
  StateBanks(const StateBanks&) = delete;
  StateBanks& operator=(const StateBanks&) = delete;
  State* get() { return state_; }

 private:
  State* state_;
  void* scratch_;
};

TEST(CodecModes, AnnexAAndFullModesInitialiseTheEncoder) {
  StateBanks<G729EncoderState> banks;
  G729EncoderState* st = banks.get();
  const struct {
    int32_t mode;
    int32_t status;
  } cases[] = {{2, kCodecFailed},     {3, kCodecFailed},    {4, kCodecFailed},
               {-1, kCodecBadMarker}, {5, kCodecBadMarker}};
  for (const auto& c : cases) {
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(st),
                                reinterpret_cast<uint8_t*>(st) + sizeof(*st));
    EXPECT_EQ(G729EncoderInit(st, c.mode, 0), c.status) << c.mode;
    EXPECT_EQ(std::memcmp(before.data(), st, sizeof(*st)), 0) << "mode " << c.mode;
  }
  for (const int32_t mode : {kCodecModeAnnexA, kCodecModeFull}) {
    ASSERT_EQ(G729EncoderInit(st, mode, 0), 0);
    int16_t silence[kG729FrameSamples] = {};
    uint8_t bytes[kSpeechFrameBytes] = {};
    int32_t type = -9;
    EXPECT_EQ(G729EncodeFrame(st, silence, bytes, mode, &type), 0) << mode;
    EXPECT_EQ(type, kFrame8k);
  }
  EXPECT_EQ(G729EncoderInit(nullptr, kCodecModeAnnexA, 0), kCodecNullBuffer);
}

TEST(CodecModes, AnnexAAndFullModesInitialiseTheDecoder) {
  StateBanks<G729DecoderState> banks;
  G729DecoderState* st = banks.get();
  for (int32_t mode : {2, 3, 4}) {
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(st),
                                reinterpret_cast<uint8_t*>(st) + sizeof(*st));
    EXPECT_EQ(G729DecoderInit(st, mode), kCodecFailed) << mode;
    EXPECT_EQ(std::memcmp(before.data(), st, sizeof(*st)), 0) << "mode " << mode;
  }
  EXPECT_EQ(G729DecoderInit(st, 7), kCodecBadMarker);
  for (const int32_t mode : {kCodecModeAnnexA, kCodecModeFull}) {
    ASSERT_EQ(G729DecoderInit(st, mode), 0);
    const uint8_t frame[kSpeechFrameBytes] = {};
    int16_t pcm[kG729FrameSamples];
    EXPECT_EQ(G729DecodeFrame(st, frame, kFrame8k, pcm), 0) << mode;
  }
}

}  // namespace
}  // namespace g729
