/*
 * Pins the two-way mapping between highway type numbers and their texts, and the fallback to
 * unclassified on both sides for input outside it.
 */
#include "core/records/highway_type.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using CRCommon::HighwayType;

TEST(ClusHighwayType, ConvertsBetweenValuesAndTexts) {
  // A text's index is its enum value, so "steps" must be 5; reordering either side breaks the loop
  // below.
  const char* const texts[] = {"unclassified", "footway",        "residential",    "service",
                               "ramp",         "steps",          "escalator",      "travelator",
                               "elevator",     "wheelchairramp", "wheelchairlift", "ladder"};
  for (int32_t value = 0; value < 12; ++value) {
    EXPECT_EQ(CRCommon::highwayTypeText(static_cast<HighwayType>(value)), texts[value]);
    EXPECT_EQ(CRCommon::highwayTypeFromText(texts[value]), static_cast<HighwayType>(value));
  }
  // -1 and 12 sit just past the ends of the valid range 0 to 11.
  for (const int32_t outside : {-1, 12, 1000, INT32_MIN}) {
    EXPECT_EQ(CRCommon::highwayTypeText(static_cast<HighwayType>(outside)), "unclassified") << outside;
  }
  // Matching is exact: case and a trailing space both count.
  for (const std::string outside : {"", "Footway", "footway ", "stairs"}) {
    EXPECT_EQ(CRCommon::highwayTypeFromText(outside), HighwayType::UNCLASSIFIED) << outside;
  }
}

}  // namespace
