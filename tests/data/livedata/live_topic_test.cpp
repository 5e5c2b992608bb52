// Live topics: their text, escaped text and parsing, the levels they refuse, criteria
// matching and equality.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Public/data/LiveData/HXLiveTopicCriteria.h"
#include "Public/data/LiveData/HXLiveUpdateTopic.h"

namespace corvella {
namespace {

// A data-set id as the backend makes them: 24 characters or more are taken as they are.
const std::string D = "5f3c8e1a9b2d4c6e8f0a1b2c";

using Levels = HXLiveUpdateTopic::Levels;
using Level = std::optional<std::string>;
// Reads as a wildcard in the level lists below, and as the expected value of a level that a topic
// leaves open.
constexpr std::nullopt_t _ = std::nullopt;

// Levels from the data set on; the ones not given are wildcards.
Levels L(Level d, Level v = _, Level b = _, Level f = _, Level r = _, Level l = _, Level t = _) {
  // The order is data set, venue, building, floor, room, location, domain type, so L(D, _, _, "F")
  // sets the floor and leaves the other five levels after the data set open.
  return {std::move(d), std::move(v), std::move(b), std::move(f), std::move(r), std::move(l), std::move(t)};
}

// A run of open levels at the end becomes one "#", while an open level with a set level after it
// stays "+". For L(D, _, _, "F") the venue and building give "+/+" and the three levels after the
// floor give "#". A set domain type is the last level, so those cases never end in "#".
TEST(LiveTopic, TextWritesWildcardsAndCollapsesTrailingOnes) {
  struct Case {
    Levels levels;
    std::string text;
  };
  const Case cases[] = {
      {L(D, "V", _, _, _, _, "count"), D + "/V/+/+/+/+/count"},
      {L(D, "V"), D + "/V/#"},
      {L(D, "V1", "B1", "F1", "R1", "L1", "occupancy"), D + "/V1/B1/F1/R1/L1/occupancy"},
      {L(D), D + "/#"},
      {L(D, _, _, "F"), D + "/+/+/F/#"},
      {L(D, _, _, _, _, _, "co2"), D + "/+/+/+/+/+/co2"},
      // One-character ids are ids, not wildcards.
      {L(D, "7", "b", "0"), D + "/7/b/0/#"},
  };
  for (const auto& c : cases) {
    auto topic = HXLiveUpdateTopic::initWithLevels(c.levels);
    ASSERT_TRUE(topic) << c.text;
    EXPECT_EQ(topic->topicString(), c.text);
    EXPECT_EQ(topic->debugDescription(), c.text);
    // Reading the text back gives the same topic.
    auto parsed = HXLiveUpdateTopic::initWithTopicString(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->topicString(), c.text);
    EXPECT_TRUE(*parsed == *topic);
    // Topics that compare equal must hash alike, or a hashed container would hold the same topic
    // twice.
    EXPECT_EQ(parsed->hash(), topic->hash());
  }
}

TEST(LiveTopic, ParsingTakesWholeWildcardsAsWildcardsAndIgnoresExtraLevels) {
  // Only four levels are given: the "+" and the three missing ones all read as open, and the text
  // written back gains a closing "#".
  auto topic = HXLiveUpdateTopic::initWithTopicString(D + "/V/+/F");
  ASSERT_TRUE(topic);
  EXPECT_EQ(topic->venueId(), "V");
  EXPECT_EQ(topic->buildingId(), _);
  EXPECT_EQ(topic->floorId(), "F");
  EXPECT_EQ(topic->roomId(), _);
  EXPECT_EQ(topic->locationId(), _);
  EXPECT_EQ(topic->domainType(), _);
  EXPECT_EQ(topic->topicString(), D + "/V/+/F/#");
  // The domain type is the seventh level; "extra" and "levels" come after it and are dropped
  // rather than making the parse fail.
  auto longer = HXLiveUpdateTopic::initWithTopicString(D + "/V/B/F/R/L/count/extra/levels");
  ASSERT_TRUE(longer);
  EXPECT_EQ(longer->topicString(), D + "/V/B/F/R/L/count");
}

// No text from a message, from JSON or from a caller can widen or redirect a topic.
TEST(LiveTopic, LevelsThatCouldChangeTheTopicAreRefused) {
  // The length is passed for the last text because a plain literal would end at its NUL byte and
  // leave just "a", which is a valid level.
  for (const std::string& bad : std::vector<std::string>{"", "a/b", "a+", "#b", std::string("a\0b", 3)}) {
    // The same bad text is tried as a venue in a level list, as a location given to a builder and
    // as a room in JSON. Each way must give a null pointer, so callers have to check the result
    // before using it.
    EXPECT_FALSE(HXLiveUpdateTopic::initWithLevels(L(D, bad))) << bad;
    EXPECT_FALSE(HXLiveUpdateTopic::initWithLevels(L(D))->location(bad)) << bad;
    EXPECT_FALSE(HXLiveUpdateTopic::initWithJsonValue({{"datasetId", D}, {"roomId", bad}})) << bad;
  }
  // In order: an empty venue level, a "+" inside a longer level, a "#" with text after it, and a
  // NUL byte at the end of a level.
  for (const std::string& text :
       std::vector<std::string>{D + "//B", D + "/V/B+/F", D + "/V/#x", D + "/" + std::string("V\0", 2)})
    EXPECT_FALSE(HXLiveUpdateTopic::initWithTopicString(text)) << text;
  EXPECT_FALSE(HXLiveUpdateTopic::initWithJsonValue(nlohmann::json::array()));
}

TEST(LiveTopic, JsonGivesTheFirstSixLevelsAndTextsOnly) {
  // The building is a number, not a text, so it reads as open. The domain type is the seventh
  // level and is not taken from JSON, so the text ends in "#" and not in "count".
  auto topic = HXLiveUpdateTopic::initWithJsonValue(
      {{"datasetId", D}, {"venueId", "V"}, {"buildingId", 12}, {"floorId", "1"}, {"domainType", "count"}});
  ASSERT_TRUE(topic);
  EXPECT_EQ(topic->topicString(), D + "/V/+/1/#");
}

TEST(LiveTopic, EscapedTextEncodesSlashesAndWildcards) {
  auto topic = HXLiveUpdateTopic::initWithLevels(L(D));
  EXPECT_EQ(topic->topicStringUrlEscaped(), D + "%2F%23");
  // The id's own "&" and "=" are escaped along with the separators, to %26 and %3D, so the whole
  // topic can stand as one query value.
  auto floor = HXLiveUpdateTopic::initWithLevels(L(D, _, _, "F&x=1"));
  EXPECT_EQ(floor->topicStringUrlEscaped(), D + "%2F%2B%2F%2B%2FF%26x%3D1%2F%23");
}

TEST(LiveTopic, BuildersGiveNewTopicsOfTheirOwnClass) {
  const auto criteria = HXLiveTopicCriteria::initWithLevels(L(D));
  // Each builder call returns a new topic, so the calls chain; the class of the first topic has to
  // survive both steps.
  auto typed = criteria->domainType("occupancy")->floor("F1");
  ASSERT_TRUE(typed);
  EXPECT_TRUE(std::dynamic_pointer_cast<HXLiveTopicCriteria>(typed));
  EXPECT_EQ(typed->topicString(), D + "/+/+/F1/+/+/occupancy");
  EXPECT_EQ(criteria->topicString(), D + "/#") << "the topic a builder starts from stays as it was";
  auto plain = HXLiveUpdateTopic().dataset(D)->venue("V");
  EXPECT_FALSE(std::dynamic_pointer_cast<HXLiveTopicCriteria>(plain));
  // Giving a builder no value opens the level again, which is how a venue is taken back out of a
  // topic.
  EXPECT_EQ(plain->venue(_)->topicString(), D + "/#");
}

TEST(LiveTopic, CriteriaMatchByDataSetAndLevelsButNotByDomainType) {
  const auto topic = HXLiveUpdateTopic::initWithLevels(L(D, "V", "B", "F", "R", "L", "count"));
  struct Case {
    Levels criteria;
    bool matches;
  };
  // Open criteria levels match anything and set ones must be equal. The second case asks for co2
  // where the topic has count and still matches, since the first six levels agree; "W" against "V"
  // fails on the venue alone.
  for (const auto& c : {Case{L(D), true}, Case{L(D, "V", "B", "F", "R", "L", "co2"), true},
                        Case{L(D, _, _, "F"), true}, Case{L(D, "W"), false},
                        Case{L(D, _, _, _, _, "L2"), false}, Case{L("6f3c8e1a9b2d4c6e8f0a1b2c"), false}}) {
    EXPECT_EQ(topic->matchesCriteria(*HXLiveTopicCriteria::initWithLevels(c.criteria)), c.matches)
        << HXLiveTopicCriteria::initWithLevels(c.criteria)->topicString();
  }
}

TEST(LiveTopic, EqualityComparesTheTexts) {
  const auto a = HXLiveUpdateTopic::initWithLevels(L(D, "V"));
  // One topic is built from levels and the other parsed, so equality rests on the resulting text
  // and not on how the topic was made.
  const auto b = HXLiveUpdateTopic::initWithTopicString(D + "/V/#");
  const auto c = HXLiveUpdateTopic::initWithTopicString(D + "/V/+/+/+/+/count");
  EXPECT_TRUE(*a == *b);
  EXPECT_FALSE(*a == *c);
  EXPECT_EQ(a->hash(), b->hash());
}

}  // namespace
}  // namespace corvella
