/*
 * Maps a key, a value and nested fields from JSON, where only the value is required, and makes
 * copies that carry the key and the value into a new object.
 */
#include "Public/data/records/HXDataField.h"

#include "platform/json/json_mapping.h"

namespace corvella {

using corvella::platform::JsonRequired;

std::shared_ptr<HXDataField> HXDataField::copy() const {
  auto c = std::make_shared<HXDataField>();
  c->key_ = key_;
  c->value_ = value_;
  return c;
}

const corvella::platform::JsonMapping<HXDataField>& HXDataField::jsonMapping() {
  static const corvella::platform::JsonMapping<HXDataField> mapping{
      {"key", &HXDataField::key_},
      {"value", &HXDataField::value_, JsonRequired},
      {"fields", &HXDataField::fields_},
  };
  return mapping;
}

}  // namespace corvella
