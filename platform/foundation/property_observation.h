#pragma once
// Observing a named property of an object: whoever changes the property tells the
// observers of that object and name before and after the change (willChangeProperty,
// didChangeProperty), and an observer is called on the changing thread.
//
// Observations follow the notification centre's rules (they are kept in a centre of
// their own): an observation lasts as long as its token; an observer with a target holds
// it weakly, is called only while it lives and keeps it alive during each call; a token
// removed while a call runs on another thread does not wait for that call.
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/export.h"
#include "platform/foundation/notification_center.h"

namespace corvella::platform {

struct CORVELLA_EXPORT PropertyChange {
  ObjectId object;
  std::string property;
  // True for the call before the change, false for the one after it.
  bool isPrior = false;
};

class CORVELLA_EXPORT PropertyObservation {
 public:
  PropertyObservation() = delete;

  // Observes `property` of `object` after each change, and before it too when `prior`.
  template <class T>
  [[nodiscard]] static ObserverToken observe(
      const std::shared_ptr<T>& target, ObjectId object, std::string_view property,
      std::type_identity_t<std::function<void(T&, const PropertyChange&)>> handler, bool prior = false) {
    return centre().addObserver<T>(
        target, std::string(property),
        [handler = std::move(handler), prior](T& t, const Notification& n) {
          const auto change = changeOf(n);
          if (prior || !change.isPrior) handler(t, change);
        },
        object);
  }
  // The same without a target.
  [[nodiscard]] static ObserverToken observe(ObjectId object, std::string_view property,
                                             std::function<void(const PropertyChange&)> handler,
                                             bool prior = false);

  // Tells the observers of `property` of `object` that it is about to change / has changed.
  static void willChangeProperty(ObjectId object, std::string_view property);
  static void didChangeProperty(ObjectId object, std::string_view property);

 private:
  static NotificationCenter& centre();
  static PropertyChange changeOf(const Notification& notification);
  static void post(ObjectId object, std::string_view property, bool prior);
};

}  // namespace corvella::platform
