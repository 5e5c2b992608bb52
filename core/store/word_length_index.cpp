// The words by length for the fuzzy stage (word_length_index.h). Benchmark:
// bench/core_search.cpp. Plain reference: the word index walked word by word, in
// tests/core/search/rank_fuzzy_matcher_test.cpp.
#include "core/store/word_length_index.h"

#include <algorithm>

namespace CRCommon {
namespace {

// Binary search, so it relies on a key's buckets staying sorted by length. The result is the first
// bucket whose length is not smaller: it may be the end or a bucket of longer words, so callers
// compare the length themselves. That same place is where a missing bucket has to go to keep the
// order.
WordLengthIndex::Buckets::iterator bucketOfLength(WordLengthIndex::Buckets& buckets, std::size_t length) {
  return std::lower_bound(
      buckets.begin(), buckets.end(), length,
      [](const WordLengthIndex::Bucket& bucket, std::size_t l) { return bucket.length < l; });
}

}  // namespace

std::uint64_t byteClassesOf(std::string_view text) {
  std::uint64_t classes = 0;
  // Byte values 64 apart share a bit: 'a' (97) and '!' (33) both set bit 33.
  for (const char c : text) classes |= std::uint64_t{1} << (static_cast<unsigned char>(c) & 63u);
  return classes;
}

void WordLengthIndex::clear() {
  keys_.clear();
  positions_.clear();
}

void WordLengthIndex::addWord(const std::string& key, std::string_view word, const Records* records) {
  if (word.empty()) return;
  // The record list identifies the word. Adding the same list again changes nothing; for a new one
  // the 0 is a placeholder until the bucket is known.
  const auto [position, added] = positions_.try_emplace(records, 0);
  if (!added) return;
  Buckets& buckets = keys_[key];
  auto bucket = bucketOfLength(buckets, word.size());
  if (bucket == buckets.end() || bucket->length != word.size()) {
    bucket = buckets.insert(bucket, Bucket{});
    bucket->length = word.size();
  }
  // Read before the appends below, while size() is still the index the new word will get.
  position->second = bucket->size();
  bucket->bytes.append(word);
  bucket->records.push_back(records);
  bucket->byteClasses.push_back(byteClassesOf(word));
}

void WordLengthIndex::removeWord(const std::string& key, std::string_view word, const Records* records) {
  const auto place = positions_.find(records);
  if (place == positions_.end()) return;
  const auto buckets = keys_.find(key);
  if (buckets == keys_.end()) return;
  const auto bucket = bucketOfLength(buckets->second, word.size());
  const std::size_t position = place->second;
  // The stored position counts only if this very bucket holds this record list there; a key or
  // word that doesn't fit leaves the index unchanged.
  if (bucket == buckets->second.end() || bucket->length != word.size() || position >= bucket->size() ||
      bucket->records[position] != records) {
    return;
  }

  // The last word of the bucket takes the removed word's place.
  const std::size_t last = bucket->size() - 1;
  if (position != last) {
    // With length 3 and bytes "catdogowl", removing "cat" (position 0, last 2) copies bytes 6 to 8
    // over 0 to 2; the resize below then leaves "owldog".
    std::copy_n(bucket->bytes.begin() + static_cast<std::ptrdiff_t>(last * bucket->length), bucket->length,
                bucket->bytes.begin() + static_cast<std::ptrdiff_t>(position * bucket->length));
    bucket->records[position] = bucket->records[last];
    bucket->byteClasses[position] = bucket->byteClasses[last];
    // The moved word already has an entry, so this assignment inserts nothing and `place` stays
    // valid for the erase below.
    positions_[bucket->records[position]] = position;
  }
  bucket->bytes.resize(last * bucket->length);
  bucket->records.pop_back();
  bucket->byteClasses.pop_back();
  positions_.erase(place);
  // Dropping empty buckets and then empty keys is what lets find() answer null for a key without
  // words.
  if (bucket->records.empty()) buckets->second.erase(bucket);
  if (buckets->second.empty()) keys_.erase(buckets);
}

const WordLengthIndex::Buckets* WordLengthIndex::find(const std::string& key) const {
  const auto found = keys_.find(key);
  return found == keys_.end() ? nullptr : &found->second;
}

}  // namespace CRCommon
