#pragma once
// The raw property values of the rows of one kind (a network's node rows, or its edge
// rows), one row after the other in one list, with where each row starts. The property
// containers of the rows read their values here in place.
#include <cstdint>
#include <limits>
#include <span>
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
  // The values of a written row.
  std::span<const std::int64_t> row(std::size_t row) const {
    return {values_.data() + starts_[row], values_.data() + starts_[row + 1]};
  }

 private:
  std::vector<std::int64_t> values_;
  std::vector<std::uint32_t> starts_{0};  // row i is [starts_[i], starts_[i + 1])
};

}  // namespace corvella
