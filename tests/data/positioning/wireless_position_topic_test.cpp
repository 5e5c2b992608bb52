// The wireless positioning service's topic: read from its text and written back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Public/data/positioning/HXWirelessPositionTopic.h"

namespace corvella::testing {
namespace {

TEST(WirelessPositionTopicTest, ATopicTextGivesTenantAndDeviceOrNoTopicWithFewerThanFourLevels) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::string, std::string>> tenantAndDevice;
  };
  // The second level is the tenant and the third the device. The first level is not compared with
  // anything, an empty tenant is accepted, and levels after the fourth are ignored.
  // "ciscodna/T1/D1" names both but has only three levels, so it gives no topic.
  const Case cases[] = {
      {"ciscodna/T1/D1/position", std::pair{"T1", "D1"}},
      {"other/T2/D2/anything/more", std::pair{"T2", "D2"}},
      {"ciscodna//D3/position", std::pair{"", "D3"}},
      {"ciscodna/T1/D1", std::nullopt},
      {"ciscodna/T1", std::nullopt},
      {"ciscodna", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto topic = HXWirelessPositionTopic::initWithTopicString(c.text);
    // Ends the test on a mismatch, so below this line a topic always has expected values to
    // compare with.
    ASSERT_EQ(topic != nullptr, c.tenantAndDevice.has_value());
    if (!topic) continue;
    EXPECT_EQ(topic->tenantId(), c.tenantAndDevice->first);
    EXPECT_EQ(topic->deviceId(), c.tenantAndDevice->second);
  }
}

TEST(WirelessPositionTopicTest, TheTopicTextNamesTenantAndDevice) {
  EXPECT_EQ(HXWirelessPositionTopic::initWithTopicString("ciscodna/T1/D1/position")->topicString(),
            "ciscodna/T1/D1/position");
  // Binding to a const reference keeps the temporary alive until the end of the test, and the text
  // is asked for through the base type.
  const HXSubscriptionTopic& topic = HXWirelessPositionTopic("tenant", "device");
  EXPECT_EQ(topic.topicString(), "ciscodna/tenant/device/position");
}

}  // namespace
}  // namespace corvella::testing
