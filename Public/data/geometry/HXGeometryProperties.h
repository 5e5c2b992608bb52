#pragma once
// The values every record of the data model carries besides its own fields: its
// geo-data status (flag 1 active, flag 2 searchable; 3 until set), its area as a
// polygon and/or a multipolygon, and the effective geometry derived from those.
// Venues, buildings, floors and locations derive from this class.
#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "platform/foundation/export.h"

namespace corvella {

class HXPolygonGeometry;
class HXMultiPolygonGeometry;
class HXGeometryQueryProtocol;

class CORVELLA_EXPORT HXGeometryProperties {
 public:
  static constexpr std::uint64_t kGeoDataStatusActive = 1;
  static constexpr std::uint64_t kGeoDataStatusSearchable = 2;

  HXGeometryProperties() = default;
  HXGeometryProperties(const HXGeometryProperties& other);
  HXGeometryProperties& operator=(const HXGeometryProperties& other);
  virtual ~HXGeometryProperties() = default;

  // The status is read and written atomically.
  std::uint64_t hx_geoDataStatus() const { return geoDataStatus_.load(std::memory_order_relaxed); }
  void hx_setGeoDataStatus(std::uint64_t status) { geoDataStatus_.store(status, std::memory_order_relaxed); }
  bool hx_isActive() const { return (hx_geoDataStatus() & kGeoDataStatusActive) != 0; }
  // Searchable and active.
  bool hx_isSearchable() const {
    const auto status = hx_geoDataStatus();
    return (status & kGeoDataStatusSearchable) != 0 && (status & kGeoDataStatusActive) != 0;
  }
  // Takes the status from "properties.status", or from "status" when that key path is
  // missing; only a number is taken (as an unsigned integer), anything else leaves the
  // status as it was.
  void hx_updateGeoDataStatusFromDict(const nlohmann::json& object);

  // Set while a record is read; not synchronised.
  const std::shared_ptr<HXPolygonGeometry>& hx_polygon() const { return polygon_; }
  void hx_setPolygon(std::shared_ptr<HXPolygonGeometry> polygon) { polygon_ = std::move(polygon); }
  const std::shared_ptr<HXMultiPolygonGeometry>& hx_multiPolygon() const { return multiPolygon_; }
  void hx_setMultiPolygon(std::shared_ptr<HXMultiPolygonGeometry> multiPolygon) {
    multiPolygon_ = std::move(multiPolygon);
  }
  // The multipolygon when set, else the polygon, else none.
  std::shared_ptr<HXGeometryQueryProtocol> hx_effectiveGeometry() const;

  // The record's name, for descriptions of containment results; none by default.
  virtual std::optional<std::string> hx_name() const { return std::nullopt; }
  // The record's own description.
  virtual std::string description() const;

 private:
  std::atomic<std::uint64_t> geoDataStatus_{kGeoDataStatusActive | kGeoDataStatusSearchable};
  std::shared_ptr<HXPolygonGeometry> polygon_;
  std::shared_ptr<HXMultiPolygonGeometry> multiPolygon_;
};

}  // namespace corvella
