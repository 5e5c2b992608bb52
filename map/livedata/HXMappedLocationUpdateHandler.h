#pragma once
// What an application implements to show a live domain type on the map its own way: the
// map control hands it the locations with fresh live values of that type in place of
// drawing badges for them (HXMapControl::enableLiveData with a handler).
#include <memory>
#include <vector>

#include "Public/data/records/HXLocation.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXMappedLocationUpdateHandler {
 public:
  virtual ~HXMappedLocationUpdateHandler() = default;
  // Called on the live badges' background queue, never on the main thread.
  virtual void willUpdateLocationsOnMap(const std::vector<std::shared_ptr<HXLocation>>& locations) = 0;
};

// A domain type enabled on a map: without a handler (none given, or gone) the SDK draws
// its badges itself. The handler is held weakly.
class CORVELLA_EXPORT HXMappedLocationUpdateHandlerWrapper {
 public:
  HXMappedLocationUpdateHandlerWrapper() = default;
  explicit HXMappedLocationUpdateHandlerWrapper(std::weak_ptr<HXMappedLocationUpdateHandler> handler)
      : handler_(std::move(handler)) {}
  std::shared_ptr<HXMappedLocationUpdateHandler> handler() const { return handler_.lock(); }
  void setHandler(std::weak_ptr<HXMappedLocationUpdateHandler> handler) { handler_ = std::move(handler); }

 private:
  std::weak_ptr<HXMappedLocationUpdateHandler> handler_;
};

}  // namespace corvella
