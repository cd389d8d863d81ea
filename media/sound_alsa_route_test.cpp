// The sound path through the system's own wave devices. Wine's ALSA driver is
// pointed at ALSA's file plugin (testdata/asound-file-route.conf): what the
// player sends to the default device through DirectSound lands in a WAV file
// on the host, which sox converts and the test compares with the sound.
//
// ALSA reads its settings from the environment when the process starts, so
// the playing half runs in a second Wine process that the host shell starts
// with those settings; it is the disabled test below, run by name.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/null_audio_device.h"
#include "media/sound_device.h"
#include "media/sound_player.h"
#include "media/sound_test_util.h"
#include "media/sound_wav.h"
#include "testing/peer_skip.h"
#include "testing/test_paths.h"

namespace {

using sound_test::Host;

constexpr char kSoundVariable[] = "VYNCC_ALSA_SOUND";
constexpr char kPlayedVariable[] = "VYNCC_ALSA_PLAYED_HERE";  // the device's file, as this side names it

// The seconds of sound in a WAV file that ALSA's file plugin is still
// writing (its "data" size is not final yet), counted from the first
// sample above 1 % of full scale (the device may start with silence): the
// bytes from there at the rate the "fmt " chunk names. 0 before any sound.
double SecondsOfSoundWritten(const std::string& path) {
  std::string bytes = sound_test::ReadFile(path);
  auto word = [&](size_t at, size_t size) {
    uint32_t value = 0;
    memcpy(&value, bytes.data() + at, size);
    return value;
  };
  uint32_t bytesPerSecond = 0, tag = 0, width = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    std::string id = bytes.substr(at, 4);
    if (id == "fmt " && at + 24 <= bytes.size()) {
      tag = word(at + 8, 2);
      bytesPerSecond = word(at + 16, 4);
      width = word(at + 22, 2) / 8;
    }
    if (id != "data") {
      at += 8 + ((size_t(word(at + 4, 4)) + 1) & ~size_t(1));
      continue;
    }
    if (!bytesPerSecond || (width != 2 && width != 4)) return 0;
    for (size_t sample = at + 8; sample + width <= bytes.size(); sample += width) {
      double value = 0;
      if (width == 2) {
        value = int16_t(word(sample, 2)) / 32768.0;
      } else if (tag == 3) {
        float f = 0;
        memcpy(&f, bytes.data() + sample, 4);
        value = f;
      } else {
        value = int32_t(word(sample, 4)) / 2147483648.0;
      }
      if (value > 0.01 || value < -0.01) return double(bytes.size() - sample) / bytesPerSecond;
    }
    return 0;
  }
  return 0;
}

// The 16-bit samples of a raw file.
std::vector<int16_t> RawSamples(const std::string& path) {
  std::string bytes = sound_test::ReadFile(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The playing half: started by the test below with ALSA routed to a file.
TEST(SoundAlsaRoute, DISABLED_PlayToTheDefaultDevice) {
  const char* sound = getenv(kSoundVariable);
  if (!sound || !*sound) GTEST_SKIP() << "run by SoundAlsaRoute.PlayedSoundArrivesInTheFile";
  ASSERT_GT(waveOutGetNumDevs(), 0u) << "Wine lists no wave output device";
  SetSoundDeviceLayer(nullptr);
  ASSERT_NE(nullptr, DirectSoundLayer());
  ASSERT_EQ(DirectSoundLayer(), CurrentSoundDeviceLayer()) << "the system's devices are used";
  SoundPlayRequest request;
  request.path = sound;
  SoundPlayerPointer player = SoundFilePlayerCreate(request);  // returns when played out
  ASSERT_NE(nullptr, player);
  EXPECT_EQ(kSoundOk, player->Status());
  // The device's last periods reach the file before this program ends (the
  // bound only stops a hang).
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(sound, &info));
  const char* file = getenv(kPlayedVariable);
  ASSERT_TRUE(file && *file);
  ULONGLONG bound = GetTickCount64() + 60000;
  while (SecondsOfSoundWritten(file) * 1000 < info.durationMs && GetTickCount64() < bound) Sleep(10);
  EXPECT_GE(SecondsOfSoundWritten(file) * 1000, info.durationMs);
}

TEST(SoundAlsaRoute, PlayedSoundArrivesInTheFile) {
  std::string exe(MAX_PATH, '\0');
  exe.resize(GetModuleFileNameA(nullptr, &exe[0], MAX_PATH));
  std::string unixExe = host_tools::UnixPathOf(exe);
  if (unixExe.empty()) GTEST_SKIP() << "not running under Wine";
  if (Host("command -v sox").empty()) VYNCC_PEER_MISSING() << "no host sox";
  std::string wav = host_tools::TempFilePath("alsa_sound") + ".wav";
  std::string played = host_tools::TempFilePath("alsa_played") + ".wav";
  std::string converted = host_tools::TempFilePath("alsa_converted") + ".raw";
  std::string log = host_tools::TempFilePath("alsa_child") + ".log";
  Host("sox -n -r 8000 -b 16 -c 1 " + sound_test::Quoted(wav) + " synth 0.6 sine 300-1500 vol 0.5");
  std::vector<int16_t> sound;
  int rate = 0;
  ASSERT_TRUE(webrtc::voe::ReadWavFile(wav.c_str(), &sound, &rate)) << "sox made no sound";

  std::string config =
      host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/media/testdata/asound-file-route.conf");
  std::string exit = Host("ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:'" + config +
                          "' VYNCC_ALSA_PLAYED=" + sound_test::Quoted(played) + " " + kPlayedVariable + "='" +
                          played + "' " + kSoundVariable + "='" + wav + "' WINEDEBUG=-all /usr/lib/wine/wine64 '" + unixExe +
                          "' --gtest_filter=SoundAlsaRoute.DISABLED_PlayToTheDefaultDevice"
                          " --gtest_also_run_disabled_tests > " +
                          sound_test::Quoted(log) + " 2>&1; echo exit=$?");
  std::string childLog = sound_test::ReadFile(log);
  ASSERT_NE(std::string::npos, exit.find("exit=0")) << exit << "\n" << childLog;
  ASSERT_NE(std::string::npos, childLog.find("[  PASSED  ] 1 test")) << childLog;

  // The device's format is the one Wine opened it with: sox reads it from
  // the file's header and brings it to the sound's.
  std::string info = Host("soxi " + sound_test::Quoted(played) + " 2>&1");
  Host("sox " + sound_test::Quoted(played) + " -r 8000 -c 1 -b 16 -e signed-integer -t raw " +
       sound_test::Quoted(converted));
  std::vector<int16_t> received = RawSamples(converted);
  ASSERT_GT(received.size(), sound.size()) << info;
  double correlation = sound_test::BestCorrelation(sound, received);
  printf("ALSA file route: %zu samples at 8 kHz, correlation %.3f\n%s\n", received.size(), correlation,
         info.c_str());
  EXPECT_GT(correlation, 0.9) << info;
  for (const std::string& path : {wav, played, converted, log}) DeleteFileA(path.c_str());
}

}  // namespace
