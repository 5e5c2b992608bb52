#pragma once
// A venue of the solution: its outline, anchor, entry points, buildings, floor tile URL
// template and map styles, and whether the solution has a route network for it.
#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/geometry/HXGeometryProperties.h"
#include "Public/data/geometry/HXOutlineBounds.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/data/records/HXBuilding.h"
#include "Public/data/records/HXLocationField.h"
#include "Public/data/records/HXMapStyle.h"
#include "platform/foundation/export.h"
#include "platform/foundation/guarded.h"
#include "platform/json/json_mapping.h"
#include "platform/mapkit/map_coordinate_bounds.h"

namespace corvella {

class HXLocation;

class CORVELLA_EXPORT HXVenue : public HXGeometryProperties, public std::enable_shared_from_this<HXVenue> {
 public:
  // Reads the venue, then starts the graph check.
  static std::shared_ptr<HXVenue> fromJson(const nlohmann::json& object, HXError* error = nullptr);
  static const corvella::platform::JsonMapping<HXVenue>& jsonMapping();

  std::optional<double> graphSetup() const { return graphSetup_; }
  void setGraphSetup(std::optional<double> v) { graphSetup_ = v; }
  // Whether a route network of the current solution has this venue's graph id; NO
  // until the route-network service answered.
  bool hasGraph() const { return hasGraph_.load(); }
  void setHasGraph(bool v) { hasGraph_.store(v); }
  const std::optional<std::string>& solutionId() const { return solutionId_; }
  void setSolutionId(std::optional<std::string> v) { solutionId_ = std::move(v); }
  const std::string& venueId() const { return venueId_; }
  void setVenueId(std::string v) { venueId_ = std::move(v); }
  std::optional<double> defaultFloor() const { return defaultFloor_; }
  void setDefaultFloor(std::optional<double> v) { defaultFloor_ = v; }
  const std::string& tilesUrl() const { return tilesUrl_; }
  void setTilesUrl(std::string v) { tilesUrl_ = std::move(v); }
  std::vector<std::shared_ptr<HXBuilding>> buildings() const { return buildings_.get(); }
  void setBuildings(std::vector<std::shared_ptr<HXBuilding>> v) { buildings_.set(std::move(v)); }
  const std::shared_ptr<HXPoint>& anchor() const { return anchor_; }
  void setAnchor(std::shared_ptr<HXPoint> v) { anchor_ = std::move(v); }
  // [west, south, east, north]
  const std::optional<std::vector<double>>& bbox() const { return bbox_; }
  void setBbox(std::optional<std::vector<double>> v) { bbox_ = std::move(v); }
  // The outline: GeoJSON polygon coordinates.
  const nlohmann::json& bounds() const { return bounds_; }
  void setBounds(nlohmann::json v) { bounds_ = std::move(v); }
  const std::vector<std::shared_ptr<HXPoint>>& entryPoints() const { return entryPoints_; }
  void setEntryPoints(std::vector<std::shared_ptr<HXPoint>> v) { entryPoints_ = std::move(v); }
  const std::optional<std::string>& graphId() const { return graphId_; }
  void setGraphId(std::optional<std::string> v) { graphId_ = std::move(v); }
  // The stored key in lower case.
  std::string venueKey() const;
  void setVenueKey(std::optional<std::string> v) { venueKey_ = std::move(v); }
  const std::optional<std::string>& externalId() const { return externalId_; }
  void setExternalId(std::optional<std::string> v) { externalId_ = std::move(v); }
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> v) { name_ = std::move(v); }
  const std::vector<std::shared_ptr<HXMapStyle>>& styles() const { return styles_; }
  void setStyles(std::vector<std::shared_ptr<HXMapStyle>> v) { styles_ = std::move(v); }
  const HXLocationFields& fields() const { return fields_; }
  void setFields(HXLocationFields v) { fields_ = std::move(v); }
  std::shared_ptr<HXMapStyle> styleOverride() const { return styleOverride_.get(); }
  void setStyleOverride(std::shared_ptr<HXMapStyle> style) { styleOverride_.set(std::move(style)); }
  std::shared_ptr<HXMapStyle> mapStyleOverride() const { return styleOverride(); }
  void setMapStyleOverride(std::shared_ptr<HXMapStyle> style) { setStyleOverride(std::move(style)); }

  std::optional<std::string> hx_name() const override { return name_; }

  // The override's style when one matches its folder (any case, * and ? as wildcards),
  // else the first style; none without styles.
  std::shared_ptr<HXMapStyle> getDefaultStyle() const;
  // The outline's bounds, made once.
  corvella::platform::MapCoordinateBounds getVenueBounds() const { return outlineBounds_.get(bounds_); }
  // Bounds from `bbox`, made on every call; invalid unless it holds four finite numbers.
  corvella::platform::MapCoordinateBounds getBoundingBox() const;
  // Asks the route-network service whether the current solution has this venue's graph.
  void determineHasGraph();
  // The venue as a location of base type venue; also enters "cr_v_<key>" as its
  // readable id in the current location-source index.
  std::shared_ptr<HXLocation> getLocation() const;

 private:
  std::optional<double> graphSetup_;
  std::atomic<bool> hasGraph_{false};
  std::optional<std::string> solutionId_;
  std::string venueId_;  // required
  std::optional<double> defaultFloor_;
  std::string tilesUrl_;  // required
  // Map display replaces the buildings and the style override while others read them.
  corvella::platform::Guarded<std::vector<std::shared_ptr<HXBuilding>>> buildings_;
  std::shared_ptr<HXPoint> anchor_;
  std::optional<std::vector<double>> bbox_;
  nlohmann::json bounds_;  // required
  std::vector<std::shared_ptr<HXPoint>> entryPoints_;
  std::optional<std::string> graphId_;
  std::optional<std::string> venueKey_;
  std::optional<std::string> externalId_;
  std::optional<std::string> name_;
  std::vector<std::shared_ptr<HXMapStyle>> styles_;  // required
  HXLocationFields fields_;
  corvella::platform::Guarded<std::shared_ptr<HXMapStyle>> styleOverride_;
  HXOutlineBounds outlineBounds_;
};

}  // namespace corvella
