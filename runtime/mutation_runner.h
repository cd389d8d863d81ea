// Mutation runs for the readers of outside input (test support only; no
// product code includes this header).
//
// A run takes a few real inputs of a reader (its seed fixtures), makes
// damaged copies of them and hands each copy to the reader, placed so that
// its last byte sits just before a page the process may not touch: a reader
// that reads past the end of its input faults at once, as it would on
// Windows. The copies are deterministic: the run's seed and a mutant's index
// give the same bytes on every machine, so an index printed by a failed run
// is all it takes to make that input again.
//
// Damage kinds: bytes flipped or replaced, the input cut short, a line or
// field duplicated or dropped, numbers and binary length words replaced by
// huge, negative and boundary values, long lines, NUL bytes, bytes inserted,
// and splices of the front of one seed with the back of another. One to
// three kinds are stacked on each copy.
//
// A target's reader answers whether it accepted the input, refused it, or
// accepted something its format forbids (a missing mandatory part, a length
// that lies). A crash (an access fault, an abort, an exception that escapes
// the reader) or a hang (one mutant that spends more processor time than the
// hang limit, or waits six times as long on the clock) stops the
// process after the input was saved as a fixture named after the target and
// the index, in the target's crash folder, and one "mutation-stop" line was
// printed; scripts/mutation-bench.sh resumes after such a stop.
//
// Environment (all optional):
//   VYNCC_MUTANTS          mutants to run (default: the target's short count)
//   VYNCC_MUTATION_START   index of the first mutant (default 0)
//   VYNCC_MUTATION_SEED    the run's seed (default kDefaultMutationSeed)
//   VYNCC_MUTATION_HANG_MS hang limit per mutant (default 10000): processor
//                          time of the reading thread, so that a run starved
//                          by a loaded machine is not taken for a hang; a
//                          mutant that blocks (uses no processor time) is a
//                          hang after six times the limit on the clock
//   VYNCC_MUTATION_SHOW    prints the first n forbidden acceptances (index
//                          and bytes, escaped), for reports to a reader's owner
//   VYNCC_MUTATION_BENCH   1: a measuring run; the known failures of a target
//                          are not skipped and do not fail the test
//
// Threads: one run at a time per process, on the thread that calls
// RunMutation; the hang watchdog is a thread of its own for the run.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "runtime/scoped_handle.h"

