#include "platform/dispatch/dispatch_queue.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/dispatch/timer_queue.h"
#include "platform/dispatch/worker_pool.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {
namespace {

// The queues whose blocks the calling thread is running, innermost last (a block that
// calls sync() onto another queue runs that queue's block on the same thread).
thread_local std::vector<const DispatchQueue*> tlsCurrentQueues;

class CurrentQueueScope {
 public:
  explicit CurrentQueueScope(const DispatchQueue* q) { tlsCurrentQueues.push_back(q); }
  ~CurrentQueueScope() { tlsCurrentQueues.pop_back(); }
  CurrentQueueScope(const CurrentQueueScope&) = delete;
  CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;
};

// Waiting for a block that can only run once the calling thread moves on is a deadlock;
// it stops the process instead.
[[noreturn]] void reentryFatal(const DispatchQueue& q) {
  fatal("Deadlock: sync on the current queue \"" + q.label() + "\"");
}

const char* kindName(DispatchQueue::Kind kind) {
  return kind == DispatchQueue::Kind::Main ? "main" : "global";
}

}  // namespace

// A private queue: a FIFO of blocks in which barrier blocks (every block, on a serial
// queue) run alone. Plain blocks at the head start together; a barrier at the head starts
// once the running blocks have ended, and nothing behind it starts before it ends.
struct DispatchQueue::Core {
  struct SyncTicket {
    std::condition_variable admitted;
    bool isAdmitted = false;
  };
  struct Item {
    Task task;
    bool barrier = false;
    SyncTicket* ticket = nullptr;  // a waiting sync() caller instead of a task
  };

  Mutex mutex;  // items, runningPlain, barrierRunning
  std::deque<Item> items CORVELLA_GUARDED_BY(mutex);
  int runningPlain CORVELLA_GUARDED_BY(mutex) = 0;
  bool barrierRunning CORVELLA_GUARDED_BY(mutex) = false;

  // Starts what may start now. Called with `mutex` held.
  void pump(DispatchQueue& q) CORVELLA_REQUIRES(mutex) {
    while (!items.empty()) {
      Item& head = items.front();
      if (head.barrier) {
        if (runningPlain > 0 || barrierRunning) return;
        barrierRunning = true;
      } else {
        if (barrierRunning) return;
        ++runningPlain;
      }
      Item item = std::move(head);
      items.pop_front();
      launch(q, std::move(item));
    }
  }

  // A block's turn on its queue. It ends exactly once: after the block ran, or when the
  // pool drops the block unrun (a shutdown). A dropped turn takes the blocks queued behind
  // it along, as the shutdown dropped every other pending block; what is queued later runs.
  class Turn {
   public:
    Turn(std::shared_ptr<DispatchQueue> q, bool barrier) : q_(std::move(q)), barrier_(barrier) {}
    Turn(Turn&& other) noexcept : q_(std::move(other.q_)), barrier_(other.barrier_) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn() { end(/*ran=*/false); }

    DispatchQueue& queue() const { return *q_; }
    void end(bool ran) {
      if (auto q = std::move(q_)) q->core_->blockEnded(*q, barrier_, ran);
    }

   private:
    std::shared_ptr<DispatchQueue> q_;
    bool barrier_;
  };

  void launch(DispatchQueue& q, Item item) {
    if (item.ticket) {
      item.ticket->isAdmitted = true;
      item.ticket->admitted.notify_all();
      return;
    }
    WorkerPool::instance().submit(
        q.qos(), [turn = Turn(q.shared_from_this(), item.barrier), task = std::move(item.task)]() mutable {
          struct Ran {
            Turn& turn;
            ~Ran() { turn.end(/*ran=*/true); }  // also when the block throws
          } ran{turn};
          CurrentQueueScope scope(&turn.queue());
          task();
        });
  }

  void blockEnded(DispatchQueue& q, bool barrier, bool ran) {
    std::vector<Task> dropped;
    {
      MutexLock lock(mutex);
      if (barrier) {
        barrierRunning = false;
      } else {
        --runningPlain;
      }
      if (!ran) {
        // Waiting sync() callers stay: they are admitted in turn and never stranded.
        for (auto it = items.begin(); it != items.end();) {
          if (it->ticket) {
            ++it;
          } else {
            dropped.push_back(std::move(it->task));
            it = items.erase(it);
          }
        }
      }
      pump(q);
    }
    // `dropped` goes outside the lock: what a block holds may queue work on this queue.
  }
};

DispatchQueue::DispatchQueue(Kind kind, std::string label, Qos qos)
    : kind_(kind), label_(std::move(label)), qos_(qos) {
  if (kind == Kind::Serial || kind == Kind::Concurrent) core_ = std::make_unique<Core>();
}

