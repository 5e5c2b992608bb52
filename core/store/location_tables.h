#pragma once
// The tables of the location store, as searches read them. A search gets them as a
// const LocationStore (core/location_store.h) and must only look up, never insert:
// several searches read them at the same time.
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/records/location_records.h"

namespace CRCommon {

// One entry of the word index: the location a word belongs to and the byte length of
// the whole lower-cased value the word was taken from.
struct LocationSearchIndexRecord {
  std::int32_t locationId = 0;
  std::uint64_t valueLength = 0;
  bool operator==(const LocationSearchIndexRecord&) const = default;
};

// Hashes a word given as any kind of text, so that a word is looked up without first
// being copied into a string of its own.
struct WordHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view word) const { return std::hash<std::string_view>{}(word); }
};

// Indexed word -> its records, in the order they were added.
using WordTable =
    std::unordered_map<std::string, std::vector<LocationSearchIndexRecord>, WordHash, std::equal_to<>>;
// Property key -> its words.
using SearchIndex = std::unordered_map<std::string, WordTable>;
// Parent id -> the ids of the locations that name it as parent, each once.
using ChildrenTable = std::unordered_map<std::int32_t, std::vector<std::int32_t>>;
using LocationTable = std::unordered_map<std::int32_t, CRLocation>;
using GroupTable = std::unordered_map<std::int32_t, CRGroup>;

// x = longitude, y = latitude.
using LocationPoint = boost::geometry::model::point<double, 2, boost::geometry::cs::cartesian>;
using LocationBox = boost::geometry::model::box<LocationPoint>;
using LocationTreeEntry = std::pair<LocationBox, std::int32_t>;
using LocationTree =
    boost::geometry::index::rtree<LocationTreeEntry, boost::geometry::index::quadratic<16, 4>>;

}  // namespace CRCommon
