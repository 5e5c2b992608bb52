/*
 * Maps building references and building collections from JSON, finds a building in a collection by
 * name and hands one delegate to each of its buildings. The overlap measure depends on its two
 * boxes alone and uses no collection.
 */
#include "Public/data/records/HXBuildingDataset.h"

#include <algorithm>

namespace corvella {

using namespace corvella::platform;

const JsonMapping<HXBuildingReference>& HXBuildingReference::jsonMapping() {
  static const JsonMapping<HXBuildingReference> mapping{{"id", &HXBuildingReference::refId_, JsonRequired}};
  return mapping;
}

const JsonMapping<HXBuildingDataset>& HXBuildingDataset::jsonMapping() {
  static const JsonMapping<HXBuildingDataset> mapping{
      {"type", &HXBuildingDataset::type_, JsonRequired},
      {"features", &HXBuildingDataset::features_, JsonRequired},
  };
  return mapping;
}

std::shared_ptr<HXBuilding> HXBuildingDataset::getBuilding(const std::string& name) const {
  // A building without a name matches no text, not even an empty one.
  for (const auto& building : features_)
    if (building->name() == name) return building;
  return nullptr;
}

void HXBuildingDataset::setBuildingDelegate(const std::weak_ptr<HXBuildingDelegate>& delegate) {
  for (const auto& building : features_) building->setDelegate(delegate);
}

double HXBuildingDataset::intersectionAreaBetweenBounds(const MapCoordinateBounds& a,
                                                        const MapCoordinateBounds& b) {
  const double width = std::min(a.northEast().longitude, b.northEast().longitude) -
                       std::max(a.southWest().longitude, b.southWest().longitude);
  const double height = std::min(a.northEast().latitude, b.northEast().latitude) -
                        std::max(a.southWest().latitude, b.southWest().latitude);
  // Both tests are needed: boxes apart on both axes, such as 0 to 1 and 3 to 4, give spans of -2
  // and -2, whose product would be 4.
  return width >= 0 && height >= 0 ? width * height : 0;
}

}  // namespace corvella
