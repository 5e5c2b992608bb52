// The map control's display rules: the type rules it starts with, the solution's types, the
// rules the application gives for types, single locations and the default, and the
// coalesced view update after rules change. Type rules given before the solution arrived
// wait for it.
#include <execinfo.h>

#include <chrono>
#include <set>

#include "Public/data/entry/Corvella.h"
#include "Public/data/locations/HXLocationService.h"
#include "Public/data/providers/HXImageProvider.h"
#include "Public/data/records/HXType.h"
#include "map/control/HXMapControl.h"
#include "map/markers/HXImageRenderer.h"
#include "map/rules/HXDisplayRuleManager.h"
#include "platform/dispatch/delayed_call.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/log.h"

namespace corvella {

namespace {

// Routes display rules to the place that keeps them and brings their changes to the map.
// setDisplayRule is the central entry: it sorts out the user location's rule, updates or registers
// a type rule, and makes this control the rule's delegate. Rules given before a solution is set
// collect in pendingDisplayRules_ until takeSolutionTypeRules registers them. Changes come back
// through displayRuleWasUpdated, which gathers them on the main queue into one view update. Rules
// for single locations are kept by the shared HXDisplayRuleManager and report through the same
// method.
constexpr char kUserLocationRuleName[] = "my-location";
// Zoom levels for a solution type whose rule gives none.
constexpr double kTypeZoomOn = 17;
constexpr double kTypeZoomOff = 99;
// Rule changes within this window after the first cause one view update.
constexpr std::chrono::milliseconds kRuleChangeWindow{300};

std::shared_ptr<HXLocationDisplayRule> labelledDefaultRule(const std::string& type, double zOn, double zOff) {
  // Works on a copy, so the name, label and zoom levels set here leave the default rule itself
  // unchanged.
  auto rule = HXDisplayRuleManager::sharedInstance()->defaultDisplayRule()->copy();
  rule->setName(type);
  rule->setShowLabel(true);
  rule->setLabel("{{name}}");
  rule->setClusteringId(std::nullopt);
  rule->setZOn(zOn);
  rule->setZOff(zOff);
  return rule;
}

// The values of `from` that decide how locations look, onto `to`; the icon with its
// address, so that `to` keeps the icon it shows.
void copyLook(HXLocationDisplayRule& from, HXLocationDisplayRule& to) {
  // The name and the delegate are not copied: the target stays registered under its own type and
  // keeps reporting to whoever listens to it.
  to.setIcon(from.icon());
  to.setIconPath(from.iconPath());
  to.setVisible(from.visible());
  to.setShowLabel(from.showLabel());
  to.setShowIcon(from.showIcon());
  to.setLabel(from.label());
  to.setZOff(from.zOff());
  to.setZOn(from.zOn());
  to.setDisplayRank(from.displayRank());
  to.setIconSize(from.iconSize());
  to.setShowPolygon(from.showPolygon());
  to.setPolygonFillColor(from.polygonFillColor());
  to.setPolygonStrokeColor(from.polygonStrokeColor());
  to.setPolygonStrokeWidth(from.polygonStrokeWidth());
  to.setZOnPolygon(from.zOnPolygon());
  to.setZOffPolygon(from.zOffPolygon());
  to.setLabelMaxWidth(from.labelMaxWidth());
}

// The symbol of the function that called the caller, for the deprecation warnings.
std::string callerSymbol() {
  // Frame 0 is this function, frame 1 the deprecated method and frame 2 its caller. The deprecated
  // methods must therefore call this directly; one more function in between would name the wrong
  // caller.
  void* frames[3];
  const int count = ::backtrace(frames, 3);
  if (count < 3) return "?";
  char** symbols = ::backtrace_symbols(frames + 2, 1);
  if (!symbols) return "?";
  std::string symbol = symbols[0];
  // backtrace_symbols allocates the array and its strings as one block, so a single free releases
  // both, after the text has been copied.
  std::free(symbols);
  return symbol;
}

void warnDeprecated(const char* method, const char* instead, const std::string& caller) {
  platform::devLog(std::string("[W] Deprecated method ") + method + " called, use -[" + instead +
                       "] instead. (" + caller + ")",
                   platform::LogLevel::Warning);
}

}  // namespace

void HXMapControl::installDefaultTypeRules() {
  setDisplayRule(labelledDefaultRule("BUILDING", 15, 18));
  setDisplayRule(labelledDefaultRule("VENUE", 10, 15));
}

void HXMapControl::setDisplayRules(const std::vector<std::shared_ptr<HXLocationDisplayRule>>& rules) {
  for (const auto& rule : rules) setDisplayRule(rule);
}

void HXMapControl::addDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule) {
  warnDeprecated("-[HXMapControl addDisplayRule:]", "setDisplayRule:", callerSymbol());
  setDisplayRule(rule);
}

