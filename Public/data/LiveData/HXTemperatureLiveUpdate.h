#pragma once
// A live update of the domain type "temperature".
#include "Public/data/LiveData/HXLiveUpdate.h"
#include "platform/foundation/measurement.h"

namespace corvella {

class CORVELLA_EXPORT HXTemperatureLiveUpdate : public HXLiveUpdate {
 public:
  using HXLiveUpdate::HXLiveUpdate;
  // "temperature", in kelvin.
  platform::Measurement temperature() const {
    return {doubleProperty("temperature"), platform::MeasurementUnit::kelvin()};
  }
};

}  // namespace corvella
