// Cluster markers: for now no redraw makes clusters, so applying a redraw clears them.
#include <algorithm>

#include "map/control/HXMapControl.h"
#include "map/markers/HXClusterImageRenderer.h"

namespace corvella {

platform::Size HXMapControl::getImageSizeForLocationClusterWithCount(std::uint32_t count,
                                                                     const std::string&) {
  return HXClusterImageRenderer::sizeForClusterWithCount(count);
}

void HXMapControl::applyClusterRecords(const std::vector<std::shared_ptr<HXLocationDisplayMetadata>>&) {
  replaceCurrentClusterMarkersWith(std::nullopt);
}

void HXMapControl::replaceCurrentClusterMarkersWith(
    const std::optional<std::vector<std::shared_ptr<platform::Marker>>>& markers) {
  const auto next = markers.value_or(std::vector<std::shared_ptr<platform::Marker>>{});
  for (const auto& marker : clusterMarkers_) {
    if (std::find(next.begin(), next.end(), marker) == next.end()) marker->setMap(nullptr);
  }
  clusterMarkers_ = next;
}

void HXMapControl::debug_showMarkerRects(const std::vector<std::shared_ptr<HXLocationDisplayMetadata>>&) {}

}  // namespace corvella
