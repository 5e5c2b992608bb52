/*
 * Carries property changes over a separate notification centre: the property is the notification's
 * name, the object its sender, and a boolean in the user info tells before from after. Posting
 * writes that form and changeOf reads it back, so both must agree on the key and the value type.
 */
#include "platform/foundation/property_observation.h"

namespace corvella::platform {

namespace {
constexpr char kPriorKey[] = "prior";
}

NotificationCenter& PropertyObservation::centre() {
  static NotificationCenter* observations = new NotificationCenter();  // lives as long as the process
  return *observations;
}

PropertyChange PropertyObservation::changeOf(const Notification& notification) {
  // A missing or non-bool value gives null and reads as a call after the change.
  const bool* prior = notification.get<bool>(kPriorKey);
  return PropertyChange{notification.sender, notification.name, prior && *prior};
}

// An empty object observes the property on every object.
ObserverToken PropertyObservation::observe(ObjectId object, std::string_view property,
                                           std::function<void(const PropertyChange&)> handler, bool prior) {
  return centre().addObserver(
      std::string(property),
      [handler = std::move(handler), prior](const Notification& n) {
        const auto change = changeOf(n);
        // Both calls arrive here; without prior, the one before the change is dropped.
        if (prior || !change.isPrior) handler(change);
      },
      object);
}

void PropertyObservation::post(ObjectId object, std::string_view property, bool prior) {
  Notification notification{std::string(property), object, {}, {{kPriorKey, prior}}};
  centre().post(notification);
}

void PropertyObservation::willChangeProperty(ObjectId object, std::string_view property) {
  post(object, property, true);
}

void PropertyObservation::didChangeProperty(ObjectId object, std::string_view property) {
  post(object, property, false);
}

}  // namespace corvella::platform
