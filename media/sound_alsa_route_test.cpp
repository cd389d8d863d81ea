// The sound path through the system's own wave devices. Wine's ALSA driver is
// pointed at ALSA's file plugin (testdata/asound-file-route.conf): what the
// player sends to the default device through DirectSound lands in a WAV file
// on the host, which the test compares with the sound.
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
#include <cstring>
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

// The mono samples (channels averaged) and the rate of the 16-bit WAV file
// that ALSA's file plugin writes: its "data" chunk runs to the end of the
// file, whose size the plugin writes into the header only when it closes it.
bool ReadDeviceFile(const std::string& path, std::vector<int16_t>* samples, int* rate) {
  const std::string bytes = sound_test::ReadFile(path);
  auto word = [&](size_t at, size_t size) {
    uint32_t value = 0;
    memcpy(&value, bytes.data() + at, size);
    return value;
  };
  uint32_t channels = 0, width = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    if (id == "fmt " && at + 24 <= bytes.size()) {
      channels = word(at + 10, 2);
      *rate = static_cast<int>(word(at + 12, 4));
      width = word(at + 22, 2) / 8;
    }
    if (id != "data") {
      at += 8 + ((size_t(word(at + 4, 4)) + 1) & ~size_t(1));
      continue;
    }
    if (width != 2 || channels == 0 || *rate <= 0) return false;
    for (size_t frame = at + 8; frame + 2 * channels <= bytes.size(); frame += 2 * channels) {
      int sum = 0;
      for (uint32_t c = 0; c < channels; c++) sum += int16_t(word(frame + 2 * c, 2));
      samples->push_back(static_cast<int16_t>(sum / static_cast<int>(channels)));
    }
    return true;
  }
  return false;
}

// What the device wrote of a sound, from the file of ReadDeviceFile: the
// mono samples at the file's rate from the first to the last sample that is
// not 0, without
// the runs of 0 of 5 ms or more between them. Those are periods of silence
// that Wine's ALSA driver writes when the player's data comes late: the
// test's device (the null device) takes every period at once, so the driver
// finds it empty whenever DirectSound's mixer, kept from the processor on a
// busy machine, has not given it the next period in time; the sound goes on
// whole after them.
struct DeviceSound {
  std::vector<int16_t> samples;
  int rate = 0;
  size_t gaps = 0;          // the periods of silence left out
  size_t gapSamples = 0;    // and their samples
  size_t silenceAfter = 0;  // the samples of 0 after the sound, to the file's end
};

DeviceSound SoundTheDeviceWrote(const std::string& path) {
  DeviceSound sound;
  std::vector<int16_t> all;
  if (!ReadDeviceFile(path, &all, &sound.rate)) return sound;
  size_t first = 0, end = all.size();
  while (first < end && all[first] == 0) first++;
  while (end > first && all[end - 1] == 0) end--;
  sound.silenceAfter = all.size() - end;
  const size_t shortestGap = static_cast<size_t>(sound.rate) / 200;
  for (size_t at = first; at < end;) {
    const bool silent = all[at] == 0;
    size_t next = at;
    while (next < end && (all[next] == 0) == silent) next++;
    if (silent && next - at >= shortestGap) {
      sound.gaps++;
      sound.gapSamples += next - at;
    } else {
      sound.samples.insert(sound.samples.end(), all.begin() + at, all.begin() + next);
    }
    at = next;
  }
  return sound;
}

// What a failing comparison needs to say where the device's sound went
// wrong: the runs of 0 of two samples or more inside it (a sweep at half of
// full scale has none of its own: its samples change by hundreds from one
// to the next near 0), shorter or longer than the periods of silence left
// out, with their place and length, and the samples that repeat the one
// before where the sound moves fast on both sides (a frame written twice).
std::string DescribeDeviceFile(const std::string& path) {
  std::vector<int16_t> all;
  int rate = 0;
  if (!ReadDeviceFile(path, &all, &rate) || rate <= 0) return "unreadable";
  size_t first = 0, end = all.size();
  while (first < end && all[first] == 0) first++;
  while (end > first && all[end - 1] == 0) end--;
  std::string runs, repeats;
  size_t runCount = 0, repeatCount = 0;
  for (size_t at = first; at < end;) {
    size_t next = at;
    while (next < end && all[next] == 0) next++;
    if (next - at >= 2 && runCount++ < 20) {
      runs += " " + std::to_string((at - first) * 1000.0 / rate).substr(0, 7) + " ms (" +
              std::to_string(next - at) + ")";
    }
    at = next > at ? next : at + 1;
  }
  for (size_t at = first + 2; at + 1 < end; at++) {
    const bool movingAround = std::abs(all[at - 1] - all[at - 2]) > 300 && std::abs(all[at + 1] - all[at]) > 300;
    if (all[at] == all[at - 1] && movingAround && repeatCount++ < 20) {
      repeats += " " + std::to_string((at - first) * 1000.0 / rate).substr(0, 7) + " ms";
    }
  }
  return std::to_string(end - first) + " samples at " + std::to_string(rate) + " Hz; " + std::to_string(runCount) +
         " runs of 0 inside (ms from the sound's start, samples):" + runs + "; " + std::to_string(repeatCount) +
         " repeated samples:" + repeats;
}

