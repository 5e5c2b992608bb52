// The Linux reachability source: reads the routing tables over rtnetlink and watches the
// link and route notification groups for changes. See reachability.h for how routes and
// links become flags.
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>
#include <variant>

#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"
#include "platform/net/netlink_routes.h"
#include "platform/net/reachability.h"

namespace corvella::platform {

namespace {

// Routes name their link by index only, so the link's state and kind are looked up in the list. An
// index not in the list, or a link that is not usable, gives 0. A route through a running "wwan0"
// gives Reachable | IsWWAN, which is 0x40002. A local destination needs no link check.
std::uint32_t flagsFor(const netlink::RouteChoice& choice, const std::vector<netlink::Link>& links) {
  if (choice.local) return reach_flags::Reachable;
  for (const auto& link : links) {
    if (link.index != choice.linkIndex) continue;
    if (!link.usable()) return 0;
    return reach_flags::Reachable | (link.isMobileData() ? reach_flags::IsWWAN : 0);
  }
  return 0;
}

std::optional<std::uint32_t> generalFlags() {
  auto routes = netlink::defaultRoutes();
  auto links = netlink::links();
  // nullopt means the state is unknown, while 0 means it was read and nothing is reachable;
  // callers rely on the difference.
  if (!routes || !links) return std::nullopt;
  for (const auto& route : *routes) {
    // Routes come in metric order, so the first one over a usable link decides. With a wired link
    // that is down at metric 100 and a running "wwan0" at 700, the result is the mobile-data
    // flags.
    if (std::uint32_t flags = flagsFor(route, *links)) return flags;
  }
  return 0u;
}

std::optional<std::uint32_t> addressFlags(const sockaddr_storage& address) {
  auto links = netlink::links();
  if (!links) return std::nullopt;
  auto route = netlink::routeTo(address);
  // routeTo gives nullopt both for no route and for a failed query, so both read as not reachable
  // here; only a failed link query gives nullopt.
  return route ? flagsFor(*route, *links) : 0u;
}

bool isZeroAddress(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET)
    return reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr == INADDR_ANY;
  if (address.ss_family == AF_INET6)
    return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
  return false;
}

// An empty tag that selects general connectivity; the other two alternatives are a fixed address
// and a host name.
struct General {};
using Target = std::variant<General, sockaddr_storage, std::string>;

class NetlinkReachabilitySource final : public ReachabilitySource {
 public:
  explicit NetlinkReachabilitySource(Target target) : target_(std::move(target)) {}
  ~NetlinkReachabilitySource() override { stop(); }

  std::optional<std::uint32_t> readFlags() override {
    if (std::holds_alternative<General>(target_)) return generalFlags();
    if (auto* address = std::get_if<sockaddr_storage>(&target_)) return addressFlags(*address);
    return hostFlags(std::get<std::string>(target_));
  }

  void start(ChangeHandler onChange) override {
    // Ends an earlier watch first, since assigning to a std::thread that is still joinable would
    // terminate the process.
    stop();
    // Non-blocking, because watch() reads until nothing is left; a blocking recv would hang there
    // and miss the wake event.
    int monitor = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (monitor < 0) {
      devLog(std::string("Reachability: no netlink socket: ") + std::strerror(errno), LogLevel::Error);
      // Nothing has been stored at this point, so wakeFd_ stays -1 and a later stop() returns at
      // once.
      return;
    }
    sockaddr_nl groups{};
    groups.nl_family = AF_NETLINK;
    groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (::bind(monitor, reinterpret_cast<sockaddr*>(&groups), sizeof groups) != 0 || wake < 0) {
      devLog(std::string("Reachability: cannot watch the routing tables: ") + std::strerror(errno),
             LogLevel::Error);
      ::close(monitor);
      if (wake >= 0) ::close(wake);
      return;
    }
    MutexLock lock(mutex_);
    wakeFd_ = wake;
    // The thread closes the monitor socket itself when watch() ends, while the wake descriptor is
    // left for stop() to close.
    thread_ = std::thread([this, monitor, wake, onChange = std::move(onChange)] {
      watch(monitor, wake, onChange);
      ::close(monitor);
    });
  }

  bool readsQuickly() const override { return !std::holds_alternative<std::string>(target_); }

