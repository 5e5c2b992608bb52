#pragma once
// The answer of a distance-matrix request: one row per origin, in the order of the
// origins, each with one element per destination, in the order of the destinations. The
// same shape comes from the content backend and from the map vendor.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/routing/HXRouteCoordinate.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping_fwd.h"

namespace corvella {

class HXDistanceMatrixProvider;

// One cell: from one origin to one destination.
class CORVELLA_EXPORT HXDistanceMatrixElements {
 public:
  // Metres; an object that cannot be read is left absent.
  const std::shared_ptr<HXRouteProperty>& distance() const { return distance_; }
  void setDistance(std::shared_ptr<HXRouteProperty> v) { distance_ = std::move(v); }
  // Seconds.
  const std::shared_ptr<HXRouteProperty>& duration() const { return duration_; }
  void setDuration(std::shared_ptr<HXRouteProperty> v) { duration_ = std::move(v); }
  // "OK" when the cell holds a result (required).
  const std::string& status() const { return status_; }
  void setStatus(std::string v) { status_ = std::move(v); }

  static const platform::JsonMapping<HXDistanceMatrixElements>& jsonMapping();

 private:
  std::shared_ptr<HXRouteProperty> distance_;
  std::shared_ptr<HXRouteProperty> duration_;
  std::string status_;
};

// The cells of one origin (required; the row fails when one cell fails).
class CORVELLA_EXPORT HXDistanceMatrixRows {
 public:
  const std::vector<std::shared_ptr<HXDistanceMatrixElements>>& elements() const { return elements_; }
  void setElements(std::vector<std::shared_ptr<HXDistanceMatrixElements>> v) { elements_ = std::move(v); }

  static const platform::JsonMapping<HXDistanceMatrixRows>& jsonMapping();

 private:
  std::vector<std::shared_ptr<HXDistanceMatrixElements>> elements_;
};

// A missing required key makes the whole answer unreadable.
class CORVELLA_EXPORT HXDistanceMatrixResult {
 public:
  const std::vector<std::string>& origin_addresses() const { return origin_addresses_; }
  void setOrigin_addresses(std::vector<std::string> v) { origin_addresses_ = std::move(v); }
  const std::vector<std::string>& destination_addresses() const { return destination_addresses_; }
  void setDestination_addresses(std::vector<std::string> v) { destination_addresses_ = std::move(v); }
  const std::vector<std::shared_ptr<HXDistanceMatrixRows>>& rows() const { return rows_; }
  void setRows(std::vector<std::shared_ptr<HXDistanceMatrixRows>> v) { rows_ = std::move(v); }
  // "OK" when the matrix is usable; judging it is the caller's part.
  const std::string& status() const { return status_; }
  void setStatus(std::string v) { status_ = std::move(v); }
  const std::optional<std::string>& venue() const { return venue_; }
  void setVenue(std::optional<std::string> v) { venue_ = std::move(v); }
  const std::optional<std::string>& bestOrigin() const { return bestOrigin_; }
  void setBestOrigin(std::optional<std::string> v) { bestOrigin_ = std::move(v); }
  const std::optional<std::string>& bestDestination() const { return bestDestination_; }
  void setBestDestination(std::optional<std::string> v) { bestDestination_ = std::move(v); }
  // The provider that asked, set before its delegate hears of the result; not JSON.
  std::shared_ptr<HXDistanceMatrixProvider> provider() const { return provider_.lock(); }
  void setProvider(std::weak_ptr<HXDistanceMatrixProvider> v) { provider_ = std::move(v); }

  static const platform::JsonMapping<HXDistanceMatrixResult>& jsonMapping();

 private:
  std::vector<std::string> origin_addresses_;
  std::vector<std::string> destination_addresses_;
  std::vector<std::shared_ptr<HXDistanceMatrixRows>> rows_;
  std::string status_;
  std::optional<std::string> venue_;
  std::optional<std::string> bestOrigin_;
  std::optional<std::string> bestDestination_;
  std::weak_ptr<HXDistanceMatrixProvider> provider_;
};

}  // namespace corvella
