/*
 * Reads JSON into sample records and writes them back, checking values, defaults and the errors
 * given for bad input. Most of the records return a static table from jsonMapping() that ties key
 * paths to members or accessors; Building nests Floor, and Annex extends Building's table. Some
 * records bring a fromJson of their own, which may refuse an object after its fields were read.
 * Many tests copy kBuilding, change the copy and read it again, so it has to stay valid for
 * Building. Failures are judged by the domain, code, key path and message of the HXError.
 */
#include "platform/json/json_mapping.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using corvella::platform::HXError;
#include "tests/support/comma_decimal_locale.h"

using corvella::platform::JsonConversion;
using corvella::platform::JsonMapping;
using corvella::platform::JsonOptional;
using corvella::platform::JsonRequired;
using corvella::platform::readJsonRecord;
using corvella::platform::readJsonRecordFromText;
using corvella::platform::readJsonRecords;
using corvella::platform::writeJsonRecord;
using nlohmann::json;

namespace {

// Read as a list element, as a table value and by itself. Just the id is required, so {"id": "f0"}
// gives a floor with an empty name and index 0.
struct Floor {
  std::string floorId;
  std::string name;
  std::int32_t zIndex = 0;
  // The table is a local static: it is built at the first call and shared afterwards, so a derived
  // record's table can start from it without depending on the order of initialisation between
  // globals.
  static const JsonMapping<Floor>& jsonMapping() {
    static const JsonMapping<Floor> mapping{
        {"id", &Floor::floorId, JsonRequired},
        {"properties.name", &Floor::name},
        {"properties.floorIndex", &Floor::zIndex},
    };
    return mapping;
  }
};

// The area of -1 and the colour "unset" are values that kBuilding does not contain, so a field
// that was skipped can be told from one that was read.
struct Building {
  std::string buildingId;
  std::string name;
  double area = -1;
  bool active = false;
  std::optional<std::int64_t> rank;
  json fields;  // kept as it stands
  std::vector<std::shared_ptr<Floor>> floors;
  std::map<std::string, Floor> floorsByKey;
  std::vector<std::string> aliases;
  std::string colour = "unset";
  static const JsonMapping<Building>& jsonMapping() {
    // A dot in a key path steps into a nested object: "properties.name" is the key "name" inside
    // "properties". Rows not marked JsonRequired may be missing from the input.
    static const JsonMapping<Building> mapping{
        {"id", &Building::buildingId, JsonRequired},
        {"properties.name", &Building::name, JsonRequired},
        {"area", &Building::area},
        {"active", &Building::active},
        {"rank", &Building::rank},
        {"fields", &Building::fields},
        {"floors", &Building::floors},
        {"floorsByKey", &Building::floorsByKey},
        {"aliases", &Building::aliases},
        {"colour", &Building::colour, JsonOptional,
         JsonConversion<std::string>{[](const json& v, std::string& out) {
                                       // The kind is tested first because get<std::string>()
                                       // throws on anything but a text. Searching backwards from
                                       // position 0 can match at the very start alone, so
                                       // "#ff0000" gives 0 and passes while "red" gives npos and
                                       // is refused.
                                       if (!v.is_string() || v.get<std::string>().rfind('#', 0) != 0)
                                         return false;
                                       // The member holds the colour without its mark, "ff0000",
                                       // and the writing half below puts the "#" back, so both
                                       // halves have to change together.
                                       out = v.get<std::string>().substr(1);
                                       return true;
                                     },
                                     [](const std::string& v) { return json("#" + v); }}},
    };
    return mapping;
  }
};

// A derived record starts from its base's table.
struct Annex : Building {
  std::string wing;
  static const JsonMapping<Annex>& jsonMapping() {
    // The base's rows come first and the new ones are added to them. Since "wing" is required, an
    // object that reads as a Building can still fail as an Annex.
    static const JsonMapping<Annex> mapping{Building::jsonMapping(), {{"wing", &Annex::wing, JsonRequired}}};
    return mapping;
  }
};

// A record with its own reader: only "Annex" typed objects become records.
struct Typed {
  std::string type;
  static const JsonMapping<Typed>& jsonMapping() {
    static const JsonMapping<Typed> mapping{{"type", &Typed::type}};
    return mapping;
  }
  // Fills the record through its table and then judges the result. The comparison is exact, so
  // "annex" is refused like any other type, and that refusal leaves the error untouched.
  static std::shared_ptr<Typed> fromJson(const json& object, HXError* error) {
    auto record = std::make_shared<Typed>();
    // The order matters: the type is still empty until the fields have been filled.
    if (!corvella::platform::fillJsonFields(*record, object, error) || record->type != "Annex")
      return nullptr;
    return record;
  }
  // Adds a key that the table does not have, which shows in the output whether this writer or the
  // table was used.
  json toJson() const { return {{"type", type}, {"written", "by hand"}}; }
};

// Inherits the reader and writer of its base but has a table of its own, which wins.
struct TypedWithSize : Typed {
  int size = 0;
  static const JsonMapping<TypedWithSize>& jsonMapping() {
    // Taking over the base's row keeps "type" readable, but the base's test for "Annex" does not
    // apply: {"type": "other", "size": 4} is a valid record.
    static const JsonMapping<TypedWithSize> mapping{Typed::jsonMapping(), {{"size", &TypedWithSize::size}}};
    return mapping;
  }
};

// Keeps its note in a part of its own, made when a note is first stored.
struct WithPart {
  struct Part {
    std::optional<std::string> note;
  };
  std::unique_ptr<Part> part;
  // The accessor for storing: it creates the part on demand, so calling it just to look would
  // leave an empty part behind.
  static std::optional<std::string>& note(WithPart& record) {
    if (!record.part) record.part = std::make_unique<Part>();
    return record.part->note;
  }
  // The accessor for looking: it works on a const record and returns null when there is no part,
  // so writing a record out does not create one.
  static const std::optional<std::string>* existingNote(const WithPart& record) {
    return record.part ? &record.part->note : nullptr;
  }
  static const JsonMapping<WithPart>& jsonMapping() {
    // Two accessors take the place of a member pointer, because the note does not lie in the
    // record itself.
    static const JsonMapping<WithPart> mapping{{"properties.note", &WithPart::note, &WithPart::existingNote}};
    return mapping;
  }
};

// Leaves out "rank" and contains two keys that no row names, "unknown" and "properties.extra", so
// missing and surplus keys are covered by the plain reading test.
const json kBuilding = json::parse(R"({
  "id": "b1",
  "properties": {"name": "Main", "extra": 1},
  "area": 12.5,
  "active": true,
  "fields": {"k": [1, "two"]},
  "floors": [{"id": "f0", "properties": {"name": "Ground", "floorIndex": 0}},
             {"id": "f1", "properties": {"name": "First", "floorIndex": 1}}],
  "floorsByKey": {"g": {"id": "f0"}},
  "aliases": ["main", "hq"],
  "colour": "#ff0000",
  "unknown": "ignored"
})");

}  // namespace

