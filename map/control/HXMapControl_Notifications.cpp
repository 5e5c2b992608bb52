// What the map control follows: the process's notifications, the network's reachability
// and its map view's delegate and padding.
#include "Private/data/caches/HXTileCache.h"
#include "Public/data/base/HXLanguageStore.h"
#include "Public/data/entry/Corvella.h"
#include "Public/data/network/HXNetworkReachabilityManager.h"
#include "map/control/HXGMSMapViewDelegate.h"
#include "map/control/HXMapControl.h"
#include "platform/dispatch/dispatch_queue.h"

namespace corvella {

using platform::Notification;
using platform::NotificationCenter;

// The control must already be owned by a shared_ptr, so this can't be called from its constructor:
// shared_from_this() would throw. The registrations are kept in observations_.
void HXMapControl::observeNotifications() {
  auto& center = NotificationCenter::defaultCenter();
  const auto self = shared_from_this();
  observations_.push_back(center.addObserver<HXMapControl>(self, kNotificationCorvellaLanguageChanged,
                                                           &HXMapControl::onCorvellaLanguageChanged));
  observations_.push_back(
      center.addObserver<HXMapControl>(self, kHXAppDataUpdateNotification, &HXMapControl::onAppDataUpdate));
  observations_.push_back(
      center.addObserver<HXMapControl>(self, HXRequestResetMapNotification, &HXMapControl::resetMap));
  observations_.push_back(center.addObserver<HXMapControl>(
      self, HXNetworkingReachabilityDidChangeNotification, &HXMapControl::reachabilityChanged));
  observeDirectionsRendering();
}

// Asks again for the buildings and for the locations of the last resting view. Passing false
// leaves the stored bounds alone and sends the application no idle callback.
void HXMapControl::onCorvellaLanguageChanged(const Notification&) {
  if (venueProvider_) venueProvider_->getBuildings();
  updateViewsForMap(map_, false);
}

void HXMapControl::reachabilityChanged(const Notification&) {
  // The notification serves only as a signal; the state is read from the manager.
  setIsNetworkReachable(HXNetworkReachabilityManager::sharedManager()->isReachable());
}

void HXMapControl::setIsNetworkReachable(bool reachable) {
  // Repeated reports of the same state stop here, so a lost connection is reported once per
  // change.
  if (reachable == isNetworkReachable_) return;
  // Only a map still without content and without offline data depends on the network here;
  // otherwise just the flag changes.
  if (!mapContentReady_ && !Corvella::isOfflineDataAvailable()) {
    if (reachable) {
      std::weak_ptr<HXMapControl> weakSelf = weak_from_this();
      if (!solutionProvider_) solutionProvider_ = std::make_shared<HXSolutionProvider>();
      solutionProvider_->getSolutionWithCompletion(
          [weakSelf](std::shared_ptr<HXSolution> solution, std::optional<HXError> error) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // An error counts as no solution, even if one came with it. The next line also covers
            // an answer with neither solution nor error, passing on an empty error.
            self->onSolutionsReady(error ? nullptr : solution);
            if (error || !solution) self->reportMissingSolution(error);
          });
    } else if (const auto listener = delegate();
               listener && listener->implements(HXMapControlDelegate::Operation::OnError)) {
      listener->onError(
          HXSDKError(HXErrorCode::MapUnreachableNoOfflineData,
                     {{"info", std::string("Connection lost, will try to re-establish connection.")}}));
    }
  }
  // Set last, so a listener called above still finds the previous state.
  isNetworkReachable_ = reachable;
}

void HXMapControl::observeMapView() {
  // The control holds both the map view and the observation; a strong reference in the callback
  // would let it keep itself alive.
  std::weak_ptr<HXMapControl> weakSelf = weak_from_this();
  mapViewObservation_ =
      map_->addPropertyObserver([weakSelf](platform::MapView&, platform::MapViewProperty property) {
        if (const auto self = weakSelf.lock()) self->mapViewPropertyChanged(property);
      });
}

void HXMapControl::mapViewPropertyChanged(platform::MapViewProperty property) {
  switch (property) {
    case platform::MapViewProperty::Delegate: {
      // The application installed its own delegate: it hears every callback through the
      // control's, which goes back on the map view.
      const auto installed = map_->delegate();
      // Putting the control's delegate back changes this same property. Without this check a
      // notification of that change would store the control's delegate as the application's and
      // set it again.
      if (installed == hxMapViewDelegate_) return;
      GMSMapViewDelegate_ = installed;
      map_->setDelegate(hxMapViewDelegate_);
      return;
    }
    case platform::MapViewProperty::Padding:
      // The constant is the negated padding: a bottom padding of 40 gives -40.
      if (bottomConstraint_) bottomConstraint_->setConstant(-map_->padding().bottom);
      return;
  }
}

}  // namespace corvella
