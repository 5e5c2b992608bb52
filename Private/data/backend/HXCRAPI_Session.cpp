// The backend access object's session: the refresh against the gateway, the session
// token, the API key's validity kept between runs and the authorisation test.
#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/base/HXError.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/property_observation.h"
#include "platform/foundation/text.h"
#include "platform/storage/user_defaults.h"

namespace corvella {

// The manager is made inside update(), so callers arriving together share one. It gets only a weak
// pointer back to this object, which avoids an ownership cycle.
std::shared_ptr<HXCRAPISessionManager> HXCRAPI::sessionManager() {
  return sessionManager_.update([this](std::shared_ptr<HXCRAPISessionManager>& manager) {
    if (!manager) manager = HXCRAPISessionManager::newAPISessionManagerWithDelegate(weak_from_this());
    return manager;
  });
}

std::shared_ptr<HXAuthDetails> HXCRAPI::authDetails() { return sessionManager()->authDetails(); }

void HXCRAPI::beginSessionForKey(const std::optional<std::string>& apiKey) {
  platform::MutexLock lock(sessionMutex_);
  // The first key ever given is not "other", so whatever session state exists then is kept. Going
  // from a key to no key does count as a change.
  const bool otherKey = sessionApiKey_ && *sessionApiKey_ != apiKey;
  sessionApiKey_ = apiKey;
  if (!otherKey) return;
  // Token and error belong to the old key and go together. The waiting requests are woken, find
  // neither, and go on waiting for the new key's session.
  sessionToken_.clear();
  sessionTokenRefreshError_.reset();
  sessionChanged_.notify_all();
}

void HXCRAPI::endSessionForWithdrawnKey(HXError error) {
  platform::MutexLock lock(sessionMutex_);
  // No key is "": every key given later is another one.
  sessionApiKey_ = std::string();
  sessionToken_.clear();
  // Setting an error, and not just clearing the token, makes waiting requests fail at once instead
  // of running into their time-outs.
  sessionTokenRefreshError_ = std::move(error);
  sessionChanged_.notify_all();
}

void HXCRAPI::refreshSessionWithCompletion(Completion completion) {
  // The session is bound to the current key before the completion is stored and the request
  // starts, so an old key's token is gone before the new answer can arrive.
  beginSessionForKey(HXServices::currentAPIKey());
  setRefreshSessionCompletionBlock(std::move(completion));
  if (HXServices::currentOfflineMode()) {
    // Offline a valid key gets a locally made token, while a refused one gets none. The completion
    // runs in both cases, before this method returns.
    if (apiKeyValid()) generateLocalSessionToken();
    completeSessionTokenRefresh();
    return;
  }
  sessionManager()->refreshSession(gatewayUrl());
}

void HXCRAPI::generateLocalSessionToken() { setSessionToken(platform::uuidString()); }

void HXCRAPI::completeSessionTokenRefresh() {
  Completion completion = refreshSessionCompletionBlock();
  if (!completion) return;
  // The completion is cleared before it is called, so it runs once, and a refresh started from
  // inside it can store its own completion without losing it here.
  setRefreshSessionCompletionBlock(nullptr);
  completion();
}

std::optional<std::string> HXCRAPI::userDefaultsKeyForApiKeyValid() const {
  auto key = HXServices::currentAPIKey();
  if (!key) return std::nullopt;
  // The key is part of the name, so validity is remembered per API key and changing keys does not
  // carry a refusal over.
  return "cr-apikeyvalid-" + *key;
}

bool HXCRAPI::apiKeyValid() const {
  auto key = userDefaultsKeyForApiKeyValid();
  if (!key) return true;
  // Valid is the default: without a key, or without a stored entry, the answer is true. Only a
  // stored false makes a key invalid.
  return platform::UserDefaults::standard().boolean(*key).value_or(true);
}

void HXCRAPI::setApiKeyValid(bool valid) {
  auto key = userDefaultsKeyForApiKeyValid();
  // An unchanged value returns before the notifications, so observers hear of real changes only.
  if (!key || valid == apiKeyValid()) return;
  platform::PropertyObservation::willChangeProperty(this, kApiKeyValidProperty);
  if (valid) {
    // Valid is stored as the absence of an entry, which apiKeyValid() reads back as true.
    platform::UserDefaults::standard().remove(*key);
  } else {
    platform::UserDefaults::standard().set(*key, false);
  }
  platform::PropertyObservation::didChangeProperty(this, kApiKeyValidProperty);
}

bool HXCRAPI::isAuthorised() {
  auto details = sessionManager()->backendDetails();
  // An access token is demanded only when stored details ask for it. Before the first answer, or
  // after a failed refresh, there are no details and the result is true.
  if (details && details->isAuthRequired()) return !accessToken().empty();
  return true;
}

void HXCRAPI::sessionManager(HXCRAPISessionManager&, const std::optional<std::string>& sessionToken,
                             const std::optional<std::vector<std::string>>& backendUrls,
                             const std::optional<HXError>& error) {
  // Also runs without an error, which clears the one left by an earlier refresh.
  setSessionTokenRefreshError(error);
  const bool hasToken = sessionToken && !sessionToken->empty();
  if (error && error->code == HXErrorCode::Forbidden) {
    setApiKeyValid(false);
    // The refused key must not go on using a session opened for another key.
    setSessionToken("");
  } else if (!error && hasToken) {
    // Only a token received without an error proves the key. After a time-out, say, the remembered
    // validity stays: a refused key remains refused, and a valid one goes on to the local token
    // below.
    setApiKeyValid(true);
  }
  if (apiKeyValid()) {
    if (hasToken) {
      setSessionToken(*sessionToken);
    } else {
      // A valid key gets a token even when the gateway gave none, because requests that wait for a
      // session need a text that is not empty.
      generateLocalSessionToken();
    }
    if (backendUrls) {
      auto accepted = HXCRAPI::trustedBackendUrls(*backendUrls);
      // Compared after filtering, so an answer with the same accepted backends starts no new round
      // of probes. The new list is set first, because resolveBackendUrl() reads it.
      if (!accepted.empty() && knownBackends() != accepted) {
        setKnownBackends(accepted);
        resolveBackendUrl();
      }
    }
  }
  completeSessionTokenRefresh();
}

}  // namespace corvella
