#pragma once
// The fast form of the fuzzy stage of a text search: the entries of one search are
// prepared once (bit masks for a bit-parallel edit distance), then matched against the
// indexed words of a key, length by length, without allocating per word.
//
// A matcher is told the lowest rank that can still change a search's answer. Words
// whose length difference alone keeps them below it are passed over, and edit
// distances stop as soon as they are too large for it; every word that reaches that
// rank gets exactly the rank and entry position computeMatchRank gives it, and every
// location rank at or above it comes out exactly as applySearchMatchRanks makes it.
// With a lowest rank of 0 the matcher agrees with computeMatchRank on every word.
//
// On x86 processors that have it, words are ruled out with the population-count
// instruction; elsewhere, or when asked to, with a portable bit count of the same result.
//
// Benchmark: bench/core_search.cpp. Plain reference: computeMatchRank and
// applySearchMatchRanks (core/search/text_match_rank.h), compared word by word and
// location by location in tests/core/search/rank_fuzzy_matcher_test.cpp, on both bit
// counts.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/result_ordering.h"
#include "core/store/word_length_index.h"

namespace CRCommon {

class FuzzyWordMatcher {
 public:
  // How bits are counted: the fastest way this processor has, or the portable one.
  enum class BitCounting { Fastest, Portable };

  // `minimumRank` is taken within [0, 0.6]: entries below 0.6 never end a word's scan
  // early, so passing over them cannot change which entry ranks a word.
  FuzzyWordMatcher(const std::vector<std::string>& entries, float minimumRank,
                   BitCounting bitCounting = BitCounting::Fastest);

  struct Match {
    std::int32_t entry = -1;  // the entry that raised the rank last; -1: no match that counts
    float rank = 0;
  };
  // The match of one word from rank 0, as computeMatchRank gives it, when its rank
  // reaches the lowest rank that counts; otherwise entry -1.
  Match match(std::string_view word) const;

  // Raises the ranks of the locations of every word of `key` that matches.
  void applyTo(RankComparer& comparer, const WordLengthIndex& index, const std::string& key) const;

  // An entry with a limit of 0 or more for one word length: its byte classes and that
  // limit (scratch space of applyTo).
  struct ClassLimit {
    std::uint64_t byteClasses;
    std::size_t limit;
  };

 private:
  struct Entry {
    std::string_view text;
    float weight;               // 1 for the first entry, 0.8 for the others
    int maskIndex;              // into masks_, or -1 when the entry is empty or too long for one machine word
    std::uint64_t byteClasses;  // see byteClassesOf
  };
  // Per entry, for one word length: the largest edit distance that still reaches the
  // lowest rank, or -1 when the length difference alone rules the entry out.
  using DistanceLimits = std::vector<std::int64_t>;

  // The weight of a match of the whole text on a value of that many bytes (the exact
  // match rank of the text on it), looked up for the usual lengths.
  float coverage(std::uint64_t valueLength) const;
  float similarity(std::size_t distance, std::size_t longer, float weight) const;
  void limitsForLength(std::size_t length, DistanceLimits& limits) const;
  std::size_t boundedDistance(const Entry& entry, std::string_view word, std::size_t limit) const;
  // The entries (of those with a limit of 0 or more, the k-th at bit k % 64) whose byte
  // classes can be within their limit of a word's; exact when every bit stands for one
  // entry, otherwise each marked entry is looked at again.
  struct ClassMarks {
    std::uint64_t bits;
    bool exact;
  };
  // Needs a limit of 0 or more among `limits`; `wordClasses` is byteClassesOf(word).
  Match matchByEditDistance(std::string_view word, std::uint64_t wordClasses, const DistanceLimits& limits,
                            const ClassMarks& marks) const;
  // `limits`, `classLimits` and `marks` are scratch space, reused from bucket to bucket.
  void scanBucket(RankComparer& comparer, const WordLengthIndex::Bucket& bucket, DistanceLimits& limits,
                  std::vector<ClassLimit>& classLimits, std::vector<std::uint64_t>& marks) const;
  void raiseRecords(RankComparer& comparer, const WordLengthIndex::Records& records,
                    const Match& match) const;

  std::vector<Entry> entries_;
  std::vector<std::array<std::uint64_t, 256>> masks_;
  std::array<float, 128> coverages_{};
  float minimumRank_;
  BitCounting bitCounting_;
};

}  // namespace CRCommon
