#pragma once
// A position provider as an application writes one, for tests: it records what it is
// asked to do and hands the positions a test gives it to its delegate.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/geometry/HXPoint.h"
#include "Public/data/positioning/HXPositionProvider.h"
#include "Public/data/positioning/HXPositionResult.h"

namespace corvella::testing {

class FakePositionProvider : public HXPositionProvider,
                             public std::enable_shared_from_this<FakePositionProvider> {
 public:
  void requestLocationPermissions() override { calls.push_back("requestLocationPermissions"); }
  void updateLocationPermissionStatus() override { calls.push_back("updateLocationPermissionStatus"); }
  void startPositioning(const std::optional<std::string>& arg) override {
    calls.push_back("startPositioning " + arg.value_or("none"));
    running = true;
  }
  void stopPositioning(const std::optional<std::string>& arg) override {
    calls.push_back("stopPositioning " + arg.value_or("none"));
    running = false;
  }
  void startPositioningAfter(std::int32_t delay, const std::optional<std::string>& arg) override {
    calls.push_back("startPositioningAfter " + std::to_string(delay) + " " + arg.value_or("none"));
  }
  bool isRunning() const override { return running; }
  bool preferAlwaysLocationPermission() const override { return preferAlways; }
  void setPreferAlwaysLocationPermission(bool prefer) override { preferAlways = prefer; }
  bool locationServicesActive() const override { return true; }
  std::weak_ptr<HXPositionProviderDelegate> delegate() const override { return delegate_; }
  void setDelegate(std::weak_ptr<HXPositionProviderDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<HXPositionResult> latestPositionResult() const override { return latest_; }
  void setLatestPositionResult(std::shared_ptr<HXPositionResult> result) override {
    latest_ = std::move(result);
  }
  std::uint64_t providerType() const override { return type_; }
  void setProviderType(std::uint64_t type) override { type_ = type; }

  // A position at (latitude, longitude) on the floor (the point's third value), with the
  // accuracy in metres and, when given, the heading in degrees.
  void deliver(double latitude, double longitude, double floor, double accuracy,
               std::optional<double> heading = std::nullopt) {
    auto position = std::make_shared<HXPositionResult>();
    position->setGeometry(std::make_shared<HXPoint>(latitude, longitude, floor));
    position->setProbability(accuracy);
    position->setHeadingAvailable(heading.has_value());
    if (heading) position->setHeadingDegrees(*heading);
    deliver(position);
  }
  // Keeps the position as the latest and hands it to the delegate.
  void deliver(std::shared_ptr<HXPositionResult> position) {
    position->setProvider(weak_from_this());
    latest_ = position;
    if (auto receiver = delegate_.lock()) receiver->onPositionUpdate(position);
  }
  void fail() {
    if (auto receiver = delegate_.lock()) receiver->onPositionFailed(shared_from_this());
  }

  std::vector<std::string> calls;
  bool running = false;
  bool preferAlways = false;

 private:
  std::weak_ptr<HXPositionProviderDelegate> delegate_;
  std::shared_ptr<HXPositionResult> latest_;
  std::uint64_t type_ = 0;
};

}  // namespace corvella::testing
