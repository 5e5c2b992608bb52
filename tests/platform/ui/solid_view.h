#pragma once
// A view that fills its bounds with one colour: a view with content, for drawing tests.
#include "platform/graphics/image_context.h"
#include "platform/ui/view.h"

namespace corvella::testing {

class SolidView : public platform::View {
 public:
  SolidView(const platform::Rect& frame, const platform::Color& color) : View(frame), color_(color) {}

  void draw(platform::ImageContext& context) const override {
    context.setFillColor(color_);
    context.fillRoundedRect(bounds(), 0);
  }

 private:
  platform::Color color_;
};

}  // namespace corvella::testing