TEST(JsonMapping, ReadsKeyPathsOwnNamesNestedRecordsListsAndTables) {
  HXError error;
  auto b = readJsonRecord<Building>(kBuilding, &error);
  ASSERT_TRUE(b) << error.description();
  EXPECT_EQ(b->buildingId, "b1");
  EXPECT_EQ(b->name, "Main");
  EXPECT_DOUBLE_EQ(b->area, 12.5);
  EXPECT_TRUE(b->active);
  EXPECT_FALSE(b->rank.has_value());  // missing optional keeps the constructor's value
  EXPECT_EQ(b->fields, json::parse(R"({"k": [1, "two"]})"));
  // Asserted, not just expected, because the next lines index into the list.
  ASSERT_EQ(b->floors.size(), 2u);
  EXPECT_EQ(b->floors[1]->name, "First");
  EXPECT_EQ(b->floors[1]->zIndex, 1);
  // This floor has no "properties" at all, which is no failure since the rows below that key are
  // optional.
  EXPECT_EQ(b->floorsByKey.at("g").floorId, "f0");
  EXPECT_EQ(b->aliases, (std::vector<std::string>{"main", "hq"}));
  EXPECT_EQ(b->colour, "ff0000");
}

TEST(JsonMapping, FailuresGiveNoRecordAndNameTheKeyPath) {
  // Each change is made to a fresh copy of the valid input, so the key path reported can come from
  // that one change alone.
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* keyPath;
  };
  // A required key that is null fails like a missing one. When "properties" is the text "flat",
  // the error still gives the whole path "properties.name", not the place where the descent
  // stopped. 5000000000 is above 2147483647, the largest value of the 32-bit floor index.
  const std::vector<Case> cases{
      {"required key missing", [](json& j) { j.erase("id"); }, "id"},
      {"required key null", [](json& j) { j["id"] = nullptr; }, "id"},
      {"required key path missing", [](json& j) { j["properties"].erase("name"); }, "properties.name"},
      {"key path through a non-object", [](json& j) { j["properties"] = "flat"; }, "properties.name"},
      {"optional value of the wrong kind", [](json& j) { j["area"] = json::array(); }, "area"},
      {"text that is not a number", [](json& j) { j["area"] = "12 m"; }, "area"},
      {"integer out of range", [](json& j) { j["floors"][0]["properties"]["floorIndex"] = 5000000000LL; },
       "floors.0.properties.floorIndex"},
      {"one bad element of a nested list", [](json& j) { j["floors"][1].erase("id"); }, "floors.1.id"},
      {"one bad value of a nested table", [](json& j) { j["floorsByKey"]["x"] = 3; }, "floorsByKey.x"},
      {"one bad element of a list of texts", [](json& j) { j["aliases"][1] = json::object(); }, "aliases.1"},
      {"own conversion refuses", [](json& j) { j["colour"] = "red"; }, "colour"},
  };
  for (const auto& c : cases) {
    json input = kBuilding;
    c.change(input);
    HXError error;
    EXPECT_FALSE(readJsonRecord<Building>(input, &error)) << c.what;
    EXPECT_EQ(error.domain, corvella::platform::HXJSONMappingErrorDomain) << c.what;
    EXPECT_EQ(error.code, corvella::platform::JsonMappingError::InvalidData) << c.what;
    // List positions and table keys become steps of the path: the second floor without its id is
    // "floors.1.id", and the entry "x" of the table is "floorsByKey.x".
    EXPECT_EQ(error.stringInfo("keyPath"), c.keyPath) << c.what;
  }
}

