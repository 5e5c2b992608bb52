#pragma once
// A list of named display rules, looked up by name without regard to case, and one
// default rule shared by the rules that lack a value.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/records/display/HXLocationDisplayRule.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"
#include "platform/json/json_mapping_fwd.h"

namespace corvella {

class CORVELLA_EXPORT HXLocationDisplayRuleset {
 public:
  HXLocationDisplayRuleset() = default;
  HXLocationDisplayRuleset(const HXLocationDisplayRuleset& other);
  HXLocationDisplayRuleset& operator=(const HXLocationDisplayRuleset& other);

  std::optional<std::string> iconBaseUrl() const;
  void setIconBaseUrl(std::optional<std::string> v);

  // The named rules in insertion order.
  std::vector<std::shared_ptr<HXLocationDisplayRule>> displayRules() const;
  void setDisplayRules(std::vector<std::shared_ptr<HXLocationDisplayRule>> rules);
  // Append or remove (every entry that is this rule); a missing rule is ignored.
  void addDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule);
  void removeDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule);

  // Lower-cased name to rule, rebuilt whenever it no longer has one entry per rule.
  std::map<std::string, std::shared_ptr<HXLocationDisplayRule>> displayRuleByName() const;
  // The rule of that name (any case); a rule without a name met first in the scan is
  // the answer as well.
  std::shared_ptr<HXLocationDisplayRule> firstOccur(const std::optional<std::string>& name) const;
  // The first named rule found for the names in order.
  std::shared_ptr<HXLocationDisplayRule> getRule(const std::vector<std::string>& names) const;
  HXImagePtr getIcon(const std::vector<std::string>& names) const;
  // Names of the rules shown at the zoom, in list order.
  std::vector<std::string> getListOfNamesOnZoomLevel(float zoom) const;
  // Loads the icon of every rule that has none from the ruleset's icon base address.
  void fetchIcons() const;

  // This ruleset's default, or the process-wide default rule when never set.
  std::shared_ptr<HXLocationDisplayRule> defaultDisplayRule() const;
  void setDefaultDisplayRule(std::shared_ptr<HXLocationDisplayRule> rule);
  // The process-wide default rule, made once: zoom-on 18, the SDK's default marker, a
  // blue polygon style; it serves as the source the display-rule manager fills from.
  static std::shared_ptr<HXLocationDisplayRule> initDefaultDisplayRule();

  static const corvella::platform::JsonMapping<HXLocationDisplayRuleset>& jsonMapping();

 private:
  // The cached table, rebuilt first when stale; valid while the lock is held.
  const std::map<std::string, std::shared_ptr<HXLocationDisplayRule>>& nameTableLocked() const
      CORVELLA_REQUIRES(mutex_);

  mutable platform::Mutex mutex_;  // the fields below
  std::optional<std::string> iconBaseUrl_ CORVELLA_GUARDED_BY(mutex_);
  std::vector<std::shared_ptr<HXLocationDisplayRule>> displayRules_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<HXLocationDisplayRule> defaultDisplayRule_ CORVELLA_GUARDED_BY(mutex_);
  mutable std::optional<std::map<std::string, std::shared_ptr<HXLocationDisplayRule>>> nameCache_
      CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
