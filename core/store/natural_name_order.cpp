// The names' natural order as numbers (natural_name_order.h). Benchmark:
// bench/core_search.cpp. Plain reference: the names compared in natural order by
// tests/core/store/store_name_order_test.cpp.
#include "core/store/natural_name_order.h"

#include <algorithm>
#include <iterator>

#include "core/search/result_ordering.h"

namespace CRCommon {
namespace {

// Numbers are spread over the second quarter of the range, so that with n names about n
// names can be added before the first, 2n after the last and about 62 - log2(n) between
// two neighbours before everything is numbered again.
constexpr std::uint64_t kQuarterRange = std::uint64_t{1} << 62;

}  // namespace

bool NaturalNameOrder::NaturalLess::operator()(const std::string& a, const std::string& b) const {
  return alphanum_comp(a, b) < 0;
}

NaturalNameOrder::Handle NaturalNameOrder::acquireUnnumbered(const std::string& name) {
  const Handle found = names_.try_emplace(name).first;
  ++found->second.locations;
  return found;
}

NaturalNameOrder::Handle NaturalNameOrder::acquire(const std::string& name, bool& renumbered) {
  const Handle found = acquireUnnumbered(name);
  if (found->second.locations > 1) return found;
  const bool first = found == names_.begin();
  const bool last = std::next(found) == names_.end();
  std::uint64_t& number = found->second.number;
  if (first && last) {
    number = kQuarterRange;
  } else if (last) {
    const std::uint64_t before = std::prev(found)->second.number;
    if (before >= kUnnamed - spacing_) {
      renumber();
      renumbered = true;
    } else {
      number = before + spacing_;
    }
  } else if (first) {
    const std::uint64_t after = std::next(found)->second.number;
    if (after < spacing_) {
      renumber();
      renumbered = true;
    } else {
      number = after - spacing_;
    }
  } else {
    const std::uint64_t before = std::prev(found)->second.number;
    const std::uint64_t after = std::next(found)->second.number;
    if (after - before < 2) {
      renumber();
      renumbered = true;
    } else {
      number = before + (after - before) / 2;
    }
  }
  return found;
}

void NaturalNameOrder::renumber() {
  spacing_ = std::max<std::uint64_t>(kQuarterRange / (names_.size() + 1), 2);
  std::uint64_t number = kQuarterRange;
  for (auto& [name, entry] : names_) {
    entry.number = number;
    number += spacing_;
  }
}

void NaturalNameOrder::release(Handle name) {
  if (--name->second.locations == 0) names_.erase(name);
}

}  // namespace CRCommon