DispatchQueue::~DispatchQueue() = default;

DispatchQueue& DispatchQueue::main() {
  // Never destroyed: blocks and timers may still refer to it while the process exits.
  static auto* queue =
      new std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::Main, "main", Qos::UserInitiated));
  return **queue;
}

DispatchQueue& DispatchQueue::global(Qos qos) {
  static auto* queues = new std::array<std::shared_ptr<DispatchQueue>, 4>{
      std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::Global, "global.background", Qos::Background)),
      std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::Global, "global.utility", Qos::Utility)),
      std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::Global, "global.default", Qos::Default)),
      std::shared_ptr<DispatchQueue>(
          new DispatchQueue(Kind::Global, "global.user-initiated", Qos::UserInitiated)),
  };
  return *(*queues)[static_cast<std::size_t>(qos)];
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label, Qos qos) {
  return std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::Serial, std::move(label), qos));
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeConcurrent(std::string label, Qos qos) {
  return std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::Concurrent, std::move(label), qos));
}

bool DispatchQueue::isCurrent() const {
  if (kind_ == Kind::Main) return isMainThread();
  return std::find(tlsCurrentQueues.begin(), tlsCurrentQueues.end(), this) != tlsCurrentQueues.end();
}

void DispatchQueue::async(Task task) { submit(std::move(task), false); }

void DispatchQueue::asyncBarrier(Task task) { submit(std::move(task), true); }

void DispatchQueue::sync(Task task) { runSync(std::move(task), false); }

void DispatchQueue::syncBarrier(Task task) { runSync(std::move(task), true); }

void DispatchQueue::submit(Task task, bool barrier) {
  switch (kind_) {
    case Kind::Main:
      if (barrier) fatal(std::string("Barrier block on the ") + kindName(kind_) + " queue");
      MainLoop::instance().post(std::move(task));
      return;
    case Kind::Global:
      if (barrier)
        fatal(std::string("Barrier block on the ") + kindName(kind_) + " queue \"" + label_ + "\"");
      WorkerPool::instance().submit(qos_, [self = shared_from_this(), task = std::move(task)]() mutable {
        CurrentQueueScope scope(self.get());
        task();
      });
      return;
    case Kind::Serial:
    case Kind::Concurrent: {
      MutexLock lock(core_->mutex);
      core_->items.push_back({std::move(task), barrier || kind_ == Kind::Serial, nullptr});
      core_->pump(*this);
      return;
    }
  }
}

void DispatchQueue::runSync(Task task, bool barrier) {
  switch (kind_) {
    case Kind::Main: {
      if (barrier) fatal(std::string("Barrier block on the ") + kindName(kind_) + " queue");
      if (isMainThread()) reentryFatal(*this);
      // Main-queue blocks run on the main thread; the caller waits for it.
      Mutex mutex;  // done, error
      std::condition_variable cv;
      bool done = false;
      std::exception_ptr error;
      MainLoop::instance().post([&] {
        try {
          task();
        } catch (...) {
          error = std::current_exception();
        }
        MutexLock lock(mutex);
        done = true;
        cv.notify_all();
      });
      UniqueLock lock(mutex);
      clock().waitUntil(lock.native(), cv, Clock::kNoDeadline, [&] { return done; });
      if (error) std::rethrow_exception(error);
      return;
    }
    case Kind::Global: {
      if (barrier)
        fatal(std::string("Barrier block on the ") + kindName(kind_) + " queue \"" + label_ + "\"");
      // Nothing orders the blocks of a global queue: the block is admitted at once.
      CurrentQueueScope scope(this);
      task();
      return;
    }
    case Kind::Serial:
    case Kind::Concurrent: {
      if (isCurrent()) reentryFatal(*this);
      bool asBarrier = barrier || kind_ == Kind::Serial;
      Core::SyncTicket ticket;
      {
        UniqueLock lock(core_->mutex);
        core_->items.push_back({nullptr, asBarrier, &ticket});
        core_->pump(*this);
        clock().waitUntil(lock.native(), ticket.admitted, Clock::kNoDeadline,
                          [&] { return ticket.isAdmitted; });
      }
      struct Done {
        DispatchQueue& q;
        bool barrier;
        ~Done() { q.core_->blockEnded(q, barrier, /*ran=*/true); }
      } done{*this, asBarrier};
      CurrentQueueScope scope(this);
      task();
      return;
    }
  }
}

void DispatchQueue::after(Duration delay, Task task) {
  TimerQueue::instance().schedule(clock().monotonicNow() + std::max(delay, Duration::zero()),
                                  shared_from_this(), std::move(task));
}

}  // namespace corvella::platform
