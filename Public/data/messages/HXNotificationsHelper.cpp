/*
 * Links a solution's messages to beacon regions and user notifications. Setup asks for the
 * permissions, a fetch merges the messages into the store and hands them to the caller's handler,
 * monitoring a message starts the watch on its beacon's region, and a region event posts the
 * notifications due there. The steps meet in the shared HXStoredMessages, which decides what may
 * be delivered and when a watch ends. A fetch starts no watch itself: that is left to the handler.
 */
#include "Public/data/messages/HXNotificationsHelper.h"

#include <algorithm>

#include "Private/data/messages/HXMessageBeaconRegion.h"
#include "Private/data/messages/HXStoredMessages.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/entry/Corvella.h"
#include "Public/data/messages/HXMessagesProvider.h"
#include "Public/data/providers/HXSolutionProvider.h"
#include "platform/foundation/log.h"
#include "platform/runtime/user_notifications.h"

namespace corvella {

namespace {

constexpr char kMessagesModule[] = "messages";

// The map's marker icon size when map display is linked; else 0 x 0, the image's own size.
platform::Size messageImageSize() {
  const auto services = HXServices::current();
  if (!services->displayRules) return {};
  const auto size = services->displayRules->mapIconSize();
  return {size.width, size.height};
}

void fetchImage(const std::shared_ptr<HXMessage>& message, const std::string& url) {
  // The callback holds the message, so it lives until the image arrives. A failed download leaves
  // the store unchanged.
  Corvella::imageProvider()->getImageFromUrlStringAsync(
      url, messageImageSize(), [message](HXImagePtr image, std::optional<HXError> error) {
        if (image && !error) HXStoredMessages::shared().setImage(message, std::move(image));
      });
}

platform::UserNotificationRequest notificationFor(const HXMessage& message) {
  platform::UserNotificationRequest request;
  request.identifier = message.messageId();
  request.content.title = message.title().value_or("");
  request.content.body = message.content().value_or("");
  // Without a location the key is absent, not empty, so a reader of userInfo must test for it.
  if (message.locationId()) request.content.userInfo["locationId"] = *message.locationId();
  return request;
}

}  // namespace

void HXNotificationsHelper::setupNotificationsForApp(
    const std::shared_ptr<platform::LocationManager>& locationManager) {
  auto provider = std::make_shared<HXSolutionProvider>();
  // The provider is kept until it has answered.
  provider->getSolutionWithCompletion(
      [provider, locationManager](std::shared_ptr<HXSolution> solution, std::optional<HXError>) mutable {
        // The callback owns the provider, and dropping it here ends that hold even if the callback
        // itself is kept longer. The lambda is mutable for this reset.
        provider.reset();
        if (!solution) return;
        const auto& modules = solution->modules();
        if (std::find(modules.begin(), modules.end(), kMessagesModule) == modules.end()) return;
        platform::Application::shared().setMinimumBackgroundFetchInterval(std::chrono::seconds(0));
        if (auto center = platform::userNotificationCenter()) {
          // The answer is ignored: the location permission below is requested whether or not
          // notifications are allowed.
          center->requestAuthorization(platform::UserNotificationOptionBadge |
                                           platform::UserNotificationOptionSound |
                                           platform::UserNotificationOptionAlert,
                                       [](bool, std::optional<HXError>) {});
        }
        if (locationManager) locationManager->requestAlwaysAuthorization();
      });
}

void HXNotificationsHelper::fetchMessagesForSolution(const std::shared_ptr<HXSolution>& /*solution*/,
                                                     FetchCompletion completion,
                                                     MessageHandler messageHandler) {
  // This local provider is gone before the answer comes. That works because its request keeps what
  // it needs by itself.
  HXMessagesProvider provider;
  provider.getMessagesWithCompletion(
      [completion = std::move(completion), messageHandler = std::move(messageHandler)](
          HXMessagesProvider::Messages messages, std::optional<HXError> error) {
        // On failure the store is not touched, no watch is stopped and the message handler is not
        // called, so earlier messages stay in force.
        if (error) {
          if (completion) completion(platform::BackgroundFetchResult::Failed);
          return;
        }
        auto merged = HXStoredMessages::shared().merge(messages);
        // Ended watches are stopped before the handler runs. The handler may start new ones, and
        // stopping afterwards could end a watch just begun on the same region. A manager that no
        // longer exists is skipped.
        for (const auto& ended : merged.ended) {
          if (auto manager = ended.manager.lock()) manager->stopMonitoring(ended.region);
        }
        if (messageHandler) {
          for (const auto& message : merged.messages) messageHandler(message);
        }
        if (completion) completion(platform::BackgroundFetchResult::NewData);
      });
}

void HXNotificationsHelper::monitorRegionForMessage(
    const std::shared_ptr<HXMessage>& message,
    const std::shared_ptr<platform::LocationManager>& locationManager) {
  if (!message || !message->beaconId()) return;
  auto& store = HXStoredMessages::shared();
  if (!store.mayDeliver(*message)) return;
  if (auto region = HXBeaconRegionForBeaconId(*message->beaconId())) {
    if (locationManager) {
      locationManager->startMonitoring(*region);
      // The manager is recorded with its region so that a later merge can name both when the watch
      // has to be stopped.
      store.recordWatch(*region, locationManager);
    }
  } else {
    platform::devLog("[messages] no region watched for message " + message->messageId() +
                         ": its beacon id \"" + *message->beaconId() +
                         "\" is not <uuid>-<major>-<minor> with numbers from 0 to 65535",
                     platform::LogLevel::Warning);
  }
  if (const auto& imagePath = message->imagePath();
      imagePath && imagePath->find("https://") != std::string::npos) {
    fetchImage(message, *imagePath);
  }
}

void HXNotificationsHelper::locationManager(const std::shared_ptr<platform::LocationManager>& manager,
                                            const platform::BeaconRegion& region) {
  // Returns before anything is reserved, so an event seen while the application is active uses up
  // no delivery.
  if (platform::Application::shared().state() == platform::ApplicationState::Active) return;
  // Reserving comes before posting, and finishDelivery closes each reservation with the outcome,
  // failure included. The callback copies the region because it can run after this call has
  // returned and the reference is gone.
  for (const auto& message : HXStoredMessages::shared().reserveDeliveries(region.identifier)) {
    platform::addUserNotificationRequest(
        notificationFor(*message), [message, manager, region](std::optional<HXError> error) {
          // The time is taken when the notification request has been answered, not when the region
          // was reported. The result says whether the region's watch can now end.
          const bool stop =
              HXStoredMessages::shared().finishDelivery(message, !error, platform::clock().wallNow());
          if (stop && manager) manager->stopMonitoring(region);
        });
  }
}

}  // namespace corvella
