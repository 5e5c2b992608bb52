#pragma once
// The SDK's errors: error values (the platform's HXError) of the SDK's own domain with a
// six-digit code, handed to completion callbacks and delegates.
#include <cstdint>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"

namespace corvella {

using platform::HXError;
using platform::HXErrorPtr;
using platform::HXURLErrorDomain;
using platform::HXUserInfo;
using platform::HXUserInfoValue;
namespace HXURLError = platform::HXURLError;

// The SDK's error domain (a build setting).
CORVELLA_EXPORT extern const char* const HXErrorDomain;

// An error of the SDK's own domain.
CORVELLA_EXPORT HXError HXSDKError(std::int64_t code, HXUserInfo userInfo = {});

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
inline constexpr std::int64_t RouteNetworkNotLoaded = 101400;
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

}  // namespace corvella