void HXMapControl::addDisplayRules(const std::vector<std::shared_ptr<HXLocationDisplayRule>>& rules) {
  warnDeprecated("-[HXMapControl addDisplayRules:]", "setDisplayRules:", callerSymbol());
  setDisplayRules(rules);
}

void HXMapControl::setDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule) {
  if (!rule) return;
  // The user location's rule is kept by the control itself and returns early, so it is not
  // registered as a type rule and touches no location.
  if (rule->name() == kUserLocationRuleName) {
    userLocationRule_ = rule;
    if (const auto icon = rule->icon()) {
      const HXIconSize size = rule->iconSize();
      userLocationMarkerImage_ = HXImageRenderer::imageResize(icon, {size.width, size.height});
    }
    const auto provider = Corvella::positionProvider();
    // The redraw needs a floor, which comes from the latest position; without a position yet there
    // is nothing to redraw.
    if (const auto latest = provider ? provider->latestPositionResult() : nullptr)
      redrawUserLocationForFloor(latest->getFloor());
    return;
  }
  // Locations that carried a rule of this type's name take the type's rule again.
  if (const auto service = locationService()) {
    for (const auto& location : service->iGetLocations()) {
      // The new rule's name is compared with the location's type; of the rule the location
      // carries, only the presence of a name is checked. A location of type ROOM that carries a
      // named rule thus gives it up when a rule named ROOM arrives.
      const auto& own = location ? location->displayRule() : nullptr;
      if (own && own->name() && location->type() && location->type() == rule->name())
        location->setDisplayRule(nullptr);
    }
  }
  const auto manager = HXDisplayRuleManager::sharedInstance();
  std::shared_ptr<HXLocationDisplayRule> inUse = manager->getDisplayRuleForTypeName(rule->name());
  if (inUse) {
    // A type that already has a rule keeps that object and takes over the new look, so pointers to
    // it stay valid. The rule passed in is then not the one in use, and later changes to it have
    // no effect here.
    copyLook(*rule, *inUse);
  } else {
    inUse = rule;
    if (solution_) {
      manager->setDisplayRuleForTypeName(rule, rule->name());
    } else {
      // Waiting rules are not found by the lookup above; takeSolutionTypeRules registers them
      // later in the order they were given.
      pendingDisplayRules_.push_back(rule);
    }
  }
  inUse->setDelegate(weak_from_this());
  if (rule->icon()) {
    applyDisplayRuleChange();
  } else if (const auto address = rule->iconPath(); address && !address->empty()) {
    // The image lands on the rule in use, which reports the change.
    const HXIconSize size = rule->iconSize();
    // Held weakly, so a slow download does not keep a dropped rule alive. A failed download leaves
    // the rule's icon as it is.
    std::weak_ptr<HXLocationDisplayRule> target = inUse;
    Corvella::imageProvider()->getImageFromUrlStringAsync(
        *address, {size.width, size.height}, [target](HXImagePtr image, std::optional<HXError> error) {
          const auto rule = target.lock();
          if (rule && image && !error) rule->setIcon(image);
        });
  }
}

// Unless the markers are hidden, the rules' new look reaches the markers.
void HXMapControl::applyDisplayRuleChange() {
  if (mapLocationsHidden_) return;
  // The eligible locations are rebuilt before the redraw because new zoom levels may let locations
  // in or shut them out.
  setupLocationsEligibleForDisplay();
  redrawMarkerIcons();
}

// Handles a change on the main queue, whatever thread reports it. Changes at 0, 100 and 250 ms
// raise the counter to 3 but lead to one update at about 300 ms; a change at 350 ms opens a new
// window.
void HXMapControl::displayRuleWasUpdated(HXLocationDisplayRule& rule) {
  std::weak_ptr<HXMapControl> weakSelf = weak_from_this();
  // Compared by address only, never read: the rule may be gone by then.
  const void* changed = &rule;
  platform::DispatchQueue::main().async([weakSelf, changed] {
    const auto self = weakSelf.lock();
    if (!self) return;
    if (++self->displayRuleChangeCount_ == 1) {
      platform::DelayedCall::schedule(platform::DispatchQueue::main(), kRuleChangeWindow, [weakSelf] {
        const auto later = weakSelf.lock();
        if (!later) return;
        later->updateViewsForMap(later->map_, false);
        // The counter returns to 0 after the update. A change reported while the update runs is
        // queued behind it, so it is counted from 0 and gets an update of its own.
        later->displayRuleChangeCount_ = 0;
      });
    }
    // The rule the selected location shows with changed (its own, kept by the display-rule
    // manager, or the one it carries): its marker is selected again.
    const auto& selected = self->selectedLocation_;
    // This check is outside the window: the selected marker is selected again for each matching
    // change, without waiting for the view update.
    if (selected && (selected->displayRule().get() == changed ||
                     self->getEffectiveDisplayRuleForLocation(*selected).get() == changed))
      self->performMarkerSelectionForLocation(selected);
  });
}

