#pragma once
// The gateway's answer to a session refresh: the session token, the regional backends
// and whether the application must authenticate its users, with which identity-provider
// clients. The application sees it as HXAuthDetails.
//
// The answer is read leniently: a value of an unexpected kind (a "backendUrls" that is
// no list of texts, a client entry that is no object) is skipped as if it were absent,
// so a malformed answer never fails the whole session.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Public/data/base/HXError.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping_fwd.h"

namespace corvella {

class CORVELLA_EXPORT HXAuthClientInfo {
 public:
  // nullptr for a JSON null.
  static std::shared_ptr<HXAuthClientInfo> fromJSONDictionary(const nlohmann::json& json);

  const std::optional<std::string>& clientID() const { return clientID_; }
  const std::optional<std::vector<std::string>>& preferredIDPS() const { return preferredIDPS_; }

  static const corvella::platform::JsonMapping<HXAuthClientInfo>& jsonMapping();

 private:
  std::optional<std::string> clientID_;
  std::optional<std::vector<std::string>> preferredIDPS_;
};

// The identity-provider clients: a list, or a table by name when the answer gives an object.
using HXAuthClients = std::variant<std::vector<std::shared_ptr<HXAuthClientInfo>>,
                                   std::map<std::string, std::shared_ptr<HXAuthClientInfo>>>;

// What the application learns of the authorisation a solution requires.
class CORVELLA_EXPORT HXAuthDetails {
 public:
  virtual ~HXAuthDetails() = default;
  virtual std::optional<std::string> authIssuer() const = 0;
  virtual std::string authScope() const = 0;
  virtual bool isAuthRequired() const = 0;
  virtual std::optional<HXAuthClients> authClients() const = 0;
};

class CORVELLA_EXPORT HXBackendDetails final : public HXAuthDetails {
 public:
  // nullptr for a JSON null or anything but an object.
  static std::shared_ptr<HXBackendDetails> fromJSONDictionary(const nlohmann::json& json);

  std::optional<std::string> authIssuer() const override { return authIssuer_; }
  std::string authScope() const override { return "client-apis"; }
  bool isAuthRequired() const override { return isAuthRequired_; }
  std::optional<HXAuthClients> authClients() const override { return authClients_; }
  const std::optional<std::vector<std::string>>& backendUrls() const { return backendUrls_; }
  const std::optional<std::string>& sessionToken() const { return sessionToken_; }

  static const corvella::platform::JsonMapping<HXBackendDetails>& jsonMapping();

 private:
  bool isAuthRequired_ = false;
  std::optional<std::string> authIssuer_;
  std::optional<HXAuthClients> authClients_;
  std::optional<std::vector<std::string>> backendUrls_;
  std::optional<std::string> sessionToken_;
};

// Reads the details from JSON data. nullptr when the data is not JSON (malformed, nested
// too deeply, a number beyond a double such as 1e400) or its top level is not an object:
// `error` (required) then holds domain "JSONSerialization", code -1, the reason under
// "exception" and, for malformed data, the byte where reading stopped under "position".
// Never throws.
CORVELLA_EXPORT std::shared_ptr<HXAuthDetails> HXAuthDetailsFromData(const std::string& data, HXError* error);
// The same for a text; the text is taken as UTF-8.
CORVELLA_EXPORT std::shared_ptr<HXAuthDetails> HXAuthDetailsFromJSON(const std::string& json, HXError* error);

}  // namespace corvella
