// The usage logger over a temporary logs folder, with the clock moved by hand and a
// loopback backend taking the uploads.
#include <gtest/gtest.h>

#include <filesystem>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/logger/HXLogPackage.h"
#include "Private/data/logger/HXLogUploader.h"
#include "Private/data/logger/HXLogger.h"
#include "Private/testing/HXTestHooks.h"
#include "Public/data/network/HXNetworkReachabilityManager.h"
#include "platform/net/reachability.h"
#include "platform/runtime/application.h"
#include "platform/storage/file_system.h"
#include "tests/data/services/test_services.h"
#include "tests/support/fake_reachability.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella;

namespace fs = std::filesystem;
namespace platform = corvella::platform;
using corvella::testing::LoopbackAnswer;

namespace {

// The logger is declared last among the members, so the fixture's reference to it goes first,
// while the server, the folder path and the hand-moved clock still exist. Keep that order when
// adding members.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HXCRAPI::sharedInstance()->setUseFixedBackendUrl(false);
    // The base URL is set before the logger is created, so an upload started by a test goes to the
    // loopback server.
    HXCRAPI::sharedInstance()->setCurrentBaseUrl(server.baseUrl());
    // Packages stay on the server's side until a test says otherwise.
    server.answer("POST", "/KEY/api/logpackage", LoopbackAnswer::withStatus(500));
    folder = environment.paths().cachesDirectory / "logs";
    logger = HXLogger::create(folder.string());
  }
  void TearDown() override {
    // Uploads run on a queue shared by the process and can outlast a test body. Waiting here ends
    // them while the server is still alive, since members are destroyed only after TearDown
    // returns.
    HXLogUploader::queue().waitUntilAllOperationsAreFinished();
    HXServices::reset();
  }

  void record(int count, const char* name = "search_performed") {
    for (int i = 0; i < count; ++i) logger->log(HXLogEntry::eventWithName(name, "search"));
    // The empty block serves as a barrier: once sync returns, the entries logged above have been
    // handled, and a test can look at the folder straight away.
    logger->sync([] {});
  }
  std::vector<std::string> packages() const { return platform::fsx::contentsOfDirectory(folder); }
  nlohmann::json package(const std::string& name) const {
    // The name has to be one that packages() has just listed, because the read result is
    // dereferenced without a check.
    return nlohmann::json::parse(*platform::fsx::readFile(folder / name));
  }
  void waitForUploads() { HXLogUploader::queue().waitUntilAllOperationsAreFinished(); }

  corvella::testing::TestPlatform platform;
  corvella::testing::TestEnvironment environment;
  corvella::testing::LoopbackServer server;
  fs::path folder;
  std::shared_ptr<HXLogger> logger;
};

TEST_F(LoggerTest, AThousandEntriesMakeOnePackageAndAnUpload) {
  logger->setApiKey("KEY");
  // The clock stands still here, so the count alone decides: 999 entries stay in memory, and the
  // 1000th writes a package that includes itself.
  record(999);
  EXPECT_TRUE(packages().empty());
  record(1);
  ASSERT_EQ(packages().size(), 1u);
  EXPECT_EQ(HXLogPackage::apiKeyFromFilename(packages()[0]), "KEY");
  EXPECT_EQ(package(packages()[0])["entries"].size(), 1000u);
  EXPECT_EQ(package(packages()[0])["sessionData"]["sessionId"], logger->sessionId());
  waitForUploads();
  EXPECT_EQ(server.requestsTo("/KEY/api/logpackage").size(), 1u);
  EXPECT_EQ(packages().size(), 1u) << "a 500 keeps the package";
}

TEST_F(LoggerTest, AnEntryMoreThanAMinuteAfterTheLastDispatchWritesWhatIsHeld) {
  logger->setApiKey("KEY");
  record(2);
  platform.advance(std::chrono::seconds(60));
  record(1);
  EXPECT_TRUE(packages().empty()) << "exactly 60 s is not older than 60 s";
  platform.advance(std::chrono::seconds(1));
  // The package is written on reaching an entry, not by a timer: moving the clock to 61 s does
  // nothing until this call. The entry that triggers the write is part of it, giving 2 + 1 + 1 =
  // 4.
  record(1);
  ASSERT_EQ(packages().size(), 1u);
  EXPECT_EQ(package(packages()[0])["entries"].size(), 4u);
}

