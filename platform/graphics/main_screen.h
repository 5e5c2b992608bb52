#pragma once
// The main screen as the SDK sees it: its scale (device pixels per point) and its native
// size in pixels. A Linux process has no screen of its own, so the application (or a
// test) states them; until it does, the scale is 1.0 and the native size unknown (0 x 0).
// Safe from any thread.
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"

namespace corvella::platform {

class CORVELLA_EXPORT MainScreen {
 public:
  // The scale images are drawn at when no other is asked for.
  static double scale();
  // Ignored (false) unless `scale` is a positive finite number.
  static bool setScale(double scale);

  // The screen's size in pixels, upright; 0 x 0 when not known.
  static PixelSize nativeSize();
  static void setNativeSize(PixelSize size);

  // Back to scale 1.0 and an unknown size.
  static void reset();
};

}  // namespace corvella::platform
