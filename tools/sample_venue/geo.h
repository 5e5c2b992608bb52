#pragma once
// Where the plan lies on the earth: metres east and north of the campus's south-west
// corner in Kongens Lyngby, north of Copenhagen, as degrees rounded to 1e-7.
#include <cmath>

#include "venue_plan.h"

namespace sample_venue {

inline constexpr double kOriginLat = 55.78560;
inline constexpr double kOriginLng = 12.51950;
inline constexpr double kMetresPerDegreeLat = 111320.0;
inline const double kMetresPerDegreeLng = kMetresPerDegreeLat * std::cos(kOriginLat * M_PI / 180.0);

inline double round7(double degrees) { return std::round(degrees * 1e7) / 1e7; }
inline double latOf(const XY& p) { return round7(kOriginLat + p.y / kMetresPerDegreeLat); }
inline double lngOf(const XY& p) { return round7(kOriginLng + p.x / kMetresPerDegreeLng); }

}  // namespace sample_venue
