// A real user agent of the host (baresip, linphonec) as the peer of a test:
// what every such peer shares. It runs as a Linux process started through
// the host shell, in a folder of its own that the test writes its
// configuration into and that it writes its console output into ("out"),
// on loopback ports picked free; its microphone is a tone file, and what it
// decodes goes into a WAV file the test reads after it ended. It is stopped
// by its process id.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/null_audio_device.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"
#include "sip/sip_test_util.h"

// Binds a probe socket of the kind (SOCK_DGRAM, SOCK_STREAM) to the loopback
// port (0: the system's choice) and gives the port it got; 0 when the bind
// failed (the port is held).
inline int ProbeLoopbackPort(int type, int port) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
  int got = 0;
  {
    ScopedSocket probe(::socket(AF_INET, type, type == SOCK_DGRAM ? IPPROTO_UDP : IPPROTO_TCP));
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(static_cast<u_short>(port));
    int size = sizeof(local);
    if (probe && bind(probe.get(), reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 &&
        getsockname(probe.get(), reinterpret_cast<sockaddr*>(&local), &size) == 0) {
      got = ntohs(local.sin_port);
    }
  }
  WSACleanup();
  return got;
}

// A loopback port of the given kind that nobody holds right now (the
// system's choice for a port-0 bind); 0 when none.
inline int FreeLoopbackPort(int type) { return ProbeLoopbackPort(type, 0); }

// A loopback port free for UDP and TCP at once: a SIP listener binds both.
inline int FreeLoopbackSipPort() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int port = FreeLoopbackPort(SOCK_DGRAM);
    if (port && ProbeLoopbackPort(SOCK_STREAM, port) == port) return port;
  }
  return 0;
}

class HostPeerProcess {
 public:
  HostPeerProcess() = default;
  virtual ~HostPeerProcess() {
    HostPeerProcess::Stop();
    RemoveFolder();
  }
  HostPeerProcess(const HostPeerProcess&) = delete;
  HostPeerProcess& operator=(const HostPeerProcess&) = delete;

  // Ends it by its process id (SIGTERM; SIGKILL after 5 s) and waits for
  // its end, so that its recording is complete.
  virtual void Stop() {
    if (pid_.empty()) return;
    std::string out;
    host_tools::RunHostShell("kill " + pid_ + " 2>/dev/null; for i in $(seq 100); do kill -0 " + pid_ +
                                 " 2>/dev/null || break; sleep 0.05; done; kill -9 " + pid_ + " 2>/dev/null; true",
                             &out);
    pid_.clear();
  }

  // Its console output.
  std::string Log() const {
    std::string text;
    host_tools::ReadWholeFile(folder_ + "\\out", &text);
    return text;
  }

  // What it decoded of its (only) call, as 8 kHz mono samples; read after
  // Stop. False when it recorded nothing.
  virtual bool Recording(std::vector<int16_t>* samples) = 0;

 protected:
  // A new folder of its own (named from stem) for its configuration and
  // output; false (with *why) when none could be made.
  bool MakeFolder(const char* stem, std::string* why) {
    // Wine reuses process ids: a folder of an earlier process of this id
    // that was stopped before it removed it may hold the name; take the next.
    bool made = false;
    for (int name = 0; name < 100 && !made; ++name) {
      folder_ = host_tools::TempFilePath(stem);
      made = CreateDirectoryA(folder_.c_str(), nullptr) != FALSE;
      if (!made && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    unixFolder_ = made ? host_tools::UnixPathOf(folder_) : std::string();
    if (unixFolder_.empty()) *why = "no folder for its configuration";
    return !unixFolder_.empty();
  }

  void RemoveFolder() {
    std::string out;
    if (!unixFolder_.empty()) host_tools::RunHostShell("rm -rf '" + unixFolder_ + "'", &out);
    folder_.clear();
    unixFolder_.clear();
  }

  // Its microphone in its folder ("source.wav"): a quiet 440 Hz tone long
  // enough for any call of a test (the file's end would end the call).
  bool MakeSourceTone(std::string* why) {
    std::string out;
    if (host_tools::RunHostShell("sox -n -r 8000 -c 1 -b 16 -e signed-integer '" + unixFolder_ +
                                     "/source.wav' synth 120 sine 440 vol 0.2 && echo made",
                                 &out) &&
        out.find("made") != std::string::npos) {
      return true;
    }
    *why = "sox could not make its source tone";
    return false;
  }

  bool WriteFile(const char* name, const std::string& text, std::string* why) {
    if (host_tools::WriteWholeFile(folder_ + "\\" + name, text.data(), text.size())) return true;
    *why = std::string("its ") + name + " could not be written";
    return false;
  }

  // Runs the shell command in the background in its folder, its output
  // going to "out"; the process id of the command is kept.
  bool Launch(const std::string& command, const char* name, std::string* why) {
    if (!host_tools::RunHostShell("cd '" + unixFolder_ + "' && " + command + " > '" + unixFolder_ +
                                      "/out' 2>&1 & echo $!",
                                  &pid_)) {
      *why = "the host shell did not run";
      return false;
    }
    pid_ = WithoutLineEnds(pid_);
    if (!pid_.empty()) return true;
    *why = std::string(name) + " did not start";
    return false;
  }

  // What it decoded of its (only) call, found by the shell pattern (the
  // first file that matches), as 8 kHz mono samples; read after Stop. False
  // when it recorded nothing.
  static bool ReadRecording(const std::string& unixPattern, std::vector<int16_t>* samples) {
    std::string converted = host_tools::TempFilePath("peer_heard") + ".wav";
    std::string out;
    host_tools::RunHostShell("for f in " + unixPattern + "; do sox \"$f\" -r 8000 -c 1 -b 16 -e signed-integer '" +
                                 host_tools::UnixPathOf(converted) + "' && echo converted; break; done",
                             &out);
    int rate = 0;
    bool ok = out.find("converted") != std::string::npos &&
              webrtc::voe::ReadWavFile(converted.c_str(), samples, &rate) && rate == 8000;
    DeleteFileA(converted.c_str());
    return ok;
  }

  std::string folder_, unixFolder_;
  std::string pid_;
};
