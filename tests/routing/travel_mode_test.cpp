/*
 * Checks both directions of the travel mode conversion: text to mode without regard to case, with
 * unknown, empty or absent text giving HXTravelModeNone, and mode to text.
 */
#include <gtest/gtest.h>

#include "Public/routing/HXTravelMode.h"

using namespace corvella;

TEST(TravelMode, TextsNameModesInAnyCase) {
  const struct {
    std::optional<std::string_view> text;
    HXTravelMode mode;
  } cases[] = {
      {"walking", HXTravelModeWalking}, {"Driving", HXTravelModeDriving},
      {"TRANSIT", HXTravelModeTransit}, {"bicycling", HXTravelModeBicycling},
      {"car", HXTravelModeNone},        {"", HXTravelModeNone},
      {std::nullopt, HXTravelModeNone},
  };
  for (const auto& c : cases) EXPECT_EQ(as_HXTravelMode(c.text), c.mode) << c.text.value_or("(none)");
}

TEST(TravelMode, EveryModeTravelsAsOneOfTheFourTexts) {
  // Plain numbers are cast to the mode, so 0 and 7 are tried beside 1 to 4; both come out as
  // "walking".
  const struct {
    std::uint64_t mode;
    const char* text;
  } cases[] = {{0, "walking"}, {1, "walking"}, {2, "bicycling"},
               {3, "driving"}, {4, "transit"}, {7, "walking"}};
  for (const auto& c : cases)
    EXPECT_EQ(getTravelModeString(static_cast<HXTravelMode>(c.mode)), c.text) << c.mode;
}
