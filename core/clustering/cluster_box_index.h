#pragma once
// The overlap index of a clustering pass: a flat uniform grid over a list of boxes, box i
// tagged firstTag + i. The clustering engine asks it once for every seed of a pass and
// takes clustered boxes out as it goes, so it is built for that: a build in linear time,
// queries that read a few short runs of memory, and removal in constant time.
//
// Each box is kept once, in the cell of its lower corner, and the cells are laid out row
// by row, so the boxes a query can meet lie in one run per row it covers: a box no larger
// than the largest box kept in the grid meets the query only if its lower corner lies
// within that size below and left of the query's upper corner. The few boxes larger than
// a cell are kept aside and looked at by every query. Boxes that are not finite are never
// stored (and never found).
//
// Benchmark: bench/core_clustering.cpp. Plain reference: the brute-force scan of
// tests/core/clustering/clus_box_index_test.cpp.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/clustering/box_overlap.h"
#include "core/clustering/location_cluster_impl.h"

namespace CRCommon {

class ClusterBoxIndex {
 public:
  // An index of no boxes.
  ClusterBoxIndex() = default;
  explicit ClusterBoxIndex(const std::vector<ScreenBox>& boxes, int32_t firstTag = 0) {
    rebuild(boxes, firstTag);
  }

  // Forgets every box and indexes these instead, keeping the memory it has.
  void rebuild(const std::vector<ScreenBox>& boxes, int32_t firstTag = 0);

  // Appends to `tags` the tags of the stored boxes that meet `box` (closed intervals:
  // touching boxes meet), in no particular order.
  void objectsOverlapping(const ScreenBox& box, std::vector<int32_t>& tags);

  // Takes the box with the tag out of the index; later queries no longer find it.
  void remove(int32_t tag);

  // Whether the box with the tag is still in the index.
  bool contains(int32_t tag) const { return stored_[static_cast<std::size_t>(tag - firstTag_)] != 0; }

 private:
  // The cell of a coordinate grows with the coordinate. Coordinates off the grid (or not a
  // number) fall into its edge cells.
  static uint32_t cellCoordinate(double value, double origin, double cellsPerPoint, double lastCell) {
    const double cell = (value - origin) * cellsPerPoint;
    // Clamped without branches (minimum and maximum instructions); a cell that is not a
    // number fails the first test and becomes 0.
    const double atLeastZero = cell > 0 ? cell : 0;
    return static_cast<uint32_t>(atLeastZero < lastCell ? atLeastZero : lastCell);
  }
  uint32_t columnOf(double x) const { return cellCoordinate(x, originX_, columnsPerPoint_, lastColumn_); }
  uint32_t rowOf(double y) const { return cellCoordinate(y, originY_, rowsPerPoint_, lastRow_); }

  // A box as the grid keeps it: (minX, minY) and (-maxX, -maxY), so that one comparison
  // of each pair with the query's (maxX, maxY) and (-minX, -minY) tells whether they meet
  // (box_overlap::meets).
  using DoublePair = box_overlap::DoublePair;
  struct GridBox {
    DoublePair low;
    DoublePair negatedHigh;
  };

  // Marks the place of a box kept aside: the rest is its place among those.
  static constexpr uint32_t kAside = 1u << 31;

  int32_t firstTag_ = 0;
  std::vector<char> stored_;

  double originX_ = 0;
  double originY_ = 0;
  double columnsPerPoint_ = 0;
  double rowsPerPoint_ = 0;
  uint32_t columns_ = 1;
  uint32_t rows_ = 1;
  // The numbers of the last column and row.
  double lastColumn_ = 0;
  double lastRow_ = 0;
  // The largest width and height of the boxes in the grid.
  double reachX_ = 0;
  double reachY_ = 0;
  // Closes the gaps removed boxes left in the grid.
  void dropRemoved();

  // The boxes in the grid, cell by cell: cell c holds places cellBegin_[c] ..
  // cellBegin_[c + 1]. A removed box stays in its place as a box that meets nothing until
  // the removed ones are three times as many as the others; then they are dropped.
  std::vector<uint32_t> cellBegin_;
  std::vector<GridBox> placed_;
  std::vector<int32_t> placedTags_;
  std::vector<uint32_t> placeOf_;
  // Room for the tags one query finds in the grid, and one more written but not counted.
  std::vector<int32_t> foundTags_;
  // The cell the build puts each box in (kNoCell for none), kept for the next build.
  static constexpr uint32_t kNoCell = UINT32_MAX;
  std::vector<uint32_t> cellOf_;
  std::size_t removedInGrid_ = 0;
  // The stored boxes too large for the grid, and their numbers.
  std::vector<ScreenBox> asideBoxes_;
  std::vector<uint32_t> aside_;
};

}  // namespace CRCommon
