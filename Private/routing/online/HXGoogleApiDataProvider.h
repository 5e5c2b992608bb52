#pragma once
// Every request of routing to the map vendor's web services (directions, distance
// matrices). The requests leave one at a time from one serial queue, through the
// platform's plain HTTP session (none of the SDK's headers, no session token, no proxy),
// carrying the application's bundle identifier in "X-Ios-Bundle-Identifier".
//
// Spacing: a request is sent 0.1 s after the request before it, or 2 s while the vendor's
// last JSON answer said "OVER_QUERY_LIMIT" and for a request's second and third attempts;
// the first request of the process leaves at once. Each request queued takes the next free
// moment, so requests queued together leave one after another. An "OVER_QUERY_LIMIT"
// answer is repeated, at most three attempts in all; the third answer is delivered
// whatever it says. In offline mode nothing is sent: the completion receives 101010.
//
// Completions run on the HTTP session's callback queue (or, for the offline refusal, on
// the serial queue), never before the call returned. Class-level state only; safe from
// any thread.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Public/data/base/HXError.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/net/http.h"

namespace corvella {

class HXGoogleApiDataProvider {
 public:
  // The JSON value of the answer (none without a body or when it is not JSON), the
  // transport's or the JSON reader's error, and the answer.
  using JsonCompletion =
      std::function<void(std::optional<nlohmann::json> object, std::optional<HXError> error,
                         std::optional<platform::HttpResponse> response)>;

  // Adds the entry class's map-vendor key as "key" when the URL's query has no "key" with a
  // value, and queues attempt 1.
  static void dataWithContentsOfURL(const std::string& url, JsonCompletion completion);
  // Schedules attempt `attemptNumber` (from 1) on the serial queue at its moment.
  static void queueRequestForContentsOfURL(const std::string& url, unsigned attemptNumber,
                                           JsonCompletion completion);
  // Sends the attempt now and reads its answer.
  static void dataWithContentsOfURL(const std::string& url, unsigned attemptNumber,
                                    JsonCompletion completion);
  static platform::DispatchQueue& sharedGoogleApiDataProviderQueue();

  // Forgets the requests sent so far and the over-query-limit answer, as at the start of
  // the process (tests).
  static void resetRequestHistory();
};

}  // namespace corvella
