#include "platform/net/url_text.h"

#include <gtest/gtest.h>

namespace corvella::platform {
namespace {

// A value from outside must stay one path segment: a key of ".." would otherwise send the
// request to the folder above, without the key.
TEST(UrlText, PathSegmentsFromOutsideValuesStayOneSegment) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"abc-123", "abc-123"},   {"a/b", "a%2Fb"},    {"a b", "a%20b"},     {"..x", "..x"},
      {"%2E%2E", "%252E%252E"}, {".", std::nullopt}, {"..", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [value, segment] : cases) EXPECT_EQ(percentEncodePathSegment(value), segment) << value;
}

}  // namespace
}  // namespace corvella::platform
