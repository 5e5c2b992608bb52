/*
 * Keeps an ordered list of shared display rules and finds them by lower-cased name through a table
 * built on first lookup. One mutex guards the list, the table, the icon base address and the
 * ruleset's own default. Changes to the list drop the table, and the next lookup rebuilds it.
 * Lookups by several names go through firstOccur, while the zoom and icon loops work on a copy of
 * the list and so run without the lock.
 */
#include "Public/data/records/display/HXLocationDisplayRuleset.h"

#include "Private/data/services/HXServices.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"
#include "platform/json/json_mapping.h"

namespace corvella {

using namespace corvella::platform;

HXLocationDisplayRuleset::HXLocationDisplayRuleset(const HXLocationDisplayRuleset& other) { *this = other; }

// Both mutexes are held, by the scoped lock, which the thread-safety analysis does not follow.
HXLocationDisplayRuleset& HXLocationDisplayRuleset::operator=(const HXLocationDisplayRuleset& other)
    CORVELLA_NO_THREAD_SAFETY_ANALYSIS {
  // Must come before the lock: on self-assignment the scoped lock would take the same mutex twice.
  if (this == &other) return *this;
  std::scoped_lock lock(mutex_, other.mutex_);
  iconBaseUrl_ = other.iconBaseUrl_;
  // Copies the pointers only, so both rulesets share the rule objects and a change to a rule shows
  // in both.
  displayRules_ = other.displayRules_;
  defaultDisplayRule_ = other.defaultDisplayRule_;
  nameCache_.reset();
  return *this;
}

std::optional<std::string> HXLocationDisplayRuleset::iconBaseUrl() const {
  MutexLock lock(mutex_);
  return iconBaseUrl_;
}

void HXLocationDisplayRuleset::setIconBaseUrl(std::optional<std::string> v) {
  MutexLock lock(mutex_);
  iconBaseUrl_ = std::move(v);
}

std::vector<std::shared_ptr<HXLocationDisplayRule>> HXLocationDisplayRuleset::displayRules() const {
  MutexLock lock(mutex_);
  return displayRules_;
}

void HXLocationDisplayRuleset::setDisplayRules(std::vector<std::shared_ptr<HXLocationDisplayRule>> rules) {
  MutexLock lock(mutex_);
  displayRules_ = std::move(rules);
  nameCache_.reset();
}

void HXLocationDisplayRuleset::addDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule) {
  if (!rule) return;
  MutexLock lock(mutex_);
  displayRules_.push_back(rule);
  nameCache_.reset();
}

void HXLocationDisplayRuleset::removeDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule) {
  if (!rule) return;
  MutexLock lock(mutex_);
  // Compares pointers, so a different rule with the same name stays.
  std::erase(displayRules_, rule);
  nameCache_.reset();
}

const std::map<std::string, std::shared_ptr<HXLocationDisplayRule>>&
HXLocationDisplayRuleset::nameTableLocked() const {
  // Rules named "Door" and "door" give one entry for two rules, the later one winning. The sizes
  // then differ, so the table is rebuilt on every call; a nameless rule has the same effect.
  if (nameCache_ && nameCache_->size() == displayRules_.size()) return *nameCache_;
  std::map<std::string, std::shared_ptr<HXLocationDisplayRule>> table;
  for (const auto& rule : displayRules_)
    if (auto name = rule->name()) table[lowerAscii(*name)] = rule;
  nameCache_ = std::move(table);
  return *nameCache_;
}

std::map<std::string, std::shared_ptr<HXLocationDisplayRule>> HXLocationDisplayRuleset::displayRuleByName()
    const {
  MutexLock lock(mutex_);
  return nameTableLocked();
}

std::shared_ptr<HXLocationDisplayRule> HXLocationDisplayRuleset::firstOccur(
    const std::optional<std::string>& name) const {
  MutexLock lock(mutex_);
  const std::optional<std::string> key = name ? std::optional(lowerAscii(*name)) : std::nullopt;
  if (key) {
    const auto& table = nameTableLocked();
    if (auto it = table.find(*key); it != table.end()) return it->second;
  }
  // Reached without a name or when the table has no match. Without a name, only a nameless rule
  // can match.
  std::shared_ptr<HXLocationDisplayRule> found;
  for (const auto& rule : displayRules_) {
    const auto ruleName = rule->name();
    if (!ruleName || (key && lowerAscii(*ruleName) == *key)) {
      found = rule;
      break;
    }
  }
  // The table missed a rule that the scan found, for example one renamed from "a" to "b" after the
  // table was built. The sizes still agree then, so the table has to be dropped here.
  if (found && key) nameCache_.reset();
  return found;
}

