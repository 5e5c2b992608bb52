/*
 * Holds the label settings as a shared pointer to a const snapshot in one guarded slot. Getters
 * load that pointer and read a field from it; setters go through publish(), which copies the
 * snapshot, changes the copy and swaps the pointer, so a snapshot already handed out keeps its
 * values. Two getter calls in a row may read two different snapshots, so code that needs matching
 * values takes current() once.
 */
#include "map/markers/HXMapLabelSettings.h"

#include <functional>

#include "platform/foundation/guarded.h"

namespace corvella {

namespace {

std::shared_ptr<const HXMapLabelSettingsSnapshot> defaults() {
  auto settings = std::make_shared<HXMapLabelSettingsSnapshot>();
  settings->mapLabelFont =
      platform::Font::fontWithName("Arial Bold", 14).value_or(platform::Font::boldSystemFont(14));
  settings->mapLabelColor = platform::Color::fromHexString("#222222");
  return settings;
}

platform::Guarded<std::shared_ptr<const HXMapLabelSettingsSnapshot>>& published() {
  // Made on first use and never deleted, so threads still running while the process exits can go
  // on reading it.
  static auto* settings =
      new platform::Guarded<std::shared_ptr<const HXMapLabelSettingsSnapshot>>(defaults());
  return *settings;
}

// Publishes a copy of the current settings with `change` applied.
void publish(const std::function<void(HXMapLabelSettingsSnapshot&)>& change) {
  // Copy, change and swap share one update call; with a separate get and set, a change published
  // between the two would be lost.
  published().update([&](std::shared_ptr<const HXMapLabelSettingsSnapshot>& settings) {
    auto next = std::make_shared<HXMapLabelSettingsSnapshot>(*settings);
    change(*next);
    settings = std::move(next);
  });
}

}  // namespace

std::shared_ptr<const HXMapLabelSettingsSnapshot> HXMapLabelSettings::current() { return published().get(); }

platform::Font HXMapLabelSettings::mapLabelFont() { return current()->mapLabelFont; }

void HXMapLabelSettings::setMapLabelFont(const platform::Font& font) {
  publish([&](auto& s) { s.mapLabelFont = font; });
}

void HXMapLabelSettings::setMapLabelFont(const platform::Font& font, bool showHalo) {
  publish([&](auto& s) {
    s.mapLabelFont = font;
    s.mapLabelHaloEnabled = showHalo;
  });
}

bool HXMapLabelSettings::isMapLabelHaloEnabled() { return current()->mapLabelHaloEnabled; }

platform::Color HXMapLabelSettings::mapLabelColor() { return current()->mapLabelColor; }

void HXMapLabelSettings::setMapLabelColor(const platform::Color& color) {
  publish([&](auto& s) { s.mapLabelColor = color; });
}

platform::Size HXMapLabelSettings::mapIconSize() {
  const auto size = current()->storedMapIconSize;
  // Both sides must be zero for the default to apply: 0 x 0 reads as 20 x 20, but 0 x 32 is
  // returned as stored.
  return size.width == 0 && size.height == 0 ? platform::Size{20, 20} : size;
}

void HXMapLabelSettings::setMapIconSize(const platform::Size& size) {
  publish([&](auto& s) { s.storedMapIconSize = size; });
}

void HXMapLabelSettings::reset() { published().set(defaults()); }

}  // namespace corvella
