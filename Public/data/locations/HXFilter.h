#pragma once
// Which locations a search may return at all: by id, type name, category key, parent,
// bounds and floor, with paging. Empty lists and the zero extent restrict nothing. A
// plain record, filled by the application on its own thread; the location service
// converts it into the core's filter just before the search runs, turning its texts into
// the dense ids of the current API key's location index.
//
// Two switches, set by routing and map display for their own searches, let locations
// through that are not searchable or outside their active period; each is read and
// written atomically.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/geometry/HXMapExtend.h"
#include "core/records/location_records.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXFilter {
 public:
  HXFilter() = default;

  // Only these location ids; empty until set.
  const std::vector<std::string>& locations() const { return locations_; }
  void setLocations(std::vector<std::string> v) { locations_ = std::move(v); }
  // Only locations of these type names; empty until set.
  const std::vector<std::string>& types() const { return types_; }
  void setTypes(std::vector<std::string> v) { types_ = std::move(v); }
  // Only locations in one of these category keys (compared without regard to case).
  const std::vector<std::string>& categories() const { return categories_; }
  void setCategories(std::vector<std::string> v) { categories_ = std::move(v); }
  // Only locations in this box; a zero extent (the start) for none. Reading after
  // setBounds(nullptr) makes a new zero extent and keeps it.
  std::shared_ptr<HXMapExtend> bounds() const;
  void setBounds(std::shared_ptr<HXMapExtend> v) { bounds_ = std::move(v); }
  // Only descendants of these location ids, at most `depth` levels down.
  const std::vector<std::string>& parents() const { return parents_; }
  void setParents(std::vector<std::string> v) { parents_ = std::move(v); }
  std::uint64_t take() const { return take_; }
  void setTake(std::uint64_t v) { take_ = v; }
  std::uint64_t skip() const { return skip_; }
  void setSkip(std::uint64_t v) { skip_ = v; }
  std::uint64_t depth() const { return depth_; }
  void setDepth(std::uint64_t v) { depth_ = v; }
  // Only indoor locations on this floor; none for any floor.
  std::optional<double> floor() const { return floor_; }
  void setFloor(std::optional<double> v) { floor_ = v; }

  bool ignoreLocationSearchableStatus() const { return ignoreSearchable_.load(); }
  void setIgnoreLocationSearchableStatus(bool v) { ignoreSearchable_.store(v); }
  bool ignoreLocationActiveStatus() const { return ignoreActive_.load(); }
  void setIgnoreLocationActiveStatus(bool v) { ignoreActive_.store(v); }

  // The core's filter. Take, skip and depth beyond the largest 32-bit signed number
  // become that number.
  CRCommon::Filter crFilter() const;
  // The id lists of the core's filter: each text as given (category keys lower-cased)
  // turned into its dense id. Without an API key every text becomes an id no location
  // has, so a list that names anything matches nothing.
  std::vector<std::int32_t> crLocations() const;
  std::vector<std::int32_t> crTypes() const;
  std::vector<std::int32_t> crParents() const;
  std::vector<std::int32_t> crGroups() const;

  // "<HXFilter 0x...: skip=0, take=2147483647, depth=1\n  bounds=[...]\n  ...\n>"
  std::string debugDescription() const;

 private:
  std::vector<std::string> locations_;
  std::vector<std::string> types_;
  std::vector<std::string> categories_;
  mutable std::shared_ptr<HXMapExtend> bounds_ = std::make_shared<HXMapExtend>();
  std::vector<std::string> parents_;
  std::uint64_t take_ = 2147483647;
  std::uint64_t skip_ = 0;
  std::uint64_t depth_ = 1;
  std::optional<double> floor_;
  std::atomic<bool> ignoreSearchable_{false};
  std::atomic<bool> ignoreActive_{false};
};

}  // namespace corvella
