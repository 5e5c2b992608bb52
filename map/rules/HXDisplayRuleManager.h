#pragma once
// The process-wide keeper of display rules: the rule of every location type (by the
// type's name), the shared default rule, the rules the application or live data set for
// single locations, and the images of 2D models already scaled to the size they are drawn
// at.
//
// It answers two questions about a location:
// - the effective rule (icon, label, clustering group, rank): the location's own rule,
//   else its type's current rule, else the default;
// - the resolved rule (shown at a zoom, polygon, 2D model): the location's own rule
//   completed from its type rule, which is completed from the default.
// Completion fills only the settings a rule leaves unset (absent, not 0), in place, so
// repeating a resolution changes nothing more. Rules are compared by identity.
//
// The rule tables take no lock: they are changed and read on the main thread, and a
// reader elsewhere must not overlap a change. The 2D-model images are safe from any
// thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Public/data/records/HXRecordImage.h"
#include "Public/data/records/display/HXLocationDisplayRule.h"
#include "Public/data/records/display/HXLocationDisplayRuleset.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXImageProvider;
class HXLocation;

class CORVELLA_EXPORT HXDisplayRuleManager : public std::enable_shared_from_this<HXDisplayRuleManager> {
 public:
  using ImageProviderSource = std::function<std::shared_ptr<HXImageProvider>()>;

  // The manager of the process, made on first use; it loads images through the entry
  // class's image provider.
  static std::shared_ptr<HXDisplayRuleManager> sharedInstance();

  // An empty manager loading images through the provider `imageProvider` gives at each
  // request (none: no image loads).
  explicit HXDisplayRuleManager(ImageProviderSource imageProvider);
  HXDisplayRuleManager(const HXDisplayRuleManager&) = delete;
  HXDisplayRuleManager& operator=(const HXDisplayRuleManager&) = delete;

  // The ruleset's default rule (the process-wide default until one is set).
  std::shared_ptr<HXLocationDisplayRule> defaultDisplayRule() const;
  void setDefaultDisplayRule(std::shared_ptr<HXLocationDisplayRule> rule);

  // The type rule of that name (any case), or none.
  std::shared_ptr<HXLocationDisplayRule> getDisplayRuleForTypeName(
      const std::optional<std::string>& typeName) const;
  // Replaces the rule held for the rule's type name by `rule`. Lookups go by the rule's
  // own name: the caller names it after the type first.
  void setDisplayRuleForTypeName(const std::shared_ptr<HXLocationDisplayRule>& rule,
                                 const std::optional<std::string>& typeName);

  // The rule deciding the marker's icon, label, clustering group and rank.
  std::shared_ptr<HXLocationDisplayRule> getEffectiveDisplayRuleForLocation(const HXLocation& location) const;
  // The rule deciding whether the location, its polygon and its 2D model show; completes
  // the rules involved in place and sets the location's type rule (and its own rule when
  // it had none).
  std::shared_ptr<HXLocationDisplayRule> resolveDisplayRuleForLocation(HXLocation& location);

  // Gives the location a rule of its own, completed from the location's resolved rule.
  // False when the very same rule is already set, and for a location without an id: the
  // rules are kept by id, and id-less locations must not share one entry.
  bool setDisplayRuleForLocation(const std::shared_ptr<HXLocationDisplayRule>& rule, HXLocation& location);
  // Stores the rule under the id as it is; false when that very rule is stored there.
  bool setDisplayRuleForLocationId(const std::shared_ptr<HXLocationDisplayRule>& rule,
                                   const std::string& locationId);
  // Removes and returns the location's own rule (none for a location without an id).
  // What earlier completions filled into the location's rule stays.
  std::shared_ptr<HXLocationDisplayRule> resetDisplayRuleForLocation(const HXLocation& location);

  // The image at `url`, no larger than `maxSize` points on its longer side. From memory on
  // the calling thread when it was loaded before; otherwise loaded through the image
  // provider, scaled down, kept and handed over on the main thread. None (on the
  // provider's thread) when nothing could be loaded or drawn; nothing is kept then.
  // The completion is called exactly once.
  void model2DImageForURL(const std::string& url, double maxSize, std::function<void(HXImagePtr)> completion);

  // Fills the settings `target` leaves unset from `source`, without counting the changes.
  // The partial mode leaves out the highlight, the visibility switches and the clustering
  // group, which a type rule gives a location's own rule only as a whole.
  enum class MergeMode { Partial, Full };
  static void mergeDisplayRule(HXLocationDisplayRule& source, HXLocationDisplayRule& target, MergeMode mode);

 private:
  std::shared_ptr<HXLocationDisplayRule> locationSpecificRule(const HXLocation& location) const;

  const ImageProviderSource imageProvider_;
  HXLocationDisplayRuleset displayRuleSet_;
  std::map<std::string, std::shared_ptr<HXLocationDisplayRule>> locationSpecificDisplayRules_;
  // 2D model images by address; kept for the process (each is small once scaled).
  mutable platform::Mutex model2DMutex_;  // model2DMemoryCache_
  std::map<std::string, HXImagePtr> model2DMemoryCache_ CORVELLA_GUARDED_BY(model2DMutex_);
};

}  // namespace corvella
