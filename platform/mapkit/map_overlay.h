#pragma once
// What every overlay of a map view has: the map it is attached to, its place in the
// drawing order (higher z-index on top), whether taps reach it, a title, an
// accessibility label and traits, and the application's user data.
//
// Overlays are shared objects. They are attached and detached on the main thread; their
// other properties may be read and written from any thread.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/mapkit/guarded_fields.h"
#include "platform/ui/accessibility_traits.h"

namespace corvella::platform {

class MapProjection;
class MapView;
struct LocationCoordinate;
using MapPoint = Point;

class CORVELLA_EXPORT Overlay : public std::enable_shared_from_this<Overlay>, protected GuardedFields {
 public:
  virtual ~Overlay() = default;
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  // The map view the overlay is on, or none.
  std::shared_ptr<MapView> map() const { return locked(map_).lock(); }
  // Attaches the overlay to `map` (none: detaches it), taking it off any other map. The
  // map view holds its overlays; an overlay holds its map view weakly.
  void setMap(const std::shared_ptr<MapView>& map);

  std::int32_t zIndex() const { return locked(zIndex_); }
  void setZIndex(std::int32_t zIndex) { store(zIndex_, zIndex); }
  bool isTappable() const { return locked(tappable_); }
  void setTappable(bool tappable) { store(tappable_, tappable); }
  std::string title() const { return locked(title_); }
  void setTitle(std::string title) { store(title_, std::move(title)); }
  std::string accessibilityLabel() const { return locked(accessibilityLabel_); }
  void setAccessibilityLabel(std::string label) { store(accessibilityLabel_, std::move(label)); }
  AccessibilityTraits accessibilityTraits() const { return locked(accessibilityTraits_); }
  void setAccessibilityTraits(AccessibilityTraits traits) { store(accessibilityTraits_, traits); }
  // Any value of the application's; empty at first.
  std::any userData() const { return locked(userData_); }
  void setUserData(std::any userData) { store(userData_, std::move(userData)); }

 protected:
  explicit Overlay(bool tappable) : tappable_(tappable) {}

 private:
  friend class MapView;
  // Whether a tap at the view point, over the ground coordinate, lands on the overlay.
  virtual bool isHitBy(const MapPoint& point, const LocationCoordinate& coordinate,
                       const MapProjection& projection) const = 0;

  std::weak_ptr<MapView> map_;
  std::int32_t zIndex_ = 0;
  bool tappable_;
  std::string title_;
  std::string accessibilityLabel_;
  AccessibilityTraits accessibilityTraits_ = AccessibilityTraits::None;
  std::any userData_;
};

}  // namespace corvella::platform
