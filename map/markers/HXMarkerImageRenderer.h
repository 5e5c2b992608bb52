#pragma once
// A location's marker image: its icon fitted into the icon box at the left, centred
// vertically in the image, and the label text 4 points to the right of the box, top
// aligned, optionally with a white halo around the letters. With an icon and a label the
// image is W + 4 + text width + 4 wide (W: the icon box width) and as high as the taller
// of the text and the box.
//
// The text attributes come from the map label settings (font scaled by the text-size
// step, colour, halo); each image takes the settings once, so an image is drawn with one
// consistent set of them. Safe from any thread.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "Public/data/records/HXRecordImage.h"
#include "map/markers/HXMapLabelSettings.h"
#include "map/markers/HXMarkerImageDescription.h"
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/text_attributes.h"

namespace corvella {

class CORVELLA_EXPORT HXMarkerImageRenderer {
 public:
  HXMarkerImageRenderer() = delete;

  static constexpr std::uint64_t kNoLabelWidthLimit = std::numeric_limits<std::uint64_t>::max();
  // Between the icon box and the text, and after the text.
  static constexpr double kLabelSpacing = 4.0;
  // The halo: the letters' outline, in percent of the font size, in white.
  static constexpr double kHaloStrokeWidth = -4.0;

  // The marker image at the screen's scale, with the settings in force; none when it
  // covers no pixel.
  static HXImagePtr markerImageWithTitle(const std::string& title, const HXImagePtr& icon,
                                         platform::Size iconSize, bool opaque,
                                         std::uint64_t maxLabelWidth = kNoLabelWidthLimit);
  // The marker image of a description, with its settings, step and scale.
  static HXImagePtr markerImage(const HXMarkerImageDescription& description);

  // The size of the marker image with the active text attributes.
  static platform::Size sizeForMarkerImageWithTitle(const std::string& title, const HXImagePtr& icon,
                                                    platform::Size iconSize,
                                                    std::uint64_t maxLabelWidth = kNoLabelWidthLimit);
  // The size with the given attributes; none: the text takes no room.
  static platform::Size sizeForMarkerImageWithTitle(const std::string& title, const HXImagePtr& icon,
                                                    platform::Size iconSize,
                                                    const std::optional<platform::TextAttributes>& attributes,
                                                    std::uint64_t maxLabelWidth = kNoLabelWidthLimit);

  // Where the title lies laid out within the width (no limit on the height, the last
  // visible line truncated); the zero rectangle for none.
  static platform::Rect rectForTitle(const std::optional<std::string>& title, std::uint64_t maxLabelWidth,
                                     const platform::TextAttributes& attributes);
  // The largest rectangle of the size's proportions inside `rect`, centred in it.
  static platform::Rect aspectFitSize(platform::Size size, const platform::Rect& rect);

  // The map label font scaled by the text-size step, the label colour, word wrapping.
  static platform::TextAttributes defaultTextAttributes();
  // The default attributes with the white halo.
  static platform::TextAttributes haloTextAttributes();
  // The halo attributes when the halo is on, else the default ones.
  static platform::TextAttributes activeTextAttributes();
  // The active attributes of one settings snapshot and text-size step.
  static platform::TextAttributes activeTextAttributes(const HXMapLabelSettingsSnapshot& settings,
                                                       std::uint64_t textSizeStep);
};

}  // namespace corvella
