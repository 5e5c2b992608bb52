/*
 * Checks the text attributes attached to files, which have two backends: the file system's own
 * extended attributes and a sidecar store in the caches folder. The contract tests run once with
 * each backend forced and expect the same answers from both. The two tests at the end start with
 * the backend left open and look beneath the interface: at the name the kernel sees, and at the
 * change to the sidecar and back as a value grows too large and shrinks again.
 */
#include "platform/storage/xattr.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "platform/storage/file_system.h"
#include "tests/support/test_environment.h"

namespace corvella::platform {
namespace {

namespace fs = std::filesystem;
using Backend = ExtendedAttributes::Backend;

// The contract every backend keeps; run once per backend.
class ExtendedAttributesContract : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { ExtendedAttributes::forceBackend(GetParam()); }
  // The forced backend is shared by the whole process, so it has to be lifted here or later tests
  // would inherit it.
  void TearDown() override { ExtendedAttributes::forceBackend(std::nullopt); }

  testing::TestEnvironment env_;
  // Written while the fixture is built, before SetUp() forces a backend.
  fs::path file_ = env_.root().write("cache/item", "content");
};

TEST_P(ExtendedAttributesContract, StoresUtf8TextUnderTheGivenName) {
  EXPECT_TRUE(ExtendedAttributes::set(file_, "com.corvella.url", std::string_view("https://h/ø?q=1")));
  EXPECT_TRUE(ExtendedAttributes::set(file_, "tilecache:url", std::string_view("t")));
  EXPECT_EQ(ExtendedAttributes::get(file_, "com.corvella.url"), "https://h/ø?q=1");
  EXPECT_EQ(ExtendedAttributes::get(file_, "tilecache:url"), "t");
  // A second set under the same name replaces the value; no removal is needed first.
  EXPECT_TRUE(ExtendedAttributes::set(file_, "com.corvella.url", std::string_view("second")));
  EXPECT_EQ(ExtendedAttributes::get(file_, "com.corvella.url"), "second");
  EXPECT_EQ(ExtendedAttributes::get(file_, "never-set"), std::nullopt);
  EXPECT_EQ(ExtendedAttributes::backendFor(file_), GetParam());
}

TEST_P(ExtendedAttributesContract, EmptyNamesEmptyValuesAndRemoval) {
  EXPECT_FALSE(ExtendedAttributes::set(file_, "", std::string_view("x")));
  EXPECT_EQ(ExtendedAttributes::get(file_, ""), std::nullopt);
  EXPECT_FALSE(ExtendedAttributes::remove(file_, ""));

  // An empty text is written but reads back as nothing.
  EXPECT_TRUE(ExtendedAttributes::set(file_, "empty", std::string_view("")));
  EXPECT_EQ(ExtendedAttributes::get(file_, "empty"), std::nullopt);
  // Success here shows that the entry did exist, although reading it gave nothing.
  EXPECT_TRUE(ExtendedAttributes::remove(file_, "empty"));

  ExtendedAttributes::set(file_, "a", std::string_view("1"));
  EXPECT_TRUE(ExtendedAttributes::remove(file_, "a"));
  EXPECT_FALSE(ExtendedAttributes::remove(file_, "a"));  // none left
  EXPECT_EQ(ExtendedAttributes::get(file_, "a"), std::nullopt);

  // A missing value removes.
  ExtendedAttributes::set(file_, "b", std::string_view("2"));
  EXPECT_TRUE(ExtendedAttributes::set(file_, "b", std::optional<std::string>()));
  EXPECT_EQ(ExtendedAttributes::get(file_, "b"), std::nullopt);
  // A set without a value reports what a removal would: false, because the line above already took
  // the attribute away.
  EXPECT_FALSE(ExtendedAttributes::set(file_, "b", std::optional<std::string>()));
}

TEST_P(ExtendedAttributesContract, BytesThatAreNotUtf8ReadAsNothing) {
  // set() takes the bytes unchecked and get() checks them, so the write succeeds and the read
  // gives no value.
  EXPECT_TRUE(ExtendedAttributes::set(file_, "bad", std::string_view("\xff\xfe")));
  EXPECT_EQ(ExtendedAttributes::get(file_, "bad"), std::nullopt);
}

TEST_P(ExtendedAttributesContract, FollowsSymbolicLinks) {
  fs::path link = env_.root() / "cache" / "link";
  fs::create_symlink(file_, link);
  // The attribute belongs to the file behind the link, so both paths must lead to the same entry.
  // The sidecar has to arrange this itself, as it does not store the value on the file.
  EXPECT_TRUE(ExtendedAttributes::set(link, "via-link", std::string_view("v")));
  EXPECT_EQ(ExtendedAttributes::get(file_, "via-link"), "v");
  EXPECT_EQ(ExtendedAttributes::get(link, "via-link"), "v");
}

TEST_P(ExtendedAttributesContract, AFileReplacedByRenameLosesItsAttributes) {
  ExtendedAttributes::set(file_, "url", std::string_view("old"));
  // The sidecar must notice that the path now names another file. Neither content nor size can
  // tell it, since both are unchanged.
  ASSERT_TRUE(fsx::writeAtomically(file_, "content"));  // same size, new inode
  EXPECT_EQ(ExtendedAttributes::get(file_, "url"), std::nullopt);

  fs::path download = env_.root().write("cache/download", "other");
  // Set anew, because the write above left the file without one.
  ExtendedAttributes::set(file_, "url", std::string_view("old"));
  ASSERT_TRUE(fsx::replaceItem(file_, download));
  EXPECT_EQ(ExtendedAttributes::get(file_, "url"), std::nullopt);
}

TEST_P(ExtendedAttributesContract, AMissingFileHasNoAttributesAndTakesNone) {
  fs::path missing = env_.root() / "cache" / "missing";
  // The sidecar could record a value for any path, so it has to check that the file exists to give
  // the same refusal as the native backend.
  EXPECT_FALSE(ExtendedAttributes::set(missing, "a", std::string_view("1")));
  EXPECT_EQ(ExtendedAttributes::get(missing, "a"), std::nullopt);
  EXPECT_FALSE(ExtendedAttributes::remove(missing, "a"));
}

TEST_P(ExtendedAttributesContract, KeepsNothingBesideTheFile) {
  ExtendedAttributes::set(file_, "url", std::string_view("x"));
  // A sidecar file stored here would appear as an extra item to code that lists the folder, even
  // under a dot name.
  EXPECT_EQ(fsx::contentsOfDirectory(file_.parent_path()), std::vector<std::string>{"item"});
}

INSTANTIATE_TEST_SUITE_P(Backends, ExtendedAttributesContract,
                         ::testing::Values(Backend::Native, Backend::Sidecar), [](const auto& info) {
                           // Turns the parameter into a readable suffix, so a failing test name
                           // ends in /Native or /Sidecar instead of a number.
                           return info.param == Backend::Native ? "Native" : "Sidecar";
                         });

TEST(ExtendedAttributes, NativeNamesLiveInTheUserNamespace) {
  testing::TestEnvironment env;
  fs::path file = env.root().write("f", "x");
  ASSERT_TRUE(ExtendedAttributes::set(file, "com.corvella.url", std::string_view("u")));
  char value[8] = {};
  // Asks the kernel directly. Linux wants a namespace before the name, and "user." is the one for
  // ordinary programs. The length of 1 shows that the text is stored without a closing null byte.
  EXPECT_EQ(::getxattr(file.c_str(), "user.com.corvella.url", value, sizeof value), 1);
  EXPECT_EQ(value[0], 'u');
}

TEST(ExtendedAttributes, AValueTooLargeForTheFileSystemFallsBackToTheSidecar) {
  testing::TestEnvironment env;
  fs::path file = env.root().write("f", "x");
  std::string small = "small";
  // Linux limits one value to 65,536 bytes, so 70,000 is refused whatever the file system.
  std::string large(70'000, 'u');  // beyond what any Linux file system takes for one value
  ASSERT_TRUE(ExtendedAttributes::set(file, "url", std::string_view(small)));
  ASSERT_TRUE(ExtendedAttributes::set(file, "url", std::string_view(large)));
  EXPECT_EQ(ExtendedAttributes::get(file, "url"), large);  // not the old native value
  // The sidecar lives in the caches folder, outside the folders the SDK lists.
  EXPECT_TRUE(fsx::isDirectory(env.paths().cachesDirectory / ".xattr"));

  // Back to a small value: native again, the sidecar copy no longer shadows anything.
  ASSERT_TRUE(ExtendedAttributes::set(file, "url", std::string_view(small)));
  EXPECT_EQ(ExtendedAttributes::get(file, "url"), small);
  EXPECT_TRUE(ExtendedAttributes::remove(file, "url"));
  // Had the large sidecar copy stayed behind, it would come to light again now that the native
  // value is gone.
  EXPECT_EQ(ExtendedAttributes::get(file, "url"), std::nullopt);

  // Forcing a backend also turns off the fallback, so the value that went to the sidecar before is
  // now refused.
  ExtendedAttributes::forceBackend(Backend::Native);
  EXPECT_FALSE(ExtendedAttributes::set(file, "url", std::string_view(large)));
  ExtendedAttributes::forceBackend(std::nullopt);
}

}  // namespace
}  // namespace corvella::platform
