#pragma once
// Everything a marker image is drawn from: the title, the icon, the icon box, opacity,
// the label width limit, the label settings and text-size step in force, and the screen
// scale. Its cache key holds each of them (the icon by its pixel hash, pixel size and
// scale), so two images that would differ in any pixel never share a key, and the image
// drawn for a description matches its key even when the settings change meanwhile.
#include <cstdint>
#include <memory>
#include <string>

#include "Public/data/records/HXRecordImage.h"
#include "map/markers/HXMapLabelSettings.h"
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"

namespace corvella {

struct CORVELLA_EXPORT HXMarkerImageDescription {
  std::string title;
  HXImagePtr icon;
  platform::Size iconSize;
  bool opaque = false;
  std::uint64_t maxLabelWidth = 0;
  std::shared_ptr<const HXMapLabelSettingsSnapshot> settings;
  std::uint64_t textSizeStep = 0;
  double screenScale = 1;

  // A description with the label settings, text-size step and screen scale in force now.
  static HXMarkerImageDescription current(std::string title, HXImagePtr icon, platform::Size iconSize,
                                          bool opaque, std::uint64_t maxLabelWidth);

  // The key of the marker image cache.
  std::string cacheKey() const;
};

}  // namespace corvella
