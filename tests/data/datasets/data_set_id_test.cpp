// A data set's id is checked once, where it is made: only a name that stays inside the
// data sets' folder makes one.
#include <gtest/gtest.h>

#include <string>

#include "Private/data/datasets/HXDataSetId.h"

namespace corvella::testing {
namespace {

TEST(DataSetId, OnlySafeFileNamesMakeAnId) {
  using namespace std::string_literals;
  const std::pair<std::string, bool> cases[] = {
      {"6d3b4f7a2613e2233ee0c910021dfe3d", true},
      {"3c5d5d40-2f6b-4c7a-9a51-0f6f0e6c1b2a", true},
      {"demo_key.v2", true},
      {"ab|cd", true},
      {"..x", true},
      {std::string(200, 'k'), true},
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {"../evil", false},
      {"/abs", false},
      {"a\\b", false},
      {"x y", false},
      {"key\0.json"s, false},
      {"k\n", false},
      {std::string(201, 'k'), false},
  };
  for (const auto& [text, made] : cases) {
    const auto id = HXDataSetId::make(text);
    EXPECT_EQ(id.has_value(), made) << text;
    if (id) {
      EXPECT_EQ(id->text(), text);
    }
  }
}

}  // namespace
}  // namespace corvella::testing
