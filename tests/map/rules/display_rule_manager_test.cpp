// The display-rule manager: which rule is in force for a location (effective and resolved),
// the merge that completes rules, location-specific rules, and 2D-model images loaded over
// HTTP from a loopback server, scaled down, kept and answered from memory.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "Public/data/records/HXLocation.h"
#include "map/rules/HXDisplayRuleManager.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_loop.h"
#include "platform/graphics/image.h"
#include "tests/map/rules/http_image_provider.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using Rule = std::shared_ptr<HXLocationDisplayRule>;
using Mode = HXDisplayRuleManager::MergeMode;

// Setting a name also sets the clustering group to that name, so a rule made here starts with a
// group; the merge table uses unnamed rules to start without one.
Rule namedRule(const std::string& name) {
  auto rule = std::make_shared<HXLocationDisplayRule>();
  rule->setName(name);
  return rule;
}

std::shared_ptr<HXLocation> location(std::optional<std::string> id, std::optional<std::string> type) {
  auto l = std::make_shared<HXLocation>();
  l->setLocationId(std::move(id));
  l->setType(std::move(type));
  return l;
}

class DisplayRuleManagerTest : public ::testing::Test {
 protected:
  // The default and the type rule set different things, so a value tells where it came from: a
  // zoom of 18 and the label come from the default, a label width of 80 from the Office rule.
  void SetUp() override {
    defaultRule->setZOn(18);
    defaultRule->setVisible(true);
    defaultRule->setShowIcon(true);
    defaultRule->setLabel(std::string("{{name}}"));
    defaultRule->setShowLabel(true);
    defaultRule->setClusteringId(std::string("default-group"));
    defaultRule->setHighlightStrokeWidth(3);
    manager->setDefaultDisplayRule(defaultRule);
    officeRule->setLabelMaxWidth(80);
    manager->setDisplayRuleForTypeName(officeRule, "Office");
  }

  // Declared first, so it is made before the manager and destroyed after it.
  TestPlatform platform;
  std::shared_ptr<HXDisplayRuleManager> manager = std::make_shared<HXDisplayRuleManager>(nullptr);
  Rule defaultRule = namedRule("default");
  Rule officeRule = namedRule("Office");
};

TEST_F(DisplayRuleManagerTest, EffectiveRuleIsTheLocationsOwnThenItsTypesCurrentThenTheDefault) {
  auto specific = namedRule("specific");
  auto own = namedRule("own");

  auto withSpecific = location("a", "office");
  withSpecific->setDisplayRule(own);
  ASSERT_TRUE(manager->setDisplayRuleForLocation(specific, *withSpecific));
  EXPECT_EQ(manager->getEffectiveDisplayRuleForLocation(*withSpecific), specific);

  auto withOwn = location("b", "office");
  withOwn->setDisplayRule(own);
  EXPECT_EQ(manager->getEffectiveDisplayRuleForLocation(*withOwn), own);

  // A rule that is the type rule is not the location's own: the type's current rule wins.
  auto sharingType = location("c", "OFFICE");
  // Resolving stores the type's rule object on the location. Once the type gets a new rule, that
  // pointer is out of date, and taking it for the location's own rule would keep the old one in
  // force.
  manager->resolveDisplayRuleForLocation(*sharingType);
  ASSERT_EQ(sharingType->displayRule(), officeRule);
  auto replacement = namedRule("Office");
  manager->setDisplayRuleForTypeName(replacement, "Office");
  EXPECT_EQ(manager->getDisplayRuleForTypeName("office"), replacement);
  EXPECT_EQ(manager->getEffectiveDisplayRuleForLocation(*sharingType), replacement);

  EXPECT_EQ(manager->getEffectiveDisplayRuleForLocation(*location("d", std::nullopt)), defaultRule);
  EXPECT_EQ(manager->getEffectiveDisplayRuleForLocation(*location("e", "Kitchen")), defaultRule);
}

