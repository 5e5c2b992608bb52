#pragma once
// A live update of the domain type "co2".
#include "Public/data/LiveData/HXLiveUpdate.h"
#include "platform/foundation/measurement.h"

namespace corvella {

class CORVELLA_EXPORT HXCO2LiveUpdate : public HXLiveUpdate {
 public:
  using HXLiveUpdate::HXLiveUpdate;
  // "co2Level", in parts per million.
  platform::Measurement co2Level() const {
    return {doubleProperty("co2Level"), platform::MeasurementUnit::partsPerMillion()};
  }
};

}  // namespace corvella
