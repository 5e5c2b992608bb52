/*
 * Points the code under test at a fresh directory tree and at a state object the test controls.
 * SetUp creates the directories before handing them to setPaths and installing the state; TearDown
 * withdraws both before it deletes the tree. The fixture keeps a pointer to the installed object,
 * so a key set through `state` is what getCorvellaAPIKey returns from then on.
 */
#pragma once
// A temporary caches folder, application-resources folder and user-defaults file for
// one test, and an entry-class state whose API key the test sets.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "Private/data/HXEntryClassState.h"
#include "platform/paths.h"

class TestEntryClassState final : public HXEntryClassState {
 public:
  std::optional<std::string> getCorvellaAPIKey() const override {
    std::lock_guard lock(mutex_);
    return apiKey_;
  }
  void setAPIKey(std::optional<std::string> key) {
    std::lock_guard lock(mutex_);
    apiKey_ = std::move(key);
  }

 private:
  // Mutable because the const getter locks it too; a test may change the key while another thread
  // reads it.
  mutable std::mutex mutex_;
  std::optional<std::string> apiKey_;
};

class CachesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so it needs this writable string, which afterwards
    // holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvella-caches-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    caches = root / "caches";
    resources = root / "app";
    std::filesystem::create_directories(caches);
    std::filesystem::create_directories(resources / "res");
    corvella::platform::Paths p;
    p.cachesDirectory = caches;
    p.appResourcesDirectory = resources;
    p.userDefaultsDirectory = root / "defaults";
    corvella::platform::setPaths(p);
    state = std::make_shared<TestEntryClassState>();
    HXEntryClassState::install(state);
  }
  void TearDown() override {
    HXEntryClassState::install(nullptr);
    corvella::platform::resetPaths();
    // With an error code, a failed deletion does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  static void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the content is written out
    // before the function returns.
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

  std::filesystem::path root, caches, resources;
  std::shared_ptr<TestEntryClassState> state;
};
