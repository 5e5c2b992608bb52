// The fast fuzzy stage: the compact word index it walks and its agreement with the
// plain match ranks.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/search/fuzzy_word_matcher.h"
#include "core/search/location_search.h"
#include "core/search/text_match_rank.h"
#include "core/store/location_store.h"
#include "core/store/word_length_index.h"

namespace CRCommon {
namespace {

using Records = WordLengthIndex::Records;

std::vector<std::string> wordsOf(const WordLengthIndex::Buckets& buckets) {
  std::vector<std::string> words;
  for (const auto& bucket : buckets) {
    for (std::size_t i = 0; i < bucket.size(); ++i) words.emplace_back(bucket.word(i));
  }
  return words;
}

TEST(RankFuzzyMatcher, WordLengthIndexKeepsDistinctWordsByLength) {
  // Record lists live in a node-based table, as in the word index.
  WordTable table;
  for (const char* word : {"room", "lab", "roof", "", "hall", "r"}) table[word] = {{1, 4}};
  WordLengthIndex index;
  for (const char* word : {"room", "lab", "roof", "", "hall", "r"}) index.addWord("name", word, &table[word]);
  index.addWord("name", "room", &table["room"]);  // a word is kept once

  ASSERT_NE(index.find("name"), nullptr);
  EXPECT_EQ(index.find("alias"), nullptr);
  EXPECT_EQ(wordsOf(*index.find("name")), (std::vector<std::string>{"r", "lab", "room", "roof", "hall"}));
  EXPECT_EQ(index.find("name")->at(2).records[1], &table["roof"]);

  // The last word of a length takes a removed word's place.
  index.removeWord("name", "room", &table["room"]);
  EXPECT_EQ(wordsOf(*index.find("name")), (std::vector<std::string>{"r", "lab", "hall", "roof"}));
  EXPECT_EQ(index.find("name")->at(2).records[0], &table["hall"]);
  index.removeWord("name", "roof", &table["roof"]);
  index.removeWord("name", "nope", &table["lab"]);   // a word that does not match its records is passed over
  index.removeWord("name", "room", &table["room"]);  // gone already
  EXPECT_EQ(wordsOf(*index.find("name")), (std::vector<std::string>{"r", "lab", "hall"}));
  // The removed word can come back.
  index.addWord("name", "roof", &table["roof"]);
  EXPECT_EQ(wordsOf(*index.find("name")), (std::vector<std::string>{"r", "lab", "hall", "roof"}));

  for (const char* word : {"r", "lab", "hall", "roof"}) index.removeWord("name", word, &table[word]);
  EXPECT_EQ(index.find("name"), nullptr);
  index.addWord("name", "lab", &table["lab"]);
  index.clear();
  EXPECT_EQ(index.find("name"), nullptr);
}

// Words and texts from a small alphabet, so that many are near one another, with
// spaces, commas, a multi-byte letter and now and then a text too long for the
// bit-parallel distance.
std::string randomText(std::mt19937& random, std::size_t longest) {
  static const std::string pieces[] = {"r", "o", "m", "a", "b", " ", "1", ".", ",", "\xC3\xA9", "oo", "room"};
  std::string text;
  const std::size_t length = 1 + random() % longest;
  while (text.size() < length) text += pieces[random() % std::size(pieces)];
  return text;
}

TEST(RankFuzzyMatcher, MatchesEveryWordAsThePlainRankDoes) {
  std::mt19937 random(8);
  for (int round = 0; round < 300; ++round) {
    const std::string text = randomText(random, round % 10 == 0 ? 90 : 14);
    const std::vector<std::string> entries = searchEntries(text);
    const FuzzyWordMatcher exact(entries, 0.0f);
    const FuzzyWordMatcher pruned(entries, 0.5f);
    for (int w = 0; w < 60; ++w) {
      const std::string word = w == 0 ? entries.back() : randomText(random, 24);
      TextMatchMetadata plain;
      const std::int32_t entry = computeMatchRank(entries, word, plain);

      const auto all = exact.match(word);
      EXPECT_EQ(all.entry, entry) << text << " / " << word;
      if (entry >= 0) {
        EXPECT_EQ(all.rank, plain.rank) << text << " / " << word;
      }

      const auto some = pruned.match(word);
      if (entry >= 0 && plain.rank >= 0.5f) {
        EXPECT_EQ(some.entry, entry) << text << " / " << word;
        EXPECT_EQ(some.rank, plain.rank) << text << " / " << word;
      } else {
        EXPECT_EQ(some.entry, -1) << text << " / " << word;
      }
    }
  }
}

TEST(RankFuzzyMatcher, RanksLocationsAsTheWordIndexWalkDoes) {
  std::mt19937 random(11);
  SearchIndex searchIndex;
  for (std::int32_t id = 0; id < 400; ++id) {
    const std::string value = randomText(random, 20);
    for (std::size_t n = 1; n <= value.size(); ++n) {
      searchIndex["name"][value.substr(0, n)].push_back({id, value.size()});
    }
  }
  WordLengthIndex index;
  for (auto& [key, words] : searchIndex) {
    for (auto& [word, records] : words) index.addWord(key, word, &records);
  }
  for (int round = 0; round < 40; ++round) {
    std::string text = randomText(random, 12);
    // Now and then more entries than one machine word has bits.
    for (int word = 0; round % 8 == 0 && word < 80; ++word) text += " " + randomText(random, 4);
    const std::vector<std::string> entries = searchEntries(text);
    RankComparer plain;
    applySearchMatchRanks(plain, searchIndex, "name", entries);
    for (const float minimumRank : {0.0f, 0.5f}) {
      // The portable bit count runs on every processor, the instruction only on some.
      for (const auto bitCounting :
           {FuzzyWordMatcher::BitCounting::Fastest, FuzzyWordMatcher::BitCounting::Portable}) {
        RankComparer fast(std::size_t{200});  // half of the ids dense, half hashed
        FuzzyWordMatcher(entries, minimumRank, bitCounting).applyTo(fast, index, "name");
        const int portable = bitCounting == FuzzyWordMatcher::BitCounting::Portable;
        for (std::int32_t id = 0; id < 400; ++id) {
          if (plain.rank(id) >= minimumRank) {
            EXPECT_EQ(fast.rank(id), plain.rank(id))
                << entries.front() << " " << id << " " << minimumRank << " portable " << portable;
          } else {
            EXPECT_LE(fast.rank(id), plain.rank(id))
                << entries.front() << " " << id << " " << minimumRank << " portable " << portable;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace CRCommon

namespace CRCommon {
namespace {

// Every non-empty word of the word index, with its record list, per key.
std::map<std::string, std::map<std::string, const Records*>> indexedWords(const LocationStore& store) {
  std::map<std::string, std::map<std::string, const Records*>> words;
  for (const auto& [key, table] : store.searchIndex()) {
    for (const auto& [word, records] : table) {
      if (!word.empty()) words[key][word] = &records;
    }
  }
  return words;
}

std::map<std::string, std::map<std::string, const Records*>> wordsByLength(const LocationStore& store) {
  std::map<std::string, std::map<std::string, const Records*>> words;
  for (const auto& [key, table] : store.searchIndex()) {
    const auto* buckets = store.wordLengthIndex().find(key);
    if (!buckets) continue;
    for (const auto& bucket : *buckets) {
      for (std::size_t i = 0; i < bucket.size(); ++i)
        words[key][std::string(bucket.word(i))] = bucket.records[i];
    }
  }
  return words;
}

Location namedLocation(std::int32_t id, std::string name, std::vector<std::string> aliases = {}) {
  Location location;
  location.locationId = id;
  location.parentId = id;
  location.status = 3;
  location.properties = {{"en", "name", std::move(name)}};
  location.aliases = std::move(aliases);
  return location;
}

TEST(RankFuzzyMatcher, StoreKeepsItsWordsByLengthInStepWithTheWordIndex) {
  LocationStore store;
  store.reload({{namedLocation(1, "Meeting Room 12", {"MR12"}), namedLocation(2, "Lobby"),
                 namedLocation(3, "Room 7")}});
  EXPECT_EQ(wordsByLength(store), indexedWords(store));
  // A refresh that drops words, one that adds them, a deletion and a new location.
  store.evaluateLocationForDataStore(namedLocation(1, "Kitchen", {}));
  store.evaluateLocationForDataStore(namedLocation(2, "Lobby (north, east)"));
  store.removeLocation(3);
  store.evaluateLocationForDataStore(namedLocation(4, "Room 7b", {"R7"}));
  EXPECT_EQ(wordsByLength(store), indexedWords(store));
  EXPECT_EQ(store.wordLengthIndex().find("alias")->size(),
            2u);  // only "r7" and its prefix "r" left: lengths 1, 2
  store.reload({});
  EXPECT_EQ(store.wordLengthIndex().find("name"), nullptr);
}

}  // namespace
}  // namespace CRCommon
