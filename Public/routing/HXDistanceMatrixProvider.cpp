/*
 * Fetches distance matrices from the backend or the map vendor, with the URL template deciding
 * which. The shorter request forms all end in getDistanceMatrixWithUrl, which checks the
 * arguments, builds the URL through the static URL function and starts the fetch. The answer is
 * read into a result that goes to the completion and then to the delegate, while failures go to
 * the completion alone. Settings are guarded by a mutex and read at the start of a request, so
 * later changes do not affect its URL.
 */
#include "Public/routing/HXDistanceMatrixProvider.h"

#include <string_view>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/backend/HXURITemplate.h"
#include "Private/data/services/HXServices.h"
#include "Private/routing/directions/HXRoutingQuery.h"
#include "Private/routing/online/HXGoogleApiDataProvider.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/parameter_check.h"
#include "platform/net/url_text.h"

namespace corvella {

namespace {

constexpr char kOperation[] = "getDistanceMatrixWithUrl";

// A cause, when there is one, is kept under the underlying-error key so that callers can tell a
// failed fetch from an unreadable answer.
HXError noMatrix(std::optional<HXError> cause = std::nullopt) {
  if (!cause) return HXSDKError(HXErrorCode::NoDistanceMatrix);
  return HXSDKError(HXErrorCode::NoDistanceMatrix,
                    {{HXUnderlyingErrorKey, std::make_shared<const HXError>(std::move(*cause))}});
}

bool isEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

// The vendor template puts its own slash after this address, so trailing ones are removed to avoid
// a doubled slash in the path.
std::string vendorBase() {
  std::string base = HXServices::current()->backend.endpoints.mapVendorUrl;
  while (base.ends_with('/')) base.pop_back();
  return base;
}

// Hands a readable answer to the completion, then to the provider's delegate.
void deliverResult(const std::weak_ptr<HXDistanceMatrixProvider>& provider,
                   const std::shared_ptr<HXDistanceMatrixResult>& result,
                   const HXDistanceMatrixCompletion& completion) {
  // The completion does not depend on the provider still existing. Only the delegate step needs
  // it.
  if (completion) completion(result, std::nullopt);
  auto self = provider.lock();
  auto delegate = self ? self->delegate().lock() : nullptr;
  if (!delegate) return;
  // The result gets its provider just before the delegate sees it, and the completion has already
  // run by then. The locked pointer keeps the provider alive through the delegate call.
  result->setProvider(self);
  delegate->onDistanceMatrixResultReady(result);
}

// The delegate interface has no call for a failure, so a request made without a completion gets no
// callback when it fails.
void fail(const HXDistanceMatrixCompletion& completion, HXError error) {
  if (completion) completion(nullptr, std::move(error));
}

// The first missing field that keeps a request from having a URL: its check's text and
// error code.
std::optional<std::pair<const char*, std::int64_t>> missingField(
    bool vendor, const std::optional<std::string>& googleApiKey, const std::optional<std::string>& solutionId,
    const std::optional<std::string>& graphId) {
  if (vendor) {
    // Only an absent key is reported here. An empty one counts as present, and the caller then
    // answers with the general no-matrix error.
    if (!googleApiKey) return std::pair{"self.googleApiKey", HXErrorCode::Forbidden};
    return std::nullopt;
  }
  // The graph id is checked first, so when both ids are absent the error names the graph id.
  if (!graphId) return std::pair{"self.graphId", HXErrorCode::DistanceMatrixNoGraphId};
  if (!solutionId) return std::pair{"self.solutionId", HXErrorCode::DistanceMatrixNoSolutionId};
  return std::nullopt;
}

}  // namespace

const std::string& HXDistanceMatrixProvider::backendUrlTemplate() {
  // The closing "&" matters: the URL function appends "origins=" straight after the expanded
  // template.
  static const std::string text = "{baseUrl}{solutionId}/api/distancematrix/all?graphId={graphId}&";
  return text;
}

const std::string& HXDistanceMatrixProvider::googleUrlTemplate() {
  static const std::string text = "{mapVendorUrl}/maps/api/distancematrix/json?key={googleApiKey}&";
  return text;
}

// Getters return copies, so no caller holds a reference to a guarded field after the lock is gone.
// A type with a comma outside parentheses cannot be passed, because the preprocessor would split
// it into two arguments.
#define HX_MATRIX_PROPERTY(type, getter, setter, member) \
  type HXDistanceMatrixProvider::getter() const {        \
    platform::MutexLock lock(mutex_);                    \
    return member;                                       \
  }                                                      \
  void HXDistanceMatrixProvider::setter(type value) {    \
    platform::MutexLock lock(mutex_);                    \
    member = std::move(value);                           \
  }

HX_MATRIX_PROPERTY(std::weak_ptr<HXDistanceMatrixProviderDelegate>, delegate, setDelegate, delegate_)
HX_MATRIX_PROPERTY(std::optional<std::string>, solutionId, setSolutionId, solutionId_)
HX_MATRIX_PROPERTY(std::optional<std::string>, googleApiKey, setGoogleApiKey, googleApiKey_)
HX_MATRIX_PROPERTY(std::optional<std::string>, graphId, setGraphId, graphId_)
HX_MATRIX_PROPERTY(std::optional<std::string>, vehicle, setVehicle, vehicle_)

#undef HX_MATRIX_PROPERTY

void HXDistanceMatrixProvider::getDistanceMatrixWithUrl(
    const std::optional<std::string>& urlTemplate, const Locations& origins, const Locations& destinations,
    const std::optional<std::string>& travelMode, const Avoid& avoid, const Times& depart,
    const Times& arrive, const std::optional<HXUserRoles>& userRoles, HXDistanceMatrixCompletion completion) {
  // This check comes before the offline one, so an empty list is reported as an invalid parameter
  // even in offline mode.
  if (origins.empty() || destinations.empty())
    return fail(completion, HXSDKError(HXErrorCode::InvalidParameter));
  if (HXServices::currentOfflineMode())
    return fail(completion, HXSDKError(HXErrorCode::OfflineNothingCached));

  // Each setting is read once, so the URL and the later search for a missing field judge the same
  // values even if a setter runs in between.
  const auto key = googleApiKey();
  const auto solution = solutionId();
  const auto graph = graphId();
  // An absent template compares unequal to the vendor's, so it counts as a backend request.
  const bool vendor = urlTemplate == googleUrlTemplate();
  auto url = urlForFetchingDistanceMatrixWithUrl(urlTemplate, key, solution, graph, origins, destinations,
                                                 travelMode, avoid, depart, arrive, userRoles);
  if (!url) {
    // The URL function says only that it failed, so the reason is looked up afterwards. With an
    // absent graph id the caller gets that field's own error; with an empty graph id nothing is
    // found missing and the general error follows.
    if (auto missing = missingField(vendor, key, solution, graph)) {
      platform::devLog(platform::invalidParameterMessage(missing->first, kOperation, __FILE__, __LINE__),
                       platform::LogLevel::Error);
      return fail(completion, HXSDKError(missing->second));
    }
    return fail(completion, noMatrix());
  }

  // The callbacks hold the provider weakly, so a pending fetch does not keep it alive. If no
  // shared_ptr owns the provider, this pointer is empty and the delegate is never reached, though
  // the completion still is.
  std::weak_ptr<HXDistanceMatrixProvider> self = weak_from_this();
  if (vendor) {
    // The vendor fetch hands over an already parsed object, while the backend fetch below hands
    // over bytes that still have to be read as JSON.
    HXGoogleApiDataProvider::dataWithContentsOfURL(*url, [self, completion](auto object, auto error, auto) {
      if (error) return fail(completion, noMatrix(error));
      HXError readError;
      auto result = object ? platform::readJsonRecord<HXDistanceMatrixResult>(*object, &readError) : nullptr;
      if (!result) return fail(completion, noMatrix(readError));
      deliverResult(self, result, completion);
    });
    return;
  }
  HXDataProvider::dataWithContentsOfURL(
      *url, std::nullopt, std::nullopt, [self, completion](auto body, auto error, auto) {
        if (error) return fail(completion, noMatrix(error));
        // A missing body is passed to the reader as an empty text, so it takes the same path as
        // any other answer.
        std::string_view text;
        if (body) text = std::string_view(reinterpret_cast<const char*>(body->data()), body->size());
        HXError readError;
        auto result = platform::readJsonRecordFromText<HXDistanceMatrixResult>(text, &readError);
        if (!result) return fail(completion, noMatrix(readError));
        deliverResult(self, result, completion);
      });
}

void HXDistanceMatrixProvider::getDistanceMatrixWithOrigins(
    const Locations& origins, const Locations& destinations, const std::optional<std::string>& travelMode,
    const Avoid& avoid, const Times& depart, const Times& arrive, const std::optional<HXUserRoles>& userRoles,
    HXDistanceMatrixCompletion completion) {
  // Passing no template selects the backend one, both in the vendor test and in the URL function.
  getDistanceMatrixWithUrl(std::nullopt, origins, destinations, travelMode, avoid, depart, arrive, userRoles,
                           std::move(completion));
}

void HXDistanceMatrixProvider::getDistanceMatrixWithOrigins(
    const Locations& origins, const Locations& destinations, const std::optional<std::string>& travelMode,
    const Avoid& avoid, const Times& depart, const Times& arrive, HXDistanceMatrixCompletion completion) {
  getDistanceMatrixWithOrigins(origins, destinations, travelMode, avoid, depart, arrive, std::nullopt,
                               std::move(completion));
}

void HXDistanceMatrixProvider::getDistanceMatrixWithOrigins(const Locations& origins,
                                                            const Locations& destinations,
                                                            const std::optional<std::string>& travelMode) {
  getDistanceMatrixWithOrigins(origins, destinations, travelMode, std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt, HXDistanceMatrixCompletion());
}

void HXDistanceMatrixProvider::getGoogleDistanceMatrixWithOrigins(
    const Locations& origins, const Locations& destinations, const std::optional<std::string>& travelMode,
    const Avoid& avoid, const Times& depart, const Times& arrive, HXDistanceMatrixCompletion completion) {
  // No user roles are passed because the URL function adds them to backend requests only.
  getDistanceMatrixWithUrl(googleUrlTemplate(), origins, destinations, travelMode, avoid, depart, arrive,
                           std::nullopt, std::move(completion));
}

void HXDistanceMatrixProvider::getGoogleDistanceMatrixWithOrigins(
    const Locations& origins, const Locations& destinations, const std::optional<std::string>& travelMode) {
  getGoogleDistanceMatrixWithOrigins(origins, destinations, travelMode, std::nullopt, std::nullopt,
                                     std::nullopt, HXDistanceMatrixCompletion());
}

std::optional<std::string> HXDistanceMatrixProvider::urlForFetchingDistanceMatrixWithUrl(
    const std::optional<std::string>& urlTemplate, const std::optional<std::string>& googleApiKey,
    const std::optional<std::string>& solutionId, const std::optional<std::string>& graphId,
    const Locations& origins, const Locations& destinations, const std::optional<std::string>& travelMode,
    const Avoid& avoid, const Times&, const Times&, const std::optional<HXUserRoles>& userRoles) {
  if (origins.empty() || destinations.empty()) return std::nullopt;
  // value_or returns a new string, and binding it to a const reference keeps it alive to the end
  // of the function.
  const std::string& pattern = urlTemplate.value_or(backendUrlTemplate());
  const bool vendor = pattern == googleUrlTemplate();
  HXURITemplate url(pattern);
  url.addParam("baseUrl", HXCRAPI::baseUrl());
  if (vendor) {
    // Absent and empty keys are refused alike here; the request operation tells them apart when it
    // chooses the error.
    if (isEmpty(googleApiKey)) return std::nullopt;
    url.addParam("mapVendorUrl", vendorBase());
    url.addParam("googleApiKey", HXRoutingQuery::value(*googleApiKey));
  } else {
    if (isEmpty(solutionId) || isEmpty(graphId)) return std::nullopt;
    // The solution id becomes part of the path and is encoded as one segment, which can fail. The
    // graph id is a query value and goes through the encoder for those.
    auto solutionSegment = platform::percentEncodePathSegment(*solutionId);
    if (!solutionSegment) return std::nullopt;
    url.addParam("solutionId", *solutionSegment);
    url.addParam("graphId", HXRoutingQuery::value(*graphId));
  }
  std::string text = url.resultURI() + "origins=" + HXRoutingQuery::list(origins, '|') +
                     "&destinations=" + HXRoutingQuery::list(destinations, '|') +
                     "&mode=" + HXRoutingQuery::value(travelMode.value_or("walking"));
  // A list that is present but empty still adds the parameter, whereas empty user roles below add
  // nothing.
  if (avoid) text += "&avoid=" + HXRoutingQuery::list(*avoid, ',');
  if (!vendor && userRoles && !userRoles->empty())
    text += "&appUserRoleIds=" + HXRoutingQuery::userRoleIds(*userRoles);
  // The backend's requests carry the session's credentials: a template of another's making
  // must lead to the SDK's own backend.
  if (!vendor && urlTemplate && *urlTemplate != backendUrlTemplate() && !HXCRAPI::isTrustedBackendUrl(text))
    return std::nullopt;
  return text;
}

// Shrinks the two counts until their product fits, preferring a square and giving room one side
// does not need to the other. With a limit of 100, 30 × 30 becomes 10 × 10, 5 × 40 becomes 5 × 20
// and 40 × 5 becomes 20 × 5.
std::pair<std::uint64_t, std::uint64_t> HXDistanceMatrixProvider::matrixSizeWithinLimit(
    std::uint64_t origins, std::uint64_t destinations, std::uint64_t maxElements) {
  if (maxElements == 0) return {origins, destinations};
  // The product compared without overflow: origins × destinations ≤ max.
  if (origins == 0 || destinations <= maxElements / origins) return {origins, destinations};
  // Finds the largest square within the limit, with sides of at most 25. A limit of 1000 would
  // allow 31, so the cap applies and 40 × 30 becomes 25 × 25. The limit is at least 1 here, so the
  // side is too.
  std::uint64_t side = 0;
  while (side < 25 && (side + 1) * (side + 1) <= maxElements) ++side;
  // Fewer origins than the side leave room for more destinations. Zero origins returned earlier,
  // so the division is valid.
  if (origins < side) return {origins, std::min(destinations, maxElements / origins)};
  if (destinations >= side) return {side, side};
  // Destinations are now the short side, and zero of them returned earlier. With a limit of 25, 30
  // × 3 becomes 8 × 3, since 25 / 3 rounds down to 8.
  return {std::min(origins, maxElements / destinations), destinations};
}

}  // namespace corvella
