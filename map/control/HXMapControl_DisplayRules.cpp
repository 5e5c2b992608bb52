// The map control's type rules: the defaults it starts with, the solution's types, and
// the rules the application gives. Type rules given before the solution arrived wait for it.
#include "Public/data/records/HXType.h"
#include "map/control/HXMapControl.h"
#include "map/markers/HXImageRenderer.h"
#include "map/rules/HXDisplayRuleManager.h"

namespace corvella {

namespace {

constexpr char kUserLocationRuleName[] = "my-location";
// Zoom levels for a solution type whose rule gives none.
constexpr double kTypeZoomOn = 17;
constexpr double kTypeZoomOff = 99;

std::shared_ptr<HXLocationDisplayRule> labelledDefaultRule(const std::string& type, double zOn, double zOff) {
  auto rule = HXDisplayRuleManager::sharedInstance()->defaultDisplayRule()->copy();
  rule->setName(type);
  rule->setShowLabel(true);
  rule->setLabel("{{name}}");
  rule->setClusteringId(std::nullopt);
  rule->setZOn(zOn);
  rule->setZOff(zOff);
  return rule;
}

}  // namespace

void HXMapControl::installDefaultTypeRules() {
  setDisplayRule(labelledDefaultRule("BUILDING", 15, 18));
  setDisplayRule(labelledDefaultRule("VENUE", 10, 15));
}

void HXMapControl::setDisplayRules(const std::vector<std::shared_ptr<HXLocationDisplayRule>>& rules) {
  for (const auto& rule : rules) setDisplayRule(rule);
}

void HXMapControl::setDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule) {
  if (!rule) return;
  if (rule->name() == kUserLocationRuleName) {
    userLocationRule_ = rule;
    if (const auto icon = rule->icon()) {
      const HXIconSize size = rule->iconSize();
      userLocationMarkerImage_ = HXImageRenderer::imageResize(icon, {size.width, size.height});
    }
    return;
  }
  const auto manager = HXDisplayRuleManager::sharedInstance();
  if (solution_) {
    manager->setDisplayRuleForTypeName(rule, rule->name());
  } else {
    pendingDisplayRules_.push_back(rule);
  }
}

void HXMapControl::takeSolutionTypeRules(const HXSolution& solution) {
  const auto manager = HXDisplayRuleManager::sharedInstance();
  for (const auto& rule : pendingDisplayRules_) manager->setDisplayRuleForTypeName(rule, rule->name());
  pendingDisplayRules_.clear();
  for (const auto& type : solution.types()) {
    if (!type || manager->getDisplayRuleForTypeName(type->name())) continue;
    const auto& rule = type->displayRule();
    if (!rule) continue;
    rule->setName(type->name());
    if (!rule->iconPath() && type->icon()) rule->setIconPath(type->icon());
    if (!rule->zOff()) rule->setZOff(kTypeZoomOff);
    if (!rule->zOn()) rule->setZOn(kTypeZoomOn);
    setDisplayRule(rule);
  }
}

}  // namespace corvella
