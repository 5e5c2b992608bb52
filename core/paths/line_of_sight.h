#pragma once
// Straightening of a room's edges by line of sight: absorbing edges into a kept edge, and
// cutting the corner between two kept edges.
#include <span>
#include <vector>

#include "core/paths/local_coordinate_system.h"
#include "core/paths/room_geometry.h"
#include "core/records/room_path_records.h"

namespace CRCommon {

// Lets `kept` run straight to the end of the last of `absorbed` (a non-empty stretch of
// edges that follow it) when that line and the last edge's own segment meet none of the
// lines. Then `kept` takes the last edge's end node, the straight length as its distance
// and the wait times of all absorbed edges besides its own. Answers whether it merged.
bool mergeEdgesOnLineOfSight(Edge& kept, std::span<const Edge> absorbed,
                             const std::vector<BoundaryLine>& lines, const LocalCoordinateSystem& frame);

// Cuts the corner where `previous` ends and `current` starts: the junction moves from
// three quarters of the way along `previous` (or 87 %, or its end) a quarter (or 12 %) of
// the way towards the end of `current`, as far as the lines allow. Edges of 1 m or less
// keep their corner. Both edges' distances become their straight lengths.
void preventOvershoot(Edge& current, Edge& previous, const std::vector<BoundaryLine>& lines,
                      const LocalCoordinateSystem& frame);

}  // namespace CRCommon
