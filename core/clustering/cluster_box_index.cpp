// The grid index of a clustering pass (cluster_box_index.h). Benchmark:
// bench/core_clustering.cpp. Plain reference: the brute-force scan of
// tests/core/clustering/clus_box_index_test.cpp.
#include "core/clustering/cluster_box_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace CRCommon {
namespace {

bool isFinite(const ScreenBox& box) {
  return std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) &&
         std::isfinite(box.maxY);
}

// How many cells of `cellSize` the span needs, at least 1 and at most `limit` + 1. Robust
// against spans and sizes that are zero or overflowed to infinity.
uint32_t cellCountFor(double span, double cellSize, double limit) {
  const double cells = span / cellSize;
  if (!(cells >= 1)) return 1;
  return static_cast<uint32_t>(std::min(cells, limit)) + 1;
}

// How far below a query's lower edge the lower edge of a box that meets it can lie, for
// boxes no larger than `reach`: the reach, widened well beyond any rounding of the
// coordinates.
double lowestStart(double queryMin, double reach) {
  return queryMin - (reach + (std::abs(queryMin) + reach) * 1e-9);
}

// The coordinates of a removed box, which meets nothing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

void ClusterBoxIndex::rebuild(const std::vector<ScreenBox>& boxes, int32_t firstTag) {
  firstTag_ = firstTag;
  // Every place of these is written below.
  stored_.resize(boxes.size());
  placeOf_.resize(boxes.size());
  cellOf_.resize(boxes.size());
  aside_.clear();
  asideBoxes_.clear();
  removedInGrid_ = 0;
  originX_ = originY_ = columnsPerPoint_ = rowsPerPoint_ = reachX_ = reachY_ = 0;
  columns_ = rows_ = 1;
  // Cells somewhat larger than the average box, and no more cells than boxes, so that a
  // cell holds about one box and nearly every box fits a cell.
  std::size_t storedCount = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0, widthSum = 0, heightSum = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const ScreenBox& box = boxes[i];
    stored_[i] = isFinite(box);
    if (!stored_[i]) continue;
    if (storedCount++ == 0) {
      minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;
    } else {
      minX = std::min(minX, box.minX), minY = std::min(minY, box.minY);
      maxX = std::max(maxX, box.maxX), maxY = std::max(maxY, box.maxY);
    }
    widthSum += box.maxX - box.minX;
    heightSum += box.maxY - box.minY;
  }
  double cellWidth = 0, cellHeight = 0;
  if (storedCount > 0) {
    const double count = static_cast<double>(storedCount);
    const double cellsPerSide = std::ceil(std::sqrt(count));
    cellWidth = std::max(1.5 * widthSum / count, (maxX - minX) / cellsPerSide);
    cellHeight = std::max(1.5 * heightSum / count, (maxY - minY) / cellsPerSide);
    columns_ = cellCountFor(maxX - minX, cellWidth, cellsPerSide);
    rows_ = cellCountFor(maxY - minY, cellHeight, cellsPerSide);
    originX_ = minX;
    originY_ = minY;
    columnsPerPoint_ = columns_ > 1 ? 1 / cellWidth : 0;
    rowsPerPoint_ = rows_ > 1 ? 1 / cellHeight : 0;
  }
  lastColumn_ = static_cast<double>(columns_ - 1);
  lastRow_ = static_cast<double>(rows_ - 1);

  // Count the boxes of each cell, then place them: first the end of each cell, which moves
  // back to its beginning as the cell is filled from the back.
  const std::size_t cellCount = std::size_t{columns_} * rows_;
  cellBegin_.assign(cellCount + 1, 0);
  std::vector<uint32_t>& cellOf = cellOf_;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    cellOf[i] = kNoCell;
    if (!stored_[i]) continue;
    const ScreenBox& box = boxes[i];
    const double width = box.maxX - box.minX, height = box.maxY - box.minY;
    if (width > cellWidth || height > cellHeight) {
      placeOf_[i] = kAside | static_cast<uint32_t>(aside_.size());
      aside_.push_back(static_cast<uint32_t>(i));
      asideBoxes_.push_back(box);
      continue;
    }
    reachX_ = std::max(reachX_, width);
    reachY_ = std::max(reachY_, height);
    cellOf[i] = rowOf(box.minY) * columns_ + columnOf(box.minX);
    ++cellBegin_[cellOf[i]];
  }
  uint32_t placedCount = 0;
  for (std::size_t cell = 0; cell < cellCount; ++cell) cellBegin_[cell] = placedCount += cellBegin_[cell];
  cellBegin_[cellCount] = placedCount;
  placed_.resize(placedCount);
  placedTags_.resize(placedCount);
  foundTags_.resize(placedCount + 1);
  // From the last box back, so that a cell's boxes keep their order.
  for (std::size_t i = boxes.size(); i-- > 0;) {
    if (cellOf[i] == kNoCell) continue;
    const uint32_t place = --cellBegin_[cellOf[i]];
    placed_[place] =
        GridBox{DoublePair{boxes[i].minX, boxes[i].minY}, DoublePair{-boxes[i].maxX, -boxes[i].maxY}};
    placedTags_[place] = firstTag_ + static_cast<int32_t>(i);
    placeOf_[i] = place;
  }
}

