// The developer log: one sink with a minimum level, standard error by default.
#include "platform/foundation/log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace corvella::platform;

namespace {

// The sink and the fatal handler outlast a single test, so the fixture puts both back after each
// one.
class LogTest : public ::testing::Test {
 protected:
  // The captured sink holds a pointer to this fixture, so it must be replaced before the fixture
  // is destroyed.
  void TearDown() override {
    setLogSink({});
    setFatalHandler({});
  }
  // Routes the log into `lines` from now on.
  void capture(LogLevel minimumLevel) {
    setLogSink(
        [this](LogLevel level, std::string_view line) {
          // Keeps the list whole should lines arrive from several threads.
          std::lock_guard lock(mutex);
          lines.emplace_back(level, std::string(line));
        },
        minimumLevel);
  }
  std::mutex mutex;
  std::vector<std::pair<LogLevel, std::string>> lines;
};

TEST_F(LogTest, TheSinkHearsTheLinesAtOrAboveItsMinimumWithTheirLevel) {
  capture(LogLevel::Warning);
  devLog("debug", LogLevel::Debug);
  devLog("plain");
  devLog("warning", LogLevel::Warning);
  devLog("error", LogLevel::Error);
  EXPECT_EQ(lines, (std::vector<std::pair<LogLevel, std::string>>{{LogLevel::Warning, "warning"},
                                                                  {LogLevel::Error, "error"}}));
  // Only the collected lines are cleared here; the next capture replaces the sink to lower the
  // minimum.
  lines.clear();
  capture(LogLevel::Debug);
  devLog("plain");
  EXPECT_EQ(lines, (std::vector<std::pair<LogLevel, std::string>>{{LogLevel::Info, "plain"}}))
      << "a line without a level is Info";
}

TEST_F(LogTest, TheStopOfTheProcessIsLoggedWhateverTheMinimum) {
  capture(LogLevel::Fault);
  // Throwing lets the test leave fatal without the process ending. The line must have reached the
  // sink all the same.
  setFatalHandler([](std::string_view message) { throw std::runtime_error(std::string(message)); });
  EXPECT_THROW(fatal("broken"), std::runtime_error);
  EXPECT_EQ(lines, (std::vector<std::pair<LogLevel, std::string>>{{LogLevel::Fault, "broken"}}));
}

TEST_F(LogTest, WithoutASinkLinesGoToStandardErrorOnePerLine) {
  ::testing::internal::CaptureStderr();
  devLog("first");
  // Without a sink the default minimum lets even Debug lines through.
  devLog("second", LogLevel::Debug);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "first\nsecond\n");

  // An empty sink keeps standard error as the target, yet the minimum given with it still applies.
  setLogSink({}, LogLevel::Error);
  ::testing::internal::CaptureStderr();
  devLog("dropped", LogLevel::Warning);
  devLog("kept", LogLevel::Error);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kept\n");
}

}  // namespace
