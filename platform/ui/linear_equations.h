#pragma once
// A growing set of linear equations over a fixed number of unknowns, kept solved: each
// equation is added only when it agrees with those before it, so that equations added in
// order of importance decide the unknowns. The layout solver's arithmetic.
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/foundation/export.h"

namespace corvella::platform {

class CORVELLA_EXPORT LinearEquations {
 public:
  enum class Outcome {
    Added,      // it decided more of the unknowns
    Redundant,  // the equations before already imply it
    Conflict,   // it contradicts the equations before; it was left out
  };
  // A term: the index of an unknown and its coefficient.
  using Term = std::pair<std::size_t, double>;

  explicit LinearEquations(std::size_t unknowns) : unknowns_(unknowns) {}

  // The sum of the terms (an unknown may appear more than once) = `value`. Terms naming
  // an unknown out of range, or a value or coefficient that is not a finite number,
  // make a conflict.
  Outcome add(const std::vector<Term>& terms, double value);
  // The value of each unknown; 0 for those no equation decides.
  std::vector<double> solution() const;

 private:
  // Rows in reduced echelon form: each has 1 at its pivot and 0 at every other row's pivot.
  struct Row {
    std::vector<double> coefficients;
    double value;
    std::size_t pivot;
  };
  std::size_t unknowns_;
  std::vector<Row> rows_;
};

}  // namespace corvella::platform
