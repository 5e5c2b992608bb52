#pragma once
// The node and edge rows of a route-network document in the compact form the reader keeps
// them in until it builds the graph: numbers only. The property columns of all rows of a
// kind go, row by row, into one list of raw values (row i of the list is row i of the
// document), which the containers of the graph then read in place.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "Private/routing/Graph/HXGraphObjectPropertyRows.h"

namespace corvella {

// [latitude × 1e7, longitude × 1e7, floor index, raw values...]
struct HXRouteNetworkNodeRow {
  bool accepted = false;  // a list of at least three elements with numbers where they belong
  double latitude = 0;    // degrees
  double longitude = 0;
  std::int64_t floor = 0;
};

// [[u, v], [raw values...]]
struct HXRouteNetworkEdgeRow {
  bool accepted = false;  // a list whose first two elements are lists, the first of two node ids
  std::uint64_t u = 0;
  std::uint64_t v = 0;
};

// Read a row and add its raw values to `values` as their next row. (A row that is not
// accepted withholds the graph, so what it added is never read.)
HXRouteNetworkNodeRow hx_readNodeRow(const nlohmann::json& row, HXGraphObjectPropertyRows& values);
HXRouteNetworkEdgeRow hx_readEdgeRow(const nlohmann::json& row, HXGraphObjectPropertyRows& values);

// The raw value of a property column: a number cut toward zero to a signed 64-bit integer
// (a boolean reads 0 or 1); HXGraphObjectPropertyRows::kAbsent for anything else and for
// numbers beyond that range.
std::int64_t hx_rawPropertyValue(const nlohmann::json& value);

}  // namespace corvella
