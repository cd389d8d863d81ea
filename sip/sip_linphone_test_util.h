// Linphone's console client (linphonec) from the host as the peer of a
// test: a second real phone beside baresip. It runs with a home folder of
// its own (its SIP stack does not start without the data folder under it),
// listens for SIP on a free loopback port, keeps its media on 127.0.0.1,
// offers the codecs it has by default, answers calls by itself, sends a
// tone file as its microphone and records what it decodes into a WAV file
// (its file mode). Its commands ("call ...", "pause", "resume",
// "terminate") go to its standard input, a FIFO in its folder that it holds
// open for reading and writing (so that it never sees its end); what it
// prints (calls connected, paused, ended, digits received) is read from its
// console output. It is stopped by its process id.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "sip/sip_peer_process_test_util.h"
#include "sip/sip_test_util.h"
#include "testing/message_pump.h"

class LinphonePeer : public HostPeerProcess {
 public:
  // Starts it answering calls itself; true once it has taken its file-mode
  // settings (and, with a registrar, once the registrar accepted it). On
  // failure *why says what went wrong (its output included). With a
  // registrarPort it is user at 127.0.0.1 of the registrar on that loopback
  // port (digest password, registering every 300 s); without, a user on its
  // own port that registers nowhere.
  bool Start(std::string* why, const std::string& user = "peer", int registrarPort = 0,
             const std::string& password = std::string()) {
    // Its port is picked free and bound a moment later: another process may
    // take it in between. Then it starts again on a new one.
    for (int attempt = 1;; ++attempt) {
      if (StartOnce(why, user, registrarPort, password)) return true;
      if (attempt == 3 || StackLog().find("Address already in use") == std::string::npos) return false;
      Stop();
      RemoveFolder();
    }
  }

  int sipPort() const { return sipPort_; }
  std::string URI() const { return "sip:" + user_ + "@127.0.0.1:" + std::to_string(sipPort_); }

  // Gives it a command as a user types it (lines of commands, each ended
  // by a line end).
  bool Command(const std::string& command) {
    std::string out;
    return host_tools::RunHostShell("printf '" + EscapedForPrintf(command + "\n") + "' > '" + unixFolder_ +
                                        "/commands' && echo sent",
                                    &out) &&
           out.find("sent") != std::string::npos;
  }

  // How often its console output shows the text so far.
  int Count(const std::string& text) const {
    const std::string log = Log();
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  // Pumps this thread's messages until its console output showed the text
  // count times.
  bool WaitFor(const std::string& text, int count = 1, DWORD milliseconds = 15000) const {
    return PumpUntil([&] { return Count(text) >= count; }, milliseconds);
  }

  // Its SIP stack's own log (every message it sent and received), for
  // failure messages.
  std::string StackLog() const {
    std::string text;
    host_tools::ReadWholeFile(folder_ + "\\log", &text);
    return text;
  }

  // The messages its SIP stack received, in order, as its log shows them
  // (each with the length its stack gave it).
  std::vector<std::string> ReceivedMessages() const {
    const std::string log = StackLog();
    std::vector<std::string> messages;
    const std::string mark = "]: received [";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
      const size_t length = strtoul(log.c_str() + at + mark.size(), nullptr, 10);
      const size_t start = log.find('\n', at);
      if (start == std::string::npos) break;
      messages.push_back(log.substr(start + 1, length));
    }
    return messages;
  }

  bool Recording(std::vector<int16_t>* samples) override {
    return ReadRecording("'" + unixFolder_ + "/heard.wav'", samples);
  }

 private:
  bool StartOnce(std::string* why, const std::string& user, int registrarPort, const std::string& password) {
    if (!MakeFolder("linphone", why)) return false;
    user_ = user;
    sipPort_ = FreeLoopbackSipPort();
    if (!sipPort_) {
      *why = "no loopback port";
      return false;
    }
    if (!MakeSourceTone(why)) return false;
    // SIP and media on loopback only, over IPv4: without rtp's bind_address
    // it offers the address of the default route; without use_ipv6=0 an
    // IPv6 one. Its RTP port comes from a range below the system's
    // ephemeral ports.
    std::string config = "[sip]\nsip_port=" + std::to_string(sipPort_) +
                         "\nsip_tcp_port=-1\nsip_tls_port=-1\nbind_address=127.0.0.1\nuse_ipv6=0\n"
                         "ipv6_migration_done=1\nguess_hostname=0\ncontact=\"" + user + "\" <sip:" + user +
                         "@127.0.0.1>\ndefault_proxy=" + (registrarPort ? "0" : "-1") +
                         "\n[net]\nprefer_ipv6=0\n[rtp]\nbind_address=127.0.0.1\naudio_rtp_port=20000-31999\n"

                         "[sound]\nechocancellation=0\n";
    if (registrarPort) {
      const std::string registrar = "127.0.0.1:" + std::to_string(registrarPort);
      config += "[proxy_0]\nreg_proxy=<sip:" + registrar + ";transport=udp>\nreg_identity=\"" + user +
                "\" <sip:" + user + "@127.0.0.1>\nreg_expires=300\nreg_sendregister=1\npublish=0\n"
                "[auth_info_0]\nusername=" + user + "\npasswd=" + password + "\ndomain=127.0.0.1\n";
    }
    // The commands that put it in file mode (its microphone the tone, what
    // it decodes into heard.wav) and make it answer by itself; the last one
    // tells that it took them.
    const std::string settings = "soundcard use files\nplay " + unixFolder_ + "/source.wav\nrecord " + unixFolder_ +
                                 "/heard.wav\nautoanswer enable";
    // Its data folder under its home, and the FIFO of its commands; -d 6 -l
    // writes its stack's log.
    if (!WriteFile("linphonerc", config, why)) return false;
    std::string out;
    if (!host_tools::RunHostShell("cd '" + unixFolder_ + "' && mkdir -p .local/share/linphone && mkfifo commands && "
                                  "echo made",
                                  &out) ||
        out.find("made") == std::string::npos) {
      *why = "no data folder or command FIFO";
      return false;
    }
    if (!Launch("HOME='" + unixFolder_ + "' exec linphonec -c '" + unixFolder_ + "/linphonerc' -d 6 -l '" +
                    unixFolder_ + "/log' <> commands",
                "linphonec", why)) {
      return false;
    }
    if (!Command(settings) || !WaitFor("Auto answer enabled.")) {
      *why = "it did not take its settings; its output: " + Log();
      return false;
    }
    // Registered: asked until it says so.
    if (registrarPort && !PumpUntil([&] {
          return Count("\nregistered, identity=") > 0 ||
                 (Command("status register") && WaitFor("\nregistered, identity=", 1, 500));
        }, 15000)) {
      *why = "not registered: " + Log();
      return false;
    }
    return true;
  }

  // The text as printf's format that prints it: line ends and percent
  // signs escaped (the texts here hold no quote).
  static std::string EscapedForPrintf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : c == '%' ? std::string("%%") : std::string(1, c);
    return out;
  }

  std::string user_;
  int sipPort_ = 0;
};
