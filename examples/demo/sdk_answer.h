#pragma once
// Waiting for an SDK answer on the main thread. The completion the demo hands the SDK
// holds the answer's storage together with the waiter, so an answer that arrives after the
// wait gave up still writes into live memory.
#include <chrono>
#include <memory>
#include <optional>

#include "platform/dispatch/main_loop.h"

// The longest the demo waits for one answer.
inline constexpr auto kDemoWaitLimit = std::chrono::seconds(60);

template <class T>
using SdkAnswer = std::shared_ptr<std::optional<T>>;

template <class T>
SdkAnswer<T> makeSdkAnswer() {
  return std::make_shared<std::optional<T>>();
}

// Pumps the main queue until the answer came or the limit passed; the answer, if any.
template <class T>
std::optional<T> awaitSdkAnswer(const SdkAnswer<T>& answer) {
  corvella::platform::MainLoop::instance().runUntil([answer] { return answer->has_value(); }, kDemoWaitLimit);
  return *answer;
}
