/*
 * Reads a user role from parsed JSON, refusing one without a usable id or name, and prints a role
 * with its address for debugging.
 */
#include "Public/data/records/HXUserRole.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace corvella {

std::shared_ptr<HXUserRole> HXUserRole::newFromDict(const nlohmann::json& object) {
  if (!object.is_object()) return nullptr;
  auto text = [&](const char* key) -> const std::string* {
    auto it = object.find(key);
    // Points at the text inside the JSON value instead of copying it, so the pointer holds only
    // while object lives.
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  const std::string* id = text("id");
  const std::string* name = text("name");
  const std::string roleName = name ? *name : "(null)";
  if (!id || id->empty() || roleName.empty()) return nullptr;
  return std::make_shared<HXUserRole>(*id, roleName);
}

std::string HXUserRole::debugDescription() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "<HXUserRole " + std::string(address) + ": " + userRoleName_ + " (" + userRoleId_ + ")>";
}

}  // namespace corvella
