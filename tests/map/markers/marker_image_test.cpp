// Marker label images and their cache: where the icon and the text lie (pixel probes), the
// halo, the label settings and text size reaching images drawn after a change, the cache key
// holding every input of the drawing, the cache's bound and the memory warning.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "map/internal/HXBoundedImageCache.h"
#include "map/markers/HXContentSizeChangeObserving.h"
#include "map/markers/HXDynamicContentSizeHelper.h"
#include "map/markers/HXDynamicFont.h"
#include "map/markers/HXImageRenderer.h"
#include "map/markers/HXMapLabelSettings.h"
#include "map/markers/HXMarkerImageDescription.h"
#include "map/markers/HXMarkerImageRenderer.h"
#include "map/markers/HXMarkerViewImageCache.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/main_screen.h"
#include "platform/runtime/application.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using platform::Color;
using platform::ContentSizeCategory;
using platform::Size;

// The icon, label and halo colours lie far enough apart for a colour search with the tolerances
// used here to find one without catching another.
const Color kIconColor(0, 0.6, 0);
const Color kLabelColor = Color::fromHexString("#222222");
const Color kWhite(1, 1, 1);

// The size is in points, so the pixels are points times scale: {20.5, 20} at scale 2 gives 41 by
// 40 pixels.
HXImagePtr solidImage(Size points, double scale, const Color& color) {
  auto context = platform::ImageContext::create(points, false, scale);
  context->setFillColor(color);
  context->fillRoundedRect({{0, 0}, points}, 0);
  return context->finishImage();
}

// Every label test starts from the default settings at text-size step 4 (factor 1).
class MarkerImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HXMapLabelSettings::reset();
    setCategory(ContentSizeCategory::Large);
    HXMarkerViewImageCache::clearCache();
  }
  void TearDown() override {
    HXMapLabelSettings::reset();
    setCategory(ContentSizeCategory::Large);
  }
  // The shared helper has to exist before the category changes, since it follows changes only once
  // it is created. The main queue is then drained so that the new step is in force when this
  // returns.
  void setCategory(ContentSizeCategory category) {
    HXDynamicContentSizeHelper::sharedInstance();  // following the category from now on
    platform::Application::shared().setPreferredContentSizeCategory(category);
    platform.drainMain();
  }

  TestPlatform platform;
  TestEnvironment environment;
};

TEST_F(MarkerImageTest, LabelImageHasTheIconInItsBoxAndTheTextFromFourPointsAfterIt) {
  platform::MainScreen::setScale(2);
  const Size box{20, 20};
  const auto icon = solidImage(box, 2, kIconColor);
  const std::string title = "Lobby";
  // The text is measured with the same attributes that the drawing uses, so the expected sizes
  // hold for whatever metrics the font has.
  const auto text = HXMarkerImageRenderer::rectForTitle(title, HXMarkerImageRenderer::kNoLabelWidthLimit,
                                                        HXMarkerImageRenderer::activeTextAttributes());
  const auto image = HXMarkerImageRenderer::markerImageWithTitle(title, icon, box, false);
  ASSERT_TRUE(image);
  EXPECT_DOUBLE_EQ(image->scale(), 2);
  // The icon's 20 points, 4 before the text and 4 after it: a text 40.3 wide makes an image of
  // about 68.3. Half a point is allowed for rounding to whole pixels at scale 2.
  EXPECT_NEAR(image->size().width, 20 + 8 + text.size.width, 0.5);
  EXPECT_NEAR(image->size().height, std::max(20.0, text.size.height), 0.5);

  // The icon fills its box, centred vertically in the image.
  const double iconTop = (image->size().height - 20) / 2;
  // The box is in pixels, two to a point, so an icon of 20 points covers 40 columns, 0 to 39.
  const auto iconBox = boundingBoxOfColor(*image, kIconColor);
  ASSERT_TRUE(iconBox);
  EXPECT_NEAR(iconBox->minX, 0, 1);
  EXPECT_NEAR(iconBox->maxX, 39, 1);
  EXPECT_NEAR(iconBox->minY, iconTop * 2, 1);
  EXPECT_NEAR(iconBox->maxY, iconTop * 2 + 39, 1);

  // The letters begin at W + 4 (their side bearing may add a little) and end inside the
  // 4 points after the text.
  const auto letters = boundingBoxOfColor(*image, kLabelColor, 24);
  ASSERT_TRUE(letters);
  // 24 is the icon's 20 points plus the gap of 4, doubled to pixel 48. One pixel less is accepted
  // for a blended edge.
  EXPECT_GE(letters->minX, 2 * 24 - 1);
  EXPECT_LE(letters->minX, 2 * 26);
  EXPECT_LE(letters->maxX, image->pixelWidth() - 2 * 4 + 1);

  // The halo: white pixels around the glyphs, only right of the icon.
  const auto halo = boundingBoxOfColor(*image, kWhite, 24);
  ASSERT_TRUE(halo);
  // The halo may begin up to two pixels before the letters, at 46, which is still clear of the
  // icon's last column at 39.
  EXPECT_GE(halo->minX, 2 * 24 - 2);
  EXPECT_GT(blobCountOfColor(*image, kWhite, 24), 0);

  // The font stays the same and only the halo is switched off. That no white is left shows that
  // the white found above was the halo's.
  HXMapLabelSettings::setMapLabelFont(HXMapLabelSettings::mapLabelFont(), false);
  const auto plain = HXMarkerImageRenderer::markerImageWithTitle(title, icon, box, false);
  EXPECT_FALSE(boundingBoxOfColor(*plain, kWhite, 24));
}

