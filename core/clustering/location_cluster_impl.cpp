#include "core/clustering/location_cluster_impl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace CRCommon {

void LocationDisplayMetadataImpl::reset(const LocationDisplayMetadata& record) {
  markerBox = ScreenBox::fromRect(record.markerImageRect);
  markerPoint = record.markerPoint;
  clusterId = -1;
  targetAlpha = record.targetAlpha;
  representsCluster = false;
  locationTag = record.locationTag;
  displayRank = record.displayRank;
  clusteringId = record.clusteringId;
  coordinate = record.coordinate;
}

LocationClusterImpl::LocationClusterImpl(uint64_t id, std::string clusteringId)
    : id_(id), clusteringId_(std::move(clusteringId)) {
  // Most clusters stay small; this spares them the first few reallocations.
  members_.reserve(4);
}

void LocationClusterImpl::reset(uint64_t id, const std::string& clusteringId) {
  markerHeight_ = markerWidth_ = 0;
  geometryNeedsUpdate_ = false;
  members_.clear();
  id_ = id;
  clusterBox_ = {};
  clusteringId_ = clusteringId;
  memberPointSum_ = {};
}

bool LocationClusterImpl::addMember(const DisplayEntry& entry) {
  if (owns(*entry)) return false;
  entry->clusterId = static_cast<int64_t>(id_);
  entry->targetAlpha = 0;
  members_.push_back(entry);
  memberPointSum_.x += entry->markerPoint.x;
  memberPointSum_.y += entry->markerPoint.y;
  geometryNeedsUpdate_ = true;
  return true;
}

void LocationClusterImpl::add(LocationClusterImpl& other) {
  if (other.members_.empty() || other.id_ == id_) return;
  members_.reserve(members_.size() + other.members_.size());
  for (DisplayEntry& member : other.members_) {
    if (owns(*member)) continue;
    member->clusterId = static_cast<int64_t>(id_);
    member->targetAlpha = 0;
    memberPointSum_.x += member->markerPoint.x;
    memberPointSum_.y += member->markerPoint.y;
    members_.push_back(std::move(member));
  }
  geometryNeedsUpdate_ = true;
  // Every member of the other cluster belongs to this one now, so emptying the other one
  // releases none of them, as unCluster would not.
  other.members_.clear();
  other.memberPointSum_ = {};
}

void LocationClusterImpl::unCluster() {
  // Releasing the members from the last one back, each entry once: an entry listed twice is
  // released at its last place and no longer belongs here at the earlier one. One sweep
  // does what taking the members out one by one would, without rescanning the list.
  for (auto member = members_.rbegin(); member != members_.rend(); ++member) {
    if (owns(**member)) {
      release(**member);
      geometryNeedsUpdate_ = true;
    }
  }
  members_.clear();
  memberPointSum_ = {};
}

bool LocationClusterImpl::_remove(const DisplayEntry& entry) {
  const auto removed = std::erase(members_, entry);
  if (removed > 0) recomputeMemberPointSum();
  if (!owns(*entry)) return false;
  release(*entry);
  return true;
}

void LocationClusterImpl::updateClusterGeometry() {
  geometryNeedsUpdate_ = false;
  if (members_.empty()) {
    clusterBox_ = {};
    return;
  }
  const auto count = static_cast<double>(members_.size());
  const Point centre{memberPointSum_.x / count, memberPointSum_.y / count};
  clusterBox_ = {centre.x - markerWidth_ / 2, centre.y - markerHeight_ / 2, centre.x + markerWidth_ / 2,
                 centre.y + markerHeight_ / 2};
}

Coordinate LocationClusterImpl::clusterCenterCoordinate() const {
  if (members_.empty()) return {};
  Coordinate sum;
  for (const DisplayEntry& member : members_) {
    sum.lat += member->coordinate.lat;
    sum.lng += member->coordinate.lng;
  }
  const auto count = static_cast<double>(members_.size());
  return {sum.lat / count, sum.lng / count};
}

void LocationClusterImpl::release(LocationDisplayMetadataImpl& entry) {
  entry.targetAlpha = 1;
  entry.representsCluster = false;
  entry.clusterId = -1;
}

void LocationClusterImpl::recomputeMemberPointSum() {
  memberPointSum_ = {};
  for (const DisplayEntry& member : members_) {
    memberPointSum_.x += member->markerPoint.x;
    memberPointSum_.y += member->markerPoint.y;
  }
}

void orderObjectsByDistanceToPoint(std::vector<DisplayEntry>& entries, const Point& point) {
  // The distances are computed once per entry rather than once per comparison.
  std::vector<std::pair<double, DisplayEntry>> keyed;
  keyed.reserve(entries.size());
  for (DisplayEntry& entry : entries) {
    keyed.emplace_back(squaredDistanceForOrdering(entry->markerBox.center(), point), std::move(entry));
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].second);
}

}  // namespace CRCommon
