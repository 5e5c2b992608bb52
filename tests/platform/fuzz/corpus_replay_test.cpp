// The committed inputs of the fuzz targets that read through the platform: JSON text,
// records and the user-defaults file.
#include <gtest/gtest.h>

#include "tests/support/fuzz_replay.h"

TEST(PlatformFuzzCorpora, EveryCommittedInputIsReadCleanly) {
  corvella::testing::replayFuzzCorpora(corvella::fuzz::entries());
}
