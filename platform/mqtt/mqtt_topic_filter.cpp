/*
 * Walks filter and topic name in step, one slash-separated level at a time.
 */
#include "platform/mqtt/mqtt_topic_filter.h"

namespace corvella::platform {
namespace {

// The level at `pos` and where the next one starts (npos after the last).
std::string_view levelAt(std::string_view text, std::size_t pos, std::size_t& next) {
  const auto slash = text.find('/', pos);
  // After a trailing slash this is the text's size, not npos, so "a/" still yields an empty second
  // level.
  next = slash == std::string_view::npos ? std::string_view::npos : slash + 1;
  return text.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
}

}  // namespace

bool mqttTopicFilterMatches(std::string_view filter, std::string_view topicName) {
  std::size_t f = 0, t = 0;
  while (f != std::string_view::npos) {
    std::size_t fNext = 0;
    const auto wanted = levelAt(filter, f, fNext);
    // Must precede the check for a used-up topic, so that "a/#" also matches "a".
    if (wanted == "#" && fNext == std::string_view::npos) return true;
    if (t == std::string_view::npos) return false;
    std::size_t tNext = 0;
    const auto level = levelAt(topicName, t, tNext);
    if (wanted != "+" && wanted != level) return false;
    f = fNext;
    t = tNext;
  }
  // Topic levels left over mean no match: "a" does not cover "a/b".
  return t == std::string_view::npos;
}

}  // namespace corvella::platform
