// The shared block arena: objects cut from shared blocks keep their values whatever is
// dropped around them, outlive the arena, are destroyed exactly once, may be larger than a
// block and may be dropped on any thread. (The sanitizer builds check that no memory is
// touched after it was freed and none is left behind.)
#include "platform/foundation/shared_block_arena.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

using corvella::platform::SharedBlockArena;

namespace {

std::atomic<int> liveObjects{0};

template <std::size_t Size>
struct Tracked {
  explicit Tracked(int id) : id(id) {
    pattern.fill(static_cast<unsigned char>(id));
    ++liveObjects;
  }
  ~Tracked() { --liveObjects; }
  bool intact() const {
    for (unsigned char byte : pattern)
      if (byte != static_cast<unsigned char>(id)) return false;
    return true;
  }
  int id;
  std::array<unsigned char, Size> pattern;
};

TEST(SharedBlockArena, ObjectsKeepTheirValuesAcrossBlocksAndOutliveTheArena) {
  std::vector<std::shared_ptr<Tracked<40>>> objects;
  std::weak_ptr<Tracked<40>> watched;
  {
    SharedBlockArena arena(256);  // a few objects per block
    for (int i = 0; i < 100; ++i) objects.push_back(arena.makeShared<Tracked<40>>(i));
    watched = objects[7];
  }
  EXPECT_EQ(liveObjects, 100);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(objects[i]->id, i);
    EXPECT_TRUE(objects[i]->intact()) << i;
  }
  for (std::size_t i = 0; i < objects.size(); i += 2) objects[i].reset();  // every block keeps one
  EXPECT_EQ(liveObjects, 50);
  for (std::size_t i = 1; i < objects.size(); i += 2) EXPECT_TRUE(objects[i]->intact()) << i;
  EXPECT_TRUE(watched.lock());
  objects[7].reset();
  EXPECT_FALSE(watched.lock());
  objects.clear();
  EXPECT_EQ(liveObjects, 0);
}

TEST(SharedBlockArena, ObjectsLargerThanABlockMixWithSmallOnes) {
  SharedBlockArena arena(128);
  std::vector<std::shared_ptr<Tracked<1024>>> large;
  std::vector<std::shared_ptr<Tracked<8>>> small;
  for (int i = 0; i < 20; ++i) {
    large.push_back(arena.makeShared<Tracked<1024>>(i));
    small.push_back(arena.makeShared<Tracked<8>>(i));
  }
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(large[i]->intact()) << i;
    EXPECT_TRUE(small[i]->intact()) << i;
  }
  large.clear();
  for (const auto& object : small) EXPECT_TRUE(object->intact());
  small.clear();
  EXPECT_EQ(liveObjects, 0);
}

TEST(SharedBlockArena, ObjectsAreDroppedOnOtherThreadsWhileMoreAreMade) {
  SharedBlockArena arena(1024);
  std::vector<std::thread> droppers;
  for (int batch = 0; batch < 8; ++batch) {
    std::vector<std::shared_ptr<Tracked<24>>> objects;
    for (int i = 0; i < 200; ++i) objects.push_back(arena.makeShared<Tracked<24>>(batch * 200 + i));
    droppers.emplace_back([objects = std::move(objects)]() mutable {
      for (const auto& object : objects) EXPECT_TRUE(object->intact());
      objects.clear();
    });
  }
  for (auto& thread : droppers) thread.join();
  EXPECT_EQ(liveObjects, 0);
}

}  // namespace
