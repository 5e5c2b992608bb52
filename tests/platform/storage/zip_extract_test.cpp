// Extraction of zip archives from outside: a good archive lands whole, with its times and
// none of its mode bits; hostile entries, links and oversized archives are refused before
// anything is written, and nothing ever lands outside the folder.
#include "platform/storage/zip_extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "tests/support/zip_archive.h"

namespace corvella::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::ZipEntry;

// The tests put an archive into a sandbox folder, run extractZipArchive on it and check both the
// returned error and what is on disk. An empty optional means success; otherwise the error's code
// tells which rule refused the archive. The target is a subfolder of the sandbox, so listing the
// sandbox shows files that escaped as well as files left in the target. Entry names, links and
// limits are judged before the target is touched, while damaged data is only found once the folder
// exists.
const std::chrono::sys_seconds kModified{std::chrono::sys_days(std::chrono::year(2025) / 12 / 16) +
                                         std::chrono::hours(9)};

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every path below `folder`, relative to it, sorted.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> paths;
  // The iterator throws when the folder is missing, so an empty result also proves that the folder
  // exists.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    paths.push_back(fs::relative(entry.path(), folder).string());
  }
  // Directory iteration has no defined order, so without sorting the comparisons with fixed lists
  // could fail at random.
  std::sort(paths.begin(), paths.end());
  return paths;
}

class ZipExtractTest : public ::testing::Test {
 protected:
  // A sandbox whose "package" folder is the target; anything else appearing in the sandbox
  // escaped.
  fs::path archive(const std::vector<ZipEntry>& entries) {
    return sandbox.write("archive.zip", testing::zipArchive(entries, kModified));
  }
  std::optional<HXError> extract(const std::vector<ZipEntry>& entries, ZipLimits limits = {}) {
    return extractZipArchive(archive(entries), target, limits);
  }

  TempDir sandbox;
  // Initialised from sandbox, so it must stay declared after it. This only names the path: a test
  // or the extraction has to create the folder.
  fs::path target = sandbox / "package";
};

TEST_F(ZipExtractTest, GoodArchiveExtractsWithItsTimesAndNoModeBits) {
  fs::create_directories(target);
  std::ofstream(target / "old.png") << "stays";
  std::ofstream(target / "1_2_3_4.png") << "replaced";
  auto failure = extract({{"1_2_3_4.png", "tile one"},
                          {"floor2/", ""},
                          {"floor2/5_6_7_8.png", "tile two"},
                          {"./deep/er/x.png", "x", S_IFREG | 04777}});
  ASSERT_FALSE(failure) << failure->description();
  EXPECT_EQ(listing(target), (std::vector<std::string>{"1_2_3_4.png", "deep", "deep/er", "deep/er/x.png",
                                                       "floor2", "floor2/5_6_7_8.png", "old.png"}));
  EXPECT_EQ(contentOf(target / "1_2_3_4.png"), "tile one");
  EXPECT_EQ(contentOf(target / "floor2/5_6_7_8.png"), "tile two");
  EXPECT_EQ(contentOf(target / "old.png"), "stays");
  // Zip's DOS timestamps count in steps of two seconds; kModified falls on a whole hour, so the
  // times can be compared exactly.
  EXPECT_EQ(fs::last_write_time(target / "floor2/5_6_7_8.png"),
            fs::file_time_type::clock::from_sys(kModified));
  struct stat info {};
  ASSERT_EQ(::stat((target / "deep/er/x.png").c_str(), &info), 0);
  // The mask keeps setuid, setgid and sticky in the comparison, so 04777 in the archive has to end
  // up as plain 0644.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(ZipExtractTest, EntriesThatWouldLeaveTheFolderAreRefusedBeforeAnythingIsWritten) {
  // "a/../../evil" enters one folder and climbs two, ending beside the target. "sub/.." only leads
  // back to the target itself and is refused all the same, as are backslashes and drive prefixes,
  // which POSIX would take as ordinary characters.
  const std::vector<std::string> hostile = {"../evil", "/abs",   "a/../../evil",      "..\\evil",    "\\abs",
                                            "C:evil",  "sub/..", "a/b/../../../evil", "./../../evil"};
  for (const auto& name : hostile) {
    SCOPED_TRACE(name);
    fs::remove_all(target);
    // The good entry comes first, so an extractor that checked names while writing would leave
    // good.png behind.
    auto failure = extract({{"good.png", "first"}, {name, "evil"}});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->domain, HXZipErrorDomain);
    EXPECT_EQ(failure->code, ZipErrorCode::UnsafeEntry);
    EXPECT_FALSE(fs::exists(target / "good.png"));  // checked as a whole first
    EXPECT_EQ(listing(sandbox.path()), (std::vector<std::string>{"archive.zip"}));
    EXPECT_FALSE(fs::exists("/abs"));
  }
}

