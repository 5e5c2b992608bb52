// Live data on the map: the live topics of what is in view, held through the live-data
// manager; badges built for locations with fresh live values on one process-wide
// concurrent queue and applied as location rules on the main thread; the application's
// handlers called in place of badges for their types.
#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

#include "Private/data/logger/HXLogger.h"
#include "Public/data/LiveData/HXLiveDataManager.h"
#include "Public/data/LiveData/HXLiveTopicCriteria.h"
#include "Public/data/LiveData/HXLiveUpdate.h"
#include "corvella_build_config.h"
#include "map/control/HXMapControl.h"
#include "map/livedata/HXLiveBadge.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/graphics/main_screen.h"

namespace corvella {

namespace {

// Up to this many candidates get topics of their own; more get one venue topic per type.
constexpr std::size_t kMaxCandidatesForOwnTopics = 99;
// A floor is subscribed when it covers more than this share of the screen (percent), or
// when the camera is closer than kFloorZoom.
constexpr double kFloorCoverage = 5.0;
constexpr float kFloorZoom = 20.5f;

platform::DispatchQueue& processingQueue() {
  static const auto queue = platform::DispatchQueue::makeConcurrent(
      std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".LiveRenderingQueue");
  return *queue;
}

bool holds(const HXMapControl::LiveTopics& topics, const HXLiveUpdateTopic& topic) {
  return std::any_of(topics.begin(), topics.end(), [&](const auto& held) { return held->isEqual(topic); });
}

void addTopic(HXMapControl::LiveTopics& topics, std::shared_ptr<HXLiveUpdateTopic> topic) {
  if (topic && !holds(topics, *topic)) topics.push_back(std::move(topic));
}

}  // namespace

// A location whose badge is to be built, with what the build reads of its underlying rule.
struct HXMapControl::LiveBadgeJob {
  std::shared_ptr<HXLocation> location;
  std::uint64_t sequence = 0;
  bool hasUnderlyingRule = false;
  HXImagePtr icon;
  double zoomOn = 0;
  bool showLabel = false;
};

struct HXMapControl::LiveBadgeResult {
  std::shared_ptr<HXLocation> location;
  std::uint64_t sequence = 0;
  std::shared_ptr<HXLocationDisplayRule> rule;
};

void HXMapControl::enableLiveData(const std::string& domainType) {
  HXLogger::eventWithName(HXLogEventName::LivedataEnabledForMap, HXLogDomain::LiveData,
                          nlohmann::json{{"domain_type", domainType}});
  liveUpdateHandlers_[domainType] = HXMappedLocationUpdateHandlerWrapper();
}

void HXMapControl::enableLiveData(const std::string& domainType,
                                  const std::shared_ptr<HXMappedLocationUpdateHandler>& handler) {
  enableLiveData(domainType);
  liveUpdateHandlers_[domainType].setHandler(handler);
  if (locationData_ && locationData_->list() && !locationData_->list()->empty())
    updateLiveSubscriptionsForLocations(*locationData_->list());
  applyCurrentLiveAppearance();
}

void HXMapControl::disableLiveData(const std::string& domainType) {
  liveUpdateHandlers_.erase(domainType);
  applyCurrentLiveAppearance();
}

void HXMapControl::disableLiveData() {
  // Subscriptions still held after the last type went are given up too: nothing else would.
  if (liveUpdateHandlers_.empty() && liveSubscriptions().empty()) return;
  ++liveDataGeneration_;
  // Every live rule this control applied leaves the rule manager, and its badge the map.
  for (const auto& [id, rule] : liveDisplayRules_) {
    const auto location = liveLocations_.find(id);
    if (location != liveLocations_.end()) resetLiveRule(location->second, rule);
  }
  liveUpdateHandlers_.clear();
  liveDisplayRules_.clear();
  liveLocations_.clear();
  originalDisplayRules_.clear();
  liveBadgeBuildShown_.clear();
  const auto held = liveSubscriptions();
  dynamicSubscriptions_ = LiveTopics{};
  if (held.empty()) return;
  const auto manager = HXLiveDataManager::sharedInstance();
  for (const auto& topic : held) manager->unsubscribe(topic);
}

std::shared_ptr<HXLocationDisplayRule> HXMapControl::liveDisplayRuleForLocationId(
    const std::string& locationId) const {
  const auto found = liveDisplayRules_.find(locationId);
  return found == liveDisplayRules_.end() ? nullptr : found->second;
}

std::shared_ptr<HXLocationDisplayRule> HXMapControl::originalRuleForLocation(const HXLocation& location) {
  if (!location.locationId()) return getEffectiveDisplayRuleForLocation(location);
  const auto& id = *location.locationId();
  if (const auto stored = originalDisplayRules_.find(id); stored != originalDisplayRules_.end())
    return stored->second;
  auto rule = getEffectiveDisplayRuleForLocation(location);
  if (rule) originalDisplayRules_[id] = rule;
  return rule;
}

// ---- subscriptions ------------------------------------------------------------------------

void HXMapControl::updateLiveSubscriptionsForLocations(const Locations& locations) {
  const auto held = liveSubscriptions();
  // Without a type enabled and nothing held there is nothing to ask the manager.
  if (liveUpdateHandlers_.empty() && held.empty()) {
    dynamicSubscriptions_ = LiveTopics{};
    return;
  }
  const auto manager = HXLiveDataManager::sharedInstance();
  const auto wanted = liveUpdateHandlers_.empty() ? LiveTopics{} : wantedLiveTopics(locations);
  for (const auto& topic : held)
    if (!holds(wanted, *topic)) manager->unsubscribe(topic);
  for (const auto& topic : wanted)
    if (!holds(held, *topic)) manager->subscribe(topic);
  dynamicSubscriptions_ = wanted;
}

HXMapControl::LiveTopics HXMapControl::wantedLiveTopics(const Locations& locations) {
  LiveTopics wanted;
  const auto active = HXLiveDataManager::sharedInstance()->domainTypesForCurrentDataset();
  if (!active || active->empty()) return wanted;

  Locations candidates;
  for (const auto& location : locations) {
    if (!location || !location->locationId()) continue;
    const auto base = location->baseType();
    if (base == HXLocationBaseTypeFloor || (base == HXLocationBaseTypePoi && !location->isIndoors()))
      candidates.push_back(location);
  }

  if (candidates.size() > kMaxCandidatesForOwnTopics) {
    std::vector<std::string> venues;
    for (const auto& location : locations) {
      if (location && location->locationId() && location->baseType() == HXLocationBaseTypeVenue)
        venues.push_back(*location->locationId());
    }
    // No venue among them: the venue shown (else the one of the building in focus) stands
    // for them, rather than no subscription at all.
    if (venues.empty()) {
      if (const auto shown = venueWithKey(venue_); shown && !shown->venueId().empty()) {
        venues.push_back(shown->venueId());
      } else if (currentBuilding_ && currentBuilding_->venueId() && !currentBuilding_->venueId()->empty()) {
        venues.push_back(*currentBuilding_->venueId());
      }
    }
    for (const auto& venue : venues)
      for (const auto& [type, wrapper] : liveUpdateHandlers_)
        if (const auto typed = HXLiveTopicCriteria().domainType(type)) addTopic(wanted, typed->venue(venue));
    return wanted;
  }

  // All active types at once when the enabled types are exactly the active ones.
  std::set<std::string> enabled;
  for (const auto& [type, wrapper] : liveUpdateHandlers_) enabled.insert(type);
  std::vector<std::shared_ptr<HXLiveUpdateTopic>> criteria;
  if (enabled == std::set<std::string>(active->begin(), active->end())) {
    criteria.push_back(std::make_shared<HXLiveTopicCriteria>());
  } else {
    for (const auto& type : enabled)
      if (auto typed = HXLiveTopicCriteria().domainType(type)) criteria.push_back(std::move(typed));
  }

  const float zoom = static_cast<float>(map_->camera().zoom);
  const auto projection = map_->projection();
  // Linux has no screen of its own: until the application states the main screen's size,
  // the map view's size stands for it.
  const auto native = platform::MainScreen::nativeSize();
  const double screenArea =
      native.width > 0 && native.height > 0
          ? double(native.width) * native.height / std::pow(platform::MainScreen::scale(), 2)
          : map_->bounds().size.width * map_->bounds().size.height;
  for (const auto& candidate : candidates) {
    const auto& id = *candidate->locationId();
    if (candidate->baseType() == HXLocationBaseTypeFloor) {
      const auto bounds = candidate->getCoordinateBounds();
      if (!bounds) continue;
      const auto northEast = projection.pointForCoordinate(bounds->northEast());
      const auto southWest = projection.pointForCoordinate(bounds->southWest());
      const double coverage =
          screenArea > 0
              ? std::abs((northEast.x - southWest.x) * (northEast.y - southWest.y)) / screenArea * 100.0
              : 0;
      if (coverage > kFloorCoverage || zoom > kFloorZoom)
        for (const auto& each : criteria) addTopic(wanted, each->floor(id));
    } else {
      const auto rule = originalRuleForLocation(*candidate);
      if (rule && rule->show(zoom))
        for (const auto& each : criteria) addTopic(wanted, each->location(id));
    }
  }
  return wanted;
}

// ---- badges -------------------------------------------------------------------------------

void HXMapControl::updateLiveAppearanceForLocations(const Locations& locations) {
  if (liveUpdateHandlers_.empty()) return;
  std::vector<LiveBadgeJob> jobs;
  for (const auto& location : locations) {
    if (!location || !location->locationId()) continue;
    LiveBadgeJob job;
    job.location = location;
    job.sequence = ++liveBadgeBuildsStarted_[*location->locationId()];
    if (const auto rule = originalRuleForLocation(*location)) {
      job.hasUnderlyingRule = true;
      job.icon = rule->icon();
      job.zoomOn = rule->zOn().value_or(0);
      job.showLabel = rule->showLabel();
    }
    jobs.push_back(std::move(job));
  }
  if (jobs.empty()) return;
  std::vector<std::pair<std::string, HXMappedLocationUpdateHandlerWrapper>> handlers(
      liveUpdateHandlers_.begin(), liveUpdateHandlers_.end());
  std::weak_ptr<HXMapControl> weakSelf = weak_from_this();
  processingQueue().async(
      [weakSelf, jobs = std::move(jobs), handlers = std::move(handlers), generation = liveDataGeneration_] {
        std::map<std::string, Locations> handled;
        std::vector<LiveBadgeResult> results;
        for (const auto& job : jobs) {
          // The location's updates of the enabled types, each with its type: an update goes
          // first unless the one of the type visited just before is newer.
          std::deque<std::pair<std::string, std::shared_ptr<HXLiveUpdate>>> updates;
          std::shared_ptr<HXLiveUpdate> previous;
          for (const auto& [type, wrapper] : handlers) {
            auto update = job.location->getLiveUpdateForDomainType(type);
            if (update) {
              if (previous && previous->timestamp() > update->timestamp()) {
                updates.emplace_back(type, update);
              } else {
                updates.emplace_front(type, update);
              }
            }
            previous = std::move(update);
          }
          std::vector<std::string> unhandled;
          for (const auto& [type, update] : updates) {
            const auto& named =
                update->topic() && update->topic()->domainType() ? *update->topic()->domainType() : type;
            const auto wrapper = std::find_if(handlers.begin(), handlers.end(),
                                              [&](const auto& entry) { return entry.first == named; });
            if (wrapper != handlers.end() && wrapper->second.handler()) {
              handled[named].push_back(job.location);
            } else {
              unhandled.push_back(named);
            }
          }
          if (unhandled.empty() || !job.hasUnderlyingRule) continue;
          const auto badge = HXLiveBadge::forLocation(*job.location, unhandled);
          if (!badge) continue;
          results.push_back({job.location, job.sequence,
                             badge->displayRule(unhandled.front(), job.icon, job.zoomOn, job.showLabel)});
        }
        for (const auto& entry : handled) {
          const auto wrapper = std::find_if(handlers.begin(), handlers.end(),
                                            [&](const auto& held) { return held.first == entry.first; });
          if (const auto handler = wrapper->second.handler()) handler->willUpdateLocationsOnMap(entry.second);
        }
        platform::DispatchQueue::main().async([weakSelf, results = std::move(results), generation]() mutable {
          if (const auto self = weakSelf.lock()) self->takeLiveBadges(std::move(results), generation);
        });
      });
}

void HXMapControl::takeLiveBadges(std::vector<LiveBadgeResult> results, std::uint64_t generation) {
  // Built before live data were turned off: nothing of it may come back.
  if (generation != liveDataGeneration_) return;
  for (auto& result : results) {
    const auto& id = *result.location->locationId();
    auto& shown = liveBadgeBuildShown_[id];
    // A build that finished after a newer one of the same location was taken is stale.
    if (result.sequence < shown) continue;
    shown = result.sequence;
    liveDisplayRules_[id] = std::move(result.rule);
    liveLocations_[id] = std::move(result.location);
  }
  applyCurrentLiveAppearance();
}

void HXMapControl::applyCurrentLiveAppearance() {
  std::weak_ptr<HXMapControl> weakSelf = weak_from_this();
  platform::DispatchQueue::main().async([weakSelf] {
    const auto self = weakSelf.lock();
    if (!self) return;
    for (const auto& [id, rule] : self->liveDisplayRules_) {
      const auto location = self->liveLocations_.find(id);
      if (location == self->liveLocations_.end() || !rule->name()) continue;
      const auto wrapper = self->liveUpdateHandlers_.find(*rule->name());
      if (wrapper == self->liveUpdateHandlers_.end()) {
        self->resetLiveRule(location->second, rule);
      } else if (!wrapper->second.handler()) {
        self->setDisplayRule(rule, location->second);
      }
    }
  });
}

void HXMapControl::resetLiveRule(const std::shared_ptr<HXLocation>& location,
                                 const std::shared_ptr<HXLocationDisplayRule>& rule) {
  if (location && getEffectiveDisplayRuleForLocation(*location) == rule)
    resetDisplayRuleForLocation(location);
}

}  // namespace corvella
