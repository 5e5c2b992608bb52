/*
 * Keeps header fields as an ordered list whose names match in any letter case, and builds
 * URL-domain errors that carry the failing URL.
 */
#include "platform/foundation/text.h"
#include "platform/net/http.h"

namespace corvella::platform {
void HttpHeaders::add(std::string_view name, std::string_view value) {
  for (auto& [fieldName, fieldValue] : fields_) {
    if (equalsIgnoringCase(fieldName, name)) {
      // A repeated name is folded into its first field: adding "a" and then "b" gives "a, b" under
      // the spelling used first.
      fieldValue += ", ";
      fieldValue += value;
      return;
    }
  }
  fields_.emplace_back(std::string(name), std::string(value));
}

void HttpHeaders::set(std::string_view name, std::string_view value) {
  // Dropping old matches first keeps one field per name; the new one goes to the end.
  remove(name);
  fields_.emplace_back(std::string(name), std::string(value));
}

void HttpHeaders::remove(std::string_view name) {
  std::erase_if(fields_, [&](const auto& field) { return equalsIgnoringCase(field.first, name); });
}

std::optional<std::string> HttpHeaders::get(std::string_view name) const {
  for (const auto& [fieldName, fieldValue] : fields_) {
    if (equalsIgnoringCase(fieldName, name)) return fieldValue;
  }
  return std::nullopt;
}

HXError urlError(std::int64_t code, const std::string& url, const std::string& description) {
  return HXError(HXURLErrorDomain, code, {{HXErrorFailingURLKey, url}, {HXErrorDescriptionKey, description}});
}

}  // namespace corvella::platform
