// Stand-alone driver for the fuzz targets when libFuzzer is not linked in:
//   g729_<name>_fuzz [-runs=N] [-seed=S] [-max_len=L] [file...]
// With files, runs each file's bytes once (to replay a crash); otherwise runs
// N inputs from a seeded generator that favours the values primitives treat
// specially (0x00, 0x7F/0x80, 0xFF) and short and boundary lengths.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

uint64_t g_state = 0x9E3779B97F4A7C15ull;
uint64_t Next() {
  g_state ^= g_state >> 12;
  g_state ^= g_state << 25;
  g_state ^= g_state >> 27;
  return g_state * 0x2545F4914F6CDD1Dull;
}

uint8_t Byte() {
  const uint64_t r = Next();
  switch (r & 7) {
    case 0: return 0x00;
    case 1: return 0xFF;
    case 2: return (r & 8) ? 0x7F : 0x80;
    default: return static_cast<uint8_t>(r >> 24);
  }
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 10000;
  uint64_t seed = 729;
  size_t maxLen = 2048;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-runs=", 6) == 0) {
      runs = std::strtol(argv[i] + 6, nullptr, 10);
    } else if (std::strncmp(argv[i], "-seed=", 6) == 0) {
      seed = std::strtoull(argv[i] + 6, nullptr, 10);
    } else if (std::strncmp(argv[i], "-max_len=", 9) == 0) {
      maxLen = std::strtoul(argv[i] + 9, nullptr, 10);
    } else if (argv[i][0] != '-') {
      files.push_back(argv[i]);
    }
  }
  if (!files.empty()) {
    for (const char* f : files) {
      std::ifstream in(f, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu file(s)\n", files.size());
    return 0;
  }
  g_state ^= seed * 0xD1B54A32D192ED03ull;
  if (g_state == 0) g_state = 1;
  std::vector<uint8_t> buf(maxLen);
  for (long r = 0; r < runs; ++r) {
    const uint64_t pick = Next() % 8;
    size_t len = pick < 2 ? Next() % 16 : (pick < 6 ? Next() % 512 : Next() % (maxLen + 1));
    if (len > maxLen) len = maxLen;
    for (size_t i = 0; i < len; ++i) buf[i] = Byte();
    LLVMFuzzerTestOneInput(len ? buf.data() : nullptr, len);
  }
  std::printf("ran %ld inputs\n", runs);
  return 0;
}
