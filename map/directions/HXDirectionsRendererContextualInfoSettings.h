#pragma once
// What the directions renderer shows of the locations nearest to the start and the end of
// the drawn path: the types and categories a location may have, how far around each end
// to look, and whether the location's name, icon or both go on the leg markers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/export.h"

namespace corvella {

enum HXContextualInfoScope : std::uint64_t {
  HXContextualInfoScopeIconAndName = 0,
  HXContextualInfoScopeIconOnly = 1,
  HXContextualInfoScopeNameOnly = 2,
};

class CORVELLA_EXPORT HXDirectionsRendererContextualInfoSettings {
 public:
  // Location types a nearby location may have (the location filter's meaning); none: any.
  const std::optional<std::vector<std::string>>& types() const { return types_; }
  void setTypes(std::optional<std::vector<std::string>> types) { types_ = std::move(types); }
  // Category keys a nearby location may have; none: any.
  const std::optional<std::vector<std::string>>& categories() const { return categories_; }
  void setCategories(std::optional<std::vector<std::string>> categories) {
    categories_ = std::move(categories);
  }
  // Half the side, in metres, of the square searched around each end.
  double maxDistance() const { return maxDistance_; }
  void setMaxDistance(double metres) { maxDistance_ = metres; }
  // An HXContextualInfoScope.
  std::uint64_t contentScope() const { return contentScope_; }
  void setContentScope(std::uint64_t scope) { contentScope_ = scope; }

 private:
  std::optional<std::vector<std::string>> types_;
  std::optional<std::vector<std::string>> categories_;
  double maxDistance_ = 5.0;
  std::uint64_t contentScope_ = HXContextualInfoScopeIconAndName;
};

}  // namespace corvella
