/*
 * Reads one JSON row at a time into plain numbers, for nodes and for edges. Each reader checks the
 * row's shape and leading values first, then appends the property values to the caller's list and
 * closes the row there. The cut to 64-bit integers is shared by floors, node ids and property
 * values.
 */
#include "Private/routing/network/HXRouteNetworkRows.h"

#include <cmath>
#include <limits>

namespace corvella {
namespace {

// Turns stored coordinates into degrees: 557856000 becomes 55.7856.
constexpr double kCoordinateUnit = 1e-7;
// 2^63: the first double beyond the signed 64-bit integers.
constexpr double kBeyondInt64 = 9223372036854775808.0;

// A number cut toward zero to a signed 64-bit integer (a boolean reads 0 or 1); none for
// anything else or a number beyond that range.
std::optional<std::int64_t> integerOf(const nlohmann::json& value) {
  // The JSON library counts unsigned numbers as integers too, so they are excluded here and get
  // their own range check below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    // A larger value would turn negative in the cast.
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(unsignedValue);
  }
  if (value.is_number_float()) {
    const double d = std::trunc(value.get<double>());
    // Written as a negated range so that NaN fails as well; casting a double outside the range is
    // undefined. Before this, 2.9 was cut to 2 and -2.9 to -2.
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

// Adds the row's values from position `from` on as the next row; false when the list is
// full.
bool addRawValues(const nlohmann::json& row, std::size_t from, HXGraphObjectPropertyRows& values) {
  // Stops at the first value that does not fit; the values added before it stay in the list.
  for (std::size_t i = from; i < row.size(); ++i)
    if (!values.append(hx_rawPropertyValue(row[i]))) return false;
  return true;
}

}  // namespace

std::int64_t hx_rawPropertyValue(const nlohmann::json& value) {
  return integerOf(value).value_or(HXGraphObjectPropertyRows::kAbsent);
}

HXRouteNetworkNodeRow hx_readNodeRow(const nlohmann::json& row, HXGraphObjectPropertyRows& values) {
  HXRouteNetworkNodeRow node;
  // Each step runs only if the one before gave a value, so no element is read before the length is
  // known to be at least three.
  const auto latitude = row.is_array() && row.size() >= 3 ? doubleOf(row[0]) : std::nullopt;
  const auto longitude = latitude ? doubleOf(row[1]) : std::nullopt;
  const auto floor = longitude ? integerOf(row[2]) : std::nullopt;
  if (floor && addRawValues(row, 3, values)) {
    node.accepted = true;
    node.latitude = *latitude * kCoordinateUnit;
    node.longitude = *longitude * kCoordinateUnit;
    node.floor = *floor;
  }
  // Refused rows are closed too, which keeps row i of the list in step with row i of the document.
  values.endRow();
  return node;
}

HXRouteNetworkEdgeRow hx_readEdgeRow(const nlohmann::json& row, HXGraphObjectPropertyRows& values) {
  HXRouteNetworkEdgeRow edge;
  // The tests run left to right, so an element is looked at only once the list is known to hold
  // it. Elements beyond the two ids are ignored.
  const bool shaped =
      row.is_array() && row.size() >= 2 && row[0].is_array() && row[1].is_array() && row[0].size() >= 2;
  const auto u = shaped ? integerOf(row[0][0]) : std::nullopt;
  const auto v = shaped ? integerOf(row[0][1]) : std::nullopt;
  // Negative ids are refused before the cast, which would turn -1 into a huge unsigned id. The
  // property values are added only when both ids are good.
  if (u && v && *u >= 0 && *v >= 0 && addRawValues(row[1], 0, values)) {
    edge.accepted = true;
    edge.u = static_cast<std::uint64_t>(*u);
    edge.v = static_cast<std::uint64_t>(*v);
  }
  values.endRow();
  return edge;
}

}  // namespace corvella
