// baresip from the host as the peer of a test: a real user agent, run
// headless with a configuration folder the test writes. It listens for SIP
// on a free loopback port, keeps its media on 127.0.0.1, answers calls by
// itself, sends a tone file as its microphone and dumps what it decodes
// into a WAV file (its sndfile module). Its command interface (ctrl_tcp,
// a free loopback TCP port) dials and hangs up on request and reports its
// events (call established, closed, DTMF received), which the test reads
// while it pumps its own messages. It is stopped by its process id.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"
#include "sip/sip_peer_process_test_util.h"
#include "sip/sip_test_util.h"
#include "testing/message_pump.h"

class BaresipPeer : public HostPeerProcess {
 public:
  BaresipPeer() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~BaresipPeer() {
    Stop();
    RemoveFolders();
    control_.reset();
    if (started_) WSACleanup();
  }
  BaresipPeer(const BaresipPeer&) = delete;
  BaresipPeer& operator=(const BaresipPeer&) = delete;

  // Starts baresip with the one audio codec it may use ("pcmu", "pcma"),
  // answering calls itself; true once its command interface answers. On
  // failure *why says what went wrong (its output included). address is its
  // account's address and parameters (e.g. a user of a registrar with its
  // password and a registration interval); by default a user on its own
  // port that registers nowhere.
  bool Start(const std::string& codec, std::string* why, const std::string& address = std::string()) {
    // Its ports are picked free and bound by baresip a moment later: another
    // process may take one in between. Then it starts again on new ones.
    for (int attempt = 1;; ++attempt) {
      if (StartOnce(codec, why, address)) return true;
      if (attempt == 3 || Log().find("Address already in use") == std::string::npos) return false;
      Stop();
      RemoveFolders();
    }
  }

 private:
  bool StartOnce(const std::string& codec, std::string* why, const std::string& address) {
    if (!MakeFolder("baresip", why)) return false;
    // Its recordings go to a folder with a short path: baresip cuts a
    // recording's path at 127 characters, and a cut path loses the name's
    // end ("-dec.wav") that Recording looks for.
    std::string made;
    host_tools::RunHostShell("mktemp -d /tmp/vyncc-snd.XXXXXX", &made);
    sndFolder_ = WithoutLineEnds(made);
    if (sndFolder_.empty()) {
      *why = "no folder for its recordings";
      return false;
    }
    sipPort_ = FreeLoopbackSipPort();
    controlPort_ = FreeLoopbackPort(SOCK_STREAM);
    if (unixFolder_.empty() || !sipPort_ || !controlPort_) {
      *why = "no loopback ports";
      return false;
    }
    if (!MakeSourceTone(why)) return false;
    // Media on loopback only: net_interface names the address (the
    // interface name "lo" has no address in baresip's eyes, and without it
    // baresip offers the first outside interface). The player is ALSA's null
    // device; the sndfile filter dumps what is decoded.
    std::string config =
        "poll_method epoll\n"
        "sip_listen 127.0.0.1:" + std::to_string(sipPort_) + "\n"
        "net_interface 127.0.0.1\n"
        "call_local_timeout 120\n"
        "call_max_calls 4\n"
        "audio_source aufile," + unixFolder_ + "/source.wav\n"
        "audio_player alsa,null\n"
        "audio_alert alsa,null\n"
        "audio_level no\n"
        "ausrc_format s16\nauplay_format s16\nauenc_format s16\naudec_format s16\n"
        "audio_buffer 20-160\n"
        "rtcp_mux no\n"
        "jitter_buffer_delay 5-10\n"
        "statmode_default off\n"
        "module_path /usr/lib/baresip/modules\n" +
        // opus alone: a codec the program lacks, for calls with no common
        // codec (the account's codec list does not keep G.711 out).
        std::string(codec == "opus" ? "module opus.so\n" : "module g711.so\n") +
        "module sndfile.so\n"
        "module aufile.so\n"
        "module alsa.so\n"
        "module_tmp account.so\n"
        "module_app menu.so\n"
        "module_app ctrl_tcp.so\n"
        "ctrl_tcp_listen 127.0.0.1:" + std::to_string(controlPort_) + "\n"
        "snd_path " + sndFolder_ + "\n";
    std::string account = (address.empty() ? "<sip:peer@127.0.0.1:" + std::to_string(sipPort_) + ">;regint=0"
                                            : address) +
                          ";answermode=auto;audio_codecs=" + codec + "\n";
    // -t ends it after five minutes should the test never stop it.
    if (!WriteFile("config", config, why) || !WriteFile("accounts", account, why) ||
        !Launch("baresip -f '" + unixFolder_ + "' -t 300 < /dev/null", "baresip", why)) {
      return false;
    }
    if (!ConnectControl(15000)) {
      *why = "its command interface did not answer; its output: " + Log();
      return false;
    }
    return true;
  }

