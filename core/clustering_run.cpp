#include "core/clustering_run.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/cluster_box_index.h"

namespace CRCommon {
namespace {

// From the second pass on, an entry this transparent or more is no longer placed.
constexpr double kVisibleAlphaThreshold = 0.001;

// A cluster size from the delegate that is negative or not a finite number counts as zero.
double saneExtent(double extent) { return std::isfinite(extent) && extent > 0 ? extent : 0; }

Point meanCentre(const std::vector<DisplayEntry>& entries) {
  Point sum;
  for (const DisplayEntry& entry : entries) {
    const Point centre = entry->markerBox.center();
    sum.x += centre.x;
    sum.y += centre.y;
  }
  const auto count = static_cast<double>(entries.size());
  return {sum.x / count, sum.y / count};
}

LocationCluster resultClusterForCluster(const LocationClusterImpl& cluster) {
  LocationCluster result;
  result.clusteredObjects.reserve(cluster.members().size());
  for (const DisplayEntry& member : cluster.members()) result.clusteredObjects.push_back(member->locationTag);
  const ScreenBox& box = cluster.clusterBox();
  result.clusterRect = {box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY};
  result.coordinate = cluster.clusterCenterCoordinate();
  return result;
}

}  // namespace

std::optional<std::size_t> ClusteringRun::clusterGroup(std::vector<DisplayEntry> work) {
  const std::size_t firstCluster = clusters_.size();
  std::size_t passes = 0;
  while (work.size() >= 2) {
    const std::optional<int64_t> changes = runPass(work);
    if (!changes) return std::nullopt;
    ++passes;
    if (*changes == 0 || passes == kMaxPasses) break;
    work = nextWorkList(work, firstCluster);
  }
  return passes;
}

std::vector<LocationCluster> ClusteringRun::results() const {
  std::vector<LocationCluster> results;
  for (const auto& cluster : clusters_) {
    if (!cluster->members().empty()) results.push_back(resultClusterForCluster(*cluster));
  }
  return results;
}

// One walk over the work list from its middle outwards. The number of cluster changes, or
// nothing when the delegate cancelled.
std::optional<int64_t> ClusteringRun::runPass(std::vector<DisplayEntry>& work) {
  orderObjectsByDistanceToPoint(work, meanCentre(work));
  std::vector<ScreenBox> boxes;
  boxes.reserve(work.size());
  for (const DisplayEntry& entry : work) boxes.push_back(entry->markerBox);
  ClusterBoxIndex index(std::move(boxes));

  int64_t changes = 0;
  for (const DisplayEntry& seed : work) {
    if (delegate_.clusteringIsCancelled()) return std::nullopt;
    if (seed->clusterId != -1 && !seed->representsCluster) continue;
    index.objectsOverlapping(seed->markerBox, hits_);
    if (hits_.size() < 2) continue;
    // The work list runs nearest to the mean point first, so ascending tags put the
    // candidates in that order too.
    candidates_.clear();
    for (const int32_t tag : hits_) candidates_.push_back(work[static_cast<std::size_t>(tag)]);
    const int32_t clusterChanges = clusterObjects(candidates_);
    if (clusterChanges == 0) continue;
    // Later seeds of this pass see only entries that are still free.
    for (const int32_t tag : hits_) {
      if (work[static_cast<std::size_t>(tag)]->clusterId != -1) index.remove(tag);
    }
    changes += clusterChanges;
  }
  return changes;
}

// Grows the cluster of the nearest candidate that has one (or else a new cluster) by every
// candidate that meets it. Answers how often the cluster's geometry changed.
int32_t ClusteringRun::clusterObjects(const std::vector<DisplayEntry>& candidates) {
  std::shared_ptr<LocationClusterImpl> target;
  for (const DisplayEntry& candidate : candidates) {
    if (candidate->clusterId != -1) {
      target = clusters_[static_cast<std::size_t>(candidate->clusterId)];
      break;
    }
  }
  if (!target) {
    target = std::make_shared<LocationClusterImpl>(clusters_.size(), candidates.front()->clusteringId);
    clusters_.push_back(target);
  }

  ScreenBox testBox = candidates.front()->markerBox;
  int32_t changes = 0;
  for (const DisplayEntry& candidate : candidates) {
    if (target->members().size() > 1) testBox = target->clusterBox();
    if (!candidate->markerBox.intersects(testBox)) continue;
    const std::size_t countBefore = target->members().size();
    if (candidate->representsCluster) {
      target->add(*clusters_[static_cast<std::size_t>(candidate->clusterId)]);
    } else {
      target->addMember(candidate);
    }
    const std::size_t count = target->members().size();
    if (count == countBefore) continue;
    const Size asked = delegate_.sizeForClusterCount(
        static_cast<int32_t>(std::min<std::size_t>(count, std::numeric_limits<int32_t>::max())),
        target->clusteringId());
    const Size size{saneExtent(asked.width), saneExtent(asked.height)};
    if (size != target->markerSize() || target->geometryNeedsUpdate()) {
      target->setMarkerSize(size);
      target->updateClusterGeometry();
      ++changes;
    }
  }
  if (target->members().size() == 1) target->unCluster();
  return changes;
}

// The entries of the next pass: the free markers still shown, in their current order, then
// one entry for each cluster of the group that has members.
std::vector<DisplayEntry> ClusteringRun::nextWorkList(const std::vector<DisplayEntry>& work,
                                                      std::size_t firstCluster) const {
  std::vector<DisplayEntry> next;
  next.reserve(work.size());
  for (const DisplayEntry& entry : work) {
    if (!entry->representsCluster && entry->targetAlpha > kVisibleAlphaThreshold) next.push_back(entry);
  }
  for (std::size_t index = firstCluster; index < clusters_.size(); ++index) {
    const LocationClusterImpl& cluster = *clusters_[index];
    if (cluster.members().empty()) continue;
    auto placeholder = std::make_shared<LocationDisplayMetadataImpl>();
    placeholder->locationTag = static_cast<int32_t>(next.size());
    placeholder->markerBox = cluster.clusterBox();
    placeholder->targetAlpha = 1;
    placeholder->representsCluster = true;
    placeholder->clusterId = static_cast<int64_t>(cluster.id());
    next.push_back(std::move(placeholder));
  }
  return next;
}

}  // namespace CRCommon
