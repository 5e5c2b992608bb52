// Outside JSON text read into a record with members of every kind the mapping converts,
// then written back.
#include "platform/json/json_mapping.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_entry.h"

namespace {

using corvella::platform::JsonConversion;
using corvella::platform::JsonMapping;
using corvella::platform::JsonOptional;
using corvella::platform::JsonRequired;
using nlohmann::json;

// Reached in three ways: through shared pointers in Place's levels, by value as its optional
// anchor, and on its own when the target reads the text as a list. Only the id is marked required.
struct Level {
  std::string id;
  std::int32_t floor = 0;
  std::optional<double> z;
  static const JsonMapping<Level>& jsonMapping() {
    static const JsonMapping<Level> mapping{
        {"id", &Level::id, JsonRequired},
        {"properties.floor", &Level::floor},
        {"properties.z", &Level::z},
    };
    return mapping;
  }
};

struct Place {
  std::string id;
  std::uint8_t status = 0;
  std::int64_t activeFrom = 0;
  std::uint64_t visits = 0;
  float ratio = 0;
  double latitude = 0;
  bool open = false;
  std::vector<double> bbox;
  std::vector<std::vector<std::vector<double>>> coordinates;
  std::map<std::string, std::string> fields;
  std::vector<std::shared_ptr<Level>> levels;
  std::optional<Level> anchor;
  json extra;
  int colour = 0;
  static const JsonMapping<Place>& jsonMapping() {
    static const JsonMapping<Place> mapping{
        {"id", &Place::id, JsonRequired},
        {"status", &Place::status},
        {"activeFrom", &Place::activeFrom},
        {"visits", &Place::visits},
        {"ratio", &Place::ratio},
        {"geometry.latitude", &Place::latitude},
        {"open", &Place::open},
        {"bbox", &Place::bbox},
        {"geometry.coordinates", &Place::coordinates},
        {"fields", &Place::fields},
        {"levels", &Place::levels},
        {"anchor", &Place::anchor},
        {"extra", &Place::extra},
        // A hand-written conversion that asks the value for a kind without checking it.
        {"colour", &Place::colour, JsonOptional,
         JsonConversion<int>{[](const json& v, int& out) {
                               // nlohmann's at() throws when the value is not an object or has no
                               // "rgb", and get<int>() throws when that member is not a number, so
                               // input such as {"colour": 5} makes this conversion throw. The
                               // reader has to catch that, because an exception that leaves the
                               // target ends the run.
                               out = v.at("rgb").get<int>();
                               return true;
                             },
                             [](const int& v) {
                               // Must write the shape the reader above asks for: 7 becomes {"rgb":
                               // 7} and reads back as 7. A bare number would make the second read
                               // throw here.
                               return json{{"rgb", v}};
                             }}},
    };
    return mapping;
  }
};

}  // namespace

CORVELLA_FUZZ_ENTRY(json_mapping) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  corvella::platform::HXError error;
  if (auto place = corvella::platform::readJsonRecordFromText<Place>(text, &error)) {
    json written = corvella::platform::writeJsonRecord(*place);
    // Checks only that the written record is accepted again, not that its values are equal to the
    // first ones.
    if (!corvella::platform::readJsonRecord<Place>(written, &error))
      __builtin_trap();  // what is written reads back
  } else if (error.domain.empty()) {
    __builtin_trap();  // a failure always says why
  }
  // Parsed apart from the Place read, so text that is no Place, such as an array of levels, still
  // gets to the list reader. Its result is not checked.
  auto parsed = corvella::platform::parseJsonText(text);
  if (parsed) corvella::platform::readJsonRecords<Level>(*parsed, &error);
  return 0;
}
