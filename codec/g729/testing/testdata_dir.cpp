/*
 * Returns the test data folder that the build supplies as G729_TESTDATA_DIR.
 */
#include "codec/g729/testing/testdata_dir.h"

namespace g729 {

std::string TestdataDir() { return G729_TESTDATA_DIR; }

}  // namespace g729
