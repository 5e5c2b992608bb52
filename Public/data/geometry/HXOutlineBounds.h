#pragma once
// The outline bounds of a venue or building: every position of every ring (holes too),
// its values read in single precision, made once and kept.
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "platform/foundation/export.h"
#include "platform/mapkit/map_coordinate_bounds.h"

namespace corvella {

class CORVELLA_EXPORT HXOutlineBounds {
 public:
  // The bounds of `rings`, made on the first call; later calls return them unchanged
  // even when the rings have changed meanwhile.
  corvella::platform::MapCoordinateBounds get(const nlohmann::json& rings) const;

 private:
  mutable std::once_flag once_;
  mutable corvella::platform::MapCoordinateBounds bounds_;
};

}  // namespace corvella
