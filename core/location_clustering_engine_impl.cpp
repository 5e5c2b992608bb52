/*
 * Turns display records into marker clusters. computeClusters drops records whose marker has no
 * finite box, orders the rest by display rank and clustering id, and hands each stretch of equal
 * rank and id to one shared ClusteringRun. The ordering has to come first, because a group is
 * found as a stretch of neighbouring entries and would otherwise fall apart into several.
 */
#include "core/location_clustering_engine_impl.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/clustering_run.h"
#include "core/location_cluster_impl.h"

namespace CRCommon {
namespace {

// Markers order by display rank, then by clustering id byte by byte.
bool compareLocationDisplayMetadata(const LocationDisplayMetadataImpl& a, const LocationDisplayMetadataImpl& b) {
  if (a.displayRank != b.displayRank) return a.displayRank < b.displayRank;
  return a.clusteringId < b.clusteringId;
}

bool inSameGroup(const LocationDisplayMetadataImpl& a, const LocationDisplayMetadataImpl& b) {
  return a.displayRank == b.displayRank && a.clusteringId == b.clusteringId;
}

// The box a marker takes part with, or nothing for a marker that cannot be placed.
std::optional<ScreenBox> clusterableMarkerBox(const LocationDisplayMetadata& record) {
  const Rect& rect = record.markerImageRect;
  if (!std::isfinite(record.markerPoint.x) || !std::isfinite(record.markerPoint.y) || !std::isfinite(rect.x) ||
      !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height)) {
    return std::nullopt;
  }
  // A negative width or height counts as zero, so x 10 with width -4 gives a box from 10 to 10 and
  // the minimum never exceeds the maximum.
  const ScreenBox box{rect.x, rect.y, rect.x + std::max(rect.width, 0.0), rect.y + std::max(rect.height, 0.0)};
  // Two finite numbers can still add up to infinity, so the far edges need their own test.
  if (!std::isfinite(box.maxX) || !std::isfinite(box.maxY)) return std::nullopt;
  return box;
}

}  // namespace

std::shared_ptr<LocationClusteringEngine> LocationClusteringEngine::create() {
  return std::make_shared<LocationClusteringEngineImpl>();
}

std::vector<LocationCluster> LocationClusteringEngineImpl::computeClusters(
    const std::vector<LocationDisplayMetadata>& objects,
    const std::shared_ptr<LocationClusteringEngineDelegate>& delegate) const {
  if (objects.empty() || !delegate) return {};

  std::vector<DisplayEntry> entries;
  entries.reserve(objects.size());
  for (const LocationDisplayMetadata& record : objects) {
    const std::optional<ScreenBox> box = clusterableMarkerBox(record);
    if (!box) continue;
    auto entry = std::make_shared<LocationDisplayMetadataImpl>(record);
    entry->markerBox = *box;
    entries.push_back(std::move(entry));
  }
  const auto byGroup = [](const DisplayEntry& a, const DisplayEntry& b) {
    return compareLocationDisplayMetadata(*a, *b);
  };
  // Equal entries keep their input order, whether the sort runs or is skipped.
  if (!std::is_sorted(entries.begin(), entries.end(), byGroup)) {
    std::stable_sort(entries.begin(), entries.end(), byGroup);
  }

  ClusteringRun run(*delegate);
  for (auto groupBegin = entries.begin(); groupBegin != entries.end();) {
    const auto groupEnd = std::find_if(groupBegin, entries.end(),
                                       [&](const DisplayEntry& entry) { return !inSameGroup(**groupBegin, *entry); });
    // A false answer abandons the whole computation: groups already clustered are dropped too, and
    // the caller gets an empty list.
    if (!run.clusterGroup({groupBegin, groupEnd})) return {};
    groupBegin = groupEnd;
  }
  return run.results();
}

}  // namespace CRCommon
