/*
 * Returns folder paths fixed at compile time by macros, which this source does not define itself.
 */
#include "testing/test_paths.h"

namespace vyncc_testing {

std::string TestSourceDir() { return VYNCC_TEST_SOURCE_DIR; }
std::string TestBinaryDir() { return VYNCC_TEST_BINARY_DIR; }
std::string TestDepsDir() { return VYNCC_TEST_DEPS_DIR; }
// Joined by literal concatenation, so the macro must expand to a string literal.
std::string ProgramPath() { return VYNCC_TEST_BINARY_DIR "/app/VYNCC.exe"; }
std::string SamplePackagePath() { return VYNCC_TEST_BINARY_DIR "/app/sample.pkg"; }

}  // namespace vyncc_testing
