// The base view: frames, bounds, the tree of subviews, tags, touches and the drawing of
// views with their layers.
#include "platform/ui/view.h"

#include <gtest/gtest.h>

#include "platform/graphics/image_context.h"
#include "platform/ui/gradient_layer.h"
#include "platform/ui/layer.h"
#include "tests/platform/ui/solid_view.h"
#include "tests/support/pixel_probe.h"

using namespace corvella::platform;

TEST(View, SubviewsMoveBetweenSuperviewsAndNeverFormACycle) {
  auto root = std::make_shared<View>(Rect{{10, 20}, {400, 800}});
  // Bounds keep the size of the frame but start at the view's own zero, so the (10, 20) origin of
  // the frame drops out.
  EXPECT_EQ(root->bounds(), (Rect{{0, 0}, {400, 800}}));
  auto a = std::make_shared<View>();
  auto b = std::make_shared<View>();
  root->addSubview(a);
  root->addSubview(b);
  root->addSubview(a);  // again: to the front
  // The list runs back to front. Adding a subview a second time moves it to the end, with no
  // second entry for it.
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{b, a}));
  EXPECT_EQ(a->superview(), root);

  // A view has one superview at a time: adding a to b also takes it out of the root's list. The
  // chain is now root, b, a, which is what makes the next call a cycle.
  b->addSubview(a);
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{b}));
  EXPECT_EQ(a->superview(), b);
  a->addSubview(root);  // root holds a: ignored
  a->addSubview(a);
  a->addSubview(nullptr);
  // All three calls above must leave a without subviews. Superviews hold their subviews by shared
  // pointer, so accepting the root or a itself would close a ring of owners that never gets freed.
  EXPECT_TRUE(a->subviews().empty());
  EXPECT_EQ(root->superview(), nullptr);

  // A subview whose only owner was its superview survives removing itself.
  std::weak_ptr<View> held = a;
  // From here the list of subviews in b is the only owner of the view.
  a.reset();
  // The pointer from lock() is a temporary owner that lives to the end of this statement, so
  // expiry can only be seen in the next one.
  held.lock()->removeFromSuperview();
  EXPECT_TRUE(held.expired());
  EXPECT_TRUE(b->subviews().empty());
}

TEST(View, HierarchiesDrawEachViewOverItsSuperviewAtItsFrame) {
  using corvella::testing::colorNear;
  using corvella::testing::pixelAtPoint;
  using corvella::testing::SolidView;
  const Color red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), transparent(0, 0, 0, 0);
  auto root = std::make_shared<View>(Rect{{100, 100}, {40, 40}});  // draws nothing of its own
  auto back = std::make_shared<SolidView>(Rect{{5, 5}, {30, 30}}, red);
  auto front = std::make_shared<SolidView>(Rect{{10, 10}, {10, 10}}, green);
  root->addSubview(back);
  back->addSubview(front);
  root->addSubview(std::make_shared<SolidView>(Rect{{30, 30}, {10, 10}}, blue));

  auto context = ImageContext::create({40, 40}, false, 2);
  // The root's own origin of (100, 100) is not applied when drawing starts at it. Otherwise
  // everything would fall outside the 40 by 40 context.
  root->drawHierarchy(*context);
  const auto image = context->takeImage();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {2, 2}), transparent));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {7, 7}), red));
  // Nested frames add up: front begins at 5 + 10 = 15 in the root and ends at 25, so (16, 16) lies
  // just inside it.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {16, 16}), green)) << "at 5 + 10 in the root";
  // Red covers 5 to 35 and blue 30 to 40, so this point lies in both and shows the drawing order,
  // while (37, 37) lies in blue alone.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {32, 32}), blue)) << "the later sibling over the earlier";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {37, 37}), blue));
}

