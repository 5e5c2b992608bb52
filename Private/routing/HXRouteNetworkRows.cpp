/*
 * Turns the JSON rows of a route network into plain numbers. Each reader checks a row's shape and
 * leading values first and only then appends its property columns to the shared list, so a refused
 * row leaves that list untouched. The row keeps an offset and a count instead of a pointer, which
 * stay valid when the list grows and reallocates.
 */
#include "Private/routing/HXRouteNetworkRows.h"

#include <cmath>
#include <limits>
#include <tuple>

namespace corvella {
namespace {

constexpr double kCoordinateUnit = 1e-7;
// 2^63: the first double beyond the signed 64-bit integers.
constexpr double kBeyondInt64 = 9223372036854775808.0;

// A number cut toward zero to a signed 64-bit integer (a boolean reads 0 or 1); none for
// anything else or a number beyond that range.
std::optional<std::int64_t> integerOf(const nlohmann::json& value) {
  // The library's integer test is also true for unsigned numbers, so those are kept out here and
  // get their own range check below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(unsignedValue);
  }
  if (value.is_number_float()) {
    const double d = std::trunc(value.get<double>());
    // Written as a negation so that NaN, which fails both comparisons, is refused too. The lower
    // bound is included because -2^63 fits; the upper is not, because 2^63 is one more than the
    // largest value. 2.9 gives 2 and -2.9 gives -2.
    if (!(d >= -kBeyondInt64 && d < kBeyondInt64)) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  return std::nullopt;
}

std::optional<double> doubleOf(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  return std::nullopt;
}

// Appends the row's values from position `from` on; answers where they start and how many.
std::pair<std::size_t, std::size_t> appendRawValues(const nlohmann::json& row, std::size_t from,
                                                    HXGraphObjectPropertyContainer::RawValues& values) {
  const std::size_t offset = values.size();
  for (std::size_t i = from; i < row.size(); ++i) values.push_back(hx_rawPropertyValue(row[i]));
  return {offset, values.size() - offset};
}

}  // namespace

std::int64_t hx_rawPropertyValue(const nlohmann::json& value) {
  return integerOf(value).value_or(HXGraphObjectPropertyContainer::kAbsent);
}

HXRouteNetworkNodeRow hx_readNodeRow(const nlohmann::json& row,
                                     HXGraphObjectPropertyContainer::RawValues& values) {
  HXRouteNetworkNodeRow node;
  if (!row.is_array() || row.size() < 3) return node;
  const auto latitude = doubleOf(row[0]);
  const auto longitude = doubleOf(row[1]);
  const auto floor = integerOf(row[2]);
  if (!latitude || !longitude || !floor) return node;
  node.accepted = true;
  // The document holds whole numbers: 556761000 becomes 55.6761 degrees.
  node.latitude = *latitude * kCoordinateUnit;
  node.longitude = *longitude * kCoordinateUnit;
  node.floor = *floor;
  // If the list already holds 4 values, a row of 5 elements gets offset 4 and count 2.
  std::tie(node.propertiesOffset, node.propertiesCount) = appendRawValues(row, 3, values);
  return node;
}

HXRouteNetworkEdgeRow hx_readEdgeRow(const nlohmann::json& row,
                                     HXGraphObjectPropertyContainer::RawValues& values) {
  HXRouteNetworkEdgeRow edge;
  if (!row.is_array() || row.size() < 2 || !row[0].is_array() || !row[1].is_array() || row[0].size() < 2)
    return edge;
  const auto u = integerOf(row[0][0]);
  const auto v = integerOf(row[0][1]);
  // Negative ids must go before the casts below, which would wrap them into huge unsigned ids.
  if (!u || !v || *u < 0 || *v < 0) return edge;
  edge.accepted = true;
  edge.u = static_cast<std::uint64_t>(*u);
  edge.v = static_cast<std::uint64_t>(*v);
  std::tie(edge.propertiesOffset, edge.propertiesCount) = appendRawValues(row[1], 0, values);
  return edge;
}

}  // namespace corvella