TEST_F(LoggerTest, EntriesBeforeTheFirstKeyGoOutUnderIt) {
  record(2);
  platform.advance(std::chrono::seconds(61));
  record(1);
  EXPECT_TRUE(packages().empty()) << "no key: the entries stay in memory";
  // The first key writes nothing by itself, although the three held entries are already 61 s old.
  // They leave with the next late entry, so the package holds 2 + 1 + 1 = 4 entries, all under
  // this key.
  logger->setApiKey("KEY");
  EXPECT_TRUE(packages().empty());
  platform.advance(std::chrono::seconds(61));
  record(1);
  ASSERT_EQ(packages().size(), 1u);
  EXPECT_EQ(package(packages()[0])["entries"].size(), 4u);
  EXPECT_EQ(package(packages()[0])["apiKey"], "KEY");
}

TEST_F(LoggerTest, ANewKeyWritesTheHeldEntriesUnderTheOldOne) {
  logger->setApiKey("KEY");
  record(3);
  // Three entries are far below 1000 and no time has passed, so the change of key alone causes the
  // write. It happens before the new key takes over, which is why the file name still carries the
  // old one.
  logger->setApiKey("NEXT");
  ASSERT_EQ(packages().size(), 1u);
  EXPECT_EQ(HXLogPackage::apiKeyFromFilename(packages()[0]), "KEY");
  EXPECT_EQ(logger->apiKey(), "NEXT");
}

TEST_F(LoggerTest, RefusedKeyStopsLoggingAndRemovesItsPackages) {
  logger->setApiKey("KEY");
  record(3);
  // With uploading off, the packages can pile up: giving the key again writes the 3 held entries,
  // then the 2 after them, leaving two files for one refusal to remove.
  logger->setUploadingEnabled(false);
  logger->setApiKey("KEY");  // written, not sent
  record(2);
  logger->setApiKey("KEY");
  ASSERT_EQ(packages().size(), 2u);

  server.answer("POST", "/KEY/api/logpackage", LoopbackAnswer::withStatus(403));
  logger->setUploadingEnabled(true);
  // The refusal has two effects, logging switched off and the files removed, so the wait ends only
  // when both are visible.
  ASSERT_TRUE(platform.runMainUntil([&] { return !logger->canLogEvents() && packages().empty(); }));
  record(5);
  logger->setApiKey("KEY");  // a new key (the same one again) turns the solution's logging back on
  EXPECT_TRUE(logger->canLogEvents());
}

TEST_F(LoggerTest, ARefusalOfAnUploadMadeBeforeTheKeyWasGivenAgainChangesNothing) {
  logger->setUploadingEnabled(false);
  logger->setApiKey("KEY");
  record(3);
  logger->setApiKey("KEY");  // written, not sent
  ASSERT_EQ(packages().size(), 1u);

  auto refusal = LoopbackAnswer::withStatus(403);
  // The gate holds the 403 back after the request has arrived. It is shared through a pointer, so
  // opening it from the local copy also releases the server's answer.
  refusal.gate = std::make_shared<corvella::testing::LoopbackGate>();
  server.answer("POST", "/KEY/api/logpackage", refusal);
  logger->setUploadingEnabled(true);
  // The request must have reached the server before the key is given again. Otherwise the upload
  // could belong to the later key, and its refusal would rightly turn logging off.
  ASSERT_TRUE(server.waitForRequests(1));
  logger->setApiKey("KEY");  // given again while the upload waits for its answer
  refusal.gate->open();
  waitForUploads();
  EXPECT_TRUE(logger->canLogEvents());
}

TEST_F(LoggerTest, OfflineWritesButSendsNothingUntilUploadingIsBack) {
  logger->setUploadingEnabled(false);
  logger->setApiKey("KEY");
  record(1000);
  EXPECT_EQ(packages().size(), 1u);
  waitForUploads();
  EXPECT_EQ(server.requestCount(), 0u);

  // The answer is changed before uploading is switched on, because the switch itself sends the
  // waiting package.
  server.answer("POST", "/KEY/api/logpackage", LoopbackAnswer::withStatus(200));
  logger->setUploadingEnabled(true);
  waitForUploads();
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_TRUE(packages().empty());
}

