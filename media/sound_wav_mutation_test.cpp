// Mutation run of the WAV header reader (the chunk walk that players, infos
// and passwords rely on). Seeds in testdata/mutation/wav/.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/sound_wav.h"
#include "runtime/mutation_runner.h"
#include "testing/test_paths.h"

namespace {

const std::string kMutationData = vyncc_testing::TestSourceDir() + "/media/testdata/mutation";

// What an accepted layout must hold, worked out apart from the reader: the
// "data" chunk's header just before its bytes, its bytes inside the input,
// a "fmt " chunk somewhere before it, and a trailer only where the last
// 4114 bytes begin with "xVYN".
mutation::Verdict ReadWavHeader(const uint8_t* data, size_t size) {
  WavLayout layout;
  if (!WAVParseLayout(data, size, &layout)) return mutation::Verdict::kRefused;
  if (layout.dataOffset < 20 || layout.dataOffset > size || layout.dataSize > size - layout.dataOffset) {
    return mutation::Verdict::kForbidden;
  }
  if (memcmp(data + layout.dataOffset - 8, "data", 4) != 0) return mutation::Verdict::kForbidden;
  std::string front(reinterpret_cast<const char*>(data), layout.dataOffset);
  if (front.find("fmt ") == std::string::npos) return mutation::Verdict::kForbidden;
  if (layout.trailer && (size < kSoundTrailerSize || memcmp(data + size - kSoundTrailerSize, "xVYN", 4) != 0)) {
    return mutation::Verdict::kForbidden;
  }
  return mutation::Verdict::kAccepted;
}

const mutation::Reader kReaders[] = {{"wav", ReadWavHeader, 4000}};

void PutLe32(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
}

// A plain PCM header for the data length, the data being a ramp.
std::string PlainWav(int channels, int rate, int bits, uint32_t length) {
  std::string bytes(44, '\0');
  memcpy(&bytes[0], "RIFF", 4);
  PutLe32(&bytes, 4, 36 + length);
  memcpy(&bytes[8], "WAVEfmt ", 8);
  PutLe32(&bytes, 16, 16);
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  bytes[20] = 1;
  bytes[22] = static_cast<char>(channels);
  PutLe32(&bytes, 24, static_cast<uint32_t>(rate));
  PutLe32(&bytes, 28, static_cast<uint32_t>(rate) * align);
  bytes[32] = static_cast<char>(align);
  bytes[34] = static_cast<char>(bits);
  memcpy(&bytes[36], "data", 4);
  PutLe32(&bytes, 40, length);
  for (uint32_t i = 0; i < length; i++) bytes += static_cast<char>(i * 13);
  return bytes;
}

}  // namespace

TEST(SoundWavMutation, SeedsAreAccepted) { EXPECT_EQ(mutation::SeedsNotAccepted(kMutationData, kReaders, 3), ""); }
TEST(SoundWavMutation, WavHeaders) { EXPECT_TRUE(mutation::RunsClean(mutation::MakeTarget(kMutationData, kReaders[0]))); }
// Every input that once crashed the reader is read again.
TEST(SoundWavMutation, SavedCrashesAreRefusedOrRead) { mutation::ReplaySavedInputs(kMutationData, kReaders); }

// Writes the seed fixtures again (by hand: --gtest_also_run_disabled_tests
// --gtest_filter=*WriteWavSeeds).
TEST(SoundWavMutation, DISABLED_WriteWavSeeds) {
  const std::string folder = kMutationData + "/wav";
  mutation::CreateFolderTree(folder);
  ASSERT_TRUE(mutation::WriteWholeFile(folder + "/mono-16bit-8khz.wav", PlainWav(1, 8000, 16, 320)));
  ASSERT_TRUE(mutation::WriteWholeFile(folder + "/stereo-8bit-22khz-odd.wav", PlainWav(2, 22050, 8, 101)));
  // The system's own file: a trailer after the RIFF form.
  std::string trailer = PlainWav(1, 16000, 16, 64);
  std::string tail(kSoundTrailerSize, '\0');
  memcpy(&tail[0], "xVYN", 4);
  PutLe32(&tail, 4, kSoundTrailerPayloadSize);
  memcpy(&tail[17], "info", 4);
  ASSERT_TRUE(mutation::WriteWholeFile(folder + "/with-trailer.wav", trailer + tail));
  // Another writer's layout: a longer "fmt ", a LIST chunk before "data".
  std::string list = PlainWav(1, 11025, 16, 200);
  std::string other = list.substr(0, 12);
  other += std::string("fmt \x12\0\0\0", 8) + list.substr(20, 16) + std::string(2, '\0');
  other += std::string("LIST\x05\0\0\0abcde\0", 14);
  other += list.substr(36);
  PutLe32(&other, 4, static_cast<uint32_t>(other.size() - 8));
  ASSERT_TRUE(mutation::WriteWholeFile(folder + "/list-chunk-long-fmt.wav", other));
}
