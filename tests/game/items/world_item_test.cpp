// world_item_test.cpp: world items across machines: a dropped item reaches a client with its units and
// tag, and a picked-up item is handed out once and disappears everywhere.
#include "game/items/item_manager.h"
#include "tests/game/game_machines.h"

namespace morkel::test {
namespace {

// The character's side of a pick-up.
class StandInCharacter : public Component {
  MORKEL_COMPONENT(StandInCharacter, Component)
 public:
  // Holds values and not the ItemData pointer, because the item is destroyed soon after it is
  // handed over.
  struct Received {
    std::string itemID;
    int32_t quantity;
    int32_t numTag;
  };
  // Appends one entry per call, so a second hand-out would show as a longer list.
  void PickupItemCallback(ItemData* item) { received.push_back({item->ItemID, item->Quantity, item->NumTag}); }
  std::vector<Received> received;
};
MORKEL_REGISTER_COMPONENT(StandInCharacter, Receive("PickupItemCallback", &StandInCharacter::PickupItemCallback));

// A character that takes no pick-up.
class MuteCharacter : public Component {
  MORKEL_COMPONENT(MuteCharacter, Component)
};
// Registered without a Receive entry, so PickupItemCallback finds no handler on it.
MORKEL_REGISTER_COMPONENT(MuteCharacter);

class WorldItemTest : public GameMachines {
 protected:
  // The host gets its steps to start before the client connects, and the client must be ready
  // before a test drops something. The ASSERT skips the test body if joining failed.
  void SetUp() override {
    host = &Machine("host");
    On(*host, [&] { GameOf(*host).StartGame("Forest", MorkelGameType::HostLan); });
    Step(4);
    client = &Machine("client");
    ConnectTo(*client, *host);
    Step(10);
    ASSERT_TRUE(Net(*client).ClientIsReady());
  }

  // Drops units of the named item on the host; its network id.
  uint32_t Drop(const std::string& name, int numtag, int num, Vec3 position) {
    // Stays 0 if an ASSERT inside the lambda fails, since that leaves the lambda and not Drop; the
    // lookups in the test then report the failure.
    uint32_t netId = 0;
    On(*host, [&] {
      ItemData* item = Morkel::itemManager()->GetItemDataByName(name);
      ASSERT_NE(item, nullptr);
      GameObject* copy = NetworkOf(*host).RequestSpawnItem(&item->GetGameObject(), numtag, num, position, Identity());
      ASSERT_NE(copy, nullptr);
      netId = NetIdOf(copy);
    });
    // Gives the new object time to reach the client before the caller looks for it there.
    Step(3);
    return netId;
  }
  // Null both when the machine has no object of that id and when the object has no ItemData. The
  // removal tests rely on the first case.
  ItemData* ItemOn(Runtime& machine, uint32_t netId) {
    GameObject* object = Net(machine).FindObject(netId);
    return object ? object->GetComponent<ItemData>() : nullptr;
  }

  Runtime* host = nullptr;
  Runtime* client = nullptr;
};

TEST_F(WorldItemTest, ADroppedItemReachesAClientWithItsUnitsAndTag) {
  uint32_t netId = Drop("Rifle Ammo", 5, 24, {3, 1, 2});
  ItemData* seen = ItemOn(*client, netId);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->Quantity, 24);
  EXPECT_EQ(seen->NumTag, 5);
  EXPECT_EQ(seen->ItemID, "MK5") << "the client's own template, named by its own catalogue";
  EXPECT_LT(glm::distance(seen->GetTransform().Position(), Vec3(3, 1, 2)), 1e-5f);

  On(*client, [&] {
    // The client passes a valid template from its own catalogue, so the null result comes from
    // where the call is made and not from a bad argument.
    ItemData* rifle = Morkel::itemManager()->GetItemDataByName("Rifle");
    EXPECT_EQ(NetworkOf(*client).RequestSpawnItem(&rifle->GetGameObject(), 0, 1, {}, Identity()), nullptr)
        << "only a server drops items";
  });
}

TEST_F(WorldItemTest, TwoPickupsInOneFrameHandTheItemOutOnceAndItDisappearsEverywhere) {
  uint32_t netId = Drop("Apple", -1, 3, {1, 0, 1});
  ASSERT_NE(ItemOn(*client, netId), nullptr);
  StandInCharacter* first = nullptr;
  StandInCharacter* second = nullptr;
  On(*host, [&] {
    first = &host->CreateGameObject("First").AddComponent<StandInCharacter>();
    second = &host->CreateGameObject("Second").AddComponent<StandInCharacter>();
    GameObject& apple = *Net(*host).FindObject(netId);
    // Both messages go out with no step between them, while the object still exists. Its
    // disappearance therefore cannot be what stops the second pick-up; the item itself must
    // remember that it was taken.
    apple.SendMessage("Pickup", first);
    apple.SendMessage("Pickup", second);
  });
  // Checked before any step: the character's callback runs inside SendMessage.
  ASSERT_EQ(first->received.size(), 1u);
  EXPECT_EQ(first->received[0].itemID, "MK7");
  EXPECT_EQ(first->received[0].quantity, 3);
  EXPECT_EQ(first->received[0].numTag, -1);
  EXPECT_TRUE(second->received.empty()) << "already handed out";

  // The hand-out is immediate, but the removal is looked for after a few steps, on the host and on
  // the client.
  Step(3);
  EXPECT_EQ(ItemOn(*host, netId), nullptr);
  EXPECT_EQ(ItemOn(*client, netId), nullptr);
}

TEST_F(WorldItemTest, AnItemPickedUpByACharacterWithoutAReceiverIsStillRemoved) {
  uint32_t netId = Drop("Medkit", -1, 1, {2, 0, 2});
  On(*host, [&] {
    MuteCharacter* mute = &host->CreateGameObject("Mute").AddComponent<MuteCharacter>();
    // The item passes itself on to a character that cannot take it. The missing receiver is logged
    // and does not keep the item in the world, so its unit is lost.
    Net(*host).FindObject(netId)->SendMessage("Pickup", mute);
  });
  EXPECT_TRUE(Logged(*host, "SendMessage PickupItemCallback has no receiver!"));
  Step(3);
  EXPECT_EQ(ItemOn(*host, netId), nullptr);
  EXPECT_EQ(ItemOn(*client, netId), nullptr);
}

}  // namespace
}  // namespace morkel::test
