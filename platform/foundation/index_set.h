#pragma once
// A set of unsigned indexes kept as sorted, disjoint, non-adjacent ranges, so that a range
// of any length costs one entry.
#include <cstdint>
#include <utility>
#include <vector>

namespace corvella::platform {

class IndexSet {
 public:
  // An inclusive range [first, last].
  using Range = std::pair<std::uint64_t, std::uint64_t>;

  // Adds first..last, both included; nothing when first > last.
  void addIndexesInRange(std::uint64_t first, std::uint64_t last);
  bool containsIndex(std::uint64_t index) const;
  bool empty() const { return ranges_.empty(); }
  const std::vector<Range>& ranges() const { return ranges_; }

  bool operator==(const IndexSet&) const = default;

 private:
  std::vector<Range> ranges_;
};

}  // namespace corvella::platform
