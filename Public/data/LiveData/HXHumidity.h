#pragma once
// The dimension of relative humidity: one unit, "RH", which is also its base unit; it
// converts to no other dimension.
#include "platform/foundation/export.h"
#include "platform/foundation/measurement.h"

namespace corvella {

class CORVELLA_EXPORT HXHumidity {
 public:
  HXHumidity() = delete;
  static platform::MeasurementUnit relativeHumidity() { return {"humidity", "RH", 1.0, 0.0}; }
  static platform::MeasurementUnit baseUnit() { return relativeHumidity(); }
};

}  // namespace corvella
