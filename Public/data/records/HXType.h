#pragma once
// A location type of the solution: its name (which locations name as their type), the
// name in the content language, icon, display rule, free fields and restrictions.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/records/HXLocationField.h"
#include "Public/data/records/display/HXLocationDisplayRule.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping.h"

namespace corvella {

class CORVELLA_EXPORT HXType {
 public:
  const std::string& name() const { return name_; }
  void setName(std::string v) { name_ = std::move(v); }
  const std::string& translatedName() const { return translatedName_; }
  void setTranslatedName(std::string v) { translatedName_ = std::move(v); }
  const std::optional<std::string>& icon() const { return icon_; }
  void setIcon(std::optional<std::string> v) { icon_ = std::move(v); }
  const std::shared_ptr<HXLocationDisplayRule>& displayRule() const { return displayRule_; }
  void setDisplayRule(std::shared_ptr<HXLocationDisplayRule> v) { displayRule_ = std::move(v); }
  const HXLocationFields& fields() const { return fields_; }
  HXLocationFields& fields() { return fields_; }
  void setFields(HXLocationFields v) { fields_ = std::move(v); }
  // Kept as the JSON gives them; a location without restrictions takes these.
  const std::optional<std::vector<nlohmann::json>>& restrictions() const { return restrictions_; }
  void setRestrictions(std::optional<std::vector<nlohmann::json>> v) { restrictions_ = std::move(v); }

  static const corvella::platform::JsonMapping<HXType>& jsonMapping();

 private:
  std::string name_;            // required
  std::string translatedName_;  // required
  std::optional<std::string> icon_;
  std::shared_ptr<HXLocationDisplayRule> displayRule_;
  HXLocationFields fields_;
  std::optional<std::vector<nlohmann::json>> restrictions_;
};

}  // namespace corvella
