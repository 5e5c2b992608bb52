/*
 * Builds error values in the SDK's own domain, whose text comes from the build configuration.
 */
#include "Public/data/base/HXError.h"

#include "corvella_build_config.h"

namespace corvella {

const char* const HXErrorDomain = CORVELLA_BUILD_ERROR_DOMAIN;

HXError HXSDKError(std::int64_t code, HXUserInfo userInfo) {
  return HXError(HXErrorDomain, code, std::move(userInfo));
}

}  // namespace corvella
