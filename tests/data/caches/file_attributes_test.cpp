// The named file attributes of downloaded files, on real files, with the file system's
// own attributes and with the sidecar records used where it has none.
#include <gtest/gtest.h>

#include <fstream>

#include "Private/data/caches/HXFileCacheAttributes.h"
#include "corvella_build_config.h"
#include "platform/storage/file_system.h"
#include "platform/storage/xattr.h"
#include "tests/support/test_environment.h"

using namespace corvella;

using corvella::platform::ExtendedAttributes;
using corvella::platform::WallTime;
using corvella::testing::TestEnvironment;

namespace {

// Each test runs once per backend, so both have to show the same behaviour to the callers.
class FileAttributesTest : public ::testing::TestWithParam<ExtendedAttributes::Backend> {
 protected:
  void SetUp() override {
    // The choice holds for the whole process, so it is made before any attribute is touched, and
    // `TearDown` lifts it again for other tests.
    ExtendedAttributes::forceBackend(GetParam());
    file = environment.paths().cachesDirectory / "item";
    // The attributes belong to a file, so one has to exist before they are set.
    std::ofstream(file) << "content";
  }
  void TearDown() override { ExtendedAttributes::forceBackend(std::nullopt); }

  TestEnvironment environment;
  std::filesystem::path file;
};

TEST_P(FileAttributesTest, NamedAttributesRoundTripUnderTheSdkPrefix) {
  EXPECT_TRUE(xattr_setLastModified(file, "Wed, 21 Oct 2015 07:28:00 GMT"));
  EXPECT_TRUE(xattr_setDownloadUrl(file, "https://api.test/sync/venues?v=5"));
  EXPECT_TRUE(xattr_setContentLanguage(file, "da"));
  EXPECT_TRUE(xattr_setApiEndpoint(file, "/sync/venues"));
  EXPECT_TRUE(xattr_setCachingScope(file, 2));
  // 1700000000999 ms is 1700000000.999 s. The stored text is "1700000000": the fraction is cut, as
  // rounding would give 1700000001.
  EXPECT_TRUE(xattr_setDownloadDate(file, WallTime(std::chrono::milliseconds(1700000000999))));

  EXPECT_EQ(xattr_lastModified(file), "Wed, 21 Oct 2015 07:28:00 GMT");
  EXPECT_EQ(xattr_downloadUrl(file), "https://api.test/sync/venues?v=5");
  EXPECT_EQ(xattr_contentLanguage(file), "da");
  EXPECT_EQ(xattr_apiEndpoint(file), "/sync/venues");
  EXPECT_EQ(xattr_cachingScope(file), 2);
  EXPECT_EQ(xattr_downloadDate(file), WallTime(std::chrono::seconds(1700000000)));  // fraction dropped
  // The stored forms other readers rely on: full names, decimal texts.
  const std::string prefix = CORVELLA_BUILD_REVERSE_DOMAIN ".";
  EXPECT_EQ(HXFileAttributePrefix(), prefix);
  EXPECT_EQ(xattr_valueForAttribute(file, prefix + "download-date"), "1700000000");
  // The stored name is spelled exactly so; a change would leave existing files without a readable
  // scope.
  EXPECT_EQ(xattr_valueForAttribute(file, prefix + "cachings-scope"), "2");
  EXPECT_EQ(xattr_valueForAttribute(file, prefix + "url"), "https://api.test/sync/venues?v=5");
}

TEST_P(FileAttributesTest, AbsentEmptyAndMalformedValuesReadAsNothing) {
  EXPECT_FALSE(xattr_lastModified(file));
  EXPECT_TRUE(xattr_setLastModified(file, "x"));
  EXPECT_TRUE(xattr_setLastModified(file, std::nullopt));  // removes
  EXPECT_FALSE(xattr_lastModified(file));
  // Removing what is not there reports false, which also confirms that setting no value took the
  // attribute away.
  EXPECT_FALSE(xattr_removeAttribute(file, HXFileAttributeName("last-modified")));

  // An empty text can be set without an error, but reads back as nothing.
  EXPECT_TRUE(xattr_setContentLanguage(file, ""));
  EXPECT_FALSE(xattr_contentLanguage(file));

  // Written past the typed setter. A text that is no number gives no date, rather than a wrong one
  // such as the epoch.
  EXPECT_TRUE(xattr_setValue(file, "soon", HXFileAttributeName("download-date")));
  EXPECT_FALSE(xattr_downloadDate(file));

  // An empty name is refused for writing and finds nothing when reading.
  EXPECT_FALSE(xattr_setValue(file, "v", ""));
  EXPECT_FALSE(xattr_valueForAttribute(file, ""));
}

// The new content must not pass for a download from the old URL. A sidecar record is kept apart
// from the file, so swapping the file alone would not remove it.
TEST_P(FileAttributesTest, AReplacedFileKeepsNoneOfTheOldAttributes) {
  xattr_setDownloadUrl(file, "https://api.test/a");
  // In the same folder as the file, so the swap stays within one file system.
  auto replacement = environment.paths().cachesDirectory / ".download-new";
  std::ofstream(replacement) << "new";
  ASSERT_TRUE(corvella::platform::fsx::replaceItem(file, replacement));
  EXPECT_FALSE(xattr_downloadUrl(file));
}

INSTANTIATE_TEST_SUITE_P(Backends, FileAttributesTest,
                         ::testing::Values(ExtendedAttributes::Backend::Native,
                                           ExtendedAttributes::Backend::Sidecar),
                         [](const auto& info) {
                           // Gives readable test names; googletest accepts only letters, digits
                           // and underscores here.
                           return info.param == ExtendedAttributes::Backend::Native ? "Native" : "Sidecar";
                         });

}  // namespace