TEST_F(MarkerImageTest, IconIsFittedIntoItsBoxKeepingItsProportions) {
  const auto wide = solidImage({40, 20}, 1, kIconColor);
  const auto image = HXMarkerImageRenderer::markerImageWithTitle("", wide, {20, 20}, false);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (Size{20, 20}));
  // Halved to fit the width, the icon is 20 by 10. The 10 points left over are split above and
  // below it, so it covers rows 5 to 14.
  EXPECT_EQ(boundingBoxOfColor(*image, kIconColor), (PixelBox{0, 5, 19, 14}));
}

TEST_F(MarkerImageTest, TitleWithoutIconIsTextWidthPlusEightWide) {
  const auto attributes = HXMarkerImageRenderer::activeTextAttributes();
  const auto text =
      HXMarkerImageRenderer::rectForTitle("Kitchen", HXMarkerImageRenderer::kNoLabelWidthLimit, attributes);
  // Without an icon the box adds nothing to the width, but its height still counts: a text of 50
  // by 17 would give 58 by 30.
  const auto size = HXMarkerImageRenderer::sizeForMarkerImageWithTitle("Kitchen", nullptr, {20, 30});
  EXPECT_DOUBLE_EQ(size.width, text.size.width + 8);
  EXPECT_DOUBLE_EQ(size.height, std::max(text.size.height, 30.0));
  // Without attributes the text takes no room.
  EXPECT_EQ(HXMarkerImageRenderer::sizeForMarkerImageWithTitle("Kitchen", nullptr, {20, 30}, std::nullopt),
            (Size{0, 30}));
}

TEST_F(MarkerImageTest, ChangedSettingsReachImagesDrawnAfterTheChange) {
  const Color blue(0, 0, 1);
  // Shows that there is no blue by default, so the blue found after the change can only come from
  // the setting.
  EXPECT_FALSE(boundingBoxOfColor(
      *HXMarkerImageRenderer::markerImageWithTitle("Hall", nullptr, {20, 20}, false), blue));
  HXMapLabelSettings::setMapLabelColor(blue);
  EXPECT_TRUE(boundingBoxOfColor(
      *HXMarkerImageRenderer::markerImageWithTitle("Hall", nullptr, {20, 20}, false), blue));

  // The 8 points around the text do not grow with the font. Going from 14 to 28 points, a text 30
  // wide turns a width of 38 into about 68, so the check asks for 1.5 times and not for double.
  const double before = HXMarkerImageRenderer::sizeForMarkerImageWithTitle("Hall", nullptr, {20, 20}).width;
  HXMapLabelSettings::setMapLabelFont(platform::Font::boldSystemFont(28));
  EXPECT_GT(HXMarkerImageRenderer::sizeForMarkerImageWithTitle("Hall", nullptr, {20, 20}).width,
            before * 1.5);
}

