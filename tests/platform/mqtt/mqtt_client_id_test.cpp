// The installation's MQTT client id: made once, kept in the user defaults, its own per
// installation.
#include "platform/mqtt/mqtt_client_id.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/storage/user_defaults.h"
#include "tests/support/test_environment.h"

using namespace corvella::platform;
using corvella::testing::TestEnvironment;

namespace {

// Checks that the client id is 23 upper-case hex digits, stays the same within one TestEnvironment
// and matches what the user defaults hold. Each id is read while its own environment is in place,
// so environments stand in for separate installations.
bool isClientId(const std::string& id) { return std::regex_match(id, std::regex("[0-9A-F]{23}")); }

TEST(MqttClientId, IsMadeOnceAndKeptInTheUserDefaults) {
  TestEnvironment environment;
  std::string id = mqttInstallationClientId();
  EXPECT_TRUE(isClientId(id)) << id;
  EXPECT_EQ(mqttInstallationClientId(), id);
  EXPECT_EQ(UserDefaults::standard().string(kMqttClientIdDefaultsKey), id);

  TestEnvironment anotherInstallation;
  EXPECT_NE(mqttInstallationClientId(), id);
}

TEST(MqttClientId, AStoredValueThatIsNoClientIdIsReplaced) {
  // The last value has only hex digits, but 26 of them where 23 are needed, so right characters
  // with a wrong length are replaced too.
  for (const char* stored : {"", "not-a-client-id", "0123456789ABCDEF0123456789"}) {
    SCOPED_TRACE(stored);
    TestEnvironment environment;
    UserDefaults::standard().set(kMqttClientIdDefaultsKey, stored);
    std::string id = mqttInstallationClientId();
    EXPECT_TRUE(isClientId(id)) << id;
    EXPECT_EQ(UserDefaults::standard().string(kMqttClientIdDefaultsKey), id);
  }
}

}  // namespace
