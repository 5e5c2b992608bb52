#pragma once
// Where the SDK finds and keeps its files: the caches folder (downloaded data sets,
// logs, tile folders), the application's resources (offline content "res/cr_..."),
// the SDK's own resources and the folder of the user-defaults file. Every folder
// can be configured; the defaults follow the XDG base-directory conventions.
#include <filesystem>
#include <optional>

#include "platform/foundation/export.h"

namespace corvella::platform {

struct CORVELLA_EXPORT Paths {
  // The caches folder. Default: $XDG_CACHE_HOME/<bundle identifier> (~/.cache/...).
  std::filesystem::path cachesDirectory;
  // The application's resources (its "main bundle"). Default: the executable's folder.
  std::filesystem::path appResourcesDirectory;
  // The SDK's data folder, which holds its resource bundle "Corvella.bundle". Default:
  // the folder `cmake --install` puts it in (share/corvella), found from the folder of
  // the library that holds the SDK; when there is none, the library's own folder (the
  // program's, when the SDK is linked into it).
  std::filesystem::path sdkResourcesDirectory;
  // The folder of the user-defaults file. Default: $XDG_CONFIG_HOME/<bundle identifier>.
  std::filesystem::path userDefaultsDirectory;

  // The user-defaults file inside userDefaultsDirectory.
  std::filesystem::path userDefaultsFile() const;

  // The defaults for this process, worked out from the environment and the executable.
  static Paths defaults();
};

// The folders in use (a copy: safe from any thread).
CORVELLA_EXPORT Paths paths();
// Replaces the folders in use; empty members keep their default. Call before the SDK
// uses them (tests point them at temporary folders).
CORVELLA_EXPORT void setPaths(Paths paths);
// Back to the defaults.
CORVELLA_EXPORT void resetPaths();

// The running program's file (/proc/self/exe); empty when it cannot be found.
CORVELLA_EXPORT std::filesystem::path executablePath();

}  // namespace corvella::platform
