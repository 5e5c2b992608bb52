// The image providers against the sample venue's loopback backend, with a data set in a
// sandboxed caches folder and the application's resources beside it: the URL asked for at
// a size, where a failed or offline request finds a stored copy, that every answer, errors
// included, comes on the main thread, which hosts receive the session and access tokens, and
// display rules loading their web icons through the provider.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/datasets/HXDataSetPaths.h"
#include "Private/data/entry/HXImageLoadingServices.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/providers/HXImageProvider.h"
#include "Public/data/providers/HXPngImageProvider.h"
#include "Public/data/records/display/HXLocationDisplayRule.h"
#include "platform/dispatch/main_loop.h"
#include "platform/graphics/image_codec.h"
#include "platform/graphics/main_screen.h"
#include "tests/data/services/test_services.h"
#include "tests/support/loopback_server.h"
#include "tests/support/sample_venue_backend.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

// Shared by the set-up and the test that compares the Authorization header, so the two cannot
// drift apart.
constexpr char kAccessToken[] = "access-1";

// What one request heard, and where.
struct Outcome {
  HXImagePtr image;
  std::optional<HXError> error;
  bool onMainThread = false;
  // True when the completion ran inside the request itself. Callers may rely on that not
  // happening, so the tests check it even for refusals that need no network.
  bool beforeTheCallReturned = false;
};

// A PNG of `width` x `height` transparent pixels at `file`.
void writePng(const std::filesystem::path& file, int width, int height) {
  // The data set's or resource folder may not exist yet, and an ofstream creates no folders.
  std::filesystem::create_directories(file.parent_path());
  // At scale 1 points equal pixels, so the file has exactly the width a test asks for.
  auto image = platform::Image::transparent(platform::Size{double(width), double(height)}, 1.0);
  std::ofstream(file, std::ios::binary) << *platform::encodePng(*image);
}

class ImageProviderTest : public ::testing::Test {
 protected:
  // The API object is a shared instance that outlives the test, so each value a test relies on is
  // set here and the tokens are cleared again in TearDown.
  void SetUp() override {
    api->setUseFixedBackendUrl(false);
    api->setCurrentBaseUrl(backend.baseUrl());
    api->setSessionToken("sample-venue-session");
    api->setSessionTokenRefreshError(std::nullopt);
    api->setAccessToken(kAccessToken);
    installServices([this](HXServices& services) {
      // The closures hold a copy of the key and a share of the flag, not the fixture, so they stay
      // valid for as long as the services are kept.
      services.entryClass.apiKey = [key = backend.apiKey()] { return std::optional<std::string>(key); };
      services.entryClass.offlineMode = [offline = offline] { return offline->load(); };
      services.backend.loopbackBackendsAllowed = true;
      services.backend.endpoints.productionApiUrl = backend.baseUrl();
      services.backend.endpoints.regionalApiUrls = {};
      services.backend.endpoints.serviceDomain = "corvella.example";
    });
  }
  void TearDown() override {
    // Settling comes first because work still under way may read the services and tokens that the
    // next lines take away.
    platform.settle();
    HXServices::reset();
    api->setSessionToken("");
    api->setAccessToken("");
  }

  // Asks `request` for an image on the main thread and pumps the main queue until the
  // completion ran.
  Outcome fetch(const std::function<void(HXImageCompletion)>& request) {
    // The completion holds these by shared pointer. If the wait below gives up, or a second answer
    // comes after this function has returned, the completion still writes to live memory.
    auto outcome = std::make_shared<Outcome>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto returned = std::make_shared<std::atomic<bool>>(false);
    auto mutex = std::make_shared<std::mutex>();
    request([=](HXImagePtr image, std::optional<HXError> error) {
      std::lock_guard lock(*mutex);
      EXPECT_FALSE(done->load()) << "a second answer";
      *outcome = {std::move(image), std::move(error), platform::isMainThread(), !returned->load()};
      // Set only after the outcome is complete, since the waiting loop looks at this flag alone.
      done->store(true);
    });
    // A completion that runs inside request() finds this still false and so records
    // beforeTheCallReturned as true.
    returned->store(true);
    EXPECT_TRUE(platform.runMainUntil([&] { return done->load(); }));
    std::lock_guard lock(*mutex);
    return *outcome;
  }
  // The default size of zero asks for the image without width, height or fitMode items.
  Outcome fetch(const std::string& url, platform::Size size = {0, 0}) {
    return fetch([&](HXImageCompletion completion) {
      provider.getImageFromUrlStringAsync(url, size, std::move(completion));
    });
  }
  Outcome fetchLocal(const std::string& url) {
    return fetch([&](HXImageCompletion completion) {
      provider.getLocalImageFromUrlStringAsync(url, std::move(completion));
    });
  }

