#pragma once
// Fetches the solution's beacons from the content backend's beacons interface, for the
// application (no part of the SDK fetches beacons by itself), and keeps them: beacons
// fetched by id are remembered for the provider's life, the whole list is fetched once.
//
// Requests run one after another on the provider's own background queue, so a request
// finds what the ones before it fetched. Their results reach the delegate there, on a
// background thread. The fetch sends neither the session token nor the access token.
#include <memory>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/positioning/HXBeacon.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXBeaconProviderDelegate {
 public:
  virtual ~HXBeaconProviderDelegate() = default;
  virtual void onBeaconsReady(const std::vector<std::shared_ptr<HXBeacon>>& beacons) = 0;
  // A fetch that failed: the client id cannot be sent (101200), no answer came (the
  // transport's error), or the backend answered with status 400 or more (101300; 101500 for
  // 403). The caches are as they were. Ignored unless overridden.
  virtual void onBeaconsFailed(const HXError& error);
};

class CORVELLA_EXPORT HXBeaconProvider {
 public:
  using Beacons = std::vector<std::shared_ptr<HXBeacon>>;

  HXBeaconProvider();
  virtual ~HXBeaconProvider();
  HXBeaconProvider(const HXBeaconProvider&) = delete;
  HXBeaconProvider& operator=(const HXBeaconProvider&) = delete;

  // The beacons of `beaconIds` for the client: GET
  // "<base URL><client id>/api/beacons?id=<id>&id=<id>&..." (every requested id, cached ones
  // too; ids and the client id percent-encoded), made only when some id is not cached yet.
  // A beacon the answer holds is kept under its id unless one is kept already; an answer
  // that is not a beacon list keeps nothing. Then the delegate hears every beacon fetched by
  // id so far, in the order they first came, not only the requested ones.
  virtual void getBeacons(const std::vector<std::string>& beaconIds, const std::string& clientId);
  // The client's whole beacon list, "<base URL><client id>/api/beacons?", fetched until one
  // answer reads as a non-empty list and then served from memory; the delegate hears it.
  virtual void getBeacons(const std::string& clientId);

  virtual std::weak_ptr<HXBeaconProviderDelegate> delegate() const;
  virtual void setDelegate(std::weak_ptr<HXBeaconProviderDelegate> delegate);

 private:
  struct CORVELLA_HIDDEN State;
  std::shared_ptr<State> state_;
};

}  // namespace corvella
