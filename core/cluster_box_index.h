#pragma once
// The overlap index of one clustering pass: a flat uniform grid over the pass's boxes, each
// box tagged with its position in the pass's list. The clustering engine asks it once for
// every seed of a pass and takes clustered boxes out as it goes, so it is built for that:
// a build in linear time, queries that look only at the cells a box covers, and removal
// in constant time. Boxes that are not finite are never stored (and never found).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/location_cluster_impl.h"

namespace CRCommon {

class ClusterBoxIndex {
 public:
  // Indexes the boxes; box i carries tag i.
  explicit ClusterBoxIndex(std::vector<ScreenBox> boxes);

  // Replaces `tags` by the tags of the stored boxes that meet `box` (closed intervals:
  // touching boxes meet), in ascending order.
  void objectsOverlapping(const ScreenBox& box, std::vector<int32_t>& tags);

  // Takes the box with the tag out of the index; later queries no longer find it.
  void remove(int32_t tag) { stored_[static_cast<std::size_t>(tag)] = false; }

 private:
  struct CellRange {
    std::size_t firstColumn, lastColumn, firstRow, lastRow;
  };
  CellRange cellsCovering(const ScreenBox& box) const;
  std::size_t cellCoordinate(double value, double origin, double cellsPerPoint, std::size_t cellCount) const;

  std::vector<ScreenBox> boxes_;
  std::vector<bool> stored_;
  // The query that last reported each tag, so a box spanning several cells comes once.
  std::vector<uint32_t> lastReportedIn_;
  uint32_t queryNumber_ = 0;

  double originX_ = 0;
  double originY_ = 0;
  double columnsPerPoint_ = 0;
  double rowsPerPoint_ = 0;
  std::size_t columns_ = 1;
  std::size_t rows_ = 1;
  // Cell c holds cellTags_[cellBegin_[c] .. cellEnd_[c]); removed tags are dropped from a
  // cell when a query walks over them.
  std::vector<uint32_t> cellBegin_;
  std::vector<uint32_t> cellEnd_;
  std::vector<int32_t> cellTags_;
};

}  // namespace CRCommon