  // The data set's file of a URL.
  std::filesystem::path stored(const std::string& url) {
    // Dereferenced without a test, so it is meant for URLs and keys that give a path; the
    // backend's own key does. The URL counts in full, so a sized URL has a different file from the
    // plain one.
    return *HXDataSetPaths::pathForCachingUrl(url, backend.apiKey());
  }
  // The application's resource of an image whose URL has `relativePath`, named as the
  // application places it: "cr" and the path with "/" as "_", in "res".
  std::filesystem::path resource(const std::string& relativePath) {
    // For example "/images/pin.png" becomes "cr_images_pin.png". The leading slash supplies the
    // first underscore, so the path must begin with one.
    std::string name = "cr" + relativePath;
    std::replace(name.begin(), name.end(), '/', '_');
    return environment.paths().appResourcesDirectory / "res" / name;
  }
  std::string icon() const { return backend.imageUrls().at(0); }
  // The base URL ends with a slash. Cutting one character less than its length keeps that slash as
  // the start of the path, as in a request's target.
  std::string iconPath() const { return icon().substr(backend.baseUrl().size() - 1); }

  TestPlatform platform;
  TestEnvironment environment;
  SampleVenueBackend backend;
  std::shared_ptr<HXCRAPI> api = HXCRAPI::sharedInstance();
  // Atomic and shared because the tests switch it while the installed services may be read on
  // another thread.
  std::shared_ptr<std::atomic<bool>> offline = std::make_shared<std::atomic<bool>>(false);
  HXPngImageProvider provider;
};

TEST_F(ImageProviderTest, ASizeAsksForScreenPixelsAfterTheUrlsOwnItems) {
  // Scale 2 makes points and pixels differ, so a mix-up of the two shows in the numbers below.
  ASSERT_TRUE(platform::MainScreen::setScale(2));
  struct Case {
    const char* name;
    std::string url;
    std::function<void(const std::string&, HXImageCompletion)> request;
    std::string target;  // as sent
    int pixels;          // the PNG's width
    double points;       // the image's width
  };
  // The provider here is a temporary, gone once the call returns, so a request must not need its
  // provider to live until the answer.
  auto sized = [](double w, double h) {
    return [=](const std::string& url, HXImageCompletion completion) {
      HXPngImageProvider().getImageFromUrlStringAsync(url, platform::Size{w, h}, std::move(completion));
    };
  };
  const std::string path = iconPath();
  // At scale 2, 10.25 x 20 points are sent as 20.5 x 40. The PNG has whole pixels, so it comes 21
  // wide, and 21 / 2 gives 10.5 points. Without a size the image keeps scale 1: 48 pixels are 48
  // points.
  const Case cases[] = {
      {"32 x 32 points", icon() + "?v=3", sized(32, 32), path + "?v=3&width=64&height=64&fitMode=cover", 64,
       32},
      {"fractions", icon(), sized(10.25, 20), path + "?width=20.5&height=40&fitMode=cover", 21, 10.5},
      {"zero size", icon() + "?v=3", sized(0, 0), path + "?v=3", 48, 48},
      {"the class operation", icon(),
       [](const std::string& url, HXImageCompletion completion) {
         HXImageProvider::getImageFromUrlStringAsync(url, std::move(completion));
       },
       path, 48, 48},
      {"the forwarding provider", icon(),
       [](const std::string& url, HXImageCompletion completion) {
         HXImageProvider().getImageFromUrlStringAsync(url, platform::Size{16, 8}, std::move(completion));
       },
       path + "?width=32&height=16&fitMode=cover", 32, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted for each case because the server's list keeps growing; exactly one new request must
    // follow.
    const auto before = backend.server().requestCount();
    Outcome outcome = fetch([&](HXImageCompletion completion) { c.request(c.url, std::move(completion)); });
    ASSERT_TRUE(outcome.image);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_EQ(outcome.image->pixelWidth(), c.pixels);
    EXPECT_DOUBLE_EQ(outcome.image->size().width, c.points);
    auto requests = backend.server().requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().target, c.target);
    // The copy lies under the URL as sent, size items included, so each size has its own file and
    // does not replace the unsized copy.
    EXPECT_TRUE(std::filesystem::exists(stored(backend.server().url(c.target))));
  }
}

