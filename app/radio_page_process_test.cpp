// VYNRadio in the started program, from a loader page: a WAV file the test
// made, and the same sound served over http by a host server, are loaded,
// played, paused, stopped, sought and closed, and the page logs what each
// member answered. Wine's sound goes to ALSA's file plugin (over the null
// device), so that an audio renderer exists without sound hardware.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/program_run_test_util.h"
#include "net/loopback_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/served_folder_test_util.h"
#include "testing/test_paths.h"

namespace {

using program_run::kStartTimeoutMs;
using program_run::Literal;
using program_run::Quoted;
using program_run::ScratchFolder;
using program_run::WriteLoader;

// Two seconds of a 440 Hz tone, 44100 Hz stereo 16-bit, as a WAV file.
std::string ToneWav() {
  constexpr uint32_t kRate = 44100, kChannels = 2, kFrames = kRate * 2;
  std::vector<int16_t> samples(kFrames * kChannels);
  for (uint32_t i = 0; i < kFrames; ++i) {
    const auto value = static_cast<int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / kRate));
    samples[2 * i] = value;
    samples[2 * i + 1] = value;
  }
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string wav;
  auto word = [&wav](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  wav += "RIFF";
  word(36 + dataBytes, 4);
  wav += "WAVEfmt ";
  word(16, 4);
  word(1, 2);
  word(kChannels, 2);
  word(kRate, 4);
  word(kRate * kChannels * 2, 4);
  word(kChannels * 2, 2);
  word(16, 2);
  wav += "data";
  word(dataBytes, 4);
  wav.append(reinterpret_cast<const char*>(samples.data()), dataBytes);
  return wav;
}

// The page's run over one source: every answer logged as "[RADIO] <tag> ...".
const char kRadioScript[] =
    "function L(t) { x.VYNLog('[RADIO] ' + t); }\r\n"
    "function bit(r) { return r && r.Success ? 1 : 0; }\r\n"
    "function exercise(tag, url) {\r\n"
    "  var radio = new VYNRadio();\r\n"
    "  L(tag + ' made ' + bit(radio) + ' state <' + radio.State + '> scope ' + radio.Scope);\r\n"
    "  L(tag + ' early play ' + bit(radio.Play()) + ' pause ' + bit(radio.Pause()) + ' stop ' + bit(radio.Stop()));\r\n"
    // The methods that read no argument take any number of them.
    "  L(tag + ' with arguments play ' + bit(radio.Play(1)) + ' pause ' + bit(radio.Pause(1, 2)) + ' stop ' +\r\n"
    "    bit(radio.Stop('x')));\r\n"
    "  radio.VYNOnStateChange = function(state, object) {\r\n"
    "    L(tag + ' change <' + state + '> same ' + (object === radio ? 1 : 0));\r\n"
    "    return 8193;\r\n"
    "  };\r\n"
    "  var loaded = radio.Load(url, -1);\r\n"
    "  L(tag + ' load ' + bit(loaded) + ' format ' + loaded.PCMChannels + ' ' + loaded.PCMBitsPerSample + ' ' +\r\n"
    "    loaded.PCMSamplesPerSecond + ' ' + loaded.PCMBytesPerSecond + ' state <' + radio.State + '>');\r\n"
    "  L(tag + ' scope ' + (radio.Scope != 0 ? 'set' : 'none'));\r\n"
    "  L(tag + ' play ' + bit(radio.Play()) + ' state <' + radio.State + '>');\r\n"
    "  L(tag + ' pause ' + bit(radio.Pause()) + ' state <' + radio.State + '>');\r\n"
    "  radio.Position = 1.7;\r\n"
    "  L(tag + ' position ' + radio.Position);\r\n"
    "  radio.Volume = 50;\r\n"
    "  L(tag + ' volume ' + Math.round(radio.Volume));\r\n"
    "  L(tag + ' stop ' + bit(radio.Stop()) + ' state <' + radio.State + '>');\r\n"
    "  L(tag + ' close ' + bit(radio.Close(0)) + ' state <' + radio.State + '> scope ' + radio.Scope +\r\n"
    "    ' volume ' + radio.Volume);\r\n"
    "  L(tag + ' again ' + bit(radio.Load(url, -1)) + ' play ' + bit(radio.Play()));\r\n"
    "}\r\n";

class RadioPageProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/media/testdata/asound-file-route.conf");
    ASSERT_FALSE(config_.empty()) << "not running under Wine";
  }

  // Runs the page over the sources (tag, URL) in the program, started by
  // the host's shell with Wine's sound routed to a file (ALSA reads its
  // settings from the environment the process starts with); the log's text
  // once the page is done. The program is closed afterwards and must end
  // with 0.
  std::string Run(const std::vector<std::pair<std::string, std::string>>& sources) {
    ScratchFolder folder("radio");
    std::string calls;
    for (const auto& source : sources) calls += "exercise('" + source.first + "', " + Literal(source.second) + ");\r\n";
    WriteLoader(folder, "Radio",
                std::string(kRadioScript) + "function run() {\r\n" + calls + "L('done');\r\n}\r\nsetTimeout(run, 0);\r\n");
    const std::string log = folder / "run.log";
    const std::string exitFile = host_tools::UnixPathOf(folder / "exit.txt");
    const std::string command =
        "(ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:'" + config_ + "' VYNCC_ALSA_PLAYED='" +
        host_tools::UnixPathOf(folder / "played.wav") + "' WINEDEBUG=-all /usr/lib/wine/wine64 '" +
        host_tools::UnixPathOf(program_run::ProgramPath()) + "' 'log(" + log + ")' '" + (folder / "main.htm") +
        "'; echo $? > '" + exitFile + "') >/dev/null 2>&1 &";
    std::string output;
    EXPECT_TRUE(host_tools::RunHostShell(command, &output)) << output;
    EXPECT_TRUE(program_run::WaitForText(log, "[RADIO] done", kStartTimeoutMs)) << program_run::ReadBytes(log);
    const std::string text = program_run::ReadBytes(log);
    HWND window = nullptr;
    for (DWORD start = GetTickCount(); !window && GetTickCount() - start < kStartTimeoutMs; Sleep(20)) {
      window = FindWindowA("VYNCC Window", "Radio");
    }
    EXPECT_NE(window, nullptr);
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    std::string code;
    for (DWORD start = GetTickCount(); code.empty() && GetTickCount() - start < kStartTimeoutMs; Sleep(50)) {
      host_tools::ReadWholeFile(folder / "exit.txt", &code);
    }
    EXPECT_EQ(code, "0\n") << "the program's exit code";
    return text;
  }

  std::string config_;
};

bool Has(const std::string& text, const std::string& line) { return text.find("[RADIO] " + line) != std::string::npos; }

int Count(const std::string& text, const std::string& line) {
  int count = 0;
  for (size_t at = text.find("[RADIO] " + line); at != std::string::npos; at = text.find("[RADIO] " + line, at + 1)) {
    ++count;
  }
  return count;
}

// A 44100 Hz stereo 16-bit file: its format, the state through play, pause
// and stop with a state change for each, position and volume, and nothing
// left to play once closed.
TEST_F(RadioPageProcess, AWavFilePlaysPausesStopsAndCloses) {
  ScratchFolder sound("radio-sound");
  const std::string wav = ToneWav();
  ASSERT_TRUE(host_tools::WriteWholeFile(sound / "tone.wav", wav.data(), wav.size()));
  const std::string text = Run({{"file", sound / "tone.wav"}});
  EXPECT_TRUE(Has(text, "file made 1 state <> scope 0")) << text;
  EXPECT_TRUE(Has(text, "file early play 0 pause 0 stop 0")) << text;
  EXPECT_TRUE(Has(text, "file with arguments play 0 pause 0 stop 0")) << text;
  EXPECT_TRUE(Has(text, "file load 1 format 2 16 44100 176400 state <loaded>")) << text;
  EXPECT_TRUE(Has(text, "file scope set")) << text;
  EXPECT_TRUE(Has(text, "file play 1 state <loaded playing>")) << text;
  EXPECT_TRUE(Has(text, "file pause 1 state <loaded paused>")) << text;
  EXPECT_TRUE(Has(text, "file position 1.7")) << text;
  EXPECT_TRUE(Has(text, "file volume 50")) << "50 % is -6 dB, read back in whole dB\n" << text;
  EXPECT_TRUE(Has(text, "file stop 1 state <loaded>")) << text;
  EXPECT_TRUE(Has(text, "file close 1 state <> scope 0 volume -1")) << text;
  EXPECT_TRUE(Has(text, "file again 0 play 0")) << "a closed radio has no graph\n" << text;
  // Load and stop report "loaded"; play and pause their own states; the
  // page's function gets the radio itself.
  EXPECT_EQ(Count(text, "file change <loaded> same 1"), 2) << text;
  EXPECT_EQ(Count(text, "file change <loaded playing> same 1"), 1) << text;
  EXPECT_EQ(Count(text, "file change <loaded paused> same 1"), 1) << text;
  EXPECT_EQ(Count(text, "file change"), 4) << "no change for a failed call or a close\n" << text;
}

// An http stream served by a host server. Wine's Windows Media reader opens
// files only (it answers a URL with "path not found"), so the load fails
// here: the page is told so, no state change is raised and the radio stays
// unloaded and closes cleanly.
TEST_F(RadioPageProcess, AnHttpStreamThatDoesNotLoadLeavesTheRadioUnloaded) {
  ServedFolder served;
  const std::string wav = ToneWav();
  ASSERT_TRUE(host_tools::WriteWholeFile(served.Path("tone.wav"), wav.data(), wav.size()));
  const int port = net_test::FreeLoopbackPort();
  ASSERT_TRUE(StartServedFiles(&served, port));
  const std::string text = Run({{"http", "http://127.0.0.1:" + std::to_string(port) + "/tone.wav"}});
  EXPECT_TRUE(Has(text, "http load 0 format 0 0 0 0 state <>")) << text;
  EXPECT_TRUE(Has(text, "http scope none")) << text;
  EXPECT_TRUE(Has(text, "http play 0 state <>")) << text;
  EXPECT_TRUE(Has(text, "http pause 0 state <>")) << text;
  EXPECT_TRUE(Has(text, "http stop 0 state <>")) << text;
  // A graph that never loaded has nothing to stop: its close answers 0.
  EXPECT_TRUE(Has(text, "http close 0 state <> scope 0 volume -1")) << text;
  EXPECT_TRUE(Has(text, "http with arguments play 0 pause 0 stop 0")) << text;
  EXPECT_EQ(Count(text, "http change"), 0) << text;
}

}  // namespace
