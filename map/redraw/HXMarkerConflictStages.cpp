#include "map/redraw/HXMarkerConflictStages.h"

namespace corvella {

// Until conflicts are resolved every marker keeps the opacity its rectangle gave it.
std::vector<std::shared_ptr<HXLocationCluster>> HXClusterOverlappingMarkers(HXMarkerRedrawSnapshot&,
                                                                            const HXClusterSizing&) {
  return {};
}

bool HXHideOverlappingMarkers(HXMarkerRedrawSnapshot& redraw) { return !redraw.isCancelled(); }

bool HXHideMarkersUnderRoute(HXMarkerRedrawSnapshot& redraw) { return !redraw.isCancelled(); }

}  // namespace corvella
