// Fuzzy text ranking: match ranks against indexed words and group names, group
// blending, the lift of children and the byte-exact edit distance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search/text_match_rank.h"

namespace CRCommon {
namespace {

using Entries = std::vector<std::string>;

TEST(RankTextMatch, LevenshteinCountsByteEdits) {
  const struct {
    std::string a, b;
    std::int32_t distance;
  } cases[] = {
      {"flaw", "lawn", 2},
      {"", "abc", 3},
      {"abc", "", 3},
      {"Room", "room", 1},
      {"kitten", "sitting", 3},
      {"same", "same", 0},
      // One two-byte character against another: both bytes differ... or only one.
      {"\xC3\xA9", "\xC3\xA8", 1},
      {"e", "\xC3\xA9", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(levenshtein_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(levenshtein_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(RankTextMatch, ComputeMatchRankFollowsSubstringThenEditDistance) {
  const struct {
    Entries entries;
    std::string word;
    float startRank;
    std::int32_t result;
    float rank;
  } cases[] = {
      // At the start of the word: 0.95 + 0.05 x 4/7.
      {{"room"}, "room 12", 0, 0, 0.978571f},
      // Inside the word and shorter than 5 bytes: no match, and no edit distance either
      // (that would have given 0.75).
      {{"oom"}, "room", 0, -1, 0},
      // Inside the word with 7 bytes: 0.95 + 0.05 x 7/16.
      {{"meeting"}, "big meeting room", 0, 0, 0.971875f},
      {{"rom"}, "room", 0, 0, 0.75f},
      {{"xyz"}, "room", 0, -1, 0},
      // A settled rank is never matched again.
      {{"room"}, "room", 0.95f, -1, 0.95f},
      {{"rom"}, "room", 0.94f, -1, 0.94f},
      // Raised only above the current rank.
      {{"rom"}, "room", 0.75f, -1, 0.75f},
      {{"room"}, "room 12", 0.9f, 0, 0.978571f},
      // 'big room' gives 0.5, 'big' 0, 'room' exactly 0.8 (no early stop): the last raise wins.
      {{"big room", "big", "room"}, "room", 0, 2, 0.8f},
      // 'room' occurs in 'roomsx' but at 0.8 x 4/6 (not above 0.6) it does not stop the scan:
      // 'roomsx' itself comes next and gives 0.8.
      {{"xy roomz", "room", "roomsx"}, "roomsx", 0, 2, 0.8f},
      // 'xy room' fails; 'room' (0.8 x 4/5 = 0.64) occurs in 'rooms' and stops the scan before
      // 'rooms', which would have given 0.8.
      {{"xy room", "room", "rooms"}, "rooms", 0, 1, 0.64f},
      {{"a"}, "", 0, -1, 0},
      // The empty text occurs at the start of every word.
      {{""}, "lobby", 0, 0, 0.95f},
  };
  for (const auto& c : cases) {
    TextMatchMetadata state{c.startRank, 0};
    EXPECT_EQ(computeMatchRank(c.entries, c.word, state), c.result) << c.entries.front() << " / " << c.word;
    EXPECT_NEAR(state.rank, c.rank, 5e-7) << c.entries.front() << " / " << c.word;
  }
}

TEST(RankTextMatch, RatioRanksSumInDoublePrecisionFromSingleConstants) {
  // Single-precision arithmetic throughout would round 0.95f + 0.05f x (1/3) differently.
  const float ratio = 1.0f / 3.0f;
  const auto expected =
      static_cast<float>(0.949999988079071 + 0.050000011920928955 * static_cast<double>(ratio));
  EXPECT_EQ(lengthRatioRank(ratio, false), expected);
  EXPECT_EQ(lengthRatioRank(2.0f, false), static_cast<float>(0.949999988079071 + 2 * 0.050000011920928955));
  EXPECT_EQ(lengthRatioRank(2.0f, true), 1.0f);
  EXPECT_EQ(exactMatchRank(4, 7), lengthRatioRank(4.0f / 7.0f, true));
  EXPECT_EQ(exactMatchRank(9, 7), 1.0f);
}

TEST(RankTextMatch, ApplySearchMatchRanksWeighsEachRecordByItsValue) {
  SearchIndex index;
  index["name"]["room"] = {{7, 7}, {9, 12}};
  index["name"]["roam"] = {{11, 4}};
  index["name"]["lobby"] = {{13, 5}};

  RankComparer comparer;
  comparer.setRank(13, 0.3f);
  applySearchMatchRanks(comparer, index, "name", {"room"});
  EXPECT_NEAR(comparer.rank(7), 0.978571f, 5e-7);
  EXPECT_NEAR(comparer.rank(9), 0.966667f, 5e-7);
  // Matched by edit distance at entry 0: 0.75, weighed by 0.95 + 0.05 x 4/4 = 1.
  EXPECT_FLOAT_EQ(comparer.rank(11), 0.75f);
  EXPECT_FLOAT_EQ(comparer.rank(13), 0.3f);  // never lowered

  // A word matched by a later entry gives every record the word's rank unchanged.
  RankComparer later;
  applySearchMatchRanks(later, index, "name", {"big room", "big", "room"});
  EXPECT_FLOAT_EQ(later.rank(7), 0.8f);
  EXPECT_FLOAT_EQ(later.rank(9), 0.8f);

  // No table for the key: nothing happens.
  RankComparer none;
  applySearchMatchRanks(none, index, "alias", {"room"});
  EXPECT_FLOAT_EQ(none.rank(7), 0.0f);
  EXPECT_FLOAT_EQ(none.rank(11), 0.0f);
}

TEST(RankTextMatch, GroupPropertiesRankOnlyUnderTheSearchedKey) {
  RankComparer groups;
  populateTextMatchComparer(groups, 1, 5, {"cafe"}, "name", TextProperty{"en", "description", "cafe"});
  // Keys compare byte for byte: "Name" is not "name".
  populateTextMatchComparer(groups, 1, 5, {"cafe"}, "name", TextProperty{"en", "Name", "cafe"});
  EXPECT_FLOAT_EQ(groups.rank(5), 0.0f);
  EXPECT_EQ(groups.metadata(5).propertyIndex, 0);

  populateTextMatchComparer(groups, 2, 5, {"cafe"}, "name", TextProperty{"en", "name", "cafes"});
  EXPECT_FLOAT_EQ(groups.rank(5), lengthRatioRank(4.0f / 5.0f, false));
  EXPECT_EQ(groups.metadata(5).propertyIndex, 2);
  // The group's rank is the threshold: a worse property leaves it, but moves the index.
  populateTextMatchComparer(groups, 3, 5, {"cafe"}, "name", TextProperty{"en", "name", "cake"});
  EXPECT_FLOAT_EQ(groups.rank(5), lengthRatioRank(4.0f / 5.0f, false));
  EXPECT_EQ(groups.metadata(5).propertyIndex, 3);
  // The value is used as stored, not lower-cased.
  populateTextMatchComparer(groups, 0, 6, {"cafe"}, "name", TextProperty{"en", "name", "CAFE"});
  EXPECT_FLOAT_EQ(groups.rank(6), 0.0f);
}

TEST(RankTextMatch, GroupBlendingMixesEachWellRankedGroupInTurn) {
  const struct {
    float rank;
    std::vector<std::int32_t> groups;
    float blended;
  } cases[] = {
      {0.9f, {1}, 0.86f},     // 0.6 x 0.9 + 0.4 x 0.8
      {0.9f, {3}, 0.9f},      // a group at exactly 0.75 is not blended
      {1.0f, {1}, 0.92f},     // blending can lower a rank
      {0.0f, {2, 2}, 0.64f},  // 0 -> 0.4 -> 0.64
      {0.9f, {4, 1}, 0.86f},  // groups without a rank count as 0
      {0.5f, {}, 0.5f},
  };
  RankComparer groups;
  groups.setRank(1, 0.8f);
  groups.setRank(2, 1.0f);
  groups.setRank(3, 0.75f);

  LocationTable locations;
  RankComparer ranks;
  std::vector<std::int32_t> results;
  for (std::int32_t id = 0; id < static_cast<std::int32_t>(std::size(cases)); ++id) {
    locations[id].locationId = id;
    locations[id].groups = cases[id].groups;
    ranks.setRank(id, cases[id].rank);
    results.push_back(id);
  }
  // A member that is not among the results keeps its rank.
  locations[99].groups = {2};
  ranks.setRank(99, 0.5f);

  blendGroupRanks(ranks, groups, results, locations);
  for (std::int32_t id = 0; id < static_cast<std::int32_t>(std::size(cases)); ++id) {
    EXPECT_NEAR(ranks.rank(id), cases[id].blended, 1e-6) << id;
  }
  EXPECT_FLOAT_EQ(ranks.rank(99), 0.5f);
}

TEST(RankTextMatch, RankChildrenLiftsWellRankedChildrenOfAWellRankedParent) {
  // Parent 1 at 0.9; children 2 (0.8), 3 (0.95, above the parent), 4 (0.7), 5 (1.0), 0 and
  // 1 itself; 2 has a child 6 at 0.8, which the lifted 2 passes its 0.9 on to.
  ChildrenTable children{{1, {2, 3, 4, 5, 0, 1}}, {2, {6}}, {0, {7}}};
  RankComparer ranks;
  ranks.setRank(1, 0.9f);
  ranks.setRank(2, 0.8f);
  ranks.setRank(3, 0.95f);
  ranks.setRank(4, 0.7f);
  ranks.setRank(5, 1.0f);
  ranks.setRank(6, 0.8f);
  ranks.setRank(7, 0.8f);
  rankDescendants({1}, ranks, children);
  EXPECT_NEAR(ranks.rank(2), 0.88f, 1e-6);
  EXPECT_FLOAT_EQ(ranks.rank(3), 0.95f);
  EXPECT_FLOAT_EQ(ranks.rank(4), 0.7f);
  EXPECT_FLOAT_EQ(ranks.rank(5), 1.0f);
  EXPECT_NEAR(ranks.rank(6), 0.88f, 1e-6);
  EXPECT_FLOAT_EQ(ranks.rank(7), 0.8f);  // child id 0 is not descended into
  EXPECT_FLOAT_EQ(ranks.rank(1), 0.9f);

  // A parent at 0.75 lifts nothing.
  RankComparer low;
  low.setRank(1, 0.75f);
  low.setRank(2, 0.72f);
  rankDescendants({1}, low, children);
  EXPECT_FLOAT_EQ(low.rank(2), 0.72f);

  // The parent rank passed down counts when the location's own rank is lower.
  RankComparer passed;
  passed.setRank(2, 0.1f);
  passed.setRank(6, 0.8f);
  rankChildren(passed, children, 2, 0.9f, 0);
  EXPECT_NEAR(passed.rank(6), 0.88f, 1e-6);
}

TEST(RankTextMatch, ACycleOfChildrenEndsAtTheDepthCapWithAWarning) {
  // 1 -> 2 -> 3 -> 2 ...: only a former parent's stale list can close such a loop.
  ChildrenTable children{{1, {2}}, {2, {3}}, {3, {2}}};
  RankComparer ranks;
  for (std::int32_t id = 1; id <= 3; ++id) ranks.setRank(id, 0.9f);
  ::testing::internal::CaptureStdout();
  rankDescendants({1}, ranks, children);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(kRankDescendantsDepthWarning));
  // Every visit lifted the rank again, but it never reaches 1.
  EXPECT_GT(ranks.rank(2), 0.99f);
  EXPECT_LT(ranks.rank(2), 1.0f);

  // A chain of exactly 11 levels below the root is walked without a warning.
  ChildrenTable chain;
  for (std::int32_t id = 1; id <= 11; ++id) chain[id] = {id + 1};
  RankComparer chainRanks;
  chainRanks.setRank(1, 0.9f);
  chainRanks.setRank(12, 0.8f);
  ::testing::internal::CaptureStdout();
  rankDescendants({1}, chainRanks, chain);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_NEAR(chainRanks.rank(12), 0.88f, 1e-6);
}

}  // namespace
}  // namespace CRCommon
