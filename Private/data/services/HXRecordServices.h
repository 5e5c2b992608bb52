#pragma once
// What the content records ask of the components around them. Each lookup is a narrow
// interface that the named component implements and installs once it exists; until
// then (and in tests that install their own) the records behave as when the lookup
// finds nothing.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/records/HXRecordImage.h"
#include "Public/data/records/display/HXLocationDisplayRule.h"

namespace corvella {

class HXSolution;
class HXVenue;
class HXBuilding;
class HXPoint;

// One installed implementation of an interface, safe to swap and read from any thread.
template <class Interface>
class HXRecordService {
 public:
  static void install(std::shared_ptr<Interface> implementation) {
    std::lock_guard lock(mutex());
    slot() = std::move(implementation);
  }
  static std::shared_ptr<Interface> current() {
    std::lock_guard lock(mutex());
    return slot();
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::shared_ptr<Interface>& slot() {
    static std::shared_ptr<Interface> s;
    return s;
  }
};

// The solution the SDK currently uses (the entry class, `Corvella currentSolution`).
class HXCurrentSolutionSource {
 public:
  virtual ~HXCurrentSolutionSource() = default;
  virtual std::shared_ptr<HXSolution> currentSolution() const = 0;
};

// The venue and building at a point (the venue provider, `HXVenueProvider getDataFromPoint:`).
class HXVenueLookup {
 public:
  struct Result {
    std::shared_ptr<HXVenue> venue;
    std::shared_ptr<HXBuilding> building;
  };
  virtual ~HXVenueLookup() = default;
  virtual Result getDataFromPoint(const HXPoint& point) const = 0;
};

// The graph ids of the current solution's route networks (the route-network service,
// `HXRouteNetworkService getRouteNetworkForCurrentSolutionWithCompletion:`). The
// completion runs on the main thread, with no list when no route network data exist.
class HXRouteNetworkLookup {
 public:
  virtual ~HXRouteNetworkLookup() = default;
  virtual void getRouteNetworkGraphIdsForCurrentSolution(
      std::function<void(std::optional<std::vector<std::string>> graphIds)> completion) = 0;
};

// The readable-id table of the current location-source index (`HXLocationSourceIndex
// current readableLocationIdMap`).
class HXReadableLocationIdRegistry {
 public:
  virtual ~HXReadableLocationIdRegistry() = default;
  virtual void setReadableLocationId(const std::string& readableId, const std::string& locationId) = 0;
};

// The solution of the current key and language (the solution provider,
// `HXSolutionProvider getSolutionWithCompletion:`); the completion may run on any thread.
class HXSolutionSource {
 public:
  virtual ~HXSolutionSource() = default;
  virtual void getSolution(std::function<void(std::shared_ptr<HXSolution>)> completion) = 0;
};

// Images and sizes the display rules need from map display and the platform's graphics.
class HXDisplayRuleServices {
 public:
  using Size = HXIconSize;
  virtual ~HXDisplayRuleServices() = default;
  // The map control's class-wide marker icon size (`HXMapControl mapIconSize`).
  virtual Size mapIconSize() const = 0;
  // The 2D model image of a URL within a size (display-rule manager,
  // `model2DImageForURL:maxSize:completion:`).
  virtual void model2DImage(const std::string& url, double maxSize,
                            std::function<void(HXImagePtr)> completion) = 0;
  // An image of the application's main resources by file name, or none.
  virtual HXImagePtr mainResourceImage(const std::string& fileName) const = 0;
  // The image resource `name` of type png in the resource bundle at `bundlePath`, or none.
  virtual HXImagePtr bundleImage(const std::string& bundlePath, const std::string& name) const = 0;
  // The whole content at a web address, read synchronously and decoded, or none.
  virtual HXImagePtr imageAtURL(const std::string& url) const = 0;
  // An image of the SDK's own resources by name ("cr_default_marker"), or none.
  virtual HXImagePtr sdkResourceImage(const std::string& name) const = 0;
  // An image with no pixels.
  virtual HXImagePtr emptyImage() const = 0;
  // Width in points.
  virtual double widthInPoints(const HXImagePtr& image) const = 0;
  // The same pixels at another scale, upright.
  virtual HXImagePtr withScale(const HXImagePtr& image, double scale) const = 0;
};

}  // namespace corvella
