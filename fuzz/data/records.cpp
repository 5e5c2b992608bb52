// Outside bytes as a sync answer of the content records: venues (each also as a location),
// buildings (each with its floors), categories, the solution and app data. A reader that
// gives no record must say why.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Public/data/records/HXAppData.h"
#include "Public/data/records/HXCategories.h"
#include "Public/data/records/HXLocation.h"
#include "Public/data/records/HXSolution.h"
#include "Public/data/records/HXVenueCollection.h"
#include "fuzz/fuzz_entry.h"

namespace {

using corvella::HXError;

void requireReason(bool read, const HXError& error) {
  if (!read && error.domain.empty()) __builtin_trap();  // a failure always says why
}

}  // namespace

CORVELLA_FUZZ_ENTRY(records) {
  using namespace corvella;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  HXError error;
  auto venues = HXVenueCollection::initWithData(bytes, &error);
  requireReason(venues != nullptr, error);
  if (venues) {
    for (const auto& venue : venues->venues()) {
      (void)venue->getDefaultStyle();
      if (auto location = venue->getLocation()) {
        (void)location->copy();
        (void)location->getCoordinateBounds();
      }
    }
  }

  error = {};
  auto buildings = HXBuildingCollection::initWithData(bytes, &error);
  requireReason(buildings != nullptr, error);
  if (buildings) {
    for (const auto& building : buildings->buildings()) {
      (void)building->getFloorArray();
      (void)building->getFloor();
    }
  }

  error = {};
  requireReason(HXCategories::initWithData(bytes, &error) != nullptr, error);
  error = {};
  requireReason(platform::readJsonRecordFromText<HXSolution>(bytes, &error) != nullptr, error);
  error = {};
  requireReason(platform::readJsonRecordFromText<HXAppData>(bytes, &error) != nullptr, error);
  return 0;
}
