// Helpers shared by the SIP tests: accounts with settings, messages parsed
// from wire text, header lines looked up in a built message, and a UDP
// socket on loopback that plays a peer.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "sip/sip_message.h"
#include "sip/sip_session.h"
#include "testing/process_log_capture.h"
#include "testing/test_paths.h"

// A root record with the account settings of the examples.
inline SIPTransactionHolder MakeAccount(const char* user = "bob", const char* domain = "biloxi.com",
                                        const char* password = "zanzibar") {
  SIPTransactionHolder account = SIPNewTransaction(SIPTransactionHolder());
  SIPProfile* profile = &account->profile;
  strcpy(profile->displayName, "Bob");
  profile->SetUser(user);
  strcpy(profile->domain, domain);
  profile->SetAuthenticationPassword(password);
  return account;
}

// Parses wire text (as received) into the record (a new one when empty).
inline SIPTransactionHolder ParseInto(const std::string& wire, const SIPTransactionHolder& record,
                                      SIPParseError* error = nullptr) {
  std::vector<char> buffer(wire.size() + 2048, 0);
  memcpy(buffer.data(), wire.data(), wire.size());
  return SIPCreateParsed(buffer.data(), buffer.size(), nullptr, record, error);
}

// Every line of the message's header part whose name matches (ignoring
// case), as "value" texts.
inline std::vector<std::string> HeaderLines(const std::string& message, const char* name) {
  std::vector<std::string> values;
  size_t end = message.find("\r\n\r\n");
  std::string head = message.substr(0, end);
  size_t pos = 0;
  std::string prefix = std::string(name) + ": ";
  while (pos <= head.size()) {
    size_t eol = head.find("\r\n", pos);
    if (eol == std::string::npos) eol = head.size();
    std::string line = head.substr(pos, eol - pos);
    if (line.size() >= prefix.size() && _strnicmp(line.c_str(), prefix.c_str(), prefix.size()) == 0) {
      values.push_back(line.substr(prefix.size()));
    }
    pos = eol + 2;
  }
  return values;
}

// The header lines a received message must carry (Via, From, To, Call-ID,
// CSeq) that the wire lacks, taken from source and put right after the
// wire's start line: a test of other headers then reads its response as a
// peer sends it. The default source is a made-up message; pass a request
// this side sent to answer that request.
inline std::string WithMandatoryHeaders(const std::string& wire, const std::string& source = std::string()) {
  static const char kMadeUp[] =
      "X\r\nVia: SIP/2.0/UDP 192.0.2.99;branch=z9hG4bKmadeup\r\nFrom: <sip:peer@example.com>;tag=m1\r\n"
      "To: <sip:peer@example.com>\r\nCall-ID: made-up@example.com\r\nCSeq: 1 OPTIONS\r\n\r\n";
  const std::string from = source.empty() ? std::string(kMadeUp) : source;
  std::string added;
  for (const char* name : {"Via", "From", "To", "Call-ID", "CSeq"}) {
    if (!HeaderLines(wire, name).empty()) continue;
    std::vector<std::string> values = HeaderLines(from, name);
    if (!values.empty()) added += std::string(name) + ": " + values[0] + "\r\n";
  }
  size_t lineEnd = wire.find("\r\n");
  if (lineEnd == std::string::npos) return wire;
  return std::string(wire).insert(lineEnd + 2, added);
}

// A registrar's 200 to the REGISTER request, binding the contact for ten
// minutes.
inline std::string GrantedRegister(const std::string& request, const std::string& contact) {
  return WithMandatoryHeaders("SIP/2.0 200 OK\r\nTo: " + HeaderLines(request, "To")[0] + ";tag=r1\r\nContact: <" +
                                  contact + ">;expires=600\r\nContent-Length: 0\r\n\r\n",
                              request);
}

// The port of the sent-by address in the message's first Via ("SIP/2.0/UDP
// host:port;..."), 0 without one.
inline int SentByPort(const std::string& message) {
  std::vector<std::string> via = HeaderLines(message, "Via");
  if (via.empty()) return 0;
  std::string sentBy = via[0].substr(0, via[0].find(';'));
  size_t colon = sentBy.rfind(':');
  return colon == std::string::npos ? 0 : atoi(sentBy.c_str() + colon + 1);
}

