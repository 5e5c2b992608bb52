/*
 * Compares the version kept in the user defaults with that of the built SDK and checks when the
 * difference counts as a change. The answer is found once per process and then remembered, and
 * finding it also brings the stored text up to date. So the fixture resets it around each test, a
 * test writes its stored version before it first asks, and a child process plays the next start of
 * the application.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Private/testing/HXTestHooks.h"
#include "Public/data/base/CorvellaVersion.h"
#include "Public/data/base/HXSDKVersion.h"
#include "corvella_build_config.h"
#include "platform/storage/bundle.h"
#include "platform/storage/user_defaults.h"
#include "tests/support/child_process.h"
#include "tests/support/test_environment.h"

using namespace corvella;

namespace {

using corvella::platform::Bundle;
using corvella::platform::UserDefaults;

class SdkVersionTest : public ::testing::Test {
 protected:
  // Reset on both sides: before, against an answer left by earlier code in the process, and after,
  // so that later tests do not inherit this one.
  void SetUp() override { resetSDKVersionForTesting(); }
  void TearDown() override { resetSDKVersionForTesting(); }
  corvella::testing::TestEnvironment env_;
};

TEST_F(SdkVersionTest, VersionOfTheLibrary) {
  EXPECT_EQ(HXSDKVersion::versionString(), CORVELLA_BUILD_VERSION_STRING);
  EXPECT_STREQ(CorvellaVersionString, CORVELLA_BUILD_VERSION_STRING);
  EXPECT_DOUBLE_EQ(CorvellaVersionNumber, CORVELLA_BUILD_VERSION_NUMBER);
}

TEST_F(SdkVersionTest, TheFirstRunEverCountsAsAChangeForTheWholeProcess) {
  EXPECT_TRUE(HXSDKVersion::versionWasChanged());
  EXPECT_EQ(UserDefaults::standard().string("CR_VERSION"), CORVELLA_BUILD_VERSION_STRING);
  // Still true later in the same process, without looking at the defaults again.
  UserDefaults::standard().set("CR_VERSION", "tampered");
  EXPECT_TRUE(HXSDKVersion::versionWasChanged());
  EXPECT_EQ(UserDefaults::standard().string("CR_VERSION"), "tampered");
}

TEST_F(SdkVersionTest, ASameOrOtherStoredVersion) {
  UserDefaults::standard().set("CR_VERSION", CORVELLA_BUILD_VERSION_STRING);
  EXPECT_FALSE(HXSDKVersion::versionWasChanged());

  // Without the reset the `false` from above would be returned again, and "0.9" would never be
  // compared.
  resetSDKVersionForTesting();
  UserDefaults::standard().set("CR_VERSION", "0.9");
  EXPECT_TRUE(HXSDKVersion::versionWasChanged());
  EXPECT_EQ(UserDefaults::standard().string("CR_VERSION"), CORVELLA_BUILD_VERSION_STRING);
}

TEST_F(SdkVersionTest, WithoutTheSdkBundleThereIsNoVersionAndTheStoredOneIsCleared) {
  // The stored text equals the built version, yet this counts as a change, because there is now no
  // version to compare it with.
  Bundle::setBundleForIdentifier("Corvella", nullptr);
  UserDefaults::standard().set("CR_VERSION", CORVELLA_BUILD_VERSION_STRING);
  EXPECT_EQ(HXSDKVersion::versionString(), std::nullopt);
  EXPECT_TRUE(HXSDKVersion::versionWasChanged());
  EXPECT_FALSE(UserDefaults::standard().contains("CR_VERSION"));
}

// ---- the next process ---------------------------------------------------------------------

constexpr char kDefaultsFolderVariable[] = "CORVELLA_TEST_DEFAULTS_FOLDER";

TEST_F(SdkVersionTest, TheNextProcessWithTheSameSdkSeesNoChange) {
  // This first question writes the version into the defaults folder that the child is then given.
  EXPECT_TRUE(HXSDKVersion::versionWasChanged());
  EXPECT_EQ(corvella::testing::runTestInChildProcess(
                "SdkVersionChild.SeesNoChange",
                {{kDefaultsFolderVariable, env_.paths().userDefaultsDirectory.string()}}),
            0);
}

TEST(SdkVersionChild, SeesNoChange) {
  const char* folder = std::getenv(kDefaultsFolderVariable);
  if (!folder) GTEST_SKIP() << "runs only as the child of TheNextProcessWithTheSameSdkSeesNoChange";
  // The child has a sandbox of its own and takes only the defaults folder from its parent. The
  // paths must be set before the first question, which reads the stored version.
  corvella::testing::TestEnvironment env;
  corvella::platform::Paths paths = env.paths();
  paths.userDefaultsDirectory = folder;
  corvella::platform::setPaths(paths);
  EXPECT_FALSE(HXSDKVersion::versionWasChanged());
  // A remembered "no change" holds for later calls too, just as a change does.
  EXPECT_FALSE(HXSDKVersion::versionWasChanged());
}

}  // namespace
