// The entry class keeps the application's position provider and announces a new one
// before it takes its place.
#include <gtest/gtest.h>

#include <vector>

#include "tests/data/entry/corvella_fixture.h"
#include "tests/data/positioning/fake_position_provider.h"

namespace corvella::testing {
namespace {

// The observer reads Corvella::positionProvider() while it is being told of the new one, so a
// handler can compare the announced provider with the one still in place.
TEST_F(CorvellaTest, ANewPositionProviderIsAnnouncedWithItselfBeforeItReplacesTheOld) {
  struct Heard {
    std::shared_ptr<HXPositionProvider> announced;
    std::shared_ptr<HXPositionProvider> keptMeanwhile;
    bool hadObject = false;
  };
  std::vector<Heard> heard;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kHXPositionProviderReassignedNotification, [&heard](const platform::Notification& n) {
        heard.push_back(
            {n.objectAs<HXPositionProvider>(), Corvella::positionProvider(), n.object.has_value()});
      });
  EXPECT_FALSE(Corvella::positionProvider());

  auto first = std::make_shared<FakePositionProvider>();
  auto second = std::make_shared<FakePositionProvider>();
  Corvella::setPositionProvider(first);
  Corvella::setPositionProvider(second);
  EXPECT_EQ(Corvella::positionProvider(), second);
  Corvella::setPositionProvider(nullptr);
  EXPECT_FALSE(Corvella::positionProvider());

  // One entry for each of the three calls above. The list is read without running the main loop,
  // so delivery has to finish inside setPositionProvider.
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].announced, first);
  EXPECT_EQ(heard[0].keptMeanwhile, nullptr);
  EXPECT_EQ(heard[1].announced, second);
  EXPECT_EQ(heard[1].keptMeanwhile, first);
  // Clearing is announced too, as a notification that carries no object.
  EXPECT_FALSE(heard[2].hadObject);
  EXPECT_EQ(heard[2].keptMeanwhile, second);
  EXPECT_TRUE(first->calls.empty() && second->calls.empty());  // the entry class only keeps it

  // Set again because the nullptr above already emptied the slot, and the check after the reset
  // would otherwise prove nothing.
  Corvella::setPositionProvider(first);
  resetCorvellaForTesting();
  EXPECT_FALSE(Corvella::positionProvider());
}

}  // namespace
}  // namespace corvella::testing
