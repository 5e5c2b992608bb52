// Marker redraws: every eligible location's marker shown in full and tappable.
#include <cmath>

#include "map/control/HXMapControl.h"
#include "map/markers/HXLocationMarkerManager.h"

namespace corvella {

void HXMapControl::redrawMarkerIcons() {
  // Until the map view has a size, no marker has a place on screen.
  if (std::isnan(map_->projection().pointForCoordinate({10, 10}).x) || !map_->projection().hasSize()) return;
  for (const auto& location : locationsEligibleForDisplay_) {
    const auto marker = markerMngr_->markerForLocation(location);
    marker->setOpacity(1);
    marker->setTappable(true);
  }
}

}  // namespace corvella
