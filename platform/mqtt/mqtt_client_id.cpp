#include "platform/mqtt/mqtt_client_id.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"
#include "platform/storage/user_defaults.h"

namespace corvella::platform {
namespace {

constexpr std::size_t kClientIdLength = 23;

bool isClientId(const std::string& text) {
  return text.size() == kClientIdLength &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

std::string newClientId() {
  std::string digits = uuidString();
  std::erase(digits, '-');
  digits.resize(kClientIdLength);
  return digits;
}

}  // namespace

std::string mqttInstallationClientId() {
  // One maker at a time, so two first uses in one process agree on the id.
  static Mutex mutex;  // the stored id, read and first written by one maker at a time
  MutexLock lock(mutex);
  auto& defaults = UserDefaults::standard();
  if (auto stored = defaults.string(kMqttClientIdDefaultsKey); stored && isClientId(*stored)) return *stored;
  std::string id = newClientId();
  defaults.set(kMqttClientIdDefaultsKey, id);
  return id;
}

}  // namespace corvella::platform