  void stop() override {
    std::thread thread;
    int wake;
    {
      MutexLock lock(mutex_);
      // Both are taken out under the lock, so of two concurrent stops only one gets the descriptor
      // and the other returns early. The join happens after unlocking: a callback that calls
      // stop() needs this mutex, and holding it while joining would deadlock.
      thread = std::move(thread_);
      wake = std::exchange(wakeFd_, -1);
    }
    if (wake < 0) return;
    // An eventfd takes an 8-byte count; a non-zero one makes it readable, which ends the poll in
    // watch() that has no time-out.
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake, &one, sizeof one);
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();  // stopped from its own callback: it ends after the call returns
    } else if (thread.joinable()) {
      thread.join();
    }
    ::close(wake);
  }

 private:
  static std::optional<std::uint32_t> hostFlags(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0) return 0u;
    std::optional<std::uint32_t> flags = 0u;
    // The first address with non-zero flags decides, so a host with an unreachable IPv6 and a
    // reachable IPv4 address counts as reachable. If none has any, the result for the last address
    // stands, which may be nullopt.
    for (auto* r = results; r; r = r->ai_next) {
      sockaddr_storage address{};
      std::memcpy(&address, r->ai_addr, std::min<std::size_t>(r->ai_addrlen, sizeof address));
      flags = addressFlags(address);
      if (flags && *flags) break;
    }
    ::freeaddrinfo(results);
    return flags;
  }

  // Waits for notifications; each burst (everything readable at once) gives one report.
  void watch(int monitor, int wake, const ChangeHandler& onChange) {
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
      pollfd fds[2] = {{monitor, POLLIN, 0}, {wake, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Checked before the monitor, so a stop wins over notifications that are already waiting.
      if (fds[1].revents) return;
      bool changed = false;
      for (;;) {
        // The messages are not parsed. Their arrival alone counts, and the state is read afresh
        // once the socket is drained.
        ssize_t n = ::recv(monitor, buffer, sizeof buffer, 0);
        if (n > 0) {
          changed = true;
        } else if (n < 0 && errno == EINTR) {
          continue;
        } else if (n < 0 && errno == ENOBUFS) {
          changed = true;  // notifications were lost: read the state anew anyway
        } else {
          break;
        }
      }
      if (!changed) continue;
      // An unreadable state is not reported. The flags are not compared with the previous ones, so
      // the handler may get the same value twice in a row.
      if (auto flags = readFlags()) onChange(*flags);
    }
  }

  const Target target_;
  Mutex mutex_;  // thread_, wakeFd_
  std::thread thread_ CORVELLA_GUARDED_BY(mutex_);
  int wakeFd_ CORVELLA_GUARDED_BY(mutex_) = -1;
};

}  // namespace

namespace {
Mutex defaultMutex;  // installedDefault
std::shared_ptr<ReachabilitySource> installedDefault CORVELLA_GUARDED_BY(defaultMutex);
}  // namespace

std::shared_ptr<ReachabilitySource> defaultReachabilitySource() {
  {
    MutexLock lock(defaultMutex);
    // Without an installed source, each call makes a new one, so callers do not share a watch.
    if (installedDefault) return installedDefault;
  }
  return makeNetlinkReachabilitySource();
}

void setDefaultReachabilitySource(std::shared_ptr<ReachabilitySource> source) {
  MutexLock lock(defaultMutex);
  // Affects later calls only; whoever already holds the previous source keeps it.
  installedDefault = std::move(source);
}

std::shared_ptr<ReachabilitySource> makeNetlinkReachabilitySource() {
  return std::make_shared<NetlinkReachabilitySource>(General{});
}

std::shared_ptr<ReachabilitySource> makeNetlinkReachabilitySource(std::string host) {
  return std::make_shared<NetlinkReachabilitySource>(std::move(host));
}

std::shared_ptr<ReachabilitySource> makeNetlinkReachabilitySource(const sockaddr& address) {
  sockaddr_storage storage{};
  // Any family other than AF_INET6 is copied as a sockaddr_in. The reference must therefore point
  // into a full structure of that size, not a bare sockaddr header.
  std::size_t size = address.sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  std::memcpy(&storage, &address, size);
  if (isZeroAddress(storage)) return makeNetlinkReachabilitySource();
  return std::make_shared<NetlinkReachabilitySource>(storage);
}

}  // namespace corvella::platform
