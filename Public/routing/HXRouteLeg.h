#pragma once
// A part of a route computed by one routing service: its ends, its address texts and its
// steps.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/routing/HXRouteCoordinate.h"
#include "Public/routing/HXRouteRecord.h"
#include "Public/routing/HXRouteStep.h"
#include "platform/foundation/export.h"

namespace corvella {

// Who computed a leg.
enum HXRouteLegType : std::uint64_t {
  HXRouteLegTypeCorvella = 0,   // the SDK's own routing, on the backend or on the device
  HXRouteLegTypeMapVendor = 1,  // the map vendor's web directions
};

class CORVELLA_EXPORT HXRouteLeg : public HXRouteRecord {
 public:
  // Metres ("distance.value").
  std::optional<double> distance() const { return distance_; }
  void setDistance(std::optional<double> v) { distance_ = v; }
  // Seconds ("duration.value").
  std::optional<double> duration() const { return duration_; }
  void setDuration(std::optional<double> v) { duration_ = v; }
  const std::shared_ptr<HXRouteCoordinate>& start_location() const { return start_location_; }
  void setStart_location(std::shared_ptr<HXRouteCoordinate> v) { start_location_ = std::move(v); }
  const std::shared_ptr<HXRouteCoordinate>& end_location() const { return end_location_; }
  void setEnd_location(std::shared_ptr<HXRouteCoordinate> v) { end_location_ = std::move(v); }
  const std::optional<std::string>& start_address() const { return start_address_; }
  void setStart_address(std::optional<std::string> v) { start_address_ = std::move(v); }
  const std::optional<std::string>& end_address() const { return end_address_; }
  void setEnd_address(std::optional<std::string> v) { end_address_ = std::move(v); }
  // In travel order; empty in a new leg.
  std::vector<std::shared_ptr<HXRouteStep>>& steps() { return steps_; }
  const std::vector<std::shared_ptr<HXRouteStep>>& steps() const { return steps_; }
  void setSteps(std::vector<std::shared_ptr<HXRouteStep>> v) { steps_ = std::move(v); }
  // Not part of the JSON: a copy, and a leg read from JSON, is of type 0.
  HXRouteLegType routeLegType() const { return routeLegType_; }
  void setRouteLegType(HXRouteLegType v) { routeLegType_ = v; }

  std::shared_ptr<HXRouteLeg> copy() const { return hx_copyRouteRecord(*this); }
  static const platform::JsonMapping<HXRouteLeg>& jsonMapping();

 private:
  std::optional<double> distance_;
  std::optional<double> duration_;
  std::shared_ptr<HXRouteCoordinate> start_location_;
  std::shared_ptr<HXRouteCoordinate> end_location_;
  std::optional<std::string> start_address_;
  std::optional<std::string> end_address_;
  std::vector<std::shared_ptr<HXRouteStep>> steps_;
  HXRouteLegType routeLegType_ = HXRouteLegTypeCorvella;
};

}  // namespace corvella
