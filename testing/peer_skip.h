// Test support: a test that needs a peer program of the host (kamailio,
// sipp, baresip, linphonec, sox, PulseAudio, ImageMagick, xdotool ...)
// skips when the peer is missing. Under CI (the environment variable CI is "true"), where
// the project's scripts install every peer, a missing peer fails the test
// instead, so that a missing install step cannot hide behind a skip.
//
//   if (!HostHasTool("sipp")) VYNCC_PEER_MISSING() << "sipp is not installed";
//
// Like GTEST_SKIP it returns from the function it is written in. Skips for
// other reasons (a display that does not pass the pointer on, a log already
// open) stay GTEST_SKIP.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace vyncc_testing {

// True when the environment says the run is CI's (CI=true, as CI services
// set it). Test programs under Wine see the Unix environment.
inline bool RunningUnderCI() {
  char value[16] = {};
  const DWORD length = GetEnvironmentVariableA("CI", value, sizeof(value));
  return length > 0 && length < sizeof(value) && _stricmp(value, "true") == 0;
}

inline ::testing::TestPartResult::Type PeerMissingOutcome() {
  return RunningUnderCI() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

inline const char* PeerMissingPrefix() {
  return RunningUnderCI() ? "a peer is missing under CI, where the scripts install every peer" : "";
}

}  // namespace vyncc_testing

#define VYNCC_PEER_MISSING()                                                                              \
  return ::testing::internal::AssertHelper(::vyncc_testing::PeerMissingOutcome(), __FILE__, __LINE__, \
                                           ::vyncc_testing::PeerMissingPrefix()) = ::testing::Message()
