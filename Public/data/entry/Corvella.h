#pragma once
// The SDK's entry class. An application gives it its API key (which is also the solution
// id and the id of the key's offline data set), the map vendor's web-service key, the
// content language, user roles, an access token and its own providers; the class starts
// everything else and keeps the settings every other part reads.
//
// Corvella has only class operations; its state lives for the life of the process. It is
// meant to be used from the SDK's main thread (the main queue the application runs);
// every completion reaches the application there. The first use of the class starts the
// SDK once per process: the version line in the developer log, the "sdk_loaded" event,
// the services every part reaches the others through, and the reachability monitor.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/locations/HXCorvellaLocationSource.h"
#include "Public/data/locations/HXLocationService.h"
#include "Public/data/locations/HXLocationSource.h"
#include "Public/data/locations/HXLocationsProvider.h"
#include "Public/data/network/HXBackendDetails.h"
#include "Public/data/positioning/HXPositionProvider.h"
#include "Public/data/providers/HXImageProvider.h"
#include "Public/data/records/HXAppData.h"
#include "Public/data/records/HXSolution.h"
#include "Public/data/records/HXUserRole.h"
#include "platform/foundation/export.h"

namespace corvella {

class HXDataSetCacheManager;
class HXMemoryCache;

// "HXRequestClearCacheMemoryNotification": a new API key was taken, or the key withdrawn.
CORVELLA_EXPORT extern const char* const HXRequestClearCacheMemoryNotification;
// "HXRequestResetMapNotification": content was reloaded for the key.
CORVELLA_EXPORT extern const char* const HXRequestResetMapNotification;
// "CORVELLA_API_KEY_INVALID": the session refresh for a new key found the key refused.
CORVELLA_EXPORT extern const char* const kCorvellaAPIKeyInvalidNotification;
// "HX_APP_DATA_UPDATE": app data arrived during a content synchronisation, with the app
// data under kHXNotificationAppDataValueKey and the error under
// kHXNotificationAppDataErrorKey (each the platform's null value when absent).
CORVELLA_EXPORT extern const char* const kHXAppDataUpdateNotification;
CORVELLA_EXPORT extern const char* const kHXNotificationAppDataValueKey;
CORVELLA_EXPORT extern const char* const kHXNotificationAppDataErrorKey;
// "HX_POSITION_PROVIDER_REASSIGNED": the position provider is about to be replaced; the
// object is the new provider (a std::shared_ptr<HXPositionProvider>), none when the
// provider is taken away.
CORVELLA_EXPORT extern const char* const kHXPositionProviderReassignedNotification;

// Told of errors the SDK meets on the application's behalf (HTTP errors, an access
// token the backend needs).
class CORVELLA_EXPORT HXCorvellaDelegate {
 public:
  virtual ~HXCorvellaDelegate() = default;
  virtual void onError(const HXError& error) = 0;
};

class CORVELLA_EXPORT Corvella {
 public:
  Corvella() = delete;

  using BoolCompletion = std::function<void(bool)>;
  using ErrorCompletion = std::function<void(std::optional<HXError>)>;
  using AuthDetailsCompletion = std::function<void(std::shared_ptr<HXAuthDetails>, std::optional<HXError>)>;
  using UserRoles = std::vector<std::shared_ptr<HXUserRole>>;
  using Sources = std::vector<std::shared_ptr<HXLocationSource>>;

  // ---- keys and solution -------------------------------------------------------------------
  // Stores the map-vendor key, then provideSolutionId with validation; the completion
  // hears once, on the main thread, whether the key was accepted.
  static void provideAPIKey(const std::optional<std::string>& apiKey,
                            const std::optional<std::string>& googleApiKey, BoolCompletion completion);
  // Stores the map-vendor key, then provideSolutionId without validation.
  static bool provideAPIKey(const std::optional<std::string>& apiKey,
                            const std::optional<std::string>& googleApiKey);
  // Validates the key with the backend; when valid, takes it. The completion runs once,
  // on the main thread.
  static void provideSolutionId(const std::optional<std::string>& apiKey, BoolCompletion completion);
  // Takes the key: true for a key (also the current one); false for none, and for a key
  // that is empty or could leave a folder or change a URL (101200 to the delegate, and
  // nothing is written).
  static bool provideSolutionId(const std::optional<std::string>& apiKey);
  // Valid exactly when the backend answers 200; the completion runs on the main thread.
  static void validateAPIKey(const std::string& apiKey, BoolCompletion completion);
  static std::optional<std::string> getCorvellaAPIKey();
  static std::optional<std::string> getGoogleAPIKey();
  static std::shared_ptr<HXSolution> currentSolution();
  // Forgets the API key.
  static void unProvideAPIKey();
  // Loads the solution for `apiKey`, sets the location service up for it and registers the
  // location sources again.
  static void reloadContent(const std::string& apiKey);
  // Registers the application's sources again, with a default source added when none of
  // them is one.
  static void registerCurrentSources();

