/*
 * Exercises the Annex A module as a host would, through its function table alone. Options takes a
 * valid option record from GetInfo, Banks allocates what BankSizes asks for, and Init turns the
 * two into a handle that lives inside the first bank. The tests then spoil one argument or field
 * at a time and put it back, so that each expected status has a single cause. Besides the statuses
 * they check the fields the module writes back, the size arithmetic and the effect of the VAD flag
 * on silence.
 */
#include "codec/g729/codec_module.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/bitstream.h"
#include "codec/g729/vector/aligned_alloc.h"

namespace g729 {
namespace {

const CodecModuleFunctions& M() { return G729AnnexAModule(); }

// Starts from the module's own defaults, which describe a decoder with the VAD on, so both fields
// are always set. The check is an EXPECT because ASSERT macros need a function returning void.
G729OptionRecord Options(int32_t direction, int32_t vad) {
  G729CodecInfo info{};
  EXPECT_EQ(M().GetInfo(nullptr, &info), 0);
  info.options.direction = direction;
  info.options.mode.vad = vad;
  return info.options;
}

// Banks allocated as the module asks.
struct Banks {
  // BankSizes clears the records, pointers included, so the allocation has to follow it.
  explicit Banks(const G729OptionRecord& o) {
    EXPECT_EQ(M().BankSizes(&o, bank), 0);
    for (auto& b : bank) b.pointer = AlignedAlloc(b.size);
  }
  // The handle points into bank[0], so it must not be used once this object is gone.
  ~Banks() {
    for (auto& b : bank) AlignedFree(b.pointer);
  }
  G729MemoryBank bank[2]{};
};

TEST(CodecModule, InfoBlock) {
  int32_t size = 0;
  EXPECT_EQ(M().InfoSize(&size), 0);
  EXPECT_EQ(size, static_cast<int32_t>(sizeof(G729CodecInfo)));
  EXPECT_EQ(M().InfoSize(nullptr), kModuleNullArgument);
  EXPECT_EQ(M().GetInfo(nullptr, nullptr), kModuleNullArgument);
  EXPECT_EQ(M().id, nullptr);

  // No handle is given, so these are the defaults: direction 1 and VAD 1 are the values the
  // encoder handle further down has to replace.
  G729CodecInfo info{};
  ASSERT_EQ(M().GetInfo(nullptr, &info), 0);
  EXPECT_STREQ(info.name, "VYN_G729A");
  EXPECT_EQ(info.maxFrameBytes, 15);
  EXPECT_EQ(info.pcmFormatCount, 1);
  EXPECT_EQ(info.pcmFormats[0].sampleRate, 8000);
  EXPECT_EQ(info.pcmFormats[0].bitsPerSample, 16);
  EXPECT_EQ(info.pcmFormats[0].channels, 1);
  EXPECT_EQ(info.bitRateCount, 1);
  EXPECT_EQ(info.bitRates[0], 8000);
  EXPECT_EQ(info.options.direction, 1);
  EXPECT_EQ(info.options.mode.vad, 1);
  EXPECT_EQ(info.options.frameBytes, 160);
  EXPECT_EQ(info.options.reserved6, 6);
  EXPECT_EQ(info.options.mode.bitRate, 8000);

  // With an encoder handle created with the VAD off: direction 0, VAD 0.
  const G729OptionRecord o = Options(kDirectionEncode, 0);
  Banks b(o);
  void* handle = nullptr;
  ASSERT_EQ(M().Init(&o, b.bank, &handle), 0);
  ASSERT_EQ(M().GetInfo(handle, &info), 0);
  EXPECT_EQ(info.options.direction, 0);
  EXPECT_EQ(info.options.mode.vad, 0);
}

TEST(CodecModule, BankSizes) {
  int32_t count = 0;
  G729OptionRecord o = Options(kDirectionEncode, 0);
  EXPECT_EQ(M().BankCount(&o, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(M().BankCount(nullptr, &count), kModuleNullArgument);

  G729MemoryBank banks[2];
  ASSERT_EQ(M().BankSizes(&o, banks), 0);
  // 16 bytes of handle header plus 4416 for the encoder state; the decoder's 2328 further down are
  // the same header plus 2312.
  EXPECT_EQ(banks[0].size, 4432);
  EXPECT_EQ(banks[0].kind, 0);
  EXPECT_EQ(banks[0].alignment, 32);
  EXPECT_EQ(banks[1].size, 10280);
  EXPECT_EQ(banks[1].kind, 1);
  o.direction = kDirectionDecode;
  ASSERT_EQ(M().BankSizes(&o, banks), 0);
  EXPECT_EQ(banks[0].size, 2328);
  EXPECT_EQ(banks[1].size, 10280);
  // Neither encode nor decode, but the bit rate is valid, so the refusal comes from the direction.
  o.direction = 2;
  EXPECT_EQ(M().BankSizes(&o, banks), kModuleRefused);
  o = Options(kDirectionEncode, 0);
  o.mode.bitRate = 6400;
  EXPECT_EQ(M().BankSizes(&o, banks), kModuleBadBitRate);
  EXPECT_EQ(banks[0].alignment, 32);  // cleared and aligned before the checks
  EXPECT_EQ(banks[0].size, 0);
}

TEST(CodecModule, InitChecksInOrder) {
  const G729OptionRecord good = Options(kDirectionEncode, 0);
  Banks b(good);
  void* handle = nullptr;
  EXPECT_EQ(M().Init(nullptr, b.bank, &handle), kModuleNullArgument);
  EXPECT_EQ(M().Init(&good, nullptr, &handle), kModuleNullArgument);
  EXPECT_EQ(M().Init(&good, b.bank, nullptr), kModuleNullHandle);

  // These copies point at the same memory as the originals, which stay intact in b. Each case
  // spoils one field of a copy and then restores it from there.
  G729MemoryBank bad[2] = {b.bank[0], b.bank[1]};
  bad[0].pointer = nullptr;
  EXPECT_EQ(M().Init(&good, bad, &handle), kModuleNullArgument);
  bad[0] = b.bank[0];
  // The pointer is still valid here. Pointers are tested before sizes, and bank 0 before bank 1.
  bad[0].size = 0;
  EXPECT_EQ(M().Init(&good, bad, &handle), kModuleBadBankSize);
  bad[0] = b.bank[0];
  bad[1].pointer = nullptr;
  EXPECT_EQ(M().Init(&good, bad, &handle), kModuleNullArgument);
  bad[1] = b.bank[1];
  bad[1].size = -1;
  EXPECT_EQ(M().Init(&good, bad, &handle), kModuleBadBankSize);
  // Banks smaller than asked for would be overrun: refused.
  bad[1] = b.bank[1];
  // Positive, so it passes the first size test and is refused only when compared with the 4432
  // bytes an encoder needs.
  bad[0].size = 100;
  EXPECT_EQ(M().Init(&good, bad, &handle), kModuleBadBankSize);
  bad[0] = b.bank[0];
  bad[1].size = 1000;
  EXPECT_EQ(M().Init(&good, bad, &handle), kModuleBadBankSize);
  // Init stores the handle only after its argument and bank checks have passed, so none of the
  // refusals so far may have set it.
  EXPECT_EQ(handle, nullptr);

  G729OptionRecord o = good;
  o.mode.vad = 2;
  EXPECT_EQ(M().Init(&o, b.bank, &handle), kModuleBadVad);
  o = good;
  o.channels = 2;
  EXPECT_EQ(M().Init(&o, b.bank, &handle), kModuleBadPcmFormat);
  o = good;
  o.mode.bitRate = 11800;
  EXPECT_EQ(M().Init(&o, b.bank, &handle), kModuleBadBitRate);
  o = good;
  // An unknown direction has no required size, so the bank comparison is skipped and the refusal
  // comes from the state initialisation, with its own status.
  o.direction = 3;
  EXPECT_EQ(M().Init(&o, b.bank, &handle), kModuleRefused);
  EXPECT_EQ(M().Init(&good, b.bank, &handle), 0);
  // The handle is the start of bank 0, not a separate allocation.
  EXPECT_EQ(handle, b.bank[0].pointer);
}

TEST(CodecModule, EncodeStatusesAndCounts) {
  const G729OptionRecord o = Options(kDirectionEncode, 0);
  Banks b(o);
  void* h = nullptr;
  ASSERT_EQ(M().Init(&o, b.bank, &h), 0);
  std::vector<int16_t> samples(160, 100);
  uint8_t out[16];
  // One byte short of the 80 samples of 2 bytes that make a frame. The format and rate fields are
  // valid, so only the length can be refused.
  G729PcmStream pcm{samples.data(), 159, 8000, 16, 1, 8000};
  G729BitStream bits{out, 0, 0, 0};
  EXPECT_EQ(M().Encode(h, &pcm, &bits), kModuleRefused);  // fewer than 160 bytes
  // Two frames are offered; the call must code the first and report 160 bytes as consumed.
  pcm.bytes = 320;
  ASSERT_EQ(M().Encode(h, &pcm, &bits), 0);
  EXPECT_EQ(pcm.bytes, 160);  // one frame consumed
  EXPECT_EQ(bits.bytes, 10);
  EXPECT_EQ(bits.frameType, kFrame8k);
  EXPECT_EQ(bits.bitRate, 8000);

  EXPECT_EQ(M().Encode(h, nullptr, &bits), kModuleNullArgument);
  EXPECT_EQ(M().Encode(h, &pcm, nullptr), kModuleNullArgument);
  EXPECT_EQ(M().Encode(nullptr, &pcm, &bits), kModuleNullHandle);
  pcm.sampleRate = 16000;
  EXPECT_EQ(M().Encode(h, &pcm, &bits), kModuleBadPcmFormat);
  // Restored before the bit rate is spoiled, because the PCM format is checked first and would
  // hide the other status.
  pcm.sampleRate = 8000;
  pcm.bitRate = 6400;
  EXPECT_EQ(M().Encode(h, &pcm, &bits), kModuleBadBitRate);

  // Decoding on the encoder handle is refused.
  G729PcmStream pcmOut{samples.data(), 0, 0, 0, 0, 0};
  // The bits record still holds the frame coded above, so the handle's direction is the only cause
  // of the refusal.
  EXPECT_EQ(M().Decode(h, &bits, &pcmOut), kModuleRefused);
}

TEST(CodecModule, DecodeStatusesAndErasure) {
  const G729OptionRecord o = Options(kDirectionDecode, 0);
  Banks b(o);
  void* h = nullptr;
  ASSERT_EQ(M().Init(&o, b.bank, &h), 0);
  std::vector<int16_t> samples(80, 7);
  G729PcmStream pcm{samples.data(), 0, 0, 0, 0, 0};
  // Encode on a decoder handle.
  G729BitStream bits{nullptr, 0, 3, 8000};
  G729PcmStream pcmIn{samples.data(), 160, 8000, 16, 1, 8000};
  EXPECT_EQ(M().Encode(h, &pcmIn, &bits), kModuleNullArgument);

  // No bitstream: a concealed frame of 160 bytes.
  ASSERT_EQ(M().Decode(h, nullptr, &pcm), 0);
  EXPECT_EQ(pcm.bytes, 160);
  EXPECT_EQ(pcm.sampleRate, 8000);
  EXPECT_EQ(pcm.bitsPerSample, 16);
  EXPECT_EQ(pcm.channels, 1);
  // With no bitstream to take a rate from, this value comes from the handle.
  EXPECT_EQ(pcm.bitRate, 8000);
  // A bitstream record without data: also an erasure, the record untouched.
  G729BitStream empty{nullptr, 77, 3, 1234};
  // With data present, the rate of 1234 would be refused; without data, the record's fields are
  // not looked at.
  ASSERT_EQ(M().Decode(h, &empty, &pcm), 0);
  EXPECT_EQ(empty.bytes, 77);
  EXPECT_EQ(empty.bitRate, 1234);

  uint8_t frame[10] = {};
  G729BitStream speech{frame, 10, kFrame8k, 8000};
  EXPECT_EQ(M().Decode(h, &speech, nullptr), kModuleNullArgument);
  EXPECT_EQ(M().Decode(nullptr, &speech, &pcm), kModuleNullHandle);
  speech.bitRate = 11800;
  // The length of 10 is right for a speech frame, so the rate alone is at fault.
  EXPECT_EQ(M().Decode(h, &speech, &pcm), kModuleBadBitRate);
  speech.bitRate = 8000;
  speech.bytes = 9;  // shorter than a speech frame: never read past its end
  EXPECT_EQ(M().Decode(h, &speech, &pcm), kModuleRefused);
  // Longer than a speech frame is allowed. The call cuts the count down to the 10 bytes it used.
  speech.bytes = 12;
  ASSERT_EQ(M().Decode(h, &speech, &pcm), 0);
  EXPECT_EQ(speech.bytes, 10);
  // A SID frame needs 2 bytes, so 1 is refused. It reuses the zeroed speech buffer, which is
  // longer than that.
  G729BitStream sid{frame, 1, kFrameSid, 8000};
  EXPECT_EQ(M().Decode(h, &sid, &pcm), kModuleRefused);
  sid.bytes = 2;
  EXPECT_EQ(M().Decode(h, &sid, &pcm), 0);
}

TEST(CodecModule, OutStreamSize) {
  struct Case {
    int32_t direction, vad, bitRate, inputBytes, status, out;
  };
  // Columns are direction, VAD, bit rate, input bytes, status and expected size. A size of -1 goes
  // with a refusal: it is the value out starts with, which a refused call must leave alone.
  const Case cases[] = {
      {0, 0, 8000, 160, 0, 10},   {0, 0, 8000, 162, 0, 20},   {0, 0, 8000, 158, -6, -1},
      {0, 0, 8000, 320, 0, 20},   {0, 0, 8000, 0, -6, -1},    {0, 0, 6400, 160, -4, -1},
      {0, 2, 8000, 160, -2, -1},  {1, 0, 8000, 25, 0, 320},   {1, 0, 8000, 9, -6, -1},
      {1, 1, 8000, 2, 0, 480},    {1, 3, 8000, 20, -2, -1},   {2, 0, 8000, 160, -6, -1},
      // The largest decoder sizes that fit 32 bits, and one frame more, which is refused.
      {1, 1, 8000, 8947849, 0, 2147483520}, {1, 1, 8000, 8947850, -6, -1},
      {1, 1, 8000, 2147483647, -6, -1},      {1, 0, 8000, 134217729, 0, 2147483520},
      {1, 0, 8000, 134217730, -6, -1},       {1, 0, 8000, 2147483647, -6, -1},
      {0, 1, 8000, 2147483647, 0, 134217730},
  };
  // In the largest VAD case, 8947849 / 2 = 4473924, times 3 is 13421772 frames, times 160 is
  // 2147483520, just under the 32-bit limit. One input byte more gives 13421775 frames and
  // 2147484000 bytes, past it.
  for (const auto& c : cases) {
    G729OptionRecord o = Options(c.direction, c.vad);
    int32_t out = -1;
    EXPECT_EQ(M().OutStreamSize(&o, c.bitRate, c.inputBytes, &out), c.status)
        << c.direction << " " << c.inputBytes;
    EXPECT_EQ(out, c.out) << c.direction << " " << c.inputBytes;
  }
  int32_t out = 0;
  EXPECT_EQ(M().OutStreamSize(nullptr, 8000, 160, &out), kModuleNullArgument);
}

TEST(CodecModule, SetFrameSizeIsFixed) {
  const G729OptionRecord o = Options(kDirectionEncode, 0);
  // Any non-null address will do as a handle, since SetFrameSize tests it for null and does not
  // read it.
  int dummy = 0;
  EXPECT_EQ(M().SetFrameSize(&o, &dummy, 160), kModuleRefused);
  EXPECT_EQ(M().SetFrameSize(&o, &dummy, 0), kModuleBadFrameSize);
  EXPECT_EQ(M().SetFrameSize(&o, &dummy, -3), kModuleBadFrameSize);
  EXPECT_EQ(M().SetFrameSize(&o, nullptr, 160), kModuleNullHandle);
  EXPECT_EQ(M().SetFrameSize(nullptr, &dummy, 160), kModuleNullArgument);
}

TEST(CodecModule, ReinitAndControl) {
  const G729OptionRecord o = Options(kDirectionEncode, 0);
  Banks b(o);
  void* h = nullptr;
  ASSERT_EQ(M().Init(&o, b.bank, &h), 0);
  // Fields are bit rate, a reserved word, the VAD flag and three more reserved words. The VAD and
  // rate are spoiled in turn below and set right before the call that must succeed.
  G729ModeRecord modes{8000, 0, 1, {0, 0, 0}};
  EXPECT_EQ(M().Control(nullptr, h), kModuleNullArgument);
  EXPECT_EQ(M().Control(&modes, nullptr), kModuleNullHandle);
  modes.vad = 2;
  EXPECT_EQ(M().Control(&modes, h), kModuleBadVad);
  EXPECT_EQ(M().Reinit(&modes, h), kModuleBadVad);
  modes.vad = 1;
  modes.bitRate = 6400;
  EXPECT_EQ(M().Reinit(&modes, h), kModuleBadBitRate);
  modes.bitRate = 8000;
  EXPECT_EQ(M().Control(&modes, h), 0);
  // Read back through the handle, which shows that Control stored the flag and not merely accepted
  // it.
  G729CodecInfo info{};
  M().GetInfo(h, &info);
  EXPECT_EQ(info.options.mode.vad, 1);

  // With the VAD switched on by Control, silence is soon not sent as speech.
  std::vector<int16_t> zeros(80, 0);
  uint8_t out[16];
  bool sawNonSpeech = false;
  // The change to a non-speech type need not come on the first frame, so up to 40 frames are
  // allowed and the loop stops at the first one.
  for (int f = 0; f < 40 && !sawNonSpeech; ++f) {
    G729PcmStream pcm{zeros.data(), 160, 8000, 16, 1, 8000};
    G729BitStream bits{out, 0, 0, 0};
    ASSERT_EQ(M().Encode(h, &pcm, &bits), 0);
    sawNonSpeech = bits.frameType != kFrame8k;
  }
  EXPECT_TRUE(sawNonSpeech);
  modes.vad = 0;
  // Reinit receives no banks; it works on the state and scratch that Init set up. With the VAD off
  // again, the same silence must be coded as a speech frame at once.
  EXPECT_EQ(M().Reinit(&modes, h), 0);
  G729PcmStream pcm{zeros.data(), 160, 8000, 16, 1, 8000};
  G729BitStream bits{out, 0, 0, 0};
  ASSERT_EQ(M().Encode(h, &pcm, &bits), 0);
  EXPECT_EQ(bits.frameType, kFrame8k);
}

}  // namespace
}  // namespace g729
