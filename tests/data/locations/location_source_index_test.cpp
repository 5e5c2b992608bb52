// The dense ids of one API key's location index: handed out in order of first use, shared
// by equal texts whatever their role, never shared by two texts, safe from many threads;
// the indexes of other keys dropped with the memory cache.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "Public/data/records/HXLocation.h"
#include "tests/data/locations/current_api_key.h"

using namespace corvella;

namespace {

// Asks for the texts in one fixed sequence, so each expected id depends on all the steps before
// it.
TEST(DenseIds, RunFromZeroInOrderOfFirstUseAndKeepTheirNumber) {
  corvella::testing::CurrentAPIKey key("dense");
  auto& index = key.index();
  struct Step {
    std::optional<std::string> text;
    std::int32_t id;
  };
  // "room-1" and "Office" come back after other texts and must still answer 0 and 1. The absent
  // text answers -1 and uses up no number, so "toilets" gets 2. The empty string is a text like
  // the others and gets 3.
  for (const auto& step : {Step{"room-1", 0}, Step{"Office", 1}, Step{"room-1", 0}, Step{std::nullopt, -1},
                           Step{"toilets", 2}, Step{"Office", 1}, Step{"", 3}}) {
    EXPECT_EQ(index.intIdforStringId(step.text), step.id) << step.text.value_or("(none)");
  }
  EXPECT_EQ(index.locationIdMap().size(), 4u) << "none enters nothing; known texts do not grow the map";
  EXPECT_EQ(index.stringIdForIntId(1), "Office");
}

TEST(DenseIds, AreNeverSharedByTwoTextsAfterAnUnknownNumberWasAskedFor) {
  corvella::testing::CurrentAPIKey key("unknown-number");
  auto& index = key.index();
  EXPECT_EQ(index.intIdforStringId("a"), 0);
  // Only 0 has been handed out, so 2 is unknown here. Asking for it answers its decimal text and
  // reserves the pair, which is why "2" has the id 2 below instead of the next free number, 1.
  EXPECT_EQ(index.stringIdForIntId(2), "2");
  EXPECT_EQ(index.stringIdForIntId(2), "2") << "the second call gives the same text";
  EXPECT_EQ(index.intIdforStringId("2"), 2) << "the number's text keeps the number";

  // Starts with the ids already taken, 0 by "a" and 2 by "2". The three new texts must then fill
  // 1, 3 and 4: a counter that did not step over 2 would give it out twice, and the insert would
  // fail.
  std::set<std::int32_t> ids{0, 2};
  for (const char* text : {"b", "c", "d"}) {
    const auto id = index.intIdforStringId(std::string(text));
    EXPECT_TRUE(ids.insert(id).second) << text << " got the taken id " << id;
  }
  EXPECT_EQ(ids, (std::set<std::int32_t>{0, 1, 2, 3, 4}));

  // A number whose decimal text already names another id, and a negative number.
  EXPECT_EQ(index.intIdforStringId("9"), 5);
  // "9" already has the id 5, so asking for the number 9 answers the text "9" without moving it.
  // Number to text to id is therefore no round trip here: 9 gives "9", which gives 5.
  EXPECT_EQ(index.stringIdForIntId(9), "9");
  EXPECT_EQ(index.intIdforStringId("9"), 5);
  EXPECT_EQ(index.stringIdForIntId(-4), "-4");
  EXPECT_EQ(index.intIdforStringId("-4"), 6) << "no text is given a negative id";
  // 7 follows directly on 6, so the questions about 9 and -4 used up no numbers.
  EXPECT_EQ(index.intIdforStringId("e"), 7);
}

TEST(DenseIds, AreHandedOutFromManyThreadsWithoutDuplicates) {
  corvella::testing::CurrentAPIKey key("threads");
  HXLocationSourceIndex& shared = key.index();
  constexpr int kThreads = 4, kTexts = 500;
  // Sized before the threads start, and each thread appends only to its own element, so the test's
  // own data needs no lock.
  std::vector<std::vector<std::int32_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&shared, &seen, t] {
      for (int i = 0; i < kTexts; ++i) {
        seen[t].push_back(shared.intIdforStringId("text-" + std::to_string(i)));
        shared.setReadableLocationId("key-" + std::to_string(i), std::to_string(t));
        shared.readableLocationId("key-" + std::to_string(i));
        // For i = 0, 50, 100 and so on, this may ask for a number not yet handed out and so
        // reserve it for its decimal text. The ids of the "text-" entries can then have gaps, so
        // the check below counts distinct ids and expects no fixed range.
        if (i % 50 == 0) shared.stringIdForIntId(i);
      }
    });
  }
  // The ids may be read only after the joins, which make the threads' writes visible here.
  for (auto& thread : threads) thread.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]) << "one text, one id on every thread";
  EXPECT_EQ(std::set<std::int32_t>(seen[0].begin(), seen[0].end()).size(), std::size_t{kTexts});
  // Which thread wrote a key last is left to chance, so only the number of keys is checked, not
  // their values.
  EXPECT_EQ(shared.readableLocationIdMap().size(), std::size_t{kTexts});
}

