#pragma once
// A position on a floor, and what the nodes and edges of a route graph and the wrappers of
// an optimised path answer alike.
#include <cstdint>
#include <optional>
#include <string>

#include "Public/routing/HXHighwayType.h"
#include "Public/routing/HXPropertyClassification.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella {

// Nodes and edges of a route graph keep node ids, the vertex numbers of their graph, in 32
// bits: a graph holds fewer than kBeyondCompactNodeIds nodes. An id from there on is kept
// as kBeyondCompactNodeIds, an id that no graph holds.
constexpr std::uint64_t kBeyondCompactNodeIds = 0xffffffffu;
constexpr std::uint32_t hx_compactNodeId(std::uint64_t id) {
  return static_cast<std::uint32_t>(id < kBeyondCompactNodeIds ? id : kBeyondCompactNodeIds);
}

struct HXLocationCoordinate3D {
  platform::LocationCoordinate latLng;
  std::int64_t floorId = 0;  // the floor index
  bool operator==(const HXLocationCoordinate3D&) const = default;
};

class HXRouteNodeProtocol {
 public:
  virtual ~HXRouteNodeProtocol() = default;
  virtual std::uint64_t nodeId() const = 0;
  virtual HXLocationCoordinate3D coordinate() const = 0;
  // Seconds.
  virtual double waittime() const = 0;
  virtual std::optional<std::string> label() const = 0;
  // A door or an elevator door costs time to pass (HXRoutingConstants::barrierTime).
  virtual HXBarrierType barrierType() const = 0;
};

class HXRouteEdgeProtocol {
 public:
  virtual ~HXRouteEdgeProtocol() = default;
  virtual std::uint64_t u() const = 0;
  virtual std::uint64_t v() const = 0;
  virtual HXHighwayType highway() const = 0;
  virtual std::optional<std::string> context() const = 0;
  // Millimetres.
  virtual std::uint64_t distance() const = 0;
  // Seconds.
  virtual double waittime() const = 0;
};

}  // namespace corvella
