// The map control's cluster markers: a redraw's clusters on the map with their counts and
// none of their members' icons, markers reused only where one current marker matches,
// cluster sizes and images from the application's delegate or the SDK's, the debug views.
//
// The redraw pipeline is driven here by hand: the overlap stages on records made as it
// makes them, the members' opacities set from their records, then the apply step's
// cluster part (`applyClusterRecords`).
#include <gtest/gtest.h>

#include <thread>

#include "Public/data/records/HXImageExtensions.h"
#include "map/markers/HXClusterImageRenderer.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "map/redraw/HXLocationClusteringEngine.h"
#include "map/redraw/HXMarkerConflictStages.h"
#include "platform/graphics/image_context.h"
#include "platform/mapkit/map_renderer.h"
#include "platform/ui/layer.h"
#include "tests/map/control/map_control_fixture.h"
#include "tests/support/pixel_probe.h"

namespace corvella::testing {
namespace {

using Record = std::shared_ptr<HXLocationDisplayMetadata>;
using Markers = std::vector<std::shared_ptr<platform::Marker>>;

const platform::Color kBackground = platform::Color::fromHexString("#E8E6E1");
const platform::Color kMemberIcon(0, 1, 0);  // no other drawing of the map has it
const platform::Color kBadgeRed(1, 0, 0);
constexpr platform::LocationCoordinate kCentre{55.7860, 12.5200};

// With a corner radius of 0 the colour reaches into the corners, so the whole image has one colour
// that the pixel probes can look for.
HXImagePtr square(const platform::Color& color, platform::Size size = {24, 24}) {
  auto context = platform::ImageContext::create(size, true, 1.0);
  context->setFillColor(color);
  context->fillRoundedRect({{0, 0}, size}, 0);
  return context->finishImage();
}

// The location id is set explicitly because the reuse of cluster markers is decided by the ids
// that two clusters share.
std::shared_ptr<HXLocation> locationAt(const platform::LocationCoordinate& at, const std::string& id) {
  auto location = HXLocation::initWithPoint(HXPoint(at.latitude, at.longitude), id);
  location->setLocationId(id);
  return location;
}

std::shared_ptr<HXLocationCluster> clusterOf(const std::vector<std::string>& ids) {
  auto cluster = HXLocationCluster::init();
  for (const auto& id : ids) {
    // The members all lie on the same spot with the same clustering id, since the tests using this
    // helper tell clusters apart by location ids alone.
    cluster->addObject(
        HXLocationDisplayMetadata::newWithLocation(locationAt(kCentre, id), {100, 100}, 0, "c", 1));
  }
  // No clustering engine runs for these clusters, so the size is given by hand; blank and SDK
  // images are later expected at this size.
  cluster->setClusterSize({40, 36});
  return cluster;
}

// The record does not keep its cluster alive, so the caller must hold the cluster until the
// records have been applied. An alpha of 0 makes the record of a hidden cluster.
Record recordOf(const std::shared_ptr<HXLocationCluster>& cluster, double alpha = 1) {
  auto record =
      HXLocationDisplayMetadata::newWithCluster(cluster, 0, cluster->clusteringId(), cluster->displayRank());
  record->setTargetAlpha(alpha);
  return record;
}

// An application delegate answering the cluster operations it is told to.
class ClusterDelegate : public RecordingMapControlDelegate {
 public:
  // The control learns from this which operations it may call, so the three flags let one class
  // play a delegate with any mix of answers. Other operations are left to the recording base
  // class.
  bool implements(Operation operation) const override {
    return RecordingMapControlDelegate::implements(operation) ||
           (operation == Operation::GetImageSizeForLocationClusterWithCount && answersSize) ||
           (operation == Operation::GetImageForLocationCluster && answersImage) ||
           (operation == Operation::GetImageForLocationClusterWithCompletion && answersAsync);
  }
  platform::Size getImageSizeForLocationClusterWithCount(std::uint64_t, const std::string&) override {
    return size;
  }
  HXImagePtr getImageForLocationCluster(const std::shared_ptr<HXLocationCluster>&, const platform::Size&,
                                        const std::string&) override {
    // A null image is a valid answer and means that the delegate has none for this cluster.
    return image;
  }
  void getImageForLocationCluster(const std::shared_ptr<HXLocationCluster>&, const platform::Size&,
                                  const std::string&, ImageCompletion completion) override {
    // The completion either runs inside this call, before the control has got it back, or is kept
    // for the test to run later, from another thread, or not at all.
    if (answerAtOnce) {
      completion(asyncImage);
    } else {
      pending.push_back(std::move(completion));
    }
  }

