// campfire_cooking_test.cpp: the Forest's campfire across machines: the host cooks the raw meat lying
// in it into a steak, which reaches a client through the fire's published contents; a client's copy of
// the fire never cooks.
#include "game/character/character_inventory.h"
#include "game/items/item_cooker.h"
#include "game/items/item_manager.h"
#include "game/items/item_stocker.h"
#include "tests/game/game_machines.h"

namespace morkel::test {
namespace {

class CampfireCookingTest : public GameMachines {
 protected:
  void SetUp() override {
    host = &Machine("host");
    On(*host, [&] { GameOf(*host).StartGame("Forest", MorkelGameType::HostLan); });
    Step(4);
    client = &Machine("client");
    ConnectTo(*client, *host);
    Step(10);
    ASSERT_TRUE(Net(*client).ClientIsReady());
  }

  ItemCooker* FireOn(Runtime& machine) {
    RuntimeScope scope(machine);
    return machine.FindObjectOfType<ItemCooker>();
  }
  // Units of the named item in the fire on `machine`.
  int32_t InFire(Runtime& machine, const std::string& name) {
    RuntimeScope scope(machine);
    ItemCooker* fire = FireOn(machine);
    ItemData* item = Morkel::itemManager()->GetItemDataByName(name);
    return fire && fire->inventory && item ? fire->inventory->GetItemNum(item) : -1;
  }
  void Add(Runtime& machine, const std::string& name, int32_t num) {
    On(machine, [&] {
      FireOn(machine)->inventory->AddItemByItemData(Morkel::itemManager()->GetItemDataByName(name), num, -1, -1);
    });
  }

  Runtime* host = nullptr;
  Runtime* client = nullptr;
};

TEST_F(CampfireCookingTest, TheHostCooksTheMeatAndTheSteakReachesTheClient) {
  ASSERT_NE(FireOn(*host), nullptr);
  ASSERT_NE(FireOn(*client), nullptr);
  ASSERT_EQ(InFire(*host, "Steak"), 0);
  Add(*host, "Raw Meat", 1);  // what a player's put does on the server
  for (int second = 0; second < 6 && InFire(*client, "Steak") < 1; ++second) StepSeconds(1);
  EXPECT_EQ(InFire(*host, "Steak"), 1);
  EXPECT_EQ(InFire(*host, "Raw Meat"), 0);
  EXPECT_EQ(InFire(*client, "Steak"), 1) << "the fire's contents, published";
  EXPECT_EQ(InFire(*client, "Raw Meat"), 0);

  // Meat in a client's copy is only a stale view: the client never cooks it.
  Add(*client, "Raw Meat", 2);
  StepSeconds(5);
  EXPECT_EQ(InFire(*client, "Raw Meat"), 2);
  EXPECT_EQ(InFire(*client, "Steak"), 1);
  EXPECT_EQ(FireOn(*client)->timeTmp, 0);
  EXPECT_EQ(InFire(*host, "Steak"), 1);
}

}  // namespace
}  // namespace morkel::test
