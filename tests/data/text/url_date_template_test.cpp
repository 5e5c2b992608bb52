// URL templates, date texts, percent-encoding and the query reader.
#include <gtest/gtest.h>

#include <clocale>

#include "Private/data/backend/HXURITemplate.h"
#include "Public/data/text/HXDateText.h"
#include "Public/data/text/HXURLText.h"

using namespace corvella;

using corvella::platform::WallTime;
using namespace std::chrono;

namespace {

// Builds the expected times from calendar parts as UTC, so the machine's time zone has no
// influence on them.
WallTime utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms = 0) {
  return WallTime(sys_days(year_month_day{year(y), month(mo), day(d)})) + hours(h) + minutes(mi) +
         seconds(s) + milliseconds(ms);
}

TEST(HXURITemplate, FillsPlaceholdersOneAfterAnother) {
  HXURITemplate tiles("{z}/{x}/{y}");
  tiles.addIntParam("z", 17);
  tiles.addIntParam("x", -3);
  tiles.addIntParam("y", 5);
  EXPECT_EQ(tiles.resultURI(), "17/-3/5");
  // Puts the unfilled template back as the result, so the same object can serve another tile.
  tiles.resetParams();
  EXPECT_EQ(tiles.resultURI(), "{z}/{x}/{y}");

  HXURITemplate floors("https://t.test/{buildingId}/{style}/{floor}/{style}/{missing}");
  floors.addParam("style", "{floor}_X2");  // a value holding a placeholder is filled by a later call
  // The order matters. The style has already put {floor} into two more places, so the later floor
  // call fills three: "{floor}_X2/{floor}/{floor}_X2" becomes "2_X2/2/2_X2". {missing} gets no
  // value and stays as it is.
  floors.addParam("buildingId", "b1");
  floors.addParam("floor", "2");
  EXPECT_EQ(floors.resultURI(), "https://t.test/b1/2_X2/2/2_X2/{missing}");

  // Replaces the template alone; the result filled so far stays until something rebuilds it.
  floors.setTemplateURI("{z}");
  EXPECT_EQ(floors.templateURI(), "{z}");
  EXPECT_EQ(floors.resultURI(), "https://t.test/b1/2_X2/2/2_X2/{missing}");
}

TEST(HXDateText, WritesHttpAndIsoDatesWithoutLocale) {
  // A locale with other day names and decimal marks must not leak into wire formats.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  // The 900 milliseconds are cut off, not rounded up to second 38.
  EXPECT_EQ(hx_HTTPDateString(utc(1994, 11, 6, 8, 49, 37, 900)), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(hx_toUtcIso8601(utc(2024, 3, 1, 12, 30, 5, 120)), "2024-03-01T12:30:05.120Z");
  // This time is 999 ms before the epoch. Rounding toward zero would give 1970-01-01T00:00:00, so
  // the seconds have to be rounded down, which leaves 1 ms.
  EXPECT_EQ(hx_toUtcIso8601(utc(1969, 12, 31, 23, 59, 59, 1)), "1969-12-31T23:59:59.001Z");
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

TEST(HXDateText, ReadsIsoDatesInEveryShortenedForm) {
  struct Case {
    std::string text;
    std::string normalised;
    std::optional<WallTime> date;
  } cases[] = {
      {"2024-03-01T12:30:05Z", "2024-03-01T12:30:05.000Z", utc(2024, 3, 1, 12, 30, 5)},
      {"2024-03-01T12:30:05", "2024-03-01T12:30:05.000Z", utc(2024, 3, 1, 12, 30, 5)},
      {"2024-03-01T12:30:05.000Z", "2024-03-01T12:30:05.000Z", utc(2024, 3, 1, 12, 30, 5)},
      {"2024-03-01T12:30:05.5Z", "2024-03-01T12:30:05.500Z", utc(2024, 3, 1, 12, 30, 5, 500)},
      {"2024-03-01T12:30:05.12", "2024-03-01T12:30:05.120Z", utc(2024, 3, 1, 12, 30, 5, 120)},
      {"2024-02-30T12:30:05Z", "2024-02-30T12:30:05.000Z", std::nullopt},
      {"no date", "no date.000Z", std::nullopt},
      {"", ".000Z", std::nullopt},
  };
  // applyMillis() only completes the text and does not judge it: "" becomes ".000Z". Whether it is
  // a date is decided when it is read, where 30 February fails. Digits of a fraction are filled up
  // on the right, so ".5" means 500 ms and not 5.
  for (const auto& c : cases) {
    EXPECT_EQ(applyMillis(c.text), c.normalised) << c.text;
    EXPECT_EQ(hx_fromUtcIso8601(c.text), c.date) << c.text;
  }
}

TEST(HXURLText, PercentEncodesOnlyTextsNotYetEncoded) {
  struct Case {
    std::string text;
    std::optional<std::string> url;
  } cases[] = {
      {"a b/\xC3\xA4", "a%20b/%C3%A4"},
      {"a%20b", "a%20b"},
      {"https://x.test/p?q=1&r=[2]#f", "https://x.test/p?q=1&r=[2]#f"},
      {"https://x.test/a\"b<c>", "https://x.test/a%22b%3Cc%3E"},
      {"100%", std::nullopt},    // taken as encoded, but "%" alone is no escape
      {"a b%20", std::nullopt},  // taken as encoded, still holds a blank
      {"", std::nullopt},
  };
  // A percent sign anywhere makes the text count as encoded, so "a%20b" is not turned into
  // "a%2520b". Such a text is not repaired either: if it is no valid URL, there is no result.
  for (const auto& c : cases) EXPECT_EQ(URLByPercentEncodingPath(c.text), c.url) << c.text;
}

TEST(HXURLText, ReadsTheQueryAsItStands) {
  using Query = std::map<std::string, std::string>;
  struct Case {
    std::string url;
    Query query;
  } cases[] = {
      {"https://x.test/p?a=1&b=2=3&c&a=4", Query{{"a", "4"}, {"b", "2"}}},
      {"https://x.test/p?topic=a%2Fb#frag", Query{{"topic", "a%2Fb"}}},
      {"https://x.test/p", Query{}},
      {"https://x.test/p?", Query{}},
  };
  // In the first case the later "a" wins, "b=2=3" keeps just the part between the two equals
  // signs, and "c" without a value is left out. Values are not decoded, so "a%2Fb" stays as
  // written, and the fragment is not part of the last value.
  for (const auto& c : cases) EXPECT_EQ(queryDictionary(c.url), c.query) << c.url;
}

}  // namespace