namespace mutation {

constexpr uint64_t kDefaultMutationSeed = 20;
// Largest mutant handed to a reader; longer results are cut to this size.
constexpr size_t kMaxMutantSize = 1 << 20;

// --- Deterministic numbers ----------------------------------------------------

inline uint64_t MixBits(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

class Random {
 public:
  explicit Random(uint64_t seed) : state_(MixBits(seed)) {}
  uint64_t Next() {
    state_ = MixBits(state_);
    return state_;
  }
  // Uniform in [0, bound); 0 for a bound of 0.
  size_t Below(size_t bound) { return bound ? static_cast<size_t>(Next() % bound) : 0; }
  bool OneIn(size_t n) { return Below(n) == 0; }

 private:
  uint64_t state_;
};

// --- Files --------------------------------------------------------------------

inline bool ReadWholeFile(const std::string& path, std::string* out) {
  out->clear();
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) out->append(chunk, got);
  fclose(file);
  return true;
}

inline bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

// Makes the folder and every missing folder above it.
inline void CreateFolderTree(const std::string& path) {
  for (size_t at = path.find_first_of("\\/", 3); at != std::string::npos; at = path.find_first_of("\\/", at + 1)) {
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryA(path.c_str(), nullptr);
}

struct SeedInput {
  std::string name;
  std::string bytes;
};

// The files of a folder (not its subfolders), sorted by name.
inline std::vector<SeedInput> ReadSeedFolder(const std::string& folder) {
  std::vector<SeedInput> seeds;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return seeds;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    SeedInput seed;
    seed.name = found.cFileName;
    if (ReadWholeFile(folder + "\\" + seed.name, &seed.bytes)) seeds.push_back(std::move(seed));
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(seeds.begin(), seeds.end(),
            [](const SeedInput& a, const SeedInput& b) { return a.name < b.name; });
  return seeds;
}

// --- Mutator ------------------------------------------------------------------

class Mutator {
 public:
  Mutator(const std::vector<SeedInput>* seeds, uint64_t runSeed) : seeds_(seeds), runSeed_(runSeed) {}

  // The mutant of the index: the same bytes for the same seeds, run seed and
  // index. Empty when there are no seeds.
  std::string Make(uint64_t index) const {
    if (!seeds_ || seeds_->empty()) return std::string();
    Random random(runSeed_ * 0x100000001B3ull ^ MixBits(index));
    std::string bytes = (*seeds_)[random.Below(seeds_->size())].bytes;
    size_t steps = 1 + random.Below(3);
    // Cut after every step, not only at the end: a field copied 200 times
    // after a long line, then again, would otherwise make gigabytes.
    for (size_t i = 0; i < steps; ++i) {
      Apply(&random, &bytes);
      if (bytes.size() > kMaxMutantSize) bytes.resize(kMaxMutantSize);
    }
    return bytes;
  }

 private:
  enum Kind { kFlip, kReplace, kTruncate, kDuplicateLine, kDropLine, kDuplicateField, kNumber,
              kBinaryLength, kLongLine, kNul, kInsert, kSplice, kKindCount };

  void Apply(Random* random, std::string* bytes) const {
    switch (random->Below(kKindCount)) {
      case kFlip: {
        size_t n = 1 + random->Below(8);
        for (size_t i = 0; i < n && !bytes->empty(); ++i) {
          (*bytes)[random->Below(bytes->size())] ^= static_cast<char>(1u << random->Below(8));
        }
        break;
      }
      case kReplace: {
        size_t n = 1 + random->Below(4);
        for (size_t i = 0; i < n && !bytes->empty(); ++i) {
          (*bytes)[random->Below(bytes->size())] = static_cast<char>(random->Next());
        }
        break;
      }
      case kTruncate:
        bytes->resize(random->Below(bytes->size() + 1));
        break;
      case kDuplicateLine:
      case kDropLine: {
        size_t start, end;
        if (!PickSpan(*random, *bytes, "\n", &start, &end)) break;
        std::string line = bytes->substr(start, end - start);
        if (random->OneIn(2) || line.empty()) {
          // The same line again, right after itself or somewhere else.
          size_t at = random->OneIn(2) || line.empty() ? end : LineStart(*bytes, random->Below(bytes->size() + 1));
          bytes->insert(at, line);
        } else {
          bytes->erase(start, end - start);
        }
        break;
      }
      case kDuplicateField: {
        size_t start, end;
        if (!PickSpan(*random, *bytes, ",;: &=\t", &start, &end)) break;
        std::string field = bytes->substr(start, end - start);
        size_t times = 1 + random->Below(random->OneIn(8) ? 200 : 3);
        std::string copies;
        for (size_t i = 0; i < times && copies.size() < kMaxMutantSize; ++i) copies += field;
        bytes->insert(end, copies);
        break;
      }
      case kNumber:
        ReplaceNumber(random, bytes);
        break;
      case kBinaryLength:
        OverwriteWord(random, bytes);
        break;
      case kLongLine: {
        static const size_t kLengths[] = {256, 1024, 4096, 8192, 65536, 70000, 300000};
        size_t length = kLengths[random->Below(sizeof(kLengths) / sizeof(kLengths[0]))];
        char fill = random->OneIn(2) ? 'A' : static_cast<char>(random->Next());
        bytes->insert(random->Below(bytes->size() + 1), std::string(length, fill));
        break;
      }
      case kNul: {
        size_t n = 1 + random->Below(3);
        for (size_t i = 0; i < n; ++i) {
          size_t at = random->Below(bytes->size() + 1);
          if (random->OneIn(2) && at < bytes->size()) {
            (*bytes)[at] = '\0';
          } else {
            bytes->insert(at, 1, '\0');
          }
        }
        break;
      }
      case kInsert: {
        size_t n = 1 + random->Below(16);
        std::string noise;
        for (size_t i = 0; i < n; ++i) noise += static_cast<char>(random->Next());
        bytes->insert(random->Below(bytes->size() + 1), noise);
        break;
      }
      case kSplice: {
        const std::string& other = (*seeds_)[random->Below(seeds_->size())].bytes;
        size_t keep = random->Below(bytes->size() + 1);
        size_t from = random->Below(other.size() + 1);
        bytes->resize(keep);
        bytes->append(other, from, std::string::npos);
        break;
      }
    }
  }

  static size_t LineStart(const std::string& bytes, size_t at) {
    while (at > 0 && bytes[at - 1] != '\n') --at;
    return at;
  }

  // A span that ends with one of the separators (or the end of the input),
  // starting after the previous separator.
  static bool PickSpan(Random& random, const std::string& bytes, const char* separators, size_t* start,
                       size_t* end) {
    if (bytes.empty()) return false;
    size_t at = random.Below(bytes.size());
    size_t s = at;
    while (s > 0 && !strchr(separators, bytes[s - 1])) --s;
    size_t e = at;
    while (e < bytes.size() && !strchr(separators, bytes[e])) ++e;
    if (e < bytes.size()) ++e;  // the separator goes with the span
    *start = s;
    *end = e;
    return e > s;
  }

  static void ReplaceNumber(Random* random, std::string* bytes) {
    static const char* const kNumbers[] = {
        "-1", "0", "4294967295", "4294967296", "2147483647", "2147483648", "-2147483648",
        "18446744073709551615", "99999999999999999999999", "65535", "65536", "-0", "1e309", "0x7fffffff"};
    // Digits nearest a random place; an insertion when there are none.
    std::string& b = *bytes;
    size_t at = random->Below(b.size() + 1);
    size_t s = at;
    while (s < b.size() && !(b[s] >= '0' && b[s] <= '9')) ++s;
    const char* number = kNumbers[random->Below(sizeof(kNumbers) / sizeof(kNumbers[0]))];
    if (s >= b.size()) {
      b.insert(at, number);
      return;
    }
    size_t e = s;
    while (e < b.size() && b[e] >= '0' && b[e] <= '9') ++e;
    if (s > 0 && b[s - 1] == '-') --s;
    b.replace(s, e - s, number);
  }

  static void OverwriteWord(Random* random, std::string* bytes) {
    static const uint64_t kWords[] = {0,          1,          0x7F,       0x80,       0xFF,
                                      0x7FFF,     0x8000,     0xFFFF,     0x7FFFFFFF, 0x80000000,
                                      0xFFFFFFFF, 0xFFFFFFFE, 0x10000,    0x1000000,
                                      0x7FFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull};
    static const size_t kWidths[] = {1, 2, 4, 8};
    size_t width = kWidths[random->Below(4)];
    if (bytes->size() < width) return;
    uint64_t word = kWords[random->Below(sizeof(kWords) / sizeof(kWords[0]))];
    size_t at = random->Below(bytes->size() - width + 1);
    bool bigEndian = random->OneIn(2);
    for (size_t i = 0; i < width; ++i) {
      size_t shift = 8 * (bigEndian ? width - 1 - i : i);
      (*bytes)[at + i] = static_cast<char>((word >> shift) & 0xFF);
    }
  }

  const std::vector<SeedInput>* seeds_;
  uint64_t runSeed_;
};

// --- Guarded placement ---------------------------------------------------------

// Room for inputs of up to `capacity` bytes followed by one inaccessible
// page. Placing an input copies it so that its last byte is the last byte
// before that page.
class GuardedInput {
 public:
  explicit GuardedInput(size_t capacity = kMaxMutantSize + 64) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    room_ = (capacity + page_ - 1) / page_ * page_;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, room_ + page_, MEM_RESERVE | MEM_COMMIT,
                                                PAGE_READWRITE));
    DWORD old = 0;
    if (base_) VirtualProtect(base_ + room_, page_, PAGE_NOACCESS, &old);
  }
  ~GuardedInput() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  }
  GuardedInput(const GuardedInput&) = delete;
  GuardedInput& operator=(const GuardedInput&) = delete;

  bool IsReady() const { return base_ != nullptr; }
  size_t Capacity() const { return room_; }
  // The first byte of the guard page.
  const uint8_t* End() const { return base_ + room_; }

  // Copies the bytes just before the guard page and answers where they
  // start (null when they do not fit). The bytes stay until the next Place.
  uint8_t* Place(const void* bytes, size_t size) {
    if (!base_ || size > room_) return nullptr;
    uint8_t* start = base_ + room_ - size;
    if (size) memcpy(start, bytes, size);
    return start;
  }
  uint8_t* Place(const std::string& bytes) { return Place(bytes.data(), bytes.size()); }

 private:
  size_t page_ = 4096;
  size_t room_ = 0;
  uint8_t* base_ = nullptr;
};