  // With the flags left false the delegate answers none of the cluster operations, and sizes and
  // images are the SDK's own.
  bool answersSize = false, answersImage = false, answersAsync = false, answerAtOnce = false;
  platform::Size size;
  HXImagePtr image, asyncImage;
  // Kept in the order of asking, so index 0 belongs to the first cluster applied.
  std::vector<ImageCompletion> pending;
};

// Holds the map and control that each test makes for itself with a delegate of its choice. Tests
// that loop over delegate answers call `makeControlWith` once per case, so that no cluster markers
// or pending images pass from one case to the next.
class MapControlClusterMarkers : public MapControlTest {
 protected:
  void makeControlWith(std::shared_ptr<ClusterDelegate> clusterDelegate, double zoom = 18) {
    map = makeMap({kCentre, static_cast<float>(zoom), 0, 0});
    control = HXMapControl::initWithMap(map);
    // The fixture's own reference keeps the delegate alive for the test, however the control holds
    // it.
    delegate = clusterDelegate;
    control->setDelegate(clusterDelegate);
  }
  std::shared_ptr<platform::MapView> map;
};

// Locations in a grid of 6 x 6, 3 m apart (the halves 40 m more), around the centre, each with a green marker
// of 24 x 24 points standing on its position, in two clustering ids (left and right half).
TEST_F(MapControlClusterMarkers, ACrowdedViewShowsClusterMarkersWithCountsAndNoMemberIcons) {
  // One zoom level below the fixture's 18 halves the distances on the screen, which crowds the
  // icons further.
  makeControlWith(std::make_shared<ClusterDelegate>(), 17);
  HXMarkerRedrawSnapshot redraw;
  redraw.cameraTarget = kCentre;
  std::vector<std::shared_ptr<HXLocation>> locations;
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 6; ++column) {
      // Rows run north and columns east, a negative distance going the opposite way. Columns 0 to
      // 2 lie 27.5 to 21.5 m west of the centre and columns 3 to 5 as far east: column 0 gives
      // -2.5 * 3 - 20 = -27.5.
      const auto at = platform::geometryOffset(platform::geometryOffset(kCentre, (row - 2.5) * 3, 0),
                                               (column - 2.5) * 3 + (column < 3 ? -20 : 20), 90);
      // The number of locations so far names this one and is its record's index too, so the
      // location may join the list only after its record is made.
      auto location = locationAt(at, "l" + std::to_string(locations.size()));
      const auto marker = control->markerMngr()->markerForLocation(location);
      marker->setIcon(square(kMemberIcon));
      marker->setPosition(at);
      marker->setOpacity(1);
      marker->setMap(map);
      const auto point = map->projection().pointForCoordinate(at);
      auto record = HXLocationDisplayMetadata::newWithLocation(location, point, locations.size(),
                                                               column < 3 ? "left" : "right", 1);
      // The icon stands on its position with the middle of its bottom edge: for a point at (100,
      // 100) the rectangle runs from (88, 76) to (112, 100). The overlap stages work on this
      // rectangle, so it has to match what is drawn.
      const platform::Rect rect{{point.x - 12, point.y - 24}, {24, 24}};
      record->setMarkerImageRect(rect);
      redraw.records.push_back(record);
      locations.push_back(location);
    }
  }
  // At scale 1 a point is a pixel, so projected points can be used directly to probe the image.
  const platform::MapRenderOptions options{.scale = 1, .backgroundColor = kBackground};
  // Without this check, finding no member icon at the end would prove nothing.
  ASSERT_GT(blobCountOfColor(*platform::renderMapImage(*map, options), kMemberIcon), 0)
      << "members drawn at first";

