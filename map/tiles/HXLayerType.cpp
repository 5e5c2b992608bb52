/*
 * Spells the base-map names that become the tile servers' `mt` query value.
 */
#include "map/tiles/HXLayerType.h"

namespace corvella {

std::string HXLayerType::NORMAL() { return "roadmap"; }
std::string HXLayerType::SATELLITE() { return "satellite"; }
std::string HXLayerType::HYBRID() { return "hybrid"; }

}  // namespace corvella
