/*
 * Answers requests for beacons from two separate caches and goes to the backend only when the
 * cache asked does not suffice. Each request is a block that holds the shared State rather than
 * the provider, so queued work still finishes after the provider is destroyed. The block builds
 * the URL, waits for the fetch, updates its cache and then calls the delegate. The cache of
 * beacons fetched by id and the whole list never feed each other.
 */
#include "Public/data/positioning/HXBeaconProvider.h"

#include <algorithm>
#include <map>
#include <optional>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/providers/HXDelegateSlot.h"
#include "corvella_build_config.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/json/json_parse.h"
#include "platform/net/http_session.h"
#include "platform/net/url_text.h"

namespace corvella {

using namespace corvella::platform;

void HXBeaconProviderDelegate::onBeaconsFailed(const HXError& /*error*/) {}

// The caches are touched only by blocks of `queue`, which runs them one at a time.
struct HXBeaconProvider::State {
  std::shared_ptr<DispatchQueue> queue =
      DispatchQueue::makeSerial(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXBeaconProvider");
  // Holds the same beacons as `cachedRes`: the map tells whether an id is known, the vector keeps
  // the order of arrival for the delegate. An addition has to go into both.
  std::map<std::string, std::shared_ptr<HXBeacon>> beaconCache;
  Beacons cachedRes;
  Beacons cachedFullList;
  HXDelegateSlot<HXBeaconProviderDelegate> delegate;

  void tellReady(const Beacons& beacons) const {
    // The local strong pointer keeps the receiver alive until its callback returns.
    if (auto receiver = delegate.get()) receiver->onBeaconsReady(beacons);
  }
  void tellFailed(const HXError& error) const {
    if (auto receiver = delegate.get()) receiver->onBeaconsFailed(error);
  }
};

namespace {

using Beacons = HXBeaconProvider::Beacons;

struct BeaconFetch {
  std::optional<Beacons> beacons;  // none: the body is not a beacon list
  std::optional<HXError> error;    // the fetch itself failed
};

// "<base URL><client id>/api/beacons?", or none for a client id no encoding keeps inside
// its path segment ("", ".", "..").
std::optional<std::string> beaconsUrl(const std::string& clientId) {
  auto segment = percentEncodePathSegment(clientId);
  if (!segment) return std::nullopt;
  // The trailing "?" lets the request by ids append its pairs directly: ids "a" and "b" give
  // "?id=a&id=b&".
  return HXCRAPI::baseUrl() + *segment + "/api/beacons?";
}

HXError unusableClientIdError(const std::string& clientId) {
  return HXSDKError(
      HXErrorCode::InvalidParameter,
      {{"msg", std::string("The client id cannot be sent as a path segment")}, {"clientId", clientId}});
}

// A plain GET (no session or access token) of the beacons interface; its body, an array,
// read as a beacon list.
BeaconFetch fetchBeacons(const std::string& url) {
  // Waiting here blocks the provider's queue, so the next request starts only once this one has
  // updated the caches.
  auto result = fetchSync(url);
  if (result.error || !result.response) {
    // An absent response without an error still becomes an HTTPError, so callers need to test
    // `error` alone.
    return {std::nullopt, result.error.value_or(HXSDKError(HXErrorCode::HTTPError, {{"url", url}}))};
  }
  if (result.response->statusCode >= 400)
    return {std::nullopt, HXDataProvider::handleErrorResponse(*result.response, std::nullopt, false)};
  const std::string body =
      result.body ? std::string(result.body->begin(), result.body->end()) : std::string();
  auto parsed = parseJson(body);
  // With both members empty, the caller adds nothing and still reports its cache as ready, not as
  // failed.
  if (!parsed) return {};
  auto collection = readJsonRecord<HXBeaconCollection>(nlohmann::json{{"list", std::move(*parsed)}});
  if (!collection) return {};
  return {collection->list(), std::nullopt};
}

}  // namespace

HXBeaconProvider::HXBeaconProvider() : state_(std::make_shared<State>()) {}

HXBeaconProvider::~HXBeaconProvider() = default;

void HXBeaconProvider::getBeacons(const std::vector<std::string>& beaconIds, const std::string& clientId) {
  state_->queue->async([state = state_, beaconIds, clientId] {
    auto url = beaconsUrl(clientId);
    if (!url) return state->tellFailed(unusableClientIdError(clientId));
    bool anyMissing = false;
    for (const auto& id : beaconIds) {
      // Uses |= and no early exit because the URL needs every id, even after a missing one is
      // found. An empty id list leaves this false, so nothing is fetched.
      anyMissing |= !state->beaconCache.contains(id);
      *url += "id=" + percentEncodeQueryValue(id) + "&";
    }
    if (anyMissing) {
      auto fetched = fetchBeacons(*url);
      if (fetched.error) return state->tellFailed(*fetched.error);
      for (const auto& beacon : fetched.beacons.value_or(Beacons{})) {
        // Since the map grows inside this loop, a second beacon with the same id in one answer is
        // skipped too. An id the answer lacks stays uncached, so asking for it again causes
        // another fetch.
        if (!beacon || !beacon->beaconId() || state->beaconCache.contains(*beacon->beaconId())) continue;
        state->beaconCache.emplace(*beacon->beaconId(), beacon);
        state->cachedRes.push_back(beacon);
      }
    }
    state->tellReady(state->cachedRes);
  });
}

void HXBeaconProvider::getBeacons(const std::string& clientId) {
  state_->queue->async([state = state_, clientId] {
    // Emptiness is the only mark of "not fetched yet": an empty or unreadable answer is reported
    // as an empty list, and the next call tries again.
    if (state->cachedFullList.empty()) {
      auto url = beaconsUrl(clientId);
      if (!url) return state->tellFailed(unusableClientIdError(clientId));
      auto fetched = fetchBeacons(*url);
      if (fetched.error) return state->tellFailed(*fetched.error);
      if (fetched.beacons) state->cachedFullList = std::move(*fetched.beacons);
    }
    state->tellReady(state->cachedFullList);
  });
}

std::weak_ptr<HXBeaconProviderDelegate> HXBeaconProvider::delegate() const { return state_->delegate.get(); }

void HXBeaconProvider::setDelegate(std::weak_ptr<HXBeaconProviderDelegate> delegate) {
  state_->delegate.set(std::move(delegate));
}

}  // namespace corvella
