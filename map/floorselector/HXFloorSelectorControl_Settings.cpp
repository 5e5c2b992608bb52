// The built-in floor selector's class-wide colours and padding, shared by every selector
// and changed from any thread: each read and write holds the settings' lock.
#include "Private/testing/HXTestHooks.h"
#include "map/floorselector/HXFloorSelectorControl.h"
#include "platform/foundation/guarded.h"

namespace corvella {

using platform::Color;

namespace {

constexpr std::int64_t kDefaultPadding = 1;

// An empty colour means that none was chosen; the fallback is left to whoever reads it, so none is
// filled in here. The padding has no such state and starts with its default.
struct Settings {
  std::optional<Color> floorButtonTitleColor;
  std::optional<Color> selectedFloorButtonTitleColor;
  std::optional<Color> floorButtonBackgroundColor;
  std::optional<Color> selectedFloorButtonBackgroundColor;
  std::optional<Color> selectedColor;
  std::optional<Color> tintColor;
  std::optional<Color> userFloorColor;
  std::int64_t floorButtonBorderPadding = kDefaultPadding;
};

// Built on first use, which the language guarantees to happen once even when several threads
// arrive together.
platform::Guarded<Settings>& settings() {
  static platform::Guarded<Settings> shared;
  return shared;
}

// Returns a copy taken under the lock, so no reference to the shared values gets out and a later
// write cannot change what a caller holds.
template <class T>
T get(T Settings::*field) {
  return settings().read([field](const Settings& values) { return values.*field; });
}

// Changes one field in place, so writes to different fields from two threads both survive. The
// value is captured by reference, so the update has to run before this returns.
template <class T>
void put(T Settings::*field, T value) {
  settings().update([field, &value](Settings& values) { values.*field = std::move(value); });
}

}  // namespace

std::optional<Color> HXFloorSelectorControl::floorButtonTitleColor() {
  return get(&Settings::floorButtonTitleColor);
}
void HXFloorSelectorControl::setFloorButtonTitleColor(std::optional<Color> color) {
  // T is deduced from both arguments, so the value must have exactly the field's type; a bare
  // Color would not compile.
  put(&Settings::floorButtonTitleColor, color);
}

std::optional<Color> HXFloorSelectorControl::selectedFloorButtonTitleColor() {
  return get(&Settings::selectedFloorButtonTitleColor);
}
void HXFloorSelectorControl::setSelectedFloorButtonTitleColor(std::optional<Color> color) {
  put(&Settings::selectedFloorButtonTitleColor, color);
}

std::optional<Color> HXFloorSelectorControl::floorButtonBackgroundColor() {
  return get(&Settings::floorButtonBackgroundColor);
}
void HXFloorSelectorControl::setFloorButtonBackgroundColor(std::optional<Color> color) {
  put(&Settings::floorButtonBackgroundColor, color);
}

std::optional<Color> HXFloorSelectorControl::selectedFloorButtonBackgroundColor() {
  return get(&Settings::selectedFloorButtonBackgroundColor);
}
void HXFloorSelectorControl::setSelectedFloorButtonBackgroundColor(std::optional<Color> color) {
  put(&Settings::selectedFloorButtonBackgroundColor, color);
}

std::optional<Color> HXFloorSelectorControl::selectedColor() { return get(&Settings::selectedColor); }
void HXFloorSelectorControl::setSelectedColor(std::optional<Color> color) {
  put(&Settings::selectedColor, color);
}

std::optional<Color> HXFloorSelectorControl::tintColor() { return get(&Settings::tintColor); }
void HXFloorSelectorControl::setTintColor(std::optional<Color> color) { put(&Settings::tintColor, color); }

std::optional<Color> HXFloorSelectorControl::userFloorColor() { return get(&Settings::userFloorColor); }
void HXFloorSelectorControl::setUserFloorColor(std::optional<Color> color) {
  put(&Settings::userFloorColor, color);
}

std::int64_t HXFloorSelectorControl::floorButtonBorderPadding() {
  return get(&Settings::floorButtonBorderPadding);
}
void HXFloorSelectorControl::setFloorButtonBorderPadding(std::int64_t padding) {
  // No selector is told of the change: each one reads the padding again in its next updateLayout.
  put(&Settings::floorButtonBorderPadding, padding);
}

// Replaces all values in one step under the lock: every colour becomes none and the padding 1.
void resetFloorSelectorSettingsForTesting() { settings().set(Settings{}); }

}  // namespace corvella