// --- Targets and runs -----------------------------------------------------------

enum class Verdict {
  kRefused,    // the reader said no, cleanly
  kAccepted,   // the reader took it and what it took is well-formed
  kForbidden,  // the reader took input its format forbids
};

struct Target {
  std::string name;         // used in fixture names and printouts
  std::string seedFolder;   // the seed fixtures (Windows path)
  std::string crashFolder;  // where crashing inputs are saved (made when needed)
  uint64_t shortCount = 3000;
  // Reads one input: `data` holds `size` bytes, the last one just before
  // the guard page. Must leave no state behind that changes later calls.
  std::function<Verdict(const uint8_t* data, size_t size)> read;
  // Known failures of readers not yet mended (kept documented at the
  // target): indices that crash under the default seed, skipped by short
  // runs; and whether the reader still accepts forbidden input.
  std::vector<uint64_t> knownCrashes;
  bool knownForbiddenAcceptance = false;
};

using ReadFunction = Verdict (*)(const uint8_t* data, size_t size);

// A reader of a test file's table: its name (the seed folder below the
// file's mutation folder unless `seeds` names another, and the middle of
// its saved inputs' names), how it reads, and how many mutants a short run
// gives it.
struct Reader {
  const char* name;
  ReadFunction read;
  uint64_t shortCount;
  const char* seeds = nullptr;  // the seed folder when another reader's
};