// The first 4 ms of an 8 kHz sound never reach the device: Wine's
// DirectSound drops them when it brings the sound to the device's rate (a
// sound at the device's rate arrives from its first sample). Up to 5 ms
// missing at the sound's start are allowed.
constexpr int kHeadAllowedMs = 5;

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
  // The whole sound reaches the file before this program ends (the bound
  // only stops a hang). The file plugin writes what it is given late, in
  // pieces of its own size (30 to 40 ms), and what it still holds when this
  // program ends never reaches the file. A file that holds as much as the
  // sound less the start that may be missing can still lack the sound's
  // last milliseconds; the comparison, which lets the start be missing but
  // not the end, then places the sound a few samples off and its
  // correlation falls far. The file is written in order, so
  // silence after the sound (the device goes on after it) says that the
  // sound's end is in the file.
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(sound, &info));
  const char* file = getenv(kPlayedVariable);
  ASSERT_TRUE(file && *file);
  constexpr double kSilenceAfterMs = 20;
  const double wholeMs = info.durationMs - kHeadAllowedMs;
  double writtenMs = 0, afterMs = 0;
  auto whole = [&] {
    const DeviceSound written = SoundTheDeviceWrote(file);
    writtenMs = written.rate ? written.samples.size() * 1000.0 / written.rate : 0.0;
    afterMs = written.rate ? written.silenceAfter * 1000.0 / written.rate : 0.0;
    return writtenMs >= wholeMs && afterMs >= kSilenceAfterMs;
  };
  ULONGLONG bound = GetTickCount64() + 60000;
  while (!whole() && GetTickCount64() < bound) Sleep(10);
  EXPECT_GE(writtenMs, wholeMs);
  EXPECT_GE(afterMs, kSilenceAfterMs) << "the silence after the sound";
}

TEST(SoundAlsaRoute, PlayedSoundArrivesInTheFile) {
  std::string exe(MAX_PATH, '\0');
  exe.resize(GetModuleFileNameA(nullptr, &exe[0], MAX_PATH));
  std::string unixExe = host_tools::UnixPathOf(exe);
  if (unixExe.empty()) GTEST_SKIP() << "not running under Wine";
  if (Host("command -v sox").empty()) VYNCC_PEER_MISSING() << "no host sox";
  std::string wav = host_tools::TempFilePath("alsa_sound") + ".wav";
  std::string played = host_tools::TempFilePath("alsa_played") + ".wav";
  std::string reference = host_tools::TempFilePath("alsa_reference") + ".wav";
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

  // The device's format is the one Wine opened it with (its samples as 16-bit
  // integers, testdata/asound-file-route.conf); sox brings the sound to its
  // rate, where a lead-in of any number of the device's frames puts the
  // sound on a sample.
  std::string info = Host("soxi " + sound_test::Quoted(played) + " 2>&1");
  const DeviceSound received = SoundTheDeviceWrote(played);
  ASSERT_GT(received.rate, 0) << info;
  Host("sox " + sound_test::Quoted(wav) + " -r " + std::to_string(received.rate) + " -c 1 -b 16 " +
       sound_test::Quoted(reference));
  std::vector<int16_t> expected;
  int expectedRate = 0;
  ASSERT_TRUE(webrtc::voe::ReadWavFile(reference.c_str(), &expected, &expectedRate)) << "sox converted nothing";
  // Everything but the allowed start must be there, in order: the
  // correlation falls below 0.99 with 2 % of the sound's energy (12 ms of
  // it) missing or changed.
  const sound_test::SoundMatch match =
      sound_test::BestMatch(expected, received.samples, static_cast<size_t>(received.rate) * kHeadAllowedMs / 1000);
  const double headMissingMs = match.lag < 0 ? -match.lag * 1000.0 / received.rate : 0.0;
  printf("ALSA file route: %zu samples of sound at %d Hz, correlation %.4f, %.1f ms of its start missing; "
         "%zu periods of silence (%.1f ms) written into it\n%s\n",
         received.samples.size(), received.rate, match.correlation, headMissingMs, received.gaps,
         received.gapSamples * 1000.0 / received.rate, info.c_str());
  // A failure keeps the device's file and says what is odd in it.
  EXPECT_GT(match.correlation, 0.99) << info << "\n" << DescribeDeviceFile(played)
                                     << "\nthe device's file is kept: " << host_tools::UnixPathOf(played);
  for (const std::string& path : {wav, reference, log}) DeleteFileA(path.c_str());
  if (match.correlation > 0.99) DeleteFileA(played.c_str());
}

}  // namespace
