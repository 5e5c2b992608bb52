/*
 * Decides which display rule applies to a location and fills the gaps in specific rules from more
 * general ones. Resolving passes values down step by step, from the default rule to the type rule
 * and from there to the location's rule; setting a rule for a location stores it by id, resolves,
 * and completes it from the result. The filling goes through mergeDisplayRule, which changes
 * shared rule objects in place, so completing a type rule affects the locations that use it.
 * Separately, 2D model images are loaded, scaled and cached under a mutex that the rule tables do
 * not use.
 */
#include "map/rules/HXDisplayRuleManager.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "Private/testing/HXTestHooks.h"
#include "Public/data/entry/Corvella.h"
#include "Public/data/providers/HXImageProvider.h"
#include "Public/data/records/HXLocation.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/guarded.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"

namespace corvella {

namespace {

// Gives `target` the value of `source` through `set` when the target's is unset (absent)
// and the source's is set.
template <class Value, class Set>
void fillAbsent(const std::optional<Value>& targetValue, const std::optional<Value>& sourceValue, Set&& set) {
  if (!targetValue && sourceValue) set(*sourceValue);
}

// The image drawn so that its longer side is at most `limit` points; the image itself
// when it fits. None when it cannot be drawn.
HXImagePtr scaledToLimit(const HXImagePtr& image, double limit) {
  // Dereferences the image without a check, so the caller has to rule out null first.
  const auto size = image->size();
  if (limit >= size.width && limit >= size.height) return image;
  // A 400 by 200 image with a limit of 100 gets the ratio 0.25 and is drawn at 100 by 50, keeping
  // its proportions.
  const double ratio = limit / std::max(size.width, size.height);
  const platform::Size scaled{size.width * ratio, size.height * ratio};
  auto context = platform::ImageContext::create(scaled, false, 1.0);
  if (!context) return nullptr;
  context->drawImage(*image, platform::Rect{{0, 0}, scaled});
  return context->finishImage();
}

}  // namespace

namespace {

std::shared_ptr<HXDisplayRuleManager> newSharedManager() {
  // The provider is fetched at each load rather than captured here, so the manager uses whatever
  // the entry class returns at that moment.
  return std::make_shared<HXDisplayRuleManager>([] { return Corvella::imageProvider(); });
}

// The process's manager; tests replace it with a new one.
platform::Guarded<std::shared_ptr<HXDisplayRuleManager>>& sharedManager() {
  // A function-local static is initialised once, even when several threads get here together.
  static platform::Guarded<std::shared_ptr<HXDisplayRuleManager>> manager(newSharedManager());
  return manager;
}

}  // namespace

std::shared_ptr<HXDisplayRuleManager> HXDisplayRuleManager::sharedInstance() { return sharedManager().get(); }

// Code that already holds the old manager keeps it alive and goes on using it; only later
// sharedInstance calls see the new one.
void resetDisplayRuleManagerForTesting() { sharedManager().set(newSharedManager()); }

HXDisplayRuleManager::HXDisplayRuleManager(ImageProviderSource imageProvider)
    : imageProvider_(std::move(imageProvider)) {}

std::shared_ptr<HXLocationDisplayRule> HXDisplayRuleManager::defaultDisplayRule() const {
  return displayRuleSet_.defaultDisplayRule();
}

void HXDisplayRuleManager::setDefaultDisplayRule(std::shared_ptr<HXLocationDisplayRule> rule) {
  displayRuleSet_.setDefaultDisplayRule(std::move(rule));
}

std::shared_ptr<HXLocationDisplayRule> HXDisplayRuleManager::getDisplayRuleForTypeName(
    const std::optional<std::string>& typeName) const {
  return displayRuleSet_.firstOccur(typeName);
}

void HXDisplayRuleManager::setDisplayRuleForTypeName(const std::shared_ptr<HXLocationDisplayRule>& rule,
                                                     const std::optional<std::string>& typeName) {
  // The old rule goes out first because lookups return the first match, and a leftover rule of the
  // same name could hide the new one.
  if (auto old = displayRuleSet_.firstOccur(typeName)) displayRuleSet_.removeDisplayRule(old);
  displayRuleSet_.addDisplayRule(rule);
}

std::shared_ptr<HXLocationDisplayRule> HXDisplayRuleManager::locationSpecificRule(
    const HXLocation& location) const {
  // A location without an id can have no entry here, so callers fall back to its other rules.
  if (!location.locationId()) return nullptr;
  const auto found = locationSpecificDisplayRules_.find(*location.locationId());
  return found == locationSpecificDisplayRules_.end() ? nullptr : found->second;
}

std::shared_ptr<HXLocationDisplayRule> HXDisplayRuleManager::getEffectiveDisplayRuleForLocation(
    const HXLocation& location) const {
  if (auto own = locationSpecificRule(location)) return own;
  // A location rule identical to its type rule was only handed down by
  // resolveDisplayRuleForLocation and is not the location's own. It is passed over so that the
  // ruleset is asked afresh and a type rule replaced since then takes effect.
  if (location.displayRule() && location.displayRule() != location.typeDisplayRule())
    return location.displayRule();
  if (auto typeRule = displayRuleSet_.firstOccur(location.type())) return typeRule;
  return displayRuleSet_.defaultDisplayRule();
}

std::shared_ptr<HXLocationDisplayRule> HXDisplayRuleManager::resolveDisplayRuleForLocation(
    HXLocation& location) {
  const auto defaultRule = displayRuleSet_.defaultDisplayRule();
  auto base = displayRuleSet_.firstOccur(location.type());
  // A type without a rule uses the default itself; the identity test below then keeps the default
  // from being merged into itself.
  if (!base) base = defaultRule;
  // Completes the type rule held by the ruleset, once for all locations of the type.
  if (base != defaultRule && defaultRule) mergeDisplayRule(*defaultRule, *base, MergeMode::Full);
  if (location.typeDisplayRule() != base) location.setTypeDisplayRule(base);
  if (!location.displayRule()) {
    // The location now shares the type's rule object rather than a copy, so later changes to that
    // object show here too.
    location.setDisplayRule(base);
  } else if (location.displayRule() != base && base) {
    mergeDisplayRule(*base, *location.displayRule(), MergeMode::Partial);
  }
  if (auto specific = locationSpecificRule(location)) {
    const auto zOn = specific->zOn();
    const auto zOff = specific->zOff();
    // Both zooms must be present and 0 for the stored rule to be returned. With absent zooms, or
    // with 15 and 22, the location's rule is the answer.
    if (zOn && zOff && *zOn == 0 && *zOff == 0) {
      if (location.displayRule()) mergeDisplayRule(*location.displayRule(), *specific, MergeMode::Full);
      return specific;
    }
  }
  return location.displayRule();
}

bool HXDisplayRuleManager::setDisplayRuleForLocation(const std::shared_ptr<HXLocationDisplayRule>& rule,
                                                     HXLocation& location) {
  if (!location.locationId() || !rule) return false;
  // Creates an empty entry for a new id. The rule is known not to be null here, so the comparison
  // below cannot mistake that entry for a rule already set.
  auto& stored = locationSpecificDisplayRules_[*location.locationId()];
  if (stored == rule) return false;
  // Has to be stored before resolving, because resolveDisplayRuleForLocation looks the rule up by
  // id.
  stored = rule;
  location.setDisplayRule(resolveDisplayRuleForLocation(location));
  // When resolving returned the new rule itself, it was completed there already and needs no
  // second merge.
  if (location.displayRule() && location.displayRule() != rule)
    mergeDisplayRule(*location.displayRule(), *rule, MergeMode::Full);
  return true;
}

bool HXDisplayRuleManager::setDisplayRuleForLocationId(const std::shared_ptr<HXLocationDisplayRule>& rule,
                                                       const std::string& locationId) {
  auto& stored = locationSpecificDisplayRules_[locationId];
  if (stored == rule) return false;
  // No location is at hand, so nothing is resolved or completed here. A null rule clears the one
  // stored, and the empty entry left behind reads as no rule in locationSpecificRule.
  stored = rule;
  return true;
}

std::shared_ptr<HXLocationDisplayRule> HXDisplayRuleManager::resetDisplayRuleForLocation(
    const HXLocation& location) {
  if (!location.locationId()) return nullptr;
  const auto found = locationSpecificDisplayRules_.find(*location.locationId());
  if (found == locationSpecificDisplayRules_.end()) return nullptr;
  // Taken out before the erase, which destroys the entry.
  auto removed = std::move(found->second);
  locationSpecificDisplayRules_.erase(found);
  return removed;
}

void HXDisplayRuleManager::model2DImageForURL(const std::string& url, double maxSize,
                                              std::function<void(HXImagePtr)> completion) {
  HXImagePtr cached;
  {
    // The lock covers only the lookup. The completion runs after it is released, so it may call
    // this method again without deadlocking.
    platform::MutexLock lock(model2DMutex_);
    if (const auto found = model2DMemoryCache_.find(url); found != model2DMemoryCache_.end())
      cached = found->second;
  }
  if (cached) {
    completion(std::move(cached));
    return;
  }
  // An empty source function and a source that returns null are handled alike: the caller gets
  // null at once, on the calling thread.
  auto provider = imageProvider_ ? imageProvider_() : nullptr;
  if (!provider) {
    completion(nullptr);
    return;
  }
  // The answer is kept only while the manager is there; the caller hears it either way.
  provider->getImageFromUrlStringAsync(
      url, platform::Size{0, 0},
      [weak = weak_from_this(), url, maxSize, completion = std::move(completion)](HXImagePtr image,
                                                                                  std::optional<HXError>) {
        // A failed load and a failed drawing both end up as null here, so a single check covers
        // them.
        HXImagePtr scaled = image ? scaledToLimit(image, maxSize) : nullptr;
        if (!scaled) {
          completion(nullptr);
          return;
        }
        if (auto manager = weak.lock()) {
          platform::MutexLock lock(manager->model2DMutex_);
          // Stored before the completion is queued, so a request made from that completion finds
          // the image in memory. Two overlapping requests for one address both go to the provider,
          // and the later answer replaces the earlier one.
          manager->model2DMemoryCache_[url] = scaled;
        }
        platform::DispatchQueue::main().async(
            [scaled = std::move(scaled), completion = std::move(completion)] { completion(scaled); });
      });
}

void HXDisplayRuleManager::mergeDisplayRule(HXLocationDisplayRule& source, HXLocationDisplayRule& target,
                                            MergeMode mode) {
  auto& s = source;
  auto& t = target;
  // Observation stays off while the setters below run, which is why their changes are not counted.
  // It has to be paired with the call at the end, so an early return in between would leave the
  // target unobserved.
  t.unobservePropertiesAffectingLocationDisplay();

  fillAbsent(t.zOn(), s.zOn(), [&](double v) { t.setZOn(v); });
  fillAbsent(t.zOff(), s.zOff(), [&](double v) { t.setZOff(v); });
  fillAbsent(t.label(), s.label(), [&](const std::string& v) { t.setLabel(v); });
  // An icon image or a path of its own is enough to keep the target's icon; the source's path is
  // taken only when both are missing.
  if (!t.icon() && !t.iconPath()) t.setIconPath(s.iconPath());
  // The size has no absent state, so 0 by 0 stands for unset; a target of 0 by 20 counts as set
  // and is kept.
  const auto targetSize = t.iconSize();
  const auto sourceSize = s.iconSize();
  if (targetSize.width == 0 && targetSize.height == 0 && (sourceSize.width != 0 || sourceSize.height != 0))
    t.setIconSize(sourceSize);
  if (t.showOutline() != s.showOutline()) t.setShowOutline(s.showOutline());
  // A plain bool cannot show whether it was chosen, so the did-set flag decides: a polygon
  // explicitly switched off in the target stays off.
  if (!t.didSetShowPolygon() && s.didSetShowPolygon()) t.setShowPolygon(s.showPolygon());
  fillAbsent(t.zOnPolygon(), s.zOnPolygon(), [&](double v) { t.setZOnPolygon(v); });
  fillAbsent(t.zOffPolygon(), s.zOffPolygon(), [&](double v) { t.setZOffPolygon(v); });
  fillAbsent(t.polygonStrokeWidth(), s.polygonStrokeWidth(), [&](double v) { t.setPolygonStrokeWidth(v); });
  fillAbsent(t.polygonStrokeColor(), s.polygonStrokeColor(),
             [&](const HXRuleColor& v) { t.setPolygonStrokeColor(v); });
  fillAbsent(t.polygonFillColor(), s.polygonFillColor(),
             [&](const HXRuleColor& v) { t.setPolygonFillColor(v); });
  // The largest 64-bit value marks a label width that was not limited, taking the place of an
  // absent value.
  constexpr auto kNoLimit = std::numeric_limits<std::uint64_t>::max();
  if (t.labelMaxWidth() == kNoLimit && s.labelMaxWidth() != kNoLimit) t.setLabelMaxWidth(s.labelMaxWidth());
  fillAbsent(t.model2DModel(), s.model2DModel(), [&](const std::string& v) { t.setModel2DModel(v); });
  fillAbsent(t.model2DBearing(), s.model2DBearing(), [&](double v) { t.setModel2DBearing(v); });
  fillAbsent(t.model2DHeightMeters(), s.model2DHeightMeters(),
             [&](double v) { t.setModel2DHeightMeters(v); });
  if (!t.didSetModel2DVisible() && s.didSetModel2DVisible()) t.setModel2DVisible(s.model2DVisible());
  fillAbsent(t.model2DWidthMeters(), s.model2DWidthMeters(), [&](double v) { t.setModel2DWidthMeters(v); });
  fillAbsent(t.model2DZoomFrom(), s.model2DZoomFrom(), [&](double v) { t.setModel2DZoomFrom(v); });
  fillAbsent(t.model2DZoomTo(), s.model2DZoomTo(), [&](double v) { t.setModel2DZoomTo(v); });

  if (mode == MergeMode::Full) {
    fillAbsent(t.highlightOutlineColor(), s.highlightOutlineColor(),
               [&](const HXRuleColor& v) { t.setHighlightOutlineColor(v); });
    fillAbsent(t.highlightFillColor(), s.highlightFillColor(),
               [&](const HXRuleColor& v) { t.setHighlightFillColor(v); });
    fillAbsent(t.highlightStrokeWidth(), s.highlightStrokeWidth(),
               [&](double v) { t.setHighlightStrokeWidth(v); });
    // A rule with every switch off takes the source's switches as a whole.
    if (!t.visible() && !t.showLabel() && !t.showIcon() && !t.showOutline() && !t.showPolygon()) {
      t.setVisible(s.visible());
      t.setShowLabel(s.showLabel());
      t.setShowIcon(s.showIcon());
      t.setShowOutline(s.showOutline());
    }
    // A ranked rule without a group joins the source's group with the source's rank.
    if (!t.clusteringId() && t.displayRank() != 0 && s.clusteringId()) {
      // Group and rank move together: a target of rank 3 without a group takes the source's group
      // and, say, its rank 7. Having a group then, it is skipped on the next merge, while a target
      // of rank 0 stays ungrouped.
      t.setClusteringId(s.clusteringId());
      t.setDisplayRank(s.displayRank());
    }
  }

  t.observePropertiesAffectingLocationDisplay();
}

}  // namespace corvella
