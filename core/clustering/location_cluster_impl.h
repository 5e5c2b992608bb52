#pragma once
// The clustering engine's working objects: one entry per marker (or per cluster between
// the engine's passes) and the clusters under construction. All boxes and points are in
// the map display's screen points; the objects of one clustering run belong to that run.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/records/coordinate.h"
#include "core/records/display_records.h"

namespace CRCommon {

// An axis-aligned box by its corners.
struct ScreenBox {
  double minX = 0;
  double minY = 0;
  double maxX = 0;
  double maxY = 0;

  // The box (x, y)-(x + width, y + height) of a rectangle.
  static ScreenBox fromRect(const Rect& rect) {
    return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
  }
  Point center() const { return {(minX + maxX) / 2, (minY + maxY) / 2}; }
  // Closed intervals on both axes: boxes that only touch overlap.
  bool intersects(const ScreenBox& other) const {
    return minX <= other.maxX && other.minX <= maxX && minY <= other.maxY && other.minY <= maxY;
  }
  bool operator==(const ScreenBox&) const = default;
};

// The engine's entry for one marker, or, with representsCluster set, for a whole cluster
// in a later pass (such an entry is never a member; taking it means merging its cluster).
struct LocationDisplayMetadataImpl : std::enable_shared_from_this<LocationDisplayMetadataImpl> {
  LocationDisplayMetadataImpl() = default;
  // A free entry copied from the record, its rectangle as a box.
  explicit LocationDisplayMetadataImpl(const LocationDisplayMetadata& record) { reset(record); }

  // Makes this the entry the record makes, keeping the memory of its clustering id.
  void reset(const LocationDisplayMetadata& record);

  // What clustering reads and writes most comes first, side by side.
  ScreenBox markerBox;
  Point markerPoint;
  int64_t clusterId = -1;  // the cluster it belongs to or stands for; -1 for none
  float targetAlpha = 0;   // 0 while a member of a cluster, 1 once released from one
  bool representsCluster = false;
  int32_t locationTag = 0;
  int32_t displayRank = 0;
  std::string clusteringId;
  Coordinate coordinate;
};

using DisplayEntry = std::shared_ptr<LocationDisplayMetadataImpl>;

// One cluster under construction.
class LocationClusterImpl : public std::enable_shared_from_this<LocationClusterImpl> {
 public:
  // An empty cluster with a zero box and a zero marker size.
  LocationClusterImpl(uint64_t id, std::string clusteringId);

  // Makes this the cluster a new one with the id and clustering id would be, keeping the
  // memory of its member list.
  void reset(uint64_t id, const std::string& clusteringId);

  uint64_t id() const { return id_; }
  const std::string& clusteringId() const { return clusteringId_; }
  // In joining order. A member that moved to another cluster stays listed here until this
  // cluster is dissolved.
  const std::vector<DisplayEntry>& members() const { return members_; }
  const ScreenBox& clusterBox() const { return clusterBox_; }
  double markerWidth() const { return markerWidth_; }
  double markerHeight() const { return markerHeight_; }
  Size markerSize() const { return {markerWidth_, markerHeight_}; }
  void setMarkerSize(const Size& size) {
    markerWidth_ = size.width;
    markerHeight_ = size.height;
  }
  // The membership changed since clusterBox was last computed.
  bool geometryNeedsUpdate() const { return geometryNeedsUpdate_; }

  // Whether the entry currently belongs to this cluster (or stands for it).
  bool owns(const LocationDisplayMetadataImpl& entry) const {
    return entry.clusterId >= 0 && static_cast<uint64_t>(entry.clusterId) == id_;
  }

  // A plain marker joins: hidden, appended to the members. Nothing happens when it
  // already belongs to this cluster. Returns whether it joined.
  bool addMember(const DisplayEntry& entry);

  // Takes over the members of `other` and leaves `other` without members. Nothing
  // happens when `other` has no members or is this cluster.
  void add(LocationClusterImpl& other);

  // Empties the member list, releasing every member that still belongs to this cluster.
  void unCluster();

  // Takes every occurrence of the entry out of the member list. Releases it and answers
  // true when it belonged to this cluster; otherwise leaves it as it is.
  bool _remove(const DisplayEntry& entry);

  // Centres the marker box of the stored size on the mean of the members' marker points
  // (all zero without members).
  void updateClusterGeometry();

  // The mean of the members' coordinates; (0, 0) without members.
  Coordinate clusterCenterCoordinate() const;

 private:
  static void release(LocationDisplayMetadataImpl& entry);
  void recomputeMemberPointSum();

  double markerHeight_ = 0;
  double markerWidth_ = 0;
  bool geometryNeedsUpdate_ = false;
  std::vector<DisplayEntry> members_;
  uint64_t id_;
  ScreenBox clusterBox_;
  std::string clusteringId_;
  // The members' marker points summed in member order. Appending keeps it equal to a sum
  // taken afresh, so a cluster growing one member at a time costs nothing extra per join.
  Point memberPointSum_;
};

// The squared distance entries are ordered by. One that is not a number (from absurd
// coordinates) counts as infinite, so that the order stays strict.
inline double squaredDistanceForOrdering(const Point& a, const Point& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  const double distance = dx * dx + dy * dy;
  return std::isnan(distance) ? std::numeric_limits<double>::infinity() : distance;
}

// Sorts the entries by the squared distance from the point to the centres of their marker
// boxes, nearest first; entries at equal distance end in no particular order.
void orderObjectsByDistanceToPoint(std::vector<DisplayEntry>& entries, const Point& point);

}  // namespace CRCommon