inline std::string StartLineOf(const std::string& message) {
  return message.substr(0, message.find("\r\n"));
}

// A UDP socket bound to 127.0.0.1 on a port of the system's choice.
class LoopbackSocket {
 public:
  // Bound to the port given, or to one the system chooses (port() is 0
  // when the bind failed).
  explicit LoopbackSocket(int port = 0) {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    socket_.reset(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(static_cast<u_short>(port));
    if (socket_ && bind(socket_.get(), reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0) {
      int size = sizeof(local);
      getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&local), &size);
      port_ = ntohs(local.sin_port);
    }
  }
  ~LoopbackSocket() {
    socket_.reset();
    if (started_) WSACleanup();
  }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  int port() const { return port_; }

  bool SendTo(int port, const std::string& text) {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<u_short>(port));
    return sendto(socket_.get(), text.data(), static_cast<int>(text.size()), 0,
                  reinterpret_cast<sockaddr*>(&to), sizeof(to)) == static_cast<int>(text.size());
  }

  // One datagram within the wait, else "".
  std::string Receive(int milliseconds) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket_.get(), &set);
    timeval wait = {milliseconds / 1000, (milliseconds % 1000) * 1000};
    if (select(0, &set, nullptr, nullptr, &wait) != 1) return "";
    char buffer[8192];
    int n = recvfrom(socket_.get(), buffer, sizeof(buffer), 0, nullptr, nullptr);
    return n > 0 ? std::string(buffer, n) : std::string();
  }

 private:
  bool started_ = false;
  ScopedSocket socket_;
  int port_ = 0;
};

// True when the Linux host has the program (the peer tests skip without it).
inline bool HostHasTool(const char* name) {
  std::string found;
  return host_tools::RunHostShell(std::string("command -v ") + name, &found) && !found.empty();
}

// The text without the line ends at its end (a shell's output).
inline std::string WithoutLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The command that runs sipp from the host with a scenario kept beside the
// SIP tests, on the loopback port (one call, at most 20 s; extra: more
// options and the target).
inline std::string SippCommand(const char* scenario, int port, const std::string& extra) {
  std::string path = host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/sip/testdata/" +
                                            scenario);
  return "sipp -sf '" + path + "' -i 127.0.0.1 -p " + std::to_string(port) + " -m 1 -timeout 20 " + extra;
}

// That sipp in the background: its process id, "" when it did not start or
// could not bind the port (another process may take a port picked free
// before sipp binds it). sipp puts itself in the background before it opens its socket, so the
// shell waits (up to 10 s) until the loopback port is held: a request sent
// before would wait for its first resends, seconds on a loaded machine.
inline std::string StartSippInBackground(const char* scenario, int port, const std::string& extra) {
  char held[40];
  std::snprintf(held, sizeof(held), "0100007F:%04X 00000000:0000", port & 0xffff);
  std::string out;
  if (!host_tools::RunHostShell("{ " + SippCommand(scenario, port, extra) + " -bg 2>/dev/null; for i in $(seq 200); do "
                                "grep -q '" + held + "' /proc/net/udp /proc/net/tcp && { echo held; break; }; sleep 0.05; done; }",
                                &out) ||
      out.find("held") == std::string::npos) {
    return std::string();  // not started, or its port was taken meanwhile
  }
  // "Background mode - PID=[1234]"
  size_t at = out.find("PID=[");
  return at == std::string::npos ? std::string() : out.substr(at + 5, out.find(']', at) - at - 5);
}

// That sipp until it ends: true when the scenario's checks held (its exit
// code 0).
inline bool RunSipp(const char* scenario, int port, const std::string& extra) {
  std::string out;
  host_tools::RunHostShell(SippCommand(scenario, port, extra) + " -nostdin > /dev/null 2>&1; echo exit=$?", &out);
  return out.find("exit=0") != std::string::npos;
}

