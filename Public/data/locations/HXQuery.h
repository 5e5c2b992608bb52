#pragma once
// What a location search looks for: a text, the properties it is matched against, a
// point to rank results by nearness (its third value is the floor) and orderings. A plain
// record, filled by the application on its own thread; the location service converts it
// into the core's query just before the search runs.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/geometry/HXPoint.h"
#include "core/records/location_records.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXQuery {
 public:
  HXQuery() = default;

  // ["name", "externalId"] until set.
  std::vector<std::string> queryProperties() const;
  // A "roomId" in the list is stored as "externalId" (the first one only).
  void setQueryProperties(std::vector<std::string> properties);
  // "" until set.
  std::string query() const { return query_.value_or(""); }
  void setQuery(std::string query) { query_ = std::move(query); }
  // Until set, a point without coordinates (reading as (0, 0) on floor 0), made on the
  // first read and kept.
  std::shared_ptr<HXPoint> near() const;
  void setNear(std::shared_ptr<HXPoint> near) { near_ = std::move(near); }

  // Appends one ordering.
  void addOrderingWithProperty(const std::string& property, bool ascending);
  // Replaces the orderings with this one.
  void setOrderingWithProperty(const std::string& property, bool ascending);
  const std::vector<CRCommon::Ordering>& crOrdering() const { return crOrdering_; }
  void setCrOrdering(std::vector<CRCommon::Ordering> ordering) { crOrdering_ = std::move(ordering); }

  // The core's query: the properties lower-cased, the text as given, the near point's
  // position and floor.
  CRCommon::Query crQuery() const;

  // "<HXQuery 0x...: .query='...'\n, <lat,lng>\n, .queryProperties=[...]\n>"
  std::string debugDescription() const;

 private:
  std::optional<std::vector<std::string>> queryProperties_;
  std::optional<std::string> query_;
  mutable std::shared_ptr<HXPoint> near_;
  std::vector<CRCommon::Ordering> crOrdering_;
};

}  // namespace corvella
