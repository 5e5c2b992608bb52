#pragma once
// A position provider as an application writes one, driven by the test: it hands the
// positions the test gives to its delegate and records what the SDK asks of it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/positioning/HXPositionProvider.h"

namespace corvella::testing {

class FakePositionProvider : public HXPositionProvider,
                             public std::enable_shared_from_this<FakePositionProvider> {
 public:
  // Delivers a position at (latitude, longitude) on the floor (the point's third value),
  // with the accuracy in metres and, when given, the heading in degrees.
  void deliver(double latitude, double longitude, double floor, double accuracy,
               std::optional<double> heading = std::nullopt) {
    auto result = std::make_shared<HXPositionResult>();
    result->setGeometry(std::make_shared<HXPoint>(latitude, longitude, floor));
    result->setProbability(accuracy);
    result->setHeadingAvailable(heading.has_value());
    if (heading) result->setHeadingDegrees(*heading);
    deliver(result);
  }
  void deliver(const std::shared_ptr<HXPositionResult>& result) {
    result->setProvider(weak_from_this());
    latest_ = result;
    if (const auto listener = delegate_.lock()) listener->onPositionUpdate(result);
  }

  void requestLocationPermissions() override {}
  void updateLocationPermissionStatus() override {}
  void startPositioning(const std::optional<std::string>&) override {
    calls.push_back("start");
    running = true;
  }
  void stopPositioning(const std::optional<std::string>&) override {
    calls.push_back("stop");
    running = false;
  }
  void startPositioningAfter(std::int32_t delay, const std::optional<std::string>&) override {
    calls.push_back("start after " + std::to_string(delay));
  }
  bool isRunning() const override { return running; }
  bool preferAlwaysLocationPermission() const override { return false; }
  void setPreferAlwaysLocationPermission(bool) override {}
  bool locationServicesActive() const override { return true; }
  std::weak_ptr<HXPositionProviderDelegate> delegate() const override { return delegate_; }
  void setDelegate(std::weak_ptr<HXPositionProviderDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<HXPositionResult> latestPositionResult() const override { return latest_; }
  void setLatestPositionResult(std::shared_ptr<HXPositionResult> result) override {
    latest_ = std::move(result);
  }
  std::uint64_t providerType() const override { return 0; }
  void setProviderType(std::uint64_t) override {}

  bool running = false;
  std::vector<std::string> calls;

 private:
  std::weak_ptr<HXPositionProviderDelegate> delegate_;
  std::shared_ptr<HXPositionResult> latest_;
};

}  // namespace corvella::testing
