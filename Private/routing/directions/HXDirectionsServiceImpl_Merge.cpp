// Merging the route parts of a request into one route, and the step fix-ups that go with it.
#include <algorithm>
#include <utility>

#include "Private/data/logger/HXLogger.h"
#include "Private/routing/directions/HXDirectionsHelper.h"
#include "Private/routing/directions/HXDirectionsServiceImpl.h"
#include "Public/routing/HXTravelMode.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"
#include "platform/mapkit/encoded_path.h"
#include "platform/mapkit/map_coordinate_bounds.h"

namespace corvella {

namespace {

// Distances and durations add up in single precision; an absent value counts 0.
std::optional<double> sum(std::optional<double> a, std::optional<double> b) {
  return static_cast<double>(static_cast<float>(a.value_or(0)) + static_cast<float>(b.value_or(0)));
}

// The record ends with both values set even where neither side had one, since sum gives 0 for two
// absent values. A template because steps are added to legs, steps to steps, and whole legs to
// legs.
template <class Record, class Part>
void grow(Record& record, const Part& part) {
  record.setDistance(sum(record.distance(), part.distance()));
  record.setDuration(sum(record.duration(), part.duration()));
}

bool isTransit(const std::optional<std::string>& travelMode) {
  return travelMode && platform::lowerAscii(*travelMode) == "transit";
}

template <class Item>
void insertAt(std::vector<Item>& items, std::size_t position, Item item) {
  // The position is clamped to the end, so an insert past the last item appends. A line with no
  // points yet therefore accepts a point at position 1 without an iterator running out of range.
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(position, items.size())),
               std::move(item));
}

std::shared_ptr<HXRouteCoordinate> coordinateAt(const platform::LocationCoordinate& at) {
  auto coordinate = std::make_shared<HXRouteCoordinate>();
  coordinate->setLat(at.latitude);
  coordinate->setLng(at.longitude);
  return coordinate;
}

// The step's line: its coordinates, else its encoded line, else its two ends.
void appendLine(const HXRouteStep& step, platform::MapPath& line) {
  // Coordinates must win over the encoded line: the folds and the thinning edit the coordinates,
  // and an encoded line still present would not show those edits.
  if (!step.geometry().empty()) {
    for (const auto& coordinate : step.geometry())
      if (coordinate) line.addCoordinate({coordinate->lat(), coordinate->lng()});
    return;
  }
  if (step.polyline()) {
    if (auto decoded = platform::pathFromEncodedPath(step.polyline()->points());
        decoded && decoded->count() > 0) {
      for (const auto& coordinate : decoded->coordinates()) line.addCoordinate(coordinate);
      return;
    }
  }
  for (const auto& end : {step.start_location(), step.end_location()})
    if (end) line.addCoordinate({end->lat(), end->lng()});
}

// The bounds and overview line of the whole route, kept as they were when it has no
// positions at all or one off the globe.
void coverWholeRoute(HXRoute& route) {
  platform::MapPath line;
  for (const auto& leg : route.legs())
    if (leg)
      for (const auto& step : leg->steps())
        if (step) appendLine(*step, line);
  if (line.count() == 0) return;
  // A position off the globe has no encoded line: the route keeps what it had.
  auto points = platform::encodedPathFromPath(line);
  if (!points) return;
  const platform::MapCoordinateBounds box(line);
  // Bounds and overview are replaced together, after both early returns, so they describe the same
  // line.
  auto bounds = std::make_shared<HXRouteBounds>();
  bounds->setNortheast(coordinateAt(box.northEast()));
  bounds->setSouthwest(coordinateAt(box.southWest()));
  route.setBounds(std::move(bounds));
  auto overview = std::make_shared<HXEncodedPolyline>();
  overview->setPoints(std::move(*points));
  route.setOverview_polyline(std::move(overview));
}

}  // namespace

