#pragma once
// Measuring text, in points, as it is drawn with ImageContext::drawText. Lines are laid
// out from the top-left corner (the first line's top, not its baseline); a line break in
// the text starts a new paragraph. Text that is not UTF-8 has its bad bytes replaced.
// Safe on any thread.
#include <string_view>

#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/text_attributes.h"

namespace corvella::platform {

// The size of the text on lines that break only at its line breaks: the widest line's
// width and the lines' height together. 0 x 0 for an empty text.
CORVELLA_EXPORT Size sizeOfText(std::string_view text, const TextAttributes& attributes);

// The rectangle the text takes when laid out in a box of `size`, lines breaking as the
// attributes say. A width or height that is not a positive number is unlimited. With
// `truncateLastVisibleLine` only the lines that fit the height are kept (the first line
// always) and the last of them ends in "…" when text was left out; otherwise the height
// limits nothing. The rectangle starts at (0, 0), is as wide as the widest line and as high
// as the lines kept; the zero rectangle for an empty text.
CORVELLA_EXPORT Rect boundingRectOfText(std::string_view text, Size size, const TextAttributes& attributes,
                                        bool truncateLastVisibleLine = false);

}  // namespace corvella::platform
