// Constraints solved for frames: edges, sizes and guides tied together with priorities,
// activated and replaced, and the layout passes that call layoutSubviews.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/view.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using corvella::testing::TestPlatform;

namespace {

using Constraints = std::vector<std::shared_ptr<LayoutConstraint>>;

std::shared_ptr<View> constrainedView() {
  auto view = std::make_shared<View>();
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  return view;
}

std::shared_ptr<LayoutConstraint> withPriority(std::shared_ptr<LayoutConstraint> constraint, float priority) {
  constraint->setPriority(priority);
  return constraint;
}

class LayoutTest : public ::testing::Test {
 protected:
  TestPlatform platform;
  std::shared_ptr<View> root = std::make_shared<View>(Rect{{0, 0}, {400, 800}});
};

// A column of buttons on the right edge, placed and sized as the floor selector places itself:
// with padding p and button size s, width 2p + s and height (s + p) x 6 + p at priority
// 750, its right edge 4 points inside the superview's and its top (w - 2p) x 4 below the
// superview's; inside, an icon above a scrolling area and two bands over the area.
TEST_F(LayoutTest, AColumnOnTheRightEdgeAndItsPartsFollowTheirConstraints) {
  constexpr double p = 1, s = 34, w = 2 * p + s;
  auto column = constrainedView();
  root->addSubview(column);
  auto icon = constrainedView(), area = constrainedView(), topBand = constrainedView(),
       bottomBand = constrainedView();
  for (const auto& part : {icon, area, topBand, bottomBand}) column->addSubview(part);

  auto height = withPriority(column->heightAnchor().constraintEqualToConstant((s + p) * 6 + p), 750);
  auto iconHeight = icon->heightAnchor().constraintEqualToConstant(0);
  LayoutConstraint::activate({
      height,
      withPriority(column->widthAnchor().constraintEqualToConstant(2 * p + s), 750),
      withPriority(column->rightAnchor().constraintEqualTo(root->rightAnchor(), -4.0), 750),
      withPriority(column->topAnchor().constraintEqualTo(root->topAnchor(), (w - 2 * p) * 4.0), 750),
      icon->widthAnchor().constraintEqualTo(column->widthAnchor()),
      icon->topAnchor().constraintEqualTo(column->topAnchor()),
      icon->leftAnchor().constraintEqualTo(column->leftAnchor()),
      iconHeight,
      area->widthAnchor().constraintEqualTo(column->widthAnchor()),
      area->topAnchor().constraintEqualTo(icon->bottomAnchor(), p),
      area->bottomAnchor().constraintEqualTo(column->bottomAnchor()),
      area->leftAnchor().constraintEqualTo(column->leftAnchor()),
      topBand->widthAnchor().constraintEqualTo(column->widthAnchor(), -2.0),
      topBand->heightAnchor().constraintEqualToConstant(s),
      topBand->topAnchor().constraintEqualTo(area->topAnchor()),
      topBand->leftAnchor().constraintEqualTo(column->leftAnchor(), 1.0),
      bottomBand->widthAnchor().constraintEqualTo(column->widthAnchor(), -2.0),
      bottomBand->heightAnchor().constraintEqualToConstant(s),
      bottomBand->topAnchor().constraintEqualTo(column->bottomAnchor(), -s),
      bottomBand->leftAnchor().constraintEqualTo(column->leftAnchor(), 1.0),
  });
  root->layoutIfNeeded();
  EXPECT_EQ(column->frame(), (Rect{{400 - 4 - 36, 136}, {36, 211}}));
  EXPECT_EQ(icon->frame(), (Rect{{0, 0}, {36, 0}}));
  EXPECT_EQ(area->frame(), (Rect{{0, 1}, {36, 210}}));
  EXPECT_EQ(topBand->frame(), (Rect{{1, 1}, {34, 34}}));
  EXPECT_EQ(bottomBand->frame(), (Rect{{1, 177}, {34, 34}}));

  // Replacing the height constraint and changing the icon's height move the parts.
  LayoutConstraint::deactivate({height});
  EXPECT_FALSE(height->isActive());
  auto shorter = withPriority(column->heightAnchor().constraintEqualToConstant(100), 750);
  shorter->setActive(true);
  iconHeight->setConstant(20);
  root->layoutIfNeeded();
  EXPECT_EQ(column->frame(), (Rect{{360, 136}, {36, 100}}));
  EXPECT_EQ(area->frame(), (Rect{{0, 21}, {36, 79}}));
  EXPECT_EQ(bottomBand->frame(), (Rect{{1, 66}, {34, 34}}));

  // A superview that grows takes the column along.
  root->setFrame({{0, 0}, {500, 800}});
  root->layoutIfNeeded();
  EXPECT_EQ(column->frame().origin, (Point{460, 136}));
}

TEST_F(LayoutTest, HigherPrioritiesWinAndWhatConstraintsLeaveOpenKeepsItsPlaceOrIntrinsicSize) {
  auto a = constrainedView();
  a->setFrame({{7, 9}, {11, 13}});
  root->addSubview(a);
  LayoutConstraint::activate({
      withPriority(a->widthAnchor().constraintEqualToConstant(80), 750),
      a->widthAnchor().constraintEqualToConstant(50),
      withPriority(a->leftAnchor().constraintEqualTo(root->leftAnchor(), 30), 250),
      a->rightAnchor().constraintEqualTo(root->leftAnchor(), 100),
  });
  root->layoutIfNeeded();
  EXPECT_EQ(a->frame(), (Rect{{50, 9}, {50, 13}})) << "required over 750 over 250; y and height stay";

  // Two required constraints that contradict: the one activated first holds, the other is logged.
  auto b = constrainedView();
  root->addSubview(b);
  LayoutConstraint::activate(
      {b->heightAnchor().constraintEqualToConstant(20), b->heightAnchor().constraintEqualToConstant(30)});
  root->layoutIfNeeded();
  EXPECT_EQ(b->frame().size.height, 20);
  EXPECT_TRUE(platform.logContains("contradicts"));

  // A label tied only by its corner takes its text's size.
  auto label = std::make_shared<Label>();
  label->setText("Level 2");
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(label);
  LayoutConstraint::activate({label->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
                              label->topAnchor().constraintEqualTo(root->topAnchor(), 10)});
  root->layoutIfNeeded();
  const Size text = label->intrinsicContentSize();
  ASSERT_GT(text.width, 0);
  EXPECT_EQ(label->frame(), (Rect{{200 - text.width / 2, 10}, text}));
}

// A logo placed as the map's logo is: its bottom on the safe area's bottom less the map's
// bottom padding, its right edge on the layout margins' right edge.
TEST_F(LayoutTest, GuidesFollowTheSafeAreaAndTheLayoutMargins) {
  root->setSafeAreaInsets({44, 0, 34, 0});
  auto logo = constrainedView();
  root->addSubview(logo);
  auto bottom = logo->bottomAnchor().constraintEqualTo(root->safeAreaLayoutGuide().bottomAnchor(), -10);
  LayoutConstraint::activate(
      {logo->widthAnchor().constraintEqualToConstant(90), logo->heightAnchor().constraintEqualToConstant(32),
       bottom, logo->rightAnchor().constraintEqualTo(root->layoutMarginsGuide().rightAnchor())});
  root->layoutIfNeeded();
  EXPECT_EQ(logo->frame(), (Rect{{400 - 8 - 90, 800 - 34 - 10 - 32}, {90, 32}}));
  bottom->setConstant(-20);
  root->setLayoutMargins({0, 0, 0, 16});
  root->layoutIfNeeded();
  EXPECT_EQ(logo->frame(), (Rect{{400 - 16 - 90, 800 - 34 - 20 - 32}, {90, 32}}));

  // A subview's safe area is what the superview's leaves out of it, or its own when larger.
  auto bar = std::make_shared<View>(Rect{{0, 20}, {400, 100}});
  root->addSubview(bar);
  EXPECT_EQ(bar->safeAreaInsets(), (EdgeInsets{24, 0, 0, 0}));
  bar->setSafeAreaInsets({10, 5, 0, 0});
  EXPECT_EQ(bar->safeAreaInsets(), (EdgeInsets{24, 5, 0, 0}));
  EXPECT_EQ(bar->safeAreaLayoutGuide().layoutFrame(), (Rect{{5, 24}, {395, 76}}));
  EXPECT_EQ(bar->layoutMarginsGuide().layoutFrame(), (Rect{{13, 32}, {379, 60}}));
}

TEST_F(LayoutTest, RemovingAViewDropsTheConstraintsThatTieItToTheViewsLeftBehind) {
  auto box = constrainedView(), inner = constrainedView();
  root->addSubview(box);
  box->addSubview(inner);
  auto outward = box->leftAnchor().constraintEqualTo(root->leftAnchor(), 10);
  auto inward = inner->widthAnchor().constraintEqualTo(box->widthAnchor(), -4);
  auto own = box->widthAnchor().constraintEqualToConstant(40);
  LayoutConstraint::activate({outward, inward, own});
  root->addSubview(box);  // again: to the front, its constraints kept
  EXPECT_TRUE(outward->isActive());
  box->removeFromSuperview();
  EXPECT_FALSE(outward->isActive());
  EXPECT_TRUE(inward->isActive());
  EXPECT_TRUE(own->isActive());
  box->layoutIfNeeded();
  EXPECT_EQ(inner->frame().size.width, 36);
}

// Lays out like the floor selector: its height follows from its width, asked again when it
// changed, and the width comes from constraints.
class SquareView : public View {
 public:
  void layoutSubviews() override {
    ++layouts;
    if (height && height->constant() != frame().size.width) {
      height->setConstant(frame().size.width);
      setNeedsLayout();
    }
  }
  int layouts = 0;
  std::shared_ptr<LayoutConstraint> height;
};

class RestlessView : public View {
 public:
  void layoutSubviews() override { setNeedsLayout(); }
};

TEST_F(LayoutTest, LayoutPassesRunLayoutSubviewsUntilNothingAsksForMore) {
  auto square = std::make_shared<SquareView>();
  square->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(square);
  square->height = square->heightAnchor().constraintEqualToConstant(0);
  auto width = square->widthAnchor().constraintEqualToConstant(30);
  LayoutConstraint::activate({square->height, width, square->topAnchor().constraintEqualTo(root->topAnchor()),
                              square->leftAnchor().constraintEqualTo(root->leftAnchor())});
  root->layoutIfNeeded();
  EXPECT_EQ(square->frame().size, (Size{30, 30}));
  const int layouts = square->layouts;
  root->layoutIfNeeded();
  EXPECT_EQ(square->layouts, layouts) << "nothing changed: no layout";
  width->setConstant(50);
  root->layoutIfNeeded();
  EXPECT_EQ(square->frame().size, (Size{50, 50}));

  root->addSubview(std::make_shared<RestlessView>());
  root->layoutIfNeeded();  // ends after the last pass
  EXPECT_TRUE(platform.logContains("Layout did not settle"));
}

}  // namespace
