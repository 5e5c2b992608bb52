// Outside bytes as a "locations" sync answer, read strictly (from bytes) and tolerantly
// (from the parsed object); every location is then used as the SDK uses one: its point
// and floor, bounds, texts, copies, and a location made from an update with it as the
// prototype.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Public/data/records/HXLocationDataset.h"
#include "fuzz/fuzz_entry.h"
#include "platform/json/json_parse.h"

namespace {

void use(const std::shared_ptr<corvella::HXLocation>& location) {
  using namespace corvella;
  if (!location) return;
  (void)location->floor();
  if (auto point = location->getPoint()) {
    if (!HXPoint::parse(point->description())) __builtin_trap();  // a point's text reads back
    (void)point->latLngString();
  }
  (void)location->getCoordinateBounds();
  (void)location->floorName();
  (void)location->baseType();
  auto copy = location->copy();
  if (!copy || (copy->geometry() == nullptr) != (location->geometry() == nullptr)) __builtin_trap();
  (void)HXLocation::initWithLocation(*location);
  HXLocationUpdateContent update;
  update.prototypeLocation = location;
  update.floor = 3;
  update.floorIsValid = true;
  (void)HXLocation::initWithLocationUpdate(update);
}

}  // namespace

CORVELLA_FUZZ_ENTRY(locations) {
  using namespace corvella;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  HXError error;
  auto strict = HXLocationDataset::initWithData(bytes, &error);
  if (!strict && error.domain.empty()) __builtin_trap();  // a failure always says why
  if (strict && strict->list())
    for (const auto& location : *strict->list()) use(location);

  if (auto parsed = platform::parseJson(bytes)) {
    auto tolerant =
        HXLocationDataset::fromJson(parsed->is_array() ? nlohmann::json{{"list", *parsed}} : *parsed);
    if (tolerant && tolerant->list())
      for (const auto& location : *tolerant->list()) use(location);
  }
  return 0;
}
