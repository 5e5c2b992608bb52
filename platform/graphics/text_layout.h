#pragma once
// The pango layout behind text measuring and drawing.
#include <pango/pango.h>

#include <string_view>

#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/font_library.h"
#include "platform/graphics/text_attributes.h"

namespace corvella::platform {

// The text laid out in `context` inside a box of `size` (see boundingRectOfText).
CORVELLA_EXPORT GObjectPtr<PangoLayout> layoutText(PangoContext* context, std::string_view text, Size size,
                                                   const TextAttributes& attributes,
                                                   bool truncateLastVisibleLine);

// The layout's logical size in points.
CORVELLA_EXPORT Size layoutSize(PangoLayout* layout);

}  // namespace corvella::platform
