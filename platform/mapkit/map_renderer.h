#pragma once
// Drawing a map view into an image: what the map shows now, at a screen scale. In order:
// the tile layers by z-index, each with the tiles it answered for the camera's zoom; the
// shapes (polygons with their holes, polylines with their style spans, circles and ground
// overlays) by z-index, then in the order they were attached; the markers the same way,
// over every shape; the map view's subviews, after a layout pass. The base map itself is
// not drawn: where no tile or overlay lies, the picture shows the background colour (the
// options', then the map view's own).
//
// Main thread, like the map view itself.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/mapkit/map_view.h"

namespace corvella::platform {

struct CORVELLA_EXPORT MapRenderOptions {
  // Device pixels per point; 0: the main screen's scale.
  double scale = 0;
  // What lies under everything; none leaves the picture transparent there.
  std::optional<Color> backgroundColor;
};

// The picture of the map: the view's size in points at the scale, in ARGB32. None (and
// `error`) when the view has no size or the picture would exceed the image limits. Once
// the picture is drawn the map view's delegate hears snapshotReady.
CORVELLA_EXPORT std::shared_ptr<Image> renderMapImage(MapView& map, const MapRenderOptions& options = {},
                                                      HXError* error = nullptr);

// The same picture as PNG bytes.
CORVELLA_EXPORT std::optional<std::string> renderMapPng(MapView& map, const MapRenderOptions& options = {},
                                                        HXError* error = nullptr);

}  // namespace corvella::platform
