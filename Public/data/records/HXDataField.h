#pragma once
// A key and a value with optional nested free fields. A category is one: its key is the
// category key that locations carry, its value the category's display name.
#include <memory>
#include <optional>
#include <string>

#include "Public/data/records/HXLocationField.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping_fwd.h"

namespace corvella {

class CORVELLA_EXPORT HXDataField {
 public:
  const std::optional<std::string>& key() const { return key_; }
  void setKey(std::optional<std::string> v) { key_ = std::move(v); }
  const std::string& value() const { return value_; }
  void setValue(std::string v) { value_ = std::move(v); }
  const HXLocationFields& fields() const { return fields_; }
  HXLocationFields& fields() { return fields_; }
  void setFields(HXLocationFields v) { fields_ = std::move(v); }

  // A copy with the same key and value; the nested fields are not carried.
  std::shared_ptr<HXDataField> copy() const;

  static const corvella::platform::JsonMapping<HXDataField>& jsonMapping();

 private:
  std::optional<std::string> key_;
  std::string value_;  // required
  HXLocationFields fields_;
};

}  // namespace corvella