std::shared_ptr<HXLocationDisplayRule> HXLocationDisplayRuleset::getRule(
    const std::vector<std::string>& names) const {
  std::shared_ptr<HXLocationDisplayRule> answer;
  for (const auto& name : names) {
    auto rule = firstOccur(name);
    // A nameless rule from firstOccur is passed over, and a later name can still supply the
    // answer.
    if (!answer && rule && rule->name()) answer = rule;
  }
  return answer;
}

HXImagePtr HXLocationDisplayRuleset::getIcon(const std::vector<std::string>& names) const {
  auto rule = getRule(names);
  return rule ? rule->icon() : nullptr;
}

std::vector<std::string> HXLocationDisplayRuleset::getListOfNamesOnZoomLevel(float zoom) const {
  std::vector<std::string> names;
  for (const auto& rule : displayRules())
    if (auto name = rule->name(); name && rule->show(zoom)) names.push_back(*name);
  return names;
}

void HXLocationDisplayRuleset::fetchIcons() const {
  const auto base = iconBaseUrl();
  for (const auto& rule : displayRules())
    if (!rule->icon()) rule->fetchIcon(base);
}

std::shared_ptr<HXLocationDisplayRule> HXLocationDisplayRuleset::defaultDisplayRule() const {
  {
    // The lock ends with this block, so the shared default is built without holding it. That
    // default is not stored here, so defaultDisplayRule_ stays empty until it is set.
    MutexLock lock(mutex_);
    if (defaultDisplayRule_) return defaultDisplayRule_;
  }
  return initDefaultDisplayRule();
}

void HXLocationDisplayRuleset::setDefaultDisplayRule(std::shared_ptr<HXLocationDisplayRule> rule) {
  MutexLock lock(mutex_);
  defaultDisplayRule_ = std::move(rule);
}

std::shared_ptr<HXLocationDisplayRule> HXLocationDisplayRuleset::initDefaultDisplayRule() {
  // Built once, on the first call, so the marker is whatever the services offer at that moment.
  static const std::shared_ptr<HXLocationDisplayRule> rule = [] {
    auto r = std::make_shared<HXLocationDisplayRule>();
    const auto displayRules = HXServices::current()->displayRules;
    r->setIcon(displayRules ? displayRules->sdkResourceImage("cr_default_marker") : nullptr);
    // Only the master switch: with label, icon and polygon all off, visible() still reads false.
    r->setVisible(true);
    r->setZOn(18.0);
    r->setShowPolygon(false);
    // Has to follow setShowPolygon, which sets this flag even when given false.
    r->setDidSetShowPolygon(false);
    r->setZOnPolygon(18.0);
    r->setZOffPolygon(99.0);
    r->setPolygonStrokeWidth(2.0);
    const nlohmann::json blue = "#3071D9";
    r->setPolygonStrokeColor(HXLocationDisplayRule::colorFromHex(blue, 1.0, 1.0));
    // Same blue as the stroke, at opacity 0.2 instead of 1.
    r->setPolygonFillColor(HXLocationDisplayRule::colorFromHex(blue, 0.2, 0.2));
    return r;
  }();
  return rule;
}

const JsonMapping<HXLocationDisplayRuleset>& HXLocationDisplayRuleset::jsonMapping() {
  // Maps the stored fields directly; nameCache_ is left out because it is derived from
  // displayRules_.
  static const JsonMapping<HXLocationDisplayRuleset> mapping{
      {"iconBaseUrl", &HXLocationDisplayRuleset::iconBaseUrl_},
      {"displayRules", &HXLocationDisplayRuleset::displayRules_},
      {"defaultDisplayRule", &HXLocationDisplayRuleset::defaultDisplayRule_},
  };
  return mapping;
}

}  // namespace corvella
