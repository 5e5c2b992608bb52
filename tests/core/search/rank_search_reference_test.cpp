// The search against a plain search written from the steps it is described by
// (tests/core/support/plain_search.h): on the whole sample venue, a few hundred generated
// queries (exact, prefixes, misspelt, several words, aliases, external ids, the
// buildings' names, blank) with paging, group and parent filters, bounds and near points
// must give exactly the same ids in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/records/byte_text.h"
#include "core/search/location_search.h"
#include "core/store/location_store.h"
#include "tests/core/support/plain_search.h"
#include "tests/core/support/rank_sample_venue.h"

namespace CRCommon {
namespace {

// Search texts drawn from the venue's own texts: whole names, prefixes, misspellings,
// word pairs and triples, aliases and external ids, words of the buildings' names (whose
// rooms they lift), plus blank, unrelated and empty texts.
std::string generatedText(std::mt19937& random, const std::vector<Location>& locations) {
  const Location& location = locations[random() % locations.size()];
  const Location& other = locations[random() % locations.size()];
  const auto valueOf = [&random](const Location& l) {
    if (!l.aliases.empty() && random() % 4 == 0) return l.aliases[random() % l.aliases.size()];
    return l.properties[random() % l.properties.size()].value;
  };
  std::string text = valueOf(location);
  switch (random() % 10) {
    case 0:
      break;
    case 1:
      text = text.substr(0, 1 + random() % std::max<std::size_t>(text.size(), 1));
      break;
    case 2:
    case 3: {  // one to three edits
      const char letters[] = "aeiorst1 .";
      for (int edits = 1 + static_cast<int>(random() % 3); edits > 0 && !text.empty(); --edits) {
        const std::size_t at = random() % text.size();
        switch (random() % 3) {
          case 0:
            text.erase(at, 1);
            break;
          case 1:
            text[at] = letters[random() % (sizeof letters - 1)];
            break;
          default:
            text.insert(at, 1, letters[random() % (sizeof letters - 1)]);
        }
      }
      break;
    }
    case 4:
      text += " " + valueOf(other);
      break;
    case 5:
      text = valueOf(other) + ", " + text + " " + valueOf(location);
      break;
    case 6:
      text = random() % 2 ? "   " : "zqxj";
      break;
    case 7: {  // the first building's name, a word of it or a prefix
      const std::string name = locations.front().properties.front().value;
      const std::size_t space = name.find(' ');
      const std::string choices[] = {name, name.substr(0, space), name.substr(space + 1), name.substr(0, 3)};
      text = choices[random() % std::size(choices)];
      break;
    }
    case 8:
      text.clear();
      break;
    default:
      text = lowerAscii(text);
      break;
  }
  return text;
}

TEST(RankSearchReference, SearchGivesThePlainAnswerOnTheSampleVenue) {
  const sample::SampleVenue venue = sample::makeSampleVenue(0);
  LocationStore store;
  store.setGroups(venue.groups);
  store.reload({venue.locations});
  // The first locations are the buildings, every other location's parent.
  ASSERT_EQ(venue.locations.front().parentId, venue.locations.front().locationId);

  std::mt19937 random(2026);
  const std::int32_t takes[] = {std::numeric_limits<std::int32_t>::max(), 0, 5, 20, 1, 2};
  const std::int32_t skips[] = {0, 0, 0, 3, 12};
  int orderLeftOpen = 0;
  for (int round = 0; round < 400; ++round) {
    Query query;
    query.query = generatedText(random, venue.locations);
    if (random() % 6 == 0) query.queryProperties = {std::string(NAME)};
    const Location& anchor = venue.locations[random() % venue.locations.size()];
    if (random() % 5 == 0) {
      query.near = anchor.geometry.position;
      query.nearAltitude = anchor.altitude;
    }
    Filter filter;
    filter.take = takes[random() % std::size(takes)];
    filter.skip = skips[random() % std::size(skips)];
    if (random() % 6 == 0) filter.groups = {static_cast<std::int32_t>(1 + random() % venue.groups.size())};
    if (random() % 8 == 0) {
      filter.parents = {venue.locations[random() % 2].locationId};
      filter.depth = 1 + static_cast<std::int32_t>(random() % 2);
    }
    if (random() % 8 == 0) {
      const Coordinate centre = anchor.geometry.position;
      filter.bounds = {{centre.lat + 0.0002, centre.lng + 0.0003},
                       {centre.lat - 0.0002, centre.lng - 0.0003}};
    }
    filter.ignoreSearchableStatus = random() % 7 == 0;
    // Without text, near point and groups the core answers in its spatial index's order:
    // only a whole answer can be compared, as a set.
    const bool inIndexOrder =
        !query.hasText() && !query.hasNearPoint() && filter.groups.empty() && !filter.bounds.isUnset();
    if (inIndexOrder) {
      filter.take = std::numeric_limits<std::int32_t>::max();
      filter.skip = 0;
    }

    std::vector<std::int32_t> found = searchLocations(store, query, filter);
    testing::PlainAnswer expected = testing::plainSearch(store, query, filter);
    if (expected.orderUndefined || inIndexOrder) {
      ++orderLeftOpen;
      std::sort(found.begin(), found.end());
      std::sort(expected.ids.begin(), expected.ids.end());
    }
    EXPECT_EQ(found, expected.ids) << "'" << query.query << "' take " << filter.take << " skip "
                                   << filter.skip << " near " << query.hasNearPoint() << " groups "
                                   << filter.groups.size() << " parents " << filter.parents.size()
                                   << " bounds " << !filter.bounds.isUnset();
  }
  // Nearly every answer is compared in order.
  EXPECT_LT(orderLeftOpen, 20);
}

TEST(RankSearchReference, SearchesSideBySideGiveTheSameAnswers) {
  const sample::SampleVenue venue = sample::makeSampleVenue(0);
  LocationStore store;
  store.setGroups(venue.groups);
  store.reload({venue.locations});
  std::mt19937 random(7);
  std::vector<Query> queries(24);
  for (auto& query : queries) query.query = generatedText(random, venue.locations);
  Filter filter;
  filter.take = 20;
  std::vector<std::vector<std::int32_t>> expected;
  for (const auto& query : queries) expected.push_back(searchLocations(store, query, filter));

  std::vector<std::vector<std::vector<std::int32_t>>> answers(4);
  std::vector<std::thread> searchers;
  for (std::size_t t = 0; t < answers.size(); ++t) {
    searchers.emplace_back([&, t] {
      for (std::size_t i = 0; i < queries.size(); ++i) {
        answers[t].push_back(searchLocations(store, queries[(i + t) % queries.size()], filter));
      }
    });
  }
  for (auto& searcher : searchers) searcher.join();
  for (std::size_t t = 0; t < answers.size(); ++t) {
    for (std::size_t i = 0; i < queries.size(); ++i) {
      EXPECT_EQ(answers[t][i], expected[(i + t) % queries.size()]) << queries[(i + t) % queries.size()].query;
    }
  }
}

}  // namespace
}  // namespace CRCommon
