/*
 * Fetches the session details from the gateway, stores them and reports the outcome to a weakly
 * held delegate. A refresh takes a number under mutex_, sends its request from a background queue,
 * stores the parsed details in the completion and then hops to the main queue for the delegate
 * call. The number is compared before the details are stored and again before they are reported,
 * so an overtaken refresh changes and reports nothing. The getters read the same stored details,
 * which are null from the start of a refresh until its answer is stored.
 */
#include "Private/data/backend/HXCRAPISessionManager.h"

#include "Private/data/backend/HXDataProvider.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"

namespace corvella {

std::shared_ptr<HXCRAPISessionManager> HXCRAPISessionManager::newAPISessionManagerWithDelegate(
    std::weak_ptr<HXCRAPISessionManagerDelegate> delegate) {
  return std::shared_ptr<HXCRAPISessionManager>(new HXCRAPISessionManager(std::move(delegate)));
}

void HXCRAPISessionManager::refreshSession(const std::string& gatewayUrl) {
  std::uint64_t refresh = 0;
  {
    platform::MutexLock lock(mutex_);
    backendDetails_ = nullptr;
    refresh = ++refreshes_;
  }
  std::weak_ptr<HXCRAPISessionManager> weakSelf = weak_from_this();
  platform::DispatchQueue::global(platform::Qos::Background).async([weakSelf, gatewayUrl, refresh] {
    HXDataProvider::RequestOptions options;
    // This request is the one that opens the session, so waiting for a session token here would
    // make it wait for its own result.
    options.waitForSessionToken = false;
    HXDataProvider::dataWithContentsOfURL(
        gatewayUrl, std::nullopt, std::nullopt, options,
        [weakSelf, refresh](std::optional<HXDataProvider::Bytes> data, std::optional<HXError> error,
                            std::optional<HXDataProvider::HttpResponse> response) {
          auto self = weakSelf.lock();
          if (!self) return;
          if (response && response->statusCode == 200) {
            HXError parseError;
            // A missing body is parsed as empty text, so it takes the same path as an unreadable
            // one and fills parseError.
            auto details = HXAuthDetailsFromData(
                data ? std::string(data->begin(), data->end()) : std::string(), &parseError);
            {
              platform::MutexLock lock(self->mutex_);
              // Checked under the same lock that guards the store, so no newer refresh can start
              // between the comparison and the assignment.
              if (refresh != self->refreshes_) return;
              self->backendDetails_ = std::dynamic_pointer_cast<HXBackendDetails>(details);
            }
            // An error the request already brought is kept; the parse error only fills an empty
            // place.
            if (!error && !details) error = parseError;
          }
          platform::DispatchQueue::main().async([weakSelf, error, refresh] {
            auto manager = weakSelf.lock();
            if (!manager) return;
            {
              platform::MutexLock lock(manager->mutex_);
              // A newer refresh may have started while this block waited for the main queue. The
              // lock ends before the handler runs, because the handler reads the details through
              // getters that take the mutex themselves.
              if (refresh != manager->refreshes_) return;
            }
            manager->handleResultSessionToken(error);
          });
        });
  });
}

void HXCRAPISessionManager::handleResultSessionToken(const std::optional<HXError>& error) {
  // Token and backends are read separately from the stored details, and both are nullopt when no
  // details are stored, as after a failed refresh.
  if (auto delegate = delegate_.lock()) delegate->sessionManager(*this, sessionToken(), backendUrls(), error);
}

std::optional<std::string> HXCRAPISessionManager::sessionToken() const {
  auto details = backendDetails();
  return details ? details->sessionToken() : std::nullopt;
}

std::optional<std::vector<std::string>> HXCRAPISessionManager::backendUrls() const {
  auto details = backendDetails();
  return details ? details->backendUrls() : std::nullopt;
}

std::shared_ptr<HXAuthDetails> HXCRAPISessionManager::authDetails() const { return backendDetails(); }

std::shared_ptr<HXBackendDetails> HXCRAPISessionManager::backendDetails() const {
  platform::MutexLock lock(mutex_);
  // Returns a shared pointer copied under the lock, so a caller's details stay alive when a
  // refresh resets the field.
  return backendDetails_;
}

void HXCRAPISessionManager::setBackendDetails(std::shared_ptr<HXBackendDetails> details) {
  platform::MutexLock lock(mutex_);
  backendDetails_ = std::move(details);
}

}  // namespace corvella
