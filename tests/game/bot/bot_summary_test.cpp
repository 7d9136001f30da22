// bot_summary_test.cpp: the end-of-run summary text, and the items a run gained.
#include "game/bot/bot_summary.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

// Three summaries: every field filled, a character with nearly nothing to report, and no character
// at all.
TEST(BotSummary, GoldenTexts) {
  BotSummary full;
  full.hadCharacter = true;
  // Numbers are rounded to one decimal for the text: 20.46 gives 20.5, and 14.849 gives 14.8. The
  // x of -12.25 is an exact tie and must go away from zero to -12.3, where rounding half to even
  // would give -12.2.
  full.secondsPlayed = 20.46;
  full.position = Vec3(-12.25f, 0.04f, 3.0f);
  full.distanceWalked = 14.849;
  full.health = 87;
  full.healthMax = 100;
  full.hasNeeds = true;
  full.food = 98;
  full.foodMax = 100;
  full.water = 97;
  full.waterMax = 120;
  // Lists print name and count in the order given; the ids stay out of the text.
  full.itemsPickedUp = {{"MK0", "Apple", 2}, {"MK5", "Water Bottle", 1}};
  full.roundsFired = 3;
  full.eaten = {{"MK7", "Apple", 1}, {"MK9", "Water Bottle", 2}};
  full.crafted = {{"MK13", "Wooden Wall", 2}};
  full.put = {{"MK20", "Raw Meat", 1}, {"MK7", "Apple", 3}};
  full.cooked = {{"MK21", "Steak", 1}};
  full.kills = {{"Zombie", "Zombie", 2}, {"Wolf", "Wolf", 1}};
  EXPECT_EQ(FormatBotSummary(full),
            "bot summary:\n"
            "  time played: 20.5 s\n"
            "  position: (-12.3, 0.0, 3.0)\n"
            "  distance walked: 14.8 m\n"
            "  health: 87/100\n"
            "  food: 98/100\n"
            "  water: 97/120\n"
            "  items picked up: Apple x 2, Water Bottle x 1\n"
            "  rounds fired: 3\n"
            "  eaten: Apple x 1, Water Bottle x 2\n"
            "  crafted: Wooden Wall x 2\n"
            "  put: Raw Meat x 1, Apple x 3\n"
            "  cooked: Steak x 1\n"
            "  kills: Zombie x 2, Wolf x 1\n");

  // hasNeeds stays false here, so food and water read "unknown" rather than 0, while a health of 0
  // is still printed as a number.
  BotSummary bare;
  bare.hadCharacter = true;
  // Rounds to zero from below and must print as 0.0, not as -0.0.
  bare.position = Vec3(-0.01f, 0, 0);
  bare.healthMax = 100;
  EXPECT_EQ(FormatBotSummary(bare),
            "bot summary:\n"
            "  time played: 0.0 s\n"
            "  position: (0.0, 0.0, 0.0)\n"
            "  distance walked: 0.0 m\n"
            "  health: 0/100\n"
            "  food: unknown\n"
            "  water: unknown\n"
            "  items picked up: none\n"
            "  rounds fired: 0\n"
            "  eaten: none\n"
            "  crafted: none\n"
            "  put: none\n"
            "  cooked: none\n"
            "  kills: none\n");

  // Without a character that one line replaces all the others.
  EXPECT_EQ(FormatBotSummary(BotSummary{}), "bot summary:\n  no character\n");
}

TEST(BotSummary, ItemsGainedCountsUnitsBeyondTheStartByIdInTheOrderHeldNow) {
  const std::vector<ItemCount> before = {{"MK0", "Apple", 1}, {"MK3", "Axe", 1}, {"MK7", "Ammo", 30}};
  const std::vector<ItemCount> now = {
      {"MK7", "Ammo", 12},          // spent: no gain
      {"MK0", "Apple", 2},          // one stack of 2 and one of 1 against 1 held: 2 gained
      {"MK9", "Medkit", 1},         // new
      {"MK0", "Apple", 1},
      {"MK4", "Axe", 1},            // another item of the same name is another item
  };
  // MK0 is summed over its stacks before the start is taken off: 2 + 1 - 1 = 2, listed once where
  // its first stack stands. MK3 is gone by now and gives no negative entry.
  const std::vector<ItemCount> expected = {{"MK0", "Apple", 2}, {"MK9", "Medkit", 1}, {"MK4", "Axe", 1}};
  EXPECT_EQ(ItemsGained(before, now), expected);
  // The other way round, MK7 gains 30 - 12 = 18, MK3 is new, and MK0 falls from 3 to 1 and drops
  // out.
  const std::vector<ItemCount> backwards = {{"MK3", "Axe", 1}, {"MK7", "Ammo", 18}};
  EXPECT_EQ(ItemsGained(now, before), backwards);
  // MK0 is split over two stacks on both sides, so both must be summed for the gain to be zero.
  EXPECT_TRUE(ItemsGained(now, now).empty());
}

}  // namespace
}  // namespace morkel::test