  // The clusters returned must stay in this variable until the records are applied, because the
  // records refer to them only weakly. Sizes are asked of the control, so its rules for delegate
  // answers apply here as well.
  const auto clusters =
      HXClusterOverlappingMarkers(redraw, [this](std::uint32_t count, const std::string& id) {
        return control->getImageSizeForLocationClusterWithCount(count, id);
      });
  // Hiding comes after clustering, so that it decides the target alphas with the cluster records
  // already among the others.
  ASSERT_TRUE(HXHideOverlappingMarkers(redraw));
  for (const auto& record : redraw.records) {
    // A cluster's record has no location and is passed over; its marker is made by
    // `applyClusterRecords`.
    if (const auto& location = record->location()) {
      control->markerMngr()->markerForLocation(location)->setOpacity(
          static_cast<float>(record->targetAlpha()));
    }
  }
  control->applyClusterRecords(redraw.records);

  // The two clustering ids are never mixed, so the 36 locations give two clusters of 18.
  ASSERT_EQ(clusters.size(), 2u);
  ASSERT_EQ(control->clusterMarkers().size(), 2u);
  const auto image = platform::renderMapImage(*map, options);
  EXPECT_EQ(blobCountOfColor(*image, kMemberIcon), 0) << "no member icon shows";
  for (const auto& marker : control->clusterMarkers()) {
    const auto cluster = std::any_cast<std::shared_ptr<HXLocationCluster>>(marker->userData());
    EXPECT_EQ(cluster->count(), 18u);
    const auto expected =
        HXClusterImageRenderer::imageForCluster(18, cluster->clusterSize(), cluster->locations());
    // The expected image is rendered afresh and is another object, so contents are compared by
    // hash and not by pointer.
    EXPECT_EQ(hx_fnvHash(*marker->icon()), hx_fnvHash(*expected)) << "the SDK's image with the count 18";
    EXPECT_EQ(marker->groundAnchor(), (platform::Point{0.5, 0.5}));
    EXPECT_EQ(marker->position(), cluster->clusterAnchor());
    // The image (40 x 36) centred on the marker, its badge (20 x 20) at the top right.
    const auto at = map->projection().pointForCoordinate(marker->position());
    // For a marker at (100, 100) the image spans (80, 82) to (120, 118). The badge begins at x 120
    // - 24 = 96, and the probe at (106, 84.5) hits its middle column, 2.5 points below the image's
    // top.
    EXPECT_TRUE(
        colorsAt(*image, {{{at.x - 20 + 40 - 24 + 10, at.y - 18 + 2.5}, kBadgeRed, "the count badge"}}));
  }
  for (const auto& location : locations) {
    // The members are merely transparent and still on the map, so they must be made untappable or
    // they would take taps meant for the cluster.
    EXPECT_FALSE(control->markerMngr()->markerForLocation(location)->isTappable());
  }
}

