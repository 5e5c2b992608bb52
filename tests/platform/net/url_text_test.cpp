#include "platform/net/url_text.h"

#include <gtest/gtest.h>

#include <tuple>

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

// A value from outside must stay one query value: nothing in it may end it, start another
// item or be read as a blank; what a query may hold stays readable.
TEST(UrlText, QueryValuesFromOutsideStayOneValue) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"a&b=c", "", "a%26b%3Dc"},
      {"1+1?#", "", "1%2B1%3F%23"},
      {"50% off", "", "50%25%20off"},
      {"10.5,20.25,2", "", "10.5,20.25,2"},
      {"a/b:c@d!$'()*;", "", "a/b:c@d!$'()*;"},
      {"x|y", "", "x%7Cy"},
      {"\xc3\xa6", "", "%C3%A6"},
      {"a,b", ",", "a%2Cb"},
      {"a,b|c", "|", "a,b%7Cc"},
  };
  for (const auto& [value, separator, encoded] : cases)
    EXPECT_EQ(percentEncodeQueryValue(value, separator), encoded) << value;
}

// A query is read back as it was written: the first "=" splits, values are decoded, a
// fragment is no part of it, an empty query has no items.
TEST(UrlText, QueryItemsAreSplitAndDecoded) {
  using Items = std::vector<UrlQueryItem>;
  const std::pair<const char*, Items> cases[] = {
      {"corvella://search?q=caf%C3%A9&max=25", {{"q", "caf\xc3\xa9"}, {"max", "25"}}},
      {"https://h/p?a=1=2&flag&b=#frag&c=3", {{"a", "1=2"}, {"flag", std::nullopt}, {"b", ""}}},
      {"search?x%26y=a%20b+c", {{"x&y", "a b+c"}}},
      {"https://h/p", {}},
      {"https://h/p?#x", {}},
  };
  for (const auto& [url, items] : cases) EXPECT_EQ(urlQueryItems(url), items) << url;
}

}  // namespace
}  // namespace corvella::platform
