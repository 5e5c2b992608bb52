#pragma once
// Bundles: a folder of resources with an identifier and a short version text. The main
// bundle is the application's resources folder; the SDK's bundle, identifier "Corvella",
// carries the SDK's version and the SDK's data folder (paths().sdkResourcesDirectory),
// which holds the SDK's resource bundle "Corvella.bundle".
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvella::platform {

class Bundle {
 public:
  static constexpr const char* kSdkIdentifier = "Corvella";

  Bundle(std::string identifier, std::filesystem::path resourceDirectory,
         std::optional<std::string> shortVersion = std::nullopt);

  // The application's bundle (over paths().appResourcesDirectory).
  static std::shared_ptr<const Bundle> main();
  // The bundle with this identifier: "Corvella" (the SDK's own, over
  // paths().sdkResourcesDirectory, with the build's version text), the main bundle's
  // identifier, or one set with setBundleForIdentifier; nullptr when there is none.
  static std::shared_ptr<const Bundle> withIdentifier(std::string_view identifier);
  // The bundle whose resources are the folder at `path` (no identifier, no version);
  // nullptr when there is no folder there.
  static std::shared_ptr<const Bundle> atPath(const std::filesystem::path& path);
  // Tests: replaces the bundle found under `identifier`; nullptr makes it missing.
  static void setBundleForIdentifier(std::string identifier, std::shared_ptr<const Bundle> bundle);
  // Tests: forgets every replacement.
  static void resetBundles();

  const std::string& identifier() const { return identifier_; }
  const std::filesystem::path& resourceDirectory() const { return resourceDirectory_; }
  // The short version text ("CFBundleShortVersionString"), when the bundle has one.
  const std::optional<std::string>& shortVersionString() const { return shortVersion_; }

  // ("res/cr_sync_graph", "json") -> <resources>/res/cr_sync_graph.json when it exists; an
  // empty type takes the name as it is.
  std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type) const;

  // The text for `key` in the strings table `table`, or the key itself when no table has
  // it. A table is a JSON object of texts, looked up in
  // <resources>/<language>.lproj/<table>.json for each preferred language (see
  // preferredLanguages()), then <resources>/Base.lproj/<table>.json, then
  // <resources>/<table>.json.
  std::string localizedString(std::string_view key, std::string_view table = "Localizable") const;

 private:
  std::string identifier_;
  std::filesystem::path resourceDirectory_;
  std::optional<std::string> shortVersion_;
};

// The user's preferred languages, most preferred first, from LANGUAGE (a colon-separated
// list) or else LC_ALL, LC_MESSAGES or LANG ("da_DK.UTF-8" gives "da_DK" and "da").
std::vector<std::string> preferredLanguages();

}  // namespace corvella::platform
