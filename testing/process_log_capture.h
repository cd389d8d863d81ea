// The process log captured by a test: written into a file of its own while
// the object lives. Text() closes the log and answers what was written.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runtime/process_log.h"

class ProcessLogCapture {
 public:
  explicit ProcessLogCapture(const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof(folder), folder);
    path_ = std::string(folder) + "vyncc-" + name + "-" + std::to_string(GetCurrentProcessId()) + ".log";
    opened_ = LogOpen(GetProcessLog(), path_.c_str(), TRUE) == 1;
  }
  ~ProcessLogCapture() { Text(); }
  bool opened() const { return opened_; }
  std::string Text() {
    if (opened_) {
      LogClose(GetProcessLog());
      opened_ = false;
      std::ifstream file(path_, std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      file.close();
      DeleteFileA(path_.c_str());
      text_ = text.str();
    }
    return text_;
  }

 private:
  std::string path_;
  std::string text_;
  bool opened_ = false;
};
