/*
 * Scales degree differences by one factor per axis and takes the hypotenuse; the constructor does
 * the trigonometry once, so each distance reuses its factors.
 */
#include "core/search/cheap_ruler.h"

#include <cmath>
#include <numbers>

namespace CRCommon::cheap_ruler {
namespace {

double unitsPerKilometre(CheapRuler::Unit unit) {
  switch (unit) {
    case CheapRuler::Unit::Kilometres:
      return 1.0;
    case CheapRuler::Unit::Miles:
      return 0.621371192237334;
    case CheapRuler::Unit::NauticalMiles:
      return 0.5399568034557235;
    case CheapRuler::Unit::Metres:
      return 1000.0;
    case CheapRuler::Unit::Yards:
      return 1093.6132983377079;
    case CheapRuler::Unit::Feet:
      return 3280.839895013123;
    case CheapRuler::Unit::Inches:
      return 39370.078740157485;
  }
  return 0.0;
}

}  // namespace

CheapRuler::CheapRuler(double latitude, Unit unit) {
  const double f = unitsPerKilometre(unit);
  // cos(2φ) to cos(5φ) by the Chebyshev recurrence from one cosine.
  const double c = std::cos(latitude * std::numbers::pi / 180.0);
  // Each step is cos(nφ) = 2·cos φ·cos((n-1)φ) - cos((n-2)φ). At 60°, c = 0.5 gives -0.5, -1, -0.5
  // and 0.5.
  const double c2 = 2 * c * c - 1;
  const double c3 = 2 * c * c2 - c;
  const double c4 = 2 * c * c3 - c2;
  const double c5 = 2 * c * c4 - c3;
  // At 60° in kilometres this gives about 111.41 per degree of latitude and 55.80 per degree of
  // longitude.
  yFactor = f * (111.13209 - 0.56605 * c2 + 0.0012 * c4);
  xFactor = f * (111.41513 * c - 0.09455 * c3 + 0.00012 * c5);
}

double CheapRuler::distance(const Coordinate& from, const Coordinate& to) const {
  // Squaring drops the sign, so swapping the points changes nothing.
  const double dx = (from.lng - to.lng) * xFactor;
  const double dy = (from.lat - to.lat) * yFactor;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace CRCommon::cheap_ruler
