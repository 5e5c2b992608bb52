/*
 * Builds rtnetlink requests and parses the kernel's answers into links and route choices. The
 * three query functions each fill a Request and pass it to ask(), which sends it over a socket of
 * its own and feeds the answers to a callback. Both route queries read their answers through
 * parseRoute(). Nothing is kept between calls, so each result is a fresh snapshot, and a link list
 * and a route list read one after the other may describe slightly different moments.
 */
#include "platform/net/netlink_routes.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#ifndef ARPHRD_RAWIP
#define ARPHRD_RAWIP 519  // raw IP without a link header, as mobile-data modems use
#endif

namespace corvella::platform::netlink {

namespace {

// Owns the descriptor for one request, so that every return path in ask() closes it.
class Socket {
 public:
  Socket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Sends one request and hands every answer message to `onMessage` until the kernel says
// it is done. False when the kernel answered with an error or could not be asked.
bool ask(void* request, std::size_t length, const std::function<void(const nlmsghdr&)>& onMessage) {
  Socket socket;
  if (socket.fd() < 0) return false;
  // The port id stays zero, which addresses the kernel.
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(socket.fd(), request, length, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
    return false;
  alignas(nlmsghdr) char buffer[32768];
  // A dump is answered by a series of messages closed by NLMSG_DONE, whereas a single lookup has
  // no such end mark. Without this distinction the loop would wait in recv for a message that does
  // not come.
  bool multipart = reinterpret_cast<nlmsghdr*>(request)->nlmsg_flags & NLM_F_DUMP;
  for (;;) {
    ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto remaining = static_cast<unsigned>(n);
    // One recv can return several messages packed together; NLMSG_NEXT steps to the next aligned
    // one and lowers `remaining`.
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, remaining);
         h = NLMSG_NEXT(h, remaining)) {
      if (h->nlmsg_type == NLMSG_DONE) return true;
      if (h->nlmsg_type == NLMSG_ERROR) {
        auto* error = static_cast<nlmsgerr*>(NLMSG_DATA(h));
        // An error message with code 0 is an acknowledgement, hence success.
        return error->error == 0;
      }
      onMessage(*h);
      if (!multipart) return true;
    }
  }
}

// Laid out as it is sent: netlink header, family-specific body, then room for attributes. The
// struct is larger than the message; nlmsg_len says how much of it counts.
template <class Header>
struct Request {
  nlmsghdr header;
  Header body;
  alignas(NLMSG_ALIGNTO) char attributes[64];
};

// Appends at the current end of the message, so nlmsg_len must already cover header and body, and
// the caller must keep the total within `attributes`. For a route request of 28 bytes, an IPv4
// address adds 4 + 4 bytes and gives 36; an IPv6 address adds 4 + 16 and gives 48.
void addAttribute(nlmsghdr& header, unsigned short type, const void* data, std::size_t size) {
  auto* attribute =
      reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&header) + NLMSG_ALIGN(header.nlmsg_len));
  attribute->rta_type = type;
  attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
  std::memcpy(RTA_DATA(attribute), data, size);
  header.nlmsg_len = NLMSG_ALIGN(header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
}

// Reads a route message: its output links (plain or multipath), priority and type.
struct ParsedRoute {
  std::vector<int> links;
  // Stays 0 when the message has no priority attribute, which sorts the route ahead of those with
  // a higher number.
  unsigned priority = 0;
  unsigned char type = 0;
  unsigned char destinationLength = 0;
};

ParsedRoute parseRoute(const nlmsghdr& message) {
  ParsedRoute route;
  auto* rt = static_cast<const rtmsg*>(NLMSG_DATA(&message));
  route.type = rt->rtm_type;
  route.destinationLength = rt->rtm_dst_len;
  int length = static_cast<int>(RTM_PAYLOAD(&message));
  for (auto* a = RTM_RTA(rt); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
    if (a->rta_type == RTA_OIF) {
      route.links.push_back(*static_cast<const int*>(RTA_DATA(a)));
    } else if (a->rta_type == RTA_PRIORITY) {
      route.priority = *static_cast<const unsigned*>(RTA_DATA(a));
    } else if (a->rta_type == RTA_MULTIPATH) {
      // A multipath attribute holds a row of next-hop records, each with its own length and link,
      // and each link is added to the list.
      auto* hop = static_cast<const rtnexthop*>(RTA_DATA(a));
      int hopsLength = static_cast<int>(RTA_PAYLOAD(a));
      while (RTNH_OK(hop, hopsLength)) {
        route.links.push_back(hop->rtnh_ifindex);
        // The length is reduced before stepping on, because it must be that of the hop just read.
        hopsLength -= RTNH_ALIGN(hop->rtnh_len);
        hop = RTNH_NEXT(hop);
      }
    }
  }
  return route;
}

}  // namespace

