#pragma once
// The error value of the platform runtime and of the SDK built on it: a domain, a code
// and a user info dictionary. The platform's transport errors use HXURLErrorDomain with
// the negative codes a phone platform's URL loading system uses (-1001 timed out, -1005
// connection lost, ...); the SDK's own domain and codes are the SDK's (its public error
// header).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/export.h"

namespace corvella::platform {

struct HXError;
using HXErrorPtr = std::shared_ptr<const HXError>;

// A value in an error's user info.
using HXUserInfoValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, HXErrorPtr,
                                     std::vector<HXErrorPtr>, std::vector<std::string>>;
using HXUserInfo = std::map<std::string, HXUserInfoValue>;

struct CORVELLA_EXPORT HXError {
  std::string domain;
  std::int64_t code = 0;
  HXUserInfo userInfo;

  HXError() = default;
  HXError(std::string domain, std::int64_t code, HXUserInfo userInfo = {})
      : domain(std::move(domain)), code(code), userInfo(std::move(userInfo)) {}

  // Typed user-info readers: empty when the key is absent or holds another type.
  std::optional<std::string> stringInfo(const std::string& key) const;
  std::optional<std::int64_t> integerInfo(const std::string& key) const;
  HXErrorPtr errorInfo(const std::string& key) const;

  // "<domain> <code>" plus the user info, for logs and test failure messages.
  std::string description() const;

  bool operator==(const HXError& other) const { return domain == other.domain && code == other.code; }
};

// The domain of the platform's URL loading errors.
CORVELLA_EXPORT extern const char* const HXURLErrorDomain;

// Codes of HXURLErrorDomain.
namespace HXURLError {
inline constexpr std::int64_t Cancelled = -999;
inline constexpr std::int64_t BadURL = -1000;
inline constexpr std::int64_t TimedOut = -1001;
inline constexpr std::int64_t UnsupportedURL = -1002;
inline constexpr std::int64_t CannotFindHost = -1003;
inline constexpr std::int64_t CannotConnectToHost = -1004;
inline constexpr std::int64_t NetworkConnectionLost = -1005;
inline constexpr std::int64_t BadServerResponse = -1011;
inline constexpr std::int64_t DataLengthExceedsMaximum = -1103;
inline constexpr std::int64_t CannotWriteToFile = -3003;
inline constexpr std::int64_t SecureConnectionFailed = -1200;
inline constexpr std::int64_t Unknown = -1;
}  // namespace HXURLError

}  // namespace corvella::platform
