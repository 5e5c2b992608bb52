// Replays the route-network reader's fuzz corpus through the fuzz target's own entry: no
// document of it may crash the reader or trip a sanitizer.
//
// It compiles the fuzz target into this program, so only this file may include it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/route_network_reader.cpp"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

TEST(RouteNetworkReaderCorpus, EveryDocumentIsReadWithoutHarm) {
  corvella::testing::TestEnvironment environment;
  corvella::testing::TestPlatform platform;
  const auto corpus = std::filesystem::path(CORVELLA_SOURCE_DIR) / "fuzz" / "corpus" / "route_network_reader";
  std::size_t replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    ++replayed;
  }
  EXPECT_GE(replayed, 10u);
}
