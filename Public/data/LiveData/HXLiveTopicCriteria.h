#pragma once
// The criteria live topics are matched against (HXLiveUpdateTopic::matchesCriteria) and
// with which the map asks for subscriptions: a topic of its own class, so that the level
// builders of a criteria give criteria again.
#include <memory>

#include "Public/data/LiveData/HXLiveUpdateTopic.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXLiveTopicCriteria : public HXLiveUpdateTopic {
 public:
  HXLiveTopicCriteria() = default;
  // From levels; none when one of them is refused.
  static std::shared_ptr<HXLiveTopicCriteria> initWithLevels(Levels levels);

 protected:
  explicit HXLiveTopicCriteria(Levels levels, std::optional<std::string> resolvedDataset = std::nullopt)
      : HXLiveUpdateTopic(std::move(levels), std::move(resolvedDataset)) {}
  std::shared_ptr<HXLiveUpdateTopic> makeWithLevels(
      Levels levels, std::optional<std::string> resolvedDataset) const override;
};

}  // namespace corvella