std::shared_ptr<HXLocationDisplayRule> HXMapControl::getDisplayRuleForTypeNamed(
    const std::string& type) const {
  return HXDisplayRuleManager::sharedInstance()->getDisplayRuleForTypeName(type);
}

std::shared_ptr<HXLocationDisplayRule> HXMapControl::getEffectiveDisplayRuleForLocation(
    const HXLocation& location) const {
  return HXDisplayRuleManager::sharedInstance()->getEffectiveDisplayRuleForLocation(location);
}

bool HXMapControl::takeDisplayRuleForLocation(const std::shared_ptr<HXLocationDisplayRule>& rule,
                                              HXLocation& location) {
  const bool changed = HXDisplayRuleManager::sharedInstance()->setDisplayRuleForLocation(rule, location);
  // The control becomes the delegate only when the manager reports a change.
  if (changed && rule) rule->setDelegate(weak_from_this());
  return changed;
}

void HXMapControl::setDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule,
                                  const std::shared_ptr<HXLocation>& location) {
  if (!location || !location->locationId()) return;
  if (takeDisplayRuleForLocation(rule, *location) && rule) displayRuleWasUpdated(*rule);
}

void HXMapControl::setDisplayRuleNamed(const std::string& type, const std::shared_ptr<HXLocation>& location) {
  if (const auto rule = getDisplayRuleForTypeNamed(type)) setDisplayRule(rule, location);
}

void HXMapControl::setDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule,
                                  const Locations& locations) {
  bool changed = false;
  for (const auto& location : locations) {
    // The call stands on the left of || on purpose. The other way round, the first change would
    // short-circuit the rest, and the remaining locations would not get the rule.
    if (location && location->locationId()) changed = takeDisplayRuleForLocation(rule, *location) || changed;
  }
  // One report covers the whole batch, however many locations took the rule.
  if (changed && rule) displayRuleWasUpdated(*rule);
}

void HXMapControl::resetDisplayRuleForLocation(const std::shared_ptr<HXLocation>& location) {
  if (!location) return;
  if (const auto rule = HXDisplayRuleManager::sharedInstance()->resetDisplayRuleForLocation(*location))
    displayRuleWasUpdated(*rule);
}

void HXMapControl::resetDisplayRulesForLocations(const Locations& locations) {
  std::vector<std::shared_ptr<HXLocationDisplayRule>> distinct;
  std::set<const HXLocationDisplayRule*> seen;
  for (const auto& location : locations) {
    if (!location) continue;
    const auto rule = HXDisplayRuleManager::sharedInstance()->resetDisplayRuleForLocation(*location);
    // Several locations can give back the same rule. The set lets each rule through once, and the
    // vector holds it until it is reported: five locations sharing two rules cause two reports.
    if (rule && seen.insert(rule.get()).second) distinct.push_back(rule);
  }
  for (const auto& rule : distinct) displayRuleWasUpdated(*rule);
}

std::shared_ptr<HXLocationDisplayRule> HXMapControl::defaultDisplayRule() const {
  return HXDisplayRuleManager::sharedInstance()->defaultDisplayRule();
}

void HXMapControl::setDefaultDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule) {
  const auto manager = HXDisplayRuleManager::sharedInstance();
  // The outgoing default rule is detached, so later changes to it no longer refresh this map.
  if (const auto previous = manager->defaultDisplayRule()) previous->setDelegate({});
  manager->setDefaultDisplayRule(rule);
  if (const auto current = manager->defaultDisplayRule()) current->setDelegate(weak_from_this());
}

void HXMapControl::takeSolutionTypeRules(const HXSolution& solution) {
  const auto manager = HXDisplayRuleManager::sharedInstance();
  // The waiting rules are registered before the solution's types are read. The loop below skips a
  // type that already has a rule, so what the application gave takes precedence over the solution.
  for (const auto& rule : pendingDisplayRules_) manager->setDisplayRuleForTypeName(rule, rule->name());
  pendingDisplayRules_.clear();
  for (const auto& type : solution.types()) {
    if (!type || manager->getDisplayRuleForTypeName(type->name())) continue;
    const auto& rule = type->displayRule();
    if (!rule) continue;
    // setDisplayRule registers by the rule's name, so the name must be that of the type first.
    rule->setName(type->name());
    // The type's icon steps in only where its rule has no icon address of its own.
    if (!rule->iconPath() && type->icon()) rule->setIconPath(type->icon());
    if (!rule->zOff()) rule->setZOff(kTypeZoomOff);
    if (!rule->zOn()) rule->setZOn(kTypeZoomOn);
    setDisplayRule(rule);
  }
}

}  // namespace corvella