TEST(JsonMapping, OptionalNullAndNearMissesConvert) {
  json input = kBuilding;
  input["area"] = "7.25";
  input["active"] = 0;
  // The fraction is cut off, not rounded: 3.9 reads as 3.
  input["rank"] = 3.9;
  input["properties"]["name"] = 42;
  // For a member that keeps raw JSON, null is a value like any other and does not fail the record.
  input["fields"] = nullptr;
  auto b = readJsonRecord<Building>(input);
  ASSERT_TRUE(b);
  EXPECT_DOUBLE_EQ(b->area, 7.25);
  EXPECT_FALSE(b->active);
  EXPECT_EQ(b->rank, 3);
  EXPECT_EQ(b->name, "42");
  EXPECT_TRUE(b->fields.is_null());
}

TEST(JsonMapping, ListOfRecordsFailsAsAWhole) {
  const json good = json::parse(R"([{"id": "a"}, {"id": "b"}])");
  auto records = readJsonRecords<Floor>(good);
  ASSERT_TRUE(records);
  EXPECT_EQ((*records)[1]->floorId, "b");

  // The good elements on both sides do not save the list, and the path starts with the position of
  // the bad one, counted from 0.
  HXError error;
  EXPECT_FALSE(
      readJsonRecords<Floor>(json::parse(R"([{"id": "a"}, {"name": "no id"}, {"id": "c"}])"), &error));
  EXPECT_EQ(error.stringInfo("keyPath"), "1.id");
  // An object in place of the list is refused, and so is a list with an element that is not an
  // object.
  EXPECT_FALSE(readJsonRecords<Floor>(json::object()));
  EXPECT_FALSE(readJsonRecords<Floor>(json::parse(R"([{"id": "a"}, 7])")));
}

TEST(JsonMapping, WritesBackThroughKeyPathsAndReadsTheSame) {
  auto b = readJsonRecord<Building>(kBuilding);
  ASSERT_TRUE(b);
  const json out = writeJsonRecord(*b);
  EXPECT_EQ(out["id"], "b1");
  EXPECT_EQ(out["properties"]["name"], "Main");
  EXPECT_EQ(out["colour"], "#ff0000");
  EXPECT_FALSE(out.contains("rank"));  // empty optional left out
  // The output is built from the table's rows, so keys that no row names do not survive a round
  // trip.
  EXPECT_FALSE(out.contains("unknown"));
  EXPECT_EQ(out["floors"][1]["properties"]["floorIndex"], 1);

  auto again = readJsonRecord<Building>(out);
  ASSERT_TRUE(again);
  // The written forms are compared because Building defines no equality. The output cannot be
  // compared with kBuilding, whose unmapped keys are gone.
  EXPECT_EQ(writeJsonRecord(*again), out);
}

