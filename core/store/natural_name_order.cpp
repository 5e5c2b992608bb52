#include "core/store/natural_name_order.h"

#include <iterator>

#include "core/search/result_ordering.h"

namespace CRCommon {
namespace {

// Numbers start far from both ends and a whole 32-bit range apart, so that names can be
// added before the first, after the last and about 32 times between two neighbours
// before everything is numbered again.
constexpr std::uint64_t kFirstNumber = std::uint64_t{1} << 62;
constexpr std::uint64_t kSpacing = std::uint64_t{1} << 32;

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
    number = kFirstNumber;
  } else if (last) {
    const std::uint64_t before = std::prev(found)->second.number;
    if (before >= kUnnamed - kSpacing) {
      renumber();
      renumbered = true;
    } else {
      number = before + kSpacing;
    }
  } else if (first) {
    const std::uint64_t after = std::next(found)->second.number;
    if (after < kSpacing) {
      renumber();
      renumbered = true;
    } else {
      number = after - kSpacing;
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
  std::uint64_t number = kFirstNumber;
  for (auto& [name, entry] : names_) {
    entry.number = number;
    number += kSpacing;
  }
}

void NaturalNameOrder::release(Handle name) {
  if (--name->second.locations == 0) names_.erase(name);
}

}  // namespace CRCommon
