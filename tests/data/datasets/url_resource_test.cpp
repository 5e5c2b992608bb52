// Reading the backend's data-set sync file into groups and a collection.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Public/data/datasets/HXUrlResourceCollection.h"

namespace corvella {
namespace {

using Json = nlohmann::json;

// Text types match without regard to case only for the known names: "TILES" becomes "tiles", while
// the unknown "Other" keeps its capital. A number or null gives no type at all.
TEST(UrlResourceGroup, TypesAreCanonicalAndOnlyTextUrlsCount) {
  const std::pair<Json, std::optional<std::string>> types[] = {
      {"TILES", "tiles"},   {"Tiles", "tiles"}, {"json", "json"},  {"ExternalImages", "externalimages"},
      {"Images", "images"}, {"Other", "Other"}, {7, std::nullopt}, {nullptr, std::nullopt},
  };
  for (const auto& [thing, type] : types) EXPECT_EQ(HXUrlResourceGroup::typeFromThing(thing), type) << thing;

  // Four urls go in and two come out: 3 and null are dropped, and the texts keep their order. The
  // size is the text "12", which is not parsed as a number, so it reads as 0.
  auto group = HXUrlResourceGroup::initWithJsonValue(
      Json{{"type", "Images"}, {"urls", {"https://a", 3, "https://b", nullptr}}, {"estimatedSize", "12"}});
  ASSERT_TRUE(group);
  EXPECT_EQ(group->type(), HXUrlResourceGroupType_Images);
  EXPECT_EQ(group->urls(), (std::vector<std::string>{"https://a", "https://b"}));
  EXPECT_EQ(group->estimatedSize(), 0);
  EXPECT_EQ(HXUrlResourceGroup::initWithJsonValue(Json{{"estimatedSize", 5}})->estimatedSize(), 5);
  // Sizes beyond 64 bits are held at the range's end, not wrapped.
  EXPECT_EQ(HXUrlResourceGroup::initWithJsonValue(Json{{"estimatedSize", 1e300}})->estimatedSize(),
            INT64_MAX);
  // The collection's total is held at the lower end in the same way.
  EXPECT_EQ(
      HXUrlResourceCollection::initWithJsonValue(Json{{"totalEstimatedSize", -1e300}})->totalEstimatedSize(),
      INT64_MIN);
  // A lone text in place of the urls array counts as no urls, yet the group itself is still made.
  EXPECT_TRUE(HXUrlResourceGroup::initWithJsonValue(Json{{"urls", "https://a"}})->urls().empty());
  EXPECT_FALSE(HXUrlResourceGroup::initWithJsonValue(Json::array()));
}

TEST(UrlResourceCollection, GroupsAreFiledByTypeTheLaterOneWinning) {
  // Five entries leave two groups. "images" and "IMAGES" share one key, so the second replaces the
  // first, and the untyped entry and the plain text are skipped without failing the rest.
  const Json file = {{"id", "backend-id"},
                     {"name", "Venue"},
                     {"totalEstimatedSize", 42},
                     {"resources",
                      {{{"type", "images"}, {"urls", {"https://first"}}},
                       {{"type", "IMAGES"}, {"urls", {"https://second"}}},
                       {{"urls", {"https://untyped"}}},
                       "not a group",
                       {{"type", "tiles"}, {"urls", {"https://t.zip"}}}}}};
  auto collection = HXUrlResourceCollection::initWithJsonValue(file);
  ASSERT_TRUE(collection);
  EXPECT_EQ(collection->resources().size(), 2u);
  EXPECT_EQ(collection->group("images")->urls(), (std::vector<std::string>{"https://second"}));
  EXPECT_TRUE(collection->group("tiles"));
  EXPECT_FALSE(collection->group("json"));
  EXPECT_EQ(collection->totalEstimatedSize(), 42);
  EXPECT_EQ(collection->name(), "Venue");
  EXPECT_EQ(collection->datasetId(), "backend-id");

  // Wrongly typed members fall back to empty, 0 or no value; only a top level that is not an
  // object yields no collection.
  auto bare =
      HXUrlResourceCollection::initWithJsonValue(Json{{"resources", "none"}, {"totalEstimatedSize", "1"}});
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->resources().empty());
  EXPECT_EQ(bare->totalEstimatedSize(), 0);
  EXPECT_EQ(bare->name(), std::nullopt);
  EXPECT_FALSE(HXUrlResourceCollection::initWithJsonValue(Json::array({1, 2})));
}

}  // namespace
}  // namespace corvella
