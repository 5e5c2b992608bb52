// The search's fast text stages against a plain reference: on the whole sample venue,
// a few hundred generated queries (exact, prefixes, misspelt, several words, aliases,
// external ids, blank) with paging, group filters and near points must give exactly the
// same ids in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/records/byte_text.h"
#include "core/search/location_search.h"
#include "core/search/text_match_rank.h"
#include "core/store/location_store.h"
#include "tests/core/support/rank_sample_venue.h"
#include "tests/core/support/store_test_support.h"

namespace CRCommon {
namespace {

// Exact look-ups of every entry, then the fuzzy match of every indexed word of every
// searched key, done the plain way: computeMatchRank word by word.
void referenceTextRanks(const LocationStore& store, const std::string& text,
                        const std::vector<std::string>& keys, const Filter& filter,
                        const std::vector<std::int32_t>& results, const std::vector<std::int32_t>& roots,
                        RankComparer& ranks) {
  const std::vector<std::string> entries = searchEntries(text);
  std::vector<std::string> lookupKeys{std::string(ALIAS)};
  lookupKeys.insert(lookupKeys.end(), keys.begin(), keys.end());
  lookupKeys.emplace_back(GROUP_NAME);
  std::size_t firstHits = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (const auto& key : lookupKeys) {
      const auto* records = store.findRecords(key, entries[i]);
      if (!records) continue;
      for (const auto& record : *records) {
        ranks.raiseRank(record.locationId, i == 0 ? exactMatchRank(text.size(), record.valueLength) : 0.8f);
      }
      if (i == 0) firstHits += records->size();
    }
  }
  if (filter.take != 0 && static_cast<std::size_t>(filter.take) <= firstHits) return;

  const auto fuzzy = [&](const std::string& key) {
    const auto table = store.searchIndex().find(key);
    if (table == store.searchIndex().end()) return;
    for (const auto& [word, records] : table->second) {
      TextMatchMetadata match;
      const std::int32_t entry = computeMatchRank(entries, word, match);
      if (entry < 0) continue;
      for (const auto& record : records) {
        const float factor = entry == 0 ? exactMatchRank(entries.front().size(), record.valueLength) : 1.0f;
        ranks.raiseRank(record.locationId, match.rank * factor);
      }
    }
  };
  RankComparer groups;
  fuzzy(std::string(ALIAS));
  for (const auto& key : keys) {
    for (const auto& [groupId, group] : store.groups()) {
      for (std::size_t i = 0; i < group.properties.size(); ++i) {
        populateTextMatchComparer(groups, static_cast<std::int32_t>(i), groupId, entries, key,
                                  group.properties[i]);
      }
    }
    fuzzy(key);
  }
  blendGroupRanks(ranks, groups, results, store.locations());
  rankDescendants(roots, ranks, store.children());
}

// The whole search with plain text stages and plain sorting; the filter is limited to
// what the generated searches use (no bounds, statuses, groups).
std::vector<std::int32_t> referenceSearch(const LocationStore& store, const Query& query,
                                          const Filter& filter) {
  std::vector<std::int32_t> results;
  std::vector<std::int32_t> roots;
  for (const auto id : store.locationIds()) {
    const CRLocation& location = *store.findLocation(id);
    const bool inGroups =
        filter.groups.empty() ||
        std::any_of(location.groups.begin(), location.groups.end(), [&](std::int32_t group) {
          return std::find(filter.groups.begin(), filter.groups.end(), group) != filter.groups.end();
        });
    if (statusPasses(location.status, false, false) && inGroups) results.push_back(id);
    if (query.hasText() && (location.parentId == id || location.parentId == 0)) roots.push_back(id);
  }
  RankComparer ranks;
  if (query.hasText()) {
    std::string text = lowerAscii(query.query);
    trim(text);
    const std::vector<std::string> keys =
        query.queryProperties.empty() ? std::vector<std::string>{std::string(NAME), std::string(EXTERNAL_ID)}
                                      : query.queryProperties;
    referenceTextRanks(store, text, keys, filter, results, roots, ranks);
  }
  if (query.hasNearPoint()) {
    for (const auto id : results) {
      const CRLocation& location = *store.findLocation(id);
      ranks.setNearScore(
          id, nearScore(location.geometry.position, location.altitude, query.near, query.nearAltitude));
    }
  }
  if (query.hasText() || query.hasNearPoint()) std::sort(results.begin(), results.end(), std::cref(ranks));
  std::optional<std::size_t> cut;
  if (query.hasText()) {
    std::vector<float> sortedRanks;
    for (const auto id : results) sortedRanks.push_back(ranks.rank(id));
    cut = relevanceCut(sortedRanks);
  }
  if (!query.hasNearPoint() && (query.hasText() || !filter.groups.empty())) {
    std::sort(results.begin(), results.end(), RankAndNameComparer(ranks, store.locations()));
  }
  return pageResults(results, filter.take, filter.skip, cut);
}

// Search texts drawn from the venue's own texts: whole names, prefixes, misspellings,
// word pairs and triples, aliases and external ids, plus blank and unrelated texts.
std::string generatedText(std::mt19937& random, const std::vector<Location>& locations) {
  const Location& location = locations[random() % locations.size()];
  const Location& other = locations[random() % locations.size()];
  const auto valueOf = [&random](const Location& l) {
    if (!l.aliases.empty() && random() % 4 == 0) return l.aliases[random() % l.aliases.size()];
    return l.properties[random() % l.properties.size()].value;
  };
  std::string text = valueOf(location);
  switch (random() % 8) {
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
    default:
      text = lowerAscii(text);
      break;
  }
  return text;
}

TEST(RankSearchReference, FastTextStagesGiveTheReferenceAnswerOnTheSampleVenue) {
  const sample::SampleVenue venue = sample::makeSampleVenue(0);
  LocationStore store;
  store.setGroups(venue.groups);
  store.reload({venue.locations});

  std::mt19937 random(2026);
  const std::int32_t takes[] = {std::numeric_limits<std::int32_t>::max(), 0, 5, 20, 1};
  const std::int32_t skips[] = {0, 0, 0, 3, 12};
  for (int round = 0; round < 300; ++round) {
    Query query;
    query.query = generatedText(random, venue.locations);
    if (random() % 6 == 0) query.queryProperties = {std::string(NAME)};
    if (random() % 5 == 0) {
      const Location& anchor = venue.locations[random() % venue.locations.size()];
      query.near = anchor.geometry.position;
      query.nearAltitude = anchor.altitude;
    }
    Filter filter;
    filter.take = takes[random() % std::size(takes)];
    filter.skip = skips[random() % std::size(skips)];
    if (random() % 6 == 0) filter.groups = {static_cast<std::int32_t>(1 + random() % venue.groups.size())};

    EXPECT_EQ(searchLocations(store, query, filter), referenceSearch(store, query, filter))
        << "'" << query.query << "' take " << filter.take << " skip " << filter.skip << " near "
        << query.hasNearPoint() << " groups " << filter.groups.size();
  }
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