// A stored copy does not spare the second request: it goes out and is answered 304 without a body,
// and the image then comes from the stored file. The target repeats the 24 points unchanged
// because this test leaves the screen scale alone.
TEST_F(ImageProviderTest, ARepeatedRequestCostsOneUnchangedAnswer) {
  ASSERT_TRUE(fetch(icon(), {24, 24}).image);
  Outcome again = fetch(icon(), {24, 24});
  ASSERT_TRUE(again.image);
  EXPECT_EQ(again.image->pixelWidth(), 24);
  const std::string target = iconPath() + "?width=24&height=24&fitMode=cover";
  EXPECT_EQ(backend.answerCount(target, 200), 1u);
  EXPECT_EQ(backend.answerCount(target, 304), 1u);
}

TEST_F(ImageProviderTest, AFailedDownloadFallsBackToTheUnsizedCopyThenTheResource) {
  // Nothing on the backend has this path: every request of it fails.
  const std::string pin = backend.baseUrl() + "images/pin.png";
  struct Case {
    const char* name;
    bool storedCopy, inResources;
    int expectedWidth;  // 0: none, 101110
  };
  const Case cases[] = {
      {"neither", false, false, 0},
      {"the resource", false, true, 7},
      {"the unsized copy first", true, true, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed first so that no case finds a file of the one before; remove() does not mind a
    // missing file.
    std::filesystem::remove(stored(pin));
    std::filesystem::remove(resource("/images/pin.png"));
    // The widths 5 and 7 tell the two sources apart. The copy is stored under the plain URL
    // although the request asks for 20 x 20, so the fallback must drop the size to find it.
    if (c.storedCopy) writePng(stored(pin), 5, 5);
    if (c.inResources) writePng(resource("/images/pin.png"), 7, 7);
    Outcome outcome = fetch(pin, {20, 20});
    if (c.expectedWidth == 0) {
      EXPECT_FALSE(outcome.image);
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->domain, HXErrorDomain);
      EXPECT_EQ(outcome.error->code, HXErrorCode::ImageNotFound);
      // The reason for the failed download is not passed on; callers get the code alone.
      EXPECT_TRUE(outcome.error->userInfo.empty());
      EXPECT_TRUE(outcome.onMainThread);
    } else {
      ASSERT_TRUE(outcome.image);
      EXPECT_FALSE(outcome.error);
      EXPECT_TRUE(outcome.onMainThread);
      EXPECT_EQ(outcome.image->pixelWidth(), c.expectedWidth);
    }
  }
  // One request for each of the three cases: falling back looks at files and does not ask the
  // backend again for the unsized image.
  EXPECT_EQ(backend.requestCount("/images/pin.png"), 3u);
}

TEST_F(ImageProviderTest, OfflineFindsOnlyWhatIsStoredWithoutSize) {
  ASSERT_TRUE(fetch(icon(), {24, 24}).image);  // stores the sized copy only
  // Taken after the online fetch, so the comparison at the end covers the offline calls alone.
  const auto requests = backend.server().requestCount();
  offline->store(true);

  // A file for this very size exists, yet the offline lookup goes by the URL without size and
  // misses it.
  Outcome sizedOnly = fetch(icon(), {24, 24});
  EXPECT_FALSE(sizedOnly.image);
  ASSERT_TRUE(sizedOnly.error);
  EXPECT_EQ(sizedOnly.error->code, HXErrorCode::ImageNotFound);
  EXPECT_TRUE(sizedOnly.onMainThread);
  EXPECT_FALSE(sizedOnly.beforeTheCallReturned);

  // 9 pixels match neither the 24 of the sized copy nor the 48 of the backend's image, so the
  // width proves which file was read.
  writePng(stored(icon()), 9, 9);
  // The ordinary request and the purely local one must agree offline, and the requested size does
  // not change the stored image.
  for (Outcome found : {fetch(icon(), {24, 24}), fetchLocal(icon())}) {
    ASSERT_TRUE(found.image);
    EXPECT_EQ(found.image->pixelWidth(), 9);
    EXPECT_TRUE(found.onMainThread);
  }
  EXPECT_EQ(backend.server().requestCount(), requests);
}