TEST(LocationIndexes, ArePerKeyAndDroppedWithTheMemoryCache) {
  {
    corvella::testing::CurrentAPIKey key("first");
    auto first = HXLocationSourceIndex::forAPIKey("first");
    auto second = HXLocationSourceIndex::forAPIKey("second");
    EXPECT_EQ(HXLocationSourceIndex::current(), first);
    // Gives the first index an entry, so that a counter shared between keys would show as 1 for
    // "y" in the second.
    first->intIdforStringId("x");
    EXPECT_EQ(second->intIdforStringId("y"), 0) << "each key counts from 0";

    // What the memory cache calls on a memory warning: the current key's index stays.
    HXServices::current()->locations.clearKeyScopedTables(std::string("first"));
    EXPECT_EQ(HXLocationSourceIndex::forAPIKey("first"), first);
    EXPECT_NE(HXLocationSourceIndex::forAPIKey("second"), second);
    // With no key named to be spared, even the current key's index goes.
    HXServices::current()->locations.clearKeyScopedTables(std::nullopt);
    EXPECT_NE(HXLocationSourceIndex::forAPIKey("first"), first);
    EXPECT_EQ(HXLocationSourceIndex::forAPIKey("first")->intIdforStringId("y"), 0)
        << "a key that comes back starts again";
  }
  EXPECT_FALSE(HXLocationSourceIndex::current()) << "no key, no index";
  EXPECT_EQ(HXLocationSourceIndex::currentIntId(std::string("x")), HXLocationSourceIndex::kNoIndexId);
  EXPECT_EQ(HXLocationSourceIndex::currentIntId(std::nullopt), -1);
}

TEST(LocationIndexes, KeepTheReadableIdsTheVenueEntersThroughTheServices) {
  corvella::testing::CurrentAPIKey key("readable");
  // The call names no API key: the entry lands in the index of the key that is current.
  HXServices::current()->locations.setReadableLocationId("cr_v_campus", "venue-1");
  EXPECT_EQ(key.index().readableLocationId("cr_v_campus"), "venue-1");
  EXPECT_FALSE(key.index().readableLocationId("cr_b_nex"));
}

TEST(LocationIndexes, KeepTheLocationLastReadUnderItsDenseId) {
  corvella::testing::CurrentAPIKey key("objects");
  auto older = std::make_shared<HXLocation>();
  older->setLocationId(std::string("room-1"));
  auto newer = std::make_shared<HXLocation>();
  newer->setLocationId(std::string("room-1"));
  // Both locations have the text "room-1" and so share one dense id. Reading crLocation() also
  // registers the location under that id, which is why its result can be ignored further down.
  const std::int32_t id = older->crLocation()->locationId;
  EXPECT_EQ(key.index().locationForCRLocationId(id), older);
  newer->crLocation();
  EXPECT_EQ(key.index().locationForCRLocationId(id), newer);
  older->crLocation();
  EXPECT_EQ(key.index().locationForCRLocationId(id), older) << "every read registers again";
  EXPECT_EQ(key.index().stringIdForIntId(id), "room-1");
}

}  // namespace
