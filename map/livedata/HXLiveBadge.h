#pragma once
// The badge a location's live values put on its marker icon: its text and background
// colour, chosen from the location's values of the domain types the SDK draws itself,
// and the live display rule that shows the location's icon with that badge.
//
// Availability and occupancy together show a tick or a cross when they agree (available
// and nobody there, or taken and somebody there) and the people count on amber when they
// do not; otherwise the first of availability, occupancy, temperature, co2, humidity and
// count present decides. The position type never gets a badge. Safe from any thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/records/HXLocation.h"
#include "Public/data/records/HXRecordImage.h"
#include "Public/data/records/display/HXLocationDisplayRule.h"
#include "map/markers/HXBadgedIconConfiguration.h"
#include "platform/foundation/export.h"
#include "platform/graphics/color.h"

namespace corvella {

struct CORVELLA_EXPORT HXLiveBadge {
  // A live rule's icon is shown at most this many points high.
  static constexpr double kMaxIconHeight = 32;

  std::string text;
  platform::Color background;

  // The badge of the location's values of `domainTypes`; none when it holds none of the
  // badge types among them.
  static std::optional<HXLiveBadge> forLocation(const HXLocation& location,
                                                const std::vector<std::string>& domainTypes);
  // The number of people in decimal when it is 1 or more, else "-".
  static std::string peopleCountString(std::int32_t people);

  // The badge on `icon` (none: the badge alone): white text in the system font of 10
  // points at the icon's bottom-left corner.
  HXBadgedIconConfiguration configurationFor(HXImagePtr icon) const;
  // A rule named `name` with the label switch and zoom-on level given, whose icon is the
  // badged `icon`, shown no higher than kMaxIconHeight with its proportions kept, and not
  // cached by the marker renderer.
  std::shared_ptr<HXLocationDisplayRule> displayRule(const std::string& name, HXImagePtr icon, double zoomOn,
                                                     bool showLabel) const;
};

}  // namespace corvella
