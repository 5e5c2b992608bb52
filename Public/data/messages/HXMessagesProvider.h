#pragma once
// The solution's messages, and one message's details, from the content backend.
//
// The list comes on the HTTP layer's callback queue (the delegate's onMessagesReady, then
// the completion); the details come on the main queue (the delegate's
// onMessageDetailsReady, then the completion). A failed argument check is answered at
// once, on the calling thread, with 101200 whose "msg" names the failed condition; without
// a completion it is only written to the developer log. A failed request, or an answer
// that is no message list (no message), gives 100500 (100510). Every request that has a
// completion is answered exactly once.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXMessage.h"
#include "platform/foundation/export.h"

namespace corvella {

// Hears what its provider fetched: the list on the HTTP layer's queue, the details on the
// main queue.
class CORVELLA_EXPORT HXMessageProviderDelegate {
 public:
  virtual ~HXMessageProviderDelegate() = default;
  virtual void onMessagesReady(const std::vector<std::shared_ptr<HXMessage>>& /*messages*/) {}
  virtual void onMessageDetailsReady(const std::shared_ptr<HXMessage>& /*message*/) {}
};

class CORVELLA_EXPORT HXMessagesProvider {
 public:
  using Messages = std::vector<std::shared_ptr<HXMessage>>;
  // The messages, or an empty list and the error.
  using MessagesCompletion = std::function<void(Messages messages, std::optional<HXError> error)>;
  // The message, or none and the error.
  using MessageCompletion =
      std::function<void(std::shared_ptr<HXMessage> message, std::optional<HXError> error)>;

  HXMessagesProvider();
  virtual ~HXMessagesProvider();
  HXMessagesProvider(const HXMessagesProvider&) = delete;
  HXMessagesProvider& operator=(const HXMessagesProvider&) = delete;

  std::shared_ptr<HXMessageProviderDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXMessageProviderDelegate> delegate);

  // The messages of a solution in a language (two letters).
  virtual void getMessagesAsync(const std::optional<std::string>& solutionId,
                                const std::optional<std::string>& language, MessagesCompletion completion);
  // One message of a solution in a language.
  virtual void getMessageDetailsAsync(const std::optional<std::string>& solutionId,
                                      const std::optional<std::string>& messageId,
                                      const std::optional<std::string>& language,
                                      MessageCompletion completion);
  // The same for the current API key and language.
  virtual void getMessagesWithCompletion(MessagesCompletion completion);
  virtual void getMessageWithId(const std::optional<std::string>& messageId, MessageCompletion completion);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace corvella
