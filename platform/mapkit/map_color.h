#pragma once
// A colour of the map view kit's overlays: red, green, blue and alpha, each in 0..1.
namespace corvella::platform {

struct MapColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const MapColor&) const = default;
};

}  // namespace corvella::platform