// The target of a reader whose seeds are in root/<name> and whose crashing
// inputs go to root/crashes.
inline Target MakeTarget(const std::string& root, const Reader& reader) {
  Target target;
  target.name = reader.name;
  target.seedFolder = root + "/" + (reader.seeds ? reader.seeds : reader.name);
  target.crashFolder = root + "/crashes";
  target.shortCount = reader.shortCount;
  target.read = reader.read;
  return target;
}

// Reads every saved input of root/crashes again ("<kind>-<reader>-<index>.bin")
// with the reader named in it, except the files listed in `known` (inputs
// of readers not mended yet, documented where the list is kept). Answers
// how many were read; a crash ends the process as in a run.
template <size_t N>
size_t ReplaySavedInputs(const std::string& root, const Reader (&readers)[N],
                         const std::vector<std::string>& known = {}) {
  std::vector<SeedInput> saved = ReadSeedFolder(root + "/crashes");
  GuardedInput guarded;
  size_t count = 0;
  for (const SeedInput& input : saved) {
    if (std::find(known.begin(), known.end(), input.name) != known.end()) continue;
    for (const Reader& reader : readers) {
      if (input.name.find(std::string("-") + reader.name + "-") == std::string::npos) continue;
      reader.read(guarded.Place(input.bytes), input.bytes.size());
      ++count;
    }
  }
  return count;
}

// The seeds of each reader read as they are: "" when every reader has at
// least `fewest` seeds and accepts each, else one line per fault.
template <size_t N>
std::string SeedsNotAccepted(const std::string& root, const Reader (&readers)[N], size_t fewest = 2) {
  std::string faults;
  GuardedInput guarded;
  for (const Reader& reader : readers) {
    std::vector<SeedInput> seeds = ReadSeedFolder(root + "/" + (reader.seeds ? reader.seeds : reader.name));
    if (seeds.size() < fewest) faults += std::string(reader.name) + ": too few seeds\n";
    for (const SeedInput& seed : seeds) {
      if (reader.read(guarded.Place(seed.bytes), seed.bytes.size()) != Verdict::kAccepted) {
        faults += std::string(reader.name) + "/" + seed.name + " not accepted\n";
      }
    }
  }
  return faults;
}

struct Figures {
  uint64_t start = 0;
  uint64_t mutants = 0;
  uint64_t accepted = 0;
  uint64_t forbidden = 0;
  uint64_t refused = 0;
  uint64_t skipped = 0;
};

// Whether a run kept to what its reader's format allows: no forbidden
// acceptance, unless the target lists that as a known failure.
inline bool KeptToTheFormat(const Target& target, const Figures& figures) {
  return figures.forbidden == 0 || target.knownForbiddenAcceptance;
}

inline uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* text = getenv(name);
  if (!text || !*text) return fallback;
  return _strtoui64(text, nullptr, 10);
}

inline bool IsMeasuringRun() { return EnvNumber("VYNCC_MUTATION_BENCH", 0) != 0; }

// The bytes as C text (at most the first 600), for printouts.
inline std::string EscapedBytes(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < 600; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof(hex), "\\x%02x", c);
      out += hex;
    }
  }
  if (bytes.size() > 600) out += "...";
  return out;
}

