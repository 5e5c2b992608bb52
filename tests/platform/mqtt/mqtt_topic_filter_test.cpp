#include "platform/mqtt/mqtt_topic_filter.h"

#include <gtest/gtest.h>

namespace corvella::platform {
namespace {

TEST(MqttTopicFilter, MatchesAsABrokerRoutes) {
  struct Case {
    const char* filter;
    const char* name;
    bool matches;
  };
  for (const Case& c :
       {Case{"d/v/#", "d/v/b/f/r/l/count", true}, Case{"d/v/#", "d/v", true}, Case{"d/#", "e/v", false},
        Case{"d/+/+/f/#", "d/v/b/f/r/l/t", true}, Case{"d/+/+/f/#", "d/v/b/g/r/l/t", false},
        Case{"d/+/+/+/+/+/count", "d/v/b/f/r/l/count", true},
        Case{"d/+/+/+/+/+/count", "d/v/b/f/r/l/co2", false}, Case{"d/+", "d/v/b", false},
        Case{"d/v/b/f/r/l/t", "d/v/b/f/r/l/t", true}, Case{"d/v/b/f/r/l/t", "d/v/b/f/r/l", false},
        Case{"#", "anything/at/all", true}, Case{"d/+/x", "d//x", true}}) {
    EXPECT_EQ(mqttTopicFilterMatches(c.filter, c.name), c.matches) << c.filter << " " << c.name;
  }
}

}  // namespace
}  // namespace corvella::platform