TEST_F(DisplayRuleManagerTest, ResolutionCompletesTheTypeRuleFullyAndTheOwnRulePartially) {
  auto own = namedRule("own");
  own->setDisplayRank(4);
  auto l = location("a", "Office");
  l->setDisplayRule(own);

  // Two merges run in order: the default completes the type rule in place, then the type rule
  // completes the location's rule. The order matters, since the zoom of 18 and the label reach the
  // own rule by way of the Office rule.
  auto resolved = manager->resolveDisplayRuleForLocation(*l);
  EXPECT_EQ(resolved, own);
  EXPECT_EQ(l->typeDisplayRule(), officeRule);
  // The type rule, completed from the default in full mode: switches, highlight, group.
  EXPECT_EQ(officeRule->zOn(), 18);
  EXPECT_TRUE(officeRule->visible());
  EXPECT_EQ(officeRule->highlightStrokeWidth(), 3);
  EXPECT_EQ(officeRule->clusteringId(), "Office");  // its own name, set with the name
  // The location's rule, completed from the type rule in partial mode.
  EXPECT_EQ(own->zOn(), 18);
  EXPECT_EQ(own->labelMaxWidth(), 80u);
  EXPECT_EQ(own->label(), "{{name}}");
  // A partial merge leaves the switches alone, so they stay off although the type rule now has
  // them on.
  EXPECT_FALSE(own->visible());
  EXPECT_FALSE(own->showIcon());
  EXPECT_FALSE(own->highlightStrokeWidth());
  EXPECT_EQ(own->clusteringId(), "own");

  // Without a rule of its own the location shares its type rule object.
  auto bare = location("b", "office");
  EXPECT_EQ(manager->resolveDisplayRuleForLocation(*bare), officeRule);
  // The location holds the type rule itself, not a copy, so a change made through this pointer
  // reaches the other locations that share it.
  EXPECT_EQ(bare->displayRule(), officeRule);
  // Without a type rule: the default.
  auto untyped = location("c", "Kitchen");
  EXPECT_EQ(manager->resolveDisplayRuleForLocation(*untyped), defaultRule);
}

TEST_F(DisplayRuleManagerTest, LocationSpecificRuleIsResolvedOnlyWhenItsZoomRangeIsZeroToZero) {
  auto plain = namedRule("plain");
  auto l = location("a", "Office");
  EXPECT_TRUE(manager->setDisplayRuleForLocation(plain, *l));
  EXPECT_EQ(manager->getEffectiveDisplayRuleForLocation(*l), plain);
  // The effective lookup returns the location-specific rule, but resolving answers with the rule
  // stored on the location, which is a different object.
  EXPECT_EQ(manager->resolveDisplayRuleForLocation(*l), l->displayRule());
  EXPECT_NE(l->displayRule(), plain);

  auto zeroRange = namedRule("zero");
  // Both ends are set to 0 explicitly. A zero zoom counts as set, so completing the rule does not
  // replace it with the default's 18, and the range is still 0 to 0 when the location is resolved.
  zeroRange->setZOn(0);
  zeroRange->setZOff(0);
  auto m = location("b", "Office");
  EXPECT_TRUE(manager->setDisplayRuleForLocation(zeroRange, *m));
  EXPECT_EQ(manager->resolveDisplayRuleForLocation(*m), zeroRange);
}

