// The location update builder: its initial values, the fields it collects, the ids it
// reads back from an existing location, and the location it makes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Public/data/locations/HXLocationUpdate.h"
#include "tests/data/services/test_services.h"

namespace corvella::testing {
namespace {

std::shared_ptr<HXLocation> locationWithId(std::optional<std::string> id,
                                           std::optional<std::int64_t> sourceId) {
  auto location = std::make_shared<HXLocation>();
  location->setLocationId(std::move(id));
  location->setSourceId(sourceId);
  return location;
}

// A source that only has an id.
class FixedIdSource : public HXLocationSource {
 public:
  std::vector<std::shared_ptr<HXLocation>> getLocations() override { return {}; }
  void addLocationsObserver(const std::shared_ptr<HXLocationsObserver>&) override {}
  void removeLocationsObserver(const std::shared_ptr<HXLocationsObserver>&) override {}
  HXLocationSourceStatus status() override { return HXLocationSourceStatusReady; }
  // A number used nowhere else in the test, so finding it in an update shows that it came from the
  // source.
  std::int32_t sourceId() override { return 77; }
};

TEST(LocationUpdate, StartsWithoutFloorPositionFieldsOrCategories) {
  HXLocationUpdate update(5, 9);
  EXPECT_EQ(update.locationId(), 5);
  EXPECT_EQ(update.sourceId(), 9);
  // The largest signed 64-bit integer marks a floor that was not set, since 0 and negative numbers
  // can be real floors.
  EXPECT_EQ(update.floor(), 9223372036854775807);
  EXPECT_EQ(HXLocationUpdateFloorInvalid, 9223372036854775807);
  // An unset position is an invalid coordinate, not 0, 0, which is a real place. The icon anchor,
  // by contrast, does start at 0, 0.
  EXPECT_FALSE(platform::isValidLocationCoordinate(update.position()));
  EXPECT_EQ(update.iconMapAnchor(), (std::pair{0.0, 0.0}));
  // Both collections are absent, not empty, until something is added.
  EXPECT_FALSE(update.properties());
  EXPECT_FALSE(update.categories());
  EXPECT_FALSE(update.prototypeLocation());

  update.addCategory(std::nullopt);
  EXPECT_FALSE(update.categories()) << "an absent key is ignored";

  FixedIdSource source;
  auto fromSource = HXLocationUpdate::updateWithId(12, source);
  EXPECT_EQ(fromSource->sourceId(), 77);
  EXPECT_EQ(fromSource->locationId(), 12);
}

TEST(LocationUpdate, CollectsFieldsAndCategoriesInOrder) {
  HXLocationUpdate update(1, 2);
  // The value comes first and the key second. The key ends up as both type and text of the
  // property, as checked below.
  update.addPropertyValue("Room 101", "name");
  update.addPropertyValue("red", "colour");
  update.addCategory("kiosk");
  update.addCategory("food");
  ASSERT_TRUE(update.properties());
  ASSERT_EQ(update.properties()->size(), 2u);
  const auto& name = update.properties()->front();
  EXPECT_EQ(name->type(), "name");
  EXPECT_EQ(name->text(), "name");
  EXPECT_EQ(name->value(), "Room 101");
  EXPECT_EQ(update.categories(), (std::vector<std::string>{"kiosk", "food"}));

  update.setType("Kiosk");
  update.setPosition({55.5, 12.25});
  update.setFloor(3);
  // The description is JSON. Field keys and field values are two tab-separated strings in the
  // order of adding, so the entries at the same place belong together.
  const auto description = nlohmann::json::parse(update.debugDescription());
  EXPECT_EQ(description["type"], "Kiosk");
  EXPECT_EQ(description["locationId"], 1);
  EXPECT_EQ(description["sourceId"], 2);
  EXPECT_EQ(description["floor"], 3);
  EXPECT_EQ(description["lat"], 55.5);
  EXPECT_EQ(description["lng"], 12.25);
  EXPECT_EQ(description["field keys"], "name\tcolour");
  EXPECT_EQ(description["field values"], "Room 101\tred");

  // A type that was never set is written as an empty string instead of being left out.
  EXPECT_EQ(nlohmann::json::parse(HXLocationUpdate(1, 2).debugDescription())["type"], "");
}

TEST(LocationUpdate, ReadsTheIdsBackFromALocation) {
  struct Case {
    std::optional<std::string> locationId;
    std::optional<std::int64_t> sourceId;
    std::int64_t expectedLocationId;
    std::int64_t expectedSourceId;
  };
  // The location id is the number at the start of the text after the last hyphen, or 0 if there is
  // none. The source id comes from the location's own field and not from the text before the
  // hyphen: "a-b-17" with the source id 3 gives 17 and 3.
  const Case cases[] = {
      {"888888-42", 888888, 42, 888888},  // the form an update's location carries
      {"a-b-17", 3, 17, 3},               // the text after the last hyphen
      {"17", std::nullopt, 17, 0},        // no hyphen: the whole id; no source id: 0
      {"5-room", 5, 0, 5},                // no number after the hyphen
      {"5-12abc", 5, 12, 5},              // the number the text begins with
      {"5-", 5, 0, 5},
      {std::nullopt, std::nullopt, 0, 0},
  };
  for (const auto& c : cases) {
    auto location = locationWithId(c.locationId, c.sourceId);
    auto update = HXLocationUpdate::updateWithLocation(location);
    EXPECT_EQ(update->locationId(), c.expectedLocationId) << c.locationId.value_or("(none)");
    EXPECT_EQ(update->sourceId(), c.expectedSourceId) << c.locationId.value_or("(none)");
    // The update keeps the very object it was made from, not a copy; location() draws on it for
    // what the update does not set.
    EXPECT_EQ(update->prototypeLocation(), location);
  }
}

TEST(LocationUpdate, MakesANewLocationOnEveryCall) {
  ScopedServices services([](HXServices&) {});
  HXLocationUpdate update(42, 888888);
  update.setName("Kiosk");
  update.setPosition({55.6, 12.5});
  update.setFloor(2);
  update.addCategory("food");
  auto first = update.location();
  auto second = update.location();
  EXPECT_NE(first, second);
  // Source id, hyphen, location id: 888888 and 42 give "888888-42". updateWithLocation() takes the
  // 42 out of this form again, so the order of the two parts must not change.
  EXPECT_EQ(first->locationId(), "888888-42");
  EXPECT_EQ(first->name(), "Kiosk");
  EXPECT_EQ(first->floor(), 2.0);
  EXPECT_DOUBLE_EQ(first->geometry()->lat(), 55.6);
  EXPECT_TRUE(first->categories().count("food"));

  // Read back and changed only in its name: the floor and point stay the prototype's.
  auto again = HXLocationUpdate::updateWithLocation(first);
  EXPECT_EQ(again->locationId(), 42);
  again->setName("Kiosk 2");
  auto changed = again->location();
  EXPECT_EQ(changed->name(), "Kiosk 2");
  // The second update was given no floor or position of its own, so 2, 55.6 and 12.5 can only have
  // come through the prototype.
  EXPECT_EQ(changed->floor(), 2.0);
  EXPECT_DOUBLE_EQ(changed->geometry()->lat(), 55.6);
  EXPECT_DOUBLE_EQ(changed->geometry()->lng(), 12.5);
  // The ids survive the round trip: "888888-42" is read as 42 with the source id 888888 and joined
  // to the same text again.
  EXPECT_EQ(changed->locationId(), "888888-42");
}

}  // namespace
}  // namespace corvella::testing