// The copy of the first step supplies what the leg itself does not set here, such as the travel
// mode; start, end, duration, distance and coordinates are then overwritten to span the leg.
// Coordinates are joined in step order, so steps with 3 and 4 points give 7.
std::shared_ptr<HXRouteStep> HXDirectionsServiceImpl::createStepFromLeg(const HXRouteLeg& leg) {
  const auto& first = leg.steps().empty() ? nullptr : leg.steps().front();
  auto step = first ? first->copy() : nullptr;
  if (!step) step = std::make_shared<HXRouteStep>();
  step->setStart_location(leg.start_location());
  step->setEnd_location(leg.end_location());
  step->setDuration(leg.duration());
  step->setDistance(leg.distance());
  std::vector<std::shared_ptr<HXRouteCoordinate>> geometry;
  for (const auto& legStep : leg.steps())
    if (legStep) geometry.insert(geometry.end(), legStep->geometry().begin(), legStep->geometry().end());
  step->setGeometry(std::move(geometry));
  return step;
}

void HXDirectionsServiceImpl::generateGeometry(HXRouteStep& step) {
  if (!step.polyline()) return;
  auto decoded = platform::pathFromEncodedPath(step.polyline()->points());
  if (!decoded) return;
  std::vector<std::shared_ptr<HXRouteCoordinate>> geometry;
  geometry.reserve(decoded->count());
  for (const auto& coordinate : decoded->coordinates()) geometry.push_back(coordinateAt(coordinate));
  step.setGeometry(std::move(geometry));
  // Dropping the encoded line makes a second call do nothing. The folds rely on this: they decode
  // a step and insert points, and the later call from fixGoogleRouteRenderingIssues must not
  // overwrite those points.
  step.setPolyline(nullptr);
}

void HXDirectionsServiceImpl::fixGoogleRouteRenderingIssues(HXRoute& route) {
  if (route.legs().empty() || !route.legs().front() || route.legs().front()->steps().empty()) return;
  const auto& first = route.legs().front()->steps().front();
  if (!first || first->steps().empty()) return;
  generateGeometry(*first);
  auto& geometry = first->geometry();
  // Sub-step i pairs with point i + 1 of the line as it came; after a removal the next
  // point has moved into the removed one's place, so the line position stays.
  std::size_t position = 2;
  // With points p0 to p4 and sub-steps s0 to s2, where s1 has no maneuver and s2 has one, i = 1
  // removes p2 and position stays 2, now at p3. Then i = 2 keeps p3 and position becomes 3,
  // leaving p0, p1, p3, p4. Once position passes the end of the line, nothing more is removed.
  for (std::size_t i = 1; i < first->steps().size(); ++i) {
    const auto& subStep = first->steps()[i];
    const bool hasManeuver = subStep && subStep->maneuver() && !subStep->maneuver()->empty();
    if (!hasManeuver && position < geometry.size()) {
      geometry.erase(geometry.begin() + static_cast<std::ptrdiff_t>(position));
    } else {
      ++position;
    }
  }
}

void HXDirectionsServiceImpl::generateStepInstructionsIfNeeded(HXRouteStep& step,
                                                               const HXRouteStep* previousStep) {
  if (step.html_instructions() && !step.html_instructions()->empty()) return;
  if (!step.maneuver() || step.maneuver()->empty()) return;
  // Turning from heading 30 to 120 gives 90. Without a previous step the difference is the step's
  // own heading.
  const double headingDiff = step.heading() - (previousStep ? previousStep->heading() : 0.0);
  step.setHtml_instructions(HXDirectionsHelper::generateStepInstructions(step, previousStep, headingDiff));
}

void HXDirectionsServiceImpl::fixupStepInstructions(HXRoute& route) {
  for (const auto& leg : route.legs()) {
    if (!leg || leg->steps().empty()) continue;
    // The first step is compared with itself, so its heading difference is 0 rather than its
    // absolute heading. The comparison starts afresh in each leg, and again within the sub-steps
    // of each step.
    const HXRouteStep* previous = leg->steps().front().get();
    for (const auto& step : leg->steps()) {
      if (!step) continue;
      generateStepInstructionsIfNeeded(*step, previous);
      if (!step->steps().empty()) {
        const HXRouteStep* previousSubStep = step->steps().front().get();
        for (const auto& subStep : step->steps()) {
          if (!subStep) continue;
          generateStepInstructionsIfNeeded(*subStep, previousSubStep);
          previousSubStep = subStep.get();
        }
      }
      previous = step.get();
    }
  }
}

bool HXDirectionsServiceImpl::travelsByTransit() const { return isTransit(travelMode()); }

