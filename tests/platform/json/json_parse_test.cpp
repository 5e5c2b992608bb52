/*
 * Checks the parser that turns text into JSON values: how deep it lets lists and objects nest, and
 * which reason and byte position it reports when it refuses. Results are tested as optionals, and
 * the error argument may be left out or null.
 */
#include "platform/json/json_parse.h"

#include <gtest/gtest.h>

#include <string>

using corvella::platform::jsonDepth;
using corvella::platform::JsonParseError;
using corvella::platform::kJsonMaxDepth;
using corvella::platform::parseJson;

namespace {

std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonParse, NestingIsBoundedAndReportedWhereItWentTooDeep) {
  auto deepest = parseJson(nestedArrays(kJsonMaxDepth));
  ASSERT_TRUE(deepest);
  EXPECT_EQ(jsonDepth(*deepest), kJsonMaxDepth);

  // The position is that of the first bracket too deep, counted from 1, so 513 for plain nesting.
  // In the third case the brace is the 513th level, as objects and lists share one limit. In the
  // last, 11 bytes come first and open one level, so the 512th bracket after them is too deep, at
  // byte 523.
  const struct {
    std::string text;
    std::size_t position;
  } refused[] = {
      {nestedArrays(kJsonMaxDepth + 1), kJsonMaxDepth + 1},
      {nestedArrays(60000), kJsonMaxDepth + 1},  // would exhaust a worker's stack once parsed
      {std::string(kJsonMaxDepth, '[') + "{\"a\":{}}" + std::string(kJsonMaxDepth, ']'), kJsonMaxDepth + 1},
      // Brackets inside texts do not nest.
      {"[\"[[[\\\"[[\"," + nestedArrays(kJsonMaxDepth) + "]", 11 + kJsonMaxDepth},
  };
  for (const auto& c : refused) {
    JsonParseError error;
    EXPECT_FALSE(parseJson(c.text, &error)) << c.text.size();
    EXPECT_NE(error.reason.find("nesting deeper than 512"), std::string::npos) << error.reason;
    EXPECT_EQ(error.position, c.position) << c.text.substr(0, 20);
  }
  // The third argument replaces the default limit, and a depth equal to it is still allowed.
  EXPECT_TRUE(parseJson(nestedArrays(5), nullptr, 5));
  EXPECT_FALSE(parseJson(nestedArrays(6), nullptr, 5));
}

TEST(JsonParse, MalformedTextSaysWhyAndWhere) {
  // The position counts the bytes read up to and including the offending one; at an early end it
  // is the length of the text, so 0 for an empty one.
  const struct {
    std::string text;
    std::size_t position;
    const char* reason;
  } cases[] = {
      {"{\"id\": ", 7, "unexpected end of input"}, {"[1, 2,]", 7, "unexpected ']'"},
      {"[1e400]", 6, "number overflow"},           {"[\"caf\xC3\"]", 7, "ill-formed UTF-8"},
      {"", 0, "unexpected end of input"},          {"[1] [2]", 5, "expected end of input"},
  };
  for (const auto& c : cases) {
    JsonParseError error;
    EXPECT_FALSE(parseJson(c.text, &error)) << c.text;
    EXPECT_EQ(error.position, c.position) << c.text << ": " << error.reason;
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.text << ": " << error.reason;
    EXPECT_NE(error.description().find("(at byte " + std::to_string(c.position) + ")"), std::string::npos);
  }
  EXPECT_EQ(parseJson(" {\"a\": [1, 2.5, \"x\", null]} "),
            nlohmann::json::parse(R"({"a":[1,2.5,"x",null]})"));
  EXPECT_EQ(parseJson("[1e-400]")->at(0), 0.0) << "too small to represent reads as zero";
}

}  // namespace
