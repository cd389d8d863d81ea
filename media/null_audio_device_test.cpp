/*
 * Checks the WAV reader and the null device through real files in the temp directory. The helpers
 * build WAV images byte by byte, so a case can damage a header or cut the data, and WriteTempFile
 * puts them on disk for ReadWavFile or SetCaptureWav. The second test takes one device through
 * silence, a tone and a looped file, then records some of that capture and reads it back.
 */
#include "media/null_audio_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/scoped_handle.h"

namespace webrtc::voe {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The process id keeps test runs at the same time from using each other's files.
std::string TempPath(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name + "-" + std::to_string(GetCurrentProcessId()) + ".wav";
}

// Low byte first, as WAV needs: 16000 (0x3E80) becomes 80 3E 00 00.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; i++) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

// A WAV file with a "LIST" chunk before "data", as editors write them.
std::vector<uint8_t> Wav(int rate, int channels, int bits, const std::vector<int16_t>& samples,
                         uint32_t dataLengthOverride = 0) {
  std::vector<uint8_t> v;
  v.insert(v.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size can stay 0 because ReadWavFile does not look at it.
  Put32(v, 0);
  v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(v, 16);
  Put16(v, 1);
  Put16(v, static_cast<uint16_t>(channels));
  Put32(v, static_cast<uint32_t>(rate));
  Put32(v, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(v, static_cast<uint16_t>(channels * bits / 8));
  Put16(v, static_cast<uint16_t>(bits));
  v.insert(v.end(), {'L', 'I', 'S', 'T'});
  Put32(v, 3);
  v.insert(v.end(), {'a', 'b', 'c', 0});  // odd length, padded
  v.insert(v.end(), {'d', 'a', 't', 'a'});
  // An override of 0 means the true length, so a case cannot declare an empty chunk this way when
  // there are samples.
  Put32(v, dataLengthOverride ? dataLengthOverride : static_cast<uint32_t>(samples.size() * 2));
  for (int16_t s : samples) Put16(v, static_cast<uint16_t>(s));
  return v;
}

std::string WriteTempFile(const char* name, const std::vector<uint8_t>& bytes) {
  std::string path = TempPath(name);
  // Share mode 0 keeps others from opening the file while this handle lives; it is local, so it is
  // gone before the caller reads the path.
  ScopedHandle f(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  ::WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return path;
}

TEST(NullAudioDeviceTest, ReadsWavFilesAndRefusesWhatItCannotPlay) {
  std::vector<int16_t> stereo = {100, 300, -100, -300, 7, 9};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    std::vector<int16_t> expected;
  };
  // Four samples are 8 bytes; without the last 3, 5 remain, which is two whole samples. The chunk
  // still declares 8.
  std::vector<uint8_t> truncated = Wav(8000, 1, 16, {1, 2, 3, 4});
  truncated.resize(truncated.size() - 3);
  std::vector<uint8_t> notRiff = Wav(8000, 1, 16, {1});
  notRiff[0] = 'X';
  std::vector<uint8_t> headerOnly = Wav(8000, 1, 16, {});
  // 20 bytes end right after the "fmt " chunk's own header, so the reader finds neither a format
  // nor data.
  headerOnly.resize(20);
  const Case cases[] = {
      {"mono", Wav(8000, 1, 16, {1, -2, 3}), true, {1, -2, 3}},
      {"stereo averaged", Wav(16000, 2, 16, stereo), true, {200, -200, 8}},
      {"data longer than the file", Wav(8000, 1, 16, {5, 6}, 0x7FFFFFF0u), true, {5, 6}},
      {"cut in the middle of a sample", truncated, true, {1, 2}},
      {"8-bit", Wav(8000, 1, 8, {0x4040}), false, {}},
      {"not RIFF", notRiff, false, {}},
      {"header only", headerOnly, false, {}},
  };
  for (const Case& c : cases) {
    std::string path = WriteTempFile("wavcase", c.bytes);
    std::vector<int16_t> samples;
    int rate = 0;
    EXPECT_EQ(c.ok, ReadWavFile(path.c_str(), &samples, &rate)) << c.what;
    if (c.ok) {
      EXPECT_EQ(c.expected, samples) << c.what;
    }
    DeleteFileA(path.c_str());
  }
  std::vector<int16_t> samples;
  int rate = 0;
  EXPECT_FALSE(ReadWavFile(TempPath("missing").c_str(), &samples, &rate));
}

TEST(NullAudioDeviceTest, CaptureSourcesAndPlayoutFile) {
  NullAudioDevice device;
  int16_t frame[160];
  // No source has been set yet, so this checks that a new device gives silence.
  device.Capture(frame, 160);
  for (int16_t s : frame) EXPECT_EQ(0, s);

  device.SetCaptureTone(1000, 12000);
  device.Capture(frame, 160);
  int peak = 0;
  for (int16_t s : frame) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_EQ(12000, peak);  // 16 samples a cycle reach the crest exactly

  // A WAV at 8000 Hz is brought to the device's 16000 Hz and looped.
  std::vector<int16_t> tone(8000 / 100 * 5);
  // 500 Hz at 8000 Hz is 16 samples a cycle, so the 400 samples hold 25 whole cycles and the loop
  // joins in phase.
  for (size_t i = 0; i < tone.size(); i++) tone[i] = static_cast<int16_t>(9000 * std::sin(2 * kPi * 500 * i / 8000));
  std::string path = WriteTempFile("source", Wav(8000, 1, 16, tone));
  ASSERT_TRUE(device.SetCaptureWav(path.c_str()));
  DeleteFileA(path.c_str());
  // A failed load must leave the earlier source in place: the captures below still expect the
  // tone.
  EXPECT_FALSE(device.SetCaptureWav(TempPath("missing").c_str()));
  std::vector<int16_t> got(160 * 12);  // 120 ms from a 50-ms file: looped
  for (int b = 0; b < 12; b++) device.Capture(got.data() + 160 * b, 160);
  peak = 0;
  // The first 400 samples are skipped because the resampler starts from an empty history and the
  // tone has to build up. The 10% margin below allows for the filter.
  for (size_t i = 400; i < got.size(); i++) peak = std::max(peak, std::abs(static_cast<int>(got[i])));
  EXPECT_NEAR(9000, peak, 900);

  std::string out = TempPath("played");
  ASSERT_TRUE(device.SetPlayoutWav(out.c_str()));
  device.Play(got.data(), 160);
  device.Play(got.data() + 160, 160);
  // Until this call the header declares zero data bytes; closing fills in 640 for the 320 samples.
  device.ClosePlayoutWav();
  device.Play(got.data(), 160);  // after closing: counted, not written
  // Three calls of 160 samples, whether written or not.
  EXPECT_EQ(480u, device.PlayedSamples());
  std::vector<int16_t> back;
  int rate = 0;
  ASSERT_TRUE(ReadWavFile(out.c_str(), &back, &rate));
  DeleteFileA(out.c_str());
  EXPECT_EQ(16000, rate);
  // An exact match also shows that the third Play left nothing in the file.
  EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + 320), back);
}

}  // namespace
}  // namespace webrtc::voe
