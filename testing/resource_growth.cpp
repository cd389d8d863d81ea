// The resource-growth listener, compiled into every test program (the root
// CMakeLists.txt adds this file to GoogleTest's main library) and appended to
// GoogleTest's listeners before main runs.
#include "testing/resource_growth.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/handle_count.h"

using vyncc_testing::CountHandles;

namespace {

// Settling: a thread a test ended may still be closing its handles.
constexpr int kSettleRounds = 10;
constexpr DWORD kSettleStepMs = 5;

// A failed test's count includes what GoogleTest keeps for its failures:
// the records of the failed assertions, and with the first failure of the
// process the objects made for it (its stack trace getter; under Wine the
// debug-output mutex the failure's OutputDebugString opens). The line says
// so: the failure comes first, the growth may be nothing but that.
constexpr char kFailedTestNote[] =
    " (the test failed: its failure records and the first failure's objects are counted)";

using LiveBlockCounter = long (*)();

// The runtime allocator's count of live blocks, found by name so that
// programs without the runtime library (the codec's) link as well.
LiveBlockCounter FindLiveBlockCounter() {
  static LiveBlockCounter counter = reinterpret_cast<LiveBlockCounter>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), "VynLiveHeapBlocks")));
  return counter;
}

bool Grew(const ResourceCounts& before, const ResourceCounts& after) {
  return after.handles > before.handles || after.gdiObjects > before.gdiObjects ||
         after.heapBlocks > before.heapBlocks;
}

long Delta(long before, long after) { return before < 0 || after < 0 ? 0 : after - before; }

class ResourceGrowthListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestIterationStart(const ::testing::UnitTest&, int iteration) override {
    iteration_ = iteration;
  }

  void OnTestStart(const ::testing::TestInfo&) override {
    allowed_.clear();
    allowedSet_ = false;
    if (iteration_ > 0 || !FirstRunFile().empty()) before_ = CountResources();
  }

  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (iteration_ == 0) {
      RecordFirstRun(test);
      return;
    }
    if (!GrewAfterSettling()) return;
    const ResourceCounts& after = after_;
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    char line[640];
    std::snprintf(line, sizeof(line), "%s: handles %+ld, GDI objects %+ld, heap blocks %+ld%s",
                  name.c_str(), Delta(before_.handles, after.handles),
                  Delta(before_.gdiObjects, after.gdiObjects),
                  Delta(before_.heapBlocks, after.heapBlocks),
                  test.result()->Failed() ? kFailedTestNote : "");
    if (allowedSet_) {
      std::printf("[ growth ok] %s (%s)\n", line, allowed_.c_str());
      return;
    }
    std::printf("[ GROWTH   ] %s\n", line);
    std::fflush(stdout);
    const char* report = std::getenv("VYNCC_RESOURCE_REPORT");
    if (report && *report) {
      if (FILE* file = std::fopen(report, "a")) {
        std::fprintf(file, "%s\n", line);
        std::fclose(file);
      }
    }
  }

  // The first run's growth, where VYNCC_RESOURCE_FIRST_RUN_DIR asks for it:
  // the test's name goes to this process's file of tests to run twice.
  void RecordFirstRun(const ::testing::TestInfo& test) {
    const std::string& file = FirstRunFile();
    if (file.empty() || allowedSet_ || !GrewAfterSettling()) return;
    if (FILE* out = std::fopen(file.c_str(), "a")) {
      std::fprintf(out, "%s.%s\n", test.test_suite_name(), test.name());
      std::fclose(out);
    }
  }

  void Allow(const char* reason) {
    allowedSet_ = true;
    allowed_ = reason && *reason ? reason : "filled on purpose";
  }

 private:
  bool GrewAfterSettling() {
    ResourceCounts after = CountResources();
    for (int round = 0; round < kSettleRounds && Grew(before_, after); ++round) {
      Sleep(kSettleStepMs);
      after = CountResources();
    }
    after_ = after;
    return Grew(before_, after);
  }

  // <folder>\<program>.<process id>.txt, or empty when not asked for.
  static const std::string& FirstRunFile() {
    static const std::string file = [] {
      const char* dir = std::getenv("VYNCC_RESOURCE_FIRST_RUN_DIR");
      if (!dir || !*dir) return std::string();
      char path[MAX_PATH] = {};
      DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
      std::string program(path, length);
      size_t slash = program.find_last_of("\\/");
      if (slash != std::string::npos) program.erase(0, slash + 1);
      if (program.size() > 4 && _stricmp(program.c_str() + program.size() - 4, ".exe") == 0) {
        program.resize(program.size() - 4);
      }
      return std::string(dir) + "\\" + program + "." + std::to_string(GetCurrentProcessId()) + ".txt";
    }();
    return file;
  }

  int iteration_ = 0;
  ResourceCounts before_;
  ResourceCounts after_;
  std::string allowed_;
  bool allowedSet_ = false;
};

ResourceGrowthListener* Listener() {
  // Owned by GoogleTest's listener list once appended.
  static ResourceGrowthListener* listener = [] {
    auto* made = new ResourceGrowthListener();
    ::testing::UnitTest::GetInstance()->listeners().Append(made);
    return made;
  }();
  return listener;
}

// Appends the listener before main runs.
const bool kInstalled = Listener() != nullptr;

}  // namespace

void AllowResourceGrowth(const char* reason) { Listener()->Allow(reason); }

ResourceCounts CountResources() {
  ResourceCounts counts;
  counts.handles = CountHandles();
  // 0 means the system does not count them (Wine): no GUI process has none.
  DWORD gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (gdiObjects) counts.gdiObjects = static_cast<long>(gdiObjects);
  if (LiveBlockCounter counter = FindLiveBlockCounter()) counts.heapBlocks = counter();
  return counts;
}
