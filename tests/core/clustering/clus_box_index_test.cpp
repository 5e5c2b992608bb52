#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/clustering/box_overlap.h"
#include "core/clustering/cluster_box_index.h"

namespace {

using CRCommon::ClusterBoxIndex;
using CRCommon::ScreenBox;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<int32_t> bruteForce(const std::vector<ScreenBox>& boxes, const std::vector<bool>& removed,
                                const ScreenBox& query) {
  std::vector<int32_t> tags;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (!removed[i] && std::isfinite(boxes[i].minX + boxes[i].minY + boxes[i].maxX + boxes[i].maxY) &&
        boxes[i].intersects(query)) {
      tags.push_back(static_cast<int32_t>(i));
    }
  }
  return tags;
}

// Layouts that stress the grid's cell sizing: spread out, all on one spot, on a line,
// mixed with a box far larger than the rest, and with boxes that cannot be placed.
struct Layout {
  std::string name;
  std::vector<ScreenBox> (*make)(std::mt19937&);
};

std::vector<ScreenBox> scattered(std::mt19937& random) {
  std::uniform_int_distribution<int> at(0, 400), extent(0, 30);
  std::vector<ScreenBox> boxes;
  for (int i = 0; i < 600; ++i) {
    const double x = at(random), y = at(random);
    boxes.push_back({x, y, x + extent(random), y + extent(random)});
  }
  return boxes;
}

std::vector<ScreenBox> onOneSpot(std::mt19937&) { return std::vector<ScreenBox>(50, ScreenBox{5, 5, 5, 5}); }

std::vector<ScreenBox> onALine(std::mt19937& random) {
  std::uniform_int_distribution<int> at(0, 2000);
  std::vector<ScreenBox> boxes;
  for (int i = 0; i < 300; ++i) {
    const double x = at(random);
    boxes.push_back({x, 3, x + 10, 3});
  }
  return boxes;
}

std::vector<ScreenBox> withAGiant(std::mt19937& random) {
  std::vector<ScreenBox> boxes = scattered(random);
  boxes[17] = {-1e6, -1e6, 1e6, 1e6};
  boxes[18] = {-1e300, 0, 1e300, 1};
  return boxes;
}

std::vector<ScreenBox> withUnplaceable(std::mt19937& random) {
  std::vector<ScreenBox> boxes = scattered(random);
  boxes[3] = {kNaN, 0, 10, 10};
  boxes[4] = {0, 0, kInf, 10};
  boxes[5] = {-kInf, -kInf, kInf, kInf};
  return boxes;
}

TEST(ClusBoxIndex, AgreesWithABruteForceScanWhileBoxesAreRemoved) {
  const Layout layouts[] = {{"scattered", scattered},
                            {"onOneSpot", onOneSpot},
                            {"onALine", onALine},
                            {"withAGiant", withAGiant},
                            {"withUnplaceable", withUnplaceable}};
  // One index for every layout: a rebuild keeps nothing of the boxes before.
  ClusterBoxIndex index;
  for (const Layout& layout : layouts) {
    std::mt19937 random(7);
    const std::vector<ScreenBox> boxes = layout.make(random);
    std::vector<bool> removed(boxes.size());
    index.rebuild(boxes);
    std::uniform_int_distribution<std::size_t> pick(0, boxes.size() - 1);
    std::vector<int32_t> tags;
    for (int step = 0; step < 2000; ++step) {
      if (step % 3 == 0) {
        const std::size_t victim = pick(random);
        removed[victim] = true;
        index.remove(static_cast<int32_t>(victim));
      }
      // Query with stored boxes (they find themselves and their touching neighbours) and
      // now and then with a box that is not a number or spans everything.
      ScreenBox query = boxes[pick(random)];
      if (step % 97 == 0) query = {kNaN, kNaN, kNaN, kNaN};
      if (step % 101 == 0) query = {-kInf, -kInf, kInf, kInf};
      tags.clear();
      index.objectsOverlapping(query, tags);
      std::sort(tags.begin(), tags.end());
      ASSERT_EQ(tags, bruteForce(boxes, removed, query)) << layout.name << " step " << step;
    }
  }
}

// The overlap test of one stored box in its portable form, which every processor but
// x86 runs, and in the form the index uses here: both agree with comparing the corners,
// also for touching boxes, signed zeros, infinities and values that are not numbers.
TEST(ClusBoxIndex, BothFormsOfTheOverlapTestAgreeWithTheCorners) {
  using CRCommon::box_overlap::DoublePair;
  const double values[] = {-kInf, -1e300, -2.5, -0.0, 0.0, 1e-300, 2.5, 3.0, 1e300, kInf, kNaN};
  std::mt19937 random(3);
  const auto pick = [&] { return values[random() % std::size(values)]; };
  for (int round = 0; round < 20000; ++round) {
    const ScreenBox box{pick(), pick(), pick(), pick()};
    const ScreenBox query{pick(), pick(), pick(), pick()};
    const bool byCorners =
        box.minX <= query.maxX && box.minY <= query.maxY && query.minX <= box.maxX && query.minY <= box.maxY;
    const DoublePair low{box.minX, box.minY}, negatedHigh{-box.maxX, -box.maxY};
    const DoublePair high{query.maxX, query.maxY}, negatedLow{-query.minX, -query.minY};
    ASSERT_EQ(CRCommon::box_overlap::meetsPortable(low, negatedHigh, high, negatedLow), byCorners ? 1u : 0u)
        << round;
    ASSERT_EQ(CRCommon::box_overlap::meets(low, negatedHigh, high, negatedLow), byCorners ? 1u : 0u) << round;
  }
}

}  // namespace
