#pragma once
// The application's credentials for the booking service: the user's access token with the
// booking provider, and the provider's tenant when it has several. The booking service
// sends them as the headers "user-access-token" and "provider-tenantid", only to its own
// hosts; they are never written to the developer log.
#include <optional>
#include <string>

#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXBookingAuthConfig {
 public:
  explicit HXBookingAuthConfig(std::string accessToken) : accessToken_(std::move(accessToken)) {}

  const std::string& accessToken() const { return accessToken_; }
  void setAccessToken(std::string v) { accessToken_ = std::move(v); }
  // Sent only when set.
  const std::optional<std::string>& tenantId() const { return tenantId_; }
  void setTenantId(std::optional<std::string> v) { tenantId_ = std::move(v); }

 private:
  std::string accessToken_;
  std::optional<std::string> tenantId_;
};

}  // namespace corvella
