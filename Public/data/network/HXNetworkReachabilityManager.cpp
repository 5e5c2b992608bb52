/*
 * Turns the flags of a reachability source into a status and reports it on the main queue.
 * startMonitoring opens two paths, the source's change calls and one background reading, and both
 * go through postStatusChange to report, which stores the status, calls the block and posts the
 * notification. Queued work refers to the manager weakly, so monitoring does not keep it alive.
 * The mutex guards the block and the monitoring flag; the status is atomic and is read without it.
 */
#include "Public/data/network/HXNetworkReachabilityManager.h"

#include <netinet/in.h>

#include "Private/testing/HXTestHooks.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/notification_center.h"
#include "platform/storage/bundle.h"

namespace corvella {

namespace reach_flags = corvella::platform::reach_flags;

const char* const HXNetworkingReachabilityDidChangeNotification =
    "HXNetworkingReachabilityDidChangeNotification";
const char* const HXNetworkingReachabilityNotificationStatusItem =
    "HXNetworkingReachabilityNotificationStatusItem";

std::string HXStringFromNetworkReachabilityStatus(HXNetworkReachabilityStatus status) {
  // This stays for -1 and for any value outside the known ones, such as 7.
  const char* text = "Unknown";
  if (status == HXNetworkReachabilityStatusNotReachable) text = "Not Reachable";
  // "WiFi" is any wired or wireless local network interface (platform/net/reachability.h).
  if (status == HXNetworkReachabilityStatusReachableViaWWAN) text = "Reachable via mobile data";
  if (status == HXNetworkReachabilityStatusReachableViaWiFi) text = "Reachable via a local network";
  return platform::Bundle::main()->localizedString(text, "HXNetworking");
}

// ---- construction -----------------------------------------------------------------------

namespace {
platform::Mutex sharedMutex;  // shared
std::shared_ptr<HXNetworkReachabilityManager> shared CORVELLA_GUARDED_BY(sharedMutex);
}  // namespace

std::shared_ptr<HXNetworkReachabilityManager> HXNetworkReachabilityManager::sharedManager() {
  platform::MutexLock lock(sharedMutex);
  // Made while the lock is held, so that two threads asking first at the same time get the same
  // manager.
  if (!shared) shared = initWithReachability(platform::defaultReachabilitySource());
  return shared;
}

void resetSharedReachabilityManagerForTesting() {
  std::shared_ptr<HXNetworkReachabilityManager> old;
  {
    platform::MutexLock lock(sharedMutex);
    // Taken out under the lock but stopped after it is released, so the source's stop does not run
    // with sharedMutex held. The next sharedManager() call makes a new manager.
    old = std::move(shared);
  }
  if (old) old->stopMonitoring();
}

std::shared_ptr<HXNetworkReachabilityManager> HXNetworkReachabilityManager::managerForDomain(
    const std::string& domain) {
  return initWithReachability(platform::makeNetlinkReachabilitySource(domain));
}

std::shared_ptr<HXNetworkReachabilityManager> HXNetworkReachabilityManager::managerForAddress(
    const sockaddr& address) {
  return initWithReachability(platform::makeNetlinkReachabilitySource(address));
}

std::shared_ptr<HXNetworkReachabilityManager> HXNetworkReachabilityManager::initWithReachability(
    std::shared_ptr<platform::ReachabilitySource> reachability) {
  // make_shared cannot reach the private constructor. The object has to be owned by a shared_ptr,
  // because startMonitoring relies on weak_from_this().
  return std::shared_ptr<HXNetworkReachabilityManager>(
      new HXNetworkReachabilityManager(std::move(reachability)));
}

HXNetworkReachabilityManager::HXNetworkReachabilityManager(
    std::shared_ptr<platform::ReachabilitySource> reachability)
    : reachability_(std::move(reachability)) {}

HXNetworkReachabilityManager::~HXNetworkReachabilityManager() { stopMonitoring(); }

// ---- status -------------------------------------------------------------------------------

HXNetworkReachabilityStatus HXNetworkReachabilityManager::statusForFlags(std::uint32_t flags) {
  bool reachable = flags & reach_flags::Reachable;
  bool needsConnection = flags & reach_flags::ConnectionRequired;
  bool connectsAutomatically =
      (flags & (reach_flags::ConnectionOnTraffic | reach_flags::ConnectionOnDemand)) &&
      !(flags & reach_flags::InterventionRequired);
  // A link that still needs a connection counts only if that connection comes up without the user.
  // Reachable with ConnectionRequired is not reachable; adding ConnectionOnDemand makes it
  // reachable; adding InterventionRequired as well makes it not reachable again. IsWWAN without
  // Reachable also ends as not reachable.
  bool networkReachable = reachable && (!needsConnection || connectsAutomatically);
  if (!networkReachable) return HXNetworkReachabilityStatusNotReachable;
  return (flags & reach_flags::IsWWAN) ? HXNetworkReachabilityStatusReachableViaWWAN
                                       : HXNetworkReachabilityStatusReachableViaWiFi;
}

bool HXNetworkReachabilityManager::isReachable() const {
  auto status = networkReachabilityStatus();
  return status == HXNetworkReachabilityStatusReachableViaWWAN ||
         status == HXNetworkReachabilityStatusReachableViaWiFi;
}

std::string HXNetworkReachabilityManager::localizedNetworkReachabilityStatusString() const {
  return HXStringFromNetworkReachabilityStatus(networkReachabilityStatus());
}

// An empty block turns the callback off; the notification is still posted.
void HXNetworkReachabilityManager::setReachabilityStatusChangeBlock(StatusBlock block) {
  platform::MutexLock lock(mutex_);
  statusBlock_ = std::move(block);
}

// ---- monitoring ---------------------------------------------------------------------------

void HXNetworkReachabilityManager::startMonitoring() {
  stopMonitoring();
  // Without a source monitoring_ stays false, which is what keeps stopMonitoring from using the
  // null pointer.
  if (!reachability_) return;
  std::weak_ptr<HXNetworkReachabilityManager> weakSelf = weak_from_this();
  {
    platform::MutexLock lock(mutex_);
    monitoring_ = true;
  }
  // The manager owns the source, so a strong pointer in this callback could close an ownership
  // cycle.
  reachability_->start([weakSelf](std::uint32_t flags) { postStatusChange(weakSelf, flags); });
  // Known from the start where the source answers at once; the report still follows.
  if (reachability_->readsQuickly()) {
    // Only the stored value is set here, with no block call and no notification. When no flags can
    // be read, the earlier status stays.
    if (auto flags = reachability_->readFlags()) status_ = statusForFlags(*flags);
  }
  // The task holds the source itself, so the reading can finish even if the manager is destroyed
  // meanwhile. A reading without flags reports nothing.
  platform::DispatchQueue::global(platform::Qos::Background).async([weakSelf, source = reachability_] {
    if (auto flags = source->readFlags()) postStatusChange(weakSelf, *flags);
  });
}

void HXNetworkReachabilityManager::stopMonitoring() {
  {
    platform::MutexLock lock(mutex_);
    // Makes a repeated stop do nothing, which startMonitoring and the destructor count on. Since
    // the flag changes under the lock, only one of two simultaneous calls goes on to stop the
    // source.
    if (!monitoring_) return;
    monitoring_ = false;
  }
  reachability_->stop();
}

void HXNetworkReachabilityManager::postStatusChange(
    const std::weak_ptr<HXNetworkReachabilityManager>& weakSelf, std::uint32_t flags) {
  HXNetworkReachabilityStatus status = statusForFlags(flags);
  platform::DispatchQueue::main().async([weakSelf, status] {
    // The locked pointer keeps the manager alive until report returns; if it is already gone, the
    // reading is dropped.
    if (auto self = weakSelf.lock()) self->report(status);
  });
}

void HXNetworkReachabilityManager::report(HXNetworkReachabilityStatus status) {
  // Stored first, so that the block and the observers see the new status when they ask the manager
  // for it.
  status_ = status;
  StatusBlock block;
  {
    platform::MutexLock lock(mutex_);
    // Copied so that it runs without the lock: the block may itself call
    // setReachabilityStatusChangeBlock, which takes the same mutex.
    block = statusBlock_;
  }
  if (block) block(status);
  platform::NotificationCenter::defaultCenter().post(
      HXNetworkingReachabilityDidChangeNotification,
      platform::UserInfo{{HXNetworkingReachabilityNotificationStatusItem, status}});
}

}  // namespace corvella
