#pragma once
// The application data of the solution ("appconfig"): colours, menu, venue images,
// settings and the usage-logging configuration.
#include <memory>
#include <optional>
#include <string>

#include "Public/data/HXLocationDisplayRuleset.h"
#include "platform/json_mapping.h"

class HXAppData {
 public:
  const std::optional<std::string>& colorPrimary() const { return colorPrimary_; }
  void setColorPrimary(std::optional<std::string> v) { colorPrimary_ = std::move(v); }
  const std::optional<std::string>& colorPrimaryDark() const { return colorPrimaryDark_; }
  void setColorPrimaryDark(std::optional<std::string> v) { colorPrimaryDark_ = std::move(v); }
  const std::optional<std::string>& colorAccent() const { return colorAccent_; }
  void setColorAccent(std::optional<std::string> v) { colorAccent_ = std::move(v); }
  // The JSON objects as they stand.
  const std::optional<nlohmann::json>& menuInfo() const { return menuInfo_; }
  void setMenuInfo(std::optional<nlohmann::json> v) { menuInfo_ = std::move(v); }
  const std::optional<nlohmann::json>& venueImages() const { return venueImages_; }
  void setVenueImages(std::optional<nlohmann::json> v) { venueImages_ = std::move(v); }
  // Map display reads "poiGrouping" and "poiHideOnOverlap" from here.
  const std::optional<nlohmann::json>& appSettings() const { return appSettings_; }
  void setAppSettings(std::optional<nlohmann::json> v) { appSettings_ = std::move(v); }
  // Plain storage for the application: the mapping neither reads nor writes it.
  const std::shared_ptr<HXLocationDisplayRuleset>& displayRuleset() const { return displayRuleset_; }
  void setDisplayRuleset(std::shared_ptr<HXLocationDisplayRuleset> v) { displayRuleset_ = std::move(v); }
  // The solution's usage-logging configuration as read: the "logConfig" object, or an
  // empty object when the key is missing or null. The logger builds its configuration
  // from it (its "eventLoggingEnabled" switch, off when missing).
  const nlohmann::json& loggingConfig() const { return loggingConfig_; }
  void setLoggingConfig(nlohmann::json v) { loggingConfig_ = std::move(v); }

  static std::shared_ptr<HXAppData> fromJson(const nlohmann::json& object, HXError* error = nullptr);
  static const corvella::platform::JsonMapping<HXAppData>& jsonMapping();

 private:
  std::optional<std::string> colorPrimary_;
  std::optional<std::string> colorPrimaryDark_;
  std::optional<std::string> colorAccent_;
  std::optional<nlohmann::json> menuInfo_;  // required
  std::optional<nlohmann::json> venueImages_;
  std::optional<nlohmann::json> appSettings_;
  std::shared_ptr<HXLocationDisplayRuleset> displayRuleset_;
  nlohmann::json loggingConfig_ = nlohmann::json::object();
};
