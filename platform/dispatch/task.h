#pragma once
// A unit of work handed to a queue, a timer or an operation, and the quality-of-service
// classes of the shared worker pool.
#include <memory>
#include <type_traits>
#include <utility>

namespace corvella::platform {

// A move-only callable taking no arguments. Unlike std::function it accepts move-only
// captures (promises, unique_ptrs), which queued work often holds. Wholly inline and not
// exported: each side of the library's boundary makes its own models of the callables it
// hands over, so the library's lambdas stay out of its exported symbols.
class Task {
 public:
  Task() = default;
  Task(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Task> &&
                                              std::is_invocable_v<std::decay_t<F>&>>>
  Task(F&& f) : impl_(std::make_unique<Model<std::decay_t<F>>>(std::forward<F>(f))) {}

  Task(Task&&) noexcept = default;
  Task& operator=(Task&&) noexcept = default;

  void operator()() { impl_->call(); }
  explicit operator bool() const noexcept { return impl_ != nullptr; }

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual void call() = 0;
  };
  template <class F>
  struct Model final : Concept {
    explicit Model(F&& f) : fn(std::move(f)) {}
    explicit Model(const F& f) : fn(f) {}
    void call() override { fn(); }
    F fn;
  };
  std::unique_ptr<Concept> impl_;
};

// Quality-of-service classes of the global queues, lowest first. Ready work of a higher
// class is taken before work of a lower one; within a class work runs in FIFO order.
//   Background     - work the user does not wait for (uploads, session refresh)
//   Utility        - "low" priority (deletions after move-aside)
//   Default        - the default global queue
//   UserInitiated  - "high" priority (floor tiles, label images, tap scoring)
enum class Qos { Background, Utility, Default, UserInitiated };

}  // namespace corvella::platform