namespace detail {

// What the crash and hang paths need, kept where a fault cannot reach the
// heap: the current input's place and the file name to save it under.
struct RunState {
  const uint8_t* data = nullptr;
  size_t size = 0;
  char target[128] = {};
  char folder[MAX_PATH] = {};
  std::atomic<uint64_t> index{0};
  std::atomic<uint64_t> generation{0};  // advanced by every mutant
  std::atomic<bool> active{false};
  std::atomic<bool> stopped{false};
  DWORD hangMs = 10000;
  HANDLE reader = nullptr;  // the thread that reads the mutants (owned by the run)
  // Figures so far (written by the running thread only).
  uint64_t start = 0, mutants = 0, accepted = 0, forbidden = 0, refused = 0, skipped = 0;
  LARGE_INTEGER begin = {};
};

// The one line of figures scripts/mutation-bench.sh adds up. Formats with
// the system's wsprintf so that the stop path can print it too.
inline void PrintFigures(const RunState& s, int crashes, int hangs) {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  unsigned long long ms = static_cast<unsigned long long>((now.QuadPart - s.begin.QuadPart) * 1000 /
                                                          frequency.QuadPart);
  unsigned long long rate = ms ? s.mutants * 1000 / ms : 0;
  char line[768];
  int length = wsprintfA(line,
                         "mutation-figures target=%s start=%I64u mutants=%I64u accepted=%I64u "
                         "forbidden=%I64u refused=%I64u skipped=%I64u crashes=%d hangs=%d ms=%I64u "
                         "rate=%I64u\n",
                         s.target, s.start, s.mutants, s.accepted, s.forbidden, s.refused, s.skipped,
                         crashes, hangs, ms, rate);
  fflush(stdout);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, length, &written, nullptr);
}

inline RunState& State() {
  static RunState state;
  return state;
}

// Saves the current input as "<kind>-<target>-<index>.bin" in the crash
// folder, prints the stop line and ends the process. Uses only the system's
// file calls: the heap may be what broke.
inline void StopWith(const char* kind, unsigned long code) {
  RunState& s = State();
  if (s.stopped.exchange(true)) {
    Sleep(INFINITE);  // another thread is already stopping the process
  }
  char path[MAX_PATH + 200];
  unsigned long long index = s.index.load();
  CreateDirectoryA(s.folder, nullptr);
  wsprintfA(path, "%s\\%s-%s-%I64u.bin", s.folder, kind, s.target, index);
  {
    ScopedHandle file(
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.IsValid()) {
      DWORD written = 0;
      if (s.data && s.size) WriteFile(file.get(), s.data, static_cast<DWORD>(s.size), &written, nullptr);
      FlushFileBuffers(file.get());
    }
  }
  char line[MAX_PATH + 400];
  int length = wsprintfA(line, "mutation-stop %s target=%s index=%I64u code=0x%08lx saved=%s\n", kind,
                         s.target, index, code, path);
  bool hang = strcmp(kind, "hang") == 0;
  PrintFigures(s, hang ? 0 : 1, hang ? 1 : 0);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, length, &written, nullptr);
  TerminateProcess(GetCurrentProcess(), hang ? 4 : 3);
}

inline LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  if (State().active.load()) StopWith("crash", pointers->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_SEARCH;
}

inline void OnAbort(int) {
  if (State().active.load()) StopWith("crash", 0xABu);
}

// Processor time (kernel and user) the thread has used, in milliseconds;
// false where the system cannot tell.
inline bool ThreadProcessorMs(HANDLE thread, uint64_t* ms) {
  FILETIME created, exited, kernel, user;
  if (!thread || !GetThreadTimes(thread, &created, &exited, &kernel, &user)) return false;
  auto value = [](const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  *ms = (value(kernel) + value(user)) / 10000;
  return true;
}

// A mutant hangs when its reading thread has spent more than the limit of
// processor time on it, or (when it blocks, or the processor time cannot be
// read) six times the limit on the clock.
inline DWORD WINAPI Watchdog(void*) {
  RunState& s = State();
  uint64_t seen = s.generation.load();
  DWORD since = GetTickCount();
  uint64_t used = 0;
  bool timed = ThreadProcessorMs(s.reader, &used);
  const DWORD clockLimit = timed ? s.hangMs * 6 : s.hangMs;
  while (s.active.load()) {
    Sleep(50);
    uint64_t now = s.generation.load();
    if (now != seen) {
      seen = now;
      since = GetTickCount();
      timed = ThreadProcessorMs(s.reader, &used);
      continue;
    }
    uint64_t current = 0;
    bool cpuHang = timed && ThreadProcessorMs(s.reader, &current) && current - used > s.hangMs;
    if (cpuHang || GetTickCount() - since > clockLimit) StopWith("hang", 0);
  }
  return 0;
}

}  // namespace detail

