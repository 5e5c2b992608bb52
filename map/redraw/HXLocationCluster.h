#pragma once
// A cluster of location records of one marker redraw: the markers the clustering merged
// into one cluster marker. Adding a record hides its marker (target opacity 0) and points
// the record at the cluster; removing it shows the marker again.
//
// A cluster belongs to one redraw and is used by one thread at a time. After the redraw is
// applied, the cluster marker's user data keep the cluster, so a tapped cluster marker
// still leads to its locations.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Public/data/records/HXLocation.h"
#include "map/redraw/HXLocationDisplayMetadata.h"
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella {

class CORVELLA_EXPORT HXLocationCluster : public std::enable_shared_from_this<HXLocationCluster> {
 public:
  using Record = std::shared_ptr<HXLocationDisplayMetadata>;

  static std::shared_ptr<HXLocationCluster> init() { return std::make_shared<HXLocationCluster>(); }

  void addObject(const Record& record);
  void addObjects(const std::vector<Record>& records);
  // Room for `count` members, so that a cluster whose size is known grows without copying.
  void reserve(std::size_t count) { members_.reserve(count); }
  // Only a record of this cluster leaves it.
  void removeObject(const Record& record);
  void removeObjects(const std::vector<Record>& records);
  // Every member leaves.
  void unCluster();

  // The members, in the order they were added.
  const std::vector<Record>& objects() const { return members_; }
  // The members' locations, each once.
  std::vector<std::shared_ptr<HXLocation>> locations() const;
  std::size_t count() const { return members_.size(); }
  // The ids of the members' locations.
  const std::set<std::string>& locationIdsInCluster() const;

  // The mean of the members' coordinates; the invalid coordinate without members.
  platform::LocationCoordinate clusterAnchor() const;
  // The top-left corner of an image of `clusterSize` centred on the members' mean marker
  // point; (0, 0) without members.
  platform::Point clusterPosition() const;
  platform::Rect clusterRect() const { return {clusterPosition(), clusterSize_}; }
  const platform::Size& clusterSize() const { return clusterSize_; }
  void setClusterSize(const platform::Size& size) { clusterSize_ = size; }
  // The clustering id and display rank all members share (those of the first member).
  std::optional<std::string> clusteringId() const;
  std::int64_t displayRank() const;
  // The sum of the members' locations' areas in square metres.
  double areaOfClusteredLocations() const;

  // "<HXLocationCluster 0x…: {{x, y}, {w, h}}", a line per member, ">".
  std::string debugDescription() const;

 private:
  std::vector<Record> members_;
  mutable std::optional<std::set<std::string>> locationIds_;
  platform::Size clusterSize_;
};

}  // namespace corvella
