/*
 * Measures text by laying it out and taking the logical size. Empty text returns early, because
 * pango gives even an empty layout the height of a line.
 */
#include "platform/graphics/text_measuring.h"

#include "platform/graphics/text_layout.h"

namespace corvella::platform {

namespace {
PangoContext* measuringContext() {
  // One context for each thread, made on first use, as a pango context must not be shared between
  // threads at once.
  thread_local const auto context = newSdkPangoContext();
  return context.get();
}
}  // namespace

Size sizeOfText(std::string_view text, const TextAttributes& attributes) {
  if (text.empty()) return {};
  return layoutSize(layoutText(measuringContext(), text, {}, attributes, false).get());
}

Rect boundingRectOfText(std::string_view text, Size size, const TextAttributes& attributes,
                        bool truncateLastVisibleLine) {
  if (text.empty()) return {};
  return {{0, 0},
          layoutSize(layoutText(measuringContext(), text, size, attributes, truncateLastVisibleLine).get())};
}

}  // namespace corvella::platform
