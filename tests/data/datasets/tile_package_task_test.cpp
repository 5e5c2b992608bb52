// The tile-package tasks against the sample venue's real package: unpacked once, emptied
// with its attributes kept so that the next synchronisation's 304 unpacks nothing; bad
// packages give 101210, and a damaged one is downloaded whole again; the trim and switch
// tasks.
#include <gtest/gtest.h>

#include <fstream>

#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/caches/HXTileCache.h"
#include "Private/data/datasets/HXDataSetCacheTrimTask.h"
#include "Private/data/datasets/HXSwitchToOnlineTilesTask.h"
#include "Private/data/datasets/HXTilePackageUnzipTask.h"
#include "tests/data/datasets/cache_task_fixture.h"
#include "tests/support/sample_venue_backend.h"
#include "tests/support/zip_archive.h"

namespace corvella::testing {
namespace {

namespace fs = std::filesystem;
using Status = HXDataSetCacheTaskStatus;

std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TilePackageTaskTest : public CacheTaskTest {
 protected:
  void SetUp() override {
    CacheTaskTest::SetUp();
    package = (folder / "package").string();
    tileCache->setBasePath(folder.string());
  }
  // One synchronisation's share: the package download and its unzip task.
  std::shared_ptr<HXTilePackageUnzipTask> synchronise() {
    auto fetch = HXDataSetUrlDownloadTask::newWithOwner(owner, backend.tilePackageUrl(), package,
                                                        std::nullopt, std::nullopt);
    auto unzip = HXTilePackageUnzipTask::newWithOwner(owner, package, folder.string());
    unzip->addDependency(fetch);
    run({unzip});
    return unzip;
  }
  fs::path packageFolder() const { return folder / "tilecache-package"; }

  SampleVenueBackend backend;
  std::shared_ptr<int> owner = std::make_shared<int>(0);
  std::shared_ptr<HXTileCache> tileCache = HXTileCache::defaultTileCache();
  std::string package;
};

TEST_F(TilePackageTaskTest, APackageIsUnpackedOnceAndAnUnchangedOneNeverAgain) {
  ASSERT_EQ(tileCache->strategy(), HXTileCacheStrategy_Online);
  ASSERT_FALSE(fs::exists(folder / "tilecache-online" / "x")) << "no online tiles yet";
  auto unzip = synchronise();
  EXPECT_EQ(unzip->status(), Status::Finished);
  EXPECT_FALSE(unzip->error()) << unzip->error()->description();  // no online folder to delete is fine
  EXPECT_EQ(unzip->name(), "Unzip Tiles package");                // named before its file was there
  auto expected = backend.tilePackageFiles();
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesIn(packageFolder()), expected);
  EXPECT_EQ(fs::file_size(package), 0u);
  EXPECT_EQ(xattr_downloadUrl(package), backend.tilePackageUrl());
  ASSERT_TRUE(xattr_lastModified(package));
  EXPECT_EQ(tileCache->strategy(), HXTileCacheStrategy_TilePackage);
  EXPECT_FALSE(fs::exists(folder / "tilecache-online"));

  // The next synchronisation asks conditionally, gets 304 and unpacks nothing.
  fs::remove(packageFolder() / expected.front());
  unzip = synchronise();
  EXPECT_EQ(backend.answerCount(backend.tilePackageUrl(), 304), 1u);
  EXPECT_EQ(unzip->name(), "Unzip Tiles " + backend.tilePackageUrl());
  EXPECT_FALSE(unzip->error());
  EXPECT_FALSE(fs::exists(packageFolder() / expected.front()));
  EXPECT_EQ(fs::file_size(package), 0u);
}

TEST_F(TilePackageTaskTest, OnlineTilesGoWhenAPackageArrives) {
  fs::create_directories(folder / "tilecache-online");
  std::ofstream(folder / "tilecache-online" / "1_2_3_4.png") << "tile";
  auto unzip = synchronise();
  EXPECT_FALSE(unzip->error());
  EXPECT_FALSE(fs::exists(folder / "tilecache-online" / "1_2_3_4.png"));
}

TEST_F(TilePackageTaskTest, AMissingOrBadPackageGives101210AndIsKept) {
  auto missing = HXTilePackageUnzipTask::newWithOwner(owner, package, folder.string());
  run({missing});
  EXPECT_EQ(missing->status(), Status::Finished);
  ASSERT_TRUE(missing->error());
  EXPECT_EQ(missing->error()->code, HXErrorCode::TilePackageFailed);
  EXPECT_EQ(missing->error()->domain, HXErrorDomain);

  const std::string bomb =
      zipArchive({{"1_2_3_4.png", std::string(1 << 20, '\0')}}, std::chrono::sys_seconds{});
  const std::string hostile = zipArchive({{"../escaped.png", "x"}}, std::chrono::sys_seconds{});
  for (const auto& bytes : {bomb, hostile, std::string("<html>not a zip</html>")}) {
    std::ofstream(package, std::ios::binary) << bytes;
    auto unzip = HXTilePackageUnzipTask::newWithOwner(owner, package, folder.string());
    platform::ZipLimits limits;
    limits.maxTotalBytes = 1000;
    unzip->setLimits(limits);
    run({unzip});
    ASSERT_TRUE(unzip->error());
    EXPECT_EQ(unzip->error()->code, HXErrorCode::TilePackageFailed);
    EXPECT_EQ(fs::file_size(package), bytes.size());  // not emptied: tried again next time
    EXPECT_TRUE(filesIn(packageFolder()).empty());
    EXPECT_FALSE(fs::exists(folder / "escaped.png"));
  }
  EXPECT_EQ(tileCache->strategy(), HXTileCacheStrategy_Online);
}

// Every file below the data set's folder but the package itself, staging folders included
// (read while an extraction may still change them).
std::vector<std::string> extractedFiles(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().filename() != "package")
      names.push_back(it->path().lexically_relative(folder).string());
  }
  return names;
}

