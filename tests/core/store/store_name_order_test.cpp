// The natural order of the stored names as numbers: through registrations, new names in
// every position (also squeezed again and again between the same two), renames,
// deletions and names equal only in natural order.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/search/result_ordering.h"
#include "core/store/location_store.h"
#include "tests/core/support/store_test_support.h"

namespace CRCommon {
namespace {

using testing::makeLocation;

// Every stored location's number agrees with its name: unnamed ones have the largest,
// and two named ones compare as their names do in natural order.
void expectNumbersFollowTheNames(const LocationStore& store, const std::string& step) {
  const auto& ids = store.locationIds();
  const auto& numbers = store.nameOrdersInIdOrder();
  ASSERT_EQ(numbers.size(), ids.size()) << step;
  for (std::size_t a = 0; a < ids.size(); ++a) {
    const TextProperty* nameA = store.findLocation(ids[a])->getTextPropertyNamed(NAME);
    if (!nameA) {
      ASSERT_EQ(numbers[a], NaturalNameOrder::kUnnamed) << step << ": " << ids[a];
      continue;
    }
    for (std::size_t b = 0; b < ids.size(); ++b) {
      const TextProperty* nameB = store.findLocation(ids[b])->getTextPropertyNamed(NAME);
      if (!nameB) continue;
      const int byName = alphanum_comp(nameA->value, nameB->value);
      const int byNumber = numbers[a] < numbers[b] ? -1 : numbers[a] > numbers[b] ? 1 : 0;
      ASSERT_EQ(byNumber, (byName > 0) - (byName < 0))
          << step << ": " << nameA->value << " / " << nameB->value;
    }
  }
}

TEST(StoreNameOrder, NumbersFollowTheNamesThroughEveryChange) {
  LocationStore store;
  std::vector<Location> first;
  for (int id = 0; id < 40; ++id) first.push_back(makeLocation(id, "Room " + std::to_string(40 - id)));
  first.push_back(makeLocation(40, ""));
  store.reload({first});
  expectNumbersFollowTheNames(store, "registered");

  std::int32_t id = 100;
  // After the last, before the first.
  for (int i = 0; i < 50; ++i)
    store.evaluateLocationForDataStore(makeLocation(id++, "Zone " + std::to_string(i)));
  for (int i = 0; i < 50; ++i)
    store.evaluateLocationForDataStore(makeLocation(id++, "A" + std::string(50 - i, 'a')));
  expectNumbersFollowTheNames(store, "at both ends");
  // Each new name between the one before and "Room 3": the room between them halves
  // every time, until every name is numbered again (more than once).
  std::string squeezed = "Room 2 ";
  for (int i = 0; i < 100; ++i) {
    squeezed += 'z';
    store.evaluateLocationForDataStore(makeLocation(id++, squeezed));
  }
  expectNumbersFollowTheNames(store, "squeezed");

  // Names equal only in natural order share a number; renames and deletions.
  store.evaluateLocationForDataStore(makeLocation(id++, "x007y"));
  store.evaluateLocationForDataStore(makeLocation(id++, "x7y"));
  std::mt19937 random(5);
  for (int i = 0; i < 300; ++i) {
    const std::int32_t victim = store.locationIds()[random() % store.locationIds().size()];
    if (i % 3 == 0) {
      store.removeLocation(victim);
    } else {
      store.evaluateLocationForDataStore(
          makeLocation(victim, i % 7 == 0 ? "" : "Hall " + std::to_string(random() % 30)));
    }
  }
  expectNumbersFollowTheNames(store, "renamed and deleted");

  // A registration numbers everything afresh.
  store.reload({first, {makeLocation(40, "Room 1")}});
  expectNumbersFollowTheNames(store, "registered again");
}

}  // namespace
}  // namespace CRCommon
