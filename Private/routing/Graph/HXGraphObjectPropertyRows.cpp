#include "Private/routing/Graph/HXGraphObjectPropertyRows.h"

namespace corvella {

bool HXGraphObjectPropertyRows::append(std::int64_t value) {
  if (values_.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
  values_.push_back(value);
  return true;
}

void HXGraphObjectPropertyRows::endRow() { starts_.push_back(static_cast<std::uint32_t>(values_.size())); }

void HXGraphObjectPropertyRows::shrinkToFit() {
  values_.shrink_to_fit();
  starts_.shrink_to_fit();
}

}  // namespace corvella
