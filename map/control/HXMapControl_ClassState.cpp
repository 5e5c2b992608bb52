// What every map control shares: the solution last shown, and the display settings (label
// font, colour and halo, marker icon size, whether markers cluster or hide on overlap).
// For the last two the application's own choice wins over the solution's app settings.
#include <atomic>
#include <nlohmann/json.hpp>

#include "Private/data/logger/HXLogger.h"
#include "Private/testing/HXTestHooks.h"
#include "Public/data/entry/Corvella.h"
#include "Public/data/records/HXAppData.h"
#include "map/control/HXMapControl.h"
#include "map/markers/HXMapLabelSettings.h"
#include "platform/foundation/text.h"

namespace corvella {

namespace {

// A setting with the app settings' value and the application's override. Read by the
// marker renderers off the main thread, hence atomic.
struct SharedSwitch {
  std::atomic<bool> value;
  std::atomic<bool> overridden{false};

  bool effective() const { return value.load(); }
  void override(bool on) {
    value.store(on);
    overridden.store(true);
  }
  void reset(bool defaultValue) {
    value.store(defaultValue);
    overridden.store(false);
  }
  // A text of the app settings, unless the application chose.
  void takeAppSetting(const nlohmann::json& setting) {
    if (setting.is_string() && !overridden.load())
      value.store(platform::boolValue(setting.get<std::string>()));
  }
};

constexpr bool kClusteringByDefault = false;
constexpr bool kHidingOnOverlapByDefault = true;

SharedSwitch& clustering() {
  static SharedSwitch setting{kClusteringByDefault};
  return setting;
}

SharedSwitch& hideOnOverlap() {
  static SharedSwitch setting{kHidingOnOverlapByDefault};
  return setting;
}

// The solution most recently set on any map control (main thread).
std::shared_ptr<HXSolution>& currentSolution() {
  static std::shared_ptr<HXSolution> solution;
  return solution;
}

const nlohmann::json& member(const nlohmann::json& object, const char* key) {
  static const nlohmann::json none;
  if (!object.is_object()) return none;
  const auto at = object.find(key);
  return at == object.end() ? none : *at;
}

}  // namespace

void HXMapControl::setSolution(const std::shared_ptr<HXSolution>& solution) {
  solution_ = solution;
  currentSolution() = solution;
}

std::shared_ptr<HXSolution> HXMapControl::getSolution() { return currentSolution(); }

platform::Font HXMapControl::mapLabelFont() { return HXMapLabelSettings::mapLabelFont(); }
void HXMapControl::setMapLabelFont(const platform::Font& font) { HXMapLabelSettings::setMapLabelFont(font); }
void HXMapControl::setMapLabelFont(const platform::Font& font, bool showHalo) {
  HXMapLabelSettings::setMapLabelFont(font, showHalo);
}
bool HXMapControl::isMapLabelHaloEnabled() { return HXMapLabelSettings::isMapLabelHaloEnabled(); }
platform::Color HXMapControl::mapLabelColor() { return HXMapLabelSettings::mapLabelColor(); }
void HXMapControl::setMapLabelColor(const platform::Color& color) {
  HXMapLabelSettings::setMapLabelColor(color);
}
platform::Size HXMapControl::mapIconSize() { return HXMapLabelSettings::mapIconSize(); }
void HXMapControl::setMapIconSize(const platform::Size& size) { HXMapLabelSettings::setMapIconSize(size); }

bool HXMapControl::locationClusteringEnabled() { return clustering().effective(); }

void HXMapControl::setLocationClusteringEnabled(bool enabled) {
  HXLogger::eventWithName(HXLogEventName::ClusteringModeChanged, HXLogDomain::Map,
                          nlohmann::json{{"clustering_mode", enabled ? "enabled" : "disabled"}});
  clustering().override(enabled);
  platform::NotificationCenter::defaultCenter().post(kHXAppDataUpdateNotification);
}

bool HXMapControl::locationHideOnIconOverlapEnabled() { return hideOnOverlap().effective(); }

void HXMapControl::setLocationHideOnIconOverlapEnabled(bool enabled) {
  hideOnOverlap().override(enabled);
  platform::NotificationCenter::defaultCenter().post(kHXAppDataUpdateNotification);
}

void HXMapControl::onAppDataUpdate(const platform::Notification& notification) {
  const auto* appData = notification.get<std::shared_ptr<HXAppData>>(kHXNotificationAppDataValueKey);
  const bool failed = notification.get<HXError>(kHXNotificationAppDataErrorKey) != nullptr;
  if (appData && *appData && !failed && (*appData)->appSettings()) {
    const auto& settings = *(*appData)->appSettings();
    clustering().takeAppSetting(member(settings, "poiGrouping"));
    hideOnOverlap().takeAppSetting(member(settings, "poiHideOnOverlap"));
  }
  enableConflictResolutionByClustering_ = locationClusteringEnabled();
  enableConflictResolutionByHiding_ = locationHideOnIconOverlapEnabled();
  redrawMarkerIcons();
}

void resetMapControlClassStateForTesting() {
  clustering().reset(kClusteringByDefault);
  hideOnOverlap().reset(kHidingOnOverlapByDefault);
  currentSolution().reset();
}

}  // namespace corvella
