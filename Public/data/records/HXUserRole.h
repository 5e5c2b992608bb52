#pragma once
// An application user role of the solution ("appuserroles" endpoint).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXUserRole {
 public:
  HXUserRole(std::string userRoleId, std::string userRoleName)
      : userRoleId_(std::move(userRoleId)), userRoleName_(std::move(userRoleName)) {}

  const std::string& userRoleId() const { return userRoleId_; }
  const std::string& userRoleName() const { return userRoleName_; }

  // A role from {"id": ..., "name": ...}, or none. Values that are not texts count as
  // absent; a missing name reads as "(null)", so only an empty id or name gives no role.
  // (The reader of the role's dictionary; initWithDictionary: and newFromDict: alike.)
  static std::shared_ptr<HXUserRole> newFromDict(const nlohmann::json& object);

  // "<HXUserRole 0x...: name (id)>"
  std::string debugDescription() const;

 private:
  std::string userRoleId_;
  std::string userRoleName_;
};

}  // namespace corvella