// A renderer on another thread draws with the settings it took when the drawing was
// described, never a mix of them and a change made meanwhile.
TEST_F(MarkerImageTest, ImageIsDrawnWithTheSettingsOfItsDescription) {
  const Color blue(0, 0, 1);
  // The description is a snapshot: it takes the label settings now, and the drawing below reads
  // them from it and not from the static settings.
  const auto description = HXMarkerImageDescription::current("Hall", nullptr, {20, 20}, false, 0);
  HXMapLabelSettings::setMapLabelColor(blue);
  const auto image = HXMarkerImageRenderer::markerImage(description);
  EXPECT_FALSE(boundingBoxOfColor(*image, blue));
  EXPECT_TRUE(boundingBoxOfColor(*image, kLabelColor, 24));
  // The arguments are equal and only the colour in force differs, so an image drawn before the
  // change is not found under the key used after it.
  EXPECT_NE(description.cacheKey(),
            HXMarkerImageDescription::current("Hall", nullptr, {20, 20}, false, 0).cacheKey());
}

// Settings changed on one thread while images are drawn on others (run under
// ThreadSanitizer in CI): every image is complete and no read races a change.
TEST_F(MarkerImageTest, SettingsChangeWhileImagesAreDrawnElsewhere) {
  std::atomic<bool> stop{false};
  std::atomic<int> drawn{0};
  std::vector<std::thread> drawers;
  for (int i = 0; i < 2; ++i) {
    drawers.emplace_back([&] {
      // The drawers only read the settings and this thread only writes them. What else they share,
      // the stop flag and the counter, is atomic.
      while (!stop.load()) {
        const auto image =
            HXMarkerImageRenderer::markerImageWithTitle("Meeting room", nullptr, {20, 20}, false);
        if (image && image->pixelWidth() > 0) drawn.fetch_add(1);
      }
    });
  }
  // At least 200 changes, and on until 20 images are drawn (within the safety limit).
  const auto limit = std::chrono::steady_clock::now() + TestPlatform::kSafetyLimit;
  // The drawers may start slowly, so the changes go on past 200 rounds until enough images were
  // drawn while they happened. The time limit ends the loop on a machine that never gets there.
  for (int round = 0; round < 200 || (drawn.load() < 20 && std::chrono::steady_clock::now() < limit);
       ++round) {
    // Every round changes all the settings: font sizes run from 10 to 19, the halo alternates, red
    // steps through 0, 0.5 and 1, and icon widths run from 0 to 29.
    HXMapLabelSettings::setMapLabelFont(platform::Font::systemFont(10 + round % 10), round % 2 == 0);
    HXMapLabelSettings::setMapLabelColor(Color(round % 3 / 2.0, 0, 0));
    HXMapLabelSettings::setMapIconSize({double(round % 30), 20});
  }
  stop.store(true);
  // The threads use this function's variables by reference, so they have to end before it returns.
  // After the join, the count is also final.
  for (auto& t : drawers) t.join();
  EXPECT_GE(drawn.load(), 20);
}

TEST_F(MarkerImageTest, IconSizeSettingReadsTwentyWhenZero) {
  EXPECT_EQ(HXMapLabelSettings::mapIconSize(), (Size{20, 20}));
  HXMapLabelSettings::setMapIconSize({32, 24});
  EXPECT_EQ(HXMapLabelSettings::mapIconSize(), (Size{32, 24}));
  // Zero stands for "not set": it is accepted, but reading gives the default and never an empty
  // box.
  HXMapLabelSettings::setMapIconSize({0, 0});
  EXPECT_EQ(HXMapLabelSettings::mapIconSize(), (Size{20, 20}));
}

