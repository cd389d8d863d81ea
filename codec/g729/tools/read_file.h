// Whole-file reading for the codec's command-line tools.
#ifndef CODEC_G729_TOOLS_READ_FILE_H_
#define CODEC_G729_TOOLS_READ_FILE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace g729 {

// The bytes of the file at path; empty when it cannot be read.
inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

}  // namespace g729

#endif  // CODEC_G729_TOOLS_READ_FILE_H_
