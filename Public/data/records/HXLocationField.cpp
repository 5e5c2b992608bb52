/*
 * Maps a field's JSON keys, none marked required, and copies whole tables of fields.
 */
#include "Public/data/records/HXLocationField.h"

#include "platform/json/json_mapping.h"

namespace corvella {

const corvella::platform::JsonMapping<HXLocationField>& HXLocationField::jsonMapping() {
  static const corvella::platform::JsonMapping<HXLocationField> mapping{
      {"type", &HXLocationField::type_},
      {"text", &HXLocationField::text_},
      {"value", &HXLocationField::value_},
  };
  return mapping;
}

HXLocationFields HXCopyLocationFields(const HXLocationFields& fields) {
  HXLocationFields copy;
  // Copying the map alone would share the field objects, so a setter called through one table
  // would change the other.
  for (const auto& [key, field] : fields) copy.emplace(key, field ? field->copy() : nullptr);
  return copy;
}

}  // namespace corvella
