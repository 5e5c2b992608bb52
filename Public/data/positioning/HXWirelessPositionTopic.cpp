/*
 * Converts between the text of a position topic and its tenant and device ids. Parsing ignores the
 * outer levels while topicString writes fixed ones, so a parsed topic need not come back as the
 * same text.
 */
#include "Public/data/positioning/HXWirelessPositionTopic.h"

#include <string_view>
#include <vector>

namespace corvella {

namespace {
// The service's topics have four levels: prefix, tenant, device, "position".
constexpr std::size_t kTopicLevels = 4;
}  // namespace

HXWirelessPositionTopic::HXWirelessPositionTopic(std::string tenantId, std::string deviceId)
    : deviceId_(std::move(deviceId)), tenantId_(std::move(tenantId)) {}

std::shared_ptr<HXWirelessPositionTopic> HXWirelessPositionTopic::initWithTopicString(
    const std::string& topic) {
  std::vector<std::string_view> levels;
  std::string_view rest = topic;
  // Empty levels are kept: "a//d/position" has four levels and an empty tenant id.
  for (auto slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
    levels.push_back(rest.substr(0, slash));
    rest.remove_prefix(slash + 1);
  }
  levels.push_back(rest);
  if (levels.size() < kTopicLevels) return nullptr;
  // The levels are views into `topic`, so the ids are copied out.
  return std::make_shared<HXWirelessPositionTopic>(std::string(levels[1]), std::string(levels[2]));
}

std::string HXWirelessPositionTopic::topicString() const {
  return "ciscodna/" + tenantId_ + "/" + deviceId_ + "/position";
}

}  // namespace corvella
