// Where a test program finds the sources, its build folder, the third-party
// builds and the program itself. The folders are compiled into one small
// library (testing/test_paths.cpp) instead of into every test source, so a
// test source compiles alike in any checkout and the compiler cache serves
// it from a build made in another folder.
#pragma once

#include <string>

namespace vyncc_testing {

// Each is a Windows path on Wine's Z: drive, without a closing separator.
std::string TestSourceDir();
std::string TestBinaryDir();
std::string TestDepsDir();
std::string ProgramPath();        // the built VYNCC.exe
std::string SamplePackagePath();  // the packed sample application

}  // namespace vyncc_testing
