// item_crafter_manager_test.cpp: the local player's craft: its timing and countdown, the stop when an
// ingredient goes, a result that does not fit, cancelling, and ingredient entries without an item.
#include "game/items/item_crafter_manager.h"

#include "game/ui/gui_craft.h"
#include "tests/game/items/kitchen.h"

#include <cmath>
#include <limits>

namespace morkel::test {
namespace {

using CrafterManagerTest = Kitchen;

// Both helpers pick a recipe by its position in the kitchen scene's ItemCraftList, Wall at 0 and
// Juice at 1, so reordering that list swaps what these tests craft. at() throws on a shorter list
// instead of reading past its end, and the result refers into the manager's own list.
const ItemCrafter& Wall(ItemCrafterManager& manager) { return manager.ItemCraftList.at(0); }
const ItemCrafter& Juice(ItemCrafterManager& manager) { return manager.ItemCraftList.at(1); }

TEST_F(CrafterManagerTest, ACraftStartedAtTenCompletesInTheFirstFrameAtOrAfterTwelve) {
  Give("Wood", 5);
  // A quarter second has an exact binary form, so the clock lands on exactly 10 and the equality
  // with 12 further down can be tested without a tolerance.
  StepTo(10);
  manager_->CraftSelected(&Wall(*manager_));
  ASSERT_TRUE(manager_->Craft(bag_));
  EXPECT_EQ(manager_->characterInventory.Get(), bag_);
  // Runs the seven frames from 10.25 to 11.75 and stops there, because 11.75 + 0.25 is no longer
  // below 12. The single Frame() after the loop is then the one that completes the craft.
  while (Time::Now() + kFrame < 12) {
    Frame();
    ASSERT_TRUE(manager_->crafting) << "at " << Time::Now();
    EXPECT_FLOAT_EQ(manager_->CraftingDuration, static_cast<float>(12 - Time::Now()));
    // The divisor is the Wall's CraftTime: at 10.25 there are 1.75 s left, which gives 0.875.
    EXPECT_FLOAT_EQ(manager_->CraftingDurationNormalize, manager_->CraftingDuration / 2);
    // At 11 exactly one second is left and the text still reads 1; at 11.25 the remaining 0.75
    // rounds down to 0.
    EXPECT_EQ(GUICrafting::SecondsText(manager_->CraftingDuration), Time::Now() > 11 ? "0 SEC." : "1 SEC.")
        << "at " << Time::Now();
    EXPECT_EQ(Held("Wood"), 5) << "the ingredients stay until the end";
  }
  EXPECT_FALSE(Logged("craft complete"));
  Frame();
  EXPECT_EQ(Time::Now(), 12);
  EXPECT_FALSE(manager_->crafting);
  EXPECT_EQ(manager_->ItemSelected, nullptr);
  EXPECT_EQ(manager_->CraftingDurationNormalize, 0);
  EXPECT_TRUE(Logged("craft complete"));
  EXPECT_EQ(Held("Wood"), 1);
  EXPECT_EQ(Held("Wall"), 1);
}

TEST_F(CrafterManagerTest, TheBarTextIsWholeSecondsRoundedDownAndNeverBelowZero) {
  struct Case {
    float seconds;
    const char* text;
  };
  // The NaN case matters because converting NaN to an integer is undefined in C++; it has to come
  // out as zero like the negative one.
  for (const Case& c : {Case{1.6f, "1 SEC."}, Case{2, "2 SEC."}, Case{0.4f, "0 SEC."}, Case{-0.3f, "0 SEC."},
                        Case{std::numeric_limits<float>::quiet_NaN(), "0 SEC."}, Case{59.99f, "59 SEC."}})
    EXPECT_EQ(GUICrafting::SecondsText(c.seconds), c.text) << c.seconds;
}

TEST_F(CrafterManagerTest, AnIngredientTakenDuringACraftStopsItAndNothingIsTaken) {
  Give("Apple", 2);
  Give("Water", 1);
  manager_->CraftSelected(&Juice(*manager_));
  ASSERT_TRUE(manager_->Craft(bag_));
  Frame();
  ASSERT_TRUE(manager_->crafting);
  // Leaves one Apple where the recipe needs two, so the next frame finds the needs unmet.
  bag_->RemoveItem(Item("Apple"), 1);  // eaten while the juice was being made
  Frame();
  EXPECT_TRUE(Logged("stop crafting"));
  EXPECT_FALSE(manager_->crafting);
  EXPECT_EQ(manager_->ItemSelected, nullptr);
  EXPECT_EQ(manager_->CraftingDurationNormalize, 0);
  // Three seconds is twice the Juice's craft time, so a craft that was still running would have
  // finished by now and shown up in the counts below.
  StepTo(Time::Now() + 3);
  EXPECT_EQ(Held("Apple"), 1);
  EXPECT_EQ(Held("Water"), 1);
  EXPECT_EQ(Held("Juice"), 0);
  EXPECT_FALSE(Logged("craft complete"));
}

TEST_F(CrafterManagerTest, ACraftIntoAFullInventoryKeepsItsIngredients) {
  Give("Apple", 2);
  Give("Water", 1);
  bag_->Limited = true;
  // Apple and Water fill both slots. The craft would use up all of both, yet it is expected to be
  // refused: room is judged while the ingredients are still in the bag.
  bag_->LimitedSlot = 2;
  manager_->CraftSelected(&Juice(*manager_));
  ASSERT_TRUE(manager_->Craft(bag_));
  StepTo(Time::Now() + 2);
  EXPECT_FALSE(manager_->crafting);
  EXPECT_TRUE(Logged("craft stopped: no room for Juice"));
  EXPECT_FALSE(Logged("craft complete"));
  EXPECT_EQ(Held("Apple"), 2);
  EXPECT_EQ(Held("Water"), 1);
  EXPECT_EQ(Held("Juice"), 0);

  // A stack of the result always has room.
  bag_->LimitedSlot = 3;
  Give("Juice", 1);
  Give("Apple", 2);
  manager_->CraftSelected(&Juice(*manager_));
  ASSERT_TRUE(manager_->Craft(bag_));
  // The limit drops below the three slots in use while the craft runs, so the new Juice can go
  // nowhere but onto the existing stack.
  bag_->LimitedSlot = 1;
  StepTo(Time::Now() + 2);
  EXPECT_TRUE(Logged("craft complete"));
  EXPECT_EQ(Held("Juice"), 2);
  EXPECT_EQ(Held("Apple"), 2);
}

TEST_F(CrafterManagerTest, ACraftStartsOnlyWithASelectionAnInventoryAndEveryIngredient) {
  EXPECT_FALSE(manager_->Craft(bag_)) << "nothing selected";
  manager_->CraftSelected(&Juice(*manager_));
  EXPECT_FALSE(manager_->Craft(nullptr));
  EXPECT_FALSE(manager_->CheckNeeds(&Juice(*manager_), nullptr));
  EXPECT_FALSE(manager_->CheckNeeds(nullptr, bag_));
  Give("Apple", 2);
  EXPECT_FALSE(manager_->CheckNeeds(&Juice(*manager_), bag_)) << "no water";
  EXPECT_FALSE(manager_->Craft(bag_));
  EXPECT_FALSE(manager_->crafting);
  // The entry of 5 that names no item is ignored in the test and in the removal.
  Give("Water", 3);
  EXPECT_TRUE(manager_->CheckNeeds(&Juice(*manager_), bag_));
  ASSERT_TRUE(manager_->Craft(bag_));
  // Six frames of 0.25 s make exactly the 1.5 s of the recipe, so this also checks that the craft
  // ends in the frame that reaches its time.
  StepTo(Time::Now() + 1.5);
  EXPECT_TRUE(Logged("craft complete"));
  EXPECT_EQ(Held("Apple"), 0);
  EXPECT_EQ(Held("Water"), 2);
  EXPECT_EQ(Held("Juice"), 1);
}

TEST_F(CrafterManagerTest, ACancelledCraftChangesNothingAndARecipeOfNoTimeFillsNoBar) {
  Give("Wood", 4);
  manager_->CraftSelected(&Wall(*manager_));
  ASSERT_TRUE(manager_->Craft(bag_));
  Frame();
  manager_->CancelCraft();
  EXPECT_FALSE(manager_->crafting);
  StepTo(Time::Now() + 3);
  EXPECT_EQ(Held("Wood"), 4);
  EXPECT_EQ(Held("Wall"), 0);

  // A copy, so that setting its time to zero leaves the manager's recipe alone. It is a local of
  // the test body because CraftSelected takes its address and it must outlive the frame that
  // completes the craft.
  ItemCrafter instant = Wall(*manager_);
  instant.CraftTime = 0;
  manager_->CraftSelected(&instant);
  ASSERT_TRUE(manager_->Craft(bag_));
  // With a CraftTime of zero, dividing the remaining time by it would be 0/0, which is NaN in
  // floating point.
  Frame();
  EXPECT_FALSE(std::isnan(manager_->CraftingDurationNormalize));
  EXPECT_EQ(Held("Wall"), 1);
}

}  // namespace
}  // namespace morkel::test