namespace {

using corvella::testing::colorNear;
using corvella::testing::pixelAtPoint;
using corvella::testing::SolidView;

const Color kRed(1, 0, 0), kGreen(0, 1, 0), kBlue(0, 0, 1), kWhite(1, 1, 1), kTransparent(0, 0, 0, 0);

std::shared_ptr<Image> drawn(const View& root, Size size) {
  auto context = ImageContext::create(size, false, 2);
  root.drawHierarchy(*context);
  return context->takeImage();
}

// Keeps one entry for each notification, true if the view has a superview at that moment. The
// length therefore counts the moves, and the values tell attaching from detaching.
class MoveCounter : public View {
 public:
  void didMoveToSuperview() override { moves.push_back(superview() != nullptr); }
  std::vector<bool> moves;
};

}  // namespace

TEST(View, TagsFindViewsInTheSubtreeAndSubviewsComeToTheFront) {
  auto root = std::make_shared<View>();
  auto a = std::make_shared<View>(), b = std::make_shared<View>(), deep = std::make_shared<View>();
  root->addSubview(a);
  root->addSubview(b);
  a->addSubview(deep);
  deep->setTag(7);
  b->setTag(7);
  // The subview deep is found before b, although b is nearer to the root, because the whole
  // subtree of a is searched before its next sibling.
  EXPECT_EQ(root->viewWithTag(7), deep) << "depth first, back to front";
  EXPECT_EQ(b->viewWithTag(7), b);
  // The search starts with the view it is called on, and a view whose tag was never set has tag 0.
  EXPECT_EQ(root->viewWithTag(0), root);
  EXPECT_EQ(root->viewWithTag(8), nullptr);

  root->bringSubviewToFront(a);
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{b, a}));
  root->bringSubviewToFront(deep);  // not a subview: nothing
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{b, a}));

  auto counted = std::make_shared<MoveCounter>();
  root->addSubview(counted);
  root->addSubview(counted);  // to the front only: no move
  a->addSubview(counted);
  counted->removeFromSuperview();
  // The entries are the first add to the root, the move to a and the removal. Moving to a must not
  // report a false for leaving the root in between.
  EXPECT_EQ(counted->moves, (std::vector<bool>{true, true, false})) << "a move between superviews is one";
}

TEST(View, HiddenAndTransparentViewsDrawNothingAndHalfAlphaDrawsTheSubtreeAsOne) {
  auto root = std::make_shared<View>(Rect{{0, 0}, {40, 20}});
  auto hidden = std::make_shared<SolidView>(Rect{{0, 0}, {10, 20}}, kRed);
  hidden->setHidden(true);
  auto invisible = std::make_shared<SolidView>(Rect{{10, 0}, {10, 20}}, kRed);
  invisible->setAlpha(0);
  auto half = std::make_shared<View>(Rect{{20, 0}, {20, 20}});
  half->setAlpha(0.5);
  // In the root, red covers 20 to 35 and blue 25 to 40. At x = 22 there is only red, and at x = 30
  // both overlap.
  half->addSubview(std::make_shared<SolidView>(Rect{{0, 0}, {15, 20}}, kRed));
  half->addSubview(std::make_shared<SolidView>(Rect{{5, 0}, {15, 20}}, kBlue));
  // The list type is spelled out because the elements are pointers to different classes, from
  // which no common type can be deduced.
  for (const auto& view : std::initializer_list<std::shared_ptr<View>>{hidden, invisible, half})
    root->addSubview(view);
  const auto image = drawn(*root, {40, 20});
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {5, 10}), kTransparent)) << "hidden";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {15, 10}), kTransparent)) << "alpha 0";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {22, 10}), kRed.withAlpha(0.5)));
  // If alpha were applied to each subview by itself, half of the red would be visible through the
  // blue here. The subtree has to be composed first and faded afterwards.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {30, 10}), kBlue.withAlpha(0.5))) << "red does not show through";
}

