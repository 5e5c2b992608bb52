#pragma once
// What an MQTT session reported to its delegate and its completions, each call checked to
// run on the session's queue, with bounded waits for what a test expects to arrive.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/mqtt/mqtt_session.h"

namespace corvella::testing {

inline constexpr std::chrono::seconds kMqttWait{20};

struct RecordedEvent {
  platform::MqttSessionEvent event;
  std::optional<platform::HXError> error;
};

class SessionRecorder : public platform::MqttSessionDelegate {
 public:
  explicit SessionRecorder(std::shared_ptr<platform::DispatchQueue> queue) : queue_(std::move(queue)) {}

  void newMessage(const platform::MqttMessage& message) override {
    std::lock_guard lock(mutex_);
    offQueueCalls_ += !queue_->isCurrent();
    messages_.push_back(message);
    changed_.notify_all();
  }

  void handleEvent(platform::MqttSessionEvent event, const std::optional<platform::HXError>& error) override {
    std::lock_guard lock(mutex_);
    offQueueCalls_ += !queue_->isCurrent();
    events_.push_back({event, error});
    changed_.notify_all();
  }

  std::vector<platform::MqttMessage> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  int offQueueCalls() const {
    std::lock_guard lock(mutex_);
    return offQueueCalls_;
  }

  bool waitForMessages(std::size_t count, std::chrono::milliseconds limit = kMqttWait) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return messages_.size() >= count; });
  }
  bool waitForMessageOn(const std::string& topic, std::chrono::milliseconds limit = kMqttWait) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      for (const auto& m : messages_)
        if (m.topic == topic) return true;
      return false;
    });
  }
  // Waits for the `index`th event (from 0) and gives it.
  std::optional<RecordedEvent> waitForEvent(std::size_t index, std::chrono::milliseconds limit = kMqttWait) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return events_.size() > index; })) return std::nullopt;
    return events_[index];
  }

 private:
  const std::shared_ptr<platform::DispatchQueue> queue_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<platform::MqttMessage> messages_;
  std::vector<RecordedEvent> events_;
  int offQueueCalls_ = 0;
};

// The answer of one completion: what it was called with, how often, and whether always on
// the session's queue. It outlives the test's own frame, as a late answer may come.
template <class... Args>
class Answer {
 public:
  explicit Answer(std::shared_ptr<platform::DispatchQueue> queue) : queue_(std::move(queue)) {}

  std::function<void(Args...)> handler() {
    return [state = state_, queue = queue_](Args... args) {
      std::lock_guard lock(state->mutex);
      ++state->calls;
      state->onQueue = state->onQueue && queue->isCurrent();
      state->value.emplace(std::move(args)...);
      state->changed.notify_all();
    };
  }

  // Waits for the first answer; false after `limit`.
  bool wait(std::chrono::milliseconds limit = kMqttWait) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return state_->calls > 0; });
  }
  int calls() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls;
  }
  bool onQueue() const {
    std::lock_guard lock(state_->mutex);
    return state_->onQueue;
  }
  template <std::size_t I>
  auto get() const {
    std::lock_guard lock(state_->mutex);
    return std::get<I>(*state_->value);
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    bool onQueue = true;
    std::optional<std::tuple<std::decay_t<Args>...>> value;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::shared_ptr<platform::DispatchQueue> queue_;
};

using ConnectAnswer = Answer<std::optional<platform::HXError>>;
using SubscribeAnswer = Answer<std::optional<platform::HXError>, int>;
using UnsubscribeAnswer = Answer<std::optional<platform::HXError>>;
using CloseAnswer = Answer<>;

}  // namespace corvella::testing
