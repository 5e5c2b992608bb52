#pragma once
// The application data of the solution ("appconfig"): colours, menu, venue images,
// settings and the usage-logging configuration.
#include <memory>
#include <optional>
#include <string>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXLoggingConfig.h"
#include "Public/data/records/display/HXLocationDisplayRuleset.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping.h"

namespace corvella {

class CORVELLA_EXPORT HXAppData {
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
  // The solution's usage-logging configuration, from the "logConfig" object (an empty
  // one when the key is missing or null: recording off).
  const HXLoggingConfig& loggingConfig() const { return loggingConfig_; }
  void setLoggingConfig(HXLoggingConfig v) { loggingConfig_ = v; }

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
  HXLoggingConfig loggingConfig_ = HXLoggingConfig::initWithJsonDictionary(nlohmann::json::object());
};

}  // namespace corvella