TEST_F(ImageProviderTest, TextsThatGiveNoUrlWithAHostAreRefusedOnTheMainThread) {
  // Present in both rounds: online it must not rescue a text without a host, while offline it is
  // found by the path alone.
  writePng(resource("/images/pin.png"), 7, 7);
  const std::string iconUrl = icon();
  struct Case {
    std::string text;
    bool offlineFindsResource;
  };
  // The relative text and the URL with an empty host share the path "/images/pin.png", so both
  // lead to the same resource. The empty text and the broken escape give no path to look up.
  const Case cases[] = {
      {"", false},
      {"/images/pin.png", true},  // relative: no host online, looked up locally offline
      {"http:///images/pin.png", true},
      {"http://host/100%zz.png", false},  // a stray escape no encoding mends
  };
  for (bool isOffline : {false, true}) {
    offline->store(isOffline);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text + (isOffline ? " offline" : " online"));
      Outcome outcome = fetch(c.text, {20, 20});
      if (isOffline && c.offlineFindsResource) {
        ASSERT_TRUE(outcome.image);
        EXPECT_EQ(outcome.image->pixelWidth(), 7);
        continue;
      }
      EXPECT_FALSE(outcome.image);
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->code, HXErrorCode::ImageNotFound);
      EXPECT_TRUE(outcome.onMainThread);
      // The refusal is known at once but still delivered later, so a caller sees the same order of
      // events as with a real download.
      EXPECT_FALSE(outcome.beforeTheCallReturned);
    }
  }
  EXPECT_EQ(backend.server().requestCount(), 0u);

  // No API key, or one that is no folder name: no data set to store into or read from.
  offline->store(false);
  // An empty key gives no folder. A key such as "../escape" would lead out of the caches folder
  // and must be refused before a path is built from it.
  for (std::optional<std::string> key :
       {std::optional<std::string>(), std::optional<std::string>("../escape")}) {
    SCOPED_TRACE(key.value_or("no key"));
    installServices([key](HXServices& services) { services.entryClass.apiKey = [key] { return key; }; });
    // A valid icon URL is used here, so the key is the only possible cause of the error, for the
    // download as for the local lookup.
    for (Outcome refused : {fetch(iconUrl, {20, 20}), fetchLocal(iconUrl)}) {
      ASSERT_TRUE(refused.error);
      EXPECT_EQ(refused.error->code, HXErrorCode::ImageNotFound);
      EXPECT_TRUE(refused.onMainThread);
      EXPECT_FALSE(refused.beforeTheCallReturned);
    }
  }
  // Still zero: without a usable data set the provider refuses before it asks the network, even
  // though it is online again.
  EXPECT_EQ(backend.server().requestCount(), 0u);
}

// A host named by content, not the service: its own loopback server.
class ThirdPartyImageTest : public ImageProviderTest {
 protected:
  // Encoded once for the fixture, as real PNG bytes that the provider can decode.
  const std::string png = [] {
    auto image = platform::Image::transparent(platform::Size{3, 3}, 1.0);
    return *platform::encodePng(*image);
  }();
  // Last, so that it stops before anything its handlers read goes.
  LoopbackServer imageHost;
};

TEST_F(ThirdPartyImageTest, ATextWithASpaceIsEncodedAndAFileThatIsNoImageIsAnError) {
  // The route is registered with the plain space while the request arrives with %20, so the server
  // matches the decoded path and records the target as sent.
  imageHost.answer("GET", "/images/my pin.png", LoopbackAnswer::ok(png, "image/png"));
  imageHost.answer("GET", "/page.png", LoopbackAnswer::ok("<html>not a picture</html>", "text/html"));

  Outcome encoded = fetch(imageHost.baseUrl() + "images/my pin.png");
  ASSERT_TRUE(encoded.image);
  EXPECT_EQ(imageHost.requests().at(0).target, "/images/my%20pin.png");

  // The download itself succeeds here. The decoding fails, and that must end in the same error as
  // an image that was not found.
  Outcome notAnImage = fetch(imageHost.url("/page.png"));
  EXPECT_FALSE(notAnImage.image);
  ASSERT_TRUE(notAnImage.error);
  EXPECT_EQ(notAnImage.error->code, HXErrorCode::ImageNotFound);
  EXPECT_TRUE(notAnImage.onMainThread);
}

