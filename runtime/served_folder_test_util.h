// Test support: a folder on the Linux host with a server process started in
// it (Python's http.server, or a script of the test's own), stopped by its
// process id. Shared by the tests of every folder that needs files or a small
// server on loopback.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"

// A folder on the host with a server started in it; the server writes its
// process id to <folder>/ready and is stopped by that id when the folder goes.
class ServedFolder {
 public:
  ServedFolder() {
    folder_ = host_tools::TempFilePath("served");
    CreateDirectoryA(folder_.c_str(), nullptr);
    unix_ = host_tools::UnixPathOf(folder_);
  }
  ~ServedFolder() {
    std::string output;
    for (const std::string& pid : pids_) host_tools::RunHostShell("kill " + pid + " 2>/dev/null", &output);
    host_tools::RunHostShell("rm -rf '" + unix_ + "'", &output);
  }
  ServedFolder(const ServedFolder&) = delete;
  ServedFolder& operator=(const ServedFolder&) = delete;

  // Runs a shell command in the folder, in the background, and waits (up to
  // ten seconds) for it to write its process id to <folder>/ready.
  bool Start(const std::string& command) {
    std::string output;
    DeleteFileA((folder_ + "\\ready").c_str());
    host_tools::RunHostShell("cd '" + unix_ + "' && (" + command + ") >/dev/null 2>&1 &", &output);
    std::string pid;
    for (int i = 0; i < 1000; i++) {
      if (host_tools::ReadWholeFile(folder_ + "\\ready", &pid) && !pid.empty()) break;
      Sleep(10);
    }
    if (pid.empty()) return false;
    pids_.push_back(pid);
    return true;
  }
  // The Windows path of a file in the folder.
  std::string Path(const std::string& name) const { return folder_ + "\\" + name; }
  // The folder's own path on the host.
  const std::string& UnixPath() const { return unix_; }

 private:
  std::string folder_, unix_;
  std::vector<std::string> pids_;
};

// Starts a server command in the folder that listens on the loopback port.
// The folder is marked ready once the port accepts a connection (a fixed
// pause was too short on a loaded machine, and the first request then found
// no server).
inline bool StartListeningServer(ServedFolder* served, const std::string& command, int port) {
  const std::string p = std::to_string(port);
  return served->Start(
      command + " & echo $! > ready.tmp; i=0; "
      "while [ $i -lt 80 ] && ! /usr/bin/python3 -c 'import socket, sys; "
      "socket.create_connection((sys.argv[1], int(sys.argv[2])), 1).close()' 127.0.0.1 " + p +
      " 2>/dev/null; do i=$((i + 1)); sleep 0.1; done; mv ready.tmp ready");
}

// Python's http.server over the folder on the loopback port.
inline bool StartServedFiles(ServedFolder* served, int port) {
  const std::string command = "/usr/bin/python3 -m http.server " + std::to_string(port) + " --bind 127.0.0.1";
  return StartListeningServer(served, command, port);
}
