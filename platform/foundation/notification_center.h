#pragma once
// The process-wide notification centre through which the SDK's subsystems tell each
// other of events by name.
//
// Delivery is synchronous on the posting thread: post() returns after every matching
// observer has run, in the order the observers were registered. The set of observers
// is taken when the post starts; an observer removed meanwhile (by another observer, or
// another thread) is no longer called. Observers with a target hold it weakly: a
// target that has gone is skipped and its registration dropped.
//
// Removing an observer (ObserverToken::remove(), the token's end, the centre's end) does
// not wait for a delivery already running on another thread: its handler may still be
// running when the removal returns. (Waiting could deadlock a remover that holds what
// the handler needs, and would have no bound.) So a handler must not reach an object
// that can be gone by then: observe with a target, which the centre holds weakly and
// keeps alive for the length of each delivery, rather than capturing a plain pointer
// or reference to the owner.
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/export.h"

namespace corvella::platform {

// The user-info marker for "no value" (the platform's null object).
struct CORVELLA_EXPORT NullValue {
  bool operator==(const NullValue&) const = default;
};

using UserInfo = std::map<std::string, std::any, std::less<>>;

// The identity of a notification's sender: the address of the most derived object, so
// that a sender posted through one base class is matched when observed through another.
class CORVELLA_EXPORT ObjectId {
 public:
  constexpr ObjectId() = default;
  template <class T>
  ObjectId(const T* object) : address_(mostDerived(object)) {}
  template <class T>
  ObjectId(const std::shared_ptr<T>& object) : ObjectId(object.get()) {}
  explicit operator bool() const { return address_ != nullptr; }
  bool operator==(const ObjectId&) const = default;

 private:
  template <class T>
  static const void* mostDerived(const T* object) {
    if constexpr (std::is_polymorphic_v<T>) {
      return object ? dynamic_cast<const void*>(object) : nullptr;
    } else {
      return object;
    }
  }
  const void* address_ = nullptr;
};

struct CORVELLA_EXPORT Notification {
  std::string name;
  ObjectId sender;  // empty when posted without an object
  std::any object;  // the object as posted: a std::shared_ptr<T>, or empty
  UserInfo userInfo;

  // The object when it was posted as a std::shared_ptr<T> (exactly T: posters hand over
  // the type their observers ask for, such as an interface); else nullptr.
  template <class T>
  std::shared_ptr<T> objectAs() const {
    if (auto p = std::any_cast<std::shared_ptr<T>>(&object)) return *p;
    return nullptr;
  }
  // The user-info value under `key` when it has type T; else nullptr.
  template <class T>
  const T* get(std::string_view key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  bool hasNull(std::string_view key) const { return get<NullValue>(key) != nullptr; }
};

class NotificationCenter;

// Keeps an observer registered for as long as the token lives (or until remove()).
// detach() leaves the registration in place for the rest of the centre's life, or,
// for an observer with a target, until the target has gone. Removal does not wait for a
// delivery running on another thread (see above).
class CORVELLA_EXPORT ObserverToken {
 public:
  ObserverToken() = default;
  ObserverToken(ObserverToken&& other) noexcept;
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;
  ~ObserverToken();

  void remove();
  void detach();
  bool active() const;

 private:
  friend class NotificationCenter;
  struct Entry;
  explicit ObserverToken(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
  std::weak_ptr<Entry> entry_;
};

class CORVELLA_EXPORT NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();
  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Observes `name` from any sender, or only from `sender` when given.
  [[nodiscard]] ObserverToken addObserver(std::string name, Handler handler, ObjectId sender = {});

  // Observes with a weakly held target: the handler runs only while the target lives.
  template <class T>
  [[nodiscard]] CORVELLA_HIDDEN ObserverToken addObserver(
      const std::shared_ptr<T>& target, std::string name,
      std::type_identity_t<std::function<void(T&, const Notification&)>> handler, ObjectId sender = {}) {
    std::weak_ptr<T> weak = target;
    return add(std::move(name), sender, [weak, handler = std::move(handler)](const Notification& n) {
      auto strong = weak.lock();
      if (!strong) return false;
      handler(*strong, n);
      return true;
    });
  }
  template <class T>
  [[nodiscard]] CORVELLA_HIDDEN ObserverToken addObserver(const std::shared_ptr<T>& target, std::string name,
                                                          void (T::*method)(const Notification&),
                                                          ObjectId sender = {}) {
    return addObserver<T>(target, std::move(name),
                          std::function<void(T&, const Notification&)>(
                              [method](T& t, const Notification& n) { (t.*method)(n); }),
                          sender);
  }

  void post(const Notification& notification);
  void post(std::string name, UserInfo userInfo = {});
  template <class T>
  void post(std::string name, const std::shared_ptr<T>& object, UserInfo userInfo = {}) {
    Notification n{std::move(name), ObjectId(object), {}, std::move(userInfo)};
    if (object) n.object = object;
    post(n);
  }

  // The number of registrations (live or not yet dropped); for tests.
  std::size_t observerCount() const;

 private:
  friend class ObserverToken;
  // A delivery answers false when its target has gone.
  using Delivery = std::function<bool(const Notification&)>;
  ObserverToken add(std::string name, ObjectId sender, Delivery delivery);
  void drop(const ObserverToken::Entry* entry);

  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace corvella::platform
