#pragma once
// The button drawn into the directions renderer's "next" and "previous" route-leg markers:
// a white rounded box with a 20 x 20 point image and a short grey title. Its size follows
// its title; a tap on its marker fires its touch-up-inside actions, which the application
// wires to change the drawn leg. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/ui/button.h"

namespace corvella {

class CORVELLA_EXPORT HXMapRouteLegButton : public platform::Button {
 public:
  // The look is set on the shared button; the frame given is replaced by 20 x 20 points.
  static std::shared_ptr<HXMapRouteLegButton> initWithFrame(const platform::Rect& frame = {});

  // Sizes the button to the title: 20 points wide without one, the title's width + 40
  // otherwise; at least 20 points high.
  void setTitle(std::optional<std::string> title,
                platform::ControlState state = platform::ControlState::Normal) override;
  // The image resized to 20 x 20 points, fitted with its proportions.
  void setImage(std::shared_ptr<platform::Image> image,
                platform::ControlState state = platform::ControlState::Normal) override;

 private:
  explicit HXMapRouteLegButton(const platform::Rect& frame) : platform::Button(frame) {}
};

}  // namespace corvella
