/*
 * Checks how settings and resources are found: environment variables, the folders derived from
 * them, the files and localized strings of bundles, and the preferred languages. A TestEnvironment
 * stands in for the process environment and paths as long as it lives, so a test starts from known
 * variables. The parts build on each other: default folders come from the variables, bundles look
 * in the folders that the paths name, and localized strings are searched in the order of the
 * languages read from the locale variables.
 */
#include <gtest/gtest.h>

#include "corvella_build_config.h"
#include "platform/foundation/environment.h"
#include "platform/storage/bundle.h"
#include "platform/storage/paths.h"
#include "platform/storage/user_defaults.h"
#include "tests/support/test_environment.h"

namespace corvella::platform {
namespace {

namespace fs = std::filesystem;

TEST(Environment, AnInstalledEnvironmentReplacesTheProcessOne) {
  {
    testing::TestEnvironment env(testing::Variables{{"CORVELLA_API", "https://example.test/"}});
    EXPECT_EQ(environment().get("CORVELLA_API"), "https://example.test/");
    EXPECT_FALSE(environment().contains("HOME"));  // nothing of the real environment
    env.env().set("CORVELLA_PROXY_HOST", "");
    EXPECT_TRUE(environment().contains("CORVELLA_PROXY_HOST"));  // set, however empty
    env.env().unset("CORVELLA_PROXY_HOST");
    EXPECT_FALSE(environment().contains("CORVELLA_PROXY_HOST"));
  }
  // The scope has closed, so the process's own environment answers again; the test needs PATH to
  // be set there.
  EXPECT_EQ(environment().get("PATH"), std::string(std::getenv("PATH")));
}

TEST(Paths, DefaultsFollowTheXdgFolders) {
  testing::TestEnvironment env(testing::Variables{{"XDG_CACHE_HOME", "/x/cache"}, {"HOME", "/home/u"}});
  Paths defaults = Paths::defaults();
  std::string program = executablePath().filename().string();
  // XDG_CACHE_HOME is set and used as it stands. XDG_CONFIG_HOME is not, so the next folder falls
  // back to .config under HOME. Both end in the program's name, which keeps programs apart.
  EXPECT_EQ(defaults.cachesDirectory, fs::path("/x/cache") / program);
  EXPECT_EQ(defaults.userDefaultsDirectory, fs::path("/home/u/.config") / program);
  EXPECT_EQ(defaults.appResourcesDirectory, executablePath().parent_path());
  // Not installed: no share/corvella beside the program, so its own folder.
  EXPECT_EQ(defaults.sdkResourcesDirectory, executablePath().parent_path());
  EXPECT_EQ(defaults.userDefaultsFile().parent_path(), defaults.userDefaultsDirectory);
}

TEST(Paths, UnsetFoldersKeepTheirDefaults) {
  testing::TestEnvironment env(testing::Variables{{"HOME", "/home/u"}});
  Paths given;
  given.cachesDirectory = "/somewhere/caches";
  // The other folders of given were not filled in; setPaths takes that as not given, and they read
  // as the defaults.
  setPaths(given);
  EXPECT_EQ(paths().cachesDirectory, "/somewhere/caches");
  EXPECT_EQ(paths().userDefaultsDirectory, Paths::defaults().userDefaultsDirectory);
}

TEST(Bundle, FindsResourcesByNameAndType) {
  testing::TestEnvironment env;
  // The app resources folder of the test environment is app under its root, so the main bundle
  // finds these files.
  env.root().write("app/res/cr_sync_graph.json", "{}");
  env.root().write("app/res/cr_tiles", "");
  auto main = Bundle::main();
  // Name and type are joined with a dot, and the name may hold folders. With an empty type the
  // name stands alone, without a dot. A type for which no file exists gives no value.
  EXPECT_EQ(main->pathForResource("res/cr_sync_graph", "json"),
            env.paths().appResourcesDirectory / "res/cr_sync_graph.json");
  EXPECT_EQ(main->pathForResource("res/cr_tiles", ""), env.paths().appResourcesDirectory / "res/cr_tiles");
  EXPECT_EQ(main->pathForResource("res/cr_sync_graph", "xml"), std::nullopt);
}

TEST(Bundle, TheSdkBundleCarriesTheBuildVersionAndCanBeMadeMissing) {
  testing::TestEnvironment env;
  auto sdk = Bundle::withIdentifier("Corvella");
  ASSERT_NE(sdk, nullptr);
  EXPECT_EQ(sdk->shortVersionString(), CORVELLA_BUILD_VERSION_STRING);
  EXPECT_EQ(sdk->resourceDirectory(), env.paths().sdkResourcesDirectory);
  EXPECT_EQ(Bundle::withIdentifier("no.such.bundle"), nullptr);

  // Null is kept as an answer: the identifier then reads as missing and does not fall back to the
  // SDK's usual bundle.
  Bundle::setBundleForIdentifier("Corvella", nullptr);
  EXPECT_EQ(Bundle::withIdentifier("Corvella"), nullptr);
}

TEST(Bundle, LocalizedStringsFollowThePreferredLanguagesThenFallBackToTheKey) {
  testing::TestEnvironment env(testing::Variables{{"LANG", "da_DK.UTF-8"}});
  env.root().write("app/da.lproj/HXNetworking.json", R"js({"Not Reachable": "Ikke tilgængelig"})js");
  env.root().write("app/Base.lproj/HXNetworking.json",
                   R"js({"Unknown": "Ukendt (base)", "Not Reachable": "-"})js");
  env.root().write("app/HXNetworking.json", R"js({"Reachable via WiFi": "WiFi (root)"})js");
  auto main = Bundle::main();
  // The search runs per key, not per file: da.lproj (from da_DK, then da), Base.lproj, the file at
  // the root, then the key itself. "Not Reachable" is in both da and Base, and a result of "-"
  // would mean that Base was asked first.
  EXPECT_EQ(main->localizedString("Not Reachable", "HXNetworking"), "Ikke tilgængelig");
  EXPECT_EQ(main->localizedString("Unknown", "HXNetworking"), "Ukendt (base)");
  EXPECT_EQ(main->localizedString("Reachable via WiFi", "HXNetworking"), "WiFi (root)");
  EXPECT_EQ(main->localizedString("Reachable via WWAN", "HXNetworking"), "Reachable via WWAN");
  EXPECT_EQ(main->localizedString("Not Reachable"), "Not Reachable");  // no such table
}

TEST(Bundle, PreferredLanguagesComeFromTheLocaleVariables) {
  // LANGUAGE holds a list split at colons and wins over LANG; LC_ALL wins over LANG too. A codeset
  // after "." and a modifier after "@" are dropped, and a regional name is followed by its plain
  // language: de_AT:fr gives de_AT, de, fr. The C locale names no language.
  const std::pair<testing::Variables, std::vector<std::string>> cases[] = {
      {{{"LANG", "da_DK.UTF-8"}}, {"da_DK", "da"}},
      {{{"LANGUAGE", "de_AT:fr"}, {"LANG", "da_DK"}}, {"de_AT", "de", "fr"}},
      {{{"LC_ALL", "sv_SE@euro"}, {"LANG", "da_DK"}}, {"sv_SE", "sv"}},
      {{{"LANG", "C.UTF-8"}}, {}},
      {{}, {}},
  };
  for (const auto& [variables, languages] : cases) {
    testing::TestEnvironment env(variables);
    EXPECT_EQ(preferredLanguages(), languages);
  }
}

}  // namespace
}  // namespace corvella::platform
