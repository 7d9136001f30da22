// shot_random_test.cpp: the shot generator's sequences are fixed forever: machines and builds must agree.
#include "game/character/shot_random.h"

#include <gtest/gtest.h>

#include <vector>

namespace morkel::test {
namespace {

std::vector<int> Draw(uint8_t seed, int a, int b, int count) {
  // A new generator for each call, so the values are always the start of the seed's sequence.
  ShotRandom random(seed);
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(random.Next(a, b));
  return values;
}

TEST(ShotRandom, GoldenSequences) {
  EXPECT_EQ(Draw(1, -20, 20, 6), (std::vector<int>{-20, 9, -5, -5, 13, 12}));
  EXPECT_EQ(Draw(200, -20, 20, 6), (std::vector<int>{5, -15, 5, -6, 7, -2}));
  // Seed 0 draws numbers like any other seed; leaving the rays unspread is ShotDirections' own
  // rule.
  EXPECT_EQ(Draw(0, 0, 1000, 3), (std::vector<int>{539, 531, 36}));
}

TEST(ShotRandom, RangesExcludeTheTopAndEqualEndsGiveThatEnd) {
  ShotRandom random(42);
  bool low = false, high = false;
  for (int i = 0; i < 2000; ++i) {
    int value = random.Next(-3, 3);
    ASSERT_GE(value, -3);
    ASSERT_LT(value, 3);
    low = low || value == -3;
    // The highest value is 2, as the top end 3 is excluded. With six possible values, 2000 draws
    // are ample to meet both ends.
    high = high || value == 2;
  }
  EXPECT_TRUE(low && high);
  EXPECT_EQ(random.Next(5, 5), 5);
  EXPECT_EQ(random.Next(0, 0), 0);
}

}  // namespace
}  // namespace morkel::test
