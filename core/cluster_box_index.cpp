#include "core/cluster_box_index.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace CRCommon {
namespace {

bool isFinite(const ScreenBox& box) {
  return std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) && std::isfinite(box.maxY);
}

// How many cells of `cellSize` the span needs, at least 1 and at most `limit`. Robust
// against spans and sizes that are zero or overflowed to infinity.
std::size_t cellCountFor(double span, double cellSize, double limit) {
  const double cells = span / cellSize;
  if (!(cells >= 1)) return 1;
  return static_cast<std::size_t>(std::min(cells, limit)) + 1;
}

}  // namespace

ClusterBoxIndex::ClusterBoxIndex(std::vector<ScreenBox> boxes)
    : boxes_(std::move(boxes)), stored_(boxes_.size()), lastReportedIn_(boxes_.size(), 0) {
  // Cells about as large as the average box, and no more cells than boxes, so that a box
  // covers a few cells and a cell holds the boxes near it.
  std::size_t storedCount = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0, widthSum = 0, heightSum = 0;
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    const ScreenBox& box = boxes_[i];
    if (!isFinite(box)) continue;
    stored_[i] = true;
    if (storedCount++ == 0) {
      minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;
    } else {
      minX = std::min(minX, box.minX), minY = std::min(minY, box.minY);
      maxX = std::max(maxX, box.maxX), maxY = std::max(maxY, box.maxY);
    }
    widthSum += box.maxX - box.minX;
    heightSum += box.maxY - box.minY;
  }
  if (storedCount > 0) {
    const double count = static_cast<double>(storedCount);
    const double cellsPerSide = std::ceil(std::sqrt(count));
    const double cellWidth = std::max(widthSum / count, (maxX - minX) / cellsPerSide);
    const double cellHeight = std::max(heightSum / count, (maxY - minY) / cellsPerSide);
    columns_ = cellCountFor(maxX - minX, cellWidth, cellsPerSide);
    rows_ = cellCountFor(maxY - minY, cellHeight, cellsPerSide);
    originX_ = minX;
    originY_ = minY;
    columnsPerPoint_ = columns_ > 1 ? 1 / cellWidth : 0;
    rowsPerPoint_ = rows_ > 1 ? 1 / cellHeight : 0;
  }

  // Two sweeps: count the entries of each cell, then place them.
  const std::size_t cellCount = columns_ * rows_;
  cellBegin_.assign(cellCount + 1, 0);
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    if (!stored_[i]) continue;
    const CellRange range = cellsCovering(boxes_[i]);
    for (std::size_t row = range.firstRow; row <= range.lastRow; ++row) {
      for (std::size_t column = range.firstColumn; column <= range.lastColumn; ++column) {
        ++cellBegin_[row * columns_ + column + 1];
      }
    }
  }
  for (std::size_t cell = 0; cell < cellCount; ++cell) cellBegin_[cell + 1] += cellBegin_[cell];
  cellTags_.resize(cellBegin_[cellCount]);
  cellEnd_.assign(cellBegin_.begin(), cellBegin_.end() - 1);
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    if (!stored_[i]) continue;
    const CellRange range = cellsCovering(boxes_[i]);
    for (std::size_t row = range.firstRow; row <= range.lastRow; ++row) {
      for (std::size_t column = range.firstColumn; column <= range.lastColumn; ++column) {
        cellTags_[cellEnd_[row * columns_ + column]++] = static_cast<int32_t>(i);
      }
    }
  }
}

void ClusterBoxIndex::objectsOverlapping(const ScreenBox& box, std::vector<int32_t>& tags) {
  tags.clear();
  ++queryNumber_;
  const CellRange range = cellsCovering(box);
  for (std::size_t row = range.firstRow; row <= range.lastRow; ++row) {
    for (std::size_t column = range.firstColumn; column <= range.lastColumn; ++column) {
      const std::size_t cell = row * columns_ + column;
      uint32_t entry = cellBegin_[cell];
      while (entry < cellEnd_[cell]) {
        const int32_t tag = cellTags_[entry];
        const auto index = static_cast<std::size_t>(tag);
        if (!stored_[index]) {
          // Drop the removed tag from the cell for good; the order inside a cell is free.
          cellTags_[entry] = cellTags_[--cellEnd_[cell]];
          continue;
        }
        ++entry;
        if (lastReportedIn_[index] == queryNumber_) continue;
        lastReportedIn_[index] = queryNumber_;
        if (boxes_[index].intersects(box)) tags.push_back(tag);
      }
    }
  }
  std::sort(tags.begin(), tags.end());
}

ClusterBoxIndex::CellRange ClusterBoxIndex::cellsCovering(const ScreenBox& box) const {
  // The cell of a coordinate grows with the coordinate, so two boxes that meet share a cell.
  return {cellCoordinate(box.minX, originX_, columnsPerPoint_, columns_),
          cellCoordinate(box.maxX, originX_, columnsPerPoint_, columns_),
          cellCoordinate(box.minY, originY_, rowsPerPoint_, rows_),
          cellCoordinate(box.maxY, originY_, rowsPerPoint_, rows_)};
}

std::size_t ClusterBoxIndex::cellCoordinate(double value, double origin, double cellsPerPoint,
                                            std::size_t cellCount) const {
  const double cell = (value - origin) * cellsPerPoint;
  if (!(cell > 0)) return 0;  // also a coordinate that is not a number
  if (cell >= static_cast<double>(cellCount - 1)) return cellCount - 1;
  return static_cast<std::size_t>(cell);
}

}  // namespace CRCommon
