/*
 * Keeps one shared object per message id, together with the deliveries in progress and the watched
 * beacon regions, all behind one mutex. A fetched list comes in through merge(); a region entry
 * then reserves deliveries with reserveDeliveries(), and each reservation is given back through
 * finishDelivery(). Both merge() and finishDelivery() tell the caller which watches have lost
 * their purpose, since the store itself stops none.
 */
#include "Private/data/messages/HXStoredMessages.h"

#include <algorithm>
#include <set>

namespace corvella {

namespace {

std::set<std::string> beaconIdsOf(const std::vector<std::shared_ptr<HXMessage>>& messages) {
  std::set<std::string> ids;
  for (const auto& message : messages)
    if (message->beaconId()) ids.insert(*message->beaconId());
  return ids;
}

}  // namespace

void resetStoredMessagesForTesting() { HXStoredMessages::shared().reset(); }

HXStoredMessages& HXStoredMessages::shared() {
  static auto* store = new HXStoredMessages();  // lives for the process
  return *store;
}

HXStoredMessages::Merged HXStoredMessages::merge(const std::vector<std::shared_ptr<HXMessage>>& fetched) {
  Merged merged;
  // Declared before the lock and therefore destroyed after it is released.
  std::vector<std::shared_ptr<HXMessage>> dropped;  // released outside the lock
  platform::MutexLock lock(mutex_);
  const auto beaconIdsBefore = beaconIdsOf(messages_);
  std::vector<std::shared_ptr<HXMessage>> kept;
  for (const auto& message : fetched) {
    if (!message) continue;
    auto sameId = [&](const auto& stored) { return stored->messageId() == message->messageId(); };
    // The new list is searched first, so an id fetched twice is stored once: A, B, A stores A and
    // B but returns A, B, A, with the second A's content applied to the first object.
    auto known = std::find_if(kept.begin(), kept.end(), sameId);
    if (known == kept.end()) {
      auto stored = std::find_if(messages_.begin(), messages_.end(), sameId);
      if (stored != messages_.end()) {
        kept.push_back(*stored);
      } else {
        kept.push_back(message);
        merged.messages.push_back(message);
        continue;
      }
      known = std::prev(kept.end());
    }
    (*known)->updateContentFrom(*message);
    merged.messages.push_back(*known);
  }
  for (const auto& stored : messages_) {
    if (std::find(kept.begin(), kept.end(), stored) != kept.end()) continue;
    // The map is keyed by address, so the entry must go before the message can be freed; a later
    // message at the same address would otherwise inherit its count.
    deliveriesUnderWay_.erase(stored.get());
    dropped.push_back(stored);
  }
  messages_ = std::move(kept);
  const auto beaconIdsAfter = beaconIdsOf(messages_);
  // A region ends only if no message left in the list carries its beacon id, so one of two
  // messages sharing a beacon can go without ending the watch.
  for (const auto& id : beaconIdsBefore) {
    if (beaconIdsAfter.contains(id)) continue;
    if (auto watch = watches_.find(id); watch != watches_.end()) {
      merged.ended.push_back(std::move(watch->second));
      watches_.erase(watch);
    }
  }
  return merged;
}

bool HXStoredMessages::mayDeliver(const HXMessage& message) const {
  platform::MutexLock lock(mutex_);
  return mayDeliverLocked(message);
}

bool HXStoredMessages::mayDeliverLocked(const HXMessage& message) const {
  const std::int64_t limit = message.maxPushTimes().value_or(0);
  if (limit == 0) return true;
  auto underWay = deliveriesUnderWay_.find(&message);
  // With a limit of 3, one delivery made and one under way, 2 < 3 allows another; once that is
  // reserved, 3 < 3 refuses the next.
  const std::int64_t planned = message.notificationCount().value_or(0) +
                               (underWay == deliveriesUnderWay_.end() ? 0 : underWay->second);
  return planned < limit;
}

void HXStoredMessages::recordWatch(const platform::BeaconRegion& region,
                                   const std::shared_ptr<platform::LocationManager>& manager) {
  platform::MutexLock lock(mutex_);
  watches_[region.identifier] = Watch{region, manager};
}

std::vector<std::shared_ptr<HXMessage>> HXStoredMessages::reserveDeliveries(
    const std::string& regionIdentifier) {
  std::vector<std::shared_ptr<HXMessage>> due;
  platform::MutexLock lock(mutex_);
  for (const auto& message : messages_) {
    // Check and reservation happen under the same lock, so a second entry already sees the first
    // one's reservations. A message without a beacon id matches no region.
    if (message->beaconId() != regionIdentifier || !mayDeliverLocked(*message)) continue;
    ++deliveriesUnderWay_[message.get()];
    due.push_back(message);
  }
  return due;
}

bool HXStoredMessages::finishDelivery(const std::shared_ptr<HXMessage>& message, bool shown,
                                      platform::WallTime when) {
  platform::MutexLock lock(mutex_);
  // The entry may be gone if merge() or reset() dropped the message while its delivery was under
  // way.
  if (auto underWay = deliveriesUnderWay_.find(message.get()); underWay != deliveriesUnderWay_.end()) {
    if (--underWay->second <= 0) deliveriesUnderWay_.erase(underWay);
  }
  if (!shown) return false;
  message->setDeliveredDate(when);
  // The reservation was released above, so this delivery is not counted twice: with a limit of 2
  // and one made before, the count becomes 2 and 2 < 2 fails.
  message->setNotificationCount(message->notificationCount().value_or(0) + 1);
  if (mayDeliverLocked(*message) || !message->beaconId()) return false;
  const std::string& region = *message->beaconId();
  // A plain loop: the lock held here is not seen inside a lambda.
  for (const auto& stored : messages_) {
    if (stored->beaconId() == region && mayDeliverLocked(*stored)) return false;
  }
  watches_.erase(region);
  return true;
}

void HXStoredMessages::setImage(const std::shared_ptr<HXMessage>& message, HXImagePtr image) {
  platform::MutexLock lock(mutex_);
  message->setImage(std::move(image));
}

void HXStoredMessages::reset() {
  std::vector<std::shared_ptr<HXMessage>> dropped;
  platform::MutexLock lock(mutex_);
  dropped.swap(messages_);
  deliveriesUnderWay_.clear();
  watches_.clear();
}

}  // namespace corvella
