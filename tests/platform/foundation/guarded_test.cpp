// The guarded value: copies out, whole replacements in, and grouped changes that no
// other thread sees half done.
#include "platform/foundation/guarded.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using corvella::platform::Guarded;

namespace {

TEST(Guarded, ReadsCopiesAndWritesReplace) {
  Guarded<std::string> text(std::string("a"));
  // Taken before the set below, so it must still hold "a" afterwards.
  std::string copy = text.get();
  text.set("b");
  EXPECT_EQ(copy, "a");
  EXPECT_EQ(text.get(), "b");
  // update hands back what its callback returns, here the changed text.
  EXPECT_EQ(text.update([](std::string& value) { return value += "c"; }), "bc");
  EXPECT_EQ(text.read([](const std::string& value) { return value.size(); }), 2u);
}

TEST(Guarded, UpdatesFromManyThreadsAreNeverLostOrSeenHalfDone) {
  struct Pair {
    int first = 0, second = 0;
  };
  Guarded<Pair> pair;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pair] {
      for (int i = 0; i < 1000; ++i) {
        // Both increments belong to one update. A copy taken between them would show first one
        // ahead of second.
        pair.update([](Pair& p) {
          ++p.first;
          ++p.second;
        });
        const Pair seen = pair.get();
        EXPECT_EQ(seen.first, seen.second);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 4 threads times 1000 updates; a lost update would leave less.
  EXPECT_EQ(pair.get().first, 4000);
}

}  // namespace
