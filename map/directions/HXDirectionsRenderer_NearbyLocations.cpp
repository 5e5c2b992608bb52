// The names and icons of the locations nearest to the drawn path's start and end, put on
// the leg markers. The search runs on the location service's queue and the icons load on
// the image provider's; everything they answer comes back to the main queue, where
// answers for an earlier refresh are dropped.
#include <algorithm>
#include <limits>

#include "Public/data/locations/HXLocationService.h"
#include "Public/data/locations/HXQuery.h"
#include "Public/data/providers/HXImageProvider.h"
#include "map/directions/HXDirectionsRenderer.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {

namespace {

constexpr std::uint64_t kNearbyTake = 50;

double distanceTo(const HXLocation& location, const platform::LocationCoordinate& point) {
  const auto geometry = location.geometry();
  return geometry ? platform::geometryDistance(point, geometry->getCoordinate())
                  : std::numeric_limits<double>::infinity();
}

}  // namespace

std::shared_ptr<HXFilter> HXDirectionsRenderer::nearbyFilterFromCoordinate(
    const HXRouteCoordinate& coordinate) const {
  const double reach = contextualInfoSettings_ ? contextualInfoSettings_->maxDistance() : 0;
  const platform::LocationCoordinate point{coordinate.lat(), coordinate.lng()};
  const auto southWest = platform::geometryOffset(platform::geometryOffset(point, reach, 180), reach, 270);
  const auto northEast = platform::geometryOffset(platform::geometryOffset(point, reach, 90), reach, 0);
  auto bounds = std::make_shared<HXMapExtend>();
  bounds->setSouth(southWest.latitude);
  bounds->setWest(southWest.longitude);
  bounds->setNorth(northEast.latitude);
  bounds->setEast(northEast.longitude);
  auto filter = std::make_shared<HXFilter>();
  filter->setTake(kNearbyTake);
  filter->setFloor(coordinate.zLevel());
  if (contextualInfoSettings_) {
    filter->setTypes(contextualInfoSettings_->types().value_or(std::vector<std::string>{}));
    filter->setCategories(contextualInfoSettings_->categories().value_or(std::vector<std::string>{}));
  }
  filter->setBounds(std::move(bounds));
  return filter;
}

std::vector<std::shared_ptr<HXLocation>> HXDirectionsRenderer::distanceSortedLocations(
    std::vector<std::shared_ptr<HXLocation>> locations, const HXRouteCoordinate& point) {
  if (locations.size() < 2) return locations;
  const platform::LocationCoordinate from{point.lat(), point.lng()};
  std::vector<std::pair<double, std::shared_ptr<HXLocation>>> measured;
  measured.reserve(locations.size());
  for (auto& location : locations)
    measured.emplace_back(location ? distanceTo(*location, from) : std::numeric_limits<double>::infinity(),
                          std::move(location));
  std::stable_sort(measured.begin(), measured.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<HXLocation>> sorted;
  sorted.reserve(measured.size());
  for (auto& [distance, location] : measured) sorted.push_back(std::move(location));
  return sorted;
}

void HXDirectionsRenderer::updateLabelsFromNearbyLocations() {
  const std::uint64_t generation = ++nearbyGeneration_;
  const auto leg = currentLeg();
  if (!contextualInfoSettings_ || !leg || leg->steps().empty() || !leg->steps().front() ||
      !leg->steps().back())
    return;
  const auto step = currentStep();
  const auto start = step ? step->start_location() : leg->steps().front()->start_location();
  const auto end = step ? step->end_location() : leg->steps().back()->end_location();
  if (!start || !end) return;
  const auto startFilter = nearbyFilterFromCoordinate(*start), endFilter = nearbyFilterFromCoordinate(*end);
  std::weak_ptr<HXDirectionsRenderer> weakSelf = weak_from_this();
  // The search waits for the location service's queue, so it runs there rather than
  // holding up the main thread.
  HXLocationService::crcommonLocationServiceQueue()->async([weakSelf, generation,
                                                            service = HXLocationService::sharedInstance(),
                                                            startFilter, endFilter, start, end] {
    const HXQuery query;
    const auto nearest = [&](const HXFilter& filter, const HXRouteCoordinate& point) {
      const auto sorted = distanceSortedLocations(service->getLocationsUsingQuery(query, filter), point);
      return sorted.empty() ? nullptr : sorted.front();
    };
    auto nearestStart = nearest(*startFilter, *start);
    auto nearestEnd = nearest(*endFilter, *end);
    platform::DispatchQueue::main().async([weakSelf, generation, nearestStart, nearestEnd] {
      const auto self = weakSelf.lock();
      if (!self || self->nearbyGeneration_ != generation) return;
      // One count for this block, so that the markers are refreshed once, after the
      // last end is done.
      self->nearbyEndsPending_ = 1;
      if (nearestStart) self->takeNearbyLocation(generation, true, nearestStart);
      if (nearestEnd) self->takeNearbyLocation(generation, false, nearestEnd);
      self->nearbyEndDone(generation);
    });
  });
}

void HXDirectionsRenderer::takeNearbyLocation(std::uint64_t generation, bool start,
                                              const std::shared_ptr<HXLocation>& nearest) {
  ++nearbyEndsPending_;
  auto& label = start ? nearbyStartLabel_ : nearbyEndLabel_;
  auto& icon = start ? nearbyStartIcon_ : nearbyEndIcon_;
  label.reset();
  icon = nullptr;
  const auto scope = contextualInfoSettings_->contentScope();
  if (scope != HXContextualInfoScopeIconOnly) label = nearest->name();
  const auto iconUrl = nearest->iconUrl();
  if (scope == HXContextualInfoScopeNameOnly || !iconUrl || iconUrl->empty()) {
    nearbyEndDone(generation);
    return;
  }
  std::weak_ptr<HXDirectionsRenderer> weakSelf = weak_from_this();
  HXImageProvider::getImageFromUrlStringAsync(
      *iconUrl, [weakSelf, generation, start](HXImagePtr image, std::optional<HXError> error) {
        // The provider may answer on any queue; the renderer is the main thread's.
        platform::DispatchQueue::main().async([weakSelf, generation, start, image = error ? nullptr : image] {
          const auto self = weakSelf.lock();
          if (!self || self->nearbyGeneration_ != generation) return;
          (start ? self->nearbyStartIcon_ : self->nearbyEndIcon_) = image;
          self->nearbyEndDone(generation);
        });
      });
}

void HXDirectionsRenderer::nearbyEndDone(std::uint64_t generation) {
  if (generation != nearbyGeneration_ || --nearbyEndsPending_ > 0) return;
  if (!isRenderingRoute_) return;
  if (currentStep())
    updateLabelsForStep();
  else if (currentLeg())
    updateLabelsForLeg();
}

}  // namespace corvella
