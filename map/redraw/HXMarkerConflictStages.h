#pragma once
// The overlap stages of a marker redraw, run on the marker redraw queue after every
// location record has its marker rectangle and target opacity.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "map/redraw/HXLocationCluster.h"
#include "map/redraw/HXMarkerRedrawSnapshot.h"
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"

namespace corvella {

// The image size of a cluster of `count` markers with that clustering id.
using HXClusterSizing = std::function<platform::Size(std::uint32_t count, const std::string& clusteringId)>;

// The working memory the overlap stages of one redraw share, lent from memory kept between
// redraws. Handed to the clustering and then to the hiding by overlap, it carries what the
// clustering learnt while it read the records (each record's box while it is visible, each
// cluster record's priority and place), so the hiding need not read every record again.
// One per redraw, used by one thread at a time.
class CORVELLA_EXPORT HXMarkerOverlapWork {
 public:
  HXMarkerOverlapWork();
  ~HXMarkerOverlapWork();
  HXMarkerOverlapWork(const HXMarkerOverlapWork&) = delete;
  HXMarkerOverlapWork& operator=(const HXMarkerOverlapWork&) = delete;

  // Inside the stages only.
  struct CORVELLA_HIDDEN Memory;
  Memory& memory() { return *memory_; }

 private:
  std::unique_ptr<Memory> memory_;
};

// Merges overlapping location records of equal clustering id and rank into clusters:
// appends one cluster record per cluster to the redraw's records and gives the clusters
// (none when cancelled or nothing clustered). The hiding stages find the cluster records
// among the records. Each stage works in `work` when given, else in memory of its own.
CORVELLA_EXPORT std::vector<std::shared_ptr<HXLocationCluster>> HXClusterOverlappingMarkers(
    HXMarkerRedrawSnapshot& redraw, const HXClusterSizing& sizing, HXMarkerOverlapWork* work = nullptr);

// Of each group of overlapping visible records (the route line's boxes among them) only the
// most important stays visible; a tie that only the distance decided moves the priorities
// of the two locations' records towards the winner. False when the redraw was cancelled on
// the way.
CORVELLA_EXPORT bool HXHideOverlappingMarkers(HXMarkerRedrawSnapshot& redraw,
                                              HXMarkerOverlapWork* work = nullptr);

// Hides every record under the drawn route leg's line. False when cancelled.
CORVELLA_EXPORT bool HXHideMarkersUnderRoute(HXMarkerRedrawSnapshot& redraw,
                                             HXMarkerOverlapWork* work = nullptr);

}  // namespace corvella
