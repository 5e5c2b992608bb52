#pragma once
// The platform's services pointed at a sandbox for one test: the caches, resources and
// user-defaults folders inside a temporary folder, an environment of the test's own
// (empty unless set), no bundle replacements, the default application identity, the
// automatic extended-attribute backend and a main screen of scale 1. Everything is restored when the object
// goes.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/environment.h"
#include "platform/storage/paths.h"
#include "tests/support/temp_dir.h"

namespace corvella::testing {

// Environment variables of a test.
using Variables = std::map<std::string, std::string>;

class TestEnvironment {
 public:
  explicit TestEnvironment(Variables variables = {});
  ~TestEnvironment();
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;

  const TempDir& root() const { return root_; }
  const platform::Paths& paths() const { return paths_; }
  platform::MapEnvironment& env() { return *env_; }

 private:
  TempDir root_;
  platform::Paths paths_;
  std::shared_ptr<platform::MapEnvironment> env_;
};

}  // namespace corvella::testing
