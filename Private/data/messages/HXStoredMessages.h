#pragma once
// The process's stored messages: one object per message id (the one seen first), with what
// this device recorded of each (deliveries so far, the last delivery), and the beacon
// regions watched for them with the location manager that watches each.
//
// Three threads reach it: the fetch (the HTTP layer's queue), the region entries (the
// location manager's thread) and the ends of deliveries (the notification centre's
// completion thread). The SDK reads and changes the stored messages' counts, dates and
// content only under the store's lock; deliveries under way count towards a message's
// limit, so that two entries in quick succession cannot deliver one time too many.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Public/data/records/HXMessage.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/mutex.h"
#include "platform/location/beacon_region.h"
#include "platform/location/location_manager.h"

namespace corvella {

void resetStoredMessagesForTesting();

class HXStoredMessages {
 public:
  // A watched region and the manager watching it.
  struct Watch {
    platform::BeaconRegion region;
    std::weak_ptr<platform::LocationManager> manager;
  };
  struct Merged {
    // The stored object of each fetched message, in the fetched order.
    std::vector<std::shared_ptr<HXMessage>> messages;
    // Regions that only messages no longer stored were watched for: to be stopped.
    std::vector<Watch> ended;
  };

  static HXStoredMessages& shared();

  // Takes a fetched list as the stored one: a message stored before stays the same object
  // and takes the fetched content, its count and last delivery kept; a new message is
  // stored as it came; a stored message missing from the list is dropped.
  Merged merge(const std::vector<std::shared_ptr<HXMessage>>& fetched);

  // Whether the message may be delivered again: no limit (0 or none), or fewer
  // deliveries, those under way included, than its limit.
  bool mayDeliver(const HXMessage& message) const;

  // Remembers that `manager` watches the region.
  void recordWatch(const platform::BeaconRegion& region,
                   const std::shared_ptr<platform::LocationManager>& manager);

  // The stored messages of the region that may be delivered now, in stored order, with one
  // delivery reserved for each.
  std::vector<std::shared_ptr<HXMessage>> reserveDeliveries(const std::string& regionIdentifier);
  // Ends a reserved delivery; one that was shown counts, at `when`. True when that delivery
  // used up the message's limit and no stored message of its region may be delivered any
  // more: the region is to be stopped (and is no longer remembered as watched).
  bool finishDelivery(const std::shared_ptr<HXMessage>& message, bool shown, platform::WallTime when);

  // Sets the message's image.
  void setImage(const std::shared_ptr<HXMessage>& message, HXImagePtr image);

 private:
  friend void resetStoredMessagesForTesting();
  // Forgets every stored message and watch.
  void reset();
  bool mayDeliverLocked(const HXMessage& message) const CORVELLA_REQUIRES(mutex_);

  mutable platform::Mutex mutex_;  // the fields below, and the stored messages' counts, dates and content
  std::vector<std::shared_ptr<HXMessage>> messages_ CORVELLA_GUARDED_BY(mutex_);
  std::map<const HXMessage*, int> deliveriesUnderWay_ CORVELLA_GUARDED_BY(mutex_);
  std::map<std::string, Watch> watches_ CORVELLA_GUARDED_BY(mutex_);  // by region identifier
};

}  // namespace corvella
