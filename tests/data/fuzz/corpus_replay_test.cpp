// The committed inputs of the fuzz targets that read through the object layer (records,
// authorisation details, log packages ...), once fuzz/CMakeLists.txt names them.
#include <gtest/gtest.h>

#include "tests/support/fuzz_replay.h"

TEST(ObjectLayerFuzzCorpora, EveryCommittedInputIsReadCleanly) {
  corvella::testing::replayFuzzCorpora(corvella::fuzz::entries());
}
