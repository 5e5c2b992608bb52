#pragma once
// A fast local distance: near one latitude the earth is treated as flat, with one
// factor per axis taken from a cosine series, so a distance costs a few
// multiplications and one square root instead of a great-circle formula.
#include <cstdint>

#include "core/records/coordinate.h"

namespace CRCommon::cheap_ruler {

class CheapRuler {
 public:
  enum class Unit : std::int32_t {
    Kilometres = 0,
    Miles = 1,
    NauticalMiles = 2,
    Metres = 3,
    Yards = 4,
    Feet = 5,
    Inches = 6,
  };

  // A ruler valid near `latitude` (degrees). An unknown unit gives factors of 0.
  CheapRuler(double latitude, Unit unit);

  // Distance in the ruler's unit; longitudes are not wrapped across ±180°.
  double distance(const Coordinate& from, const Coordinate& to) const;

  double yFactor;  // units per degree of latitude
  double xFactor;  // units per degree of longitude at the ruler's latitude
};

}  // namespace CRCommon::cheap_ruler
