// character_stock_test.cpp: backpacks and storage boxes across machines: a backpack's list reaches the
// picker's own inventory, a box opened pairs the inventories as trade peers on the server and on the
// owner's machine and closes when its user walks away, its contents follow the server's, its info
// text reaches the HUD, and an empty box can remove itself.
#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/item_backpack.h"
#include "game/items/item_stocker.h"
#include "game/ui/player_hud_canvas.h"
#include "runtime/ui/canvas.h"
#include "tests/game/character/character_session.h"

namespace morkel::test {
namespace {

// A HUD with the information text and the panel that shows an open box.
constexpr const char* kHud = R"({"name": "HUD",
  "components": [{"type": "Canvas"}, {"type": "PlayerHUDCanvas", "Pages": [{"object": "InventoryTrade"}],
                  "Canvas": {"object": "Canvas"}, "Info": {"object": "Canvas/Info"}}],
  "children": [
    {"name": "Canvas", "components": [{"type": "RectTransform"}],
     "children": [{"name": "Info", "active": false, "components": [{"type": "Text"}]}]},
    {"name": "InventoryTrade", "active": false, "components": [{"type": "PanelInstance"}]}]})";

// Starts a host and one client for each test and keeps both sides of the client's character:
// serverInventory on the host, own and hud on the client. Tests change one machine, step, and look
// at the other.
class CharacterStockTest : public CharacterSession {
 protected:
  void SetUp() override {
    host = &StartHost();
    client = &Join(*host, "client");
    for (Runtime* machine : {host, client}) {
      // These two templates are not in the SpawnPrefabs that Machine sets, so both machines
      // register them before a test spawns one.
      Net(*machine).RegisterSpawnable("character/DeathPack");
      Net(*machine).RegisterSpawnable("character/Crate");
    }
    CharacterSystem* server = PlayerOf<CharacterSystem>(*host, *client);
    ASSERT_NE(server, nullptr);
    serverInventory = server->inventory.Get();
    On(*host, [&] {
      server->SetNetID(2);
      server->SetUserID("u2");
    });
    SetLocalUser(*client, "u2");
    // Carries the identity to the client. The IsMine check below fails without it, since the copy
    // would not yet know its user.
    Step(3);
    own = CopyOf<CharacterSystem>(*client, IdOf(*server));
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->IsMine);
    On(*client, [&] {
      // Puts the character at the origin, so that objects spawned at (0, 1, 2) lie ahead of it and
      // the distances in the tests are known.
      own->GetTransform().SetPosition(Vec3(0, 0, 0));
      GameObject& hudObject = client->Instantiate(*client->Templates().AddFromText("test/HUD", kHud));
      hud = hudObject.GetComponent<PlayerHUDCanvas>();
      // The HUD slot is filled inside the client's scope, after the HUD has been instantiated from
      // the text template.
      Morkel::Slots().Hud = hud;
    });
    Step();
  }

  // Spawns a copy of `templateId` on the host at (0, 1, 2), after `setup`; its network id.
  template <class F>
  uint32_t Spawn(const std::string& templateId, F&& setup) {
    uint32_t netId = 0;
    On(*host, [&] {
      GameObject& object = host->Instantiate(*host->Templates().Get(templateId), Vec3(0, 1, 2), Identity());
      // Runs before the network spawn, so the state it sets is already there when clients first
      // learn of the object.
      setup(object);
      EXPECT_TRUE(Net(*host).Spawn(object));
      netId = NetIdOf(&object);
    });
    Step(3);
    return netId;
  }
  // The client's character uses what lies ahead of it.
  void Use() {
    On(*client, [&] { own->Interactive(Vec3(0, 1, 0), Vector3::forward); });
    Step(6);
  }

  Runtime* host = nullptr;
  Runtime* client = nullptr;
  CharacterSystem* own = nullptr;  // the client's own copy of its character
  CharacterInventory* serverInventory = nullptr;
  PlayerHUDCanvas* hud = nullptr;  // the client's
};

