/*
 * Copies the four edges out of a platform bounds object and answers two things about them: whether
 * they are all effectively zero, and how they read as text.
 */
#include "Public/data/geometry/HXMapExtend.h"

#include <cmath>
#include <limits>

#include "Private/data/geometry/HXGeometryFormatting.h"

namespace corvella {

HXMapExtend::HXMapExtend(const corvella::platform::MapCoordinateBounds& bounds)
    : south_(bounds.southWest().latitude),
      west_(bounds.southWest().longitude),
      north_(bounds.northEast().latitude),
      east_(bounds.northEast().longitude) {}

bool HXMapExtend::isZero() const {
  // Epsilon is about 2.2e-16, so it absorbs rounding residue only: an edge at 0.000001 degrees
  // already makes the result false, and so does a NaN edge.
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  return std::fabs(south_) <= epsilon && std::fabs(west_) <= epsilon && std::fabs(north_) <= epsilon &&
         std::fabs(east_) <= epsilon;
}

std::string HXMapExtend::debugDescription() const {
  return "<HXMapExtend " + hxGeometryAddressText(this) + ": n=" + hxGeometryNumberText(north_) +
         ", s=" + hxGeometryNumberText(south_) + ", e=" + hxGeometryNumberText(east_) +
         ", w=" + hxGeometryNumberText(west_) + ">";
}

}  // namespace corvella
