/*
 * Pins the exact results of the number conversions with tables of inputs, then repeats a few of
 * them under a locale whose decimal separator is a comma. Parsers answer with an optional, so `{}`
 * in a table means that the text is refused, not that it reads as zero. The locale test skips
 * itself when no such locale is available, and stops if printf does not show the comma.
 */
#include "platform/foundation/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "tests/support/comma_decimal_locale.h"

namespace corvella::platform {
namespace {

using corvella::testing::CommaDecimalLocale;

// A value that lies exactly between two results goes to the even digit: 2.5 without decimals gives
// "2" and 0.125 with two gives "0.12". Negative zero keeps its sign.
TEST(NumberText, FormatsAsTheCLocalesPrintfDoes) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {55.6, 6, "55.600000"},  {12.5, 6, "12.500000"},
      {-0.0, 1, "-0.0"},       {2.5, 0, "2"},
      {0.125, 2, "0.12"},      {1e21, 1, "1000000000000000000000.0"},
      {-3.14159, 3, "-3.142"}, {HUGE_VAL, 2, "inf"},
      {-HUGE_VAL, 2, "-inf"},  {1234567.891, 1, "1234567.9"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.text;
  EXPECT_EQ(formatShortest(55.6), "55.6");
  EXPECT_EQ(formatShortest(0.1), "0.1");
  EXPECT_EQ(formatShortest(1e300), "1e+300");
  EXPECT_EQ(formatShortest(-12.0), "-12");
}

// Too small and too large are treated differently: "1e-400" underflows to 0 and is accepted, while
// "1000e306", which is 1e309 and past the largest double, is refused.
TEST(NumberText, ParsesOneDecimalNumberAndNothingElse) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"55.6", 55.6},       {" -12.5\n", -12.5}, {"+3", 3.0},      {".5", 0.5}, {"1e-400", 0.0},
      {"0.0000e-999", 0.0}, {"1e400", {}},       {"1000e306", {}}, {"inf", {}}, {"nan", {}},
      {"0x1p3", {}},        {"55,6", {}},        {"12abc", {}},    {"", {}},    {"+-1", {}},
      {"- 1", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseNumber(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(parseInteger(" 42 "), 42);
  EXPECT_EQ(parseInteger("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  // One more than the largest 64-bit value: refused, not clamped.
  EXPECT_EQ(parseInteger("9223372036854775808"), std::nullopt);
  EXPECT_EQ(parseInteger("4.0"), std::nullopt);
}

// The fraction is cut off towards zero, so -12.9 gives -12. The range ends near 9.22e18, which
// 9.3e18 just passes.
TEST(NumberText, WholeNumbersFromDoublesStayInTheRange) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const std::pair<double, std::int64_t> cases[] = {
      {12.9, 12},     {-12.9, -12},    {1e300, kMax},     {-1e300, kMin},
      {9.3e18, kMax}, {-9.3e18, kMin}, {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), kMax},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(clampedInt64(value), expected) << value;
}

// An application that chose a locale with a comma as decimal separator (as setlocale(LC_ALL,
// "") does for a Danish user) changes nothing in the texts the SDK writes and reads.
TEST(NumberText, TextsDoNotFollowTheApplicationsLocale) {
  CommaDecimalLocale comma;
  if (!comma.active()) GTEST_SKIP() << comma.unavailableReason();
  char printed[32];
  std::snprintf(printed, sizeof printed, "%f", 55.6);
  ASSERT_STREQ(printed, "55,600000") << "the locale must be in effect for this test to mean anything";

  EXPECT_EQ(formatFixed(55.6, 6), "55.600000");
  EXPECT_EQ(formatShortest(12.5), "12.5");
  EXPECT_EQ(parseNumber("55.6"), 55.6);
  EXPECT_EQ(parseNumber("55,6"), std::nullopt);
}

}  // namespace
}  // namespace corvella::platform