// Runs the target over its mutants and prints one line of figures. A crash
// or hang never returns (see the top of this file).
inline Figures RunMutation(const Target& target) {
  std::vector<SeedInput> seeds = ReadSeedFolder(target.seedFolder);
  if (seeds.empty()) {
    printf("mutation %s: no seeds in %s\n", target.name.c_str(), target.seedFolder.c_str());
    return Figures();
  }
  bool measuring = IsMeasuringRun();
  uint64_t count = EnvNumber("VYNCC_MUTANTS", target.shortCount);
  Mutator mutator(&seeds, EnvNumber("VYNCC_MUTATION_SEED", kDefaultMutationSeed));
  GuardedInput guarded;

  detail::RunState& state = detail::State();
  lstrcpynA(state.target, target.name.c_str(), sizeof(state.target));
  lstrcpynA(state.folder, target.crashFolder.c_str(), sizeof(state.folder));
  state.hangMs = static_cast<DWORD>(EnvNumber("VYNCC_MUTATION_HANG_MS", 10000));
  state.stopped = false;
  state.active = true;
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = SetUnhandledExceptionFilter(detail::OnUnhandledException);
  void (*previousAbort)(int) = signal(SIGABRT, detail::OnAbort);
  ULONG stackReserve = 64 * 1024;
  SetThreadStackGuarantee(&stackReserve);
  HANDLE readerThread = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &readerThread,
                  THREAD_QUERY_INFORMATION, FALSE, 0);
  ScopedHandle reader(readerThread);
  state.reader = reader.get();
  ScopedHandle watchdog(CreateThread(nullptr, 0, detail::Watchdog, nullptr, 0, nullptr));

  state.start = EnvNumber("VYNCC_MUTATION_START", 0);
  const uint64_t show = EnvNumber("VYNCC_MUTATION_SHOW", 0);
  state.mutants = state.accepted = state.forbidden = state.refused = state.skipped = 0;
  QueryPerformanceCounter(&state.begin);
  for (uint64_t i = state.start; i < state.start + count; ++i) {
    if (!measuring && std::find(target.knownCrashes.begin(), target.knownCrashes.end(), i) !=
                          target.knownCrashes.end()) {
      ++state.skipped;
      continue;
    }
    // The index first: a stop while the mutant is made names the mutant
    // being made (with no bytes yet), not the one before it.
    state.data = nullptr;
    state.size = 0;
    state.index = i;
    ++state.generation;
    std::string bytes = mutator.Make(i);
    const uint8_t* data = guarded.Place(bytes);
    state.data = data;
    state.size = bytes.size();
    ++state.generation;
    Verdict verdict = Verdict::kRefused;
    try {
      verdict = target.read(data, bytes.size());
    } catch (const std::exception& error) {
      fprintf(stderr, "mutation %s: index %llu threw: %s\n", target.name.c_str(),
              static_cast<unsigned long long>(i), error.what());
      detail::StopWith("crash", 0xE0u);
    } catch (...) {
      detail::StopWith("crash", 0xE1u);
    }
    ++state.mutants;
    if (verdict == Verdict::kAccepted) ++state.accepted;
    if (verdict == Verdict::kForbidden && state.forbidden++ < show) {
      printf("mutation-forbidden target=%s index=%llu bytes=\"%s\"\n", target.name.c_str(),
             static_cast<unsigned long long>(i), EscapedBytes(bytes).c_str());
    }
    if (verdict == Verdict::kRefused) ++state.refused;
  }
  state.active = false;
  state.data = nullptr;
  if (watchdog.IsValid()) WaitForSingleObject(watchdog.get(), INFINITE);
  state.reader = nullptr;
  SetUnhandledExceptionFilter(previousFilter);
  signal(SIGABRT, previousAbort);
  detail::PrintFigures(state, 0, 0);

  Figures figures;
  figures.start = state.start;
  figures.mutants = state.mutants;
  figures.accepted = state.accepted;
  figures.forbidden = state.forbidden;
  figures.refused = state.refused;
  figures.skipped = state.skipped;
  return figures;
}

// A run of the target that read mutants and kept to its reader's format.
inline bool RunsClean(const Target& target) {
  Figures figures = RunMutation(target);
  return figures.mutants > 0 && KeptToTheFormat(target, figures);
}

}  // namespace mutation
