#pragma once
// What tests need of the SDK's classes and an application never calls: forgetting the
// class-level state that a process keeps once it has worked it out, so that each test
// starts as a new process would. Each hook is implemented beside its class. The header
// is not installed and includes nothing, so any room of the SDK may implement a hook.

namespace corvella {

// Forgets the entry class's class-level state (key, providers, roles, delegate, solution)
// and installs the services again, as a new process would start; the data-set manager is
// made anew over the current caches folder. The one-time start-up is not run again.
// Call on the main thread.
void resetCorvellaForTesting();

// Forgets whether the SDK's version changed since the previous run, so that the next
// HXSDKVersion::versionWasChanged() works it out again.
void resetSDKVersionForTesting();

// The next HXNetworkReachabilityManager::sharedManager() makes a new manager (the old one
// stops).
void resetSharedReachabilityManagerForTesting();

// Forgets the map control's class-level state: the solution last shown, and marker
// clustering and hiding back to the app settings' defaults with no choice of the
// application's.
void resetMapControlClassStateForTesting();

// Forgets the stored messages of the notifications helper and the regions watched for them.
void resetStoredMessagesForTesting();

// Ends the live-data manager's work and forgets it: the next
// HXLiveDataManager::sharedInstance() makes a new one. Waits for the live and client queues.
void resetLiveDataManagerForTesting();

// Puts the built-in floor selector's class-wide colours and padding back to their defaults.
void resetFloorSelectorSettingsForTesting();

// The next HXDisplayRuleManager::sharedInstance() is a new manager: no type or location
// rules, the built-in default rule.
void resetDisplayRuleManagerForTesting();

}  // namespace corvella
