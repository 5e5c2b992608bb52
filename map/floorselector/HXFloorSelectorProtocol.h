#pragma once
// What any floor selector offers the map control, so that an application can put its own
// selector in place of the built-in one (HXMapControl::setCustomFloorSelector). The map
// control tells the selector which building and floor it shows; the selector changes the
// map only by telling its delegate of the user's picks. Main thread only.
#include <memory>

#include "Public/data/records/HXBuilding.h"
#include "map/floorselector/HXFloorSelectorDelegate.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXFloorSelectorProtocol {
 public:
  virtual ~HXFloorSelectorProtocol() = default;

  // Shows the floors of this building; none shows nothing.
  virtual void updateFloors(const std::shared_ptr<HXBuilding>& building) = 0;
  // Marks the floor of this index as the one the map shows.
  virtual void setFloor(double floor) = 0;
  // Takes the selector off the screen.
  virtual void deactivate() = 0;
  // The receiver of the user's picks, held weakly.
  virtual std::shared_ptr<HXFloorSelectorDelegate> delegate() const = 0;
  virtual void setDelegate(std::weak_ptr<HXFloorSelectorDelegate> delegate) = 0;
};

}  // namespace corvella
