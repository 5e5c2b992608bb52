#pragma once
// The solution: its name, languages, modules, web map address and location types.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXType.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping.h"

namespace corvella {

class CORVELLA_EXPORT HXSolution {
 public:
  bool whiteLabel() const { return whiteLabel_; }
  void setWhiteLabel(bool v) { whiteLabel_ = v; }
  const std::string& name() const { return name_; }
  void setName(std::string v) { name_ = std::move(v); }
  const std::string& defaultLanguage() const { return defaultLanguage_; }
  void setDefaultLanguage(std::string v) { defaultLanguage_ = std::move(v); }
  const std::vector<std::string>& availableLanguages() const { return availableLanguages_; }
  void setAvailableLanguages(std::vector<std::string> v) { availableLanguages_ = std::move(v); }
  const std::vector<std::string>& modules() const { return modules_; }
  void setModules(std::vector<std::string> v) { modules_ = std::move(v); }
  const std::optional<std::string>& mapClientUrl() const { return mapClientUrl_; }
  void setMapClientUrl(std::optional<std::string> v) { mapClientUrl_ = std::move(v); }
  const std::optional<nlohmann::json>& positionProviderConfigs() const { return positionProviderConfigs_; }
  void setPositionProviderConfigs(std::optional<nlohmann::json> v) {
    positionProviderConfigs_ = std::move(v);
  }
  const std::vector<std::shared_ptr<HXType>>& types() const { return types_; }
  void setTypes(std::vector<std::shared_ptr<HXType>> v) { types_ = std::move(v); }
  const std::string& solutionId() const { return solutionId_; }
  void setSolutionId(std::string v) { solutionId_ = std::move(v); }
  const std::string& dataSetId() const { return solutionId_; }

  // The icon address of the display rule of the first type of that name (any case).
  std::optional<std::string> getTypeUrl(const std::string& typeName) const;
  // The web map address with "{venueId}" and "{locationId}" filled in; none unless both
  // ids are given and the solution has an address.
  std::optional<std::string> getMapClientUrl(const std::optional<std::string>& venueId,
                                             const std::optional<std::string>& locationId) const;

  // Reads the solution; a type that cannot be read is left out rather than costing the
  // whole solution.
  static std::shared_ptr<HXSolution> fromJson(const nlohmann::json& object, HXError* error = nullptr);
  static const corvella::platform::JsonMapping<HXSolution>& jsonMapping();

 private:
  bool whiteLabel_ = false;
  std::string name_;                             // required
  std::string defaultLanguage_;                  // required
  std::vector<std::string> availableLanguages_;  // required
  std::vector<std::string> modules_;             // required
  std::optional<std::string> mapClientUrl_;
  std::optional<nlohmann::json> positionProviderConfigs_;
  std::vector<std::shared_ptr<HXType>> types_;
  std::string solutionId_;  // required
};

}  // namespace corvella
