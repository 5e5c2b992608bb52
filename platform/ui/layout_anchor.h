#pragma once
// Anchors: the edges, centres and sizes of views and layout guides that constraints tie
// together. An anchor relates only to an anchor of its own kind (horizontal positions to
// horizontal positions, widths to widths ...), so a constraint always means something.
#include <memory>

#include "platform/foundation/export.h"

namespace corvella::platform {

class View;
class LayoutConstraint;

enum class LayoutAttribute { Left, Right, CenterX, Width, Top, Bottom, CenterY, Height };

// What an anchor belongs to: a view itself or one of its layout guides.
enum class LayoutGuideKind {
  None,      // the view's own frame
  SafeArea,  // the view's bounds inside its safe-area insets
  Margins,   // the safe area inside the view's layout margins
};

struct CORVELLA_EXPORT LayoutItem {
  std::weak_ptr<View> view;
  LayoutGuideKind guide = LayoutGuideKind::None;
};

struct CORVELLA_EXPORT LayoutAnchorRef {
  LayoutItem item;
  LayoutAttribute attribute;
};

enum class LayoutAnchorKind { XAxis, YAxis, Width, Height };

template <LayoutAnchorKind Kind>
class LayoutAnchor {
 public:
  LayoutAnchor(LayoutItem item, LayoutAttribute attribute) : ref_{std::move(item), attribute} {}

  // An inactive constraint: this anchor = `other` + `constant`, required.
  std::shared_ptr<LayoutConstraint> constraintEqualTo(const LayoutAnchor& other, double constant = 0) const;
  // An inactive constraint: this size = `constant`, required.
  std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) const
      requires(Kind == LayoutAnchorKind::Width || Kind == LayoutAnchorKind::Height);

  const LayoutAnchorRef& ref() const { return ref_; }

 private:
  LayoutAnchorRef ref_;
};

using XAxisAnchor = LayoutAnchor<LayoutAnchorKind::XAxis>;
using YAxisAnchor = LayoutAnchor<LayoutAnchorKind::YAxis>;
using WidthAnchor = LayoutAnchor<LayoutAnchorKind::Width>;
using HeightAnchor = LayoutAnchor<LayoutAnchorKind::Height>;

}  // namespace corvella::platform