TEST_F(MarkerImageTest, ContentSizeCategoryScalesTheLabelFont) {
  std::vector<std::uint64_t> updates;
  // The helper is shared and outlives this test, while the block refers to the local list. It
  // therefore has to be removed again before the list goes away.
  HXDynamicContentSizeHelper::sharedInstance().setUpdateBlock(
      [&](std::uint64_t step) { updates.push_back(step); });
  const double base = HXMapLabelSettings::mapLabelFont().pointSize();
  EXPECT_DOUBLE_EQ(base, 14);
  struct Case {
    ContentSizeCategory category;
    std::uint64_t step;
    double factor;
    const char* name;
  };
  // The order of the rows matters. The unspecified category keeps the step before it, so its row
  // expects 1 only because it follows ExtraSmall.
  for (const auto& c : std::vector<Case>{
           {ContentSizeCategory::AccessibilityExtraExtraExtraLarge, 12, 4.0,
            "HXDynamicTextSize_Accessibility_XXXL"},
           {ContentSizeCategory::ExtraSmall, 1, 0.66, "HXDynamicTextSize_XS"},
           {ContentSizeCategory::Unspecified, 1, 0.66, "HXDynamicTextSize_XS"},  // keeps the step
           {ContentSizeCategory::ExtraExtraLarge, 6, 1.66, "HXDynamicTextSize_XXL"},
       }) {
    setCategory(c.category);
    const auto step = HXDynamicContentSizeHelper::sharedInstance().dynamicTextSize();
    EXPECT_EQ(step, c.step);
    EXPECT_EQ(HXDynamicContentSizeHelper::nameForTextSize(step), c.name);
    // The factor applies to the 14 point base: 4.0 gives 56, 0.66 gives 9.24 and 1.66 gives 23.24.
    // The next check makes sure that labels are drawn with the same scaled font.
    EXPECT_DOUBLE_EQ(HXDynamicFont::dynamicFontBasedOnMapLabelFont().pointSize(), base * c.factor);
    EXPECT_DOUBLE_EQ(HXMarkerImageRenderer::activeTextAttributes().font.pointSize(), base * c.factor);
  }
  // The update block hears every update, also one that keeps the step.
  HXDynamicContentSizeHelper::sharedInstance().setUpdateBlock(nullptr);
  EXPECT_EQ(updates, (std::vector<std::uint64_t>{12, 1, 1, 6}));
  // 13 is one past the largest step. Its name falls back to the bare number and its factor to 1,
  // so the label keeps its base size.
  EXPECT_EQ(HXDynamicContentSizeHelper::nameForTextSize(13), "HXDynamicTextSize=13");
  EXPECT_EQ(HXDynamicContentSizeHelper::nameForTextSize(0), "HXDynamicTextSize_Unknown");
  EXPECT_DOUBLE_EQ(HXDynamicFont::scaleFactorForTextSize(13), 1.0);
}

TEST_F(MarkerImageTest, ObjectRegisteredTwiceIsCalledOncePerChangeWithTheSecondCallback) {
  HXContentSizeChangeObserving observer;
  std::vector<std::uint64_t> first, second;
  observer.hxsdk_onContentSizeChange([&](std::uint64_t step) { first.push_back(step); });
  // The second registration replaces the first callback and is not added to it, so the first list
  // stays empty.
  observer.hxsdk_onContentSizeChange([&](std::uint64_t step) { second.push_back(step); });
  setCategory(ContentSizeCategory::Small);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(observer.hxsdk_currentContentSize(), 2u);
  // Stopping drops the callback too, so the change to Medium leaves the second list at its one
  // entry.
  observer.hxsdk_stopMonitoringContentSizeChanges();
  EXPECT_FALSE(observer.hxsdk_currentContentSizeChangeBlock());
  setCategory(ContentSizeCategory::Medium);
  EXPECT_EQ(second.size(), 1u);
}

