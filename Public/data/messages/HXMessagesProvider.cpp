/*
 * Fetches messages over HTTP and turns the JSON answers into records. A request is checked and its
 * URL built on the calling thread, then a global queue starts the download, and the download's
 * callback parses the body and answers the delegate and the completion. The two shorter calls fill
 * in the current key and language and join the same path. The queued work holds the shared
 * delegate slot and not the provider, so a provider may be destroyed while its requests run.
 */
#include "Public/data/messages/HXMessagesProvider.h"

#include <string_view>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/providers/HXDelegateSlot.h"
#include "Private/data/providers/HXProviderArguments.h"
#include "Private/data/services/HXServices.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/json/json_mapping.h"
#include "platform/json/json_parse.h"

namespace corvella {

using platform::DispatchQueue;

// Owned jointly by the provider and its running requests. Since a request looks in the slot only
// when it answers, a delegate set after the request began is the one told.
struct HXMessagesProvider::Shared {
  HXDelegateSlot<HXMessageProviderDelegate> delegate;
};

namespace {

// The view points into the body's bytes without copying them, so the body must outlive the parse.
// No body gives no JSON.
std::optional<nlohmann::json> parsedBody(const std::optional<HXDataProvider::Bytes>& body) {
  if (!body) return std::nullopt;
  return platform::parseJson(std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
}

// The messages answer is a bare array: read as the list of a message dataset.
std::optional<HXMessagesProvider::Messages> messagesFromBody(
    const std::optional<HXDataProvider::Bytes>& body) {
  auto list = parsedBody(body);
  if (!list) return std::nullopt;
  // The record reader wants an object, so a body of [a, b] is wrapped as {"list": [a, b]} before
  // it is read.
  auto dataset = platform::readJsonRecord<HXMessageDataset>(nlohmann::json{{"list", std::move(*list)}});
  if (!dataset) return std::nullopt;
  return dataset->list();
}

// Checks the language of a request: present and of two letters.
std::optional<HXError> languageArgumentError(const std::optional<std::string>& language,
                                             std::string_view method, int line) {
  if (!language) return HXInvalidParameterError("language", method, __FILE__, line);
  // The size is counted in bytes: "en" passes, "" and "en-US" fail. Which two characters they are
  // is not checked.
  if (language->size() != 2) return HXInvalidParameterError("language.length == 2", method, __FILE__, line);
  return std::nullopt;
}

}  // namespace

HXMessagesProvider::HXMessagesProvider() : shared_(std::make_shared<Shared>()) {}

HXMessagesProvider::~HXMessagesProvider() = default;

std::shared_ptr<HXMessageProviderDelegate> HXMessagesProvider::delegate() const {
  return shared_->delegate.get();
}

void HXMessagesProvider::setDelegate(std::weak_ptr<HXMessageProviderDelegate> delegate) {
  shared_->delegate.set(std::move(delegate));
}

void HXMessagesProvider::getMessagesAsync(const std::optional<std::string>& solutionId,
                                          const std::optional<std::string>& language,
                                          MessagesCompletion completion) {
  constexpr std::string_view kMethod = "getMessagesAsync";
  if (!completion) {
    HXInvalidParameterError("handler", kMethod, __FILE__, __LINE__);
    return;
  }
  // The first failed check wins, so a bad solution id is reported even when the language is bad
  // too. The dereferences in the URL call below rely on these checks having passed.
  auto error = HXSolutionIdArgumentError(solutionId, kMethod, __FILE__, __LINE__);
  if (!error) error = languageArgumentError(language, kMethod, __LINE__);
  if (error) return completion({}, error);
  const std::string url = HXCRAPI::sharedInstance()->messagesUrl(*solutionId, *language);
  DispatchQueue::global().async([url, shared = shared_, completion = std::move(completion)] {
    HXDataProvider::dataWithContentsOfURL(
        url, std::nullopt, std::nullopt,
        [shared, completion](std::optional<HXDataProvider::Bytes> body, std::optional<HXError> error,
                             std::optional<HXDataProvider::HttpResponse>) {
          // A failed request and an unreadable body both end as an empty optional and give the
          // same MessagesNotLoaded; the request's own error is not passed on. An optional that
          // holds an empty list counts as loaded.
          auto messages = error ? std::nullopt : messagesFromBody(body);
          if (!messages) return completion({}, HXSDKError(HXErrorCode::MessagesNotLoaded));
          // The delegate must come first: the next line moves the list into the completion, and a
          // delegate called after that would get a moved-from list.
          if (auto delegate = shared->delegate.get()) delegate->onMessagesReady(*messages);
          completion(std::move(*messages), std::nullopt);
        });
  });
}

void HXMessagesProvider::getMessageDetailsAsync(const std::optional<std::string>& solutionId,
                                                const std::optional<std::string>& messageId,
                                                const std::optional<std::string>& language,
                                                MessageCompletion completion) {
  constexpr std::string_view kMethod = "getMessageDetailsAsync";
  if (!completion) {
    HXInvalidParameterError("handler", kMethod, __FILE__, __LINE__);
    return;
  }
  auto error = HXSolutionIdArgumentError(solutionId, kMethod, __FILE__, __LINE__);
  if (!error && !messageId) error = HXInvalidParameterError("messageId", kMethod, __FILE__, __LINE__);
  // The test of error comes first because a missing id has already set it; without that, the arrow
  // would dereference an empty optional.
  if (!error && messageId->empty())
    error = HXInvalidParameterError("messageId.length", kMethod, __FILE__, __LINE__);
  if (!error) error = languageArgumentError(language, kMethod, __LINE__);
  if (error) return completion(nullptr, error);
  const std::string url = HXCRAPI::sharedInstance()->messageDetailsUrl(*solutionId, *messageId, *language);
  DispatchQueue::global().async([url, shared = shared_, completion = std::move(completion)] {
    HXDataProvider::dataWithContentsOfURL(
        url, std::nullopt, std::nullopt,
        [shared, completion](std::optional<HXDataProvider::Bytes> body, std::optional<HXError> error,
                             std::optional<HXDataProvider::HttpResponse>) {
          // Stays null after a failed request, a body that gives no JSON, or JSON that is no
          // message, so the single null check below covers the three cases.
          std::shared_ptr<HXMessage> message;
          if (!error) {
            if (auto json = parsedBody(body)) message = platform::readJsonRecord<HXMessage>(*json);
          }
          if (!message) {
            DispatchQueue::main().async(
                [completion] { completion(nullptr, HXSDKError(HXErrorCode::MessageDetailsNotLoaded)); });
            return;
          }
          // Two blocks are queued in this order, and the main queue is serial, so the delegate has
          // returned before the completion runs. The slot is read when the block runs, not when it
          // is queued.
          DispatchQueue::main().async([shared, message] {
            if (auto delegate = shared->delegate.get()) delegate->onMessageDetailsReady(message);
          });
          DispatchQueue::main().async([completion, message] { completion(message, std::nullopt); });
        });
  });
}

void HXMessagesProvider::getMessagesWithCompletion(MessagesCompletion completion) {
  // The key and language are read at the time of the call and pass through the same checks as
  // given ones. As the call is virtual, an override of getMessagesAsync serves this one too.
  getMessagesAsync(HXServices::currentAPIKey(), HXServices::currentLanguage(), std::move(completion));
}

void HXMessagesProvider::getMessageWithId(const std::optional<std::string>& messageId,
                                          MessageCompletion completion) {
  getMessageDetailsAsync(HXServices::currentAPIKey(), messageId, HXServices::currentLanguage(),
                         std::move(completion));
}

}  // namespace corvella
