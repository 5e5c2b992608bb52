// The fast fuzzy stage (fuzzy_word_matcher.h). Benchmark: bench/core_search.cpp. Plain
// reference: computeMatchRank and applySearchMatchRanks, compared in
// tests/core/search/rank_fuzzy_matcher_test.cpp.
#include "core/search/fuzzy_word_matcher.h"

#include <string.h>  // memmem

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/search/text_match_rank.h"

namespace CRCommon {
namespace {

constexpr float kSettledRank = 0.94f;
constexpr float kLaterEntryWeight = 0.8f;
constexpr float kEarlyStopFloor = 0.6f;
constexpr std::size_t kShortTextLength = 5;  // shorter texts only count at a word's start
constexpr std::size_t kMaskBits = 64;

std::size_t lengthDifference(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

// Bit count without a library call where the target lacks a population-count instruction.
std::size_t bitCount(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<std::size_t>((x * 0x0101010101010101ULL) >> 56);
}

std::size_t classDistanceBound(std::uint64_t a, std::uint64_t b) {
  return std::max(bitCount(a & ~b), bitCount(b & ~a));
}

// Sets marks[w] to the entries that word w's byte classes leave within their limits: bit
// k % 64 for the k-th of `classLimits` (so with more than 64 of them a bit stands for
// several). Most words are ruled out here, in one tight loop, before they are matched
// entry by entry.
template <bool kPopulationCountInstruction>
[[gnu::always_inline]] inline void markWordsWithinClassLimits(
    const std::vector<std::uint64_t>& wordClasses,
    const std::vector<FuzzyWordMatcher::ClassLimit>& classLimits, std::vector<std::uint64_t>& marks) {
  const auto count = [](std::uint64_t x) {
    if constexpr (kPopulationCountInstruction) {
      return static_cast<std::size_t>(__builtin_popcountll(x));
    } else {
      return bitCount(x);
    }
  };
  marks.resize(wordClasses.size());
  for (std::size_t w = 0; w < wordClasses.size(); ++w) {
    const std::uint64_t word = wordClasses[w];
    std::uint64_t within = 0;
    for (std::size_t k = 0; k < classLimits.size(); ++k) {
      const auto& entry = classLimits[k];
      const bool passes =
          std::max(count(entry.byteClasses & ~word), count(word & ~entry.byteClasses)) <= entry.limit;
      within |= std::uint64_t{passes} << (k % 64);
    }
    marks[w] = within;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The same test with the x86 population-count instruction, a fraction of the cost of the
// portable bit count; not every x86 processor has it.
__attribute__((target("popcnt"))) void markWordsWithinClassLimitsByInstruction(
    const std::vector<std::uint64_t>& wordClasses,
    const std::vector<FuzzyWordMatcher::ClassLimit>& classLimits, std::vector<std::uint64_t>& marks) {
  markWordsWithinClassLimits<true>(wordClasses, classLimits, marks);
}

bool processorCountsBits() {
  static const bool hasInstruction = __builtin_cpu_supports("popcnt");
  return hasInstruction;
}
#endif

void markWordsWithinClassLimitsOnThisProcessor(const std::vector<std::uint64_t>& wordClasses,
                                               const std::vector<FuzzyWordMatcher::ClassLimit>& classLimits,
                                               std::vector<std::uint64_t>& marks,
                                               FuzzyWordMatcher::BitCounting bitCounting) {
#if defined(__x86_64__) || defined(__i386__)
  if (bitCounting == FuzzyWordMatcher::BitCounting::Fastest && processorCountsBits()) {
    markWordsWithinClassLimitsByInstruction(wordClasses, classLimits, marks);
    return;
  }
#else
  (void)bitCounting;
#endif
  markWordsWithinClassLimits<false>(wordClasses, classLimits, marks);
}

bool startsWith(std::string_view word, std::string_view text) {
  return text.size() <= word.size() && std::memcmp(word.data(), text.data(), text.size()) == 0;
}

}  // namespace

FuzzyWordMatcher::FuzzyWordMatcher(const std::vector<std::string>& entries, float minimumRank,
                                   BitCounting bitCounting)
    : minimumRank_(std::clamp(minimumRank, 0.0f, kEarlyStopFloor)), bitCounting_(bitCounting) {
  entries_.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Entry entry{entries[i], i == 0 ? 1.0f : kLaterEntryWeight, -1, byteClassesOf(entries[i])};
    if (!entry.text.empty() && entry.text.size() <= kMaskBits) {
      // One bit per position of the entry that holds a given byte.
      entry.maskIndex = static_cast<int>(masks_.size());
      auto& masks = masks_.emplace_back();
      masks.fill(0);
      for (std::size_t p = 0; p < entry.text.size(); ++p) {
        masks[static_cast<unsigned char>(entry.text[p])] |= std::uint64_t{1} << p;
      }
    }
    entries_.push_back(entry);
  }
  if (!entries_.empty()) {
    for (std::size_t length = 0; length < coverages_.size(); ++length)
      coverages_[length] = exactMatchRank(entries_.front().text.size(), length);
  }
}

float FuzzyWordMatcher::coverage(std::uint64_t valueLength) const {
  if (valueLength < coverages_.size()) return coverages_[valueLength];
  return exactMatchRank(entries_.front().text.size(), valueLength);
}

float FuzzyWordMatcher::similarity(std::size_t distance, std::size_t longer, float weight) const {
  // The same single-precision steps as computeMatchRank.
  float value = 1.0f - static_cast<float>(distance) / static_cast<float>(longer);
  if (weight != 1.0f) value *= weight;
  return value;
}

void FuzzyWordMatcher::limitsForLength(std::size_t length, DistanceLimits& limits) const {
  limits.resize(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    const std::size_t longer = std::max(entry.text.size(), length);
    // Similarity falls with the distance: start near the bound and settle on the exact
    // single-precision answer.
    auto limit = static_cast<std::int64_t>(
        std::floor(static_cast<double>(longer) * (1.0 - static_cast<double>(minimumRank_) / entry.weight)));
    limit = std::clamp<std::int64_t>(limit, -1, static_cast<std::int64_t>(longer));
    while (limit < static_cast<std::int64_t>(longer) &&
           similarity(static_cast<std::size_t>(limit + 1), longer, entry.weight) >= minimumRank_) {
      ++limit;
    }
    while (limit >= 0 && similarity(static_cast<std::size_t>(limit), longer, entry.weight) < minimumRank_)
      --limit;
    // No edit distance is smaller than the length difference.
    if (limit < static_cast<std::int64_t>(lengthDifference(entry.text.size(), length))) limit = -1;
    limits[i] = limit;
  }
}

std::size_t FuzzyWordMatcher::boundedDistance(const Entry& entry, std::string_view word,
                                              std::size_t limit) const {
  if (entry.maskIndex < 0) {
    if (entry.text.empty()) return word.size();
    return static_cast<std::size_t>(levenshtein_distance(entry.text, word));
  }
  // Bit-parallel edit distance over the columns of the word: one machine word holds the
  // vertical differences of a whole column of the distance table.
  const auto& masks = masks_[static_cast<std::size_t>(entry.maskIndex)];
  const std::size_t n = entry.text.size();
  const std::uint64_t lastRow = std::uint64_t{1} << (n - 1);
  std::uint64_t verticalUp = ~std::uint64_t{0};
  std::uint64_t verticalDown = 0;
  std::size_t score = n;
  const std::size_t m = word.size();
  for (std::size_t j = 0; j < m; ++j) {
    const std::uint64_t equal = masks[static_cast<unsigned char>(word[j])];
    const std::uint64_t xv = equal | verticalDown;
    const std::uint64_t xh = (((equal & verticalUp) + verticalUp) ^ verticalUp) | equal;
    std::uint64_t horizontalUp = verticalDown | ~(xh | verticalUp);
    std::uint64_t horizontalDown = verticalUp & xh;
    if (horizontalUp & lastRow) {
      ++score;
    } else if (horizontalDown & lastRow) {
      --score;
    }
    horizontalUp = (horizontalUp << 1) | 1;
    horizontalDown <<= 1;
    verticalUp = horizontalDown | ~(xv | horizontalUp);
    verticalDown = horizontalUp & xv;
    // Each remaining column lowers the final distance by one at most.
    if (score > limit + (m - 1 - j)) return limit + 1;
  }
  return score;
}

FuzzyWordMatcher::Match FuzzyWordMatcher::matchByEditDistance(std::string_view word,
                                                              std::uint64_t wordClasses,
                                                              const DistanceLimits& limits,
                                                              const ClassMarks& marks) const {
  // A short text found later in the word rules the word out before any distance.
  const std::string_view first = entries_.front().text;
  if (first.size() < kShortTextLength && first.size() < word.size() &&
      word.find(first, 1) != std::string_view::npos) {
    return {};
  }
  Match best;
  std::size_t limited = 0;  // entries with a limit so far
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (limits[i] < 0) continue;
    const Entry& entry = entries_[i];
    const auto limit = static_cast<std::size_t>(limits[i]);
    // Byte classes too far apart: below the lowest rank.
    const bool marked = (marks.bits >> (limited++ % 64)) & 1;
    if (!marked || (!marks.exact && classDistanceBound(entry.byteClasses, wordClasses) > limit)) continue;
    const std::size_t distance = boundedDistance(entry, word, limit);
    if (distance > limit) continue;  // below the lowest rank that counts
    const float value = similarity(distance, std::max(entry.text.size(), word.size()), entry.weight);
    if (value > best.rank) best = {static_cast<std::int32_t>(i), value};
    // A good partial match found inside the word ends the scan; a later entry equal to
    // the word weighs exactly 0.8 and does not.
    if (value > kEarlyStopFloor && value < kSettledRank &&
        (i == 0 || std::fabs(value - kLaterEntryWeight) >= std::numeric_limits<float>::epsilon()) &&
        entry.text.size() <= word.size() && word.find(entry.text) != std::string_view::npos) {
      break;
    }
  }
  if (best.rank < minimumRank_) return {};
  return best;
}

FuzzyWordMatcher::Match FuzzyWordMatcher::match(std::string_view word) const {
  if (word.empty() || entries_.empty()) return {};
  const std::string_view first = entries_.front().text;
  // The whole text inside the word ranks 0.95 and more, above any lowest rank.
  if (startsWith(word, first) ||
      (first.size() >= kShortTextLength && word.find(first) != std::string_view::npos)) {
    return {0, lengthRatioRank(static_cast<float>(first.size()) / static_cast<float>(word.size()), false)};
  }
  DistanceLimits limits;
  limitsForLength(word.size(), limits);
  if (std::none_of(limits.begin(), limits.end(), [](std::int64_t limit) { return limit >= 0; })) return {};
  return matchByEditDistance(word, byteClassesOf(word), limits, ClassMarks{~std::uint64_t{0}, false});
}

void FuzzyWordMatcher::raiseRecords(RankComparer& comparer, const WordLengthIndex::Records& records,
                                    const Match& match) const {
  const LocationSearchIndexRecord* previous = nullptr;
  for (const auto& record : records) {
    // A value usually stands under a word more than once in a row (as a prefix, as the
    // trimmed longer prefix, as a word): a repeat raises nothing.
    if (previous && *previous == record) continue;
    previous = &record;
    // A match of the whole text weighs how much of the record's value it covers.
    const float rank = match.entry == 0 ? match.rank * coverage(record.valueLength) : match.rank;
    if (rank >= minimumRank_) comparer.raiseRank(record.locationId, rank);
  }
}

void FuzzyWordMatcher::scanBucket(RankComparer& comparer, const WordLengthIndex::Bucket& bucket,
                                  DistanceLimits& limits, std::vector<ClassLimit>& classLimits,
                                  std::vector<std::uint64_t>& marks) const {
  const std::size_t m = bucket.length;
  const std::string_view first = entries_.front().text;
  limitsForLength(m, limits);
  classLimits.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (limits[i] >= 0) classLimits.push_back({entries_[i].byteClasses, static_cast<std::size_t>(limits[i])});
  }
  const bool byEditDistance = !classLimits.empty();
  if (byEditDistance) {
    markWordsWithinClassLimitsOnThisProcessor(bucket.byteClasses, classLimits, marks, bitCounting_);
  }
  const bool bySubstring = first.size() <= m;
  if (!byEditDistance && !bySubstring) return;

