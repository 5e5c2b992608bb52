// Log packages on disk uploaded to a loopback backend: which answers delete a package,
// which keep it for a later upload, and which make the service's refusal of the key
// known.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/logger/HXLogPackage.h"
#include "Private/data/logger/HXLogUploader.h"
#include "platform/storage/file_system.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella;

namespace fs = std::filesystem;
using corvella::testing::LoopbackAnswer;
using corvella::testing::LoopbackServer;

namespace {

// Writes a package of one event as the logger does and gives its file name.
std::string writePackage(const fs::path& folder, const std::string& apiKey) {
  // The time comes from the platform clock, so a test platform has to exist before this is called.
  HXLogPackage package(apiKey, "session", corvella::platform::clock().wallNow(),
                       {HXLogEntry::eventWithName("sdk_loaded", "app_life_time")}, "iOS Core SDK", "1.0");
  fs::create_directories(folder);
  // The stream is a temporary that closes at the end of the statement, so the file is completely
  // written before its name is returned.
  std::ofstream(folder / package.filename()) << *package.asData();
  return package.filename();
}

std::vector<std::string> filesIn(const fs::path& folder) {
  return corvella::platform::fsx::contentsOfDirectory(folder);
}

class LogUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed address is switched off first, so that requests go to the loopback server set on
    // the next line.
    HXCRAPI::sharedInstance()->setUseFixedBackendUrl(false);
    HXCRAPI::sharedInstance()->setCurrentBaseUrl(server.baseUrl());
    folder = environment.paths().cachesDirectory / "logs";
  }
  // The upload queue is shared and outlives the fixture. Waiting here keeps a running upload from
  // reaching for the server or folder after they are destroyed.
  void TearDown() override { HXLogUploader::queue().waitUntilAllOperationsAreFinished(); }

  corvella::testing::TestPlatform platform;
  corvella::testing::TestEnvironment environment;
  LoopbackServer server;
  fs::path folder;
};

TEST_F(LogUploadTest, EachAnswerDecidesWhetherThePackageStays) {
  struct Case {
    const char* name;
    LoopbackAnswer answer;
    bool kept;
    bool rejected;
  };
  LoopbackAnswer dropped;
  dropped.dropConnection = true;
  // A package is deleted on 200 and also on 400, 403 and 404, where it was refused. It stays after
  // 408, 429, 500 or a lost connection, where a later attempt may succeed. Of these answers, only
  // 403 and 404 also call the rejection handler.
  const Case cases[] = {
      {"200", LoopbackAnswer::withStatus(200), false, false},
      {"400", LoopbackAnswer::withStatus(400), false, false},
      {"403", LoopbackAnswer::withStatus(403), false, true},
      {"404", LoopbackAnswer::withStatus(404), false, true},
      {"408", LoopbackAnswer::withStatus(408), true, false},
      {"429", LoopbackAnswer::withStatus(429), true, false},
      {"500", LoopbackAnswer::withStatus(500), true, false},
      {"dropped connection", dropped, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A package kept by the previous case, such as the one answered with 408, would otherwise be
    // sent again here and spoil the count of one new request.
    fs::remove_all(folder);
    const auto ours = writePackage(folder, "KEY");
    const auto theirs = writePackage(folder, "OTHER");
    server.answer("POST", "/KEY/api/logpackage", c.answer);
    // The server's list of requests grows over all cases, so each case compares against the count
    // before its own upload.
    const auto before = server.requestsTo("/KEY/api/logpackage").size();

    std::atomic<int> rejections{0};
    HXLogUploader::uploadLogFiles(folder.string(), "KEY", [&] { ++rejections; });
    HXLogUploader::queue().waitUntilAllOperationsAreFinished();

    const auto sent = server.requestsTo("/KEY/api/logpackage");
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().header("Content-Type"), "application/json");
    EXPECT_FALSE(sent.back().header("Corvella-Session-Token")) << "uploads carry no session token";
    EXPECT_EQ(nlohmann::json::parse(sent.back().body)["apiKey"], "KEY");
    EXPECT_EQ(fs::exists(folder / ours), c.kept);
    EXPECT_TRUE(fs::exists(folder / theirs)) << "another key's package is not touched";
    if (c.rejected) {
      // An idle upload queue does not mean the handler has run: it is delivered through the main
      // loop, which the test has to drive until the call arrives.
      EXPECT_TRUE(platform.runMainUntil([&] { return rejections.load() == 1; }));
    } else {
      // Pending work has to settle before the counter is read, or a late call would go unnoticed.
      EXPECT_TRUE(platform.settle());
      EXPECT_EQ(rejections.load(), 0);
    }
  }
  EXPECT_TRUE(server.requestsTo("/OTHER/api/logpackage").empty());
}

TEST_F(LogUploadTest, AFileIsNeverQueuedTwice) {
  const auto name = writePackage(folder, "KEY");
  auto gate = std::make_shared<corvella::testing::LoopbackGate>();
  auto held = LoopbackAnswer::withStatus(200);
  // The gate holds back the answer, which keeps the first upload in progress while the second call
  // is made.
  held.gate = gate;
  server.answer("POST", "/KEY/api/logpackage", held);

  HXLogUploader::uploadLogFiles(folder.string(), "KEY", {});
  // Once the request has reached the server, the first operation is certainly running and the
  // checks below do not depend on timing.
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_TRUE(HXLogUploader::isUploadingFile((folder / name).string()));
  HXLogUploader::uploadLogFiles(folder.string(), "KEY", {});
  // A running operation still counts, so 1 means the second call added nothing for the same file.
  EXPECT_EQ(HXLogUploader::queue().operationCount(), 1u);
  // The gate must open before the wait, since the held upload cannot finish without its answer.
  gate->open();
  HXLogUploader::queue().waitUntilAllOperationsAreFinished();
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_TRUE(filesIn(folder).empty());
}

