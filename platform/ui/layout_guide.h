#pragma once
// A view's layout guides: rectangles inside it that constraints can tie to. The safe-area
// guide is the view's bounds inside its safe-area insets; the layout-margins guide is the
// safe area inside the view's layout margins. A guide is a small value naming its view.
#include <memory>

#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/ui/layout_anchor.h"

namespace corvella::platform {

class CORVELLA_EXPORT LayoutGuide {
 public:
  LayoutGuide(std::weak_ptr<View> owningView, LayoutGuideKind kind) : item_{std::move(owningView), kind} {}

  std::shared_ptr<View> owningView() const { return item_.view.lock(); }
  // In the owning view's bounds coordinates; the zero rectangle once the view has gone.
  Rect layoutFrame() const;

  XAxisAnchor leftAnchor() const { return {item_, LayoutAttribute::Left}; }
  XAxisAnchor rightAnchor() const { return {item_, LayoutAttribute::Right}; }
  XAxisAnchor centerXAnchor() const { return {item_, LayoutAttribute::CenterX}; }
  WidthAnchor widthAnchor() const { return {item_, LayoutAttribute::Width}; }
  YAxisAnchor topAnchor() const { return {item_, LayoutAttribute::Top}; }
  YAxisAnchor bottomAnchor() const { return {item_, LayoutAttribute::Bottom}; }
  YAxisAnchor centerYAnchor() const { return {item_, LayoutAttribute::CenterY}; }
  HeightAnchor heightAnchor() const { return {item_, LayoutAttribute::Height}; }

 private:
  LayoutItem item_;
};

}  // namespace corvella::platform