TEST_F(DisplayRuleManagerTest, SettingTheSameLocationRuleTwiceAnswersYesThenNoAndFillsItsUnsetSettings) {
  auto rule = namedRule("mine");
  auto l = location("a", "Office");
  EXPECT_TRUE(manager->setDisplayRuleForLocation(rule, *l));
  EXPECT_FALSE(manager->setDisplayRuleForLocation(rule, *l));
  // The rule is completed at the moment it is set, without a resolve call: 18 from the default, 80
  // from the Office rule. The visible switch is taken too, unlike in a partial merge.
  EXPECT_EQ(rule->zOn(), 18);
  EXPECT_EQ(rule->labelMaxWidth(), 80u);
  EXPECT_TRUE(rule->visible());

  EXPECT_EQ(manager->resetDisplayRuleForLocation(*l), rule);
  // The first reset hands back the removed rule; the second finds no entry and answers null.
  EXPECT_EQ(manager->resetDisplayRuleForLocation(*l), nullptr);
  EXPECT_EQ(rule->zOn(), 18);  // what the merge filled in stays
  EXPECT_NE(manager->getEffectiveDisplayRuleForLocation(*l), rule);

  // Here there is no location object and so no type at hand. The rule is stored under the id, and
  // a location made later with that id finds it.
  EXPECT_TRUE(manager->setDisplayRuleForLocationId(rule, "b"));
  EXPECT_FALSE(manager->setDisplayRuleForLocationId(rule, "b"));
  EXPECT_EQ(manager->getEffectiveDisplayRuleForLocation(*location("b", "Office")), rule);
}

// The rules are kept by location id: a location without one must get no entry, or every
// id-less location would share the rule set for one of them.
TEST_F(DisplayRuleManagerTest, LocationWithoutIdGetsNoLocationSpecificRule) {
  auto rule = namedRule("mine");
  auto idless = location(std::nullopt, "Office");
  EXPECT_FALSE(manager->setDisplayRuleForLocation(rule, *idless));
  EXPECT_NE(manager->getEffectiveDisplayRuleForLocation(*idless), rule);
  auto other = location(std::nullopt, "Office");
  EXPECT_EQ(manager->getEffectiveDisplayRuleForLocation(*other), officeRule);
  EXPECT_EQ(manager->resetDisplayRuleForLocation(*other), nullptr);
  // An empty id is an id of its own and does not reach id-less locations.
  auto emptyId = location(std::string(), "Office");
  EXPECT_TRUE(manager->setDisplayRuleForLocation(rule, *emptyId));
  EXPECT_EQ(manager->getEffectiveDisplayRuleForLocation(*other), officeRule);
}