// Needs vendorIndex above 0 and a non-null leg there. The index is passed by reference because
// removing the previous leg shifts the vendor leg: own, vendor, own with index 1 becomes vendor,
// own with index 0, which foldNextLeg then relies on.
void HXDirectionsServiceImpl::foldPreviousLeg(std::vector<std::shared_ptr<HXRouteLeg>>& legs,
                                              std::size_t& vendorIndex) const {
  const auto previous = legs[vendorIndex - 1];
  auto& vendor = *legs[vendorIndex];
  const auto mode = travelMode();
  if (!previous) {
    legs.erase(legs.begin() + static_cast<std::ptrdiff_t>(vendorIndex - 1));
    --vendorIndex;
    return;
  }
  // Where the steps go: into the vendor leg, or as sub-steps of its first step when the
  // request travels by transit. Either way the vendor leg's sums and start follow, so that
  // the leg keeps covering its steps.
  const auto receivingStep =
      travelsByTransit() && !vendor.steps().empty() ? vendor.steps().front() : std::shared_ptr<HXRouteStep>();
  // Decoding has to come before the inserts below, because it replaces the step's whole coordinate
  // list.
  if (receivingStep) generateGeometry(*receivingStep);
  std::shared_ptr<HXRouteCoordinate> newStart;
  // When the vendor leg itself begins with a transit step, the previous leg cannot become part of
  // that ride, so it goes in front as one step. When it begins with another mode, such as a walk,
  // the steps join that step as sub-steps.
  if (receivingStep && isTransit(receivingStep->travel_mode())) {
    auto wholeLeg = createStepFromLeg(*previous);
    newStart = wholeLeg->start_location();
    insertAt(vendor.steps(), 0, std::move(wholeLeg));
    grow(vendor, *previous);
    vendor.setStart_location(newStart);
  } else {
    // k counts the steps taken so far and keeps their order at the front: A and B before X and Y
    // give A, X, Y and then A, B, X, Y.
    std::size_t k = 0;
    for (const auto& step : previous->steps()) {
      if (!step) continue;
      if (!newStart) newStart = step->start_location();
      if (receivingStep) {
        insertAt(receivingStep->steps(), k, step);
        // Start points suffice, since one step's end is normally the next one's start. Steps P to
        // Q and Q to R before a line beginning at R put P at 0 and Q at 1, giving P, Q, R.
        if (step->start_location()) insertAt(receivingStep->geometry(), k, step->start_location());
        grow(*receivingStep, *step);
        // The leg grows along with its step, as its sums include that step: a 30 m step joined to
        // a 100 m step of a 500 m leg gives 130 m and 530 m.
        grow(vendor, *step);
      } else {
        step->setTravel_mode(mode);
        insertAt(vendor.steps(), k, step);
        grow(vendor, *step);
      }
      ++k;
    }
    // If no step was taken, newStart is still null, and setting it would erase the start the
    // vendor leg already has.
    if (k > 0) {
      if (receivingStep) receivingStep->setStart_location(newStart);
      vendor.setStart_location(newStart);
    }
  }
  legs.erase(legs.begin() + static_cast<std::ptrdiff_t>(vendorIndex - 1));
  --vendorIndex;
}

// Needs a leg after vendorIndex. Unlike foldPreviousLeg, this folds only when the modes on both
// sides of the joint match; otherwise the next leg stays a leg of its own.
void HXDirectionsServiceImpl::foldNextLeg(std::vector<std::shared_ptr<HXRouteLeg>>& legs,
                                          std::size_t vendorIndex) const {
  const auto next = legs[vendorIndex + 1];
  auto& vendor = *legs[vendorIndex];
  const auto modeOf = [](const std::shared_ptr<HXRouteStep>& step) {
    return as_HXTravelMode(step ? step->travel_mode() : std::nullopt);
  };
  const auto nextFirst = next && !next->steps().empty() ? next->steps().front() : nullptr;
  const auto vendorLast = vendor.steps().empty() ? nullptr : vendor.steps().back();
  if (modeOf(nextFirst) != modeOf(vendorLast)) return;

  const auto mode = travelMode();
  const auto receivingStep = travelsByTransit() ? vendorLast : nullptr;
  if (receivingStep) generateGeometry(*receivingStep);
  if (receivingStep && isTransit(receivingStep->travel_mode())) {
    auto wholeLeg = createStepFromLeg(*next);
    vendor.setEnd_location(wholeLeg->end_location());
    vendor.steps().push_back(std::move(wholeLeg));
    grow(vendor, *next);
  } else if (next) {
    for (const auto& step : next->steps()) {
      if (!step) continue;
      if (receivingStep) {
        receivingStep->steps().push_back(step);
        // Mirrors foldPreviousLeg with end points: a line ending at P, followed by steps P to Q
        // and Q to R, gains Q and R. The end locations are updated per step, so the last one
        // stands.
        if (step->end_location()) receivingStep->geometry().push_back(step->end_location());
        grow(*receivingStep, *step);
        receivingStep->setEnd_location(step->end_location());
        grow(vendor, *step);
        vendor.setEnd_location(step->end_location());
      } else {
        step->setTravel_mode(mode);
        vendor.steps().push_back(step);
        grow(vendor, *step);
        vendor.setEnd_location(step->end_location());
      }
    }
  }
  legs.erase(legs.begin() + static_cast<std::ptrdiff_t>(vendorIndex + 1));
}

