#pragma once
// A compact copy of the word index's words for the fuzzy stage of the text search: per
// property key, the distinct indexed words grouped by byte length, each group's bytes
// in one contiguous block. The fuzzy stage compares the search text with every word of
// a key; walking these blocks, and only the lengths that can still match, costs a
// fraction of walking the word index's hash table node by node.
//
// The store keeps it in step with its word index: a word is added when its first
// record is, and removed when its last record goes. Each word keeps a pointer to its
// record list in the word index (node-based, so the pointer stays valid until the
// word is erased there).
//
// Benchmark: bench/core_search.cpp. Plain reference: the word index walked word by word
// (applySearchMatchRanks), compared in tests/core/search/rank_fuzzy_matcher_test.cpp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/store/location_tables.h"

namespace CRCommon {

// One bit per byte value modulo 64 that occurs in the text. A class that occurs in one
// text and not in the other needs at least one edit of its own, and one edit (a
// substitution) serves at most one such class on each side: the larger of the two
// counts is a lower bound of the edit distance, and far cheaper than the distance.
std::uint64_t byteClassesOf(std::string_view text);

class WordLengthIndex {
 public:
  using Records = std::vector<LocationSearchIndexRecord>;

  // The words of one key and one byte length.
  struct Bucket {
    std::size_t length = 0;
    std::string bytes;  // word i is bytes[i * length, (i + 1) * length)
    std::vector<const Records*> records;
    std::vector<std::uint64_t> byteClasses;  // byteClassesOf(word i), taken once when stored

    std::size_t size() const { return records.size(); }
    std::string_view word(std::size_t i) const { return std::string_view(bytes).substr(i * length, length); }
  };
  // The buckets of one key, shortest words first.
  using Buckets = std::vector<Bucket>;

  void clear();
  // A word newly stored under `key` in the word index, with its record list there.
  // The empty word is not kept: it never matches.
  void addWord(const std::string& key, std::string_view word, const Records* records);
  // A word about to be erased from the word index; unknown words are passed over.
  void removeWord(const std::string& key, std::string_view word, const Records* records);

  // The buckets of a key, or null when it has no words.
  const Buckets* find(const std::string& key) const;

 private:
  std::unordered_map<std::string, Buckets> keys_;
  // Position of each word in its bucket, by its record list.
  std::unordered_map<const Records*, std::size_t> positions_;
};

}  // namespace CRCommon