// Current cluster markers (by their clusters' location ids) and a redraw's clusters: which
// current ones are reused, how many new ones are made.
TEST_F(MapControlClusterMarkers, AClusterMarkerIsReusedOnlyWhereExactlyOneCurrentMarkerMatches) {
  // A marker is kept when it is the only one sharing an id with the new cluster. {b, c} meets {a,
  // b} through b and {c, d} through c, so neither is kept. When {a, b} and {c, d} both match one
  // marker, the first takes it and the second gets a new one.
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> current, next;
    std::vector<int> reusedFrom;  // per new cluster: the current marker it keeps, or -1
  } cases[] = {
      {"one shared location", {{"a", "b"}}, {{"b", "c"}}, {0}},
      {"shared with two", {{"a", "b"}, {"c", "d"}}, {{"b", "c"}}, {-1}},
      {"shared with none", {{"a", "b"}}, {{"x", "y"}}, {-1}},
      {"one marker for two new clusters", {{"a", "b", "c", "d"}}, {{"a", "b"}, {"c", "d"}}, {0, -1}},
  };
  makeControlWith(std::make_shared<ClusterDelegate>());
  for (const auto& c : cases) {
    // The redraw keeps its clusters alive while they are applied; records hold them weakly.
    std::vector<std::shared_ptr<HXLocationCluster>> current;
    std::vector<Record> records;
    for (const auto& ids : c.current) {
      current.push_back(clusterOf(ids));
      records.push_back(recordOf(current.back()));
    }
    control->applyClusterRecords(records);
    // This has to be a copy, because the next call changes the control's own list.
    const Markers before = control->clusterMarkers();
    ASSERT_EQ(before.size(), c.current.size()) << c.what;

    records.clear();
    std::vector<std::shared_ptr<HXLocationCluster>> clusters;
    for (const auto& ids : c.next) {
      clusters.push_back(clusterOf(ids));
      records.push_back(recordOf(clusters.back()));
    }
    control->applyClusterRecords(records);
    const auto& after = control->clusterMarkers();
    ASSERT_EQ(after.size(), c.next.size()) << c.what;
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (c.reusedFrom[i] >= 0) {
        EXPECT_EQ(after[i], before[c.reusedFrom[i]]) << c.what;
      } else {
        EXPECT_EQ(std::find(before.begin(), before.end(), after[i]), before.end()) << c.what;
      }
      EXPECT_EQ(after[i]->map(), map) << c.what;
      // A reused marker must carry the new cluster and not the one it was made for.
      EXPECT_EQ(std::any_cast<std::shared_ptr<HXLocationCluster>>(after[i]->userData()), clusters[i])
          << c.what;
    }
    for (const auto& old : before) {
      if (std::find(after.begin(), after.end(), old) == after.end()) {
        // A marker that is not kept has to leave the map, or the old cluster would still be drawn.
        EXPECT_FALSE(old->map()) << c.what;
      }
    }
    // The cases share one control and the same ids, so markers left over from one case could match
    // the clusters of the next.
    control->replaceCurrentClusterMarkersWith(std::nullopt);
    EXPECT_TRUE(control->clusterMarkers().empty());
  }
}

TEST_F(MapControlClusterMarkers, AHiddenClusterGetsNoMarkerButItsMembersStayUntappable) {
  makeControlWith(std::make_shared<ClusterDelegate>());
  const auto cluster = clusterOf({"a", "b"});
  // No marker is made for an alpha of 0, yet the members are handled all the same, so that step
  // must not depend on a marker being there.
  control->applyClusterRecords({recordOf(cluster, 0)});
  EXPECT_TRUE(control->clusterMarkers().empty());
  for (const auto& location : cluster->locations()) {
    EXPECT_FALSE(control->markerMngr()->markerForLocation(location)->isTappable());
  }
}

// The delegate's answers and the size a cluster of 2 gets.
TEST_F(MapControlClusterMarkers, ClusterSizesComeFromTheDelegateOnlyWhenItGivesImagesToo) {
  // A size answered without images is ignored, as the SDK's images go with the SDK's sizes. One
  // side of 0 replaces the whole size by 44 x 44, not just that side, and a negative side falls
  // back to the SDK's 40 x 36.
  struct Case {
    const char* what;
    bool answersImage;
    platform::Size answer, expected;
  } cases[] = {
      {"size only: the SDK's images", false, {60, 60}, {40, 36}},
      {"size and images", true, {60, 50}, {60, 50}},
      {"a side of 0", true, {0, 50}, {44, 44}},
      {"a negative side: the SDK's size", true, {-1, 50}, {40, 36}},
  };
  for (const auto& c : cases) {
    auto clusterDelegate = std::make_shared<ClusterDelegate>();
    clusterDelegate->answersSize = true;
    clusterDelegate->answersImage = c.answersImage;
    clusterDelegate->size = c.answer;
    makeControlWith(clusterDelegate);
    const auto engine = HXLocationClusteringEngine::init();
    engine->setClusterSizingBlock([this](std::uint32_t count, const std::string& id) {
      return control->getImageSizeForLocationClusterWithCount(count, id);
    });
    // Asking through the engine checks the size that is left after both the control and the engine
    // have dealt with the answer.
    EXPECT_EQ(engine->cgsizeForClusterCount(2, "c"), c.expected) << c.what;
  }
}

