#pragma once
// A floor of a building: its id, name, floor index, tile style and outline (a polygon or
// a multipolygon).
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/geometry/HXGeometryProperties.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping.h"

namespace corvella {

class CORVELLA_EXPORT HXFloor : public HXGeometryProperties {
 public:
  const std::string& floorId() const { return floorId_; }
  void setFloorId(std::string v) { floorId_ = std::move(v); }
  // A tile layer for the floor; nothing in the SDK sets it.
  const std::shared_ptr<void>& tileLayer() const { return tileLayer_; }
  void setTileLayer(std::shared_ptr<void> v) { tileLayer_ = std::move(v); }
  // When set, the floor's tiles use this style folder instead of the venue's default.
  const std::optional<std::string>& style() const { return style_; }
  void setStyle(std::optional<std::string> v) { style_ = std::move(v); }
  // The floor index (set from the building's table key by HXBuilding::getFloorArray).
  std::optional<double> zIndex() const { return zIndex_; }
  void setZIndex(std::optional<double> v) { zIndex_ = v; }
  const std::optional<std::string>& buildingId() const { return buildingId_; }
  void setBuildingId(std::optional<std::string> v) { buildingId_ = std::move(v); }
  const nlohmann::json& bounds() const { return bounds_; }
  void setBounds(nlohmann::json v) { bounds_ = std::move(v); }
  const std::string& name() const { return name_; }
  void setName(std::string v) { name_ = std::move(v); }
  const std::vector<std::string>& aliases() const { return aliases_; }
  void setAliases(std::vector<std::string> v) { aliases_ = std::move(v); }

  std::optional<std::string> hx_name() const override { return name_; }

  // None when "geometry" is not an object, the mapping fails, or the geometry is neither
  // a readable polygon nor a readable multipolygon.
  static std::shared_ptr<HXFloor> fromJson(const nlohmann::json& object, HXError* error = nullptr);
  static const corvella::platform::JsonMapping<HXFloor>& jsonMapping();

 private:
  std::string floorId_;  // required
  std::shared_ptr<void> tileLayer_;
  std::optional<std::string> style_;
  std::optional<double> zIndex_;
  std::optional<std::string> buildingId_;
  nlohmann::json bounds_;  // required
  std::string name_;       // required
  std::vector<std::string> aliases_;
};

}  // namespace corvella
