#pragma once
// Node and edge properties made in code, for the temporary nodes and edges that join an
// origin or a destination to a route graph for one request.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Private/routing/Graph/HXGraphObjectProperties.h"

namespace corvella {

class HXManualGraphNodeProperties : public HXGraphNodePropertyProtocol {
 public:
  HXManualGraphNodeProperties(std::uint64_t boundary, std::optional<std::string> barrier,
                              std::optional<std::string> floorname, double waittime);
  static std::shared_ptr<HXManualGraphNodeProperties> newGraphNodePropertiesWithBoundary(
      std::uint64_t boundary, std::optional<std::string> barrier, std::optional<std::string> floorname,
      double waittime);
  // Boundary 0, the empty barrier text (present), the floor name, no wait time.
  static std::shared_ptr<HXManualGraphNodeProperties> newGraphNodePropertiesWithFloorname(
      std::optional<std::string> floorname);

  std::uint64_t boundary() const override { return boundary_; }
  void setBoundary(std::uint64_t v) { boundary_ = v; }
  std::optional<std::string> barrier() const override { return barrier_; }
  void setBarrier(std::optional<std::string> v) { barrier_ = std::move(v); }
  std::optional<std::string> floorname() const override { return floorname_; }
  void setFloorname(std::optional<std::string> v) { floorname_ = std::move(v); }
  double waittime() const override { return waittime_; }
  void setWaittime(double v) { waittime_ = v; }
  // "<HXManualGraphNodeProperties 0x...: boundary=0, barrier=, floorname=L1, waittime=0>"
  std::string debugDescription() const override;

 private:
  std::uint64_t boundary_;
  std::optional<std::string> barrier_;
  std::optional<std::string> floorname_;
  double waittime_;
};

class HXManualGraphEdgeProperties : public HXGraphEdgePropertyProtocol {
 public:
  // A speed factor that is not greater than 0 (or not a number) is stored as 1.0.
  HXManualGraphEdgeProperties(std::optional<std::string> context, HXHighwayType highway,
                              std::uint64_t distance, double speedFactor, double waittime, bool directed);
  static std::shared_ptr<HXManualGraphEdgeProperties> newGraphEdgePropertiesWithContext(
      std::optional<std::string> context, HXHighwayType highway, std::uint64_t distance, double speedFactor,
      double waittime, bool directed);
  // One-way, speed factor 1.0, no wait time.
  static std::shared_ptr<HXManualGraphEdgeProperties> newDirectedGraphEdgePropertiesWithContext(
      std::optional<std::string> context, HXHighwayType highway, std::uint64_t distance);

  bool directed() const override { return directed_; }
  void setDirected(bool v) { directed_ = v; }
  HXHighwayType highway() const override { return highway_; }
  void setHighway(HXHighwayType v) { highway_ = v; }
  std::optional<std::string> context() const override { return context_; }
  void setContext(std::optional<std::string> v) { context_ = std::move(v); }
  std::uint64_t distance() const override { return distance_; }
  void setDistance(std::uint64_t v) { distance_ = v; }
  double speedFactor() const override { return speedFactor_; }
  void setSpeedFactor(double v) { speedFactor_ = v; }
  double waittime() const override { return waittime_; }
  void setWaittime(double v) { waittime_ = v; }
  // "<HXManualGraphEdgeProperties 0x...: footway, context=InsideBuilding, 1200mm, ...>"
  std::string debugDescription() const override;

 private:
  bool directed_;
  HXHighwayType highway_;
  std::optional<std::string> context_;
  std::uint64_t distance_;
  double speedFactor_;
  double waittime_;
};

}  // namespace corvella
