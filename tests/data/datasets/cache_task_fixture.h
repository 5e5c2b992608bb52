#pragma once
// A data set's folder in a sandbox, a started work scheduler, a session token for the
// downloads, the process's memory cache in the installed services, and a task whose
// work ends only when the test says so.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/caches/HXMemoryCache.h"
#include "Private/data/datasets/HXDataSetCacheTask.h"
#include "Private/data/datasets/HXDataSetCacheWorkScheduler.h"
#include "Private/data/datasets/HXDataSetUrlDownloadTask.h"
#include "tests/data/services/test_services.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {

// A task that records that it ran and then waits for the test to end it.
class HeldTask : public HXDataSetCacheTask {
 public:
  using HXDataSetCacheTask::HXDataSetCacheTask;
  static std::shared_ptr<HeldTask> make(std::string name, unsigned priority = 2,
                                        std::function<void(HeldTask&)> onRun = {}) {
    auto task = std::make_shared<HeldTask>();
    task->setName(std::move(name));
    task->setPriority(priority);
    task->onRun_ = std::move(onRun);
    return task;
  }
  int runs() const { return runs_; }

 protected:
  void executeWork() override {
    ++runs_;
    if (onRun_) onRun_(*this);
  }

 private:
  std::atomic<int> runs_{0};
  std::function<void(HeldTask&)> onRun_;
};

class CacheTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    api->setSessionToken("session");
    api->setSessionTokenRefreshError(std::nullopt);
    api->setAccessToken("");
    folder = environment.paths().cachesDirectory / "datasets" / "KEY";
    std::filesystem::create_directories(folder);
    installServices([this](HXServices& services) { services.content.memoryCache = memoryCache; });
    scheduler->start();
  }
  void TearDown() override {
    platform.settle();
    HXServices::reset();
    api->setSessionToken("");
  }

  // Pumps the main queue until every task has ended.
  bool runUntilEnded(const std::vector<std::shared_ptr<HXDataSetCacheTask>>& tasks) {
    return platform.runMainUntil([&] {
      for (const auto& task : tasks) {
        if (!task->hasEnded()) return false;
      }
      return true;
    });
  }
  // Queues the tasks (with their dependencies) and waits for them to end.
  void run(const std::vector<std::shared_ptr<HXDataSetCacheTask>>& tasks) {
    scheduler->addWorkItems(tasks);
    ASSERT_TRUE(runUntilEnded(tasks));
  }

  TestPlatform platform;
  TestEnvironment environment;
  std::shared_ptr<HXCRAPI> api = HXCRAPI::sharedInstance();
  std::shared_ptr<HXMemoryCache> memoryCache = HXMemoryCache::create();
  std::shared_ptr<HXDataSetCacheWorkScheduler> scheduler = HXDataSetCacheWorkScheduler::create();
  std::filesystem::path folder;
};

}  // namespace corvella::testing
