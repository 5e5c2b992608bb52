// The location store's word index, children table and spatial index, and how they
// follow refreshes and deletions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "core/store/location_store.h"
#include "tests/core/support/store_test_support.h"

namespace CRCommon {
namespace {

using testing::indexedWordsOf;
using testing::makeLocation;
using testing::storeMentions;
using Words = std::map<std::string, int>;

// One value stored as a location's name, and the words it should then stand under. The number
// beside a word counts the location's records there, since a word reached by several routes gets
// one record for each.
struct IndexCase {
  std::string value;
  Words expected;
};

// The expected words follow from three sources: the whole value in lower case, its proper prefixes
// of up to 9 bytes with trailing blanks trimmed, and its words if it has more than one. "Room 12"
// has 7 bytes, so the prefixes have 1 to 6 bytes. "ab" is a single word and gets no record as a
// word, or its count would be 2.
TEST(StoreIndex, IndexesWholeValuePrefixesAndWords) {
  const IndexCase cases[] = {
      // Prefixes of 4 and 5 bytes both end up as "room" (the latter trimmed), plus the word.
      {"Room 12", {{"room 12", 1}, {"r", 1}, {"ro", 1}, {"roo", 1}, {"room", 3}, {"room 1", 1}, {"12", 1}}},
      {"A", {{"a", 1}}},
      {"ab", {{"ab", 1}, {"a", 1}}},
      // 12 bytes, one word: prefixes of 1 to 9 bytes only.
      {"abcdefghijkl",
       {{"abcdefghijkl", 1},
        {"a", 1},
        {"ab", 1},
        {"abc", 1},
        {"abcd", 1},
        {"abcde", 1},
        {"abcdef", 1},
        {"abcdefg", 1},
        {"abcdefgh", 1},
        {"abcdefghi", 1}}},
      // A prefix of blanks only is indexed under the empty word, " x " as " x"; one-byte words
      // are not indexed.
      {" x y", {{" x y", 1}, {"", 1}, {" x", 2}}},
  };
  // A new store for each case keeps the table walked below down to the records of this one value.
  for (const auto& c : cases) {
    LocationStore store;
    store.evaluateLocationForDataStore(makeLocation(7, c.value));
    EXPECT_EQ(indexedWordsOf(store, "name", 7), c.expected) << c.value;
    for (const auto& [word, records] : store.searchIndex().at("name")) {
      // A record carries the byte length of the whole value, not of the word it is filed under:
      // for "Room 12" the record under "r" says 7.
      for (const auto& record : records)
        EXPECT_EQ(record.valueLength, c.value.size()) << c.value << " / " << word;
    }
  }
}

// Neighbouring separators count as one, so " (" leaves no empty word between "room" and "east". A
// separator at the very start or end does leave one, as ")" and the leading comma show, and an
// empty text gives a single empty word.
TEST(StoreIndex, SplitsWordsAtSpacesCommasAndParentheses) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"meeting room (east)", {"meeting", "room", "east", ""}},
      {",a", {"", "a"}},
      {"a  b", {"a", "b"}},
      {"lobby", {"lobby"}},
      {"", {""}},
  };
  // One store answers all the texts, so the later calls run against a cache that the earlier ones
  // have filled.
  LocationStore store;
  for (const auto& [text, words] : cases) EXPECT_EQ(store.getVectorOfWords(text), words) << text;
  // Cached by the text itself: different texts never share an entry.
  EXPECT_EQ(store.getVectorOfWords("a b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(store.getVectorOfWords("a,b"), (std::vector<std::string>{"a", "b"}));
  // The same bytes as "a b" in another order: a cache key that ignored the order would return the
  // words the wrong way round.
  EXPECT_EQ(store.getVectorOfWords("b a"), (std::vector<std::string>{"b", "a"}));
}

TEST(StoreIndex, IndexesKeysAsGivenAliasesAndGroupNames) {
  LocationStore store;
  // Of the groups the location names, only this one yields records. Its key is found despite the
  // capitals, group 4 has no name, the name of group 5 is blank once trimmed, and 99 is not among
  // the groups set.
  Group meetingRooms{3, {}, {{"en", "NAME", "  Meeting Rooms\t"}}, 1};
  Group unnamed{4, {}, {{"en", "title", "x"}}, 1};
  Group blank{5, {}, {{"en", "name", " \t "}}, 1};
  // The groups have to be set before the location is stored, because their names are indexed at
  // that moment.
  store.setGroups({meetingRooms, unnamed, blank});
  Location location = makeLocation(7, "");
  location.properties.push_back({"en", "Floor", "B"});
  location.aliases = {"Big"};
  location.groups = {3, 4, 5, 99};
  store.evaluateLocationForDataStore(location);

  // Values are folded to lower case but property keys are not: "B" is found as "b", while the
  // table is called "Floor" and nothing stands under "floor".
  EXPECT_EQ(indexedWordsOf(store, "Floor", 7), (Words{{"b", 1}}));
  EXPECT_TRUE(indexedWordsOf(store, "floor", 7).empty());
  EXPECT_EQ(indexedWordsOf(store, "alias", 7), (Words{{"big", 1}, {"b", 1}, {"bi", 1}}));
  // Lower-cased and trimmed; "meeting" stands as the prefixes of 7 and 8 bytes and as a word.
  EXPECT_EQ(indexedWordsOf(store, "groupName", 7), (Words{{"meeting rooms", 1},
                                                          {"m", 1},
                                                          {"me", 1},
                                                          {"mee", 1},
                                                          {"meet", 1},
                                                          {"meeti", 1},
                                                          {"meetin", 1},
                                                          {"meeting", 3},
                                                          {"meeting r", 1},
                                                          {"rooms", 1}}));
}

TEST(StoreIndex, RefreshReplacesTheLocationsRecords) {
  LocationStore store;
  store.evaluateLocationForDataStore(makeLocation(9, "Room 12"));  // a neighbour sharing words
  // Storing the same location again must not pile up records. "room" has three records after one
  // store and would have nine after three if the old ones stayed.
  for (int i = 0; i < 3; ++i) store.evaluateLocationForDataStore(makeLocation(7, "Room 12"));
  // The neighbour has the same name and was stored once, so its words are the measure for location
  // 7.
  const Words once = indexedWordsOf(store, "name", 9);
  EXPECT_EQ(indexedWordsOf(store, "name", 7), once);

  store.evaluateLocationForDataStore(makeLocation(7, "Kitchen"));
  const Words renamed = indexedWordsOf(store, "name", 7);
  EXPECT_EQ(renamed.count("room 12"), 0u);
  EXPECT_EQ(renamed.count("room"), 0u);
  EXPECT_EQ(renamed.count("kitchen"), 1u);
  EXPECT_EQ(indexedWordsOf(store, "name", 9), once);  // the neighbour keeps its records
  // A single record: "kitchen" has 7 bytes, its prefixes end at 6, and a value of one word is not
  // indexed again as a word.
  EXPECT_EQ(store.findRecords("name", "kitchen")->size(), 1u);
  // The stored location keeps its text as given; only the index is in lower case.
  EXPECT_EQ(store.findLocation(7)->getTextPropertyNamed("name")->value, "Kitchen");
}

// A refreshed location's records equal those of the same location stored afresh,
// whatever changed; its neighbour's records stay as they were.
TEST(StoreIndex, RefreshEndsWithTheRecordsOfTheNewTexts) {
  // Replaces the whole property list, so the location has exactly the texts given here and no name
  // left over from makeLocation.
  const auto withTexts = [](std::vector<TextProperty> properties, std::vector<std::string> aliases,
                            std::vector<std::int32_t> groups) {
    Location location = makeLocation(7, "");
    location.properties = std::move(properties);
    location.aliases = std::move(aliases);
    location.groups = std::move(groups);
    return location;
  };
  // These two names share the words from "r" to "room 1", where only the value length, 7 or 8,
  // tells an old record from a new one. "room 12" is the whole of the first and a prefix of the
  // second, so one word can hold both lengths for one location.
  const TextProperty room12{"en", "name", "Room 12"};
  const TextProperty room123{"en", "name", "Room 123"};
  const struct {
    const char* name;
    Location before, after;
  } cases[] = {
      {"longer value, same prefixes", withTexts({room12}, {}, {}), withTexts({room123}, {}, {})},
      {"same value twice, then once", withTexts({room12, room12}, {"room 12"}, {}),
       withTexts({room12}, {}, {})},
      {"once, then twice", withTexts({room12}, {}, {}), withTexts({room12, room12}, {}, {})},
      {"texts moved to other keys", withTexts({room12}, {"lab"}, {}),
       withTexts({{"", "floor", "Room 12"}}, {}, {})},
      {"group joined and left", withTexts({room12}, {}, {1}), withTexts({room12}, {}, {2})},
      {"two value lengths under one word, both gone", withTexts({room123, {"da", "name", "room 12"}}, {}, {}),
       withTexts({{"en", "name", "Lab"}}, {}, {})},
      {"everything removed", withTexts({room12}, {"x y"}, {1, 2}), withTexts({}, {}, {})},
  };
  for (const auto& c : cases) {
    // Both group names begin with "room", so changing from group 1 to group 2 keeps those words
    // but must change the value length from 5 to 12.
    const std::vector<Group> groups{{1, {}, {{"", "name", "Rooms"}}, 1},
                                    {2, {}, {{"", "name", "Room 12 wing"}}, 1}};
    LocationStore refreshed;
    refreshed.setGroups(groups);
    // The neighbour has the same texts as the location before its refresh, so the two share every
    // word. A removal that went by word and length without checking the id would take the
    // neighbour's records too.
    Location neighbour = c.before;
    neighbour.locationId = 8;
    // A location that is its own parent has no parent relation, so the copy gets its new id here
    // as well.
    neighbour.parentId = 8;
    refreshed.evaluateLocationForDataStore(neighbour);
    refreshed.evaluateLocationForDataStore(c.before);
    // Taken with both locations stored and before the refresh, so any later difference comes from
    // the refresh alone.
    const auto neighbourRecords = testing::indexedRecordsOf(refreshed, 8);
    refreshed.evaluateLocationForDataStore(c.after);

    LocationStore fresh;
    fresh.setGroups(groups);
    fresh.evaluateLocationForDataStore(c.after);
    EXPECT_EQ(testing::indexedRecordsOf(refreshed, 7), testing::indexedRecordsOf(fresh, 7)) << c.name;
    EXPECT_EQ(testing::indexedRecordsOf(refreshed, 8), neighbourRecords) << c.name;
    // A word whose last record goes must leave the table, not stay behind with an empty list.
    for (const auto& [key, words] : refreshed.searchIndex()) {
      for (const auto& [word, records] : words)
        EXPECT_FALSE(records.empty()) << c.name << ": " << key << "/" << word;
    }
  }
}

// Texts growing and shrinking and locations coming and going, round after round, move
// each location's records around inside the store and give room up; the store still
// ends with the records of a store holding only the final locations, and empties.
TEST(StoreIndex, ManyRefreshesAndDeletionsEndLikeAFreshStore) {
  LocationStore churned;
  std::map<std::int32_t, Location> finalLocations;
  for (int round = 0; round < 40; ++round) {
    for (std::int32_t id = 1; id <= 12; ++id) {
      // Each round deletes two or three of the twelve ids, and the next round stores them again.
      // Round 0 starts with ids 5 and 10, which are not stored yet, so removing an unknown id is
      // covered too.
      if ((id + round) % 5 == 0) {
        churned.removeLocation(id);
        finalLocations.erase(id);
        continue;
      }
      std::string name = "Room " + std::to_string(id);
      // Adds none to three words, so a name grows and shrinks between rounds. Id 3 is "Room 3 w1
      // w2 w3" in round 1 and "Room 3 w3" in round 3.
      for (int word = 0; word < (id * round) % 4; ++word) name += " w" + std::to_string(round + word);
      const Location location = makeLocation(id, name);
      churned.evaluateLocationForDataStore(location);
      finalLocations.insert_or_assign(id, location);
    }
  }
  LocationStore fresh;
  for (const auto& [id, location] : finalLocations) fresh.evaluateLocationForDataStore(location);
  // Goes over all ids, not just the final ones: 1, 6 and 11 are deleted in the last round and must
  // have no records in either store.
  for (std::int32_t id = 1; id <= 12; ++id) {
    EXPECT_EQ(testing::indexedRecordsOf(churned, id), testing::indexedRecordsOf(fresh, id)) << id;
  }
  for (const auto& [id, location] : finalLocations) churned.removeLocation(id);
  EXPECT_TRUE(churned.searchIndex().empty());
  // The index of word lengths is kept beside the word index and has to drop its table for the key
  // as well.
  EXPECT_EQ(churned.wordLengthIndex().find("name"), nullptr);
}

TEST(StoreIndex, UpdateMovingABoxReplacesItsTreeEntry) {
  LocationStore store;
  Location location = makeLocation(7, "Room", 10, 20);
  store.evaluateLocationForDataStore(location);
  // The old entry has to be taken out by the box it was stored with. Looking for it by the new box
  // would miss it and leave two entries in the tree.
  location.geometry.bounds.southwest = Coordinate{9, 19};  // new south-west, same north-east
  store.evaluateLocationForDataStore(location);
  ASSERT_EQ(store.locationTree().size(), 1u);
  const LocationTreeEntry& entry = *store.locationTree().begin();
  EXPECT_EQ(entry.second, 7);
  // The tree has the second component of a Coordinate as its first axis, so the corner {9, 19} is
  // found as 19, 9.
  EXPECT_EQ(entry.first.min_corner().get<0>(), 19);
  EXPECT_EQ(entry.first.min_corner().get<1>(), 9);
  EXPECT_EQ(entry.first.max_corner().get<0>(), 20.001);
  EXPECT_EQ(entry.first.max_corner().get<1>(), 10.001);
  store.removeLocation(7);
  EXPECT_EQ(store.locationTree().size(), 0u);
}

TEST(StoreIndex, DeletionLeavesNothingBehind) {
  LocationStore store;
  store.setGroups({Group{3, {}, {{"en", "name", "Shops"}}, 1}});
  Location parent = makeLocation(1, "Floor 1");
  // The child has something in each table that a deletion must clean: a parent, an alias, a group,
  // a further property and a box.
  Location child = makeLocation(7, "Room 12");
  child.parentId = 1;
  child.aliases = {"r12"};
  child.groups = {3};
  child.properties.push_back({"", "externalid", "X-7"});
  store.evaluateLocationForDataStore(parent);
  store.evaluateLocationForDataStore(child);
  ASSERT_TRUE(storeMentions(store, 7));

  store.removeLocation(7);
  store.removeLocation(42);  // not stored: passed over
  EXPECT_FALSE(storeMentions(store, 7));
  // Location 7 was the only child of 1, so the list of 1 goes with it.
  EXPECT_TRUE(store.children().empty());
  EXPECT_EQ(store.searchIndex().count("alias"), 0u);  // emptied tables go too
  EXPECT_EQ(store.searchIndex().count("groupName"), 0u);
  EXPECT_EQ(indexedWordsOf(store, "name", 1).count("floor 1"), 1u);
  EXPECT_EQ(store.locationIds(), (std::vector<std::int32_t>{1}));
  EXPECT_TRUE(testing::idOrderInStep(store));
}

TEST(StoreIndex, ChildrenFollowTheCurrentParent) {
  LocationStore store;
  Location child = makeLocation(7, "Room");
  child.parentId = 1;
  store.evaluateLocationForDataStore(child);
  Location sibling = makeLocation(8, "Room");
  sibling.parentId = 1;
  store.evaluateLocationForDataStore(sibling);
  // Taking the child out of the list and adding it again would put it last and give 8, 7.
  store.evaluateLocationForDataStore(child);  // same parent: keeps its place
  EXPECT_EQ(store.children().at(1), (std::vector<std::int32_t>{7, 8}));

  child.parentId = 2;
  store.evaluateLocationForDataStore(child);
  EXPECT_EQ(store.children().at(1), (std::vector<std::int32_t>{8}));
  EXPECT_EQ(store.children().at(2), (std::vector<std::int32_t>{7}));

  child.parentId = 7;  // its own parent: no relation
  store.evaluateLocationForDataStore(child);
  // A parent that loses its last child loses its entry too, and a location naming itself does not
  // get one.
  EXPECT_EQ(store.children().count(2), 0u);
  EXPECT_EQ(store.children().count(7), 0u);
}

TEST(StoreIndex, BoxesAreOrderedOrLeftOutOfTheSpatialIndex) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    // The north-east corner comes first in these bounds, the south-west corner second.
    CoordinateBounds bounds;
    bool inTree;
  } cases[] = {
      {{{10, 20}, {11, 21}}, true},  // south-west north-east of north-east: corners swapped
      {{{nan, 20}, {9, 19}}, false},
      {{{10, inf}, {9, 19}}, false},
  };
  for (const auto& c : cases) {
    LocationStore store;
    Location location = makeLocation(7, "Room");
    location.geometry.bounds = c.bounds;
    store.evaluateLocationForDataStore(location);
    // Storing twice shows that a refresh copes with a location that has no tree entry to replace,
    // and that a swapped box is still found and replaced, not doubled.
    store.evaluateLocationForDataStore(location);
    // Bounds that are not finite only keep the location out of the tree; it is stored all the
    // same.
    ASSERT_NE(store.findLocation(7), nullptr);
    EXPECT_EQ(store.locationTree().size(), c.inTree ? 1u : 0u);
    if (c.inTree) {
      const LocationBox& box = store.locationTree().begin()->first;
      EXPECT_EQ(box.min_corner().get<0>(), 20);
      EXPECT_EQ(box.min_corner().get<1>(), 10);
      EXPECT_EQ(box.max_corner().get<0>(), 21);
      EXPECT_EQ(box.max_corner().get<1>(), 11);
    }
    // Becoming valid puts it into the index; deleting takes it out again.
    location.geometry.bounds = {{1, 1}, {0, 0}};
    store.evaluateLocationForDataStore(location);
    EXPECT_EQ(store.locationTree().size(), 1u);
    store.removeLocation(7);
    EXPECT_EQ(store.locationTree().size(), 0u);
  }
}

