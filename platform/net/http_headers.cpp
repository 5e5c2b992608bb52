#include <algorithm>
#include <cctype>

#include "platform/net/http.h"

namespace corvella::platform {
namespace {
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

void HttpHeaders::add(std::string_view name, std::string_view value) {
  for (auto& [fieldName, fieldValue] : fields_) {
    if (sameName(fieldName, name)) {
      fieldValue += ", ";
      fieldValue += value;
      return;
    }
  }
  fields_.emplace_back(std::string(name), std::string(value));
}

void HttpHeaders::set(std::string_view name, std::string_view value) {
  remove(name);
  fields_.emplace_back(std::string(name), std::string(value));
}

void HttpHeaders::remove(std::string_view name) {
  std::erase_if(fields_, [&](const auto& field) { return sameName(field.first, name); });
}

std::optional<std::string> HttpHeaders::get(std::string_view name) const {
  for (const auto& [fieldName, fieldValue] : fields_) {
    if (sameName(fieldName, name)) return fieldValue;
  }
  return std::nullopt;
}

HXError urlError(std::int64_t code, const std::string& url, const std::string& description) {
  return HXError(HXURLErrorDomain, code, {{HXErrorFailingURLKey, url}, {HXErrorDescriptionKey, description}});
}

}  // namespace corvella::platform
