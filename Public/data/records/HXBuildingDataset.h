#pragma once
// Public records offered to the application: a reference to a building by id, and a
// GeoJSON-style collection whose features are buildings.
#include <memory>
#include <string>
#include <vector>

#include "Public/data/records/HXBuilding.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping_fwd.h"
#include "platform/mapkit/map_coordinate_bounds.h"

namespace corvella {

class CORVELLA_EXPORT HXBuildingReference {
 public:
  const std::string& refId() const { return refId_; }
  void setRefId(std::string v) { refId_ = std::move(v); }
  static const corvella::platform::JsonMapping<HXBuildingReference>& jsonMapping();

 private:
  std::string refId_;  // required
};

class CORVELLA_EXPORT HXBuildingDataset {
 public:
  const std::string& type() const { return type_; }
  void setType(std::string v) { type_ = std::move(v); }
  const std::vector<std::shared_ptr<HXBuilding>>& features() const { return features_; }
  void setFeatures(std::vector<std::shared_ptr<HXBuilding>> v) { features_ = std::move(v); }

  // The first feature whose name equals the text exactly.
  std::shared_ptr<HXBuilding> getBuilding(const std::string& name) const;
  void setBuildingDelegate(const std::weak_ptr<HXBuildingDelegate>& delegate);
  // The overlap of two boxes in square degrees (no wrap at the 180th meridian); 0 when
  // they only touch or do not meet.
  static double intersectionAreaBetweenBounds(const corvella::platform::MapCoordinateBounds& a,
                                              const corvella::platform::MapCoordinateBounds& b);

  static const corvella::platform::JsonMapping<HXBuildingDataset>& jsonMapping();

 private:
  std::string type_;                                   // required
  std::vector<std::shared_ptr<HXBuilding>> features_;  // required
};

}  // namespace corvella
