/*
 * Builds walking queries; the form taking points wraps each in a named location and passes through
 * the form taking locations.
 */
#include "Public/routing/HXDirectionsQuery.h"

namespace corvella {

HXDirectionsQuery HXDirectionsQuery::initWithOrigin(std::shared_ptr<HXLocation> origin,
                                                    std::shared_ptr<HXLocation> destination) {
  // Times, way types to avoid and user roles stay absent until the caller sets them.
  HXDirectionsQuery query;
  query.setOrigin(std::move(origin));
  query.setDestination(std::move(destination));
  query.setTravelMode(HXTravelModeWalking);
  return query;
}

HXDirectionsQuery HXDirectionsQuery::initWithOriginPoint(const HXPoint& origin, const HXPoint& destination) {
  return initWithOrigin(HXLocation::initWithPoint(origin, "Origin"),
                        HXLocation::initWithPoint(destination, "Destination"));
}

}  // namespace corvella