  const Match substringMatch{
      0, lengthRatioRank(static_cast<float>(first.size()) / static_cast<float>(m), false)};
  // Longer texts count wherever they occur: find the occurrences in the whole block at
  // once and keep the next one ahead of the walk.
  const bool searchBlock = bySubstring && first.size() >= kShortTextLength;
  const char* block = bucket.bytes.data();
  const std::size_t blockSize = bucket.bytes.size();
  std::size_t nextHit = 0;
  const auto findFrom = [&](std::size_t from) {
    const void* hit =
        from >= blockSize ? nullptr : memmem(block + from, blockSize - from, first.data(), first.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - block) : blockSize;
  };
  if (searchBlock) nextHit = findFrom(0);

  for (std::size_t w = 0; w < bucket.size(); ++w) {
    const std::string_view word = bucket.word(w);
    const std::size_t start = w * m;
    const std::size_t end = start + m;
    bool contained = false;
    if (searchBlock) {
      // Skip occurrences that straddle two words.
      while (nextHit < end && nextHit + first.size() > end) nextHit = findFrom(nextHit + 1);
      contained = nextHit < end;
      if (contained) nextHit = findFrom(end);
    } else if (bySubstring) {
      contained = startsWith(word, first);
    }
    if (contained) {
      raiseRecords(comparer, *bucket.records[w], substringMatch);
    } else if (byEditDistance && marks[w]) {
      const Match found = matchByEditDistance(word, bucket.byteClasses[w], limits,
                                              ClassMarks{marks[w], classLimits.size() <= 64});
      if (found.entry >= 0) raiseRecords(comparer, *bucket.records[w], found);
    }
  }
}

void FuzzyWordMatcher::applyTo(RankComparer& comparer, const WordLengthIndex& index,
                               const std::string& key) const {
  const WordLengthIndex::Buckets* buckets = index.find(key);
  if (!buckets || entries_.empty()) return;
  DistanceLimits limits;
  limits.reserve(entries_.size());
  std::vector<ClassLimit> classLimits;
  classLimits.reserve(entries_.size());
  std::vector<std::uint64_t> marks;
  for (const auto& bucket : *buckets) scanBucket(comparer, bucket, limits, classLimits, marks);
}

}  // namespace CRCommon
