// The live badge's text and colour, and the live rule showing it.
#include "map/livedata/HXLiveBadge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Public/data/LiveData/HXAvailabilityLiveUpdate.h"
#include "Public/data/LiveData/HXCO2LiveUpdate.h"
#include "Public/data/LiveData/HXCountLiveUpdate.h"
#include "Public/data/LiveData/HXHumidityLiveUpdate.h"
#include "Public/data/LiveData/HXLiveDomainType.h"
#include "Public/data/LiveData/HXOccupancyLiveUpdate.h"
#include "Public/data/LiveData/HXTemperatureLiveUpdate.h"
#include "map/markers/HXBadgedIcon.h"
#include "platform/foundation/measurement.h"
#include "platform/graphics/image.h"

namespace corvella {

namespace {

// Tick, cross, disagreement between availability and occupancy, and the remaining values, in that
// order.
const platform::Color kAvailable = platform::Color::fromHexString("#56C281");
const platform::Color kTaken = platform::Color::fromHexString("#DE1B1B");
const platform::Color kDisagreeing = platform::Color::fromHexString("#AD5F00");
const platform::Color kPlain = platform::Color::fromHexString("#1E2025");

template <class Update>
std::shared_ptr<Update> updateOf(const HXLocation& location, const std::vector<std::string>& domainTypes,
                                 const std::string& type) {
  // A type that was not asked for, a missing update and an update of another class all give null,
  // so the caller moves on to its next choice.
  if (std::find(domainTypes.begin(), domainTypes.end(), type) == domainTypes.end()) return nullptr;
  return std::dynamic_pointer_cast<Update>(location.getLiveUpdateForDomainType(type));
}

// The value cut towards zero, in decimal, whatever the locale.
std::string wholeNumber(double value) {
  const double whole = std::trunc(value);
  // Infinity and NaN have no whole number to print, so they become "0".
  if (!std::isfinite(whole)) return "0";
  // The largest double has 309 digits before the point, so with a sign and the terminator the text
  // still fits.
  char text[400];
  // Truncating -0.4 gives negative zero, which would print as "-0"; it compares equal to 0 and is
  // replaced by plain zero.
  std::snprintf(text, sizeof text, "%.0f", whole == 0 ? 0.0 : whole);
  return text;
}

HXLiveBadge availabilityBadge(bool available) {
  return available ? HXLiveBadge{"\u2713", kAvailable} : HXLiveBadge{"X", kTaken};
}

}  // namespace

std::string HXLiveBadge::peopleCountString(std::int32_t people) {
  return people >= 1 ? std::to_string(people) : "-";
}

std::optional<HXLiveBadge> HXLiveBadge::forLocation(const HXLocation& location,
                                                    const std::vector<std::string>& domainTypes) {
  const auto availability =
      updateOf<HXAvailabilityLiveUpdate>(location, domainTypes, HXLiveDomainType::availability());
  const auto occupancy =
      updateOf<HXOccupancyLiveUpdate>(location, domainTypes, HXLiveDomainType::occupancy());
  // This pair must be tested before either value alone, or the disagreement would never show.
  // Available with 3 people gives "3" on the disagreement colour, and taken with 0 people gives
  // "-" on it.
  if (availability && occupancy) {
    const bool available = availability->available();
    const auto people = occupancy->numberOfPeople();
    if ((available && people == 0) || (!available && people >= 1)) return availabilityBadge(available);
    return HXLiveBadge{peopleCountString(people), kDisagreeing};
  }
  // From here the first value present wins and the later ones are not looked at, so the order of
  // these tests is the priority.
  if (availability) return availabilityBadge(availability->available());
  if (occupancy) return HXLiveBadge{peopleCountString(occupancy->numberOfPeople()), kPlain};
  if (const auto temperature =
          updateOf<HXTemperatureLiveUpdate>(location, domainTypes, HXLiveDomainType::temperature())) {
    // Linux has no preferred temperature unit per locale: degrees Celsius, no fraction.
    platform::MeasurementFormatter formatter;
    formatter.maximumFractionDigits = 0;
    formatter.outputUnit = platform::MeasurementUnit::celsius();
    return HXLiveBadge{formatter.string(temperature->temperature()), kPlain};
  }
  // The number is cut, not rounded, and carries no unit: 412.9 shows as "412". Humidity below is
  // cut the same way, so 45.7 becomes "45%".
  if (const auto co2 = updateOf<HXCO2LiveUpdate>(location, domainTypes, HXLiveDomainType::co2()))
    return HXLiveBadge{wholeNumber(co2->co2Level().value), kPlain};
  if (const auto humidity =
          updateOf<HXHumidityLiveUpdate>(location, domainTypes, HXLiveDomainType::humidity()))
    return HXLiveBadge{wholeNumber(humidity->relativeHumidity().value) + "%", kPlain};
  // Unlike the people count, a count of zero is shown as "0" and negative numbers keep their sign.
  if (const auto count = updateOf<HXCountLiveUpdate>(location, domainTypes, HXLiveDomainType::count()))
    return HXLiveBadge{std::to_string(count->count()), kPlain};
  return std::nullopt;
}

HXBadgedIconConfiguration HXLiveBadge::configurationFor(HXImagePtr icon) const {
  HXBadgedIconConfiguration configuration(std::move(icon), text);
  configuration.setBadgeBackgroundColor(background);
  configuration.setBadgeFont(platform::Font::systemFont(10));
  configuration.setBagdePosition(HXBagdePosition::bottomLeft());
  configuration.setBadgeTextColor(platform::Color(1, 1, 1));
  return configuration;
}

std::shared_ptr<HXLocationDisplayRule> HXLiveBadge::displayRule(const std::string& name, HXImagePtr icon,
                                                                double zoomOn, bool showLabel) const {
  // The rule starts with the plain icon, so it is still usable when the badge cannot be drawn and
  // is returned as it is. This has to come before the next statement, which moves the icon away.
  auto rule =
      HXLocationDisplayRule::initWithNameAndIconAndZoomLevelOnAndShowLabel(name, icon, zoomOn, showLabel);
  const auto badged = HXBadgedIcon::badgedIconWithConfig(configurationFor(std::move(icon)));
  if (!badged) return rule;
  const auto size = badged->size();
  // The size comes from the badged image, not the original icon, because the badge can enlarge the
  // canvas. An image of 60 by 48 points has a ratio of 1.25 and is shown at 40 by 32; one of 20 by
  // 16 is below the limit and keeps its size.
  const float ratio = static_cast<float>(size.width) / static_cast<float>(size.height);
  const float height = std::min(static_cast<float>(kMaxIconHeight), static_cast<float>(size.height));
  rule->setCacheRenderedImage(false);
  rule->setIconSize({ratio * height, height});
  rule->setIcon(badged);
  return rule;
}

}  // namespace corvella
