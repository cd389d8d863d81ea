// Test support: a PulseAudio server of the test's own on the host, as a
// user's machine has a sound server. It is started with -n (no default
// script) on a private runtime folder, with a null sink as the speaker and a
// pipe source as the microphone, which sox feeds with a tone. Its socket is
// the one PULSE_SERVER names: Wine's sound driver (winepulse) reads that
// variable from the environment the test program was started with, which
// programs it starts inherit (scripts/wine-exec.sh gives each display a
// socket path of its own). What the speaker plays is recorded from the null
// sink's monitor with parec. Everything is stopped by process id.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"

class PulseAudioServer {
 public:
  // The rate and format of the microphone's tone and of the recordings.
  static constexpr int kRate = 8000;

  PulseAudioServer() = default;
  PulseAudioServer(const PulseAudioServer&) = delete;
  PulseAudioServer& operator=(const PulseAudioServer&) = delete;
  ~PulseAudioServer() { Stop(); }

  static bool Installed() {
    std::string out;
    return host_tools::RunHostShell("command -v pulseaudio parec sox >/dev/null && echo yes", &out) &&
           out.find("yes") != std::string::npos;
  }

  // The folder of the socket that PULSE_SERVER names ("unix:<folder>/native");
  // empty when it names none.
  static std::string SocketFolder() {
    char value[512] = {};
    const DWORD length = GetEnvironmentVariableA("PULSE_SERVER", value, sizeof(value));
    const std::string text = length < sizeof(value) ? value : "";
    const std::string prefix = "unix:", name = "/native";
    if (text.compare(0, prefix.size(), prefix) != 0 || text.size() <= prefix.size() + name.size() ||
        text.compare(text.size() - name.size(), name.size(), name) != 0 ||
        text.find('\'') != std::string::npos) {
      return {};
    }
    return text.substr(prefix.size(), text.size() - prefix.size() - name.size());
  }

  // Starts the server with its speaker and microphone; the microphone
  // carries a sine of the frequency (Hz) at half of full scale.
  bool Start(int microphoneHz, std::string* why) {
    return Start("synth 600 sine " + std::to_string(microphoneHz) + " vol 0.5", why);
  }

