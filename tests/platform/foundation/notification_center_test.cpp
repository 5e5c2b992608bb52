/*
 * Exercises a notification center whose post calls the matching observers directly on the posting
 * thread. Registrations are held by tokens, and the tests follow what ends one: the token going
 * away, an explicit removal, or the target object being destroyed. Others change the registrations
 * while a post is under way, from inside an observer or from another thread. Each test makes its
 * own center, so no registrations are shared between them.
 */
#include "platform/foundation/notification_center.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/error.h"

namespace corvella::platform {
namespace {

TEST(NotificationCenter, DeliversSynchronouslyInRegistrationOrderToMatchingNames) {
  NotificationCenter center;
  std::vector<std::string> calls;
  auto a = center.addObserver("N", [&](const Notification&) { calls.push_back("a"); });
  auto other = center.addObserver("Other", [&](const Notification&) { calls.push_back("other"); });
  auto b = center.addObserver("N", [&](const Notification&) { calls.push_back("b"); });
  auto c = center.addObserver("N", [&](const Notification&) { calls.push_back("c"); });

  center.post("N");
  // Every observer has run when post returns.
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(NotificationCenter, RunsObserversOnThePostingThread) {
  NotificationCenter center;
  std::thread::id seen;
  auto token = center.addObserver("N", [&](const Notification&) { seen = std::this_thread::get_id(); });
  std::thread poster([&] { center.post("N"); });
  // Read before the join, since a joined std::thread no longer has an id.
  std::thread::id posterId = poster.get_id();
  poster.join();
  EXPECT_EQ(seen, posterId);
}

// Two polymorphic bases give a Sender two subobjects at different addresses, so comparing plain
// base pointers would not recognise the same object.
struct Base {
  virtual ~Base() = default;
  int baseValue = 1;
};
struct Other {
  virtual ~Other() = default;
  int otherValue = 2;
};
struct Sender : Base, Other {};

TEST(NotificationCenter, FiltersBySenderIdentityWhicheverBaseItWasGivenAs) {
  NotificationCenter center;
  auto sender = std::make_shared<Sender>();
  auto stranger = std::make_shared<Sender>();
  int calls = 0;
  // Observed through one base class, posted through the other: the same object.
  std::shared_ptr<Other> asOther = sender;
  auto token = center.addObserver(
      "N", [&](const Notification&) { ++calls; }, ObjectId(asOther));

  center.post("N", std::shared_ptr<Base>(sender));
  // Neither this post, from a different object, nor the next one, without a sender, passes the
  // filter; one call remains.
  center.post("N", std::shared_ptr<Base>(stranger));
  center.post("N");
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, CarriesTheObjectAndTypedUserInfo) {
  NotificationCenter center;
  auto sender = std::make_shared<Sender>();
  Notification received;
  // Copies the notification so it can be examined after post has returned.
  auto token = center.addObserver("N", [&](const Notification& n) { received = n; });
  center.post(
      "N", sender,
      UserInfo{
          {"status", std::int64_t{2}}, {"error", HXError("test.domain", 101300)}, {"missing", NullValue{}}});

  EXPECT_EQ(received.objectAs<Sender>(), sender);
  EXPECT_EQ(received.objectAs<Base>(), nullptr);  // posted as Sender, not Base
  ASSERT_NE(received.get<std::int64_t>("status"), nullptr);
  EXPECT_EQ(*received.get<std::int64_t>("status"), 2);
  EXPECT_EQ(received.get<int>("status"), nullptr);  // another type
  ASSERT_NE(received.get<HXError>("error"), nullptr);
  EXPECT_EQ(received.get<HXError>("error")->code, 101300);
  // A key that holds null is told apart from a key with a value.
  EXPECT_TRUE(received.hasNull("missing"));
  EXPECT_FALSE(received.hasNull("status"));
  EXPECT_EQ(received.get<std::int64_t>("absent"), nullptr);
}

struct Listener {
  int calls = 0;
  void onNote(const Notification&) { ++calls; }
};

TEST(NotificationCenter, SkipsAndDropsATargetThatHasGone) {
  NotificationCenter center;
  auto kept = std::make_shared<Listener>();
  auto gone = std::make_shared<Listener>();
  auto keptToken = center.addObserver(kept, "N", &Listener::onNote);
  // Detached, so no token holds this registration; only the target's end can remove it here.
  center.addObserver(gone, "N", [](Listener& listener, const Notification&) { ++listener.calls; }).detach();
  EXPECT_EQ(center.observerCount(), 2u);

  center.post("N");
  // Releases the last owner. The center does not keep a target alive between posts, so the next
  // post finds it gone.
  gone.reset();
  center.post("N");

  EXPECT_EQ(kept->calls, 2);
  EXPECT_EQ(center.observerCount(), 1u);  // the dead registration was dropped
}

TEST(NotificationCenter, AnObserverRemovedDuringAPostIsNotCalledAfterwards) {
  NotificationCenter center;
  std::vector<std::string> calls;
  // Declared ahead of the first observer so that its callback can refer to it; the registration is
  // assigned further down, before any post.
  ObserverToken second;
  ObserverToken first = center.addObserver("N", [&](const Notification&) {
    calls.push_back("first");
    first.remove();   // itself
    second.remove();  // a later one, already in this post's snapshot
  });
  second = center.addObserver("N", [&](const Notification&) { calls.push_back("second"); });
  auto third = center.addObserver("N", [&](const Notification&) { calls.push_back("third"); });

  center.post("N");
  center.post("N");
  // The first post runs first, skips second and goes on to third. The second post finds only
  // third.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "third"}));
}

TEST(NotificationCenter, AnObserverAddedDuringAPostHearsOnlyLaterPosts) {
  NotificationCenter center;
  int lateCalls = 0;
  ObserverToken late;
  auto first = center.addObserver("N", [&](const Notification&) {
    // The check makes the callback register just once; without it the second post would register
    // again and replace the token.
    if (!late.active()) late = center.addObserver("N", [&](const Notification&) { ++lateCalls; });
  });
  center.post("N");
  EXPECT_EQ(lateCalls, 0);
  center.post("N");
  EXPECT_EQ(lateCalls, 1);
}

TEST(NotificationCenter, TokenEndsTheRegistrationWhenItGoesUnlessDetached) {
  NotificationCenter center;
  int calls = 0;
  {
    // The token goes at the end of this block and takes the registration with it, so the post
    // after the block is not counted.
    auto token = center.addObserver("N", [&](const Notification&) { ++calls; });
    center.post("N");
  }
  center.post("N");
  EXPECT_EQ(calls, 1);

  center.addObserver("N", [&](const Notification&) { ++calls; }).detach();
  center.post("N");
  EXPECT_EQ(calls, 2);
}

// Removal does not wait for a delivery running on another thread; a target stays alive
// through its delivery even when its owner lets go of it meanwhile.
TEST(NotificationCenter, RemovalDoesNotWaitForARunningDeliveryWhichKeepsItsTargetAlive) {
  NotificationCenter center;
  std::mutex mutex;
  std::condition_variable changed;
  bool delivering = false, removed = false;
  auto target = std::make_shared<Listener>();
  const std::weak_ptr<Listener> watch = target;
  auto token = center.addObserver(target, "N", [&](Listener& listener, const Notification&) {
    std::unique_lock lock(mutex);
    delivering = true;
    changed.notify_all();
    // Waiting gives up the mutex, which lets the main thread set the flag. The time limit keeps a
    // failure from hanging the test.
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return removed; });
    ++listener.calls;  // the target is still alive here
  });
  std::thread poster([&] { center.post("N"); });
  {
    std::unique_lock lock(mutex);
    // Goes on only once the handler is running, so that the removal below really meets a delivery
    // in progress.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return delivering; }));
  }
  // Drops the test's only owning reference; from here the running delivery alone keeps the target
  // alive.
  target.reset();
  // If this waited for the handler, the flag below could not be set until the handler's 30 seconds
  // had run out.
  token.remove();  // returns while the handler still waits
  EXPECT_FALSE(watch.expired());
  {
    std::lock_guard lock(mutex);
    removed = true;
  }
  changed.notify_all();
  poster.join();
  // Once the posting thread has ended, the delivery's hold on the target must be gone too.
  EXPECT_TRUE(watch.expired());
  center.post("N");
}

TEST(NotificationCenter, ConcurrentPostsAndRemovalsAreSafe) {
  NotificationCenter center;
  // Atomic because the observer runs on the posting thread while this thread goes on registering.
  std::atomic<int> calls{0};
  std::atomic<bool> stop{false};
  std::thread poster([&] {
    while (!stop) center.post("N");
  });
  for (int i = 0; i < 200; ++i) {
    // Both tokens go at the end of each round, so registering and removing keep racing with the
    // posts. The weak token is declared after its target and is therefore destroyed before it.
    auto token = center.addObserver("N", [&](const Notification&) { ++calls; });
    auto target = std::make_shared<Listener>();
    auto weakToken = center.addObserver(target, "N", &Listener::onNote);
  }
  stop = true;
  // Joined before the counter and the center go out of scope, since a delivery may still be using
  // them after its token has gone.
  poster.join();
  EXPECT_EQ(center.observerCount(), 0u);
}

}  // namespace
}  // namespace corvella::platform