// The cumulative figure of a sipp statistics line ("Successful call | a | b"),
// -1 when the screen has none.
inline int SippCumulative(const std::string& screen, const char* label) {
  size_t at = screen.rfind(label);
  if (at == std::string::npos) return -1;
  size_t second = screen.find('|', screen.find('|', at) + 1);
  return second == std::string::npos ? -1 : atoi(screen.c_str() + second + 1);
}

// A loopback UDP port that nothing holds now: the system picks it for a
// socket that is closed at once, so that a peer started next can bind it.
// (Ports worked out from the process id could meet those of a test running
// beside this one.)
inline int FreeLoopbackUdpPort() {
  LoopbackSocket probe;
  return probe.port();
}

// A window of its own that stands for a page (the owner window of an
// account's calls), destroyed when the object goes.
struct PageWindowCloser {
  void operator()(HWND window) const { DestroyWindow(window); }
};
using PageWindow = std::unique_ptr<std::remove_pointer_t<HWND>, PageWindowCloser>;
inline PageWindow NewPageWindow(const char* name) {
  return PageWindow(CreateWindowExA(0, "STATIC", name, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
}

// kamailio from the host as the registrar of a test: started on a free
// loopback port with the configuration kept beside the SIP tests, stopped by
// its process id when the object goes.
class KamailioRegistrar {
 public:
  // False when it did not start (its output is in the folder's "out").
  bool Start() { return Start("sip/testdata/kamailio-registrar.cfg", std::string()); }
  // With another configuration (a path below the source folder) and more
  // options (e.g. "-A NAME" to define a name the configuration tests),
  // listening on a loopback address (127.0.0.1 unless another is given).
  bool Start(const std::string& configuration, const std::string& options,
             const std::string& address = "127.0.0.1") {
    port_ = FreeLoopbackUdpPort();
    address_ = address;
    folder_ = "/tmp/vyncc-kamailio-" + std::to_string(port_);
    std::string config = host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/" + configuration);
    std::string out;
    if (!host_tools::RunHostShell(
            "mkdir -p " + folder_ + " && kamailio -f '" + config + "' " + options + " -l udp:" + address_ + ":" +
                std::to_string(port_) + " -P " + folder_ + "/pid -Y " + folder_ + " -w " + folder_ +
                " > " + folder_ + "/out 2>&1; for i in $(seq 50); do [ -s " + folder_ +
                "/pid ] && break; sleep 0.1; done; cat " + folder_ + "/pid",
            &pid_)) {
      return false;
    }
    pid_ = WithoutLineEnds(pid_);
    return !pid_.empty();
  }
  // The registrar and its workers must have let the port go before the
  // next test looks for a free one, so their end is awaited (at most 5 s).
  ~KamailioRegistrar() {
    if (pid_.empty()) return;
    std::string out;
    std::string port = std::to_string(port_);
    host_tools::RunHostShell("kill " + pid_ + "; for i in $(seq 100); do { kill -0 " + pid_ +
                                 " 2>/dev/null || ss -Hunl sport = :" + port +
                                 " | grep -q .; } || break; sleep 0.05; done; rm -rf " + folder_,
                             &out);
  }
  int port() const { return port_; }
  std::string ProxyURI() const { return address_ + ":" + std::to_string(port_); }
  // The contacts its location table holds for the address of record
  // ("alice@127.0.0.1"), as their URIs, read through its control socket
  // (a configuration that loads its ctl module): none when it has none.
  std::vector<std::string> Contacts(const std::string& aor) const {
    std::string out;
    host_tools::RunHostShell("kamcmd -s unix:" + folder_ + "/kamailio_ctl ul.lookup location '" + aor +
                                 "' 2>&1",
                             &out);
    std::vector<std::string> contacts;
    const std::string mark = "Address: ";
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
      contacts.push_back(WithoutLineEnds(out.substr(at + mark.size(), out.find('\n', at) - at - mark.size())));
    }
    return contacts;
  }

 private:
  int port_ = 0;
  std::string address_ = "127.0.0.1";
  std::string folder_;
  std::string pid_;
};
