// Test support: where the tests find testdata/. The folder is compiled into
// testdata_dir.cpp alone, so that no other test source carries an absolute
// path on its compile line and the compiler cache serves them from a build
// made in another checkout.
#ifndef CODEC_G729_TESTING_TESTDATA_DIR_H_
#define CODEC_G729_TESTING_TESTDATA_DIR_H_

#include <string>

namespace g729 {

// The codec's testdata/ folder, without a trailing separator.
std::string TestdataDir();

}  // namespace g729

#endif  // CODEC_G729_TESTING_TESTDATA_DIR_H_
