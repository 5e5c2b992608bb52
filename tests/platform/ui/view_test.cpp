// The base view: frames, bounds and the tree of subviews.
#include "platform/ui/view.h"

#include <gtest/gtest.h>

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