  // ---- settings ----------------------------------------------------------------------------
  static void setLanguage(const std::string& language);
  // The stored language, "en" when none is stored.
  static std::string getLanguage();
  // Taken only while the network is reachable and offline mode is off; while the network's
  // state is still unknown they are kept and applied once it is known to be reachable.
  static void setUserRoles(const std::optional<UserRoles>& roles);
  static UserRoles userRoles();
  // An access token given while the SDK was not authorised reloads the content.
  static void setAccessToken(const std::string& token);
  static std::string accessToken();
  static void setEventLoggingDisabled(bool disabled);
  static bool eventLoggingDisabled();
  static void setDelegate(std::shared_ptr<HXCorvellaDelegate> delegate);
  static std::shared_ptr<HXCorvellaDelegate> delegate();

  // ---- providers and sources ---------------------------------------------------------------
  static void setImageProvider(std::shared_ptr<HXImageProvider> provider);
  // The application's provider, else an HXPngImageProvider made on first use.
  static std::shared_ptr<HXImageProvider> imageProvider();
  static void setLocationsProvider(std::shared_ptr<HXLocationsProvider> provider);
  // The application's provider, else an HXLocationsProvider made on first use.
  static std::shared_ptr<HXLocationsProvider> locationsProvider();
  // Posts kHXPositionProviderReassignedNotification with the new provider (on the calling
  // thread, before the call returns), then keeps it. The SDK only keeps the application's
  // provider and hands it out; the map control becomes its delegate.
  static void setPositionProvider(std::shared_ptr<HXPositionProvider> provider);
  // The application's provider, or none.
  static std::shared_ptr<HXPositionProvider> positionProvider();
  // The shared location service.
  static std::shared_ptr<HXLocationService> locationService();
  // Records "location_sources_registered" and registers the sources with the location
  // service; throws HXException "MissingCorvellaAPIKey" without an API key.
  static void registerLocationSources(const Sources& sources);
  // The location service's registered sources, empty when none.
  static Sources sources();
  // The location service's default source, or none.
  static std::shared_ptr<HXCorvellaLocationSource> defaultLocationSource();
  static std::shared_ptr<HXMemoryCache> memoryCache();
  // The shared data-set manager; its first use registers the data set of the offline
  // content in the application's resources.
  static std::shared_ptr<HXDataSetCacheManager> dataSetCacheManager();

  // ---- session -----------------------------------------------------------------------------
  // Keeps `completion` (a new key forgets it) and calls it at the end of each session
  // refresh: with the authorisation details, or with the refresh's error when it failed.
  // Called at once when details exist already.
  static void fetchAuthenticationDetails(AuthDetailsCompletion completion);
  static bool isAPIKeyValid();

  // ---- tiles, app data, application life ---------------------------------------------------
  // The floor tile size: 512 while the tile cache is online, else 256.
  static void updateTileSizeToMatchCacheStrategy();
  // Posts kHXAppDataUpdateNotification.
  static void onAppDataReceived(const std::shared_ptr<HXAppData>& appData,
                                const std::optional<HXError>& error);
  // The application's life: the application calls these when it comes to the foreground
  // and goes to the background (they pass the event to the platform's application, whose
  // notifications the SDK observes: "entered_foreground"; "entered_background" and the
  // usage log's upload).
  static void willEnterForeground();
  static void didEnterBackground();

  // ---- content synchronisation and offline mode --------------------------------------------
  // Brings the key's content onto the device: the data set, the solution, then locations,
  // categories, app data, user roles and route network together. The completion (may be
  // empty) runs once on the main thread: no error, or a 101610 listing the errors. With no
  // API key or in offline mode it gets 101620 (on the main thread, after the call returned).
  static void synchronizeContent(ErrorCompletion completion);
  static void fetchDataForOfflineUse(ErrorCompletion completion);
  static HXError createDataLoadingErrorWithUnderlyingErrors(
      const std::optional<std::vector<HXError>>& errors);
  // Kept between runs ("cr-offline").
  static void setOfflineMode(bool offline);
  static bool getOfflineMode();
  // Whether everything needed offline is present for the key and language; stored.
  static bool checkOfflineDataAvailability();
  // Fetches the solution, checks, then calls `completion` (at once when the last check
  // said yes).
  static void checkOfflineDataAvailabilityAsync(std::function<void()> completion);
  static bool isOfflineDataAvailable();
};

}  // namespace corvella