TEST_F(LoggerTest, APackageLeftByAnEarlierRunGoesOutWhenTheNetworkIsReachable) {
  logger->setApiKey("KEY");
  record(1000);
  waitForUploads();
  ASSERT_EQ(packages().size(), 1u);
  logger.reset();  // the process ends with the package still on disk

  server.answer("POST", "/KEY/api/logpackage", LoopbackAnswer::withStatus(200));
  auto reachability = std::make_shared<corvella::testing::FakeReachability>(platform::reach_flags::Reachable);
  platform::setDefaultReachabilitySource(reachability);
  resetSharedReachabilityManagerForTesting();
  // The fake source and the manager reset come before the new logger, and monitoring starts last,
  // so the logger already has its key when the first report arrives.
  logger = HXLogger::create(folder.string());
  logger->setApiKey("KEY");
  HXNetworkReachabilityManager::sharedManager()->startMonitoring();
  // The first report of the network's state reaches the logger on main and uploads.
  EXPECT_TRUE(platform.runMainUntil([&] { return packages().empty(); }));
  // The manager and the source belong to the whole process, so the fake is taken away again before
  // the next test.
  HXNetworkReachabilityManager::sharedManager()->stopMonitoring();
  resetSharedReachabilityManagerForTesting();
  platform::setDefaultReachabilitySource(nullptr);
}

TEST_F(LoggerTest, EnteringTheBackgroundUploads) {
  logger->setApiKey("KEY");
  record(1000);
  waitForUploads();
  ASSERT_EQ(packages().size(), 1u) << "a 500 keeps the package";
  server.answer("POST", "/KEY/api/logpackage", LoopbackAnswer::withStatus(200));
  platform::Application::shared().didEnterBackground();
  ASSERT_TRUE(platform.runMainUntil([&] { return packages().empty(); }));
  // One request was answered with 500 after the 1000th entry, and one with 200 after entering the
  // background.
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(LoggerTest, SwitchesDecideWhatIsRecorded) {
  logger->setApiKey("KEY");
  logger->setConfiguration(HXLoggingConfig::noLogging());
  record(1000);
  EXPECT_TRUE(packages().empty());
  logger->setConfiguration(HXLoggingConfig::eventLogging());

  // The solution's app data says no.
  corvella::testing::installServices([](HXServices& services) {
    // The configuration is asked for when a key is set, so the service is installed before
    // setApiKey. The completion runs at once, which lets the next line check the result without
    // waiting.
    services.content.appDataLoggingConfig = [](auto completion) {
      completion(HXLoggingConfig::initWithJsonDictionary(nlohmann::json::object()));
    };
  });
  logger->setApiKey("KEY");
  EXPECT_FALSE(logger->canLogEvents());
  // No app data: logging stays on.
  corvella::testing::installServices([](HXServices& services) {
    services.content.appDataLoggingConfig = [](auto completion) { completion(std::nullopt); };
  });
  logger->setApiKey("KEY");
  EXPECT_TRUE(logger->canLogEvents());

  // Reading is lenient: 1 and "yes" count as true. An object without the field and a null document
  // both mean off.
  const std::pair<nlohmann::json, bool> configs[] = {
      {{{"eventLoggingEnabled", true}}, true}, {{{"eventLoggingEnabled", false}}, false},
      {{{"eventLoggingEnabled", 1}}, true},    {{{"eventLoggingEnabled", "yes"}}, true},
      {nlohmann::json::object(), false},       {nullptr, false}};
  for (const auto& [json, enabled] : configs) {
    EXPECT_EQ(HXLoggingConfig::initWithJsonDictionary(json).eventLoggingEnabled(), enabled) << json;
  }
}

TEST_F(LoggerTest, AKeyThatIsNoFileNameNeverBecomesOne) {
  logger->setApiKey("../escaped");
  // A full 1000 entries make the logger really try to write. Used as a plain path, the key would
  // have led out of the logs folder to its sibling "escaped", which is checked below.
  record(1000);
  EXPECT_TRUE(packages().empty());
  EXPECT_FALSE(fs::exists(folder.parent_path() / "escaped"));
  EXPECT_TRUE(platform.logContains("could not be written"));
}

TEST(LoggerEvents, IndicesNameTheirEventsAndDomains) {
  EXPECT_EQ(HXLogger::nameOfEvent(HXLogEventName::MapClicked), "map_clicked");
  EXPECT_EQ(HXLogger::nameOfDomain(HXLogDomain::Map), "map");
  EXPECT_EQ(HXLogger::nameOfEvent(HXLogEventName::DatasetSynchronized), "dataset_synchronized");
  EXPECT_EQ(HXLogger::nameOfDomain(HXLogDomain::DatasetManager), "dataset_manager");
  EXPECT_EQ(HXLogger::nameOfEvent(HXLogEventName::EnteredForeground), "entered_foreground");
}

}  // namespace
