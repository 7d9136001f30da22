// world_drop_test.cpp: where dropped things land inside an object's scaled area, and the loot chance
// at its ends.
#include "game/world/world_drop.h"
#include "runtime/core/random.h"

#include <gtest/gtest.h>

#include <set>

namespace morkel::test {
namespace {

TEST(AreaOffset, WholeUnitsInsideTheScaledArea) {
  struct Case {
    Vec3 scale;
    std::set<float> xs, zs;  // every value the offsets take
  };
  const Case cases[] = {
      {{1, 1, 1}, {0}, {0}},
      {{0.5f, 3, 0}, {0}, {0}},
      {{4, 1, 2}, {-2, -1, 0, 1}, {-1, 0}},
      {{3.9f, 1, -5}, {-1, 0}, {-2, -1, 0, 1}},
  };
  Random random(7);
  for (const Case& c : cases) {
    std::set<float> xs, zs;
    for (int i = 0; i < 400; ++i) {
      Vec3 offset = AreaOffset(c.scale, random);
      EXPECT_EQ(offset.y, 0);
      xs.insert(offset.x);
      zs.insert(offset.z);
    }
    EXPECT_EQ(xs, c.xs) << "scale x " << c.scale.x;
    EXPECT_EQ(zs, c.zs) << "scale z " << c.scale.z;
  }
}

TEST(LootDrops, FullRateAlwaysDropsAndZeroRateOnlyOnTheTopRoll) {
  Random random(3);
  int always = 0, rarely = 0, half = 0;
  const int rolls = 20000;
  for (int i = 0; i < rolls; ++i) {
    always += LootDrops(1, random) ? 1 : 0;
    rarely += LootDrops(0, random) ? 1 : 0;
    half += LootDrops(0.5f, random) ? 1 : 0;
  }
  EXPECT_EQ(always, rolls);
  EXPECT_GT(rarely, rolls / 200);   // about one in a hundred: r == 99
  EXPECT_LT(rarely, rolls / 50);
  EXPECT_GT(half, rolls * 45 / 100);  // r >= 49.5: 50 of 100
  EXPECT_LT(half, rolls * 55 / 100);
}

}  // namespace
}  // namespace morkel::test
