/*
 * Keeps each thread's live scopes as a linked list whose head supplies the duration.
 */
#include "platform/mapkit/map_animation.h"

#include <algorithm>

namespace corvella::platform {

namespace {
thread_local const MapAnimationScope* innermostScope = nullptr;
}  // namespace

MapAnimationScope::MapAnimationScope(Duration duration)
    : outer_(innermostScope), duration_(std::max(duration, Duration::zero())) {
  innermostScope = this;
}

// Correct only when scopes end innermost first, on the thread that created them.
MapAnimationScope::~MapAnimationScope() { innermostScope = outer_; }

Duration MapAnimationScope::currentDuration() {
  return innermostScope ? innermostScope->duration_ : kDefaultMapAnimationDuration;
}

}  // namespace corvella::platform
