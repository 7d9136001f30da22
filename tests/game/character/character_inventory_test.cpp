// character_inventory_test.cpp: adding units to a character's slots: stacking, items that do not stack,
// the slot limit and the add test.
#include "game/character/character_inventory.h"

#include "game/core/morkel.h"
#include "game/items/item_manager.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

class CharacterInventoryTest : public ::testing::Test {
 protected:
  CharacterInventoryTest()
      : runtime_({.name = "t",
                  .contentDir = std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content",
                  .captureLog = true,
                  .echoLog = false}),
        scope_(runtime_) {
    EXPECT_TRUE(runtime_.LoadSceneNow("field"));
    catalogue_ = runtime_.FindObjectOfType<ItemManager>();
    Morkel::Slots().itemManager = catalogue_;
    inventory_ = &runtime_.CreateGameObject("bag").AddComponent<CharacterInventory>();
  }
  ItemData* Item(int index) { return catalogue_->GetItem(index); }

  Runtime runtime_;
  RuntimeScope scope_;
  ItemManager* catalogue_ = nullptr;
  CharacterInventory* inventory_ = nullptr;
};

TEST_F(CharacterInventoryTest, StackingItemsShareASlotAndOthersTakeOneUnitPerSlot) {
  ItemData* apple = Item(0);
  ItemData* rifle = Item(1);
  ItemCollector* slot = inventory_->AddItemByItemData(apple, 3, 4, 2);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->Item.Get(), apple);
  EXPECT_EQ(slot->ItemIndex, 0);
  EXPECT_EQ(slot->NumTag, 4);
  EXPECT_EQ(slot->Shortcut, 2);
  EXPECT_EQ(slot->EquipIndex, -1);
  EXPECT_EQ(inventory_->AddItemByItemData(apple, 2, 9, 9), slot) << "the stack keeps its tag and shortcut";
  EXPECT_EQ(slot->Num, 5);
  EXPECT_EQ(slot->NumTag, 4);
  ItemCollector* gun = inventory_->AddItemByItemData(rifle, 5, 30, -1);
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->Num, 1) << "an item that does not stack takes one unit, the others are not added";
  EXPECT_NE(inventory_->AddItemByItemData(rifle, 1, 30, -1), gun);
  EXPECT_EQ(inventory_->Items.size(), 3u);
  EXPECT_EQ(slot->Num, 5) << "slots keep their addresses";
}

TEST_F(CharacterInventoryTest, TheSlotLimitRefusesNewSlotsButNeverAStack) {
  inventory_->Limited = true;
  inventory_->LimitedSlot = 1;
  EXPECT_TRUE(inventory_->AddItemTest(Item(0), 1));
  ASSERT_NE(inventory_->AddItemByItemData(Item(0), 1, -1, -1), nullptr);
  EXPECT_TRUE(inventory_->AddItemTest(Item(0), 1));
  EXPECT_NE(inventory_->AddItemByItemData(Item(0), 1, -1, -1), nullptr);
  EXPECT_FALSE(inventory_->AddItemTest(Item(1), 1));
  EXPECT_EQ(inventory_->AddItemByItemData(Item(1), 1, -1, -1), nullptr);
  inventory_->Limited = false;
  EXPECT_TRUE(inventory_->AddItemTest(Item(1), 1));
}

TEST_F(CharacterInventoryTest, BadAddsGiveNoneButStillCountAsChanges) {
  int before = inventory_->UpdateCount;
  EXPECT_EQ(inventory_->AddItemByItemData(nullptr, 1, -1, -1), nullptr);
  EXPECT_EQ(inventory_->AddItemByItemData(Item(0), 0, -1, -1), nullptr);
  EXPECT_FALSE(inventory_->AddItemTest(Item(0), 0));
  EXPECT_FALSE(inventory_->AddItemTest(nullptr, 1));
  EXPECT_EQ(inventory_->UpdateCount, before + 2);
  Morkel::Slots().itemManager = nullptr;
  EXPECT_FALSE(inventory_->AddItemTest(Item(0), 1)) << "no catalogue";
  EXPECT_EQ(inventory_->AddItemByItemData(Item(0), 1, -1, -1), nullptr);
  EXPECT_TRUE(inventory_->Items.empty());
  EXPECT_EQ(inventory_->FPSEquipment.Get(), nullptr);
}

}  // namespace
}  // namespace morkel::test