TEST(JsonMapping, DerivedRecordsAndOwnReaders) {
  json input = kBuilding;
  EXPECT_FALSE(readJsonRecord<Annex>(input));  // its own required field is missing
  input["wing"] = "east";
  auto annex = readJsonRecord<Annex>(input);
  ASSERT_TRUE(annex);
  EXPECT_EQ(annex->name, "Main");
  EXPECT_EQ(annex->wing, "east");
  EXPECT_EQ(writeJsonRecord(*annex)["wing"], "east");

  EXPECT_TRUE(readJsonRecord<Typed>(json{{"type", "Annex"}}));
  // "written" comes from the hand-written toJson, which therefore goes before the table that Typed
  // also has.
  EXPECT_EQ(writeJsonRecord(Typed{"Annex"})["written"], "by hand");
  // The inherited fromJson would refuse "other". That this reads, and is written without
  // "written", shows that a table declared in the derived record goes before an inherited reader
  // and writer.
  auto sized = readJsonRecord<TypedWithSize>(json{{"type", "other"}, {"size", 4}});
  ASSERT_TRUE(sized);
  EXPECT_EQ(writeJsonRecord(*sized), (json{{"type", "other"}, {"size", 4}}));
  EXPECT_FALSE(readJsonRecord<Typed>(json{{"type", "annex"}}));
  // A refusal by the record's own reader fails the whole list, just as a bad field does.
  EXPECT_FALSE(readJsonRecords<Typed>(json::parse(R"([{"type": "Annex"}, {"type": "Other"}])")));
}

