/*
 * Checks who is told about a property change, when, and until when. Owner wraps its assignment in
 * a will/did pair, the callbacks append to a list of strings, and the tests compare that list with
 * the expected order. A registration ends by remove() on its token or when its target is gone.
 */
#include "platform/foundation/property_observation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvella::platform {
namespace {

struct Owner {
  int value = 0;
  // The assignment must stand between the two calls: prior observers run in the first and still
  // read the old value, the others run in the second and read the new one.
  void set(int v) {
    PropertyObservation::willChangeProperty(this, "value");
    value = v;
    PropertyObservation::didChangeProperty(this, "value");
  }
};

struct Watcher {
  std::vector<std::string> calls;
};

TEST(PropertyObservation, ObserversOfOneObjectAndNameHearAfterAndOptionallyBeforeTheChange) {
  Owner owner;
  Owner other;
  std::vector<std::string> calls;
  auto afterOnly = PropertyObservation::observe(&owner, "value", [&](const PropertyChange& change) {
    calls.push_back("after-only " + std::string(change.isPrior ? "prior " : "") +
                    std::to_string(owner.value));
  });
  auto both = PropertyObservation::observe(
      &owner, "value",
      [&](const PropertyChange& change) {
        EXPECT_EQ(change.object, ObjectId(&owner));
        EXPECT_EQ(change.property, "value");
        calls.push_back(std::string(change.isPrior ? "before " : "after ") + std::to_string(owner.value));
      },
      /*prior=*/true);
  auto otherName =
      PropertyObservation::observe(&owner, "size", [&](const PropertyChange&) { calls.push_back("size"); });

  owner.set(1);
  other.set(2);
  // The prior call reads 0, then both observers run in the order they registered. The "size"
  // observer and the change to `other` add nothing.
  EXPECT_EQ(calls, (std::vector<std::string>{"before 0", "after-only 1", "after 1"}));

  calls.clear();
  both.remove();
  owner.set(3);
  EXPECT_EQ(calls, std::vector<std::string>{"after-only 3"});
}

TEST(PropertyObservation, AnObserverWithATargetRunsOnlyWhileTheTargetLives) {
  Owner owner;
  auto watcher = std::make_shared<Watcher>();
  std::weak_ptr<Watcher> weak = watcher;
  // The lambda gets its target as an argument and captures nothing. Capturing `watcher` would keep
  // it alive.
  auto token = PropertyObservation::observe<Watcher>(
      watcher, &owner, "value", [](Watcher& w, const PropertyChange&) { w.calls.push_back("heard"); });
  owner.set(1);
  EXPECT_EQ(watcher->calls, std::vector<std::string>{"heard"});
  watcher.reset();
  EXPECT_TRUE(weak.expired()) << "the observation holds its target weakly";
  owner.set(2);  // nothing to call, nothing crashes
  EXPECT_FALSE(token.active()) << "the registration of a gone target is dropped";
}

}  // namespace
}  // namespace corvella::platform
