// The end line of a test program, compiled into every test program (the root
// CMakeLists.txt adds this file to GoogleTest's main library).
//
// Under Wine the server stops a program's Linux process with SIGKILL when it
// has not left half a second after its last thread ended; on a loaded machine
// the Linux side's own clean-up at exit can take that long, and the exit code
// of a program that ended well is lost. So that the test runner
// (scripts/run-test-group.py) can tell that kill from a program that failed
// at its end, the program writes the exit code its main gave, after every
// static destructor ran:
//
//   [ END      ] exit code <n>
//
// It is written only when GoogleTest's run ended (the code is the one
// GoogleTest's main answers); a program that crashes in a destructor or ends
// another way writes no such line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

int g_exitCode = -1;

void WriteEndLine() {
  if (g_exitCode < 0) return;
  std::printf("[ END      ] exit code %d\n", g_exitCode);
  std::fflush(stdout);
}

class ProgramEndListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramEnd(const ::testing::UnitTest& unitTest) override {
    g_exitCode = unitTest.Passed() ? 0 : 1;
  }
};

// Registered before any other static object of the program is made, so that
// the line comes after all their destructors.
__attribute__((constructor(101))) void RegisterEndLine() { std::atexit(WriteEndLine); }

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramEndListener());
  return true;
}();

}  // namespace
