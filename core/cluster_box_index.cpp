#include "core/cluster_box_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace CRCommon {
namespace {

bool isFinite(const ScreenBox& box) {
  return std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) && std::isfinite(box.maxY);
}

// How many cells of `cellSize` the span needs, at least 1 and at most `limit` + 1. Robust
// against spans and sizes that are zero or overflowed to infinity.
std::size_t cellCountFor(double span, double cellSize, double limit) {
  const double cells = span / cellSize;
  if (!(cells >= 1)) return 1;
  return static_cast<std::size_t>(std::min(cells, limit)) + 1;
}

}  // namespace

inline ClusterBoxIndex::CellRange ClusterBoxIndex::cellRangeOf(const ScreenBox& box) const {
  return {cellCoordinate(box.minX, originX_, columnsPerPoint_, columns_),
          cellCoordinate(box.maxX, originX_, columnsPerPoint_, columns_),
          cellCoordinate(box.minY, originY_, rowsPerPoint_, rows_),
          cellCoordinate(box.maxY, originY_, rowsPerPoint_, rows_)};
}

template <typename Visit>
void ClusterBoxIndex::forEachCell(const CellRange& range, Visit visit) const {
  for (std::size_t row = range.firstRow; row <= range.lastRow; ++row) {
    const std::size_t rowStart = row * columns_;
    for (std::size_t column = range.firstColumn; column <= range.lastColumn; ++column) visit(rowStart + column);
  }
}

ClusterBoxIndex::ClusterBoxIndex(std::vector<ScreenBox> boxes, int32_t firstTag)
    : boxes_(std::move(boxes)), firstTag_(firstTag), stored_(boxes_.size(), 0),
      lastReportedIn_(boxes_.size(), 0),
      foundTags_(boxes_.size() + 1) {
  // Cells somewhat larger than the average box, and no more cells than boxes, so that a box
  // covers one to four cells and a cell holds the boxes near it.
  std::size_t storedCount = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0, widthSum = 0, heightSum = 0;
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    const ScreenBox& box = boxes_[i];
    if (!isFinite(box)) continue;
    stored_[i] = 1;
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
    const double cellWidth = std::max(1.5 * widthSum / count, (maxX - minX) / cellsPerSide);
    const double cellHeight = std::max(1.5 * heightSum / count, (maxY - minY) / cellsPerSide);
    columns_ = cellCountFor(maxX - minX, cellWidth, cellsPerSide);
    rows_ = cellCountFor(maxY - minY, cellHeight, cellsPerSide);
    originX_ = minX;
    originY_ = minY;
    columnsPerPoint_ = columns_ > 1 ? 1 / cellWidth : 0;
    rowsPerPoint_ = rows_ > 1 ? 1 / cellHeight : 0;
  }

  // Count the entries of each cell, then place them. The cell range of each box is worked
  // out once, for both rounds.
  const std::size_t cellCount = columns_ * rows_;
  cellBegin_.assign(cellCount + 1, 0);
  std::vector<CellRange> ranges(boxes_.size());
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    if (!stored_[i]) continue;
    ranges[i] = cellRangeOf(boxes_[i]);
    forEachCell(ranges[i], [&](std::size_t cell) { ++cellBegin_[cell + 1]; });
  }
  for (std::size_t cell = 0; cell < cellCount; ++cell) cellBegin_[cell + 1] += cellBegin_[cell];
  cellBoxes_.resize(cellBegin_[cellCount]);
  cellEnd_.assign(cellBegin_.begin(), cellBegin_.end() - 1);
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    if (!stored_[i]) continue;
    forEachCell(ranges[i], [&](std::size_t cell) { cellBoxes_[cellEnd_[cell]++] = static_cast<uint32_t>(i); });
  }
}

void ClusterBoxIndex::objectsOverlapping(const ScreenBox& box, std::vector<int32_t>& tags) {
  const uint32_t query = ++queryNumber_;
  // Everything the walk reads lives in locals: the walk stores into arrays of integers,
  // which as far as the compiler knows could change any integer member.
  const ScreenBox* const boxes = boxes_.data();
  const char* const stored = stored_.data();
  uint32_t* const reportedIn = lastReportedIn_.data();
  uint32_t* const cellBoxes = cellBoxes_.data();
  const uint32_t* const cellBegin = cellBegin_.data();
  uint32_t* const cellEnd = cellEnd_.data();
  const int32_t firstTag = firstTag_;
  const double minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;
  // Crowded cells make the outcome of every test a coin toss, so the walk decides nothing
  // by branching: each box is written out and kept or not by the count, and the cell
  // keeps only its stored boxes, in their order. A box is counted at most once per query,
  // so the found tags fit the buffer.
  int32_t* const found = foundTags_.data();
  std::size_t foundCount = 0;
  forEachCell(cellRangeOf(box), [=, &foundCount](std::size_t cell) {
    const uint32_t end = cellEnd[cell];
    uint32_t kept = cellBegin[cell];
    for (uint32_t entry = kept; entry < end; ++entry) {
      const uint32_t index = cellBoxes[entry];
      const bool isStored = stored[index] != 0;
      cellBoxes[kept] = index;
      kept += isStored;
      // A box that does not meet the query box here meets it in no other cell either.
      const bool fresh = reportedIn[index] != query;
      reportedIn[index] = query;
      const ScreenBox& other = boxes[index];
      const bool meets = (other.minX <= maxX) & (minX <= other.maxX) & (other.minY <= maxY) & (minY <= other.maxY);
      found[foundCount] = firstTag + static_cast<int32_t>(index);
      foundCount += isStored & fresh & meets;
    }
    cellEnd[cell] = kept;
  });
  tags.insert(tags.end(), found, found + foundCount);
}

}  // namespace CRCommon