TEST_F(ZipExtractTest, LinksAreRefusedInTheArchiveAndInTheFolder) {
  // The first entry is a symbolic link whose content is its destination; the second would then be
  // written through it into /etc.
  auto failure = extract({{"link", "/etc", S_IFLNK | 0777}, {"link/passwd", "evil"}});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, ZipErrorCode::UnsafeEntry);
  EXPECT_EQ(listing(sandbox.path()), (std::vector<std::string>{"archive.zip"}));

  // A link already in the target folder is never written through.
  fs::create_directories(target);
  fs::create_directories(sandbox / "outside");
  fs::create_directory_symlink(sandbox / "outside", target / "floor");
  failure = extract({{"floor/1_2_3_4.png", "evil"}});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, ZipErrorCode::UnsafeEntry);
  EXPECT_TRUE(fs::is_empty(sandbox / "outside"));
}

TEST_F(ZipExtractTest, ArchivesOverTheLimitsStopBeforeWriting) {
  ZipLimits limits;
  limits.maxTotalBytes = 1 << 20;
  limits.maxEntries = 3;
  // A bomb: a few kilobytes that inflate past the limit.
  auto failure = extract({{"a.png", "small"}, {"bomb.png", std::string((1 << 20) + 1, '\0')}}, limits);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, ZipErrorCode::TooLarge);
  EXPECT_LT(fs::file_size(sandbox / "archive.zip"), 10000u);

  // Each entry within the limit, together over it.
  failure = extract({{"a.png", std::string(600 << 10, 'a')}, {"b.png", std::string(600 << 10, 'b')}}, limits);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, ZipErrorCode::TooLarge);

  failure = extract({{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}}, limits);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, ZipErrorCode::TooManyEntries);
  EXPECT_FALSE(fs::exists(target / "1"));

  // Exactly three entries and 524290 bytes: reaching maxEntries is allowed, only passing it is
  // refused.
  EXPECT_FALSE(extract({{"1", "1"}, {"2", "2"}, {"3", std::string(1 << 19, 'x')}}, limits));
}

TEST_F(ZipExtractTest, AnEntryCutShortOrWithAWrongChecksumIsRefusedAndLeavesNothing) {
  std::string tile;
  // 7919 leaves 15 when divided by 26, which shares no factor with 26, so the text runs through
  // all the letters: a, p, e and so on.
  for (int i = 0; i < 5000; ++i) tile.push_back(static_cast<char>('a' + (i * 7919) % 26));
  const std::string good = testing::zipArchive({{"1_2_3_4.png", tile}, {"5_6_7_8.png", tile}}, kModified);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      // The data inflates completely to fewer bytes than the headers declare.
      {"cut short", testing::withFirstEntryDeclaring(good, 0, 100)},
      {"cut short, checksum of the declared size", testing::withFirstEntryDeclaring(good, 1, 100)},
      {"wrong checksum", testing::withFirstEntryDeclaring(good, 1, 0)},
  };
  for (const auto& damaged : cases) {
    SCOPED_TRACE(damaged.what);
    fs::remove_all(target);
    auto failure = extractZipArchive(sandbox.write("damaged.zip", damaged.bytes), target);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, ZipErrorCode::Corrupt);
    EXPECT_NE(failure->description().find("1_2_3_4.png"), std::string::npos) << failure->description();
    // The second entry is intact, yet it must be missing too: extraction stops at the damaged one.
    EXPECT_TRUE(listing(target).empty());  // neither the entry nor its temporary file
  }
  // The undamaged bytes extract into the same folder, so the refusals above come from the damage
  // alone.
  ASSERT_FALSE(extractZipArchive(sandbox.write("good.zip", good), target));
  EXPECT_EQ(contentOf(target / "1_2_3_4.png"), tile);
}

TEST_F(ZipExtractTest, WhatIsNoZipArchiveIsUnreadable) {
  auto notZip = sandbox.write("tiles.zip", "<html>not found</html>");
  auto failure = extractZipArchive(notZip, target);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, ZipErrorCode::Unreadable);
  failure = extractZipArchive(sandbox / "missing.zip", target);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, ZipErrorCode::Unreadable);
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace corvella::platform