TEST_F(CharacterStockTest, ABackpackHandsItsWholeListToThePickerAndDisappears) {
  CharacterInventory& inventory = *own->inventory;
  inventory.Limited = true;
  // No free slot at all: a single picked up item would be lost here, but a backpack's list must
  // still arrive.
  inventory.LimitedSlot = 0;
  uint32_t pack = Spawn("character/DeathPack", [](GameObject& object) {
    // Three slots: 3 of MK0, 1 of MK1 and 2 of MK3. The last column, 0,1,2, holds shortcuts, which
    // come out as -1 in the picker's inventory.
    object.GetComponent<ItemBackpack>()->SyncItemdata = "MK0,MK1,MK3,|3,1,2,|-1,7,-1,|0,1,2,";
  });
  ASSERT_NE(CopyOf<ItemBackpack>(*client, pack), nullptr);
  Use();
  EXPECT_EQ(Net(*host).FindObject(pack), nullptr);
  EXPECT_EQ(Net(*client).FindObject(pack), nullptr);
  EXPECT_EQ(inventory.GetItemDataText(), "MK0,MK1,MK3,|3,1,2,|-1,7,-1,|-1,-1,-1,")
      << "every slot, past the slot limit, without shortcuts";
  EXPECT_TRUE(serverInventory->Items.empty()) << "the list goes to the owner's inventory only";

  uint32_t empty = Spawn("character/DeathPack", [](GameObject&) {});
  Use();
  EXPECT_EQ(Net(*client).FindObject(empty), nullptr);
  // The 3 slots are those of the first pack, so the second one neither added to the list nor
  // replaced it.
  EXPECT_EQ(inventory.Items.size(), 3u) << "an empty backpack gives nothing";
}

TEST_F(CharacterStockTest, OpeningABoxPairsTheInventoriesAndWalkingAwayClosesIt) {
  uint32_t crate = Spawn("character/Crate", [](GameObject&) {});
  ItemStocker* serverBox = CopyOf<ItemStocker>(*host, crate);
  ItemStocker* clientBox = CopyOf<ItemStocker>(*client, crate);
  ASSERT_NE(serverBox, nullptr);
  ASSERT_NE(clientBox, nullptr);
  EXPECT_EQ(serverBox->DataText, "MK0,MK1,|4,1,|-1,-1,|0,1,") << "the starter items, published";

  // From the origin the box is about 2.24 units away (1 up, 2 ahead), inside the limit of 3, so it
  // stays open while the steps run.
  Use();
  // The pairing is made separately on each machine between that machine's own copies, and it
  // points both ways.
  EXPECT_EQ(serverInventory->PeerTrade.Get(), serverBox->inventory.Get());
  EXPECT_EQ(serverBox->inventory->PeerTrade.Get(), serverInventory);
  CharacterInventory* boxCopy = clientBox->inventory.Get();
  EXPECT_EQ(own->inventory->PeerTrade.Get(), boxCopy);
  EXPECT_EQ(boxCopy->PeerTrade.Get(), own->inventory.Get());
  EXPECT_EQ(boxCopy->GetItemDataText(), "MK0,MK1,|4,1,|-1,-1,|0,1,");
  EXPECT_EQ(clientBox->characterTemp.Get(), own);
  EXPECT_TRUE(hud->IsPanelOpened(ItemStocker::kStockPanel));

  On(*host, [&] {
    CharacterInventory& contents = *serverBox->inventory;
    // Adds 2 units to the slot that holds 4 of MK0, so the text changes from 4,1 to 6,1 without a
    // new slot.
    contents.AddItemByItemData(contents.Items.front().Item.Get(), 2, -1, -1);
  });
  Step(10);
  EXPECT_EQ(boxCopy->GetItemDataText(), "MK0,MK1,|6,1,|-1,-1,|0,1,") << "the copy follows the server's contents";

  // Height 1 equals the box's height, so the distance is along z alone: 4.9 - 2 = 2.9, and further
  // down 5.1 - 2 = 3.1.
  On(*client, [&] { own->GetTransform().SetPosition(Vec3(0, 1, 4.9f)); });
  Step();
  EXPECT_EQ(clientBox->characterTemp.Get(), own) << "2.9 units away is within the limit of 3";
  On(*client, [&] { own->GetTransform().SetPosition(Vec3(0, 1, 5.1f)); });
  Step();
  // One frame past the limit is enough: the user, the peer link and the panel are all cleared
  // together on the client.
  EXPECT_EQ(clientBox->characterTemp.Get(), nullptr);
  EXPECT_EQ(own->inventory->PeerTrade.Get(), nullptr);
  EXPECT_FALSE(hud->IsPanelOpened(ItemStocker::kStockPanel));
}