TEST(JsonMapping, ValuesKeptOutsideTheRecordAreMadeOnlyWhenPresent) {
  // reads tells whether a record is expected, madePart whether reading had to create the part.
  struct Case {
    const char* text;
    bool reads;
    bool madePart;
    std::optional<std::string> note;
  };
  // A null note counts as absent and must not create the part; a list is the wrong kind and fails
  // the record.
  const Case cases[] = {
      {R"({})", true, false, std::nullopt},
      {R"({"properties": {"note": null}})", true, false, std::nullopt},
      {R"({"properties": {"note": "n"}})", true, true, "n"},
      {R"({"properties": {"note": [1]}})", false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    HXError error;
    auto record = readJsonRecord<WithPart>(json::parse(c.text), &error);
    // Asserted with the expected outcome, so the code below may use the record once the null case
    // has been left.
    ASSERT_EQ(static_cast<bool>(record), c.reads) << c.text;
    if (!record) {
      EXPECT_EQ(error.stringInfo("keyPath"), "properties.note");
      continue;
    }
    EXPECT_EQ(static_cast<bool>(record->part), c.madePart) << c.text;
    if (record->part) {
      EXPECT_EQ(record->part->note, c.note) << c.text;
    }
    // Without a note the output is an empty object: not even an empty "properties" is written.
    const json expected = c.note ? json{{"properties", {{"note", *c.note}}}} : json::object();
    EXPECT_EQ(writeJsonRecord(*record), expected) << c.text;
  }
  // Here the part exists but its note is empty, so existingNote returns a pointer to an empty
  // optional, and that leaves the key out as well.
  WithPart emptyPart;
  emptyPart.part = std::make_unique<WithPart::Part>();
  EXPECT_EQ(writeJsonRecord(emptyPart), json::object());
}

TEST(JsonMapping, ReadsFromText) {
  HXError error;
  EXPECT_TRUE(readJsonRecordFromText<Floor>(R"({"id": "f"})", &error));
  // Text that ends too early is not JSON and gives BadJSON, while the list below is sound JSON of
  // the wrong kind and gives InvalidData.
  EXPECT_FALSE(readJsonRecordFromText<Floor>("{\"id\": ", &error));
  EXPECT_EQ(error.code, corvella::platform::JsonMappingError::BadJSON);
  EXPECT_FALSE(readJsonRecordFromText<Floor>("[1, 2]", &error));
  EXPECT_EQ(error.code, corvella::platform::JsonMappingError::InvalidData);
}

namespace {

// Numbers of every size a server can send, into members of every width.
struct Measures {
  std::int32_t floor = 0;
  std::uint8_t level = 0;
  std::int64_t status = 0;
  std::uint64_t count = 0;
  float ratio = 0;
  double latitude = 0;
  static const JsonMapping<Measures>& jsonMapping() {
    static const JsonMapping<Measures> mapping{
        {"floor", &Measures::floor}, {"level", &Measures::level}, {"status", &Measures::status},
        {"count", &Measures::count}, {"ratio", &Measures::ratio}, {"latitude", &Measures::latitude},
    };
    return mapping;
  }
};

// A record whose own conversion asks the JSON value for the wrong kind, as hand-written
// readers do: the library throws, the reader must not.
struct Careless {
  int size = 0;
  static const JsonMapping<Careless>& jsonMapping() {
    static const JsonMapping<Careless> mapping{
        {"size", &Careless::size, JsonOptional,
         JsonConversion<int>{[](const json& v, int& out) {
                               // at() throws when the value is not an object, as with {"size": 3},
                               // or has no such key; {"size": {"value": 1}} reads as 1.
                               out = v.at("value").get<int>();
                               return true;
                             },
                             {}}},
    };
    return mapping;
  }
};

// A record with its own reader that refuses without saying why.
struct Silent {
  // Leaves the error as it was, so the caller of the reader gets a reason just if the reader
  // supplies one itself.
  static std::shared_ptr<Silent> fromJson(const json&, HXError*) { return nullptr; }
};

}  // namespace

TEST(JsonMapping, NumbersThatDoNotFitTheirMemberFailTheFieldAndSayWhy) {
  // The limits are those of the member, not of the JSON number: 18446744073709551615 is 2^64 - 1,
  // which fits an unsigned 64-bit integer but not the signed status. "1e400" is given as a text
  // because as a bare number the parser would refuse it before any field is read.
  const struct {
    const char* text;
    const char* keyPath;
    const char* reason;
  } refused[] = {
      {R"({"floor": 3000000000})", "floor",
       "expected an integer that fits 32 bits, found the number 3000000000"},
      {R"({"floor": -3e10})", "floor", "fits 32 bits"},
      {R"({"level": -1})", "level", "fits unsigned 8 bits"},
      {R"({"status": 1.8e19})", "status", "fits 64 bits"},
      {R"({"status": 18446744073709551615})", "status", "fits 64 bits"},
      {R"({"count": -1e300})", "count", "fits unsigned 64 bits"},
      {R"({"ratio": 1e300})", "ratio", "expected a number that fits a float"},
      {R"({"latitude": "1e400"})", "latitude", "expected a finite number, found a text"},
      {R"({"latitude": [1]})", "latitude", "expected a finite number, found a list"},
  };
  for (const auto& c : refused) {
    HXError error;
    EXPECT_FALSE(readJsonRecordFromText<Measures>(c.text, &error)) << c.text;
    EXPECT_EQ(error.stringInfo("keyPath"), c.keyPath) << c.text;
    // A missing reason becomes an empty text, in which nothing is found, so the check fails with a
    // message instead of reading an empty optional.
    EXPECT_NE(error.stringInfo("reason").value_or("").find(c.reason), std::string::npos)
        << c.text << ": " << error.description();
  }
  // Values at or near the ends of each range: -2147483648 is the lowest 32-bit integer, "255" is
  // the highest unsigned 8-bit one given as a text, and 1.8e19 lies between the signed and the
  // unsigned 64-bit maximum.
  auto fits = readJsonRecordFromText<Measures>(
      R"({"floor": -2147483648, "level": "255", "status": -9.2e18, "count": 1.8e19, "ratio": 3e38,
          "latitude": 1e308})");
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->floor, -2147483648);
  EXPECT_EQ(fits->level, 255);
  // A double holds 1.8e19 exactly, so the integer can be compared without a tolerance.
  EXPECT_EQ(fits->count, 18000000000000000000ull);
  EXPECT_DOUBLE_EQ(fits->latitude, 1e308);

  // A value built in code can hold what no parser produces.
  HXError error;
  // JSON has no notation for infinity or NaN. NaN also compares false with every bound, so it has
  // to be refused even where a plain range test would not notice it.
  EXPECT_FALSE(readJsonRecord<Measures>(json{{"latitude", std::numeric_limits<double>::infinity()}}, &error));
  EXPECT_FALSE(readJsonRecord<Measures>(json{{"floor", std::numeric_limits<double>::quiet_NaN()}}, &error));
}

