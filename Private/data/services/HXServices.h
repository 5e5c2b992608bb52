#pragma once
// What the SDK's parts need from one another, in one object: each group holds the
// collaborators one subsystem offers the others (the entry class, the content providers,
// the location index, routing, map display) and the addresses of the deployed service.
//
// The entry class `Corvella` fills the object and installs it as a whole when it is
// initialised; tests install their own and reset it. An empty collaborator means the
// built-in behaviour: no API key, online, the stored language, no user roles, nobody told of
// errors, lookups that find nothing. An installed object never changes: a reader keeps
// the snapshot it took, and a new install replaces the whole object. Safe from any thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Private/data/services/HXServiceEndpoints.h"
#include "Public/data/base/HXError.h"
#include "Public/data/records/HXLoggingConfig.h"
#include "Public/data/records/HXRecordImage.h"
#include "Public/data/records/display/HXLocationDisplayRule.h"

namespace corvella {

class HXBuilding;
class HXFilter;
class HXLocation;
class HXRoutingServiceInterface;
class HXMemoryCache;
class HXPoint;
class HXSolution;
class HXUserRole;
class HXVenue;

// The venue and building at a point.
struct HXVenueAtPoint {
  std::shared_ptr<HXVenue> venue;
  std::shared_ptr<HXBuilding> building;
};

// Images and sizes the display rules need from map display and the platform's graphics.
class HXDisplayRuleServices {
 public:
  virtual ~HXDisplayRuleServices() = default;
  // The map control's class-wide marker icon size (`HXMapControl mapIconSize`).
  virtual HXIconSize mapIconSize() const = 0;
  // The 2D model image of a URL within a size (display-rule manager,
  // `model2DImageForURL:maxSize:completion:`).
  virtual void model2DImage(const std::string& url, double maxSize,
                            std::function<void(HXImagePtr)> completion) = 0;
  // An image of the application's main resources by file name, or none.
  virtual HXImagePtr mainResourceImage(const std::string& fileName) const = 0;
  // The image resource `name` of type png in the resource bundle at `bundlePath`, or none.
  virtual HXImagePtr bundleImage(const std::string& bundlePath, const std::string& name) const = 0;
  // The whole content at a web address, read synchronously and decoded, or none.
  virtual HXImagePtr imageAtURL(const std::string& url) const = 0;
  // An image of the SDK's own resources by name ("cr_default_marker"), or none.
  virtual HXImagePtr sdkResourceImage(const std::string& name) const = 0;
  // An image with no pixels.
  virtual HXImagePtr emptyImage() const = 0;
  // Width in points.
  virtual double widthInPoints(const HXImagePtr& image) const = 0;
  // The same pixels at another scale, upright.
  virtual HXImagePtr withScale(const HXImagePtr& image, double scale) const = 0;
};

struct HXServices {
  // The entry class's class-level state and its delegate.
  struct EntryClass {
    // The API key the application provided (`getCorvellaAPIKey`).
    std::function<std::optional<std::string>()> apiKey;
    // The map vendor's web-API key the application provided (`getGoogleAPIKey`).
    std::function<std::optional<std::string>()> googleApiKey;
    // Whether the application switched the SDK to offline mode (`getOfflineMode`).
    std::function<bool()> offlineMode;
    // The current content language (`getLanguage`); nullopt: none stored. Empty: the
    // language stored in the user defaults (cr_getLanguage).
    std::function<std::optional<std::string>()> language;
    // The current user roles (`userRoles`).
    std::function<std::vector<std::shared_ptr<HXUserRole>>()> userRoles;
    // The delegate's `onError:`, for the HTTP errors of the data provider.
    std::function<void(const HXError&)> onError;
  };

