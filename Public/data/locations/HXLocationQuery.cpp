/*
 * Builds a location query from the items of a search link and prints a query for debugging. The
 * link is split into items once, and each parameter is then picked from that list by its name.
 */
#include "Public/data/locations/HXLocationQuery.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/foundation/number_text.h"

namespace corvella {

std::optional<std::string> HXLocationQuery::valueForKey(const std::string& name,
                                                        const std::vector<platform::UrlQueryItem>& items) {
  // The first match wins: "q=a&q=b" gives "a". Names are compared with regard to case.
  for (const auto& item : items)
    if (item.name == name) return item.value;
  return std::nullopt;
}

std::shared_ptr<HXLocationQuery> HXLocationQuery::queryWithUrl(const std::string& url) {
  const auto items = platform::urlQueryItems(url);
  auto query = std::make_shared<HXLocationQuery>();
  query->setQuery(valueForKey("q", items));
  std::int64_t max = 0;
  if (const auto text = valueForKey("max", items)) max = platform::parseInteger(*text).value_or(0);
  constexpr auto kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr auto kHighest = std::numeric_limits<std::int32_t>::max();
  // The clamp works on 64 bits before the cast, so 5000000000 becomes 2147483647. Only 0 turns
  // into 1; a negative number such as -5 is kept and means no limit.
  query->setMax(max == 0 ? 1 : static_cast<std::int32_t>(std::clamp<std::int64_t>(max, kLowest, kHighest)));
  query->setBuilding(valueForKey("building", items));
  query->setVenue(valueForKey("venue", items));
  if (const auto floor = valueForKey("floor", items)) query->setFloor(platform::parseNumber(*floor));
  // A floor or a largest number alone is not a search: "max=5&floor=10" gives null.
  if (!query->query() && !query->building() && !query->venue()) return nullptr;
  return query;
}

namespace {

std::string listText(const std::vector<std::string>& values) {
  std::string text = "(";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + values[i];
  return text + ")";
}

}  // namespace

std::string HXLocationQuery::debugDescription() const {
  std::vector<std::string> items;
  const auto add = [&items](const char* name, const std::optional<std::string>& value) {
    if (value) items.push_back(std::string(name) + "=" + *value);
  };
  // Passes a missing number on as missing, so that add leaves the item out.
  const auto number = [](std::optional<double> value) -> std::optional<std::string> {
    if (!value) return std::nullopt;
    return platform::formatShortest(*value);
  };
  add("query", query_);
  add("venue", venue_);
  add("building", building_);
  add("orderBy", orderBy_);
  add("sortOrder", sortOrder_);
  if (near_) add("near", near_->description());
  add("radius", number(radius_));
  add("floor", number(floor_));
  if (mapExtend_) add("mapExtend", mapExtend_->debugDescription());
  if (categories_) add("categories", listText(*categories_));
  if (types_) add("types", listText(*types_));
  // 0 is the starting value and counts as not set; a negative limit is shown.
  if (max_ != 0) add("max", std::to_string(max_));

  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::string text = std::string("<HXLocationQuery ") + address + ":\n  ";
  // The separator goes before every item but the first, so no comma is left at the end.
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? ",\n  " : "") + items[i];
  return text + "\n>";
}

}  // namespace corvella
