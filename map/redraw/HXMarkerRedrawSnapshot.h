#pragma once
// One marker redraw as its stages see it on the marker redraw queue: the records (each with
// the box it occupies once measured) and what the overlap ordering needs, all taken on the
// main thread when the redraw was requested. The overlap stages index the boxes themselves.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Public/routing/HXRouteLeg.h"
#include "map/redraw/HXLocationDisplayMetadata.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella {

struct CORVELLA_EXPORT HXMarkerRedrawSnapshot {
  using Record = std::shared_ptr<HXLocationDisplayMetadata>;

  // Location records, then route-line records, then cluster records; a record's tag is its
  // index here.
  std::vector<Record> records;
  // The route-line records again, in order (they are also in `records`).
  std::vector<Record> routeLineRecords;
  // The index of the selected location's record.
  std::optional<std::size_t> selectedIndex;
  platform::LocationCoordinate cameraTarget;
  // The leg the directions renderer draws, read once when the redraw was requested.
  std::shared_ptr<HXRouteLeg> renderedRouteLeg;
  // True once a newer redraw made this one useless; the stages stop at their next check.
  std::function<bool()> isCancelled = [] { return false; };
};

}  // namespace corvella
