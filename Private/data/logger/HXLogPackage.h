#pragma once
// A batch of usage events written as one file into the caches folder's "logs" and
// uploaded as one request: the session it belongs to, the API key and the entries.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Private/data/logger/HXLogEntry.h"
#include "platform/dispatch/clock.h"

namespace corvella {

class HXLogSessionData {
 public:
  HXLogSessionData(std::string sessionId, corvella::platform::WallTime startDate, std::string component,
                   std::string componentVersion);

  const std::string& sessionId() const { return sessionId_; }
  corvella::platform::WallTime sessionStartDate() const { return sessionStartDate_; }
  const std::string& deviceBrand() const { return deviceBrand_; }
  const std::string& deviceModel() const { return deviceModel_; }
  const std::string& deviceType() const { return deviceType_; }
  const std::string& deviceOS() const { return deviceOS_; }
  const std::string& deviceOSVersion() const { return deviceOSVersion_; }
  const std::string& component() const { return component_; }
  const std::string& componentVersion() const { return componentVersion_; }
  const std::string& hostApplicationName() const { return hostApplicationName_; }

  // "phone", "tablet", "desktop" or "Unknown", from the device model's name.
  static std::string deviceTypeForModel(const std::string& model);

  nlohmann::json asDictionary() const;

 private:
  std::string sessionId_;
  corvella::platform::WallTime sessionStartDate_;
  std::string deviceBrand_ = "apple";
  std::string deviceModel_;
  std::string deviceType_;
  std::string deviceOS_;
  std::string deviceOSVersion_;
  std::string component_;
  std::string componentVersion_;
  std::string hostApplicationName_;
};

class HXLogPackage {
 public:
  HXLogPackage(std::string apiKey, std::string sessionId, corvella::platform::WallTime sessionStartDate,
               std::vector<HXLogEntry> logEntries, std::string component, std::string componentVersion);

  const std::string& packageId() const { return packageId_; }
  const std::string& apiKey() const { return apiKey_; }
  const HXLogSessionData& sessionData() const { return sessionData_; }
  const std::vector<HXLogEntry>& entries() const { return entries_; }

  // "<api key>|<package id>"
  std::string filename() const;
  // The part of a package file name before the first "|" (the whole name without one).
  static std::string apiKeyFromFilename(const std::string& filename);

  nlohmann::json asDictionary() const;
  // Compact JSON. Bytes of a text that are not UTF-8 are written as U+FFFD, so every
  // event stays; nullopt only when the JSON library fails otherwise.
  std::optional<std::string> asData() const;

 private:
  std::string packageId_;
  std::string apiKey_;
  HXLogSessionData sessionData_;
  std::vector<HXLogEntry> entries_;
};

}  // namespace corvella