TEST_F(TilePackageTaskTest, APackageThatFailsPartWayLeavesNoTilesBehind) {
  // The second entry's deflated bytes are damaged: the first one is whole and would be
  // written before the second fails.
  std::string bytes =
      zipArchive({{"1_2_3_4.png", std::string(4000, 'a')}, {"1_2_3_5.png", std::string(4000, 'b')}},
                 std::chrono::sys_seconds{});
  const auto second = bytes.find("PK\x03\x04", 4);
  ASSERT_NE(second, std::string::npos);
  auto field = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  const std::size_t data = second + 30 + field(second + 26) + field(second + 28);  // after name and extra
  for (std::size_t i = data; i < data + 4; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  std::ofstream(package, std::ios::binary) << bytes;

  auto unzip = HXTilePackageUnzipTask::newWithOwner(owner, package, folder.string());
  run({unzip});
  ASSERT_TRUE(unzip->error());
  EXPECT_EQ(unzip->error()->code, HXErrorCode::TilePackageFailed);
  EXPECT_EQ(extractedFiles(folder), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(packageFolder()));
  EXPECT_EQ(fs::file_size(package), bytes.size());  // tried again next time
  // A restart finds no package folder: its tiles are never served.
  auto restarted = HXTileCache::newWithStrategy(HXTileCacheStrategy_Online);
  restarted->setBasePath(folder.string());
  EXPECT_EQ(restarted->strategy(), HXTileCacheStrategy_Online);
}

TEST_F(TilePackageTaskTest, CancellingAnExtractionStopsItAndLeavesTheTileFolderAsItWas) {
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 5000; ++i) entries.push_back({"10_1_1_" + std::to_string(i) + ".png", "tile"});
  const std::string bytes = zipArchive(entries, std::chrono::sys_seconds{});
  std::ofstream(package, std::ios::binary) << bytes;

  auto unzip = HXTilePackageUnzipTask::newWithOwner(owner, package, folder.string());
  scheduler->addWorkItems({unzip});
  ASSERT_TRUE(platform.runMainUntil([&] { return !extractedFiles(folder).empty(); }));
  scheduler->cancelTasksWithOwner(owner);
  EXPECT_EQ(unzip->status(), Status::Cancelled);
  // The extraction stops before its next entry and takes away what it wrote.
  ASSERT_TRUE(platform.runMainUntil([&] { return extractedFiles(folder).empty(); }));
  EXPECT_FALSE(fs::exists(packageFolder()));
  EXPECT_EQ(fs::file_size(package), bytes.size());
  EXPECT_EQ(tileCache->strategy(), HXTileCacheStrategy_Online);
  EXPECT_FALSE(unzip->error());
}

TEST_F(TilePackageTaskTest, APackageWithAnEntryCutShortFailsAndIsDownloadedWholeNextTime) {
  ASSERT_FALSE(synchronise()->error());
  const auto lastModified = xattr_lastModified(package);
  ASSERT_TRUE(lastModified);
  // The package on disk turns out damaged: its first tile's data ends before its declared size.
  const std::string damaged = withFirstEntryDeclaring(
      zipArchive({{"1_2_3_4.png", std::string(4000, 'x')}}, std::chrono::sys_seconds{}), 0, 100);
  std::ofstream(package, std::ios::binary | std::ios::trunc) << damaged;
  xattr_setLastModified(package, lastModified);
  fs::remove_all(packageFolder());

  auto unzip = HXTilePackageUnzipTask::newWithOwner(owner, package, folder.string());
  run({unzip});
  ASSERT_TRUE(unzip->error());
  EXPECT_EQ(unzip->error()->code, HXErrorCode::TilePackageFailed);
  EXPECT_TRUE(filesIn(packageFolder()).empty());  // no damaged tile, no temporary file
  EXPECT_NE(fs::file_size(package), 0u);

  // The next synchronisation asks unconditionally, gets the whole package and unpacks it.
  const auto whole = backend.answerCount(backend.tilePackageUrl(), 200);
  unzip = synchronise();
  EXPECT_EQ(backend.answerCount(backend.tilePackageUrl(), 200), whole + 1);
  EXPECT_FALSE(unzip->error());
  auto expected = backend.tilePackageFiles();
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesIn(packageFolder()), expected);
}

TEST_F(TilePackageTaskTest, TrimDeletesWhatExistsAndSwitchTurnsTheTileCacheOnline) {
  std::ofstream(folder / "dropped") << "x";
  fs::create_directories(packageFolder() / "sub");
  std::ofstream(packageFolder() / "sub" / "t.png") << "x";
  auto trim = HXDataSetCacheTrimTask::newWithDeletions(
      {(folder / "dropped").string(), (folder / "never-there").string(), packageFolder().string()});
  EXPECT_EQ(trim->name(), "Trim cache: Remove 3 files and folders");
  tileCache->setStrategy(HXTileCacheStrategy_TilePackage);
  auto switchTask = HXSwitchToOnlineTilesTask::newWithCacheFolder(folder.string());
  trim->addDependency(switchTask);
  run({trim});
  EXPECT_EQ(trim->status(), Status::Finished);
  EXPECT_FALSE(trim->error());
  EXPECT_FALSE(fs::exists(folder / "dropped"));
  EXPECT_FALSE(fs::exists(packageFolder()));
  EXPECT_EQ(tileCache->strategy(), HXTileCacheStrategy_Online);
  EXPECT_TRUE(fs::is_directory(folder / "tilecache-online"));
}

}  // namespace
}  // namespace corvella::testing
