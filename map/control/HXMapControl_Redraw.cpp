// Marker redraws: a snapshot of the eligible locations' markers and the camera taken on the
// main thread, the rectangles, opacities, clusters and hiding worked out on the marker
// redraw queue, and the result applied on the main thread again. While the camera keeps
// moving, redraws that a newer one made stale are cancelled.
#include <chrono>
#include <cmath>
#include <string>

#include "map/control/HXMapControl.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "map/redraw/HXLocationDisplayMetadata.h"
#include "map/redraw/HXMarkerRedraw.h"
#include "map/rules/HXDisplayRuleManager.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/operation.h"
#include "platform/foundation/text.h"

namespace corvella {

namespace {

// A redraw asked for this soon after the last applied one cancels even the running one.
constexpr double kStaleRedrawWindow = 0.25;

double monotonicSeconds() {
  return std::chrono::duration<double>(platform::clock().monotonicNow().time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<platform::OperationQueue> HXMapControl::markerRedrawQueue() {
  if (!markerRedrawQueue_)
    markerRedrawQueue_ = std::make_shared<platform::OperationQueue>("HXMapControl.markerRedrawQueue", 1);
  return markerRedrawQueue_;
}

void HXMapControl::queueMarkerRedrawOperation(const std::shared_ptr<platform::Operation>& operation) {
  if (!operation) return;
  const auto queue = markerRedrawQueue();
  if (queue->operationCount() > 0) {
    queue->setSuspended(true);
    const auto queued = queue->operations();
    if (monotonicSeconds() - latestTimeOfIconRedraw_ < kStaleRedrawWindow) {
      for (const auto& stale : queued) stale->cancel();
    } else {
      // The first is running or about to: it may finish.
      for (std::size_t i = 1; i < queued.size(); ++i) queued[i]->cancel();
    }
    queue->setSuspended(false);
  }
  queue->addOperation(operation);
}

void HXMapControl::redrawMarkerIcons() {
  const auto projection = map_->projection();
  // Until the map view has a size no marker has a place on screen; the next change asks again.
  if (std::isnan(projection.pointForCoordinate({10, 10}).x)) return;

  // A search result without clustering shows every marker in full, with no work queued.
  if (!enableConflictResolutionByClustering_ && searchResult_ && !searchResult_->empty()) {
    replaceCurrentClusterMarkersWith(std::nullopt);
    for (const auto& location : locationsEligibleForDisplay_) {
      if (const auto marker = markerMngr_->markerForLocation(location)) {
        marker->setOpacity(1);
        marker->setTappable(true);
      }
    }
    return;
  }

  auto redraw = std::make_shared<HXMarkerRedraw>();
  auto& snapshot = redraw->snapshot;
  const auto& eligible = locationsEligibleForDisplay_;
  if (selectedLocation_ && selectedLocation_->locationId()) {
    for (std::size_t i = 0; i < eligible.size(); ++i) {
      if (eligible[i]->locationId() == selectedLocation_->locationId()) {
        snapshot.selectedIndex = i;
        break;
      }
    }
  }
  redraw->camera = HXRedrawCameraGeometry::ofMap(*map_);
  snapshot.cameraTarget = map_->camera().target;
  redraw->clustering = enableConflictResolutionByClustering_;
  redraw->hiding = enableConflictResolutionByHiding_;
  redraw->hidingUnderRoute = enableConflictResolutionByHidingRouteOverlap_;

  redraw->ghosts = enableGhostMarkers_;
  redraw->projection = projection;
  redraw->markerManager = markerMngr_;
  redraw->clusterMarkerIndexBefore = clusterMarkerIndex_;
  if (!clusterMarkerIndex_) redraw->clusterMarkersBefore = clusterMarkers_;
  redraw->clusterMarkersGeneration = clusterMarkersGeneration_;
  if (eligibleMarkers_ && eligibleMarkers_->size() == eligible.size()) {
    redraw->knownMarkers = eligibleMarkers_;
    redraw->knownMarkersGeneration = eligibleMarkersGeneration_;
  }

  // The markers, their positions and screen points are looked up on the redraw queue;
  // what belongs to the locations and their rules is read here.
  const auto rules = HXDisplayRuleManager::sharedInstance();
  const std::int32_t floor = currentFloor_.value_or(0);
  snapshot.records.reserve(eligible.size());
  std::vector<std::shared_ptr<HXLocationDisplayRule>> effectiveRules;
  effectiveRules.reserve(eligible.size());
  for (const auto& location : eligible)
    effectiveRules.push_back(rules->getEffectiveDisplayRuleForLocation(*location));
  markerMngr_->updateLocation2DModelsForLocations(eligible, effectiveRules, floor, map_);
  // The location records live in one block that each of them shares, instead of one
  // allocation each.
  auto block = std::make_shared<std::vector<HXLocationDisplayMetadata>>();
  block->reserve(eligible.size());
  for (std::size_t i = 0; i < eligible.size(); ++i) {
    const auto& location = eligible[i];
    const auto& rule = effectiveRules[i];
    auto& made = block->emplace_back(location, platform::Point{}, snapshot.records.size(),
                                     rule ? rule->clusteringId() : std::nullopt,
                                     rule ? std::optional<std::int64_t>(rule->displayRank()) : std::nullopt);
    std::shared_ptr<HXLocationDisplayMetadata> record(block, &made);
    if (snapshot.selectedIndex == i) {
      // The selected location never joins a cluster.
      record->setDisplayRank(HXLocationDisplayMetadata::kSelectedRank);
      record->setClusteringId(platform::uuidString());
    }
    snapshot.records.push_back(std::move(record));
  }
  if (const auto leg = currentlyRenderedRouteLeg_) {
    snapshot.renderedRouteLeg = leg;
    snapshot.routeLineRecords =
        HXLocationDisplayMetadata::metadataWithRouteLeg(leg, projection, snapshot.records.size());
    snapshot.records.insert(snapshot.records.end(), snapshot.routeLineRecords.begin(),
                            snapshot.routeLineRecords.end());
  }

  const std::size_t count = snapshot.records.size();
  auto operation =
      platform::BlockOperation::make([weakSelf = weak_from_this(), redraw](platform::BlockOperation& self) {
        auto control = weakSelf.lock();
        if (!control) return;
        redraw->snapshot.isCancelled = [&self] { return self.isCancelled(); };
        const bool finished =
            HXRunMarkerRedraw(*redraw, [raw = control.get()](std::uint32_t count, const std::string& id) {
              return raw->getImageSizeForLocationClusterWithCount(count, id);
            });
        redraw->snapshot.isCancelled = [] { return true; };
        // The control is let go on the main thread, where it is torn down when this was
        // the last reference.
        platform::DispatchQueue::main().async([control = std::move(control), redraw, finished]() mutable {
          if (finished) control->applyMarkerRedraw(*redraw);
          // Letting go of thousands of records is no work for the main thread.
          platform::DispatchQueue::global(platform::Qos::Utility).async([redraw = std::move(redraw)] {});
        });
      });
  operation->setName("markerRedrawOp with " + std::to_string(count) + " items");
  queueMarkerRedrawOperation(operation);
}

void HXMapControl::applyMarkerRedraw(HXMarkerRedraw& redraw) {
  keepClustersAlive_ = redraw.clusters;
  const bool ghosts = enableGhostMarkers_;
  // Every location record's marker is compared here, on the main thread, with what this
  // redraw wants: an earlier redraw's apply step or anything else may have changed it since
  // the redraw was worked out, so only what the marker shows now tells what to set.
  const auto& records = redraw.snapshot.records;
  for (std::size_t tag = 0; tag < records.size(); ++tag) {
    const auto& record = records[tag];
    const auto& location = record->location();
    // Location records come first.
    if (!location) break;
    // The priority the redraw settled on (the area on the first) stays with the location.
    if (location->priority() != record->priority()) location->setPriority(record->priority());
    const auto& marker = tag < redraw.markers.size() ? redraw.markers[tag] : nullptr;
    if (!marker) continue;
    const auto alpha = static_cast<float>(record->targetAlpha());
    // A hidden marker shows faintly, still out of reach of taps.
    const float shown = ghosts && alpha < 0.001f ? 0.1f : alpha;
    if (marker->opacity() != shown) marker->setOpacity(shown);
    const bool tappable = alpha > 0;
    if (marker->isTappable() != tappable) marker->setTappable(tappable);
  }
  // The takeovers were worked out against the cluster markers of the request; when those
  // changed since, they are worked out again here.
  const bool sameClusterMarkers = redraw.clusterMarkersGeneration == clusterMarkersGeneration_;
  applyClusterRecords(redraw.snapshot.records, redraw.markers,
                      sameClusterMarkers ? &redraw.clusterMarkerTakeovers : nullptr);
  // The markers left on the map show the shown cluster records' clusters, in order.
  clusterMarkerIndex_ = redraw.clusterMarkerIndexAfter;
  if (enableConflictResolutionDebugRects_) debug_showMarkerRects(redraw.snapshot.records);
  keepClustersAlive_.clear();
  latestTimeOfIconRedraw_ = monotonicSeconds();
}

}  // namespace corvella
