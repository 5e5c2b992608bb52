/*
 * Runs each fuzz target over its stored inputs inside a gtest test and expects the entry point to
 * return 0 for every file.
 */
#include "tests/support/fuzz_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace corvella::testing {

void replayFuzzCorpora(const std::vector<fuzz::FuzzEntry>& entries) {
  if (entries.empty()) GTEST_SKIP() << "no fuzz target reads through this part yet";
  for (const auto& entry : entries) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& file : std::filesystem::recursive_directory_iterator(entry.corpus)) {
      if (file.is_regular_file()) inputs.push_back(file.path());
    }
    // Directory iteration has no set order; sorting makes the inputs run, and failures appear, in
    // the same order each time.
    std::sort(inputs.begin(), inputs.end());
    EXPECT_FALSE(inputs.empty()) << entry.name << " has no committed corpus in " << entry.corpus;
    for (const auto& input : inputs) {
      std::ifstream in(input, std::ios::binary);
      // The extra parentheses keep this from being parsed as a function declaration.
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(entry.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0)
          << entry.name << ": " << input.filename().string();
    }
  }
}

}  // namespace corvella::testing
