#pragma once
// The ordinary suite's replay of the fuzz targets' committed corpora: every file under a
// target's corpus folder is fed to the target's entry point, as the fuzzer would.
#include "fuzz/fuzz_entry.h"

namespace corvella::testing {

// Feeds every committed input of every entry to it; a failure names the target and the
// file. Skips the test when the part has no fuzz targets.
void replayFuzzCorpora(const std::vector<fuzz::FuzzEntry>& entries);

}  // namespace corvella::testing
