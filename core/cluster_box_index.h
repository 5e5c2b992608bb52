#pragma once
// The overlap index of a clustering pass: a flat uniform grid over a list of boxes, box i
// tagged firstTag + i. The clustering engine asks it once for every seed of a pass and
// takes clustered boxes out as it goes, so it is built for that: a build in linear time,
// queries that look only at the cells a box covers, and removal in constant time. Boxes
// that are not finite are never stored (and never found).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/location_cluster_impl.h"

namespace CRCommon {

class ClusterBoxIndex {
 public:
  explicit ClusterBoxIndex(std::vector<ScreenBox> boxes, int32_t firstTag = 0);

  // Appends to `tags` the tags of the stored boxes that meet `box` (closed intervals:
  // touching boxes meet), in no particular order.
  void objectsOverlapping(const ScreenBox& box, std::vector<int32_t>& tags);

  // Takes the box with the tag out of the index; later queries no longer find it.
  void remove(int32_t tag) { stored_[static_cast<std::size_t>(tag - firstTag_)] = 0; }

  // The box stored under the tag.
  const ScreenBox& box(int32_t tag) const { return boxes_[static_cast<std::size_t>(tag - firstTag_)]; }

  // Whether the box with the tag is still in the index.
  bool contains(int32_t tag) const { return stored_[static_cast<std::size_t>(tag - firstTag_)] != 0; }

 private:
  // The cell of a coordinate grows with the coordinate, so two boxes that meet share a
  // cell. Coordinates off the grid (or not a number) fall into its edge cells.
  static std::size_t cellCoordinate(double value, double origin, double cellsPerPoint, std::size_t cellCount) {
    const double cell = (value - origin) * cellsPerPoint;
    // Clamped without branches; std::max keeps its first argument when the other is not a
    // number.
    return static_cast<std::size_t>(std::min(std::max(0.0, cell), static_cast<double>(cellCount - 1)));
  }

  // The cells a box covers: columns and rows, both ends included.
  struct CellRange {
    std::size_t firstColumn, lastColumn, firstRow, lastRow;
  };
  CellRange cellRangeOf(const ScreenBox& box) const;

  template <typename Visit>
  void forEachCell(const CellRange& range, Visit visit) const;

  std::vector<ScreenBox> boxes_;
  int32_t firstTag_;
  std::vector<char> stored_;
  // The query that last reported each box, so a box spanning several cells comes once.
  std::vector<uint32_t> lastReportedIn_;
  uint32_t queryNumber_ = 0;
  // Room for the tags of one query: every box, and one more written but not counted.
  std::vector<int32_t> foundTags_;

  double originX_ = 0;
  double originY_ = 0;
  double columnsPerPoint_ = 0;
  double rowsPerPoint_ = 0;
  std::size_t columns_ = 1;
  std::size_t rows_ = 1;
  // Cell c holds the box numbers cellBoxes_[cellBegin_[c] .. cellEnd_[c]); removed boxes are
  // dropped from a cell when a query walks over it.
  std::vector<uint32_t> cellBegin_;
  std::vector<uint32_t> cellEnd_;
  std::vector<uint32_t> cellBoxes_;
};

}  // namespace CRCommon
