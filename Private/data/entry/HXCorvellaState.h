#pragma once
// The entry class's class-level state, shared by the entry class's source files.
#include <memory>
#include <optional>
#include <string>

#include "Public/data/entry/Corvella.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/notification_center.h"

namespace corvella::entry {

struct CorvellaState {
  std::optional<std::string> apiKey;
  std::optional<std::string> googleApiKey;
  std::shared_ptr<HXSolution> currentSolution;
  std::shared_ptr<HXDataSetCacheManager> dataSetCacheManager;
  // The manager the first use of dataSetCacheManager takes: the shared one unless a test
  // gave its own.
  std::shared_ptr<HXDataSetCacheManager> dataSetCacheManagerToTake;
  Corvella::AuthDetailsCompletion authorisationCallback;
  bool offlineDataAvailable = false;
  // Whether the application chose the offline mode in this process (setOfflineMode).
  bool offlineModeChosen = false;
  std::shared_ptr<HXCorvellaDelegate> delegate;
  Corvella::UserRoles userRoles;
  // Roles given while the network's state was unknown, applied once it is known.
  std::optional<Corvella::UserRoles> pendingUserRoles;
  std::shared_ptr<HXMemoryCache> memoryCache;
  std::shared_ptr<HXImageProvider> imageProvider;
  std::shared_ptr<HXLocationsProvider> locationsProvider;
  std::shared_ptr<HXPositionProvider> positionProvider;
  platform::ObserverToken tileCacheObserver;
  platform::ObserverToken reachabilityObserver;
};

// The state under its lock; never call out of the SDK while holding it.
platform::Mutex& stateMutex();  // state()
CorvellaState& state() CORVELLA_REQUIRES(stateMutex());

// Runs the one-time start-up of the class (first use in the process).
void ensureStarted();

}  // namespace corvella::entry
