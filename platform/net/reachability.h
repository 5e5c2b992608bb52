#pragma once
// Network reachability: the flags the operating system gives for a network target,
// and the sources that read and watch them.
//
// The flag bits are those of the phone platform's reachability service; the SDK turns
// them into its status (not reachable / WWAN / WiFi). On Linux the netlink source sets:
//   Reachable  when a route to the target leaves through an interface that is up and
//              running (for general connectivity: a default route, IPv4 or IPv6);
//   IsWWAN     besides, when that interface is a mobile-data link: a name starting with
//              "wwan", "wwp", "ppp" or "rmnet", or a raw-IP/PPP link type.
// Wired and wireless interfaces alike count as the local network ("WiFi"): they are not
// metered mobile data, which is what the distinction is for. No other flag is set, as
// Linux has no connection-on-demand.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/export.h"

struct sockaddr;

namespace corvella::platform {

namespace reach_flags {
inline constexpr std::uint32_t Reachable = 1u << 1;
inline constexpr std::uint32_t ConnectionRequired = 1u << 2;
inline constexpr std::uint32_t ConnectionOnTraffic = 1u << 3;
inline constexpr std::uint32_t InterventionRequired = 1u << 4;
inline constexpr std::uint32_t ConnectionOnDemand = 1u << 5;
inline constexpr std::uint32_t IsWWAN = 1u << 18;
}  // namespace reach_flags

class CORVELLA_EXPORT ReachabilitySource {
 public:
  using ChangeHandler = std::function<void(std::uint32_t flags)>;

  virtual ~ReachabilitySource() = default;
  // The current flags, or nullopt when they cannot be read. May block briefly.
  virtual std::optional<std::uint32_t> readFlags() = 0;
  // Starts calling `onChange` with the current flags whenever the system reports a change
  // that may concern the target (on a thread of the source's own). A second start replaces
  // the first.
  virtual void start(ChangeHandler onChange) = 0;
  // Stops the calls; when it returns, no call is running or will come.
  virtual void stop() = 0;
  // Whether readFlags() answers without waiting on the network (a host name needs a name
  // lookup first), so that it may be called on the main thread.
  virtual bool readsQuickly() const { return true; }
};

// General internet connectivity (the zero address).
CORVELLA_EXPORT std::shared_ptr<ReachabilitySource> makeNetlinkReachabilitySource();
// A host by name (resolved at each reading; a name that does not resolve is not reachable).
CORVELLA_EXPORT std::shared_ptr<ReachabilitySource> makeNetlinkReachabilitySource(std::string host);
// A socket address (IPv4 or IPv6); the zero address stands for general connectivity.
CORVELLA_EXPORT std::shared_ptr<ReachabilitySource> makeNetlinkReachabilitySource(
    const struct sockaddr& address);

// The source of general connectivity the SDK watches: the netlink one unless another was
// installed (tests install a fake).
CORVELLA_EXPORT std::shared_ptr<ReachabilitySource> defaultReachabilitySource();
// Installs the source that defaultReachabilitySource() gives; nullptr restores netlink.
CORVELLA_EXPORT void setDefaultReachabilitySource(std::shared_ptr<ReachabilitySource> source);

}  // namespace corvella::platform