TEST_F(MapControlClusterMarkers, ClusterImagesComeFromTheDelegateOrTheSDK) {
  const auto own = square(platform::Color(0, 0, 1), {40, 36});
  const auto later = square(platform::Color(1, 1, 0), {40, 36});
  // None leaves the completion uncalled, Now calls it inside the request, and Later has the test
  // call it after the marker is made.
  enum class Answer { None, Now, Later };
  struct Case {
    const char* what;
    bool sync, async;
    HXImagePtr syncImage;
    Answer answer;
    HXImagePtr asyncImage;
    HXImagePtr before, after;  // nullptr: the SDK's image; placeholder: a blank one
  };
  const HXImagePtr sdk = nullptr;
  const auto placeholder = square(platform::Color(0, 0, 0), {1, 1});  // stands for a blank image
  // The asynchronous answer comes first, the synchronous image stands in when it is null, and the
  // SDK's image when that is missing too. While an answer is outstanding the marker shows a blank
  // image, even if a synchronous one could be had.
  const Case cases[] = {
      {"synchronous image", true, false, own, Answer::None, nullptr, own, own},
      {"synchronous none", true, false, nullptr, Answer::None, nullptr, sdk, sdk},
      {"asynchronous at once", false, true, nullptr, Answer::Now, own, own, own},
      {"asynchronous none at once, synchronous image", true, true, own, Answer::Now, nullptr, own, own},
      {"asynchronous later", false, true, nullptr, Answer::Later, later, placeholder, later},
      {"asynchronous none later, synchronous image", true, true, own, Answer::Later, nullptr, placeholder,
       own},
      {"asynchronous none later", false, true, nullptr, Answer::Later, nullptr, placeholder, sdk},
      {"asynchronous never", false, true, nullptr, Answer::None, nullptr, placeholder, placeholder},
  };
  for (const auto& c : cases) {
    auto clusterDelegate = std::make_shared<ClusterDelegate>();
    clusterDelegate->answersSize = true;
    clusterDelegate->answersImage = c.sync;
    clusterDelegate->answersAsync = c.async;
    clusterDelegate->image = c.syncImage;
    clusterDelegate->answerAtOnce = c.answer == Answer::Now;
    clusterDelegate->asyncImage = c.asyncImage;
    makeControlWith(clusterDelegate);
    const auto cluster = clusterOf({"a", "b"});
    control->applyClusterRecords({recordOf(cluster)});
    ASSERT_EQ(control->clusterMarkers().size(), 1u);
    const auto marker = control->clusterMarkers()[0];
    // An ASSERT that fails in here leaves only the lambda, and the test goes on with its next
    // step.
    const auto check = [&](const HXImagePtr& expected, const char* when) {
      const auto icon = marker->icon();
      ASSERT_TRUE(icon) << c.what << when;
      // The placeholder is recognised by its pointer and is itself not null, so this has to be
      // tested before the general branch for given images.
      if (expected == placeholder) {
        EXPECT_TRUE(hx_isBlankImage(*icon)) << c.what << when;
        // The blank image already has the cluster's size, so the marker takes up the same room
        // before and after the answer.
        EXPECT_EQ(icon->size(), cluster->clusterSize()) << c.what << when;
      } else if (expected) {
        // The delegate's image must be used as it is, so the same object is expected here.
        EXPECT_EQ(icon, expected) << c.what << when;
      } else {
        EXPECT_EQ(hx_fnvHash(*icon), hx_fnvHash(*HXClusterImageRenderer::imageForCluster(
                                         2, cluster->clusterSize(), cluster->locations())))
            << c.what << when;
      }
    };
    check(c.before, ": before the answer");
    if (c.answer == Answer::Later) {
      ASSERT_EQ(clusterDelegate->pending.size(), 1u);
      // From another thread, as an application's image loader would.
      std::thread([&] { clusterDelegate->pending[0](c.asyncImage); }).join();
      // The thread has been joined and the completion has returned, so an unchanged icon shows
      // that the change waits for the main queue.
      check(c.before, ": until the main queue runs");
    }
    ASSERT_TRUE(platform.settle());
    check(c.after, ": after the answer");
  }
}

