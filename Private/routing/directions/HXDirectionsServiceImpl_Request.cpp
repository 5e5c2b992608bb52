// The work of one directions request after its networks are loaded: which way the trip is
// routed, the entry points and their choice by distance matrices, and the route parts.
#include <cmath>
#include <cstdint>
#include <utility>

#include "Private/routing/directions/HXDirectionsServiceImpl.h"
#include "Private/routing/offline/HXOfflineRoutingService.h"
#include "Public/data/geometry/HXGeometryHelper.h"
#include "Public/routing/HXPropertyClassification.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"

namespace corvella {

namespace {

using EntryPoint = HXDirectionsServiceImpl::EntryPoint;
using EntryPoints = HXDirectionsServiceImpl::EntryPoints;

// Put into loggingParameters_ when a trip involves a vendor request; a trip inside one network
// leaves the entry unset here.
constexpr char kProvider[] = "provider";
constexpr char kMapVendor[] = "google";

HXError noDistanceMatrix(const char* why) {
  return HXSDKError(HXErrorCode::NoDistanceMatrix, {{"msg", std::string(why)}});
}

HXError noPairOfEntryPoints() {
  return HXSDKError(HXErrorCode::NoRoute,
                    {{"msg", std::string("No entry points of the route networks lead to the destination")}});
}

// The boundary bit of a travel mode that is filtered by one (none for none and walking).
std::optional<HXBoundaryType> boundaryBitOf(std::uint64_t travelMode) {
  switch (travelMode) {
    case HXTravelModeNone:
    case HXTravelModeWalking:
      return std::nullopt;
    case HXTravelModeBicycling:
      return HXBoundaryTypeBicycling;
    case HXTravelModeDriving:
      return HXBoundaryTypeDriving;
    // Numbers above HXTravelModeTransit would land here too, so prioritizePoints turns them away
    // before it asks for a bit.
    default:
      return HXBoundaryTypeTransit;
  }
}

// Nulls are dropped and the order is kept, so a list that was ordered before this call stays
// ordered.
EntryPoints withAnyBit(const EntryPoints& points, HXBoundaryType bits) {
  EntryPoints kept;
  for (const auto& point : points)
    if (point && (point->boundaryType() & bits) != 0) kept.push_back(point);
  return kept;
}

// A cell's duration in whole seconds; none when it is missing, not a number, negative or
// beyond any real trip.
std::optional<std::int64_t> durationOf(const HXDistanceMatrixElements& element) {
  // Up to this limit the cast below cannot overflow, and a sum of three durations stays near
  // 2.7e16, far under the 64-bit maximum of about 9.2e18.
  constexpr double kLongest = 9007199254740992.0;  // 2^53
  if (!element.duration()) return std::nullopt;
  const double value = element.duration()->value();
  if (!std::isfinite(value) || value < 0 || value > kLongest) return std::nullopt;
  // The fraction is cut off: 90.7 seconds count as 90.
  return static_cast<std::int64_t>(value);
}

// Whether the result has the asked shape: at least `rows` rows of at least `elements`
// cells each, and a usable duration in every asked cell that is "OK".
bool hasAskedShape(const HXDistanceMatrixResult& result, std::size_t rows, std::size_t elements) {
  if (result.rows().size() < rows) return false;
  for (std::size_t i = 0; i < rows; ++i) {
    const auto& row = result.rows()[i];
    if (!row || row->elements().size() < elements) return false;
    for (std::size_t j = 0; j < elements; ++j) {
      const auto& cell = row->elements()[j];
      // A cell with another status passes without a duration, since okDuration skips it later; one
      // unusable pair must not reject the whole matrix.
      if (!cell || (cell->status() == "OK" && !durationOf(*cell))) return false;
    }
  }
  return true;
}

// The duration of a cell that is "OK" (its shape checked before).
std::optional<std::int64_t> okDuration(const HXDistanceMatrixResult& result, std::size_t row,
                                       std::size_t element) {
  const auto& cell = *result.rows()[row]->elements()[element];
  return cell.status() == "OK" ? durationOf(cell) : std::nullopt;
}

}  // namespace

// Orders the points against one end of the trip, then filters them without changing that order.
// The order matters later: fetchRouteParts keeps the leading entries when it cuts a list, and
// onDistanceMatrixesReady prefers the earlier of two equally long ways.
HXDirectionsServiceImpl::EntryPoints HXDirectionsServiceImpl::prioritizePoints(const EntryPoints& points,
                                                                               std::uint64_t travelMode,
                                                                               const HXPoint& start,
                                                                               const HXPoint& end) {
  if (travelMode > HXTravelModeTransit) return {};
  // prioritizeOriginEntryPoints passes the end that lies in the points' own network as `start`.
  // Modes numbered from driving upward are thus ordered against that near end, lower ones against
  // the far end.
  const HXPoint& reference = travelMode >= HXTravelModeDriving ? start : end;
  std::vector<std::shared_ptr<HXPoint>> unordered;
  for (const auto& point : points)
    if (point) unordered.push_back(point);
  EntryPoints ordered;
  // The cast holds as long as orderPoints returns the pointers it was given, which all came from
  // entry points.
  for (const auto& point : HXGeometryHelper::orderPoints(unordered, reference))
    ordered.push_back(std::static_pointer_cast<HXRouteNetworkEntryPoint>(point));

  // Points carrying the mode's own bit win. When none has it, walking and administrative points
  // serve instead, so a driving trip to a network with walking entrances alone still gets those.
  // The result can be empty.
  if (const auto bit = boundaryBitOf(travelMode)) {
    auto kept = withAnyBit(ordered, *bit);
    if (!kept.empty()) return kept;
  }
  return withAnyBit(ordered, HXBoundaryTypeWalking | HXBoundaryTypeAdministrative);
}

std::string HXDirectionsServiceImpl::getTravelModeForCorvellaPart(
    const HXRouteNetworkEntryPoint& entryPoint) const {
  // The driving or bicycling bit decides even when the point carries other bits: from such a point
  // the trip goes on by foot inside the network.
  if ((entryPoint.boundaryType() & (HXBoundaryTypeDriving | HXBoundaryTypeBicycling)) != 0) return "walking";
  return travelMode();
}

void HXDirectionsServiceImpl::populateEntryPointLabel(HXRoute& route,
                                                      const HXRouteNetworkEntryPoint& entryPoint) {
  if (route.legs().empty() || !route.legs().front()) return;
  const auto& leg = *route.legs().front();
  const auto label = entryPoint.label();
  if (leg.start_location()) leg.start_location()->setLabel(label);
  if (!leg.steps().empty() && leg.steps().front() && leg.steps().front()->start_location())
    leg.steps().front()->start_location()->setLabel(label);
}

// Returns a copy made under mutex_. onDistanceMatrixesReady calls this and the two list getters
// while storeMatrix holds answersMutex_, so the lock order is answersMutex_ first, then mutex_;
// taking them the other way round could deadlock.
std::optional<std::string> HXDirectionsServiceImpl::destinationVenueGraphId() const {
  platform::MutexLock lock(mutex_);
  return destinationVenueGraphId_;
}

HXDirectionsServiceImpl::EntryPoints HXDirectionsServiceImpl::originEntryPoints() const {
  platform::MutexLock lock(mutex_);
  return originEntryPoints_;
}

HXDirectionsServiceImpl::EntryPoints HXDirectionsServiceImpl::destinationEntryPoints() const {
  platform::MutexLock lock(mutex_);
  return destinationEntryPoints_;
}

HXDirectionsServiceImpl::EntryPoint HXDirectionsServiceImpl::bestOriginEntry() const {
  platform::MutexLock answers(answersMutex_);
  return bestOriginEntry_;
}

HXDirectionsServiceImpl::EntryPoint HXDirectionsServiceImpl::bestDestinationEntry() const {
  platform::MutexLock answers(answersMutex_);
  return bestDestinationEntry_;
}

bool HXDirectionsServiceImpl::hasEnded() const {
  platform::MutexLock answers(answersMutex_);
  return ended_;
}

// Takes all fields under one lock, so callers work on a matching set and need not hold mutex_
// while they call the providers. The graph ids are those analyse has stored.
HXDirectionsServiceImpl::Trip HXDirectionsServiceImpl::trip() const {
  platform::MutexLock lock(mutex_);
  return {request_, origin_->geometry(), destination_->geometry(), originVenueGraphId_,
          destinationVenueGraphId_};
}

// Replaces the ends, their floors and the mode; all else in the request, such as the ways to avoid
// and the times, carries over from the whole trip.
HXRouteRequest HXDirectionsServiceImpl::partOfTrip(const Trip& trip, const HXPoint& from, const HXPoint& to,
                                                   std::string travelMode) {
  auto part = trip.request;
  part.from = from.getCoordinate();
  part.fromFloor = from.zIndex();
  part.to = to.getCoordinate();
  part.toFloor = to.zIndex();
  part.travelMode = std::move(travelMode);
  return part;
}

// Chooses among three ways: both ends outside the networks give one vendor route, both in the same
// network give one network route, and other trips are split at entry points.
void HXDirectionsServiceImpl::analyse(const HXRouteNetworkData& networks) {
  if (hasEnded()) return;  // timed out or cancelled while the networks loaded
  {
    platform::MutexLock lock(mutex_);
    originVenueGraphId_ = networks.getGraphIdFromPoint(*origin_->geometry());
    destinationVenueGraphId_ = networks.getGraphIdFromPoint(*destination_->geometry());
  }
  const auto t = trip();
  const auto& originGraph = t.originGraph;
  const auto& destinationGraph = t.destinationGraph;
  if (!originGraph && !destinationGraph) return routeOutdoors();
  if (originGraph && destinationGraph && *originGraph == *destinationGraph)
    return routeInsideNetwork(*originGraph);

  std::optional<HXAccessTokens> tokens;
  if (!t.request.userRoles->empty())
    tokens = HXOfflineRoutingService::accessTokensForUserRoles(t.request.userRoles);
  const auto entryPointsOf = [&](const std::optional<std::string>& graphId) {
    // An end outside the networks gets an empty list; fetchRouteParts tells it from a network
    // without usable points by the graph id.
    return graphId ? networks.networkEntryPointsForRoutingGraphId(*graphId, tokens) : EntryPoints{};
  };
  // The parts are numbered in travel order: origin network, outdoors, destination network. When
  // one end is outside, its network part falls away and two remain. Matrices and route parts share
  // this numbering.
  const std::size_t slots = originGraph && destinationGraph ? 3 : 2;
  {
    platform::MutexLock lock(mutex_);
    loggingParameters_[kProvider] = kMapVendor;
  }
  // The slots must exist before a request starts, because storeMatrix drops an answer whose slot
  // is out of range.
  layOutMatrixSlots(slots);
  layOutRouteSlots(slots);
  prioritizeOriginEntryPoints(entryPointsOf(originGraph), entryPointsOf(destinationGraph));

  const auto originPoints = originEntryPoints();
  const auto destinationPoints = destinationEntryPoints();
  // An outside end has an empty list, so one point on each side means two networks with nothing to
  // choose, and the matrices are skipped. A single point with the other end outside still goes
  // through fetchRouteParts.
  if (originPoints.size() == 1 && destinationPoints.size() == 1) {
    {
      platform::MutexLock answers(answersMutex_);
      bestOriginEntry_ = originPoints.front();
      bestDestinationEntry_ = destinationPoints.front();
    }
    doRouting();
  } else {
    fetchRouteParts();
  }
}

void HXDirectionsServiceImpl::routeOutdoors() {
  {
    platform::MutexLock lock(mutex_);
    loggingParameters_[kProvider] = kMapVendor;
  }
  const auto t = trip();
  const auto& request = t.request;
  // One vendor route is the whole answer, so it bypasses the part slots. The captured self keeps
  // the service alive until the answer arrives.
  routingProvider()->getGoogleRoutingFrom(
      t.from->latLngString(), t.to->latLngString(), request.travelMode, request.avoid, request.departureTime,
      request.arrivalTime,
      [self = shared_from_this()](std::shared_ptr<HXRoute> route, std::optional<HXError> error) {
        self->deliverDirectly(std::move(route), std::move(error));
      });
}

void HXDirectionsServiceImpl::routeInsideNetwork(const std::string& graphId) {
  const auto t = trip();
  // The graph is named through setVenue and not as an argument of getRoute, so this call has to
  // come first.
  routingProvider()->setVenue(graphId);
  routingProvider()->getRoute(
      t.request, [self = shared_from_this()](std::shared_ptr<HXRoute> route, std::optional<HXError> error) {
        if (route) fixupStepInstructions(*route);
        self->deliverDirectly(std::move(route), std::move(error));
      });
}

// Fills the lists of both ends. Each text list runs parallel to its point list, so index i in a
// matrix built from the texts also names point i; reordering one list alone would pick wrong entry
// points.
void HXDirectionsServiceImpl::prioritizeOriginEntryPoints(const EntryPoints& originPoints,
                                                          const EntryPoints& destinationPoints) {
  const auto texts = [](const EntryPoints& points) {
    std::vector<std::string> out;
    out.reserve(points.size());
    for (const auto& point : points) out.push_back(point->latLngString());
    return out;
  };
  platform::MutexLock lock(mutex_);
  const auto mode = as_HXTravelMode(request_.travelMode);
  const auto& from = *origin_->geometry();
  const auto& to = *destination_->geometry();
  // The ends are swapped for the destination's points, so that `start` is again the end inside
  // their own network.
  destinationEntryPoints_ = prioritizePoints(destinationPoints, mode, to, from);
  destinationEntryPointStringsGoogle_ = texts(destinationEntryPoints_);
  originEntryPoints_ = prioritizePoints(originPoints, mode, from, to);
  originEntryPointStringsGoogle_ = texts(originEntryPoints_);
}

// Asks for one matrix per part. With n origin and m destination points in two networks, slot 0 is
// 1 by n, slot 1 is n by m and slot 2 is m by 1. With one network, the vendor's matrix is the one
// whose other side is a single location.
void HXDirectionsServiceImpl::fetchRouteParts() {
  const auto t = trip();
  const auto& originGraph = t.originGraph;
  const auto& destinationGraph = t.destinationGraph;
  std::vector<std::string> originTexts, destinationTexts;
  {
    platform::MutexLock lock(mutex_);
    originTexts = originEntryPointStringsGoogle_;
    destinationTexts = destinationEntryPointStringsGoogle_;
  }
  if ((originGraph && originTexts.empty()) || (destinationGraph && destinationTexts.empty()))
    return endWithError(noDistanceMatrix("A route network has no entry point open to this trip"));

  // An end outside every network is one location of the vendor's matrix.
  const auto [originCount, destinationCount] =
      matrixSize(originGraph ? originTexts.size() : 1, destinationGraph ? destinationTexts.size() : 1);
  // Cutting from the back keeps index i on the same entry point as in the full lists. An outside
  // end keeps no texts; its own location is put in for the vendor below.
  originTexts.resize(originGraph ? originCount : 0);
  destinationTexts.resize(destinationGraph ? destinationCount : 0);

  const auto self = shared_from_this();
  // The asked size travels with the callback, so storeMatrix can check the answer against it
  // before a cell is read by index.
  const auto into = [&self](std::size_t slot, std::size_t rows, std::size_t elements) {
    return [self, slot, rows, elements](std::shared_ptr<HXDistanceMatrixResult> result,
                                        std::optional<HXError> error) {
      self->storeMatrix(slot, std::move(result), std::move(error), rows, elements);
    };
  };
  const auto& mode = t.request.travelMode;
  const auto& avoid = t.request.avoid;
  const auto& depart = t.request.departureTime;
  const auto& arrive = t.request.arrivalTime;
  const auto& matrices = distanceMatrix();
  if (originGraph) {
    matrices->setGraphId(originGraph);
    matrices->getDistanceMatrixWithOrigins({t.from->description()}, originTexts, mode, avoid, depart, arrive,
                                           into(0, 1, originTexts.size()));
  }
  const auto vendorOrigins = originGraph ? originTexts : std::vector<std::string>{t.from->latLngString()};
  const auto vendorDestinations =
      destinationGraph ? destinationTexts : std::vector<std::string>{t.to->latLngString()};
  matrices->getGoogleDistanceMatrixWithOrigins(
      vendorOrigins, vendorDestinations, mode, avoid, depart, arrive,
      into(originGraph ? 1 : 0, vendorOrigins.size(), vendorDestinations.size()));
  if (destinationGraph) {
    // Both networks use the same matrix object, so the graph has to be set anew before the second
    // network request.
    matrices->setGraphId(destinationGraph);
    matrices->getDistanceMatrixWithOrigins(destinationTexts, {t.to->description()}, mode, avoid, depart,
                                           arrive, *t.request.userRoles,
                                           into(originGraph ? 2 : 1, destinationTexts.size(), 1));
  }
}

// Accepts one answer per slot. The outcome is decided under answersMutex_ but acted on after its
// release, since doRouting takes that mutex again.
void HXDirectionsServiceImpl::storeMatrix(std::size_t slot, std::shared_ptr<HXDistanceMatrixResult> result,
                                          std::optional<HXError> error, std::size_t rows,
                                          std::size_t elements) {
  std::optional<HXError> failure;
  MatrixCheck check = MatrixCheck::Waiting;
  {
    platform::MutexLock answers(answersMutex_);
    // Answers after the end of the request, and second answers for a filled slot, are ignored. As
    // a slot is filled once, the check reports Complete just for the answer that fills the last
    // one.
    if (ended_ || slot >= matrixResults_.size() || matrixResults_[slot]) return;
    if (!result) {
      failure = error.value_or(HXSDKError(HXErrorCode::NoDistanceMatrix));
    } else if (result->status() == "OK" && !hasAskedShape(*result, rows, elements)) {
      failure = noDistanceMatrix("A distance matrix does not have the asked size or cannot be read");
    } else {
      // A matrix whose status is not "OK" is stored without a shape check; onDistanceMatrixesReady
      // reports it as Failed before a cell is read.
      matrixResults_[slot] = std::move(result);
      matrixShapes_[slot] = {rows, elements};
      check = onDistanceMatrixesReady();
      if (check == MatrixCheck::Failed) failure = noDistanceMatrix("A distance matrix has no result");
    }
  }
  if (failure) return endWithError(*failure);
  if (check == MatrixCheck::Complete) doRouting();
}

// The caller must hold answersMutex_, as the results and best entries are used directly. Slots are
// checked in order, so an empty slot before a failed one still gives Waiting.
HXDirectionsServiceImpl::MatrixCheck HXDirectionsServiceImpl::onDistanceMatrixesReady() {
  for (const auto& matrix : matrixResults_) {
    if (!matrix) return MatrixCheck::Waiting;
    if (matrix->status() != "OK") return MatrixCheck::Failed;
  }
  // Every index below is within the asked sizes, which the shape check of each result
  // and the entry-point lists (the matrices were asked for with their first entries) cover.
  const bool destinationInNetwork = destinationVenueGraphId().has_value();
  const auto originPoints = originEntryPoints();
  const auto destinationPoints = destinationEntryPoints();
  const auto& m0 = *matrixResults_[0];
  const auto& m1 = *matrixResults_[1];
  // The first matrix has one asked row, so its cells are the entry points next to the origin's
  // side: those of the origin network, or those of the destination network when the origin is
  // outside.
  const std::size_t firstSide = matrixShapes_[0].second;
  std::optional<std::int64_t> best;  // sums in 64 bits: no overflow for any real durations
  for (std::size_t i = 0; i < firstSide; ++i) {
    const auto a = okDuration(m0, 0, i);
    if (!a) continue;
    if (matrixResults_.size() == 2) {
      const auto b = okDuration(m1, i, 0);
      // On equal sums the earlier point stays: after 60 + 300 = 360, a later 100 + 260 = 360
      // changes nothing.
      if (!b || (best && *a + *b >= *best)) continue;
      best = *a + *b;
      // With a single network its chosen point goes into bestOriginEntry_ even when it belongs to
      // the destination. bestDestinationEntry_ is left alone, and doRouting tells the cases apart
      // by it.
      bestOriginEntry_ = destinationInNetwork ? destinationPoints[i] : originPoints[i];
      continue;
    }
    const auto& m2 = *matrixResults_[2];
    // Point j is a column of the vendor's matrix and a row of the last one. With a = 60, b = 600
    // and 500, c = 30 and 200, the sums are 690 and 760, so the first j wins despite its longer
    // outdoor part.
    for (std::size_t j = 0; j < matrixShapes_[1].second; ++j) {
      const auto b = okDuration(m1, i, j);
      const auto c = okDuration(m2, j, 0);
      if (!b || !c || (best && *a + *b + *c >= *best)) continue;
      best = *a + *b + *c;
      bestOriginEntry_ = originPoints[i];
      bestDestinationEntry_ = destinationPoints[j];
    }
  }
  // Complete means that all matrices were read, not that a pair was found; without one,
  // bestOriginEntry_ stays empty and doRouting ends with an error.
  return MatrixCheck::Complete;
}

// Requests the parts through the chosen entry points, each into its slot in travel order. It is
// reached from analyse when there is no choice, or from storeMatrix after the last matrix.
void HXDirectionsServiceImpl::doRouting() {
  EntryPoint bestOrigin, bestDestination;
  {
    platform::MutexLock answers(answersMutex_);
    bestOrigin = bestOriginEntry_;
    bestDestination = bestDestinationEntry_;
  }
  const auto t = trip();
  const auto& [request, from, to, originGraph, destinationGraph] = t;
  const auto& mode = request.travelMode;
  const auto& avoid = request.avoid;
  const auto& depart = request.departureTime;
  const auto& arrive = request.arrivalTime;
  if (!bestOrigin) return endWithError(noPairOfEntryPoints());
  // The request may have ended since the last matrix came in; this spares the provider needless
  // requests.
  if (hasEnded()) return;

  const auto self = shared_from_this();
  // A label is passed just for the part that begins at the destination network's entry point,
  // whose first location then shows that point's name.
  const auto into = [&self](std::size_t slot, EntryPoint labelledAt = nullptr) {
    return [self, slot, labelledAt](std::shared_ptr<HXRoute> route, std::optional<HXError> error) {
      if (route && labelledAt) populateEntryPointLabel(*route, *labelledAt);
      self->storeRoutePart(slot, std::move(route), std::move(error));
    };
  };
  const auto& provider = routingProvider();
  if (bestDestination) {
    provider->setVenue(*originGraph);
    provider->getRoute(partOfTrip(t, *from, *bestOrigin, mode), into(0));
    provider->getGoogleRoutingFrom(bestOrigin->latLngString(), bestDestination->latLngString(), mode, avoid,
                                   depart, arrive, into(1));
    // The provider is shared by both network parts, so the venue is switched between their
    // getRoute calls; moving this line up would route the first part in the wrong graph.
    provider->setVenue(*destinationGraph);
    provider->getRoute(partOfTrip(t, *bestDestination, *to, getTravelModeForCorvellaPart(*bestDestination)),
                       into(2, bestDestination));
  } else if (originGraph) {
    provider->setVenue(*originGraph);
    provider->getRoute(partOfTrip(t, *from, *bestOrigin, mode), into(0));
    provider->getGoogleRoutingFrom(bestOrigin->latLngString(), to->latLngString(), mode, avoid, depart,
                                   arrive, into(1));
  } else {
    // Here bestOrigin is an entry point of the destination network: the vendor's part ends at it
    // and the network's part starts from it.
    provider->getGoogleRoutingFrom(from->latLngString(), bestOrigin->latLngString(), mode, avoid, depart,
                                   arrive, into(0));
    provider->setVenue(*destinationGraph);
    provider->getRoute(partOfTrip(t, *bestOrigin, *to, getTravelModeForCorvellaPart(*bestOrigin)),
                       into(1, bestOrigin));
  }
}

}  // namespace corvella