// IFF_UP alone only says the link is switched on; IFF_RUNNING is what drops when a cable is
// unplugged. Loopback is ruled out because it leads nowhere outside the machine.
bool Link::usable() const { return (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK); }

bool Link::isMobileData() const {
  for (const char* prefix : {"wwan", "wwp", "ppp", "rmnet"}) {
    // rfind from position 0 can match only at the start, so "wwan0" counts and "my-wwan0" does
    // not.
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return type == ARPHRD_PPP || type == ARPHRD_RAWIP;
}

std::optional<std::vector<Link>> links() {
  Request<ifinfomsg> request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
  request.header.nlmsg_type = RTM_GETLINK;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.body.ifi_family = AF_UNSPEC;
  std::vector<Link> result;
  bool ok = ask(&request, request.header.nlmsg_len, [&](const nlmsghdr& message) {
    if (message.nlmsg_type != RTM_NEWLINK) return;
    auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(&message));
    Link link;
    link.index = info->ifi_index;
    link.flags = info->ifi_flags;
    link.type = info->ifi_type;
    int length = static_cast<int>(IFLA_PAYLOAD(&message));
    for (auto* a = IFLA_RTA(info); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
      if (a->rta_type == IFLA_IFNAME) link.name = static_cast<const char*>(RTA_DATA(a));
    }
    result.push_back(std::move(link));
  });
  if (!ok) return std::nullopt;
  // An empty list is a valid answer and differs from nullopt, which means that the query failed.
  return result;
}

std::optional<std::vector<RouteChoice>> defaultRoutes() {
  std::vector<std::pair<unsigned, int>> found;  // (priority, link)
  // Each family needs its own dump. If either fails, the whole result is nullopt, not a list with
  // one family left out.
  for (unsigned char family : {AF_INET, AF_INET6}) {
    Request<rtmsg> request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.body.rtm_family = family;
    bool ok = ask(&request, request.header.nlmsg_len, [&](const nlmsghdr& message) {
      if (message.nlmsg_type != RTM_NEWROUTE) return;
      ParsedRoute route = parseRoute(message);
      // A destination length of 0 matches every address, which makes it a default route. The type
      // test drops defaults that reject or discard traffic.
      if (route.destinationLength != 0 || route.type != RTN_UNICAST) return;
      for (int link : route.links) found.emplace_back(route.priority, link);
    });
    if (!ok) return std::nullopt;
  }
  // Stable, so on equal metrics IPv4 routes stay ahead of IPv6 ones, as they were read first. IPv4
  // routes (100, link 2) and (600, link 3) with an IPv6 route (100, link 4) give links 2, 4, 3.
  std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<RouteChoice> choices;
  for (auto& [priority, link] : found) choices.push_back({link, false});
  return choices;
}

std::optional<RouteChoice> routeTo(const sockaddr_storage& address) {
  Request<rtmsg> request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
  request.header.nlmsg_type = RTM_GETROUTE;
  // Without the dump flag the kernel looks up the one destination given and answers with a single
  // route.
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.body.rtm_family = static_cast<unsigned char>(address.ss_family);
  if (address.ss_family == AF_INET) {
    auto& in = reinterpret_cast<const sockaddr_in&>(address);
    // All 32 bits count: the question is about one host, not a network. The IPv6 branch uses 128
    // likewise.
    request.body.rtm_dst_len = 32;
    addAttribute(request.header, RTA_DST, &in.sin_addr, sizeof in.sin_addr);
  } else if (address.ss_family == AF_INET6) {
    auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    request.body.rtm_dst_len = 128;
    addAttribute(request.header, RTA_DST, &in6.sin6_addr, sizeof in6.sin6_addr);
  } else {
    return std::nullopt;
  }
  std::optional<RouteChoice> choice;
  bool ok = ask(&request, request.header.nlmsg_len, [&](const nlmsghdr& message) {
    if (message.nlmsg_type != RTM_NEWROUTE) return;
    ParsedRoute route = parseRoute(message);
    // With several output links only the first is used below. A route with no link, or of a type
    // other than local or unicast, leaves `choice` empty, so the caller sees no route.
    if (route.links.empty()) return;
    if (route.type == RTN_LOCAL) choice = RouteChoice{route.links.front(), true};
    if (route.type == RTN_UNICAST) choice = RouteChoice{route.links.front(), false};
  });
  if (!ok) return std::nullopt;
  return choice;
}

}  // namespace corvella::platform::netlink
