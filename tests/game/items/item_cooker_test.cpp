// item_cooker_test.cpp: a cooker's recipes: the check interval, a missing unit, the time between two
// runs, two recipes ready at once that share the last units of an ingredient, and the cooker without
// an inventory.
#include "game/items/item_cooker.h"

#include "tests/game/items/kitchen.h"

namespace morkel::test {
namespace {

class CookerTest : public Kitchen {
 protected:
  // A cooker whose recipes are `mixes` (JSON), checking once a second, on an object with an inventory.
  ItemCooker& Cooker(const std::string& mixes, bool withInventory = true) {
    const std::string json = R"({"name": "Fire", "components": [)" +
                             std::string(withInventory ? R"({"type": "CharacterInventory"}, )" : "") +
                             R"({"type": "ItemCooker", "UpdateInterval": 1, "ItemMixes": )" + mixes + "}]}";
    GameObject* fire = runtime_.Templates().AddFromText("k/Fire", json);
    EXPECT_NE(fire, nullptr);
    GameObject& placed = runtime_.Instantiate(*fire);
    ItemCooker* cooker = placed.GetComponent<ItemCooker>();
    EXPECT_NE(cooker, nullptr);
    Frame();  // its start: the inventory is found
    return *cooker;
  }
  CharacterInventory& Pot(ItemCooker& cooker) { return *cooker.inventory; }
};

constexpr const char* kSteak = R"([{"ItemResult": {"template": "k/Steak"}, "CraftTime": 3,
    "ItemNeeds": [{"Item": {"template": "k/Meat"}, "Num": 4}, {"Item": {"template": "k/Water"}, "Num": 1}]}])";

TEST_F(CookerTest, ThreeOfFourUnitsDoNotCookAndTheFourthCooksAtTheNextCheck) {
  ItemCooker& cooker = Cooker(kSteak);
  ASSERT_NE(cooker.inventory.Get(), nullptr);
  CharacterInventory& pot = Pot(cooker);
  Give("Meat", 3, &pot);
  Give("Water", 1, &pot);
  StepTo(Time::Now() + 5);
  EXPECT_EQ(Held("Steak", &pot), 0);
  EXPECT_FALSE(cooker.ItemMixes[0].StartBuild);
  EXPECT_EQ(Held("Meat", &pot), 3);

  Give("Meat", 1, &pot);
  const double arrived = Time::Now();
  StepTo(arrived + 1.25);
  EXPECT_EQ(Held("Steak", &pot), 1) << "cooked at the first check after the last unit came";
  EXPECT_EQ(Held("Meat", &pot), 0);
  EXPECT_EQ(Held("Water", &pot), 0);
  EXPECT_GT(cooker.ItemMixes[0].CraftTimeTemp, arrived);
}

TEST_F(CookerTest, ARecipeCooksAtMostOncePerCraftTime) {
  ItemCooker& cooker = Cooker(kSteak);
  CharacterInventory& pot = Pot(cooker);
  StepTo(3.5);  // the first run waits a craft time from the start of the game
  Give("Meat", 12, &pot);
  Give("Water", 3, &pot);
  StepTo(Time::Now() + 1.25);
  ASSERT_EQ(Held("Steak", &pot), 1);
  const double firstRun = cooker.ItemMixes[0].CraftTimeTemp;
  StepTo(firstRun + 2.75);
  EXPECT_EQ(Held("Steak", &pot), 1) << "its craft time has not passed";
  StepTo(firstRun + 4.5);
  EXPECT_EQ(Held("Steak", &pot), 2);
  EXPECT_GE(cooker.ItemMixes[0].CraftTimeTemp, firstRun + 3);
}

TEST_F(CookerTest, TwoReadyRecipesSharingTheLastUnitsMakeOneResult) {
  ItemCooker& cooker = Cooker(R"([
    {"ItemResult": {"template": "k/Steak"}, "CraftTime": 1, "ItemNeeds": [{"Item": {"template": "k/Meat"}, "Num": 2}]},
    {"ItemResult": {"template": "k/Juice"}, "CraftTime": 1, "ItemNeeds": [{"Item": {"template": "k/Meat"}, "Num": 2}]}])");
  CharacterInventory& pot = Pot(cooker);
  Give("Meat", 2, &pot);
  StepTo(Time::Now() + 1.25);
  EXPECT_TRUE(cooker.ItemMixes[1].StartBuild) << "both found the meat at the check";
  EXPECT_EQ(Held("Steak", &pot), 1);
  EXPECT_EQ(Held("Juice", &pot), 0) << "nothing from units the first recipe took";
  EXPECT_EQ(Held("Meat", &pot), 0);
}

TEST_F(CookerTest, ACookerWithoutAnInventoryDoesNothing) {
  ItemCooker& cooker = Cooker(kSteak, false);
  StepTo(Time::Now() + 3);
  EXPECT_EQ(cooker.inventory.Get(), nullptr);
  EXPECT_EQ(cooker.timeTmp, 0);
}

}  // namespace
}  // namespace morkel::test