void ClusterBoxIndex::remove(int32_t tag) {
  const auto index = static_cast<std::size_t>(tag - firstTag_);
  if (!stored_[index]) return;
  stored_[index] = 0;
  if (placeOf_[index] & kAside) return;
  placed_[placeOf_[index]] = GridBox{DoublePair{kNaN, kNaN}, DoublePair{kNaN, kNaN}};
  ++removedInGrid_;
}

void ClusterBoxIndex::dropRemoved() {
  uint32_t kept = 0;
  const std::size_t cellCount = cellBegin_.size() - 1;
  for (std::size_t cell = 0; cell < cellCount; ++cell) {
    const uint32_t end = cellBegin_[cell + 1];
    const uint32_t begin = std::exchange(cellBegin_[cell], kept);
    for (uint32_t place = begin; place < end; ++place) {
      // Removed boxes are the ones that are not numbers.
      if (std::isnan(placed_[place].low[0])) continue;
      placed_[kept] = placed_[place];
      placedTags_[kept] = placedTags_[place];
      placeOf_[static_cast<std::size_t>(placedTags_[kept] - firstTag_)] = kept;
      ++kept;
    }
  }
  cellBegin_[cellCount] = kept;
  placed_.resize(kept);
  placedTags_.resize(kept);
  removedInGrid_ = 0;
}

void ClusterBoxIndex::objectsOverlapping(const ScreenBox& box, std::vector<int32_t>& tags) {
  if (4 * removedInGrid_ > 3 * placed_.size()) dropRemoved();
  const double minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;
  const uint32_t firstColumn = columnOf(lowestStart(minX, reachX_)), lastColumn = columnOf(maxX);
  const uint32_t firstRow = rowOf(lowestStart(minY, reachY_)), lastRow = rowOf(maxY);
  const GridBox* const placed = placed_.data();
  const int32_t* const placedTags = placedTags_.data();
  const DoublePair high{maxX, maxY}, negatedLow{-minX, -minY};
  // Crowded cells make the outcome of every test a coin toss, so nothing is decided by a
  // branch: each tag is written out and kept or not by the count. Every box is looked at
  // once at most, so the found tags fit the buffer.
  int32_t* const found = foundTags_.data();
  std::size_t foundCount = 0;
  for (uint32_t row = firstRow; row <= lastRow; ++row) {
    const std::size_t rowStart = std::size_t{row} * columns_;
    const uint32_t end = cellBegin_[rowStart + lastColumn + 1];
    for (uint32_t place = cellBegin_[rowStart + firstColumn]; place < end; ++place) {
      found[foundCount] = placedTags[place];
      foundCount += box_overlap::meets(placed[place].low, placed[place].negatedHigh, high, negatedLow);
    }
  }
  // Usually one or two: appended one by one, which is cheaper than a range insert.
  for (std::size_t i = 0; i < foundCount; ++i) tags.push_back(found[i]);
  for (std::size_t slot = 0; slot < aside_.size(); ++slot) {
    const uint32_t index = aside_[slot];
    if (stored_[index] && asideBoxes_[slot].intersects(box))
      tags.push_back(firstTag_ + static_cast<int32_t>(index));
  }
}

}  // namespace CRCommon