TEST(JsonMapping, ReadersNeverThrowAndEveryFailureSaysWhy) {
  HXError error;
  EXPECT_FALSE(readJsonRecordFromText<Careless>(R"({"size": 3})", &error));
  EXPECT_EQ(error.domain, corvella::platform::HXJSONMappingErrorDomain);
  EXPECT_NE(error.stringInfo("msg").value_or("").find("cannot be read"), std::string::npos)
      << error.description();
  EXPECT_FALSE(readJsonRecords<Careless>(json::parse(R"([{"size": {"value": 1}}, {"size": "x"}])"), &error));
  // The first element reads well. The exception from the second is reported for the record as a
  // whole, so the path is "1" and not "1.size".
  EXPECT_EQ(error.stringInfo("keyPath"), "1");

  // Cleared first, since the previous failure would otherwise leave a filled error and hide that
  // this reader sets none.
  error = {};
  EXPECT_FALSE(readJsonRecord<Silent>(json::object(), &error));
  EXPECT_EQ(error.code, corvella::platform::JsonMappingError::InvalidData) << "never an empty error";

  // Whole messages are compared here, so a change of wording needs a change here. The 7 among the
  // aliases passes as a text and true passes as a floor index, so the error names the element
  // after each.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"id": "b", "properties": {"name": "n"}, "floors": {"id": "f"}})",
       "The value at \"floors\" cannot be converted: expected a list, found an object."},
      {R"({"id": "b", "properties": {"name": "n"}, "aliases": ["a", 7, {}]})",
       "The value at \"aliases.2\" cannot be converted: expected a text, found an object."},
      {R"({"id": "b", "properties": {"name": "n"}, "floors": [{"id": "f", "properties": {"floorIndex": true}}, 3]})",
       "The value at \"floors.1\" cannot be converted: expected an object, found the number 3."},
      {R"({"properties": {"name": "n"}})", "Missing required value at \"id\"."},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(readJsonRecordFromText<Building>(c.text, &error)) << c.text;
    EXPECT_EQ(error.stringInfo("msg"), c.message) << c.text;
  }

  // The limit is 512 levels, so reading stops at the 513th bracket, long before the end of the
  // text.
  EXPECT_FALSE(readJsonRecordFromText<Building>(std::string(100000, '['), &error));
  EXPECT_EQ(error.code, corvella::platform::JsonMappingError::BadJSON);
  EXPECT_EQ(error.integerInfo("position"), 513);
  EXPECT_FALSE(readJsonRecordFromText<Building>(R"({"id": "b", "area": 1e400})", &error));
  // Positions count bytes from 1: the number takes up bytes 21 to 25, and the error is placed at
  // its last one.
  EXPECT_EQ(error.integerInfo("position"), 25);
  EXPECT_NE(error.stringInfo("msg").value_or("").find("number overflow"), std::string::npos);
}

TEST(JsonMapping, NumbersGivenAsTextIgnoreTheApplicationsLocale) {
  // Under such a locale, C functions like strtod expect a comma and would stop at the point in
  // "7.25", giving 7.
  corvella::testing::CommaDecimalLocale comma;
  if (!comma.active()) GTEST_SKIP() << comma.unavailableReason();
  json input = kBuilding;
  input["area"] = "7.25";
  auto b = readJsonRecord<Building>(input);
  ASSERT_TRUE(b);
  EXPECT_DOUBLE_EQ(b->area, 7.25);
  // The comma must stay wrong even while the locale would accept it.
  input["area"] = "7,25";
  EXPECT_FALSE(readJsonRecord<Building>(input));
  input["area"] = 0.5;
  // The other direction: turning a number into a text must give a point, not "2,5".
  input["properties"]["name"] = 2.5;  // a number read as a text
  EXPECT_EQ(readJsonRecord<Building>(input)->name, "2.5");
}
