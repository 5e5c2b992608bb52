#pragma once
// The node and edge rows of a route-network document in the compact form the reader keeps
// them in until it builds the graph: numbers only. The property columns of all rows of a
// kind go, one row after the other, into one list of raw values, which the containers of
// the graph then read in place.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "Private/routing/Graph/HXGraphObjectPropertyContainer.h"

namespace corvella {

// [latitude × 1e7, longitude × 1e7, floor index, raw values...]
struct HXRouteNetworkNodeRow {
  bool accepted = false;  // a list of at least three elements with numbers where they belong
  double latitude = 0;    // degrees
  double longitude = 0;
  std::int64_t floor = 0;
  std::size_t propertiesOffset = 0;  // the row's raw values in the list of its kind
  std::size_t propertiesCount = 0;
};

// [[u, v], [raw values...]]
struct HXRouteNetworkEdgeRow {
  bool accepted = false;  // a list whose first two elements are lists, the first of two node ids
  std::uint64_t u = 0;
  std::uint64_t v = 0;
  std::size_t propertiesOffset = 0;
  std::size_t propertiesCount = 0;
};

// Read a row; an accepted row's raw values are appended to `values`.
HXRouteNetworkNodeRow hx_readNodeRow(const nlohmann::json& row,
                                     HXGraphObjectPropertyContainer::RawValues& values);
HXRouteNetworkEdgeRow hx_readEdgeRow(const nlohmann::json& row,
                                     HXGraphObjectPropertyContainer::RawValues& values);

// The raw value of a property column: a number cut toward zero to a signed 64-bit integer
// (a boolean reads 0 or 1); HXGraphObjectPropertyContainer::kAbsent for anything else and
// for numbers beyond that range.
std::int64_t hx_rawPropertyValue(const nlohmann::json& value);

}  // namespace corvella