  void RemoveFolders() {
    std::string out;
    if (!sndFolder_.empty()) host_tools::RunHostShell("rm -rf '" + sndFolder_ + "'", &out);
    sndFolder_.clear();
    RemoveFolder();
  }

 public:
  void Stop() override {
    control_.reset();
    HostPeerProcess::Stop();
  }

  int sipPort() const { return sipPort_; }
  std::string URI() const { return "sip:peer@127.0.0.1:" + std::to_string(sipPort_); }

  // Starts it as a user of a registrar on loopback (digest password,
  // registering every 300 s) and waits until the registrar accepted it:
  // registered before its command interface is connected, its console
  // tells.
  bool StartRegistered(const std::string& codec, const std::string& user, int registrarPort,
                       const std::string& password, std::string* why) {
    if (!Start(codec, why,
               "<sip:" + user + "@127.0.0.1:" + std::to_string(registrarPort) + ">;auth_pass=" + password +
                   ";regint=300")) {
      return false;
    }
    if (PumpUntil([&] { return Log().find(user + "@127.0.0.1: {0/UDP/v4} 200 OK") != std::string::npos; }, 15000)) {
      return true;
    }
    *why = "not registered: " + Log();
    return false;
  }

  // Sends a command of its menu ("dial", "hangup", ...); its answer comes
  // with the events.
  bool Command(const std::string& command, const std::string& params) {
    std::string body = "{\"command\":\"" + command + "\",\"params\":\"" + params + "\",\"token\":\"t\"}";
    std::string framed = std::to_string(body.size()) + ":" + body + ",";
    return control_ && send(control_.get(), framed.data(), static_cast<int>(framed.size()), 0) ==
                           static_cast<int>(framed.size());
  }

  // Reads what its command interface sent so far (never waits).
  void Poll() {
    if (!control_) return;
    for (;;) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(control_.get(), &set);
      timeval now = {0, 0};
      if (select(0, &set, nullptr, nullptr, &now) != 1) break;
      char buffer[4096];
      int n = recv(control_.get(), buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      pending_.append(buffer, n);
    }
    // Netstrings: "<length>:<json>,".
    for (;;) {
      size_t colon = pending_.find(':');
      if (colon == std::string::npos) break;
      size_t length = strtoul(pending_.substr(0, colon).c_str(), nullptr, 10);
      if (pending_.size() < colon + 1 + length + 1) break;
      messages_.push_back(pending_.substr(colon + 1, length));
      pending_.erase(0, colon + 1 + length + 1);
    }
  }

  // Events of the type (e.g. "CALL_ESTABLISHED") seen so far; with a
  // param, only those carrying it.
  int Count(const std::string& type, const std::string& param = std::string()) {
    Poll();
    int n = 0;
    for (const std::string& m : messages_) {
      if (m.find("\"type\":\"" + type + "\"") == std::string::npos) continue;
      if (!param.empty() && m.find("\"param\":\"" + param + "\"") == std::string::npos) continue;
      ++n;
    }
    return n;
  }

  // Pumps this thread's messages until the event was seen count times.
  bool WaitFor(const std::string& type, const std::string& param = std::string(), int count = 1,
               DWORD milliseconds = 15000) {
    return PumpUntil([&] { return Count(type, param) >= count; }, milliseconds);
  }

  // Everything its command interface sent, for failure messages.
  std::string Events() {
    Poll();
    std::string all;
    for (const std::string& m : messages_) all += m + "\n";
    return all;
  }

  bool Recording(std::vector<int16_t>* samples) override {
    return ReadRecording("'" + sndFolder_ + "'/*-dec.wav", samples);
  }

 private:
  bool ConnectControl(DWORD milliseconds) {
    ULONGLONG end = GetTickCount64() + milliseconds;
    do {
      ScopedSocket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
      sockaddr_in to = {};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      to.sin_port = htons(static_cast<u_short>(controlPort_));
      if (s && connect(s.get(), reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0) {
        control_ = std::move(s);
        return true;
      }
      Sleep(50);
    } while (GetTickCount64() < end);
    return false;
  }

  bool started_ = false;
  std::string sndFolder_;
  int sipPort_ = 0, controlPort_ = 0;
  ScopedSocket control_;
  std::string pending_;
  std::vector<std::string> messages_;
};
