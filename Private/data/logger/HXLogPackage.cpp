/*
 * Gathers usage events with the data of their session and device into one JSON document, and names
 * the file that holds it. The constructor makes a new package id and reads the device data from
 * the running application. The API key stands both in the document and in the file name, so a
 * stored package can be matched to its key without opening it.
 */
#include "Private/data/logger/HXLogPackage.h"

#include "platform/foundation/date_format.h"
#include "platform/foundation/text.h"
#include "platform/runtime/application.h"

namespace corvella {

namespace {
nlohmann::json textOrNull(const std::string& text) {
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}
}  // namespace

HXLogSessionData::HXLogSessionData(std::string sessionId, platform::WallTime startDate, std::string component,
                                   std::string componentVersion)
    : sessionId_(std::move(sessionId)),
      sessionStartDate_(startDate),
      component_(std::move(component)),
      componentVersion_(std::move(componentVersion)) {
  // The device data is read once, here, so it describes the device at the time the package is
  // made. The type is derived from the model and must be set after it.
  const auto info = platform::Application::shared().info();
  deviceModel_ = info.deviceModel;
  deviceType_ = deviceTypeForModel(deviceModel_);
  deviceOS_ = info.osName;
  deviceOSVersion_ = info.osVersion;
  hostApplicationName_ = info.bundleIdentifier;
}

std::string HXLogSessionData::deviceTypeForModel(const std::string& model) {
  // The search is case-sensitive and finds the part anywhere in the name: "iPad13,4" gives
  // "tablet", "MacBookPro18,3" gives "desktop", and an empty model gives "Unknown".
  auto has = [&](const char* part) { return model.find(part) != std::string::npos; };
  if (has("iPod")) return "phone";
  if (has("iPad")) return "tablet";
  if (has("iPhone")) return "phone";
  if (has("Mac")) return "desktop";
  return "Unknown";
}

nlohmann::json HXLogSessionData::asDictionary() const {
  // An empty text goes out as null but its key stays, so the object has the same keys for each
  // session. The user agent is null in all cases.
  return {{"sessionId", textOrNull(sessionId_)},
          {"sessionStartDate", platform::iso8601MillisString(sessionStartDate_)},
          {"deviceBrand", textOrNull(deviceBrand_)},
          {"deviceModel", textOrNull(deviceModel_)},
          {"deviceType", textOrNull(deviceType_)},
          {"deviceUserAgent", nullptr},
          {"deviceOS", textOrNull(deviceOS_)},
          {"deviceOSVersion", textOrNull(deviceOSVersion_)},
          {"component", textOrNull(component_)},
          {"componentVersion", textOrNull(componentVersion_)},
          {"hostApplicationName", textOrNull(hostApplicationName_)}};
}

HXLogPackage::HXLogPackage(std::string apiKey, std::string sessionId, platform::WallTime sessionStartDate,
                           std::vector<HXLogEntry> logEntries, std::string component,
                           std::string componentVersion)
    : packageId_(platform::uuidString()),
      apiKey_(std::move(apiKey)),
      sessionData_(std::move(sessionId), sessionStartDate, std::move(component), std::move(componentVersion)),
      entries_(std::move(logEntries)) {}

// The key comes first so that apiKeyFromFilename can cut it off at the first bar, which relies on
// a key without a bar in it.
std::string HXLogPackage::filename() const { return apiKey_ + "|" + packageId_; }

std::string HXLogPackage::apiKeyFromFilename(const std::string& filename) {
  // "k1|ab" gives "k1". Without a bar, find returns npos and substr takes the whole name.
  return filename.substr(0, filename.find('|'));
}

nlohmann::json HXLogPackage::asDictionary() const {
  // Starting from an explicit array makes a package without events write [] instead of null. The
  // package id is left out of the document and appears in the file name only.
  auto entries = nlohmann::json::array();
  for (const auto& entry : entries_) entries.push_back(entry.asDictionary());
  return {{"sessionData", sessionData_.asDictionary()}, {"apiKey", apiKey_}, {"entries", std::move(entries)}};
}

std::optional<std::string> HXLogPackage::asData() const {
  try {
    // One text that is not UTF-8 (an event parameter, a device name) must not cost the
    // package its other events: its bad bytes are written as U+FFFD.
    return asDictionary().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace corvella