TEST(View, LayersRoundClipBorderAndShadowTheViewAndGradientsLieUnderTheSubviews) {
  auto root = std::make_shared<View>(Rect{{0, 0}, {100, 100}});
  auto card = std::make_shared<View>(Rect{{20, 20}, {60, 40}});
  card->setBackgroundColor(kWhite);
  card->layer()->setCornerRadius(10);
  card->layer()->setBorderWidth(2);
  card->layer()->setBorderColor(kBlue);
  card->layer()->setShadowColor(Color(0, 0, 0));
  card->layer()->setShadowOpacity(0.5);
  card->layer()->setShadowRadius(4);
  card->layer()->setShadowOffset({0, 6});
  // Clipping applies to the content and the subviews but not to the shadow, which is still
  // expected below the card at (60, 63).
  card->setClipsToBounds(true);
  auto gradient = std::make_shared<GradientLayer>();
  // Sublayer frames are in the card's coordinates: with the card at (20, 20), the gradient covers
  // 30 to 50 in the root on both axes.
  gradient->setFrame({{10, 10}, {20, 20}});
  gradient->setColors({kRed, kRed.withAlpha(0)});
  gradient->setLocations(std::vector<double>{0, 1});
  card->layer()->insertSublayer(gradient, 0);
  card->addSubview(std::make_shared<SolidView>(Rect{{20, 20}, {60, 60}}, kGreen));  // reaches out: clipped
  root->addSubview(card);

  const auto image = drawn(*root, {100, 100});
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {50, 21}), kBlue)) << "the border, over the background";
  // This point is 5 below the card's top, past the border of 2 and above the gradient, which
  // starts at 10, so the plain background shows.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {35, 25}), kWhite));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {32, 31}), kRed, 30)) << "the gradient's top";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {35, 35}), Color(1, 0.25, 0.25), 20))
      << "a quarter down: red at 0.75 over the white background";
  // The subview starts at (40, 40) in the root and the gradient reaches to 50, so both cover this
  // point.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {45, 45}), kGreen)) << "the subview over the gradient";
  EXPECT_EQ(pixelAtPoint(*image, {60, 70}).red, 0) << "no green beyond the clip";
  EXPECT_GT(pixelAtPoint(*image, {60, 63}).alpha, 0) << "the shadow below the card";
  EXPECT_EQ(pixelAtPoint(*image, {21, 21}).green, 0) << "the rounded corner cuts the subview's colour";
  EXPECT_EQ(pixelAtPoint(*image, {50, 10}).alpha, 0) << "the shadow falls downwards";
}

TEST(View, TouchesHitTheFrontmostViewThatTakesThem) {
  auto root = std::make_shared<View>(Rect{{0, 0}, {100, 100}});
  auto back = std::make_shared<View>(Rect{{0, 0}, {50, 50}});
  auto front = std::make_shared<View>(Rect{{10, 10}, {30, 30}});
  auto passive = std::make_shared<View>(Rect{{0, 0}, {30, 30}});
  passive->setUserInteractionEnabled(false);
  root->addSubview(back);
  back->addSubview(front);
  front->addSubview(passive);
  EXPECT_EQ(root->hitTest({15, 15}), front) << "through the view that takes no touches";
  EXPECT_EQ(root->hitTest({5, 5}), back);
  // In the root, front spans 10 to 40. Its edge at 40 is excluded, so the touch falls to back,
  // which reaches to 50.
  EXPECT_EQ(root->hitTest({40, 40}), back) << "the right and bottom edges lie outside";
  EXPECT_EQ(root->hitTest({60, 60}), root);
  EXPECT_EQ(root->hitTest({100, 50}), nullptr);
  front->setHidden(true);
  EXPECT_EQ(root->hitTest({15, 15}), back);
  // An alpha this low counts as invisible for touches although it is not zero. The view drops out
  // together with its subtree, and the touch goes to the root.
  back->setAlpha(0.005);
  EXPECT_EQ(root->hitTest({15, 15}), root);
}
