#include "platform/storage/paths.h"

#include <mutex>
#include <system_error>

#include "platform/foundation/environment.h"

namespace corvella::platform {

namespace fs = std::filesystem;

namespace {

std::mutex pathsMutex;
std::optional<Paths> configured;

// An XDG base folder: the variable's value when it is an absolute path, else the
// fallback under the home folder, else the system's temporary folder.
fs::path xdgBase(const char* variable, const char* homeRelative) {
  const Environment& env = environment();
  if (auto value = env.get(variable); value && fs::path(*value).is_absolute()) return *value;
  if (auto home = env.get("HOME"); home && !home->empty()) return fs::path(*home) / homeRelative;
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : tmp;
}

void fillEmpty(Paths& paths, const Paths& defaults) {
  if (paths.cachesDirectory.empty()) paths.cachesDirectory = defaults.cachesDirectory;
  if (paths.appResourcesDirectory.empty()) paths.appResourcesDirectory = defaults.appResourcesDirectory;
  if (paths.sdkResourcesDirectory.empty()) paths.sdkResourcesDirectory = defaults.sdkResourcesDirectory;
  if (paths.userDefaultsDirectory.empty()) paths.userDefaultsDirectory = defaults.userDefaultsDirectory;
}

}  // namespace

fs::path executablePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path Paths::userDefaultsFile() const { return userDefaultsDirectory / "user-defaults.json"; }

Paths Paths::defaults() {
  fs::path exe = executablePath();
  std::string program = exe.empty() ? std::string("corvella-app") : exe.filename().string();
  fs::path exeFolder = exe.empty() ? fs::current_path() : exe.parent_path();
  Paths paths;
  paths.cachesDirectory = xdgBase("XDG_CACHE_HOME", ".cache") / program;
  paths.appResourcesDirectory = exeFolder;
  paths.sdkResourcesDirectory = exeFolder / "Corvella.bundle";
  paths.userDefaultsDirectory = xdgBase("XDG_CONFIG_HOME", ".config") / program;
  return paths;
}

Paths paths() {
  {
    std::lock_guard lock(pathsMutex);
    if (configured) return *configured;
  }
  return Paths::defaults();
}

void setPaths(Paths paths) {
  fillEmpty(paths, Paths::defaults());
  std::lock_guard lock(pathsMutex);
  configured = std::move(paths);
}

void resetPaths() {
  std::lock_guard lock(pathsMutex);
  configured.reset();
}

}  // namespace corvella::platform