  // The content providers.
  struct Content {
    // The process's cache of parsed content (the entry class's `memoryCache`), where the
    // providers keep what they load and where a data set's download that replaces a URL's
    // file evicts the URL's entry. None: nothing is kept in memory.
    std::shared_ptr<HXMemoryCache> memoryCache;
    // The solution the SDK currently uses (`Corvella currentSolution`).
    std::function<std::shared_ptr<HXSolution>()> currentSolution;
    // The solution of the current key and language (`HXSolutionProvider
    // getSolutionWithCompletion:`); the completion may run on any thread.
    std::function<void(std::function<void(std::shared_ptr<HXSolution>)>)> solution;
    // The current solution's app data's logging configuration, nullopt when no app data
    // came (the app-data provider).
    std::function<void(std::function<void(std::optional<HXLoggingConfig>)>)> appDataLoggingConfig;
    // The venue and building at a point (`HXVenueProvider getDataFromPoint:`).
    std::function<HXVenueAtPoint(const HXPoint&)> venueAtPoint;
  };

  // The location-source index.
  struct Locations {
    // Enters a readable id into the current index's table (`readableLocationIdMap`).
    std::function<void(const std::string& readableId, const std::string& locationId)> setReadableLocationId;
    // Clears the tables kept per API key together with the memory cache: all of them
    // without a key, else all but the key's.
    std::function<void(const std::optional<std::string>& keptApiKey)> clearKeyScopedTables;
    // The locations that pass each filter, one list per filter in the same order, answered
    // synchronously by the location service (`getLocationsUsingFilters:`); the same location
    // is the same object in every list. None: every list is empty.
    std::function<std::vector<std::vector<std::shared_ptr<HXLocation>>>(const std::vector<HXFilter>& filters)>
        locationsUsingFilters;
    // A number that changes whenever the answers of locationsUsingFilters may change
    // (`HXLocationService locationsRevision`); answers kept under one number stay right
    // while it holds. None: nothing found may be kept.
    std::function<std::uint64_t()> locationsRevision;
  };

  // The route-network service.
  struct Routing {
    // The graph ids of the current solution's route networks
    // (`getRouteNetworkForCurrentSolutionWithCompletion:`); the completion runs on the
    // main thread, with no list when no route network data exist.
    std::function<void(std::function<void(std::optional<std::vector<std::string>>)>)> routeNetworkGraphIds;
    // Whether a solution's data set holds cached route networks.
    std::function<bool(const std::string& solutionId)> hasCachedRouteNetworks;
    // Makes the on-device routing service a routing provider hands own-routing requests
    // to while offline routing is chosen; none: no such service, own routing stays online.
    std::function<std::shared_ptr<HXRoutingServiceInterface>()> makeOfflineRoutingService;
  };

  // The live-data manager, as the default location source uses it.
  struct LiveData {
    // Forgets which topics' live state was fetched, so that all are subscribed and
    // fetched again (`invalidateSubscriptionState`); returns at once.
    std::function<void()> invalidateSubscriptionState;
    // Schedules the renewal of the subscriptions (`updateSubscriptions`); returns at once.
    std::function<void()> updateSubscriptions;
  };

  // The deployed service.
  struct Backend {
    HXServiceEndpoints endpoints = HXServiceEndpoints::builtIn();
    // Plain http backends on the loopback interface count as the service's own (tests).
    bool loopbackBackendsAllowed = false;
  };

  EntryClass entryClass;
  Content content;
  Locations locations;
  Routing routing;
  LiveData liveData;
  // Map display; none: rules show no images and keep a zero icon size.
  std::shared_ptr<HXDisplayRuleServices> displayRules;
  Backend backend;

  // The installed object; the built-in one until something is installed.
  static std::shared_ptr<const HXServices> current();
  static void install(HXServices services);
  // Back to the built-in object.
  static void reset();

  // The installed entry class's API key (nullopt without one) and offline mode.
  static std::optional<std::string> currentAPIKey();
  // The entry class's map-vendor key (nullopt without one).
  static std::optional<std::string> currentGoogleAPIKey();
  // The entry class's content language, "en" when none is stored.
  static std::string currentLanguage();
  static bool currentOfflineMode();
};

}  // namespace corvella
