#pragma once
// The names of the base-map layers an HXOnlineTileLayer draws from the base-map tile
// servers: the road map, satellite pictures, and satellite pictures with roads.
#include <string>

#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXLayerType {
 public:
  HXLayerType() = delete;
  // "roadmap"
  static std::string NORMAL();
  // "satellite"
  static std::string SATELLITE();
  // "hybrid"
  static std::string HYBRID();
};

}  // namespace corvella
