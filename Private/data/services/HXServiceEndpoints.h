#pragma once
// The addresses of the deployed service: the content backends, the service's domain, the
// live-data, broker and booking services, and the map vendor's web services. They come from
// the build configuration; the ones in use are part of the installed services (HXServices),
// which is how tests keep every request on a loopback server.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvella {

struct HXServiceEndpoints {
  std::string productionApiUrl;  // "https://…/" of the main backend
  std::string stagingApiUrl;
  std::string developmentApiUrl;
  std::vector<std::string> regionalApiUrls;  // probed when no list of backends is known
  std::string serviceDomain;                 // backends are hosts "api…" ending in "." + this domain
  std::string liveDataUrl;                   // live-data REST service
  std::string liveDataDevelopmentUrl;
  std::string liveUpdateHost;  // MQTT broker host name, no scheme
  std::string liveUpdateDevelopmentHost;
  int liveUpdatePort = 8883;  // the broker's port (MQTT over TLS), in both environments
  // A PEM file of the authorities trusted for the broker in place of the system's store
  // (a broker with a certificate of its own authority, as in tests).
  std::optional<std::filesystem::path> liveUpdateTrustedCertificates;
  std::string bookingUrl;  // booking service
  std::string bookingDevelopmentUrl;
  // The map vendor's web services, "https://host" (directions, distance matrix); the
  // environment variable CORVELLA_MAP_VENDOR_API replaces the built-in one.
  std::string mapVendorUrl;

  // The values the build was configured with.
  static HXServiceEndpoints builtIn();
};

}  // namespace corvella
