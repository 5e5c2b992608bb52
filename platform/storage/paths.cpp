#include "platform/storage/paths.h"

#include <dlfcn.h>
#include <link.h>

#include <system_error>

#include "corvella_build_config.h"
#include "platform/foundation/environment.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {

namespace fs = std::filesystem;

namespace {

Mutex pathsMutex;  // configured
std::optional<Paths> configured CORVELLA_GUARDED_BY(pathsMutex);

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

// The file of the SDK's code: its shared library, or the program it is linked into.
fs::path sdkModulePath() {
  Dl_info info;
  link_map* module = nullptr;
  if (::dladdr1(reinterpret_cast<void*>(&sdkModulePath), &info, reinterpret_cast<void**>(&module),
                RTLD_DL_LINKMAP) == 0 ||
      !module || !module->l_name || module->l_name[0] == '\0')
    return executablePath();  // the program itself has no name in the loader's list
  std::error_code ec;
  fs::path file = fs::absolute(module->l_name, ec);
  return ec ? fs::path() : file.lexically_normal();
}

// The installed data folder beside the SDK's library, else the library's folder.
fs::path findSdkDataDirectory() {
  fs::path module = sdkModulePath();
  std::error_code ec;
  fs::path folder = module.empty() ? fs::current_path(ec) : module.parent_path();
  fs::path installed = (folder / CORVELLA_BUILD_DATA_DIR_FROM_LIBRARY).lexically_normal();
  return fs::is_directory(installed, ec) ? installed : folder;
}

// The same, found once: neither folder moves while the program runs, and the defaults are
// asked for on every look-up of the main bundle.
const fs::path& sdkDataDirectory() {
  static const fs::path folder = findSdkDataDirectory();
  return folder;
}

void fillEmpty(Paths& paths, const Paths& defaults) {
  if (paths.cachesDirectory.empty()) paths.cachesDirectory = defaults.cachesDirectory;
  if (paths.appResourcesDirectory.empty()) paths.appResourcesDirectory = defaults.appResourcesDirectory;
  if (paths.sdkResourcesDirectory.empty()) paths.sdkResourcesDirectory = defaults.sdkResourcesDirectory;
  if (paths.userDefaultsDirectory.empty()) paths.userDefaultsDirectory = defaults.userDefaultsDirectory;
}

}  // namespace

fs::path executablePath() {
  // The program's file does not change while it runs: read once.
  static const fs::path exe = [] {
    std::error_code ec;
    fs::path file = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : file;
  }();
  return exe;
}

fs::path Paths::userDefaultsFile() const { return userDefaultsDirectory / "user-defaults.json"; }

Paths Paths::defaults() {
  fs::path exe = executablePath();
  std::string program = exe.empty() ? std::string("corvella-app") : exe.filename().string();
  fs::path exeFolder = exe.empty() ? fs::current_path() : exe.parent_path();
  Paths paths;
  paths.cachesDirectory = xdgBase("XDG_CACHE_HOME", ".cache") / program;
  paths.appResourcesDirectory = exeFolder;
  paths.sdkResourcesDirectory = sdkDataDirectory();
  paths.userDefaultsDirectory = xdgBase("XDG_CONFIG_HOME", ".config") / program;
  return paths;
}

Paths paths() {
  {
    MutexLock lock(pathsMutex);
    if (configured) return *configured;
  }
  return Paths::defaults();
}

void setPaths(Paths paths) {
  fillEmpty(paths, Paths::defaults());
  MutexLock lock(pathsMutex);
  configured = std::move(paths);
}

void resetPaths() {
  MutexLock lock(pathsMutex);
  configured.reset();
}

}  // namespace corvella::platform
