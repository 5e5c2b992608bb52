#pragma once
// Whether a topic name falls under a topic filter, as an MQTT broker decides it: "+"
// stands for one level, a final "#" for any number of levels (none included).
#include <string_view>

namespace corvella::platform {

bool mqttTopicFilterMatches(std::string_view filter, std::string_view topicName);

}  // namespace corvella::platform
