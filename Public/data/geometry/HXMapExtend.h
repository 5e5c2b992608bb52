#pragma once
// A map extent by its four edges in degrees. All four at 0 stands for no bounds.
#include <string>

#include "platform/foundation/export.h"
#include "platform/mapkit/map_coordinate_bounds.h"

namespace corvella {

class CORVELLA_EXPORT HXMapExtend {
 public:
  HXMapExtend() = default;
  // North and east from the bounds' north-east corner, south and west from its south-west corner.
  explicit HXMapExtend(const corvella::platform::MapCoordinateBounds& bounds);

  double south() const { return south_; }
  void setSouth(double south) { south_ = south; }
  double west() const { return west_; }
  void setWest(double west) { west_ = west; }
  double north() const { return north_; }
  void setNorth(double north) { north_ = north; }
  double east() const { return east_; }
  void setEast(double east) { east_ = east; }

  // Every edge within the double epsilon of 0.
  bool isZero() const;
  // "<HXMapExtend 0x...: n=..., s=..., e=..., w=...>"
  std::string debugDescription() const;

 private:
  double south_ = 0;
  double west_ = 0;
  double north_ = 0;
  double east_ = 0;
};

}  // namespace corvella
