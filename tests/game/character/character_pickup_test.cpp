// character_pickup_test.cpp: interaction on the server hands a world item to the owner's inventory
// (an item that does not stack one slot per unit); with no room the units are lost.
#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/items/item_data.h"
#include "tests/game/character/character_session.h"

namespace morkel::test {
namespace {

// Puts items into the world on a host, has a joined client's character interact with them, and
// checks the client's inventory and the item's removal on the host. A test first gives the
// character an identity through OwnCharacter, then spawns an item with SpawnApple and steps so
// that the client holds a copy. The interaction runs on the client, and further steps carry the
// request to the host and the units back. Item ids are kept instead of references, because a
// successful pickup destroys the object.
class CharacterPickupTest : public CharacterSession {
 protected:
  // The owner's copy of `client`'s character, with a player identity.
  CharacterSystem& OwnCharacter(Runtime& host, Runtime& client) {
    CharacterSystem* server = PlayerOf<CharacterSystem>(host, client);
    EXPECT_NE(server, nullptr);
    On(host, [&] {
      server->SetNetID(2);
      server->SetUserID("u2");
    });
    // Must match the id set on the server, or the client would not treat the character as its own.
    SetLocalUser(client, "u2");
    Step(3);
    return *CopyOf<CharacterSystem>(client, IdOf(*server));
  }
  GameObject& SpawnApple(Runtime& host, int units, const std::string& templateId = "character/Apple") {
    RuntimeScope scope(host);
    // Two units straight ahead of (0, 1, 0), where the tests start their forward ray.
    GameObject& apple = host.Instantiate(*host.Templates().Get(templateId), Vec3(0, 1, 2), morkel::Identity());
    // The unit count is set before Spawn, so it is in place when the object is published.
    apple.GetComponent<ItemData>()->SetupDrop(-1, units);
    EXPECT_TRUE(Net(host).Spawn(apple));
    return apple;
  }
  bool Gone(Runtime& host, uint32_t netId) { return Net(host).FindObject(netId) == nullptr; }
};

TEST_F(CharacterPickupTest, APickedUpItemReachesTheOwnersInventory) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  CharacterSystem& own = OwnCharacter(host, client);
  uint32_t apple = IdOf(*SpawnApple(host, 3).GetComponent<ItemData>());
  Step(3);
  On(client, [&] { own.Interactive(Vec3(0, 1, 0), Vector3::forward); });
  Step(6);
  EXPECT_TRUE(Gone(host, apple));
  CharacterInventory* inventory = own.inventory.Get();
  ASSERT_NE(inventory, nullptr);
  ASSERT_EQ(inventory->Items.size(), 1u);
  EXPECT_EQ(inventory->Items.front().Item->ItemName, "Apple");
  EXPECT_EQ(inventory->Items.front().Num, 3);
  EXPECT_TRUE(PlayerOf<CharacterInventory>(host, client)->Items.empty()) << "the server's copy gains nothing";

  uint32_t second = IdOf(*SpawnApple(host, 2).GetComponent<ItemData>());
  Step(3);
  On(client, [&] { own.Interactive(Vec3(0, 1, 0), Vector3::forward); });
  Step(6);
  EXPECT_TRUE(Gone(host, second));
  // 3 units from the first apple plus 2 from the second.
  EXPECT_EQ(inventory->Items.front().Num, 5) << "the units stack on the slot";
}

TEST_F(CharacterPickupTest, WithNoRoomTheUnitsAreLost) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  CharacterSystem& own = OwnCharacter(host, client);
  own.inventory->Limited = true;
  // Zero slots means even the first unit has nowhere to go. The limit is set on the client's copy,
  // which is the one that receives items.
  own.inventory->LimitedSlot = 0;
  uint32_t apple = IdOf(*SpawnApple(host, 3).GetComponent<ItemData>());
  Step(3);
  On(client, [&] { own.Interactive(Vec3(0, 1, 0), Vector3::forward); });
  Step(6);
  EXPECT_TRUE(Gone(host, apple));
  EXPECT_TRUE(own.inventory->Items.empty());
}

TEST_F(CharacterPickupTest, ADirectInteractionNamesTheObjectByItsNetworkId) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  CharacterSystem& own = OwnCharacter(host, client);
  uint32_t apple = IdOf(*SpawnApple(host, 4).GetComponent<ItemData>());
  Step(3);
  On(client, [&] {
    GameObject* copy = Net(client).FindObject(apple);
    ASSERT_NE(copy, nullptr);
    copy->GetTransform().SetPosition(Vec3(50, 0, 50));  // out of reach of any ray: the id is enough
    own.Interactive(copy);
    // The null call must be harmless: the count below stays at the 4 units of the one apple.
    own.Interactive(static_cast<GameObject*>(nullptr));
  });
  Step(6);
  EXPECT_TRUE(Gone(host, apple));
  ASSERT_EQ(own.inventory->Items.size(), 1u);
  EXPECT_EQ(own.inventory->Items.front().Num, 4);
}

TEST_F(CharacterPickupTest, AnItemThatDoesNotStackGivesOneSlotPerUnit) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  CharacterSystem& own = OwnCharacter(host, client);
  uint32_t rifles = IdOf(*SpawnApple(host, 3, "character/Rifle").GetComponent<ItemData>());
  Step(3);
  On(client, [&] { own.Interactive(Net(client).FindObject(rifles)); });
  Step(6);
  EXPECT_TRUE(Gone(host, rifles));
  // Columns are divided by bars and their entries end in commas: three slots of MK1 holding 1 unit
  // apiece, not one slot of 3.
  EXPECT_EQ(own.inventory->GetItemDataText(), "MK1,MK1,MK1,|1,1,1,|-1,-1,-1,|-1,-1,-1,");
}

}  // namespace
}  // namespace morkel::test
