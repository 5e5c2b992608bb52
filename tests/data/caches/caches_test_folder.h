#pragma once
// The platform's folders in a sandbox for one test (caches, application resources, user
// defaults), and installed services whose API key the test sets.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "Private/data/services/HXServices.h"
#include "tests/support/test_environment.h"

using namespace corvella;

// The entry class's API key as a test sets it.
class TestEntryClassState {
 public:
  std::optional<std::string> getCorvellaAPIKey() const {
    std::lock_guard lock(mutex_);
    return apiKey_;
  }
  void setAPIKey(std::optional<std::string> key) {
    std::lock_guard lock(mutex_);
    apiKey_ = std::move(key);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> apiKey_;
};

class CachesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    caches = environment.paths().cachesDirectory;
    resources = environment.paths().appResourcesDirectory;
    std::filesystem::create_directories(resources / "res");
    HXServices services;
    services.entryClass.apiKey = [state = state] { return state->getCorvellaAPIKey(); };
    HXServices::install(std::move(services));
  }
  void TearDown() override { HXServices::reset(); }

  static void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  // Waits, with a generous real-time limit, for work that runs in the background.
  static bool eventually(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::yield();
    }
    return true;
  }

  corvella::testing::TestEnvironment environment;
  std::filesystem::path caches, resources;
  std::shared_ptr<TestEntryClassState> state = std::make_shared<TestEntryClassState>();
};