// The resolution table of the merge: what a partial and a full merge take.
TEST(DisplayRuleMergeTest, PartialAndFullMergesTakeWhatTheTableSays) {
  TestPlatform platform;
  struct Case {
    const char* what;
    Mode mode;
    std::function<void(HXLocationDisplayRule& target)> prepare;
    std::function<void(const HXLocationDisplayRule& target)> check;
    // The polygon switch remembers whether it was set, so an explicit false is kept where an
    // untouched one is filled.
    bool sourceSetsPolygon = false;
  };
  // Partial mode fills what the target has not set, and a set value counts even when it is empty
  // or 0. Outline is different: the target's true gives way to the source's false.
  const std::vector<Case> cases = {
      {"empty label is set and kept", Mode::Partial, [](auto& t) { t.setLabel(std::string()); },
       [](const auto& t) { EXPECT_EQ(t.label(), ""); }},
      {"absent label is filled", Mode::Partial, [](auto&) {},
       [](const auto& t) { EXPECT_EQ(t.label(), "{{name}}"); }},
      {"a zero zoom is set and kept", Mode::Partial, [](auto& t) { t.setZOn(0); },
       [](const auto& t) { EXPECT_EQ(t.zOn(), 0); }},
      {"outline follows the source", Mode::Partial, [](auto& t) { t.setShowOutline(true); },
       [](const auto& t) { EXPECT_FALSE(t.showOutline()); }},
      {"partial takes no highlight, switches or group", Mode::Partial, [](auto& t) { t.setDisplayRank(5); },
       [](const auto& t) {
         EXPECT_FALSE(t.highlightFillColor());
         EXPECT_FALSE(t.showIcon());
         EXPECT_FALSE(t.showLabel());
         EXPECT_FALSE(t.clusteringId());
       }},
      {"full takes the highlight", Mode::Full, [](auto&) {},
       [](const auto& t) {
         EXPECT_EQ(t.highlightFillColor(), (HXRuleColor{1, 0, 0, 1}));
       }},
      {"unranked rule stays without group", Mode::Full, [](auto&) {},
       [](const auto& t) {
         // With rank 0 the target takes neither the group nor the source's rank of 9.
         EXPECT_FALSE(t.clusteringId());
         EXPECT_EQ(t.displayRank(), 0);
       }},
      {"ranked rule joins the source's group and rank", Mode::Full, [](auto& t) { t.setDisplayRank(5); },
       [](const auto& t) {
         // A nonzero rank of its own lets the target in: it takes the group, and its 5 is replaced
         // by 9.
         EXPECT_EQ(t.clusteringId(), "group");
         EXPECT_EQ(t.displayRank(), 9);
       }},
      {"all switches off take the source's", Mode::Full, [](auto&) {},
       [](const auto& t) {
         // The three switches are judged together: with all off, all are taken; with one on, as in
         // the next row, the other two stay off.
         EXPECT_TRUE(t.visible());
         EXPECT_TRUE(t.showIcon());
         EXPECT_TRUE(t.showLabel());
       }},
      {"one switch on keeps its own", Mode::Full, [](auto& t) { t.setShowIcon(true); },
       [](const auto& t) {
         EXPECT_TRUE(t.showIcon());
         EXPECT_FALSE(t.showLabel());
         EXPECT_FALSE(t.visible());
       }},
      {"polygon switch set by the target is kept", Mode::Partial, [](auto& t) { t.setShowPolygon(false); },
       [](const auto& t) { EXPECT_FALSE(t.showPolygon()); }, true},
      {"polygon switch set by the source is taken", Mode::Partial, [](auto&) {},
       [](const auto& t) { EXPECT_TRUE(t.showPolygon()); }, true},
      {"polygon switch left unset by the source is not", Mode::Partial, [](auto&) {},
       [](const auto& t) { EXPECT_FALSE(t.didSetShowPolygon()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Left unnamed, as is the target, because a name would bring a group of its own into the group
    // cases.
    auto source = std::make_shared<HXLocationDisplayRule>();
    source->setLabel(std::string("{{name}}"));
    source->setZOn(17);
    source->setVisible(true);
    source->setShowIcon(true);
    source->setShowLabel(true);
    if (c.sourceSetsPolygon) source->setShowPolygon(true);
    source->setHighlightFillColor(HXRuleColor{1, 0, 0, 1});
    source->setClusteringId(std::string("group"));
    source->setDisplayRank(9);
    source->setIconSize({24, 24});
    auto target = std::make_shared<HXLocationDisplayRule>();
    c.prepare(*target);
    const auto countBefore = target->changeCountForPropertiesAffectingLocationDisplay();
    HXDisplayRuleManager::mergeDisplayRule(*source, *target, c.mode);
    c.check(*target);
    // The merge's assignments are not counted, and counting goes on afterwards.
    EXPECT_EQ(target->changeCountForPropertiesAffectingLocationDisplay(), countBefore);
    // Shows that counting is on again after the merge: one setter call must add exactly 1.
    target->setZOff(20);
    EXPECT_EQ(target->changeCountForPropertiesAffectingLocationDisplay(), countBefore + 1);
  }
}

class Model2DImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 2000 by 1000 exceeds the limit of 500 used below, 400 by 300 lies within it, and the last
    // path fails with a 404.
    server.answer("GET", "/wide.png", LoopbackAnswer::ok(pngOf(2000, 1000), "image/png"));
    server.answer("GET", "/small.png", LoopbackAnswer::ok(pngOf(400, 300), "image/png"));
    server.answer("GET", "/missing.png", LoopbackAnswer::withStatus(404));
  }

  struct Answer {
    HXImagePtr image;
    bool onMainThread = false;
    bool beforeReturn = false;
    int calls = 0;
  };
  Answer ask(const std::string& path, double limit) {
    // Shared pointers captured by value keep this state alive if a further callback comes after
    // this function has returned.
    auto answer = std::make_shared<Answer>();
    auto mutex = std::make_shared<std::mutex>();
    auto returned = std::make_shared<std::atomic<bool>>(false);
    manager->model2DImageForURL(server.url(path), limit, [=](HXImagePtr image) {
      std::lock_guard lock(*mutex);
      answer->image = std::move(image);
      answer->onMainThread = platform::isMainThread();
      answer->beforeReturn = !returned->load();
      ++answer->calls;
    });
    // Set once the call is back; a callback that ran inside it has read false and recorded
    // beforeReturn as true.
    returned->store(true);
    // A loaded image is delivered on the main thread, so the main loop has to run here for the
    // callback to arrive.
    EXPECT_TRUE(platform.runMainUntil([&] {
      std::lock_guard lock(*mutex);
      return answer->calls > 0;
    }));
    // Lets leftover work finish before counting, so a second callback would show up as 2.
    platform.settle();
    std::lock_guard lock(*mutex);
    EXPECT_EQ(answer->calls, 1);
    return *answer;
  }

  TestPlatform platform;
  LoopbackServer server;
  // The manager's factory returns this same object, so its request count tells whether an answer
  // came over HTTP or from memory.
  std::shared_ptr<HttpImageProvider> provider = std::make_shared<HttpImageProvider>();
  std::shared_ptr<HXDisplayRuleManager> manager =
      std::make_shared<HXDisplayRuleManager>([p = provider] { return p; });
};

TEST_F(Model2DImageTest, LargeModelImageIsKeptAtItsDrawnSizeAndAnsweredFromMemoryOnTheCallingThread) {
  const auto first = ask("/wide.png", 500);
  ASSERT_TRUE(first.image);
  EXPECT_TRUE(first.onMainThread);
  EXPECT_FALSE(first.beforeReturn);
  // The longer side is brought to the limit: 500 / 2000 = 0.25, so 1000 becomes 250 and the
  // proportions hold.
  EXPECT_EQ(first.image->pixelWidth(), 500);
  EXPECT_EQ(first.image->pixelHeight(), 250);
  EXPECT_DOUBLE_EQ(first.image->scale(), 1.0);

  // From memory: on the asking thread (here a background one), before the call returns,
  // without another request.
  std::shared_ptr<Answer> second = std::make_shared<Answer>();
  // Capturing by reference works because the callback is expected inside the call, and the thread
  // is joined before the locals go.
  std::thread asker([&] {
    manager->model2DImageForURL(server.url("/wide.png"), 500, [&](HXImagePtr image) {
      second->image = std::move(image);
      second->onMainThread = platform::isMainThread();
      ++second->calls;
    });
  });
  asker.join();
  // Read straight after the join, with no main loop run in between: an answer posted for later
  // would leave 0 here.
  EXPECT_EQ(second->calls, 1);
  EXPECT_EQ(second->image, first.image);
  EXPECT_EQ(provider->requests.load(), 1);
}

TEST_F(Model2DImageTest, ImageWithinTheLimitIsKeptUnchanged) {
  const auto answer = ask("/small.png", 500);
  ASSERT_TRUE(answer.image);
  EXPECT_EQ(answer.image->pixelWidth(), 400);
  EXPECT_EQ(answer.image->pixelHeight(), 300);
}

TEST_F(Model2DImageTest, FailedLoadAnswersNoneOnceAndIsAskedForAgainLater) {
  EXPECT_FALSE(ask("/missing.png", 500).image);
  EXPECT_FALSE(ask("/missing.png", 500).image);
  // One request for each ask: a failed load leaves nothing in memory that could answer the second.
  EXPECT_EQ(provider->requests.load(), 2);
}

TEST_F(Model2DImageTest, WithoutAnImageProviderTheAnswerIsNone) {
  auto bare = std::make_shared<HXDisplayRuleManager>(nullptr);
  int calls = 0;
  bare->model2DImageForURL(server.url("/wide.png"), 500, [&](HXImagePtr image) {
    EXPECT_FALSE(image);
    ++calls;
  });
  // Checked directly after the call, so the answer has to come before it returns.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace corvella::testing
