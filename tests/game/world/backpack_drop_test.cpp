// backpack_drop_test.cpp: a dead player's items: its owner's list becomes one backpack at the death
// position holding exactly those items, picked up once; the server takes one list per death, only from
// a dead character and only up to its size cap.
#include "game/character/character_inventory.h"
#include "game/items/item_backpack.h"
#include "game/world/character_item_droper.h"
#include "tests/game/world/world_session.h"

namespace morkel::test {
namespace {

class BackpackDropTest : public WorldSession {
 protected:
  // Kills `character` on the host (the server's copy) and lets the death reach every machine.
  void Kill(CharacterSystem& character) {
    On(*host, [&] { character.ApplyDamage(255, Vector3::forward, -1, 0); });
    Step(6);
  }
  std::vector<ItemBackpack*> Backpacks(Runtime& machine) {
    RuntimeScope scope(machine);
    return machine.FindObjectsOfType<ItemBackpack>();
  }
};

TEST_F(BackpackDropTest, TheDeadPlayersItemsLieInOneBackpackThatIsPickedUpOnce) {
  CharacterInventory& items = *own->inventory;
  On(*client, [&] {
    items.AddItemByItemData(Entry(*client, "MK0"), 3, -1, -1);
    items.AddItemByItemData(Entry(*client, "MK1"), 1, 7, -1);
    items.AddItemByItemData(Entry(*client, "MK1"), 1, 2, -1);
  });
  std::string list = items.GetItemDataText();
  On(*client, [&] { own->GetTransform().SetPosition(Vec3(0, 0, 2)); });
  Step(30);
  Kill(*clientOnHost);

  std::vector<ItemBackpack*> onHost = Backpacks(*host);
  ASSERT_EQ(onHost.size(), 1u);
  EXPECT_EQ(onHost.front()->SyncItemdata, list);
  EXPECT_LT(glm::distance(onHost.front()->GetTransform().Position(), Vec3(0, 0, 2)), 0.25f) << "where it died";
  EXPECT_EQ(Backpacks(*client).size(), 1u);
  EXPECT_TRUE(items.Items.empty()) << "the dead keep nothing of what the backpack holds";

  // The host's player and the dead client's character reach for it in the same frame.
  CharacterInventory& picker = *hostPlayer->inventory;
  On(*host, [&] {
    onHost.front()->GetTransform().SetPosition(Vec3(0, 1, 1));
    picker.Limited = true;
    picker.LimitedSlot = 0;
  });
  On(*host, [&] { hostPlayer->Interactive(Vec3(0, 1, 0), Vector3::forward); });
  On(*host, [&] { clientOnHost->Interactive(Vec3(0, 1, 0), Vector3::forward); });
  Step(6);
  EXPECT_TRUE(Backpacks(*host).empty());
  EXPECT_TRUE(Backpacks(*client).empty());
  EXPECT_EQ(picker.Items.size(), 3u) << "every slot, past the slot limit";
  EXPECT_TRUE(items.Items.empty()) << "the second hand gets nothing";
}

TEST_F(BackpackDropTest, ASecondOrLateOrOversizedListIsRefused) {
  CharacterItemDroper& droper = *own->GetGameObject().GetComponent<CharacterItemDroper>();
  On(*client, [&] { own->inventory->AddItemByItemData(Entry(*client, "MK0"), 2, -1, -1); });
  On(*client, [&] { droper.CallCommand(&CharacterItemDroper::CmdDropItem, std::string("MK0,|5,|-1,|0,")); });
  Step(4);
  EXPECT_TRUE(Logged(*host, "CmdDropItem refused: the character is alive"));
  EXPECT_TRUE(Backpacks(*host).empty());

  Kill(*clientOnHost);
  ASSERT_EQ(Backpacks(*host).size(), 1u);
  On(*client, [&] { droper.CallCommand(&CharacterItemDroper::CmdDropItem, std::string("MK0,|5,|-1,|0,")); });
  Step(4);
  EXPECT_TRUE(Logged(*host, "CmdDropItem refused: this death has left its backpack"));
  EXPECT_EQ(Backpacks(*host).size(), 1u);

  // On the host a command's body runs at once, so the cap is the body's own.
  Kill(*hostPlayer);
  ASSERT_EQ(Backpacks(*host).size(), 1u) << "an empty inventory leaves no backpack";
  CharacterItemDroper& hostDroper = *hostPlayer->GetGameObject().GetComponent<CharacterItemDroper>();
  On(*host, [&] {
    hostDroper.CallCommand(&CharacterItemDroper::CmdDropItem,
                           std::string(CharacterItemDroper::kMaxItemDataBytes + 1, '0'));
  });
  EXPECT_TRUE(Logged(*host, "CmdDropItem refused: the item list is too long"));
  EXPECT_EQ(Backpacks(*host).size(), 1u);
}

}  // namespace
}  // namespace morkel::test