// Every input of a label drawing is in its cache key: two drawings that differ in one of
// them never share a cached image.
TEST_F(MarkerImageTest, CacheKeyHoldsEveryInputOfTheDrawing) {
  const auto icon = solidImage({20, 20}, 1, kIconColor);
  // Describes the label anew on each call, with the settings in force at that moment. Each change
  // below therefore starts from its own copy.
  const auto base = [&] {
    return HXMarkerImageDescription::current("Conference room B", icon, {20, 20}, false, 0);
  };
  const auto key = base().cacheKey();
  // Two descriptions made alike share a key, so it holds nothing that differs from call to call.
  // Otherwise no cached image would ever be found again.
  EXPECT_EQ(base().cacheKey(), key);
  // The same pixels in a new image object share the key.
  EXPECT_EQ(HXMarkerImageDescription::current("Conference room B", solidImage({20, 20}, 1, kIconColor),
                                              {20, 20}, false, 0)
                .cacheKey(),
            key);

  const std::vector<std::pair<const char*, std::function<HXMarkerImageDescription()>>> changes = {
      {"label",
       [&] {
         auto d = base();
         d.title = "Conference room C";
         return d;
       }},
      {"icon pixels",
       [&] {
         auto d = base();
         d.icon = solidImage({20, 20}, 1, kLabelColor);
         return d;
       }},
      {"icon scale",
       [&] {
         auto d = base();
         // The same pixels with another scale: 20 pixels now stand for 10 points, so the pixels
         // alone would not tell the two icons apart.
         d.icon = icon->withScale(2);
         return d;
       }},
      {"no icon",
       [&] {
         auto d = base();
         d.icon = nullptr;
         return d;
       }},
      {"icon box",
       [&] {
         auto d = base();
         d.iconSize = {24, 20};
         return d;
       }},
      {"maximum width",
       [&] {
         auto d = base();
         d.maxLabelWidth = 40;
         return d;
       }},
      {"text-size step",
       [&] {
         auto d = base();
         // Differs from step 4, which SetUp puts in force through the Large category.
         d.textSizeStep = 7;
         return d;
       }},
      {"opaque",
       [&] {
         auto d = base();
         d.opaque = true;
         return d;
       }},
      {"screen scale",
       [&] {
         auto d = base();
         d.screenScale = 3;
         return d;
       }},
      {"font",
       [&] {
         // The setting has to change before base() takes its snapshot, and is reset after it so
         // that the next entry again differs in one input only. The size stays at the default 14,
         // which leaves the font itself as the difference.
         HXMapLabelSettings::setMapLabelFont(platform::Font::systemFont(14));
         auto d = base();
         HXMapLabelSettings::reset();
         return d;
       }},
      {"font size",
       [&] {
         HXMapLabelSettings::setMapLabelFont(HXMapLabelSettings::mapLabelFont().withSize(15));
         // Keeps the font and changes only its size, the counterpart of the entry above.
         auto d = base();
         HXMapLabelSettings::reset();
         return d;
       }},
      {"colour",
       [&] {
         HXMapLabelSettings::setMapLabelColor(Color(0, 0, 0));
         auto d = base();
         HXMapLabelSettings::reset();
         return d;
       }},
      {"halo",
       [&] {
         // Passes the current font back unchanged, so that only the halo flag differs.
         HXMapLabelSettings::setMapLabelFont(HXMapLabelSettings::mapLabelFont(), false);
         auto d = base();
         HXMapLabelSettings::reset();
         return d;
       }},
  };
  for (const auto& [what, change] : changes) EXPECT_NE(change().cacheKey(), key) << what;
}

TEST_F(MarkerImageTest, RulesDifferingOnlyInMaximumWidthGetDifferentImages) {
  const std::string title = "Reception and visitor registration";
  auto wide = HXMarkerImageDescription::current(title, nullptr, {20, 20}, false, 0);
  // A copy, so that the maximum width is the only difference between the two descriptions.
  auto narrow = wide;
  narrow.maxLabelWidth = 60;
  ASSERT_NE(wide.cacheKey(), narrow.cacheKey());
  // With a shared key the second image would replace the first, and both lookups below would
  // return the narrow one.
  HXMarkerViewImageCache::setImageForKey(HXMarkerImageRenderer::markerImage(wide), wide.cacheKey());
  HXMarkerViewImageCache::setImageForKey(HXMarkerImageRenderer::markerImage(narrow), narrow.cacheKey());
  const auto wideImage = HXMarkerViewImageCache::getImageForKey(wide.cacheKey());
  const auto narrowImage = HXMarkerViewImageCache::getImageForKey(narrow.cacheKey());
  ASSERT_TRUE(wideImage && narrowImage);
  // The limit of 60 applies to the text alone. The 4 points on either side come on top, and half a
  // point is left for rounding.
  EXPECT_LE(narrowImage->size().width, 60 + 8 + 0.5);
  EXPECT_GT(narrowImage->size().height, wideImage->size().height);  // wrapped onto more lines
}

TEST_F(MarkerImageTest, MemoryWarningEmptiesTheMarkerImageCache) {
  HXMarkerViewImageCache::setImageForKey(solidImage({10, 10}, 1, kIconColor), "a");
  HXMarkerViewImageCache::setImageForKey(solidImage({10, 10}, 1, kIconColor), "b");
  ASSERT_TRUE(HXMarkerViewImageCache::getImageForKey("a"));
  // The warning reaches the cache through the main queue, so the queue is drained before the cache
  // is looked at.
  platform::Application::shared().didReceiveMemoryWarning();
  platform.drainMain();
  EXPECT_FALSE(HXMarkerViewImageCache::getImageForKey("a"));
  EXPECT_FALSE(HXMarkerViewImageCache::getImageForKey("b"));
  EXPECT_EQ(HXMarkerViewImageCache::count(), 0u);
}

