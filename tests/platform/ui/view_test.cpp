// The base view: frames, bounds, the tree of subviews and its drawing.
#include "platform/ui/view.h"

#include <gtest/gtest.h>

#include "tests/platform/ui/solid_view.h"
#include "tests/support/pixel_probe.h"

using namespace corvella::platform;

TEST(View, SubviewsMoveBetweenSuperviewsAndNeverFormACycle) {
  auto root = std::make_shared<View>(Rect{{10, 20}, {400, 800}});
  EXPECT_EQ(root->bounds(), (Rect{{0, 0}, {400, 800}}));
  auto a = std::make_shared<View>();
  auto b = std::make_shared<View>();
  root->addSubview(a);
  root->addSubview(b);
  root->addSubview(a);  // again: to the front
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{b, a}));
  EXPECT_EQ(a->superview(), root);

  b->addSubview(a);
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{b}));
  EXPECT_EQ(a->superview(), b);
  a->addSubview(root);  // root holds a: ignored
  a->addSubview(a);
  a->addSubview(nullptr);
  EXPECT_TRUE(a->subviews().empty());
  EXPECT_EQ(root->superview(), nullptr);

  // A subview whose only owner was its superview survives removing itself.
  std::weak_ptr<View> held = a;
  a.reset();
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
  root->drawHierarchy(*context);
  const auto image = context->takeImage();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {2, 2}), transparent));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {7, 7}), red));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {16, 16}), green)) << "at 5 + 10 in the root";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {32, 32}), blue)) << "the later sibling over the earlier";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {37, 37}), blue));
}