  // The same with what sox's effects make of nothing as the microphone's
  // sound (8 kHz mono; "synth 600 sine 1000 vol 0.5" is the sine above).
  bool Start(const std::string& microphoneEffects, std::string* why) {
    std::string out;
    folder_ = SocketFolder();
    if (folder_.empty()) {
      *why = "PULSE_SERVER names no socket for the sound server";
      return false;
    }
    // Its runtime folder, left empty by an earlier run.
    host_tools::RunHostShell("rm -rf '" + folder_ + "' && mkdir -p '" + folder_ + "' && echo made", &out);
    if (out.find("made") == std::string::npos) {
      *why = "no folder for the sound server";
      folder_.clear();
      return false;
    }
    const std::string environment = "HOME='" + folder_ + "' XDG_RUNTIME_DIR='" + folder_ + "' ";
    if (!host_tools::RunHostShell(
            environment + "pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes"
                          " --log-target=stderr -L 'module-native-protocol-unix socket=" + folder_ +
                "/native auth-anonymous=1' -L 'module-null-sink sink_name=speaker rate=48000'"
                " -L 'module-pipe-source source_name=microphone file=" + folder_ +
                "/microphone format=s16le rate=" + std::to_string(kRate) +
                " channels=1' < /dev/null > '" + folder_ + "/server.log' 2>&1 & echo $!",
            &out)) {
      *why = "the host shell did not run";
      return false;
    }
    serverPid_ = Line(out);
    // Ready once it answers on its socket.
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
      host_tools::RunHostShell(Client() + "pactl info >/dev/null 2>&1 && echo ready", &out);
      ready = out.find("ready") != std::string::npos;
      if (!ready) Sleep(100);
    }
    if (!ready) {
      *why = "the sound server did not answer: " + ServerLog();
      return false;
    }
    host_tools::RunHostShell(Client() + "pactl set-default-sink speaker; " + Client() +
                                 "pactl set-default-source microphone; echo done",
                             &out);
    // The microphone: sox makes the sound (the tone for 10 minutes, longer
    // than any test) and a pacer hands it to the source's pipe at the rate it is
    // played, 20 ms at a time: the pipe source takes what it is given as
    // fast as it comes.
    const std::string pacer = host_tools::TempFilePath("pacer") + ".py";
    const std::string pacerText =
        "import sys, time\n"
        "source, sink = sys.stdin.buffer, sys.stdout.buffer\n"
        "due = time.monotonic()\n"
        "while True:\n"
        "    block = source.read(" + std::to_string(kRate / 50 * 2) + ")\n"
        "    if not block:\n"
        "        break\n"
        "    sink.write(block)\n"
        "    sink.flush()\n"
        "    due += 0.02\n"
        "    time.sleep(max(0.0, due - time.monotonic()))\n";
    if (!host_tools::WriteWholeFile(pacer, pacerText.data(), pacerText.size())) {
      *why = "the pacer could not be written";
      return false;
    }
    pacerPath_ = pacer;
    if (!host_tools::RunHostShell("sox -q -n -r " + std::to_string(kRate) +
                                      " -c 1 -b 16 -e signed-integer -t raw - " + microphoneEffects +
                                      " 2>/dev/null | python3 '" +
                                      host_tools::UnixPathOf(pacer) + "' > '" + folder_ +
                                      "/microphone' 2>/dev/null & echo $!",
                                  &out)) {
      *why = "sox did not start";
      return false;
    }
    feederPid_ = Line(out);
    return !feederPid_.empty();
  }

  // The server's address, as PULSE_SERVER takes it.
  std::string Address() const { return "unix:" + folder_ + "/native"; }

  // Records what the speaker plays from now on, until StopRecording (with a
  // short latency: what parec still holds when it is stopped is lost).
  bool StartRecording() {
    StopRecording(nullptr);
    std::string out;
    if (!host_tools::RunHostShell(Client() + "parec -d speaker.monitor --rate=" + std::to_string(kRate) +
                                      " --channels=1 --format=s16le --raw --latency-msec=20 < /dev/null > '" + folder_ +
                                      "/speaker.raw' 2>/dev/null & echo $!",
                                  &out)) {
      return false;
    }
    recorderPid_ = Line(out);
    return !recorderPid_.empty();
  }

  // Ends the recording and hands its samples over (8 kHz mono).
  bool StopRecording(std::vector<int16_t>* samples) {
    if (recorderPid_.empty()) return false;
    Kill(&recorderPid_);
    if (!samples) return true;
    std::string bytes;
    std::string out;
    const std::string copy = host_tools::TempFilePath("speaker");
    host_tools::RunHostShell("cp '" + folder_ + "/speaker.raw' '" + host_tools::UnixPathOf(copy) + "' && echo ok",
                             &out);
    bool ok = host_tools::ReadWholeFile(copy, &bytes);
    DeleteFileA(copy.c_str());
    samples->assign(bytes.size() / 2, 0);
    if (!samples->empty()) memcpy(samples->data(), bytes.data(), samples->size() * 2);
    return ok;
  }

  std::string ServerLog() const {
    std::string out;
    host_tools::RunHostShell("tail -c 3000 '" + folder_ + "/server.log'", &out);
    return out;
  }

  void Stop() {
    Kill(&recorderPid_);
    Kill(&feederPid_);
    if (!pacerPath_.empty()) {
      DeleteFileA(pacerPath_.c_str());
      pacerPath_.clear();
    }
    Kill(&serverPid_);
    if (!folder_.empty()) {
      std::string out;
      host_tools::RunHostShell("rm -rf '" + folder_ + "'", &out);
      folder_.clear();
    }
  }

 private:
  static std::string Line(const std::string& text) {
    const size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
  }
  std::string Client() const { return "PULSE_SERVER='" + Address() + "' "; }
  // SIGTERM, SIGKILL after 5 s; waits for the end.
  static void Kill(std::string* pid) {
    if (pid->empty()) return;
    std::string out;
    host_tools::RunHostShell("kill " + *pid + " 2>/dev/null; for i in $(seq 100); do kill -0 " + *pid +
                                 " 2>/dev/null || break; sleep 0.05; done; kill -9 " + *pid + " 2>/dev/null; true",
                             &out);
    pid->clear();
  }

  std::string folder_, pacerPath_;
  std::string serverPid_, feederPid_, recorderPid_;
};
