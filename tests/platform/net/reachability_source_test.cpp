#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <net/if_arp.h>

#include "platform/net/netlink_routes.h"
#include "platform/net/reachability.h"

namespace corvella::platform {
namespace {

sockaddr_in ipv4(const char* text) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, text, &address.sin_addr);
  return address;
}

TEST(NetlinkReachability, TheKernelAnswersForGeneralConnectivity) {
  auto source = makeNetlinkReachabilitySource();
  auto flags = source->readFlags();
  ASSERT_TRUE(flags.has_value());
  // Whatever the machine's network, only these two flags are ever set.
  EXPECT_EQ(*flags & ~(reach_flags::Reachable | reach_flags::IsWWAN), 0u);
  EXPECT_TRUE(source->readsQuickly());
}

TEST(NetlinkReachability, ThisMachineIsAlwaysReachable) {
  sockaddr_in loopback = ipv4("127.0.0.1");
  auto source = makeNetlinkReachabilitySource(reinterpret_cast<const sockaddr&>(loopback));
  EXPECT_EQ(source->readFlags(), reach_flags::Reachable);
  EXPECT_EQ(makeNetlinkReachabilitySource(std::string("localhost"))->readFlags(), reach_flags::Reachable);
  EXPECT_FALSE(makeNetlinkReachabilitySource(std::string("localhost"))->readsQuickly());
}

TEST(NetlinkReachability, AHostThatDoesNotResolveIsNotReachable) {
  EXPECT_EQ(makeNetlinkReachabilitySource(std::string("no-such-host.invalid"))->readFlags(), 0u);
}

TEST(NetlinkReachability, StartsAndStopsWatching) {
  auto source = makeNetlinkReachabilitySource();
  source->start([](std::uint32_t) {});
  source->start([](std::uint32_t) {});  // replaces the first
  source->stop();
  source->stop();  // twice is harmless
}

TEST(NetlinkReachability, MobileDataLinksAreRecognisedByNameOrType) {
  struct Case {
    const char* name;
    unsigned short type;
    bool mobile;
  };
  const Case cases[] = {
      {"wwan0", ARPHRD_ETHER, true},  {"wwp0s20f0u6", ARPHRD_ETHER, true}, {"ppp0", ARPHRD_PPP, true},
      {"rmnet_data0", 519, true},     {"modem", ARPHRD_PPP, true},         {"eth0", ARPHRD_ETHER, false},
      {"wlan0", ARPHRD_ETHER, false}, {"enp3s0", ARPHRD_ETHER, false},
  };
  for (const auto& c : cases) {
    netlink::Link link{1, c.name, IFF_UP | IFF_RUNNING, c.type};
    EXPECT_EQ(link.isMobileData(), c.mobile) << c.name;
  }
  netlink::Link down{1, "eth0", IFF_UP, ARPHRD_ETHER};
  EXPECT_FALSE(down.usable());
  netlink::Link loopback{1, "lo", IFF_UP | IFF_RUNNING | IFF_LOOPBACK, ARPHRD_LOOPBACK};
  EXPECT_FALSE(loopback.usable());
}

}  // namespace
}  // namespace corvella::platform