// On the host the box's inventory is the contents itself: opening it or publishing a change never
// rebuilds it from its own text, so its slots stay the same records.
TEST_F(CharacterStockTest, TheHostsOwnPlayerOpensTheBoxWithoutRebuildingIt) {
  // The host is passed as its own client, which gives the player object of its local connection.
  CharacterSystem* hostPlayer = PlayerOf<CharacterSystem>(*host, *host);
  ASSERT_NE(hostPlayer, nullptr);
  On(*host, [&] {
    hostPlayer->SetNetID(1);
    hostPlayer->SetUserID("u1");
    hostPlayer->GetTransform().SetPosition(Vec3(0, 0, 0));
  });
  SetLocalUser(*host, "u1");
  // The steps inside Spawn also let the host take in the new identity, which the IsMine check
  // below relies on.
  uint32_t crate = Spawn("character/Crate", [](GameObject&) {});
  ItemStocker* box = CopyOf<ItemStocker>(*host, crate);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(hostPlayer->IsMine);
  // Kept as an address on purpose. Rebuilding the inventory from text would make new records, and
  // the comparison at the end would then fail.
  const ItemCollector* first = &box->inventory->Items.front();
  On(*host, [&] {
    hostPlayer->Interactive(Vec3(0, 1, 0), Vector3::forward);
    // Changes the contents in the same frame as the opening, so both the opening and the
    // publishing are covered: 4 + 1 = 5 units of MK0.
    box->inventory->AddItemByItemData(first->Item.Get(), 1, -1, -1);
  });
  Step(3);
  EXPECT_EQ(hostPlayer->inventory->PeerTrade.Get(), box->inventory.Get());
  EXPECT_EQ(box->characterTemp.Get(), hostPlayer);
  EXPECT_EQ(&box->inventory->Items.front(), first);
  EXPECT_EQ(box->DataText, "MK0,MK1,|5,1,|-1,-1,|0,1,");
}

TEST_F(CharacterStockTest, LookingAtABoxShowsItsTextOnTheHud) {
  Spawn("character/Crate", [](GameObject&) {});
  // No step follows, because looking updates the local HUD at once and needs no answer from the
  // host.
  On(*client, [&] { own->Checking(Vec3(0, 1, 0), Vector3::forward); });
  EXPECT_TRUE(hud->isShowinfo);
  EXPECT_EQ(hud->Info->GetText(), "Crate");
}

TEST_F(CharacterStockTest, AnEmptiedBoxWithDestroyIfEmptyGoesAfterItsDelay) {
  uint32_t crate =
      Spawn("character/Crate", [](GameObject& object) { object.GetComponent<ItemStocker>()->DestroyIfEmpty = true; });
  ItemStocker* serverBox = CopyOf<ItemStocker>(*host, crate);
  ASSERT_NE(serverBox, nullptr);
  // Emptied on the host, whose contents the other copies follow.
  On(*host, [&] { serverBox->inventory->RemoveAllItem(); });
  StepSeconds(0.5);
  EXPECT_NE(Net(*client).FindObject(crate), nullptr);
  // 1.2 seconds have passed in total, so the removal must come after the first half second and
  // before this point.
  StepSeconds(0.7);
  EXPECT_EQ(Net(*host).FindObject(crate), nullptr);
  EXPECT_EQ(Net(*client).FindObject(crate), nullptr);
}

TEST(StockWire, TheBoxStateIsItsItemListText) {
  Runtime runtime({.name = "t", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  auto& box = runtime.CreateGameObject("Box").AddComponent<ItemStocker>();
  box.DataText = "MK0,|2,|-1,|0,";
  NetWriter full;
  WriteFullState(box, full);
  // The first byte is the length, 14 characters, followed by the text itself without a terminator.
  std::vector<uint8_t> text = {0x0E, 'M', 'K', '0', ',', '|', '2', ',', '|', '-', '1', ',', '|', '0', ','};
  EXPECT_EQ(full.Bytes(), text);
  NetWriter update;
  WriteUpdate(box, update, 0x1);
  // An update puts the mask of changed fields in front; bit 0 stands for the text.
  text.insert(text.begin(), 0x01);
  EXPECT_EQ(update.Bytes(), text) << "the mask, then the text";
}

}  // namespace
}  // namespace morkel::test
