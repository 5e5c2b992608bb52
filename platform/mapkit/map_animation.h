#pragma once
// The duration of animated camera moves. A scope sets it for the animations started on
// its thread while it lives (scopes nest; the innermost wins); outside any scope an
// animated move takes kDefaultMapAnimationDuration.
#include <chrono>

#include "platform/dispatch/clock.h"
#include "platform/foundation/export.h"

namespace corvella::platform {

inline constexpr Duration kDefaultMapAnimationDuration = std::chrono::milliseconds(300);

class CORVELLA_EXPORT MapAnimationScope {
 public:
  // A negative duration counts as 0 (the move lands at once).
  explicit MapAnimationScope(Duration duration);
  ~MapAnimationScope();
  MapAnimationScope(const MapAnimationScope&) = delete;
  MapAnimationScope& operator=(const MapAnimationScope&) = delete;

  // The duration an animated move started now on this thread takes.
  static Duration currentDuration();

 private:
  const MapAnimationScope* outer_;
  Duration duration_;
};

}  // namespace corvella::platform
