// stock_late_join_test.cpp: a storage box's contents, changed after its spawn, reach a client that joins
// afterwards, and that client's copy of the box inventory holds them before it is ever opened.
#include "game/character/character_inventory.h"
#include "game/items/item_stocker.h"
#include "tests/game/world/world_session.h"

namespace morkel::test {
namespace {

using StockLateJoinTest = WorldSession;

TEST_F(StockLateJoinTest, ABoxsContentsReachALateJoiningClient) {
  uint32_t crate = Spawn("character/Crate", Vec3(0, 1, 2));
  ItemStocker* box = CopyOf<ItemStocker>(*host, crate);
  ASSERT_NE(box, nullptr);
  On(*host, [&] {
    CharacterInventory& contents = *box->inventory;
    contents.AddItemByItemData(contents.Items.front().Item.Get(), 3, -1, -1);
    contents.RemoveItemByCollectorIndex(1, 1);
  });
  Step(10);
  const std::string contents = "MK0,|7,|-1,|0,";
  ASSERT_EQ(box->DataText, contents);

  Runtime& late = JoinLate("late");
  Step(10);
  ItemStocker* copy = CopyOf<ItemStocker>(late, crate);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->DataText, contents);
  ASSERT_NE(copy->Inventory(), nullptr);
  EXPECT_EQ(copy->Inventory()->GetItemDataText(), contents);
}

}  // namespace
}  // namespace morkel::test