TEST_F(LogUploadTest, APackageGoneBeforeItsTurnEndsWithoutARequest) {
  const auto name = writePackage(folder, "KEY");
  // A suspended queue accepts the upload but does not start it, so the file is sure to vanish
  // between queueing and running. The queue is shared, so it must be resumed before the wait and
  // for later tests.
  HXLogUploader::queue().setSuspended(true);
  HXLogUploader::uploadLogFiles(folder.string(), "KEY", {});
  fs::remove(folder / name);
  HXLogUploader::queue().setSuspended(false);
  HXLogUploader::queue().waitUntilAllOperationsAreFinished();
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(LogUploadTest, RemoverDeletesOnlyTheKeysPackages) {
  writePackage(folder, "KEY");
  writePackage(folder, "KEY");
  const auto theirs = writePackage(folder, "OTHER");
  // The key is the part of the name before the separator. A name without one counts as the key in
  // full, so this file goes along with the two packages.
  std::ofstream(folder / "KEY") << "a name without a separator is all key";
  HXLogRemover::removeLogFiles(folder.string(), "KEY");
  EXPECT_EQ(filesIn(folder), std::vector<std::string>{theirs});
}

TEST(LogPackage, JsonAndFileName) {
  corvella::testing::TestPlatform platform;
  HXLogPackage package(
      "KEY", "S-1", corvella::platform::clock().wallNow(),
      {HXLogEntry::eventWithName("map_clicked", "map", nlohmann::json{{"location_type", "Room"}}),
       HXLogEntry::eventWithName("sdk_loaded", "app_life_time")},
      "iOS Core SDK", "1.0");
  // The name is the key, a "|" and the package id, which lets the key be read back without opening
  // the file.
  EXPECT_EQ(package.filename(), "KEY|" + package.packageId());
  EXPECT_EQ(HXLogPackage::apiKeyFromFilename(package.filename()), "KEY");
  EXPECT_EQ(HXLogPackage::apiKeyFromFilename("plain"), "plain");

  auto json = nlohmann::json::parse(*package.asData());
  EXPECT_EQ(json["apiKey"], "KEY");
  EXPECT_EQ(json["entries"][0]["parameters"]["location_type"], "Room");
  EXPECT_TRUE(json["entries"][1]["parameters"].is_null());
  EXPECT_EQ(json["entries"][1]["logType"], "event");
  EXPECT_EQ(json["entries"][1]["name"], "sdk_loaded");
  // Through a const reference, a lookup cannot insert a missing key as null, as operator[] does on
  // a changeable JSON object.
  const auto& session = json["sessionData"];
  EXPECT_EQ(session["sessionId"], "S-1");
  EXPECT_EQ(session["component"], "iOS Core SDK");
  EXPECT_TRUE(session["deviceUserAgent"].is_null());
  // Only the presence of these fields is checked.
  for (const char* key : {"sessionStartDate", "deviceBrand", "deviceModel", "deviceType", "deviceOS",
                          "deviceOSVersion", "componentVersion", "hostApplicationName"}) {
    EXPECT_TRUE(session.contains(key)) << key;
  }
  // A line break inside a JSON string is written as an escape, so a raw one could come only from
  // indented output.
  EXPECT_EQ(package.asData()->find('\n'), std::string::npos) << "compact JSON";
}

// One event parameter that is not UTF-8 loses neither the package nor its other events.
TEST(LogPackage, TextThatIsNotUtf8IsReplacedNotDropped) {
  corvella::testing::TestPlatform platform;
  // Byte E9 opens a three-byte UTF-8 sequence, but a space follows it, and FF does not occur in
  // UTF-8 at all. By default the JSON library throws when writing such text, which would cost the
  // whole package.
  HXLogPackage package(
      "KEY", "S-1", corvella::platform::clock().wallNow(),
      {HXLogEntry::eventWithName("search", "map", nlohmann::json{{"query", "caf\xE9 \xFF"}}),
       HXLogEntry::eventWithName("map_clicked", "map", nlohmann::json{{"location_type", "Room"}})},
      "iOS Core SDK", "1.0");
  const auto data = package.asData();
  ASSERT_TRUE(data);
  auto json = nlohmann::json::parse(*data);
  // Each bad byte becomes one replacement character, and the space between them survives.
  EXPECT_EQ(json["entries"][0]["parameters"]["query"], "caf\uFFFD \uFFFD");
  EXPECT_EQ(json["entries"][1]["parameters"]["location_type"], "Room");
}

TEST(LogPackage, DeviceTypeFromModel) {
  // Matching is case-sensitive, so "ipad" is unknown although "iPad13,4" is a tablet. An iPod
  // counts as a phone, and a bare processor name such as "x86_64" fits no type.
  const std::pair<const char*, const char*> cases[] = {{"iPod9,1", "phone"},    {"iPad13,4", "tablet"},
                                                       {"iPhone14,2", "phone"}, {"MacBookPro18,1", "desktop"},
                                                       {"x86_64", "Unknown"},   {"ipad", "Unknown"}};
  for (const auto& [model, type] : cases)
    EXPECT_EQ(HXLogSessionData::deviceTypeForModel(model), type) << model;
}

}  // namespace
