#pragma once
// A live update of the domain type "humidity".
#include "Public/data/LiveData/HXHumidity.h"
#include "Public/data/LiveData/HXLiveUpdate.h"
#include "platform/foundation/measurement.h"

namespace corvella {

class CORVELLA_EXPORT HXHumidityLiveUpdate : public HXLiveUpdate {
 public:
  using HXLiveUpdate::HXLiveUpdate;
  // "relativeHumidity", in the unit "RH".
  platform::Measurement relativeHumidity() const {
    return {doubleProperty("relativeHumidity"), HXHumidity::relativeHumidity()};
  }
};

}  // namespace corvella
