#pragma once
// The messages module on the device: the application calls these class operations from
// its own life cycle to show the solution's messages as local notifications when the user
// comes near their beacons while the application is not in the foreground.
//
//   at start              setupNotificationsForApp (permissions, when the solution has
//                         the "messages" module)
//   now and then          fetchMessagesForSolution (the stored messages are brought up to
//                         date), then monitorRegionForMessage for each message handed out
//   a region is entered   locationManager (the application's location manager reports it)
//
// Linux has neither beacon monitoring nor a notification centre of its own: the
// application implements platform::LocationManager and installs a
// platform::UserNotificationCenter (platform/runtime/user_notifications.h).
//
// A message is delivered at most `maxPushTimes` times (0 or none: without limit); once a
// region has no message left to deliver, it is no longer watched. Each message is shown
// under its own notification identifier, its id, so that messages of one beacon do not
// replace each other. The stored messages and their counts live for the process.
#include <functional>
#include <memory>

#include "Public/data/records/HXMessage.h"
#include "Public/data/records/HXSolution.h"
#include "platform/foundation/export.h"
#include "platform/location/beacon_region.h"
#include "platform/location/location_manager.h"
#include "platform/runtime/application.h"

namespace corvella {

class CORVELLA_EXPORT HXNotificationsHelper {
 public:
  HXNotificationsHelper() = delete;

  // Called once, on the HTTP layer's callback queue (at once on the calling thread when
  // there is no API key or language to fetch with).
  using FetchCompletion = std::function<void(platform::BackgroundFetchResult result)>;
  using MessageHandler = std::function<void(const std::shared_ptr<HXMessage>& message)>;

  // When the current solution has the "messages" module: the shortest background-fetch
  // interval, the user asked to allow badges, sounds and alerts (the answer is not
  // needed), and the location manager asked for positions in the background too. Without
  // the module, or without a solution, nothing.
  static void setupNotificationsForApp(const std::shared_ptr<platform::LocationManager>& locationManager);

  // Fetches the messages of the current API key and language and stores them: a message
  // stored before stays the same object, takes the fetched content and keeps its
  // deliveries; a message the backend no longer has is dropped and its region, when no
  // other stored message uses it, is no longer watched. Each fetched message's stored
  // object goes to `messageHandler` (when given), then the completion hears NewData, or
  // Failed when the fetch failed. `solution` is not read (the current key's is used).
  static void fetchMessagesForSolution(const std::shared_ptr<HXSolution>& solution,
                                       FetchCompletion completion, MessageHandler messageHandler = nullptr);

  // Starts watching the message's beacon region on the location manager, unless the
  // message has no beacon id, has been delivered as often as it may be, or its beacon id
  // is not "<uuid>-<major>-<minor>" with major and minor from 0 to 65535. An image address
  // with "https://" is fetched through the entry class's image provider, at the map's
  // icon size when map display is linked, and becomes the message's image.
  static void monitorRegionForMessage(const std::shared_ptr<HXMessage>& message,
                                      const std::shared_ptr<platform::LocationManager>& locationManager);

  // The location manager reports the region entered (any thread). Unless the application
  // is in the foreground, each stored message of the region that may still be delivered
  // is shown: its title and content, and {"locationId": id} when it has a location. A
  // notification the centre took counts as a delivery (the count grows, the delivered
  // date is now); the region stops being watched once none of its messages may be
  // delivered again.
  static void locationManager(const std::shared_ptr<platform::LocationManager>& manager,
                              const platform::BeaconRegion& region);
};

}  // namespace corvella
