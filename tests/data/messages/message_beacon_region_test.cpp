// Beacon ids as regions: "<uuid>-<major>-<minor>" with both numbers from 0 to 65535, the
// whole id as the region's identifier; anything else watches nothing.
#include <gtest/gtest.h>

#include "Private/data/messages/HXMessageBeaconRegion.h"

namespace corvella {
namespace {

constexpr char kUuid[] = "F7826DA6-4FA2-4E98-8024-BC5B71E0893E";

TEST(MessageBeaconRegion, IsTheUuidMajorAndMinorOfAWellFormedBeaconId) {
  const std::string id = "F7826DA6-4FA2-4E98-8024-BC5B71E0893E-100-7";
  auto region = HXBeaconRegionForBeaconId(id);
  ASSERT_TRUE(region);
  EXPECT_EQ(region->proximityUuid.text(), kUuid);
  EXPECT_EQ(region->major, 100);
  EXPECT_EQ(region->minor, 7);
  EXPECT_EQ(region->identifier, id);

  auto edges = HXBeaconRegionForBeaconId("f7826da6-4fa2-4e98-8024-bc5b71e0893e-0-65535");
  ASSERT_TRUE(edges) << "lower case, and the ends of the range";
  EXPECT_EQ(edges->proximityUuid.text(), kUuid);
  EXPECT_EQ(edges->major, 0);
  EXPECT_EQ(edges->minor, 65535);
}

TEST(MessageBeaconRegion, IsNoneForAnythingElseAndNumbersOutOfRangeAreNeverCut) {
  const std::string uuid = kUuid;
  for (const std::string& refused : std::vector<std::string>{
           std::string("A-100-7"),                                     // three parts
           std::string("F7826DA6-4FA2-4E98-8024-100-7"),               // four parts, no UUID
           uuid.substr(0, 35) + "-100-7",                              // a digit short
           "{" + uuid + "}-100-7",                                     // braces
           std::string("F7826DA6-4FA2-4E98-8024-BC5B71E0893G-100-7"),  // not hexadecimal
           uuid + "-65536-7",                                          // would be major 0 if cut
           uuid + "-100-65543",                                        // would be minor 7 if cut
           uuid + "-4294967396-7",                                     // beyond 32 bits
           uuid + "-+100-7",
           uuid + "-10 0-7",
           uuid + "-100-",
           uuid + "--7",
           uuid + "-x-7",
       }) {
    EXPECT_FALSE(HXBeaconRegionForBeaconId(refused)) << refused;
  }
}

}  // namespace
}  // namespace corvella
