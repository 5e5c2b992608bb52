#pragma once
// The search parameters of the locations provider in one flat record: a text, patterns
// for the venue, building and types, a point with a radius or a map extent, a floor,
// categories and a largest number of results. Requests for one query object come from
// one thread; each raises the object's generation, by which a debounced request knows
// whether a newer one followed.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/geometry/HXMapExtend.h"
#include "Public/data/geometry/HXPoint.h"
#include "platform/foundation/export.h"
#include "platform/net/url_text.h"

namespace corvella {

class CORVELLA_EXPORT HXLocationQuery {
 public:
  HXLocationQuery() = default;
  HXLocationQuery(const HXLocationQuery&) = delete;
  HXLocationQuery& operator=(const HXLocationQuery&) = delete;

  // The search text.
  const std::optional<std::string>& query() const { return query_; }
  void setQuery(std::optional<std::string> v) { query_ = std::move(v); }
  // Only locations whose venue text matches this pattern ('*' any run, '?' one
  // character, any case).
  const std::optional<std::string>& venue() const { return venue_; }
  void setVenue(std::optional<std::string> v) { venue_ = std::move(v); }
  // Only locations whose building text matches this pattern.
  const std::optional<std::string>& building() const { return building_; }
  void setBuilding(std::optional<std::string> v) { building_ = std::move(v); }
  // Shown by debugDescription only.
  const std::optional<std::string>& orderBy() const { return orderBy_; }
  void setOrderBy(std::optional<std::string> v) { orderBy_ = std::move(v); }
  const std::optional<std::string>& sortOrder() const { return sortOrder_; }
  void setSortOrder(std::optional<std::string> v) { sortOrder_ = std::move(v); }
  // A point to rank by nearness; with a radius above 0, the centre of the search box.
  const std::shared_ptr<HXPoint>& near() const { return near_; }
  void setNear(std::shared_ptr<HXPoint> v) { near_ = std::move(v); }
  // Metres: with `near`, the search box reaches this far.
  std::optional<double> radius() const { return radius_; }
  void setRadius(std::optional<double> v) { radius_ = v; }
  // Not used in searches.
  std::optional<double> zoomLevel() const { return zoomLevel_; }
  void setZoomLevel(std::optional<double> v) { zoomLevel_ = v; }
  // Only locations on this floor.
  std::optional<double> floor() const { return floor_; }
  void setFloor(std::optional<double> v) { floor_ = v; }
  // The search box when there is no near point with a positive radius.
  const std::shared_ptr<HXMapExtend>& mapExtend() const { return mapExtend_; }
  void setMapExtend(std::shared_ptr<HXMapExtend> v) { mapExtend_ = std::move(v); }
  // Only locations in one of these category keys.
  const std::optional<std::vector<std::string>>& categories() const { return categories_; }
  void setCategories(std::optional<std::vector<std::string>> v) { categories_ = std::move(v); }
  // Only locations whose type matches every one of these patterns.
  const std::optional<std::vector<std::string>>& types() const { return types_; }
  void setTypes(std::optional<std::vector<std::string>> v) { types_ = std::move(v); }
  // At most this many results; 0 (the start) or less: no limit.
  std::int32_t max() const { return max_; }
  void setMax(std::int32_t v) { max_ = v; }
  // 0: debounced (only the last of several requests within 0.2 s is searched); any other
  // value (1 at the start): searched at once.
  std::uint64_t queryMode() const { return queryMode_; }
  void setQueryMode(std::uint64_t v) { queryMode_ = v; }
  // Raised by one at every search request for this object.
  std::uint64_t queryGeneration() const { return queryGeneration_.load(); }
  // Raises the generation and returns the new one.
  std::uint64_t incrementQueryGeneration() { return ++queryGeneration_; }

  // A query from a search link's items: "q" the text, "max" the largest number of
  // results (1 when 0, missing or not a number), "building", "venue", and "floor" read as
  // a plain number. None unless the text, the building or the venue is set.
  static std::shared_ptr<HXLocationQuery> queryWithUrl(const std::string& url);
  // The value of the first item named exactly `name`.
  static std::optional<std::string> valueForKey(const std::string& name,
                                                const std::vector<corvella::platform::UrlQueryItem>& items);

  // "<HXLocationQuery 0x...:\n  query=...,\n  venue=...\n>" with the items that are set.
  std::string debugDescription() const;

 private:
  std::optional<std::string> query_;
  std::optional<std::string> venue_;
  std::optional<std::string> building_;
  std::optional<std::string> orderBy_;
  std::optional<std::string> sortOrder_;
  std::shared_ptr<HXPoint> near_;
  std::optional<double> radius_;
  std::optional<double> zoomLevel_;
  std::optional<double> floor_;
  std::shared_ptr<HXMapExtend> mapExtend_;
  std::optional<std::vector<std::string>> categories_;
  std::optional<std::vector<std::string>> types_;
  std::int32_t max_ = 0;
  std::uint64_t queryMode_ = 1;
  std::atomic<std::uint64_t> queryGeneration_{0};
};

}  // namespace corvella
