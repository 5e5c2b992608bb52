// The committed inputs of the fuzz targets that read through the platform: JSON text,
// records, the user-defaults file, images, zip archives, encoded lines and MQTT messages.
#include <gtest/gtest.h>

#include "tests/support/fuzz_replay.h"

TEST(PlatformFuzzCorpora, EveryCommittedInputIsReadCleanly) {
  corvella::testing::replayFuzzCorpora(corvella::fuzz::entries());
}
