#pragma once
// Error values of the SDK and of the platform runtime: a domain, a code and a user
// info dictionary. The SDK's own errors use HXErrorDomain and six-digit codes; the
// platform's transport errors use HXURLErrorDomain with the negative codes a phone
// platform's URL loading system uses (-1001 timed out, -1005 connection lost, ...).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct HXError;
using HXErrorPtr = std::shared_ptr<const HXError>;

// A value in an error's user info.
using HXUserInfoValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, HXErrorPtr,
                                     std::vector<HXErrorPtr>, std::vector<std::string>>;
using HXUserInfo = std::map<std::string, HXUserInfoValue>;

struct HXError {
  std::string domain;
  std::int64_t code = 0;
  HXUserInfo userInfo;

  HXError() = default;
  HXError(std::string domain, std::int64_t code, HXUserInfo userInfo = {})
      : domain(std::move(domain)), code(code), userInfo(std::move(userInfo)) {}

  // An error of the SDK's own domain.
  static HXError sdk(std::int64_t code, HXUserInfo userInfo = {});

  // Typed user-info readers: empty when the key is absent or holds another type.
  std::optional<std::string> stringInfo(const std::string& key) const;
  std::optional<std::int64_t> integerInfo(const std::string& key) const;
  HXErrorPtr errorInfo(const std::string& key) const;

  // "<domain> <code>" plus the user info, for logs and test failure messages.
  std::string description() const;

  bool operator==(const HXError& other) const { return domain == other.domain && code == other.code; }
};

// The SDK's error domain (a build setting).
extern const char* const HXErrorDomain;
// The domain of the platform's URL loading errors.
extern const char* const HXURLErrorDomain;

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
inline constexpr std::int64_t CannotWriteToFile = -3003;
inline constexpr std::int64_t SecureConnectionFailed = -1200;
inline constexpr std::int64_t Unknown = -1;
}  // namespace HXURLError

// The SDK's error codes.
namespace HXErrorCode {
inline constexpr std::int64_t LocationsNotLoaded = 100110;
inline constexpr std::int64_t VenueDetailsNotLoaded = 100200;
inline constexpr std::int64_t VenuesNotLoaded = 100210;
inline constexpr std::int64_t BuildingDetailsNotLoaded = 100300;
inline constexpr std::int64_t BuildingsNotLoaded = 100310;
inline constexpr std::int64_t SolutionNotLoaded = 100410;
inline constexpr std::int64_t MessagesNotLoaded = 100500;
inline constexpr std::int64_t MessageDetailsNotLoaded = 100510;
inline constexpr std::int64_t NoRoute = 100610;
inline constexpr std::int64_t NoDistanceMatrix = 100620;
inline constexpr std::int64_t CategoriesNotLoaded = 100710;
inline constexpr std::int64_t AppDataNotLoaded = 100810;
inline constexpr std::int64_t UserRolesNotLoaded = 100910;
inline constexpr std::int64_t OfflineNothingCached = 101010;
inline constexpr std::int64_t ImageNotFound = 101110;
inline constexpr std::int64_t InvalidParameter = 101200;
inline constexpr std::int64_t TilePackageFailed = 101210;
inline constexpr std::int64_t HTTPError = 101300;
inline constexpr std::int64_t Forbidden = 101500;
inline constexpr std::int64_t DistanceMatrixNoGraphId = 101510;
inline constexpr std::int64_t DistanceMatrixNoSolutionId = 101520;
inline constexpr std::int64_t SynchronisationCancelled = 101600;
inline constexpr std::int64_t DataLoadingFailed = 101610;
inline constexpr std::int64_t SynchronisationRefusedOffline = 101620;
inline constexpr std::int64_t LiveDomainNotActive = 102000;
inline constexpr std::int64_t MapUnreachableNoOfflineData = 103000;
inline constexpr std::int64_t RouteLayerNotLoaded = 103010;
inline constexpr std::int64_t NotAuthorised = 104000;
}  // namespace HXErrorCode
