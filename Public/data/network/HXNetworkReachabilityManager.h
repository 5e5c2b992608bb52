#pragma once
// Whether the device can reach the network, and over which kind of link.
//
// A manager watches one target (general connectivity, a host or an address) through a
// reachability source. Reports - the stored status, the status callback and
// "HXNetworkingReachabilityDidChangeNotification" - happen on the main thread, one for
// every change call of the source and one for the first reading after
// startMonitoring(), also when the status did not change. The status can be read from
// any thread without a lock.
//
// Unknown (-1) means "not known yet": the status before monitoring starts, or while the
// flags cannot be read. startMonitoring() reads the flags at once when the source can
// answer without waiting on the network (general connectivity and addresses), so the
// status is known when it returns; it is then reported as usual. Readers treat unknown
// as not reachable (isReachable() is false).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"
#include "platform/net/reachability.h"

struct sockaddr;

namespace corvella {

using HXNetworkReachabilityStatus = std::int64_t;
inline constexpr HXNetworkReachabilityStatus HXNetworkReachabilityStatusUnknown = -1;
inline constexpr HXNetworkReachabilityStatus HXNetworkReachabilityStatusNotReachable = 0;
inline constexpr HXNetworkReachabilityStatus HXNetworkReachabilityStatusReachableViaWWAN = 1;
inline constexpr HXNetworkReachabilityStatus HXNetworkReachabilityStatusReachableViaWiFi = 2;

// "HXNetworkingReachabilityDidChangeNotification", posted with no sender and the status
// (std::int64_t) under HXNetworkingReachabilityNotificationStatusItem.
CORVELLA_EXPORT extern const char* const HXNetworkingReachabilityDidChangeNotification;
// "HXNetworkingReachabilityNotificationStatusItem"
CORVELLA_EXPORT extern const char* const HXNetworkingReachabilityNotificationStatusItem;

// "Not Reachable", "Reachable via mobile data", "Reachable via a local network" (wired or
// wireless) or "Unknown", looked up in
// the application's strings table "HXNetworking" (the text itself when it has none).
CORVELLA_EXPORT std::string HXStringFromNetworkReachabilityStatus(HXNetworkReachabilityStatus status);

class CORVELLA_EXPORT HXNetworkReachabilityManager
    : public std::enable_shared_from_this<HXNetworkReachabilityManager> {
 public:
  using StatusBlock = std::function<void(HXNetworkReachabilityStatus)>;

  // The process-wide manager of general connectivity (the zero IPv4 address), over
  // platform::defaultReachabilitySource(); made on first use.
  static std::shared_ptr<HXNetworkReachabilityManager> sharedManager();
  // A new manager watching a host name.
  static std::shared_ptr<HXNetworkReachabilityManager> managerForDomain(const std::string& domain);
  // A new manager watching a socket address (IPv4 or IPv6).
  static std::shared_ptr<HXNetworkReachabilityManager> managerForAddress(const sockaddr& address);
  // A new manager over `reachability`, which it takes over; status unknown. Without a
  // source the manager never reports.
  static std::shared_ptr<HXNetworkReachabilityManager> initWithReachability(
      std::shared_ptr<corvella::platform::ReachabilitySource> reachability);

  // Stops monitoring.
  ~HXNetworkReachabilityManager();
  HXNetworkReachabilityManager(const HXNetworkReachabilityManager&) = delete;
  HXNetworkReachabilityManager& operator=(const HXNetworkReachabilityManager&) = delete;

  HXNetworkReachabilityStatus networkReachabilityStatus() const { return status_.load(); }
  bool isReachable() const;
  bool isReachableViaWWAN() const {
    return networkReachabilityStatus() == HXNetworkReachabilityStatusReachableViaWWAN;
  }
  bool isReachableViaWiFi() const {
    return networkReachabilityStatus() == HXNetworkReachabilityStatusReachableViaWiFi;
  }

  // Stops first, then starts the source's change calls and reads the current flags once
  // on the background global queue; both are reported on main.
  void startMonitoring();
  void stopMonitoring();

  // Called on main with every reported status.
  void setReachabilityStatusChangeBlock(StatusBlock block);

  std::string localizedNetworkReachabilityStatusString() const;

  // The status the operating system's flags stand for.
  static HXNetworkReachabilityStatus statusForFlags(std::uint32_t flags);

 private:
  explicit HXNetworkReachabilityManager(std::shared_ptr<corvella::platform::ReachabilitySource> reachability);
  // Carries a reading of the flags to main and reports it there; `weakSelf` keeps the
  // source's callbacks from holding the manager.
  static void postStatusChange(const std::weak_ptr<HXNetworkReachabilityManager>& weakSelf,
                               std::uint32_t flags);
  void report(HXNetworkReachabilityStatus status);

  const std::shared_ptr<corvella::platform::ReachabilitySource> reachability_;
  std::atomic<HXNetworkReachabilityStatus> status_{HXNetworkReachabilityStatusUnknown};
  platform::Mutex mutex_;  // statusBlock_, monitoring_
  StatusBlock statusBlock_ CORVELLA_GUARDED_BY(mutex_);
  bool monitoring_ CORVELLA_GUARDED_BY(mutex_) = false;
};

}  // namespace corvella
