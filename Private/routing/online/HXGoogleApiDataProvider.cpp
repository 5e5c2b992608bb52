/*
 * Sends requests to Google's web services spaced out in time and hands back the answers as parsed
 * JSON. The public call adds the API key, each attempt then reserves a send time and waits for it
 * on a serial queue, and the sending step parses the answer. An answer saying the query limit is
 * exceeded puts the request back in line, up to a fixed number of attempts. The last send time and
 * the over-limit flag are shared by all requests in the process, so one refusal slows the others
 * too.
 */
#include "Private/routing/online/HXGoogleApiDataProvider.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <utility>

#include "Private/data/services/HXServices.h"
#include "Private/routing/directions/HXRoutingQuery.h"
#include "Public/data/text/HXURLText.h"
#include "corvella_build_config.h"
#include "platform/foundation/mutex.h"
#include "platform/json/json_mapping.h"
#include "platform/net/http_session.h"
#include "platform/runtime/application.h"

namespace corvella {

namespace {

using platform::Duration;
using platform::MonoTime;

constexpr Duration kSpacing = std::chrono::milliseconds(100);
constexpr Duration kOverQueryLimitSpacing = std::chrono::seconds(2);
// Counts the first attempt, so a request is repeated at most twice.
constexpr unsigned kMaxAttempts = 3;
constexpr std::string_view kOverQueryLimit = "OVER_QUERY_LIMIT";

// When the last request was, or is planned to be, sent.
struct RequestHistory {
  platform::Mutex mutex;  // lastSend
  std::optional<MonoTime> lastSend CORVELLA_GUARDED_BY(mutex);
};

RequestHistory& history() {
  static RequestHistory requests;
  return requests;
}

// Holds whether the latest parsed answer reported the limit. While it is set, every new
// reservation uses the long spacing.
std::atomic<bool>& overQueryLimit() {
  static std::atomic<bool> flag{false};
  return flag;
}

// Reserves the moment attempt `attempt` leaves and answers how long it waits for it.
Duration reserveDelay(unsigned attempt) {
  // Reading and replacing lastSend under one lock keeps two callers from getting the same slot.
  // With the last send at 10.00 s, a request at 10.03 s gets 10.10 s and waits 70 ms, and another
  // at the same moment gets 10.20 s and waits 170 ms. After a long pause the wait is 0.
  auto& requests = history();
  platform::MutexLock lock(requests.mutex);
  const MonoTime now = platform::clock().monotonicNow();
  MonoTime sendAt = now;
  if (requests.lastSend) {
    // A repeat keeps the long spacing even if another request's answer has cleared the flag
    // meanwhile.
    const Duration spacing = overQueryLimit().load() || attempt >= 2 ? kOverQueryLimitSpacing : kSpacing;
    sendAt = std::max(now, *requests.lastSend + spacing);
  }
  requests.lastSend = sendAt;
  return sendAt - now;
}

void noteSent() {
  auto& requests = history();
  platform::MutexLock lock(requests.mutex);
  const MonoTime now = platform::clock().monotonicNow();
  // A send may run later than planned, so the history moves up to the real time, but never back.
  // With a slot reserved at 10.30 s, a send at 10.10 s leaves 10.30 s standing, or later
  // reservations would overlap it.
  requests.lastSend = requests.lastSend ? std::max(*requests.lastSend, now) : now;
}

bool hasKeyWithValue(const std::string& url) {
  auto query = queryDictionary(url);
  auto key = query.find("key");
  return key != query.end() && !key->second.empty();
}

}  // namespace

void HXGoogleApiDataProvider::dataWithContentsOfURL(const std::string& url, JsonCompletion completion) {
  if (HXServices::currentOfflineMode()) {
    // The failure is delivered through the queue, so the completion does not run inside the
    // caller's own call.
    sharedGoogleApiDataProviderQueue().async([completion = std::move(completion)] {
      if (completion) completion(std::nullopt, HXSDKError(HXErrorCode::OfflineNothingCached), std::nullopt);
    });
    return;
  }
  std::string requestUrl = url;
  auto key = HXServices::currentGoogleAPIKey();
  // A key already in the URL wins over the configured one; an empty one counts as absent.
  if (key && !key->empty() && !hasKeyWithValue(url)) {
    requestUrl += url.find('?') == std::string::npos ? "?" : "&";
    requestUrl += "key=" + HXRoutingQuery::value(*key);
  }
  queueRequestForContentsOfURL(requestUrl, 1, std::move(completion));
}

void HXGoogleApiDataProvider::queueRequestForContentsOfURL(const std::string& url, unsigned attemptNumber,
                                                           JsonCompletion completion) {
  // The slot is taken when the request is queued, not when it leaves, so requests queued in a
  // burst line up behind each other.
  const Duration delay = reserveDelay(attemptNumber);
  auto send = [url, attemptNumber, completion = std::move(completion)]() mutable {
    dataWithContentsOfURL(url, attemptNumber, std::move(completion));
  };
  if (delay <= Duration::zero()) {
    sharedGoogleApiDataProviderQueue().async(std::move(send));
  } else {
    sharedGoogleApiDataProviderQueue().after(delay, std::move(send));
  }
}

void HXGoogleApiDataProvider::dataWithContentsOfURL(const std::string& url, unsigned attemptNumber,
                                                    JsonCompletion completion) {
  noteSent();
  platform::HttpRequest request;
  request.url = url;
  // Google compares this header with the app a key is restricted to.
  request.headers.set("X-Ios-Bundle-Identifier", platform::Application::shared().info().bundleIdentifier);
  platform::HttpSession::shared().dataTask(
      std::move(request),
      [url, attemptNumber, completion = std::move(completion)](auto body, auto response, auto error) mutable {
        // Without a body there is nothing to judge, so the over-limit flag keeps its value and the
        // request is not repeated.
        if (!body) {
          if (completion) completion(std::nullopt, std::move(error), std::move(response));
          return;
        }
        HXError jsonError;
        auto object = platform::parseJsonText(
            std::string_view(reinterpret_cast<const char*>(body->data()), body->size()), &jsonError);
        if (!object) {
          // The request's own error goes before the parser's, as it is closer to the cause.
          if (completion) completion(std::nullopt, error ? std::move(error) : jsonError, std::move(response));
          return;
        }
        const bool overLimit =
            object->is_object() && object->contains("status") && (*object)["status"] == kOverQueryLimit;
        overQueryLimit().store(overLimit);
        // The third over-limit answer is not repeated but passed on as ordinary JSON, so the
        // caller has to look at its status. The URL already carries the key and is reused as it
        // is.
        if (overLimit && attemptNumber < kMaxAttempts) {
          queueRequestForContentsOfURL(url, attemptNumber + 1, std::move(completion));
          return;
        }
        if (completion) completion(std::move(object), std::move(error), std::move(response));
      });
}

platform::DispatchQueue& HXGoogleApiDataProvider::sharedGoogleApiDataProviderQueue() {
  static const auto queue = platform::DispatchQueue::makeSerial(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) +
                                                                ".HXGoogleApiDataProvider");
  return *queue;
}

// Makes the next reservation start without a wait. Requests already queued keep the delay they
// were given.
void HXGoogleApiDataProvider::resetRequestHistory() {
  {
    auto& requests = history();
    platform::MutexLock lock(requests.mutex);
    requests.lastSend.reset();
  }
  overQueryLimit().store(false);
}

}  // namespace corvella
