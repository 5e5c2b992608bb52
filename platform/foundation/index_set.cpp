#include "platform/foundation/index_set.h"

#include <algorithm>
#include <iterator>

namespace corvella::platform {

void IndexSet::addIndexesInRange(std::uint64_t first, std::uint64_t last) {
  if (first > last) return;
  // Ranges before [first, last] with a gap stay; those that overlap or touch it merge
  // into it; those after it with a gap stay.
  auto begin = std::partition_point(ranges_.begin(), ranges_.end(),
                                    [&](const Range& r) { return r.second < first && first - r.second > 1; });
  auto end = begin;
  while (end != ranges_.end() && !(end->first > last && end->first - last > 1)) {
    first = std::min(first, end->first);
    last = std::max(last, end->second);
    ++end;
  }
  ranges_.insert(ranges_.erase(begin, end), {first, last});
}

bool IndexSet::containsIndex(std::uint64_t index) const {
  const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), index,
                                      [](std::uint64_t i, const Range& r) { return i < r.first; });
  return after != ranges_.begin() && std::prev(after)->second >= index;
}

}  // namespace corvella::platform
