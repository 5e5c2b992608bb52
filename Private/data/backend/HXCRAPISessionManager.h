#pragma once
// Opens a session with the content backend: one GET of the gateway answers the session
// token, the regional backends and the authorisation the solution requires. The result
// goes to the delegate on the main queue.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/network/HXBackendDetails.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXCRAPISessionManager;

class HXCRAPISessionManagerDelegate {
 public:
  virtual ~HXCRAPISessionManagerDelegate() = default;
  // didRefreshSessionToken:backendUrls:error:, on the main queue.
  virtual void sessionManager(HXCRAPISessionManager& manager, const std::optional<std::string>& sessionToken,
                              const std::optional<std::vector<std::string>>& backendUrls,
                              const std::optional<HXError>& error) = 0;
};

class HXCRAPISessionManager : public std::enable_shared_from_this<HXCRAPISessionManager> {
 public:
  static std::shared_ptr<HXCRAPISessionManager> newAPISessionManagerWithDelegate(
      std::weak_ptr<HXCRAPISessionManagerDelegate> delegate);

  // Forgets the last details and asks the gateway at `gatewayUrl` on the background
  // queue; returns at once. Status 200 with a JSON object gives new details; 403 gives
  // 101500, other statuses of 400 and more 101300, a body that is no JSON object the
  // reader's error, no answer the transport's error. Only the latest refresh counts: the
  // answer to one that a later refresh replaced (for another API key, say) is dropped.
  void refreshSession(const std::string& gatewayUrl);
  // Hands the result to the delegate (main queue).
  void handleResultSessionToken(const std::optional<HXError>& error);

  std::optional<std::string> sessionToken() const;
  std::optional<std::vector<std::string>> backendUrls() const;
  std::shared_ptr<HXAuthDetails> authDetails() const;
  std::shared_ptr<HXBackendDetails> backendDetails() const;
  void setBackendDetails(std::shared_ptr<HXBackendDetails> details);

 private:
  explicit HXCRAPISessionManager(std::weak_ptr<HXCRAPISessionManagerDelegate> delegate)
      : delegate_(std::move(delegate)) {}

  std::weak_ptr<HXCRAPISessionManagerDelegate> delegate_;
  mutable platform::Mutex mutex_;  // backendDetails_, refreshes_
  std::shared_ptr<HXBackendDetails> backendDetails_ CORVELLA_GUARDED_BY(mutex_);
  std::uint64_t refreshes_ CORVELLA_GUARDED_BY(mutex_) = 0;  // refreshes started; the latest one's number
};

}  // namespace corvella
