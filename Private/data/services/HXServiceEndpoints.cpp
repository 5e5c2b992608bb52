/*
 * Copies the build configuration's macros into a fresh endpoints object, then lets one environment
 * variable replace the map vendor's address.
 */
#include "Private/data/services/HXServiceEndpoints.h"

#include "corvella_build_config.h"
#include "platform/foundation/environment.h"

namespace corvella {

HXServiceEndpoints HXServiceEndpoints::builtIn() {
  HXServiceEndpoints endpoints;
  endpoints.productionApiUrl = CORVELLA_BUILD_PRODUCTION_API_URL;
  endpoints.stagingApiUrl = CORVELLA_BUILD_STAGING_API_URL;
  endpoints.developmentApiUrl = CORVELLA_BUILD_DEVELOPMENT_API_URL;
  // The macro sits inside braces, so it may expand to several comma-separated strings; an empty
  // expansion leaves an empty vector.
  endpoints.regionalApiUrls = {CORVELLA_BUILD_REGIONAL_API_URLS};
  endpoints.serviceDomain = CORVELLA_BUILD_SERVICE_DOMAIN;
  endpoints.liveDataUrl = CORVELLA_BUILD_LIVEDATA_URL;
  endpoints.liveDataDevelopmentUrl = CORVELLA_BUILD_LIVEDATA_DEV_URL;
  endpoints.liveUpdateHost = CORVELLA_BUILD_LIVEUPDATE_HOST;
  endpoints.liveUpdateDevelopmentHost = CORVELLA_BUILD_LIVEUPDATE_DEV_HOST;
  endpoints.bookingUrl = CORVELLA_BUILD_BOOKING_URL;
  endpoints.bookingDevelopmentUrl = CORVELLA_BUILD_BOOKING_DEV_URL;
  endpoints.mapVendorUrl = CORVELLA_BUILD_MAP_VENDOR_URL;
  // As CORVELLA_API names the content backend, this names a stand-in for the map vendor
  // (a proxy, or the loopback backend).
  if (auto url = platform::environment().get("CORVELLA_MAP_VENDOR_API"); url && !url->empty())
    endpoints.mapVendorUrl = *url;
  // Fields not assigned above keep their defaults: liveUpdatePort stays 8883 and
  // liveUpdateTrustedCertificates stays empty. An empty environment variable counts as unset.
  return endpoints;
}

}  // namespace corvella
