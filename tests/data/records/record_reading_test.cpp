// Reading records from JSON: required fields, lists that fail as a whole, the tolerant
// readers, escaped line breaks in names, and the records with readers of their own.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Public/data/records/HXAppData.h"
#include "Public/data/records/HXCategories.h"
#include "Public/data/records/HXLocationBaseType.h"
#include "Public/data/records/HXLocationDataset.h"
#include "Public/data/records/HXMapStyle.h"
#include "Public/data/records/HXMessage.h"
#include "Public/data/records/HXSolution.h"
#include "Public/data/records/HXUserRole.h"
#include "Public/data/records/HXVenueCollection.h"

using namespace corvella;

using corvella::platform::readJsonRecord;
using nlohmann::json;

namespace {

// A complete venue from which tests remove one part at a time. In the raw string, \\n is JSON for
// a backslash followed by an n, not for a line break. The name inside venueInfo differs from the
// top-level one, which shows which of them name() returns.
json venueJson() {
  return json::parse(R"({"id": "v1", "name": "MainCampus", "tilesUrl": "https://t/{z}",
    "styles": [{"folder": "default", "displayName": "Standard"}],
    "geometry": {"type": "Polygon", "bbox": [12.0, 55.0, 12.01, 55.01],
                 "coordinates": [[[12.0, 55.0], [12.01, 55.0], [12.01, 55.01], [12.0, 55.0]]]},
    "venueInfo": {"name": "Main\\nCampus"}})");
}

// A readable solution with one type. Tests add broken types or drop a field, so whatever then
// changes is due to that one edit.
json solutionJson() {
  return json::parse(R"({"id": "s1", "name": "Sample", "defaultLanguage": "en", "availableLanguages": ["en"],
    "modules": ["map"], "types": [{"name": "Office", "translatedName": "Office",
                                    "displayRule": {"icon": "https://i/office.png"}}]})");
}

json appDataJson() { return json::parse(R"({"menuInfo": {}, "appSettings": {"poiGrouping": "true"}})"); }

// The id is repeated in the name so that features in a list can be told apart. The coordinates are
// longitude, then latitude.
json pointFeature(const std::string& id) {
  return {{"id", id},
          {"type", "Feature"},
          {"geometry", {{"type", "Point"}, {"coordinates", {12.5, 55.6}}}},
          {"properties", {{"name", "Printer " + id}, {"floor", 1}}}};
}

// Takes the object by value, so the caller's JSON stays whole. The path is split at its first dot:
// "geometry.coordinates" removes coordinates from inside geometry. The part before the dot must be
// an object that exists, because erasing a key from anything else throws.
json without(json object, const std::string& keyPath) {
  const auto dot = keyPath.find('.');
  if (dot == std::string::npos)
    object.erase(keyPath);
  else
    object[keyPath.substr(0, dot)].erase(keyPath.substr(dot + 1));
  return object;
}

// The reading is wrapped in a function so that it runs inside its own test and not while the table
// is being built, where an exception would not belong to any one row.
struct RequiredCase {
  const char* name;
  std::function<bool()> reads;
  bool expected;
};

class RequiredFields : public ::testing::TestWithParam<RequiredCase> {};

TEST_P(RequiredFields, DecideWhetherARecordIsRead) { EXPECT_EQ(GetParam().reads(), GetParam().expected); }

// Reduces a read to whether it gave a record. The error is not asked for, since these rows decide
// only between read and refused.
template <class T>
bool readsAs(const json& object) {
  return readJsonRecord<T>(object) != nullptr;
}

