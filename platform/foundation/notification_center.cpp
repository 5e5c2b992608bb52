/*
 * Keeps registrations as shared entries in one mutex-guarded list, while tokens refer to them
 * weakly. A post copies the matching entries under the lock and then calls them without it, so
 * handlers may add or remove observers or post again. The removed flag links the two sides:
 * whoever takes an entry out sets it, and a post that already copied the entry checks it before
 * delivering.
 */
#include "platform/foundation/notification_center.h"

#include <algorithm>

#include "platform/foundation/mutex.h"

namespace corvella::platform {

struct ObserverToken::Entry {
  std::string name;
  ObjectId sender;
  std::function<bool(const Notification&)> delivery;
  // Atomic because posts and tokens read it without holding the centre's mutex.
  std::atomic<bool> removed{false};
  NotificationCenter* center;
};

struct NotificationCenter::State {
  mutable Mutex mutex;  // entries
  // In registration order.
  std::vector<std::shared_ptr<ObserverToken::Entry>> entries CORVELLA_GUARDED_BY(mutex);
};

// ---- ObserverToken -------------------------------------------------------------------

ObserverToken::ObserverToken(ObserverToken&& other) noexcept : entry_(std::move(other.entry_)) {
  other.entry_.reset();
}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    // Ends this token's old registration before taking over the other's; the self-assignment check
    // keeps a token from unregistering itself.
    remove();
    entry_ = std::move(other.entry_);
    other.entry_.reset();
  }
  return *this;
}

ObserverToken::~ObserverToken() { remove(); }

void ObserverToken::remove() {
  // The entry lives only as long as its centre holds it, so a live entry means a live
  // centre.
  if (auto entry = entry_.lock()) {
    // Set before the drop, so a post already holding a copy of the entry skips it.
    entry->removed = true;
    entry->center->drop(entry.get());
  }
  entry_.reset();
}

// The centre still owns the entry; with the weak link cleared, the token's destructor finds
// nothing to remove.
void ObserverToken::detach() { entry_.reset(); }

bool ObserverToken::active() const {
  auto entry = entry_.lock();
  return entry && !entry->removed;
}

// ---- NotificationCenter ----------------------------------------------------------------

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter();  // lives for the process
  return *center;
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() {
  MutexLock lock(state_->mutex);
  for (auto& entry : state_->entries) entry->removed = true;
  state_->entries.clear();
}

ObserverToken NotificationCenter::addObserver(std::string name, Handler handler, ObjectId sender) {
  // Without a target there is nothing to expire, so the wrapper reports true and post never drops
  // the entry.
  return add(std::move(name), sender, [handler = std::move(handler)](const Notification& n) {
    handler(n);
    return true;
  });
}

ObserverToken NotificationCenter::add(std::string name, ObjectId sender, Delivery delivery) {
  auto entry = std::make_shared<ObserverToken::Entry>();
  entry->name = std::move(name);
  entry->sender = sender;
  entry->delivery = std::move(delivery);
  entry->center = this;
  MutexLock lock(state_->mutex);
  state_->entries.push_back(entry);
  return ObserverToken(entry);
}

// Takes the mutex itself, so callers must not hold it. They do hold a strong reference to the
// entry, so its handler is not destroyed under the lock. An entry already gone is no error.
void NotificationCenter::drop(const ObserverToken::Entry* entry) {
  MutexLock lock(state_->mutex);
  auto& entries = state_->entries;
  entries.erase(
      std::remove_if(entries.begin(), entries.end(), [entry](const auto& e) { return e.get() == entry; }),
      entries.end());
}

void NotificationCenter::post(const Notification& notification) {
  // Strong references keep each entry usable after the lock is released, even if its token removes
  // it. Observers added by a handler are not part of this post.
  std::vector<std::shared_ptr<ObserverToken::Entry>> matching;
  {
    MutexLock lock(state_->mutex);
    for (const auto& entry : state_->entries) {
      // An entry with an empty sender matches every sender.
      if (entry->name == notification.name && (!entry->sender || entry->sender == notification.sender))
        matching.push_back(entry);
    }
  }
  for (const auto& entry : matching) {
    if (entry->removed) continue;
    if (!entry->delivery(notification)) {
      entry->removed = true;  // its target has gone
      drop(entry.get());
    }
  }
}

void NotificationCenter::post(std::string name, UserInfo userInfo) {
  post(Notification{std::move(name), {}, {}, std::move(userInfo)});
}

std::size_t NotificationCenter::observerCount() const {
  MutexLock lock(state_->mutex);
  return state_->entries.size();
}

}  // namespace corvella::platform
