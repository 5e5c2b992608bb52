/*
 * Turns a filter record into the core's filter and into a debugging text. The four id lists come
 * from denseIds, which asks the location index that is current at the time of the call, so a
 * converted filter belongs to that API key and must be made again after a change of key. Nothing
 * is kept between calls except the extent that bounds creates when there is none.
 */
#include "Public/data/locations/HXFilter.h"

#include <cstdio>
#include <limits>

#include "Private/data/locations/HXCoreGeometry.h"
#include "Private/data/locations/HXLocationSourceIndex.h"
#include "platform/foundation/text.h"

namespace corvella {

namespace {

// The comparison is made in 64 unsigned bits, before the cast: 3000000000 becomes 2147483647 and
// not a negative number.
std::int32_t clampedToInt32(std::uint64_t value) {
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(value < kLargest ? value : kLargest);
}

std::vector<std::int32_t> denseIds(const std::vector<std::string>& texts) {
  std::vector<std::int32_t> ids;
  ids.reserve(texts.size());
  // Taken once, so that all texts of a list are looked up in the same index even if the key
  // changes meanwhile.
  const auto index = HXLocationSourceIndex::current();
  for (const auto& text : texts)
    ids.push_back(index ? index->intIdforStringId(text) : HXLocationSourceIndex::kNoIndexId);
  return ids;
}

std::string joined(const std::vector<std::string>& texts, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < texts.size(); ++i) text += (i ? separator : "") + texts[i];
  return text;
}

}  // namespace

std::shared_ptr<HXMapExtend> HXFilter::bounds() const {
  // A const call can store a new extent here, without a lock, so a filter must not be read from
  // two threads at once.
  if (!bounds_) bounds_ = std::make_shared<HXMapExtend>();
  return bounds_;
}

std::vector<std::int32_t> HXFilter::crLocations() const { return denseIds(locations_); }

std::vector<std::int32_t> HXFilter::crTypes() const { return denseIds(types_); }

std::vector<std::int32_t> HXFilter::crParents() const { return denseIds(parents_); }

std::vector<std::int32_t> HXFilter::crGroups() const {
  std::vector<std::string> keys;
  keys.reserve(categories_.size());
  // HXLocationService registers its groups under lower-cased keys, so "Food" has to be looked up
  // as "food" to get the same id.
  for (const auto& category : categories_) keys.push_back(platform::lowerAscii(category));
  return denseIds(keys);
}

CRCommon::Filter HXFilter::crFilter() const {
  CRCommon::Filter filter;
  filter.groups = crGroups();
  filter.locations = crLocations();
  filter.types = crTypes();
  filter.bounds = crBounds(*bounds());
  filter.geometry = CRCommon::Geometry{};
  filter.parents = crParents();
  filter.take = clampedToInt32(take_);
  filter.skip = clampedToInt32(skip_);
  filter.altitude = CRCommon::FloatRange::everything();
  // A floor makes both ends of the range the same altitude.
  if (floor_) filter.altitude = {crAltitude(*floor_), crAltitude(*floor_)};
  filter.outdoorAltitude = CRCommon::FloatRange::everything();
  filter.depth = clampedToInt32(depth_);
  filter.ignoreSearchableStatus = ignoreLocationSearchableStatus();
  filter.ignoreActiveToFromStatus = ignoreLocationActiveStatus();
  return filter;
}

std::string HXFilter::debugDescription() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::vector<std::string> items;
  // Reads the member and not bounds(), so that describing a filter does not create an extent.
  if (bounds_) items.push_back("bounds=[" + bounds_->debugDescription() + "]");
  if (!categories_.empty()) items.push_back("categories=[" + joined(categories_, ",") + "]");
  if (!parents_.empty()) items.push_back("parents=[" + joined(parents_, ",") + "]");
  std::string text = std::string("<HXFilter ") + address + ": skip=" + std::to_string(skip_) +
                     ", take=" + std::to_string(take_) + ", depth=" + std::to_string(depth_);
  if (!items.empty()) text += "\n  " + joined(items, "\n  ") + "\n";
  return text + ">";
}

}  // namespace corvella
