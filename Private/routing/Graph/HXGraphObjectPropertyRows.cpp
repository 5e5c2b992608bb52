/*
 * Fills and reads the row list, which starts in 32 bits and changes to 64 bits once, for good.
 * Values go in with append, and a row counts only after endRow has closed it.
 */
#include "Private/routing/Graph/HXGraphObjectPropertyRows.h"

namespace corvella {

bool HXGraphObjectPropertyRows::append(std::int64_t value) {
  if (size() >= std::numeric_limits<std::uint32_t>::max()) return false;
  if (!wide_) {
    if (value == kAbsent) {
      narrowValues_.push_back(kNarrowAbsent);
      return true;
    }
    // The least 32-bit number is taken by kNarrowAbsent, so a real -2147483648 widens the list
    // instead of reading back as absent.
    if (value > kNarrowAbsent && value <= std::numeric_limits<std::int32_t>::max()) {
      narrowValues_.push_back(static_cast<std::int32_t>(value));
      return true;
    }
    widen();
  }
  wideValues_.push_back(value);
  return true;
}

void HXGraphObjectPropertyRows::widen() {
  wideValues_.reserve(narrowValues_.size() + 1);
  for (const std::int32_t narrow : narrowValues_)
    wideValues_.push_back(narrow == kNarrowAbsent ? kAbsent : narrow);
  narrowValues_ = {};
  wide_ = true;
}

// The limit in append keeps this position within 32 bits. A row closed without values starts where
// the next one does.
void HXGraphObjectPropertyRows::endRow() { starts_.push_back(static_cast<std::uint32_t>(size())); }

void HXGraphObjectPropertyRows::shrinkToFit() {
  narrowValues_.shrink_to_fit();
  wideValues_.shrink_to_fit();
  starts_.shrink_to_fit();
}

std::int64_t HXGraphObjectPropertyRows::value(std::size_t row, std::size_t index) const {
  // Only the index is checked; the row must be below rowCount.
  if (index >= rowSize(row)) return kAbsent;
  const std::size_t at = starts_[row] + index;
  if (wide_) return wideValues_[at];
  return narrowValues_[at] == kNarrowAbsent ? kAbsent : narrowValues_[at];
}

std::vector<std::int64_t> HXGraphObjectPropertyRows::rowValues(std::size_t row) const {
  std::vector<std::int64_t> values(rowSize(row));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = value(row, i);
  return values;
}

}  // namespace corvella