TEST_F(MapControlClusterMarkers, ALateImageForAMarkerGivenToAnotherClusterIsDropped) {
  auto clusterDelegate = std::make_shared<ClusterDelegate>();
  clusterDelegate->answersSize = clusterDelegate->answersAsync = true;
  makeControlWith(clusterDelegate);
  // The temporary cluster lives to the end of this statement, long enough for the call; from then
  // on the marker's user data holds it.
  control->applyClusterRecords({recordOf(clusterOf({"a", "b"}))});
  const auto marker = control->clusterMarkers()[0];
  // The id b is shared with the one current marker, so that marker passes to the new cluster while
  // the first image is still awaited.
  control->applyClusterRecords({recordOf(clusterOf({"b", "c"}))});  // reuses it
  ASSERT_EQ(control->clusterMarkers()[0], marker);
  ASSERT_EQ(clusterDelegate->pending.size(), 2u);
  clusterDelegate->pending[0](square(platform::Color(1, 1, 0), {40, 36}));
  ASSERT_TRUE(platform.settle());
  // The marker still shows the blank image of its second cluster: an answer counts only while the
  // marker belongs to the cluster it was asked for.
  EXPECT_TRUE(hx_isBlankImage(*marker->icon()));
  control->replaceCurrentClusterMarkersWith(std::nullopt);
  // The second answer arrives when its marker has already been taken away, and has to pass without
  // effect or failure.
  clusterDelegate->pending[1](square(platform::Color(1, 1, 0), {40, 36}));
  ASSERT_TRUE(platform.settle());
}

TEST_F(MapControlClusterMarkers, DebugRectsReplaceTheOnesBefore) {
  makeControlWith(std::make_shared<ClusterDelegate>());
  auto shown = HXLocationDisplayMetadata::newWithLocation(locationAt(kCentre, "a"), {10, 10}, 0, "c", 1);
  shown->setMarkerImageRect({{0, 0}, {24, 24}});
  auto hidden = HXLocationDisplayMetadata::newWithLocation(locationAt(kCentre, "b"), {10, 10}, 1, "c", 1);
  hidden->setMarkerImageRect({{5, 5}, {24, 24}});
  // A very small alpha instead of 0 covers a record that is as good as invisible without being
  // exactly zero.
  hidden->setTargetAlpha(0.0001);
  auto cluster = recordOf(clusterOf({"a", "b"}), 0);
  control->debug_showMarkerRects({shown, hidden});
  // The first call leaves two views. If they were not removed, five borders would be found below
  // instead of three.
  control->debug_showMarkerRects({shown, hidden, cluster});
  std::vector<platform::Color> borders;
  for (const auto& view : map->subviews()) {
    // The tag tells the debug views from the map's other subviews.
    if (view->tag() != 42424) continue;
    // The rectangles lie over the map and must let touches through to it.
    EXPECT_FALSE(view->isUserInteractionEnabled());
    EXPECT_EQ(view->layer()->borderWidth(), 1.0);
    borders.push_back(*view->layer()->borderColor());
  }
  // Comparing whole vectors checks the number and the order of the views along with their colours.
  EXPECT_EQ(borders, (std::vector<platform::Color>{platform::Color(0, 0, 1), platform::Color(0, 1, 0, 0.4),
                                                   platform::Color(1, 0, 0, 0.4)}));
}

TEST_F(MapControlClusterMarkers, TestCodeHasALinePerRecord) {
  // Without records there is no value at all, not even the opening and closing lines.
  EXPECT_FALSE(HXMapControl::debug_generateClusteringTestCode({}));
  auto location = locationAt(kCentre, "id-1");
  // The quotes in the name must come out escaped, since the generated line is meant to be pasted
  // as C++ source.
  location->setName("Say \"hi\"");
  auto record = HXLocationDisplayMetadata::newWithLocation(location, {0, 0}, 0, "c", 7);
  // The fraction 1.5 shows that coordinates are written unrounded, padded into columns, ahead of
  // the 7 and the clustering id given to the record above.
  record->setMarkerImageRect({{1.5, 2}, {24, 30}});
  const auto code = HXMapControl::debug_generateClusteringTestCode({record});
  ASSERT_TRUE(code);
  EXPECT_EQ(*code,
            "\n//{{ Begin clustering test code ------------"
            "\nrecords.push_back(testRecord({            1.5,               2,     24,   30}, 7, \"c\", "
            "\"Say \\\"hi\\\"\", \"\", \"id-1\"));"
            "\n//{{ END clustering test code --------------");
}

}  // namespace
}  // namespace corvella::testing