// The whole key must match, so "names" is passed over though it comes first, and "nam" finds
// nothing. Of several matches the first in the list is returned, and without a match the result is
// null.
TEST(StoreRecords, FindsTextPropertiesByKeyIgnoringCase) {
  const std::vector<TextProperty> properties = {
      {"en", "names", "plural"}, {"en", "Name", "first"}, {"de", "NAME", "second"}};
  EXPECT_EQ(findTextPropertyNamed(properties, "NAME")->value, "first");
  EXPECT_EQ(findTextPropertyNamed(properties, "name")->value, "first");
  EXPECT_EQ(findTextPropertyNamed(properties, "nam"), nullptr);
  EXPECT_EQ(findTextPropertyNamed({}, "name"), nullptr);
  // The two accented letters differ only by 0x20 in their last UTF-8 byte, just as "A" and "a" do,
  // so folding bytes without a check for ASCII would match them.
  const std::vector<TextProperty> accented = {{"", "\xC3\x89tage", "x"}};
  EXPECT_EQ(findTextPropertyNamed(accented, "\xC3\xA9tage"), nullptr);  // only ASCII folds
}

// One component is enough, as the first is zero in both cases. The limit lies between 1e-17 and
// 1e-15, so a search near the origin needs a small offset such as 1e-12 to count as having a near
// point.
TEST(StoreRecords, NearPointNeedsAComponentBeyondTheEpsilon) {
  Query query;
  query.near = Coordinate{0.0, 1e-17};
  EXPECT_FALSE(query.hasNearPoint());
  query.near = Coordinate{0.0, 1e-15};
  EXPECT_TRUE(query.hasNearPoint());
}

}  // namespace
}  // namespace CRCommon
