/*
 * Finds a text property by linear scan.
 */
#include "core/records/location_records.h"

#include "core/records/byte_text.h"

namespace CRCommon {

const TextProperty* findTextPropertyNamed(const std::vector<TextProperty>& properties,
                                          std::string_view name) {
  for (const auto& property : properties) {
    // Points into the caller's vector, so it must not outlive that vector or its reallocation.
    if (equalsIgnoringCase(property.key, name)) return &property;
  }
  return nullptr;
}

}  // namespace CRCommon
