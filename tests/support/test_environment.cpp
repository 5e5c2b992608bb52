/*
 * Points the platform's process-wide paths, environment and services at one object's folders and
 * variables, and sets them back when it goes. The folders exist before the paths are installed,
 * and the services are reset after that. The temporary folder is a member, so it is deleted only
 * after the destructor's body has reset the paths.
 */
#include "tests/support/test_environment.h"

#include "platform/graphics/main_screen.h"
#include "platform/runtime/application.h"
#include "platform/storage/bundle.h"
#include "platform/storage/xattr.h"

namespace corvella::testing {

namespace {
// Runs at both ends of a test, so state left by earlier code does not enter and the test's own
// does not stay.
void resetServices() {
  platform::Bundle::resetBundles();
  platform::Application::shared().reset();
  platform::ExtendedAttributes::forceBackend(std::nullopt);
  platform::MainScreen::reset();
}
}  // namespace

TestEnvironment::TestEnvironment(Variables variables)
    : root_("corvella-services"), env_(std::make_shared<platform::MapEnvironment>(std::move(variables))) {
  paths_.cachesDirectory = root_ / "caches";
  paths_.appResourcesDirectory = root_ / "app";
  paths_.sdkResourcesDirectory = root_ / "sdk";
  paths_.userDefaultsDirectory = root_ / "defaults";
  for (const auto& folder : {paths_.cachesDirectory, paths_.appResourcesDirectory,
                             paths_.sdkResourcesDirectory, paths_.userDefaultsDirectory})
    std::filesystem::create_directories(folder);
  platform::setEnvironment(env_);
  platform::setPaths(paths_);
  resetServices();
}

TestEnvironment::~TestEnvironment() {
  resetServices();
  platform::resetPaths();
  platform::setEnvironment(nullptr);
}

}  // namespace corvella::testing