TEST_F(MarkerImageTest, MarkerImageCacheKeepsItsByteLimit) {
  // 1 MiB images: the cache holds at most its limit's worth.
  const auto big = solidImage({512, 512}, 1, kIconColor);
  // Rounded down to whole images. If the limit were 4 MiB, 4 would fit, 14 would be put in, and
  // k10 to k13 would be left.
  const std::size_t fits = HXMarkerViewImageCache::kByteLimit / big->bytes().size();
  for (std::size_t i = 0; i < fits + 10; ++i)
    HXMarkerViewImageCache::setImageForKey(big, "k" + std::to_string(i));
  EXPECT_LE(HXMarkerViewImageCache::byteCount(), HXMarkerViewImageCache::kByteLimit);
  EXPECT_EQ(HXMarkerViewImageCache::count(), fits);
  EXPECT_FALSE(HXMarkerViewImageCache::getImageForKey("k0"));
  EXPECT_TRUE(HXMarkerViewImageCache::getImageForKey("k" + std::to_string(fits + 9)));
  // The cache is static and TearDown does not empty it, so its full load would otherwise stay in
  // memory after this test.
  HXMarkerViewImageCache::clearCache();
}

TEST(BoundedImageCacheTest, LeastRecentlyUsedImagesLeaveFirst) {
  TestPlatform platform;
  const auto image = solidImage({4, 4}, 1, kIconColor);  // 64 bytes
  // Room for exactly three images of 64 bytes, 192 in all.
  HXBoundedImageCache<int> cache(3 * image->bytes().size());
  cache.set(1, image);
  cache.set(2, image);
  cache.set(3, image);
  // Reading counts as use. Without this line, image 1 would be the oldest and would leave in place
  // of 2.
  ASSERT_TRUE(cache.get(1));  // 2 is now the least recently used
  cache.set(4, image);
  EXPECT_TRUE(cache.get(1));
  EXPECT_FALSE(cache.get(2));
  EXPECT_TRUE(cache.get(3));
  EXPECT_TRUE(cache.get(4));
  // The old entry's bytes have to be given back first. Counted twice, the total would be 256 of
  // 192 bytes and another image would be dropped.
  cache.set(4, image);  // replacing costs nothing extra
  EXPECT_EQ(cache.count(), 3u);
  // 8 by 8 pixels of 4 bytes make 256. The image has to be turned away before room is made for it,
  // or the three others would be lost for nothing.
  cache.set(5, solidImage({8, 8}, 1, kIconColor));  // larger than the whole limit: not kept
  EXPECT_FALSE(cache.get(5));
  EXPECT_EQ(cache.count(), 3u);
}

TEST_F(MarkerImageTest, IconsAreMarkedForTheirPixelDensityAndResizedOnlyWhenNeeded) {
  const auto sixty = solidImage({60, 60}, 1, kIconColor);
  const auto forty = solidImage({40, 40}, 1, kIconColor);
  const auto thirty = solidImage({30, 30}, 1, kIconColor);
  // 60 pixels are read as 20 points at three pixels each, and 40 as 20 points at two. For 30 there
  // is no such density, so the very same image object comes back.
  EXPECT_EQ(HXImageRenderer::scaledIconFromImage(sixty)->size(), (Size{20, 20}));
  EXPECT_DOUBLE_EQ(HXImageRenderer::scaledIconFromImage(sixty)->scale(), 3);
  EXPECT_EQ(HXImageRenderer::scaledIconFromImage(forty)->size(), (Size{20, 20}));
  EXPECT_DOUBLE_EQ(HXImageRenderer::scaledIconFromImage(forty)->scale(), 2);
  EXPECT_EQ(HXImageRenderer::scaledIconFromImage(thirty), thirty);

  // Half a point too wide is let through, and the same object is returned without being drawn
  // again. One whole point too wide, below, gives a new image.
  const auto almost = solidImage({20.5, 20}, 2, kIconColor);
  EXPECT_EQ(HXImageRenderer::imageResize(almost, {20, 20}), almost);
  const auto wider = solidImage({21, 20}, 1, kIconColor);
  const auto resized = HXImageRenderer::imageResize(wider, {20, 20});
  EXPECT_NE(resized, wider);
  EXPECT_EQ(resized->size(), (Size{20, 20}));
}

}  // namespace
}  // namespace corvella::testing
