#pragma once
// Questions to the kernel's routing tables over rtnetlink: which links are up, and
// through which link a destination (or the default route) leaves.
#include <netinet/in.h>

#include <optional>
#include <string>
#include <vector>

namespace corvella::platform::netlink {

struct Link {
  int index = 0;
  std::string name;
  unsigned flags = 0;         // IFF_*
  unsigned short type = 0;    // ARPHRD_*
  bool usable() const;        // up and running
  bool isMobileData() const;  // WWAN-like: see reachability.h
};

// The outgoing link of a route.
struct RouteChoice {
  int linkIndex = 0;
  bool local = false;  // the destination is this machine
};

// Every link, or nullopt when the kernel cannot be asked.
std::optional<std::vector<Link>> links();
// The output links of the unicast default routes of both families, best metric first;
// nullopt when the kernel cannot be asked.
std::optional<std::vector<RouteChoice>> defaultRoutes();
// The route the kernel would take to `address` (AF_INET or AF_INET6); nullopt when there
// is none or the kernel cannot be asked.
std::optional<RouteChoice> routeTo(const sockaddr_storage& address);

}  // namespace corvella::platform::netlink
