#pragma once
// A ready-made "my location" button for an application's map screen: the SDK's
// "Mylocation" image on white, with a thin light grey border. Main thread only.
#include <memory>

#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/ui/button.h"

namespace corvella {

class CORVELLA_EXPORT HXMyLocationButton : public platform::Button {
 public:
  // Placed at `frame`'s origin and sized to fit its image (the frame's size is not kept),
  // then given content insets of 4 points on every side. Grey titles; without the SDK's
  // resource bundle the button has no image, and so no size.
  static std::shared_ptr<HXMyLocationButton> initWithFrame(const platform::Rect& frame);

 private:
  explicit HXMyLocationButton(const platform::Rect& frame);
};

}  // namespace corvella
