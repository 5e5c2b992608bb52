/*
 * Builds live topic criteria from levels; callers of initWithLevels get null when validLevels
 * rejects them.
 */
#include "Public/data/LiveData/HXLiveTopicCriteria.h"

namespace corvella {

std::shared_ptr<HXLiveTopicCriteria> HXLiveTopicCriteria::initWithLevels(Levels levels) {
  if (!validLevels(levels)) return nullptr;
  return std::shared_ptr<HXLiveTopicCriteria>(new HXLiveTopicCriteria(std::move(levels)));
}

// Unlike initWithLevels, this does not check the levels, so it never returns null.
std::shared_ptr<HXLiveUpdateTopic> HXLiveTopicCriteria::makeWithLevels(
    Levels levels, std::optional<std::string> resolvedDataset) const {
  return std::shared_ptr<HXLiveTopicCriteria>(
      new HXLiveTopicCriteria(std::move(levels), std::move(resolvedDataset)));
}

}  // namespace corvella
