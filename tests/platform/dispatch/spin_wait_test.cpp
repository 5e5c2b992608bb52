#include "platform/dispatch/spin_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace corvella::platform;
using namespace std::chrono_literals;

namespace {
constexpr SpinPause kPauses[] = {SpinPause::Processor, SpinPause::Yield};
}

// Both ways of pausing: the processor's hint (a yield where there is none) and the
// portable yield.
TEST(SpinWaitTest, EndsWhenTheConditionHoldsOrTheBoundPasses) {
  for (const auto pause : kPauses) {
    SCOPED_TRACE(pause == SpinPause::Processor ? "processor" : "yield");
    int looks = 0;
    EXPECT_TRUE(spinUntil([&] { return ++looks > 0; }, 0us, pause));
    EXPECT_EQ(looks, 1) << "a condition that holds is looked at once";

    EXPECT_FALSE(spinUntil([] { return false; }, 200us, pause));
    EXPECT_FALSE(spinUntil([] { return false; }, 0us, pause));

    // Met by another thread while spinning; the bound is only a safety limit here.
    std::atomic<bool> set{false};
    std::thread setter([&] { set = true; });
    EXPECT_TRUE(spinUntil([&] { return set.load(); }, 60s, pause));
    setter.join();
  }
}
