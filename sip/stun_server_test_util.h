// The RFC 3489 Binding server of sip/testdata/stun-binding-server.py, started
// on loopback for a test (python3 on the host) and stopped by its process id
// when the object goes.
#pragma once

#include <string>

#include "runtime/host_tool_test_util.h"
#include "sip/sip_test_util.h"
#include "testing/test_paths.h"

class StunBindingServer {
 public:
  ~StunBindingServer() {
    std::string out;
    if (!pid_.empty()) host_tools::RunHostShell("kill " + pid_ + " 2>/dev/null; true", &out);
  }
  // Starts the server in a mode of the script's at the port; with a
  // requests file (a host path) it notes there every request it receives.
  // The server prints its port once its sockets are bound: the start waits
  // for that line (a loaded machine can take seconds to start python)
  // rather than for a fixed time.
  bool Start(int port, const std::string& mode, const std::string& requests = "") {
    port_ = port;
    const std::string script =
        host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/sip/testdata/stun-binding-server.py");
    const std::string arguments = mode + (requests.empty() ? "" : " '" + requests + "'");
    if (!host_tools::RunHostShell("{ f=$(mktemp); python3 '" + script + "' " + std::to_string(port) + " " +
                                      arguments + " > $f 2>&1 & echo $!; for i in $(seq 150); do " +
                                      "[ -s $f ] && break; sleep 0.1; done; rm -f $f; }",
                                  &pid_)) {
      return false;
    }
    pid_ = WithoutLineEnds(pid_);
    return !pid_.empty();
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int port_ = 0;
  std::string pid_;
};
