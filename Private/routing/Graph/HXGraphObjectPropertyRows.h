#pragma once
// The raw property values of the rows of one kind (a network's node rows, or its edge
// rows), one row after the other in one list, with where each row starts. The property
// containers of the rows read their values here in place.
//
// The values are kept in 32 bits while every one of them fits (table indexes, millimetres,
// flags and seconds do), and all in 64 bits from the first that does not.
#include <cstdint>
#include <limits>
#include <vector>

namespace corvella {

class HXGraphObjectPropertyRows {
 public:
  // The raw value that stands for an absent one.
  static constexpr std::int64_t kAbsent = std::numeric_limits<std::int64_t>::max();

  // Appends a value to the row being written; endRow closes it. Answers false, and
  // appends nothing, once the list holds as many values as a row position can name.
  bool append(std::int64_t value);
  void endRow();
  // Gives back the room the list grew beyond its values.
  void shrinkToFit();

  std::size_t rowCount() const { return starts_.size() - 1; }
  // The number of values of a written row, and its value at an index (kAbsent beyond them).
  std::size_t rowSize(std::size_t row) const { return starts_[row + 1] - starts_[row]; }
  std::int64_t value(std::size_t row, std::size_t index) const;
  std::vector<std::int64_t> rowValues(std::size_t row) const;

 private:
  static constexpr std::int32_t kNarrowAbsent = std::numeric_limits<std::int32_t>::min();
  std::size_t size() const { return wide_ ? wideValues_.size() : narrowValues_.size(); }
  void widen();

  bool wide_ = false;
  std::vector<std::int32_t> narrowValues_;  // kNarrowAbsent for kAbsent
  std::vector<std::int64_t> wideValues_;
  std::vector<std::uint32_t> starts_{0};  // row i is [starts_[i], starts_[i + 1])
};

}  // namespace corvella
