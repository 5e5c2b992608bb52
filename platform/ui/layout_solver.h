#pragma once
// Solving the active constraints of a view tree for the frames of its views.
//
// Each view the constraints reach (and its superviews) has a position and a size on each
// axis, in the root's bounds coordinates. In order of importance:
//   1. the root's place (its size too unless the constraints decide it), and the frames of
//      views that take their frames as given;
//   2. the constraints, by priority (the earlier activated first among equals); one that
//      contradicts those before it is left out (logged when it is required);
//   3. the intrinsic content sizes of the constrained views;
//   4. the present sizes, then positions, of the constrained views: what the constraints
//      leave open stays where it is.
// Constraints between views of different trees are skipped.
#include "platform/foundation/export.h"
#include "platform/ui/view.h"

namespace corvella::platform {

// Sets the frames of the constrained views of the tree under `root`; a view whose size
// changes asks for layout.
CORVELLA_EXPORT void solveConstraints(View& root);

}  // namespace corvella::platform