// Needs every slot filled. The route of slot 0 is extended in place and returned, so whatever is
// not rewritten here stays as that part had it; legs follow in slot order.
std::shared_ptr<HXRoute> HXDirectionsServiceImpl::mergeRouteParts() {
  auto route = routes_.front();
  auto& legs = route->legs();
  for (std::size_t slot = 1; slot < routes_.size(); ++slot)
    legs.insert(legs.end(), routes_[slot]->legs().begin(), routes_[slot]->legs().end());

  std::optional<std::size_t> vendorIndex;
  // If several legs come from the map vendor, the last one is taken. With none, the legs stay
  // unfolded.
  for (std::size_t i = 0; i < legs.size(); ++i)
    if (legs[i] && legs[i]->routeLegType() == HXRouteLegTypeMapVendor) vendorIndex = i;
  if (vendorIndex) {
    // The previous leg goes first because it changes vendorIndex, and the check for a next leg
    // must use the new index and size.
    if (*vendorIndex > 0) foldPreviousLeg(legs, *vendorIndex);
    if (*vendorIndex + 1 < legs.size()) foldNextLeg(legs, *vendorIndex);
  }
  // These passes need the folded legs: the first step and the neighbours compared for instructions
  // may have changed. The bounds come last so that they cover the thinned line.
  fixGoogleRouteRenderingIssues(*route);
  fixupStepInstructions(*route);
  coverWholeRoute(*route);
  return route;
}

// Runs on the merged route, so it sees the modes the folds wrote. Modes are lower-cased and kept
// once in order of first appearance: "WALKING", "transit", "Walking" give "walking,transit".
// Sub-steps are not looked at.
void HXDirectionsServiceImpl::logUsageEvent(const HXRoute& route) {
  std::vector<std::string> modes;
  for (const auto& leg : route.legs()) {
    if (!leg) continue;
    for (const auto& step : leg->steps()) {
      if (!step || !step->travel_mode()) continue;
      auto mode = platform::lowerAscii(*step->travel_mode());
      if (std::find(modes.begin(), modes.end(), mode) == modes.end()) modes.push_back(std::move(mode));
    }
  }
  std::string travelModes;
  for (const auto& mode : modes) travelModes += (travelModes.empty() ? "" : ",") + mode;
  nlohmann::json parameters = nlohmann::json::object();
  {
    // Taken while the caller holds answersMutex_, so the order is answersMutex_ and then mutex_;
    // taking them the other way round elsewhere could deadlock. The lock is released before the
    // event is sent.
    platform::MutexLock lock(mutex_);
    loggingParameters_["travel_modes"] = travelModes;
    for (const auto& [key, value] : loggingParameters_) parameters[key] = value;
  }
  HXLogger::eventWithName(HXLogEventName::DirectionsRequested, HXLogDomain::Directions,
                          std::move(parameters));
}

void HXDirectionsServiceImpl::onRouteResultsReady() {
  // The check for empty slots matters: with no layout the loop below would find nothing missing,
  // and mergeRouteParts would read the front of an empty vector.
  if (ended_ || routes_.empty()) return;
  for (const auto& route : routes_)
    if (!route) return;
  // Set before merging because the merge changes the stored routes in place and must not run
  // twice.
  ended_ = true;
  auto route = mergeRouteParts();
  logUsageEvent(*route);
  tell(route, std::nullopt);
}

}  // namespace corvella
