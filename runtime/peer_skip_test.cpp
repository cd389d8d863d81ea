// A test whose peer program is missing: skipped on a developer's machine,
// failed under CI (CI=true), where the scripts install every peer.
#include "testing/peer_skip.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace {

void NeedsAMissingPeer(bool* reachedTheEnd) {
  if (reachedTheEnd) VYNCC_PEER_MISSING() << "frobnicator is not installed";
  *reachedTheEnd = true;
}

// Sets an environment variable for the scope, then puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    char old[64] = {};
    const DWORD length = GetEnvironmentVariableA(name, old, sizeof(old));
    had_ = length > 0 && length < sizeof(old);
    if (had_) old_ = old;
    SetEnvironmentVariableA(name, value);
  }
  ~ScopedEnvironment() { SetEnvironmentVariableA(name_.c_str(), had_ ? old_.c_str() : nullptr); }

 private:
  std::string name_, old_;
  bool had_ = false;
};

TEST(PeerSkip, AMissingPeerSkipsTheTestAndFailsItUnderCI) {
  struct Case {
    const char* ci;  // the value of CI, or null for none
    ::testing::TestPartResult::Type outcome;
  } cases[] = {
      {nullptr, ::testing::TestPartResult::kSkip},
      {"false", ::testing::TestPartResult::kSkip},
      {"true", ::testing::TestPartResult::kFatalFailure},
      {"TRUE", ::testing::TestPartResult::kFatalFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ci ? c.ci : "(none)");
    ::testing::TestPartResultArray results;
    bool reachedTheEnd = false;
    {
      ScopedEnvironment environment("CI", c.ci);
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      NeedsAMissingPeer(&reachedTheEnd);
    }
    EXPECT_FALSE(reachedTheEnd) << "the test goes no further";
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.GetTestPartResult(0).type(), c.outcome);
    EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find("frobnicator is not installed"),
              std::string::npos)
        << results.GetTestPartResult(0).message();
  }
}

}  // namespace
