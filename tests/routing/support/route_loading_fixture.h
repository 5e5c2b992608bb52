#pragma once
// What the route-network and route-layer loading tests share: the provider fixture pointed
// at the sample venue's loopback backend, files stored as a synchronisation leaves them,
// and the answers heard, marked when one came off the main thread.
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/main_loop.h"
#include "platform/foundation/date_format.h"
#include "tests/data/providers/provider_test_fixture.h"
#include "tests/support/sample_venue_backend.h"

namespace corvella::testing {

class RouteLoadingTest : public ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    api->setCurrentBaseUrl(backend.baseUrl());
    state->apiKey = backend.apiKey();
  }
  // Stores the content in the data set's file for the URL, dated like the backend's.
  std::filesystem::path storeAsSynchronised(const std::string& url, const std::string& content) {
    return storeInDataSet(url, backend.apiKey(), content,
                          platform::httpDateString(platform::WallTime(backend.contentTime())));
  }
  void heard(std::string answer) {
    if (!platform::isMainThread()) answer += " off main";
    std::lock_guard lock(mutex);
    answers.push_back(std::move(answer));
  }
  // Runs until everything started has ended; the answers heard meanwhile.
  std::vector<std::string> settled() {
    EXPECT_TRUE(platform.settle());
    std::lock_guard lock(mutex);
    return std::exchange(answers, {});
  }

  SampleVenueBackend backend;
  std::mutex mutex;
  std::vector<std::string> answers;
};

using Answers = std::vector<std::string>;

}  // namespace corvella::testing
