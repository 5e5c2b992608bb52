#pragma once
// A button: an image and a title side by side, chosen by the control's state, on the
// view's background. Taps reach its targets as touch-up-inside events (Control).
//
// Layout: the content area is the bounds inside contentEdgeInsets. The image (shrunk to
// fit the area, keeping its proportions) with its insets, then the title with its insets,
// lie side by side, placed across the area by the content alignment, each centred up and
// down in the area inside its own top and bottom insets. The title gets the width left
// over at most; its label cuts it short or shrinks its font as the label is set up to.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace corvella::platform {

// The title font buttons start with.
inline constexpr double kButtonDefaultFontSize = 15;

class CORVELLA_EXPORT Button : public Control {
 public:
  // No title or image, white titles in the 15-point system font, content centred.
  Button();
  explicit Button(const Rect& frame);

  // The title shown in `state`; none there falls back to the normal state's.
  virtual void setTitle(std::optional<std::string> title, ControlState state = ControlState::Normal);
  std::optional<std::string> titleForState(ControlState state) const;
  std::optional<std::string> currentTitle() const { return titleForState(state()); }
  void setTitleColor(std::optional<Color> color, ControlState state = ControlState::Normal);
  // White when no colour is set for the state or the normal state.
  Color titleColorForState(ControlState state) const;
  Color currentTitleColor() const { return titleColorForState(state()); }
  virtual void setImage(std::shared_ptr<Image> image, ControlState state = ControlState::Normal);
  std::shared_ptr<Image> imageForState(ControlState state) const;
  std::shared_ptr<Image> currentImage() const { return imageForState(state()); }

  // The views showing the title and the image. Their text, colour and image follow the
  // button's state; their font, alignment and content mode are theirs to set. They join the
  // button's subviews (at the back) on first use once the button is owned by a shared
  // pointer.
  const std::shared_ptr<Label>& titleLabel();
  const std::shared_ptr<ImageView>& imageView();

  const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets);
  const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& insets);
  const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets);

  // The whole content with every inset: image and title side by side.
  Size intrinsicContentSize() const override;
  Size sizeThatFits(const Size& size) const override;
  void layoutSubviews() override;
  // The label set, else the current title.
  std::string accessibilityLabel() const override;

 protected:
  void stateDidChange() override;

 private:
  // Puts the title label and image view among the subviews when they are not yet.
  void attachContent();
  // Shows the current title, colour and image.
  void updateContent();
  void contentChanged();
  Size titleSize() const;

  std::array<std::optional<std::string>, kControlStateCount> titles_;
  std::array<std::optional<Color>, kControlStateCount> titleColors_;
  std::array<std::shared_ptr<Image>, kControlStateCount> images_;
  std::shared_ptr<Label> titleLabel_ = std::make_shared<Label>();
  std::shared_ptr<ImageView> imageView_ = std::make_shared<ImageView>();
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
};

}  // namespace corvella::platform
