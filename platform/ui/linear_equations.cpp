/*
 * Solves linear equations as they arrive, by Gauss-Jordan elimination. Each row kept has a pivot
 * unknown with coefficient 1 that is 0 in all other rows. An equation that is refused or redundant
 * leaves the rows untouched, so earlier ones win.
 */
#include "platform/ui/linear_equations.h"

#include <cmath>

namespace corvella::platform {

namespace {

// Below this a reduced coefficient counts as 0, and a leftover value as agreement.
constexpr double kCoefficientTolerance = 1e-9;
constexpr double kValueTolerance = 1e-6;

}  // namespace

LinearEquations::Outcome LinearEquations::add(const std::vector<Term>& terms, double value) {
  if (!std::isfinite(value)) return Outcome::Conflict;
  std::vector<double> coefficients(unknowns_, 0.0);
  for (const auto& [unknown, coefficient] : terms) {
    if (unknown >= unknowns_ || !std::isfinite(coefficient)) return Outcome::Conflict;
    // Terms on the same unknown add up: right minus left of one view leaves its size.
    coefficients[unknown] += coefficient;
  }
  // With x = 10 known, x + y = 30 becomes y = 20.
  for (const Row& row : rows_) {
    const double factor = coefficients[row.pivot];
    if (factor == 0) continue;
    for (std::size_t i = 0; i < unknowns_; ++i) coefficients[i] -= factor * row.coefficients[i];
    value -= factor * row.value;
  }
  std::size_t pivot = unknowns_;
  double largest = kCoefficientTolerance;
  for (std::size_t i = 0; i < unknowns_; ++i) {
    if (std::abs(coefficients[i]) > largest) {
      largest = std::abs(coefficients[i]);
      pivot = i;
    }
  }
  // No unknown is left, so the equation says 0 = value: after x = 10, x = 12 leaves 2, a conflict.
  if (pivot == unknowns_) return std::abs(value) <= kValueTolerance ? Outcome::Redundant : Outcome::Conflict;
  const double scale = coefficients[pivot];
  for (double& c : coefficients) c /= scale;
  value /= scale;
  coefficients[pivot] = 1;
  for (Row& row : rows_) {
    const double factor = row.coefficients[pivot];
    if (factor == 0) continue;
    for (std::size_t i = 0; i < unknowns_; ++i) row.coefficients[i] -= factor * coefficients[i];
    row.value -= factor * value;
    // Set to exactly 0 so that rounding leaves no trace of the pivot here.
    row.coefficients[pivot] = 0;
  }
  rows_.push_back({std::move(coefficients), value, pivot});
  return Outcome::Added;
}

std::vector<double> LinearEquations::solution() const {
  // An unknown no row pivots on is free: take it as 0, so each row gives its pivot.
  std::vector<double> values(unknowns_, 0.0);
  for (const Row& row : rows_) values[row.pivot] = row.value;
  return values;
}

}  // namespace corvella::platform