// The row names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores. Most rows break one thing in an otherwise complete record, so a refusal points to
// that field.
INSTANTIATE_TEST_SUITE_P(
    Records, RequiredFields,
    ::testing::Values(
        RequiredCase{"venue", [] { return readsAs<HXVenue>(venueJson()); }, true},
        RequiredCase{"venue_without_tilesUrl",
                     [] { return readsAs<HXVenue>(without(venueJson(), "tilesUrl")); }, false},
        RequiredCase{"venue_without_styles", [] { return readsAs<HXVenue>(without(venueJson(), "styles")); },
                     false},
        RequiredCase{"venue_without_id", [] { return readsAs<HXVenue>(without(venueJson(), "id")); }, false},
        RequiredCase{"venue_without_coordinates",
                     [] { return readsAs<HXVenue>(without(venueJson(), "geometry.coordinates")); }, false},
        RequiredCase{"venue_list_with_one_bad_venue",
                     [] {
                       // One unreadable venue makes the whole list fail, even though the other is
                       // complete. The array is dumped to text because initWithData parses bytes
                       // itself.
                       return HXVenueCollection::initWithData(
                                  json::array({venueJson(), without(venueJson(), "id")}).dump()) != nullptr;
                     },
                     false},
        RequiredCase{"venue_list_that_is_not_json",
                     [] { return HXVenueCollection::initWithData("<html>") != nullptr; }, false},
        RequiredCase{"solution", [] { return readsAs<HXSolution>(solutionJson()); }, true},
        RequiredCase{"solution_without_modules",
                     [] { return readsAs<HXSolution>(without(solutionJson(), "modules")); }, false},
        RequiredCase{"app_data_without_menuInfo",
                     [] { return readsAs<HXAppData>(without(appDataJson(), "menuInfo")); }, false},
        RequiredCase{"category_without_value",
                     [] {
                       // The first entry is complete and the second lacks its value, so the result
                       // shows that a single bad entry is enough to refuse the list.
                       return HXCategories::initWithData(R"([{"key": "a", "value": "A"}, {"key": "b"}])") !=
                              nullptr;
                     },
                     false},
        RequiredCase{"message_list_with_a_message_without_id",
                     [] {
                       // A message needs an id: the second one has just a title, and the dataset
                       // is refused with it.
                       return readsAs<HXMessageDataset>(
                           json::parse(R"({"list": [{"id": "m"}, {"title": "t"}]})"));
                     },
                     false},
        RequiredCase{"map_style_without_display_name",
                     [] { return readsAs<HXMapStyle>(json::parse(R"({"folder": "f"})")); }, false},
        RequiredCase{"floor_with_point_geometry",
                     [] {
                       // A floor is refused when its geometry is a point. The building row below
                       // has the same geometry and is read, so the rule belongs to floors and not
                       // to geometry in general.
                       return readsAs<HXFloor>(json::parse(R"({"id": "f", "name": "0",
                          "geometry": {"type": "Point", "coordinates": [12.5, 55.6]}})"));
                     },
                     false},
        RequiredCase{"building_with_point_geometry",
                     [] {
                       return readsAs<HXBuilding>(json::parse(
                           R"({"id": "b", "geometry": {"type": "Point", "coordinates": [12.5, 55.6]}})"));
                     },
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocationLists, FromDataFailWholeFromAnObjectSkipTheBadFeature) {
  json badFeature = pointFeature("b");
  badFeature.erase("geometry");
  // A polygon needs an anchor to give the location its point. This ring is closed and well formed,
  // so the missing anchor is what makes the feature unreadable.
  json polygonWithoutAnchor = {
      {"id", "p"},
      {"geometry",
       {{"type", "Polygon"}, {"coordinates", {{{12.5, 55.6}, {12.6, 55.6}, {12.6, 55.7}, {12.5, 55.6}}}}}},
      {"properties", {{"name", "Room"}}}};
  for (const json& bad : {badFeature, polygonWithoutAnchor}) {
    // The bad feature stands between two good ones, so the tolerant reader has to carry on after
    // it and keep the order: a, then c.
    const json list = json::array({pointFeature("a"), bad, pointFeature("c")});

    // Reading from bytes is strict: one bad feature gives no dataset at all. The same list passed
    // as an object, just below, loses that feature alone.
    EXPECT_EQ(HXLocationDataset::initWithData(list.dump()), nullptr) << bad.dump();

    auto tolerant = HXLocationDataset::fromJson({{"list", list}});
    ASSERT_TRUE(tolerant && tolerant->list());
    ASSERT_EQ(tolerant->list()->size(), 2u);
    EXPECT_EQ(tolerant->list()->at(0)->locationId(), "a");
    EXPECT_EQ(tolerant->list()->at(1)->locationId(), "c");
  }

  HXError error;
  // When the list is a text, the tolerant reader still returns a dataset, with no list in it and
  // the error filled in. Callers of this reader therefore cannot take a non-null result as
  // success.
  auto noList = HXLocationDataset::fromJson({{"list", "nope"}}, &error);
  ASSERT_TRUE(noList);
  EXPECT_FALSE(noList->list());
  EXPECT_EQ(error.code, corvella::platform::JsonMappingError::BadJSON);
}

// Collections read from an endpoint's bytes never throw, and a failure says why: the
// byte where parsing stopped, the kind of value found, or the key path that failed.
TEST(CollectionsFromData, FailWithAReason) {
  using corvella::platform::HXJSONMappingErrorDomain;
  namespace Code = corvella::platform::JsonMappingError;
  // The brackets are balanced, so the text is valid JSON and the depth of 60000 is the only thing
  // wrong with it. It has to be refused with an error and not exhaust the stack.
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  // The same text goes to several readers, so the object row carries 5 under venues, buildings and
  // list at once. Text that cannot be parsed, or whose top value is of the wrong kind, gives
  // BadJSON; parsed JSON with unfit contents gives InvalidData.
  const struct {
    const char* name;
    std::string data;
    std::int64_t code;
    const char* mentions;  // in the error's "position", "keyPath" or message
  } cases[] = {
      {"malformed", R"([{"id": "a",)", Code::BadJSON, "position"},
      {"number beyond a double", R"([{"id": 1e400}])", Code::BadJSON, "position"},
      {"nested too deeply", deep, Code::BadJSON, "position"},
      {"not UTF-8", "[\"\xFF\"]", Code::BadJSON, "position"},
      {"a text at the top", R"("venues")", Code::BadJSON, "msg"},
      {"null", "null", Code::BadJSON, "msg"},
      {"a list that is not a list", R"({"venues": 5, "buildings": 5, "list": 5})", Code::InvalidData,
       "keyPath"},
      {"an element that cannot be read", R"([{"id": ["x"]}])", Code::InvalidData, "keyPath"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each reader gets an error of its own, so one that forgot to fill it in could not pass on
    // what an earlier reader had left there.
    HXError venues, buildings, categories, locations;
    EXPECT_FALSE(HXVenueCollection::initWithData(c.data, &venues));
    EXPECT_FALSE(HXBuildingCollection::initWithData(c.data, &buildings));
    EXPECT_FALSE(HXCategories::initWithData(c.data, &categories));
    for (const HXError* error : {&venues, &buildings, &categories}) {
      EXPECT_EQ(error->domain, HXJSONMappingErrorDomain);
      EXPECT_EQ(error->code, c.code) << error->description();
      // The error must carry the entry that fits its cause: a position when parsing stopped, a key
      // path when a value was unfit, a message when the top value was of the wrong kind.
      EXPECT_TRUE(error->userInfo.count(c.mentions)) << error->description();
    }
    if (std::string(c.name) != "an element that cannot be read") {  // a bad location is only skipped there
      EXPECT_FALSE(HXLocationDataset::initWithData(c.data, &locations));
      // For locations the domain alone is compared; the code and the extra entries are left open.
      EXPECT_EQ(locations.domain, HXJSONMappingErrorDomain) << c.name;
    }
  }
}

TEST(RecordNames, ReadEscapedLineBreaksAsLineBreaks) {
  json feature = pointFeature("a");
  feature["properties"]["name"] = "Reception\\nInformation";  // the JSON string holds a backslash and an n
  EXPECT_EQ(HXLocation::fromJson(feature)->name(), "Reception\nInformation");
  EXPECT_EQ(readJsonRecord<HXVenue>(venueJson())->name(), "Main\nCampus");
  json solution = solutionJson();
  // There are two escaped breaks, one of them at the very end, so replacing just the first or
  // trimming the result would both show.
  solution["name"] = "Two\\nlines\\n";
  EXPECT_EQ(readJsonRecord<HXSolution>(solution)->name(), "Two\nlines\n");
  // A building's name is read from inside buildingInfo. This one has no geometry and is read all
  // the same.
  json building = {{"id", "b"}, {"buildingInfo", {{"name", "East\\nWing"}}}};
  EXPECT_EQ(readJsonRecord<HXBuilding>(building)->name(), "East\nWing");
}

TEST(Solutions, KeepTheirReadableTypesAndReadOnlyTheLowerCaseWhiteLabelKey) {
  json solution = solutionJson();
  // Types are read tolerantly, unlike the solution's own required fields: the incomplete object
  // and the bare number 42 are dropped and Office remains.
  solution["types"].push_back({{"name", "Broken"}});  // no translatedName
  solution["types"].push_back(42);
  solution["whiteLabel"] = true;
  auto read = readJsonRecord<HXSolution>(solution);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->types().size(), 1u);
  // The key whiteLabel is present and true but is spelled with a capital L, so it counts as absent
  // until whitelabel is added below.
  EXPECT_FALSE(read->whiteLabel());
  solution["whitelabel"] = true;
  EXPECT_TRUE(readJsonRecord<HXSolution>(solution)->whiteLabel());

  // The type is named Office, so this lookup ignores case. An unknown type gives no address at
  // all.
  EXPECT_EQ(read->getTypeUrl("OFFICE"), "https://i/office.png");
  EXPECT_EQ(read->getTypeUrl("Lab"), std::nullopt);
  read->setMapClientUrl(std::string("https://m/{venueId}/{locationId}/{venueId}"));
  EXPECT_EQ(read->getMapClientUrl(std::string("v"), std::string("l")), "https://m/v/l/v");
  EXPECT_EQ(read->getMapClientUrl(std::string("v"), std::nullopt), std::nullopt);
  EXPECT_EQ(read->dataSetId(), "s1");
}

TEST(AppData, BuildsItsLoggingConfigurationFromLogConfigOrAnEmptyObject) {
  const json enabled = {{"eventLoggingEnabled", true}};
  // The three rows are a missing key, a key holding null and a real object. The first two must act
  // like an empty object, which leaves event logging off.
  for (const std::optional<json>& logConfig :
       {std::optional<json>(), std::optional<json>(nullptr), std::optional(enabled)}) {
    json object = appDataJson();
    if (logConfig) object["logConfig"] = *logConfig;
    auto appData = readJsonRecord<HXAppData>(object);
    ASSERT_TRUE(appData);
    // An empty optional and a JSON null both differ from the enabled object, so the expected value
    // is true for the third row alone.
    EXPECT_EQ(appData->loggingConfig().eventLoggingEnabled(), logConfig == enabled);
  }
}

TEST(UserRoles, NeedATextIdAndANonEmptyName) {
  struct Case {
    const char* json;
    bool isRole;
    const char* name;
  };
  // A missing name and a name that is not text both become the text (null), and the role is still
  // made. An empty name refuses the role, as does an id that is empty or not text.
  for (const Case& c :
       {Case{R"({"id": "r1", "name": "Staff"})", true, "Staff"}, Case{R"({"id": "r1"})", true, "(null)"},
        Case{R"({"id": "r1", "name": 7})", true, "(null)"}, Case{R"({"id": "r1", "name": ""})", false, ""},
        Case{R"({"id": 5, "name": "Staff"})", false, ""},
        Case{R"({"id": "", "name": "Staff"})", false, ""}}) {
    auto role = HXUserRole::newFromDict(json::parse(c.json));
    ASSERT_EQ(role != nullptr, c.isRole) << c.json;
    if (role) {
      EXPECT_EQ(role->userRoleName(), c.name);
    }
  }
  auto role = HXUserRole::newFromDict(json::parse(R"({"id": "r1", "name": "Staff"})"));
  // Searching for the ending leaves the start of the description open, so the check does not
  // depend on what is printed before the name and id.
  EXPECT_NE(role->debugDescription().find(": Staff (r1)>"), std::string::npos) << role->debugDescription();
}

TEST(BaseTypes, ReadTheirTextInAnyCase) {
  EXPECT_EQ(as_HXLocationBaseType("Room"), HXLocationBaseTypeRoom);
  EXPECT_EQ(as_HXLocationBaseType("VENUE"), HXLocationBaseTypeVenue);
  EXPECT_EQ(as_HXLocationBaseType("floor"), HXLocationBaseTypeFloor);
  // Case is ignored but the whole word must match, so "rooms" is not taken for a room. Unknown and
  // absent texts both fall back to a point of interest.
  EXPECT_EQ(as_HXLocationBaseType("rooms"), HXLocationBaseTypePoi);
  EXPECT_EQ(as_HXLocationBaseType(std::nullopt), HXLocationBaseTypePoi);
}

TEST(Messages, ReadTheirDeliveryLimitsFromJson) {
  // The message has an id but no title, which is enough to read it. Its image path comes from the
  // key icon.
  auto message = readJsonRecord<HXMessage>(
      json::parse(R"({"id": "m1", "icon": "https://i/m.png", "maxPushTimes": 3, "pushInterval": 3600})"));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->imagePath(), "https://i/m.png");
  EXPECT_EQ(message->maxPushTimes(), 3);
  EXPECT_EQ(message->pushInterval(), 3600);
}

}  // namespace