TEST_F(ThirdPartyImageTest, OnlyTheServiceReceivesTheSessionAndAccessTokens) {
  // Answers any path, so a request that goes to an unexpected address is recorded too. The handler
  // keeps its own copy of the bytes.
  imageHost.answerUnrouted(
      [png = png](const RecordedRequest&) { return LoopbackAnswer::ok(png, "image/png"); });
  // The backend sends one image elsewhere: the tokens must not follow the redirect.
  backend.failOn(iconPath() + "?width=8&height=8&fitMode=cover",
                 LoopbackAnswer::redirect(imageHost.url("/moved.png")));

  ASSERT_TRUE(fetch(imageHost.url("/logo.png"), {8, 8}).image);
  ASSERT_TRUE(fetch(icon()).image);
  ASSERT_TRUE(fetch(icon(), {8, 8}).image);

  // The logo asked for directly and the redirected icon. The exact count matters: with no requests
  // the loop below would pass without checking anything.
  ASSERT_EQ(imageHost.requestCount(), 2u);
  for (const auto& request : imageHost.requests()) {
    SCOPED_TRACE(request.target);
    EXPECT_FALSE(request.header("Corvella-Session-Token"));
    EXPECT_FALSE(request.header("Authorization"));
    // The version header goes to other hosts as well, which shows that the tokens are left out one
    // by one and not the headers as a whole.
    EXPECT_TRUE(request.header("Corvella-SDK-Version"));
  }
  const auto backendRequests = backend.server().requests();
  // The plain icon and the sized one. The second was answered with a redirect but must still have
  // carried the tokens to the backend.
  ASSERT_EQ(backendRequests.size(), 2u);
  for (const auto& request : backendRequests) {
    SCOPED_TRACE(request.target);
    EXPECT_EQ(request.header("Corvella-Session-Token"), "sample-venue-session");
    EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kAccessToken);
  }
}

// Map display's part of the display-rule services, as it will install it.
class MapDisplayRuleServices : public HXDisplayRuleServices {
 public:
  // A recognisable size, read back after the image loading is installed to show that this object's
  // answers are kept.
  HXIconSize mapIconSize() const override { return {30, 30}; }
  void model2DImage(const std::string&, double, std::function<void(HXImagePtr)> completion) override {
    completion(nullptr);
  }
  // The image lookups here give null, so an icon that the rule receives must have come through the
  // image provider.
  HXImagePtr mainResourceImage(const std::string&) const override { return nullptr; }
  HXImagePtr bundleImage(const std::string&, const std::string&) const override { return nullptr; }
  HXImagePtr imageAtURL(const std::string&) const override { return nullptr; }
  HXImagePtr sdkResourceImage(const std::string&) const override { return nullptr; }
  HXImagePtr emptyImage() const override { return nullptr; }
  // Needs an image that is not null, as does withScale below.
  double widthInPoints(const HXImagePtr& image) const override { return image->size().width; }
  HXImagePtr withScale(const HXImagePtr& image, double scale) const override {
    return image->withScale(scale);
  }
};

TEST_F(ImageProviderTest, ADisplayRulesWebIconComesThroughTheImageProvider) {
  auto entryClassProvider = std::make_shared<HXImageProvider>();
  installServices([&](HXServices& services) {
    // Set before the image loading is installed, which builds on the display-rule services it
    // finds here.
    services.displayRules = std::make_shared<MapDisplayRuleServices>();
    HXInstallImageLoading(services, [entryClassProvider] { return entryClassProvider; });
  });
  const auto services = HXServices::current()->displayRules;
  EXPECT_EQ(services->mapIconSize().width, 30);  // map display's members stay

  auto rule = std::make_shared<HXLocationDisplayRule>();
  rule->fetchIcon(icon());
  // fetchIcon takes no completion, so the test pumps the main queue until the icon appears on the
  // rule.
  ASSERT_TRUE(platform.runMainUntil([&] { return rule->icon() != nullptr; }));
  // 48 points wide: the rule draws it at scale 2.
  EXPECT_EQ(rule->icon()->pixelWidth(), 48);
  // The same 48 pixels at scale 2 cover 24 points; the rule changes the scale and does not
  // resample the image.
  EXPECT_EQ(rule->icon()->scale(), 2);
  const auto requests = backend.server().requests();
  ASSERT_EQ(requests.size(), 1u);
  // The target has no size items: the rule asks for the plain image, and the provider thereby
  // stores the one copy that an offline lookup can find.
  EXPECT_EQ(requests[0].target, iconPath());

  // Offline, the copy the provider stored serves.
  offline->store(true);
  // A new rule has no icon yet, so the one it gets must have been loaded again and not left over
  // from the first fetch.
  auto offlineRule = std::make_shared<HXLocationDisplayRule>();
  offlineRule->fetchIcon(icon());
  ASSERT_TRUE(platform.runMainUntil([&] { return offlineRule->icon() != nullptr; }));
  EXPECT_EQ(offlineRule->icon()->pixelWidth(), 48);
  // Still the single request from before, so the second icon was read from the stored file.
  EXPECT_EQ(backend.server().requestCount(), 1u);

  // The main thread, where the provider delivers, cannot wait for it.
  EXPECT_FALSE(services->imageAtURL(icon()));
}

}  // namespace
}  // namespace corvella::testing
