/*
 * Holds plain coordinate pairs and boxes, and names the JSON keys that fill them. Each mapping is
 * a local static, built on the first call and then shared by reference.
 */
#pragma once
// Latitude/longitude records of the public interface, filled from JSON by their own
// names ("lat", "lng"; "southWest", "northEast").
#include <memory>

#include "platform/foundation/export.h"
#include "platform/json/json_mapping.h"

namespace corvella {

struct CORVELLA_EXPORT HXLatLng {
  // A default record reads (0, 0), which is also a real place.
  double lat = 0;
  double lng = 0;

  static const corvella::platform::JsonMapping<HXLatLng>& jsonMapping() {
    static const corvella::platform::JsonMapping<HXLatLng> mapping{
        {"lat", &HXLatLng::lat, corvella::platform::JsonRequired},
        {"lng", &HXLatLng::lng, corvella::platform::JsonRequired},
    };
    return mapping;
  }
};

struct CORVELLA_EXPORT HXLatLngBounds {
  // Both corners are null in a default box. Copying a box copies the pointers, so the copies share
  // their corners.
  std::shared_ptr<HXLatLng> southWest;
  std::shared_ptr<HXLatLng> northEast;

  static const corvella::platform::JsonMapping<HXLatLngBounds>& jsonMapping() {
    static const corvella::platform::JsonMapping<HXLatLngBounds> mapping{
        {"southWest", &HXLatLngBounds::southWest, corvella::platform::JsonRequired},
        {"northEast", &HXLatLngBounds::northEast, corvella::platform::JsonRequired},
    };
    return mapping;
  }
};

}  // namespace corvella
