#pragma once
// A two-value vector in the GeoJSON layout: x is the first coordinate, y the second.
#include "Public/data/geometry/HXGeometry.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXVector : public HXGeometry {
 public:
  // The first coordinate; 0 when there is none or it is not a number.
  double x() const { return valueAt(0); }
  // The second coordinate; 0 when there is none or it is not a number.
  double y() const { return valueAt(1); }

  static const corvella::platform::JsonMapping<HXVector>& jsonMapping() {
    static const corvella::platform::JsonMapping<HXVector> mapping{HXGeometry::jsonMapping(), {}};
    return mapping;
  }

 private:
  double valueAt(std::size_t index) const {
    if (!coordinates_.is_array() || coordinates_.size() <= index || !coordinates_[index].is_number())
      return 0;
    return coordinates_[index].get<double>();
  }
};

}  // namespace corvella
